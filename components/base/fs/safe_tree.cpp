#include "components/base/fs/safe_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantorel::base::fs {

std::expected<UniqueFd, TreeError> open_directory_below(int root,
                                                        std::span<const std::string> components) {
  UniqueFd current(::fcntl(root, F_DUPFD_CLOEXEC, 0));
  if (!current.valid()) return std::unexpected(TreeError{errno, "."});
  for (const std::string& part : components) {
    if (::mkdirat(current.get(), part.c_str(), 0777) != 0 && errno != EEXIST) {
      return std::unexpected(TreeError{errno, part});
    }
    UniqueFd next(
        ::openat(current.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next.valid()) {
      // O_NOFOLLOW on a link gives ELOOP; report it as what it is here, not a directory.
      return std::unexpected(TreeError{errno == ELOOP ? ENOTDIR : errno, part});
    }
    current = std::move(next);
  }
  return current;
}

std::expected<UniqueFd, TreeError> create_file_below(int root,
                                                     std::span<const std::string> components,
                                                     unsigned mode, bool exclusive) {
  if (components.empty()) return std::unexpected(TreeError{EINVAL, ""});
  auto parent = open_directory_below(root, components.first(components.size() - 1));
  if (!parent) return std::unexpected(parent.error());
  const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (exclusive ? O_EXCL : O_TRUNC);
  UniqueFd fd(::openat(parent->get(), components.back().c_str(), flags, mode));
  if (!fd.valid()) {
    return std::unexpected(TreeError{errno == ELOOP ? ENOTDIR : errno, components.back()});
  }
  return fd;
}

}  // namespace vantorel::base::fs
