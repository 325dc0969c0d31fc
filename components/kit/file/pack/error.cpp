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
    case K::VnPackIdentityMismatch: {
      const auto& m = std::get<Mismatch>(payload_);
      return fmt::format("{}: package declares {}, but carries {}", name, m.expected, m.actual);
    }
    default:
      break;
  }
  return std::visit(
      [&](const auto& p) -> std::string {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, std::monostate> || std::is_same_v<P, Mismatch>) {
          return std::string(name);
        } else if constexpr (std::is_same_v<P, std::string>) {
          return base::error::wrapped_text(name, p);
        } else {
          return base::error::wrapped_text(name, p.to_string());
        }
      },
      payload_);
}

std::string Error::debug_string() const {
  const std::string_view name = kKinds.name(kind_);
  return std::visit(
      [&](const auto& p) -> std::string {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, std::monostate>) {
          return kind_ == K::Aead ? base::error::wrapped_debug(name, "Error") : std::string(name);
        } else if constexpr (std::is_same_v<P, Mismatch>) {
          return fmt::format("{} {{ expected: {:?}, actual: {:?} }}", name, p.expected, p.actual);
        } else if constexpr (std::is_same_v<P, std::string>) {
          return base::error::quoted_debug(name, p);
        } else if constexpr (std::is_same_v<P, base::json::Error>) {
          return base::error::quoted_debug(name, p.to_string());
        } else {
          return base::error::wrapped_debug(name, base::error::debug_text(p));
        }
      },
      payload_);
}

}  // namespace vantorel::kit::file::pack
