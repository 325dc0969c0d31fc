#include "components/kit/file/pack/error.h"

#include <fmt/format.h>

#include "components/base/error/error_text.h"
#include "components/base/error/kind_table.h"

namespace vantorel::kit::file::pack {
namespace {

using C = foundation::errors::ClipErrorCode;

struct KindRow {
  Error::Kind kind;
  std::string_view name;
  bool cause;
  C code;  // what the user interface sees
};

using K = Error::Kind;
constexpr base::error::KindTable<K, K::StripPrefix, KindRow> kKinds{{
    {K::Aead, "Aead", false, C::WrongPassword},
    {K::Json, "Json", true, C::SerializationError},
    {K::SevenZ, "SevenZ", true, C::CorruptData},
    {K::Io, "Io", true, C::Internal},
    {K::PasswordNotAvailable, "PasswordNotAvailable", false, C::EncryptedNoPassword},
    {K::EncryptedButNoPassword, "EncryptedButNoPassword", false, C::EncryptedNoPassword},
    {K::DecryptFailed, "DecryptFailed", false, C::WrongPassword},
    {K::CorruptArchive, "CorruptArchive", false, C::CorruptData},
    {K::VnPackCorrupt, "VnPackCorrupt", false, C::CorruptData},
    {K::VnPackKeyMaterialRequired, "VnPackKeyMaterialRequired", false, C::Internal},
    {K::VnPackUnsupportedSelector, "VnPackUnsupportedSelector", false, C::Internal},
    {K::VnPackIdentityMismatch, "VnPackIdentityMismatch", false, C::CorruptData},
    {K::SourceChangedDuringPack, "SourceChangedDuringPack", false, C::Internal},
    {K::StripPrefix, "StripPrefix", true, C::Internal},
}};

// The authenticated cipher reports a failure without saying more.
constexpr std::string_view kAeadText = "authentication failed";
constexpr std::string_view kKeyMaterialText =
    "encrypted vn-pack data must be unpacked through a clip_id-aware path";

}  // namespace

std::string_view kind_name(Error::Kind kind) { return kKinds.name(kind); }

std::string Error::Mismatch::to_string() const {
  return fmt::format("package declares {}, but carries {}", expected, actual);
}

bool Error::has_cause() const { return kKinds[kind_].cause; }

foundation::errors::ClipErrorCode pack_error_code(const Error& error) {
  return kKinds[error.kind()].code;
}

std::string Error::to_string() const {
  const std::string_view name = kKinds.name(kind_);
  switch (kind_) {
    case K::Aead:
      return base::error::wrapped_text(name, kAeadText);
    case K::VnPackKeyMaterialRequired:
      return base::error::wrapped_text(name, kKeyMaterialText);
    default:
      break;
  }
  return base::error::payload_text(name, payload_);
}

std::string Error::debug_string() const {
  const std::string_view name = kKinds.name(kind_);
  if (kind_ == K::Aead) return base::error::wrapped_debug(name, "Error");
  if (const auto* m = std::get_if<Mismatch>(&payload_)) {
    return fmt::format("{} {{ expected: {:?}, actual: {:?} }}", name, m->expected, m->actual);
  }
  return base::error::payload_debug(name, payload_);
}

}  // namespace vantorel::kit::file::pack
