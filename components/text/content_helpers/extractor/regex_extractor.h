#pragma once

// Ranges matched by an ordered list of regular expressions (PCRE2, UTF with Unicode properties:
// \d is any decimal digit, \b a Unicode word boundary; leftmost-first). Each search runs under a
// match, depth and heap limit, so no pattern can stall on hostile text: a search that exceeds one
// ends that expression's matches there, keeping those found before. Invalid UTF-8 in the scanned
// text never matches. Immutable once built; copies share the compiled expressions; thread-safe.

#include <memory>
#include <string>
#include <vector>

#include "components/text/content_helpers/extractor/extractor.h"

namespace vantorel::text::content_helpers::extractor {

class RegexExtractor final : public Extractor {
 public:
  // Compiles each pattern on its own; the first that does not compile is the error.
  static std::expected<RegexExtractor, Error> create(const std::vector<std::string>& patterns);
  // The patterns joined with "|" into one expression.
  static std::expected<RegexExtractor, Error> combined(const std::vector<std::string>& patterns);
  // Four to six digits followed by a word boundary.
  static RegexExtractor captcha();

  std::expected<std::vector<Range>, Error> extract(std::string_view text) const override;
  std::expected<std::vector<Segment>, Error> extract_segments(std::string_view text) const override;

 private:
  struct Compiled;
  explicit RegexExtractor(std::vector<std::shared_ptr<const Compiled>> expressions);
  std::vector<std::shared_ptr<const Compiled>> expressions_;
};

}  // namespace vantorel::text::content_helpers::extractor
