#pragma once

// The JSON form of clip previews, as the front end receives them under "previews" and hands them
// back. A list is an array; each preview an object with one key, the kind ("rich_text",
// "plain_text", "image", "video", "files", "color", "url", "code"), whose value holds the
// payload under "inner". Records are written compactly with their keys in field order (a code
// preview's "language_color" as null when absent). Readers skip unknown keys, refuse a key given
// twice and a missing one (only "language_color" may be left out), and also take every record as
// an array of its field values. The payload of a kind may be a one-element array instead of the
// object with "inner" in JSON text and buffered values (a whole history item); a parsed value (a
// previews argument) takes the object only. Stateless; thread-safe.

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "components/base/json/deserialize.h"
#include "components/clip/json/readers.h"
#include "components/kit/preview/clip_preview.h"

namespace vantorel::kit::preview {

void write_json(std::string& out, TextSegmentType type);
void write_json(std::string& out, const ClipPreviewItem& item);
// The list as one array.
void write_json(std::string& out, const std::vector<ClipPreviewItem>& previews);

namespace json {

namespace bj = base::json;

inline constexpr std::string_view kSegmentTypeNames[] = {"captcha", "url"};

// "captcha" or "url", also as an object with that single key and null.
template <class D>
bj::Result<TextSegmentType> read_segment_type(D& d) {
  return d.read_enum([](auto& access) -> bj::Result<TextSegmentType> {
    auto index = VANTOREL_TRY(access.variant(kSegmentTypeNames));
    VANTOREL_TRY(access.unit());
    return index == 0 ? TextSegmentType::Captcha : TextSegmentType::Url;
  });
}

inline const auto& segment_visitor() {
  static const auto v = bj::record<TextSegment>(
      "TextSegment",
      bj::field("type", &TextSegment::type,
                bj::codec([](auto& d) { return read_segment_type(d); },
                          [](std::string& out, TextSegmentType t) { write_json(out, t); })),
      bj::field("value", &TextSegment::value, bj::read_string),
      bj::field("description", &TextSegment::description, bj::read_string));
  return v;
}

// A ClipUrl with the clip model's data form inside.
inline const auto& url_form() {
  static const auto v = bj::codec(
      [](auto& d) {
        return foundation::types::read_clip_url<clip::ClipData>(
            d, [](auto& inner) { return clip::json::read_data(inner); });
      },
      [](std::string& out, const ClipUrl& url) {
        foundation::types::serialize_clip_url(out, url,
                                              [](std::string& o, const clip::ClipData& data) {
                                                clip::json::data_visitor().write(o, data);
                                              });
      });
  return v;
}

inline const auto& text_preview_visitor() {
  static const auto v = bj::record<ClipTextPreviewItem>(
      "ClipTextPreviewItem",
      bj::field("data", &ClipTextPreviewItem::data, bj::ref(clip::json::data_visitor())),
      bj::field("value", &ClipTextPreviewItem::value, bj::read_string),
      bj::field("bytes_read", &ClipTextPreviewItem::bytes_read, bj::read_u64),
      bj::field("bytes_total", &ClipTextPreviewItem::bytes_total, bj::read_u64));
  return v;
}

inline const auto& plain_text_preview_visitor() {
  using T = ClipPlainTextPreviewItem;
  static const auto v = bj::record<T>(
      "ClipPlainTextPreviewItem", bj::field("data", &T::data, bj::ref(clip::json::data_visitor())),
      bj::field("value", &T::value, bj::read_string),
      bj::field("segments", &T::segments, bj::vec(bj::ref(segment_visitor()))),
      bj::field("bytes_read", &T::bytes_read, bj::read_u64),
      bj::field("bytes_total", &T::bytes_total, bj::read_u64),
      bj::field("lines", &T::lines, bj::read_u64),
      bj::field("graphemes", &T::graphemes, bj::read_u64));
  return v;
}

inline const auto& code_preview_visitor() {
  using T = ClipCodePreviewItem;
  static const auto v = bj::record<T>(
      "ClipCodePreviewItem", bj::field("data", &T::data, bj::ref(clip::json::data_visitor())),
      bj::field("value", &T::value, bj::read_string),
      bj::field("language", &T::language, bj::read_string),
      bj::field("language_color", &T::language_color,
                bj::optional(bj::ref(foundation::types::clip_color_form())),
                bj::Presence::kOptional),
      bj::field("bytes_read", &T::bytes_read, bj::read_u64),
      bj::field("bytes_total", &T::bytes_total, bj::read_u64),
      bj::field("lines", &T::lines, bj::read_u64),
      bj::field("graphemes", &T::graphemes, bj::read_u64));
  return v;
}

inline const auto& image_preview_visitor() {
  using T = ClipImagePreviewItem;
  static const auto v = bj::record<T>(
      "ClipImagePreviewItem", bj::field("data", &T::data, bj::ref(clip::json::data_visitor())),
      bj::field("bytes_total", &T::bytes_total, bj::read_u64),
      bj::field("width", &T::width, bj::read_u32), bj::field("height", &T::height, bj::read_u32));
  return v;
}

// The payload record of each kind: {"inner": ...}.
template <class Kind, class F>
auto kind_visitor(std::string_view name, F form) {
  return bj::struct_variant<Kind>(name, bj::field("inner", &Kind::inner, std::move(form)));
}

inline const auto& rich_text_kind() {
  static const auto v = kind_visitor<ClipPreviewItem::RichText>("ClipPreviewItem::RichText",
                                                                bj::ref(text_preview_visitor()));
  return v;
}
inline const auto& plain_text_kind() {
  static const auto v = kind_visitor<ClipPreviewItem::PlainText>(
      "ClipPreviewItem::PlainText", bj::ref(plain_text_preview_visitor()));
  return v;
}
inline const auto& image_kind() {
  static const auto v = kind_visitor<ClipPreviewItem::Image>("ClipPreviewItem::Image",
                                                             bj::ref(image_preview_visitor()));
  return v;
}
inline const auto& video_kind() {
  static const auto v = kind_visitor<ClipPreviewItem::Video>("ClipPreviewItem::Video",
                                                             bj::ref(clip::json::data_visitor()));
  return v;
}
inline const auto& files_kind() {
  static const auto v = kind_visitor<ClipPreviewItem::Files>(
      "ClipPreviewItem::Files", bj::vec(bj::ref(clip::json::file_visitor())));
  return v;
}
inline const auto& color_kind() {
  static const auto v = kind_visitor<ClipPreviewItem::Color>(
      "ClipPreviewItem::Color", bj::ref(foundation::types::clip_color_form()));
  return v;
}
inline const auto& url_kind() {
  static const auto v =
      kind_visitor<ClipPreviewItem::Url>("ClipPreviewItem::Url", bj::ref(url_form()));
  return v;
}
inline const auto& code_kind() {
  static const auto v =
      kind_visitor<ClipPreviewItem::Code>("ClipPreviewItem::Code", bj::ref(code_preview_visitor()));
  return v;
}

// In the order of the kinds in ClipPreviewItem::value.
inline constexpr std::string_view kKindNames[] = {"rich_text", "plain_text", "image", "video",
                                                  "files",     "color",      "url",   "code"};

template <class D>
bj::Result<ClipPreviewItem> read_preview(D& d) {
  return d.read_enum([](auto& access) -> bj::Result<ClipPreviewItem> {
    auto index = VANTOREL_TRY(access.variant(kKindNames));
    auto take = [](auto body) -> bj::Result<ClipPreviewItem> {
      if (!body) return std::unexpected(std::move(body.error()));
      return ClipPreviewItem{std::move(*body)};
    };
    switch (index) {
      case 0:
        return take(access.struct_variant(rich_text_kind()));
      case 1:
        return take(access.struct_variant(plain_text_kind()));
      case 2:
        return take(access.struct_variant(image_kind()));
      case 3:
        return take(access.struct_variant(video_kind()));
      case 4:
        return take(access.struct_variant(files_kind()));
      case 5:
        return take(access.struct_variant(color_kind()));
      case 6:
        return take(access.struct_variant(url_kind()));
      default:
        return take(access.struct_variant(code_kind()));
    }
  });
}

// The form of a list, for the records that carry it under "previews".
inline const auto& previews_form() {
  static const auto v = bj::vec(
      bj::codec([](auto& d) { return read_preview(d); },
                [](std::string& out, const ClipPreviewItem& item) { write_json(out, item); }));
  return v;
}

template <class D>
auto read_previews(D& d) {
  return previews_form()(d);
}

}  // namespace json

// A list handed over as a parsed value (a previews argument): kinds' payloads as objects only.
base::json::Result<std::vector<ClipPreviewItem>> previews_from_document(
    const nlohmann::json& document);

}  // namespace vantorel::kit::preview
