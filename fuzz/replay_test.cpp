// Replays every committed input of one harness (corpus/<name>/seeds and corpus/<name>/crashes)
// through its LLVMFuzzerTestOneInput, so an input that once crashed it stays fixed. The inputs are
// listed when the test runs, not when it is built, so a crash input dropped into crashes/ is
// replayed by the next run without a rebuild. Memory errors show fully in the sanitizer build
// (VANTOREL_SANITIZE=1 scripts/test); the harnesses' own checks and outright crashes fail in
// every build.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> inputs_in(const char* set) {
  const fs::path dir = fs::path(VANTOREL_FUZZ_INPUTS) / set;
  std::vector<fs::path> files;
  if (!fs::is_directory(dir)) return files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.is_regular_file() && !entry.path().filename().string().starts_with(".")) {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

void replay(const fs::path& path) {
  SCOPED_TRACE(path.string());
  // Named before it runs: an input that crashes the process leaves no test result to name it.
  std::fprintf(stderr, "replaying %s\n", path.c_str());
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                        std::istreambuf_iterator<char>()};
  // An exact-size heap copy, so that the sanitizers see a read past the end as libFuzzer would.
  const auto data = std::make_unique<std::uint8_t[]>(bytes.size());
  std::copy(bytes.begin(), bytes.end(), data.get());
  EXPECT_EQ(LLVMFuzzerTestOneInput(data.get(), bytes.size()), 0);
}

TEST(VANTOREL_FUZZ_REPLAY_SUITE, EveryCommittedInputRunsCleanly) {
  const auto seeds = inputs_in("seeds");
  ASSERT_FALSE(seeds.empty()) << "a harness starts from at least one seed";
  for (const auto& seed : seeds) replay(seed);
  for (const auto& crash : inputs_in("crashes")) replay(crash);
}

}  // namespace
