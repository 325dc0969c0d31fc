#include "components/pasteboard/item_conversion.h"

#include <string_view>
#include <utility>

#include "components/base/text/utf8.h"
#include "components/clip/local_file_path.h"

namespace vantorel::pasteboard::clipboard::platform {

namespace {

constexpr std::string_view kObjectReplacement = "\xEF\xBF\xBC";  // U+FFFC

bool is_plain_text_type(std::string_view type) {
  return type == "public.utf8-plain-text" || type == "public.plain-text";
}

}  // namespace

clip::Result<clip::ClipDataStorage> clip_data_storage_from(clipboard_sys::DataStorage storage) {
  if (auto* bytes = std::get_if<clip::ClipBytes>(&storage.value)) {
    return clip::ClipDataStorage::from_bytes(std::move(*bytes));
  }
  auto asset = clip::ClipFileAsset::create(storage.file()->path, std::nullopt);
  if (!asset) return std::unexpected(std::move(asset.error()));
  return clip::ClipDataStorage::from_asset(std::move(*asset));
}

clip::Result<clip::ClipData> clip_data_from(clipboard_sys::Data data) {
  auto storage = clip_data_storage_from(std::move(data.storage));
  if (!storage) return std::unexpected(std::move(storage.error()));
  return clip::ClipData{clip::ClipDescriptor(std::move(data.type_identifier)), std::move(*storage)};
}

clip::Result<clip::ClipFile> clip_file_from(clipboard_sys::File file) {
  auto path = clip::LocalFilePath::from_legacy_path(file.file_ref.path);
  if (!path) return std::unexpected(std::move(path.error()));
  return clip::ClipFile::from_local_path(path->path());
}

std::optional<clip::ClipEntry> sanitize_text_entry(clip::ClipEntry entry) {
  const clip::ClipData* data = entry.data();
  if (data == nullptr || !is_plain_text_type(data->descriptor.type)) return entry;
  const clip::ClipBytes* bytes = data->storage.in_memory();
  if (bytes == nullptr) return entry;
  const std::string_view text = bytes->chars();
  if (text.find(kObjectReplacement) == std::string_view::npos) return entry;
  if (base::text::validate_utf8(text)) return entry;

  std::string cleaned;
  cleaned.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t hit = text.find(kObjectReplacement, pos);
    const std::size_t end = hit == std::string_view::npos ? text.size() : hit;
    cleaned.append(text.substr(pos, end - pos));
    pos = hit == std::string_view::npos ? text.size() : hit + kObjectReplacement.size();
  }
  if (base::text::trim_white_space(cleaned).empty()) return std::nullopt;
  clip::ClipData replaced{data->descriptor,
                          clip::ClipDataStorage::from_bytes(clip::ClipBytes::from_text(cleaned))};
  return clip::ClipEntry{std::move(replaced)};
}

clip::ClipItem clip_item_from(clipboard_sys::Item item) {
  clip::ClipItem out;
  out.entries.reserve(item.entries.size());
  for (auto& entry : item.entries) {
    std::optional<clip::ClipEntry> converted;
    if (auto* file = std::get_if<clipboard_sys::File>(&entry.value)) {
      if (auto f = clip_file_from(std::move(*file))) converted = clip::ClipEntry{std::move(*f)};
    } else {
      auto& data = std::get<clipboard_sys::Data>(entry.value);
      if (auto d = clip_data_from(std::move(data))) converted = clip::ClipEntry{std::move(*d)};
    }
    if (!converted) continue;
    if (auto kept = sanitize_text_entry(std::move(*converted))) {
      out.entries.push_back(std::move(*kept));
    }
  }
  return out;
}

std::expected<clipboard_sys::FileRef, Error> file_ref_from(const clip::ClipFileAsset& asset) {
  const clip::ClipFileRef* chosen = asset.actual_file();
  if (chosen == nullptr) return std::unexpected(Error::data_is_none());
  // Canonicalisation falls back to the path as given when it cannot be resolved, so the clip
  // model reports no path error here.
  return clipboard_sys::FileRef{chosen->path.canonicalize().text};
}

std::expected<clipboard_sys::File, Error> file_from(clip::ClipFile file) {
  auto ref = file_ref_from(file.asset);
  if (!ref) return std::unexpected(std::move(ref.error()));
  return clipboard_sys::File{std::move(file.descriptor.type), std::move(*ref)};
}

std::expected<clipboard_sys::Data, Error> data_from(clip::ClipData data) {
  if (auto* bytes = std::get_if<clip::ClipBytes>(&data.storage.value)) {
    return clipboard_sys::Data{clipboard_sys::DataStorage::in_memory(std::move(*bytes)),
                               std::move(data.descriptor.type)};
  }
  auto ref = file_ref_from(*data.storage.on_disk());
  if (!ref) return std::unexpected(std::move(ref.error()));
  return clipboard_sys::Data{clipboard_sys::DataStorage::on_disk(std::move(*ref)),
                             std::move(data.descriptor.type)};
}

clipboard_sys::Item item_from(clip::ClipItem item) {
  clipboard_sys::Item out;
  out.entries.reserve(item.entries.size());
  for (auto& entry : item.entries) {
    if (auto* file = std::get_if<clip::ClipFile>(&entry.value)) {
      if (auto f = file_from(std::move(*file))) out.entries.push_back({std::move(*f)});
    } else {
      auto& data = std::get<clip::ClipData>(entry.value);
      if (auto d = data_from(std::move(data))) out.entries.push_back({std::move(*d)});
    }
  }
  return out;
}

}  // namespace vantorel::pasteboard::clipboard::platform
