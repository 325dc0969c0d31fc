#pragma once

// The error of every clip bundle operation: saving, opening, loading, checking and the file
// primitives. Its text is the variant's name, a colon, a blank and the carried text
// ("InvalidPath: Not directory - Path: /x"). Plain value; thread-compatible.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

#include "components/base/json/error.h"
#include "components/clip/error.h"
#include "components/foundation/errors/error.h"

namespace vantorel::kit::file::bundle {

// What is wrong with a path.
enum class InvalidKind : std::uint8_t {
  NotAbsolute,
  NotFileOrDir,
  NotFile,
  NotDir,
  NotExists,
  NoFileName,
  NoParent,
};

// "Not directory - Path: /x".
struct PathError {
  InvalidKind kind;
  std::filesystem::path path;
  std::string to_string() const;
  // "PathError { kind: Not directory, path: \"/x\" }".
  std::string debug_string() const;
};

// Which required summary field is empty.
enum class SummaryFiled : std::uint8_t { Id, Descriptor };

class Error {
 public:
  enum class Kind : std::uint8_t {
    Persist,
    Clipboard,
    Json,
    Io,
    InvalidSummaryFiled,
    InvalidFile,
    InvalidBundle,
    InvalidPath,
    InvalidFileAsset,
  };

  // Data model, JSON and I/O errors convert implicitly, so bundle code passes them on unnamed.
  Error(clip::Error e) : kind_(Kind::Clipboard), payload_(std::move(e)) {}   // NOLINT
  Error(base::json::Error e) : kind_(Kind::Json), payload_(std::move(e)) {}  // NOLINT
  Error(clip::IoError e) : kind_(Kind::Io), payload_(std::move(e)) {}        // NOLINT
  Error(PathError e) : kind_(Kind::InvalidPath), payload_(std::move(e)) {}   // NOLINT

  // A rename of a temporary file that failed (the temporary file is already removed).
  static Error persist(clip::IoError e) { return Error(Kind::Persist, std::move(e)); }
  static Error invalid_summary_filed(SummaryFiled field) {
    return Error(Kind::InvalidSummaryFiled, EmptyField{field});
  }
  static Error invalid_file(std::string text) { return Error(Kind::InvalidFile, std::move(text)); }
  static Error invalid_bundle(std::string clip_id) {
    return Error(Kind::InvalidBundle, std::move(clip_id));
  }
  static Error invalid_path(InvalidKind kind, std::filesystem::path path) {
    return Error(PathError{kind, std::move(path)});
  }
  static Error invalid_file_asset(std::filesystem::path path) {
    return Error(Kind::InvalidFileAsset, std::move(path));
  }

  Kind kind() const { return kind_; }
  // The path problem of InvalidPath, nullptr otherwise.
  const PathError* path_error() const { return std::get_if<PathError>(&payload_); }
  // The I/O error of Io and Persist, nullptr otherwise.
  const clip::IoError* io_error() const { return std::get_if<clip::IoError>(&payload_); }
  // Persist, Clipboard, Json, Io and InvalidPath carry their source; the others do not.
  bool has_source() const;

  std::string to_string() const;
  std::string debug_string() const;

 private:
  // The field an InvalidSummaryFiled names: "id" or "descriptor"; Id or Descriptor when debugged.
  struct EmptyField {
    SummaryFiled field;
    std::string to_string() const;
    std::string debug_string() const;
  };
  using Payload = std::variant<clip::Error, base::json::Error, clip::IoError, PathError, EmptyField,
                               std::string, std::filesystem::path>;
  Error(Kind kind, Payload payload) : kind_(kind), payload_(std::move(payload)) {}

  Kind kind_;
  Payload payload_;
};

// The code the user interface sees for a bundle failure: Json serialization_error; an empty
// summary field, an invalid file, bundle or file asset corrupt_data; the rest internal.
foundation::errors::ClipErrorCode bundle_error_code(const Error& error);

// The core library's error for a bundle failure: its Bundle variant.
foundation::errors::Error to_kit_error(const Error& error);

}  // namespace vantorel::kit::file::bundle
