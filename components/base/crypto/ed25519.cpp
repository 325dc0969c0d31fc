#include "components/base/crypto/ed25519.h"

#include <sodium.h>

#include <algorithm>
#include <cstdlib>

#include "components/base/crypto/random.h"

namespace vantorel::base {
namespace {

// SEQUENCE(81) { INTEGER 1 (version 2), AlgorithmIdentifier { OID 1.3.101.112 },
// OCTET STRING(34) { OCTET STRING(32) seed } ...
constexpr std::array<std::uint8_t, 16> kPkcs8Head = {
    0x30, 0x51, 0x02, 0x01, 0x01, 0x30, 0x05, 0x06, 0x03, 0x2b, 0x65, 0x70, 0x04, 0x22, 0x04, 0x20};
// ... [1] IMPLICIT BIT STRING(33, no unused bits) public key }
constexpr std::array<std::uint8_t, 3> kPkcs8PublicKeyHead = {0x81, 0x21, 0x00};

}  // namespace

Ed25519KeyPair Ed25519KeyPair::generate() {
  Ed25519Seed seed;
  random_fill(seed);
  Ed25519KeyPair pair = from_seed(seed);
  secure_zero(seed);
  return pair;
}

Ed25519KeyPair Ed25519KeyPair::from_seed(std::span<const std::uint8_t, 32> seed) {
  // sodium_init is idempotent and thread-safe; failing means no usable libsodium at all.
  if (sodium_init() < 0) std::abort();
  Ed25519KeyPair pair;
  std::copy(seed.begin(), seed.end(), pair.seed_.begin());
  std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> expanded;
  crypto_sign_seed_keypair(pair.public_key_.data(), expanded.data(), pair.seed_.data());
  secure_zero(expanded);
  return pair;
}

Ed25519KeyPair::~Ed25519KeyPair() { secure_zero(seed_); }

Bytes Ed25519KeyPair::private_key_pkcs8_der() const {
  Bytes der;
  der.reserve(83);
  der.insert(der.end(), kPkcs8Head.begin(), kPkcs8Head.end());
  der.insert(der.end(), seed_.begin(), seed_.end());
  der.insert(der.end(), kPkcs8PublicKeyHead.begin(), kPkcs8PublicKeyHead.end());
  der.insert(der.end(), public_key_.begin(), public_key_.end());
  return der;
}

}  // namespace vantorel::base
