#include "components/platform/headless/png.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace vantorel::platform::headless {
namespace {

std::uint32_t be32(const base::Bytes& b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
         (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

TEST(HeadlessPng, SolidSquareDecodesToItsColour) {
  auto png = solid_png(3, 2, 0x11223344);
  ASSERT_TRUE(png);
  EXPECT_EQ(png_dimensions(*png), (PhysicalSize{3, 2}));
  // Walk the chunks, checking every CRC, and inflate the image data.
  std::size_t at = 8;
  base::Bytes idat;
  std::vector<std::string> chunks;
  while (at + 12 <= png->size()) {
    const std::uint32_t len = be32(*png, at);
    const std::string type(png->begin() + at + 4, png->begin() + at + 8);
    const uLong crc = crc32(0L, png->data() + at + 4, len + 4);
    EXPECT_EQ(be32(*png, at + 8 + len), static_cast<std::uint32_t>(crc)) << type;
    if (type == "IDAT") idat.insert(idat.end(), png->begin() + at + 8, png->begin() + at + 8 + len);
    chunks.push_back(type);
    at += 12 + len;
  }
  EXPECT_EQ(chunks, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
  base::Bytes raw(2 * (1 + 3 * 4));
  uLongf raw_size = raw.size();
  ASSERT_EQ(uncompress(raw.data(), &raw_size, idat.data(), idat.size()), Z_OK);
  ASSERT_EQ(raw_size, raw.size());
  EXPECT_EQ(raw[0], 0);  // filter byte
  EXPECT_EQ((base::Bytes{raw[1], raw[2], raw[3], raw[4]}), (base::Bytes{0x11, 0x22, 0x33, 0x44}));
}

TEST(HeadlessPng, RefusesZeroAndHugeSizes) {
  EXPECT_FALSE(solid_png(0, 5, 0));
  EXPECT_FALSE(solid_png(5000, 5, 0));
}

TEST(HeadlessPng, DimensionsNeedSignatureAndHeader) {
  EXPECT_FALSE(png_dimensions(base::Bytes{}));
  auto png = *solid_png(4, 4, 0);
  auto damaged = png;
  damaged[1] = 'X';
  EXPECT_FALSE(png_dimensions(damaged));
  auto truncated = base::Bytes(png.begin(), png.begin() + 20);
  EXPECT_FALSE(png_dimensions(truncated));
}

}  // namespace
}  // namespace vantorel::platform::headless
