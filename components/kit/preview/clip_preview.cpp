// Building the previews of a clip's content: which entries are looked at, in which order, and
// which kind of preview each becomes.

#include "components/kit/preview/clip_preview.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "components/foundation/utils/text.h"
#include "components/kit/preview/text.h"
#include "components/pasteboard/clip_type_table.h"
#include "components/pasteboard/linguist_data.h"
#include "components/pasteboard/uniform_type_identifiers.h"
#include "components/platform/image_size.h"
#include "components/text/content_helpers/color/color.h"
#include "components/text/content_helpers/extractor/captcha.h"
#include "components/text/content_helpers/extractor/url_nom.h"

namespace vantorel::kit::preview {

namespace {

using pasteboard::uniform_type_identifiers::UTType;
using text::content_helpers::color::Color;
using text::content_helpers::extractor::CaptchaExtractor;
namespace url_nom = text::content_helpers::extractor::url_nom;

constexpr std::string_view kText = "public.text";
constexpr std::string_view kPlainText = "public.plain-text";
constexpr std::string_view kUtf8PlainText = "public.utf8-plain-text";
constexpr std::string_view kUrl = "public.url";
constexpr std::string_view kImage = "public.image";
constexpr std::string_view kVideo = "public.video";
constexpr std::string_view kFileUrl = "public.file-url";

// Bytes read for the head of a text: its value, its colour and URL tests and its segments.
constexpr std::size_t kHeadBytes = 210;
// Characters of a URL segment's description before it is shortened in the middle.
constexpr std::size_t kUrlDescriptionChars = 25;
constexpr std::string_view kUrlDescriptionMarker = "...";

const UTType* resolve(const clip::ClipDescriptor& descriptor) {
  return UTType::from_identifier(descriptor.type);
}

bool conforms(const UTType* type, std::string_view identifier) {
  if (type == nullptr) return false;
  const UTType* other = UTType::from_identifier(identifier);
  return other != nullptr && UTType::is_conforms(*type, *other);
}

bool is_exactly(const UTType* type, std::string_view identifier) {
  return type != nullptr && type->identifier == identifier;
}

bool passes_video_test(const clip::ClipDescriptor& descriptor) {
  return descriptor.is_conforms_to_video(pasteboard::clip_type_table());
}

// The text after the last '.' of a whole path text; the whole text when it holds none.
std::string after_last_dot(std::string_view path) {
  const auto dot = path.rfind('.');
  return std::string(dot == std::string_view::npos ? path : path.substr(dot + 1));
}

ClipColor clip_color_of(const Color& color) {
  const auto rgb = color.to_rgb();
  return ClipColor::from_rgb(color.to_string(), rgb.r, rgb.g, rgb.b);
}

// CAPTCHA: the shared verification-code extractor, built at its first use.
const CaptchaExtractor& captcha_extractor() {
  static const CaptchaExtractor extractor;
  return extractor;
}

// Verification codes first, then URLs, each group in the order found in `head`.
std::vector<TextSegment> find_segments(std::string_view head) {
  std::vector<TextSegment> segments;
  if (auto codes = captcha_extractor().extract_segments(head)) {
    for (auto& code : *codes) {
      segments.push_back({TextSegmentType::Captcha, code.text, std::move(code.text)});
    }
  }
  for (const auto& match : url_nom::extract_urls(head)) {
    auto segment = match.to_segment();
    auto description =
        foundation::utils::truncate_text(segment.text, kUrlDescriptionChars, kUrlDescriptionMarker,
                                         foundation::utils::TruncatePosition::Middle);
    segments.push_back({TextSegmentType::Url, std::move(segment.text), std::move(description)});
  }
  return segments;
}

// A URL whose text form is exactly `text`.
std::optional<url_nom::Url> exact_url(std::string_view text) {
  auto url = url_nom::Url::parse(text);
  if (!url || url->to_string() != text) return std::nullopt;
  return std::move(*url);
}

ClipPreviewItem url_preview(clip::ClipData entry, const url_nom::Url& url) {
  return {ClipPreviewItem::Url{ClipUrl{std::move(entry), url.to_string(), url.is_email()}}};
}

// The colour, URL, code or plain-text preview of a UTF-8 text or URL entry; nullopt when its head
// cannot be read.
std::optional<ClipPreviewItem> text_preview(clip::ClipData& entry,
                                            const std::optional<std::string>& language) {
  auto head = entry.read_as_string(kHeadBytes);
  if (!head) return std::nullopt;
  const std::uint64_t bytes_read = head->read_len;
  const std::uint64_t bytes_total = head->total_len;

  if (auto color = Color::from_str(head->text)) {
    return ClipPreviewItem{ClipPreviewItem::Color{clip_color_of(*color)}};
  }

  const std::string_view trimmed = foundation::utils::trim_white_space(head->text);
  if (url_nom::Url::parse(trimmed)) {
    // A head that is the whole text is decided on the spot; otherwise the whole text must be one
    // URL too. A head that is no URL at all is never read again.
    if (bytes_read == bytes_total) {
      if (auto url = exact_url(trimmed)) return url_preview(std::move(entry), *url);
    }
    if (auto whole = entry.read_as_string(0)) {
      if (auto url = exact_url(foundation::utils::trim_white_space(whole->text))) {
        return url_preview(std::move(entry), *url);
      }
    }
  }

  const TextStats stats = text_stats(entry);
  if (language) {
    if (const auto* record = pasteboard::linguist_data::find(*language)) {
      std::optional<ClipColor> language_color;
      if (record->color) {
        if (auto color = Color::from_str(*record->color)) language_color = clip_color_of(*color);
      }
      return ClipPreviewItem{ClipPreviewItem::Code{ClipCodePreviewItem{
          std::move(entry), std::move(head->text), std::string(record->name),
          std::move(language_color), bytes_read, bytes_total, stats.lines, stats.graphemes}}};
    }
  }

  auto segments = find_segments(head->text);
  return ClipPreviewItem{ClipPreviewItem::PlainText{
      ClipPlainTextPreviewItem{std::move(entry), std::move(head->text), std::move(segments),
                               bytes_read, bytes_total, stats.lines, stats.graphemes}}};
}

// At most one preview of a data entry, by the first rule that applies.
std::optional<ClipPreviewItem> data_preview(clip::ClipData entry,
                                            const std::optional<std::string>& language) {
  const UTType* type = resolve(entry.descriptor);
  if (conforms(type, kText) && !conforms(type, kPlainText)) {
    auto head = entry.read_as_string(kHeadBytes);
    if (!head) return std::nullopt;
    return ClipPreviewItem{ClipPreviewItem::RichText{ClipTextPreviewItem{
        std::move(entry), std::move(head->text), head->read_len, head->total_len}}};
  }
  if (is_exactly(type, kUtf8PlainText) || is_exactly(type, kUrl)) {
    if (auto preview = text_preview(entry, language)) return preview;
  }
  if (conforms(type, kImage)) {
    return ClipPreviewItem{
        ClipPreviewItem::Image{ClipImagePreviewItem::from_data(std::move(entry))}};
  }
  if (passes_video_test(entry.descriptor)) {
    return ClipPreviewItem{ClipPreviewItem::Video{std::move(entry)}};
  }
  return std::nullopt;
}

// Images, videos, UTF-8 plain text, other text, everything else.
int sort_key(const clip::ClipData& entry) {
  const UTType* type = resolve(entry.descriptor);
  if (is_exactly(type, kUtf8PlainText)) return 3;
  if (conforms(type, kText)) return 4;
  if (conforms(type, kImage)) return 1;
  if (passes_video_test(entry.descriptor)) return 2;
  return 1001;
}

std::vector<ClipPreviewItem> data_previews(std::vector<clip::ClipData> entries,
                                           std::optional<std::string> language) {
  if (entries.size() >= 2) {
    // The keys are worked out once per entry rather than at every comparison.
    std::vector<std::pair<int, clip::ClipData>> keyed;
    keyed.reserve(entries.size());
    for (auto& entry : entries) {
      const int key = sort_key(entry);
      keyed.emplace_back(key, std::move(entry));
    }
    std::ranges::stable_sort(keyed, {}, &std::pair<int, clip::ClipData>::first);
    for (std::size_t i = 0; i < keyed.size(); ++i) entries[i] = std::move(keyed[i].second);
  }
  std::vector<ClipPreviewItem> previews;
  const std::optional<std::string> no_language;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // The announced language belongs to the first entry only, whatever that entry is.
    if (auto preview = data_preview(std::move(entries[i]), i == 0 ? language : no_language)) {
      previews.push_back(std::move(*preview));
    }
  }
  return previews;
}

ClipPreviewItem file_preview(clip::ClipFile file) {
  clip::ClipData data{file.descriptor, clip::ClipDataStorage::from_asset(file.asset)};
  const UTType* type = resolve(file.descriptor);
  if (conforms(type, kImage)) {
    return {ClipPreviewItem::Image{ClipImagePreviewItem::from_data(std::move(data))}};
  }
  if (passes_video_test(file.descriptor)) return {ClipPreviewItem::Video{std::move(data)}};
  if (is_exactly(type, kFileUrl)) {
    // A file URL is judged by its path; only "public.video" counts here, not "public.movie".
    const auto extension = after_last_dot(file.asset.reference.path.text);
    if (const UTType* by_extension = UTType::from_filename_extension(extension)) {
      data.descriptor = clip::ClipDescriptor(std::string(by_extension->identifier));
      if (conforms(by_extension, kImage)) {
        return {ClipPreviewItem::Image{ClipImagePreviewItem::from_data(std::move(data))}};
      }
      if (conforms(by_extension, kVideo)) return {ClipPreviewItem::Video{std::move(data)}};
    }
  }
  std::vector<clip::ClipFile> files;
  files.push_back(std::move(file));
  return {ClipPreviewItem::Files{std::move(files)}};
}

}  // namespace

