#include "components/base/crypto/aead.h"

#include <sodium.h>

namespace vantorel::base {

void chacha20poly1305_seal(const ChaCha20Poly1305Key& key, const ChaCha20Poly1305Nonce& nonce,
                           ByteView aad, ByteView plaintext, Bytes& out) {
  const std::size_t at = out.size();
  out.resize(at + plaintext.size() + kChaCha20Poly1305TagSize);
  unsigned long long written = 0;
  crypto_aead_chacha20poly1305_ietf_encrypt(out.data() + at, &written, plaintext.data(),
                                            plaintext.size(), aad.data(), aad.size(), nullptr,
                                            nonce.data(), key.data());
  out.resize(at + static_cast<std::size_t>(written));
}

std::optional<Bytes> chacha20poly1305_open(const ChaCha20Poly1305Key& key,
                                           const ChaCha20Poly1305Nonce& nonce, ByteView aad,
                                           ByteView sealed) {
  if (sealed.size() < kChaCha20Poly1305TagSize) return std::nullopt;
  Bytes plain(sealed.size() - kChaCha20Poly1305TagSize);
  unsigned long long written = 0;
  if (crypto_aead_chacha20poly1305_ietf_decrypt(plain.data(), &written, nullptr, sealed.data(),
                                                sealed.size(), aad.data(), aad.size(), nonce.data(),
                                                key.data()) != 0) {
    return std::nullopt;
  }
  plain.resize(static_cast<std::size_t>(written));
  return plain;
}

}  // namespace vantorel::base
