#pragma once

// Pieces shared by the 7z writer and reader: header numbers, property ids, coder ids, 7zAES key
// derivation and the streaming coder stages. Not part of the public interface.

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "components/base/bytes.h"
#include "components/base/codec/sevenz.h"

namespace vantorel::base::sevenz::detail {

// Property ids of the header.
enum Property : std::uint8_t {
  kEnd = 0x00,
  kHeader = 0x01,
  kArchiveProperties = 0x02,
  kAdditionalStreamsInfo = 0x03,
  kMainStreamsInfo = 0x04,
  kFilesInfo = 0x05,
  kPackInfo = 0x06,
  kUnpackInfo = 0x07,
  kSubStreamsInfo = 0x08,
  kSize = 0x09,
  kCrc = 0x0A,
  kFolder = 0x0B,
  kCodersUnpackSize = 0x0C,
  kNumUnpackStream = 0x0D,
  kEmptyStream = 0x0E,
  kEmptyFile = 0x0F,
  kAnti = 0x10,
  kName = 0x11,
  kCTime = 0x12,
  kATime = 0x13,
  kMTime = 0x14,
  kWinAttributes = 0x15,
  kComment = 0x16,
  kEncodedHeader = 0x17,
  kStartPos = 0x18,
  kDummy = 0x19,
};

inline constexpr std::size_t kStartHeaderSize = 32;
inline constexpr std::size_t kStep = 64 * 1024;

// Coder ids as they stand in a folder.
inline constexpr std::array<std::uint8_t, 1> kCopyId{0x00};
inline constexpr std::array<std::uint8_t, 1> kLzma2Id{0x21};
inline constexpr std::array<std::uint8_t, 3> kLzmaId{0x03, 0x01, 0x01};
inline constexpr std::array<std::uint8_t, 4> kAesId{0x06, 0xF1, 0x07, 0x01};

std::uint32_t crc32(ByteView data, std::uint32_t crc = 0);

// The 7z variable-length number: the count of leading one bits of the first byte says how many
// little-endian bytes follow.
void put_number(Bytes& out, std::uint64_t value);
void put_u32(Bytes& out, std::uint32_t value);
void put_u64(Bytes& out, std::uint64_t value);

// The one-byte LZMA2 dictionary property: the smallest dictionary size of the form 2^n or
// 3 * 2^n that holds `dict_size`.
std::uint8_t lzma2_dict_property(std::uint32_t dict_size);

// 7zAES: the 32-byte key, SHA-256 over 2^cycles_power rounds of salt, UTF-16LE password and a
// 64-bit round counter (cycles_power 0x3F: salt and password copied, no hashing). The password is
// UTF-8; bytes that are not are taken as U+FFFD.
std::array<std::uint8_t, 32> derive_aes_key(std::string_view password, ByteView salt,
                                            std::uint8_t cycles_power);

// The coder properties of 7zAES: power byte, sizes byte, salt, IV.
Bytes aes_properties(std::uint8_t cycles_power, ByteView salt, ByteView iv);
struct AesParams {
  std::uint8_t cycles_power = 0;
  Bytes salt;
  std::array<std::uint8_t, 16> iv{};
};
std::expected<AesParams, Error> parse_aes_properties(ByteView props);

// A push stage of an encoding chain: bytes go in with write(), finish() flushes and ends.
class Sink {
 public:
  virtual ~Sink() = default;
  [[nodiscard]] virtual std::expected<void, Error> write(ByteView data) = 0;
  [[nodiscard]] virtual std::expected<void, Error> finish() = 0;
};

// Counts the bytes that pass on to `next` (not owned).
class CountingSink final : public Sink {
 public:
  explicit CountingSink(Sink& next) : next_(next) {}
  std::expected<void, Error> write(ByteView data) override {
    count_ += data.size();
    return next_.write(data);
  }
  std::expected<void, Error> finish() override { return next_.finish(); }
  std::uint64_t count() const { return count_; }

 private:
  Sink& next_;
  std::uint64_t count_ = 0;
};

// Raw LZMA2 encoding into `next` at an xz preset (0..9); `dict_size` receives the preset's
// dictionary size. With `threads` above 1 the input is compressed in independent blocks on that
// many threads at most (fewer when their memory would exceed a fixed budget).
std::expected<std::unique_ptr<Sink>, Error> make_lzma2_encoder(Sink& next, std::uint32_t preset,
                                                               std::uint32_t* dict_size,
                                                               unsigned threads = 1);
// AES-256-CBC encryption into `next`; finish() pads the last block with zeros.
std::expected<std::unique_ptr<Sink>, Error> make_aes_encoder(
    Sink& next, const std::array<std::uint8_t, 32>& key, const std::array<std::uint8_t, 16>& iv);

// A pull stage of a decoding chain: read() fills up to out.size() bytes, 0 at the end.
class Source {
 public:
  virtual ~Source() = default;
  [[nodiscard]] virtual std::expected<std::size_t, Error> read(std::span<std::uint8_t> out) = 0;
};

// `size` bytes of the input from `offset`.
std::unique_ptr<Source> make_packed_source(Input& in, std::uint64_t offset, std::uint64_t size);
// Decodes the output of `upstream` with the coder `id`/`props`, producing exactly `unpack_size`
// bytes (fewer is Corrupt). `password` serves 7zAES coders; none gives PasswordRequired.
std::expected<std::unique_ptr<Source>, Error> make_decoder(ByteView id, ByteView props,
                                                           std::unique_ptr<Source> upstream,
                                                           std::uint64_t unpack_size,
                                                           std::string_view password);

}  // namespace vantorel::base::sevenz::detail
