#include "components/kit/colorful/uti_family.h"

#include <string_view>

#include <gtest/gtest.h>

namespace vantorel::kit::colorful {
namespace {

const UTType& type(std::string_view identifier) {
  const UTType* found = UTType::from_identifier(identifier);
  EXPECT_NE(found, nullptr) << identifier;
  static const UTType kMissing{};
  return found != nullptr ? *found : kMissing;
}

struct FamilyCase {
  std::string_view identifier;
  UTTypeFamily family;
  Rgb color;
};

TEST(UtiFamily, TypesFallIntoTheirFamilyAndColour) {
  const FamilyCase cases[] = {
      // Listed rows answer at once.
      {"com.adobe.pdf", UTTypeFamily::kPdf, {182, 53, 53}},
      {"public.json", UTTypeFamily::kData, {56, 117, 148}},
      {"public.html", UTTypeFamily::kCode, {86, 98, 115}},
      {"public.directory", UTTypeFamily::kFolder, {178, 125, 52}},
      // Through the listed ancestors, the most specific rule winning.
      {"public.png", UTTypeFamily::kImage, {104, 67, 177}},
      {"public.c-source", UTTypeFamily::kCode, {86, 98, 115}},
      {"public.plain-text", UTTypeFamily::kDocument, {57, 103, 172}},
      {"public.folder", UTTypeFamily::kFolder, {178, 125, 52}},
      // Executable and package rules are equally specific for an application: the earlier wins.
      {"com.apple.application-bundle", UTTypeFamily::kExecutable, {141, 63, 76}},
      {"com.apple.package", UTTypeFamily::kPackage, {141, 102, 63}},
      {"net.daringfireball.markdown", UTTypeFamily::kDocument, {57, 103, 172}},
      // A family by ancestry, a colour of its own by exact identifier.
      {"org.openxmlformats.spreadsheetml.sheet", UTTypeFamily::kSpreadsheet, {16, 124, 65}},
      {"com.apple.iWork.Pages.pages", UTTypeFamily::kDocument, {168, 87, 44}},
      {"org.openxmlformats.wordprocessingml.document", UTTypeFamily::kDocument, {24, 90, 189}},
      // No rule covers it.
      {"public.data", UTTypeFamily::kOther, {102, 112, 133}},
  };
  const UTTypeColorScheme& scheme = default_uti_color_scheme();
  for (const auto& c : cases) {
    EXPECT_EQ(family_of(type(c.identifier)), c.family) << c.identifier;
    EXPECT_EQ(scheme.color(type(c.identifier)), c.color) << c.identifier;
  }
}

TEST(UtiFamily, FamiliesAreNamedAsTheFrontEndKnowsThem) {
  EXPECT_EQ(family_name(UTTypeFamily::kOther), "fallback");
  EXPECT_EQ(family_name(UTTypeFamily::kCode), "source_code");
  EXPECT_EQ(family_name(UTTypeFamily::kData), "structured_data");
  EXPECT_EQ(family_name(UTTypeFamily::kModel), "model3d");
  EXPECT_EQ(family_name(UTTypeFamily::kSecurity), "security");
}

TEST(UtiFamily, DefaultSchemeKeepsRuledTypesInPlaceAndAppendsTheOtherFamiliarOnes) {
  const UTTypeColorScheme& scheme = default_uti_color_scheme();
  EXPECT_EQ(scheme.default_color(), (Rgb{102, 112, 133}));
  const auto& rules = scheme.rules();
  ASSERT_FALSE(rules.empty());
  EXPECT_EQ(rules.front().type->identifier, "com.adobe.pdf");
  // Word keeps its place among the documents, with the Word colour.
  const auto word = std::ranges::find_if(rules, [](const UTTypeColorRule& rule) {
    return rule.type->identifier == "com.microsoft.word.doc";
  });
  ASSERT_NE(word, rules.end());
  EXPECT_EQ(word->color, (Rgb{24, 90, 189}));
  const auto text = std::ranges::find_if(
      rules, [](const UTTypeColorRule& rule) { return rule.type->identifier == "public.text"; });
  ASSERT_NE(text, rules.end());
  EXPECT_LT(word, text);
  // Excel is not a family row: it comes after the last one.
  const auto excel = std::ranges::find_if(rules, [](const UTTypeColorRule& rule) {
    return rule.type->identifier == "org.openxmlformats.spreadsheetml.sheet";
  });
  ASSERT_NE(excel, rules.end());
  EXPECT_GT(excel, text);
}

TEST(UtiFamily, PaletteColoursFollowTheFamily) {
  std::array<Rgb, kFamilyCount> palette{};
  for (std::size_t i = 0; i < palette.size(); ++i)
    palette[i] = {static_cast<std::uint8_t>(i), 0, 0};
  const UTTypeColorScheme scheme = UTTypeColorScheme::from_palette(palette);
  EXPECT_EQ(scheme.default_color(), (Rgb{0, 0, 0}));
  EXPECT_EQ(scheme.color(type("public.png")), (Rgb{8, 0, 0}));
  EXPECT_EQ(scheme.color(type("com.microsoft.word.doc")), (Rgb{3, 0, 0}));
  EXPECT_EQ(scheme.color(type("public.data")), (Rgb{0, 0, 0}));
}

TEST(UtiFamily, RgbDisplaysInTheRgbNotation) {
  EXPECT_EQ((Rgb{57, 103, 172}).display(), "rgb(57, 103, 172)");
}

}  // namespace
}  // namespace vantorel::kit::colorful
