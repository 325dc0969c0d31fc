#pragma once

// What all pack code shares: the names of pack files, the test that tells a stream pack from
// anything else, scratch directories for probing archives, the unique place a fresh pack is
// written to, and the form of names stored in a 7z pack. Blocking file-system calls without
// shared state; thread-safe.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "components/clip/error.h"

namespace vantorel::kit::file::pack {

// The first 8 bytes of every stream pack: "VNPACK", 0x00, 0x01.
inline constexpr std::uint8_t kVnPackMagic[8] = {'V', 'N', 'P', 'A', 'C', 'K', 0x00, 0x01};

// Pack file extensions, given to pack_file_name without their dot.
inline constexpr std::string_view kClipPackExt = "clippack";
inline constexpr std::string_view kDocPackExt = "clipddarire";
inline constexpr std::string_view kTemplatePackExt = "cliptplpack";
inline constexpr std::string_view kBackupExt = "clipbackup";

// `id`, a dot and `ext`. An id that already ends in ".<ext>" gets it a second time, with a
// warning: the caller passed a file name where an id belongs.
std::string pack_file_name(std::string_view id, std::string_view ext);

// Whether the file begins with the stream pack magic (flags and version are not looked at).
// Errors: opening or reading the file.
std::expected<bool, clip::IoError> is_vnpack_file(const std::filesystem::path& path);

// Makes the scratch directory "<prefix>-<pid>-<8 hex digits>" in `base` (the system temporary
// directory when none), with any missing parents, and returns its path; an existing directory of
// that name is taken as it is. The caller removes it.
std::expected<std::filesystem::path, clip::IoError> create_safe_temp_dir(
    const std::optional<std::filesystem::path>& base, std::string_view prefix);

// Where one fresh pack file is written: `dir` = `<parent>/<id>` (just created, never reused) and
// `path` = `<dir>/<file_name>`, `id` being 32 lower-case hex digits of a random UUID.
struct ArtifactDest {
  std::string id;
  std::filesystem::path dir;
  std::filesystem::path path;
};
std::expected<ArtifactDest, clip::IoError> prepare_artifact_dest(
    const std::filesystem::path& parent, std::string_view file_name);

// A relative path as it is stored as a 7z entry name: backslashes become slashes, and the text
// is put in normalisation form C, so names read from a file system that decomposes characters
// are stored composed.
std::string normalize_entry_name(std::string_view name);

}  // namespace vantorel::kit::file::pack
