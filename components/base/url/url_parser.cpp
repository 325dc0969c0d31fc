// The basic URL parser: a state machine over the input that fills a Url::Record, resolving
// relative references against a base URL as it goes.

#include <cstddef>

#include "components/base/text/ascii.h"
#include "components/base/text/utf8.h"
#include "components/base/url/percent_encoding.h"
#include "components/base/url/url_record.h"

namespace vantorel::base {

namespace {

constexpr int kEof = -1;

enum class State {
  SchemeStart,
  Scheme,
  NoScheme,
  SpecialRelativeOrAuthority,
  PathOrAuthority,
  Relative,
  RelativeSlash,
  SpecialAuthoritySlashes,
  SpecialAuthorityIgnoreSlashes,
  Authority,
  Host,
  Port,
  File,
  FileSlash,
  FileHost,
  PathStart,
  Path,
  OpaquePath,
  Query,
  Fragment,
};

bool is_ascii_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(int c) { return c >= '0' && c <= '9'; }

// "C:" or "C|"; normalized only "C:".
bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
  return is_windows_drive_letter(s) && s[1] == ':';
}

// "C:", "C:/x", "C|?q" and the like, but not "C:x".
bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  char third = s[2];
  return third == '/' || third == '\\' || third == '?' || third == '#';
}

bool is_single_dot_segment(std::string_view s) {
  return s == "." || text::equals_ignoring_ascii_case(s, "%2e");
}

bool is_double_dot_segment(std::string_view s) {
  return s == ".." || text::equals_ignoring_ascii_case(s, ".%2e") ||
         text::equals_ignoring_ascii_case(s, "%2e.") ||
         text::equals_ignoring_ascii_case(s, "%2e%2e");
}

// The first segment of a serialised list path ("/C:/x" gives "C:").
std::string_view first_segment(std::string_view path) {
  if (path.empty()) return {};
  path.remove_prefix(1);
  return path.substr(0, path.find('/'));
}

std::optional<std::string> to_optional_string(std::optional<std::string_view> s) {
  if (!s) return std::nullopt;
  return std::string(*s);
}

}  // namespace

class UrlParser {
 public:
  UrlParser(std::string_view input, const Url* base) : base_(base) { prepare(input); }
  // The input view may point into the parser's own buffers.
  UrlParser(const UrlParser&) = delete;
  UrlParser& operator=(const UrlParser&) = delete;

  std::expected<Url::Record, UrlError> run();

 private:
  // Browsers read the input as Unicode first (ill-formed UTF-8 becomes U+FFFD), then drop
  // surrounding controls and spaces, and tabs and newlines anywhere (they creep in when URLs are
  // wrapped or pasted). The input is only copied when one of these changes it.
  void prepare(std::string_view input) {
    bool non_ascii = false;
    bool tab_or_newline = false;
    for (char ch : input) {
      non_ascii = non_ascii || static_cast<unsigned char>(ch) >= 0x80;
      tab_or_newline = tab_or_newline || ch == '\t' || ch == '\n' || ch == '\r';
    }
    if (non_ascii && !text::is_valid_utf8(input)) {
      decoded_ = text::lossy_utf8(input);
      input = decoded_;
    }
    std::size_t b = 0, e = input.size();
    while (b < e && static_cast<unsigned char>(input[b]) <= 0x20) ++b;
    while (e > b && static_cast<unsigned char>(input[e - 1]) <= 0x20) --e;
    input = input.substr(b, e - b);
    if (!tab_or_newline) {
      in_ = input;
      return;
    }
    cleaned_.reserve(input.size());
    for (char ch : input) {
      if (ch != '\t' && ch != '\n' && ch != '\r') cleaned_.push_back(ch);
    }
    in_ = cleaned_;
  }

  // Error details name the offending part only, never the whole input: a URL may carry a
  // password, and errors end up in logs.
  static std::unexpected<UrlError> fail(UrlError::Kind kind, std::string_view detail) {
    return std::unexpected(UrlError{kind, std::string(detail)});
  }

  void set_scheme(std::string_view scheme) {
    url_.scheme = scheme;
    special_ = is_special_scheme(scheme);
  }

  void copy_authority_from_base() {
    url_.username = base_->username();
    url_.password = base_->password();
    if (auto kind = base_->host_kind()) {
      url_.host = Host{*kind, std::string(base_->hostname())};
    } else {
      url_.host.reset();
    }
    url_.port = base_->port_number();
  }

  void copy_host_from_base() {
    url_.host = Host{base_->host_kind().value_or(HostKind::Empty), std::string(base_->hostname())};
  }

