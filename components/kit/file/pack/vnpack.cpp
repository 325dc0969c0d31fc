#include "components/kit/file/pack/vnpack.h"

#include <algorithm>

#include <fmt/format.h>

#include "components/base/crypto/hash_blake3.h"
#include "components/base/crypto/random.h"
#include "components/kit/file/pack/pack_util.h"

namespace vantorel::kit::file::pack {
namespace {

// Fixed forever: every build that reads stream packs must derive the same keys.
constexpr std::string_view kBaseKeyContext = "vantorel vnpack base key";      // 24 bytes
constexpr std::string_view kPackKeyContext = "vantorel vnpack pack key v02";  // 28 bytes
static_assert(kBaseKeyContext.size() == 24 && kPackKeyContext.size() == 28);

}  // namespace

std::expected<KdfSelector, Error> KdfSelector::create(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > kKdfSelectorMax) {
    return std::unexpected(Error::vnpack_unsupported_selector(
        fmt::format("KDF selector must be 1..={} bytes, got {}", kKdfSelectorMax, bytes.size())));
  }
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x21 || b > 0x7E) {
      return std::unexpected(Error::vnpack_unsupported_selector(
          fmt::format("KDF selector must be ASCII graphic (0x21..=0x7E), got byte 0x{:02x}", b)));
    }
  }
  KdfSelector selector;
  std::copy(bytes.begin(), bytes.end(), selector.bytes_.begin());
  selector.len_ = bytes.size();
  return selector;
}

std::array<std::uint8_t, kVnPackHeaderSize> VnPackHeader::serialize() const {
  std::array<std::uint8_t, kVnPackHeaderSize> out{};
  std::copy(std::begin(kVnPackMagic), std::end(kVnPackMagic), out.begin());
  out[8] = version;
  out[9] = codec;
  out[10] = flags;
  out[11] = static_cast<std::uint8_t>(kdf_selector.size());
  const std::string_view selector = kdf_selector.to_string();
  std::copy(selector.begin(), selector.end(), out.begin() + 12);
  std::copy(pack_salt.begin(), pack_salt.end(), out.begin() + 76);
  for (int i = 0; i < 8; ++i) out[92 + i] = static_cast<std::uint8_t>(payload_len >> (8 * i));
  return out;
}

std::expected<VnPackHeader, Error> VnPackHeader::parse(
    std::span<const std::uint8_t, kVnPackHeaderSize> b) {
  if (!std::equal(b.begin(), b.begin() + 8, std::begin(kVnPackMagic))) {
    return std::unexpected(Error::vnpack_corrupt("magic mismatch"));
  }
  if (b[8] != kVnPackVersion) {
    return std::unexpected(Error::vnpack_corrupt(
        fmt::format("unsupported version={} (this build only reads vn-pack revision {})", b[8],
                    kVnPackVersion)));
  }
  if (b[9] != 0) {
    return std::unexpected(Error::vnpack_corrupt(fmt::format(
        "unsupported codec={} (only codec=0 store is implemented in this version)", b[9])));
  }
  if (b[10] > 1) {
    return std::unexpected(Error::vnpack_corrupt(fmt::format(
        "flags contain undefined bits (only 0=plain and 1=encrypted are valid); actual 0b{:08b}",
        b[10])));
  }
  const std::size_t len = b[11];
  if (len < 1 || len > kKdfSelectorMax) {
    return std::unexpected(Error::vnpack_corrupt(
        fmt::format("kdf_selector_len must be 1..={}, got {}", kKdfSelectorMax, len)));
  }
  if (std::any_of(b.begin() + 12 + static_cast<std::ptrdiff_t>(len), b.begin() + 76,
                  [](std::uint8_t x) { return x != 0; })) {
    return std::unexpected(Error::vnpack_corrupt("kdf_selector padding must be all 0x00"));
  }
  auto selector =
      KdfSelector::create(std::string_view(reinterpret_cast<const char*>(b.data()) + 12, len));
  if (!selector) {
    return std::unexpected(Error::vnpack_corrupt(
        fmt::format("invalid kdf_selector in header: {}", selector.error().to_string())));
  }
  VnPackHeader header{.kdf_selector = *selector};
  header.version = b[8];
  header.codec = b[9];
  header.flags = b[10];
  std::copy(b.begin() + 76, b.begin() + 92, header.pack_salt.begin());
  for (int i = 7; i >= 0; --i) header.payload_len = (header.payload_len << 8) | b[92 + i];
  if (!header.encrypted() && std::any_of(header.pack_salt.begin(), header.pack_salt.end(),
                                         [](auto x) { return x != 0; })) {
    return std::unexpected(Error::vnpack_corrupt(
        "plain pack (flags.encrypted=0) must have an all-zero pack_salt (spec §5.3)"));
  }
  return header;
}

std::uint64_t vnpack_payload_len(std::uint64_t tar_len, bool encrypted) {
  if (!encrypted) return tar_len;
  const std::uint64_t chunks =
      tar_len == 0 ? 1 : (tar_len >> 16) + ((tar_len & 0xFFFF) != 0 ? 1 : 0);
  return tar_len + kVnPackTagSize * chunks;
}

VnPackHeader build_header(std::uint64_t tar_len, bool encrypted, const KdfSelector& selector) {
  VnPackHeader header{.kdf_selector = selector};
  header.flags = encrypted ? 1 : 0;
  if (encrypted) base::random_fill(header.pack_salt);
  header.payload_len = vnpack_payload_len(tar_len, encrypted);
  return header;
}

base::ChaCha20Poly1305Key derive_pack_key(base::ByteView key_material, const VnPackHeader& header) {
  base::Blake3Digest base_key = base::blake3_derive_key(kBaseKeyContext, key_material);
  std::array<std::uint8_t, 48> material{};
  std::copy(base_key.begin(), base_key.end(), material.begin());
  std::copy(header.pack_salt.begin(), header.pack_salt.end(), material.begin() + 32);
  const base::Blake3Digest pack_key = base::blake3_derive_key(kPackKeyContext, material);
  base::secure_zero(base_key);
  base::secure_zero(material);
  return pack_key;
}

base::ChaCha20Poly1305Nonce chunk_nonce(std::uint64_t counter, bool final_chunk) {
  base::ChaCha20Poly1305Nonce nonce{};
  for (int i = 0; i < 8; ++i) nonce[3 + i] = static_cast<std::uint8_t>(counter >> (8 * (7 - i)));
  nonce[11] = final_chunk ? 1 : 0;
  return nonce;
}

}  // namespace vantorel::kit::file::pack
