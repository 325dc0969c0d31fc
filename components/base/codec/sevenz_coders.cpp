// Header numbers, 7zAES keys and the streaming coder stages of the 7z container.

#include <fcntl.h>
#include <lzma.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "components/base/codec/sevenz_internal.h"
#include "components/base/crypto/sha.h"
#include "components/base/error/error_text.h"
#include "components/base/error/kind_table.h"
#include "components/base/text/utf8.h"

namespace vantorel::base::sevenz {

namespace {

using K = Error::Kind;
constexpr base::error::KindTable<K, K::Io> kKinds{{
    {K::BadSignature, "BadSignature"},
    {K::PasswordRequired, "PasswordRequired"},
    {K::MaybeBadPassword, "MaybeBadPassword"},
    {K::Unsupported, "Unsupported"},
    {K::Corrupt, "Corrupt"},
    {K::UnsafeEntryName, "UnsafeEntryName"},
    {K::Io, "Io"},
}};

}  // namespace

std::string Error::to_string() const {
  if (detail.empty()) return std::string(kKinds.name(kind));
  return base::error::wrapped_text(kKinds.name(kind), detail);
}

std::string Error::debug_string() const {
  if (detail.empty()) return std::string(kKinds.name(kind));
  return base::error::quoted_debug(kKinds.name(kind), detail);
}

Error Error::bad_signature(std::span<const std::uint8_t, 6> found) {
  return {Kind::BadSignature, fmt::format("[{}]", fmt::join(found, ", "))};
}

Error Error::io(std::string_view what, int errnum) {
  return {Kind::Io, fmt::format("{}: {}", what, std::generic_category().message(errnum))};
}

std::optional<std::uint64_t> to_7z_time(std::int64_t seconds, std::int64_t nanoseconds) {
  // 11,644,473,600 seconds lie between 1601-01-01 and 1970-01-01.
  constexpr __int128 kEpochShift = 11644473600;
  const __int128 ticks = (__int128(seconds) + kEpochShift) * 10'000'000 + nanoseconds / 100;
  if (ticks < 0 || ticks > __int128(UINT64_MAX)) return std::nullopt;
  return static_cast<std::uint64_t>(ticks);
}

FileOutput::FileOutput(int fd) : fd_(fd) {
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  start_ = at < 0 ? 0 : static_cast<std::uint64_t>(at);
}

std::expected<void, Error> FileOutput::write(ByteView data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd_, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(Error::io("write failed", errno));
    }
    data = data.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

std::expected<void, Error> FileOutput::write_at(std::uint64_t offset, ByteView data) {
  std::uint64_t at = start_ + offset;
  while (!data.empty()) {
    const ssize_t n = ::pwrite(fd_, data.data(), data.size(), static_cast<off_t>(at));
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(Error::io("write failed", errno));
    }
    data = data.subspan(static_cast<std::size_t>(n));
    at += static_cast<std::uint64_t>(n);
  }
  return {};
}

std::expected<void, Error> MemoryOutput::write(ByteView data) {
  buffer_.insert(buffer_.end(), data.begin(), data.end());
  return {};
}

std::expected<void, Error> MemoryOutput::write_at(std::uint64_t offset, ByteView data) {
  const std::size_t at = start_ + static_cast<std::size_t>(offset);
  if (at + data.size() > buffer_.size()) {
    return std::unexpected(Error{Error::Kind::Io, "write beyond the end of the buffer"});
  }
  std::copy(data.begin(), data.end(), buffer_.begin() + static_cast<std::ptrdiff_t>(at));
  return {};
}

std::expected<FileInput, Error> FileInput::open(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::unexpected(Error::io("stat failed", errno));
  return FileInput(fd, static_cast<std::uint64_t>(st.st_size));
}

