#pragma once

// The size helpers of the storage accounting: how many bytes a directory tree takes up. Sizes
// are apparent lengths; symbolic links below the start count their own length and are never
// followed, so a walk cannot loop. File-system failures never fail a call: they are logged
// (target vantorel_kit::data_manager::accounting) and the entry counts nothing. Blocking; runs on
// whatever thread calls it. Stateless; thread-safe.

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace vantorel::kit::data_manager {

inline constexpr std::string_view kAccountingLogTarget = "vantorel_kit::data_manager::accounting";

// The total size of the tree at `path` (followed when a link); 0 without a log when the path
// cannot be examined. A regular file cannot be listed: 0 and a "dir_size.read_failed" warning.
std::uint64_t dir_size(const std::filesystem::path& path);

// Adds the size of every regular file and symbolic link below `dir` to `total`.
void dir_size_recursive(const std::filesystem::path& dir, std::uint64_t& total);

}  // namespace vantorel::kit::data_manager
