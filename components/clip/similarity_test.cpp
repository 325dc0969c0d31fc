#include "components/clip/similarity.h"

#include <gtest/gtest.h>

#include "components/base/crypto/siphash.h"
#include "components/clip/clip.h"

namespace vantorel::clip {
namespace {

ClipEntry entry(std::string_view type, std::string_view text) {
  return ClipEntry{ClipData{ClipDescriptor(std::string(type)),
                            ClipDataStorage::from_bytes(ClipBytes::from_text(text))}};
}

ClipEntry file_entry(std::string_view type, std::string id) {
  return ClipEntry{ClipFile{
      ClipDescriptor(std::string(type)),
      ClipFileAsset{
          ClipFileRef{ClipFileId{std::move(id)}, OsPath::unix_path("/x"), ClipFileType::kFile, 0},
          std::nullopt}}};
}

ClipContent content_of(std::vector<ClipItem> items) {
  ClipContent c;
  c.items = std::move(items);
  return c;
}

const ClipItem kX{{entry("public.text", "x")}};
const ClipItem kY{{entry("public.text", "y")}};
const ClipItem kZ{{entry("public.text", "z")}};

TEST(Similarity, IsTheJaccardIndexOfItemMultisets) {
  EXPECT_FLOAT_EQ(similarity(content_of({kX, kX}), content_of({kX})), 0.5f);
  EXPECT_FLOAT_EQ(similarity(content_of({kX, kY}), content_of({kX, kZ})),
                  static_cast<float>(1) / static_cast<float>(3));
  EXPECT_EQ(similarity(content_of({kX, kY}), content_of({kY, kX})), 1.0f);
  EXPECT_EQ(similarity(content_of({kX}), content_of({kY})), 0.0f);
  EXPECT_EQ(content_of({kX}).similarity(content_of({kX})), 1.0f);
}

TEST(Similarity, EmptyContents) {
  EXPECT_EQ(similarity(ClipContent{}, ClipContent{}), 1.0f);
  EXPECT_EQ(similarity(ClipContent{}, content_of({kX})), 0.0f);
  EXPECT_EQ(similarity(content_of({kX}), ClipContent{}), 0.0f);
}

TEST(Similarity, EntryOrderInsideAnItemDoesNotMatter) {
  const ClipItem ab{{entry("a", "1"), entry("b", "2")}};
  const ClipItem ba{{entry("b", "2"), entry("a", "1")}};
  EXPECT_NE(ab.content_id(), ba.content_id());
  EXPECT_EQ(compute_item_content_id(ab.entries), compute_item_content_id(ba.entries));
  EXPECT_EQ(compute_item_hash(ab.entries), compute_item_hash(ba.entries));
  EXPECT_EQ(similarity(content_of({ab}), content_of({ba})), 1.0f);
}

TEST(Similarity, ExactKeyListsDescriptorAndIdPairsSorted) {
  const ClipItem item{{file_entry("b", "2"), file_entry("a", "9"), file_entry("a", "1")}};
  EXPECT_EQ(compute_item_content_id(item.entries), "a|1|a|9|b|2|");
  EXPECT_EQ(compute_item_content_id({}), "");
  // Ignored entry types still take part in the keys.
  const ClipItem marker{{entry("app.vantorel.content.id", "x")}};
  EXPECT_FALSE(compute_item_content_id(marker.entries).empty());
}

TEST(Similarity, DigestKeyIsSipHashOfTheSortedPairs) {
  const ClipItem item{{file_entry("b", "2"), file_entry("a", "1")}};
  const std::string message =
      "a\xFF"
      "1\xFF"
      "b\xFF"
      "2\xFF";
  const std::uint64_t h = base::siphash13(0, 0, base::as_bytes(message));
  const auto key = compute_item_hash(item.entries);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(key[static_cast<std::size_t>(i)], static_cast<std::uint8_t>(h >> (56 - 8 * i)));
  }
  const std::uint64_t empty = base::siphash13(0, 0, {});
  EXPECT_EQ(compute_item_hash({})[0], static_cast<std::uint8_t>(empty >> 56));
}

TEST(Similarity, OptimizedMatchingRules) {
  std::vector<ClipItem> many(51);
  EXPECT_TRUE(should_use_optimized_matching(many, many.size()));
  std::vector<ClipItem> short_ids{ClipItem{{file_entry("a", "short")}}};
  EXPECT_FALSE(should_use_optimized_matching(short_ids, 1));
  std::vector<ClipItem> long_ids{ClipItem{{entry("a", "x")}}};
  EXPECT_TRUE(should_use_optimized_matching(long_ids, 1));
  std::vector<ClipItem> late(6, ClipItem{{file_entry("a", "s")}});
  late[5] = ClipItem{{entry("a", "x")}};
  EXPECT_FALSE(should_use_optimized_matching(late, late.size()));
  std::vector<ClipItem> no_entries(3);
  EXPECT_FALSE(should_use_optimized_matching(no_entries, 3));
}

TEST(Similarity, DigestAndExactKeysAgreeOnMatches) {
  // Short file ids force digest keys; the same items match the same way.
  const ClipItem a{{file_entry("t", "1")}};
  const ClipItem b{{file_entry("t", "2")}};
  EXPECT_FLOAT_EQ(similarity(content_of({a, a, b}), content_of({a, b, b})), 0.5f);
}

}  // namespace
}  // namespace vantorel::clip
