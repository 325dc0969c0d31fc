#include "components/kit/file/bundle/checks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "components/base/fs/fd.h"
#include "components/base/log/log.h"
#include "components/foundation/utils/file_identity.h"
#include "components/kit/clip_summary/clip_summary_json.h"

namespace vantorel::kit::file::bundle {
namespace {

namespace fs = std::filesystem;
using clip::IoError;

constexpr std::string_view kTarget = "vantorel_kit::file::bundle";

bool present(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

std::expected<void, Error> check_fields(const std::string& id, const clip::ClipDescriptor& d) {
  if (id.empty()) return std::unexpected(Error::invalid_summary_filed(SummaryFiled::Id));
  if (d.type.empty())
    return std::unexpected(Error::invalid_summary_filed(SummaryFiled::Descriptor));
  return {};
}

std::expected<fs::path, Error> resolve(const fs::path& path) {
  std::error_code ec;
  fs::path resolved = fs::canonical(path, ec);
  if (ec) return std::unexpected(Error(IoError::from_errno(ec.value())));
  return resolved;
}

std::vector<const ClipFileSummary*> file_entries(const ClipSummary& summary) {
  std::vector<const ClipFileSummary*> out;
  for (const auto& item : summary.content.items) {
    for (const auto& entry : item.entries) {
      if (const auto* file = std::get_if<clip_summary::ClipEntrySummary::File>(&entry.value)) {
        out.push_back(&file->inner);
      }
    }
  }
  return out;
}

}  // namespace

std::expected<void, Error> validate(const ClipDataSummary& data, const fs::path& dir) {
  if (auto fields = check_fields(data.id, data.descriptor); !fields) return fields;
  const std::string ext = data_file_extension(data.descriptor.type);
  if (ext != "clipdata" && present(dir / kItemsDir / (data.id + "." + ext))) {
    auto loaded = load_from_path(dir, data);
    if (!loaded) return std::unexpected(loaded.error());
    return {};
  }
  const fs::path fallback = dir / kItemsDir / (data.id + ".clipdata");
  if (!present(fallback))
    return std::unexpected(Error::invalid_path(InvalidKind::NotExists, fallback));
  auto loaded = load_from_path(dir, data);
  if (!loaded) return std::unexpected(loaded.error());
  const clip::ClipFileAsset* asset = loaded->storage.on_disk();
  if (asset == nullptr || asset->reference.size != data.size) {
    return std::unexpected(Error::invalid_path(InvalidKind::NotExists, fallback));
  }
  return {};
}

std::expected<void, Error> validate(const ClipFileSummary& file, const fs::path& dir) {
  if (auto fields = check_fields(file.id, file.descriptor); !fields) return fields;
  const fs::path reference = dir / kItemsDir / (file.id + ".clipfile");
  if (!present(reference)) {
    return std::unexpected(Error::invalid_path(InvalidKind::NotExists, reference));
  }
  auto loaded = load_from_path(dir, file);
  if (!loaded) return std::unexpected(loaded.error());
  const clip::ClipFileRef* actual = loaded->asset.actual_file();
  if (actual == nullptr || actual->size != file.size) {
    return std::unexpected(Error::invalid_path(InvalidKind::NotExists, reference));
  }
  return {};
}

bool is_valid(const ClipBundle& bundle) {
  std::error_code ec;
  if (!fs::is_directory(bundle.path(), ec)) return false;
  for (const auto& item : bundle.summary().content.items) {
    for (const auto& entry : item.entries) {
      const bool ok = std::visit(
          [&](const auto& kind) { return validate(kind.inner, bundle.path()).has_value(); },
          entry.value);
      if (!ok) return false;
    }
  }
  return true;
}

std::expected<ClipBundle, Error> try_load_exist_bundle(const ClipSummary& summary,
                                                       const fs::path& root) {
  const fs::path path = root / (summary.id + "." + std::string(kBundleExt));
  std::error_code ec;
  if (!fs::is_directory(path, ec)) {
    base::log::debug(
        kTarget,
        {{"event", "bundle.failed"}, {"clip", short_id(summary.id)}, {"reason", "not_found"}}, "");
    return std::unexpected(Error::invalid_path(InvalidKind::NotDir, path));
  }
  auto bundle = ClipBundle::try_from(path);
  if (!bundle) return std::unexpected(bundle.error());
  if (!is_valid(*bundle)) {
    base::log::debug(
        kTarget,
        {{"event", "bundle.failed"}, {"clip", short_id(summary.id)}, {"reason", "invalid"}}, "");
    return std::unexpected(Error::invalid_bundle(summary.id));
  }
  return bundle;
}

std::expected<ClipSummary, Error> summary_try_from(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) {
    return std::unexpected(Error::invalid_path(InvalidKind::NotFile, path));
  }
  base::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  std::string text;
  if (!fd.valid() || !base::read_to_end(fd.get(), text)) {
    return std::unexpected(Error(IoError::from_errno(errno)));
  }
  auto summary = clip_summary::summary_from_text(text);
  if (!summary) return std::unexpected(Error(summary.error()));
  base::log::debug(kTarget, {{"event", "summary.loaded"}, {"clip", short_id(summary->id)}}, "");
  return std::move(*summary);
}

std::expected<bool, Error> is_in_bundle(const clip::ClipFile& file, const ClipBundle& bundle) {
  const clip::ClipFileRef* actual = file.asset.actual_file();
  if (actual == nullptr) return false;
  auto file_path = resolve(actual->path.text);
  if (!file_path) return std::unexpected(file_path.error());
  auto bundle_path = resolve(bundle.path());
  if (!bundle_path) return std::unexpected(bundle_path.error());
  auto [b, f] =
      std::mismatch(bundle_path->begin(), bundle_path->end(), file_path->begin(), file_path->end());
  return b == bundle_path->end();
}

std::expected<void, Error> make_self_contained(const ClipBundle& bundle, FileAction action) {
  for (const ClipFileSummary* summary : file_entries(bundle.summary())) {
    auto file = load_from_path(bundle.path(), *summary);
    if (!file) return std::unexpected(file.error());
    auto inside = is_in_bundle(*file, bundle);
    if (!inside) return std::unexpected(inside.error());
    if (*inside) continue;
    const clip::OsPath& referenced = file->asset.reference.path;
    const auto name = referenced.file_name();
    if (!name) {
      return std::unexpected(Error::invalid_path(InvalidKind::NoFileName, referenced.text));
    }
    const fs::path target = bundle.path() / kFilesDir / std::string(*name);
    if (action == FileAction::Move) {
      if (std::rename(referenced.text.c_str(), target.c_str()) != 0) {
        return std::unexpected(Error(IoError::from_errno(errno)));
      }
    } else if (action == FileAction::Copy) {
      if (auto copied = copy_path(referenced.text, target); !copied) return copied;
    }
  }
  return {};
}

// Adds the file or tree at `path`. `follow`: whether `path` itself is examined through a link
// (the top path is; entries met while listing are not).
std::expected<void, Error> add_tree(PathMap& map, const fs::path& path, bool follow) {
  struct stat st {};
  const int rc = follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  if (rc != 0) {
    if (follow) return std::unexpected(Error::invalid_path(InvalidKind::NotFileOrDir, path));
    return std::unexpected(Error(IoError::from_errno(errno)));
  }
  if (S_ISREG(st.st_mode)) {
    auto identity = foundation::utils::FileIdentity::of(path);
    if (!identity) return std::unexpected(Error(IoError::from_errno(identity.error().value())));
    map.files_.emplace(identity->to_query_string(), path);
    return {};
  }
  if (!S_ISDIR(st.st_mode)) {
    return std::unexpected(Error::invalid_path(InvalidKind::NotFileOrDir, path));
  }
  std::error_code ec;
  fs::directory_iterator it(path, ec);
  if (ec) return std::unexpected(Error(IoError::from_errno(ec.value())));
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (it->path().filename().string().starts_with('.')) continue;
    PathMap child;
    // One bad entry below never fails the whole map.
    if (add_tree(child, it->path(), false)) map.files_.merge(child.files_);
  }
  return {};
}

std::expected<PathMap, Error> PathMap::try_from(const fs::path& path) {
  if (path.empty() || !path.is_absolute()) {
    return std::unexpected(Error::invalid_path(InvalidKind::NotAbsolute, path));
  }
  PathMap map;
  if (auto added = add_tree(map, path, true); !added) return std::unexpected(added.error());
  return map;
}

}  // namespace vantorel::kit::file::bundle
