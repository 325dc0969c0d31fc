#include "components/kit/file/template/template.h"

#include <limits>

#include "components/kit/file/stored_json.h"

namespace vantorel::kit::file::template_ {

const TemplateSnapshot* Template::current_snapshot() const {
  if (!current_snapshot_id) return nullptr;
  for (const auto& snapshot : snapshots) {
    if (snapshot.id == *current_snapshot_id) return &snapshot;
  }
  return nullptr;
}

std::optional<std::string_view> Template::content() const {
  const TemplateSnapshot* current = current_snapshot();
  if (current == nullptr) return std::nullopt;
  return std::string_view(current->content);
}

void Template::set_local_device_id(std::string device_id) {
  for (auto& snapshot : snapshots) {
    if (snapshot.device_id.empty()) snapshot.device_id = device_id;
  }
  local_device_id = std::move(device_id);
}

std::expected<db::TemplateRecord, TemplateError> Template::to_db_record() const {
  // The JSON writer replaces bytes that are not UTF-8, so writing cannot fail here.
  std::optional<std::string> tags_json;
  if (!tags.empty()) tags_json = stored_json::compact(stored_json::string_list(tags));
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  return db::TemplateRecord{
      .id = id,
      .name = name,
      .description = description,
      .category = category,
      .tags = std::move(tags_json),
      .revision = static_cast<std::int64_t>(revision > kMax ? kMax : revision),
      .device_id = local_device_id.empty() ? std::nullopt : std::optional(local_device_id),
  };
}

}  // namespace vantorel::kit::file::template_
