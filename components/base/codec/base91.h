#pragma once

// basE91 binary-to-text encoding (Joachim Henke's alphabet and bit packing): 13 or 14 bits per
// pair of characters from a 91-character printable ASCII alphabet. Stateless, thread-safe.

#include <string>
#include <string_view>

#include "components/base/bytes.h"

namespace vantorel::base {

// The basE91 text of the bytes; empty input gives empty text.
std::string base91_encode(ByteView data);

// The bytes of a basE91 text. Never fails: characters outside the alphabet (white space, line
// breaks, anything else) are skipped, as the reference decoder does, and a final lone character
// contributes the bits it carries.
Bytes base91_decode(std::string_view text);

}  // namespace vantorel::base