  // Drops the last path segment, except a file URL's lone drive letter ("file:///C:/.." stays
  // at "C:").
  void shorten_path() {
    std::string& path = url_.path;
    // A path holding just a drive letter is exactly "/C:"; checking that (rather than scanning
    // for the first segment) keeps long runs of ".." linear.
    if (url_.scheme == "file" && path.size() == 3 &&
        is_normalized_windows_drive_letter(std::string_view(path).substr(1))) {
      return;
    }
    std::size_t slash = path.rfind('/');
    if (slash != std::string::npos) path.resize(slash);
  }

  bool is_delimiter(int c) const {
    return c == kEof || c == '/' || c == '?' || c == '#' || (special_ && c == '\\');
  }

  // Where the run of ordinary characters starting at `p` ends: at the first of `stops`, or at a
  // backslash in special URLs (where it counts as "/").
  std::size_t run_end(std::ptrdiff_t p, std::string_view stops) const {
    std::size_t i = static_cast<std::size_t>(p);
    for (; i < in_.size(); ++i) {
      char ch = in_[i];
      if (special_ && ch == '\\') break;
      bool stop = false;
      for (char s : stops) stop = stop || ch == s;
      if (stop) break;
    }
    return i;
  }

  std::string_view slice(std::ptrdiff_t from, std::size_t to) const {
    auto begin = static_cast<std::size_t>(from);
    return in_.substr(begin, to - begin);
  }

  std::string decoded_;
  std::string cleaned_;
  std::string_view in_;
  const Url* base_;
  Url::Record url_;
  bool special_ = false;
  std::string buffer_;
  bool at_sign_seen_ = false;
  bool inside_brackets_ = false;
  bool password_token_seen_ = false;
};

