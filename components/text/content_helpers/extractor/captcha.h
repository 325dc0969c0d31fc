#pragma once

// Verification codes (four to six digits) in a text that mentions one of the code keywords.

#include "components/text/content_helpers/extractor/regex_extractor.h"

namespace vantorel::text::content_helpers::extractor {

class CaptchaExtractor final : public Extractor {
 public:
  // Builds both expressions; their patterns are fixed, so a failure to compile is fatal.
  CaptchaExtractor();

  std::expected<std::vector<Range>, Error> extract(std::string_view text) const override;
  std::expected<std::vector<Segment>, Error> extract_segments(std::string_view text) const override;

 private:
  RegexExtractor keywords_;
  RegexExtractor codes_;
};

}  // namespace vantorel::text::content_helpers::extractor
