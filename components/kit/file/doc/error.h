#pragma once

// The error of the doc module and of doc bundles. Its text is the variant's name, ": " and the
// text of what it carries; its debug text is the name with the payload's debug text in
// parentheses. A plain value; thread-compatible.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "components/base/json/error.h"
#include "components/clip/error.h"
#include "components/foundation/errors/error.h"
#include "components/kit/file/bundle/error.h"
#include "components/kit/file/pack/error.h"

namespace vantorel::kit::file::doc {

class Error {
 public:
  enum class Kind : std::uint8_t {
    Pack,                   // a pack error
    Bundle,                 // a clip bundle error
    Io,                     // an I/O error
    Json,                   // a JSON error
    InvalidDocBundle,       // a text
    MissingSnapshotSource,  // a snapshot's bundle id
    InvalidSnapshot,        // a text
  };

  // Pack, clip bundle, I/O and JSON errors convert implicitly, so doc code passes them on.
  Error(pack::Error e) : kind_(Kind::Pack), payload_(std::move(e)) {}        // NOLINT
  Error(bundle::Error e) : kind_(Kind::Bundle), payload_(std::move(e)) {}    // NOLINT
  Error(clip::IoError e) : kind_(Kind::Io), payload_(std::move(e)) {}        // NOLINT
  Error(base::json::Error e) : kind_(Kind::Json), payload_(std::move(e)) {}  // NOLINT

  static Error json(std::string message) { return Error(base::json::Error::custom(message)); }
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
  // The carried text of the last three variants; empty for the others.
  const std::string& text() const;
  const pack::Error* pack_error() const { return std::get_if<pack::Error>(&payload_); }
  const bundle::Error* bundle_error() const { return std::get_if<bundle::Error>(&payload_); }
  const clip::IoError* io_error() const { return std::get_if<clip::IoError>(&payload_); }
  // Pack, Bundle, Io and Json report what they carry as their cause.
  bool has_source() const;

  std::string to_string() const;
  std::string debug_string() const;

 private:
  using Payload =
      std::variant<pack::Error, bundle::Error, clip::IoError, base::json::Error, std::string>;
  Error(Kind kind, std::string text) : kind_(kind), payload_(std::move(text)) {}

  Kind kind_;
  Payload payload_;
};

std::string_view kind_name(Error::Kind kind);

// The code the user interface sees for a doc failure (the document rule): Pack by the pack rule,
// Bundle by the bundle rule, Io internal, Json serialization_error; InvalidDocBundle,
// MissingSnapshotSource and InvalidSnapshot corrupt_data.
foundation::errors::ClipErrorCode doc_error_code(const Error& error);

// The core library's error for a doc failure: its Doc variant ("Doc: <this error's text>").
foundation::errors::Error to_kit_error(const Error& error);

}  // namespace vantorel::kit::file::doc
