#include "components/platform/image_size.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/temp_dir.h"

namespace vantorel::platform {
namespace {

// Little builder for hand-made image headers.
class Bytes {
 public:
  Bytes& raw(std::initializer_list<std::uint8_t> bytes) {
    data_.insert(data_.end(), bytes);
    return *this;
  }
  Bytes& text(std::string_view s) {
    data_.insert(data_.end(), s.begin(), s.end());
    return *this;
  }
  Bytes& zeros(std::size_t n) {
    data_.insert(data_.end(), n, 0);
    return *this;
  }
  Bytes& be16(std::uint16_t v) { return raw({std::uint8_t(v >> 8), std::uint8_t(v)}); }
  Bytes& be32(std::uint32_t v) { return be16(std::uint16_t(v >> 16)).be16(std::uint16_t(v)); }
  Bytes& le16(std::uint16_t v) { return raw({std::uint8_t(v), std::uint8_t(v >> 8)}); }
  Bytes& le24(std::uint32_t v) {
    return raw({std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16)});
  }
  Bytes& le32(std::uint32_t v) { return le16(std::uint16_t(v)).le16(std::uint16_t(v >> 16)); }
  Bytes& le64(std::uint64_t v) { return le32(std::uint32_t(v)).le32(std::uint32_t(v >> 32)); }
  Bytes& append(const std::vector<std::uint8_t>& other) {
    data_.insert(data_.end(), other.begin(), other.end());
    return *this;
  }
  // An ISO base media box around `body`.
  Bytes& box(std::string_view type, const std::vector<std::uint8_t>& body) {
    return be32(static_cast<std::uint32_t>(8 + body.size())).text(type).append(body);
  }
  std::vector<std::uint8_t> get() const { return data_; }
  operator std::vector<std::uint8_t>() const { return data_; }  // NOLINT

