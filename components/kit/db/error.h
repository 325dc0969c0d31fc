#pragma once

// The error of the clip database: every ClipDatabase operation and every statement helper of
// this directory fails with it. Its text is the variant's name and, for a variant with a
// payload, ": " and the payload's text ("Database: Query: database is locked",
// "InvalidClipSenderType: 7"); its debug text is the name with the payload's debug text in
// parentheses. A plain value; safe to copy and move between threads.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "components/foundation/database/error.h"
#include "components/foundation/errors/error.h"

namespace vantorel::kit::db {

class Error {
 public:
  enum class Kind : std::uint8_t {
    Database,                // a runner of the database handle failed (`database()`)
    Query,                   // a statement on a connection the caller holds failed (`database()`)
    Count,                   // a text
    InvalidClipSenderEmail,  // nothing
    InvalidClipSenderPhone,  // nothing
    InvalidClipSenderType,   // a number
    InvalidClipSenderId,     // nothing
    InvalidClipAppRecord,    // a text: the clip_apps row id
    InvalidClipItemType,     // a number
    Json,                    // the JSON reader's or writer's message
  };

  static Error database(foundation::database::Error error) {
    return Error(Kind::Database, std::move(error));
  }
  static Error query(foundation::database::Error error) {
    return Error(Kind::Query, std::move(error));
  }
  static Error count(std::string text) { return Error(Kind::Count, std::move(text)); }
  static Error invalid_clip_sender_email() { return Error(Kind::InvalidClipSenderEmail); }
  static Error invalid_clip_sender_phone() { return Error(Kind::InvalidClipSenderPhone); }
  static Error invalid_clip_sender_type(std::int32_t type);
  static Error invalid_clip_sender_id() { return Error(Kind::InvalidClipSenderId); }
  static Error invalid_clip_app_record(std::string id) {
    return Error(Kind::InvalidClipAppRecord, std::move(id));
  }
  static Error invalid_clip_item_type(std::int32_t type);
  static Error json(std::string message) { return Error(Kind::Json, std::move(message)); }

  Kind kind() const { return kind_; }
  // The wrapped error of Database and Query (also their cause); a default error otherwise.
  const foundation::database::Error& database_error() const { return database_; }
  // The carried text of Count, InvalidClipAppRecord and Json; empty otherwise.
  const std::string& text() const { return text_; }
  // The carried number of InvalidClipSenderType and InvalidClipItemType; 0 otherwise.
  std::int32_t number() const { return number_; }
  // True for the variants that report a cause: Database, Query and Json.
  bool has_source() const;

  std::string to_string() const;
  std::string debug_string() const;

  friend bool operator==(const Error&, const Error&) = default;

 private:
  explicit Error(Kind kind) : kind_(kind) {}
  Error(Kind kind, foundation::database::Error error) : kind_(kind), database_(std::move(error)) {}
  Error(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

  Kind kind_;
  foundation::database::Error database_;
  std::string text_;
  std::int32_t number_ = 0;
};

std::string_view kind_name(Error::Kind kind);

template <class T>
using Result = std::expected<T, Error>;

// The code the user interface sees for a clip database failure: the database, the statement
// layer and Count give internal; the invalid-record variants corrupt_data; Json
// serialization_error.
foundation::errors::ClipErrorCode clip_error_code(const Error& error);

// The core library's error for a clip database failure: its Database variant
// ("Database: <this error's text>").
foundation::errors::Error to_kit_error(const Error& error);

}  // namespace vantorel::kit::db
