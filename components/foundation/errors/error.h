#pragma once

// The core library's error: one variant per module or library whose failure it reports, plus a
// few failures with fixed messages. Its display text is the variant's name, ": " and the wrapped
// error's text (or the carried text), or the fixed message; its code is one of the stable
// ClipErrorCodes that the user interface sees.
//
// The error sits below the modules it wraps (bundles, the clip database, cloud and nearby sync,
// collections, ...), so it does not know their error types. Such a module converts its error
// upward itself: it keeps the error's display and debug texts and the ClipErrorCode that its
// own code rule gives, as an Error::Inner, and wraps that in its variant:
//
//   Error to_kit_error(const BundleError& e) {
//     return Error::wrap<ErrorKind::Bundle>(e, bundle_error_code(e));
//   }
//
// A plain value; safe to copy and move between threads.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "components/base/error/error_text.h"
#include "components/foundation/errors/clip_error_code.h"
#include "components/foundation/errors/error_kind.h"
#include "components/foundation/errors/keychain_error.h"
#include "components/foundation/errors/spack_error.h"

namespace vantorel::base {
struct FileError;
struct TaskError;
}  // namespace vantorel::base

namespace vantorel::foundation::errors {

class Error {
 public:
  using Kind = ErrorKind;

  // What a wrapping variant keeps of the error it wraps.
  struct Inner {
    std::string text;                              // display text
    std::string debug;                             // debug text
    ClipErrorCode code = ClipErrorCode::Internal;  // by the wrapped module's own rule

    friend bool operator==(const Inner&, const Inner&) = default;
  };

  // The texts of any error, with the code the caller's rule gave it.
  template <base::error::WrappableError E>
  static Inner inner_of(const E& error, ClipErrorCode code = ClipErrorCode::Internal) {
    return {base::error::display_text(error), base::error::debug_text(error), code};
  }

  // Wraps the error of a module whose code rule decides the code (Bundle, Doc, CloudSync,
  // Connectivity, ConnectivitySecurity, CollectionDatabase, Database, Deeplink, RevidavPatterns,
  // NearbySync, Pack, Query, Sync, Template, Update, DatabaseSyncV2).
  template <Kind K>
  static Error wrap(Inner inner) requires(kind_info(K).shape == ErrorShape::WrapsRuled) {
    return make_wrapped(K, std::move(inner));
  }
  template <Kind K, base::error::WrappableError E>
  static Error wrap(const E& error,
                    ClipErrorCode code) requires(kind_info(K).shape == ErrorShape::WrapsRuled) {
    return make_wrapped(K, inner_of(error, code));
  }

  // Wraps an error whose code this variant fixes (AddrParse, Io, Json, Keychain, ...).
  template <Kind K, base::error::WrappableError E>
  static Error wrap(const E& error) requires(kind_info(K).shape == ErrorShape::Wraps) {
    return make_wrapped(K, inner_of(error));
  }

  // A variant that carries a text (RevidavInjector, InvalidArgument, Join, Mutex, RwLock, Ocr,
  // Unknown, Unsupported, BackupChecksumMismatch).
  template <Kind K>
  static Error with_text(std::string text) requires(kind_info(K).shape == ErrorShape::Text) {
    return make_text(K, std::move(text));
  }

  static Error invalid_argument(std::string text) {
    return with_text<Kind::InvalidArgument>(std::move(text));
  }
  static Error unsupported(std::string text) {
    return with_text<Kind::Unsupported>(std::move(text));
  }
  static Error unknown(std::string text) { return with_text<Kind::Unknown>(std::move(text)); }

  // The fixed messages.
  static Error tombstoned_resurrection(std::string clip_id);
  static Error vacuum_busy();
  static Error backup_version_too_new();
  static Error backup_password_required();
  static Error wrong_backup_password();
  static Error restore_rollback_incomplete(std::string original, std::string rollback_failures);
  static Error restart_required();
  static Error index_unavailable();

  // Conversions of the errors the kit knows: a file operation fails as Io, a task that did not
  // finish as Join, keychain access as Keychain, the configuration package as Spack.
  explicit Error(const base::FileError& error);
  explicit Error(const base::TaskError& error);
  explicit Error(const KeychainError& error);
  explicit Error(const SpackError& error);

  Kind kind() const { return kind_; }

  // The stable code for the user interface. Never fails, never allocates.
  ClipErrorCode code() const noexcept { return code_; }

  // The wrapped error of every wrapping variant; nullptr for the others.
  const Inner* inner() const { return inner_ ? &*inner_ : nullptr; }

  // The wrapped error as this error's cause: as inner(), except that Query reports none.
  const Inner* source() const { return kind_info(kind_).reports_source ? inner() : nullptr; }

  // The carried text of a Text variant, the clip id of TombstonedResurrection, the original
  // error of RestoreRollbackIncomplete; empty otherwise.
  const std::string& text() const { return text_; }
  // The rollback failures of RestoreRollbackIncomplete; empty otherwise.
  const std::string& rollback_failures() const { return rollback_failures_; }

  // "Database: <inner text>", "InvalidArgument: <text>", "VacuumBusy: database is locked ...".
  std::string to_string() const;

  // The variant's name with what it holds: Io(<inner debug>), Unknown("text"), VacuumBusy,
  // RestoreRollbackIncomplete { original: "...", rollback_failures: "..." }.
  std::string debug_string() const;

  friend bool operator==(const Error&, const Error&) = default;

 private:
  Error(Kind kind, ClipErrorCode code) : kind_(kind), code_(code) {}

  static Error make_wrapped(Kind kind, Inner inner);
  static Error make_text(Kind kind, std::string text);
  static Error make_fixed(Kind kind);

  Kind kind_;
  ClipErrorCode code_;
  std::optional<Inner> inner_;
  std::string text_;
  std::string rollback_failures_;
};

}  // namespace vantorel::foundation::errors
