#pragma once

// A doc: a versioned document whose every version (snapshot) is a whole clip stored as a clip
// bundle. The record lists its snapshots, which one is current, its title, tags and metadata,
// and a revision counter with a per-device version vector for the sync merge. Here: the records,
// the operations that change a doc (every counted change raises the revision), its summary and
// its row of the docs table. Plain value types; copies are deep. Thread-compatible.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "components/kit/db/models.h"
#include "components/kit/file/bundle/storage.h"
#include "components/kit/file/doc/error.h"
#include "components/kit/file/snapshot_source.h"

namespace vantorel::kit::file::doc {

// One kept version of a doc: the clip bundle that holds it (also its identity).
struct ClipDocSnapshot {
  std::string bundle_id;
  std::uint64_t created_at = 0;  // milliseconds since the Unix epoch
  SnapshotSource source = SnapshotSource::UserEdit;
  std::string device_id;  // empty when unknown
  std::optional<std::string> parent_id;

  friend bool operator==(const ClipDocSnapshot&, const ClipDocSnapshot&) = default;
};

// The user's metadata of a doc; nothing in it is checked or normalised.
struct ClipDocMetadata {
  std::map<std::string, std::string> custom_fields;
  std::optional<std::string> color;
  std::optional<std::uint8_t> priority;
  bool is_favorite = false;
  std::optional<std::string> project_id;

  friend bool operator==(const ClipDocMetadata&, const ClipDocMetadata&) = default;
};

// The short form of a doc that lists show and that is stored beside the doc in its bundle.
struct ClipDocSummary {
  std::string id;
  std::optional<std::string> title;
  std::vector<std::string> tags;
  std::optional<std::string> current_snapshot_id;
  std::uint64_t created_at = 0;
  std::uint64_t updated_at = 0;
  std::uint64_t revision = 0;
  std::uint64_t snapshot_count = 0;
  std::optional<std::string> latest_snapshot_id;
  std::optional<std::uint64_t> latest_snapshot_created_at;

  friend bool operator==(const ClipDocSummary&, const ClipDocSummary&) = default;
};

// Titles keep at most this many characters, tags this many each, and a doc this many tags.
inline constexpr std::size_t kMaxTitleChars = 50;
inline constexpr std::size_t kMaxTagChars = 16;
inline constexpr std::size_t kMaxTags = 5;

struct ClipDoc {
  // A doc whose one snapshot (source Upgrade) is the clip of `bundle`; of the bundle it keeps
  // only the id. Revision 0, created and updated now.
  static ClipDoc create(std::string id, bundle::ClipBundle bundle);
  // As create, with a fresh random UUID as id.
  static ClipDoc create_auto(bundle::ClipBundle bundle);
  // A doc without snapshots.
  static ClipDoc create_empty(std::string id);
  static ClipDoc create_empty_auto();

  // Appends a snapshot of `bundle` derived from the current one, makes it current and counts
  // the change; the snapshot's time is the doc's new updated_at.
  void add_snapshot(bundle::ClipBundle bundle, SnapshotSource source);
  // Trims white space; nothing left clears the title, else it keeps its first 50 characters.
  // Counted even when nothing changes.
  void set_title(std::optional<std::string> title);
  // Keeps at most 5 distinct tags, each trimmed, non-empty and cut to 16 characters. Counted.
  void set_tags(std::vector<std::string> tags);
  // Counted.
  void set_metadata(std::optional<ClipDocMetadata> metadata);
  // Gives every snapshot without a device this one and makes it the doc's device. Not counted.
  void set_local_device_id(std::string device_id);
  // Counts one change at `time`: updated_at, revision and this device's version-vector entry
  // (when the doc has a device), each saturating at its largest value.
  void bump_revision(std::uint64_t time);

  // The latest snapshot is the one with the greatest created_at, the later one on a tie.
  ClipDocSummary summary() const;

  std::string id;
  std::optional<std::string> title;
  std::vector<std::string> tags;
  std::optional<ClipDocMetadata> metadata;
  std::optional<std::string> current_snapshot_id;
  std::vector<ClipDocSnapshot> snapshots;  // in the order they were added
  std::uint64_t created_at = 0;
  std::uint64_t updated_at = 0;
  std::uint64_t revision = 0;
  std::map<std::string, std::uint64_t> version_vector;
  std::string local_device_id;  // empty until set

  // The doc's docs-table row: tags and metadata as compact JSON (NULL when there are no tags or
  // no metadata), the revision as a signed value (at most its largest value), the local device
  // id (NULL when empty). Errors: Json when the tags or metadata cannot be written.
  std::expected<db::NewDocRecord, Error> to_db_record() const;

  friend bool operator==(const ClipDoc&, const ClipDoc&) = default;
};

// Where each clip bundle lies, by its id; a later bundle with the same id wins. A doc bundle save
// takes the bundles of new snapshots from it.
using SnapshotSources = std::map<std::string, std::filesystem::path>;
SnapshotSources snapshot_sources_from_bundles(std::span<const bundle::ClipBundle> bundles);

}  // namespace vantorel::kit::file::doc