 private:
  std::vector<std::uint8_t> data_;
};

const std::vector<std::uint8_t> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

std::vector<std::uint8_t> png(std::uint32_t w, std::uint32_t h) {
  return Bytes()
      .append(kPngSignature)
      .be32(13)
      .text("IHDR")
      .be32(w)
      .be32(h)
      .raw({8, 6, 0, 0, 0})
      .be32(0);
}

std::vector<std::uint8_t> cgbi_png() {
  return Bytes()
      .append(kPngSignature)
      .be32(4)
      .text("CgBI")
      .raw({0x50, 0, 0x20, 6})
      .be32(0)
      .be32(13)
      .text("IHDR")
      .be32(57)
      .be32(58)
      .raw({8, 6, 0, 0, 0})
      .be32(0);
}

// SOI, a JFIF segment, a Huffman table (whose marker is in the frame range but is no frame), a
// fill byte, then the frame header.
std::vector<std::uint8_t> jpeg(std::uint8_t frame_marker, std::uint16_t w, std::uint16_t h) {
  return Bytes()
      .raw({0xFF, 0xD8, 0xFF, 0xE0})
      .be16(16)
      .text("JFIF")
      .zeros(10)
      .raw({0xFF, 0xC4})
      .be16(5)
      .raw({0, 1, 2})
      .raw({0xFF, 0xFF, frame_marker})
      .be16(17)
      .raw({8})
      .be16(h)
      .be16(w)
      .raw({3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1});
}

std::vector<std::uint8_t> jpeg_with_large_exif() {
  Bytes b;
  b.raw({0xFF, 0xD8, 0xFF, 0xE1}).be16(60000).text("Exif").zeros(60000 - 6);
  b.raw({0xFF, 0xC0}).be16(11).raw({8}).be16(480).be16(640).raw({1, 1, 0x11, 0});
  return b;
}

std::vector<std::uint8_t> gif(std::uint16_t w, std::uint16_t h) {
  return Bytes().text("GIF89a").le16(w).le16(h).raw({0xF7, 0, 0});
}

std::vector<std::uint8_t> bmp(std::int32_t w, std::int32_t h) {
  return Bytes()
      .text("BM")
      .le32(70)
      .zeros(4)
      .le32(54)
      .le32(40)
      .le32(static_cast<std::uint32_t>(w))
      .le32(static_cast<std::uint32_t>(h))
      .le16(1)
      .le16(24)
      .zeros(24);
}

std::vector<std::uint8_t> os2_bmp() {
  return Bytes().text("BM").le32(40).zeros(4).le32(26).le32(12).le16(31).le16(17).le16(1).le16(24);
}

// TIFF directory entries: tag, type, count 1 and the value, left-justified in its field.
constexpr std::uint16_t kShort = 3;
constexpr std::uint16_t kLong = 4;
constexpr std::uint16_t kLong8 = 16;

void le_entry(Bytes& b, std::uint16_t tag, std::uint16_t type, std::uint32_t value) {
  b.le16(tag).le16(type).le32(1);
  type == kShort ? b.le16(static_cast<std::uint16_t>(value)).le16(0) : b.le32(value);
}

std::vector<std::uint8_t> tiff_little() {
  Bytes b;
  b.text("II").le16(42).le32(8).le16(3);
  le_entry(b, 258, kShort, 8);  // BitsPerSample comes first and is skipped
  le_entry(b, 256, kShort, 1200);
  le_entry(b, 257, kLong, 900);
  return b.le32(0);
}

std::vector<std::uint8_t> tiff_big_endian() {
  Bytes b;
  b.text("MM").be16(42).be32(8).be16(2);
  b.be16(256).be16(kShort).be32(1).be16(77).be16(0);
  b.be16(257).be16(kShort).be32(1).be16(66).be16(0);
  return b.be32(0);
}

std::vector<std::uint8_t> big_tiff() {
  Bytes b;
  b.text("II").le16(43).le16(8).le16(0).le64(16).le64(2);
  b.le16(256).le16(kLong8).le64(1).le64(70000);
  b.le16(257).le16(kLong).le64(1).le32(50).le32(0);
  return b.le64(0);
}

std::vector<std::uint8_t> webp_lossy() {
  return Bytes()
      .text("RIFF")
      .le32(100)
      .text("WEBPVP8 ")
      .le32(80)
      .raw({0x30, 0x01, 0x00, 0x9D, 0x01, 0x2A})
      .le16(0xC000 | 320)  // the top two bits are the scale, not the size
      .le16(240)
      .zeros(8);
}

std::vector<std::uint8_t> webp_lossless(std::uint32_t w, std::uint32_t h) {
  const std::uint32_t bits = (w - 1) | ((h - 1) << 14);
  return Bytes().text("RIFF").le32(100).text("WEBPVP8L").le32(80).raw({0x2F}).le32(bits).zeros(8);
}

std::vector<std::uint8_t> webp_extended() {
  return Bytes()
      .text("RIFF")
      .le32(100)
      .text("WEBPVP8X")
      .le32(10)
      .raw({0x10, 0, 0, 0})
      .le24(1919)
      .le24(1079)
      .zeros(4);
}

std::vector<std::uint8_t> full_box_body(std::uint8_t version, std::uint32_t flags,
                                        const std::vector<std::uint8_t>& rest) {
  return Bytes()
      .raw({version, std::uint8_t(flags >> 16), std::uint8_t(flags >> 8), std::uint8_t(flags)})
      .append(rest);
}

std::vector<std::uint8_t> ispe(std::uint32_t w, std::uint32_t h) {
  return Bytes().box("ispe", full_box_body(0, 0, Bytes().be32(w).be32(h)));
}

// A HEIF file like a phone writes it: the primary item (1) is a grid whose extent is the whole
// image, its tiles (item 2) have a smaller one; `rotation` quarter turns on the primary item.
std::vector<std::uint8_t> heif(std::string_view brand, bool with_associations,
                               std::uint8_t rotation = 0) {
  const std::vector<std::uint8_t> ftyp =
      Bytes().box("ftyp", Bytes().text(brand).be32(0).text("mif1").text(brand));
  std::vector<std::uint8_t> properties = Bytes().append(ispe(512, 512)).append(ispe(4032, 3024));
  if (rotation != 0) properties = Bytes().append(properties).box("irot", {rotation});
  Bytes iprp_body;
  iprp_body.box("ipco", properties);
  if (with_associations) {
    // Item 2 (a tile) has property 1; item 1 has property 2, essential, and the rotation 3.
    Bytes associations;
    associations.be32(2).be16(2).raw({1, 1}).be16(1);
    if (rotation != 0) {
      associations.raw({2, 0x80 | 2, 3});
    } else {
      associations.raw({1, 0x80 | 2});
    }
    iprp_body.box("ipma", full_box_body(0, 0, associations));
  }
  const std::vector<std::uint8_t> meta_body =
      full_box_body(0, 0,
                    Bytes()
                        .box("hdlr", full_box_body(0, 0, Bytes().be32(0).text("pict").zeros(13)))
                        .box("pitm", full_box_body(0, 0, Bytes().be16(1)))
                        .box("iprp", iprp_body));
  return Bytes().append(ftyp).box("meta", meta_body).box("mdat", Bytes().zeros(16));
}

std::vector<std::uint8_t> ico() {
  return Bytes()
      .raw({0, 0, 1, 0})
      .le16(2)
      .raw({16, 16, 0, 0})
      .le16(1)
      .le16(32)
      .le32(100)
      .le32(38)
      .raw({0, 0, 0, 0})  // 256 x 256
      .le16(1)
      .le16(32)
      .le32(100)
      .le32(138);
}

std::vector<std::uint8_t> psd() {
  return Bytes().text("8BPS").be16(1).zeros(6).be16(3).be32(600).be32(800).be16(8).be16(3);
}

std::vector<std::uint8_t> qoi() { return Bytes().text("qoif").be32(33).be32(44).raw({4, 0}); }

struct SizeCase {
  std::string name;
  std::vector<std::uint8_t> bytes;
  std::optional<ImageFormat> format;
  std::optional<ImageSize> size;
};

std::vector<SizeCase> size_cases() {
  return {
      {"png", png(640, 480), ImageFormat::kPng, ImageSize{640, 480}},
      {"png_cgbi", cgbi_png(), ImageFormat::kPng, ImageSize{57, 58}},
      {"png_zero_width", png(0, 480), ImageFormat::kPng, std::nullopt},
      {"jpeg_baseline", jpeg(0xC0, 1024, 768), ImageFormat::kJpeg, ImageSize{1024, 768}},
      {"jpeg_progressive", jpeg(0xC2, 300, 200), ImageFormat::kJpeg, ImageSize{300, 200}},
      {"jpeg_large_exif", jpeg_with_large_exif(), ImageFormat::kJpeg, ImageSize{640, 480}},
      {"jpeg_scan_before_frame", Bytes().raw({0xFF, 0xD8, 0xFF, 0xDA}).be16(8).zeros(6),
       ImageFormat::kJpeg, std::nullopt},
      {"jpeg_segment_length_below_two", Bytes().raw({0xFF, 0xD8, 0xFF, 0xE0}).be16(1).zeros(8),
       ImageFormat::kJpeg, std::nullopt},
      {"gif", gif(123, 45), ImageFormat::kGif, ImageSize{123, 45}},
      {"bmp", bmp(20, 10), ImageFormat::kBmp, ImageSize{20, 10}},
      {"bmp_top_down", bmp(20, -10), ImageFormat::kBmp, ImageSize{20, 10}},
      {"bmp_negative_width", bmp(-20, 10), ImageFormat::kBmp, std::nullopt},
      {"bmp_os2", os2_bmp(), ImageFormat::kBmp, ImageSize{31, 17}},
      {"tiff_little_endian", tiff_little(), ImageFormat::kTiff, ImageSize{1200, 900}},
      {"tiff_big_endian", tiff_big_endian(), ImageFormat::kTiff, ImageSize{77, 66}},
      {"big_tiff", big_tiff(), ImageFormat::kTiff, ImageSize{70000, 50}},
      {"webp_lossy", webp_lossy(), ImageFormat::kWebp, ImageSize{320, 240}},
      {"webp_lossless", webp_lossless(16383, 2), ImageFormat::kWebp, ImageSize{16383, 2}},
      {"webp_extended", webp_extended(), ImageFormat::kWebp, ImageSize{1920, 1080}},
      {"heic_primary_item", heif("heic", true), ImageFormat::kHeif, ImageSize{4032, 3024}},
      {"avif_rotated", heif("avif", true, 1), ImageFormat::kHeif, ImageSize{3024, 4032}},
      {"heic_without_associations", heif("heic", false), ImageFormat::kHeif, ImageSize{4032, 3024}},
      {"ico_largest_entry", ico(), ImageFormat::kIco, ImageSize{256, 256}},
      {"psd", psd(), ImageFormat::kPsd, ImageSize{800, 600}},
      {"qoi", qoi(), ImageFormat::kQoi, ImageSize{33, 44}},
      {"text", Bytes().text("hello, world, not an image"), std::nullopt, std::nullopt},
      {"empty", {}, std::nullopt, std::nullopt},
      {"mp4_is_no_image", Bytes().box("ftyp", Bytes().text("isom").be32(0)), std::nullopt,
       std::nullopt},
  };
}

class ImageSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ImageSizeTest, ReadsTheSizeFromMemoryAndFromAFile) {
  const SizeCase& c = GetParam();
  EXPECT_EQ(image_format(c.bytes), c.format);
  EXPECT_EQ(image_size(c.bytes), c.size);
  const vantorel::testing::TempDir dir;
  const auto path = dir.write(
      "image", std::string_view(reinterpret_cast<const char*>(c.bytes.data()), c.bytes.size()));
  EXPECT_EQ(image_size_of_file(path), c.size);
}

