#pragma once

// Writing a stream pack file from a bundle directory: the tar stream is spooled first (the header
// states the payload length before the payload), then header and payload go to a hidden
// temporary file beside the destination, which takes the destination's name by one rename, so a
// reader never sees a half-written pack and an existing pack survives every failure. Blocking;
// fixed memory. Also the writer pieces the streaming producer shares: HashingWriter and
// FinalPackWriter.

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "components/base/bytes.h"
#include "components/base/crypto/hash_blake3.h"
#include "components/clip/error.h"
#include "components/kit/file/bundle/package.h"
#include "components/kit/file/pack/error.h"
#include "components/kit/file/pack/prepared_pack.h"
#include "components/kit/file/pack/vnpack.h"

namespace vantorel::kit::file::pack {

// Where written bytes go.
class ByteWriter {
 public:
  virtual ~ByteWriter() = default;
  // Accepts some of `data` (a short count is allowed; 0 only for empty data).
  [[nodiscard]] virtual std::expected<std::size_t, clip::IoError> write(base::ByteView data) = 0;
  [[nodiscard]] virtual std::expected<void, clip::IoError> flush() = 0;
};

// Counts and hashes (BLAKE3) exactly the bytes its inner writer accepts.
class HashingWriter final : public ByteWriter {
 public:
  explicit HashingWriter(ByteWriter& inner) : inner_(inner) {}
  // Errors: the inner writer's; "pack length overflow" when the count would pass 64 bits.
  std::expected<std::size_t, clip::IoError> write(base::ByteView data) override;
  std::expected<void, clip::IoError> flush() override { return inner_.flush(); }
  // Writes all of `data`; a write of 0 bytes is a write-zero error.
  std::expected<void, clip::IoError> write_all(base::ByteView data);
  std::uint64_t written() const { return written_; }
  base::Blake3Hasher& hasher() { return hasher_; }

 private:
  ByteWriter& inner_;
  base::Blake3Hasher hasher_;
  std::uint64_t written_ = 0;
};

// The last writer of a pack: hashes as it writes and, at the end, flushes and gives the digest
// and the byte count.
class FinalPackWriter {
 public:
  explicit FinalPackWriter(ByteWriter& inner) : hashing_(inner) {}
  std::expected<void, clip::IoError> write_all(base::ByteView data) {
    return hashing_.write_all(data);
  }
  // The counting, hashing writer itself, for code that writes a stream piece by piece.
  ByteWriter& stream() { return hashing_; }
  struct Totals {
    base::Blake3Digest digest;
    std::uint64_t written;
  };
  // Errors: Io, "final pack flush failed (disk may be full): {inner}".
  std::expected<Totals, Error> finish();

 private:
  HashingWriter hashing_;
};

struct VnPackWritten {
  std::filesystem::path path;
  std::uint64_t size = 0;
  base::Blake3Digest digest{};
};

// Packs the bundle directory `bundle_dir` (id `bundle_id`) into a stream pack at `dest`,
// encrypted when `secret` is given (its selector and key material), otherwise plain and keyed to
// the bundle id. `source_bytes` is only reported in the completion log. Errors:
// VnPackUnsupportedSelector (before any file exists), Io, StripPrefix, SourceChangedDuringPack
// (a file changed size while it was packed), VnPackCorrupt (lengths that do not add up).
std::expected<VnPackWritten, Error> compress_to_path_vnpack(const std::filesystem::path& bundle_dir,
                                                            std::string_view bundle_id,
                                                            const std::filesystem::path& dest,
                                                            const bundle::PackSecret* secret,
                                                            std::uint64_t source_bytes);

// Produces the stream pack of a plan into `sink` without a temporary file: the header (its
// payload length from the plan), then the plan's tar stream as it is (no `key_material`) or
// sealed in chunks under a key derived from `key_material` and a fresh salt. An encrypted pack's
// tar is written by a thread of its own into a pipe that this call reads and seals. The plan's
// files are closed and its artifacts removed whatever the outcome. Returns the pack's BLAKE3
// digest and length. Errors: Io (the sink, the pipe, "prepared tar thread panicked"),
// SourceChangedDuringPack, VnPackCorrupt (a plan that contradicts itself; "prepared pack length
// mismatch: wrote {}, expected {} (plan.tar_len={})"), Aead. Blocking.
std::expected<FinalPackWriter::Totals, Error> pack_prepared_vnpack_streaming(
    PreparedPack pack, const KdfSelector& selector, std::optional<std::string> key_material,
    ByteWriter& sink);

}  // namespace vantorel::kit::file::pack
