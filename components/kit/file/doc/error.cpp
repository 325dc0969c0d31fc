#include "components/kit/file/doc/error.h"

#include "components/base/error/error_text.h"
#include "components/base/error/kind_table.h"

namespace vantorel::kit::file::doc {
namespace {

using C = foundation::errors::ClipErrorCode;

struct KindRow {
  Error::Kind kind;
  std::string_view name;
  C code;  // by the document rule; Pack and Bundle ask the rule of what they carry
  bool source;
};

using K = Error::Kind;
constexpr base::error::KindTable<K, K::InvalidSnapshot, KindRow> kKinds{{
    {K::Pack, "Pack", C::Internal, true},
    {K::Bundle, "Bundle", C::Internal, true},
    {K::Io, "Io", C::Internal, true},
    {K::Json, "Json", C::SerializationError, true},
    {K::InvalidDocBundle, "InvalidDocBundle", C::CorruptData, false},
    {K::MissingSnapshotSource, "MissingSnapshotSource", C::CorruptData, false},
    {K::InvalidSnapshot, "InvalidSnapshot", C::CorruptData, false},
}};

}  // namespace

std::string_view kind_name(Error::Kind kind) { return kKinds.name(kind); }

bool Error::has_source() const { return kKinds[kind_].source; }

const std::string& Error::text() const {
  static const std::string kNone;
  const auto* text = std::get_if<std::string>(&payload_);
  return text ? *text : kNone;
}

std::string Error::to_string() const {
  const std::string_view name = kKinds.name(kind_);
  return std::visit(
      [&](const auto& p) -> std::string {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, std::string>) {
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
        if constexpr (std::is_same_v<P, std::string>) {
          return base::error::quoted_debug(name, p);
        } else if constexpr (std::is_same_v<P, base::json::Error>) {
          return base::error::quoted_debug(name, p.to_string());
        } else if constexpr (std::is_same_v<P, clip::IoError>) {
          return base::error::wrapped_debug(name, p.debug());
        } else {
          return base::error::wrapped_debug(name, p.debug_string());
        }
      },
      payload_);
}

foundation::errors::ClipErrorCode doc_error_code(const Error& error) {
  if (const pack::Error* e = error.pack_error()) return pack::pack_error_code(*e);
  if (const bundle::Error* e = error.bundle_error()) return bundle::bundle_error_code(*e);
  return kKinds[error.kind()].code;
}

foundation::errors::Error to_kit_error(const Error& error) {
  return foundation::errors::Error::wrap<foundation::errors::ErrorKind::Doc>(error,
                                                                             doc_error_code(error));
}

}  // namespace vantorel::kit::file::doc
