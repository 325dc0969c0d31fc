#include "components/pasteboard/native_drag.h"

#include <fmt/format.h>

#include <set>

#include "components/base/error/error_text.h"
#include "components/base/error/kind_table.h"
#include "components/base/log/log.h"
#include "components/base/text/display.h"
#include "components/pasteboard/item_conversion.h"
#include "components/pasteboard/representation.h"

namespace vantorel::pasteboard::clipboard_sys::drag {

namespace {

constexpr std::string_view kLogTarget = "clipboard_sys::drag::macos";
constexpr std::string_view kNotMainThread = "drag must start on the main thread";
constexpr std::string_view kSourceGone = "source NSView is no longer alive";
constexpr std::string_view kPreviewGone = "preview NSImage is no longer alive";

std::string_view effect_name(DragEffect effect) {
  switch (effect) {
    case DragEffect::kCopy:
      return "Copy";
    case DragEffect::kMove:
      return "Move";
    case DragEffect::kLink:
      return "Link";
  }
  return {};
}

}  // namespace

std::string DragOutcome::debug_string() const {
  if (kind == Kind::kCancelled) return "Cancelled";
  return fmt::format("Dropped {{ effect: {} }}", effect_name(effect));
}

Error Error::empty_item(std::size_t index) {
  Error e(Kind::kEmptyItem);
  e.index_ = index;
  return e;
}

Error Error::duplicate_representation(std::size_t index, std::string type) {
  Error e(Kind::kDuplicateRepresentation);
  e.index_ = index;
  e.text_ = std::move(type);
  return e;
}

Error Error::read_representation(clipboard_sys::Error error) {
  Error e(Kind::kReadRepresentation);
  e.read_ = std::move(error);
  return e;
}

Error Error::invalid_context(std::string reason) {
  Error e(Kind::kInvalidContext);
  e.text_ = std::move(reason);
  return e;
}

Error Error::offer_failed(std::string detail) {
  Error e(Kind::kOfferFailed);
  e.text_ = std::move(detail);
  return e;
}

namespace {

struct DragErrorRow {
  Error::Kind kind;
  std::string_view name;  // the debug text's name
  // The display text, with {index}, {text} and {inner} standing for what the variant carries.
  std::string_view display;
};

using DK = Error::Kind;

constexpr base::error::KindTable<DK, DK::kUnsupported, DragErrorRow> kDragErrorKinds{{
    {DK::kEmptyRequest, "EmptyRequest", "drag request contains no items"},
    {DK::kEmptyItem, "EmptyItem", "drag item {index} contains no representations"},
    {DK::kDuplicateRepresentation, "DuplicateRepresentation",
     "drag item {index} contains duplicate representation type: {text}"},
    {DK::kNoAllowedOperation, "NoAllowedOperation", "drag request contains no allowed operation"},
    {DK::kReadRepresentation, "ReadRepresentation", "failed to read drag representation: {inner}"},
    {DK::kInvalidContext, "InvalidContext", "invalid native drag context: {text}"},
    {DK::kMissingPointerEvent, "MissingPointerEvent",
     "native drag cannot start without the active pointer event"},
    {DK::kOfferFailed, "OfferFailed", "failed to offer drag representation: {text}"},
    {DK::kUnsupported, "Unsupported", "native drag is unsupported on this platform"},
}};

}  // namespace

std::string Error::to_string() const {
  return fmt::format(fmt::runtime(kDragErrorKinds[kind_].display), fmt::arg("index", index_),
                     fmt::arg("text", text_),
                     fmt::arg("inner", read_ ? read_->to_string() : std::string()));
}

std::string Error::debug_string() const {
  const std::string_view name = kDragErrorKinds.name(kind_);
  switch (kind_) {
    case Kind::kEmptyItem:
      return base::error::wrapped_debug(name, std::to_string(index_));
    case Kind::kDuplicateRepresentation:
      return fmt::format("{}({}, {})", name, index_, base::text::debug_quote(text_));
    case Kind::kReadRepresentation:
      return base::error::wrapped_debug(name, read_->debug_string());
    case Kind::kInvalidContext:
    case Kind::kOfferFailed:
      return base::error::quoted_debug(name, text_);
    default:
      return std::string(name);
  }
}

std::uint64_t native_operation_mask(std::uint8_t allowed) {
  std::uint64_t mask = platform::drag_operation::kNone;
  if (allowed & kDragCopy) mask |= platform::drag_operation::kCopy;
  if (allowed & kDragLink) mask |= platform::drag_operation::kLink;
  if (allowed & kDragMove) mask |= platform::drag_operation::kMove;
  return mask;
}

DragOutcome outcome_from_native(std::uint64_t operation) {
  if (operation & platform::drag_operation::kCopy) return DragOutcome::dropped(DragEffect::kCopy);
  if (operation & platform::drag_operation::kMove) return DragOutcome::dropped(DragEffect::kMove);
  if (operation & platform::drag_operation::kLink) return DragOutcome::dropped(DragEffect::kLink);
  return DragOutcome::cancelled();
}

void DragSource::drag_ended(std::uint64_t native_operation) {
  const DragOutcome outcome = outcome_from_native(native_operation);
  base::log::debug(kLogTarget, "native drag ended with outcome={} native_operation={}",
                   outcome.debug_string(), native_operation);
  auto completion = std::exchange(completion_, nullptr);
  if (completion) completion(outcome);
}

std::expected<void, Error> begin_drag(DragServices services, DragRequest request,
                                      DragContext context,
                                      std::function<void(DragOutcome)> completion) {
  if (request.items.empty()) return std::unexpected(Error::empty_request());
  if ((request.allowed & (kDragCopy | kDragMove | kDragLink)) == 0) {
    return std::unexpected(Error::no_allowed_operation());
  }
  for (std::size_t i = 0; i < request.items.size(); ++i) {
    if (request.items[i].entries.empty()) return std::unexpected(Error::empty_item(i));
  }
  if (!services.loop.is_main_thread()) {
    return std::unexpected(Error::invalid_context(std::string(kNotMainThread)));
  }
  if (!services.sessions.has_current_event()) {
    return std::unexpected(Error::missing_pointer_event());
  }
  if (!context.source_window || !services.windows.exists(*context.source_window)) {
    return std::unexpected(Error::invalid_context(std::string(kSourceGone)));
  }
  if (!context.preview_png) {
    return std::unexpected(Error::invalid_context(std::string(kPreviewGone)));
  }

  platform::DragSessionRequest session;
  session.source_window = *context.source_window;
  for (std::size_t i = 0; i < request.items.size(); ++i) {
    platform::PasteboardItem item;
    std::set<std::string, std::less<>> types;
    for (const Entry& entry : request.items[i].entries) {
      auto encoded = representation::encode_entry(entry);
      if (!encoded) return std::unexpected(Error::read_representation(std::move(encoded.error())));
      if (!*encoded) {
        // Only a file entry can yield nothing: its path makes no URL.
        return std::unexpected(Error::offer_failed("invalid file path: " + entry.to_string()));
      }
      const std::string& type = (*encoded)->type_identifier;
      if (!types.insert(type).second) {
        return std::unexpected(Error::duplicate_representation(i, type));
      }
      if (!(*encoded)->offer_to(item)) return std::unexpected(Error::offer_failed(type));
    }
    session.items.push_back({std::move(item), context.frame});
  }
  session.preview_png = std::move(*context.preview_png);
  session.operation_mask = native_operation_mask(request.allowed);

  // The session keeps the source alive until the drop ends.
  auto source = std::make_shared<DragSource>(session.operation_mask, std::move(completion));
  auto started = services.sessions.begin_session(
      std::move(session), [source](std::uint64_t operation) { source->drag_ended(operation); });
  if (!started) {
    switch (started.error().kind) {
      case platform::DragError::Kind::NoSourceView:
        return std::unexpected(Error::invalid_context(std::string(kSourceGone)));
      case platform::DragError::Kind::NoPreviewImage:
        return std::unexpected(Error::invalid_context(std::string(kPreviewGone)));
      case platform::DragError::Kind::NoItems:
        return std::unexpected(Error::empty_request());
    }
  }
  return {};
}

}  // namespace vantorel::pasteboard::clipboard_sys::drag