std::expected<std::size_t, Error> FileInput::read_at(std::uint64_t offset,
                                                     std::span<std::uint8_t> out) {
  std::size_t got = 0;
  while (got < out.size()) {
    const ssize_t n =
        ::pread(fd_, out.data() + got, out.size() - got, static_cast<off_t>(offset + got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(Error::io("read failed", errno));
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

std::expected<std::size_t, Error> MemoryInput::read_at(std::uint64_t offset,
                                                       std::span<std::uint8_t> out) {
  if (offset >= data_.size()) return 0;
  const std::size_t n = std::min<std::uint64_t>(out.size(), data_.size() - offset);
  std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(offset), n, out.begin());
  return n;
}

namespace detail {

std::uint32_t crc32(ByteView data, std::uint32_t crc) {
  return lzma_crc32(data.data(), data.size(), crc);
}

void put_number(Bytes& out, std::uint64_t value) {
  // First byte: n leading one bits, then the high bits of the value; then n low bytes.
  std::uint8_t first = 0;
  std::uint8_t mask = 0x80;
  int extra = 0;
  for (; extra < 8; ++extra) {
    if (value < (std::uint64_t{1} << (7 * (extra + 1)))) {
      first |= static_cast<std::uint8_t>(value >> (8 * extra));
      break;
    }
    first |= mask;
    mask >>= 1;
  }
  out.push_back(first);
  for (int i = 0; i < extra; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void put_u32(Bytes& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void put_u64(Bytes& out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint8_t lzma2_dict_property(std::uint32_t dict_size) {
  for (std::uint8_t p = 0; p < 40; ++p) {
    const std::uint64_t size = std::uint64_t(2 | (p & 1)) << (p / 2 + 11);
    if (size >= dict_size) return p;
  }
  return 40;
}

std::array<std::uint8_t, 32> derive_aes_key(std::string_view password, ByteView salt,
                                            std::uint8_t cycles_power) {
  Bytes unit(salt.begin(), salt.end());
  for (std::size_t i = 0; i < password.size();) {
    const text::Utf8Step step = text::decode_utf8(password, i);
    char32_t c = step.scalar;
    if (c >= 0x10000) {
      c -= 0x10000;
      const char16_t hi = static_cast<char16_t>(0xD800 + (c >> 10));
      const char16_t lo = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
      for (char16_t u : {hi, lo}) {
        unit.push_back(static_cast<std::uint8_t>(u));
        unit.push_back(static_cast<std::uint8_t>(u >> 8));
      }
    } else {
      unit.push_back(static_cast<std::uint8_t>(c));
      unit.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    i += step.length;
  }
  std::array<std::uint8_t, 32> key{};
  if (cycles_power == 0x3F) {
    std::copy_n(unit.begin(), std::min<std::size_t>(unit.size(), key.size()), key.begin());
    secure_zero(unit);
    return key;
  }
  const std::size_t counter_at = unit.size();
  unit.resize(counter_at + 8, 0);
  Sha256Hasher hasher;
  const std::uint64_t rounds = std::uint64_t{1} << cycles_power;
  for (std::uint64_t round = 0; round < rounds; ++round) {
    for (int i = 0; i < 8; ++i) unit[counter_at + i] = static_cast<std::uint8_t>(round >> (8 * i));
    hasher.update(unit);
  }
  key = hasher.finalize();
  secure_zero(unit);
  return key;
}

Bytes aes_properties(std::uint8_t cycles_power, ByteView salt, ByteView iv) {
  Bytes props;
  props.push_back(static_cast<std::uint8_t>(cycles_power | (salt.empty() ? 0 : 0x80) |
                                            (iv.empty() ? 0 : 0x40)));
  const std::size_t salt_extra = salt.empty() ? 0 : salt.size() - 1;
  const std::size_t iv_extra = iv.empty() ? 0 : iv.size() - 1;
  props.push_back(static_cast<std::uint8_t>((salt_extra << 4) | iv_extra));
  props.insert(props.end(), salt.begin(), salt.end());
  props.insert(props.end(), iv.begin(), iv.end());
  return props;
}

std::expected<AesParams, Error> parse_aes_properties(ByteView props) {
  if (props.empty()) return std::unexpected(Error{Error::Kind::Corrupt, "empty 7zAES properties"});
  AesParams params;
  params.cycles_power = props[0] & 0x3F;
  if ((props[0] & 0xC0) == 0) {
    if (props.size() != 1) {
      return std::unexpected(Error{Error::Kind::Corrupt, "bad 7zAES properties"});
    }
    return params;
  }
  if (props.size() < 2) return std::unexpected(Error{Error::Kind::Corrupt, "bad 7zAES properties"});
  const std::size_t salt_size = ((props[0] >> 7) & 1) + (props[1] >> 4);
  const std::size_t iv_size = ((props[0] >> 6) & 1) + (props[1] & 0x0F);
  if (props.size() != 2 + salt_size + iv_size) {
    return std::unexpected(Error{Error::Kind::Corrupt, "bad 7zAES properties"});
  }
  if (params.cycles_power > 24 && params.cycles_power != 0x3F) {
    // 2^24 SHA-256 rounds already take seconds; larger powers are a way to stall the reader.
    return std::unexpected(
        Error{Error::Kind::Unsupported, fmt::format("7zAES key rounds 2^{}", params.cycles_power)});
  }
  params.salt.assign(props.begin() + 2, props.begin() + 2 + static_cast<std::ptrdiff_t>(salt_size));
  std::copy_n(props.begin() + 2 + static_cast<std::ptrdiff_t>(salt_size), iv_size,
              params.iv.begin());
  return params;
}

namespace {

struct LzmaStream {
  lzma_stream strm = LZMA_STREAM_INIT;
  LzmaStream() = default;
  LzmaStream(const LzmaStream&) = delete;
  LzmaStream& operator=(const LzmaStream&) = delete;
  ~LzmaStream() { lzma_end(&strm); }
};

struct CipherCtx {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  CipherCtx() = default;
  CipherCtx(const CipherCtx&) = delete;
  CipherCtx& operator=(const CipherCtx&) = delete;
  ~CipherCtx() { EVP_CIPHER_CTX_free(ctx); }
};

Error lzma_error(lzma_ret ret) {
  switch (ret) {
    case LZMA_MEM_ERROR:
      return {Error::Kind::Io, "out of memory"};
    case LZMA_OPTIONS_ERROR:
      return {Error::Kind::Unsupported, "unsupported LZMA options"};
    case LZMA_DATA_ERROR:
      return {Error::Kind::Corrupt, "invalid compressed data"};
    case LZMA_BUF_ERROR:
      return {Error::Kind::Corrupt, "compressed data ends early"};
    default:
      return {Error::Kind::Io, fmt::format("liblzma failed with code {}", int(ret))};
  }
}

class Lzma2Encoder final : public Sink {
 public:
  explicit Lzma2Encoder(Sink& next) : next_(next), out_(kStep) {}

  std::expected<void, Error> init(lzma_options_lzma opts) {
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA2, &opts}, {LZMA_VLI_UNKNOWN, nullptr}};
    if (lzma_ret ret = lzma_raw_encoder(&stream_.strm, filters); ret != LZMA_OK) {
      return std::unexpected(lzma_error(ret));
    }
    return {};
  }

  std::expected<void, Error> write(ByteView data) override { return run(data, LZMA_RUN); }
  std::expected<void, Error> finish() override {
    if (auto r = run({}, LZMA_FINISH); !r) return r;
    return next_.finish();
  }

 private:
  std::expected<void, Error> run(ByteView data, lzma_action action) {
    lzma_stream& s = stream_.strm;
    s.next_in = data.data();
    s.avail_in = data.size();
    for (;;) {
      s.next_out = out_.data();
      s.avail_out = out_.size();
      const lzma_ret ret = lzma_code(&s, action);
      if (ret != LZMA_OK && ret != LZMA_STREAM_END) return std::unexpected(lzma_error(ret));
      if (const std::size_t n = out_.size() - s.avail_out; n > 0) {
        if (auto w = next_.write(ByteView(out_.data(), n)); !w) return w;
      }
      if (action == LZMA_FINISH ? ret == LZMA_STREAM_END : (s.avail_in == 0 && s.avail_out != 0)) {
        return {};
      }
    }
  }

  Sink& next_;
  LzmaStream stream_;
  Bytes out_;
};

// Compresses the input in independent blocks on several threads and joins them into one LZMA2
// stream. Every block starts with a dictionary reset, which an LZMA2 decoder takes in the middle
// of a stream, so the result reads as one stream; only the last block keeps the end marker.
// At most `threads` blocks are held at a time, so memory stays bounded whatever the input size.
class BlockLzma2Encoder final : public Sink {
 public:
  BlockLzma2Encoder(Sink& next, const lzma_options_lzma& opts, std::size_t block_size,
                    unsigned threads)
      : next_(next), opts_(opts), block_size_(block_size), threads_(threads) {}

  std::expected<void, Error> write(ByteView data) override {
    while (!data.empty()) {
      if (pending_.empty() || pending_.back().size() == block_size_) {
        if (pending_.size() > threads_) {
          if (auto done = compress(threads_, false); !done) return done;
        }
        pending_.emplace_back();
        pending_.back().reserve(block_size_);
      }
      Bytes& block = pending_.back();
      const std::size_t n = std::min(data.size(), block_size_ - block.size());
      block.insert(block.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(n));
      data = data.subspan(n);
    }
    return {};
  }

  std::expected<void, Error> finish() override {
    if (pending_.empty()) pending_.emplace_back();
    while (!pending_.empty()) {
      const std::size_t n = std::min<std::size_t>(pending_.size(), threads_);
      if (auto done = compress(n, n == pending_.size()); !done) return done;
    }
    return next_.finish();
  }

 private:
  // Compresses the first `count` pending blocks in parallel and writes them in order; the last
  // of them ends the stream when `last` is set.
  std::expected<void, Error> compress(std::size_t count, bool last) {
    std::vector<Bytes> out(count);
    std::vector<lzma_ret> results(count, LZMA_OK);
    auto encode = [&](std::size_t i) {
      lzma_options_lzma opts = opts_;
      lzma_filter filters[2] = {{LZMA_FILTER_LZMA2, &opts}, {LZMA_VLI_UNKNOWN, nullptr}};
      const Bytes& in = pending_[i];
      out[i].resize(in.size() + in.size() / 16 + 4096);
      std::size_t pos = 0;
      results[i] = lzma_raw_buffer_encode(filters, nullptr, in.data(), in.size(), out[i].data(),
                                          &pos, out[i].size());
      out[i].resize(pos);
    };
    std::vector<std::thread> workers;
    for (std::size_t i = 1; i < count; ++i) workers.emplace_back(encode, i);
    encode(0);
    for (std::thread& t : workers) t.join();
    for (std::size_t i = 0; i < count; ++i) {
      if (results[i] != LZMA_OK) return std::unexpected(lzma_error(results[i]));
      const bool ends_stream = last && i + 1 == count;
      // A block that is not the last loses its end marker (a single zero byte).
      if (!ends_stream && !out[i].empty() && out[i].back() == 0x00) out[i].pop_back();
      if (auto w = next_.write(out[i]); !w) return w;
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(count));
    return {};
  }

  Sink& next_;
  lzma_options_lzma opts_;
  std::size_t block_size_;
  unsigned threads_;
  std::vector<Bytes> pending_;
};

class AesEncoder final : public Sink {
 public:
  explicit AesEncoder(Sink& next) : next_(next) {}

  std::expected<void, Error> init(const std::array<std::uint8_t, 32>& key,
                                  const std::array<std::uint8_t, 16>& iv) {
    if (!ctx_.ctx ||
        EVP_EncryptInit_ex(ctx_.ctx, EVP_aes_256_cbc(), nullptr, key.data(), iv.data()) != 1) {
      return std::unexpected(Error{Error::Kind::Io, "AES setup failed"});
    }
    EVP_CIPHER_CTX_set_padding(ctx_.ctx, 0);
    return {};
  }

  std::expected<void, Error> write(ByteView data) override {
    while (!data.empty()) {
      const std::size_t n = std::min(data.size(), kStep);
      out_.resize(n + 16);
      int produced = 0;
      if (EVP_EncryptUpdate(ctx_.ctx, out_.data(), &produced, data.data(), static_cast<int>(n)) !=
          1) {
        return std::unexpected(Error{Error::Kind::Io, "AES encryption failed"});
      }
      total_ += n;
      if (produced > 0) {
        if (auto w = next_.write(ByteView(out_.data(), static_cast<std::size_t>(produced))); !w) {
          return w;
        }
      }
      data = data.subspan(n);
    }
    return {};
  }

  std::expected<void, Error> finish() override {
    // The block cipher needs whole blocks; the coder's unpack size tells readers where data ends.
    if (const std::size_t partial = total_ % 16; partial != 0) {
      const Bytes zeros(16 - partial, 0);
      if (auto w = write(zeros); !w) return w;
    }
    return next_.finish();
  }

 private:
  Sink& next_;
  CipherCtx ctx_;
  Bytes out_;
  std::uint64_t total_ = 0;
};

class PackedSource final : public Source {
 public:
  PackedSource(Input& in, std::uint64_t offset, std::uint64_t size)
      : in_(in), offset_(offset), left_(size) {}
  std::expected<std::size_t, Error> read(std::span<std::uint8_t> out) override {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), left_));
    if (want == 0) return 0;
    auto got = in_.read_at(offset_, out.first(want));
    if (!got) return got;
    if (*got == 0) return std::unexpected(Error{Error::Kind::Corrupt, "packed data is truncated"});
    offset_ += *got;
    left_ -= *got;
    return got;
  }

 private:
  Input& in_;
  std::uint64_t offset_;
  std::uint64_t left_;
};

// Hands on exactly `size` bytes of its upstream, which must have that many.
class CopySource final : public Source {
 public:
  CopySource(std::unique_ptr<Source> up, std::uint64_t size) : up_(std::move(up)), left_(size) {}
  std::expected<std::size_t, Error> read(std::span<std::uint8_t> out) override {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), left_));
    if (want == 0) return 0;
    auto got = up_->read(out.first(want));
    if (!got) return got;
    if (*got == 0) return std::unexpected(Error{Error::Kind::Corrupt, "stored data is truncated"});
    left_ -= *got;
    return got;
  }

 private:
  std::unique_ptr<Source> up_;
  std::uint64_t left_;
};

class LzmaDecoder final : public Source {
 public:
  LzmaDecoder(std::unique_ptr<Source> up, std::uint64_t size)
      : up_(std::move(up)), left_(size), in_(kStep) {}

  std::expected<void, Error> init(lzma_vli filter_id, ByteView props) {
    lzma_filter filter{filter_id, nullptr};
    if (lzma_properties_decode(&filter, nullptr, props.data(), props.size()) != LZMA_OK) {
      return std::unexpected(Error{Error::Kind::Corrupt, "bad LZMA properties"});
    }
    lzma_filter filters[2] = {filter, {LZMA_VLI_UNKNOWN, nullptr}};
    const lzma_ret ret = lzma_raw_decoder(&stream_.strm, filters);
    free(filter.options);
    if (ret != LZMA_OK) return std::unexpected(lzma_error(ret));
    return {};
  }

  std::expected<std::size_t, Error> read(std::span<std::uint8_t> out) override {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), left_));
    if (want == 0) return 0;
    lzma_stream& s = stream_.strm;
    s.next_out = out.data();
    s.avail_out = want;
    while (s.avail_out == want) {
      if (s.avail_in == 0 && !upstream_done_) {
        auto got = up_->read(in_);
        if (!got) return std::unexpected(got.error());
        if (*got == 0) upstream_done_ = true;
        s.next_in = in_.data();
        s.avail_in = *got;
      }
      const lzma_ret ret = lzma_code(&s, upstream_done_ ? LZMA_FINISH : LZMA_RUN);
      if (ret == LZMA_STREAM_END) {
        if (s.avail_out == want) {
          return std::unexpected(Error{Error::Kind::Corrupt, "compressed data ends early"});
        }
        break;
      }
      if (ret != LZMA_OK) return std::unexpected(lzma_error(ret));
      if (upstream_done_ && s.avail_in == 0 && s.avail_out == want) {
        return std::unexpected(Error{Error::Kind::Corrupt, "compressed data ends early"});
      }
    }
    const std::size_t n = want - s.avail_out;
    left_ -= n;
    return n;
  }

 private:
  std::unique_ptr<Source> up_;
  std::uint64_t left_;
  LzmaStream stream_;
  Bytes in_;
  bool upstream_done_ = false;
};