std::expected<Url::Record, UrlError> UrlParser::run() {
  using Kind = UrlError::Kind;
  State state = State::SchemeStart;
  const auto n = static_cast<std::ptrdiff_t>(in_.size());
  // `p` steps back (by one, or to just before the start) where a state hands the same character
  // to the next state; the loop ends once the end of input has been handled.
  for (std::ptrdiff_t p = 0;; ++p) {
    const int c = p < n ? static_cast<unsigned char>(in_[static_cast<std::size_t>(p)]) : kEof;
    const std::string_view rest =
        p < n ? in_.substr(static_cast<std::size_t>(p)) : std::string_view{};
    const std::string_view remaining = rest.empty() ? rest : rest.substr(1);

    switch (state) {
      case State::SchemeStart:
        if (is_ascii_alpha(c)) {
          buffer_.push_back(text::ascii_lower(static_cast<char>(c)));
          state = State::Scheme;
        } else {
          state = State::NoScheme;
          --p;
        }
        break;

      case State::Scheme:
        if (is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.') {
          buffer_.push_back(text::ascii_lower(static_cast<char>(c)));
        } else if (c == ':') {
          set_scheme(buffer_);
          buffer_.clear();
          if (url_.scheme == "file") {
            state = State::File;
          } else if (special_ && base_ && base_->scheme() == url_.scheme) {
            state = State::SpecialRelativeOrAuthority;
          } else if (special_) {
            state = State::SpecialAuthoritySlashes;
          } else if (remaining.starts_with('/')) {
            state = State::PathOrAuthority;
            ++p;
          } else {
            url_.opaque_path = true;
            state = State::OpaquePath;
          }
        } else {
          // Not a scheme after all ("a/b", "1:2"): read the input again as a relative reference.
          buffer_.clear();
          state = State::NoScheme;
          p = -1;
        }
        break;

      case State::NoScheme:
        if (!base_ || (base_->has_opaque_path() && c != '#')) {
          return fail(Kind::MissingSchemeNonRelativeUrl,
                      base_ ? "relative reference against a base with an opaque path"
                            : "relative reference without a base");
        } else if (base_->has_opaque_path()) {
          set_scheme(base_->scheme());
          url_.opaque_path = true;
          url_.path = base_->pathname();
          url_.query = to_optional_string(base_->query());
          url_.fragment = "";
          state = State::Fragment;
        } else if (base_->scheme() != "file") {
          state = State::Relative;
          --p;
        } else {
          state = State::File;
          --p;
        }
        break;

      case State::SpecialRelativeOrAuthority:
        if (c == '/' && remaining.starts_with('/')) {
          state = State::SpecialAuthorityIgnoreSlashes;
          ++p;
        } else {
          state = State::Relative;
          --p;
        }
        break;

      case State::PathOrAuthority:
        if (c == '/') {
          state = State::Authority;
        } else {
          state = State::Path;
          --p;
        }
        break;

      case State::Relative:
        set_scheme(base_->scheme());
        if (c == '/' || (special_ && c == '\\')) {
          state = State::RelativeSlash;
        } else {
          copy_authority_from_base();
          url_.path = base_->pathname();
          url_.query = to_optional_string(base_->query());
          if (c == '?') {
            url_.query = "";
            state = State::Query;
          } else if (c == '#') {
            url_.fragment = "";
            state = State::Fragment;
          } else if (c != kEof) {
            url_.query.reset();
            shorten_path();
            state = State::Path;
            --p;
          }
        }
        break;

      case State::RelativeSlash:
        if (special_ && (c == '/' || c == '\\')) {
          state = State::SpecialAuthorityIgnoreSlashes;
        } else if (c == '/') {
          state = State::Authority;
        } else {
          copy_authority_from_base();
          state = State::Path;
          --p;
        }
        break;

      case State::SpecialAuthoritySlashes:
        state = State::SpecialAuthorityIgnoreSlashes;
        if (c == '/' && remaining.starts_with('/')) {
          ++p;
        } else {
          --p;
        }
        break;

      case State::SpecialAuthorityIgnoreSlashes:
        if (c != '/' && c != '\\') {
          state = State::Authority;
          --p;
        }
        break;

      case State::Authority:
        if (c == '@') {
          // Only the last "@" ends the credentials; earlier ones belong to them.
          if (at_sign_seen_) buffer_.insert(0, "%40");
          at_sign_seen_ = true;
          std::string_view credentials = buffer_;
          if (!password_token_seen_) {
            std::size_t colon = credentials.find(':');
            percent_encode_append(url_.username, credentials.substr(0, colon), EncodeSet::Userinfo);
            credentials = colon == std::string_view::npos ? std::string_view{}
                                                          : credentials.substr(colon + 1);
            password_token_seen_ = colon != std::string_view::npos;
          }
          percent_encode_append(url_.password, credentials, EncodeSet::Userinfo);
          buffer_.clear();
        } else if (is_delimiter(c)) {
          if (at_sign_seen_ && buffer_.empty())
            return fail(Kind::HostMissing, "no host after credentials");
          // Read what came after the last "@" again, as the host.
          p -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
          buffer_.clear();
          state = State::Host;
        } else {
          std::size_t end = run_end(p, "@/?#");
          buffer_.append(slice(p, end));
          p = static_cast<std::ptrdiff_t>(end) - 1;
        }
        break;

      case State::Host:
        if (c == ':' && !inside_brackets_) {
          if (buffer_.empty()) return fail(Kind::HostMissing, "no host before the port");
          auto host = parse_host(buffer_, special_);
          if (!host) return std::unexpected(host.error());
          url_.host = std::move(*host);
          buffer_.clear();
          state = State::Port;
        } else if (is_delimiter(c)) {
          --p;
          if (special_ && buffer_.empty()) return fail(Kind::HostMissing, "empty host");
          auto host = parse_host(buffer_, special_);
          if (!host) return std::unexpected(host.error());
          url_.host = std::move(*host);
          buffer_.clear();
          state = State::PathStart;
        } else {
          if (c == '[') inside_brackets_ = true;
          if (c == ']') inside_brackets_ = false;
          buffer_.push_back(static_cast<char>(c));
        }
        break;

      case State::Port:
        if (is_ascii_digit(c)) {
          buffer_.push_back(static_cast<char>(c));
        } else if (is_delimiter(c)) {
          if (!buffer_.empty()) {
            std::uint32_t port = 0;
            for (char d : buffer_) {
              port = port * 10 + static_cast<std::uint32_t>(d - '0');
              if (port > 65535) return fail(Kind::PortOutOfRange, buffer_);
            }
            // The scheme's own default port is never stored, so "http://a:80/" is "http://a/".
            auto value = static_cast<std::uint16_t>(port);
            if (default_port(url_.scheme) == value) {
              url_.port.reset();
            } else {
              url_.port = value;
            }
            buffer_.clear();
          }
          state = State::PathStart;
          --p;
        } else {
          auto start = p - static_cast<std::ptrdiff_t>(buffer_.size());
          return fail(Kind::PortInvalid, slice(start, run_end(start, "/?#")));
        }
        break;

      case State::File:
        set_scheme("file");
        url_.host = Host{HostKind::Empty, {}};
        if (c == '/' || c == '\\') {
          state = State::FileSlash;
        } else if (base_ && base_->scheme() == "file") {
          copy_host_from_base();
          url_.path = base_->pathname();
          url_.query = to_optional_string(base_->query());
          if (c == '?') {
            url_.query = "";
            state = State::Query;
          } else if (c == '#') {
            url_.fragment = "";
            state = State::Fragment;
          } else if (c != kEof) {
            url_.query.reset();
            // A reference that starts with a drive letter replaces the base path entirely.
            if (!starts_with_windows_drive_letter(rest)) {
              shorten_path();
            } else {
              url_.path.clear();
            }
            state = State::Path;
            --p;
          }
        } else {
          state = State::Path;
          --p;
        }
        break;

      case State::FileSlash:
        if (c == '/' || c == '\\') {
          state = State::FileHost;
        } else {
          if (base_ && base_->scheme() == "file") {
            copy_host_from_base();
            // "/x" against "file:///C:/y" stays on drive C.
            std::string_view base_drive = first_segment(base_->pathname());
            if (!starts_with_windows_drive_letter(rest) &&
                is_normalized_windows_drive_letter(base_drive)) {
              url_.path.push_back('/');
              url_.path.append(base_drive);
            }
          }
          state = State::Path;
          --p;
        }
        break;

      case State::FileHost:
        if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
          --p;
          if (is_windows_drive_letter(buffer_)) {
            // "file://C:/x" names a drive, not a host: the buffer becomes the first segment.
            state = State::Path;
          } else if (buffer_.empty()) {
            url_.host = Host{HostKind::Empty, {}};
            state = State::PathStart;
          } else {
            auto host = parse_host(buffer_, true);
            if (!host) return std::unexpected(host.error());
            if (host->kind == HostKind::Domain && host->text == "localhost") {
              host = Host{HostKind::Empty, {}};
            }
            url_.host = std::move(*host);
            buffer_.clear();
            state = State::PathStart;
          }
        } else {
          buffer_.push_back(static_cast<char>(c));
        }
        break;

      case State::PathStart:
        if (special_) {
          state = State::Path;
          if (c != '/' && c != '\\') --p;
        } else if (c == '?') {
          url_.query = "";
          state = State::Query;
        } else if (c == '#') {
          url_.fragment = "";
          state = State::Fragment;
        } else if (c != kEof) {
          state = State::Path;
          if (c != '/') --p;
        }
        break;

      case State::Path:
        if (is_delimiter(c)) {
          const bool slash = c == '/' || (special_ && c == '\\');
          if (is_double_dot_segment(buffer_)) {
            shorten_path();
            if (!slash) url_.path.push_back('/');
          } else if (is_single_dot_segment(buffer_)) {
            if (!slash) url_.path.push_back('/');
          } else {
            if (url_.scheme == "file" && url_.path.empty() && is_windows_drive_letter(buffer_)) {
              buffer_[1] = ':';
            }
            url_.path.push_back('/');
            url_.path.append(buffer_);
          }
          buffer_.clear();
          if (c == '?') {
            url_.query = "";
            state = State::Query;
          } else if (c == '#') {
            url_.fragment = "";
            state = State::Fragment;
          }
        } else {
          std::size_t end = run_end(p, "/?#");
          percent_encode_append(buffer_, slice(p, end), EncodeSet::Path);
          p = static_cast<std::ptrdiff_t>(end) - 1;
        }
        break;

      case State::OpaquePath:
        if (c == '?') {
          url_.query = "";
          state = State::Query;
        } else if (c == '#') {
          url_.fragment = "";
          state = State::Fragment;
        } else if (c != kEof) {
          std::size_t end = run_end(p, "?#");
          std::string_view run = slice(p, end);
          // A space right before the query or fragment is written "%20": left bare, it would end
          // the text once the fragment is cut off (href_without_fragment), and reading that text
          // again would drop it with the other trailing spaces.
          const bool space_before_delimiter = end < in_.size() && run.ends_with(' ');
          if (space_before_delimiter) run.remove_suffix(1);
          percent_encode_append(url_.path, run, EncodeSet::C0Control);
          if (space_before_delimiter) url_.path.append("%20");
          p = static_cast<std::ptrdiff_t>(end) - 1;
        }
        break;

      case State::Query:
        if (c == '#') {
          url_.fragment = "";
          state = State::Fragment;
        } else if (c != kEof) {
          std::size_t end = in_.find('#', static_cast<std::size_t>(p));
          if (end == std::string_view::npos) end = in_.size();
          percent_encode_append(*url_.query, slice(p, end),
                                special_ ? EncodeSet::SpecialQuery : EncodeSet::Query);
          p = static_cast<std::ptrdiff_t>(end) - 1;
        }
        break;

      case State::Fragment:
        if (c != kEof) {
          percent_encode_append(*url_.fragment, rest, EncodeSet::Fragment);
          p = n - 1;
        }
        break;
    }
    if (p >= n) break;
  }
  return std::move(url_);
}

std::expected<Url, UrlError> Url::parse(std::string_view input, const Url* base) {
  UrlParser parser(input, base);
  auto record = parser.run();
  if (!record) return std::unexpected(record.error());
  return Url(*record);
}

}  // namespace vantorel::base
