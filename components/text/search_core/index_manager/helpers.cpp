#include "components/text/search_core/index_manager/helpers.h"

#include "components/base/error/try.h"

namespace vantorel::text::search_core::index_manager::helpers {

std::expected<schema::Field, SearchError> get_field(const schema::EngineSchema& schema,
                                                    std::string_view name) {
  if (auto field = schema.find(name)) return *field;
  return std::unexpected(SearchError::field_not_found(std::string(name)));
}

std::expected<schema::ClipboardFields, SearchError> resolve_fields_from_schema(
    const schema::EngineSchema& schema, const schema::ClipboardSchema& clipboard_schema) {
  schema::ClipboardFields f;
  const auto keep = [&](const std::string& name) {
    if (auto field = schema.find(name)) f.extras.emplace(name, *field);
  };
  for (const auto& name : clipboard_schema.extra_stored_fields) keep(name);
  for (const auto& [name, def] : clipboard_schema.extra_defs) keep(name);

  for (const auto& builtin : schema::builtin_fields()) {
    f.*builtin.handle = VANTOREL_TRY(get_field(schema, builtin.entry.name));
  }
  return f;
}

}  // namespace vantorel::text::search_core::index_manager::helpers
