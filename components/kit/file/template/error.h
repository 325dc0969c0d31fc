#pragma once

// The error of the template module. Every file and JSON failure is reported as Other, whose
// text names the failing step; the checking and filling-in variants and the pack variant arrive
// with the code that raises them. A plain value; thread-compatible.

#include <cstdint>
#include <string>

#include "components/foundation/errors/error.h"

namespace vantorel::kit::file::template_ {

class TemplateError {
 public:
  enum class Kind : std::uint8_t { Other };  // Other is the last kind

  static TemplateError other(std::string text) { return TemplateError(std::move(text)); }

  Kind kind() const { return Kind::Other; }
  const std::string& text() const { return text_; }
  bool has_source() const { return false; }

  // "Template error: <text>".
  std::string to_string() const { return "Template error: " + text_; }
  // "Other(\"<text>\")".
  std::string debug_string() const;

  friend bool operator==(const TemplateError&, const TemplateError&) = default;

 private:
  explicit TemplateError(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

// The code the user interface sees for a template failure (the template rule): Other gives
// internal.
foundation::errors::ClipErrorCode template_error_code(const TemplateError& error);

// The core library's error for a template failure: its Template variant
// ("Template: <this error's text>").
foundation::errors::Error to_kit_error(const TemplateError& error);

}  // namespace vantorel::kit::file::template_
