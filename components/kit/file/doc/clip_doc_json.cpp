#include "components/kit/file/doc/clip_doc_json.h"

#include "components/base/json/deserialize.h"
#include "components/kit/file/stored_json.h"

namespace vantorel::kit::file::doc {

namespace bj = base::json;
namespace sj = stored_json;
using bj::Presence;

namespace {

using sj::number;
using sj::text;

inline constexpr auto read_source = [](auto& d) { return read_snapshot_source(d); };

const auto& metadata_visitor() {
  static const auto v = bj::record<ClipDocMetadata>(
      "ClipDocMetadata",
      bj::field("custom_fields", &ClipDocMetadata::custom_fields, sj::map_of(bj::read_string),
                Presence::kOptionalTrailing),
      bj::field("color", &ClipDocMetadata::color, bj::optional(bj::read_string),
                Presence::kOptional),
      bj::field("priority", &ClipDocMetadata::priority, bj::optional(bj::read_u8),
                Presence::kOptional),
      bj::field("is_favorite", &ClipDocMetadata::is_favorite, bj::read_bool,
                Presence::kOptionalTrailing),
      bj::field("project_id", &ClipDocMetadata::project_id, bj::optional(bj::read_string),
                Presence::kOptional));
  return v;
}

const auto& snapshot_visitor() {
  static const auto v = bj::record<ClipDocSnapshot>(
      "ClipDocSnapshot", bj::field("bundle_id", &ClipDocSnapshot::bundle_id, bj::read_string),
      bj::field("created_at", &ClipDocSnapshot::created_at, bj::read_u64),
      bj::field("source", &ClipDocSnapshot::source, read_source),
      bj::field("device_id", &ClipDocSnapshot::device_id, bj::read_string,
                Presence::kOptionalTrailing),
      bj::field("parent_id", &ClipDocSnapshot::parent_id, bj::optional(bj::read_string),
                Presence::kOptional));
  return v;
}

const auto& doc_visitor() {
  static const auto v = bj::record<ClipDoc>(
      "ClipDoc", bj::field("id", &ClipDoc::id, bj::read_string),
      bj::field("title", &ClipDoc::title, bj::optional(bj::read_string), Presence::kOptional),
      bj::field("tags", &ClipDoc::tags, bj::vec(bj::read_string)),
      bj::field("metadata", &ClipDoc::metadata,
                bj::optional([](auto& d) { return d.read_struct(metadata_visitor()); }),
                Presence::kOptional),
      bj::field("current_snapshot_id", &ClipDoc::current_snapshot_id, bj::optional(bj::read_string),
                Presence::kOptional),
      bj::field("snapshots", &ClipDoc::snapshots,
                bj::vec([](auto& d) { return d.read_struct(snapshot_visitor()); })),
      bj::field("created_at", &ClipDoc::created_at, bj::read_u64),
      bj::field("updated_at", &ClipDoc::updated_at, bj::read_u64),
      bj::field("revision", &ClipDoc::revision, bj::read_u64),
      bj::field("version_vector", &ClipDoc::version_vector, sj::map_of(bj::read_u64),
                Presence::kOptionalTrailing),
      bj::field("local_device_id", &ClipDoc::local_device_id, bj::read_string,
                Presence::kOptionalTrailing));
  return v;
}

}  // namespace

bj::Value to_json_value(const ClipDocMetadata& m) {
  return bj::Value::object({
      {"custom_fields", sj::string_map(m.custom_fields)},
      {"color", sj::optional_string(m.color)},
      {"priority", sj::optional_unsigned(m.priority)},
      {"is_favorite", bj::Value::boolean(m.is_favorite)},
      {"project_id", sj::optional_string(m.project_id)},
  });
}

bj::Value to_json_value(const ClipDocSnapshot& s) {
  return bj::Value::object({
      {"bundle_id", text(s.bundle_id)},
      {"created_at", number(s.created_at)},
      {"source", bj::Value::string(std::string(snapshot_source_text(s.source)))},
      {"device_id", text(s.device_id)},
      {"parent_id", sj::optional_string(s.parent_id)},
  });
}

bj::Value to_json_value(const ClipDoc& doc) {
  return sj::versioned_record(
      {
          {"id", text(doc.id)},
          {"title", sj::optional_string(doc.title)},
          {"tags", sj::string_list(doc.tags)},
          {"metadata", doc.metadata ? to_json_value(*doc.metadata) : bj::Value()},
      },
      doc);
}

bj::Value to_json_value(const ClipDocSummary& s) {
  return bj::Value::object({
      {"id", text(s.id)},
      {"title", sj::optional_string(s.title)},
      {"tags", sj::string_list(s.tags)},
      {"current_snapshot_id", sj::optional_string(s.current_snapshot_id)},
      {"created_at", number(s.created_at)},
      {"updated_at", number(s.updated_at)},
      {"revision", number(s.revision)},
      {"snapshot_count", number(s.snapshot_count)},
      {"latest_snapshot_id", sj::optional_string(s.latest_snapshot_id)},
      {"latest_snapshot_created_at", sj::optional_unsigned(s.latest_snapshot_created_at)},
  });
}

bj::Result<ClipDoc> doc_from_text(std::string_view text) {
  return bj::from_text(text, [](auto& d) { return d.read_struct(doc_visitor()); });
}

bj::Result<ClipDocSummary> doc_summary_from_text(std::string_view text) {
  return bj::from_text(text, [](auto& d) { return d.read_struct(json::doc_summary_visitor()); });
}

}  // namespace vantorel::kit::file::doc