// Hands out `prefix` first, then what `up` yields.
class PrefixSource final : public Source {
 public:
  PrefixSource(Bytes prefix, std::unique_ptr<Source> up)
      : prefix_(std::move(prefix)), up_(std::move(up)) {}
  std::expected<std::size_t, Error> read(std::span<std::uint8_t> out) override {
    if (pos_ < prefix_.size()) {
      const std::size_t n = std::min(out.size(), prefix_.size() - pos_);
      std::copy_n(prefix_.begin() + static_cast<std::ptrdiff_t>(pos_), n, out.begin());
      pos_ += n;
      return n;
    }
    return up_->read(out);
  }

 private:
  Bytes prefix_;
  std::size_t pos_ = 0;
  std::unique_ptr<Source> up_;
};

// Decodes an LZMA2 stream on several threads. Chunk headers say where every chunk ends and how
// much it unpacks to, so the stream is cut, without decoding, into blocks that each begin with a
// full reset (dictionary, state and properties: control byte 0xE0 or above) or at the start;
// such blocks decode independently. Up to `threads` blocks are decoded at a time. A block that
// unpacks to more than kMaxBlock (streams written as one block, as single-threaded encoders do)
// makes the rest decode on one thread, so memory stays bounded.
class ParallelLzma2Decoder final : public Source {
 public:
  static constexpr std::uint64_t kMaxBlock = 32u << 20;

