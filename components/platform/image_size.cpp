#include "components/platform/image_size.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <span>
#include <vector>

#include "components/base/fs/fd.h"

namespace vantorel::platform {

namespace {

// Random access to the bytes of an image. Readers ask for a few bytes at a time.
class Source {
 public:
  virtual ~Source() = default;
  // Copies out.size() bytes starting at `offset`; false when they are not all there or the read
  // failed.
  virtual bool read(std::uint64_t offset, std::span<std::uint8_t> out) = 0;
};

class MemorySource final : public Source {
 public:
  explicit MemorySource(base::ByteView bytes) : bytes_(bytes) {}

  bool read(std::uint64_t offset, std::span<std::uint8_t> out) override {
    if (offset > bytes_.size() || out.size() > bytes_.size() - offset) return false;
    if (!out.empty()) std::memcpy(out.data(), bytes_.data() + offset, out.size());
    return true;
  }

 private:
  base::ByteView bytes_;
};

// A file read through one 8192-byte window, refilled at the requested offset when a read falls
// outside it, so walking forward through a header reads each block once.
class FileSource final : public Source {
 public:
  explicit FileSource(int fd) : fd_(fd) {}

  bool read(std::uint64_t offset, std::span<std::uint8_t> out) override {
    if (offset > std::numeric_limits<std::uint64_t>::max() - out.size()) return false;
    std::size_t done = 0;
    while (done < out.size()) {
      const std::uint64_t at = offset + done;
      if (at < start_ || at >= start_ + length_) {
        if (!fill(at) || length_ == 0) return false;
      }
      const std::size_t from = static_cast<std::size_t>(at - start_);
      const std::size_t n = std::min(out.size() - done, length_ - from);
      std::memcpy(out.data() + done, buffer_.data() + from, n);
      done += n;
    }
    return true;
  }

