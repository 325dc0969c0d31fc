// The 7z archive reader (components/base/codec/sevenz): the input is an archive held in memory,
// opened without and with a password, every entry's data read, and extracted below a scratch
// directory that must hold nothing but what the archive names once it is done.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "components/base/codec/sevenz.h"
#include "fuzz/fuzz_check.h"

namespace sevenz = vantorel::base::sevenz;

namespace {

const std::filesystem::path& scratch() {
  static const std::filesystem::path dir = [] {
    auto path = std::filesystem::temp_directory_path() /
                ("vantorel-fuzz-7z-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    return path;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sevenz::MemoryInput in({data, size});
  for (const char* password : {"", "password"}) {
    auto reader = sevenz::Reader::open(in, password);
    if (!reader) {
      (void)reader.error().to_string();
      continue;
    }
    // Compression bombs are the archive's right; the harness only keeps its disk use small.
    std::uint64_t declared = 0;
    for (const auto& entry : reader->entries()) declared += entry.size;
    if (declared > (16u << 20)) continue;
    std::uint64_t total = 0;
    (void)reader->read_all([&](std::size_t entry, vantorel::base::ByteView chunk)
                               -> std::expected<void, sevenz::Error> {
      FUZZ_CHECK(entry < reader->entries().size(), "data belongs to a listed entry");
      total += chunk.size();
      return {};
    });
    FUZZ_CHECK(total <= declared, "no more data than the entries declare");
    const auto dest = scratch() / "out";
    std::filesystem::remove_all(dest);
    (void)reader->extract_all(dest);
    // Nothing may land beside the destination.
    for (const auto& e : std::filesystem::directory_iterator(scratch())) {
      FUZZ_CHECK(e.path().filename() == "out", "extraction stays inside its destination");
    }
  }
  return 0;
}
