#pragma once

// For tests and the fuzz harness only: URL extraction written the slow, obvious way (every test
// rescans, every candidate is shortened one character at a time), to hold extract_urls to on
// short texts. Quadratic and worse; never use it on outside input.

#include <string_view>
#include <vector>

#include "components/base/text/utf8.h"
#include "components/text/content_helpers/extractor/uri_scheme.h"
#include "components/text/content_helpers/extractor/url_nom.h"

namespace vantorel::text::content_helpers::extractor::url_nom::reference {

inline bool ascii_alnum(char32_t c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

inline bool userinfo_char(char c) {
  return ascii_alnum(static_cast<unsigned char>(c)) || c == '%' || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

inline bool terminator(char c) {
  return std::string_view("\t\n\r \"'()<>[]{}").find(c) != std::string_view::npos;
}

inline bool valid_ip(std::string_view text) {
  if (text.find_first_not_of("0123456789.") == std::string_view::npos) {
    auto v4 = Url::parse(text);
    return v4 && std::holds_alternative<Ipv4>(v4->authority.host) && v4->to_string() == text;
  }
  // Between brackets the reader takes hex digits and colons only, up to the "]".
  if (text.find_first_not_of("0123456789abcdefABCDEF:") != std::string_view::npos) return false;
  auto v6 = Url::parse("[" + std::string(text) + "]");
  return v6 && std::holds_alternative<Ipv6>(v6->authority.host);
}

// Whether `c` (the UTF-8 of one character) may stand inside a domain: the reader keeps it in the
// host of "a" c "a.com".
inline bool domain_char(std::string_view c) {
  if (c == "-" || c == ".") return true;
  const std::string domain = "a" + std::string(c) + "a.com";
  auto url = Url::parse(domain);
  const auto* host = url ? std::get_if<std::string>(&url->authority.host) : nullptr;
  return host != nullptr && *host == domain;
}

struct Naive {
  std::string_view text;

  std::size_t next(std::size_t i) const { return i + base::text::decode_utf8(text, i).length; }

  // The IP-literal start: "]" within 39 bytes, the text between an IP address.
  std::size_t bracket_close(std::size_t p) const {
    if (text[p] != '[') return std::string_view::npos;
    const std::size_t close = text.find(']', p + 1);
    if (close == std::string_view::npos || close - p - 1 > 39) return std::string_view::npos;
    return valid_ip(text.substr(p + 1, close - p - 1)) ? close : std::string_view::npos;
  }

  bool starts(std::size_t p) const {
    const std::size_t sep = text.find("://", p);
    if (sep != std::string_view::npos && sep > p &&
        uri_schemes::UriScheme::from_scheme_str(text.substr(p, sep - p))) {
      return true;
    }
    if (text[p] >= '0' && text[p] <= '9') {
      int dots = 0;
      int digits = 0;
      bool failed = false;
      for (std::size_t i = p; i < text.size() && i - p < 15; ++i) {
        if (text[i] == '.') {
          if (digits == 0) {
            failed = true;
            break;
          }
          ++dots;
          digits = 0;
        } else if (text[i] >= '0' && text[i] <= '9') {
          ++digits;
        } else {
          break;
        }
      }
      if (!failed && dots == 3 && digits > 0) return true;
    }
    {
      std::size_t i = p;
      while (i < text.size() && userinfo_char(text[i])) ++i;
      if (i < text.size() && text[i] == ':') {
        ++i;
        while (i < text.size() && userinfo_char(text[i])) ++i;
      }
      if (i < text.size() && text[i] == '@') return true;
    }
    std::size_t i = p;
    while (i < text.size()) {
      const auto step = base::text::decode_utf8(text, i);
      if (!step.valid || !domain_char(text.substr(i, step.length))) break;
      i += step.length;
    }
    while (i > p + 1 && text[i - 1] == '.') --i;
    const std::string_view run = text.substr(p, i - p);
    return i > p && run.find('.') != std::string_view::npos && validate_domain(run);
  }

  std::size_t trailing_end(std::size_t p) const {
    bool path = false;
    std::size_t last_dot = 0;
    std::size_t i = p;
    while (i < text.size()) {
      const auto step = base::text::decode_utf8(text, i);
      const char32_t c = step.scalar;
      const std::size_t offset = i - p;
      if (!path) {
        if (c == '.') {
          if (offset > 0) last_dot = offset;
        } else if (c == '/') {
          path = true;
        } else if (!(ascii_alnum(c) || c == '-')) {
          if (!(last_dot == 0 || offset == last_dot + 1)) break;
        }
      } else if (!(ascii_alnum(c) ||
                   std::u32string_view(U"#%&,-./:;=?_~").find(c) != std::u32string_view::npos)) {
        break;
      }
      i += step.length;
    }
    return i;
  }

  std::vector<UrlMatch> run() const {
    std::vector<UrlMatch> out;
    std::size_t p = 0;
    while (p < text.size()) {
      const std::size_t close = bracket_close(p);
      if (close != std::string_view::npos || (text[p] != '[' && starts(p))) {
        std::size_t end = text.size();
        bool terminated = false;
        for (std::size_t i = close != std::string_view::npos ? close + 1 : p; i < text.size();
             ++i) {
          if (terminator(text[i])) {
            end = i;
            terminated = true;
            break;
          }
        }
        if (!terminated) end = trailing_end(p);
        // Shorten one character at a time.
        std::vector<std::size_t> ends;
        for (std::size_t i = p; i < end; i = next(i)) ends.push_back(next(i));
        bool matched = false;
        for (auto it = ends.rbegin(); it != ends.rend(); ++it) {
          if (auto url = Url::parse(text.substr(p, *it - p))) {
            out.push_back(UrlMatch{std::move(*url), p, *it});
            p = *it;
            matched = true;
            break;
          }
        }
        if (matched) continue;
      }
      p = next(p);
    }
    return out;
  }
};

inline std::vector<UrlMatch> extract_urls(std::string_view text) { return Naive{text}.run(); }

}  // namespace vantorel::text::content_helpers::extractor::url_nom::reference
