// Clip previews as the front end hands them back (components/kit/preview): a list read from
// text or from a parsed value writes back to text that reads as the same list.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "components/kit/preview/clip_preview_json.h"
#include "fuzz/fuzz_check.h"

namespace preview = vantorel::kit::preview;
namespace bj = vantorel::base::json;

namespace {

auto read_text(std::string_view text) {
  return bj::from_text(text, [](auto& d) { return preview::json::read_previews(d); });
}

template <class List>
void check_round_trip(const List& list) {
  std::string written;
  preview::write_json(written, list);
  auto again = read_text(written);
  FUZZ_CHECK(again && *again == list, "previews written back read as the same list");
  std::string twice;
  preview::write_json(twice, *again);
  FUZZ_CHECK(twice == written, "writing previews twice gives the same text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto read = read_text(text)) {
    check_round_trip(*read);
  } else {
    (void)read.error().to_string();
  }
  const auto document = nlohmann::json::parse(text, nullptr, false);
  if (document.is_discarded()) return 0;
  if (auto read = preview::previews_from_document(document)) {
    check_round_trip(*read);
  } else {
    (void)read.error().to_string();
  }
  return 0;
}
