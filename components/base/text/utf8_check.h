#pragma once

// Strict UTF-8 validation (no overlong forms, no surrogates, nothing above U+10FFFF), with an
// error that says where the first invalid sequence starts, and white-space trimming. Stateless,
// thread-safe.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "components/base/bytes.h"

namespace vantorel::base::text {

struct Utf8Error {
  // Bytes before the first invalid sequence; they are valid UTF-8.
  std::size_t valid_up_to = 0;
  // Length of the invalid sequence (1 to 3), or nullopt when the input ends inside a sequence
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

// `text` without the white space (Unicode's White_Space property: ASCII blanks and line breaks,
// U+0085, U+00A0, U+1680, U+2000 to U+200A, U+2028, U+2029, U+202F, U+205F, U+3000) at either
// end. Bytes that are not valid UTF-8 are never white space.
std::string_view trim_white_space(std::string_view text);

}  // namespace vantorel::base::text
