#pragma once

// The preview of a clip: what clip lists and preview panes show without opening the clip's data
// again. Built from a clip's content when needed (ClipPreviewItem::from_content) and never
// stored; its JSON form (clip_preview_json.h) exists only between the core and the front end,
// which hands it back with the commands that then work on the clip data the preview carries.
// Plain value types that own everything they hold; copies are deep and independent.
// Thread-compatible; from_content may run on many threads at once.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "components/clip/clip.h"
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

  // The record of an image entry, which it keeps as `data`: the size from the image header (in
  // memory, or in the stored file at the asset's actual path) and the data's length or file size.
  // Width, height and bytes_total are all 0 when the format is not recognised, the header is cut
  // short, or the file is missing or unreadable. Never decodes the image; may block on the disk.
  static ClipImagePreviewItem from_data(clip::ClipData data);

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

  // The previews of a clip's content, which it uses up (entries move into the previews). One
  // file entry gives its image, video or files preview; several give one files preview; without
  // files, each data entry gives at most one preview, images first, then videos, UTF-8 text and
  // other text. Never fails: an entry that gives nothing is left out, and the list may be empty.
  // Reads heads of texts, whole texts for their counts (through text_stats_cache()) and image
  // headers, so it may block on the disk.
  static std::vector<ClipPreviewItem> from_content(clip::ClipContent content);

  // The file extensions the preview stands for: an image or video preview's type's preferred
  // extension and, for data on disk, the text after the last '.' of its reference path; a files
  // preview's text after the last '.' of each reference path (the whole path when it has no '.').
  // Letter case is kept. nullopt when there are none, and for every other kind.
  std::optional<std::vector<std::string>> file_extensions() const;

  friend bool operator==(const ClipPreviewItem&, const ClipPreviewItem&) = default;
};

}  // namespace vantorel::kit::preview
