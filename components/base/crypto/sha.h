#pragma once

// SHA-2 digests and HMAC-SHA256 (OpenSSL underneath). All functions are thread-safe.

#include <array>
#include <cstdint>

#include "components/base/bytes.h"

struct evp_md_ctx_st;  // OpenSSL's EVP_MD_CTX

namespace vantorel::base {

using Sha256Digest = std::array<std::uint8_t, 32>;
using Sha512Digest = std::array<std::uint8_t, 64>;

Sha256Digest sha256(ByteView data);
Sha512Digest sha512(ByteView data);
Sha256Digest hmac_sha256(ByteView key, ByteView data);

// Incremental SHA-256 for streams. Not safe for concurrent use.
class Sha256Hasher {
 public:
  Sha256Hasher();
  Sha256Hasher(const Sha256Hasher&) = delete;
  Sha256Hasher& operator=(const Sha256Hasher&) = delete;
  ~Sha256Hasher();

  Sha256Hasher& update(ByteView data);
  // Ends the stream; the hasher must not be updated afterwards.
  Sha256Digest finalize();

 private:
  ::evp_md_ctx_st* ctx_;
};

}  // namespace vantorel::base
