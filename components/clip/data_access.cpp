// Reading the bytes and text of entries, choosing which file of an asset to use, building an
// asset from a path, and naming the file of a data entry. Reads never fail loudly: any problem
// gives nullopt.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "components/base/error/try.h"
#include "components/base/fs/fd.h"
#include "components/base/text/utf8.h"
#include "components/clip/clip_data.h"
#include "components/clip/local_file_path.h"

namespace vantorel::clip {

namespace {

bool exists(const OsPath& path) {
  struct stat st {};
  return path.text.find('\0') == std::string::npos && ::stat(path.text.c_str(), &st) == 0;
}

std::optional<ReadData> read_asset(const ClipFileAsset& asset, std::size_t limit) {
  const ClipFileRef* chosen = asset.actual_file();
  if (chosen == nullptr) return std::nullopt;
  const base::UniqueFd fd(::open(chosen->path.text.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return std::nullopt;
  ReadData out;
  out.total_len = asset.reference.size;
  if (limit != 0) out.data.reserve(limit);
  std::uint8_t buf[8192];
  bool failed = false;
  while (limit == 0 || out.data.size() < limit) {
    std::size_t want = sizeof buf;
    if (limit != 0) want = std::min(want, limit - out.data.size());
    const ssize_t n = ::read(fd.get(), buf, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      failed = true;
      break;
    }
    if (n == 0) break;
    out.data.insert(out.data.end(), buf, buf + n);
  }
  if (failed) return std::nullopt;
  out.read_len = out.data.size();
  return out;
}

}  // namespace

const ClipFileRef* ClipFileAsset::actual_file() const {
  if (file && exists(file->path)) return &*file;
  if (exists(reference.path)) return &reference;
  return nullptr;
}

std::optional<std::string> ClipFileAsset::actual_path() const {
  const ClipFileRef* chosen = actual_file();
  if (chosen == nullptr) return std::nullopt;
  return chosen->path.text;
}

Result<ClipFileAsset> ClipFileAsset::create(std::string_view path,
                                            std::optional<ClipFileRef> file) {
  auto local = VANTOREL_TRY(LocalFilePath::from_legacy_path(path));
  auto reference = VANTOREL_TRY(ClipFileRef::from_local_path(local.path()));
  return ClipFileAsset{std::move(reference), std::move(file)};
}

std::optional<ReadData> ClipData::read_as_data(std::size_t limit) const {
  if (const ClipBytes* bytes = storage.in_memory()) {
    const auto view = bytes->view();
    const std::size_t n = limit == 0 ? view.size() : std::min(limit, view.size());
    ReadData out;
    out.data.assign(view.begin(), view.begin() + static_cast<std::ptrdiff_t>(n));
    out.read_len = n;
    out.total_len = view.size();
    return out;
  }
  return read_asset(*storage.on_disk(), limit);
}

std::optional<ReadText> ClipData::read_as_string(std::size_t limit) const {
  auto data = read_as_data(limit);
  if (!data) return std::nullopt;
  const std::string_view bytes = base::as_chars(data->data);
  ReadText out;
  // The longest valid start: a character the limit cut in two is dropped, not replaced.
  const auto invalid = base::text::validate_utf8(bytes);
  out.text = std::string(bytes.substr(0, invalid ? invalid->valid_up_to : bytes.size()));
  out.read_len = data->read_len;
  out.total_len = data->total_len;
  return out;
}

std::optional<std::string> ClipData::file_name(const UtTypeTable& table) const {
  if (storage.in_memory() != nullptr) {
    std::string id = storage.content_id();
    const UtType* type = descriptor.as_ut_type(table);
    if (type != nullptr) {
      if (auto ext = type->preferred_filename_extension()) {
        id += '.';
        id += *ext;
      }
    }
    return id;
  }
  auto name = storage.on_disk()->reference.path.file_name();
  if (!name) return std::nullopt;
  return std::string(*name);
}

std::optional<ReadData> ClipFile::read_as_data(std::size_t limit) const {
  return read_asset(asset, limit);
}

}  // namespace vantorel::clip
