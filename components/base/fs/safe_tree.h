#pragma once

// Creating directories and files below a root directory without ever leaving it: every step is
// relative to an open directory descriptor and no symbolic link is followed, so an entry name of
// an archive, however crafted, and a link planted in the tree cannot make a write land elsewhere.
// Names are given as their components, which callers check first (no empty, "." or ".."
// components). Thread-compatible (stateless).

#include <cerrno>
#include <expected>
#include <span>
#include <string>

#include "components/base/fs/fd.h"

namespace vantorel::base::fs {

// Why a step failed: the errno value and the component it failed on. ENOTDIR means that
// component exists but is no directory (or is a symbolic link).
struct TreeError {
  int errnum = 0;
  std::string component;
};

// Opens the directory `components` below `root`, creating what is missing (0777 before the
// umask). An empty list opens `root` again.
std::expected<UniqueFd, TreeError> open_directory_below(int root,
                                                        std::span<const std::string> components);

// Creates the file `components` (at least one) below `root`, its parent directories as above,
// for writing with `mode` before the umask. `exclusive`: an existing entry is EEXIST; otherwise
// an existing regular file is truncated. The last component is never followed as a link.
std::expected<UniqueFd, TreeError> create_file_below(int root,
                                                     std::span<const std::string> components,
                                                     unsigned mode, bool exclusive);

}  // namespace vantorel::base::fs
