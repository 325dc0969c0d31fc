#include "components/kit/history/sample_clips.h"

#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "components/kit/preview/clip_preview.h"

namespace vantorel::kit::history {
namespace {

clip::ClipApp app() {
  return clip::ClipApp{clip::ClipLinuxApp::create("Editor", "org.example.Editor"), {}};
}

std::string only_text(const clip::Clip& clip) {
  EXPECT_EQ(clip.content.items.size(), 1u);
  EXPECT_EQ(clip.content.items.at(0).entries.size(), 1u);
  const clip::ClipData* data = clip.content.items.at(0).entries.at(0).data();
  EXPECT_NE(data, nullptr);
  EXPECT_EQ(data->descriptor.type, "public.utf8-plain-text");
  EXPECT_NE(data->storage.in_memory(), nullptr);
  return std::string(data->storage.in_memory()->chars());
}

TEST(SampleClips, ATextClipHoldsTheTextAsOneInMemoryEntryWithoutSource) {
  for (std::string_view text : {"", "plain", "多字节 text\n"}) {
    const clip::Clip clip = create_clip_from_text(text);
    EXPECT_EQ(only_text(clip), text);
    EXPECT_EQ(clip.source, clip::ClipSource{});
    EXPECT_EQ(clip.content.change_count, 1u);
  }
}

TEST(SampleClips, TheGreetingIsChineseForLocalesThatBeginWithZh) {
  const std::string chinese = only_text(sample_text_clip(app(), "zh"));
  const std::string english = only_text(sample_text_clip(app(), "en"));
  EXPECT_NE(chinese, english);
  for (std::string_view locale : {"zh", "zh-Hans", "ZH_tw", "Zh-hk"}) {
    SCOPED_TRACE(locale);
    EXPECT_EQ(only_text(sample_text_clip(app(), locale)), chinese);
  }
  for (std::string_view locale : {"z", "", "en", "en-US", "x-zh"}) {
    SCOPED_TRACE(locale);
    EXPECT_EQ(only_text(sample_text_clip(app(), locale)), english);
  }
  const clip::Clip clip = sample_text_clip(app(), "en");
  EXPECT_EQ(clip.source.app, app());
  EXPECT_FALSE(clip.source.site);
  EXPECT_FALSE(clip.source.device);
  EXPECT_FALSE(clip.source.sender);
}

TEST(SampleClips, TheImageClipIsA256PixelPngOfTheDocumentedSize) {
  const base::ByteView png = sample_image_png();
  ASSERT_EQ(png.size(), kSampleImageBytes);
  EXPECT_EQ(base::as_chars(png.first(8)), std::string_view("\x89PNG\r\n\x1A\n", 8));
  EXPECT_EQ(base::as_chars(png.last(8)), std::string_view("IEND\xAE\x42\x60\x82", 8));

  const clip::Clip clip = sample_image_clip(app());
  EXPECT_EQ(clip.source.app, app());
  EXPECT_FALSE(clip.source.site);
  ASSERT_EQ(clip.content.items.size(), 1u);
  ASSERT_EQ(clip.content.items[0].entries.size(), 1u);
  const clip::ClipData* data = clip.content.items[0].entries[0].data();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->descriptor.type, "public.png");
  ASSERT_NE(data->storage.in_memory(), nullptr);
  EXPECT_EQ(data->storage.in_memory()->chars(), base::as_chars(png));

  const auto previews = preview::ClipPreviewItem::from_content(clip.content);
  ASSERT_EQ(previews.size(), 1u);
  const auto* image = std::get_if<preview::ClipPreviewItem::Image>(&previews[0].value);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->inner.width, kSampleImageSide);
  EXPECT_EQ(image->inner.height, kSampleImageSide);
}

}  // namespace
}  // namespace vantorel::kit::history
