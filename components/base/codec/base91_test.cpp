#include "components/base/codec/base91.h"

#include <gtest/gtest.h>

#include <string>

#include "components/base/crypto/random.h"

namespace vantorel::base {
namespace {

// Texts produced by an independent basE91 implementation.
struct Vector {
  std::string plain_hex;
  std::string encoded;
};

const Vector kVectors[] = {
    {"", ""},
    {"61", "GB"},                                        // "a"
    {"6162", "#GD"},                                     // "ab"
    {"616263", "#G(I"},                                  // "abc"
    {"74657374", "fPNKd"},                               // "test"
    {"48656c6c6f2c20576f726c6421", ">OwJh>}AQ;r@@Y?F"},  // "Hello, World!"
    {"000102feff807f000000", ":CRtB\"U|HAAA"},
    {"00000000000000000000000000000000", "AAAAAAAAAAAAAAAAAAA"},
    {"ffffffffffffffffffffffffffffffff", "B\"B\"B\"B\"B\"B\"B\"B\"B\"tW"},
};

TEST(Base91, EncodesKnownVectors) {
  for (const auto& v : kVectors) {
    EXPECT_EQ(base91_encode(*from_hex(v.plain_hex)), v.encoded) << v.plain_hex;
  }
}

TEST(Base91, DecodesKnownVectors) {
  for (const auto& v : kVectors) {
    EXPECT_EQ(to_hex(base91_decode(v.encoded)), v.plain_hex) << v.encoded;
  }
}

TEST(Base91, PangramMatchesIndependentEncoder) {
  const std::string plain = "The quick brown fox jumps over the lazy dog";
  const std::string encoded = "nX^Iz?T1s!2t:aRn#o>vf>6C9#`##mlLK#_1:Wzv;RG!,a%q3Lc=Z";
  EXPECT_EQ(base91_encode(as_bytes(plain)), encoded);
  EXPECT_EQ(as_chars(base91_decode(encoded)), plain);
}

TEST(Base91, EveryByteValueMatchesIndependentEncoder) {
  Bytes all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
  const std::string encoded =
      ":C#(:C?hVB$MSiVEwndBAMZRxwFfBB;IW<}YQV!A_v$Y_c%zr4cYQPFl0,@heMAJ<:N[*T+/SFGr*`b4PD}vgYqU>"
      "cW0P*1NwV,O{cQ5u0m900[8@n4,wh?DP<2+~jQSW6nmLm1o.J,?jTs%2<WF%qb=oh|}.C+W`EI!bv\"XJ5KIV<G+"
      "aX]c[z$8)@aR67gb7p(`r4kHjOraEr8:A8y0G9KsDm7jpa{fh>hT8%;@!9;s>JX?#GT<W+vbf`A2a^wkFZCr<:V$"
      "}SR##&<^lr<Jn?_K5qh.JyLp+99&B_6vZ&x[uhn}L@sh3}g__~#";
  EXPECT_EQ(base91_encode(all), encoded);
  EXPECT_EQ(base91_decode(encoded), all);
}

TEST(Base91, DecodeSkipsCharactersOutsideTheAlphabet) {
  EXPECT_EQ(as_chars(base91_decode("fP N\tK\r\nd")), "test");
  EXPECT_EQ(as_chars(base91_decode(" \x01\x80-'\\fPNKd")), "test");
  EXPECT_TRUE(base91_decode(" \n-'\\").empty());
}

TEST(Base91, RoundTripsRandomInputsOfEveryShortLength) {
  for (std::size_t n = 0; n < 300; ++n) {
    const Bytes data = random_bytes(n);
    const std::string text = base91_encode(data);
    EXPECT_EQ(base91_decode(text), data) << "length " << n;
    // Only printable alphabet characters come out.
    for (char c : text) EXPECT_TRUE(c > ' ' && c < 0x7f && c != '-' && c != '\\' && c != '\'');
  }
}

TEST(Base91, EncodedLengthStaysWithinTheFormatsBound) {
  const Bytes data = random_bytes(13000);
  // At least 13 bits per two characters: never more than 16/13 of the bit count, plus a tail.
  EXPECT_LE(base91_encode(data).size(), data.size() * 16 / 13 + 2);
}

}  // namespace
}  // namespace vantorel::base
