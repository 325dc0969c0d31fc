#include "components/pasteboard/uniform_type_identifiers.h"

#include <algorithm>
#include <system_error>

namespace vantorel::pasteboard::uniform_type_identifiers {
namespace {

using TextList = std::optional<std::span<const std::string_view>>;

bool same_texts(const TextList& a, const TextList& b) noexcept {
  if (a.has_value() != b.has_value()) return false;
  return !a || std::ranges::equal(*a, *b);
}

}  // namespace

bool operator==(const UTTagSpecification& a, const UTTagSpecification& b) noexcept {
  return same_texts(a.filename_extensions, b.filename_extensions) &&
         same_texts(a.mime_types, b.mime_types);
}

bool operator==(const UTType& a, const UTType& b) noexcept {
  return a.identifier == b.identifier && same_texts(a.conforms_to, b.conforms_to) &&
         a.tags == b.tags && a.description == b.description;
}

const UTType* UTType::from_identifier(std::string_view identifier) noexcept {
  return find_with_lowercase_retry(identifier, [](std::string_view key) -> const UTType* {
    if (const auto* row = EXPORTED_TYPES.find(key)) return *row;
    if (const auto* row = IMPORTED_TYPES.find(key)) return *row;
    return nullptr;
  });
}

const UTType* UTType::from_filename_extension(std::string_view extension) noexcept {
  using RowList = std::span<const UTType* const>;
  const RowList* rows =
      find_with_lowercase_retry(extension, [](std::string_view key) -> const RowList* {
        if (const auto* found = EXPORTED_FILENAME_EXTENSION_MAP.find(key)) return found;
        return IMPORTED_FILENAME_EXTENSION_MAP.find(key);
      });
  return rows == nullptr || rows->empty() ? nullptr : rows->front();
}

const UTType* UTType::from_path(const std::filesystem::path& path) noexcept {
  std::error_code error;
  const auto status = std::filesystem::symlink_status(path, error);
  if (!error) {
    if (std::filesystem::is_symlink(status)) return from_identifier("public.symlink");
    if (std::filesystem::is_directory(status)) return from_identifier("public.directory");
  }
  // Every key of the extension maps is valid UTF-8, so an extension that is not can never
  // match; no lossy conversion is needed to answer it.
  const auto extension = path_filename_extension(path);
  return extension ? from_filename_extension(*extension) : nullptr;
}

bool UTType::is_conforms(const UTType& type, const UTType& other) noexcept {
  if (&type == &other || type == other) return true;
  const auto* ancestors = SUPER_TYPES_MAP.find(type.identifier);
  if (ancestors == nullptr) return false;
  return std::ranges::any_of(
      *ancestors, [&](const UTType* ancestor) { return ancestor == &other || *ancestor == other; });
}

std::optional<std::string_view> path_filename_extension(
    const std::filesystem::path& path) noexcept {
  std::string_view text = path.native();
  std::string_view name;
  while (true) {
    while (!text.empty() && text.back() == '/') text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    const auto slash = text.rfind('/');
    name = slash == std::string_view::npos ? text : text.substr(slash + 1);
    if (name != ".") break;
    text.remove_suffix(1);
  }
  if (name == "..") return std::nullopt;
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

}  // namespace vantorel::pasteboard::uniform_type_identifiers
