#pragma once

// One entry of the timeline: a clip, a doc or a template, as every history reader returns it.
// Clip and doc items carry the summary, the previews of the clip content (a doc: of its current
// snapshot) and the item's times; template items carry the start of the current snapshot and its
// variable names. Plain values; copies are deep. Times are milliseconds since the Unix epoch.
// The JSON form of clip and doc items is in history_item_json.h.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "components/clip/clip.h"
#include "components/kit/clip_summary/clip_summary.h"
#include "components/kit/db/models.h"
#include "components/kit/file/doc/clip_doc.h"
#include "components/kit/file/template/bundle.h"
#include "components/kit/file/template/template.h"
#include "components/kit/preview/clip_preview.h"

namespace vantorel::kit::history {

struct ClipHistoryItem {
  clip_summary::ClipSummary summary;  // summary.id is the clip's content id
  std::vector<preview::ClipPreviewItem> previews;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;  // the timeline is ordered by it
  std::optional<std::int64_t> pinned_at;

  // The item of a clip captured now: summary of its content with its source, previews, both
  // times now, not pinned.
  static ClipHistoryItem from_clip(clip::Clip clip);
  static ClipHistoryItem from_clip_ref(const clip::Clip& clip);
  // A stored clip: summary and times from the record, previews from the clip's content.
  static ClipHistoryItem from_record(const db::ClipSummaryRecord& record, const clip::Clip& clip);

  friend bool operator==(const ClipHistoryItem&, const ClipHistoryItem&) = default;
};

struct ClipDocHistoryItem {
  file::doc::ClipDocSummary summary;
  std::vector<preview::ClipPreviewItem> previews;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
  std::optional<std::int64_t> pinned_at;

  friend bool operator==(const ClipDocHistoryItem&, const ClipDocHistoryItem&) = default;
};

struct ClipTemplateHistoryItem {
  std::optional<std::int64_t> pinned_at;
  file::template_::ClipTemplateSummary summary;
  std::string content_preview;  // the current snapshot's first 200 characters, "..." when cut
  std::vector<std::string> variable_names;
  std::uint64_t variable_count = 0;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;

  static ClipTemplateHistoryItem from_template(const file::template_::Template& t,
                                               std::optional<std::int64_t> pinned_at);
  // A templates row whose bundle cannot be read.
  static ClipTemplateHistoryItem from_db_record(const db::TemplateRecord& row,
                                                std::int64_t created_at, std::int64_t updated_at);

  friend bool operator==(const ClipTemplateHistoryItem&, const ClipTemplateHistoryItem&) = default;
};

using HistoryItem = std::variant<ClipHistoryItem, ClipDocHistoryItem, ClipTemplateHistoryItem>;

}  // namespace vantorel::kit::history
