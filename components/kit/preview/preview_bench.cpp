// Cost of building previews: counting a text's lines and grapheme clusters, a plain-text preview
// whose counts the cache already holds, and an image's size read from a file header.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "components/kit/preview/clip_preview.h"
#include "components/kit/preview/text.h"
#include "components/platform/image_size.h"
#include "tests/support/temp_dir.h"

namespace vantorel::kit::preview {
namespace {

// About 1 MiB of lines mixing ASCII, accented Latin, CJK and emoji.
std::string mixed_text() {
  std::string text;
  while (text.size() < (1 << 20)) {
    text += "The quick brown fox \xC3\xA9t\xC3\xA9 \xE4\xBD\xA0\xE5\xA5\xBD \xF0\x9F\x91\x8D\n";
  }
  return text;
}

void BM_CountTextStats1MiB(benchmark::State& state) {
  const std::string text = mixed_text();
  for (auto _ : state) benchmark::DoNotOptimize(count_text_stats(base::as_bytes(text)));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CountTextStats1MiB);

void BM_PlainTextPreviewCounted(benchmark::State& state) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += "line of a note with a few words in it\n";
  const clip::ClipContent content = clip::ClipContent::from_plain_text(text);
  benchmark::DoNotOptimize(ClipPreviewItem::from_content(content));  // fills the cache
  for (auto _ : state) benchmark::DoNotOptimize(ClipPreviewItem::from_content(content));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainTextPreviewCounted);

void BM_JpegSizeFromFile(benchmark::State& state) {
  // A frame header behind 60 KB of Exif data, as cameras write it.
  std::string jpeg = "\xFF\xD8\xFF\xE1";
  jpeg += static_cast<char>(60000 >> 8);
  jpeg += static_cast<char>(60000 & 0xFF);
  jpeg += std::string(60000 - 2, 'x');
  jpeg += std::string("\xFF\xC0\x00\x0B\x08\x0B\xB8\x0F\xA0\x01\x01\x11\x00", 13);
  const vantorel::testing::TempDir dir;
  const auto path = dir.write("photo.jpg", jpeg);
  for (auto _ : state) benchmark::DoNotOptimize(platform::image_size_of_file(path));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_JpegSizeFromFile);

}  // namespace
}  // namespace vantorel::kit::preview
