// The JSON forms of the clip model (components/clip), current and older, through all three
// inputs: JSON text, a parsed document and a buffered value. The first byte chooses the form,
// the rest is the JSON text. Whatever is read must write back to JSON that reads as the same
// value again.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "components/clip/clip_json.h"
#include "fuzz/fuzz_check.h"

namespace {

using namespace vantorel::clip;

template <class T>
void read_every_way(std::string_view text) {
  auto read = from_json_text<T>(text);
  if (read) {
    const std::string written = to_json(*read);
    auto again = from_json_text<T>(written);
    FUZZ_CHECK(again.has_value(), "what the writer wrote reads back");
    FUZZ_CHECK(to_json(*again) == written, "a value read back writes the same text");
  } else {
    (void)read.error().to_string();
  }

  const auto document = nlohmann::json::parse(text, nullptr, false);
  if (document.is_discarded()) return;
  (void)from_json_document<T>(document);
  if (auto value = vantorel::base::json::Value::from_document(document)) {
    (void)from_json_buffered<T>(*value);
  }
}

using Reader = void (*)(std::string_view);

// Sixteen forms, so that the selector is the low four bits of the first byte.
constexpr Reader kReaders[] = {
    read_every_way<ClipContent>,
    read_every_way<ClipItem>,
    read_every_way<ClipEntry>,
    read_every_way<ClipData>,
    read_every_way<ClipDescriptor>,
    read_every_way<ClipDataStorage>,
    read_every_way<std::optional<ClipDataStorage>>,
    read_every_way<ClipFile>,
    read_every_way<ClipFileAsset>,
    read_every_way<ClipFileRef>,
    read_every_way<ClipSource>,
    read_every_way<ClipApp>,
    read_every_way<std::vector<ClipApp>>,
    read_every_way<ClipDevice>,
    read_every_way<ClipSite>,
    read_every_way<ClipSender>,
};
static_assert(std::size(kReaders) == 16);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  kReaders[data[0] % std::size(kReaders)](text);
  return 0;
}
