#include "components/base/codec/bincode.h"

#include <fmt/format.h>

#include "components/base/error/try.h"
#include "components/base/text/utf8.h"

namespace vantorel::base {
namespace {

constexpr std::uint8_t kSingleByteMax = 250;
constexpr std::uint8_t kU16Marker = 251;
constexpr std::uint8_t kU32Marker = 252;
constexpr std::uint8_t kU64Marker = 253;
constexpr std::uint8_t kU128Marker = 254;

}  // namespace

CodecError BincodeReader::truncated(std::size_t wanted) const {
  return {CodecError::Kind::Truncated,
          fmt::format("needed {} more bytes at offset {}, {} left", wanted, pos_, remaining())};
}

std::expected<std::uint64_t, CodecError> BincodeReader::read_le(unsigned width_bytes) {
  if (remaining() < width_bytes) return std::unexpected(truncated(width_bytes));
  std::uint64_t v = 0;
  for (unsigned i = 0; i < width_bytes; ++i) {
    v |= static_cast<std::uint64_t>(data_[pos_ + i]) << (8 * i);
  }
  pos_ += width_bytes;
  return v;
}

std::expected<std::uint64_t, CodecError> BincodeReader::read_varint(unsigned width_bytes) {
  const std::size_t start = pos_;
  auto marker = read_le(1);
  if (!marker) return marker;
  if (*marker <= kSingleByteMax) return *marker;
  unsigned encoded_width = 0;
  switch (*marker) {
    case kU16Marker:
      encoded_width = 2;
      break;
    case kU32Marker:
      encoded_width = 4;
      break;
    case kU64Marker:
      encoded_width = 8;
      break;
    case kU128Marker:
      encoded_width = 16;
      break;
    default:
      return std::unexpected(CodecError{
          CodecError::Kind::Corrupt, fmt::format("invalid varint marker 255 at offset {}", start)});
  }
  if (encoded_width > width_bytes) {
    return std::unexpected(
        CodecError{CodecError::Kind::Corrupt,
                   fmt::format("{}-byte integer at offset {} where at most {} bytes fit",
                               encoded_width, start, width_bytes)});
  }
  return read_le(encoded_width);
}

std::expected<std::uint8_t, CodecError> BincodeReader::read_u8() {
  auto v = VANTOREL_TRY(read_le(1));
  return static_cast<std::uint8_t>(v);
}

std::expected<std::uint16_t, CodecError> BincodeReader::read_u16() {
  auto v = VANTOREL_TRY(read_varint(2));
  return static_cast<std::uint16_t>(v);
}

std::expected<std::uint32_t, CodecError> BincodeReader::read_u32() {
  auto v = VANTOREL_TRY(read_varint(4));
  return static_cast<std::uint32_t>(v);
}

std::expected<std::uint64_t, CodecError> BincodeReader::read_u64() { return read_varint(8); }

std::expected<std::int64_t, CodecError> BincodeReader::read_i64() {
  auto v = VANTOREL_TRY(read_varint(8));
  // Zigzag: 0, -1, 1, -2, ... map to 0, 1, 2, 3, ...
  return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1);
}

std::expected<bool, CodecError> BincodeReader::read_bool() {
  const std::size_t start = pos_;
  auto v = read_le(1);
  if (!v) return std::unexpected(v.error());
  if (*v > 1) {
    return std::unexpected(CodecError{
        CodecError::Kind::Corrupt, fmt::format("invalid bool value {} at offset {}", *v, start)});
  }
  return *v == 1;
}

std::expected<std::uint64_t, CodecError> BincodeReader::read_len() { return read_varint(8); }

std::expected<Bytes, CodecError> BincodeReader::read_byte_vec() {
  auto len = VANTOREL_TRY(read_len());
  // Checked before allocating, so a hostile length cannot ask for memory it has no bytes for.
  if (len > remaining()) return std::unexpected(truncated(static_cast<std::size_t>(len)));
  Bytes out(data_.begin() + pos_, data_.begin() + pos_ + len);
  pos_ += len;
  return out;
}

std::expected<std::string, CodecError> BincodeReader::read_string() {
  const std::size_t start = pos_;
  auto bytes = VANTOREL_TRY(read_byte_vec());
  if (auto bad = text::validate_utf8(bytes)) {
    return std::unexpected(
        CodecError{CodecError::Kind::Corrupt,
                   fmt::format("string at offset {} is not UTF-8: {}", start, bad->to_string())});
  }
  return std::string(as_chars(bytes));
}

std::expected<bool, CodecError> BincodeReader::read_option_tag() {
  const std::size_t start = pos_;
  auto v = read_le(1);
  if (!v) return std::unexpected(v.error());
  if (*v > 1) {
    return std::unexpected(CodecError{
        CodecError::Kind::Corrupt, fmt::format("invalid option tag {} at offset {}", *v, start)});
  }
  return *v == 1;
}

std::expected<std::optional<std::string>, CodecError> BincodeReader::read_option_string() {
  auto some = VANTOREL_TRY(read_option_tag());
  if (!some) return std::optional<std::string>{};
  auto s = VANTOREL_TRY(read_string());
  return std::optional<std::string>{std::move(s)};
}

void BincodeWriter::write_u64(std::uint64_t v) {
  auto le = [this](std::uint64_t value, unsigned width) {
    for (unsigned i = 0; i < width; ++i)
      out_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  };
  if (v <= kSingleByteMax) {
    out_.push_back(static_cast<std::uint8_t>(v));
  } else if (v <= 0xffff) {
    out_.push_back(kU16Marker);
    le(v, 2);
  } else if (v <= 0xffffffff) {
    out_.push_back(kU32Marker);
    le(v, 4);
  } else {
    out_.push_back(kU64Marker);
    le(v, 8);
  }
}

void BincodeWriter::write_i64(std::int64_t v) {
  write_u64((static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63));
}

void BincodeWriter::write_string(std::string_view s) { write_byte_vec(as_bytes(s)); }

void BincodeWriter::write_byte_vec(ByteView b) {
  write_len(b.size());
  out_.insert(out_.end(), b.begin(), b.end());
}

void BincodeWriter::write_option_string(const std::optional<std::string>& s) {
  write_option_tag(s.has_value());
  if (s) write_string(*s);
}

}  // namespace vantorel::base
