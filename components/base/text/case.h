#pragma once

// Unicode case mapping of UTF-8 text. Thread-safe (pure).

#include <string>
#include <string_view>

namespace vantorel::base::text {

// `text` lower-cased with the full Unicode mapping of the root locale (a character may become
// several, as "İ" becomes "i̇"; a final sigma becomes "ς"). Ill-formed bytes are replaced by
// U+FFFD.
std::string to_lower_full(std::string_view text);

}  // namespace vantorel::base::text
