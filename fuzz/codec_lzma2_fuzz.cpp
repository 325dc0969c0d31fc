// Raw LZMA2 decoding (components/base/codec) with the dictionary the stored records use and an
// output limit, as the readers of the earlier keychain layout call it.

#include <cstddef>
#include <cstdint>

#include "components/base/codec/lzma2_raw.h"
#include "fuzz/fuzz_check.h"

namespace base = vantorel::base;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const base::ByteView compressed(data, size);
  constexpr std::size_t kLimit = std::size_t{1} << 20;
  auto lenient =
      base::lzma2_raw_decode(compressed, {.max_output = kLimit, .allow_trailing_data = true});
  auto strict = base::lzma2_raw_decode(compressed, {.max_output = kLimit});
  if (strict) {
    // Refusing bytes after the end marker is the only difference between the two.
    FUZZ_CHECK(lenient && *lenient == *strict, "a stream read strictly reads the same leniently");
    FUZZ_CHECK(strict->size() <= kLimit, "the output stays within the limit");
  } else {
    (void)strict.error().to_string();
  }
  return 0;
}
