#pragma once

// The error of a store built on the database handle: the clip database and the paired-device
// store fail with it. Its text is the variant's name and, for a variant with a payload, ": " and
// the payload's text ("Database: Query: database is locked", "InvalidClipSenderType: 7"); its
// debug text is the name with the payload's debug text in parentheses. The paired-device store
// uses only Database, Count and Json. A plain value; safe to copy and move between threads.

#include <cstdint>
#include <string>
#include <string_view>

#include "components/foundation/database/error.h"

namespace vantorel::foundation::database {

class StoreError {
 public:
  enum class Kind : std::uint8_t {
    Database,                // a runner of the database handle failed
    Query,                   // a statement on a connection the caller holds failed
    Count,                   // a text: a count that did not add up
    InvalidClipSenderEmail,  // nothing
    InvalidClipSenderPhone,  // nothing
    InvalidClipSenderType,   // a number
    InvalidClipSenderId,     // nothing
    InvalidClipAppRecord,    // a text: the clip_apps row id
    InvalidClipItemType,     // a number
    Json,                    // the JSON reader's or writer's message
  };

  // The database handle failed: Database.
  explicit StoreError(Error error) : StoreError(Kind::Database, std::move(error)) {}

  static StoreError database(Error error) { return StoreError(Kind::Database, std::move(error)); }
  static StoreError query(Error error) { return StoreError(Kind::Query, std::move(error)); }
  static StoreError count(std::string text) { return StoreError(Kind::Count, std::move(text)); }
  static StoreError invalid_clip_sender_email() { return StoreError(Kind::InvalidClipSenderEmail); }
  static StoreError invalid_clip_sender_phone() { return StoreError(Kind::InvalidClipSenderPhone); }
  static StoreError invalid_clip_sender_type(std::int32_t type) {
    return StoreError(Kind::InvalidClipSenderType, type);
  }
  static StoreError invalid_clip_sender_id() { return StoreError(Kind::InvalidClipSenderId); }
  static StoreError invalid_clip_app_record(std::string id) {
    return StoreError(Kind::InvalidClipAppRecord, std::move(id));
  }
  static StoreError invalid_clip_item_type(std::int32_t type) {
    return StoreError(Kind::InvalidClipItemType, type);
  }
  static StoreError json(std::string message) { return StoreError(Kind::Json, std::move(message)); }

  Kind kind() const { return kind_; }
  // The wrapped error of Database and Query (also their cause); a default error otherwise.
  const Error& database_error() const { return database_; }
  // The carried text of Count, InvalidClipAppRecord and Json; empty otherwise.
  const std::string& text() const { return text_; }
  // The carried number of InvalidClipSenderType and InvalidClipItemType; 0 otherwise.
  std::int32_t number() const { return number_; }
  // True for the variants that report a cause: Database, Query and Json.
  bool has_source() const;

  std::string to_string() const;
  std::string debug_string() const;

  friend bool operator==(const StoreError&, const StoreError&) = default;

 private:
  explicit StoreError(Kind kind) : kind_(kind) {}
  StoreError(Kind kind, Error error) : kind_(kind), database_(std::move(error)) {}
  StoreError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}
  StoreError(Kind kind, std::int32_t number) : kind_(kind), number_(number) {}

  Kind kind_;
  Error database_;
  std::string text_;
  std::int32_t number_ = 0;
};

std::string_view kind_name(StoreError::Kind kind);

}  // namespace vantorel::foundation::database
