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
#include "components/base/error/error_text.h"
#include "components/base/error/kind_table.h"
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
  Unknown,  // the last kind: the table below names it
};

enum class ErrorShape : std::uint8_t {
  Wraps,   // another error, kept whole and reported as the cause
  Text,    // a text of the code that met the failure
  Empty,   // nothing; the display text is the name
  Report,  // the database sync report's fields
};

struct ErrorKindInfo {
  ErrorKind kind;
  std::string_view name;
  ErrorShape shape;
};

namespace detail {

using K = ErrorKind;

inline constexpr base::error::KindTable<K, K::Unknown, ErrorKindInfo> kErrorKinds{{
    {K::App, "App", ErrorShape::Wraps},
    {K::Beep, "Beep", ErrorShape::Wraps},
    {K::Bonjour, "Bonjour", ErrorShape::Wraps},
    {K::Clipboard, "Clipboard", ErrorShape::Wraps},
    {K::ClipboardError, "ClipboardError", ErrorShape::Wraps},
    {K::Cloud, "Cloud", ErrorShape::Wraps},
    {K::CloudStorage, "CloudStorage", ErrorShape::Wraps},
    {K::CloudSync, "CloudSync", ErrorShape::Wraps},
    {K::DatabaseSyncReport, "DatabaseSyncReport", ErrorShape::Report},
    {K::DivoDav, "DivoDav", ErrorShape::Wraps},
    {K::Path, "Path", ErrorShape::Wraps},
    {K::UrlParse, "UrlParse", ErrorShape::Text},
    {K::FromStr, "FromStr", ErrorShape::Text},
    {K::Join, "Join", ErrorShape::Text},
    {K::RwLock, "RwLock", ErrorShape::Text},
    {K::Mutex, "Mutex", ErrorShape::Text},
    {K::Json, "Json", ErrorShape::Wraps},
    {K::Shortcuts, "Shortcuts", ErrorShape::Wraps},
    {K::GlobalShortcut, "GlobalShortcut", ErrorShape::Wraps},
    {K::Framework, "Framework", ErrorShape::Wraps},
    {K::Io, "Io", ErrorShape::Wraps},
    {K::DataRoot, "DataRoot", ErrorShape::Text},
    {K::NoIpService, "NoIpService", ErrorShape::Empty},
    {K::NoInstance, "NoInstance", ErrorShape::Empty},
    {K::Thumbnail, "Thumbnail", ErrorShape::Wraps},
    {K::WindowNotFound, "WindowNotFound", ErrorShape::Empty},
    {K::QuickInput, "QuickInput", ErrorShape::Wraps},
    {K::QuickInputCode, "QuickInputCode", ErrorShape::Wraps},
    {K::KeyboardInput, "KeyboardInput", ErrorShape::Wraps},
    {K::Workspace, "Workspace", ErrorShape::Text},
    {K::MonitorNotFound, "MonitorNotFound", ErrorShape::Empty},
    {K::Notify, "Notify", ErrorShape::Wraps},
    {K::FloatWindow, "FloatWindow", ErrorShape::Wraps},
    {K::Panel, "Panel", ErrorShape::Wraps},
    {K::Startup, "Startup", ErrorShape::Wraps},
    {K::Pause, "Pause", ErrorShape::Wraps},
    {K::Plugin, "Plugin", ErrorShape::Text},
    {K::Mcp, "Mcp", ErrorShape::Wraps},
    {K::Prefs, "Prefs", ErrorShape::Text},
    {K::Provider, "Provider", ErrorShape::Text},
    {K::Unknown, "Unknown", ErrorShape::Text},
}};

}  // namespace detail

inline constexpr std::size_t kErrorKindCount = detail::kErrorKinds.size();
static_assert(kErrorKindCount == 41);

constexpr const ErrorKindInfo& error_kind_info(ErrorKind kind) { return detail::kErrorKinds[kind]; }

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
  template <Kind K, base::error::WrappableError E>
  static Error wrap(const E& error) requires(error_kind_info(K).shape == ErrorShape::Wraps) {
    return Error(K, Inner{base::error::display_text(error), base::error::debug_text(error)});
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
