#include "components/pasteboard/chromium_pickle.h"

#include "components/base/error/kind_table.h"

namespace vantorel::pasteboard::chromium_pickle {

namespace {

std::uint32_t read_u32(base::ByteView bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

namespace {

constexpr base::error::KindTable<PickleError, PickleError::kInvalidUtf16> kPickleErrors{{
    {PickleError::kTooShort, "TooShort"},
    {PickleError::kBadHeader, "BadHeader"},
    {PickleError::kNoPairCount, "NoPairCount"},
    {PickleError::kOutOfBounds, "OutOfBounds"},
    {PickleError::kInvalidUtf16, "InvalidUtf16"},
}};

}  // namespace

std::string_view pickle_error_name(PickleError error) { return kPickleErrors.name(error); }

std::expected<std::string, PickleError> read_utf16_string(base::ByteView payload,
                                                          std::size_t& cursor) {
  if (cursor > payload.size() || payload.size() - cursor < 4) {
    return std::unexpected(PickleError::kOutOfBounds);
  }
  const std::uint64_t units = read_u32(payload, cursor);
  cursor += 4;
  const std::uint64_t byte_length = units * 2;
  if (payload.size() - cursor < byte_length) return std::unexpected(PickleError::kOutOfBounds);
  const std::size_t start = cursor;
  cursor += static_cast<std::size_t>(byte_length);
  if (units % 2 == 1) cursor += 2;

  std::string out;
  out.reserve(static_cast<std::size_t>(units));
  for (std::size_t i = 0; i < units; ++i) {
    const std::size_t at = start + i * 2;
    const char16_t unit = static_cast<char16_t>(payload[at] | payload[at + 1] << 8);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 1 >= units) return std::unexpected(PickleError::kInvalidUtf16);
      const std::size_t next_at = at + 2;
      const char16_t low = static_cast<char16_t>(payload[next_at] | payload[next_at + 1] << 8);
      if (low < 0xDC00 || low > 0xDFFF) return std::unexpected(PickleError::kInvalidUtf16);
      append_utf8(out, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                           (static_cast<char32_t>(low) - 0xDC00));
      ++i;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      return std::unexpected(PickleError::kInvalidUtf16);
    } else {
      append_utf8(out, unit);
    }
  }
  return out;
}

std::expected<WebCustomData, PickleError> parse_web_custom_data(base::ByteView blob) {
  if (blob.size() < 4) return std::unexpected(PickleError::kTooShort);
  const std::size_t payload_size = read_u32(blob, 0);
  if (payload_size > blob.size()) return std::unexpected(PickleError::kBadHeader);
  const std::size_t header_size = blob.size() - payload_size;
  if (header_size < 4 || header_size % 4 != 0) return std::unexpected(PickleError::kBadHeader);
  if (payload_size < 4) return std::unexpected(PickleError::kNoPairCount);

  const base::ByteView payload = blob.subspan(header_size);
  const std::uint32_t pairs = read_u32(payload, 0);
  std::size_t cursor = 4;
  WebCustomData out;
  for (std::uint32_t i = 0; i < pairs; ++i) {
    auto key = read_utf16_string(payload, cursor);
    if (!key) return std::unexpected(key.error());
    auto value = read_utf16_string(payload, cursor);
    if (!value) return std::unexpected(value.error());
    out.insert_or_assign(std::move(*key), std::move(*value));
  }
  return out;
}

}  // namespace vantorel::pasteboard::chromium_pickle
