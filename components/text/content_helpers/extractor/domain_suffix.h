#pragma once

// Whether a text is a known top-level domain suffix ("com", "org", "中国", "xn--fiqs8s"). The URL
// reader asks it about the last label of every domain it accepts. Pure; thread-safe.

#include <cstddef>
#include <string_view>

namespace vantorel::text::content_helpers::extractor::tld {

// ASCII capitals are lowered before the lookup; other characters are compared as written, so a
// leading or trailing dot makes a different text.
bool is_valid_suffix(std::string_view text);

// The byte length of the longest suffix: a longer text is never one.
std::size_t longest_suffix_bytes();

}  // namespace vantorel::text::content_helpers::extractor::tld
