#include "components/kit/db/error.h"

#include <fmt/format.h>

#include "components/base/text/display.h"

namespace vantorel::kit::db {

namespace {

std::string database_debug(const foundation::database::Error& e) {
  return fmt::format("{}({})", foundation::database::kind_name(e.kind),
                     base::text::debug_quote(e.detail));
}

}  // namespace

std::string_view kind_name(Error::Kind kind) {
  switch (kind) {
    case Error::Kind::Database:
      return "Database";
    case Error::Kind::Query:
      return "Query";
    case Error::Kind::Count:
      return "Count";
    case Error::Kind::InvalidClipSenderEmail:
      return "InvalidClipSenderEmail";
    case Error::Kind::InvalidClipSenderPhone:
      return "InvalidClipSenderPhone";
    case Error::Kind::InvalidClipSenderType:
      return "InvalidClipSenderType";
    case Error::Kind::InvalidClipSenderId:
      return "InvalidClipSenderId";
    case Error::Kind::InvalidClipAppRecord:
      return "InvalidClipAppRecord";
    case Error::Kind::InvalidClipItemType:
      return "InvalidClipItemType";
    case Error::Kind::Json:
      return "Json";
  }
  return "Database";
}

Error Error::invalid_clip_sender_type(std::int32_t type) {
  Error e(Kind::InvalidClipSenderType);
  e.number_ = type;
  return e;
}

Error Error::invalid_clip_item_type(std::int32_t type) {
  Error e(Kind::InvalidClipItemType);
  e.number_ = type;
  return e;
}

bool Error::has_source() const {
  return kind_ == Kind::Database || kind_ == Kind::Query || kind_ == Kind::Json;
}

std::string Error::to_string() const {
  const std::string_view name = kind_name(kind_);
  switch (kind_) {
    case Kind::Database:
      return fmt::format("{}: {}", name, database_.to_string());
    case Kind::Query:
      // The statement layer's own message, without the wrapper's kind name.
      return fmt::format("{}: {}", name, database_.detail);
    case Kind::Count:
    case Kind::InvalidClipAppRecord:
    case Kind::Json:
      return fmt::format("{}: {}", name, text_);
    case Kind::InvalidClipSenderType:
    case Kind::InvalidClipItemType:
      return fmt::format("{}: {}", name, number_);
    case Kind::InvalidClipSenderEmail:
    case Kind::InvalidClipSenderPhone:
    case Kind::InvalidClipSenderId:
      break;
  }
  return std::string(name);
}

std::string Error::debug_string() const {
  const std::string_view name = kind_name(kind_);
  switch (kind_) {
    case Kind::Database:
    case Kind::Query:
      return fmt::format("{}({})", name, database_debug(database_));
    case Kind::Count:
    case Kind::InvalidClipAppRecord:
    case Kind::Json:
      return fmt::format("{}({})", name, base::text::debug_quote(text_));
    case Kind::InvalidClipSenderType:
    case Kind::InvalidClipItemType:
      return fmt::format("{}({})", name, number_);
    case Kind::InvalidClipSenderEmail:
    case Kind::InvalidClipSenderPhone:
    case Kind::InvalidClipSenderId:
      break;
  }
  return std::string(name);
}

foundation::errors::ClipErrorCode clip_error_code(const Error& error) {
  using C = foundation::errors::ClipErrorCode;
  switch (error.kind()) {
    case Error::Kind::Database:
    case Error::Kind::Query:
    case Error::Kind::Count:
      return C::Internal;
    case Error::Kind::InvalidClipSenderEmail:
    case Error::Kind::InvalidClipSenderPhone:
    case Error::Kind::InvalidClipSenderType:
    case Error::Kind::InvalidClipSenderId:
    case Error::Kind::InvalidClipAppRecord:
    case Error::Kind::InvalidClipItemType:
      return C::CorruptData;
    case Error::Kind::Json:
      return C::SerializationError;
  }
  return C::Internal;
}

foundation::errors::Error to_kit_error(const Error& error) {
  return foundation::errors::Error::wrap<foundation::errors::ErrorKind::Database>(
      error, clip_error_code(error));
}

}  // namespace vantorel::kit::db
