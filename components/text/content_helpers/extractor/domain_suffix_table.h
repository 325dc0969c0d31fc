#pragma once

// The generated table behind tld::is_valid_suffix: the known top-level domain suffixes, lower case
// in ASCII, sorted by their bytes.

#include <cstddef>
#include <string_view>

namespace vantorel::text::content_helpers::extractor::tld {

extern const std::size_t kSuffixCount;
extern const std::size_t kLongestSuffixBytes;
extern const std::string_view kSuffixes[];

}  // namespace vantorel::text::content_helpers::extractor::tld
