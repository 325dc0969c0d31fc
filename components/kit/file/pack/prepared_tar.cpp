#include "components/kit/file/pack/prepared_tar.h"

#include <unistd.h>

#include <cerrno>

#include <fmt/format.h>

#include "components/base/codec/tar.h"
#include "components/base/log/log.h"
#include "components/foundation/logging/redaction.h"
#include "components/kit/file/pack/tar_entries.h"

namespace vantorel::kit::file::pack {

using clip::IoError;
using clip::IoErrorKind;

namespace {

constexpr std::string_view kVnPackTarget = "vantorel_kit::file::pack::vnpack";

// Writes straight to a file descriptor (not owned), one write(2) per call.
class FdWriter final : public ByteWriter {
 public:
  explicit FdWriter(int fd) : fd_(fd) {}
  std::expected<std::size_t, IoError> write(base::ByteView data) override {
    for (;;) {
      const ssize_t n = ::write(fd_, data.data(), data.size());
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) return std::unexpected(IoError::from_errno(errno));
    }
  }
  std::expected<void, IoError> flush() override { return {}; }

 private:
  int fd_;
};

Error corrupt(std::string text) { return Error::vnpack_corrupt(std::move(text)); }

// Kept out of line: inlined into a variant visit, g++ 12 reports a false array bound here.
[[gnu::noinline]] Error from_tar_io_error(IoError e) {
  const std::string text = e.to_string();
  if (e.kind() == IoErrorKind::kOther &&
      std::string_view(text).find(kSourceChangedMarker) != std::string_view::npos) {
    return Error::source_changed_during_pack(text);
  }
  return Error(std::move(e));
}

std::expected<void, Error> write_file_entry(const PackEntry& entry,
                                            const std::optional<PreparedSourceId>& binding,
                                            const PreparedPack& pack, ByteWriter& out) {
  const std::string& path = entry.path.text();
  if (!binding) {
    return std::unexpected(corrupt(fmt::format("file entry has no prepared source: {}", path)));
  }
  if (*binding >= pack.sources.size()) {
    return std::unexpected(corrupt(fmt::format("prepared source id out of range for {}", path)));
  }
  const PreparedSource& source = pack.sources[*binding];
  if (source.len != entry.len) {
    return std::unexpected(
        corrupt(fmt::format("prepared source length mismatch for {}: source={}, plan={}", path,
                            source.len, entry.len)));
  }
  if (::lseek(source.file.get(), 0, SEEK_SET) < 0) {
    return std::unexpected(Error(IoError::from_errno(errno)));
  }
  if (!base::tar::is_normal_relative_path(path)) {
    return std::unexpected(map_tar_write_error({PreparedTarWriteError::InvalidPath{path}}));
  }
  auto appended = append_file_entry(out, source.file.get(), path, entry.len);
  if (!appended) {
    if (appended.error().source_changed) {
      return std::unexpected(map_tar_write_error({PreparedTarWriteError::SourceChanged{path}}));
    }
    return std::unexpected(map_tar_write_error({std::move(appended.error().error)}));
  }
  return {};
}

}  // namespace

Error map_tar_write_error(PreparedTarWriteError error) {
  if (auto* invalid = std::get_if<PreparedTarWriteError::InvalidPath>(&error.cause)) {
    return corrupt(fmt::format("invalid prepared tar entry path: {}", invalid->path));
  }
  if (auto* changed = std::get_if<PreparedTarWriteError::SourceChanged>(&error.cause)) {
    return Error::source_changed_during_pack(std::move(changed->path));
  }
  return from_tar_io_error(std::get<IoError>(std::move(error.cause)));
}

std::expected<void, Error> write_prepared_tar(PreparedPack& pack, ByteWriter& out) {
  const auto& entries = pack.plan.entries;
  if (pack.bindings.size() != entries.size()) {
    return std::unexpected(corrupt("prepared source binding count does not match plan"));
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const PackEntry& entry = entries[i];
    if (entry.is_file) {
      if (auto w = write_file_entry(entry, pack.bindings[i], pack, out); !w) return w;
      continue;
    }
    const std::string& path = entry.path.text();
    if (pack.bindings[i] || entry.len != 0) {
      return std::unexpected(corrupt(fmt::format("directory entry has source/length: {}", path)));
    }
    if (!base::tar::is_normal_relative_path(path)) {
      return std::unexpected(map_tar_write_error({PreparedTarWriteError::InvalidPath{path}}));
    }
    if (auto w = append_dir_entry(out, path); !w) {
      return std::unexpected(map_tar_write_error({w.error()}));
    }
  }
  const base::Bytes end_marker(base::tar::kEndMarkerSize, 0);
  if (auto w = write_to(out, end_marker); !w) return std::unexpected(Error(w.error()));
  return {};
}

std::expected<void, Error> finish_prepared_pack(PreparedPack pack,
                                                std::expected<void, Error> written) {
  if (written) {
    for (const PreparedSource& source : pack.sources) {
      if (auto valid = source.validate_final(); !valid) {
        written = std::unexpected(valid.error());
        break;
      }
    }
  }
  auto removed = std::move(pack).cleanup();
  if (removed) return written;
  if (written) return std::unexpected(Error(removed.error()));
  base::log::warn(kVnPackTarget,
                  {{"event", "artifact.cleanup_failed"},
                   {"error", foundation::logging::error_text(removed.error())}},
                  "temporary pack files kept");
  return written;
}

std::expected<base::UniqueFd, Error> write_prepared_tar_into(PreparedPack pack,
                                                             base::UniqueFd write_end) {
  FdWriter out(write_end.get());
  auto written = write_prepared_tar(pack, out);
  auto finished = finish_prepared_pack(std::move(pack), std::move(written));
  if (!finished) return std::unexpected(finished.error());
  return write_end;
}

}  // namespace vantorel::kit::file::pack
