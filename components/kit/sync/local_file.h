#pragma once

// LocalFile: one cloud object downloaded to this device, as the sync code hands it to the
// imports: the local file's stem (for a pack, the item id), its path, and what the listing said
// of the object (modification time, size, directory flag). Plus the pack-name rules the imports
// classify it by. Plain value; pure functions; thread-safe.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantorel::kit::sync {

inline constexpr std::string_view kClipPackExt = "clippack";
inline constexpr std::string_view kDocPackExt = "clipddarire";
inline constexpr std::string_view kTemplatePackExt = "cliptplpack";

// The last component of `path`, ignoring repeated and trailing separators and "." components
// after the first; none for an empty path or one ending in the root, "." or "..".
std::optional<std::string_view> path_file_name(std::string_view path);

// The text after the last dot of the file name of `path`; none without a file name, without a
// dot, or when the only dot begins the name (".clippack").
std::optional<std::string_view> pack_extension(std::string_view path);

struct LocalFile {
  std::string id;              // the stem of the file name of `path`
  std::string path;            // the local file
  std::uint64_t modified = 0;  // the object's modification time, ms since the Unix epoch
  std::uint64_t size = 0;      // the object's size in bytes
  bool is_dir = false;         // the object's directory flag

  // A LocalFile for the object downloaded to `path`: the id is the stem of its file name (bytes
  // that are not UTF-8 replaced by U+FFFD); none when the path has no file name.
  static std::optional<LocalFile> from_path(std::string_view path, std::uint64_t modified,
                                            std::uint64_t size, bool is_dir);

  // A doc pack: extension exactly "clipddarire", not empty, not a directory.
  bool is_clipddarire() const;
  // A template pack: extension exactly "cliptplpack", not empty, not a directory.
  bool is_cliptplpack() const;

  friend bool operator==(const LocalFile&, const LocalFile&) = default;
};

}  // namespace vantorel::kit::sync
