#include "components/kit/file/template/error.h"

#include <fmt/format.h>

#include "components/base/error/error_text.h"
#include "components/base/error/kind_table.h"

namespace vantorel::kit::file::template_ {
namespace {

// `text` is the display sentence: "{0}" stands for a one-text payload or the pack error, "{0}"
// and "{1}" for the two values of a two-part payload. `first` and `second` name the two parts in
// the debug text.
using C = foundation::errors::ClipErrorCode;

struct KindRow {
  TemplateError::Kind kind;
  std::string_view name;
  C code;  // by the template rule; Pack asks the pack rule
  std::string_view text;
  std::string_view first = {};
  std::string_view second = {};
};

using K = TemplateError::Kind;
constexpr base::error::KindTable<K, K::Other, KindRow> kKinds{{
    {K::Pack, "Pack", C::Internal, "Pack: {0}"},
    {K::EmptyTemplate, "EmptyTemplate", C::InvalidInput, "Template content cannot be empty"},
    {K::ContentTooLong, "ContentTooLong", C::InvalidInput,
     "Template content too long: {0} chars (max {1})", "length", "max"},
    {K::DuplicateVariable, "DuplicateVariable", C::InvalidInput, "Duplicate variable name: {0}"},
    {K::InvalidVariableName, "InvalidVariableName", C::InvalidInput, "Invalid variable name: {0}"},
    {K::InvalidVariableSource, "InvalidVariableSource", C::InvalidInput,
     "Invalid variable source: {0}"},
    {K::InvalidValidationRule, "InvalidValidationRule", C::InvalidInput,
     "Invalid validation rule: {0}"},
    {K::MissingRequiredVariable, "MissingRequiredVariable", C::InvalidInput,
     "Missing required variable: {0}"},
    {K::ValidationFailed, "ValidationFailed", C::InvalidInput,
     "Variable {0} validation failed: {1}", "variable", "message"},
    {K::RenderError, "RenderError", C::Internal, "Render failed: {0}"},
    {K::ResolveError, "ResolveError", C::Internal, "Failed to resolve variable {0}: {1}",
     "variable", "message"},
    {K::BuiltinFunctionError, "BuiltinFunctionError", C::Internal,
     "Builtin function {0} failed: {1}", "function", "message"},
    {K::PluginError, "PluginError", C::Internal, "Plugin {0} failed: {1}", "plugin_id", "message"},
    {K::ClipDataExtractError, "ClipDataExtractError", C::InvalidInput,
     "Failed to extract clipboard field {0}: {1}", "field", "message"},
    {K::Other, "Other", C::Internal, "Template error: {0}"},
}};

}  // namespace

const std::string& TemplateError::text() const {
  static const std::string kNone;
  const auto* text = std::get_if<std::string>(&payload_);
  return text ? *text : kNone;
}

std::string TemplateError::to_string() const {
  const KindRow& row = kKinds[kind_];
  return std::visit(
      [&](const auto& p) -> std::string {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, std::monostate>) {
          return std::string(row.text);
        } else if constexpr (std::is_same_v<P, std::string>) {
          return fmt::format(fmt::runtime(row.text), p);
        } else if constexpr (std::is_same_v<P, pack::Error>) {
          return fmt::format(fmt::runtime(row.text), p.to_string());
        } else if constexpr (std::is_same_v<P, Lengths>) {
          return fmt::format(fmt::runtime(row.text), p.length, p.max);
        } else {
          return fmt::format(fmt::runtime(row.text), p.subject, p.message);
        }
      },
      payload_);
}

std::string TemplateError::debug_string() const {
  const KindRow& row = kKinds[kind_];
  return std::visit(
      [&](const auto& p) -> std::string {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, std::monostate>) {
          return std::string(row.name);
        } else if constexpr (std::is_same_v<P, std::string>) {
          return base::error::quoted_debug(row.name, p);
        } else if constexpr (std::is_same_v<P, pack::Error>) {
          return base::error::wrapped_debug(row.name, p.debug_string());
        } else if constexpr (std::is_same_v<P, Lengths>) {
          return fmt::format("{} {{ {}: {}, {}: {} }}", row.name, row.first, p.length, row.second,
                             p.max);
        } else {
          return fmt::format("{} {{ {}: {:?}, {}: {:?} }}", row.name, row.first, p.subject,
                             row.second, p.message);
        }
      },
      payload_);
}

foundation::errors::ClipErrorCode template_error_code(const TemplateError& error) {
  if (const pack::Error* e = error.pack_error()) return pack::pack_error_code(*e);
  return kKinds[error.kind()].code;
}

foundation::errors::Error to_kit_error(const TemplateError& error) {
  return foundation::errors::Error::wrap<foundation::errors::ErrorKind::Template>(
      error, template_error_code(error));
}

}  // namespace vantorel::kit::file::template_
