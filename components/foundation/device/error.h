#pragma once

// The errors of the device module: the paired-device store's (`db::Error`, the error every
// store on the database handle shares, of which it uses Database, Count and Json) and the
// module's own (`Error`). Each text is the variant's name, ": " and the inner text; each debug
// text the variant's name with the inner debug text in parentheses. Plain values.

#include <string>

#include "components/foundation/database/store_error.h"
#include "components/foundation/errors/error.h"

namespace vantorel::foundation::device {

namespace db {
using Error = database::StoreError;
}  // namespace db

struct Error {
  enum class Kind {
    Database,  // the store failed (`store` holds its error)
    Io,        // the file system refused (`detail`)
    Unknown,   // anything else (`detail`)
  };
  Kind kind = Kind::Unknown;
  db::Error store{database::Error{}};  // for Database
  std::string detail;                  // for Io and Unknown

  // The store failed: Database.
  explicit Error(db::Error e) : kind(Kind::Database), store(std::move(e)) {}
  static Error io(std::string text) { return Error(Kind::Io, std::move(text)); }
  static Error unknown(std::string text) { return Error(Kind::Unknown, std::move(text)); }

  std::string to_string() const;
  std::string debug_string() const;

 private:
  Error(Kind k, std::string text) : kind(k), detail(std::move(text)) {}
};

// The core library's error for a device failure: its Device variant ("Device: ...").
errors::Error to_kit_error(const Error& error);

}  // namespace vantorel::foundation::device
