#pragma once

// A doc: a versioned document whose every version (snapshot) is a whole clip stored as a clip
// bundle. The record lists its snapshots, which one is current, its title, tags and metadata,
// and a revision counter with a per-device version vector for the sync merge. Here: the records
// and the doc's row of the docs table. Plain value types; copies are deep. Thread-compatible.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "components/kit/db/models.h"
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

struct ClipDoc {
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

}  // namespace vantorel::kit::file::doc
