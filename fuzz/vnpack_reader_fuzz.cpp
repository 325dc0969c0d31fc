// The stream pack reader (components/kit/file/pack): the input is a whole pack unpacked into a
// scratch directory, with a fixed key for sealed packs, which must never write outside it.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "components/kit/file/pack/vnpack_reader.h"
#include "fuzz/fuzz_check.h"

namespace pack = vantorel::kit::file::pack;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path scratch = [] {
    auto path = std::filesystem::temp_directory_path() /
                ("vantorel-fuzz-vnpack-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    return path;
  }();
  const std::filesystem::path dest = scratch / "out";
  std::filesystem::remove_all(dest);
  const pack::KeyMaterialProvider provider =
      [](const pack::KdfSelector&) -> std::optional<vantorel::base::Bytes> {
    return vantorel::base::Bytes{'k', 'e', 'y'};
  };
  pack::MemoryPackSource source({data, size});
  if (auto selector = pack::decompress_vnpack(source, dest, &provider, std::nullopt); !selector) {
    (void)selector.error().to_string();
    (void)selector.error().debug_string();
  }
  for (const auto& e : std::filesystem::directory_iterator(scratch)) {
    FUZZ_CHECK(e.path().filename() == "out", "unpacking stays inside its destination");
  }
  return 0;
}
