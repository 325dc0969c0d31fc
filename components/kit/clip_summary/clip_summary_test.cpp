#include "components/kit/clip_summary/clip_summary.h"

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "components/base/log/capture_sink.h"
#include "tests/support/temp_dir.h"

namespace vantorel::kit::clip_summary {
namespace {

namespace fs = std::filesystem;
namespace log = base::log;

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

ClipEntrySummary data_entry(std::uint64_t size, std::string id = "data-id") {
  return {ClipEntrySummary::Data{
      {std::move(id), clip::ClipDescriptor("public.utf8-plain-text"), size}}};
}

ClipEntrySummary file_entry(std::optional<std::string> name, std::uint64_t size,
                            std::string id = "file-id-0001") {
  return {ClipEntrySummary::File{
      {std::move(id), clip::ClipDescriptor("public.file-url"), size, std::move(name)}}};
}

ClipSummary summary_of(std::vector<std::vector<ClipEntrySummary>> items) {
  ClipSummary summary;
  summary.id = "clip";
  for (auto& entries : items) summary.content.items.push_back({std::move(entries)});
  return summary;
}

void touch(const fs::path& path, std::size_t bytes = 1) {
  std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
}

TEST(ClipSummaryFigures, LogicalContentSizeAddsEveryDeclaredSize) {
  struct Case {
    std::string name;
    std::vector<std::vector<ClipEntrySummary>> items;
    std::optional<std::uint64_t> expected;  // nullopt: overflow
  };
  const Case cases[] = {
      {"no items", {}, 0},
      {"data and files across items",
       {{data_entry(3), file_entry("a.txt", 40)}, {}, {data_entry(500)}},
       543},
      {"exactly the largest count", {{data_entry(kMax - 1), data_entry(1)}}, kMax},
      {"two data entries past 64 bits", {{data_entry(kMax), data_entry(1)}}, std::nullopt},
      {"file entries overflow too",
       {{file_entry("a", kMax / 2 + 1)}, {file_entry("b", kMax / 2 + 1)}},
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto size = summary_of(c.items).logical_content_size();
    if (c.expected) {
      ASSERT_TRUE(size.has_value());
      EXPECT_EQ(*size, *c.expected);
    } else {
      ASSERT_FALSE(size.has_value());
      EXPECT_EQ(size.error().to_string(), "declared length sum overflowed u64");
    }
  }
}

TEST(ClipSummaryFigures, FilesKeepItemThenEntryOrderAndSkipData) {
  const ClipSummary summary = summary_of(
      {{data_entry(1), file_entry("a", 1, "id-a")},
       {},
       {file_entry("b", 2, "id-b"), data_entry(2), file_entry(std::nullopt, 3, "id-c")}});
  std::vector<std::string> ids;
  for (const ClipFileSummary& file : summary.files()) ids.push_back(file.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"id-a", "id-b", "id-c"}));
  // References point into the summary itself.
  EXPECT_EQ(&summary.files()[0].get(),
            &std::get<ClipEntrySummary::File>(summary.content.items[0].entries[1].value).inner);
}

TEST(ClipSummaryFigures, HasFilesOnlyWithAFileEntry) {
  EXPECT_FALSE(summary_of({}).has_files());
  EXPECT_FALSE(summary_of({{data_entry(1)}, {}, {data_entry(2)}}).has_files());
  EXPECT_TRUE(summary_of({{data_entry(1)}, {data_entry(2), file_entry("a", 1)}}).has_files());
}

TEST(ClipSummaryFigures, ProcessTempDirIsTempThenPidUnderTheRoot) {
  EXPECT_EQ(process_temp_dir("/data/clips"),
            fs::path("/data/clips/temp") / ("p" + std::to_string(::getpid())));
  EXPECT_FALSE(fs::exists(process_temp_dir(testing::TempDir().path())));
}

TEST(ClipSummaryStoredBytes, CountsDataAndListedFilesByDeclaredSize) {
  const std::string composed = "caf\xC3\xA9.txt";     // é as one code point
  const std::string decomposed = "cafe\xCC\x81.txt";  // e followed by a combining acute
  struct Case {
    std::string name;
    std::vector<std::string> on_disk;  // names in the bundle's "files" directory
    bool files_dir;
    std::vector<std::vector<ClipEntrySummary>> items;
    std::uint64_t expected;
  };
  const Case cases[] = {
      {"no items", {}, false, {}, 0},
      {"data only, no files directory", {}, false, {{data_entry(7)}, {data_entry(5)}}, 12},
      {"listed file counts its declared size, not its size on disk",
       {"a.txt"},
       true,
       {{data_entry(7), file_entry("a.txt", 1000)}},
       1007},
      {"file not listed is not counted", {"a.txt"}, true, {{file_entry("b.txt", 1000)}}, 0},
      {"no files directory counts no file",
       {},
       false,
       {{data_entry(2), file_entry("a.txt", 9)}},
       2},
      {"empty files directory counts no file", {}, true, {{file_entry("a.txt", 9)}}, 0},
      {"empty name is never found", {"a.txt"}, true, {{file_entry("", 9)}}, 0},
      {"composed name, decomposed on disk", {decomposed}, true, {{file_entry(composed, 30)}}, 30},
      {"decomposed name, composed on disk", {composed}, true, {{file_entry(decomposed, 30)}}, 30},
      {"every entry of a name counts",
       {"a.txt"},
       true,
       {{file_entry("a.txt", 1)}, {file_entry("a.txt", 2)}},
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir bundle;
    if (c.files_dir) {
      fs::create_directory(bundle.path() / "files");
      for (const std::string& name : c.on_disk) touch(bundle.path() / "files" / name, 4);
    }
    log::ScopedLogCapture capture(log::Level::Trace);
    EXPECT_EQ(summary_of(c.items).stored_bytes(bundle.path()), c.expected);
    EXPECT_TRUE(capture.records().empty());
  }
}

TEST(ClipSummaryStoredBytes, RejectedNamesAreLoggedAndNotCounted) {
  struct Case {
    std::optional<std::string> name;
    std::string id;
    std::string reason;
    std::string logged_id;
  };
  const Case cases[] = {
      {std::nullopt, "0123456789abcdef", "no_name", "01234567"},
      {"a/b", "0123456789abcdef", "suspicious_name", "01234567"},
      {"a\\b", "short", "suspicious_name", "short"},
      {".", "12345678", "suspicious_name", "12345678"},
      {"..", "1234567\xC3\xA9", "suspicious_name", "1234567\xC3\xA9"},  // byte 8 inside é
  };
  testing::TempDir bundle;
  fs::create_directory(bundle.path() / "files");
  touch(bundle.path() / "files" / "a");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason + " " + c.id);
    log::ScopedLogCapture capture(log::Level::Trace);
    const ClipSummary summary = summary_of({{data_entry(5), file_entry(c.name, 100, c.id)}});
    EXPECT_EQ(summary.stored_bytes(bundle.path()), 5u);
    const auto records = capture.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, log::Level::Warn);
    EXPECT_EQ(records[0].target, "vantorel_kit::clip_summary");
    EXPECT_EQ(records[0].message, "counted as an external file");
    EXPECT_EQ(records[0].fields,
              (std::vector<log::Field>{
                  {"event", "file_entry.rejected"}, {"reason", c.reason}, {"file", c.logged_id}}));
  }
}

TEST(ClipSummaryStoredBytes, RejectionsAreLoggedEvenWithoutAFilesDirectory) {
  testing::TempDir bundle;
  log::ScopedLogCapture capture(log::Level::Trace);
  EXPECT_EQ(summary_of({{file_entry(std::nullopt, 4)}}).stored_bytes(bundle.path()), 0u);
  ASSERT_NE(capture.sink().find_event("file_entry.rejected"), std::nullopt);
}

TEST(ClipSummaryStoredBytes, NoRecordWhenWarningsAreFilteredOut) {
  testing::TempDir bundle;
  log::ScopedLogCapture capture(log::Level::Error);
  EXPECT_EQ(summary_of({{file_entry("../x", 4)}}).stored_bytes(bundle.path()), 0u);
  EXPECT_TRUE(capture.records().empty());
}

}  // namespace
}  // namespace vantorel::kit::clip_summary
