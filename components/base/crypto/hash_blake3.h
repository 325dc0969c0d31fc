#pragma once

// BLAKE3 in its three modes (hash, keyed hash, key derivation), one-shot and incremental.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include <blake3.h>

#include "components/base/bytes.h"

namespace vantorel::base {

using Blake3Digest = std::array<std::uint8_t, 32>;
using Blake3Key = std::array<std::uint8_t, 32>;

// Incremental BLAKE3 hasher. Not safe for concurrent use; copy it to fork a running state.
class Blake3Hasher {
 public:
  Blake3Hasher();  // plain hash
  static Blake3Hasher keyed(const Blake3Key& key);
  static Blake3Hasher derive_key(std::string_view context);

  Blake3Hasher& update(ByteView data);
  Blake3Hasher& update(std::string_view data) { return update(as_bytes(data)); }

  // The 32-byte digest of everything fed so far; the hasher stays usable.
  Blake3Digest finalize() const;
  // Extended output of any length (the first 32 bytes equal finalize()).
  Bytes finalize_xof(std::size_t length) const;
  std::string finalize_hex() const;

 private:
  blake3_hasher hasher_;
};

Blake3Digest blake3(ByteView data);
std::string blake3_hex(ByteView data);
Blake3Digest blake3_keyed(const Blake3Key& key, ByteView data);
// Derives 32 bytes of key material from a context string (application-unique, hard-coded).
Blake3Digest blake3_derive_key(std::string_view context, ByteView key_material);

}  // namespace vantorel::base
