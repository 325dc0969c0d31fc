#pragma once

// The error of the doc module. Its text is the variant's name, ": " and what it carries; its
// debug text is the name with the payload's debug text in parentheses. The pack, bundle and I/O
// variants arrive with the pack and bundle modules. A plain value; thread-compatible.

#include <cstdint>
#include <string>
#include <string_view>

#include "components/foundation/errors/error.h"

namespace vantorel::kit::file::doc {

class Error {
 public:
  enum class Kind : std::uint8_t {
    Json,                   // a JSON error's message
    InvalidDocBundle,       // a text
    MissingSnapshotSource,  // a snapshot's bundle id
    InvalidSnapshot,        // a text
  };

  static Error json(std::string message) { return Error(Kind::Json, std::move(message)); }
  static Error invalid_doc_bundle(std::string text) {
    return Error(Kind::InvalidDocBundle, std::move(text));
  }
  static Error missing_snapshot_source(std::string bundle_id) {
    return Error(Kind::MissingSnapshotSource, std::move(bundle_id));
  }
  static Error invalid_snapshot(std::string text) {
    return Error(Kind::InvalidSnapshot, std::move(text));
  }

  Kind kind() const { return kind_; }
  const std::string& text() const { return text_; }
  // Only Json reports a cause.
  bool has_source() const;

  std::string to_string() const;
  std::string debug_string() const;

  friend bool operator==(const Error&, const Error&) = default;

 private:
  Error(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

  Kind kind_;
  std::string text_;
};

std::string_view kind_name(Error::Kind kind);

// The code the user interface sees for a doc failure (the document rule): Json gives
// serialization_error; InvalidDocBundle, MissingSnapshotSource and InvalidSnapshot corrupt_data.
foundation::errors::ClipErrorCode doc_error_code(const Error& error);

// The core library's error for a doc failure: its Doc variant ("Doc: <this error's text>").
foundation::errors::Error to_kit_error(const Error& error);

}  // namespace vantorel::kit::file::doc
