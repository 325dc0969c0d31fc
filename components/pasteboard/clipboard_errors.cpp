#include "components/pasteboard/clipboard_errors.h"

#include <fmt/format.h>

#include <utility>

#include "components/base/error/error_text.h"
#include "components/base/error/kind_table.h"
#include "components/base/text/display.h"

namespace vantorel::pasteboard {

std::string utf8_error_debug(const base::text::Utf8Error& error) {
  const std::string len =
      error.error_len ? fmt::format("Some({})", *error.error_len) : std::string("None");
  return fmt::format("Utf8Error {{ valid_up_to: {}, error_len: {} }}", error.valid_up_to, len);
}

namespace {

// What a variant carries, and so what its texts show after the lead of the display text or
// inside the parentheses of the debug text.
enum class Payload : std::uint8_t { kNone, kIo, kUtf8, kMacOs, kSys, kPath, kText, kLimit };

template <class Kind>
struct KindRow {
  Kind kind;
  std::string_view name;  // the debug text's name
  std::string_view lead;  // the display text before the payload's text (all of it for kNone)
  Payload payload;
};

}  // namespace

namespace clipboard_sys::macos {

namespace {

using K = Error::Kind;
using P = Payload;

constexpr base::error::KindTable<K, K::kUtf8, KindRow<K>> kKinds{{
    {K::kInvalidFileUrl, "InvalidFileUrl", "Invalid file url", P::kNone},
    {K::kWriteFailed, "WriteFailed", "Write failed", P::kNone},
    {K::kNoDataAvailable, "NoDataAvailable", "No data available", P::kNone},
    {K::kIo, "Io", "IO error: ", P::kIo},
    {K::kUtf8, "Utf8", "UTF-8 error: ", P::kUtf8},
}};

}  // namespace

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
  const auto& row = kKinds[kind_];
  switch (row.payload) {
    case P::kIo:
      return std::string(row.lead) + io_->to_string();
    case P::kUtf8:
      return std::string(row.lead) + utf8_->to_string();
    default:
      return std::string(row.lead);
  }
}

std::string Error::debug_string() const {
  const auto& row = kKinds[kind_];
  switch (row.payload) {
    case P::kIo:
      return base::error::wrapped_debug(row.name, io_->debug_string());
    case P::kUtf8:
      return base::error::wrapped_debug(row.name, utf8_error_debug(*utf8_));
    default:
      return std::string(row.name);
  }
}

ErrorSource Error::source() const {
  if (kind_ == Kind::kIo) return &*io_;
  if (kind_ == Kind::kUtf8) return &*utf8_;
  return {};
}

}  // namespace clipboard_sys::macos

namespace clipboard_sys {

namespace {

using K = Error::Kind;
using P = Payload;

constexpr base::error::KindTable<K, K::kUnsupportedPlatform, KindRow<K>> kKinds{{
    {K::kMacOs, "MacOs", "MacOS clipboard: ", P::kMacOs},
    {K::kFromUtf8, "FromUtf8", "From utf8: ", P::kUtf8},
    {K::kIo, "Io", "Io: ", P::kIo},
    {K::kNoDataForType, "NoDataForType", "No data for type: ", P::kText},
    {K::kTooLarge, "TooLarge", "Raw read stopped: more than ", P::kLimit},
    {K::kRawNeedsData, "RawNeedsData", "Raw write needs data, not a file, for type: ", P::kText},
    {K::kRawUnsupported, "RawUnsupported", "Raw clipboard cannot handle: ", P::kText},
    {K::kUnknown, "Unknown", "Unknown: ", P::kText},
    {K::kUnsupportedPlatform, "UnsupportedPlatform", "Platform not supported", P::kNone},
}};

}  // namespace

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
  const auto& row = kKinds[kind_];
  const std::string lead(row.lead);
  switch (row.payload) {
    case P::kMacOs:
      return lead + mac_os_->to_string();
    case P::kUtf8:
      return lead + utf8_->to_string();
    case P::kIo:
      return lead + io_->to_string();
    case P::kText:
      return lead + text_;
    case P::kLimit:
      return fmt::format("{}{} bytes", lead, limit_);
    default:
      return lead;
  }
}

std::string Error::debug_string() const {
  const auto& row = kKinds[kind_];
  switch (row.payload) {
    case P::kMacOs:
      return base::error::wrapped_debug(row.name, mac_os_->debug_string());
    case P::kUtf8:
      return base::error::wrapped_debug(row.name, utf8_error_debug(*utf8_));
    case P::kIo:
      return base::error::wrapped_debug(row.name, io_->debug_string());
    case P::kText:
      return base::error::quoted_debug(row.name, text_);
    case P::kLimit:
      return fmt::format("{} {{ limit: {} }}", row.name, limit_);
    default:
      return std::string(row.name);
  }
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

namespace {

using K = Error::Kind;
using P = Payload;

constexpr base::error::KindTable<K, K::kUnknown, KindRow<K>> kKinds{{
    {K::kDataIsNone, "DataIsNone", "DataIsNone", P::kNone},
    {K::kIo, "Io", "Io: ", P::kIo},
    {K::kClipboardSys, "ClipboardSys", "ClipboardSys: ", P::kSys},
    {K::kContentNotAvailable, "ContentNotAvailable", "ContentNotAvailable", P::kNone},
    {K::kClipboardNotSupported, "ClipboardNotSupported", "ClipboardNotSupported", P::kNone},
    {K::kClipboardOccupied, "ClipboardOccupied", "ClipboardOccupied", P::kNone},
    {K::kPath, "Path", "Path: ", P::kPath},
    {K::kUnknown, "Unknown", "Unknown: ", P::kText},
}};

}  // namespace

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
  const auto& row = kKinds[kind_];
  const std::string lead(row.lead);
  switch (row.payload) {
    case P::kIo:
      return lead + io_->to_string();
    case P::kSys:
      return lead + sys_->to_string();
    case P::kPath:
      return lead + path_->to_string();
    case P::kText:
      return lead + text_;
    default:
      return lead;
  }
}

std::string Error::debug_string() const {
  const auto& row = kKinds[kind_];
  switch (row.payload) {
    case P::kIo:
      return base::error::wrapped_debug(row.name, io_->debug_string());
    case P::kSys:
      return base::error::wrapped_debug(row.name, sys_->debug_string());
    case P::kPath:
      return base::error::wrapped_debug(row.name, path_->debug_string());
    case P::kText:
      return base::error::quoted_debug(row.name, text_);
    default:
      return std::string(row.name);
  }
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
