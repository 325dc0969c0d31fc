#pragma once

// The system's one UTF-8 decoder. Walking (decode_utf8, count_chars, byte_length_of_chars) is for
// code that must count or cut text by characters (Unicode scalar values) rather than bytes; text
// that is not valid UTF-8 is handled, not rejected: each byte that does not start a well-formed
// sequence counts as one character of its own. validate_utf8 and is_valid_utf8 are the strict
// checks for text that must be valid, lossy_utf8 the repair for text that is shown or stored as
// text. Thread-safe (pure).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "components/base/bytes.h"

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

// Appends the UTF-8 encoding of `scalar` (a Unicode scalar value) to `out`.
void append_utf8(std::string& out, char32_t scalar);

// Number of characters in `s`.
std::size_t count_chars(std::string_view s);

// Byte length of the first `n` characters of `s` (all of `s` when it has fewer).
std::size_t byte_length_of_chars(std::string_view s, std::size_t n);

// Whether `c` has the Unicode White_Space property: U+0009 to U+000D, U+0020, U+0085, U+00A0,
// U+1680, U+2000 to U+200A, U+2028, U+2029, U+202F, U+205F and U+3000.
bool is_white_space(char32_t c);

// `text` without the white space (is_white_space) at either end. Ill-formed bytes are never white
// space.
std::string_view trim_white_space(std::string_view text);

// Where strict validation found the first ill-formed sequence.
struct Utf8Error {
  // Bytes before the first ill-formed sequence; they are valid UTF-8.
  std::size_t valid_up_to = 0;
  // Length of the ill-formed sequence (1 to 3), or nullopt when the input ends inside a sequence
  // that more bytes could have completed.
  std::optional<std::size_t> error_len;

  // "invalid utf-8 sequence of 1 bytes from index 5" or
  // "incomplete utf-8 byte sequence from index 5".
  std::string to_string() const;
};

// nullopt when `bytes` is valid UTF-8, else where and how it is not.
std::optional<Utf8Error> validate_utf8(ByteView bytes);
inline std::optional<Utf8Error> validate_utf8(std::string_view text) {
  return validate_utf8(as_bytes(text));
}

// True when `text` is well-formed UTF-8 (no surrogates, no overlong forms, nothing past U+10FFFF).
inline bool is_valid_utf8(std::string_view text) { return !validate_utf8(text); }

// `bytes` as UTF-8 text: every maximal ill-formed subpart (the longest start of a sequence that
// could still have been well-formed, at least one byte) becomes one U+FFFD, the replacement that
// Unicode recommends and browsers apply. Valid input comes back unchanged.
std::string lossy_utf8(std::string_view bytes);

}  // namespace vantorel::base::text
