#pragma once

// Strict UTF-8 validation (no overlong forms, no surrogates, nothing above U+10FFFF), with an
// error that says where the first invalid sequence starts. Stateless, thread-safe.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "components/base/bytes.h"

namespace vantorel::base {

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

}  // namespace vantorel::base