ClipImagePreviewItem ClipImagePreviewItem::from_data(clip::ClipData data) {
  std::optional<platform::ImageSize> size;
  std::uint64_t total = 0;
  if (const clip::ClipBytes* bytes = data.storage.in_memory()) {
    size = platform::image_size(bytes->view());
    total = bytes->size();
  } else if (const auto path = data.storage.on_disk()->actual_path()) {
    std::error_code error;
    total = std::filesystem::file_size(*path, error);
    if (!error) size = platform::image_size_of_file(*path);
  }
  ClipImagePreviewItem item;
  item.data = std::move(data);
  if (size) {
    item.bytes_total = total;
    item.width = size->width;
    item.height = size->height;
  }
  return item;
}

std::vector<ClipPreviewItem> ClipPreviewItem::from_content(clip::ClipContent content) {
  std::vector<clip::ClipData> data;
  std::vector<clip::ClipFile> files;
  for (auto& item : content.items) {
    for (auto& entry : item.entries) {
      if (auto* d = std::get_if<clip::ClipData>(&entry.value)) {
        data.push_back(std::move(*d));
      } else {
        files.push_back(std::move(std::get<clip::ClipFile>(entry.value)));
      }
    }
  }
  if (files.size() == 1) return {file_preview(std::move(files.front()))};
  if (files.size() > 1) return {ClipPreviewItem{Files{std::move(files)}}};
  return data_previews(std::move(data), std::move(content.source_language));
}

std::optional<std::vector<std::string>> ClipPreviewItem::file_extensions() const {
  std::vector<std::string> extensions;
  const auto of_data = [&](const clip::ClipData& data) {
    if (const UTType* type = resolve(data.descriptor)) {
      if (type->tags && type->tags->filename_extensions &&
          !type->tags->filename_extensions->empty()) {
        extensions.emplace_back(type->tags->filename_extensions->front());
      }
    }
    if (const clip::ClipFileAsset* asset = data.storage.on_disk()) {
      extensions.push_back(after_last_dot(asset->reference.path.text));
    }
  };
  if (const auto* image = std::get_if<Image>(&value)) {
    of_data(image->inner.data);
  } else if (const auto* video = std::get_if<Video>(&value)) {
    of_data(video->inner);
  } else if (const auto* files = std::get_if<Files>(&value)) {
    for (const auto& file : files->inner) {
      extensions.push_back(after_last_dot(file.asset.reference.path.text));
    }
  }
  if (extensions.empty()) return std::nullopt;
  return extensions;
}

}  // namespace vantorel::kit::preview