  ParallelLzma2Decoder(std::unique_ptr<Source> up, std::uint64_t size, Bytes props,
                       unsigned threads)
      : up_(std::move(up)), left_(size), props_(std::move(props)), threads_(threads), in_(kStep) {}

  std::expected<std::size_t, Error> read(std::span<std::uint8_t> out) override {
    for (;;) {
      if (left_ == 0) return 0;
      if (sequential_) return read_sequential(out);
      if (next_ < decoded_.size() && pos_ == decoded_[next_].size()) {
        Bytes().swap(decoded_[next_]);
        ++next_;
        pos_ = 0;
      }
      if (next_ < decoded_.size()) {
        const Bytes& block = decoded_[next_];
        const std::size_t n = static_cast<std::size_t>(
            std::min<std::uint64_t>({out.size(), block.size() - pos_, left_}));
        std::copy_n(block.begin() + static_cast<std::ptrdiff_t>(pos_), n, out.begin());
        pos_ += n;
        left_ -= n;
        return n;
      }
      if (overflow_) {
        // The blocks before the large one are served; the rest goes through one decoder.
        auto decoder = std::make_unique<LzmaDecoder>(
            std::make_unique<PrefixSource>(std::move(*overflow_), std::move(up_)), left_);
        if (auto r = decoder->init(LZMA_FILTER_LZMA2, props_); !r)
          return std::unexpected(r.error());
        sequential_ = std::move(decoder);
        continue;
      }
      if (ended_) return std::unexpected(Error{Error::Kind::Corrupt, "compressed data ends early"});
      if (auto filled = decode_batch(); !filled) return std::unexpected(filled.error());
    }
  }

