#pragma once

// The statements on `templates`. Each runs on a connection the caller holds and fails with the
// Query variant of the clip database error. Not thread-safe beyond the connection's own rule.

#include <cstdint>
#include <optional>
#include <string_view>

#include "components/foundation/database/connection.h"
#include "components/kit/db/error.h"
#include "components/kit/db/models.h"

namespace vantorel::kit::db::template_ops {

using foundation::database::Connection;

// Inserts the row (absent optional values as NULL) and reads it back. A stored id fails with
// the unique-constraint error.
Result<TemplateRecord> insert_template(Connection& conn, TemplateRecord record);
// Updates the row: revision always, each optional column only when the row carries a value.
// Reads the row back; an id without a row fails with "Query returned no rows".
Result<TemplateRecord> update_template(Connection& conn, TemplateRecord record);
// Returns the rows deleted.
Result<std::uint64_t> delete_template(Connection& conn, std::string_view id);
Result<std::optional<TemplateRecord>> query_template_by_id(Connection& conn, std::string_view id);

}  // namespace vantorel::kit::db::template_ops
