#pragma once

// Reading a stream pack and unpacking its tar payload into a directory: the header is checked,
// the pack optionally matched to the selector the caller expects, key material asked of the
// caller's provider for encrypted packs, every byte verified (authenticated chunks, or the exact
// length of a plain payload) and only directories and regular files written, at safe paths below
// the destination. Blocking; memory bounded by one sealed chunk. One reader per thread.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "components/base/bytes.h"
#include "components/clip/error.h"
#include "components/kit/file/pack/error.h"
#include "components/kit/file/pack/vnpack.h"

namespace vantorel::kit::file::pack {

// A byte stream a pack is read from, which can go back to its start.
class PackSource {
 public:
  virtual ~PackSource() = default;
  [[nodiscard]] virtual std::expected<void, clip::IoError> rewind() = 0;
  // Up to out.size() bytes; 0 at the end.
  [[nodiscard]] virtual std::expected<std::size_t, clip::IoError> read(
      std::span<std::uint8_t> out) = 0;
};

// An open file (not owned).
class FilePackSource final : public PackSource {
 public:
  explicit FilePackSource(int fd) : fd_(fd) {}
  std::expected<void, clip::IoError> rewind() override;
  std::expected<std::size_t, clip::IoError> read(std::span<std::uint8_t> out) override;

 private:
  int fd_;
};

// Bytes in memory (not owned).
class MemoryPackSource final : public PackSource {
 public:
  explicit MemoryPackSource(base::ByteView data) : data_(data) {}
  std::expected<void, clip::IoError> rewind() override {
    pos_ = 0;
    return {};
  }
  std::expected<std::size_t, clip::IoError> read(std::span<std::uint8_t> out) override;

 private:
  base::ByteView data_;
  std::size_t pos_ = 0;
};

// The key material for a pack's selector, or none.
using KeyMaterialProvider = std::function<std::optional<base::Bytes>(const KdfSelector&)>;

// Unpacks the stream pack read from `source` (from its start) into `dest` and returns the
// header's selector. `provider` is asked only for an encrypted pack; `expected_selector`, when
// given, must equal the header's selector exactly. Errors: VnPackCorrupt (header, framing, tar,
// lengths), the header's errors, VnPackIdentityMismatch, EncryptedButNoPassword, Aead, Io.
// Entries written before a failure stay in `dest`.
std::expected<KdfSelector, Error> decompress_vnpack(
    PackSource& source, const std::filesystem::path& dest, const KeyMaterialProvider* provider,
    std::optional<std::string_view> expected_selector);

// The same on the pack file at `path`.
std::expected<KdfSelector, Error> unpack_vnpack(const std::filesystem::path& path,
                                                const std::filesystem::path& dest,
                                                const KeyMaterialProvider* provider,
                                                std::optional<std::string_view> expected_selector);

}  // namespace vantorel::kit::file::pack
