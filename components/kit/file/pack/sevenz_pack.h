#pragma once

// 7z packs: a bundle directory (or one file) packed into a non-solid 7z archive, plain or
// encrypted under a password, and any pack (7z or plain stream pack) unpacked into a directory
// without the caller knowing its format. All blocking; run them on the blocking pool.
// Stateless; thread-safe.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "components/base/bytes.h"
#include "components/base/codec/sevenz.h"
#include "components/kit/file/pack/error.h"
#include "components/pasteboard/uniform_type_identifiers.h"

namespace vantorel::kit::file::pack {

// What a content type says about compressing it.
enum class ContentClass : std::uint8_t {
  Incompressible = 0,
  Text = 1,
  Executable = 2,
  Unclassified = 3
};

// One archive entry as built from a path: its stored name (normalize_entry_name of the given
// name), whether it is a file or directory, and the times the file system reports.
struct ArchiveEntryExt {
  std::string name;
  bool is_directory = false;
  bool has_data = false;
  base::sevenz::Times times;

  // Reads the metadata of `path` (following symbolic links); unreadable metadata gives an entry
  // that is neither file nor directory and has no times.
  static ArchiveEntryExt from_path_norm(const std::filesystem::path& path, std::string_view name);
};

// Writes a plain 7z archive of `src` into `out`: Copy at preset 0, otherwise LZMA2 at the xz
// preset (above 9 means 9). A directory's contents are named relative to it; a single file is
// stored under its own name. Errors: SevenZ (the writer, an entry's data), Io (listing,
// opening, finishing), StripPrefix.
std::expected<void, Error> compress_only(const std::filesystem::path& src,
                                         base::sevenz::Output& out, std::uint32_t preset);

// As compress_only, into the file `dest` (created or truncated; its parent created when
// missing), with every block and the encoded header encrypted with 7zAES under `password`.
// An empty password writes a plain archive. A file left by a failure stays partly written.
std::expected<void, Error> compress_to_path_encrypted(const std::filesystem::path& src,
                                                      const std::filesystem::path& dest,
                                                      std::string_view password,
                                                      std::uint32_t preset);

// Adds `path` and, for a directory, everything below it (depth first, each directory before its
// contents, in the order the file system lists them; symbolic links and special files skipped),
// each named by its path relative to `root`.
std::expected<void, Error> compress_path(const std::filesystem::path& path,
                                         const std::filesystem::path& root,
                                         base::sevenz::Writer& writer);

// The preset used for `preset` and `src`: unchanged unless 0; 0 becomes 1 when `src` is or holds
// an empty regular file.
std::uint32_t effective_preset(std::uint32_t preset, const std::filesystem::path& src);

// The preset and class for content of type `uti` and `size` bytes.
std::pair<std::uint32_t, ContentClass> choose_lzma_preset_for_uti(
    const pasteboard::uniform_type_identifiers::UTType& uti, std::uint64_t size);

// Unpacks the pack at `src` into `dest`, whatever its format: a plain stream pack, or a 7z pack
// with or without a password. Errors: Io; VnPackKeyMaterialRequired (an encrypted or short
// stream pack); the stream pack reader's errors; SevenZ (no known signature);
// PasswordNotAvailable, EncryptedButNoPassword, DecryptFailed, CorruptArchive (7z). What was
// written before a failure stays in `dest`: callers unpack into a staging directory.
std::expected<void, Error> decompress_smart(const std::filesystem::path& src,
                                            const std::filesystem::path& dest,
                                            const std::optional<std::string>& password);

// As decompress_smart, from bytes in memory.
std::expected<void, Error> decompress_smart_reader(base::ByteView data,
                                                   const std::filesystem::path& dest,
                                                   const std::optional<std::string>& password);

// Whether the 7z pack at `path` cannot be unpacked without a password: its header is stored
// encoded and a probe extraction without password fails for want of one. The probe's scratch
// directory is made in `scratch_base` (the system temporary directory when none) and removed.
std::expected<bool, clip::IoError> is_7z_encrypted(
    const std::filesystem::path& path, const std::optional<std::filesystem::path>& scratch_base);

// The probe alone: extracts the whole archive without password into scratch space and tells
// whether that failed for want of a password.
std::expected<bool, clip::IoError> probe_requires_password(
    const std::filesystem::path& path, const std::optional<std::filesystem::path>& scratch_base);

}  // namespace vantorel::kit::file::pack
