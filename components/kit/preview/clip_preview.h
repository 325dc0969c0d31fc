#pragma once

// The preview of a clip: what clip lists and preview panes show without opening the clip's data
// again. Built from a clip's content when needed and never stored; its JSON form
// (clip_preview_json.h) exists only between the core and the front end, which hands it back with
// the commands that then work on the clip data the preview carries. Plain value types that own
// everything they hold; copies are deep and independent. Thread-compatible.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "components/clip/clip_data.h"
#include "components/foundation/types/clip_color.h"
#include "components/foundation/types/clip_url.h"

namespace vantorel::kit::preview {

using foundation::types::ClipColor;
using ClipUrl = foundation::types::ClipUrl<clip::ClipData>;

enum class TextSegmentType : std::uint8_t {
  Captcha,  // a verification code
  Url,
};

// A recognised piece of a plain text. It carries no position: the front end finds it by its text.
struct TextSegment {
  TextSegmentType type = TextSegmentType::Captcha;
  std::string value;        // the code as found, or the text form of the matched URL
  std::string description;  // what to display: the code, or the URL shortened in the middle

  friend bool operator==(const TextSegment&, const TextSegment&) = default;
};

// Formatted text: the head of the entry read as text.
struct ClipTextPreviewItem {
  clip::ClipData data;
  std::string value;
  std::uint64_t bytes_read = 0;  // how many bytes of `data` the head came from
  std::uint64_t bytes_total = 0;

  friend bool operator==(const ClipTextPreviewItem&, const ClipTextPreviewItem&) = default;
};

struct ClipPlainTextPreviewItem {
  clip::ClipData data;
  std::string value;                  // the head of the text
  std::vector<TextSegment> segments;  // codes first, then URLs, each in the order found
  std::uint64_t bytes_read = 0;
  std::uint64_t bytes_total = 0;
  std::uint64_t lines = 0;      // of the whole text
  std::uint64_t graphemes = 0;  // of the whole text, line breaks not counted

  friend bool operator==(const ClipPlainTextPreviewItem&,
                         const ClipPlainTextPreviewItem&) = default;
};

// Text in a known programming language.
struct ClipCodePreviewItem {
  clip::ClipData data;
  std::string value;
  std::string language;  // the language's display name
  std::optional<ClipColor> language_color;
  std::uint64_t bytes_read = 0;
  std::uint64_t bytes_total = 0;
  std::uint64_t lines = 0;
  std::uint64_t graphemes = 0;

  friend bool operator==(const ClipCodePreviewItem&, const ClipCodePreviewItem&) = default;
};

struct ClipImagePreviewItem {
  clip::ClipData data;
  std::uint64_t bytes_total = 0;
  std::uint32_t width = 0;  // pixels, from the image header
  std::uint32_t height = 0;

  friend bool operator==(const ClipImagePreviewItem&, const ClipImagePreviewItem&) = default;
};

// One preview of a clip; every kind carries its payload in `inner`.
struct ClipPreviewItem {
  struct RichText {
    ClipTextPreviewItem inner;
    friend bool operator==(const RichText&, const RichText&) = default;
  };
  struct PlainText {
    ClipPlainTextPreviewItem inner;
    friend bool operator==(const PlainText&, const PlainText&) = default;
  };
  struct Image {
    ClipImagePreviewItem inner;
    friend bool operator==(const Image&, const Image&) = default;
  };
  struct Video {
    clip::ClipData inner;  // the video entry itself
    friend bool operator==(const Video&, const Video&) = default;
  };
  struct Files {
    std::vector<clip::ClipFile> inner;
    friend bool operator==(const Files&, const Files&) = default;
  };
  struct Color {
    ClipColor inner;
    friend bool operator==(const Color&, const Color&) = default;
  };
  struct Url {
    ClipUrl inner;
    friend bool operator==(const Url&, const Url&) = default;
  };
  struct Code {
    ClipCodePreviewItem inner;
    friend bool operator==(const Code&, const Code&) = default;
  };

  std::variant<RichText, PlainText, Image, Video, Files, Color, Url, Code> value;

  friend bool operator==(const ClipPreviewItem&, const ClipPreviewItem&) = default;
};

}  // namespace vantorel::kit::preview
