#pragma once

// Uniform Type Identifiers as the clip model consults them. The static table itself (its
// exported and imported types, ancestor lists and filename-extension maps) belongs to the
// pasteboard layer, which implements UtTypeTable and installs it once at start-up; the clip model
// only looks types up through it. Until a table is installed every lookup finds nothing.

#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

namespace vantorel::clip {

struct UtTypeTags {
  std::span<const std::string_view> filename_extensions;  // "png"
  std::span<const std::string_view> mime_types;           // "image/png"
};

// One entry of the static type table. Entries are static; callers hold pointers to them.
struct UtType {
  std::string_view identifier;                               // "public.png"
  std::optional<std::span<const std::string_view>> parents;  // direct parents, may be absent
  std::optional<UtTypeTags> tags;
  std::string_view description;

  // The first filename extension of its tags, if any ("png" for "public.png").
  std::optional<std::string_view> preferred_filename_extension() const;

  // Equal when every field is equal (identifier, parents, both tag lists, description).
  friend bool operator==(const UtType& a, const UtType& b);
};

// The static table of type identifiers. Implementations must be immutable and thread-safe.
class UtTypeTable {
 public:
  virtual ~UtTypeTable() = default;
  // Exact, byte-for-byte lookups; nullptr when missing.
  virtual const UtType* exported_type(std::string_view identifier) const = 0;
  virtual const UtType* imported_type(std::string_view identifier) const = 0;
  // Every ancestor of the identifier (pre-order over the parents); empty when it has none.
  virtual std::span<const UtType* const> super_types(std::string_view identifier) const = 0;
  // Types claiming a lower-case filename extension, preferred first; empty when none.
  virtual std::span<const UtType* const> exported_types_for_extension(
      std::string_view extension) const = 0;
  virtual std::span<const UtType* const> imported_types_for_extension(
      std::string_view extension) const = 0;
};

// Installs the process-wide table (the table must live for the rest of the process). Meant to
// be called once at start-up, before other threads look types up.
void install_ut_type_table(const UtTypeTable* table);
// The installed table, or an empty one.
const UtTypeTable& ut_type_table();

// Exported types first, then imported ones.
const UtType* find_ut_type(const UtTypeTable& table, std::string_view identifier);
// True when `type` equals `target` or has it among its ancestors.
bool ut_type_conforms(const UtTypeTable& table, const UtType& type, const UtType& target);
// The table type of a path: "public.symlink" for a symbolic link, "public.directory" for a
// directory, else the type claiming the file name's extension (exact, then with ASCII upper-case
// letters lowered). Reads only the path's metadata; never fails.
const UtType* ut_type_from_path(const UtTypeTable& table, const std::filesystem::path& path);

}  // namespace vantorel::clip
