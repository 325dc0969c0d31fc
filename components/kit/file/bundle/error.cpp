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

}  // namespace

std::string Error::EmptyField::to_string() const {
  return field == SummaryFiled::Id ? "id" : "descriptor";
}

std::string Error::EmptyField::debug_string() const {
  return field == SummaryFiled::Id ? "Id" : "Descriptor";
}

std::string PathError::debug_string() const {
  return fmt::format("PathError {{ kind: {}, path: {:?} }}", kInvalidKinds.name(kind),
                     path.string());
}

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
  if (kind_ == K::Persist) {
    return base::error::wrapped_text(
        name, "failed to persist temporary file: " + std::get<clip::IoError>(payload_).to_string());
  }
  return base::error::payload_text(name, payload_);
}

std::string Error::debug_string() const {
  return base::error::payload_debug(kKinds.name(kind_), payload_);
}

}  // namespace vantorel::kit::file::bundle
