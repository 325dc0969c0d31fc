#pragma once

// The stream pack ("vn-pack"): a 100-byte header and a payload that is the bundle directory as a
// tar stream, stored as it is (plain) or sealed with ChaCha20-Poly1305 in 64 KiB chunks under a
// per-pack key (encrypted). Written and read strictly front to back with fixed memory. This file
// holds the header, the selector, the key derivation and the chunk framing; pure functions and
// plain values, thread-safe.

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "components/base/bytes.h"
#include "components/base/crypto/aead.h"
#include "components/kit/file/pack/error.h"

namespace vantorel::kit::file::pack {

inline constexpr std::size_t kVnPackHeaderSize = 100;
inline constexpr std::size_t kVnPackChunkSize = 65'536;
inline constexpr std::size_t kVnPackTagSize = 16;
inline constexpr std::size_t kVnPackSealedChunkSize = kVnPackChunkSize + kVnPackTagSize;
inline constexpr std::uint8_t kVnPackVersion = 2;
inline constexpr std::size_t kKdfSelectorMax = 64;

// Names the key material (or the bundle) a pack belongs to: 1 to 64 printable ASCII bytes
// (0x21..0x7E, no space). Every instance has passed create().
class KdfSelector {
 public:
  // Errors: VnPackUnsupportedSelector, "KDF selector must be 1..=64 bytes, got {n}" or "KDF
  // selector must be ASCII graphic (0x21..=0x7E), got byte 0x{hh}" for the first bad byte.
  static std::expected<KdfSelector, Error> create(std::string_view bytes);

  std::string_view to_string() const { return {bytes_.data(), len_}; }
  std::size_t size() const { return len_; }
  friend bool operator==(const KdfSelector& a, const KdfSelector& b) {
    return a.to_string() == b.to_string();
  }

 private:
  KdfSelector() = default;
  std::array<char, kKdfSelectorMax> bytes_{};
  std::size_t len_ = 0;
};

struct VnPackHeader {
  std::array<std::uint8_t, 16> pack_salt{};
  std::uint64_t payload_len = 0;
  std::uint8_t version = kVnPackVersion;
  std::uint8_t codec = 0;
  std::uint8_t flags = 0;
  KdfSelector kdf_selector;

  bool encrypted() const { return (flags & 1) != 0; }

  // The 100 header bytes as they stand in the file.
  std::array<std::uint8_t, kVnPackHeaderSize> serialize() const;

  // Reads exactly 100 bytes, checking magic, version, codec, flags, selector length, padding,
  // selector and the all-zero salt of a plain pack, in that order. Errors: VnPackCorrupt with
  // the texts of the format.
  static std::expected<VnPackHeader, Error> parse(
      std::span<const std::uint8_t, kVnPackHeaderSize> bytes);
};

// The associated data of chunk 0: header bytes 8 to 99.
inline base::ByteView header_aad(const std::array<std::uint8_t, kVnPackHeaderSize>& header) {
  return base::ByteView(header).subspan(8);
}

// Payload length of a tar stream of `tar_len` bytes: the same when plain; plus one tag per
// 64 KiB chunk (at least one chunk) when encrypted.
std::uint64_t vnpack_payload_len(std::uint64_t tar_len, bool encrypted);

// A header for a tar stream of `tar_len` bytes: version 2, codec 0, a fresh random salt when
// encrypted (zeros when plain).
VnPackHeader build_header(std::uint64_t tar_len, bool encrypted, const KdfSelector& selector);

// The pack key: BLAKE3 derive_key of the key material under the base context, then of that key
// and the header's salt under the pack-key context.
base::ChaCha20Poly1305Key derive_pack_key(base::ByteView key_material, const VnPackHeader& header);

// The nonce of chunk `counter`: 3 zero bytes, the counter big-endian, 1 for the final chunk.
base::ChaCha20Poly1305Nonce chunk_nonce(std::uint64_t counter, bool final_chunk);

}  // namespace vantorel::kit::file::pack
