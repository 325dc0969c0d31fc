#include "components/kit/preview/text.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

namespace vantorel::kit::preview {
namespace {

clip::ClipData text_in_memory(std::string_view text) {
  return {clip::ClipDescriptor("public.utf8-plain-text"),
          clip::ClipDataStorage::from_bytes(clip::ClipBytes::from_text(text))};
}

clip::ClipData text_on_disk(const std::filesystem::path& path) {
  clip::ClipFileRef reference;
  reference.id.query = "ref-" + path.filename().string();
  reference.path = clip::OsPath::unix_path(path.string());
  reference.type = clip::ClipFileType::kFile;
  std::error_code error;
  reference.size = std::filesystem::file_size(path, error);
  return {clip::ClipDescriptor("public.utf8-plain-text"),
          clip::ClipDataStorage::from_asset(clip::ClipFileAsset{reference, std::nullopt})};
}

struct CountCase {
  std::string name;
  std::string text;
  std::optional<TextStats> stats;
};

std::vector<CountCase> count_cases() {
  std::string long_line;
  for (int i = 0; i < 5000; ++i) long_line += "\xC3\xA9";  // é, straddling every buffer edge
  std::string many_lines;
  for (int i = 0; i < 3000; ++i) many_lines += "line " + std::to_string(i % 10) + "\r\n";
  return {
      {"empty", "", TextStats{0, 0}},
      {"one_character_and_line_feed", "a\n", TextStats{1, 1}},
      {"two_characters_apart", "a\nb", TextStats{2, 2}},
      {"two_crlf_pairs", "\r\n\r\n", TextStats{2, 0}},
      {"carriage_return_at_the_end", "abc\r", TextStats{1, 3}},
      {"every_line_end_character_at_the_end", "ab\r\r\n\n", TextStats{2, 2}},
      {"line_feed_alone", "\n", TextStats{1, 0}},
      {"carriage_return_inside_a_line_counts", "a\rb", TextStats{1, 3}},
      {"combining_mark", "e\xCC\x81", TextStats{1, 1}},
      {"flag_and_family_emoji",
       "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA "
       "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7",
       TextStats{1, 3}},
      {"hangul_syllables_and_jamo", "\xED\x95\x9C\xE1\x84\x80\xE1\x85\xA1", TextStats{1, 2}},
      {"line_longer_than_the_buffer", long_line, TextStats{1, 5000}},
      {"lines_across_buffers", many_lines, TextStats{3000, 18000}},
      {"invalid_utf8", "ok\n\xFF\n", std::nullopt},
      {"truncated_sequence_at_the_end", "ok\n\xE2\x82", std::nullopt},
  };
}

class CountTextStatsTest : public ::testing::TestWithParam<CountCase> {};

TEST_P(CountTextStatsTest, InMemoryAndFromAFileAlike) {
  const CountCase& c = GetParam();
  EXPECT_EQ(count_text_stats(base::as_bytes(c.text)), c.stats);
  const vantorel::testing::TempDir dir;
  EXPECT_EQ(count_text_stats_of_file(dir.write("text", c.text)), c.stats);
}

INSTANTIATE_TEST_SUITE_P(Texts, CountTextStatsTest, ::testing::ValuesIn(count_cases()),
                         [](const auto& info) { return info.param.name; });

TEST(CountTextStatsFileTest, AMissingFileOrADirectoryCannotBeCounted) {
  const vantorel::testing::TempDir dir;
  EXPECT_EQ(count_text_stats_of_file(dir / "missing"), std::nullopt);
  EXPECT_EQ(count_text_stats_of_file(dir.path()), std::nullopt);
}

TEST(TextStatsCacheTest, AnEntryIsServedOnlyForItsSizeAndAnInsertReplacesIt) {
  TextStatsCache cache;
  EXPECT_EQ(cache.try_get_from_cache("k", 10), std::nullopt);
  cache.insert_cache("k", 10, {2, 7});
  EXPECT_EQ(cache.try_get_from_cache("k", 10), (TextStats{2, 7}));
  EXPECT_EQ(cache.try_get_from_cache("k", 11), std::nullopt);
  EXPECT_EQ(cache.try_get_from_cache("other", 10), std::nullopt);
  cache.insert_cache("k", 11, {3, 9});
  EXPECT_EQ(cache.try_get_from_cache("k", 10), std::nullopt);
  EXPECT_EQ(cache.try_get_from_cache("k", 11), (TextStats{3, 9}));
  EXPECT_EQ(cache.entry_count(), 1u);
}

TEST(TextStatsTest, CountsOnceAndThenServesFromTheCache) {
  TextStatsCache cache;
  const auto data = text_in_memory("one\ntwo\n");
  EXPECT_EQ(text_stats(data, cache), (TextStats{2, 6}));
  const std::string key = data.storage.content_id();
  EXPECT_EQ(cache.try_get_from_cache(key, 8), (TextStats{2, 6}));
  // What the cache holds is what a second look gives: nothing is counted again.
  cache.insert_cache(key, 8, {40, 41});
  EXPECT_EQ(text_stats(data, cache), (TextStats{40, 41}));
}

TEST(TextStatsTest, AStoredFileOfAnotherSizeIsCountedAgain) {
  TextStatsCache cache;
  const vantorel::testing::TempDir dir;
  const auto data = text_on_disk(dir.write("note.txt", "a\nbb\nccc"));
  const std::string key = data.storage.content_id();
  cache.insert_cache(key, 3, {40, 41});  // counted when the file had 3 bytes
  EXPECT_EQ(text_stats(data, cache), (TextStats{3, 6}));
  EXPECT_EQ(cache.try_get_from_cache(key, 8), (TextStats{3, 6}));
}

TEST(TextStatsTest, FailuresGiveZerosAndAreNotCached) {
  TextStatsCache cache;
  const vantorel::testing::TempDir dir;
  const auto missing = text_on_disk(dir / "gone.txt");
  EXPECT_EQ(text_stats(missing, cache), (TextStats{0, 0}));
  const auto invalid = text_in_memory("fine\n\xC0\xAF");
  EXPECT_EQ(text_stats(invalid, cache), (TextStats{0, 0}));
  const auto invalid_file = text_on_disk(dir.write("bad.txt", "\xED\xA0\x80"));  // a surrogate
  EXPECT_EQ(text_stats(invalid_file, cache), (TextStats{0, 0}));
  EXPECT_EQ(cache.entry_count(), 0u);
}

TEST(TextStatsTest, ThreadsCountingTheSameTextAgree) {
  TextStatsCache cache;
  std::string text;
  for (int i = 0; i < 500; ++i) text += "\xE4\xBD\xA0\xE5\xA5\xBD world\n";
  const auto data = text_in_memory(text);
  std::vector<TextStats> results(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < results.size(); ++i) {
    threads.emplace_back([&, i] { results[i] = text_stats(data, cache); });
  }
  for (auto& thread : threads) thread.join();
  for (const auto& result : results) EXPECT_EQ(result, (TextStats{500, 4000}));
  EXPECT_EQ(cache.entry_count(), 1u);
}

}  // namespace
}  // namespace vantorel::kit::preview
