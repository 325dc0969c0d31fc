#include "components/base/codec/lzma2_raw.h"

#include <lzma.h>

#include <algorithm>
#include <string>

#include <fmt/format.h>

namespace vantorel::base {
namespace {

constexpr std::size_t kOutputStep = 64 * 1024;

// Owns an lzma_stream so every exit path releases the coder.
class Stream {
 public:
  Stream() = default;
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  ~Stream() { lzma_end(&strm_); }
  lzma_stream* get() { return &strm_; }

 private:
  lzma_stream strm_ = LZMA_STREAM_INIT;
};

CodecError setup_error(lzma_ret ret, std::uint32_t dict_size) {
  if (ret == LZMA_OPTIONS_ERROR) {
    return {CodecError::Kind::Unsupported,
            fmt::format("LZMA2 options refused (dictionary size {})", dict_size)};
  }
  if (ret == LZMA_MEM_ERROR) return {CodecError::Kind::Internal, "out of memory"};
  return {CodecError::Kind::Internal, fmt::format("liblzma setup failed with code {}", int(ret))};
}

// Fills `filters` with a single LZMA2 filter over `opts`.
void lzma2_chain(lzma_options_lzma& opts, lzma_filter (&filters)[2]) {
  filters[0].id = LZMA_FILTER_LZMA2;
  filters[0].options = &opts;
  filters[1].id = LZMA_VLI_UNKNOWN;
  filters[1].options = nullptr;
}

}  // namespace

std::expected<Bytes, CodecError> lzma2_raw_decode(ByteView compressed,
                                                  const Lzma2DecodeOptions& options) {
  lzma_options_lzma opts{};
  if (lzma_lzma_preset(&opts, LZMA_PRESET_DEFAULT)) {
    return std::unexpected(CodecError{CodecError::Kind::Internal, "no default LZMA2 options"});
  }
  // The decoder takes everything else (lc, lp, pb) from the chunk headers.
  opts.dict_size = options.dict_size;
  lzma_filter filters[2];
  lzma2_chain(opts, filters);

  Stream stream;
  lzma_stream* strm = stream.get();
  if (lzma_ret ret = lzma_raw_decoder(strm, filters); ret != LZMA_OK) {
    return std::unexpected(setup_error(ret, options.dict_size));
  }
  strm->next_in = compressed.data();
  strm->avail_in = compressed.size();

  Bytes out;
  std::size_t produced = 0;
  for (;;) {
    if (strm->avail_out == 0) {
      // One byte beyond the limit is enough to tell that the limit is exceeded.
      const std::size_t cap = options.max_output == std::numeric_limits<std::size_t>::max()
                                  ? options.max_output
                                  : options.max_output + 1;
      const std::size_t room = std::min(kOutputStep, cap - produced);
      if (room == 0) {
        return std::unexpected(
            CodecError{CodecError::Kind::LimitExceeded,
                       fmt::format("decompressed data exceeds {} bytes", options.max_output)});
      }
      out.resize(produced + room);
      strm->next_out = out.data() + produced;
      strm->avail_out = room;
    }
    const std::size_t before = strm->avail_out;
    const lzma_ret ret = lzma_code(strm, LZMA_FINISH);
    produced += before - strm->avail_out;
    if (produced > options.max_output) {
      return std::unexpected(
          CodecError{CodecError::Kind::LimitExceeded,
                     fmt::format("decompressed data exceeds {} bytes", options.max_output)});
    }
    if (ret == LZMA_OK) continue;
    if (ret == LZMA_STREAM_END) {
      if (strm->avail_in != 0 && !options.allow_trailing_data) {
        return std::unexpected(
            CodecError{CodecError::Kind::Corrupt,
                       fmt::format("{} bytes after the end of the stream at offset {}",
                                   strm->avail_in, compressed.size() - strm->avail_in)});
      }
      out.resize(produced);
      return out;
    }
    const std::size_t offset = compressed.size() - strm->avail_in;
    switch (ret) {
      case LZMA_BUF_ERROR:
        return std::unexpected(
            CodecError{CodecError::Kind::Truncated,
                       fmt::format("stream ends at offset {} before its end marker", offset)});
      case LZMA_DATA_ERROR:
        return std::unexpected(CodecError{
            CodecError::Kind::Corrupt, fmt::format("invalid LZMA2 data near offset {}", offset)});
      case LZMA_MEM_ERROR:
        return std::unexpected(CodecError{CodecError::Kind::Internal, "out of memory"});
      case LZMA_OPTIONS_ERROR:
        return std::unexpected(
            CodecError{CodecError::Kind::Unsupported,
                       fmt::format("unsupported LZMA2 chunk near offset {}", offset)});
      default:
        return std::unexpected(CodecError{CodecError::Kind::Internal,
                                          fmt::format("liblzma failed with code {}", int(ret))});
    }
  }
}

std::expected<Bytes, CodecError> lzma2_raw_encode(ByteView data,
                                                  const Lzma2EncodeOptions& options) {
  lzma_options_lzma opts{};
  if (lzma_lzma_preset(&opts, options.preset)) {
    return std::unexpected(CodecError{CodecError::Kind::Unsupported,
                                      fmt::format("no LZMA2 preset {}", options.preset)});
  }
  opts.dict_size = options.dict_size;
  lzma_filter filters[2];
  lzma2_chain(opts, filters);

  Stream stream;
  lzma_stream* strm = stream.get();
  if (lzma_ret ret = lzma_raw_encoder(strm, filters); ret != LZMA_OK) {
    return std::unexpected(setup_error(ret, options.dict_size));
  }
  strm->next_in = data.data();
  strm->avail_in = data.size();

  Bytes out(data.size() / 2 + 1024);
  std::size_t produced = 0;
  for (;;) {
    if (produced == out.size()) out.resize(out.size() * 2);
    strm->next_out = out.data() + produced;
    strm->avail_out = out.size() - produced;
    const std::size_t before = strm->avail_out;
    const lzma_ret ret = lzma_code(strm, LZMA_FINISH);
    produced += before - strm->avail_out;
    if (ret == LZMA_STREAM_END) break;
    if (ret != LZMA_OK) {
      return std::unexpected(CodecError{CodecError::Kind::Internal,
                                        fmt::format("liblzma failed with code {}", int(ret))});
    }
  }
  out.resize(produced);
  return out;
}

}  // namespace vantorel::base
