#include <gtest/gtest.h>

#include "components/base/crypto/hash_blake3.h"
#include "components/clip/clip.h"
#include "components/clip/test_support.h"
#include "tests/support/subprocess.h"

namespace vantorel::clip {
namespace {

ClipEntry text_entry(std::string_view type, std::string_view text) {
  return ClipEntry{ClipData{ClipDescriptor(std::string(type)),
                            ClipDataStorage::from_bytes(ClipBytes::from_text(text))}};
}

ClipEntry disk_entry(std::string reference_path, std::optional<std::string> stored,
                     std::string id = "ref-id") {
  ClipFileAsset asset{ClipFileRef{ClipFileId{std::move(id)}, OsPath::unix_path(reference_path),
                                  ClipFileType::kFile, 0},
                      std::nullopt};
  if (stored) {
    asset.file =
        ClipFileRef{ClipFileId{"stored"}, OsPath::unix_path(*stored), ClipFileType::kFile, 0};
  }
  return ClipEntry{ClipData{ClipDescriptor("public.png"), ClipDataStorage::from_asset(asset)}};
}

std::string hex_of(std::string_view s) { return base::blake3_hex(base::as_bytes(s)); }

const std::string kEmptyHash = "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262";

TEST(ContentId, OfInMemoryDataIsBlake3OfTheBytes) {
  const auto e = text_entry("public.utf8-plain-text", "hello");
  EXPECT_EQ(e.entry_id(), hex_of("hello"));
  EXPECT_EQ(text_entry("x", "").entry_id(), kEmptyHash);
}

TEST(ContentId, ItemJoinsEntryIdsWithBars) {
  ClipItem item{{text_entry("a", "1"), text_entry("b", "2")}};
  EXPECT_EQ(item.content_id(), hex_of(hex_of("1") + "|" + hex_of("2")));
  ClipItem reversed{{text_entry("b", "2"), text_entry("a", "1")}};
  EXPECT_NE(item.content_id(), reversed.content_id());
}

TEST(ContentId, ItemSkipsDynamicTypesAndTheMarker) {
  ClipItem item{{text_entry("dyn.ah62d4rv4gu8y", "x"), text_entry("app.vantorel.content.id", "y")}};
  EXPECT_EQ(item.content_id(), kEmptyHash);
  ClipItem mixed{{text_entry("dyn.x", "x"), text_entry("public.text", "t")}};
  EXPECT_EQ(mixed.content_id(), hex_of(hex_of("t")));
}

TEST(ContentId, FileEntryUsesTheReferenceIdUnread) {
  ClipFile file{ClipDescriptor("public.data"),
                ClipFileAsset{ClipFileRef{ClipFileId{"local-ref:v1:abc"},
                                          OsPath::unix_path("/missing"), ClipFileType::kFile, 1},
                              std::nullopt}};
  EXPECT_EQ(ClipEntry{file}.entry_id(), "local-ref:v1:abc");
}

TEST(ContentId, ContentJoinsItemIdsAndIgnoresTimes) {
  const auto a = ClipContent::from_plain_text("same", EpochMillis::from_unsigned(1));
  auto b = ClipContent::from_plain_text("same", EpochMillis::from_unsigned(2));
  b.types = 3;
  b.source_language = "rust";
  EXPECT_EQ(a.content_id(), b.content_id());
  EXPECT_EQ(a.content_id(), hex_of(a.items[0].content_id()));
  ClipContent two;
  two.items = {ClipItem{{text_entry("a", "1")}}, ClipItem{{text_entry("a", "2")}}};
  EXPECT_EQ(two.content_id(), hex_of(two.items[0].content_id() + "|" + two.items[1].content_id()));
  ClipContent swapped;
  swapped.items = {two.items[1], two.items[0]};
  EXPECT_NE(two.content_id(), swapped.content_id());
  EXPECT_EQ(ClipContent{}.content_id(), kEmptyHash);
}

TEST(ContentId, OnDiskDataHashesTheStoredCopyFirst) {
  testing::ScratchDir dir;
  const auto reference = dir.write("ref.bin", "reference bytes");
  const auto stored = dir.write("stored.bin", std::string(20000, 'z'));
  EXPECT_EQ(disk_entry(reference, stored.string()).entry_id(), hex_of(std::string(20000, 'z')));
  EXPECT_EQ(disk_entry(reference, (dir.path() / "gone").string()).entry_id(),
            hex_of("reference bytes"));
  EXPECT_EQ(disk_entry((dir.path() / "a").string(), (dir.path() / "b").string(), "fallback-id")
                .entry_id(),
            "fallback-id");
  // A stored copy that exists but cannot be read (a directory) gives the fallback, not the
  // reference's hash.
  EXPECT_EQ(disk_entry(reference, dir.path().string(), "dir-fallback").entry_id(), "dir-fallback");
  EXPECT_EQ(disk_entry(std::string("/tmp/a\0b", 8), std::nullopt, "nul").entry_id(), "nul");
}

TEST(ContentId, OnDiskHashMatchesB3sum) {
  if (!vantorel::testing::have_program("b3sum")) GTEST_SKIP() << "b3sum not installed";
  testing::ScratchDir dir;
  std::string content;
  for (int i = 0; i < 100000; ++i) content += static_cast<char>(i * 7);
  const auto path = dir.write("big.bin", content);
  auto result = vantorel::testing::run_process({"b3sum", "--no-names", path.string()});
  ASSERT_TRUE(result);
  EXPECT_EQ(disk_entry(path, std::nullopt).entry_id() + "\n", result->out);
}

}  // namespace
}  // namespace vantorel::clip
