#include "components/platform/app_paths.h"

#include <gtest/gtest.h>

#include <map>

namespace vantorel::platform {
namespace {

EnvironmentReader env(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](std::string_view name) -> std::optional<std::string> {
    auto it = vars.find(std::string(name));
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

TEST(AppPaths, FollowsTheXdgVariables) {
  auto paths = resolve_app_paths(env({{"HOME", "/home/u"},
                                      {"XDG_DATA_HOME", "/d"},
                                      {"XDG_CONFIG_HOME", "/c"},
                                      {"XDG_CACHE_HOME", "/k"},
                                      {"XDG_STATE_HOME", "/s"}}),
                                 std::nullopt);
  ASSERT_TRUE(paths);
  EXPECT_EQ(*paths, (AppPaths{"/d/vantorel", "/c/vantorel", "/k/vantorel", "/s/vantorel/logs"}));
}

TEST(AppPaths, FallsBackUnderHomeForUnsetEmptyOrRelativeVariables) {
  auto paths = resolve_app_paths(
      env({{"HOME", "/home/u"}, {"XDG_DATA_HOME", ""}, {"XDG_CONFIG_HOME", "relative/dir"}}),
      std::nullopt);
  ASSERT_TRUE(paths);
  EXPECT_EQ(*paths, (AppPaths{"/home/u/.local/share/vantorel", "/home/u/.config/vantorel",
                              "/home/u/.cache/vantorel", "/home/u/.local/state/vantorel/logs"}));
}

TEST(AppPaths, FailsWithoutAnyPlaceToGo) {
  auto paths = resolve_app_paths(env({{"HOME", "not/absolute"}}), std::nullopt);
  ASSERT_FALSE(paths);
  EXPECT_EQ(paths.error().to_string(), "XDG_DATA_HOME is not set and HOME is not an absolute path");
}

TEST(AppPaths, DataDirectoryOverrideHoldsEverything) {
  auto paths = resolve_app_paths(env({}), std::filesystem::path("/tmp/x/../run1/"));
  ASSERT_TRUE(paths);
  EXPECT_EQ(paths->data_dir, std::filesystem::path("/tmp/run1/"));
  EXPECT_EQ(paths->config_dir, std::filesystem::path("/tmp/run1/config"));
  EXPECT_EQ(paths->cache_dir, std::filesystem::path("/tmp/run1/cache"));
  EXPECT_EQ(paths->log_dir, std::filesystem::path("/tmp/run1/logs"));
}

TEST(AppPaths, RelativeOverrideIsMadeAbsolute) {
  auto paths = resolve_app_paths(env({}), std::filesystem::path("data"));
  ASSERT_TRUE(paths);
  EXPECT_TRUE(paths->data_dir.is_absolute());
  EXPECT_EQ(paths->data_dir.filename(), "data");
}

TEST(AppPaths, EmptyOverrideIsRefused) {
  EXPECT_FALSE(resolve_app_paths(env({{"HOME", "/h"}}), std::filesystem::path()));
}

}  // namespace
}  // namespace vantorel::platform
