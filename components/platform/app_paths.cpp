#include "components/platform/app_paths.h"

#include <cstdlib>
#include <system_error>

#include "components/base/error/try.h"

namespace vantorel::platform {

namespace {

constexpr std::string_view kAppDir = "vantorel";

std::optional<std::filesystem::path> absolute_var(const EnvironmentReader& env,
                                                  std::string_view name) {
  auto value = env(name);
  if (!value || value->empty()) return std::nullopt;
  std::filesystem::path p(*value);
  if (!p.is_absolute()) return std::nullopt;
  return p;
}

}  // namespace

EnvironmentReader process_environment() {
  return [](std::string_view name) -> std::optional<std::string> {
    const char* value = std::getenv(std::string(name).c_str());
    if (!value) return std::nullopt;
    return std::string(value);
  };
}

std::expected<AppPaths, AppPathsError> resolve_app_paths(
    const EnvironmentReader& environment,
    const std::optional<std::filesystem::path>& data_dir_override) {
  if (data_dir_override) {
    if (data_dir_override->empty())
      return std::unexpected(AppPathsError{"the data directory is empty"});
    std::error_code ec;
    auto root = std::filesystem::absolute(*data_dir_override, ec);
    if (ec) {
      return std::unexpected(AppPathsError{"cannot resolve the data directory " +
                                           data_dir_override->string() + ": " + ec.message()});
    }
    root = root.lexically_normal();
    return AppPaths{root, root / "config", root / "cache", root / "logs"};
  }
  const auto home = absolute_var(environment, "HOME");
  auto base =
      [&](std::string_view var,
          std::string_view fallback) -> std::expected<std::filesystem::path, AppPathsError> {
    if (auto p = absolute_var(environment, var)) return *p;
    if (!home) {
      return std::unexpected(
          AppPathsError{std::string(var) + " is not set and HOME is not an absolute path"});
    }
    return *home / fallback;
  };
  auto data = VANTOREL_TRY(base("XDG_DATA_HOME", ".local/share"));
  auto config = VANTOREL_TRY(base("XDG_CONFIG_HOME", ".config"));
  auto cache = VANTOREL_TRY(base("XDG_CACHE_HOME", ".cache"));
  auto state = VANTOREL_TRY(base("XDG_STATE_HOME", ".local/state"));
  return AppPaths{data / kAppDir, config / kAppDir, cache / kAppDir, state / kAppDir / "logs"};
}

}  // namespace vantorel::platform
