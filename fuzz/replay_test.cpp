// Replays every committed input of one harness (corpus/<name>/seeds and corpus/<name>/crashes)
// through its LLVMFuzzerTestOneInput, so an input that once crashed it stays fixed. Memory
// errors show fully in the sanitizer build (VANTOREL_SANITIZE=1 scripts/test); the harnesses'
// own checks and outright crashes fail in every build.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

struct Input {
  std::string set;  // "seeds" or "crashes"
  fs::path path;
};

void PrintTo(const Input& input, std::ostream* out) { *out << input.path; }

std::vector<Input> committed_inputs() {
  std::vector<Input> inputs;
  for (const char* set : {"seeds", "crashes"}) {
    const fs::path dir = fs::path(VANTOREL_FUZZ_INPUTS) / set;
    if (!fs::is_directory(dir)) continue;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (entry.is_regular_file() && !entry.path().filename().string().starts_with(".")) {
        files.push_back(entry.path());
      }
    }
    std::sort(files.begin(), files.end());
    for (auto& file : files) inputs.push_back({set, std::move(file)});
  }
  return inputs;
}

// "<harness>_<set>_<file>", so that the names stay apart across the harnesses' test binaries.
std::string test_name(const testing::TestParamInfo<Input>& info) {
  std::string name = fs::path(VANTOREL_FUZZ_INPUTS).filename().string() + "_" + info.param.set +
                     "_" + info.param.path.filename().string();
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

class CommittedInput : public testing::TestWithParam<Input> {};

TEST_P(CommittedInput, RunsThroughTheHarnessWithoutFault) {
  std::ifstream in(GetParam().path, std::ios::binary);
  ASSERT_TRUE(in) << GetParam().path;
  // An exact-size heap copy, so that the sanitizers see a read past the end as libFuzzer would.
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                        std::istreambuf_iterator<char>()};
  const auto data = std::make_unique<std::uint8_t[]>(bytes.size());
  std::copy(bytes.begin(), bytes.end(), data.get());
  EXPECT_EQ(LLVMFuzzerTestOneInput(data.get(), bytes.size()), 0);
}

INSTANTIATE_TEST_SUITE_P(Corpus, CommittedInput, testing::ValuesIn(committed_inputs()), test_name);

}  // namespace
