#include "components/base/text/utf8.h"

#include <cstdint>

#include <fmt/format.h>

namespace vantorel::base::text {

namespace {

constexpr Utf8Step kIllFormed{U'\uFFFD', 1, false};
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// What starts at byte `pos` (pos < n): a well-formed sequence of `length` bytes, or (length 0) an
// ill-formed one whose first `subpart` bytes could have begun a well-formed sequence; `truncated`
// when the input ended inside a sequence that more bytes could have completed.
struct Sequence {
  std::size_t length = 0;
  std::size_t subpart = 1;
  bool truncated = false;
};

Sequence scan_sequence(const unsigned char* s, std::size_t n, std::size_t pos) {
  const unsigned char lead = s[pos];
  if (lead < 0x80) return {1, 1, false};
  std::size_t width;
  // The allowed range of the second byte is what rules out overlong forms, surrogates and values
  // above U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    width = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    width = 3;
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    width = 4;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
  } else {
    return {};
  }
  for (std::size_t k = 1; k < width; ++k) {
    if (pos + k >= n) return {0, k, true};
    const unsigned char b = s[pos + k];
    if (b < lo || b > hi) return {0, k, false};
    lo = 0x80, hi = 0xBF;
  }
  return {width, width, false};
}

Sequence scan_sequence(std::string_view s, std::size_t pos) {
  return scan_sequence(reinterpret_cast<const unsigned char*>(s.data()), s.size(), pos);
}

}  // namespace

Utf8Step decode_utf8(std::string_view s, std::size_t pos) {
  const Sequence seq = scan_sequence(s, pos);
  if (seq.length == 0) return kIllFormed;
  const auto lead = static_cast<unsigned char>(s[pos]);
  // The lead byte keeps 7, 5, 4 or 3 value bits; each continuation byte adds 6.
  constexpr unsigned char kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t value = lead & kLeadMask[seq.length];
  for (std::size_t i = 1; i < seq.length; ++i) {
    value = (value << 6) | (static_cast<unsigned char>(s[pos + i]) & 0x3F);
  }
  return {value, seq.length, true};
}

void append_utf8(std::string& out, char32_t scalar) {
  if (scalar < 0x80) {
    out += static_cast<char>(scalar);
  } else if (scalar < 0x800) {
    out += static_cast<char>(0xC0 | (scalar >> 6));
    out += static_cast<char>(0x80 | (scalar & 0x3F));
  } else if (scalar < 0x10000) {
    out += static_cast<char>(0xE0 | (scalar >> 12));
    out += static_cast<char>(0x80 | ((scalar >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (scalar & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (scalar >> 18));
    out += static_cast<char>(0x80 | ((scalar >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((scalar >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (scalar & 0x3F));
  }
}

std::size_t count_chars(std::string_view s) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < s.size(); pos += decode_utf8(s, pos).length) ++count;
  return count;
}

std::size_t byte_length_of_chars(std::string_view s, std::size_t n) {
  std::size_t pos = 0;
  for (std::size_t i = 0; i < n && pos < s.size(); ++i) pos += decode_utf8(s, pos).length;
  return pos;
}

bool is_white_space(char32_t c) {
  if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  if (c < 0x85) return false;
  return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const Utf8Step step = decode_utf8(text, begin);
    if (!step.valid || !is_white_space(step.scalar)) break;
    begin += step.length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    // The last character starts at most three continuation bytes before the end.
    std::size_t start = end - 1;
    while (start > begin && end - start < 4 &&
           is_continuation(static_cast<unsigned char>(text[start]))) {
      --start;
    }
    const Utf8Step step = decode_utf8(text, start);
    if (!step.valid || start + step.length != end || !is_white_space(step.scalar)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::string Utf8Error::to_string() const {
  if (error_len) {
    return fmt::format("invalid utf-8 sequence of {} bytes from index {}", *error_len, valid_up_to);
  }
  return fmt::format("incomplete utf-8 byte sequence from index {}", valid_up_to);
}

std::optional<Utf8Error> validate_utf8(ByteView bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const Sequence seq = scan_sequence(bytes.data(), bytes.size(), i);
    if (seq.length == 0) {
      return Utf8Error{i, seq.truncated ? std::nullopt : std::optional<std::size_t>(seq.subpart)};
    }
    i += seq.length;
  }
  return std::nullopt;
}

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t run = 0;  // start of the well-formed bytes not yet copied
  for (std::size_t i = 0; i < bytes.size();) {
    const Sequence seq = scan_sequence(bytes, i);
    if (seq.length != 0) {
      i += seq.length;
      continue;
    }
    out.append(bytes.substr(run, i - run));
    out.append(kReplacement);
    i += seq.subpart;
    run = i;
  }
  out.append(bytes.substr(run));
  return out;
}

}  // namespace vantorel::base::text
