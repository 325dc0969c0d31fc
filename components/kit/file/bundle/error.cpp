#include "components/kit/file/bundle/error.h"

#include <fmt/format.h>

#include "components/base/error/error_text.h"
#include "components/base/error/kind_table.h"

namespace vantorel::kit::file::bundle {
namespace {

using C = foundation::errors::ClipErrorCode;

struct KindRow {
  Error::Kind kind;
  std::string_view name;
  bool source;
  C code;  // what the user interface sees
};

using K = Error::Kind;
constexpr base::error::KindTable<K, K::InvalidFileAsset, KindRow> kKinds{{
    {K::Persist, "Persist", true, C::Internal},
    {K::Clipboard, "Clipboard", true, C::Internal},
    {K::Json, "Json", true, C::SerializationError},
    {K::Io, "Io", true, C::Internal},
    {K::InvalidSummaryFiled, "InvalidSummaryFiled", false, C::CorruptData},
    {K::InvalidFile, "InvalidFile", false, C::CorruptData},
    {K::InvalidBundle, "InvalidBundle", false, C::CorruptData},
    {K::InvalidPath, "InvalidPath", true, C::Internal},
    {K::InvalidFileAsset, "InvalidFileAsset", false, C::CorruptData},
}};

constexpr base::error::KindTable<InvalidKind, InvalidKind::NoParent> kInvalidKinds{{
    {InvalidKind::NotAbsolute, "Not absolute path"},
    {InvalidKind::NotFileOrDir, "Not file or directory"},
    {InvalidKind::NotFile, "Not file"},
    {InvalidKind::NotDir, "Not directory"},
    {InvalidKind::NotExists, "Not exists"},
    {InvalidKind::NoFileName, "No file name"},
    {InvalidKind::NoParent, "No parent"},
}};

std::string_view summary_field_text(SummaryFiled field) {
  return field == SummaryFiled::Id ? "id" : "descriptor";
}

}  // namespace

std::string PathError::to_string() const {
  return fmt::format("{} - Path: {}", kInvalidKinds.name(kind), path.string());
}

bool Error::has_source() const { return kKinds[kind_].source; }

foundation::errors::ClipErrorCode bundle_error_code(const Error& error) {
  return kKinds[error.kind()].code;
}

foundation::errors::Error to_kit_error(const Error& error) {
  return foundation::errors::Error::wrap<foundation::errors::ErrorKind::Bundle>(
      error, bundle_error_code(error));
}

std::string Error::to_string() const {
  const std::string_view name = kKinds.name(kind_);
  return std::visit(
      [&](const auto& p) -> std::string {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, SummaryFiled>) {
          return base::error::wrapped_text(name, summary_field_text(p));
        } else if constexpr (std::is_same_v<P, std::string>) {
          return base::error::wrapped_text(name, p);
        } else if constexpr (std::is_same_v<P, std::filesystem::path>) {
          return base::error::wrapped_text(name, p.string());
        } else if constexpr (std::is_same_v<P, clip::IoError>) {
          return kind_ == K::Persist
                     ? base::error::wrapped_text(
                           name, "failed to persist temporary file: " + p.to_string())
                     : base::error::wrapped_text(name, p.to_string());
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
        if constexpr (std::is_same_v<P, SummaryFiled>) {
          return base::error::wrapped_debug(name, p == SummaryFiled::Id ? "Id" : "Descriptor");
        } else if constexpr (std::is_same_v<P, std::string>) {
          return base::error::quoted_debug(name, p);
        } else if constexpr (std::is_same_v<P, std::filesystem::path>) {
          return base::error::quoted_debug(name, p.string());
        } else if constexpr (std::is_same_v<P, PathError>) {
          return base::error::wrapped_debug(
              name, fmt::format("PathError {{ kind: {}, path: {:?} }}", kInvalidKinds.name(p.kind),
                                p.path.string()));
        } else if constexpr (std::is_same_v<P, base::json::Error>) {
          return base::error::quoted_debug(name, p.to_string());
        } else {
          return base::error::wrapped_debug(name, base::error::debug_text(p));
        }
      },
      payload_);
}

}  // namespace vantorel::kit::file::bundle
