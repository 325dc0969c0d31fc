#pragma once

// The JSON forms of docs: a doc file holds one ClipDoc, a doc summary file one ClipDocSummary.
// Written with every field, members in declared order and absent values as null; read with
// members in any order, unknown members skipped, a repeated member refused, the documented
// defaults for missing members, and every record also accepted as an array of its fields.
// Stateless; thread-safe.

#include <string_view>

#include "components/base/json/deserialize.h"
#include "components/base/json/error.h"
#include "components/base/json/value.h"
#include "components/kit/file/doc/clip_doc.h"

namespace vantorel::kit::file::doc {

base::json::Value to_json_value(const ClipDocMetadata& metadata);
base::json::Value to_json_value(const ClipDocSnapshot& snapshot);
base::json::Value to_json_value(const ClipDoc& doc);
base::json::Value to_json_value(const ClipDocSummary& summary);

namespace json {

// The form of a doc summary, for records that carry one (a doc's timeline item). It writes the
// summary compactly, members in the order of the summary file.
inline const auto& doc_summary_visitor() {
  namespace bj = base::json;
  using bj::Presence;
  static const auto v = bj::record<ClipDocSummary>(
      "ClipDocSummary", bj::field("id", &ClipDocSummary::id, bj::read_string),
      bj::field("title", &ClipDocSummary::title, bj::optional(bj::read_string),
                Presence::kOptional),
      bj::field("tags", &ClipDocSummary::tags, bj::vec(bj::read_string)),
      bj::field("current_snapshot_id", &ClipDocSummary::current_snapshot_id,
                bj::optional(bj::read_string), Presence::kOptional),
      bj::field("created_at", &ClipDocSummary::created_at, bj::read_u64),
      bj::field("updated_at", &ClipDocSummary::updated_at, bj::read_u64),
      bj::field("revision", &ClipDocSummary::revision, bj::read_u64),
      bj::field("snapshot_count", &ClipDocSummary::snapshot_count, bj::read_u64),
      bj::field("latest_snapshot_id", &ClipDocSummary::latest_snapshot_id,
                bj::optional(bj::read_string), Presence::kOptional),
      bj::field("latest_snapshot_created_at", &ClipDocSummary::latest_snapshot_created_at,
                bj::optional(bj::read_u64), Presence::kOptional));
  return v;
}

}  // namespace json

// One JSON value; only white space may follow it. Errors: the JSON reader's, with position.
base::json::Result<ClipDoc> doc_from_text(std::string_view text);
base::json::Result<ClipDocSummary> doc_summary_from_text(std::string_view text);

}  // namespace vantorel::kit::file::doc
