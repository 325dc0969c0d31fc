// The writes of the raw pasteboard layer (see general_clipboard.h).

#include <sys/stat.h>

#include <set>

#include "components/pasteboard/change_watcher.h"
#include "components/pasteboard/general_clipboard.h"
#include "components/pasteboard/representation.h"

namespace vantorel::pasteboard::clipboard_sys {

namespace {

// Empty data has nothing to offer: no bytes in memory, or a stored file that is gone or empty.
bool offers_nothing(const Entry& entry) {
  const Data* data = entry.data();
  if (data == nullptr) return false;
  if (const clip::ClipBytes* bytes = data->storage.bytes()) return bytes->empty();
  struct stat st {};
  return ::stat(data->storage.file()->path.c_str(), &st) != 0 || st.st_size == 0;
}

}  // namespace

std::uint64_t Clipboard::clear() { return clamp_change_count(pasteboard_.clear_contents()); }

std::expected<std::uint64_t, Error> Clipboard::write(std::vector<Item> items) {
  return plain_write(std::move(items));
}

std::expected<std::uint64_t, Error> Clipboard::write_with_options(std::vector<Item> items,
                                                                  WriteOptions options) {
  if (options.raw) return raw_write(std::move(items));
  return plain_write(std::move(items));
}

std::expected<std::uint64_t, Error> Clipboard::plain_write(std::vector<Item> items) {
  pasteboard_.clear_contents();

  std::vector<platform::PasteboardItem> finished;
  std::set<std::string, std::less<>> types;
  platform::PasteboardItem current;
  auto close_current = [&] {
    if (!current.empty()) finished.push_back(std::move(current));
    current = platform::PasteboardItem();
    types.clear();
  };

  for (auto item = items.rbegin(); item != items.rend(); ++item) {
    for (const Entry& entry : item->entries) {
      if (offers_nothing(entry)) continue;
      auto encoded = representation::encode_entry(entry);
      if (!encoded) return std::unexpected(std::move(encoded.error()));
      if (!*encoded) continue;
      const representation::EncodedRepresentation& representation = **encoded;
      // A second representation of one type cannot share a pasteboard item with the first.
      if (types.contains(representation.type_identifier)) close_current();
      types.insert(representation.type_identifier);
      representation.offer_to(current);
    }
    if (!current.empty()) close_current();
  }
  close_current();

  if (!finished.empty() && !pasteboard_.write_objects(std::move(finished))) {
    return std::unexpected(Error::mac_os(macos::Error::write_failed()));
  }
  return change_count();
}

std::expected<std::uint64_t, Error> Clipboard::raw_write(std::vector<Item> items) {
  std::vector<platform::PasteboardItem> built;
  for (const Item& item : items) {
    if (item.entries.empty()) continue;
    platform::PasteboardItem pasteboard_item;
    for (const Entry& entry : item.entries) {
      const Data* data = entry.data();
      if (data == nullptr) return std::unexpected(Error::raw_needs_data(entry.type_identifier()));
      auto bytes = data->storage.read_data(0);
      if (!bytes) return std::unexpected(std::move(bytes.error()));
      if (!pasteboard_item.set_data(data->type_identifier, std::move(*bytes))) {
        return std::unexpected(Error::mac_os(macos::Error::write_failed()));
      }
    }
    built.push_back(std::move(pasteboard_item));
  }
  // Only now that every entry is read does the old content go.
  pasteboard_.clear_contents();
  if (!built.empty() && !pasteboard_.write_objects(std::move(built))) {
    return std::unexpected(Error::mac_os(macos::Error::write_failed()));
  }
  return change_count();
}

}  // namespace vantorel::pasteboard::clipboard_sys
