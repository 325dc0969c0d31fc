#pragma once

// Unicode normalisation (ICU underneath). Thread-safe.

#include <string>
#include <string_view>

namespace vantorel::base::text {

// The text in normalisation form C (canonical composition): a letter followed by a combining
// mark comes back as the precomposed character where one exists. Bytes that are not valid UTF-8
// are replaced with U+FFFD first.
std::string to_nfc(std::string_view utf8);

// The text in normalisation form KC (compatibility composition): full-width letters become
// ASCII, half-width katakana full-width, ligatures their letters. Ill-formed bytes as for to_nfc.
std::string to_nfkc(std::string_view utf8);

}  // namespace vantorel::base::text
