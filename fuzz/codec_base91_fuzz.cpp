// basE91 (components/base/codec): any text decodes, and the bytes of any input come back from
// their own basE91 text.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "components/base/codec/base91.h"
#include "fuzz/fuzz_check.h"

namespace base = vantorel::base;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const base::ByteView bytes(data, size);
  const base::Bytes decoded = base::base91_decode(base::as_chars(bytes));
  FUZZ_CHECK(base::base91_decode(base::base91_encode(decoded)) == decoded,
             "decoded bytes survive encoding and decoding");
  FUZZ_CHECK(
      base::base91_decode(base::base91_encode(bytes)) == base::Bytes(bytes.begin(), bytes.end()),
      "input bytes survive encoding and decoding");
  return 0;
}
