#pragma once

// The application's error: what every command, the start-up, the windows, the shortcuts and
// the deep links report. Each module or library the application calls has a variant that wraps
// its error whole (display and debug text, reported as the cause); a few variants carry a text
// of the code that met the failure, some carry nothing, and one is a database sync report. A
// failed command reaches the front end as the JSON string of the display text, nothing more.
//
// Beside it live the two small errors of the quick-input window placement and the quick-input
// code window. All are plain values; safe to copy and move between threads.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include <nlohmann/json.hpp>

#include "app/catalogue/error.h"
#include "components/base/text/display.h"
#include "components/foundation/errors/clip_error_code.h"

namespace vantorel::base {
struct FileError;
}  // namespace vantorel::base

namespace vantorel::foundation::errors {
class Error;
}  // namespace vantorel::foundation::errors

namespace vantorel::platform {
struct AutostartError;
struct EmitError;
struct NotificationError;
struct ShortcutError;
struct TrayError;
struct WindowError;
}  // namespace vantorel::platform

namespace vantorel::app {

// Placing the quick-input window: no front-most application, or no monitor to place it on.
struct QuickInputError {
  enum class Kind { AppNotFound, MonitorNotFound };
  Kind kind;

  // "AppNotFound" or "MonitorNotFound" (the debug text is the same).
  std::string to_string() const;
  std::string debug_string() const { return to_string(); }
  friend bool operator==(const QuickInputError&, const QuickInputError&) = default;
};

// The quick-input code window was given a clip it cannot show.
struct QuickInputCodeError {
  enum class Kind { InvalidClip };
  Kind kind = Kind::InvalidClip;

  // "InvalidClipContent"; the debug text is "InvalidClip".
  std::string to_string() const { return "InvalidClipContent"; }
  std::string debug_string() const { return "InvalidClip"; }
  friend bool operator==(const QuickInputCodeError&, const QuickInputCodeError&) = default;
};

// The variants, in their fixed order.
enum class ErrorKind : std::uint8_t {
  App,
  Beep,
  Bonjour,
  Clipboard,
  ClipboardError,
  Cloud,
  CloudStorage,
  CloudSync,
  DatabaseSyncReport,
  DivoDav,
  Path,
  UrlParse,
  FromStr,
  Join,
  RwLock,
  Mutex,
  Json,
  Shortcuts,
  GlobalShortcut,
  Framework,
  Io,
  DataRoot,
  NoIpService,
  NoInstance,
  Thumbnail,
  WindowNotFound,
  QuickInput,
  QuickInputCode,
  KeyboardInput,
  Workspace,
  MonitorNotFound,
  Notify,
  FloatWindow,
  Panel,
  Startup,
  Pause,
  Plugin,
  Mcp,
  Prefs,
  Provider,
  Unknown,
};

inline constexpr std::size_t kErrorKindCount = 41;

enum class ErrorShape : std::uint8_t {
  Wraps,   // another error, kept whole and reported as the cause
  Text,    // a text of the code that met the failure
  Empty,   // nothing; the display text is the name
  Report,  // the database sync report's fields
};

struct ErrorKindInfo {
  std::string_view name;
  ErrorShape shape;
};

constexpr ErrorKindInfo error_kind_info(ErrorKind kind) {
  constexpr std::array<ErrorKindInfo, kErrorKindCount> table = {{
      {"App", ErrorShape::Wraps},
      {"Beep", ErrorShape::Wraps},
      {"Bonjour", ErrorShape::Wraps},
      {"Clipboard", ErrorShape::Wraps},
      {"ClipboardError", ErrorShape::Wraps},
      {"Cloud", ErrorShape::Wraps},
      {"CloudStorage", ErrorShape::Wraps},
      {"CloudSync", ErrorShape::Wraps},
      {"DatabaseSyncReport", ErrorShape::Report},
      {"DivoDav", ErrorShape::Wraps},
      {"Path", ErrorShape::Wraps},
      {"UrlParse", ErrorShape::Text},
      {"FromStr", ErrorShape::Text},
      {"Join", ErrorShape::Text},
      {"RwLock", ErrorShape::Text},
      {"Mutex", ErrorShape::Text},
      {"Json", ErrorShape::Wraps},
      {"Shortcuts", ErrorShape::Wraps},
      {"GlobalShortcut", ErrorShape::Wraps},
      {"Framework", ErrorShape::Wraps},
      {"Io", ErrorShape::Wraps},
      {"DataRoot", ErrorShape::Text},
      {"NoIpService", ErrorShape::Empty},
      {"NoInstance", ErrorShape::Empty},
      {"Thumbnail", ErrorShape::Wraps},
      {"WindowNotFound", ErrorShape::Empty},
      {"QuickInput", ErrorShape::Wraps},
      {"QuickInputCode", ErrorShape::Wraps},
      {"KeyboardInput", ErrorShape::Wraps},
      {"Workspace", ErrorShape::Text},
      {"MonitorNotFound", ErrorShape::Empty},
      {"Notify", ErrorShape::Wraps},
      {"FloatWindow", ErrorShape::Wraps},
      {"Panel", ErrorShape::Wraps},
      {"Startup", ErrorShape::Wraps},
      {"Pause", ErrorShape::Wraps},
      {"Plugin", ErrorShape::Text},
      {"Mcp", ErrorShape::Wraps},
      {"Prefs", ErrorShape::Text},
      {"Provider", ErrorShape::Text},
      {"Unknown", ErrorShape::Text},
  }};
  return table[static_cast<std::size_t>(kind)];
}

class Error {
 public:
  using Kind = ErrorKind;

