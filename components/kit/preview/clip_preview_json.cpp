#include "components/kit/preview/clip_preview_json.h"

namespace vantorel::kit::preview {

void write_json(std::string& out, TextSegmentType type) {
  base::json::write_string(out, json::kSegmentTypeNames[static_cast<std::size_t>(type)]);
}

namespace {

const auto& form_of(const ClipPreviewItem::RichText&) { return json::rich_text_kind(); }
const auto& form_of(const ClipPreviewItem::PlainText&) { return json::plain_text_kind(); }
const auto& form_of(const ClipPreviewItem::Image&) { return json::image_kind(); }
const auto& form_of(const ClipPreviewItem::Video&) { return json::video_kind(); }
const auto& form_of(const ClipPreviewItem::Files&) { return json::files_kind(); }
const auto& form_of(const ClipPreviewItem::Color&) { return json::color_kind(); }
const auto& form_of(const ClipPreviewItem::Url&) { return json::url_kind(); }
const auto& form_of(const ClipPreviewItem::Code&) { return json::code_kind(); }

}  // namespace

// A preview is a one-key object naming its kind; the payload comes from the kind's form.
void write_json(std::string& out, const ClipPreviewItem& item) {
  out += '{';
  base::json::write_string(out, json::kKindNames[item.value.index()]);
  out += ':';
  std::visit([&](const auto& kind) { form_of(kind).write(out, kind); }, item.value);
  out += '}';
}

void write_json(std::string& out, const std::vector<ClipPreviewItem>& previews) {
  json::previews_form().write(out, previews);
}

base::json::Result<std::vector<ClipPreviewItem>> previews_from_document(
    const nlohmann::json& document) {
  return base::json::from_document(document, [](auto& d) { return json::read_previews(d); });
}

}  // namespace vantorel::kit::preview
