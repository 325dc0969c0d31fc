#include "components/foundation/logging/log_manager.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <set>
#include <system_error>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "components/base/error/try.h"
#include "components/base/fs/fd.h"
#include "components/base/text/utf8.h"
#include "components/foundation/logging/log_line.h"

namespace vantorel::foundation::logging {

namespace fs = std::filesystem;
using errors::Error;
using errors::ErrorKind;
using SysTime = std::chrono::system_clock::time_point;

namespace {

Error io_error(std::string text) { return Error::wrap<ErrorKind::Io>(text); }

std::string errno_text(int err) { return std::error_code(err, std::generic_category()).message(); }

SysTime to_time(const struct timespec& ts) {
  return SysTime(std::chrono::duration_cast<SysTime::duration>(
      std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec)));
}

std::tm local_tm(SysTime time) {
  const std::time_t t =
      std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(time));
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

bool is_log_file(const std::string& name) { return name.size() > 4 && name.ends_with(".log"); }

struct ArchivedFile {
  std::string name;  // relative path, lossy text
  std::uint64_t bytes = 0;
  std::optional<SysTime> modified;
};

// Writes one tar.gz archive; closes and frees it on every path.
class ArchiveWriter {
 public:
  ArchiveWriter() : a_(archive_write_new()) {}
  ~ArchiveWriter() {
    if (a_) archive_write_free(a_);
  }
  ArchiveWriter(const ArchiveWriter&) = delete;
  ArchiveWriter& operator=(const ArchiveWriter&) = delete;

  std::expected<void, Error> open(const fs::path& path) {
    if (archive_write_set_format_gnutar(a_) != ARCHIVE_OK ||
        archive_write_add_filter_gzip(a_) != ARCHIVE_OK ||
        archive_write_set_filter_option(a_, "gzip", "compression-level", "6") != ARCHIVE_OK ||
        archive_write_open_filename(a_, path.c_str()) != ARCHIVE_OK) {
      return std::unexpected(failure("cannot create the archive"));
    }
    return {};
  }

  // Adds the file at `path` under `name`, with its own size, times and mode.
  std::expected<void, Error> add_file(const fs::path& path, const std::string& name) {
    const base::UniqueFd file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!file.valid())
      return std::unexpected(io_error(fmt::format("cannot read {}: {}", name, errno_text(errno))));
    const int fd = file.get();
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
      return std::unexpected(io_error(fmt::format("cannot read {}: {}", name, errno_text(errno))));
    }
    archive_entry* entry = archive_entry_new();
    archive_entry_copy_stat(entry, &st);
    archive_entry_set_pathname(entry, name.c_str());
    const int header = archive_write_header(a_, entry);
    archive_entry_free(entry);
    if (header != ARCHIVE_OK) return std::unexpected(failure("cannot add " + name));
    // The header fixed the size: a file that grows meanwhile (the active log) is cut there, one
    // that shrinks is padded with zeros when the entry is finished.
    std::uint64_t left = static_cast<std::uint64_t>(st.st_size);
    std::vector<char> buffer(64 * 1024);
    while (left > 0) {
      const ssize_t n = ::read(fd, buffer.data(), std::min<std::uint64_t>(left, buffer.size()));
      if (n < 0) {
        if (errno == EINTR) continue;
        return std::unexpected(
            io_error(fmt::format("cannot read {}: {}", name, errno_text(errno))));
      }
      if (n == 0) break;
      if (archive_write_data(a_, buffer.data(), static_cast<std::size_t>(n)) < 0) {
        return std::unexpected(failure("cannot add " + name));
      }
      left -= static_cast<std::uint64_t>(n);
    }
    if (archive_write_finish_entry(a_) != ARCHIVE_OK) {
      return std::unexpected(failure("cannot add " + name));
    }
    return {};
  }

  std::expected<void, Error> add_bytes(const std::string& name, std::string_view data,
                                       SysTime mtime) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, name.c_str());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, static_cast<la_int64_t>(data.size()));
    const auto since_epoch = mtime.time_since_epoch();
    const auto secs = std::chrono::floor<std::chrono::seconds>(since_epoch);
    archive_entry_set_mtime(
        entry, secs.count(),
        static_cast<long>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch - secs).count()));
    const int header = archive_write_header(a_, entry);
    archive_entry_free(entry);
    if (header != ARCHIVE_OK ||
        archive_write_data(a_, data.data(), data.size()) < static_cast<la_ssize_t>(data.size()) ||
        archive_write_finish_entry(a_) != ARCHIVE_OK) {
      return std::unexpected(failure("cannot add " + name));
    }
    return {};
  }

  // Writes the closing blocks and the end of the gzip stream, and closes the file.
  std::expected<void, Error> finish() {
    if (archive_write_close(a_) != ARCHIVE_OK) {
      return std::unexpected(failure("cannot finish the archive"));
    }
    return {};
  }

 private:
  Error failure(const std::string& what) {
    const char* why = archive_error_string(a_);
    return io_error(fmt::format("{}: {}", what, why ? why : "unknown error"));
  }

  archive* a_;
};

