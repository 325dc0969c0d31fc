#include "components/text/content_helpers/extractor/domain_suffix.h"

#include <algorithm>
#include <string>

#include "components/base/text/ascii.h"
#include "components/text/content_helpers/extractor/domain_suffix_table.h"

namespace vantorel::text::content_helpers::extractor::tld {

bool is_valid_suffix(std::string_view text) {
  if (text.size() > kLongestSuffixBytes) return false;
  const bool has_capital =
      std::any_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
  std::string lowered;
  if (has_capital) {
    lowered = base::text::ascii_lowercase(text);
    text = lowered;
  }
  return std::binary_search(kSuffixes, kSuffixes + kSuffixCount, text);
}

std::size_t longest_suffix_bytes() { return kLongestSuffixBytes; }

}  // namespace vantorel::text::content_helpers::extractor::tld