 private:
  struct Block {
    Bytes packed;
    std::uint64_t unpacked = 0;
  };

  std::expected<std::size_t, Error> read_sequential(std::span<std::uint8_t> out) {
    auto n = sequential_->read(
        out.first(static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), left_))));
    if (n) left_ -= *n;
    return n;
  }

  std::expected<std::uint8_t, Error> byte() {
    if (in_pos_ == in_len_) {
      auto got = up_->read(in_);
      if (!got) return std::unexpected(got.error());
      if (*got == 0)
        return std::unexpected(Error{Error::Kind::Corrupt, "compressed data ends early"});
      in_pos_ = 0;
      in_len_ = *got;
    }
    return in_[in_pos_++];
  }

  std::expected<void, Error> take(std::size_t n, Bytes& to) {
    while (n > 0) {
      if (in_pos_ == in_len_) {
        auto b = byte();
        if (!b) return std::unexpected(b.error());
        to.push_back(*b);
        --n;
        continue;
      }
      const std::size_t k = std::min(n, in_len_ - in_pos_);
      to.insert(to.end(), in_.begin() + static_cast<std::ptrdiff_t>(in_pos_),
                in_.begin() + static_cast<std::ptrdiff_t>(in_pos_ + k));
      in_pos_ += k;
      n -= k;
    }
    return {};
  }

  // Cuts up to `threads_` blocks from the stream and decodes them in parallel into decoded_.
  std::expected<void, Error> decode_batch() {
    std::vector<Block> blocks;
    Block current = std::move(carry_);
    carry_ = Block{};
    while (!ended_ && !overflow_) {
      auto control = byte();
      if (!control) return std::unexpected(control.error());
      const std::uint8_t c = *control;
      if (c == 0x00) {
        ended_ = true;
        break;
      }
      Bytes header{c};
      std::uint64_t unpacked = 0;
      std::size_t packed = 0;
      if (c == 0x01 || c == 0x02) {
        if (auto h = take(2, header); !h) return std::unexpected(h.error());
        unpacked = packed = ((std::size_t{header[1]} << 8) | header[2]) + 1;
      } else if (c >= 0x80) {
        if (auto h = take(c >= 0xC0 ? 5 : 4, header); !h) return std::unexpected(h.error());
        unpacked =
            ((std::uint64_t{c} & 0x1F) << 16) + (std::uint64_t{header[1]} << 8) + header[2] + 1;
        packed = ((std::size_t{header[3]} << 8) | header[4]) + 1;
      } else {
        return std::unexpected(Error{Error::Kind::Corrupt, "invalid LZMA2 chunk"});
      }
      if (c >= 0xE0 && !current.packed.empty()) {
        blocks.push_back(std::move(current));
        current = Block{};
        if (blocks.size() == threads_) {
          // The chunk that starts the next block waits for the next batch.
          carry_.packed = std::move(header);
          if (auto d = take(packed, carry_.packed); !d) return std::unexpected(d.error());
          carry_.unpacked = unpacked;
          break;
        }
      }
      current.packed.insert(current.packed.end(), header.begin(), header.end());
      if (auto d = take(packed, current.packed); !d) return std::unexpected(d.error());
      current.unpacked += unpacked;
      if (current.unpacked > kMaxBlock) {
        // Too large to hold: this block and the rest decode as one stream.
        Bytes rest = std::move(current.packed);
        rest.insert(rest.end(), in_.begin() + static_cast<std::ptrdiff_t>(in_pos_),
                    in_.begin() + static_cast<std::ptrdiff_t>(in_len_));
        in_pos_ = in_len_;
        overflow_ = std::move(rest);
        current = Block{};
      }
    }
    // Empty when the loop stopped at the next block's first chunk or at a large block.
    if (!current.packed.empty()) blocks.push_back(std::move(current));
    decoded_.assign(blocks.size(), Bytes());
    next_ = 0;
    pos_ = 0;
    std::vector<lzma_ret> results(blocks.size(), LZMA_OK);
    auto decode = [&](std::size_t i) {
      lzma_filter filter{LZMA_FILTER_LZMA2, nullptr};
      if (lzma_properties_decode(&filter, nullptr, props_.data(), props_.size()) != LZMA_OK) {
        results[i] = LZMA_OPTIONS_ERROR;
        return;
      }
      lzma_filter filters[2] = {filter, {LZMA_VLI_UNKNOWN, nullptr}};
      blocks[i].packed.push_back(0x00);  // the end marker the block ends with on its own
      decoded_[i].resize(static_cast<std::size_t>(blocks[i].unpacked));
      std::size_t in_pos = 0;
      std::size_t out_pos = 0;
      results[i] = lzma_raw_buffer_decode(filters, nullptr, blocks[i].packed.data(), &in_pos,
                                          blocks[i].packed.size(), decoded_[i].data(), &out_pos,
                                          decoded_[i].size());
      free(filter.options);
      if (results[i] == LZMA_OK && out_pos != decoded_[i].size()) results[i] = LZMA_DATA_ERROR;
      Bytes().swap(blocks[i].packed);
    };
    std::vector<std::thread> workers;
    for (std::size_t i = 1; i < blocks.size(); ++i) workers.emplace_back(decode, i);
    if (!blocks.empty()) decode(0);
    for (std::thread& t : workers) t.join();
    for (lzma_ret r : results) {
      if (r != LZMA_OK) return std::unexpected(lzma_error(r));
    }
    return {};
  }

  std::unique_ptr<Source> up_;
  std::uint64_t left_;
  Bytes props_;
  unsigned threads_;
  Bytes in_;
  std::size_t in_pos_ = 0;
  std::size_t in_len_ = 0;
  Block carry_;
  std::vector<Bytes> decoded_;
  std::size_t next_ = 0;
  std::size_t pos_ = 0;
  bool ended_ = false;
  std::optional<Bytes> overflow_;
  std::unique_ptr<Source> sequential_;
};

