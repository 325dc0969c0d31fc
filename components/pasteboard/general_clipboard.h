#pragma once

// The raw pasteboard layer over the platform's general pasteboard: reading every item with its
// entries (a standard way that drops redundant TIFF images and turns file URLs into files, and
// a raw way that keeps every declared type as bytes, for an exact save and restore), the
// declared types, the change count, the hints of the current state (cached per change count),
// the source page of copied web content, and the writes. Thread-safe: every call may come from
// any thread and looks at the pasteboard afresh; only the attribute cache is shared, behind a
// mutex that is never held while the pasteboard is read. One Clipboard per pasteboard is meant
// to be shared by the whole process, so the cache serves everyone.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "components/pasteboard/clipboard_attributes.h"
#include "components/pasteboard/clipboard_errors.h"
#include "components/pasteboard/pasteboard_item.h"
#include "components/platform/pasteboard.h"

namespace vantorel::pasteboard::clipboard_sys {

struct ReadOptions {
  // Raw way only: the most bytes all entries of all items may hold together.
  std::optional<std::size_t> max_bytes;
  // Keep an item's TIFF representation while no other image has been seen in the read.
  bool keep_lone_tiff = false;
  bool raw = false;
};

struct WriteOptions {
  bool raw = false;  // restore saved items exactly
};

class Clipboard {
 public:
  // `pasteboard` must outlive the clipboard.
  explicit Clipboard(platform::Pasteboard& pasteboard) : pasteboard_(pasteboard) {}
  Clipboard(const Clipboard&) = delete;
  Clipboard& operator=(const Clipboard&) = delete;

  platform::Pasteboard& pasteboard() { return pasteboard_; }

  // The clamped change count.
  std::uint64_t change_count();

  // Standard way (raw clear; never fails): per item, each declared type with data becomes an
  // entry in declared order; "public.file-url" data becomes a File entry of the URL's path (or
  // nothing when it is not a usable file URL); a TIFF entry is held back and put back at its
  // place only when keep_lone_tiff is set and no other image has been seen in the read so far.
  // Raw way: every declared type of every item as in-memory data, nothing dropped or converted;
  // fails with NoDataForType when a declared type has no data and TooLarge when the bytes pass
  // max_bytes (a total equal to it passes).
  std::expected<std::vector<Item>, Error> read_with_options(const ReadOptions& options);
  // The declared type identifiers of each item, in order. Reads no data; does not fail.
  std::expected<std::vector<std::vector<std::string>>, Error> declared_types();

  // The hints of the current pasteboard: source from "org.nspasteboard.source", editor language
  // from "SourceEditor language name pasteboard type" (normalised) else from the Chromium custom
  // data, and org.nspasteboard markers by the declared types. Served from the cache while the
  // change count stays the same; a snapshot taken while the pasteboard changed is returned but
  // not cached.
  ClipboardAttributesSnapshot attributes();

  // The address of the page the contents were copied from: the text of
  // "org.chromium.source-url" when present (unchecked, even empty), else the main resource URL
  // of the "com.apple.webarchive" data. Every failure is MacOs holding NoDataAvailable.
  std::expected<std::string, Error> get_source_url();

  // The pasteboard's data for `type` as text; nullopt without data or when it is not UTF-8.
  std::optional<std::string> get_string_for_type(std::string_view type);

  // Plain write: clears the pasteboard first, then writes the items last to first (the item
  // given last becomes the first pasteboard item). Empty data is left out; a type repeated
  // inside an item starts a further pasteboard item; items that yield nothing are not written.
  // Fails with MacOs (the stored bytes of an entry cannot be read: the pasteboard stays cleared;
  // or the pasteboard refuses the items: WriteFailed). Returns the change count after the write.
  std::expected<std::uint64_t, Error> write(std::vector<Item> items);
  // The plain write, or with `raw` the exact restore: every entry is read first (a File entry
  // fails with RawNeedsData, a read failure with its own error), then the pasteboard is cleared
  // and one pasteboard item per item is written in order, repeats and empty data kept. A failure
  // before the clear leaves the old contents in place.
  std::expected<std::uint64_t, Error> write_with_options(std::vector<Item> items,
                                                         WriteOptions options);
  // Empties the pasteboard; the change count after it. Cannot fail.
  std::uint64_t clear();

 private:
  std::vector<Item> standard_read(bool keep_lone_tiff);
  std::expected<std::vector<Item>, Error> raw_read(std::optional<std::size_t> max_bytes);
  ClipboardAttributesSnapshot read_attributes();
  std::expected<std::uint64_t, Error> plain_write(std::vector<Item> items);
  std::expected<std::uint64_t, Error> raw_write(std::vector<Item> items);

  platform::Pasteboard& pasteboard_;
  std::mutex cache_mutex_;
  std::optional<std::pair<std::uint64_t, ClipboardAttributesSnapshot>> cache_;
};

}  // namespace vantorel::pasteboard::clipboard_sys
