#pragma once

// A stream pack produced while it is read: the producer runs as one blocking job on the runtime's
// blocking pool and hands the pack in buffers of about 1 MiB through a channel of 4 items to a
// reader that lives in a coroutine; when the producer ends, a one-shot completion carries the
// pack's digest and length, or why production failed. Memory stays bounded whatever the pack's
// size, and no temporary pack file is written. A PackStream has one reader at a time; its
// producer side is used by the producer's thread only.

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "components/base/async/runtime.h"
#include "components/base/bytes.h"
#include "components/base/crypto/hash_blake3.h"
#include "components/clip/error.h"
#include "components/kit/file/pack/error.h"
#include "components/kit/file/pack/prepared_pack.h"
#include "components/kit/file/pack/vnpack.h"
#include "components/kit/file/pack/vnpack_writer.h"

namespace vantorel::kit::file::pack {

inline constexpr std::size_t kPackStreamBufferSize = 1'048'576;
inline constexpr std::size_t kPackStreamChannelCapacity = 4;

// The length of the stream pack of a tar stream of `tar_len` bytes, header included.
std::uint64_t declared_pack_len(std::uint64_t tar_len, bool encrypted);

struct PackStreamCompletion {
  base::Blake3Digest digest{};  // BLAKE3 of every byte of the pack, header included
  std::uint64_t written = 0;
};

namespace detail {
struct PackChannel;
struct PackCompletionSlot;
}  // namespace detail

// The producer's end of a pack stream: collects written bytes and hands them to the reader once
// 1 MiB has gathered (or on flush), blocking while the channel is full. One producer thread.
class ChannelWriter final : public ByteWriter {
 public:
  explicit ChannelWriter(std::shared_ptr<detail::PackChannel> tx);
  // Takes all of `data`. Errors: those of send_buf().
  std::expected<std::size_t, clip::IoError> write(base::ByteView data) override;
  std::expected<void, clip::IoError> flush() override { return send_buf(); }
  // Hands the buffered bytes over (nothing when empty). Errors: "reader has closed" once the
  // reader is gone; the buffered bytes are then dropped.
  std::expected<void, clip::IoError> send_buf();

 private:
  base::Bytes buf_;
  std::shared_ptr<detail::PackChannel> tx_;
};

// The one-shot outcome of a pack stream's producer. Move-only; awaited once.
class PackStreamCompletionReceiver {
 public:
  explicit PackStreamCompletionReceiver(std::shared_ptr<detail::PackCompletionSlot> slot)
      : slot_(std::move(slot)) {}

  using Outcome = std::expected<PackStreamCompletion, clip::IoError>;
  // The producer's outcome once it is known; nullopt when the producer ended without reporting
  // one, which the consumer must take as a failed pack.
  boost::asio::awaitable<std::optional<Outcome>> wait();

 private:
  std::shared_ptr<detail::PackCompletionSlot> slot_;
};

// The reading end of a pack being produced: data, then at most one error, then the end. Read it
// once, front to back, from one coroutine at a time. Destroying it tells the producer the reader
// has gone; the producer then stops, closing the plan's files.
class PackStream {
 public:
  using Producer = std::function<std::expected<FinalPackWriter::Totals, Error>(ChannelWriter&)>;

  // Starts producing the stream pack of `pack` (encrypted when `key_material` is given) on the
  // runtime's blocking pool and returns at once; total_len() is the pack's declared length.
  static PackStream encode_prepared(base::Runtime& runtime, PreparedPack pack,
                                    KdfSelector selector, std::optional<std::string> key_material);

  // Starts `producer` on the runtime's blocking pool (never cancelled from outside) and returns at
  // once. On success the producer's digest and length complete the stream; on failure the reader
  // gets an error item with the pack error's text, and the completion the same text.
  static PackStream encode_with(base::Runtime& runtime, std::uint64_t total_len,
                                Producer producer);

  PackStream(PackStream&&) noexcept;
  PackStream& operator=(PackStream&&) = delete;
  ~PackStream();

  // Fills `out` from the stream: the number of bytes given, 0 at the end of the stream (or for
  // an empty `out`). Errors: the producer's failure (kind other, the pack error's text). Waits
  // without blocking a thread while the producer is behind.
  boost::asio::awaitable<std::expected<std::size_t, clip::IoError>> read(
      std::span<std::uint8_t> out);

  // The declared length of the pack; the stream itself does not check what it delivers against
  // it.
  std::uint64_t total_len() const { return total_len_; }

  // The producer's outcome. A consumer moves it out before handing the stream on, and awaits it
  // after reading the stream.
  std::optional<PackStreamCompletionReceiver> completion;

 private:
  PackStream(std::shared_ptr<detail::PackChannel> rx, std::uint64_t total_len,
             PackStreamCompletionReceiver completion);

  base::Bytes buf_;
  std::size_t pos_ = 0;
  std::shared_ptr<detail::PackChannel> rx_;
  std::uint64_t total_len_ = 0;
};

}  // namespace vantorel::kit::file::pack