class AesDecoder final : public Source {
 public:
  AesDecoder(std::unique_ptr<Source> up, std::uint64_t size)
      : up_(std::move(up)), left_(size), in_(kStep), plain_(kStep + 16) {}

  std::expected<void, Error> init(const std::array<std::uint8_t, 32>& key,
                                  const std::array<std::uint8_t, 16>& iv) {
    if (!ctx_.ctx ||
        EVP_DecryptInit_ex(ctx_.ctx, EVP_aes_256_cbc(), nullptr, key.data(), iv.data()) != 1) {
      return std::unexpected(Error{Error::Kind::Io, "AES setup failed"});
    }
    EVP_CIPHER_CTX_set_padding(ctx_.ctx, 0);
    return {};
  }

  std::expected<std::size_t, Error> read(std::span<std::uint8_t> out) override {
    while (pos_ == have_) {
      if (left_ == 0) return 0;
      auto got = up_->read(in_);
      if (!got) return got;
      if (*got == 0) {
        return std::unexpected(Error{Error::Kind::Corrupt, "encrypted data is truncated"});
      }
      int produced = 0;
      if (EVP_DecryptUpdate(ctx_.ctx, plain_.data(), &produced, in_.data(),
                            static_cast<int>(*got)) != 1) {
        return std::unexpected(Error{Error::Kind::Corrupt, "AES decryption failed"});
      }
      pos_ = 0;
      have_ = static_cast<std::size_t>(
          std::min<std::uint64_t>(static_cast<std::uint64_t>(produced), left_));
      left_ -= have_;
    }
    const std::size_t n = std::min(out.size(), have_ - pos_);
    std::copy_n(plain_.begin() + static_cast<std::ptrdiff_t>(pos_), n, out.begin());
    pos_ += n;
    return n;
  }

