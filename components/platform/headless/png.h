#pragma once

// The little PNG handling the headless services need: telling whether bytes are a PNG image
// (and how large) and drawing a plain square icon. Pure functions; thread-safe.

#include <cstdint>
#include <optional>

#include "components/base/bytes.h"
#include "components/platform/geometry.h"

namespace vantorel::platform::headless {

// The width and height of a PNG image; nullopt when the bytes do not start with a PNG signature
// and a well-formed header chunk of non-zero size.
std::optional<PhysicalSize> png_dimensions(base::ByteView bytes);

// A `width` x `height` PNG (8-bit RGBA) filled with one colour, given as 0xRRGGBBAA. Sizes are
// limited to 4096 on each side; nullopt beyond that or for a zero size.
std::optional<base::Bytes> solid_png(std::uint32_t width, std::uint32_t height, std::uint32_t rgba);

}  // namespace vantorel::platform::headless
