#include "components/desktop/app_icon.h"

#include <gtest/gtest.h>

#include "components/platform/headless/png.h"
#include "components/platform/headless/workspace.h"

namespace vantorel::desktop {
namespace {

TEST(AppIconTest, DrawsTheBundleIconOrRefusesSizeZero) {
  platform::headless::Workspace workspace;
  workspace.install({"/Applications/Tool.app", "com.example.tool", "Tool"});
  auto png = icon_png_for_bundle_url(workspace, "/Applications/Tool.app", 64);
  ASSERT_TRUE(png.has_value());
  ASSERT_TRUE(png->has_value());
  const auto size = platform::headless::png_dimensions(**png);
  ASSERT_TRUE(size.has_value());
  EXPECT_EQ(size->width, 64u);

  auto zero = icon_png_for_bundle_url(workspace, "/Applications/Tool.app", 0);
  ASSERT_FALSE(zero.has_value());
  EXPECT_EQ(zero.error().to_string(), "Invalid data: icon size_px must be greater than zero");
}

}  // namespace
}  // namespace vantorel::desktop
