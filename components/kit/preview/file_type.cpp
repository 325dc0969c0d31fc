#include "components/kit/preview/file_type.h"

#include <algorithm>
#include <initializer_list>
#include <string>

#include "components/base/text/case.h"

namespace vantorel::kit::preview {

namespace {

bool conforms_to(const UTType* type, std::string_view identifier) {
  if (type == nullptr) return false;
  const UTType* other = UTType::from_identifier(identifier);
  return other != nullptr && UTType::is_conforms(*type, *other);
}

bool conforms_to_any(const UTType* type, std::initializer_list<std::string_view> identifiers) {
  return std::ranges::any_of(
      identifiers, [&](std::string_view identifier) { return conforms_to(type, identifier); });
}

bool is_formatted_text(const UTType* type) {
  return conforms_to_any(type, {"public.rtf", "com.apple.rtfd", "com.apple.flat-rtfd"});
}

bool prefers_preview(const UTType* type, UTTypeFamily family) {
  if (type == nullptr) return false;
  if (conforms_to_any(type, {"public.rtf", "com.apple.rtfd", "com.apple.flat-rtfd", "public.html",
                             "public.xhtml"})) {
    return true;
  }
  switch (family) {
    case UTTypeFamily::kSpreadsheet:
    case UTTypeFamily::kPresentation:
    case UTTypeFamily::kPdf:
    case UTTypeFamily::kImage:
    case UTTypeFamily::kVideo:
    case UTTypeFamily::kModel:
      return true;
    case UTTypeFamily::kDocument:
      // Plain text reads fine in the list itself.
      return !conforms_to(type, "public.text");
    default:
      return false;
  }
}

std::optional<TextKind> text_kind(const UTType* type, UTTypeFamily family) {
  if (!conforms_to(type, "public.text") || is_formatted_text(type)) return std::nullopt;
  if (conforms_to(type, "net.daringfireball.markdown")) return TextKind::kMarkdown;
  switch (family) {
    case UTTypeFamily::kCode:
    case UTTypeFamily::kData:
      return TextKind::kCode;
    case UTTypeFamily::kDocument:
      return conforms_to(type, "public.xml") ? TextKind::kCode : TextKind::kPlain;
    default:
      return std::nullopt;
  }
}

std::optional<std::string_view> path_extension(const clip::OsPath& path) {
  const auto name = path.file_name();
  if (!name) return std::nullopt;
  return file_name_extension(*name);
}

const UTType* type_of_extension(std::optional<std::string_view> extension) {
  return extension ? UTType::from_filename_extension(*extension) : nullptr;
}

}  // namespace

std::string_view text_kind_name(TextKind kind) {
  switch (kind) {
    case TextKind::kPlain:
      return "plain";
    case TextKind::kMarkdown:
      return "markdown";
    case TextKind::kCode:
      return "code";
  }
  return "plain";
}

bool uti_conforms_to(std::string_view type, std::string_view other) {
  return conforms_to(UTType::from_identifier(type), other);
}

std::optional<std::string_view> file_name_extension(std::string_view file_name) {
  const auto dot = file_name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == file_name.size()) {
    return std::nullopt;
  }
  return file_name.substr(dot + 1);
}

const UTType* specific(const UTType* type) {
  if (type == nullptr) return nullptr;
  constexpr std::string_view kGeneric[] = {"public.url", "public.data", "public.item",
                                           "public.content", "public.file-url"};
  return std::ranges::find(kGeneric, type->identifier) == std::end(kGeneric) ? type : nullptr;
}

ClipFileTypeInfo type_info(const UTType* type, std::optional<std::string_view> extension) {
  ClipFileTypeInfo info;
  info.family = type != nullptr ? colorful::family_of(*type) : UTTypeFamily::kOther;
  const auto& scheme = colorful::default_uti_color_scheme();
  const colorful::Rgb rgb = type != nullptr ? scheme.color(*type) : scheme.default_color();
  info.color = foundation::types::ClipColor::from_rgb(rgb.display(), rgb.r, rgb.g, rgb.b);
  if (extension) info.file_ext = base::text::to_lower_full(*extension);
  if (type != nullptr) info.uti = std::string(type->identifier);
  info.prefers_preview = prefers_preview(type, info.family);
  info.text_kind = text_kind(type, info.family);
  return info;
}

ClipFileTypeInfo get_clip_data_type_info(const clip::ClipData& data) {
  const UTType* described = UTType::from_identifier(data.descriptor.type);
  std::optional<std::string_view> extension;
  if (const clip::ClipFileAsset* asset = data.storage.on_disk()) {
    extension = path_extension(asset->reference.path);
  }
  if (const UTType* type = specific(described)) {
    if (!extension && type->tags && type->tags->filename_extensions &&
        !type->tags->filename_extensions->empty()) {
      extension = type->tags->filename_extensions->front();
    }
    return type_info(type, extension);
  }
  return type_info(type_of_extension(extension), extension);
}

ClipFileTypeInfo get_clip_file_type_info(const clip::ClipFile& file) {
  const UTType* described = UTType::from_identifier(file.descriptor.type);
  const clip::ClipFileRef& reference = file.asset.reference;
  const bool folder_like = reference.type == clip::ClipFileType::kDirectory ||
                           conforms_to(described, "public.directory");
  const auto extension = path_extension(reference.path);
  const UTType* by_extension = type_of_extension(extension);
  if (!folder_like) {
    const UTType* type = specific(described);
    return type_info(type != nullptr ? type : by_extension, extension);
  }
  // A folder is shown as a folder whatever its name, unless it is a bundle; a bundle keeps its
  // extension only when the extension itself names a package type.
  if (conforms_to(by_extension, "com.apple.package")) return type_info(by_extension, extension);
  if (conforms_to(described, "com.apple.package")) return type_info(described, std::nullopt);
  return type_info(UTType::from_identifier("public.folder"), std::nullopt);
}

}  // namespace vantorel::kit::preview
