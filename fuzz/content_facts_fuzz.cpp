// Content facts of a clip text (components/kit/content_facts): the input is the text. The facts
// must be consistent whatever it holds: Text last, a value exactly with Math, and a link that is
// a piece of the text.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "components/kit/content_facts/content_facts.h"
#include "fuzz/fuzz_check.h"

namespace cf = vantorel::kit::content_facts;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto facts = cf::detect_content(text);
  FUZZ_CHECK(!facts.kinds.empty() && facts.kinds.back() == cf::ContentKind::Text,
             "the kinds end with Text");
  const bool math = std::ranges::find(facts.kinds, cf::ContentKind::Math) != facts.kinds.end();
  FUZZ_CHECK(math == facts.math_value.has_value(), "a value exactly with Math");
  FUZZ_CHECK(!facts.math_value || std::isfinite(*facts.math_value), "the value is finite");
  FUZZ_CHECK(!facts.link || text.find(*facts.link) != std::string_view::npos,
             "the link is a piece of the text");
  FUZZ_CHECK(facts.line_count <= facts.char_count, "no more lines than characters");
  (void)cf::is_date(text);
  (void)cf::is_time_with_zone(text);
  (void)cf::functional_color(text);
  return 0;
}
