#include "app/commands/command.h"

namespace vantorel::app::commands::detail {

std::optional<ArgError> read_arg(const Invocation& invocation, std::string_view key, bool required,
                                 const void* form, void* member, StoreArg store) {
  auto found = invocation.argument(key);
  if (!found) return std::move(found.error());
  const base::json::Value* value = *found;
  if (value == nullptr) {
    if (required) return invocation.missing(key);
    return std::nullopt;
  }
  if (value->is_null() && !required) return std::nullopt;
  if (auto refused = store(form, member, *value))
    return invocation.malformed(key, std::move(*refused));
  return std::nullopt;
}

}  // namespace vantorel::app::commands::detail
