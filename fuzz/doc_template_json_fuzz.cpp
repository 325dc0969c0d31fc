// The stored JSON records of docs and templates (components/kit/file): the doc file, the doc
// summary file, the template file and the template summary file of their bundles, which arrive
// from other devices inside packs. The first byte chooses the record, the rest is the file's
// text. Whatever is read must write back to text that reads as the same value again.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "components/kit/file/doc/clip_doc_json.h"
#include "components/kit/file/stored_json.h"
#include "components/kit/file/template/template_json.h"
#include "fuzz/fuzz_check.h"

namespace {

namespace file = vantorel::kit::file;

template <auto Read>
void read_and_write_back(std::string_view text) {
  auto read = Read(text);
  if (!read) {
    (void)read.error().to_string();
    return;
  }
  const std::string written = file::stored_json::pretty(to_json_value(*read));
  auto again = Read(written);
  FUZZ_CHECK(again.has_value(), "what the writer wrote reads back");
  FUZZ_CHECK(file::stored_json::pretty(to_json_value(*again)) == written,
             "a value read back writes the same text");
}

using Reader = void (*)(std::string_view);

// Four records, so that the selector is the low two bits of the first byte.
constexpr Reader kReaders[] = {
    read_and_write_back<file::doc::doc_from_text>,
    read_and_write_back<file::doc::doc_summary_from_text>,
    read_and_write_back<file::template_::template_from_text>,
    read_and_write_back<file::template_::template_summary_from_text>,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  kReaders[data[0] & 3](text);
  return 0;
}
