#include "components/base/crypto/hash_blake3.h"

#include <gtest/gtest.h>

#include <cstring>

#include "components/base/crypto/random.h"
#include "tests/support/subprocess.h"

namespace vantorel::base {
namespace {

// The published BLAKE3 test vectors: input i % 251 of each length, the 32-byte key
// "whats the Elvish word for friend" and the derivation context below.
constexpr std::string_view kVectorKey = "whats the Elvish word for friend";
constexpr std::string_view kVectorContext = "BLAKE3 2019-12-27 16:29:52 test vectors context";

struct Vector {
  std::size_t length;
  const char* hash;
  const char* keyed;
  const char* derived;
};

constexpr Vector kVectors[] = {
    {0, "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262",
     "92b2b75604ed3c761f9d6f62392c8a9227ad0ea3f09573e783f1498a4ed60d26",
     "2cc39783c223154fea8dfb7c1b1660f2ac2dcbd1c1de8277b0b0dd39b7e50d7d"},
    {1, "2d3adedff11b61f14c886e35afa036736dcd87a74d27b5c1510225d0f592e213",
     "6d7878dfff2f485635d39013278ae14f1454b8c0a3a2d34bc1ab38228a80c95b",
     "b3e2e340a117a499c6cf2398a19ee0d29cca2bb7404c73063382693bf66cb06c"},
    {1023, "10108970eeda3eb932baac1428c7a2163b0e924c9a9e25b35bba72b28f70bd11",
     "c951ecdf03288d0fcc96ee3413563d8a6d3589547f2c2fb36d9786470f1b9d6e",
     "74a16c1c3d44368a86e1ca6df64be6a2f64cce8f09220787450722d85725dea5"},
    {1024, "42214739f095a406f3fc83deb889744ac00df831c10daa55189b5d121c855af7",
     "75c46f6f3d9eb4f55ecaaee480db732e6c2105546f1e675003687c31719c7ba4",
     "7356cd7720d5b66b6d0697eb3177d9f8d73a4a5c5e968896eb6a6896843027066"},
    {1025, "d00278ae47eb27b34faecf67b4fe263f82d5412916c1ffd97c8cb7fb814b8444",
     "357dc55de0c7e382c900fd6e320acc04146be01db6a8ce7210b7189bd664ea69",
     "effaa245f065fbf82ac186839a249707c3bddf6d3fdda22d1b95a3c970379bcb"},
    {2048, "e776b6028c7cd22a4d0ba182a8bf62205d2ef576467e838ed6f2529b85fba24a",
     "879cf1fa2ea0e79126cb1063617a05b6ad9d0b696d0d757cf053439f60a99dd1",
     "7b2945cb4fef70885cc5d78a87bf6f6207dd901ff239201351ffac04e1088a23"},
    {3073, "7124b49501012f81cc7f11ca069ec9226cecb8a2c850cfe644e327d22d3e1cd3",
     "68dede9bef00ba89e43f31a6825f4cf433389fedae75c04ee9f0cf16a427c95a",
     "72613c9ec9ff7e40f8f5c173784c532ad852e827dba2bf85b2ab4b76f7079081"},
    {4097, "9b4052b38f1c5fc8b1f9ff7ac7b27cd242487b3d890d15c96a1c25b8aa0fb995",
     "00df940cd36bb9fa7cbbc3556744e0dbc8191401afe70520ba292ee3ca80abbc",
     "aca51029626b55fda7117b42a7c211f8c6e9ba4fe5b7a8ca922f34299500ead8"},
};

Bytes vector_input(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i % 251);
  return b;
}

Blake3Key vector_key() {
  Blake3Key key;
  std::memcpy(key.data(), kVectorKey.data(), key.size());
  return key;
}

TEST(Blake3, MatchesPublishedVectorsInAllModes) {
  for (const auto& v : kVectors) {
    SCOPED_TRACE(v.length);
    Bytes input = vector_input(v.length);
    EXPECT_EQ(blake3_hex(input), v.hash);
    EXPECT_EQ(to_hex(blake3_keyed(vector_key(), input)), v.keyed);
    EXPECT_EQ(to_hex(blake3_derive_key(kVectorContext, input)), std::string(v.derived).substr(0, 64));
  }
}

TEST(Blake3, ExtendedOutputStartsWithTheDigestAndMatchesVector) {
  // The first 64 bytes of the published 131-byte extended output for the empty input.
  const std::string expected =
      "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262"
      "e00f03e7b69af26b7faaf09fcd333050338ddfe085b8cc869ca98b206c08243a";
  Bytes xof = Blake3Hasher().finalize_xof(64);
  EXPECT_EQ(to_hex(xof), expected);
}

TEST(Blake3, IncrementalEqualsOneShotAcrossChunkBoundaries) {
  Bytes input = vector_input(10'000);
  for (std::size_t step : {1u, 63u, 64u, 65u, 1024u, 1025u, 4096u}) {
    Blake3Hasher h;
    for (std::size_t off = 0; off < input.size(); off += step) {
      h.update(ByteView(input).subspan(off, std::min(step, input.size() - off)));
    }
    EXPECT_EQ(h.finalize(), blake3(input)) << step;
  }
}

TEST(Blake3, CopyForksTheRunningState) {
  Blake3Hasher a;
  a.update("hello ");
  Blake3Hasher b = a;
  a.update("world");
  b.update("there");
  EXPECT_EQ(a.finalize(), blake3(as_bytes("hello world")));
  EXPECT_EQ(b.finalize(), blake3(as_bytes("hello there")));
}

TEST(Blake3, AgreesWithB3sumOnRandomInputs) {
  if (!testing::have_program("b3sum")) GTEST_SKIP() << "b3sum not installed";
  Blake3Key key;
  random_fill(key);
  const std::string context = "vantorel test context";
  for (std::size_t len : {0u, 1u, 31u, 1024u, 1025u, 65'536u, 1'000'003u}) {
    SCOPED_TRACE(len);
    Bytes data = random_bytes(len);
    std::string input(as_chars(data));
    auto plain = testing::run_process({"b3sum", "--no-names", "-"}, input);
    ASSERT_TRUE(plain && plain->exit_code == 0);
    EXPECT_EQ(plain->out, blake3_hex(data) + "\n");

    auto derived = testing::run_process({"b3sum", "--no-names", "--derive-key", context, "-"}, input);
    ASSERT_TRUE(derived && derived->exit_code == 0);
    EXPECT_EQ(derived->out, to_hex(blake3_derive_key(context, data)) + "\n");

    auto xof = testing::run_process({"b3sum", "--no-names", "--length", "100", "-"}, input);
    ASSERT_TRUE(xof && xof->exit_code == 0);
    EXPECT_EQ(xof->out, to_hex(Blake3Hasher().update(data).finalize_xof(100)) + "\n");
  }
}

TEST(Blake3, KeyedAgreesWithB3sum) {
  if (!testing::have_program("b3sum")) GTEST_SKIP() << "b3sum not installed";
  // b3sum reads the key from standard input, so the message comes from a file.
  Blake3Key key;
  random_fill(key);
  Bytes data = random_bytes(5000);
  std::string path = ::testing::TempDir() + "/blake3_keyed_input";
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(data.data(), 1, data.size(), f);
  std::fclose(f);
  auto out = testing::run_process({"b3sum", "--no-names", "--keyed", path},
                                  std::string(as_chars(key)));
  ASSERT_TRUE(out && out->exit_code == 0);
  EXPECT_EQ(out->out, to_hex(blake3_keyed(key, data)) + "\n");
}

}  // namespace
}  // namespace vantorel::base
