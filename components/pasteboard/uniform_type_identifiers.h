#pragma once

// The static Uniform Type Identifier table. Every question about a data type ("what is
// public.png?", "which type has the extension .md?", "does public.utf8-plain-text conform to
// public.text?") is answered from rows compiled into the program, never from the operating
// system, so every machine gives the same answers.

#include <filesystem>
#include <optional>
#include <ostream>
#include <span>
#include <string_view>

#include <fmt/format.h>

#include "components/pasteboard/static_string_map.h"

namespace vantorel::pasteboard::uniform_type_identifiers {

// The tag specification of a type row: its filename extensions (without the dot, as declared;
// a few hold capitals, such as "savedSearch") and its MIME types. Either list may be absent.
struct UTTagSpecification {
  std::optional<std::span<const std::string_view>> filename_extensions;
  std::optional<std::span<const std::string_view>> mime_types;

  // Texts compared byte by byte; an absent list differs from an empty one.
  friend bool operator==(const UTTagSpecification& a, const UTTagSpecification& b) noexcept;
};

// One row of the type table: a type declaration (identifier, direct parents in declaration
// order, tag specification, English description). Rows are immutable static data that live as
// long as the program; every lookup answers with a pointer to a row, or nullptr. Thread-safe:
// all functions may run on any thread at once.
struct UTType {
  std::string_view identifier;
  std::optional<std::span<const std::string_view>> conforms_to;
  std::optional<UTTagSpecification> tags;
  std::optional<std::string_view> description;

  // The row of `identifier` among the exported rows, then the imported ones. An identifier with
  // ASCII capitals that matches no row as written is tried once more with them lowered, so
  // "Public.PNG" finds "public.png" but "COM.APPLE.IWORK.PAGES.PAGES" finds nothing.
  static const UTType* from_identifier(std::string_view identifier) noexcept;

  // The first row declaring `extension` (without its dot) in the exported extension map, else
  // the imported one, with the same lower-case retry; nullptr for an unknown extension.
  static const UTType* from_filename_extension(std::string_view extension) noexcept;

  // The row of a path: "public.symlink" for an existing symbolic link (not followed),
  // "public.directory" for an existing directory, otherwise the row of the last component's
  // extension (the file need not exist); nullptr when there is no extension or it is unknown.
  // Errors while reading the path's metadata are ignored.
  static const UTType* from_path(const std::filesystem::path& path) noexcept;

  // Whether `type` conforms to `other`: it is `other`, or `other` is among its ancestors.
  // Conformance is transitive and never runs from a type to its descendants.
  static bool is_conforms(const UTType& type, const UTType& other) noexcept;

  // Rows are equal when identifier, parents, tag lists and description are all equal, texts
  // compared byte by byte; an absent list (or tag specification) differs from an empty one.
  friend bool operator==(const UTType& a, const UTType& b) noexcept;
};

// The extension of a path's last component, as from_path takes it: the text after the last "."
// of the name. None when the path ends in a root, "." or ".." or names nothing, when the name has
// no "." or only a leading one (".profile"); a name ending in "." has the empty extension.
// Trailing separators and "." components are skipped. The view points into `path`, which is why
// a temporary path is refused.
std::optional<std::string_view> path_filename_extension(const std::filesystem::path& path) noexcept;
std::optional<std::string_view> path_filename_extension(std::filesystem::path&& path) = delete;

// The text form of a row is its identifier.
inline std::ostream& operator<<(std::ostream& out, const UTType& type) {
  return out << type.identifier;
}

using TypeMap = StaticStringMap<const UTType*>;
using RowListMap = StaticStringMap<std::span<const UTType* const>>;

// The static maps, with exact, case-sensitive keys (the lookups above add the lower-case retry).
// Identifier -> exported row.
extern const TypeMap EXPORTED_TYPES;
// Identifier -> imported row.
extern const TypeMap IMPORTED_TYPES;
// Lower-case extension -> every exported row declaring it, by identifier in byte order.
extern const RowListMap EXPORTED_FILENAME_EXTENSION_MAP;
// Lower-case extension -> every imported row declaring it, by identifier in byte order.
extern const RowListMap IMPORTED_FILENAME_EXTENSION_MAP;
// Identifier -> all ancestors of the row, depth-first over its parents in order (a parent's
// own ancestors follow it; one reached along two paths appears twice). Rows without ancestors
// have no entry.
extern const RowListMap SUPER_TYPES_MAP;

}  // namespace vantorel::pasteboard::uniform_type_identifiers

template <>
struct fmt::formatter<vantorel::pasteboard::uniform_type_identifiers::UTType>
    : fmt::formatter<std::string_view> {
  template <typename FormatContext>
  auto format(const vantorel::pasteboard::uniform_type_identifiers::UTType& type,
              FormatContext& ctx) const {
    return fmt::formatter<std::string_view>::format(type.identifier, ctx);
  }
};