 private:
  std::unique_ptr<Source> up_;
  std::uint64_t left_;
  CipherCtx ctx_;
  Bytes in_;
  Bytes plain_;
  std::size_t pos_ = 0;
  std::size_t have_ = 0;
};

bool same_id(ByteView id, std::span<const std::uint8_t> known) {
  return id.size() == known.size() && std::equal(id.begin(), id.end(), known.begin());
}

}  // namespace

std::expected<std::unique_ptr<Sink>, Error> make_lzma2_encoder(Sink& next, std::uint32_t preset,
                                                               std::uint32_t* dict_size,
                                                               unsigned threads) {
  lzma_options_lzma opts{};
  if (lzma_lzma_preset(&opts, std::min<std::uint32_t>(preset, 9))) {
    return std::unexpected(Error{Error::Kind::Unsupported, fmt::format("LZMA2 preset {}", preset)});
  }
  if (dict_size) *dict_size = opts.dict_size;
  if (threads > 1) {
    // Blocks of four dictionaries keep the loss in ratio small; the threads are limited so that
    // the encoders and their blocks stay within a fixed memory budget.
    constexpr std::uint64_t kBudget = 256u << 20;
    const std::size_t block =
        std::clamp<std::size_t>(std::size_t{opts.dict_size} * 4, 1u << 20, 32u << 20);
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA2, &opts}, {LZMA_VLI_UNKNOWN, nullptr}};
    const std::uint64_t per_thread = lzma_raw_encoder_memusage(filters) + 2 * block;
    threads = static_cast<unsigned>(std::clamp<std::uint64_t>(kBudget / per_thread, 1, threads));
    if (threads > 1) return std::make_unique<BlockLzma2Encoder>(next, opts, block, threads);
  }
  auto encoder = std::make_unique<Lzma2Encoder>(next);
  if (auto r = encoder->init(opts); !r) return std::unexpected(r.error());
  return encoder;
}