// The first `n` characters of `text`.
std::string first_chars(std::string_view text, std::size_t n) {
  return std::string(text.substr(0, base::text::byte_length_of_chars(text, n)));
}

nlohmann::json optional_text(const std::optional<std::string>& value) {
  return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

}  // namespace

bool may_be_open(std::string_view file_name) {
  if (!file_name.ends_with(".log")) return false;
  const std::string_view stem = file_name.substr(0, file_name.size() - 4);
  return stem.find('-') != std::string_view::npos && stem.find('.') == std::string_view::npos &&
         stem.find('_') == std::string_view::npos;
}

std::string process_name_of(std::string_view relative_path) {
  const std::string prefix = std::string(kPlatformLabel) + "-";
  if (!relative_path.starts_with(prefix)) return "legacy";
  std::string name;
  for (char c : relative_path.substr(prefix.size())) {
    if (c < 'a' || c > 'z') break;
    name += c;
  }
  return name.empty() ? "legacy" : name;
}

std::string export_archive_name(SysTime time) {
  const std::tm tm = local_tm(time);
  return fmt::format("vantorel_logs_{:04}_{:02}_{:02}_{:02}_{:02}.tar.gz", tm.tm_year + 1900,
                     tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min);
}

std::string rfc3339_local(SysTime time) {
  const std::tm tm = local_tm(time);
  const auto since_epoch = time.time_since_epoch();
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(
                         since_epoch - std::chrono::floor<std::chrono::seconds>(since_epoch))
                         .count();
  std::string fraction;
  if (nanos % 1'000'000 == 0 && nanos != 0) {
    fraction = fmt::format(".{:03}", nanos / 1'000'000);
  } else if (nanos % 1'000 == 0 && nanos != 0) {
    fraction = fmt::format(".{:06}", nanos / 1'000);
  } else if (nanos != 0) {
    fraction = fmt::format(".{:09}", nanos);
  }
  const long offset = tm.tm_gmtoff;
  const long magnitude = offset < 0 ? -offset : offset;
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}{}{}{:02}:{:02}", tm.tm_year + 1900,
                     tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, fraction,
                     offset < 0 ? '-' : '+', magnitude / 3600, magnitude % 3600 / 60);
}

LogManager::LogManager(fs::path log_dir, std::shared_ptr<base::Clock> clock)
    : log_dir_(std::move(log_dir)),
      clock_(clock ? std::move(clock) : base::SystemClock::instance()) {}

std::expected<void, Error> LogManager::clean_up_log_files() const {
  const SysTime cutoff = clock_->now() - kLogRetention;
  std::error_code ec;
  fs::recursive_directory_iterator it(log_dir_, fs::directory_options::none, ec);
  if (ec) return std::unexpected(Error::wrap<ErrorKind::DirectoryWalk>(ec.message()));
  for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) return std::unexpected(Error::wrap<ErrorKind::DirectoryWalk>(ec.message()));
    const fs::path path = it->path();
    std::error_code type_ec;
    if (!it->is_regular_file(type_ec) || it->is_symlink(type_ec)) continue;
    if (may_be_open(base::text::lossy_utf8(path.filename().native()))) continue;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      return std::unexpected(
          io_error(fmt::format("cannot read the details of a log file: {}", errno_text(errno))));
    }
    if (to_time(st.st_mtim) < cutoff && ::unlink(path.c_str()) != 0) {
      return std::unexpected(
          io_error(fmt::format("cannot remove an old log file: {}", errno_text(errno))));
    }
  }
  if (ec) return std::unexpected(Error::wrap<ErrorKind::DirectoryWalk>(ec.message()));
  return {};
}

