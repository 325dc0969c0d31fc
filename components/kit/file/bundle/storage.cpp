#include "components/kit/file/bundle/storage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "components/base/fs/fd.h"
#include "components/base/log/log.h"
#include "components/base/text/normalize.h"
#include "components/base/text/utf8.h"
#include "components/clip/clip_json.h"
#include "components/foundation/logging/redaction.h"
#include "components/kit/clip_summary/clip_summary_json.h"
#include "components/kit/clip_summary/summarize.h"
#include "components/kit/file/temp_names.h"
#include "components/pasteboard/uniform_type_identifiers.h"

namespace vantorel::kit::file::bundle {
namespace {

namespace fs = std::filesystem;
using clip::IoError;

constexpr std::string_view kBundleTarget = "vantorel_kit::file::bundle";
constexpr std::string_view kStorageTarget = "vantorel_kit::file::bundle::storage";
constexpr std::size_t kCopyBuffer = 8 * 1024;

IoError errno_error() { return IoError::from_errno(errno); }

bool exists_no_follow(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

bool regular_file_at(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::expected<void, Error> check_dir(const fs::path& dir) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec))
    return std::unexpected(Error::invalid_path(InvalidKind::NotDir, dir));
  return {};
}

std::expected<void, Error> create_dir_all(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return std::unexpected(Error(IoError::from_errno(ec.value())));
  return {};
}

std::expected<void, Error> remove_file_if_present(const fs::path& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return std::unexpected(Error(errno_error()));
  return {};
}

// A fresh hidden ".tmpXXXXXX" file beside `path`, removed unless it was renamed into place.
class TempFile {
 public:
  static std::expected<TempFile, Error> create_beside(const fs::path& path) {
    const fs::path parent = path.parent_path();
    if (parent.empty() && !path.has_filename()) {
      return std::unexpected(Error::invalid_path(InvalidKind::NoParent, path));
    }
    if (path == path.root_path()) {
      return std::unexpected(Error::invalid_path(InvalidKind::NoParent, path));
    }
    const fs::path dir = parent.empty() ? fs::path(".") : parent;
    for (;;) {
      fs::path temp = dir / random_temp_name(".tmp");
      base::UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
      if (fd.valid()) return TempFile(std::move(temp), std::move(fd));
      if (errno != EEXIST) return std::unexpected(Error(errno_error()));
    }
  }
  TempFile(TempFile&& other) noexcept : path_(std::move(other.path_)), fd_(std::move(other.fd_)) {
    other.path_.clear();
  }
  ~TempFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  int fd() const { return fd_.get(); }

  std::expected<void, Error> persist(const fs::path& destination) {
    if (!fd_.close()) return std::unexpected(Error(errno_error()));
    if (std::rename(path_.c_str(), destination.c_str()) != 0) {
      return std::unexpected(Error::persist(errno_error()));
    }
    path_.clear();
    return {};
  }

 private:
  TempFile(fs::path path, base::UniqueFd fd) : path_(std::move(path)), fd_(std::move(fd)) {}
  fs::path path_;
  base::UniqueFd fd_;
};

std::expected<void, Error> write_summary_file(const fs::path& dir, const ClipSummary& summary) {
  std::string json;
  clip_summary::write_json(json, summary);
  return write_atomic(dir / kSummaryFile, base::as_bytes(json));
}

fs::path os_path(const clip::OsPath& path) { return fs::path(path.text); }

// The copy of `name` in "files/": by that name, or by a name equal to it in form C.
std::optional<fs::path> find_copy(const fs::path& files, std::string_view name) {
  const fs::path direct = files / std::string(name);
  if (exists_no_follow(direct)) return direct;
  std::error_code ec;
  fs::directory_iterator it(files, ec);
  if (ec) return std::nullopt;
  const std::string wanted = base::text::to_nfc(name);
  std::optional<fs::path> found;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const std::string entry = it->path().filename().string();
    if (!base::text::is_valid_utf8(entry)) continue;
    if (base::text::to_nfc(entry) == wanted) {
      found = it->path();
      break;
    }
  }
  if (found) {
    base::log::debug(kStorageTarget,
                     {{"event", "lookup.completed"}, {"found", true}, {"via", "normalized_name"}},
                     "");
  } else {
    base::log::debug(kStorageTarget, {{"event", "lookup.completed"}, {"found", false}}, "");
  }
  return found;
}

