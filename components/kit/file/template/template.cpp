#include "components/kit/file/template/template.h"

#include <limits>

#include "components/base/json/writer.h"
#include "components/base/text/display.h"

namespace vantorel::kit::file::template_ {

std::expected<db::TemplateRecord, TemplateError> Template::to_db_record() const {
  std::optional<std::string> tags_json;
  if (!tags.empty()) {
    // The JSON writer replaces bytes that are not UTF-8, so writing cannot fail here.
    std::string out = "[";
    for (std::size_t i = 0; i < tags.size(); ++i) {
      if (i != 0) out += ',';
      base::json::write_string(out, tags[i]);
    }
    out += ']';
    tags_json = std::move(out);
  }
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
