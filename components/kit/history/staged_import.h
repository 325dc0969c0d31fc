#pragma once

// The values of the imports of items made on other devices: a bundle waiting in a staging
// directory (StagedSyncItem), what importing one gave (ImportedItem), the outcome of a cloud
// import that may refuse the item (ImportOneOutcome) and its error (VerifiedPackageImportError).
// Plain values; thread-compatible.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "components/clip/clip.h"
#include "components/foundation/errors/error.h"
#include "components/kit/file/bundle/storage.h"
#include "components/kit/file/doc/bundle.h"
#include "components/kit/file/template/bundle.h"

namespace vantorel::kit::history {

// A bundle ready to be imported; it owns its bundle, and its staging directory is the bundle
// directory itself.
struct StagedSyncItem {
  std::variant<file::bundle::ClipBundle, file::doc::ClipDocBundle,
               file::template_::ClipTemplateBundle>
      bundle;

  // The id in the bundle's summary.
  const std::string& id() const;
  // The bundle directory.
  const std::filesystem::path& staging_path() const;
  bool is_clip() const { return bundle.index() == 0; }
  // Removes the staging directory with its contents when it is a directory; never fails.
  void cleanup_staging() const;
};

// An item refused because a tombstone blocks it.
struct SkippedImport {
  std::string id;
  friend bool operator==(const SkippedImport&, const SkippedImport&) = default;
};

// What importing one item gave: the stored clip, the current doc, the current template, or the
// id of a refused item.
using ImportedItem =
    std::variant<clip::Clip, file::doc::ClipDoc, file::template_::Template, SkippedImport>;

// The outcome of finishing one cloud import.
struct ImportOneOutcome {
  // The imported item; none when the item was refused.
  std::optional<ImportedItem> imported;
  // The refused item's id; empty when it was imported.
  std::string skipped_id;

  bool skipped() const { return !imported.has_value(); }
};

// The error of finishing a cloud import. This history raises Import only, with the error of the
// step that failed; the realtime channel raises the two key-context kinds itself.
class VerifiedPackageImportError {
 public:
  enum class Kind : std::uint8_t { Import, KeyContextMissing, KeyContextMismatch };

  static VerifiedPackageImportError import(foundation::errors::Error error) {
    return VerifiedPackageImportError(Kind::Import, std::move(error));
  }
  static VerifiedPackageImportError key_context_missing() {
    return VerifiedPackageImportError(Kind::KeyContextMissing, std::nullopt);
  }
  static VerifiedPackageImportError key_context_mismatch() {
    return VerifiedPackageImportError(Kind::KeyContextMismatch, std::nullopt);
  }

  Kind kind() const { return kind_; }
  // The wrapped error of Import; nullptr for the other kinds.
  const foundation::errors::Error* error() const { return error_ ? &*error_ : nullptr; }
  // "cloud_realtime_import_failed", "cloud_realtime_key_context_missing" or
  // "cloud_realtime_key_context_mismatch".
  std::string_view reason() const;
  // Import: the wrapped error's text; the others their reason.
  std::string to_string() const;

 private:
  VerifiedPackageImportError(Kind kind, std::optional<foundation::errors::Error> error)
      : kind_(kind), error_(std::move(error)) {}
  Kind kind_;
  std::optional<foundation::errors::Error> error_;
};

}  // namespace vantorel::kit::history
