#pragma once

// IndexableHistoryItem: the values of the one search document of a history item (a clip, a doc
// or a template), built from the clip's history item, from the history item of a doc's current
// clip, or from a template. The index writer reads it through IndexableRef. Facet filters compare
// against the exact values written here (kind names, preview type names, hashed site ids), so
// they are part of what the index stores. Plain values; thread-compatible.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "components/kit/db/models.h"

#include "components/kit/history/history_item.h"
#include "components/kit/preview/clip_preview.h"
#include "components/kit/query/error.h"
#include "components/text/search_core/extra_writer.h"
#include "components/text/search_core/indexable.h"

namespace vantorel::kit::query {

// The preview type names, in the order of the preview kinds; templates use kTemplatePreviewType.
inline constexpr std::array<std::string_view, 8> kPreviewTypeNames = {
    "rich_text", "plain_text", "image", "video", "files", "color", "url", "code"};
inline constexpr std::string_view kTemplatePreviewType = "template";

inline constexpr std::string_view kKindClip = "clip";
inline constexpr std::string_view kKindDoc = "doc";
inline constexpr std::string_view kKindTemplate = "template";

// The name of the preview's kind ("rich_text" ... "code").
std::string_view preview_type_name(const preview::ClipPreviewItem& preview);

struct IndexableHistoryItem;
// What building a document gives: the document, no document (a clip without previews), or
// NoData / NoFilename.
using BuiltItem = std::expected<std::optional<IndexableHistoryItem>, Error>;

struct IndexableHistoryItem {
  std::optional<std::int64_t> pinned_at;  // milliseconds; absent when not pinned
  std::string id;                         // a clip's content id, a doc's or template's id
  std::string text;
  std::string kind;  // "clip", "doc" or "template"
  std::optional<std::string> filename;
  std::optional<std::string> title;
  std::optional<std::string> source_app;
  std::optional<std::string> source_site;  // BLAKE3 hex of the page URL, never the URL
  std::optional<std::string> source_device;
  std::optional<std::string> source_sender;
  std::optional<std::string> preview_type;
  std::optional<std::string> alias;
  std::optional<std::string> folder_id;
  std::int64_t created_at = 0;  // milliseconds; date-ordered results sort on it

  // The document of a clip: its first preview gives the text or file name; no previews give no
  // document. Errors: NoData (a text or code preview whose data cannot be read), NoFilename (an
  // image or video entry without a file name). Reads a text preview's whole data, which may
  // block on the disk.
  static BuiltItem from_history_item(const history::ClipHistoryItem& item,
                                     std::int64_t created_at);
  // The document of a doc from the history item of its current clip, under `doc_id` and with
  // `title` trimmed (absent when blank). The same outcomes as from_history_item.
  static BuiltItem from_history_item_as_doc(const history::ClipHistoryItem& item,
                                            std::int64_t created_at, std::string doc_id,
                                            std::optional<std::string> title);
  // The document of a template: name, description, current content, tags and category on
  // separate lines, titled by its trimmed name.
  static IndexableHistoryItem from_template(const file::template_::Template& t,
                                            std::int64_t created_at);

  friend bool operator==(const IndexableHistoryItem&, const IndexableHistoryItem&) = default;
};

// Writes the extra fields of `item` in their fixed order: the four sources and the preview type
// when present, the kind always, the folder and the pin time when present. Names the index lacks
// are dropped by the writer. Never fails.
void extras(const IndexableHistoryItem& item, text::search_core::extra_writer::ExtraWriter& writer);

// The item as the index writer reads it; refers to `item`, which must outlive it.
class IndexableRef final : public text::search_core::indexable::Indexable {
 public:
  explicit IndexableRef(const IndexableHistoryItem& item) : item_(item) {}

  std::string doc_id() const override { return item_.id; }
  std::string text() const override { return item_.text; }
  std::int64_t created_at() const override { return item_.created_at; }
  bool is_favorite() const override { return item_.pinned_at.has_value(); }
  std::optional<std::string> alias() const override { return item_.alias; }
  std::optional<std::string> filename() const override { return item_.filename; }
  std::optional<std::string> title() const override { return item_.title; }
  void extras(text::search_core::extra_writer::ExtraWriter& writer) const override {
    query::extras(item_, writer);
  }

 private:
  const IndexableHistoryItem& item_;
};

}  // namespace vantorel::kit::query
