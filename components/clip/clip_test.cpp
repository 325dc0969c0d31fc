#include "components/clip/clip.h"

#include <gtest/gtest.h>

#include "components/base/async/clock.h"
#include "components/clip/test_support.h"

namespace vantorel::clip {
namespace {

const UtTypeTable& types() { return testing::sample_types(); }

TEST(ClipContent, FromPlainTextHoldsOneDataEntry) {
  const auto t = EpochMillis::from_unsigned(1'700'000'000'000);
  const auto content = ClipContent::from_plain_text("", t);
  ASSERT_EQ(content.items.size(), 1u);
  ASSERT_EQ(content.items[0].entries.size(), 1u);
  const ClipData* data = content.items[0].entries[0].data();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->descriptor.type, "public.utf8-plain-text");
  ASSERT_NE(data->storage.in_memory(), nullptr);
  EXPECT_TRUE(data->storage.in_memory()->empty());
  EXPECT_EQ(content.change_count, 1u);
  EXPECT_EQ(content.change_time, t);
  EXPECT_FALSE(content.types);
  EXPECT_FALSE(content.source_language);
}

TEST(ClipContent, FromHtmlUsesTheHtmlType) {
  const auto content = ClipContent::from_html("<b>x</b>");
  EXPECT_EQ(content.items[0].entries[0].descriptor().type, "public.html");
  EXPECT_EQ(content.items[0].entries[0].data()->storage.in_memory()->chars(), "<b>x</b>");
}

TEST(ClipContent, FromSingleItemStampsTheInjectedClock) {
  base::ManualClock clock(base::Clock::WallTime{std::chrono::milliseconds(1234567)});
  const auto content = ClipContent::from_single_item(ClipItem{}, EpochMillis::now(clock));
  EXPECT_EQ(content.change_time.to_unsigned(), 1234567u);
  EXPECT_EQ(content.change_count, 1u);
}

TEST(ClipContent, FromSingleItemDefaultsToTheWallClock) {
  const auto before = EpochMillis::now();
  const auto content = ClipContent::from_single_item(ClipItem{});
  EXPECT_GE(content.change_time, before);
  EXPECT_LE(content.change_time, EpochMillis::now());
}

struct TypeCase {
  std::string type;
  bool text;
  bool video;
  bool url;
};

TEST(ClipDescriptor, TypeTests) {
  const TypeCase cases[] = {
      {"public.utf8-plain-text", true, false, false},
      {"public.plain-text", true, false, false},
      {"public.html", true, false, false},
      {"Public.HTML", true, false, false},
      {"public.png", false, false, false},
      {"com.example.unknown", false, false, false},
      {"public.mpeg-4", false, true, false},
      {"com.apple.quicktime-movie", false, true, false},
      {"public.video", false, true, false},
      {"public.movie", false, true, false},
      {"public.audiovisual-content", false, false, false},
      {"public.url", false, false, true},
      {"PUBLIC.URL", false, false, true},
      {"public.file-url", false, false, false},
  };
  for (const auto& c : cases) {
    const ClipDescriptor d(c.type);
    EXPECT_EQ(d.is_conforms_to_text(types()), c.text) << c.type;
    EXPECT_EQ(d.is_conforms_to_video(types()), c.video) << c.type;
    EXPECT_EQ(d.is_url(types()), c.url) << c.type;
  }
}

TEST(ClipDescriptor, ResolvesExactlyThenLowerCasesAsciiOnly) {
  EXPECT_EQ(ClipDescriptor("public.png").as_ut_type(types())->identifier, "public.png");
  EXPECT_EQ(ClipDescriptor("com.adobe.pdf").as_ut_type(types())->identifier, "com.adobe.pdf");
  EXPECT_EQ(ClipDescriptor("Public.Html").as_ut_type(types())->identifier, "public.html");
  // "É" is not ASCII and is not folded, so the identifier stays unknown.
  EXPECT_EQ(ClipDescriptor("public.\xC3\x89tml").as_ut_type(types()), nullptr);
  EXPECT_EQ(ClipDescriptor("nothing").as_ut_type(types()), nullptr);
}

TEST(ClipDescriptor, WithoutAnInstalledTableNothingResolves) {
  EXPECT_EQ(ClipDescriptor("public.html").as_ut_type(), nullptr);
  EXPECT_FALSE(ClipDescriptor("public.html").is_conforms_to_text());
}

TEST(UtType, FromPathUsesMetadataThenExtension) {
  testing::ScratchDir dir;
  const auto file = dir.write("report.PDF", "x");
  EXPECT_EQ(ut_type_from_path(types(), file)->identifier, "com.adobe.pdf");
  EXPECT_EQ(ut_type_from_path(types(), dir.path() / "page.html")->identifier, "public.html");
  EXPECT_EQ(ut_type_from_path(types(), dir.path())->identifier, "public.directory");
  std::filesystem::create_symlink(file, dir.path() / "link.txt");
  EXPECT_EQ(ut_type_from_path(types(), dir.path() / "link.txt")->identifier, "public.symlink");
  EXPECT_EQ(ut_type_from_path(types(), "/nowhere/.hidden"), nullptr);
  EXPECT_EQ(ut_type_from_path(types(), "/nowhere/trailing."), nullptr);
  EXPECT_EQ(ut_type_from_path(types(), "/nowhere/noext"), nullptr);
  EXPECT_EQ(ut_type_from_path(types(), "/nowhere/.."), nullptr);
}

TEST(Clip, CopiesAreIndependentValues) {
  Clip original;
  original.content = ClipContent::from_plain_text("abc");
  original.source.site = ClipSite{"https://example.com"};
  Clip copy = original;
  copy.content.items[0].entries[0] =
      ClipEntry{ClipData{ClipDescriptor("public.utf8-plain-text"),
                         ClipDataStorage::from_bytes(ClipBytes::from_text("xyz"))}};
  copy.source.site->url = "changed";
  EXPECT_EQ(original.content.items[0].entries[0].data()->storage.in_memory()->chars(), "abc");
  EXPECT_EQ(original.source.site->url, "https://example.com");
}

TEST(Clip, CopiedOnDiskDataNamesTheSameStoredFile) {
  ClipFileRef stored{ClipFileId{"id"}, OsPath::unix_path("/data/items/a.clipdata"),
                     ClipFileType::kFile, 3};
  ClipData data{ClipDescriptor("public.png"),
                ClipDataStorage::from_asset(ClipFileAsset{stored, stored})};
  const ClipData copy = data;
  EXPECT_EQ(copy.storage.on_disk()->file->path.text, "/data/items/a.clipdata");
  EXPECT_EQ(copy, data);
}

TEST(EpochMillis, HoldsBothRanges) {
  const auto big = EpochMillis::from_unsigned(18446744073709551615ull);
  EXPECT_EQ(big.to_unsigned(), 18446744073709551615ull);
  EXPECT_FALSE(big.to_signed());
  EXPECT_EQ(big.clamped_signed(), INT64_MAX);
  const auto negative = EpochMillis::from_signed(-5);
  EXPECT_TRUE(negative.is_negative());
  EXPECT_EQ(negative.to_signed(), -5);
  EXPECT_FALSE(negative.to_unsigned());
  EXPECT_EQ(negative.clamped_unsigned(), 0u);
  EXPECT_LT(negative, EpochMillis());
  EXPECT_LT(EpochMillis::from_signed(INT64_MAX), big);
}

}  // namespace
}  // namespace vantorel::clip
