#include "components/kit/file/doc/clip_doc.h"

#include <limits>

#include "components/base/json/writer.h"

namespace vantorel::kit::file::doc {

namespace bj = base::json;

namespace {

void write_optional_string(std::string& out, const std::optional<std::string>& value) {
  if (value) {
    bj::write_string(out, *value);
  } else {
    out += "null";
  }
}

std::string tags_json(const std::vector<std::string>& tags) {
  std::string out;
  out.reserve(128);
  out += '[';
  for (std::size_t i = 0; i < tags.size(); ++i) {
    if (i != 0) out += ',';
    bj::write_string(out, tags[i]);
  }
  out += ']';
  return out;
}

// The five keys in declaration order, compact.
std::string metadata_json(const ClipDocMetadata& m) {
  std::string out;
  out.reserve(128);
  out += "{\"custom_fields\":{";
  bool first = true;
  for (const auto& [key, value] : m.custom_fields) {
    if (!first) out += ',';
    first = false;
    bj::write_string(out, key);
    out += ':';
    bj::write_string(out, value);
  }
  out += "},\"color\":";
  write_optional_string(out, m.color);
  out += ",\"priority\":";
  if (m.priority) {
    bj::write_unsigned(out, *m.priority);
  } else {
    out += "null";
  }
  out += ",\"is_favorite\":";
  out += m.is_favorite ? "true" : "false";
  out += ",\"project_id\":";
  write_optional_string(out, m.project_id);
  out += '}';
  return out;
}

}  // namespace

std::expected<db::NewDocRecord, Error> ClipDoc::to_db_record() const {
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  // The JSON writer replaces bytes that are not UTF-8, so writing cannot fail here.
  return db::NewDocRecord{
      .id = id,
      .title = title,
      .tags = tags.empty() ? std::nullopt : std::optional(tags_json(tags)),
      .metadata = metadata ? std::optional(metadata_json(*metadata)) : std::nullopt,
      .current_snapshot_id = current_snapshot_id,
      .revision = static_cast<std::int64_t>(revision > kMax ? kMax : revision),
      .device_id = local_device_id.empty() ? std::nullopt : std::optional(local_device_id),
  };
}

}  // namespace vantorel::kit::file::doc
