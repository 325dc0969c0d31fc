// File identities, references and paths. Everything here reads the file system with plain
// POSIX calls so that the error numbers, and with them the permission rules, are exact.

#include "components/clip/clip_file.h"
#include "components/base/fs/fd.h"
#include "components/base/text/utf8.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "components/base/crypto/hash_blake3.h"
#include "components/base/error/try.h"
#include "components/clip/clip_data.h"
#include "components/clip/local_file_path.h"

namespace vantorel::clip {

namespace {

constexpr std::string_view kPathIdentityContext = "app.vantorel.clipboard.local-file-reference.v1";
constexpr std::string_view kPathIdentityPrefix = "local-ref:v1:";

struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};

std::expected<void, IoError> pread_exact(int fd, std::uint8_t* buf, std::size_t len,
                                         std::uint64_t offset) {
  std::size_t done = 0;
  while (done < len) {
    const ssize_t n = ::pread(fd, buf + done, len - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(IoError::from_errno(errno));
    }
    if (n == 0) {
      return std::unexpected(
          IoError::simple(IoErrorKind::kUnexpectedEof, "failed to fill whole buffer"));
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

void feed_u64(base::Blake3Hasher& hasher, std::uint64_t v) {
  std::uint8_t le[8];
  for (int i = 0; i < 8; ++i) le[i] = static_cast<std::uint8_t>(v >> (8 * i));
  hasher.update(base::ByteView(le, 8));
}

std::string join(const std::string& dir, const char* name) {
  return dir.ends_with('/') ? dir + name : dir + "/" + name;
}

// Adds up the lengths of the regular files below `dir` (the directory itself included), depth
// first, without following symbolic links into directories; each entry's metadata follows
// links. Stops at the first error.
std::expected<std::uint64_t, IoError> tree_size(const std::string& root) {
  std::uint64_t total = 0;
  std::vector<std::string> pending{root};
  bool first = true;
  while (!pending.empty()) {
    const std::string dir = std::move(pending.back());
    pending.pop_back();
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) return std::unexpected(IoError::from_errno(errno));
    if (S_ISREG(st.st_mode)) total += static_cast<std::uint64_t>(st.st_size);
    struct stat own {};
    if (!first && (::lstat(dir.c_str(), &own) != 0 || !S_ISDIR(own.st_mode))) continue;
    first = false;
    std::unique_ptr<DIR, DirCloser> d(::opendir(dir.c_str()));
    if (!d) {
      const int code = errno;
      const IoError os = IoError::from_errno(code);
      return std::unexpected(IoError::custom(
          os.kind(),
          "IO error for operation on " + base::text::lossy_utf8(dir) + ": " + os.to_string()));
    }
    std::vector<std::string> children;
    while (dirent* e = ::readdir(d.get())) {
      if (std::string_view(e->d_name) == "." || std::string_view(e->d_name) == "..") continue;
      children.push_back(join(dir, e->d_name));
    }
    // Visit in listing order: the stack takes the children reversed.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
      pending.push_back(std::move(*it));
  }
  return total;
}

}  // namespace

std::expected<ClipFileId, IoError> ClipFileId::from_local_path(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::unexpected(IoError::from_errno(errno));
  const auto name = last_path_component(path.native());
  if (!name) {
    return std::unexpected(
        IoError::custom(IoErrorKind::kInvalidInput, "Invalid file path, missing file name"));
  }
  if (!base::text::is_valid_utf8(*name)) {
    return std::unexpected(IoError::custom(
        IoErrorKind::kInvalidInput, "Invalid file path, file name is not valid utf-8 string"));
  }
  const auto size = static_cast<std::uint64_t>(st.st_size);
  base::Blake3Hasher hasher;
  hasher.update(*name);
  feed_u64(hasher, size);
  if (S_ISDIR(st.st_mode)) {
    hasher.update(std::string_view("dir"));
    std::unique_ptr<DIR, DirCloser> d(::opendir(path.c_str()));
    if (!d) return std::unexpected(IoError::from_errno(errno));
    std::uint64_t count = 0;
    while (dirent* e = ::readdir(d.get())) {
      const std::string_view entry(e->d_name);
      if (entry != "." && entry != "..") ++count;
    }
    feed_u64(hasher, count);
    return ClipFileId{hasher.finalize_hex()};
  }
  hasher.update(std::string_view("file"));
  // Pipes, sockets and devices are identified by name and size only: reading them could block.
  if (!S_ISREG(st.st_mode)) return ClipFileId{hasher.finalize_hex()};
  const base::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return std::unexpected(IoError::from_errno(errno));
  const std::uint64_t n = size <= 256 ? size : std::min<std::uint64_t>(size / 10, 1024);
  std::vector<std::uint8_t> buf(static_cast<std::size_t>(n));
  auto run = [&](std::uint64_t offset) -> std::expected<void, IoError> {
    if (auto r = pread_exact(fd.get(), buf.data(), buf.size(), offset); !r) return r;
    hasher.update(base::ByteView(buf));
    return {};
  };
  VANTOREL_TRY(run(0));
  if (size > 2 * n) {
    VANTOREL_TRY(run(size / 2 - n / 2));
  }
  if (size > n) {
    VANTOREL_TRY(run(size - n));
  }
  return ClipFileId{hasher.finalize_hex()};
}

ClipFileId ClipFileId::from_inaccessible_path(const std::filesystem::path& path) {
  std::string absolute = path.native();
  if (!absolute.starts_with('/')) {
    char buf[PATH_MAX];
    if (::getcwd(buf, sizeof buf) != nullptr) {
      std::string cwd(buf);
      absolute = cwd.ends_with('/') ? cwd + absolute : cwd + "/" + absolute;
    }
  }
  const auto key = base::blake3_derive_key(kPathIdentityContext, base::as_bytes(absolute));
  return ClipFileId{std::string(kPathIdentityPrefix) + base::to_hex(key)};
}

Result<ClipFileRef> ClipFileRef::from_local_path(const std::filesystem::path& path) {
  ClipFileRef ref;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    const IoError err = IoError::from_errno(errno);
    if (err.kind() != IoErrorKind::kPermissionDenied) return std::unexpected(Error::io(err));
    ref.id = ClipFileId::from_inaccessible_path(path);
  } else {
    auto id = ClipFileId::from_local_path(path);
    if (id) {
      ref.id = std::move(*id);
    } else if (id.error().kind() == IoErrorKind::kPermissionDenied) {
      ref.id = ClipFileId::from_inaccessible_path(path);
    } else {
      return std::unexpected(Error::io(id.error()));
    }
    if (S_ISREG(st.st_mode)) {
      ref.type = ClipFileType::kFile;
      ref.size = static_cast<std::uint64_t>(st.st_size);
    } else if (S_ISDIR(st.st_mode)) {
      ref.type = ClipFileType::kDirectory;
      auto size = tree_size(path.native());
      if (size) {
        ref.size = *size;
      } else if (!(ref.id.query.starts_with(kPathIdentityPrefix) &&
                   size.error().kind() == IoErrorKind::kPermissionDenied)) {
        return std::unexpected(Error::io(size.error()));
      }
    }
  }
  if (!base::text::is_valid_utf8(path.native())) {
    return std::unexpected(Error::invalid_filename("File path is not valid UTF-8 for OsPath"));
  }
  ref.path = OsPath::unix_path(path.native());
  return ref;
}

OsPath OsPath::canonicalize() const {
  if (text.find('\0') == std::string::npos) {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(text.c_str(), nullptr),
                                                         &std::free);
    // A resolved path that is not UTF-8 cannot be held as text; the given text is kept then.
    if (resolved && base::text::is_valid_utf8(resolved.get())) return unix_path(resolved.get());
  }
  return unix_path(text);
}

