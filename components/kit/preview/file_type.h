#pragma once

// What kind of thing a clip entry is, for display: its type identifier, extension, file-type
// family and colour, whether a preview beats an icon, and how to show it when it is text. Paths
// are looked at as texts only; nothing here touches the file system. Stateless and thread-safe.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "components/clip/clip_data.h"
#include "components/foundation/types/clip_color.h"
#include "components/kit/colorful/uti_family.h"
#include "components/pasteboard/uniform_type_identifiers.h"

namespace vantorel::kit::preview {

using UTType = pasteboard::uniform_type_identifiers::UTType;
using colorful::UTTypeFamily;

// How to show text content.
enum class TextKind : std::uint8_t { kPlain = 0, kMarkdown = 1, kCode = 2 };

std::string_view text_kind_name(TextKind kind);  // "plain", "markdown", "code"

struct ClipFileTypeInfo {
  UTTypeFamily family = UTTypeFamily::kOther;
  std::optional<std::string> file_ext;  // lower case
  foundation::types::ClipColor color;
  bool prefers_preview = false;
  std::optional<std::string> uti;
  std::optional<TextKind> text_kind;  // none for non-text and formatted text

  friend bool operator==(const ClipFileTypeInfo&, const ClipFileTypeInfo&) = default;
};

// True when both identifiers are in the type table and the first conforms to the second.
bool uti_conforms_to(std::string_view type, std::string_view other);

ClipFileTypeInfo get_clip_data_type_info(const clip::ClipData& data);
ClipFileTypeInfo get_clip_file_type_info(const clip::ClipFile& file);

// The type, unless it is absent or one of the generic types that say nothing about the content
// ("public.url", "public.data", "public.item", "public.content", "public.file-url").
const UTType* specific(const UTType* type);

// The answer for a type (may be absent) and a file extension (may be absent).
ClipFileTypeInfo type_info(const UTType* type, std::optional<std::string_view> extension);

// The extension of a file name: the text after its last '.', when that '.' is neither the first
// nor the last character ("photo.JPG" has "JPG", ".profile" and "notes." have none).
std::optional<std::string_view> file_name_extension(std::string_view file_name);

}  // namespace vantorel::kit::preview