std::expected<std::string, Error> LogManager::export_logs(const LogExportInfo& info) const {
  std::lock_guard lock(export_mutex_);
  flush_logs();
  const SysTime now = clock_->now();
  const fs::path archive_path = log_dir_ / export_archive_name(now);
  if (::unlink(archive_path.c_str()) != 0 && errno != ENOENT) {
    return std::unexpected(
        io_error(fmt::format("cannot remove the earlier archive: {}", errno_text(errno))));
  }
  ArchiveWriter writer;
  VANTOREL_TRY(writer.open(archive_path));

  // The walk's order is the file system's; sorting makes archives of the same files identical.
  std::vector<fs::path> found;
  std::error_code ec;
  for (fs::recursive_directory_iterator
           it(log_dir_, fs::directory_options::skip_permission_denied, ec),
       end;
       !ec && it != end; it.increment(ec)) {
    std::error_code type_ec;
    if (it->is_symlink(type_ec) || !it->is_regular_file(type_ec)) continue;
    if (is_log_file(it->path().filename().native())) found.push_back(it->path());
  }
  std::sort(found.begin(), found.end());

  std::vector<ArchivedFile> files;
  for (const fs::path& path : found) {
    const fs::path relative = path.lexically_relative(log_dir_);
    if (relative.empty() || *relative.begin() == "..") {
      return std::unexpected(Error::wrap<ErrorKind::StripPrefix>(std::string("prefix not found")));
    }
    ArchivedFile file{base::text::lossy_utf8(relative.native()), 0, std::nullopt};
    VANTOREL_TRY(writer.add_file(path, relative.native()));
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
      file.bytes = static_cast<std::uint64_t>(st.st_size);
      file.modified = to_time(st.st_mtim);
    }
    files.push_back(std::move(file));
  }

  std::set<std::string> processes;
  std::optional<SysTime> first, last;
  nlohmann::json listed = nlohmann::json::array();
  for (const ArchivedFile& f : files) {
    processes.insert(process_name_of(f.name));
    if (f.modified) {
      if (!first || *f.modified < *first) first = f.modified;
      if (!last || *f.modified > *last) last = f.modified;
    }
    listed.push_back({{"bytes", f.bytes},
                      {"modified", f.modified ? nlohmann::json(rfc3339_local(*f.modified))
                                              : nlohmann::json(nullptr)},
                      {"name", f.name}});
  }
  const nlohmann::json manifest{
      {"app_version", optional_text(info.app_version)},
      {"device", info.device ? nlohmann::json(first_chars(*info.device, 6)) : nlohmann::json()},
      {"files", std::move(listed)},
      {"first_modified", first ? nlohmann::json(rfc3339_local(*first)) : nlohmann::json()},
      {"format", 1},
      {"generated_at", rfc3339_local(now)},
      {"kit_version", kKitVersion},
      {"last_modified", last ? nlohmann::json(rfc3339_local(*last)) : nlohmann::json()},
      {"os_version", optional_text(info.os_version)},
      {"platform", kPlatformLabel},
      {"processes", processes},
  };
  std::string text;
  try {
    // Text that is not UTF-8 (a caller's version string) is written with U+FFFD in its place.
    text = manifest.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected(Error::wrap<ErrorKind::Json>(std::string(e.what())));
  }
  VANTOREL_TRY(writer.add_bytes("manifest.json", text, now));
  VANTOREL_TRY(writer.finish());
  return base::text::lossy_utf8(archive_path.native());
}

}  // namespace vantorel::foundation::logging
