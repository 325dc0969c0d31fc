// The arithmetic evaluator behind content facts (components/kit/content_facts/math_parser.h):
// the input is the expression. Parsing must stay within the text and count no operator it did
// not read.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "components/kit/content_facts/math_parser.h"
#include "fuzz/fuzz_check.h"

namespace cf = vantorel::kit::content_facts;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  cf::MathParser parser(text);
  const auto value = parser.expr(0);
  FUZZ_CHECK(parser.pos <= text.size(), "the position stays within the text");
  FUZZ_CHECK(parser.operators <= text.size(), "every operator counted is a byte read");
  if (value) FUZZ_CHECK(parser.pos > 0, "a value was read from some text");
  return 0;
}
