#include "components/base/bytes.h"

#include <sodium.h>

#include <fmt/format.h>

#include "components/base/text/utf8.h"

namespace vantorel::base {

std::string to_hex(ByteView bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(bytes.size() * 2, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out[2 * i] = kDigits[bytes[i] >> 4];
    out[2 * i + 1] = kDigits[bytes[i] & 0x0f];
  }
  return out;
}

std::optional<Bytes> from_hex(std::string_view hex) {
  auto bytes = decode_hex(hex);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

std::expected<Bytes, std::string> decode_hex(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::unexpected(std::string("Odd number of digits"));
  Bytes out(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); ++i) {
    const int v = hex_digit_value(hex[i]);
    if (v < 0) {
      secure_zero(out);
      const std::string_view shown = hex.substr(i, text::decode_utf8(hex, i).length);
      const bool needs_escape = shown == "'" || shown == "\\";
      return std::unexpected(fmt::format("Invalid character '{}{}' at position {}",
                                         needs_escape ? "\\" : "", shown, i));
    }
    out[i / 2] = static_cast<std::uint8_t>(i % 2 == 0 ? v << 4 : out[i / 2] | v);
  }
  return out;
}

void secure_zero(std::span<std::uint8_t> bytes) { sodium_memzero(bytes.data(), bytes.size()); }

}  // namespace vantorel::base
