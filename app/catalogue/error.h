#pragma once

// The error of the application catalogue (the applications seen as clip sources, with their
// icons). A plain value; safe to copy and move between threads.

#include <optional>
#include <string>

#include "components/base/error/error_text.h"

namespace vantorel::app::catalogue {

class Error {
 public:
  enum class Kind {
    Clipboard,     // a clip model error
    RwLock,        // a lock broken by a failed holder; carries a text
    AppNotFound,   // carries the application asked for
    Io,            // an operating-system I/O error
    Json,          // the JSON reader or writer failed
    FileNotFound,  // no content
    NotSupported,  // no content (the last kind)
  };

  // What a wrapping variant keeps of the error it wraps.
  struct Inner {
    std::string text;
    std::string debug;
    friend bool operator==(const Inner&, const Inner&) = default;
  };

  // Wraps an error of the clip model (Clipboard), the operating system (Io) or the JSON
  // reader (Json).
  template <Kind K, base::error::WrappableError E>
  static Error wrap(const E& error) requires(K == Kind::Clipboard || K == Kind::Io ||
                                             K == Kind::Json) {
    return Error(K, Inner{base::error::display_text(error), base::error::debug_text(error)}, {});
  }
  static Error rw_lock(std::string text) {
    return Error(Kind::RwLock, std::nullopt, std::move(text));
  }
  static Error app_not_found(std::string app) {
    return Error(Kind::AppNotFound, std::nullopt, std::move(app));
  }
  static Error file_not_found() { return Error(Kind::FileNotFound, std::nullopt, {}); }
  static Error not_supported() { return Error(Kind::NotSupported, std::nullopt, {}); }

  Kind kind() const { return kind_; }
  // The wrapped error, the cause of Clipboard, Io and Json; nullptr for the others.
  const Inner* source() const { return inner_ ? &*inner_ : nullptr; }
  const std::string& text() const { return text_; }

  // "Clipboard: <inner>", "RwLock: <text>", "App not found: <text>", "Io: <inner>",
  // "nlohmann::json: <inner>", "File not found", "Not supported".
  std::string to_string() const;
  // The variant name with what it holds: AppNotFound("x"), Io(<inner debug>), FileNotFound.
  std::string debug_string() const;

  friend bool operator==(const Error&, const Error&) = default;

 private:
  Error(Kind kind, std::optional<Inner> inner, std::string text)
      : kind_(kind), inner_(std::move(inner)), text_(std::move(text)) {}

  Kind kind_;
  std::optional<Inner> inner_;
  std::string text_;
};

}  // namespace vantorel::app::catalogue
