#include "components/kit/history/sample_clips.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "components/base/text/case.h"
#include "components/base/text/utf8.h"
#include "components/clip/clip_bytes.h"

namespace vantorel::kit::history {

namespace {

constexpr std::string_view kGreetingEnglish =
    "Welcome to Vantorel! Everything you copy is kept here, ready to search, pin and paste again.";
constexpr std::string_view kGreetingChinese =
    "欢迎使用 Vantorel！你复制的所有内容都会保存在这里，随时搜索、置顶并再次粘贴。";

clip::ClipItem data_item(std::string type, clip::ClipBytes bytes) {
  clip::ClipItem item;
  item.entries.push_back(clip::ClipEntry{clip::ClipData{
      .descriptor = clip::ClipDescriptor(std::move(type)),
      .storage = clip::ClipDataStorage::from_bytes(std::move(bytes)),
  }});
  return item;
}

// --- The sample picture --------------------------------------------------------------------------
//
// A two-colour image (palette, one bit per pixel) whose pixel rows are stored uncompressed in a
// single deflate block, so its bytes are fixed by this code alone; a text chunk brings the file
// to its documented size.

void put_u32(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v >> 24);
  out += static_cast<char>(v >> 16);
  out += static_cast<char>(v >> 8);
  out += static_cast<char>(v);
}

std::uint32_t crc32(std::string_view bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (char c : bytes) {
    crc ^= static_cast<std::uint8_t>(c);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::uint32_t adler32(std::string_view bytes) {
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  for (char c : bytes) {
    a = (a + static_cast<std::uint8_t>(c)) % 65521u;
    b = (b + a) % 65521u;
  }
  return (b << 16) | a;
}

void put_chunk(std::string& out, std::string_view type, std::string_view data) {
  put_u32(out, static_cast<std::uint32_t>(data.size()));
  std::string typed(type);
  typed += data;
  out += typed;
  put_u32(out, crc32(typed));
}

double distance_to_segment(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax;
  const double dy = by - ay;
  double t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy);
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// A ring around a "V", light on a blue ground.
bool foreground(std::uint32_t x, std::uint32_t y) {
  const double px = x + 0.5;
  const double py = y + 0.5;
  const double r = std::hypot(px - 128.0, py - 128.0);
  if (r >= 96.0 && r <= 112.0) return true;
  return distance_to_segment(px, py, 80.0, 78.0, 128.0, 178.0) <= 9.0 ||
         distance_to_segment(px, py, 176.0, 78.0, 128.0, 178.0) <= 9.0;
}

std::string build_sample_png() {
  constexpr std::uint32_t side = kSampleImageSide;
  constexpr std::uint32_t row_bytes = side / 8;
  std::string rows;
  rows.reserve(side * (row_bytes + 1));
  for (std::uint32_t y = 0; y < side; ++y) {
    rows += '\0';  // filter type None
    for (std::uint32_t byte = 0; byte < row_bytes; ++byte) {
      std::uint8_t bits = 0;
      for (std::uint32_t i = 0; i < 8; ++i) {
        if (foreground(byte * 8 + i, y)) bits |= static_cast<std::uint8_t>(0x80u >> i);
      }
      rows += static_cast<char>(bits);
    }
  }

  std::string zlib;
  zlib += '\x78';
  zlib += '\x01';
  zlib += '\x01';  // the final block, stored
  const auto len = static_cast<std::uint16_t>(rows.size());
  const auto nlen = static_cast<std::uint16_t>(~len);
  zlib += static_cast<char>(len & 0xFF);
  zlib += static_cast<char>(len >> 8);
  zlib += static_cast<char>(nlen & 0xFF);
  zlib += static_cast<char>(nlen >> 8);
  zlib += rows;
  put_u32(zlib, adler32(rows));

  std::string header;
  put_u32(header, side);
  put_u32(header, side);
  header += '\x01';  // bit depth
  header += '\x03';  // palette colour
  header += std::string(3, '\0');
  const std::string palette = "\x2D\x5B\xFF\xF5\xF7\xFF";

  std::string png = "\x89PNG\r\n\x1A\n";
  put_chunk(png, "IHDR", header);
  put_chunk(png, "PLTE", palette);
  put_chunk(png, "IDAT", zlib);
  // Everything but the text chunk's data: its length, type and checksum, and the end chunk.
  const std::size_t fixed = png.size() + 12 + 12;
  std::string comment = "Comment";
  comment += '\0';
  const std::string_view filler = "Vantorel sample image. ";
  while (fixed + comment.size() < kSampleImageBytes) comment += filler;
  comment.resize(kSampleImageBytes - fixed);
  put_chunk(png, "tEXt", comment);
  put_chunk(png, "IEND", "");
  return png;
}

}  // namespace

clip::Clip create_clip_from_text(std::string_view text) {
  return clip::Clip{
      .source = {},
      .content = clip::ClipContent::from_single_item(
          data_item("public.utf8-plain-text", clip::ClipBytes::from_text(text))),
  };
}

clip::Clip sample_text_clip(clip::ClipApp app, std::string_view locale) {
  const std::string lower = base::text::to_lower_full(locale);
  const bool chinese = base::text::count_chars(lower) >= 2 && lower.starts_with("zh");
  clip::Clip clip = create_clip_from_text(chinese ? kGreetingChinese : kGreetingEnglish);
  clip.source.app = std::move(app);
  return clip;
}

clip::Clip sample_image_clip(clip::ClipApp app) {
  clip::Clip clip{
      .source = {},
      .content = clip::ClipContent::from_single_item(
          data_item("public.png", clip::ClipBytes(sample_image_png()))),
  };
  clip.source.app = std::move(app);
  return clip;
}

base::ByteView sample_image_png() {
  static const std::string png = build_sample_png();
  return base::as_bytes(png);
}

}  // namespace vantorel::kit::history
