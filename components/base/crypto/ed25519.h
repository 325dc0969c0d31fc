#pragma once

// Ed25519 signing keys (RFC 8032) and their PKCS#8 form (RFC 5958 / RFC 8410), libsodium
// underneath. Value type; thread-compatible (const use from several threads is fine).

#include <array>
#include <cstdint>
#include <span>

#include "components/base/bytes.h"

namespace vantorel::base {

using Ed25519Seed = std::array<std::uint8_t, 32>;
using Ed25519PublicKey = std::array<std::uint8_t, 32>;

// One key pair: the secret 32-byte seed and the public key derived from it. The seed is
// overwritten with zeros when the object is destroyed.
class Ed25519KeyPair {
 public:
  // A new key pair from 32 bytes of the operating system's secure random source.
  static Ed25519KeyPair generate();
  static Ed25519KeyPair from_seed(std::span<const std::uint8_t, 32> seed);

  Ed25519KeyPair(const Ed25519KeyPair& other) = default;
  Ed25519KeyPair& operator=(const Ed25519KeyPair& other) = default;
  ~Ed25519KeyPair();

  const Ed25519PublicKey& public_key() const { return public_key_; }

  // The 83-byte PKCS#8 version 2 document (OneAsymmetricKey) holding the seed and, after it, the
  // public key. The caller owns the secret bytes and should wipe them when done.
  Bytes private_key_pkcs8_der() const;

 private:
  Ed25519KeyPair() = default;

  Ed25519Seed seed_{};
  Ed25519PublicKey public_key_{};
};

}  // namespace vantorel::base
