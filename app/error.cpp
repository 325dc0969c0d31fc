#include "app/error.h"

#include <fmt/format.h>

#include "components/base/fs/atomic_file.h"
#include "components/foundation/errors/error.h"
#include "components/platform/autostart.h"
#include "components/platform/event_emitter.h"
#include "components/platform/global_shortcuts.h"
#include "components/platform/notifications.h"
#include "components/platform/tray.h"
#include "components/platform/windows.h"

namespace vantorel::app {

namespace {

constexpr base::error::KindTable<QuickInputError::Kind, QuickInputError::Kind::MonitorNotFound>
    kQuickInputKinds{{
        {QuickInputError::Kind::AppNotFound, "AppNotFound"},
        {QuickInputError::Kind::MonitorNotFound, "MonitorNotFound"},
    }};

}  // namespace

std::string QuickInputError::to_string() const { return std::string(kQuickInputKinds.name(kind)); }

Error Error::database_sync_report(DatabaseSyncReport report) {
  Error e(Kind::DatabaseSyncReport);
  e.report_ = std::move(report);
  return e;
}

Error::Error(const catalogue::Error& error) : Error(wrap<Kind::App>(error)) {}
Error::Error(const foundation::errors::Error& error) : Error(wrap<Kind::DivoDav>(error)) {}
Error::Error(const QuickInputError& error) : Error(wrap<Kind::QuickInput>(error)) {}
Error::Error(const QuickInputCodeError& error) : Error(wrap<Kind::QuickInputCode>(error)) {}
Error::Error(const platform::ShortcutError& error) : Error(wrap<Kind::GlobalShortcut>(error)) {}
Error::Error(const platform::WindowError& error) : Error(wrap<Kind::Framework>(error)) {}
Error::Error(const platform::TrayError& error) : Error(wrap<Kind::Framework>(error)) {}
Error::Error(const platform::EmitError& error) : Error(wrap<Kind::Framework>(error)) {}
Error::Error(const platform::NotificationError& error) : Error(wrap<Kind::Notify>(error)) {}
Error::Error(const platform::AutostartError& error) : Error(wrap<Kind::Startup>(error)) {}
Error::Error(const std::error_code& error) : Error(wrap<Kind::Io>(error)) {}
Error::Error(const base::FileError& error) : Error(wrap<Kind::Io>(error)) {}
Error::Error(const nlohmann::json::exception& error) : Error(wrap<Kind::Json>(error)) {}

std::string Error::to_string() const {
  const std::string_view name = this->name();
  switch (error_kind_info(kind_).shape) {
    case ErrorShape::Wraps:
      return base::error::wrapped_text(name, inner_->text);
    case ErrorShape::Text:
      return base::error::wrapped_text(name, text_);
    case ErrorShape::Empty:
      return std::string(name);
    case ErrorShape::Report:
      return fmt::format("DatabaseSyncReport: database={} stage={} code={} action={}",
                         report_->database, report_->stage, report_->code,
                         foundation::errors::debug_name(report_->action));
  }
  return std::string(name);
}

std::string Error::debug_string() const {
  const std::string_view name = this->name();
  switch (error_kind_info(kind_).shape) {
    case ErrorShape::Wraps:
      return base::error::wrapped_debug(name, inner_->debug);
    case ErrorShape::Text:
      return base::error::quoted_debug(name, text_);
    case ErrorShape::Empty:
      return std::string(name);
    case ErrorShape::Report:
      return fmt::format("DatabaseSyncReport {{ database: {}, stage: {}, code: {}, action: {} }}",
                         base::text::debug_quote(report_->database), report_->stage,
                         base::text::debug_quote(report_->code),
                         foundation::errors::debug_name(report_->action));
  }
  return std::string(name);
}

nlohmann::ordered_json Error::to_ipc_error() const { return nlohmann::ordered_json(to_string()); }

}  // namespace vantorel::app