std::expected<std::unique_ptr<Sink>, Error> make_aes_encoder(
    Sink& next, const std::array<std::uint8_t, 32>& key, const std::array<std::uint8_t, 16>& iv) {
  auto encoder = std::make_unique<AesEncoder>(next);
  if (auto r = encoder->init(key, iv); !r) return std::unexpected(r.error());
  return encoder;
}

std::unique_ptr<Source> make_packed_source(Input& in, std::uint64_t offset, std::uint64_t size) {
  return std::make_unique<PackedSource>(in, offset, size);
}

std::expected<std::unique_ptr<Source>, Error> make_decoder(ByteView id, ByteView props,
                                                           std::unique_ptr<Source> upstream,
                                                           std::uint64_t unpack_size,
                                                           std::string_view password) {
  if (same_id(id, kCopyId)) return std::make_unique<CopySource>(std::move(upstream), unpack_size);
  // Large LZMA2 data is decoded block by block on several threads.
  if (same_id(id, kLzma2Id) && unpack_size >= (4u << 20) && props.size() == 1) {
    return std::make_unique<ParallelLzma2Decoder>(std::move(upstream), unpack_size,
                                                  Bytes(props.begin(), props.end()), 4);
  }
  if (same_id(id, kLzma2Id) || same_id(id, kLzmaId)) {
    auto decoder = std::make_unique<LzmaDecoder>(std::move(upstream), unpack_size);
    const lzma_vli filter = same_id(id, kLzma2Id) ? LZMA_FILTER_LZMA2 : LZMA_FILTER_LZMA1;
    if (auto r = decoder->init(filter, props); !r) return std::unexpected(r.error());
    return decoder;
  }
  if (same_id(id, kAesId)) {
    if (password.empty()) return std::unexpected(Error{Error::Kind::PasswordRequired, ""});
    auto params = parse_aes_properties(props);
    if (!params) return std::unexpected(params.error());
    auto key = derive_aes_key(password, params->salt, params->cycles_power);
    auto decoder = std::make_unique<AesDecoder>(std::move(upstream), unpack_size);
    auto r = decoder->init(key, params->iv);
    secure_zero(key);
    if (!r) return std::unexpected(r.error());
    return decoder;
  }
  return std::unexpected(Error{Error::Kind::Unsupported, fmt::format("coder {}", to_hex(id))});
}

}  // namespace detail
}  // namespace vantorel::base::sevenz
