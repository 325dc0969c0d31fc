#pragma once

// bincode in its "standard" configuration: little-endian, variable-length integers, no size
// limit. Values are written field by field in declaration order with no framing of their own:
//   u8 / i8          one byte
//   u16..u64         varint: below 251 one byte; else a marker (251: u16, 252: u32, 253: u64,
//                    254: u128) and the value little-endian in that width
//   i16..i64         zigzag, then as the unsigned varint of the same width
//   bool             one byte, 0 or 1
//   lengths          u64 varint (strings, byte vectors, sequences)
//   string           length, then UTF-8 bytes
//   Option<T>        one byte 0 (none) or 1 followed by T
//   enum             variant index as u32 varint, then the variant's fields
// Reader and writer are plain cursors over one buffer; not safe for concurrent use.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "components/base/bytes.h"
#include "components/base/codec/codec_error.h"

namespace vantorel::base {

// Reads values from a buffer that must outlive the reader. Every read either returns the value
// and advances, or fails with Truncated (the buffer ends first) or Corrupt (an invalid marker,
// bool, tag or UTF-8; a value too wide for the requested type) and leaves the cursor unspecified.
class BincodeReader {
 public:
  explicit BincodeReader(ByteView data) : data_(data) {}

  [[nodiscard]] std::expected<std::uint8_t, CodecError> read_u8();
  [[nodiscard]] std::expected<std::uint16_t, CodecError> read_u16();
  [[nodiscard]] std::expected<std::uint32_t, CodecError> read_u32();
  [[nodiscard]] std::expected<std::uint64_t, CodecError> read_u64();
  [[nodiscard]] std::expected<std::int64_t, CodecError> read_i64();
  [[nodiscard]] std::expected<bool, CodecError> read_bool();
  // A length prefix (usize).
  [[nodiscard]] std::expected<std::uint64_t, CodecError> read_len();
  [[nodiscard]] std::expected<std::string, CodecError> read_string();
  [[nodiscard]] std::expected<Bytes, CodecError> read_byte_vec();
  // The tag of an Option: true when a value follows.
  [[nodiscard]] std::expected<bool, CodecError> read_option_tag();
  [[nodiscard]] std::expected<std::optional<std::string>, CodecError> read_option_string();
  // The variant index of an enum value.
  [[nodiscard]] std::expected<std::uint32_t, CodecError> read_variant() { return read_u32(); }

  std::size_t offset() const { return pos_; }
  std::size_t remaining() const { return data_.size() - pos_; }

 private:
  // Reads a varint whose value must fit in `width_bytes` (2, 4 or 8).
  std::expected<std::uint64_t, CodecError> read_varint(unsigned width_bytes);
  std::expected<std::uint64_t, CodecError> read_le(unsigned width_bytes);
  CodecError truncated(std::size_t wanted) const;

  ByteView data_;
  std::size_t pos_ = 0;
};

// Appends values in the same encoding. Not safe for concurrent use.
class BincodeWriter {
 public:
  void write_u8(std::uint8_t v) { out_.push_back(v); }
  void write_u64(std::uint64_t v);  // also u16 and u32: the varint does not depend on the type
  void write_i64(std::int64_t v);
  void write_bool(bool v) { out_.push_back(v ? 1 : 0); }
  void write_len(std::uint64_t n) { write_u64(n); }
  void write_string(std::string_view s);
  void write_byte_vec(ByteView b);
  void write_option_tag(bool some) { write_bool(some); }
  void write_option_string(const std::optional<std::string>& s);
  void write_variant(std::uint32_t index) { write_u64(index); }

  const Bytes& bytes() const { return out_; }
  Bytes take() { return std::move(out_); }

 private:
  Bytes out_;
};

}  // namespace vantorel::base
