// The strict tar reader (components/base/codec/tar): every entry header and all entry data of
// the input are read; an entry's data never exceeds its declared size.

#include <cstddef>
#include <cstdint>
#include <string>

#include "components/base/codec/tar.h"
#include "fuzz/fuzz_check.h"

namespace tar = vantorel::base::tar;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::size_t pos = 0;
  tar::Reader reader([&](std::span<std::uint8_t> out) -> std::expected<std::size_t, std::string> {
    const std::size_t n = std::min(out.size(), size - pos);
    std::copy_n(data + pos, n, out.begin());
    pos += n;
    return n;
  });
  for (int entries = 0; entries < 10000; ++entries) {
    auto next = reader.next();
    if (!next || !*next) break;
    (void)tar::type_name((*next)->type);
    (void)tar::is_normal_relative_path((*next)->path);
    std::uint64_t read = 0;
    std::uint8_t buffer[4096];
    for (;;) {
      auto n = reader.read_data(buffer);
      if (!n || *n == 0) break;
      read += *n;
    }
    FUZZ_CHECK(read <= (*next)->size, "entry data stays within its declared size");
  }
  return 0;
}
