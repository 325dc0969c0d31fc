#include "components/text/content_helpers/color/color.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vantorel::text::content_helpers::color {
namespace {

struct DisplayCase {
  const char* text;
  const char* display;
};

TEST(ColorTest, ReadsEachNotationAndWritesItsDisplayForm) {
  const DisplayCase cases[] = {
      {"#fff", "#FFFFFF"},
      {"#FfF", "#FFFFFF"},
      {"#1a2B3c", "#1A2B3C"},
      {"#abc", "#AABBCC"},
      {"rgb(255, 0, 0)", "rgb(255, 0, 0)"},
      {"RGB(1,2,3);", "rgb(1, 2, 3)"},
      {"(4,5,6)", "rgb(4, 5, 6)"},
      {"255, 0, 0", "rgb(255, 0, 0)"},
      {"255,\t0 ,  0", "rgb(255, 0, 0)"},
      {"  rgb(7, 8, 9)  ", "rgb(7, 8, 9)"},
      {"rgb(1, 2, 3) and more words", "rgb(1, 2, 3)"},
      {"007, 0255, 0", "rgb(7, 255, 0)"},
      {"10, 20, 30, 40", "cmyk(10.0%, 20.0%, 30.0%, 40.0%)"},
      {"cmyk(0%, 100%, 100%, 0%)", "cmyk(0.0%, 100.0%, 100.0%, 0.0%)"},
      {"CMYK(1.25%, 150, -3, 0.05);", "cmyk(1.2%, 100.0%, 0.0%, 0.1%)"},
      {"hsl(120, 100%, 50%)", "hsl(120, 100.0%, 50.0%)"},
      {"HSL(359.6, 12.25%, 0.35%)", "hsl(360, 12.2%, 0.3%)"},
      {"hsl(400, 150%, 50%)", "hsl(360, 100.0%, 50.0%)"},
      {"hsl(inf, 1e1, .5)", "hsl(360, 10.0%, 0.5%)"},
      {"hsl(-20, 5., +5)", "hsl(0, 5.0%, 5.0%)"},
      {"hsl(nan, 10%, 10%)", "hsl(0, 10.0%, 10.0%)"},
      {"hsl(0.5, 10%, 10%)", "hsl(1, 10.0%, 10.0%)"},
      {"hsb(200, 50%, 75%)", "hsb(200, 50.0%, 75.0%)"},
      {"hsb(10, Infinity, 20)", "hsb(10, 100.0%, 20.0%)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto color = Color::from_str(c.text);
    ASSERT_TRUE(color.has_value()) << color.error();
    EXPECT_EQ(color->to_string(), c.display);
  }
}

TEST(ColorTest, RefusesTextNoNotationReads) {
  const char* const cases[] = {
      "",
      "#ff",
      "#ffff",
      "#fffff",
      "#fffffff",
      "#ffffffff",
      "#fffffffff",
      "#fff ",
      " #fff",
      "#ggg",
      "rgb( 1, 2, 3)",
      "rgb(1, 2, 3 )",
      "rgb (1, 2, 3)",
      "rgb(256, 0, 0)",
      "1 2 3",
      "hsl(120%, 100%, 50%)",
      "hsl(120, 100%, 50%",
      "hsl( 120, 1, 1)",
      "hsv(1, 2, 3)",
      "cmyk(1, 2, 3)",
      "red",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    auto color = Color::from_str(text);
    ASSERT_FALSE(color.has_value()) << color->to_string();
    EXPECT_EQ(color.error(), "无效的颜色格式");
  }
}

TEST(ColorTest, EachNotationHasItsOwnErrorText) {
  EXPECT_EQ(Rgb::from_str("nope").error(), "Invalid RGB color format");
  EXPECT_EQ(Hsl::from_str("hsl(1)").error(), "Invalid HSL color format");
  EXPECT_EQ(Hsb::from_str("hsl(1, 2, 3)").error(), "Invalid HSB color format");
  EXPECT_EQ(Cmyk::from_str(" 1, 2, 3, 4").error(), "无法解析CMYK颜色字符串");
}

TEST(ColorTest, NotationsAreTriedCmykFirst) {
  // Four numbers are CMYK; with a leading space CMYK (not trimmed) fails and RGB reads three.
  EXPECT_TRUE(std::holds_alternative<Cmyk>(Color::from_str("1, 2, 3, 4")->value()));
  EXPECT_EQ(Color::from_str(" 1, 2, 3, 4")->value(), Color::Value(Rgb{1, 2, 3}));
  EXPECT_EQ(Color::from_str("#abc")->value(), Color::Value(Hex{Rgb{0xAA, 0xBB, 0xCC}}));
}

struct RgbCase {
  const char* text;
  Rgb rgb;
};

TEST(ColorTest, ConvertsToRgb) {
  const RgbCase cases[] = {
      {"cmyk(0%, 100%, 100%, 0%)", {255, 0, 0}},
      {"cmyk(0, 0, 0, 100)", {0, 0, 0}},
      {"cmyk(50, 0, 0, 50)", {64, 128, 128}},
      {"hsl(120, 100%, 50%)", {0, 255, 0}},
      {"hsl(0, 100%, 50%)", {255, 0, 0}},
      {"hsl(240, 100%, 25%)", {0, 0, 128}},
      {"hsl(0, 0%, 100%)", {255, 255, 255}},
      {"hsl(210, 40%, 60%)", {112, 153, 194}},
      {"hsb(0, 0%, 50%)", {128, 128, 128}},
      {"hsb(120, 100%, 100%)", {0, 255, 0}},
      {"hsb(300, 50%, 80%)", {204, 102, 204}},
      {"hsb(360, 100%, 100%)", {255, 0, 0}},
      {"#0F8", {0, 255, 136}},
      {"rgb(1, 2, 3)", {1, 2, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto color = Color::from_str(c.text);
    ASSERT_TRUE(color.has_value());
    EXPECT_EQ(color->to_rgb(), c.rgb);
  }
}

TEST(ColorTest, ConvertsFromRgbToTheOtherNotations) {
  const Color red(Rgb{255, 0, 0});
  EXPECT_EQ(red.to_hsl(), (Hsl{0, 100, 50}));
  EXPECT_EQ(red.to_hsb(), (Hsb{0, 100, 100}));
  EXPECT_EQ(red.to_cmyk(), (Cmyk{0, 100, 100, 0}));
  EXPECT_EQ(red.to_hex_string(), "#FF0000");

  EXPECT_EQ(Color(Rgb{0, 0, 0}).to_cmyk(), (Cmyk{0, 0, 0, 100}));
  EXPECT_EQ(Color(Rgb{255, 255, 255}).to_cmyk(), (Cmyk{0, 0, 0, 0}));
  EXPECT_EQ(Color(Rgb{0, 0, 255}).to_hsb(), (Hsb{240, 100, 100}));
  EXPECT_EQ(Color(Rgb{255, 0, 255}).to_hsl(), (Hsl{300, 100, 50}));
  // Two channels share the maximum: red decides before blue.
  EXPECT_EQ(Color(Rgb{255, 0, 255}).to_hsb(), (Hsb{300, 100, 100}));
  const Hsl gray = Color(Rgb{128, 128, 128}).to_hsl();
  EXPECT_EQ(gray.h, 0);
  EXPECT_EQ(gray.s, 0);
  EXPECT_NEAR(gray.l, 50.196, 0.001);
  EXPECT_EQ(Color(Rgb{64, 128, 128}).to_cmyk(), (Cmyk{50, 0, 0, 50}));
}

TEST(ColorTest, KeepsTheNotationItWasReadIn) {
  const Color hsl = *Color::from_str("hsl(10.4, 20%, 30%)");
  EXPECT_EQ(hsl.to_hsl(), (Hsl{10.4F, 20, 30}));
  const Color cmyk = *Color::from_str("cmyk(1.5, 2, 3, 4)");
  EXPECT_EQ(cmyk.to_cmyk(), (Cmyk{1.5F, 2, 3, 4}));
  EXPECT_EQ(cmyk.to_hex_string(), "#F1F0ED");
}

TEST(ColorTest, DisplayRoundsHueHalfAwayAndDecimalsToEven) {
  EXPECT_EQ(Color(Hsl{2.5F, 0.25F, 0.75F}).to_string(), "hsl(3, 0.2%, 0.8%)");
  EXPECT_EQ(Color(Hsb{-2.5F, 0.05F, 99.95F}).to_string(), "hsb(-3, 0.1%, 99.9%)");
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(Color(Hsl{nan, nan, inf}).to_string(), "hsl(0, NaN%, inf%)");
  EXPECT_EQ(Color(Hsl{inf, 1, 1}).to_string(), "hsl(2147483647, 1.0%, 1.0%)");
  // A NaN hue fails every sector test, so each channel is the lower bound p.
  EXPECT_EQ(Color(Hsl{nan, 50, 50}).to_rgb(), (Rgb{64, 64, 64}));
}

TEST(ColorTest, NumbersBeyondTheFloatRangeSaturate) {
  EXPECT_EQ(Color::from_str("hsl(1e40, 1e-50, 1E+3)")->to_string(), "hsl(360, 0.0%, 100.0%)");
  EXPECT_EQ(Color::from_str("cmyk(1e999, 0, 0, 0)")->to_string(), "cmyk(100.0%, 0.0%, 0.0%, 0.0%)");
  // An exponent without digits is not one: the number ends before the "e".
  EXPECT_FALSE(Color::from_str("hsl(1e, 2, 3)").has_value());
}

}  // namespace
}  // namespace vantorel::text::content_helpers::color
