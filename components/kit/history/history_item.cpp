#include "components/kit/history/history_item.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "components/base/json/deserialize.h"
#include "components/base/text/utf8.h"
#include "components/clip/epoch_millis.h"
#include "components/kit/clip_summary/summarize.h"

namespace vantorel::kit::history {

namespace {

// Template previews show at most this many characters of the current text.
constexpr std::size_t kContentPreviewChars = 200;

std::int64_t now_millis() { return clip::EpochMillis::now().to_signed().value_or(0); }

std::uint64_t non_negative(std::int64_t v) { return v < 0 ? 0 : static_cast<std::uint64_t>(v); }

// The summary of a clip as the history stores it: the content's summary under the content id,
// with the clip's source.
clip_summary::ClipSummary summary_of(const clip::Clip& clip, std::string id) {
  return clip_summary::ClipSummary{
      .id = std::move(id),
      .source = clip.source,
      .content = clip_summary::to_summary(clip.content),
  };
}

// The tags of a templates row: its text read as a JSON list of strings; anything else is none.
std::vector<std::string> tags_of(const std::optional<std::string>& text) {
  if (!text) return {};
  auto tags = base::json::from_text(*text, base::json::vec(base::json::read_string));
  if (!tags) return {};
  return std::move(*tags);
}

}  // namespace

ClipHistoryItem ClipHistoryItem::from_clip(clip::Clip clip) {
  std::string id = clip.content.content_id();
  ClipHistoryItem item;
  item.summary = summary_of(clip, std::move(id));
  item.previews = preview::ClipPreviewItem::from_content(std::move(clip.content));
  item.created_at = now_millis();
  item.updated_at = item.created_at;
  return item;
}

ClipHistoryItem ClipHistoryItem::from_clip_ref(const clip::Clip& clip) {
  return from_clip(clip::Clip{.source = clip.source, .content = clip.content});
}

ClipHistoryItem ClipHistoryItem::from_record(const db::ClipSummaryRecord& record,
                                             const clip::Clip& clip) {
  return ClipHistoryItem{
      .summary = record.summary,
      .previews = preview::ClipPreviewItem::from_content(clip.content),
      .created_at = record.created_at,
      .updated_at = record.updated_at,
      .pinned_at = record.pinned_at,
  };
}

ClipTemplateHistoryItem ClipTemplateHistoryItem::from_template(
    const file::template_::Template& t, std::optional<std::int64_t> pinned_at) {
  ClipTemplateHistoryItem item;
  item.pinned_at = pinned_at;
  item.summary = file::template_::ClipTemplateSummary::from_template(t);
  if (const auto* current = t.current_snapshot()) {
    const std::string& content = current->content;
    const std::size_t head = base::text::byte_length_of_chars(content, kContentPreviewChars);
    item.content_preview = content.substr(0, head);
    if (head < content.size()) item.content_preview += "...";
    item.variable_names.reserve(current->variables.size());
    for (const auto& variable : current->variables) item.variable_names.push_back(variable.name);
    item.variable_count = item.variable_names.size();
  }
  item.created_at = static_cast<std::int64_t>(
      std::min<std::uint64_t>(t.created_at, std::numeric_limits<std::int64_t>::max()));
  item.updated_at = static_cast<std::int64_t>(
      std::min<std::uint64_t>(t.updated_at, std::numeric_limits<std::int64_t>::max()));
  return item;
}

ClipTemplateHistoryItem ClipTemplateHistoryItem::from_db_record(const db::TemplateRecord& row,
                                                                std::int64_t created_at,
                                                                std::int64_t updated_at) {
  ClipTemplateHistoryItem item;
  item.summary = file::template_::ClipTemplateSummary{
      .id = row.id,
      .name = row.name,
      .description = row.description,
      .category = row.category,
      .tags = tags_of(row.tags),
      .created_at = non_negative(created_at),
      .updated_at = non_negative(updated_at),
      .revision = non_negative(row.revision),
  };
  item.created_at = created_at;
  item.updated_at = updated_at;
  return item;
}

}  // namespace vantorel::kit::history
