#include "components/kit/file/template/error.h"

#include <fmt/format.h>

#include "components/base/error/error_text.h"
#include "components/base/error/kind_table.h"

namespace vantorel::kit::file::template_ {
namespace {

// `text` is the display sentence: "{0}" stands for a one-text payload or the pack error, "{0}"
// and "{1}" for the two values of a two-part payload. `first` and `second` name the two parts in
// the debug text.
struct KindRow {
  TemplateError::Kind kind;
  std::string_view name;
  std::string_view text;
  std::string_view first = {};
  std::string_view second = {};
};

using K = TemplateError::Kind;
constexpr base::error::KindTable<K, K::Other, KindRow> kKinds{{
    {K::Pack, "Pack", "Pack: {0}"},
    {K::EmptyTemplate, "EmptyTemplate", "Template content cannot be empty"},
    {K::ContentTooLong, "ContentTooLong", "Template content too long: {0} chars (max {1})",
     "length", "max"},
    {K::DuplicateVariable, "DuplicateVariable", "Duplicate variable name: {0}"},
    {K::InvalidVariableName, "InvalidVariableName", "Invalid variable name: {0}"},
    {K::InvalidVariableSource, "InvalidVariableSource", "Invalid variable source: {0}"},
    {K::InvalidValidationRule, "InvalidValidationRule", "Invalid validation rule: {0}"},
    {K::MissingRequiredVariable, "MissingRequiredVariable", "Missing required variable: {0}"},
    {K::ValidationFailed, "ValidationFailed", "Variable {0} validation failed: {1}", "variable",
     "message"},
    {K::RenderError, "RenderError", "Render failed: {0}"},
    {K::ResolveError, "ResolveError", "Failed to resolve variable {0}: {1}", "variable", "message"},
    {K::BuiltinFunctionError, "BuiltinFunctionError", "Builtin function {0} failed: {1}",
     "function", "message"},
    {K::PluginError, "PluginError", "Plugin {0} failed: {1}", "plugin_id", "message"},
    {K::ClipDataExtractError, "ClipDataExtractError", "Failed to extract clipboard field {0}: {1}",
     "field", "message"},
    {K::Other, "Other", "Template error: {0}"},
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

}  // namespace vantorel::kit::file::template_
