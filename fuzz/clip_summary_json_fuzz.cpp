// The clip summary file (components/kit/clip_summary): a summary read from text writes back to
// text that reads as the same summary.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "components/kit/clip_summary/clip_summary_json.h"
#include "fuzz/fuzz_check.h"

namespace summary = vantorel::kit::clip_summary;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto read = summary::summary_from_text(text);
  if (!read) {
    (void)read.error().to_string();
    return 0;
  }
  const std::string written = summary::to_json(*read);
  auto again = summary::summary_from_text(written);
  FUZZ_CHECK(again && *again == *read, "a summary written back reads as the same summary");
  FUZZ_CHECK(summary::to_json(*again) == written, "writing a summary twice gives the same text");
  return 0;
}
