#pragma once

// UTF-8 walking for code that must count or cut text by characters (Unicode scalar values)
// rather than bytes. Text that is not valid UTF-8 is handled, not rejected: each byte that does
// not start a well-formed sequence counts as one character of its own. Thread-safe (pure).

#include <cstddef>
#include <string_view>

namespace vantorel::base::text {

// One step of decoding: the scalar value at a position and how many bytes it takes.
struct Utf8Step {
  char32_t scalar;     // U+FFFD for an ill-formed byte
  std::size_t length;  // 1 to 4; 1 for an ill-formed byte
  bool valid;
};

// Decodes the character that starts at byte `pos` (pos < s.size()). Overlong forms, surrogates,
// values above U+10FFFF and truncated sequences are ill-formed.
Utf8Step decode_utf8(std::string_view s, std::size_t pos);

// Number of characters in `s`.
std::size_t count_chars(std::string_view s);

// Byte length of the first `n` characters of `s` (all of `s` when it has fewer).
std::size_t byte_length_of_chars(std::string_view s, std::size_t n);

// Whether `c` has the Unicode White_Space property: U+0009 to U+000D, U+0020, U+0085, U+00A0,
// U+1680, U+2000 to U+200A, U+2028, U+2029, U+202F, U+205F and U+3000.
bool is_white_space(char32_t c);

}  // namespace vantorel::base::text
