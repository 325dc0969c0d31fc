#include "components/base/crypto/aead.h"

#include <gtest/gtest.h>

namespace vantorel::base {
namespace {

// RFC 8439 section 2.8.2: the AEAD test vector.
TEST(ChaCha20Poly1305, MatchesTheRfcVectorAndRefusesAnyChange) {
  const auto key_bytes =
      from_hex("808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f");
  const auto nonce_bytes = from_hex("070000004041424344454647");
  const auto aad = from_hex("50515253c0c1c2c3c4c5c6c7");
  const std::string plaintext =
      "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the "
      "future, sunscreen would be it.";
  ChaCha20Poly1305Key key{};
  ChaCha20Poly1305Nonce nonce{};
  std::copy(key_bytes->begin(), key_bytes->end(), key.begin());
  std::copy(nonce_bytes->begin(), nonce_bytes->end(), nonce.begin());
  Bytes sealed;
  chacha20poly1305_seal(key, nonce, *aad, as_bytes(plaintext), sealed);
  EXPECT_EQ(to_hex(ByteView(sealed).first(16)), "d31a8d34648e60db7b86afbc53ef7ec2");
  EXPECT_EQ(to_hex(ByteView(sealed).last(16)), "1ae10b594f09e26a7e902ecbd0600691");
  auto opened = chacha20poly1305_open(key, nonce, *aad, sealed);
  ASSERT_TRUE(opened);
  EXPECT_EQ(as_chars(*opened), plaintext);
  Bytes flipped = sealed;
  flipped[5] ^= 1;
  EXPECT_FALSE(chacha20poly1305_open(key, nonce, *aad, flipped));
  EXPECT_FALSE(chacha20poly1305_open(key, nonce, {}, sealed));
  EXPECT_FALSE(chacha20poly1305_open(key, nonce, *aad, ByteView(sealed).first(15)));
}

}  // namespace
}  // namespace vantorel::base
