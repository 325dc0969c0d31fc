#include "components/kit/file/pack/pack_util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <random>

#include <fmt/format.h>

#include "components/base/crypto/random.h"
#include "components/base/fs/fd.h"
#include "components/base/log/log.h"
#include "components/base/text/normalize.h"
#include "components/base/uuid.h"

namespace vantorel::kit::file::pack {
namespace {

constexpr std::string_view kTarget = "vantorel_kit::file::pack";

clip::IoError errno_error() { return clip::IoError::from_errno(errno); }

bool has_nul(const std::filesystem::path& path) {
  return path.native().find('\0') != std::string::npos;
}

clip::IoError nul_error() {
  return clip::IoError::simple(clip::IoErrorKind::kInvalidInput,
                               "file name contained an unexpected NUL byte");
}

// Creates `dir` and its missing parents (0777 before the umask).
std::expected<void, clip::IoError> create_dir_all(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return std::unexpected(clip::IoError::from_errno(ec.value()));
  return {};
}

}  // namespace

std::string pack_file_name(std::string_view id, std::string_view ext) {
  if (id.size() > ext.size() + 1 && id.ends_with(ext) && id[id.size() - ext.size() - 1] == '.') {
    base::log::warn(kTarget,
                    {{"event", "pack_name.failed"}, {"reason", "id_has_extension"}, {"ext", ext}},
                    "extension appended anyway, password came from the wrong id");
  }
  return fmt::format("{}.{}", id, ext);
}

std::expected<bool, clip::IoError> is_vnpack_file(const std::filesystem::path& path) {
  if (has_nul(path)) return std::unexpected(nul_error());
  base::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return std::unexpected(errno_error());
  std::uint8_t head[11];
  std::size_t got = 0;
  while (got < sizeof head) {
    const ssize_t n = ::read(fd.get(), head + got, sizeof head - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno_error());
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got >= 8 && std::equal(head, head + 8, kVnPackMagic);
}

std::expected<std::filesystem::path, clip::IoError> create_safe_temp_dir(
    const std::optional<std::filesystem::path>& base, std::string_view prefix) {
  // Names only have to be distinct: a fast generator per thread, seeded at random.
  thread_local std::mt19937 generator(static_cast<std::uint32_t>(base::random_u64()));
  const std::string name =
      fmt::format("{}-{}-{:08x}", prefix, ::getpid(), static_cast<std::uint32_t>(generator()));
  const std::filesystem::path dir = (base ? *base : std::filesystem::temp_directory_path()) / name;
  if (has_nul(dir)) return std::unexpected(nul_error());
  if (auto made = create_dir_all(dir); !made) return std::unexpected(made.error());
  return dir;
}

std::expected<ArtifactDest, clip::IoError> prepare_artifact_dest(
    const std::filesystem::path& parent, std::string_view file_name) {
  if (has_nul(parent) || file_name.find('\0') != std::string_view::npos) {
    return std::unexpected(nul_error());
  }
  if (auto made = create_dir_all(parent); !made) return std::unexpected(made.error());
  const std::string id = base::to_hex(base::Uuid::v4().bytes);
  ArtifactDest dest{id, parent / id, parent / id / std::string(file_name)};
  if (::mkdir(dest.dir.c_str(), 0777) != 0) return std::unexpected(errno_error());
  return dest;
}

std::string normalize_entry_name(std::string_view name) {
  std::string slashed(name);
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  return base::text::to_nfc(slashed);
}

}  // namespace vantorel::kit::file::pack
