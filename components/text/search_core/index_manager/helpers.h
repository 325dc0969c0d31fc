#pragma once

// Field handles of an index that already exists, looked up by name in the schema it was
// created with.

#include <expected>
#include <string_view>

#include "components/text/search_core/error/search_error.h"
#include "components/text/search_core/schema/schema.h"

namespace vantorel::text::search_core::index_manager::helpers {

using error::SearchError;

// The handle of `name`, or FieldNotFound with the name.
std::expected<schema::Field, SearchError> get_field(const schema::EngineSchema& schema,
                                                    std::string_view name);

// The extras the index has (extra stored fields, then typed definitions; names it lacks are left
// out) and the twenty built-in handles; FieldNotFound with the first built-in field missing.
std::expected<schema::ClipboardFields, SearchError> resolve_fields_from_schema(
    const schema::EngineSchema& schema, const schema::ClipboardSchema& clipboard_schema);

}  // namespace vantorel::text::search_core::index_manager::helpers
