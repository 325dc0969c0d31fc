#include "components/pasteboard/clipboard_errors.h"

#include <fmt/format.h>

#include <utility>

#include "components/base/text/display.h"

namespace vantorel::pasteboard {

std::string utf8_error_debug(const base::text::Utf8Error& error) {
  const std::string len =
      error.error_len ? fmt::format("Some({})", *error.error_len) : std::string("None");
  return fmt::format("Utf8Error {{ valid_up_to: {}, error_len: {} }}", error.valid_up_to, len);
}

namespace clipboard_sys::macos {

Error Error::io(clip::IoError error) {
  Error e(Kind::kIo);
  e.io_ = std::move(error);
  return e;
}

Error Error::utf8(base::text::Utf8Error error) {
  Error e(Kind::kUtf8);
  e.utf8_ = error;
  return e;
}

std::string Error::to_string() const {
  switch (kind_) {
    case Kind::kInvalidFileUrl:
      return "Invalid file url";
    case Kind::kWriteFailed:
      return "Write failed";
    case Kind::kNoDataAvailable:
      return "No data available";
    case Kind::kIo:
      return "IO error: " + io_->to_string();
    case Kind::kUtf8:
      return "UTF-8 error: " + utf8_->to_string();
  }
  return {};
}

std::string Error::debug_string() const {
  switch (kind_) {
    case Kind::kInvalidFileUrl:
      return "InvalidFileUrl";
    case Kind::kWriteFailed:
      return "WriteFailed";
    case Kind::kNoDataAvailable:
      return "NoDataAvailable";
    case Kind::kIo:
      return "Io(" + io_->debug() + ")";
    case Kind::kUtf8:
      return "Utf8(" + utf8_error_debug(*utf8_) + ")";
  }
  return {};
}

ErrorSource Error::source() const {
  if (kind_ == Kind::kIo) return &*io_;
  if (kind_ == Kind::kUtf8) return &*utf8_;
  return {};
}

}  // namespace clipboard_sys::macos

namespace clipboard_sys {

Error Error::mac_os(macos::Error error) {
  Error e(Kind::kMacOs);
  e.mac_os_ = std::move(error);
  return e;
}

Error Error::from_utf8(base::text::Utf8Error error) {
  Error e(Kind::kFromUtf8);
  e.utf8_ = error;
  return e;
}

Error Error::io(clip::IoError error) {
  Error e(Kind::kIo);
  e.io_ = std::move(error);
  return e;
}

Error Error::no_data_for_type(std::string type_identifier) {
  Error e(Kind::kNoDataForType);
  e.text_ = std::move(type_identifier);
  return e;
}

Error Error::too_large(std::size_t limit) {
  Error e(Kind::kTooLarge);
  e.limit_ = limit;
  return e;
}

Error Error::raw_needs_data(std::string type_identifier) {
  Error e(Kind::kRawNeedsData);
  e.text_ = std::move(type_identifier);
  return e;
}

Error Error::raw_unsupported(std::string text) {
  Error e(Kind::kRawUnsupported);
  e.text_ = std::move(text);
  return e;
}

Error Error::unknown(std::string text) {
  Error e(Kind::kUnknown);
  e.text_ = std::move(text);
  return e;
}

Error Error::unsupported_platform() { return Error(Kind::kUnsupportedPlatform); }

std::string Error::to_string() const {
  switch (kind_) {
    case Kind::kMacOs:
      return "MacOS clipboard: " + mac_os_->to_string();
    case Kind::kFromUtf8:
      return "From utf8: " + utf8_->to_string();
    case Kind::kIo:
      return "Io: " + io_->to_string();
    case Kind::kNoDataForType:
      return "No data for type: " + text_;
    case Kind::kTooLarge:
      return fmt::format("Raw read stopped: more than {} bytes", limit_);
    case Kind::kRawNeedsData:
      return "Raw write needs data, not a file, for type: " + text_;
    case Kind::kRawUnsupported:
      return "Raw clipboard cannot handle: " + text_;
    case Kind::kUnknown:
      return "Unknown: " + text_;
    case Kind::kUnsupportedPlatform:
      return "Platform not supported";
  }
  return {};
}

std::string Error::debug_string() const {
  using base::text::debug_quote;
  switch (kind_) {
    case Kind::kMacOs:
      return "MacOs(" + mac_os_->debug_string() + ")";
    case Kind::kFromUtf8:
      return "FromUtf8(" + utf8_error_debug(*utf8_) + ")";
    case Kind::kIo:
      return "Io(" + io_->debug() + ")";
    case Kind::kNoDataForType:
      return "NoDataForType(" + debug_quote(text_) + ")";
    case Kind::kTooLarge:
      return fmt::format("TooLarge {{ limit: {} }}", limit_);
    case Kind::kRawNeedsData:
      return "RawNeedsData(" + debug_quote(text_) + ")";
    case Kind::kRawUnsupported:
      return "RawUnsupported(" + debug_quote(text_) + ")";
    case Kind::kUnknown:
      return "Unknown(" + debug_quote(text_) + ")";
    case Kind::kUnsupportedPlatform:
      return "UnsupportedPlatform";
  }
  return {};
}

ErrorSource Error::source() const {
  switch (kind_) {
    case Kind::kMacOs:
      return &*mac_os_;
    case Kind::kFromUtf8:
      return &*utf8_;
    case Kind::kIo:
      return &*io_;
    default:
      return {};
  }
}

}  // namespace clipboard_sys

namespace clipboard::platform {

Error Error::io(clip::IoError error) {
  Error e(Kind::kIo);
  e.io_ = std::move(error);
  return e;
}

Error Error::clipboard_sys(clipboard_sys::Error error) {
  Error e(Kind::kClipboardSys);
  e.sys_ = std::move(error);
  return e;
}

Error Error::path(clip::PathError error) {
  Error e(Kind::kPath);
  e.path_ = std::move(error);
  return e;
}

Error Error::unknown(std::string text) {
  Error e(Kind::kUnknown);
  e.text_ = std::move(text);
  return e;
}

std::string Error::to_string() const {
  switch (kind_) {
    case Kind::kDataIsNone:
      return "DataIsNone";
    case Kind::kIo:
      return "Io: " + io_->to_string();
    case Kind::kClipboardSys:
      return "ClipboardSys: " + sys_->to_string();
    case Kind::kContentNotAvailable:
      return "ContentNotAvailable";
    case Kind::kClipboardNotSupported:
      return "ClipboardNotSupported";
    case Kind::kClipboardOccupied:
      return "ClipboardOccupied";
    case Kind::kPath:
      return "Path: " + path_->to_string();
    case Kind::kUnknown:
      return "Unknown: " + text_;
  }
  return {};
}

std::string Error::debug_string() const {
  switch (kind_) {
    case Kind::kDataIsNone:
      return "DataIsNone";
    case Kind::kIo:
      return "Io(" + io_->debug() + ")";
    case Kind::kClipboardSys:
      return "ClipboardSys(" + sys_->debug_string() + ")";
    case Kind::kContentNotAvailable:
      return "ContentNotAvailable";
    case Kind::kClipboardNotSupported:
      return "ClipboardNotSupported";
    case Kind::kClipboardOccupied:
      return "ClipboardOccupied";
    case Kind::kPath:
      return "Path(" + path_->debug() + ")";
    case Kind::kUnknown:
      return "Unknown(" + base::text::debug_quote(text_) + ")";
  }
  return {};
}

ErrorSource Error::source() const {
  switch (kind_) {
    case Kind::kIo:
      return &*io_;
    case Kind::kClipboardSys:
      return &*sys_;
    case Kind::kPath:
      return &*path_;
    default:
      return {};
  }
}

}  // namespace clipboard::platform

}  // namespace vantorel::pasteboard
