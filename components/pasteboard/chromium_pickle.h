#pragma once

// Chromium web custom data: the blob that Chromium-based applications put on the pasteboard
// under "org.chromium.web-custom-data", a pickle holding (custom type, value) pairs in UTF-16.
// Pure functions over bytes; thread-safe.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <unordered_map>

#include "components/base/bytes.h"

namespace vantorel::pasteboard::chromium_pickle {

// Custom type -> value. A key that appears twice keeps its last value.
using WebCustomData = std::unordered_map<std::string, std::string>;

enum class PickleError : std::uint8_t {
  kTooShort,     // fewer than 4 bytes
  kBadHeader,    // payload size larger than the blob, or a header below 4 or not a multiple of 4
  kNoPairCount,  // payload too small to hold the pair count
  kOutOfBounds,  // a string runs past the payload's end
  kInvalidUtf16  // an unpaired surrogate
};

// "TooShort", "BadHeader", "NoPairCount", "OutOfBounds", "InvalidUtf16".
std::string_view pickle_error_name(PickleError error);

// Layout (unsigned 32-bit little-endian integers): payload size P; the rest of a header of
// H = length - P bytes (at least 4, a multiple of 4); then in the payload the pair count N and N
// pairs of strings. Bytes after the last pair are ignored; nothing is returned on failure.
std::expected<WebCustomData, PickleError> parse_web_custom_data(base::ByteView blob);

// One string of the payload at `cursor` (a byte offset into the payload, advanced past the
// string and its padding to a multiple of 4): a length L in UTF-16 code units, then 2L bytes of
// little-endian code units. Fails with OutOfBounds or InvalidUtf16.
std::expected<std::string, PickleError> read_utf16_string(base::ByteView payload,
                                                          std::size_t& cursor);

}  // namespace vantorel::pasteboard::chromium_pickle