// Settles the icon of the summary's app: written or copied to "icon.png", then referred to.
std::expected<void, Error> settle_icon(const fs::path& dir, const ClipSummary& partial,
                                       clip::ClipSource& source) {
  if (!source.app) return {};
  std::optional<clip::ClipDataStorage> icon = std::move(source.app->icon);
  source.app->icon.reset();
  if (!icon) {
    base::log::warn(kStorageTarget, {{"event", "icon.skipped"}, {"clip", short_id(partial.id)}},
                    "app icon missing, clip saved without it");
    return {};
  }
  const fs::path target = dir / kIconFile;
  bool have_icon = false;
  if (const clip::ClipBytes* bytes = icon->in_memory()) {
    if (auto w = write_atomic(target, bytes->view()); !w) return w;
    have_icon = true;
  } else if (const clip::ClipFileRef* actual = icon->on_disk()->actual_file()) {
    const fs::path from = os_path(actual->path);
    if (from != target) {
      if (auto c = copy_atomic(from, target); !c) return c;
    }
    have_icon = true;
  }
  if (!have_icon) return {};
  auto asset = clip::ClipFileAsset::create(target.string(), std::nullopt);
  if (!asset) return std::unexpected(Error(asset.error()));
  source.app->set_icon(clip::ClipDataStorage::from_asset(std::move(*asset)));
  return {};
}

}  // namespace

std::string_view short_id(std::string_view id) {
  if (id.size() <= 8) return id;
  const auto c = static_cast<unsigned char>(id[8]);
  return (c & 0xC0) == 0x80 ? id : id.substr(0, 8);
}

std::string data_file_extension(std::string_view type) {
  using pasteboard::uniform_type_identifiers::UTType;
  const UTType* row = UTType::from_identifier(type);
  if (row && row->tags && row->tags->filename_extensions &&
      !row->tags->filename_extensions->empty()) {
    return std::string(row->tags->filename_extensions->front());
  }
  return "clipdata";
}

std::expected<void, Error> write_atomic(const fs::path& path, base::ByteView bytes) {
  auto temp = TempFile::create_beside(path);
  if (!temp) return std::unexpected(temp.error());
  if (!base::write_all(temp->fd(), bytes)) return std::unexpected(Error(errno_error()));
  return temp->persist(path);
}

std::expected<void, Error> copy_atomic(const fs::path& source, const fs::path& destination) {
  base::UniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in.valid()) return std::unexpected(Error(errno_error()));
  auto temp = TempFile::create_beside(destination);
  if (!temp) return std::unexpected(temp.error());
  std::uint8_t buffer[kCopyBuffer];
  for (;;) {
    const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(Error(errno_error()));
    }
    if (n == 0) break;
    if (!base::write_all(temp->fd(), base::ByteView(buffer, static_cast<std::size_t>(n)))) {
      return std::unexpected(Error(errno_error()));
    }
  }
  return temp->persist(destination);
}

std::expected<void, Error> copy_path(const fs::path& source, const fs::path& destination) {
  std::error_code ec;
  if (!fs::is_directory(source, ec)) {
    fs::copy_file(source, destination, fs::copy_options::overwrite_existing, ec);
    if (ec) return std::unexpected(Error(IoError::from_errno(ec.value())));
    return {};
  }
  auto fail = [&](std::error_code cause) -> std::expected<void, Error> {
    std::error_code removal;
    fs::remove_all(destination, removal);
    if (removal) {
      base::log::warn(kBundleTarget,
                      {{"event", "copy.cleanup_failed"},
                       {"error", foundation::logging::redact_error_text(removal.message())}},
                      "partial copy left behind");
    }
    return std::unexpected(Error(IoError::from_errno(cause.value())));
  };
  fs::create_directories(destination, ec);
  if (ec) return fail(ec);
  fs::recursive_directory_iterator it(source, ec);
  if (ec) return fail(ec);
  for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) return fail(ec);
    const fs::path relative = it->path().lexically_relative(source);
    if (relative.empty() || *relative.begin() == "..") {
      base::log::warn(kBundleTarget, {{"event", "copy.skipped"}, {"reason", "outside_source"}}, "");
      continue;
    }
    const fs::path target = destination / relative;
    const fs::file_status status = it->symlink_status(ec);
    if (ec) return fail(ec);
    if (fs::is_directory(status)) {
      fs::create_directories(target, ec);
    } else if (fs::is_symlink(status)) {
      if (fs::is_regular_file(it->path(), ec)) {
        fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, ec);
      } else {
        ec.clear();
        base::log::warn(kBundleTarget, {{"event", "copy.skipped"}, {"reason", "symlink_not_file"}},
                        "");
      }
    } else {
      fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, ec);
    }
    if (ec) return fail(ec);
  }
  return {};
}

