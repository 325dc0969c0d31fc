#pragma once

// Failures of the shared-configuration package pipeline (credentials handed over as QR codes).
// Each kind wraps the error of one stage, kept as its display and debug texts; that error is
// also this error's cause. The core library's error wraps it as its Spack variant.
// A plain value; thread-safe to share read-only.

#include <string>
#include <utility>

#include "components/base/error/error_text.h"

namespace vantorel::foundation::errors {

struct SpackError {
  enum class Kind {
    Core,   // the package core
    QrSvg,  // the SVG QR renderer
    QrPng,  // the PNG QR renderer
  };
  Kind kind;
  std::string inner;        // the wrapped error's display text (also the cause)
  std::string inner_debug;  // its debug text

  template <base::error::WrappableError E>
  static SpackError wrap(Kind kind, const E& error) {
    return {kind, base::error::display_text(error), base::error::debug_text(error)};
  }

  // "Core: inner", "QrSvg: inner", "QrPng: inner".
  std::string to_string() const;
  // Core(inner debug), ...
  std::string debug_string() const;

  friend bool operator==(const SpackError&, const SpackError&) = default;
};

}  // namespace vantorel::foundation::errors
