#include "components/base/crypto/siphash.h"

#include <gtest/gtest.h>

#include "components/base/crypto/random.h"
#include "tests/support/subprocess.h"

namespace vantorel::base {
namespace {

// CPython 3.11 hashes bytes with SipHash-1-3; PYTHONHASHSEED=0 makes its key all zeros. Python
// reports the value as a signed 64-bit number, with -1 turned into -2 and b"" hashing to 0.
std::int64_t as_python_hash(std::uint64_t h) {
  auto v = static_cast<std::int64_t>(h);
  return v == -1 ? -2 : v;
}

TEST(SipHash13, AgreesWithCpythonOnRandomInputs) {
  if (!testing::have_program("python3")) GTEST_SKIP() << "python3 not installed";
  std::string script = "import sys\nfor line in sys.stdin:\n    print(hash(bytes.fromhex(line.strip())))\n";
  std::vector<Bytes> inputs;
  for (std::size_t len = 1; len <= 80; ++len) inputs.push_back(random_bytes(len));
  inputs.push_back(random_bytes(4096));
  std::string stdin_text;
  for (auto& in : inputs) stdin_text += to_hex(in) + "\n";

  auto out = testing::run_process({"python3", "-c", script}, stdin_text, {"PYTHONHASHSEED=0"});
  ASSERT_TRUE(out && out->exit_code == 0);
  std::istringstream lines(out->out);
  for (auto& in : inputs) {
    std::int64_t expected;
    ASSERT_TRUE(lines >> expected);
    EXPECT_EQ(as_python_hash(siphash13(SipKey{}, in)), expected) << in.size();
  }
}

TEST(SipHash13, KeyChangesTheHashAndHalvesFormMatchesBytesForm) {
  SipKey key{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i);
  auto data = as_bytes("clipboard");
  EXPECT_NE(siphash13(key, data), siphash13(SipKey{}, data));
  EXPECT_EQ(siphash13(key, data), siphash13(0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL, data));
}

}  // namespace
}  // namespace vantorel::base
