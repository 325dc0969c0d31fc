#pragma once

// The bridge between the general pasteboard and the clip model: the whole pasteboard read as
// clip content (unwanted and private representations dropped, plain text cleaned, marker flags
// folded into the content's type bits), the content id of the clip this system last wrote,
// clip content written back tagged with its content id, and the application and page a copy
// came from. Thread-safe: calls may come from any thread; each looks at the pasteboard afresh.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "components/base/async/clock.h"
#include "components/clip/clip.h"
#include "components/pasteboard/clipboard_errors.h"
#include "components/pasteboard/general_clipboard.h"
#include "components/pasteboard/pasteboard_item.h"
#include "components/pasteboard/source_app.h"

namespace vantorel::pasteboard::clipboard::platform {

// The type of the entry that carries the content id of content this system wrote.
inline constexpr std::string_view kContentIdType = "app.vantorel.content.id";

// Options of a clip write.
struct ClipWriteExt {
  // The bundle identifier of the application named as the content's source; written as
  // "org.nspasteboard.source" when given.
  std::optional<std::string> source;
};

namespace macos {

// False for representations the history never keeps: a file named ".uuremote_..." (a transfer
// placeholder), a type shorter than 4 bytes is kept, and "dyn." types, "com.apple.icns", the
// content-id marker, the UTF-16 plain-text duplicates, the Chromium custom data and the
// remote-clipboard marker are dropped. Types compare exactly.
bool should_retain_entry(const clipboard_sys::Entry& entry);

}  // namespace macos

class Clipboard {
 public:
  // `clipboard` must outlive this object; `clock` gives the change time of read content;
  // `apps` (optional) names source applications.
  Clipboard(clipboard_sys::Clipboard& clipboard, const base::Clock& clock,
            AppOwnerLookup* apps = nullptr)
      : clipboard_(clipboard), clock_(clock), apps_(apps) {}

  // Everything on the pasteboard as clip content: items in order (an item left with no kept
  // entry is dropped; one whose entries all fail to convert stays, empty), the change time now,
  // the change count read after the items, the type bits of the org.nspasteboard markers (0
  // when there are none) and no source language. Fails with ClipboardSys when the read fails
  // (the standard read does not).
  std::expected<clip::ClipContent, Error> get_primary_clip();

  // The content id written with the clip this system last put on the pasteboard, while it is
  // still there: the text of the first "app.vantorel.content.id" data entry. nullopt otherwise.
  std::optional<std::string> get_primary_clip_id();

  // Writes the content: each item converted (entries that cannot be converted are left out),
  // the content-id entry (and the source entry when `ext` names one) appended to the first item;
  // content without items clears the pasteboard and writes no content id. Returns the change
  // count after the write; the caller raises the process's ClipboardSequence to it. Fails with
  // ClipboardSys wrapping the raw write's error.
  std::expected<std::uint64_t, Error> set_primary_clip_with_ext(
      const clip::ClipContent& content, const std::optional<ClipWriteExt>& ext = std::nullopt);

  // The application the current contents came from: none for contents from another device;
  // the application named by "org.nspasteboard.source" when it runs or is installed; else the
  // owner of the front-most window; none without an AppOwnerLookup.
  std::optional<clip::ClipApp> query_clip_source_app();

 private:
  clipboard_sys::Clipboard& clipboard_;
  const base::Clock& clock_;
  AppOwnerLookup* apps_;
};

}  // namespace vantorel::pasteboard::clipboard::platform
