#include "components/foundation/utils/color.h"

#include <gtest/gtest.h>

namespace vantorel::foundation::utils {
namespace {

TEST(ColorNotations, WriteTheirExactTexts) {
  EXPECT_EQ(format_rgb(255, 0, 0), "rgb(255, 0, 0)");
  EXPECT_EQ(format_rgb(255, 136, 0), "rgb(255, 136, 0)");
  EXPECT_EQ(format_hsb(0, 100, 100), "hsb(0, 100.0%, 100.0%)");
  EXPECT_EQ(format_hsl(32.0, 100.0, 50.0), "hsl(32, 100.0%, 50.0%)");
  EXPECT_EQ(format_hsl(31.5, 99.96, 50.04), "hsl(32, 100.0%, 50.0%)");  // half rounds up
  EXPECT_EQ(format_hsl(359.5, 0, 0), "hsl(360, 0.0%, 0.0%)");
  EXPECT_EQ(format_hsb(-0.0, -0.0, 0.04), "hsb(0, 0.0%, 0.0%)");
  EXPECT_EQ(format_cmyk(0, 100, 100, 0), "cmyk(0.0%, 100.0%, 100.0%, 0.0%)");
  EXPECT_EQ(format_cmyk(0, 47, 100, 0), "cmyk(0.0%, 47.0%, 100.0%, 0.0%)");
}

}  // namespace
}  // namespace vantorel::foundation::utils