 private:
  bool fill(std::uint64_t at) {
    if (at > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return false;
    start_ = at;
    length_ = 0;
    while (length_ < buffer_.size()) {
      const ssize_t n = ::pread(fd_, buffer_.data() + length_, buffer_.size() - length_,
                                static_cast<off_t>(at + length_));
      if (n < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      if (n == 0) break;
      length_ += static_cast<std::size_t>(n);
    }
    return true;
  }

  int fd_;
  std::array<std::uint8_t, 8192> buffer_{};
  std::uint64_t start_ = 0;
  std::size_t length_ = 0;
};

template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> take(Source& source, std::uint64_t offset) {
  std::array<std::uint8_t, N> out{};
  if (!source.read(offset, out)) return std::nullopt;
  return out;
}

std::uint16_t be16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }
std::uint32_t be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}
std::uint64_t be64(const std::uint8_t* p) { return (std::uint64_t{be32(p)} << 32) | be32(p + 4); }
std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t le24(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16);
}
std::uint32_t le32(const std::uint8_t* p) { return le24(p) | (std::uint32_t{p[3]} << 24); }
std::uint64_t le64(const std::uint8_t* p) {
  return std::uint64_t{le32(p)} | (std::uint64_t{le32(p + 4)} << 32);
}

bool tag_is(const std::uint8_t* p, std::string_view tag) {
  return std::memcmp(p, tag.data(), tag.size()) == 0;
}

std::optional<ImageSize> sized(std::uint64_t width, std::uint64_t height) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
  if (width == 0 || height == 0 || width > kMax || height > kMax) return std::nullopt;
  return ImageSize{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
}

// ---- PNG: the IHDR chunk right after the signature (after a CgBI chunk in Apple's variant).

std::optional<ImageSize> png_size(Source& source) {
  std::uint64_t chunk = 8;
  auto header = take<16>(source, chunk);
  if (!header) return std::nullopt;
  if (tag_is(header->data() + 4, "CgBI")) {
    chunk += 12 + std::uint64_t{be32(header->data())};
    header = take<16>(source, chunk);
    if (!header) return std::nullopt;
  }
  if (!tag_is(header->data() + 4, "IHDR") || be32(header->data()) < 8) return std::nullopt;
  return sized(be32(header->data() + 8), be32(header->data() + 12));
}

// ---- JPEG: the first frame header (SOFn), walking the segments that come before it.

bool is_frame_header(std::uint8_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

std::optional<ImageSize> jpeg_size(Source& source) {
  std::uint64_t pos = 2;  // after SOI
  while (pos < kMaxHeaderScan) {
    const auto marker = take<2>(source, pos);
    if (!marker || (*marker)[0] != 0xFF) return std::nullopt;
    const std::uint8_t code = (*marker)[1];
    if (code == 0xFF) {  // a fill byte before the marker
      pos += 1;
      continue;
    }
    if (code == 0x01 || code == 0xD8 || (code >= 0xD0 && code <= 0xD7)) {  // no length
      pos += 2;
      continue;
    }
    if (code == 0xD9 || code == 0xDA) return std::nullopt;  // end or scan before any frame
    const auto length = take<2>(source, pos + 2);
    if (!length) return std::nullopt;
    const std::uint16_t segment_length = be16(length->data());
    if (segment_length < 2) return std::nullopt;
    if (is_frame_header(code)) {
      if (segment_length < 7) return std::nullopt;
      const auto frame = take<5>(source, pos + 4);  // precision, height, width
      if (!frame) return std::nullopt;
      return sized(be16(frame->data() + 3), be16(frame->data() + 1));
    }
    pos += 2 + std::uint64_t{segment_length};
  }
  return std::nullopt;
}

// ---- GIF: the logical screen size.

std::optional<ImageSize> gif_size(Source& source) {
  const auto header = take<10>(source, 0);
  if (!header) return std::nullopt;
  return sized(le16(header->data() + 6), le16(header->data() + 8));
}

// ---- BMP: the DIB header; OS/2 1.x headers hold 16-bit sizes, the others signed 32-bit ones
// (a negative height marks a top-down bitmap).

std::optional<ImageSize> bmp_size(Source& source) {
  const auto header = take<26>(source, 0);
  if (!header) return std::nullopt;
  const std::uint32_t dib_size = le32(header->data() + 14);
  if (dib_size == 12) return sized(le16(header->data() + 18), le16(header->data() + 20));
  if (dib_size < 16) return std::nullopt;
  const auto width = static_cast<std::int32_t>(le32(header->data() + 18));
  const auto height = static_cast<std::int32_t>(le32(header->data() + 22));
  if (width <= 0) return std::nullopt;
  const std::int64_t rows = height < 0 ? -static_cast<std::int64_t>(height) : height;
  return sized(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(rows));
}

// ---- TIFF: ImageWidth and ImageLength of the first image file directory.

constexpr std::uint32_t kMaxTiffEntries = 4096;

std::optional<ImageSize> tiff_size(Source& source) {
  const auto header = take<16>(source, 0);
  if (!header) return std::nullopt;
  const bool little = (*header)[0] == 'I';
  const bool big_tiff = (little ? le16(header->data() + 2) : be16(header->data() + 2)) == 43;
  const auto u16 = [little](const std::uint8_t* p) { return little ? le16(p) : be16(p); };
  const auto u32 = [little](const std::uint8_t* p) { return little ? le32(p) : be32(p); };
  const auto u64 = [little](const std::uint8_t* p) { return little ? le64(p) : be64(p); };

  std::uint64_t directory = 0;
  std::uint64_t count = 0;
  std::uint64_t entry_size = 12;
  if (big_tiff) {
    if (u16(header->data() + 4) != 8) return std::nullopt;
    directory = u64(header->data() + 8);
    const auto n = take<8>(source, directory);
    if (!n) return std::nullopt;
    count = u64(n->data());
    directory += 8;
    entry_size = 20;
  } else {
    directory = u32(header->data() + 4);
    const auto n = take<2>(source, directory);
    if (!n) return std::nullopt;
    count = u16(n->data());
    directory += 2;
  }

  std::optional<std::uint64_t> width;
  std::optional<std::uint64_t> height;
  count = std::min<std::uint64_t>(count, kMaxTiffEntries);
  for (std::uint64_t i = 0; i < count && !(width && height); ++i) {
    std::array<std::uint8_t, 20> bytes{};
    if (!source.read(directory + i * entry_size,
                     std::span<std::uint8_t>(bytes.data(), static_cast<std::size_t>(entry_size)))) {
      return std::nullopt;
    }
    const std::uint16_t tag = u16(bytes.data());
    if (tag != 256 && tag != 257) continue;
    const std::uint16_t type = u16(bytes.data() + 2);
    const std::uint8_t* value = bytes.data() + (big_tiff ? 12 : 8);
    std::uint64_t v = 0;
    if (type == 3) {
      v = u16(value);
    } else if (type == 4) {
      v = u32(value);
    } else if (type == 16 && big_tiff) {
      v = u64(value);
    } else {
      return std::nullopt;
    }
    (tag == 256 ? width : height) = v;
  }
  if (!width || !height) return std::nullopt;
  return sized(*width, *height);
}

// ---- WebP: the first chunk: lossy (VP8 frame header), lossless (VP8L) or extended (VP8X canvas).

std::optional<ImageSize> webp_size(Source& source) {
  const auto header = take<30>(source, 0);
  if (!header) return std::nullopt;
  const std::uint8_t* p = header->data();
  if (tag_is(p + 12, "VP8 ")) {
    if (p[23] != 0x9D || p[24] != 0x01 || p[25] != 0x2A) return std::nullopt;
    return sized(le16(p + 26) & 0x3FFF, le16(p + 28) & 0x3FFF);
  }
  if (tag_is(p + 12, "VP8L")) {
    if (p[20] != 0x2F) return std::nullopt;
    const std::uint32_t bits = le32(p + 21);
    return sized((bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1);
  }
  if (tag_is(p + 12, "VP8X")) return sized(le24(p + 24) + 1, le24(p + 27) + 1);
  return std::nullopt;
}

// ---- HEIF and AVIF: the image spatial extent ("ispe") associated with the primary item, with a
// quarter or three-quarter turn ("irot") swapping the sides. Boxes are walked forward; contents
// not needed are skipped by their size.

constexpr int kMaxTopLevelBoxes = 64;
constexpr int kMaxChildBoxes = 1024;
constexpr std::uint32_t kMaxAssociations = 1 << 16;

struct Box {
  std::uint64_t start = 0;
  std::uint64_t body = 0;  // first byte after the box header
  std::uint64_t end = 0;
  std::array<std::uint8_t, 4> type{};

  bool is(std::string_view tag) const { return tag_is(type.data(), tag); }
};

// The box at `pos` that must end by `limit`; a size of 0 means "to the limit".
std::optional<Box> read_box(Source& source, std::uint64_t pos, std::uint64_t limit) {
  const auto header = take<8>(source, pos);
  if (!header) return std::nullopt;
  Box box;
  box.start = pos;
  std::copy_n(header->begin() + 4, 4, box.type.begin());
  std::uint64_t size = be32(header->data());
  box.body = pos + 8;
  if (size == 1) {
    const auto large = take<8>(source, pos + 8);
    if (!large) return std::nullopt;
    size = be64(large->data());
    box.body = pos + 16;
  } else if (size == 0) {
    size = limit - pos;
  }
  if (size < box.body - pos || size > limit - pos) return std::nullopt;
  box.end = pos + size;
  return box;
}

struct ItemProperty {
  std::optional<ImageSize> extent;
  std::uint8_t rotation = 0;  // quarter turns
  bool is_rotation = false;
};

std::optional<ImageSize> heif_size(Source& source) {
  constexpr std::uint64_t kUnbounded = std::numeric_limits<std::uint64_t>::max() / 2;
  std::optional<Box> meta;
  std::uint64_t pos = 0;
  for (int i = 0; i < kMaxTopLevelBoxes && pos < kMaxHeaderScan && !meta; ++i) {
    const auto box = read_box(source, pos, kUnbounded);
    if (!box) return std::nullopt;
    if (box->is("meta")) meta = box;
    pos = box->end;
  }
  if (!meta) return std::nullopt;

  std::optional<std::uint32_t> primary;
  std::optional<Box> ipco;
  std::optional<Box> ipma;
  pos = meta->body + 4;  // version and flags
  for (int i = 0; i < kMaxChildBoxes && pos < meta->end; ++i) {
    const auto box = read_box(source, pos, meta->end);
    if (!box) return std::nullopt;
    if (box->is("pitm")) {
      // Version 0 holds a 16-bit item id, later versions a 32-bit one.
      const auto version = take<1>(source, box->body);
      const std::uint64_t id_size = version && (*version)[0] == 0 ? 2 : 4;
      std::array<std::uint8_t, 4> id{};
      if (version && box->end - box->body >= 4 + id_size &&
          source.read(box->body + 4, std::span<std::uint8_t>(id.data(), id_size))) {
        primary = id_size == 2 ? be16(id.data()) : be32(id.data());
      }
    } else if (box->is("iprp")) {
      std::uint64_t child = box->body;
      for (int j = 0; j < kMaxChildBoxes && child < box->end; ++j) {
        const auto inner = read_box(source, child, box->end);
        if (!inner) return std::nullopt;
        if (inner->is("ipco") && !ipco) ipco = inner;
        if (inner->is("ipma") && !ipma) ipma = inner;
        child = inner->end;
      }
    }
    pos = box->end;
  }
  if (!ipco) return std::nullopt;

  std::vector<ItemProperty> properties;  // property index - 1
  pos = ipco->body;
  for (int i = 0; i < kMaxChildBoxes && pos < ipco->end; ++i) {
    const auto box = read_box(source, pos, ipco->end);
    if (!box) return std::nullopt;
    ItemProperty property;
    if (box->is("ispe") && box->end - box->body >= 12) {
      const auto bytes = take<12>(source, box->body);
      if (!bytes) return std::nullopt;
      property.extent = sized(be32(bytes->data() + 4), be32(bytes->data() + 8));
    } else if (box->is("irot") && box->end - box->body >= 1) {
      const auto bytes = take<1>(source, box->body);
      if (!bytes) return std::nullopt;
      property.is_rotation = true;
      property.rotation = (*bytes)[0] & 3;
    }
    properties.push_back(property);
    pos = box->end;
  }

  // The properties of the primary item, by the associations of the first "ipma" box.
  std::optional<ImageSize> extent;
  std::uint8_t rotation = 0;
  if (primary && ipma && ipma->end - ipma->body >= 8) {
    const auto head = take<8>(source, ipma->body);
    if (!head) return std::nullopt;
    const std::uint8_t version = (*head)[0];
    const bool wide_index = ((*head)[3] & 1) != 0;
    const std::uint32_t entries = std::min(be32(head->data() + 4), kMaxAssociations);
    pos = ipma->body + 8;
    for (std::uint32_t e = 0; e < entries && pos < ipma->end; ++e) {
      std::uint32_t item = 0;
      if (version < 1) {
        const auto id = take<2>(source, pos);
        if (!id) return std::nullopt;
        item = be16(id->data());
        pos += 2;
      } else {
        const auto id = take<4>(source, pos);
        if (!id) return std::nullopt;
        item = be32(id->data());
        pos += 4;
      }
      const auto count = take<1>(source, pos);
      if (!count) return std::nullopt;
      pos += 1;
      const std::uint64_t width = wide_index ? 2 : 1;
      if (item != *primary) {
        pos += width * (*count)[0];
        continue;
      }
      for (std::uint8_t a = 0; a < (*count)[0]; ++a) {
        std::uint32_t index = 0;
        if (wide_index) {
          const auto v = take<2>(source, pos);
          if (!v) return std::nullopt;
          index = be16(v->data()) & 0x7FFF;
        } else {
          const auto v = take<1>(source, pos);
          if (!v) return std::nullopt;
          index = (*v)[0] & 0x7F;
        }
        pos += width;
        if (index == 0 || index > properties.size()) continue;
        const ItemProperty& property = properties[index - 1];
        if (property.extent && !extent) extent = property.extent;
        if (property.is_rotation) rotation = property.rotation;
      }
      break;
    }
  }
  if (!extent) {
    // No usable association: the largest extent stands for the image (tiles are smaller).
    for (const ItemProperty& property : properties) {
      if (!property.extent) continue;
      const auto area = [](ImageSize s) { return std::uint64_t{s.width} * s.height; };
      if (!extent || area(*property.extent) > area(*extent)) extent = property.extent;
    }
  }
  if (!extent) return std::nullopt;
  if (rotation % 2 == 1) std::swap(extent->width, extent->height);
  return extent;
}

// ---- ICO and CUR: the largest image of the directory (a side of 0 stands for 256).

std::optional<ImageSize> ico_size(Source& source) {
  const auto header = take<6>(source, 0);
  if (!header) return std::nullopt;
  const std::uint16_t count = le16(header->data() + 4);
  std::optional<ImageSize> best;
  for (std::uint16_t i = 0; i < count; ++i) {
    const auto entry = take<4>(source, 6 + 16 * std::uint64_t{i});
    if (!entry) return std::nullopt;
    const ImageSize size{(*entry)[0] == 0 ? 256U : (*entry)[0],
                         (*entry)[1] == 0 ? 256U : (*entry)[1]};
    if (!best ||
        std::uint64_t{size.width} * size.height > std::uint64_t{best->width} * best->height) {
      best = size;
    }
  }
  return best;
}

// ---- Photoshop and QOI: fixed headers.

std::optional<ImageSize> psd_size(Source& source) {
  const auto header = take<22>(source, 0);
  if (!header) return std::nullopt;
  return sized(be32(header->data() + 18), be32(header->data() + 14));
}

std::optional<ImageSize> qoi_size(Source& source) {
  const auto header = take<12>(source, 0);
  if (!header) return std::nullopt;
  return sized(be32(header->data() + 4), be32(header->data() + 8));
}

bool is_heif_brand(const std::uint8_t* brand) {
  constexpr std::string_view kBrands[] = {"heic", "heix", "hevc", "hevx", "heim", "heis", "hevm",
                                          "hevs", "mif1", "msf1", "mif2", "avif", "avis", "avio"};
  return std::ranges::any_of(kBrands, [&](std::string_view b) { return tag_is(brand, b); });
}

std::optional<ImageSize> size_of(Source& source, std::optional<ImageFormat> format) {
  if (!format) return std::nullopt;
  switch (*format) {
    case ImageFormat::kPng:
      return png_size(source);
    case ImageFormat::kJpeg:
      return jpeg_size(source);
    case ImageFormat::kGif:
      return gif_size(source);
    case ImageFormat::kBmp:
      return bmp_size(source);
    case ImageFormat::kTiff:
      return tiff_size(source);
    case ImageFormat::kWebp:
      return webp_size(source);
    case ImageFormat::kHeif:
      return heif_size(source);
    case ImageFormat::kIco:
      return ico_size(source);
    case ImageFormat::kPsd:
      return psd_size(source);
    case ImageFormat::kQoi:
      return qoi_size(source);
  }
  return std::nullopt;
}

}  // namespace

std::string_view image_format_name(ImageFormat format) {
  switch (format) {
    case ImageFormat::kPng:
      return "png";
    case ImageFormat::kJpeg:
      return "jpeg";
    case ImageFormat::kGif:
      return "gif";
    case ImageFormat::kBmp:
      return "bmp";
    case ImageFormat::kTiff:
      return "tiff";
    case ImageFormat::kWebp:
      return "webp";
    case ImageFormat::kHeif:
      return "heif";
    case ImageFormat::kIco:
      return "ico";
    case ImageFormat::kPsd:
      return "psd";
    case ImageFormat::kQoi:
      return "qoi";
  }
  return "";
}

std::optional<ImageFormat> image_format(base::ByteView head) {
  if (head.size() > kImageSignatureLength) head = head.first(kImageSignatureLength);
  const auto starts = [&](std::initializer_list<std::uint8_t> bytes) {
    return head.size() >= bytes.size() && std::equal(bytes.begin(), bytes.end(), head.begin());
  };
  const std::uint8_t* p = head.data();
  if (starts({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'})) return ImageFormat::kPng;
  if (starts({0xFF, 0xD8, 0xFF})) return ImageFormat::kJpeg;
  if (starts({'G', 'I', 'F', '8', '7', 'a'}) || starts({'G', 'I', 'F', '8', '9', 'a'})) {
    return ImageFormat::kGif;
  }
  if (starts({'I', 'I', 0x2A, 0}) || starts({'M', 'M', 0, 0x2A}) || starts({'I', 'I', 0x2B, 0}) ||
      starts({'M', 'M', 0, 0x2B})) {
    return ImageFormat::kTiff;
  }
  if (head.size() >= 12 && tag_is(p, "RIFF") && tag_is(p + 8, "WEBP")) return ImageFormat::kWebp;
  if (head.size() >= 12 && tag_is(p + 4, "ftyp") && is_heif_brand(p + 8)) {
    return ImageFormat::kHeif;
  }
  if (starts({'8', 'B', 'P', 'S'})) return ImageFormat::kPsd;
  if (starts({'q', 'o', 'i', 'f'})) return ImageFormat::kQoi;
  // Icons and cursors: reserved 0, type 1 or 2, at least one image, the first entry's reserved
  // byte 0.
  if (head.size() >= 10 && p[0] == 0 && p[1] == 0 && (p[2] == 1 || p[2] == 2) && p[3] == 0 &&
      le16(p + 4) != 0 && p[9] == 0) {
    return ImageFormat::kIco;
  }
  if (starts({'B', 'M'})) return ImageFormat::kBmp;
  return std::nullopt;
}

std::optional<ImageSize> image_size(base::ByteView bytes) {
  MemorySource source(bytes);
  return size_of(source, image_format(bytes));
}

std::optional<ImageSize> image_size_of_file(const std::filesystem::path& path) {
  const base::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return std::nullopt;
  FileSource source(fd.get());
  std::array<std::uint8_t, kImageSignatureLength> head{};
  std::size_t got = 0;
  // A file shorter than the signature length can still be recognised (a bare GIF header).
  for (; got < head.size(); ++got) {
    if (!source.read(got, std::span<std::uint8_t>(head.data() + got, 1))) break;
  }
  return size_of(source, image_format(base::ByteView(head.data(), got)));
}

}  // namespace vantorel::platform
