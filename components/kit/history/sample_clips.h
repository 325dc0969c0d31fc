#pragma once

// The clips the history is seeded with: the onboarding samples the clip manager stores on first
// run (a greeting text in the user's language and a picture), and plain-text clips made from a
// text. Each call builds a new clip; nothing is stored. Stateless; thread-safe.

#include <cstddef>
#include <string_view>

#include "components/base/bytes.h"
#include "components/clip/clip.h"

namespace vantorel::kit::history {

// The size of the sample picture in bytes (a 256 x 256 PNG).
inline constexpr std::size_t kSampleImageBytes = 13'100;
inline constexpr std::uint32_t kSampleImageSide = 256;

// A clip of one item with one in-memory "public.utf8-plain-text" entry holding `text` as it is,
// read now, and an empty source.
clip::Clip create_clip_from_text(std::string_view text);

// The greeting in Chinese when `locale`, lower-cased, has at least two characters and begins
// with "zh", else in English; the source application is `app`.
clip::Clip sample_text_clip(clip::ClipApp app, std::string_view locale);

// One item with one in-memory "public.png" entry holding the sample picture; the source
// application is `app`, the other source fields are empty.
clip::Clip sample_image_clip(clip::ClipApp app);

// The sample picture: a 256 x 256 two-colour PNG of exactly kSampleImageBytes bytes.
base::ByteView sample_image_png();

}  // namespace vantorel::kit::history
