// The bincode reader (components/base/codec). The first byte sets how many of the following bytes
// are a program: each program byte picks the next read, cycling until a read fails or the data
// runs out; the remaining bytes are the data. Strings and numbers read are written again and
// must read back unchanged.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "components/base/codec/bincode.h"
#include "fuzz/fuzz_check.h"

namespace {

namespace base = vantorel::base;

template <class T, class Read, class Write>
bool round_trip(base::BincodeReader& r, Read read, Write write) {
  auto v = (r.*read)();
  if (!v) {
    (void)v.error().to_string();
    return false;
  }
  base::BincodeWriter w;
  (w.*write)(*v);
  base::BincodeReader again(w.bytes());
  auto back = (again.*read)();
  FUZZ_CHECK(back && static_cast<T>(*back) == static_cast<T>(*v) && again.remaining() == 0,
             "a value read writes and reads back unchanged");
  return true;
}

bool step(base::BincodeReader& r, std::uint8_t op) {
  using R = base::BincodeReader;
  using W = base::BincodeWriter;
  switch (op % 10) {
    case 0:
      return round_trip<std::uint64_t>(r, &R::read_u8, &W::write_u8);
    case 1:
      return round_trip<std::uint64_t>(r, &R::read_u16, &W::write_u64);
    case 2:
      return round_trip<std::uint64_t>(r, &R::read_u32, &W::write_u64);
    case 3:
      return round_trip<std::uint64_t>(r, &R::read_u64, &W::write_u64);
    case 4:
      return round_trip<std::int64_t>(r, &R::read_i64, &W::write_i64);
    case 5:
      return round_trip<bool>(r, &R::read_bool, &W::write_bool);
    case 6:
      return round_trip<std::string>(r, &R::read_string, &W::write_string);
    case 7:
      return round_trip<base::Bytes>(r, &R::read_byte_vec, &W::write_byte_vec);
    case 8:
      return round_trip<std::optional<std::string>>(r, &R::read_option_string,
                                                    &W::write_option_string);
    default:
      return round_trip<std::uint64_t>(r, &R::read_variant, &W::write_variant);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t program_size = std::min<std::size_t>(data[0] % 16 + 1, size - 1);
  const std::uint8_t* program = data + 1;
  base::BincodeReader reader(base::ByteView(data + 1 + program_size, size - 1 - program_size));
  if (program_size == 0) return 0;
  for (std::size_t i = 0; reader.remaining() > 0 && i < 256; ++i) {
    const std::size_t before = reader.offset();
    if (!step(reader, program[i % program_size])) break;
    FUZZ_CHECK(reader.offset() > before, "every successful read consumes bytes");
  }
  return 0;
}