TEST_P(ImageSizeTest, AHeaderCutShortGivesNothingOrTheSameSize) {
  const SizeCase& c = GetParam();
  for (std::size_t n = 0; n < c.bytes.size(); ++n) {
    const auto cut = image_size(base::ByteView(c.bytes.data(), n));
    if (cut) {
      EXPECT_EQ(cut, c.size) << "cut at " << n;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, ImageSizeTest, ::testing::ValuesIn(size_cases()),
                         [](const auto& info) { return info.param.name; });

TEST(ImageSizeFileTest, AMissingFileOrADirectoryHasNoSize) {
  const vantorel::testing::TempDir dir;
  EXPECT_EQ(image_size_of_file(dir / "missing.png"), std::nullopt);
  EXPECT_EQ(image_size_of_file(dir.path()), std::nullopt);
}

TEST(ImageSizeFileTest, AHeaderBeyondTheFirstBufferIsFound) {
  const vantorel::testing::TempDir dir;
  const auto bytes = jpeg_with_large_exif();
  const auto path = dir.write(
      "large.jpg", std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  EXPECT_EQ(image_size_of_file(path), (ImageSize{640, 480}));
}

std::vector<std::uint8_t> huge_association_table() {
  const std::vector<std::uint8_t> associations =
      full_box_body(0, 0, Bytes().be32(0xFFFFFFFF).be16(9).raw({200}));
  const std::vector<std::uint8_t> iprp =
      Bytes().box("ipco", Bytes().box("free", {})).box("ipma", associations);
  const std::vector<std::uint8_t> meta = full_box_body(
      0, 0, Bytes().box("pitm", full_box_body(0, 0, Bytes().be16(9))).box("iprp", iprp));
  return Bytes().box("ftyp", Bytes().text("heic").be32(0)).box("meta", meta);
}

// Headers built to make a reader loop or run away: each ends with no size.
TEST(ImageSizeHostileTest, EndlessOrSelfReferentialStructuresEndWithoutASize) {
  const std::vector<std::vector<std::uint8_t>> inputs = {
      // Fill bytes and empty segments all the way.
      Bytes().raw({0xFF, 0xD8}).append(std::vector<std::uint8_t>(1 << 20, 0xFF)),
      [] {
        Bytes b;
        b.raw({0xFF, 0xD8});
        for (int i = 0; i < 100000; ++i) b.raw({0xFF, 0xE0, 0, 2});
        return b.get();
      }(),
      // A box smaller than its own header, a box of size 0 that is not the meta box, a large
      // size pointing past the end, a child box larger than its parent.
      Bytes().box("ftyp", Bytes().text("heic").be32(0)).be32(4).text("meta"),
      Bytes().box("ftyp", Bytes().text("avif").be32(0)).be32(0).text("mdat").zeros(32),
      Bytes()
          .box("ftyp", Bytes().text("avif").be32(0))
          .be32(1)
          .text("free")
          .raw({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
      Bytes()
          .box("ftyp", Bytes().text("heic").be32(0))
          .box("meta", full_box_body(0, 0, Bytes().be32(4096).text("iprp").zeros(8))),
      // An association table claiming four billion entries.
      huge_association_table(),
      // A TIFF directory pointing at itself and one past the end.
      Bytes().text("II").le16(42).le32(8).le16(0xFFFF).zeros(64),
      Bytes().text("MM").be16(42).be32(0xFFFFFFF0),
      // An icon directory claiming 65535 entries.
      Bytes().raw({0, 0, 1, 0}).le16(0xFFFF).raw({16, 16, 0, 0}),
  };
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    EXPECT_EQ(image_size(inputs[i]), std::nullopt) << "input " << i;
  }
}

TEST(ImageFormatNameTest, NamesItsFormats) {
  EXPECT_EQ(image_format_name(ImageFormat::kPng), "png");
  EXPECT_EQ(image_format_name(ImageFormat::kHeif), "heif");
  EXPECT_EQ(image_format_name(ImageFormat::kIco), "ico");
}

}  // namespace
}  // namespace vantorel::platform
