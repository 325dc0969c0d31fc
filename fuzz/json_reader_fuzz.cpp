// The strict JSON text reader (components/base/json): whole values buffered and skipped, and the
// typed readers that records are built from, over arbitrary text.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "components/base/json/deserialize.h"
#include "fuzz/fuzz_check.h"

namespace bj = vantorel::base::json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  auto buffered = bj::from_text(text, [](bj::TextReader& r) { return r.read_buffered(); });
  auto skipped = bj::from_text(text, [](bj::TextReader& r) -> bj::Result<bool> {
    if (auto s = r.skip(); !s) return std::unexpected(std::move(s.error()));
    return true;
  });
  // Skipping checks syntax only, so it accepts at least what buffering accepts.
  FUZZ_CHECK(!buffered || skipped, "a value that buffers also skips");
  if (buffered) {
    // The buffered value is read again through the reader over values, as untagged unions do.
    (void)bj::from_buffered(*buffered, bj::vec(bj::optional(bj::read_string)));
  } else {
    (void)buffered.error().to_string();
  }

  (void)bj::from_text(text, bj::vec(bj::optional(bj::read_string)));
  (void)bj::from_text(text, bj::vec(bj::read_u64));
  (void)bj::from_text(text, bj::read_u8);
  return 0;
}
