#include "app/runtime/log.h"

#include <array>

namespace vantorel::app::runtime {

std::string_view target_text(LogTarget target) {
  static constexpr std::array<std::string_view, 16> kTexts = {
      "Vantorel::app",
      "Vantorel::lifecycle",
      "Vantorel::lifecycle_wake",
      "Vantorel::state",
      "Vantorel::nearby_service",
      "Vantorel::cloud_monitor",
      "Vantorel::quick_input",
      "Vantorel::pairing",
      "Vantorel::clipboard",
      "Vantorel::window",
      "Vantorel::shortcuts",
      "Vantorel::quick_actions",
      "Vantorel::service_status",
      "Vantorel::activity",
      "Vantorel::plugins",
      "Vantorel::automation",
  };
  return kTexts[static_cast<std::size_t>(target)];
}

namespace detail {

void write(base::log::Level level, LogTarget target, std::string_view event,
           std::string_view message, const std::string* error_debug) {
  base::log::Record record;
  record.level = level;
  record.target = std::string(target_text(target));
  record.module_path = std::string(kModulePath);
  record.message = std::string(message);
  record.fields.push_back({"event", std::string(event)});
  if (error_debug) record.fields.push_back({"error", *error_debug});
  base::log::write(record);
}

}  // namespace detail

void rt_info(LogTarget target, std::string_view event, std::string_view message) {
  if (!base::log::level_enabled(base::log::Level::Info)) return;
  detail::write(base::log::Level::Info, target, event, message, nullptr);
}

void rt_debug(LogTarget target, std::string_view event, std::string_view message) {
  if (!base::log::level_enabled(base::log::Level::Debug)) return;
  detail::write(base::log::Level::Debug, target, event, message, nullptr);
}

}  // namespace vantorel::app::runtime