namespace vantorel::pasteboard::clipboard::drag {

namespace sys = clipboard_sys;

Error Error::native(sys::drag::Error error) {
  Error e(Kind::kNative);
  e.native_ = std::move(error);
  return e;
}

Error Error::convert(clipboard::platform::Error error) {
  Error e(Kind::kConvert);
  e.convert_ = std::move(error);
  return e;
}

std::string Error::to_string() const {
  if (kind_ == Kind::kNative) return "native drag failed: " + native_->to_string();
  return "failed to convert drag content: " + convert_->to_string();
}

std::string Error::debug_string() const {
  if (kind_ == Kind::kNative) return base::error::wrapped_debug("Native", native_->debug_string());
  return base::error::wrapped_debug("Convert", convert_->debug_string());
}

std::expected<sys::drag::DragRequest, Error> into_native_request(ClipDragRequest request) {
  sys::drag::DragRequest out;
  out.allowed = request.allowed;
  for (clip::ClipItem& clip_item : request.items) {
    sys::Item item;
    for (clip::ClipEntry& entry : clip_item.entries) {
      if (auto* file = std::get_if<clip::ClipFile>(&entry.value)) {
        auto converted = clipboard::platform::file_from(std::move(*file));
        if (!converted) return std::unexpected(Error::convert(std::move(converted.error())));
        item.entries.push_back({std::move(*converted)});
      } else {
        auto converted =
            clipboard::platform::data_from(std::get<clip::ClipData>(std::move(entry.value)));
        if (!converted) return std::unexpected(Error::convert(std::move(converted.error())));
        item.entries.push_back({std::move(*converted)});
      }
    }
    out.items.push_back(std::move(item));
  }
  return out;
}

}  // namespace vantorel::pasteboard::clipboard::drag
