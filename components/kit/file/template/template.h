#pragma once

// A template: a text with typed variables, kept as a list of snapshots (versions) one of which
// is current, with a revision counter and a per-device version vector for the sync merge. Here:
// the records, the current text and the template's row of the templates table. Plain value
// types; copies are deep. Thread-compatible.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "components/kit/db/models.h"
#include "components/kit/file/snapshot_source.h"
#include "components/kit/file/template/error.h"
#include "components/kit/file/template/variable.h"

namespace vantorel::kit::file::template_ {

struct TemplateSnapshot {
  std::string id;
  std::string content;
  std::vector<TemplateVariable> variables;
  std::uint64_t created_at = 0;
  SnapshotSource source = SnapshotSource::UserEdit;
  std::string device_id;  // empty when unknown
  std::optional<std::string> parent_id;

  friend bool operator==(const TemplateSnapshot&, const TemplateSnapshot&) = default;
};

struct Template {
  std::string id;
  std::optional<std::string> name;
  std::optional<std::string> description;
  std::optional<std::string> category;
  std::vector<std::string> tags;
  std::optional<std::string> current_snapshot_id;
  std::vector<TemplateSnapshot> snapshots;
  std::uint64_t created_at = 0;
  std::uint64_t updated_at = 0;
  std::uint64_t revision = 0;
  std::map<std::string, std::uint64_t> version_vector;
  std::string local_device_id;  // empty when not yet set

  // The first snapshot whose id is current_snapshot_id; none when it is absent or names no
  // snapshot.
  const TemplateSnapshot* current_snapshot() const;
  // The current snapshot's text.
  std::optional<std::string_view> content() const;
  // Gives every snapshot without a device this one and makes it the template's device.
  void set_local_device_id(std::string device_id);

  // The template's templates-table row: tags as a compact JSON array (NULL when empty), the
  // revision as a signed value (at most its largest value), the local device id (NULL when
  // empty). Errors: Other "Failed to serialize JSON: ..." when the tags cannot be written.
  std::expected<db::TemplateRecord, TemplateError> to_db_record() const;

  friend bool operator==(const Template&, const Template&) = default;
};

}  // namespace vantorel::kit::file::template_
