#pragma once

// Conversions between the raw pasteboard model (clipboard_sys::Item and its entries) and the
// clip model (clip::ClipItem and its entries). Whole items always convert: an entry that cannot
// be converted is left out without a report and the others keep their order. In-memory bytes
// are shared, never copied; data on disk stays on disk until a writer reads it. Thread-safe
// (pure functions); those that describe files read the file system.

#include <expected>
#include <optional>

#include "components/clip/clip_data.h"
#include "components/pasteboard/clipboard_errors.h"
#include "components/pasteboard/pasteboard_item.h"

namespace vantorel::pasteboard::clipboard::platform {

// Towards the clip model. Failures are the clip model's: a path that cannot be parsed, a file
// that cannot be described.

// In memory stays in memory; on disk becomes a file asset of the path (no stored copy; the file
// is only examined to identify it).
clip::Result<clip::ClipDataStorage> clip_data_storage_from(clipboard_sys::DataStorage storage);
// The descriptor type is the entry's type identifier.
clip::Result<clip::ClipData> clip_data_from(clipboard_sys::Data data);
// A file entry of the path (a plain path or a file URL); its type is the one derived from the
// path, not the entry's own type identifier.
clip::Result<clip::ClipFile> clip_file_from(clipboard_sys::File file);
// Every entry converted in order, failures left out, then plain text cleaned of U+FFFC (see
// sanitize_text_entry). The item may end with no entries.
clip::ClipItem clip_item_from(clipboard_sys::Item item);

// A "public.utf8-plain-text" or "public.plain-text" entry in memory whose valid UTF-8 text holds
// U+FFFC loses those characters; when only white space remains it is dropped (nullopt). Every
// other entry is returned unchanged.
std::optional<clip::ClipEntry> sanitize_text_entry(clip::ClipEntry entry);

// Towards the pasteboard model. Failures: DataIsNone when neither the stored copy nor the
// referenced file of an asset exists; Path when a path cannot be canonicalised.

// The stored copy when it exists (links followed), else the referenced file when it exists, as
// its canonical path.
std::expected<clipboard_sys::FileRef, Error> file_ref_from(const clip::ClipFileAsset& asset);
std::expected<clipboard_sys::File, Error> file_from(clip::ClipFile file);
// Bytes in memory are shared; stored data becomes OnDisk at the asset's path, unread.
std::expected<clipboard_sys::Data, Error> data_from(clip::ClipData data);
clipboard_sys::Item item_from(clip::ClipItem item);

}  // namespace vantorel::pasteboard::clipboard::platform
