#include "components/pasteboard/platform_clipboard.h"

#include "components/base/text/utf8.h"
#include "components/clip/local_file_path.h"
#include "components/pasteboard/clipboard_attributes.h"
#include "components/pasteboard/item_conversion.h"

namespace vantorel::pasteboard::clipboard::platform {

namespace {

namespace sys = clipboard_sys;

// The read of the clip and of its content id: no byte limit, a lone TIFF kept.
constexpr sys::ReadOptions kClipReadOptions{std::nullopt, true, false};

}  // namespace

namespace macos {

bool should_retain_entry(const sys::Entry& entry) {
  if (const sys::File* file = entry.file()) {
    const auto name = clip::last_path_component(file->file_ref.path);
    if (name && name->starts_with(".uuremote_")) return false;
  }
  const std::string& type = entry.type_identifier();
  if (type.size() < 4) return true;
  if (type.starts_with("dyn.")) return false;
  return type != "com.apple.icns" && type != kContentIdType && type != "public.utf16-plain-text" &&
         type != "public.utf16-external-plain-text" && type != sys::kWebCustomDataType &&
         type != sys::kRemoteClipboardType;
}

}  // namespace macos

std::expected<clip::ClipContent, Error> Clipboard::get_primary_clip() {
  auto items = clipboard_.read_with_options(kClipReadOptions);
  if (!items) return std::unexpected(Error::clipboard_sys(std::move(items.error())));
  const std::uint32_t types = sys::flags_from_items(*items).markers.content_type_bits();

  clip::ClipContent content;
  for (sys::Item& item : *items) {
    std::erase_if(item.entries,
                  [](const sys::Entry& entry) { return !macos::should_retain_entry(entry); });
    if (item.entries.empty()) continue;
    content.items.push_back(clip_item_from(std::move(item)));
  }
  content.change_count = clipboard_.change_count();
  content.change_time = clip::EpochMillis::now(clock_);
  content.types = types;
  return content;
}

std::optional<std::string> Clipboard::get_primary_clip_id() {
  auto items = clipboard_.read_with_options(kClipReadOptions);
  if (!items) return std::nullopt;
  for (const sys::Item& item : *items) {
    for (const sys::Entry& entry : item.entries) {
      if (entry.data() == nullptr || entry.type_identifier() != kContentIdType) continue;
      auto bytes = sys::read_entry_bytes(entry);
      if (!bytes || base::text::validate_utf8(*bytes)) return std::nullopt;
      return std::string(bytes->begin(), bytes->end());
    }
  }
  return std::nullopt;
}

std::expected<std::uint64_t, Error> Clipboard::set_primary_clip_with_ext(
    const clip::ClipContent& content, const std::optional<ClipWriteExt>& ext) {
  if (content.items.empty()) return clipboard_.clear();

  const std::string content_id = content.content_id();
  std::vector<sys::Item> items;
  items.reserve(content.items.size());
  for (const clip::ClipItem& item : content.items) items.push_back(item_from(item));

  sys::Item& first = items.front();
  first.entries.push_back(sys::data_entry(std::string(kContentIdType), content_id));
  if (ext && ext->source) {
    first.entries.push_back(sys::data_entry(std::string(sys::kSourceType), *ext->source));
  }
  auto written = clipboard_.write(std::move(items));
  if (!written) return std::unexpected(Error::clipboard_sys(std::move(written.error())));
  return *written;
}

std::optional<clip::ClipApp> Clipboard::query_clip_source_app() {
  if (apps_ == nullptr) return std::nullopt;
  const sys::ClipboardAttributesSnapshot attributes = clipboard_.attributes();
  if (const auto* ns = attributes.markers.ns_pasteboard(); ns != nullptr && ns->remote) {
    return std::nullopt;
  }
  if (attributes.source) {
    if (auto owner = apps_->owner_from_bundle_id(*attributes.source)) {
      return clip_app_from(*owner, *apps_);
    }
  }
  if (auto owner = apps_->front_most_owner()) return clip_app_from(*owner, *apps_);
  return std::nullopt;
}

}  // namespace vantorel::pasteboard::clipboard::platform
