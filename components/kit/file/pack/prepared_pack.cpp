#include "components/kit/file/pack/prepared_pack.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <limits>

#include <fmt/format.h>

#include "components/base/codec/tar.h"
#include "components/kit/file/pack/tar_entries.h"

namespace vantorel::kit::file::pack {

namespace fs = std::filesystem;
using clip::IoError;
using clip::IoErrorKind;

namespace {

std::uint64_t round_up_to_block(std::uint64_t n) {
  return n + base::tar::padding_for(n);
}

// A path of normal components only: not empty, no root, no "." or "..".
bool is_normal_path(const fs::path& path) {
  if (path.empty()) return false;
  for (const fs::path& part : path) {
    if (part.empty() || part == "." || part == ".." || part.has_root_directory()) return false;
  }
  return true;
}

SourceFingerprint fingerprint_of(const struct stat& st) {
  SourceFingerprint f;
  f.len = static_cast<std::uint64_t>(st.st_size);
  f.modified = std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
  f.device = static_cast<std::uint64_t>(st.st_dev);
  f.inode = static_cast<std::uint64_t>(st.st_ino);
  f.mtime = static_cast<std::int64_t>(st.st_mtim.tv_sec);
  f.mtime_nsec = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
  return f;
}

}  // namespace

std::strong_ordering operator<=>(const PackPath& a, const PackPath& b) {
  auto ai = a.path_.begin();
  auto bi = b.path_.begin();
  for (; ai != a.path_.end() && bi != b.path_.end(); ++ai, ++bi) {
    const int c = ai->native().compare(bi->native());
    if (c != 0) return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
  }
  if (ai == a.path_.end()) {
    return bi == b.path_.end() ? std::strong_ordering::equal : std::strong_ordering::less;
  }
  return std::strong_ordering::greater;
}

std::expected<SourceFingerprint, IoError> SourceFingerprint::capture(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::unexpected(IoError::from_errno(errno));
  return fingerprint_of(st);
}

std::string SourceFingerprint::debug() const {
  std::string when = "None";
  if (modified) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        modified->time_since_epoch())
                        .count();
    const auto secs = ns / 1'000'000'000;
    auto nanos = ns % 1'000'000'000;
    if (nanos < 0) nanos = -nanos;
    when = fmt::format("Some({}.{:09})", secs, nanos);
  }
  return fmt::format(
      "SourceFingerprint {{ len: {}, modified: {}, device: {}, inode: {}, mtime: {}, "
      "mtime_nsec: {} }}",
      len, when, device, inode, mtime, mtime_nsec);
}

std::expected<void, Error> PreparedSource::validate_final() const {
  auto now = SourceFingerprint::capture(file.get());
  if (!now) return std::unexpected(Error(now.error()));
  if (*now == fingerprint) return {};
  return std::unexpected(Error::source_changed_during_pack(
      fmt::format("same-handle fingerprint changed: initial={}, final={}", fingerprint.debug(),
                  now->debug())));
}

std::expected<void, Error> collect_root_entries(const fs::path& dir, const fs::path& root,
                                                CollectedEntries& entries) {
  auto listed = list_bundle_entries(dir, root);
  if (!listed) return std::unexpected(listed.error());
  for (const ListedEntry& item : *listed) {
    const struct stat& st = item.st;
    if (S_ISLNK(st.st_mode)) continue;
    const fs::path& relative = item.relative;
    if (!is_normal_path(relative)) {
      return std::unexpected(Error(IoError::custom(
          IoErrorKind::kInvalidInput,
          fmt::format("invalid logical pack path: {}", relative.native()))));
    }
    const fs::path& path = item.path;
    PackPath key(relative);
    if (S_ISREG(st.st_mode)) {
      base::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
      if (!fd.valid()) return std::unexpected(Error(IoError::from_errno(errno)));
      auto fingerprint = SourceFingerprint::capture(fd.get());
      if (!fingerprint) return std::unexpected(Error(fingerprint.error()));
      PreparedEntry entry{key, PreparedSource{fingerprint->len, *fingerprint, std::move(fd)},
                          true};
      entries.insert_or_assign(std::move(key), std::move(entry));
    } else if (S_ISDIR(st.st_mode)) {
      entries.insert_or_assign(key, PreparedEntry{key, std::nullopt, false});
      if (auto sub = collect_root_entries(path, root, entries); !sub) return sub;
    }
  }
  return {};
}

std::uint64_t planned_tar_len(const std::vector<PackEntry>& entries) {
  std::uint64_t total = base::tar::kEndMarkerSize;
  for (const PackEntry& entry : entries) {
    total += base::tar::kBlockSize + round_up_to_block(entry.len);
    const std::uint64_t name_len = entry.path.text().size();
    if (name_len > 100) total += base::tar::kBlockSize + round_up_to_block(name_len + 1);
  }
  return total;
}

std::expected<PreparedPack, Error> PreparedPack::assemble(CollectedEntries entries) {
  std::uint64_t files = 0;
  for (const auto& [path, entry] : entries) files += entry.is_file ? 1 : 0;
  if (files > std::numeric_limits<PreparedSourceId>::max()) {
    return std::unexpected(
        Error(IoError::custom(IoErrorKind::kOther, "too many prepared pack sources")));
  }
  PreparedPack pack;
  pack.plan.entries.reserve(entries.size());
  pack.bindings.reserve(entries.size());
  pack.sources.reserve(files);
  for (auto& [path, entry] : entries) {
    std::uint64_t len = 0;
    if (entry.is_file && entry.source) {
      len = entry.source->len;
      pack.bindings.emplace_back(static_cast<PreparedSourceId>(pack.sources.size()));
      pack.sources.push_back(std::move(*entry.source));
    } else {
      pack.bindings.emplace_back(std::nullopt);
    }
    pack.plan.entries.push_back(PackEntry{entry.path, len, entry.is_file});
  }
  pack.plan.tar_len = planned_tar_len(pack.plan.entries);
  return pack;
}

std::expected<void, IoError> PreparedPack::cleanup() && {
  sources.clear();
  bindings.clear();
  plan.entries.clear();
  return std::move(artifacts).cleanup();
}

AttemptArtifacts& AttemptArtifacts::operator=(AttemptArtifacts&& other) noexcept {
  if (this != &other) {
    remove_quietly();
    dirs_ = std::move(other.dirs_);
    other.dirs_.clear();
  }
  return *this;
}

AttemptArtifacts::~AttemptArtifacts() { remove_quietly(); }

void AttemptArtifacts::remove_quietly() noexcept {
  for (const fs::path& dir : dirs_) {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  dirs_.clear();
}

std::expected<void, IoError> AttemptArtifacts::cleanup() && {
  std::vector<fs::path> dirs = std::move(dirs_);
  dirs_.clear();
  for (std::size_t i = 0; i < dirs.size(); ++i) {
    std::error_code ec;
    fs::remove_all(dirs[i], ec);
    if (ec) {
      dirs_.assign(dirs.begin() + static_cast<std::ptrdiff_t>(i) + 1, dirs.end());
      remove_quietly();
      return std::unexpected(IoError::from_errno(ec.value()));
    }
  }
  return {};
}

}  // namespace vantorel::kit::file::pack