std::expected<ClipBundle, Error> ClipBundle::try_from(const fs::path& path) {
  if (auto checked = check_dir(path); !checked) return std::unexpected(checked.error());
  base::UniqueFd fd(::open((path / kSummaryFile).c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return std::unexpected(Error(errno_error()));
  std::string text;
  if (!base::read_to_end(fd.get(), text)) return std::unexpected(Error(errno_error()));
  auto summary = clip_summary::summary_from_text(text);
  if (!summary) return std::unexpected(Error(summary.error()));
  if (summary->source.app) {
    if (auto icon = clip::ClipFileAsset::create((path / kIconFile).string(), std::nullopt)) {
      summary->source.app->set_icon(clip::ClipDataStorage::from_asset(std::move(*icon)));
    }
  }
  base::log::debug(kBundleTarget, {{"event", "bundle.loaded"}, {"clip", short_id(summary->id)}},
                   "");
  const fs::path canonical = fs::path(base::text::lossy_utf8(path.native()));
  return ClipBundle(canonical, std::move(*summary));
}

std::expected<void, Error> ClipBundle::persist_summary() const {
  return write_summary_file(path_, summary_);
}

std::expected<ClipBundle, Error> save_as_bundle(const clip::Clip& clip, const fs::path& parent,
                                                FileAction action) {
  const std::string id = clip.content.content_id();
  const fs::path dir = parent / (id + "." + std::string(kBundleExt));
  if (auto made = create_dir_all(dir); !made) return std::unexpected(made.error());
  auto summary = save_to_path(clip, dir, action);
  if (!summary) return std::unexpected(summary.error());
  base::log::debug(kBundleTarget, {{"event", "bundle.saved"}, {"clip", short_id(id)}}, "");
  return ClipBundle(fs::path(base::text::lossy_utf8(dir.native())), std::move(*summary));
}

std::expected<ClipSummary, Error> save_to_path(const clip::Clip& clip, const fs::path& dir,
                                               FileAction action) {
  if (auto checked = check_dir(dir); !checked) return std::unexpected(checked.error());
  if (auto made = create_dir_all(dir / kItemsDir); !made) return std::unexpected(made.error());
  if (auto made = create_dir_all(dir / kFilesDir); !made) return std::unexpected(made.error());
  ClipSummary summary;
  summary.id = clip.content.content_id();
  summary.source = clip.source;
  auto content = save_to_path(clip.content, dir, action);
  if (!content) return std::unexpected(content.error());
  summary.content = std::move(*content);
  if (auto icon = settle_icon(dir, summary, summary.source); !icon) {
    return std::unexpected(icon.error());
  }
  if (auto removed = remove_file_if_present(dir / kSummaryFile); !removed) {
    return std::unexpected(removed.error());
  }
  if (auto written = write_summary_file(dir, summary); !written) {
    return std::unexpected(written.error());
  }
  base::log::debug(kStorageTarget,
                   {{"event", "clip.saved"},
                    {"clip", short_id(summary.id)},
                    {"item_count", summary.content.items.size()}},
                   "");
  return summary;
}

std::expected<ClipContentSummary, Error> save_to_path(const clip::ClipContent& content,
                                                      const fs::path& dir, FileAction action) {
  if (auto checked = check_dir(dir); !checked) return std::unexpected(checked.error());
  ClipContentSummary summary;
  summary.items.reserve(content.items.size());
  for (const clip::ClipItem& item : content.items) {
    auto saved = save_to_path(item, dir, action);
    if (!saved) return std::unexpected(saved.error());
    summary.items.push_back(std::move(*saved));
  }
  summary.change_time = content.change_time.clamped_unsigned();
  summary.change_count = content.change_count;
  summary.source_language = content.source_language;
  return summary;
}

std::expected<ClipItemSummary, Error> save_to_path(const clip::ClipItem& item, const fs::path& dir,
                                                   FileAction action) {
  if (auto checked = check_dir(dir); !checked) return std::unexpected(checked.error());
  ClipItemSummary summary;
  summary.entries.reserve(item.entries.size());
  for (const clip::ClipEntry& entry : item.entries) {
    if (const clip::ClipData* data = entry.data()) {
      auto saved = save_to_path(*data, dir);
      if (!saved) return std::unexpected(saved.error());
      summary.entries.push_back({clip_summary::ClipEntrySummary::Data{std::move(*saved)}});
    } else {
      auto saved = save_to_path(*entry.file(), dir, action);
      if (!saved) return std::unexpected(saved.error());
      summary.entries.push_back({clip_summary::ClipEntrySummary::File{std::move(*saved)}});
    }
  }
  return summary;
}

std::expected<ClipDataSummary, Error> save_to_path(const clip::ClipData& data,
                                                   const fs::path& dir) {
  if (auto checked = check_dir(dir); !checked) return std::unexpected(checked.error());
  ClipDataSummary summary{data.storage.content_id(), data.descriptor, 0};
  const clip::ClipBytes* bytes = data.storage.in_memory();
  const clip::ClipFileAsset* asset = data.storage.on_disk();
  summary.size = bytes ? bytes->size() : asset->reference.size;
  const fs::path target =
      dir / kItemsDir / (summary.id + "." + data_file_extension(data.descriptor.type));
  if (regular_file_at(target)) {
    base::log::debug(kStorageTarget, {{"event", "data.skipped"}, {"reason", "exists"}}, "");
    return summary;
  }
  if (bytes) {
    if (auto w = write_atomic(target, bytes->view()); !w) return std::unexpected(w.error());
  } else {
    const clip::ClipFileRef* actual = asset->actual_file();
    const fs::path from = os_path(actual ? actual->path : asset->reference.path);
    if (auto c = copy_atomic(from, target); !c) return std::unexpected(c.error());
  }
  return summary;
}

std::expected<ClipFileSummary, Error> save_to_path(const clip::ClipFile& file, const fs::path& dir,
                                                   FileAction action) {
  if (auto checked = check_dir(dir); !checked) return std::unexpected(checked.error());
  const clip::ClipFileRef& reference = file.asset.reference;
  const fs::path referenced = os_path(reference.path);
  const auto name = reference.path.file_name();
  if (!name) return std::unexpected(Error::invalid_path(InvalidKind::NoFileName, referenced));
  const fs::path destination = dir / kFilesDir / std::string(*name);
  clip::ClipFile entry = file;
  if (action == FileAction::Move || action == FileAction::Copy) {
    if (!exists_no_follow(referenced)) {
      return std::unexpected(Error::invalid_path(InvalidKind::NotExists, referenced));
    }
    const bool needs_placing = referenced.lexically_normal() != destination.lexically_normal() &&
                               !exists_no_follow(destination);
    if (needs_placing) {
      if (action == FileAction::Move) {
        if (std::rename(referenced.c_str(), destination.c_str()) != 0) {
          return std::unexpected(Error(errno_error()));
        }
      } else if (auto copied = copy_path(referenced, destination); !copied) {
        return std::unexpected(copied.error());
      }
    }
    auto placed = clip::ClipFile::from_local_path(destination);
    if (!placed) return std::unexpected(Error(placed.error()));
    entry = std::move(*placed);
  }
  ClipFileSummary summary = clip_summary::to_summary(entry);
  const fs::path reference_file = dir / kItemsDir / (summary.id + ".clipfile");
  if (auto removed = remove_file_if_present(reference_file); !removed) {
    return std::unexpected(removed.error());
  }
  std::string json;
  clip::write_json(json, entry.asset.reference);
  if (auto w = write_atomic(reference_file, base::as_bytes(json)); !w) {
    return std::unexpected(w.error());
  }
  static constexpr std::string_view kActionNames[] = {"none", "move", "copy", "link"};
  base::log::debug(kStorageTarget,
                   {{"event", "file.saved"},
                    {"action", kActionNames[static_cast<int>(action)]},
                    {"bytes", summary.size}},
                   "");
  return summary;
}

std::expected<clip::Clip, Error> load_from_path(const fs::path& dir, const ClipSummary& summary) {
  if (auto checked = check_dir(dir); !checked) return std::unexpected(checked.error());
  auto content = load_from_path(dir, summary.content);
  if (!content) return std::unexpected(content.error());
  base::log::debug(kStorageTarget,
                   {{"event", "clip.loaded"},
                    {"clip", short_id(summary.id)},
                    {"item_count", summary.content.items.size()}},
                   "");
  return clip::Clip{summary.source, std::move(*content)};
}

std::expected<clip::ClipContent, Error> load_from_path(const fs::path& dir,
                                                       const ClipContentSummary& summary) {
  if (auto checked = check_dir(dir); !checked) return std::unexpected(checked.error());
  clip::ClipContent content;
  content.items.reserve(summary.items.size());
  for (const ClipItemSummary& item : summary.items) {
    auto loaded = load_from_path(dir, item);
    if (!loaded) return std::unexpected(loaded.error());
    content.items.push_back(std::move(*loaded));
  }
  content.change_time = clip::EpochMillis::from_unsigned(summary.change_time);
  content.change_count = summary.change_count;
  content.source_language = summary.source_language;
  return content;
}

std::expected<clip::ClipItem, Error> load_from_path(const fs::path& dir,
                                                    const ClipItemSummary& summary) {
  if (auto checked = check_dir(dir); !checked) return std::unexpected(checked.error());
  clip::ClipItem item;
  item.entries.reserve(summary.entries.size());
  for (const clip_summary::ClipEntrySummary& entry : summary.entries) {
    if (const auto* data = std::get_if<clip_summary::ClipEntrySummary::Data>(&entry.value)) {
      auto loaded = load_from_path(dir, data->inner);
      if (!loaded) return std::unexpected(loaded.error());
      item.entries.push_back({std::move(*loaded)});
    } else {
      auto loaded =
          load_from_path(dir, std::get<clip_summary::ClipEntrySummary::File>(entry.value).inner);
      if (!loaded) return std::unexpected(loaded.error());
      item.entries.push_back({std::move(*loaded)});
    }
  }
  return item;
}

std::expected<clip::ClipData, Error> load_from_path(const fs::path& dir,
                                                    const ClipDataSummary& summary) {
  if (auto checked = check_dir(dir); !checked) return std::unexpected(checked.error());
  const std::string ext = data_file_extension(summary.descriptor.type);
  if (ext != "clipdata") {
    const fs::path path = dir / kItemsDir / (summary.id + "." + ext);
    if (auto asset = clip::ClipFileAsset::create(path.string(), std::nullopt)) {
      return clip::ClipData{summary.descriptor,
                            clip::ClipDataStorage::from_asset(std::move(*asset))};
    }
    base::log::debug(kStorageTarget, {{"event", "data.retry"}, {"reason", "invalid_asset"}}, "");
  }
  const fs::path fallback = dir / kItemsDir / (summary.id + ".clipdata");
  auto asset = clip::ClipFileAsset::create(fallback.string(), std::nullopt);
  if (!asset) return std::unexpected(Error::invalid_file_asset(fallback));
  return clip::ClipData{summary.descriptor, clip::ClipDataStorage::from_asset(std::move(*asset))};
}

std::expected<clip::ClipFile, Error> load_from_path(const fs::path& dir,
                                                    const ClipFileSummary& summary) {
  base::UniqueFd fd(
      ::open((dir / kItemsDir / (summary.id + ".clipfile")).c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return std::unexpected(Error(errno_error()));
  std::string text;
  if (!base::read_to_end(fd.get(), text)) return std::unexpected(Error(errno_error()));
  auto reference = clip::from_json_text<clip::ClipFileRef>(text);
  if (!reference) return std::unexpected(Error(reference.error()));
  const fs::path stored = os_path(reference->path);
  const auto name = reference->path.file_name();
  if (!name) return std::unexpected(Error::invalid_path(InvalidKind::NoFileName, stored));
  std::optional<clip::ClipFileRef> copy;
  if (auto found = find_copy(dir / kFilesDir, *name)) {
    if (auto fresh = clip::ClipFileRef::from_local_path(*found)) copy = std::move(*fresh);
  }
  if (!copy && !exists_no_follow(stored)) {
    base::log::warn(kStorageTarget, {{"event", "file.unreachable"}, {"bytes", summary.size}},
                    "file content is neither in the bundle nor at its original path");
  }
  clip::ClipFileAsset asset;
  asset.reference = std::move(*reference);
  asset.file = std::move(copy);
  return clip::ClipFile{summary.descriptor, std::move(asset)};
}

std::expected<void, Error> AssetManager::delete_all_assets() const {
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return {};
  fs::remove_all(root, ec);
  if (ec) return std::unexpected(Error(IoError::from_errno(ec.value())));
  return {};
}

std::optional<base::Bytes> asset_data(const clip::ClipApp& app) {
  if (!app.icon) return std::nullopt;
  if (const clip::ClipBytes* bytes = app.icon->in_memory()) {
    return base::Bytes(bytes->view().begin(), bytes->view().end());
  }
  const clip::ClipFileRef* actual = app.icon->on_disk()->actual_file();
  if (!actual) return std::nullopt;
  base::UniqueFd fd(::open(actual->path.text.c_str(), O_RDONLY | O_CLOEXEC));
  base::Bytes out;
  if (!fd.valid() || !base::read_to_end(fd.get(), out)) return std::nullopt;
  return out;
}

}  // namespace vantorel::kit::file::bundle
