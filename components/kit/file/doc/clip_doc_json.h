#pragma once

// The JSON forms of docs: a doc file holds one ClipDoc, a doc summary file one ClipDocSummary.
// Written with every field, members in declared order and absent values as null; read with
// members in any order, unknown members skipped, a repeated member refused, the documented
// defaults for missing members, and every record also accepted as an array of its fields.
// Stateless; thread-safe.

#include <string_view>

#include "components/base/json/error.h"
#include "components/base/json/value.h"
#include "components/kit/file/doc/clip_doc.h"

namespace vantorel::kit::file::doc {

base::json::Value to_json_value(const ClipDocMetadata& metadata);
base::json::Value to_json_value(const ClipDocSnapshot& snapshot);
base::json::Value to_json_value(const ClipDoc& doc);
base::json::Value to_json_value(const ClipDocSummary& summary);

// One JSON value; only white space may follow it. Errors: the JSON reader's, with position.
base::json::Result<ClipDoc> doc_from_text(std::string_view text);
base::json::Result<ClipDocSummary> doc_summary_from_text(std::string_view text);

}  // namespace vantorel::kit::file::doc
