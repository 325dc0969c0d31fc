#pragma once

// The pixel size of an image, read from its header alone: the format is told by the signature in
// the first bytes and only as much of the header as that format needs is read; nothing is
// decoded. Recognised: PNG (with Apple's CgBI variant), JPEG, GIF, BMP, TIFF (and BigTIFF), WebP
// (lossy, lossless and extended), HEIF and AVIF, ICO and CUR, Photoshop PSD and QOI.
//
// Every reader is bounded: a hostile header can neither make it loop nor make it read more than a
// fixed amount (JPEG segments are walked only through the first kMaxHeaderScan bytes, HEIF boxes
// and TIFF directories through a limited number of entries). Pure functions; thread-safe.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "components/base/bytes.h"

namespace vantorel::platform {

enum class ImageFormat : std::uint8_t {
  kPng,
  kJpeg,
  kGif,
  kBmp,
  kTiff,
  kWebp,
  kHeif,  // HEIF and AVIF: ISO base media files with an image brand
  kIco,   // icons and cursors
  kPsd,
  kQoi,
};

// "png", "jpeg", "gif", "bmp", "tiff", "webp", "heif", "ico", "psd", "qoi".
std::string_view image_format_name(ImageFormat format);

struct ImageSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  friend bool operator==(const ImageSize&, const ImageSize&) = default;
};

// How many bytes the format test looks at.
inline constexpr std::size_t kImageSignatureLength = 12;
// How far into a file a reader walks looking for the size (JPEG segments, HEIF boxes).
inline constexpr std::uint64_t kMaxHeaderScan = 16 * 1024 * 1024;

// The format whose signature `head` starts with (only its first kImageSignatureLength bytes are
// looked at); nullopt when none matches.
std::optional<ImageFormat> image_format(base::ByteView head);

// The width and height of the image held in `bytes`. nullopt when the format is not recognised,
// the header is cut short or malformed, or it gives a zero width or height.
std::optional<ImageSize> image_size(base::ByteView bytes);

// The same for the file at `path`, opened read-only and read through an 8192-byte buffer. nullopt
// also when the file cannot be opened or read. Blocks on the disk.
std::optional<ImageSize> image_size_of_file(const std::filesystem::path& path);

}  // namespace vantorel::platform
