#include "components/pasteboard/general_clipboard.h"

#include <filesystem>
#include <limits>

#include "components/base/text/utf8.h"
#include "components/clip/local_file_path.h"
#include "components/pasteboard/change_watcher.h"
#include "components/pasteboard/editor_language.h"
#include "components/pasteboard/representation.h"
#include "components/pasteboard/web_archive.h"

namespace vantorel::pasteboard::clipboard_sys {

namespace {

constexpr std::string_view kTiffType = "public.tiff";
constexpr std::string_view kImageType = "public.image";
constexpr std::string_view kChromiumSourceUrlType = "org.chromium.source-url";
constexpr std::string_view kWebArchiveType = "com.apple.webarchive";

// The standardised path of a file URL: percent escapes decoded, "." and ".." resolved, no
// trailing separator. nullopt when the text is not a local file URL.
std::optional<std::string> file_url_path(const base::Bytes& data) {
  const std::string_view text = base::as_chars(data);
  if (base::text::validate_utf8(text)) return std::nullopt;
  auto local = clip::LocalFilePath::from_file_uri(text);
  if (!local) return std::nullopt;
  std::string path = std::filesystem::path(local->bytes()).lexically_normal().string();
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

bool is_image(const UTType* type) {
  const UTType* image = UTType::from_identifier(kImageType);
  return type != nullptr && image != nullptr && UTType::is_conforms(*type, *image);
}

bool is_tiff(const UTType* type) { return type != nullptr && type->identifier == kTiffType; }

std::string text_of(const base::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::vector<platform::PasteboardItem> pasteboard_items_of(platform::Pasteboard& pasteboard) {
  auto items = pasteboard.items();
  if (!items) return {};
  return std::move(*items);
}

}  // namespace

std::uint64_t Clipboard::change_count() { return clipboard_sys::change_count(pasteboard_); }

std::expected<std::vector<Item>, Error> Clipboard::read_with_options(const ReadOptions& options) {
  if (options.raw) return raw_read(options.max_bytes);
  return standard_read(options.keep_lone_tiff);
}

std::vector<Item> Clipboard::standard_read(bool keep_lone_tiff) {
  std::vector<Item> out;
  bool has_other_image = false;
  // A TIFF entry held back with the position it had in its item. Neither this nor
  // has_other_image is reset between items.
  std::optional<std::pair<Entry, std::size_t>> tiff;

  for (const platform::PasteboardItem& pasteboard_item : pasteboard_items_of(pasteboard_)) {
    Item item;
    for (const std::string& type : pasteboard_item.types()) {
      auto data = pasteboard_item.data_for_type(type);
      if (!data) continue;
      const bool file_url = type == representation::kFileUrlType;
      std::optional<Entry> entry;
      if (file_url) {
        auto path = file_url_path(*data);
        if (!path) continue;
        entry = file_entry(type, std::move(*path));
      } else {
        entry = data_entry(type, std::move(*data));
      }
      const UTType* entry_type = entry->uti();
      if (is_tiff(entry_type)) {
        tiff.emplace(std::move(*entry), item.entries.size());
        continue;
      }
      const bool image = file_url && entry_type != nullptr &&
                                 entry_type->identifier == representation::kFileUrlType
                             ? is_image(entry->file()->file_ref.uti())
                             : is_image(entry_type);
      if (image) has_other_image = true;
      item.entries.push_back(std::move(*entry));
    }
    if (keep_lone_tiff && !has_other_image && tiff) {
      const std::size_t at = std::min(tiff->second, item.entries.size());
      item.entries.insert(item.entries.begin() + static_cast<std::ptrdiff_t>(at),
                          std::move(tiff->first));
      tiff.reset();
    }
    out.push_back(std::move(item));
  }
  return out;
}

std::expected<std::vector<Item>, Error> Clipboard::raw_read(std::optional<std::size_t> max_bytes) {
  const auto pasteboard_items = pasteboard_items_of(pasteboard_);
  std::vector<std::vector<std::string>> types;
  types.reserve(pasteboard_items.size());
  for (const auto& item : pasteboard_items) types.push_back(item.types());

  std::vector<Item> out;
  std::size_t total = 0;
  for (std::size_t i = 0; i < pasteboard_items.size(); ++i) {
    Item item;
    for (const std::string& type : types[i]) {
      auto data = pasteboard_items[i].data_for_type(type);
      if (!data) return std::unexpected(Error::no_data_for_type(type));
      const std::size_t room = std::numeric_limits<std::size_t>::max() - total;
      total = data->size() > room ? std::numeric_limits<std::size_t>::max() : total + data->size();
      if (max_bytes && total > *max_bytes) return std::unexpected(Error::too_large(*max_bytes));
      item.entries.push_back(data_entry(type, std::move(*data)));
    }
    out.push_back(std::move(item));
  }
  return out;
}

std::expected<std::vector<std::vector<std::string>>, Error> Clipboard::declared_types() {
  std::vector<std::vector<std::string>> out;
  for (const auto& item : pasteboard_items_of(pasteboard_)) out.push_back(item.types());
  return out;
}

std::optional<std::string> Clipboard::get_string_for_type(std::string_view type) {
  auto data = pasteboard_.data_for_type(type);
  if (!data || base::text::validate_utf8(*data)) return std::nullopt;
  return text_of(*data);
}

ClipboardAttributesSnapshot Clipboard::attributes() {
  const std::uint64_t before = change_count();
  {
    std::lock_guard lock(cache_mutex_);
    if (cache_ && cache_->first == before) return cache_->second;
  }
  ClipboardAttributesSnapshot snapshot = read_attributes();
  if (change_count() == before) {
    std::lock_guard lock(cache_mutex_);
    cache_.emplace(before, snapshot);
  }
  return snapshot;
}

ClipboardAttributesSnapshot Clipboard::read_attributes() {
  ClipboardAttributesSnapshot snapshot;
  snapshot.source = get_string_for_type(kSourceType);
  if (auto name = get_string_for_type(kSourceEditorLanguageType)) {
    snapshot.editor_language = to_pascal_case(*name);
  } else if (auto custom = pasteboard_.data_for_type(kWebCustomDataType)) {
    snapshot.editor_language = parse_vscode_editor_language(*custom);
  }
  NsPasteboardMarkers markers;
  for (const std::string& type : pasteboard_.types()) {
    if (type == kRemoteClipboardType) markers.remote = true;
    if (type == kTransientType) markers.transient = true;
    if (type == kConcealedType) markers.concealed = true;
    if (type == kAutoGeneratedType) markers.auto_generated = true;
  }
  snapshot.markers.value = markers;
  return snapshot;
}

std::expected<std::string, Error> Clipboard::get_source_url() {
  if (auto url = get_string_for_type(kChromiumSourceUrlType)) return std::move(*url);
  auto archive = pasteboard_.data_for_type(kWebArchiveType);
  if (archive) {
    if (auto url = web_archive_source_url(*archive)) return std::move(*url);
  }
  return std::unexpected(Error::mac_os(macos::Error::no_data_available()));
}

}  // namespace vantorel::pasteboard::clipboard_sys
