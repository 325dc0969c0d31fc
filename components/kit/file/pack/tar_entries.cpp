#include "components/kit/file/pack/tar_entries.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include <fmt/format.h>

#include "components/base/codec/tar.h"

namespace vantorel::kit::file::pack {

namespace fs = std::filesystem;
using clip::IoError;
using clip::IoErrorKind;

namespace {
constexpr std::size_t kCopyBufferSize = 8 * 1024;
}  // namespace

std::expected<void, IoError> write_to(ByteWriter& out, base::ByteView data) {
  while (!data.empty()) {
    auto n = out.write(data);
    if (!n) return std::unexpected(n.error());
    if (*n == 0) {
      return std::unexpected(IoError::simple(IoErrorKind::kOther, "failed to write whole buffer"));
    }
    data = data.subspan(*n);
  }
  return {};
}

std::expected<std::vector<ListedEntry>, Error> list_bundle_entries(const fs::path& dir,
                                                                  const fs::path& root) {
  std::vector<std::string> names;
  {
    std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), ::closedir);
    if (!d) return std::unexpected(Error(IoError::from_errno(errno)));
    for (;;) {
      errno = 0;
      const dirent* item = ::readdir(d.get());
      if (!item) {
        if (errno != 0) return std::unexpected(Error(IoError::from_errno(errno)));
        break;
      }
      const std::string_view name = item->d_name;
      if (name != "." && name != "..") names.emplace_back(name);
    }
  }
  // std::string compares as unsigned bytes (char_traits<char>::compare uses memcmp).
  std::stable_sort(names.begin(), names.end());
  std::vector<ListedEntry> out;
  out.reserve(names.size());
  for (const std::string& name : names) {
    ListedEntry entry;
    entry.path = dir / name;
    if (::lstat(entry.path.c_str(), &entry.st) != 0) {
      return std::unexpected(Error(IoError::from_errno(errno)));
    }
    auto [root_at, path_at] =
        std::mismatch(root.begin(), root.end(), entry.path.begin(), entry.path.end());
    if (root_at != root.end()) return std::unexpected(Error::strip_prefix("prefix not found"));
    for (; path_at != entry.path.end(); ++path_at) entry.relative /= *path_at;
    out.push_back(std::move(entry));
  }
  return out;
}

std::expected<std::size_t, IoError> ExactEntryReader::read(std::span<std::uint8_t> out) {
  if (remaining_ == 0) {
    auto more = probe_end();
    if (!more) return std::unexpected(more.error());
    return 0;
  }
  const std::size_t want =
      static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), remaining_));
  auto n = raw_read(out.first(want));
  if (!n) return n;
  if (*n == 0) {
    return std::unexpected(
        changed(fmt::format("read only {} bytes before EOF (file became shorter during packing)",
                            declared_ - remaining_)));
  }
  remaining_ -= *n;
  return n;
}

std::expected<void, IoError> ExactEntryReader::finish_exact() {
  if (remaining_ > 0) {
    return std::unexpected(changed(fmt::format(
        "read only {} bytes (file became shorter during packing)", declared_ - remaining_)));
  }
  return probe_end();
}

std::expected<std::size_t, IoError> ExactEntryReader::raw_read(std::span<std::uint8_t> out) {
  for (;;) {
    const ssize_t n = ::read(fd_, out.data(), out.size());
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return std::unexpected(IoError::from_errno(errno));
  }
}

std::expected<void, IoError> ExactEntryReader::probe_end() {
  std::uint8_t byte = 0;
  auto n = raw_read(std::span(&byte, 1));
  if (!n) return std::unexpected(n.error());
  if (*n != 0) {
    return std::unexpected(changed("source has more bytes (file became longer during packing)"));
  }
  return {};
}

IoError ExactEntryReader::changed(const std::string& detail) {
  ended_ = true;
  return IoError::custom(IoErrorKind::kOther,
                         fmt::format("{} ({}): declared {} bytes, {}", kSourceChangedMarker, path_,
                                     declared_, detail));
}

std::expected<void, AppendFailure> append_file_entry(ByteWriter& out, int fd,
                                                     const std::string& path, std::uint64_t size) {
  const base::Bytes header = base::tar::gnu_header_blocks(path, base::tar::kRegular, size, 0644);
  if (auto w = write_to(out, header); !w) return std::unexpected(AppendFailure{w.error()});
  ExactEntryReader reader(fd, size, path);
  auto failed = [&reader](IoError e) {
    return std::unexpected(AppendFailure{std::move(e), reader.ended()});
  };
  std::uint8_t buffer[kCopyBufferSize];
  for (;;) {
    auto n = reader.read(buffer);
    if (!n) return failed(n.error());
    if (*n == 0) break;
    if (auto w = write_to(out, base::ByteView(buffer, *n)); !w) return failed(w.error());
  }
  const base::Bytes padding(base::tar::padding_for(size), 0);
  if (auto w = write_to(out, padding); !w) return failed(w.error());
  if (auto exact = reader.finish_exact(); !exact) return failed(exact.error());
  return {};
}

std::expected<void, IoError> append_dir_entry(ByteWriter& out, std::string_view path) {
  return write_to(out, base::tar::gnu_header_blocks(path, base::tar::kDirectory, 0, 0755));
}

}  // namespace vantorel::kit::file::pack