  // What a wrapping variant keeps of the error it wraps.
  struct Inner {
    std::string text;   // display text
    std::string debug;  // debug text
    friend bool operator==(const Inner&, const Inner&) = default;
  };

  struct DatabaseSyncReport {
    std::string database;
    std::string stage;  // the sync stage's name
    std::string code;
    foundation::errors::ErrorAction action = foundation::errors::ErrorAction::None;
    friend bool operator==(const DatabaseSyncReport&, const DatabaseSyncReport&) = default;
  };

  // Wraps the error of the module or library of variant K (a module converts its own error
  // upward through this, keeping it whole).
  template <Kind K, class E>
  static Error wrap(const E& error) requires(error_kind_info(K).shape == ErrorShape::Wraps) {
    return Error(K, Inner{base::text::display_text(error), base::text::debug_text(error)});
  }
  // A variant that carries a text.
  template <Kind K>
  static Error with_text(std::string text) requires(error_kind_info(K).shape == ErrorShape::Text) {
    Error e(K);
    e.text_ = std::move(text);
    return e;
  }
  // A variant without content.
  template <Kind K>
  static Error empty() requires(error_kind_info(K).shape == ErrorShape::Empty) {
    return Error(K);
  }
  static Error database_sync_report(DatabaseSyncReport report);

  // Conversions of the errors the application layer meets directly.
  explicit Error(const catalogue::Error& error);             // App
  explicit Error(const foundation::errors::Error& error);    // DivoDav
  explicit Error(const QuickInputError& error);              // QuickInput
  explicit Error(const QuickInputCodeError& error);          // QuickInputCode
  explicit Error(const platform::ShortcutError& error);      // GlobalShortcut
  explicit Error(const platform::WindowError& error);        // Framework
  explicit Error(const platform::TrayError& error);          // Framework
  explicit Error(const platform::EmitError& error);          // Framework
  explicit Error(const platform::NotificationError& error);  // Notify
  explicit Error(const platform::AutostartError& error);     // Startup
  explicit Error(const std::error_code& error);              // Io
  explicit Error(const base::FileError& error);              // Io
  explicit Error(const nlohmann::json::exception& error);    // Json

  Kind kind() const { return kind_; }
  std::string_view name() const { return error_kind_info(kind_).name; }
  // The wrapped error, reported as the cause by every wrapping variant; nullptr otherwise.
  const Inner* source() const { return inner_ ? &*inner_ : nullptr; }
  // The carried text of a text variant; empty otherwise.
  const std::string& text() const { return text_; }
  const DatabaseSyncReport* report() const { return report_ ? &*report_ : nullptr; }

  // "Io: <inner>", "Mutex: <text>", "NoInstance", or for the report
  // "DatabaseSyncReport: database=<d> stage=<s> code=<c> action=<a>".
  std::string to_string() const;
  // The variant name with what it holds: Io(<inner debug>), Mutex("text"), NoInstance,
  // DatabaseSyncReport { database: "d", stage: S, code: "c", action: A }.
  std::string debug_string() const;
  // How a failed command answers the front end: the display text as a JSON string.
  nlohmann::ordered_json to_ipc_error() const;

  friend bool operator==(const Error&, const Error&) = default;

 private:
  explicit Error(Kind kind) : kind_(kind) {}
  Error(Kind kind, Inner inner) : kind_(kind), inner_(std::move(inner)) {}

  Kind kind_;
  std::optional<Inner> inner_;
  std::string text_;
  std::optional<DatabaseSyncReport> report_;
};

}  // namespace vantorel::app
