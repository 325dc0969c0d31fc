#pragma once

// The error of the search side of the kit: the index engine, the search core, stored JSON, the
// file system under the index, a failed recovery of a damaged index, and the items that give no
// document. Its text is the variant's name, ": " and what it carries (the fixed variants are
// their name alone); its debug text is the name with the payload's debug text in parentheses.
// A plain value; thread-compatible.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "components/foundation/errors/error.h"
#include "components/text/search_core/error/search_error.h"

namespace vantorel::kit::query {

using text::search_core::error::SearchError;

class Error {
 public:
  enum class Kind : std::uint8_t {
    Engine,               // the engine's error text
    Search,               // a search core error
    Json,                 // the JSON error's text
    Io,                   // the system's error text
    IndexRecoveryFailed,  // the first error and the text of the failed clean-up
    NoPreview,
    NoData,
    NoFilename,
    Unsupported,  // a message (the last kind)
  };

  static Error engine(std::string text) { return Error(Kind::Engine, std::move(text)); }
  static Error search(SearchError error) { return Error(Kind::Search, std::move(error)); }
  static Error json(std::string text) { return Error(Kind::Json, std::move(text)); }
  static Error io(std::string text) { return Error(Kind::Io, std::move(text)); }
  static Error index_recovery_failed(Error original, std::string cleanup);
  static Error no_preview() { return Error(Kind::NoPreview, std::monostate{}); }
  static Error no_data() { return Error(Kind::NoData, std::monostate{}); }
  static Error no_filename() { return Error(Kind::NoFilename, std::monostate{}); }
  static Error unsupported(std::string message) {
    return Error(Kind::Unsupported, std::move(message));
  }

  Kind kind() const { return kind_; }
  // The carried text of Engine, Json, Io and Unsupported, the clean-up error's text of
  // IndexRecoveryFailed; empty for the others.
  const std::string& text() const;
  // The search core error of Search; nullptr for the others.
  const SearchError* search_error() const { return std::get_if<SearchError>(&payload_); }
  // The first error of IndexRecoveryFailed; nullptr for the others.
  const Error* original() const;

  // "Engine: DatabaseLockError: ...", "Search: xapian error: ...", "NoData",
  // "Index recovery failed; original=...; cleanup=...".
  std::string to_string() const;
  // "Engine(\"...\")", "Search(IndexEngine(\"...\"))", "NoData",
  // "IndexRecoveryFailed { original: ..., cleanup: \"...\" }".
  std::string debug_string() const;

 private:
  struct Recovery {
    std::shared_ptr<const Error> original;
    std::string cleanup;
  };
  using Payload = std::variant<std::monostate, std::string, SearchError, Recovery>;
  Error(Kind kind, Payload payload) : kind_(kind), payload_(std::move(payload)) {}

  Kind kind_;
  Payload payload_;
};

std::string_view kind_name(Error::Kind kind);

// The code the user interface sees for a search failure: Json serialization_error, Unsupported
// not_supported, every other kind internal.
foundation::errors::ClipErrorCode query_error_code(const Error& error);

// The core library's error for a search failure: Unsupported becomes its Unsupported variant with
// the same message; every other kind is wrapped in its Query variant ("Query: <this error's
// text>").
foundation::errors::Error to_kit_error(const Error& error);

}  // namespace vantorel::kit::query
