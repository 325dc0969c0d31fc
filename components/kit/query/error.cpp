#include "components/kit/query/error.h"

#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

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

// The text of an error: the bare kind name when it carries nothing, else its payload written by
// the function for the payload's type (a text, a search error, a failed recovery).
template <class Payload, class OnText, class OnSearch, class OnRecovery>
std::string render(std::string_view name, const Payload& payload, OnText on_text,
                   OnSearch on_search, OnRecovery on_recovery) {
  return std::visit(
      [&](const auto& p) -> std::string {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, std::monostate>) {
          return std::string(name);
        } else if constexpr (std::is_same_v<P, std::string>) {
          return on_text(p);
        } else if constexpr (std::is_same_v<P, SearchError>) {
          return on_search(p);
        } else {
          return on_recovery(p);
        }
      },
      payload);
}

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
  return render(
      name, payload_,
      [&](const std::string& text) { return base::error::wrapped_text(name, text); },
      [&](const SearchError& e) { return base::error::wrapped_text(name, e.to_string()); },
      [](const auto& r) {
        return "Index recovery failed; original=" + r.original->to_string() +
               "; cleanup=" + r.cleanup;
      });
}

std::string Error::debug_string() const {
  const std::string_view name = kKinds.name(kind_);
  return render(
      name, payload_, [&](const std::string& text) { return base::error::quoted_debug(name, text); },
      [&](const SearchError& e) { return base::error::wrapped_debug(name, e.debug_string()); },
      [&](const auto& r) {
        return std::string(name) + " { original: " + r.original->debug_string() +
               ", cleanup: " + base::text::debug_quote(r.cleanup) + " }";
      });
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
