#pragma once

// The one error of all pack code: writing and unpacking 7z packs and stream packs. Its text is
// the variant's name, a colon and what it carries ("Io: No such file or directory (os error 2)");
// variants that carry nothing read as their bare name. Plain value; thread-compatible.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "components/base/codec/sevenz.h"
#include "components/base/json/error.h"
#include "components/clip/error.h"
#include "components/foundation/errors/clip_error_code.h"

namespace vantorel::kit::file::pack {

class Error {
 public:
  enum class Kind : std::uint8_t {
    Aead,
    Json,
    SevenZ,
    Io,
    PasswordNotAvailable,
    EncryptedButNoPassword,
    DecryptFailed,
    CorruptArchive,
    VnPackCorrupt,
    VnPackKeyMaterialRequired,
    VnPackUnsupportedSelector,
    VnPackIdentityMismatch,
    SourceChangedDuringPack,
    StripPrefix,
  };

  struct Mismatch {
    std::string expected;
    std::string actual;
    // "package declares {expected}, but carries {actual}".
    std::string to_string() const;
  };

  // I/O, JSON and archive failures convert implicitly, so pack code passes them on unnamed.
  Error(clip::IoError io) : kind_(Kind::Io), payload_(std::move(io)) {}            // NOLINT
  Error(base::json::Error json) : kind_(Kind::Json), payload_(std::move(json)) {}  // NOLINT
  Error(base::sevenz::Error archive)                                               // NOLINT
      : kind_(Kind::SevenZ), payload_(std::move(archive)) {}

  static Error aead() { return Error(Kind::Aead, std::monostate{}); }
  static Error password_not_available() { return Error(Kind::PasswordNotAvailable, {}); }
  static Error encrypted_but_no_password() { return Error(Kind::EncryptedButNoPassword, {}); }
  static Error decrypt_failed(base::sevenz::Error e) {
    return Error(Kind::DecryptFailed, std::move(e));
  }
  static Error corrupt_archive(base::sevenz::Error e) {
    return Error(Kind::CorruptArchive, std::move(e));
  }
  static Error vnpack_corrupt(std::string text) {
    return Error(Kind::VnPackCorrupt, std::move(text));
  }
  static Error vnpack_key_material_required() { return Error(Kind::VnPackKeyMaterialRequired, {}); }
  static Error vnpack_unsupported_selector(std::string text) {
    return Error(Kind::VnPackUnsupportedSelector, std::move(text));
  }
  static Error vnpack_identity_mismatch(std::string expected, std::string actual) {
    return Error(Kind::VnPackIdentityMismatch, Mismatch{std::move(expected), std::move(actual)});
  }
  static Error source_changed_during_pack(std::string text) {
    return Error(Kind::SourceChangedDuringPack, std::move(text));
  }
  static Error strip_prefix(std::string text) { return Error(Kind::StripPrefix, std::move(text)); }

  Kind kind() const { return kind_; }
  // Json, SevenZ, Io and StripPrefix report what they carry as their cause; the others do not.
  bool has_cause() const;
  // The I/O error of Io, the archive error of SevenZ, DecryptFailed and CorruptArchive; nullptr
  // for other variants.
  const clip::IoError* io_error() const { return std::get_if<clip::IoError>(&payload_); }
  const base::sevenz::Error* archive_error() const {
    return std::get_if<base::sevenz::Error>(&payload_);
  }

  std::string to_string() const;
  std::string debug_string() const;

 private:
  using Payload = std::variant<std::monostate, clip::IoError, base::json::Error,
                               base::sevenz::Error, std::string, Mismatch>;
  Error(Kind kind, Payload payload) : kind_(kind), payload_(std::move(payload)) {}

  Kind kind_;
  Payload payload_;
};

std::string_view kind_name(Error::Kind kind);

// The code the user interface sees for a pack failure: Aead and DecryptFailed wrong_password;
// Json serialization_error; SevenZ, CorruptArchive, VnPackCorrupt and VnPackIdentityMismatch
// corrupt_data; PasswordNotAvailable and EncryptedButNoPassword encrypted_no_password; the rest
// internal.
foundation::errors::ClipErrorCode pack_error_code(const Error& error);

}  // namespace vantorel::kit::file::pack
