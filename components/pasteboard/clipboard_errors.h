#pragma once

// The three error layers of the pasteboard bridge, each wrapping the one below it:
// - clipboard_sys::macos::Error: a call to the system pasteboard failed;
// - clipboard_sys::Error: the raw pasteboard layer (pasteboard items and entries) failed;
// - clipboard::platform::Error: the bridge between the pasteboard and the clip model failed.
// Each has a text form for messages and logs (`to_string`), a debug form that spells out the
// variant (`debug_string`) and an optional underlying cause (`source`), so a caller can walk the
// chain from a bridge error down to the operating system's error. Plain values; thread-compatible.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "components/base/text/utf8.h"
#include "components/clip/error.h"

namespace vantorel::pasteboard {

namespace clipboard_sys {
class Error;
namespace macos {
class Error;
}  // namespace macos
}  // namespace clipboard_sys

// The cause of an error: nothing, or a borrowed pointer to the error it wraps (valid while the
// outer error lives).
using ErrorSource =
    std::variant<std::monostate, const clipboard_sys::Error*, const clipboard_sys::macos::Error*,
                 const clip::IoError*, const base::text::Utf8Error*, const clip::PathError*>;

// "Utf8Error { valid_up_to: 3, error_len: Some(1) }".
std::string utf8_error_debug(const base::text::Utf8Error& error);

namespace clipboard_sys::macos {

class Error {
 public:
  // In declaration order.
  enum class Kind : std::uint8_t { kInvalidFileUrl, kWriteFailed, kNoDataAvailable, kIo, kUtf8 };

  static Error invalid_file_url() { return Error(Kind::kInvalidFileUrl); }
  static Error write_failed() { return Error(Kind::kWriteFailed); }
  static Error no_data_available() { return Error(Kind::kNoDataAvailable); }
  static Error io(clip::IoError error);
  static Error utf8(base::text::Utf8Error error);

  Kind kind() const { return kind_; }
  // "Invalid file url", "Write failed", "No data available", "IO error: <io>", "UTF-8 error: <e>".
  std::string to_string() const;
  // "WriteFailed", "Io(Os { code: 2, ... })", "Utf8(Utf8Error { ... })".
  std::string debug_string() const;
  // The I/O error of Io, the conversion error of Utf8; nothing otherwise.
  ErrorSource source() const;

 private:
  explicit Error(Kind kind) : kind_(kind) {}
  Kind kind_;
  std::optional<clip::IoError> io_;
  std::optional<base::text::Utf8Error> utf8_;
};

}  // namespace clipboard_sys::macos

namespace clipboard_sys {

class Error {
 public:
  // In declaration order.
  enum class Kind : std::uint8_t {
    kMacOs,
    kFromUtf8,
    kIo,
    kNoDataForType,
    kTooLarge,
    kRawNeedsData,
    kRawUnsupported,
    kUnknown,
    kUnsupportedPlatform,
  };

  static Error mac_os(macos::Error error);
  static Error from_utf8(base::text::Utf8Error error);
  static Error io(clip::IoError error);
  static Error no_data_for_type(std::string type_identifier);
  static Error too_large(std::size_t limit);
  static Error raw_needs_data(std::string type_identifier);
  static Error raw_unsupported(std::string text);
  static Error unknown(std::string text);
  static Error unsupported_platform();

  Kind kind() const { return kind_; }
  // The wrapped error of MacOs.
  const std::optional<macos::Error>& mac_os_error() const { return mac_os_; }
  // The type identifier of NoDataForType and RawNeedsData, the text of RawUnsupported and
  // Unknown; empty otherwise.
  const std::string& text() const { return text_; }
  // The byte limit of TooLarge; 0 otherwise.
  std::size_t limit() const { return limit_; }

  // "MacOS clipboard: <inner>", "From utf8: <e>", "Io: <io>", "No data for type: <type>",
  // "Raw read stopped: more than <limit> bytes", "Raw write needs data, not a file, for type:
  // <type>", "Raw clipboard cannot handle: <text>", "Unknown: <text>", "Platform not supported".
  std::string to_string() const;
  // `NoDataForType("public.tiff")`, `TooLarge { limit: 100 }`, `MacOs(WriteFailed)`, ...
  std::string debug_string() const;
  // The wrapped macOS error, conversion error or I/O error; nothing for the other variants.
  ErrorSource source() const;

 private:
  explicit Error(Kind kind) : kind_(kind) {}
  Kind kind_;
  std::optional<macos::Error> mac_os_;
  std::optional<clip::IoError> io_;
  std::optional<base::text::Utf8Error> utf8_;
  std::string text_;
  std::size_t limit_ = 0;
};

}  // namespace clipboard_sys

namespace clipboard::platform {

class Error {
 public:
  // In declaration order.
  enum class Kind : std::uint8_t {
    kDataIsNone,
    kIo,
    kClipboardSys,
    kContentNotAvailable,
    kClipboardNotSupported,
    kClipboardOccupied,
    kPath,
    kUnknown,
  };

  static Error data_is_none() { return Error(Kind::kDataIsNone); }
  static Error io(clip::IoError error);
  static Error clipboard_sys(clipboard_sys::Error error);
  static Error content_not_available() { return Error(Kind::kContentNotAvailable); }
  static Error clipboard_not_supported() { return Error(Kind::kClipboardNotSupported); }
  static Error clipboard_occupied() { return Error(Kind::kClipboardOccupied); }
  static Error path(clip::PathError error);
  static Error unknown(std::string text);

  Kind kind() const { return kind_; }
  // The wrapped raw-layer error of ClipboardSys.
  const std::optional<clipboard_sys::Error>& clipboard_sys_error() const { return sys_; }

  // "DataIsNone", "Io: <io>", "ClipboardSys: <inner>", "ContentNotAvailable",
  // "ClipboardNotSupported", "ClipboardOccupied", "Path: <path error>", "Unknown: <text>".
  std::string to_string() const;
  std::string debug_string() const;
  // The wrapped I/O, raw-layer or path error; nothing for the other variants.
  ErrorSource source() const;

 private:
  explicit Error(Kind kind) : kind_(kind) {}
  Kind kind_;
  std::optional<clipboard_sys::Error> sys_;
  std::optional<clip::IoError> io_;
  std::optional<clip::PathError> path_;
  std::string text_;
};

}  // namespace clipboard::platform

}  // namespace vantorel::pasteboard