std::optional<std::string_view> OsPath::file_name() const {
  const std::string_view s = text;
  if (base::text::trim_white_space(s).empty()) return std::nullopt;
  const char sep = kind == Kind::kUnix ? '/' : '\\';
  if (s.size() == 1 && s[0] == sep) return std::nullopt;
  std::optional<std::string_view> last;
  std::size_t i = 0;
  while (i <= s.size()) {
    const std::size_t next = std::min(s.find(sep, i), s.size());
    if (next > i) last = s.substr(i, next - i);
    i = next + 1;
  }
  return last;
}

Result<ClipFile> ClipFile::from_local_path(const std::filesystem::path& path,
                                           const UtTypeTable& table) {
  auto ref = VANTOREL_TRY(ClipFileRef::from_local_path(path));
  std::string type;
  if (const UtType* t = ut_type_from_path(table, path)) {
    type = std::string(t->identifier);
  } else if (ref.type == ClipFileType::kFile) {
    type = "public.data";
  } else if (ref.type == ClipFileType::kDirectory) {
    type = "public.folder";
  } else {
    return std::unexpected(Error::invalid_ut_type(base::text::lossy_utf8(path.native())));
  }
  return ClipFile{ClipDescriptor(std::move(type)), ClipFileAsset{std::move(ref), std::nullopt}};
}

}  // namespace vantorel::clip
