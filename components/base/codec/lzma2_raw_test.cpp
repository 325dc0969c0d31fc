#include "components/base/codec/lzma2_raw.h"

#include <gtest/gtest.h>

#include <string>

#include "components/base/crypto/random.h"
#include "tests/support/subprocess.h"

namespace vantorel::base {
namespace {

const std::vector<std::string> kXzRaw = {"xz", "--format=raw", "--lzma2=dict=8MiB", "--stdout"};

std::vector<std::string> xz(std::vector<std::string> extra) {
  auto argv = kXzRaw;
  argv.insert(argv.end(), extra.begin(), extra.end());
  return argv;
}

// Compressible text with some variety, so the stream has both literals and matches.
Bytes sample_text(std::size_t size) {
  std::string s;
  std::uint64_t x = 0x9e3779b97f4a7c15ull;
  while (s.size() < size) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    s += "record " + std::to_string(x % 1000) + " of the clipboard history; ";
  }
  s.resize(size);
  return Bytes(s.begin(), s.end());
}

TEST(Lzma2Raw, DecodesWhatXzCompresses) {
  if (!testing::have_program("xz")) GTEST_SKIP() << "xz not installed";
  for (const Bytes& data :
       {Bytes{}, Bytes{'x'}, sample_text(1000), sample_text(300000), random_bytes(70000)}) {
    auto compressed = testing::run_process(xz({"-z"}), std::string(as_chars(data)));
    ASSERT_TRUE(compressed && compressed->exit_code == 0);
    auto decoded = lzma2_raw_decode(as_bytes(compressed->out));
    ASSERT_TRUE(decoded) << decoded.error().to_string();
    EXPECT_EQ(*decoded, data) << "size " << data.size();
  }
}

TEST(Lzma2Raw, XzDecodesWhatWeCompress) {
  if (!testing::have_program("xz")) GTEST_SKIP() << "xz not installed";
  for (const Bytes& data : {Bytes{}, sample_text(5000), random_bytes(100000)}) {
    auto compressed = lzma2_raw_encode(data);
    ASSERT_TRUE(compressed) << compressed.error().to_string();
    auto out = testing::run_process(xz({"-d"}), std::string(as_chars(*compressed)));
    ASSERT_TRUE(out && out->exit_code == 0);
    EXPECT_EQ(out->out, std::string(as_chars(data)));
  }
}

TEST(Lzma2Raw, RoundTripsAtEveryPreset) {
  const Bytes data = sample_text(20000);
  for (std::uint32_t preset = 0; preset <= 9; ++preset) {
    auto compressed = lzma2_raw_encode(data, {.preset = preset});
    ASSERT_TRUE(compressed);
    EXPECT_LT(compressed->size(), data.size());
    auto decoded = lzma2_raw_decode(*compressed);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, data);
  }
}

TEST(Lzma2Raw, EmptyStreamIsOnlyTheEndMarker) {
  auto compressed = lzma2_raw_encode({});
  ASSERT_TRUE(compressed);
  EXPECT_EQ(to_hex(*compressed), "00");
  auto decoded = lzma2_raw_decode(*compressed);
  ASSERT_TRUE(decoded);
  EXPECT_TRUE(decoded->empty());
}

TEST(Lzma2Raw, TruncatedStreamIsRefused) {
  auto compressed = lzma2_raw_encode(sample_text(4000));
  ASSERT_TRUE(compressed);
  for (std::size_t keep :
       {std::size_t{0}, std::size_t{1}, compressed->size() / 2, compressed->size() - 1}) {
    auto decoded = lzma2_raw_decode(ByteView(*compressed).first(keep));
    ASSERT_FALSE(decoded) << "kept " << keep;
    EXPECT_EQ(decoded.error().kind, CodecError::Kind::Truncated) << decoded.error().to_string();
  }
}

TEST(Lzma2Raw, InvalidDataIsRefusedAsCorrupt) {
  // A first chunk must reset the dictionary: control byte 0x02 (uncompressed, no reset) is invalid.
  auto decoded = lzma2_raw_decode(*from_hex("020000ff00"));
  ASSERT_FALSE(decoded);
  EXPECT_EQ(decoded.error().kind, CodecError::Kind::Corrupt);

  // Text that was never compressed, as a damaged keychain item would hand us.
  decoded = lzma2_raw_decode(as_bytes("this is not a compressed stream at all"));
  ASSERT_FALSE(decoded);
  EXPECT_EQ(decoded.error().kind, CodecError::Kind::Corrupt);
}

TEST(Lzma2Raw, BytesAfterTheEndMarkerAreRefused) {
  auto compressed = lzma2_raw_encode(sample_text(100));
  ASSERT_TRUE(compressed);
  compressed->push_back(0x00);
  auto decoded = lzma2_raw_decode(*compressed);
  ASSERT_FALSE(decoded);
  EXPECT_EQ(decoded.error().kind, CodecError::Kind::Corrupt);
  EXPECT_NE(decoded.error().detail.find("after the end"), std::string::npos);

  auto lenient = lzma2_raw_decode(*compressed, {.allow_trailing_data = true});
  ASSERT_TRUE(lenient);
  EXPECT_EQ(*lenient, sample_text(100));
}

TEST(Lzma2Raw, OutputLimitStopsADecompressionBomb) {
  const Bytes zeros(10 << 20, 0);
  auto compressed = lzma2_raw_encode(zeros);
  ASSERT_TRUE(compressed);
  ASSERT_LT(compressed->size(), 4096u);

  auto limited = lzma2_raw_decode(*compressed, {.max_output = 1 << 20});
  ASSERT_FALSE(limited);
  EXPECT_EQ(limited.error().kind, CodecError::Kind::LimitExceeded);

  auto exact = lzma2_raw_decode(*compressed, {.max_output = zeros.size()});
  ASSERT_TRUE(exact);
  EXPECT_EQ(exact->size(), zeros.size());
}

TEST(Lzma2Raw, ErrorTextNamesKindAndDetail) {
  auto decoded = lzma2_raw_decode(Bytes{});
  ASSERT_FALSE(decoded);
  EXPECT_EQ(decoded.error().to_string(),
            "Truncated: stream ends at offset 0 before its end marker");
}

}  // namespace
}  // namespace vantorel::base
