#pragma once

// One URL (or e-mail address, read as a URL without a scheme whose user info is the mailbox) read
// from the start of a text, written back as text, and every URL found in a free text.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "components/text/content_helpers/extractor/extractor.h"

namespace vantorel::text::content_helpers::extractor::url_nom {

struct UserInfo {
  std::string username;                 // percent-decoded, never empty
  std::optional<std::string> password;  // percent-decoded, may be empty
  friend bool operator==(const UserInfo&, const UserInfo&) = default;
};

struct Ipv4 {
  std::array<std::uint8_t, 4> octets{};
  friend bool operator==(const Ipv4&, const Ipv4&) = default;
};
struct Ipv6 {
  std::array<std::uint8_t, 16> octets{};
  friend bool operator==(const Ipv6&, const Ipv6&) = default;
};

// A domain exactly as read (case kept), or an IP address.
using Host = std::variant<std::string, Ipv4, Ipv6>;

struct Authority {
  std::optional<UserInfo> user_info;
  Host host;
  std::optional<std::uint16_t> port;
  friend bool operator==(const Authority&, const Authority&) = default;
};

struct QueryValue {
  enum class Form : std::uint8_t { Flag, Single, PlusList, Merged, CommaList, Array, Empty };
  Form form = Form::Flag;
  std::vector<std::string> texts;
  friend bool operator==(const QueryValue&, const QueryValue&) = default;
};

struct QueryParam {
  std::string key;  // percent-decoded
  QueryValue value;
  friend bool operator==(const QueryParam&, const QueryParam&) = default;
};

struct Query {
  std::string text;  // after "?", as written; may be empty
  // One parameter per distinct key, in the order the keys are first met.
  std::vector<QueryParam> params() const;
  friend bool operator==(const Query&, const Query&) = default;
};

struct Url {
  std::optional<std::string> scheme;  // as written, without "://"
  Authority authority;
  std::vector<std::string> path;  // percent-decoded segments; {} no path, {""} is "/"
  Query query;
  std::optional<std::string> fragment;  // percent-decoded

  // A URL at the start of `text`; text after the last component read is ignored.
  static std::expected<Url, std::monostate> parse(std::string_view text);

  std::string to_string() const;  // the display form
  bool is_email() const;

  friend bool operator==(const Url&, const Url&) = default;
};

bool validate_domain(std::string_view text);

struct UrlMatch {
  Url url;
  std::size_t start = 0;  // byte range of the candidate the URL was read from
  std::size_t end = 0;

  Segment to_segment() const;  // text is the URL's display form
};

// Every URL, bare domain, IP address and e-mail address in `text`, in text order, never
// overlapping.
std::vector<UrlMatch> extract_urls(std::string_view text);

}  // namespace vantorel::text::content_helpers::extractor::url_nom
