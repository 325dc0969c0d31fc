#include "components/base/codec/bincode.h"

#include <gtest/gtest.h>

#include <limits>

#include "components/base/crypto/random.h"

namespace vantorel::base {
namespace {

BincodeReader reader_of(const std::string& hex, Bytes& storage) {
  storage = *from_hex(hex);
  return BincodeReader(storage);
}

struct UnsignedCase {
  std::uint64_t value;
  std::string hex;
};

TEST(Bincode, UnsignedVarintsUseTheSmallestMarkedWidth) {
  const UnsignedCase cases[] = {
      {0, "00"},
      {1, "01"},
      {250, "fa"},
      {251, "fbfb00"},
      {0x1234, "fb3412"},
      {0xffff, "fbffff"},
      {0x10000, "fc00000100"},
      {0xffffffff, "fcffffffff"},
      {0x100000000, "fd0000000001000000"},
      {std::numeric_limits<std::uint64_t>::max(), "fdffffffffffffffff"},
  };
  for (const auto& c : cases) {
    BincodeWriter w;
    w.write_u64(c.value);
    EXPECT_EQ(to_hex(w.bytes()), c.hex) << c.value;
    Bytes storage;
    auto r = reader_of(c.hex, storage);
    auto v = r.read_u64();
    ASSERT_TRUE(v) << c.hex;
    EXPECT_EQ(*v, c.value);
    EXPECT_EQ(r.remaining(), 0u);
  }
}

struct SignedCase {
  std::int64_t value;
  std::string hex;
};

TEST(Bincode, SignedIntegersAreZigzagged) {
  const SignedCase cases[] = {
      {0, "00"},
      {-1, "01"},
      {1, "02"},
      {-2, "03"},
      {125, "fa"},
      {-126, "fbfb00"},
      {std::numeric_limits<std::int64_t>::max(), "fdfeffffffffffffff"},
      {std::numeric_limits<std::int64_t>::min(), "fdffffffffffffffff"},
  };
  for (const auto& c : cases) {
    BincodeWriter w;
    w.write_i64(c.value);
    EXPECT_EQ(to_hex(w.bytes()), c.hex) << c.value;
    Bytes storage;
    auto r = reader_of(c.hex, storage);
    auto v = r.read_i64();
    ASSERT_TRUE(v) << c.hex;
    EXPECT_EQ(*v, c.value);
  }
}

TEST(Bincode, NarrowTypesRefuseWiderMarkers) {
  Bytes storage;
  auto r16 = reader_of("fc01000000", storage);
  auto v16 = r16.read_u16();
  ASSERT_FALSE(v16);
  EXPECT_EQ(v16.error().kind, CodecError::Kind::Corrupt);
  EXPECT_EQ(v16.error().to_string(),
            "Corrupt: 4-byte integer at offset 0 where at most 2 bytes fit");

  auto r32 = reader_of("fd0100000000000000", storage);
  EXPECT_FALSE(r32.read_u32());
  auto r64 = reader_of("fe01000000000000000000000000000000", storage);
  EXPECT_FALSE(r64.read_u64());
  auto r255 = reader_of("ff", storage);
  auto v255 = r255.read_u64();
  ASSERT_FALSE(v255);
  EXPECT_EQ(v255.error().to_string(), "Corrupt: invalid varint marker 255 at offset 0");

  // A narrower marker than needed is accepted, as the reference decoder does.
  auto wide_ok = reader_of("fb0500", storage);
  auto v = wide_ok.read_u32();
  ASSERT_TRUE(v);
  EXPECT_EQ(*v, 5u);
}

TEST(Bincode, BoolsAndOptionTagsAcceptOnlyZeroAndOne) {
  Bytes storage;
  auto r = reader_of("000102", storage);
  EXPECT_EQ(r.read_bool().value(), false);
  EXPECT_EQ(r.read_bool().value(), true);
  auto bad = r.read_bool();
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().to_string(), "Corrupt: invalid bool value 2 at offset 2");

  auto t = reader_of("02", storage);
  auto tag = t.read_option_tag();
  ASSERT_FALSE(tag);
  EXPECT_EQ(tag.error().to_string(), "Corrupt: invalid option tag 2 at offset 0");
}

TEST(Bincode, StringsAreLengthPrefixedUtf8) {
  BincodeWriter w;
  w.write_string("abc");
  w.write_string("");
  w.write_option_string(std::nullopt);
  w.write_option_string("é");
  EXPECT_EQ(to_hex(w.bytes()),
            "03616263"
            "00"
            "00"
            "0102c3a9");

  BincodeReader r(w.bytes());
  EXPECT_EQ(r.read_string().value(), "abc");
  EXPECT_EQ(r.read_string().value(), "");
  EXPECT_EQ(r.read_option_string().value(), std::nullopt);
  EXPECT_EQ(r.read_option_string().value(), std::optional<std::string>("é"));
  EXPECT_EQ(r.remaining(), 0u);
}

TEST(Bincode, StringOfInvalidUtf8IsCorrupt) {
  Bytes storage;
  auto r = reader_of("0261ff", storage);
  auto s = r.read_string();
  ASSERT_FALSE(s);
  EXPECT_EQ(
      s.error().to_string(),
      "Corrupt: string at offset 0 is not UTF-8: invalid utf-8 sequence of 1 bytes from index 1");
}

TEST(Bincode, LengthBeyondTheBufferIsTruncatedWithoutAllocating) {
  Bytes storage;
  // Declares 2^64-1 bytes.
  auto r = reader_of("fdffffffffffffffff41", storage);
  auto s = r.read_string();
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().kind, CodecError::Kind::Truncated);

  auto short_read = reader_of("0561", storage);
  auto t = short_read.read_byte_vec();
  ASSERT_FALSE(t);
  EXPECT_EQ(t.error().to_string(), "Truncated: needed 5 more bytes at offset 1, 1 left");
}

TEST(Bincode, EveryReadFailsCleanlyOnAnEmptyBuffer) {
  BincodeReader r(ByteView{});
  EXPECT_EQ(r.read_u8().error().kind, CodecError::Kind::Truncated);
  EXPECT_EQ(r.read_u64().error().kind, CodecError::Kind::Truncated);
  EXPECT_EQ(r.read_bool().error().kind, CodecError::Kind::Truncated);
  EXPECT_EQ(r.read_string().error().kind, CodecError::Kind::Truncated);
  EXPECT_EQ(r.read_variant().error().kind, CodecError::Kind::Truncated);
  // A marker whose payload is missing.
  Bytes storage;
  auto m = reader_of("fc0102", storage);
  EXPECT_EQ(m.read_u32().error().kind, CodecError::Kind::Truncated);
}

TEST(Bincode, RandomUnsignedValuesRoundTrip) {
  BincodeWriter w;
  std::vector<std::uint64_t> values;
  for (int i = 0; i < 2000; ++i) {
    // Spread over all widths: shift a random value by a random amount.
    const std::uint64_t v = random_u64() >> random_uniform(64);
    values.push_back(v);
    w.write_u64(v);
  }
  BincodeReader r(w.bytes());
  for (auto v : values) EXPECT_EQ(r.read_u64().value(), v);
  EXPECT_EQ(r.remaining(), 0u);
}

}  // namespace
}  // namespace vantorel::base
