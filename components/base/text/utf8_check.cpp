#include "components/base/text/utf8_check.h"

#include <fmt/format.h>

namespace vantorel::base::text {

std::string Utf8Error::to_string() const {
  if (error_len) {
    return fmt::format("invalid utf-8 sequence of {} bytes from index {}", *error_len, valid_up_to);
  }
  return fmt::format("incomplete utf-8 byte sequence from index {}", valid_up_to);
}

std::optional<Utf8Error> validate_utf8(ByteView bytes) {
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    const std::uint8_t lead = bytes[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t width;
    // Allowed range of the second byte; it is what rules out overlong forms, surrogates and
    // code points above U+10FFFF.
    std::uint8_t lo = 0x80, hi = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) {
      width = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
      width = 3;
      if (lead == 0xe0) lo = 0xa0;
      if (lead == 0xed) hi = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
      width = 4;
      if (lead == 0xf0) lo = 0x90;
      if (lead == 0xf4) hi = 0x8f;
    } else {
      return Utf8Error{i, 1};
    }
    for (std::size_t k = 1; k < width; ++k) {
      if (i + k >= n) return Utf8Error{i, std::nullopt};
      const std::uint8_t b = bytes[i + k];
      const bool ok = k == 1 ? (b >= lo && b <= hi) : (b >= 0x80 && b <= 0xbf);
      if (!ok) return Utf8Error{i, k};
    }
    i += width;
  }
  return std::nullopt;
}

namespace {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f ||
         c == 0x3000;
}

// The code point of the valid sequence of `width` bytes at `p`.
char32_t decode(const unsigned char* p, std::size_t width) {
  if (width == 1) return p[0];
  char32_t c = p[0] & (0x7f >> width);
  for (std::size_t k = 1; k < width; ++k) c = (c << 6) | (p[k] & 0x3f);
  return c;
}

// Width of the valid sequence starting at `i`, or 0 when none starts there.
std::size_t sequence_at(std::string_view text, std::size_t i) {
  const auto rest = as_bytes(text.substr(i, 4));
  auto err = validate_utf8(rest);
  const std::size_t lead = rest[0];
  const std::size_t width = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
  if (err && err->valid_up_to < width) return 0;
  return width <= rest.size() ? width : 0;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const std::size_t w = sequence_at(text, begin);
    if (w == 0 || !is_white_space(decode(as_bytes(text).data() + begin, w))) break;
    begin += w;
  }
  std::size_t end = text.size();
  while (end > begin) {
    // Step back over continuation bytes to the start of the last sequence.
    std::size_t start = end - 1;
    while (start > begin && end - start < 4 &&
           (static_cast<unsigned char>(text[start]) & 0xc0) == 0x80) {
      --start;
    }
    const std::size_t w = sequence_at(text, start);
    if (w != end - start || !is_white_space(decode(as_bytes(text).data() + start, w))) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

}  // namespace vantorel::base::text
