#include "components/foundation/types/clip_color.h"

#include <gtest/gtest.h>

namespace vantorel::foundation::types {
namespace {

TEST(ClipColor, TitleColourFollowsContrast) {
  EXPECT_EQ(ClipColor::from_rgb("#FF0000", 255, 0, 0),
            (ClipColor{"#FF0000", "#000000", "#FF0000"}));     // black reads better on red
  EXPECT_EQ(contrasting_title_hex(128, 128, 128), "#000000");  // mid grey
  EXPECT_EQ(contrasting_title_hex(0, 0, 255), "#FFFFFF");      // pure blue
  EXPECT_EQ(contrasting_title_hex(255, 255, 255), "#000000");
  EXPECT_EQ(contrasting_title_hex(0, 0, 0), "#FFFFFF");
  EXPECT_EQ(ClipColor::from_rgb("rgb(10, 171, 255)", 10, 171, 255).content_hex, "#0AABFF");
  EXPECT_NEAR(relative_luminance(255, 255, 255), 1.0, 1e-12);
  EXPECT_NEAR(relative_luminance(128, 128, 128), 0.2158605, 1e-6);
}

TEST(ClipColor, WritesItsKeysInOrder) {
  const ClipColor c{"#FF8800", "#000000", "#FF8800"};
  EXPECT_EQ(c.to_json().dump(),
            R"({"color":"#FF8800","title_hex":"#000000","content_hex":"#FF8800"})");
  EXPECT_EQ(ClipColor::parse(c.to_json().dump()), c);
}

TEST(ClipColor, ReadsTheObjectAndTheArrayForm) {
  const ClipColor expected{"red", "#FFFFFF", "#FF0000"};
  EXPECT_EQ(ClipColor::parse(
                R"({"title_hex":"#FFFFFF","extra":1,"content_hex":"#FF0000","color":"red"})"),
            expected);
  EXPECT_EQ(ClipColor::parse(R"(["red","#FFFFFF","#FF0000"])"), expected);
}

TEST(ClipColor, RefusesBadShapesWithClearTexts) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"color":"red","title_hex":"#FFFFFF"})", "missing field `content_hex`"},
      {R"({"color":"red","color":"blue","title_hex":"#FFFFFF","content_hex":"#FF0000"})",
       "duplicate field `color`"},
      {R"(["red","#FFFFFF"])", "invalid length 2, expected 3 elements"},
      {R"(["red","#FFFFFF","#FF0000","x"])", "invalid length 4, expected 3 elements"},
      {R"({"color":5,"title_hex":"#FFFFFF","content_hex":"#FF0000"})",
       "invalid type: integer, expected a string"},
      {R"("red")", "invalid type: value, expected struct ClipColor"},
  };
  for (const auto& [text, expected] : cases) {
    auto r = ClipColor::parse(text);
    ASSERT_FALSE(r) << text;
    EXPECT_EQ(r.error().to_string(), expected) << text;
  }
  // A repeated key the value does not have is ignored like any unknown key.
  EXPECT_TRUE(ClipColor::parse(
      R"({"x":1,"x":2,"color":"red","title_hex":"#FFFFFF","content_hex":"#FF0000"})"));
  EXPECT_FALSE(ClipColor::parse("{not json"));
}

TEST(ClipColor, EmbeddedFormReadsBothShapesAndWritesKeysInOrder) {
  const ClipColor expected{"red", "#FFFFFF", "#FF0000"};
  auto read = [](std::string_view text) {
    return base::json::from_text(text, [](auto& d) { return clip_color_form()(d); });
  };
  EXPECT_EQ(read(R"({"content_hex":"#FF0000","x":[1],"title_hex":"#FFFFFF","color":"red"})"),
            expected);
  EXPECT_EQ(read(R"(["red","#FFFFFF","#FF0000"])"), expected);
  const std::pair<std::string_view, std::string_view> refused[] = {
      {R"({"color":"red","title_hex":"#FFFFFF"})", "missing field `content_hex`"},
      {R"({"color":"a","color":"b","title_hex":"#FFFFFF","content_hex":"#FF0000"})",
       "duplicate field `color`"},
      {R"(["red","#FFFFFF"])", "invalid length 2, expected struct ClipColor with 3 elements"},
  };
  for (const auto& [text, error] : refused) {
    auto r = read(text);
    ASSERT_FALSE(r) << text;
    EXPECT_NE(r.error().to_string().find(error), std::string::npos) << r.error().to_string();
  }
  std::string out;
  clip_color_form().write(out, expected);
  EXPECT_EQ(out, R"({"color":"red","title_hex":"#FFFFFF","content_hex":"#FF0000"})");
}

}  // namespace
}  // namespace vantorel::foundation::types
