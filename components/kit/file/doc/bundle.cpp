#include "components/kit/file/doc/bundle.h"

#include <unistd.h>

#include <cerrno>

#include "components/base/text/utf8.h"
#include "components/kit/file/doc/clip_doc_json.h"
#include "components/kit/file/record_files.h"
#include "components/kit/file/stored_json.h"

namespace vantorel::kit::file::doc {

namespace fs = std::filesystem;
using clip::IoError;

namespace {

fs::path with_extension(fs::path path, std::string_view ext) {
  path.replace_extension(ext);
  return path;
}

// Copies the directories and regular files of `source` (followed when it is itself a link) to
// `destination`; symbolic links and special files inside it are left out. What was copied before
// a failure stays.
std::expected<void, IoError> copy_snapshot_tree(const fs::path& source,
                                                const fs::path& destination) {
  if (auto made = create_dir_all(destination); !made) return made;
  std::error_code ec;
  fs::recursive_directory_iterator it(source, ec);
  if (ec) return std::unexpected(IoError::from_errno(ec.value()));
  for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) return std::unexpected(IoError::from_errno(ec.value()));
    const fs::path target = destination / it->path().lexically_relative(source);
    const fs::file_status status = it->symlink_status(ec);
    if (ec) return std::unexpected(IoError::from_errno(ec.value()));
    if (fs::is_directory(status)) {
      if (auto made = create_dir_all(target); !made) return made;
    } else if (fs::is_regular_file(status)) {
      if (auto made = create_dir_all(target.parent_path()); !made) return made;
      fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, ec);
      if (ec) return std::unexpected(IoError::from_errno(ec.value()));
    }
  }
  if (ec) return std::unexpected(IoError::from_errno(ec.value()));
  return {};
}

std::expected<void, IoError> place_snapshot(const fs::path& source, const fs::path& destination,
                                            bundle::FileAction action) {
  switch (action) {
    case bundle::FileAction::Move:
      if (::rename(source.c_str(), destination.c_str()) != 0) {
        return std::unexpected(IoError::from_errno(errno));
      }
      return {};
    case bundle::FileAction::Link:
      if (::symlink(source.c_str(), destination.c_str()) != 0) {
        return std::unexpected(IoError::from_errno(errno));
      }
      return {};
    case bundle::FileAction::Copy:
    case bundle::FileAction::None:
      break;
  }
  return copy_snapshot_tree(source, destination);
}

std::expected<ClipDocSummary, Error> read_summary_file(const fs::path& file) {
  auto text = read_whole_file(file);
  if (!text) return std::unexpected(Error(text.error()));
  auto summary = doc_summary_from_text(*text);
  if (!summary) return std::unexpected(Error(summary.error()));
  return std::move(*summary);
}

}  // namespace

ClipDocBundle::ClipDocBundle(const fs::path& path, ClipDocSummary summary)
    : path_(base::text::lossy_utf8(path.native())), summary_(std::move(summary)) {}

std::expected<ClipDocBundle, Error> ClipDocBundle::try_from(const fs::path& path) {
  if (auto missing = missing_bundle_entry(path, kDocSummaryFile, kDocFile, "doc")) {
    return std::unexpected(Error::invalid_doc_bundle(std::move(*missing)));
  }
  auto summary = read_summary_file(path / kDocSummaryFile);
  if (!summary) return std::unexpected(std::move(summary.error()));
  return ClipDocBundle(path, std::move(*summary));
}

std::expected<ClipDoc, Error> ClipDocBundle::load_doc() const {
  const fs::path file = path_ / kDocFile;
  if (!is_regular_file_at(file)) {
    return std::unexpected(Error::invalid_doc_bundle("Missing doc file"));
  }
  auto text = read_whole_file(file);
  if (!text) return std::unexpected(Error(text.error()));
  auto doc = doc_from_text(*text);
  if (!doc) return std::unexpected(Error(doc.error()));
  for (const auto& snapshot : doc->snapshots) {
    if (!names_one_entry(snapshot.bundle_id)) {
      return std::unexpected(Error::invalid_snapshot(snapshot.bundle_id));
    }
    if (!exists_at(snapshot_bundle_path(snapshot.bundle_id))) {
      return std::unexpected(
          Error::invalid_doc_bundle("Missing snapshot bundle: " + snapshot.bundle_id));
    }
  }
  return std::move(*doc);
}

fs::path ClipDocBundle::snapshot_bundle_path(std::string_view bundle_id) const {
  return with_extension(path_ / kSnapshotsDir / bundle_id, bundle::kBundleExt);
}

std::expected<bundle::ClipBundle, Error> ClipDocBundle::current_snapshot_bundle(
    const ClipDoc& doc) const {
  if (!doc.current_snapshot_id) {
    return std::unexpected(Error::invalid_doc_bundle("Missing current snapshot"));
  }
  if (!names_one_entry(*doc.current_snapshot_id)) {
    return std::unexpected(Error::invalid_snapshot(*doc.current_snapshot_id));
  }
  auto opened = bundle::ClipBundle::try_from(snapshot_bundle_path(*doc.current_snapshot_id));
  if (!opened) return std::unexpected(Error(std::move(opened.error())));
  return std::move(*opened);
}

std::expected<ClipDocBundle, Error> save_doc_as_bundle_internal(const ClipDoc& doc,
                                                                const fs::path& parent,
                                                                bundle::FileAction action,
                                                                const SnapshotSources* sources) {
  if (!names_one_entry(doc.id)) {
    return std::unexpected(Error::invalid_doc_bundle("Invalid doc id: " + doc.id));
  }
  for (const auto& snapshot : doc.snapshots) {
    if (!names_one_entry(snapshot.bundle_id)) {
      return std::unexpected(Error::invalid_snapshot(snapshot.bundle_id));
    }
  }
  const fs::path path = with_extension(parent / doc.id, kDocBundleExt);
  if (auto made = create_dir_all(path); !made) return std::unexpected(Error(made.error()));
  if (auto made = create_dir_all(path / kSnapshotsDir); !made) {
    return std::unexpected(Error(made.error()));
  }
  const ClipDocBundle placed(path, ClipDocSummary{});
  for (const auto& snapshot : doc.snapshots) {
    const fs::path destination = placed.snapshot_bundle_path(snapshot.bundle_id);
    if (exists_at(destination)) continue;
    const auto source =
        sources ? sources->find(snapshot.bundle_id) : SnapshotSources::const_iterator();
    if (sources == nullptr || source == sources->end()) {
      return std::unexpected(Error::missing_snapshot_source(snapshot.bundle_id));
    }
    if (auto done = place_snapshot(source->second, destination, action); !done) {
      return std::unexpected(Error(done.error()));
    }
  }
  if (auto written = replace_record_file(path / kDocFile, stored_json::pretty(to_json_value(doc)));
      !written) {
    return std::unexpected(Error(written.error()));
  }
  ClipDocSummary summary = doc.summary();
  if (auto written =
          replace_record_file(path / kDocSummaryFile, stored_json::pretty(to_json_value(summary)));
      !written) {
    return std::unexpected(Error(written.error()));
  }
  return ClipDocBundle(path, std::move(summary));
}

std::expected<ClipDocSummary, Error> load_summary_from_dir(const fs::path& dir) {
  return read_summary_file(dir / kDocSummaryFile);
}

}  // namespace vantorel::kit::file::doc
