#pragma once

// Raw LZMA2 streams: LZMA2 chunks with no container around them (no .xz or .lzma header, no
// check), as `xz --format=raw --lzma2=dict=...` reads and writes them. The dictionary size is not
// stored in a raw stream, so both sides must agree on it. Stateless, thread-safe.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <limits>

#include "components/base/bytes.h"
#include "components/base/codec/codec_error.h"

namespace vantorel::base {

inline constexpr std::uint32_t kLzma2DefaultDictSize = 8u << 20;  // 8 MiB

struct Lzma2DecodeOptions {
  std::uint32_t dict_size = kLzma2DefaultDictSize;
  // Refuse (LimitExceeded) rather than produce more than this many bytes.
  std::size_t max_output = std::numeric_limits<std::size_t>::max();
  // Ignore bytes after the end marker instead of refusing them, as stream readers that stop at
  // the marker do.
  bool allow_trailing_data = false;
};

struct Lzma2EncodeOptions {
  std::uint32_t dict_size = kLzma2DefaultDictSize;
  std::uint32_t preset = 6;  // 0 (fast) to 9 (small), as xz's -0 to -9
};

// Decompresses one complete raw LZMA2 stream, which must end with its end marker (and, unless
// allowed, nothing after it). Errors: Truncated (the stream stops before its end marker), Corrupt
// (invalid chunk data, or bytes after the end marker), LimitExceeded (more than max_output),
// Unsupported (a dictionary size liblzma refuses), Internal (out of memory).
[[nodiscard]] std::expected<Bytes, CodecError> lzma2_raw_decode(
    ByteView compressed, const Lzma2DecodeOptions& options = {});

// Compresses into one raw LZMA2 stream. Errors: Unsupported (bad preset or dictionary size),
// Internal.
[[nodiscard]] std::expected<Bytes, CodecError> lzma2_raw_encode(
    ByteView data, const Lzma2EncodeOptions& options = {});

}  // namespace vantorel::base
