#include "components/platform/headless/png.h"

#include <zlib.h>

#include <array>
#include <cstring>
#include <string_view>

namespace vantorel::platform::headless {

namespace {

constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint32_t kMaxSide = 4096;

std::uint32_t be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

void put_be32(base::Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 24));
  out.push_back(static_cast<std::uint8_t>(v >> 16));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

void put_chunk(base::Bytes& out, std::string_view type, const base::Bytes& data) {
  put_be32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t type_at = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(0L, out.data() + type_at, static_cast<uInt>(out.size() - type_at));
  put_be32(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

std::optional<PhysicalSize> png_dimensions(base::ByteView bytes) {
  if (bytes.size() < 8 + 8 + 13 + 4) return std::nullopt;
  if (std::memcmp(bytes.data(), kSignature.data(), kSignature.size()) != 0) return std::nullopt;
  const std::uint8_t* ihdr = bytes.data() + 8;
  if (be32(ihdr) != 13 || std::memcmp(ihdr + 4, "IHDR", 4) != 0) return std::nullopt;
  const std::uint32_t width = be32(ihdr + 8);
  const std::uint32_t height = be32(ihdr + 12);
  if (width == 0 || height == 0) return std::nullopt;
  return PhysicalSize{width, height};
}

std::optional<base::Bytes> solid_png(std::uint32_t width, std::uint32_t height,
                                     std::uint32_t rgba) {
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return std::nullopt;
  base::Bytes raw;
  raw.reserve((std::size_t{width} * 4 + 1) * height);
  for (std::uint32_t y = 0; y < height; ++y) {
    raw.push_back(0);  // filter: none
    for (std::uint32_t x = 0; x < width; ++x) {
      raw.push_back(static_cast<std::uint8_t>(rgba >> 24));
      raw.push_back(static_cast<std::uint8_t>(rgba >> 16));
      raw.push_back(static_cast<std::uint8_t>(rgba >> 8));
      raw.push_back(static_cast<std::uint8_t>(rgba));
    }
  }
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  base::Bytes packed(packed_size);
  if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 6) !=
      Z_OK) {
    return std::nullopt;
  }
  packed.resize(packed_size);

  base::Bytes header;
  put_be32(header, width);
  put_be32(header, height);
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, deflate, no filter, no interlace

  base::Bytes out(kSignature.begin(), kSignature.end());
  put_chunk(out, "IHDR", header);
  put_chunk(out, "IDAT", packed);
  put_chunk(out, "IEND", {});
  return out;
}

}  // namespace vantorel::platform::headless
