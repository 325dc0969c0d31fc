#pragma once

// The identity of a file as the file system gives it, stable across renames: which device and
// which inode on POSIX systems; a volume serial number with a file index or a 128-bit file id on
// others. Its text form keys files in clip bundles. A plain value.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <system_error>
#include <variant>

namespace vantorel::foundation::utils {

struct FileIdentity {
  struct Inode {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
  };
  struct LowRes {
    std::uint32_t volume_serial_number = 0;
    std::uint64_t file_index = 0;
  };
  struct HighRes {
    std::uint64_t volume_serial_number = 0;
    unsigned __int128 file_id = 0;
  };
  std::variant<Inode, LowRes, HighRes> value;

  // The identity of the file at `path` (symbolic links followed): the Inode form here. The
  // operating system's error when the file cannot be examined.
  static std::expected<FileIdentity, std::error_code> of(const std::filesystem::path& path);

  // "inode-<device>-<inode>", "low_res-<volume>-<index>" or "high_res-<volume>-<file id>", all in
  // decimal.
  std::string to_query_string() const;
};

}  // namespace vantorel::foundation::utils
