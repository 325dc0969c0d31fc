#include "components/kit/file/template/template_json.h"

#include "components/base/json/deserialize.h"
#include "components/kit/file/snapshot_source.h"
#include "components/kit/file/stored_json.h"
#include "components/kit/file/template/variable_json.h"

namespace vantorel::kit::file::template_ {

namespace bj = base::json;
namespace sj = stored_json;
using bj::Presence;

namespace {

using sj::number;
using sj::text;

const auto& snapshot_visitor() {
  static const auto v = bj::record<TemplateSnapshot>(
      "TemplateSnapshot", bj::field("id", &TemplateSnapshot::id, bj::read_string),
      bj::field("content", &TemplateSnapshot::content, bj::read_string),
      bj::field("variables", &TemplateSnapshot::variables,
                bj::vec([](auto& d) { return json::read_template_variable(d); }),
                Presence::kOptionalTrailing),
      bj::field("created_at", &TemplateSnapshot::created_at, bj::read_u64),
      bj::field("source", &TemplateSnapshot::source,
                [](auto& d) { return read_snapshot_source(d); }),
      bj::field("device_id", &TemplateSnapshot::device_id, bj::read_string,
                Presence::kOptionalTrailing),
      bj::field("parent_id", &TemplateSnapshot::parent_id, bj::optional(bj::read_string),
                Presence::kOptional));
  return v;
}

const auto& template_visitor() {
  static const auto v = bj::record<Template>(
      "Template", bj::field("id", &Template::id, bj::read_string),
      bj::field("name", &Template::name, bj::optional(bj::read_string), Presence::kOptional),
      bj::field("description", &Template::description, bj::optional(bj::read_string),
                Presence::kOptional),
      bj::field("category", &Template::category, bj::optional(bj::read_string),
                Presence::kOptional),
      bj::field("tags", &Template::tags, bj::vec(bj::read_string), Presence::kOptionalTrailing),
      bj::field("current_snapshot_id", &Template::current_snapshot_id,
                bj::optional(bj::read_string), Presence::kOptional),
      bj::field("snapshots", &Template::snapshots,
                bj::vec([](auto& d) { return d.read_struct(snapshot_visitor()); }),
                Presence::kOptionalTrailing),
      bj::field("created_at", &Template::created_at, bj::read_u64),
      bj::field("updated_at", &Template::updated_at, bj::read_u64),
      bj::field("revision", &Template::revision, bj::read_u64),
      bj::field("version_vector", &Template::version_vector, sj::map_of(bj::read_u64),
                Presence::kOptionalTrailing),
      bj::field("local_device_id", &Template::local_device_id, bj::read_string,
                Presence::kOptionalTrailing));
  return v;
}

const auto& summary_visitor() {
  using S = ClipTemplateSummary;
  static const auto v = bj::record<S>(
      "ClipTemplateSummary", bj::field("id", &S::id, bj::read_string),
      bj::field("name", &S::name, bj::optional(bj::read_string), Presence::kOptional),
      bj::field("description", &S::description, bj::optional(bj::read_string), Presence::kOptional),
      bj::field("category", &S::category, bj::optional(bj::read_string), Presence::kOptional),
      bj::field("tags", &S::tags, bj::vec(bj::read_string)),
      bj::field("variable_count", &S::variable_count, bj::read_u64),
      bj::field("content_length", &S::content_length, bj::read_u64),
      bj::field("snapshot_count", &S::snapshot_count, bj::read_u64),
      bj::field("current_snapshot_id", &S::current_snapshot_id, bj::optional(bj::read_string),
                Presence::kOptional),
      bj::field("created_at", &S::created_at, bj::read_u64),
      bj::field("updated_at", &S::updated_at, bj::read_u64),
      bj::field("revision", &S::revision, bj::read_u64));
  return v;
}

}  // namespace

bj::Value to_json_value(const TemplateSnapshot& s) {
  return bj::Value::object({
      {"id", text(s.id)},
      {"content", text(s.content)},
      {"variables", sj::array_of(s.variables)},
      {"created_at", number(s.created_at)},
      {"source", bj::Value::string(std::string(snapshot_source_text(s.source)))},
      {"device_id", text(s.device_id)},
      {"parent_id", sj::optional_string(s.parent_id)},
  });
}

bj::Value to_json_value(const Template& t) {
  return sj::versioned_record(
      {
          {"id", text(t.id)},
          {"name", sj::optional_string(t.name)},
          {"description", sj::optional_string(t.description)},
          {"category", sj::optional_string(t.category)},
          {"tags", sj::string_list(t.tags)},
      },
      t);
}

bj::Value to_json_value(const ClipTemplateSummary& s) {
  return bj::Value::object({
      {"id", text(s.id)},
      {"name", sj::optional_string(s.name)},
      {"description", sj::optional_string(s.description)},
      {"category", sj::optional_string(s.category)},
      {"tags", sj::string_list(s.tags)},
      {"variable_count", number(s.variable_count)},
      {"content_length", number(s.content_length)},
      {"snapshot_count", number(s.snapshot_count)},
      {"current_snapshot_id", sj::optional_string(s.current_snapshot_id)},
      {"created_at", number(s.created_at)},
      {"updated_at", number(s.updated_at)},
      {"revision", number(s.revision)},
  });
}

bj::Result<Template> template_from_text(std::string_view text) {
  return bj::from_text(text, [](auto& d) { return d.read_struct(template_visitor()); });
}

bj::Result<ClipTemplateSummary> template_summary_from_text(std::string_view text) {
  return bj::from_text(text, [](auto& d) { return d.read_struct(summary_visitor()); });
}

}  // namespace vantorel::kit::file::template_
