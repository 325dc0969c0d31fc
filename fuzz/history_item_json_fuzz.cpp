// Clip and doc timeline items as the front end hands them back (components/kit/history): an item
// read from text writes back to text that reads as the same item.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "components/kit/history/history_item_json.h"
#include "fuzz/fuzz_check.h"

namespace history = vantorel::kit::history;

namespace {

template <class Read>
void check(std::string_view text, Read read) {
  auto item = read(text);
  if (!item) {
    (void)item.error().to_string();
    return;
  }
  const std::string written = history::to_json(*item);
  auto again = read(written);
  FUZZ_CHECK(again && *again == *item, "an item written back reads as the same item");
  FUZZ_CHECK(history::to_json(*again) == written, "writing an item twice gives the same text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check(text, history::clip_history_item_from_text);
  check(text, history::doc_history_item_from_text);
  return 0;
}
