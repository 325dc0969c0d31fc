#pragma once

// The reader behind Url::parse and extract_urls: the character classes, IP address forms and the
// component reader, over a text whose runs (of user-info and of domain characters) are measured
// once and remembered. Remembering them is what keeps extract_urls linear: it reads many
// candidates that start inside the same runs. One TextIndex serves one text on one thread.

#include <array>
#include <cstddef>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "components/text/content_helpers/extractor/url_nom.h"

namespace vantorel::text::content_helpers::extractor::url_nom::detail {

bool is_ascii_alnum(unsigned char c);
// Unicode alphabetic or numeric.
bool is_alnum(char32_t c);
bool is_userinfo_byte(unsigned char c);
bool is_ipv6_byte(unsigned char c);
bool is_domain_char(char32_t c);
bool is_scheme_char(char32_t c);
bool is_fragment_char(char32_t c);
bool is_query_byte(unsigned char c);

// Four dotted decimal numbers from 0 to 255, one to three digits each, no leading zero.
std::optional<Ipv4> parse_ipv4(std::string_view text);
// Groups of one to four hex digits, one "::" for one or more zero groups, an optional dotted IPv4
// address as the last two groups.
std::optional<Ipv6> parse_ipv6(std::string_view text);
std::string format_ipv4(const Ipv4& ip);
// RFC 5952: lower case, no leading zeros, the first longest run of two or more zero groups as
// "::", an IPv4-mapped address with its last 32 bits dotted.
std::string format_ipv6(const Ipv6& ip);

// "%XX" decoded; the text as written when the result is not UTF-8.
std::string percent_decode(std::string_view text);

class TextIndex {
 public:
  explicit TextIndex(std::string_view text) : text_(text) {}
  std::string_view text() const { return text_; }

  // The end of the run of user-info characters from `i`, at most `limit`.
  std::size_t userinfo_run_end(std::size_t i, std::size_t limit);
  // The end of the run of domain characters from `i` (i itself when there is none), at most
  // `limit`.
  std::size_t domain_run_end(std::size_t i, std::size_t limit);
  // domain_run_end without the dots that end the run (at least i + 1 when the run is not empty).
  std::size_t domain_run_end_before_dots(std::size_t i);
  // validate_domain of text[h, x), where [h, x) lies within one run of domain characters.
  bool domain_valid(std::size_t h, std::size_t x);
  // The largest x in (h, upper] for which domain_valid(h, x) holds; [h, upper) lies within one run
  // of domain characters.
  std::optional<std::size_t> longest_valid_domain(std::size_t h, std::size_t upper);

 private:
  // A run of domain characters measured from `start`, with what validating any of its pieces
  // needs: where its dots are, which labels are bad, and where a label's start reads as a suffix.
  struct DomainRun {
    std::size_t start = 0;
    std::size_t end = 0;
    std::size_t end_before_dots = 0;  // `end` less the dots that close the run
    std::vector<std::size_t> dots;
    // next_bad[j]: the first label after dot j' >= j that is empty or starts or ends with "-"
    // (dots.size() when none); the label after dot j runs to the next dot or the run's end.
    std::vector<std::size_t> next_bad;
    // Ends x of a label's leading part (after a dot, non-empty, no "-" at either end) that is a
    // known suffix; ascending.
    std::vector<std::size_t> suffix_ends;
  };
  const DomainRun& run_at(std::size_t i);

  std::string_view text_;
  std::vector<DomainRun> runs_;  // a few recent runs
  // Recent runs of user-info bytes: text_[from, to) are user-info bytes and text_[to] is not.
  struct Span {
    std::size_t from = 1;
    std::size_t to = 0;
  };
  std::array<Span, 4> userinfo_runs_{};
  std::size_t next_userinfo_slot_ = 0;
};

// Why a read failed: no host could be read at `host_start`.
struct HostFailure {
  std::size_t host_start = 0;
};

// Reads one URL from text[begin, limit).
std::expected<Url, HostFailure> read_url(TextIndex& index, std::size_t begin, std::size_t limit);

// The longest prefix text[h, x) with h < x < limit from which a host (IPv4 address or domain) can
// be read, as its end x.
std::optional<std::size_t> longest_host_prefix(TextIndex& index, std::size_t h, std::size_t limit);

}  // namespace vantorel::text::content_helpers::extractor::url_nom::detail
