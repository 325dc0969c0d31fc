#include "components/kit/query/error.h"

#include "components/base/error/error_text.h"
#include "components/base/error/kind_table.h"
#include "components/base/text/display.h"

namespace vantorel::kit::query {
namespace {

using C = foundation::errors::ClipErrorCode;

struct KindRow {
  Error::Kind kind;
  std::string_view name;
  C code;
};

using K = Error::Kind;
constexpr base::error::KindTable<K, K::Unsupported, KindRow> kKinds{{
    {K::Engine, "Engine", C::Internal},
    {K::Search, "Search", C::Internal},
    {K::Json, "Json", C::SerializationError},
    {K::Io, "Io", C::Internal},
    {K::IndexRecoveryFailed, "IndexRecoveryFailed", C::Internal},
    {K::NoPreview, "NoPreview", C::Internal},
    {K::NoData, "NoData", C::Internal},
    {K::NoFilename, "NoFilename", C::Internal},
    {K::Unsupported, "Unsupported", C::NotSupported},
}};

}  // namespace

std::string_view kind_name(Error::Kind kind) { return kKinds.name(kind); }

Error Error::index_recovery_failed(Error original, std::string cleanup) {
  return Error(Kind::IndexRecoveryFailed,
               Recovery{std::make_shared<const Error>(std::move(original)), std::move(cleanup)});
}

const std::string& Error::text() const {
  static const std::string kNone;
  if (const auto* text = std::get_if<std::string>(&payload_)) return *text;
  if (const auto* recovery = std::get_if<Recovery>(&payload_)) return recovery->cleanup;
  return kNone;
}

const Error* Error::original() const {
  const auto* recovery = std::get_if<Recovery>(&payload_);
  return recovery ? recovery->original.get() : nullptr;
}

std::string Error::to_string() const {
  const std::string_view name = kKinds.name(kind_);
  return std::visit(
      [&](const auto& p) -> std::string {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, std::monostate>) {
          return std::string(name);
        } else if constexpr (std::is_same_v<P, std::string>) {
          return base::error::wrapped_text(name, p);
        } else if constexpr (std::is_same_v<P, SearchError>) {
          return base::error::wrapped_text(name, p.to_string());
        } else {
          return "Index recovery failed; original=" + p.original->to_string() +
                 "; cleanup=" + p.cleanup;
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
          return std::string(name);
        } else if constexpr (std::is_same_v<P, std::string>) {
          return base::error::quoted_debug(name, p);
        } else if constexpr (std::is_same_v<P, SearchError>) {
          return base::error::wrapped_debug(name, p.debug_string());
        } else {
          return std::string(name) + " { original: " + p.original->debug_string() +
                 ", cleanup: " + base::text::debug_quote(p.cleanup) + " }";
        }
      },
      payload_);
}

foundation::errors::ClipErrorCode query_error_code(const Error& error) {
  return kKinds[error.kind()].code;
}

foundation::errors::Error to_kit_error(const Error& error) {
  if (error.kind() == Error::Kind::Unsupported) {
    return foundation::errors::Error::unsupported(error.text());
  }
  return foundation::errors::Error::wrap<foundation::errors::ErrorKind::Query>(
      error, query_error_code(error));
}

}  // namespace vantorel::kit::query
