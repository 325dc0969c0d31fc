#pragma once

// ChaCha20-Poly1305 as RFC 8439 defines it (32-byte key, 12-byte nonce, 16-byte tag appended to
// the ciphertext), libsodium underneath. Thread-safe (pure functions).

#include <array>
#include <cstdint>
#include <optional>

#include "components/base/bytes.h"

namespace vantorel::base {

inline constexpr std::size_t kChaCha20Poly1305TagSize = 16;
using ChaCha20Poly1305Key = std::array<std::uint8_t, 32>;
using ChaCha20Poly1305Nonce = std::array<std::uint8_t, 12>;

// Appends the ciphertext of `plaintext` and its tag to `out`.
void chacha20poly1305_seal(const ChaCha20Poly1305Key& key, const ChaCha20Poly1305Nonce& nonce,
                           ByteView aad, ByteView plaintext, Bytes& out);

// The plaintext of `sealed` (ciphertext and tag), or none when the tag does not verify (or
// `sealed` is shorter than a tag).
std::optional<Bytes> chacha20poly1305_open(const ChaCha20Poly1305Key& key,
                                           const ChaCha20Poly1305Nonce& nonce, ByteView aad,
                                           ByteView sealed);

}  // namespace vantorel::base
