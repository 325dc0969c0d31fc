#include "app/logging/settings.h"

#include <array>
#include <cstdlib>
#include <string>

#include "components/base/text/ascii.h"
#include "components/base/text/utf8.h"

namespace vantorel::app::logging {

namespace {

constexpr std::array<std::string_view, 12> kAdmittedPrefixes = {
    "Vantorel",             // the application: "Vantorel" and "Vantorel::..."
    "vantorel_kit",         // the core library
    "clipcast",             // the broadcast channel
    "cloud_storage",        // cloud storage
    "clipboard",            // the clip model and the pasteboard bridge
    "conn_",                // nearby connections
    "input",                // keyboard input
    "platform",             // desktop services
    "plugin_",              // plugins
    "mcp",                  // the MCP client and server
    "float_window_plugin",  // floating panels
    "webview",              // lines the front end sends
};

// `s` without leading and trailing Unicode white space; nullopt when `s` is not UTF-8.
std::optional<std::string_view> trimmed_utf8(std::string_view s) {
  if (!base::text::is_valid_utf8(s)) return std::nullopt;
  return base::text::trim_white_space(s);
}

std::optional<std::string_view> environment(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string_view(value);
}

}  // namespace

base::log::Level parse_log_level(std::optional<std::string_view> value) {
  using base::log::Level;
  if (!value) return Level::Info;
  const auto text = trimmed_utf8(*value);
  if (!text) return Level::Info;
  for (Level level :
       {Level::Off, Level::Error, Level::Warn, Level::Info, Level::Debug, Level::Trace}) {
    if (base::text::equals_ignoring_ascii_case(*text, base::log::level_name(level))) return level;
  }
  return Level::Info;
}

bool parse_no_blur_dismiss(std::optional<std::string_view> value) {
  if (!value) return false;
  const auto text = trimmed_utf8(*value);
  return text && (*text == "1" || *text == "true" || *text == "TRUE");
}

base::log::Level log_level() {
  static const base::log::Level level = parse_log_level(environment("VANTOREL_LOG"));
  return level;
}

bool no_blur_dismiss() {
  static const bool value = parse_no_blur_dismiss(environment("VANTOREL_NO_BLUR_DISMISS"));
  return value;
}

std::span<const std::string_view> admitted_target_prefixes() { return kAdmittedPrefixes; }

bool log_filter(base::log::Level record_level, std::string_view target, base::log::Level level) {
  if (record_level == base::log::Level::Off || record_level > level) return false;
  for (auto prefix : kAdmittedPrefixes) {
    if (target.starts_with(prefix)) return true;
  }
  return false;
}

}  // namespace vantorel::app::logging
