#pragma once

// The errors of the device module: the paired-device store's (`db::Error`) and the module's own
// (`Error`). Each text is the variant's name, ": " and the inner text. Plain values.

#include <string>
#include <variant>

#include "components/foundation/database/error.h"
#include "components/foundation/errors/error.h"

namespace vantorel::foundation::device {

namespace db {

struct Error {
  enum class Kind {
    Database,  // the database handle failed (`database` holds its error)
    Count,     // a count that did not add up (`detail`)
    Json,      // a stored JSON value could not be read or written (`detail`)
  };
  Kind kind = Kind::Database;
  database::Error database;  // for Database
  std::string detail;        // for Count and Json

  static Error from(database::Error e) { return {Kind::Database, std::move(e), {}}; }
  static Error count(std::string text) { return {Kind::Count, {}, std::move(text)}; }
  static Error json(std::string text) { return {Kind::Json, {}, std::move(text)}; }

  // "Database: Query: ...", "Count: ...", "Json: ...".
  std::string to_string() const;
  // "Database(Query(\"...\"))" and the like.
  std::string debug_string() const;
};

}  // namespace db

struct Error {
  enum class Kind {
    Database,  // the store failed (`store` holds its error)
    Io,        // the file system refused (`detail`)
    Unknown,   // anything else (`detail`)
  };
  Kind kind = Kind::Unknown;
  db::Error store;     // for Database
  std::string detail;  // for Io and Unknown

  static Error from(db::Error e) { return {Kind::Database, std::move(e), {}}; }
  static Error io(std::string text) { return {Kind::Io, {}, std::move(text)}; }
  static Error unknown(std::string text) { return {Kind::Unknown, {}, std::move(text)}; }

  std::string to_string() const;
  std::string debug_string() const;
};

// The core library's error for a device failure: its Device variant ("Device: ...").
errors::Error to_kit_error(const Error& error);

}  // namespace vantorel::foundation::device
