#include "components/clip/local_file_path.h"

#include <algorithm>

namespace vantorel::clip {

namespace {

bool starts_with_file_scheme(std::string_view text) {
  if (text.size() < 5) return false;
  constexpr std::string_view kFile = "file:";
  for (std::size_t i = 0; i < 5; ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kFile[i]) return false;
  }
  return true;
}

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Decodes one UTF-8 sequence at s[i]; returns its length, or 0 when invalid.
std::size_t decode_utf8(std::string_view s, std::size_t i, char32_t& cp) {
  const auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  std::size_t len;
  if ((c & 0xE0) == 0xC0) {
    len = 2;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    len = 3;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    len = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    const auto cc = static_cast<unsigned char>(s[i + k]);
    if ((cc & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (cc & 0x3F);
  }
  if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
      cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    return 0;
  }
  return len;
}

}  // namespace

Result<LocalFilePath> LocalFilePath::from_path(std::string bytes) {
  if (bytes.empty()) return std::unexpected(Error::invalid_uri("Empty local file path"));
  if (bytes.find('\0') != std::string::npos) {
    return std::unexpected(Error::invalid_uri("Local file path contains a NUL byte"));
  }
  return LocalFilePath(std::move(bytes));
}

Result<LocalFilePath> LocalFilePath::from_file_uri(std::string_view text) {
  auto path = detail::file_uri_to_path(text);
  if (!path) return std::unexpected(std::move(path.error()));
  return from_path(std::move(*path));
}

Result<LocalFilePath> LocalFilePath::from_clipboard_value(std::string_view text) {
  if (starts_with_file_scheme(text)) return from_file_uri(text);
  if (looks_like_other_url(text)) {
    return std::unexpected(
        Error::invalid_uri("Expected a local path or file URI, not another URL scheme"));
  }
  return from_path(std::string(text));
}

Result<LocalFilePath> LocalFilePath::from_legacy_path(std::string_view bytes) {
  if (is_valid_utf8(bytes) && (starts_with_file_scheme(bytes) || looks_like_other_url(bytes))) {
    return from_clipboard_value(bytes);
  }
  return from_path(std::string(bytes));
}

bool looks_like_other_url(std::string_view text) {
  const auto sep = text.find("://");
  if (sep == std::string_view::npos) return false;
  const std::string_view scheme = text.substr(0, sep);
  if (scheme.size() == 4 && starts_with_file_scheme(std::string(scheme) + ":")) return false;
  if (scheme.size() < 2) return false;
  if (!is_alpha(scheme[0])) return false;
  return std::all_of(scheme.begin() + 1, scheme.end(), [](char c) {
    return is_alpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
  });
}

std::optional<std::string_view> last_path_component(std::string_view path) {
  std::optional<std::string_view> last;
  bool any = false;
  std::size_t i = 0;
  while (i <= path.size()) {
    const std::size_t slash = std::min(path.find('/', i), path.size());
    const std::string_view part = path.substr(i, slash - i);
    if (!part.empty() && part != ".") {
      last = part;
      any = true;
    } else if (part == "." && i == 0) {
      // A leading "." is the current directory, a component that is not a name.
      last = part;
      any = true;
    }
    i = slash + 1;
  }
  if (!any || *last == "." || *last == "..") return std::nullopt;
  return last;
}

bool is_valid_utf8(std::string_view bytes) {
  char32_t cp;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t len = decode_utf8(bytes, i, cp);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  char32_t cp;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t len = decode_utf8(bytes, i, cp);
    if (len == 0) {
      out += "\xEF\xBF\xBD";
      // Skip the maximal prefix of a sequence that could have been valid, as one replacement.
      const auto c = static_cast<unsigned char>(bytes[i]);
      std::size_t want = (c & 0xE0) == 0xC0   ? 2
                         : (c & 0xF0) == 0xE0 ? 3
                         : (c & 0xF8) == 0xF0 ? 4
                                              : 1;
      std::size_t k = 1;
      while (k < want && i + k < bytes.size() &&
             (static_cast<unsigned char>(bytes[i + k]) & 0xC0) == 0x80) {
        ++k;
      }
      i += k;
      continue;
    }
    out.append(bytes.substr(i, len));
    i += len;
  }
  return out;
}

bool is_unicode_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim_unicode_white_space(std::string_view text) {
  std::size_t begin = 0;
  char32_t cp;
  while (begin < text.size()) {
    const std::size_t len = decode_utf8(text, begin, cp);
    if (len == 0 || !is_unicode_white_space(cp)) break;
    begin += len;
  }
  std::size_t end = text.size();
  while (end > begin) {
    // Find the start of the last character.
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    const std::size_t len = decode_utf8(text, start, cp);
    if (len != end - start || !is_unicode_white_space(cp)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

}  // namespace vantorel::clip
