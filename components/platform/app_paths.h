#pragma once

// Where the application keeps its files, following the XDG base directories:
// $XDG_DATA_HOME/vantorel, $XDG_CONFIG_HOME/vantorel, $XDG_CACHE_HOME/vantorel and
// $XDG_STATE_HOME/vantorel/logs, each falling back to its usual place under $HOME. One data
// directory given on the command line replaces them all (tests use it to keep to a temporary
// directory). Pure functions; nothing is created here.

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "components/base/text/display.h"

namespace vantorel::platform {

struct AppPaths {
  std::filesystem::path data_dir;
  std::filesystem::path config_dir;
  std::filesystem::path cache_dir;
  std::filesystem::path log_dir;
  friend bool operator==(const AppPaths&, const AppPaths&) = default;
};

struct AppPathsError {
  std::string detail;

  std::string to_string() const { return detail; }
  // The detail quoted.
  std::string debug_string() const { return base::text::debug_quote(detail); }
};

// Reads one environment variable; nullopt when it is not set.
using EnvironmentReader = std::function<std::optional<std::string>(std::string_view name)>;

// The process environment.
EnvironmentReader process_environment();

// The application's paths. A relative or empty XDG variable counts as unset, as the XDG rules
// say. With `data_dir_override` (made absolute against the working directory) the data
// directory is that directory and configuration, caches and logs are its "config", "cache" and
// "logs" subdirectories. Errors: neither the variables nor an absolute $HOME say where to go.
[[nodiscard]] std::expected<AppPaths, AppPathsError> resolve_app_paths(
    const EnvironmentReader& environment,
    const std::optional<std::filesystem::path>& data_dir_override);

}  // namespace vantorel::platform
