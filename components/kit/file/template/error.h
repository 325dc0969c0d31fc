#pragma once

// The error of the template module. Every file and JSON failure is reported as Other, whose
// text names the failing step; Pack comes from packing and unpacking template bundles; the
// variants between them name failures of checking a template and filling in its variables. Its
// text is the variant's own sentence ("Template error: <text>" for Other). A plain value;
// thread-compatible.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "components/foundation/errors/error.h"
#include "components/kit/file/pack/error.h"

namespace vantorel::kit::file::template_ {

class TemplateError {
 public:
  enum class Kind : std::uint8_t {
    Pack,
    EmptyTemplate,
    ContentTooLong,
    DuplicateVariable,
    InvalidVariableName,
    InvalidVariableSource,
    InvalidValidationRule,
    MissingRequiredVariable,
    ValidationFailed,
    RenderError,
    ResolveError,
    BuiltinFunctionError,
    PluginError,
    ClipDataExtractError,
    Other,
  };

  // The two counts of ContentTooLong.
  struct Lengths {
    std::uint64_t length = 0;
    std::uint64_t max = 0;
  };
  // The two texts of the variants that name what failed (a variable, a function, a plugin, a
  // field) and say why.
  struct Failure {
    std::string subject;
    std::string message;
  };

  TemplateError(pack::Error e) : kind_(Kind::Pack), payload_(std::move(e)) {}  // NOLINT

  static TemplateError other(std::string text) { return {Kind::Other, std::move(text)}; }
  static TemplateError empty_template() { return {Kind::EmptyTemplate, std::monostate{}}; }
  static TemplateError content_too_long(std::uint64_t length, std::uint64_t max) {
    return {Kind::ContentTooLong, Lengths{length, max}};
  }
  // DuplicateVariable to MissingRequiredVariable and RenderError: one text.
  static TemplateError with_text(Kind kind, std::string text) { return {kind, std::move(text)}; }
  // ValidationFailed, ResolveError, BuiltinFunctionError, PluginError, ClipDataExtractError.
  static TemplateError with_failure(Kind kind, std::string subject, std::string message) {
    return {kind, Failure{std::move(subject), std::move(message)}};
  }

  Kind kind() const { return kind_; }
  // The carried text of the one-text variants and Other; empty for the others.
  const std::string& text() const;
  const pack::Error* pack_error() const { return std::get_if<pack::Error>(&payload_); }
  // Only Pack reports a cause.
  bool has_source() const { return kind_ == Kind::Pack; }

  std::string to_string() const;
  std::string debug_string() const;

 private:
  using Payload = std::variant<std::monostate, pack::Error, std::string, Lengths, Failure>;
  TemplateError(Kind kind, Payload payload) : kind_(kind), payload_(std::move(payload)) {}

  Kind kind_;
  Payload payload_;
};

// The code the user interface sees for a template failure (the template rule): Pack by the pack
// rule; the checking variants (EmptyTemplate to ValidationFailed, and ClipDataExtractError)
// invalid_input; RenderError, ResolveError, BuiltinFunctionError, PluginError and Other internal.
foundation::errors::ClipErrorCode template_error_code(const TemplateError& error);

// The core library's error for a template failure: its Template variant
// ("Template: <this error's text>").
foundation::errors::Error to_kit_error(const TemplateError& error);

}  // namespace vantorel::kit::file::template_
