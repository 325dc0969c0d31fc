#include "components/kit/query/indexable_item.h"

#include <type_traits>
#include <utility>
#include <variant>

#include "components/base/text/utf8.h"
#include "components/clip/clip_source.h"

namespace vantorel::kit::query {
namespace {

using preview::ClipPreviewItem;

static_assert(kPreviewTypeNames.size() == std::variant_size_v<decltype(ClipPreviewItem::value)>,
              "one name per preview kind");

// The text and file name a preview gives the document.
struct PreviewBody {
  std::string text;
  std::optional<std::string> filename;
};

std::expected<PreviewBody, Error> whole_text(const clip::ClipData& data) {
  auto read = data.read_as_string(0);
  if (!read) return std::unexpected(Error::no_data());
  return PreviewBody{std::move(read->text), std::nullopt};
}

std::expected<PreviewBody, Error> named_file(const clip::ClipData& data) {
  auto name = data.file_name();
  if (!name) return std::unexpected(Error::no_filename());
  return PreviewBody{{}, std::move(*name)};
}

std::expected<PreviewBody, Error> body_of(const ClipPreviewItem& preview) {
  return std::visit(
      [](const auto& kind) -> std::expected<PreviewBody, Error> {
        using K = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<K, ClipPreviewItem::RichText> ||
                      std::is_same_v<K, ClipPreviewItem::PlainText> ||
                      std::is_same_v<K, ClipPreviewItem::Code>) {
          return whole_text(kind.inner.data);
        } else if constexpr (std::is_same_v<K, ClipPreviewItem::Image>) {
          return named_file(kind.inner.data);
        } else if constexpr (std::is_same_v<K, ClipPreviewItem::Video>) {
          return named_file(kind.inner);
        } else if constexpr (std::is_same_v<K, ClipPreviewItem::Files>) {
          std::string names;
          bool first = true;
          for (const clip::ClipFile& file : kind.inner) {
            const auto name = file.asset.reference.path.file_name();
            if (!name) continue;
            if (!first) names += '\n';
            names += *name;
            first = false;
          }
          return PreviewBody{{}, std::move(names)};
        } else if constexpr (std::is_same_v<K, ClipPreviewItem::Color>) {
          return PreviewBody{kind.inner.color, std::nullopt};
        } else {
          static_assert(std::is_same_v<K, ClipPreviewItem::Url>);
          return PreviewBody{kind.inner.url, std::nullopt};
        }
      },
      preview.value);
}

std::optional<std::string> trimmed_or_none(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const std::string_view trimmed = base::text::trim_white_space(*text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

}  // namespace

std::string_view preview_type_name(const ClipPreviewItem& preview) {
  return kPreviewTypeNames[preview.value.index()];
}

BuiltItem IndexableHistoryItem::from_history_item(const history::ClipHistoryItem& item,
                                                  std::int64_t created_at) {
  IndexableHistoryItem doc;
  doc.id = item.summary.id;
  doc.pinned_at = item.pinned_at;
  const clip::ClipSource& source = item.summary.source;
  if (source.app) doc.source_app = source.app->identifier();
  if (source.site) doc.source_site = clip::blake3_identifier(source.site->url);
  if (source.device) doc.source_device = source.device->id;
  if (source.sender) doc.source_sender = source.sender->identifier();
  if (item.previews.empty()) return std::nullopt;

  const ClipPreviewItem& first = item.previews.front();
  doc.preview_type = std::string(preview_type_name(first));
  auto body = body_of(first);
  if (!body) return std::unexpected(std::move(body.error()));
  doc.text = std::move(body->text);
  doc.filename = std::move(body->filename);
  doc.kind = std::string(kKindClip);
  doc.created_at = created_at;
  return doc;
}

BuiltItem IndexableHistoryItem::from_history_item_as_doc(const history::ClipHistoryItem& item,
                                                         std::int64_t created_at,
                                                         std::string doc_id,
                                                         std::optional<std::string> title) {
  auto built = from_history_item(item, created_at);
  if (!built || !*built) return built;
  IndexableHistoryItem& doc = **built;
  doc.kind = std::string(kKindDoc);
  doc.id = std::move(doc_id);
  doc.title = trimmed_or_none(title);
  return built;
}

IndexableHistoryItem IndexableHistoryItem::from_template(const file::template_::Template& t,
                                                         std::int64_t created_at) {
  std::string text;
  bool first = true;
  const auto add = [&](std::string_view part) {
    if (!first) text += '\n';
    text += part;
    first = false;
  };
  if (t.name) add(*t.name);
  if (t.description) add(*t.description);
  if (const auto content = t.content()) add(*content);
  for (const std::string& tag : t.tags) add(tag);
  if (t.category) add(*t.category);

  IndexableHistoryItem doc;
  doc.id = t.id;
  doc.text = std::move(text);
  doc.title = trimmed_or_none(t.name);
  doc.kind = std::string(kKindTemplate);
  doc.preview_type = std::string(kTemplatePreviewType);
  doc.created_at = created_at;
  return doc;
}

void extras(const IndexableHistoryItem& item,
            text::search_core::extra_writer::ExtraWriter& writer) {
  const auto keyword = [&writer](std::string_view name, const std::optional<std::string>& value) {
    if (value) writer.write_keyword(name, *value);
  };
  keyword("source_app", item.source_app);
  keyword("source_site", item.source_site);
  keyword("source_device", item.source_device);
  keyword("source_sender", item.source_sender);
  keyword("preview_type", item.preview_type);
  writer.write_keyword("kind", item.kind);
  keyword("folder_id", item.folder_id);
  if (item.pinned_at) writer.write_i64("pinned_at", *item.pinned_at);
}

}  // namespace vantorel::kit::query
