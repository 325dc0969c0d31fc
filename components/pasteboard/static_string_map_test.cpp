#include "components/pasteboard/static_string_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantorel::pasteboard {
namespace {

// In a table of 16 slots, "beta"/"eta" and "alpha"/"theta" share home slots, and "zeta" and
// "key9" both hash to the last slot, so "key9" wraps around to the start.
const char* const kKeys[] = {"alpha", "beta", "gamma", "delta", "epsilon",
                             "zeta",  "eta",  "theta", "key9"};
constexpr int kKeyCount = 9;

TEST(StaticMapHash, IsFnv1a64) {
  // Published FNV-1a 64-bit test vectors.
  EXPECT_EQ(static_map_hash(""), 0xcbf29ce484222325ULL);
  EXPECT_EQ(static_map_hash("a"), 0xaf63dc4c8601ec8cULL);
  EXPECT_EQ(static_map_hash("foobar"), 0x85944171f73967e8ULL);
  static_assert(static_map_hash("a") == 0xaf63dc4c8601ec8cULL);
}

// Lays out slots the way the build-time generator does.
template <typename V>
std::vector<std::uint16_t> lay_out(const std::vector<typename StaticStringMap<V>::Entry>& entries,
                                   std::size_t size) {
  std::vector<std::uint16_t> slots(size, 0);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::size_t at = static_map_hash(entries[i].key) & (size - 1);
    while (slots[at] != 0) at = (at + 1) & (size - 1);
    slots[at] = static_cast<std::uint16_t>(i + 1);
  }
  return slots;
}

TEST(StaticStringMap, FindsExactKeysAcrossCollisions) {
  std::vector<StaticStringMap<int>::Entry> entries;
  for (int i = 0; i < kKeyCount; ++i) entries.push_back({std::string_view(kKeys[i]), i * 10});
  const auto slots = lay_out<int>(entries, 16);
  ASSERT_EQ(static_map_hash("zeta") & 15, 15u);
  ASSERT_EQ(static_map_hash("key9") & 15, 15u);
  ASSERT_EQ(slots[0], kKeyCount) << "key9 should have wrapped to slot 0";
  const StaticStringMap<int> map(entries, slots);
  EXPECT_EQ(map.size(), static_cast<std::size_t>(kKeyCount));
  for (int i = 0; i < kKeyCount; ++i) {
    const int* value = map.find(kKeys[i]);
    ASSERT_NE(value, nullptr) << kKeys[i];
    EXPECT_EQ(*value, i * 10);
  }
  EXPECT_EQ(map.find("Alpha"), nullptr);
  EXPECT_EQ(map.find("alph"), nullptr);
  EXPECT_EQ(map.find(""), nullptr);
  EXPECT_EQ(map.find(std::string_view("alpha\0", 6)), nullptr);
}

TEST(StaticStringMap, EmptyMapFindsNothing) {
  const StaticStringMap<int> map({}, {});
  EXPECT_EQ(map.find("anything"), nullptr);
  EXPECT_EQ(map.size(), 0u);
}

TEST(LowercaseRetry, ProbesOnceWithoutCapitalsAndTwiceWithThem) {
  std::vector<std::string> probes;
  auto probe = [&](std::string_view key) -> const int* {
    probes.emplace_back(key);
    return nullptr;
  };
  find_with_lowercase_retry("public.png", probe);
  EXPECT_EQ(probes, std::vector<std::string>{"public.png"});

  probes.clear();
  find_with_lowercase_retry("Public.PNG-\xC3\x89", probe);
  EXPECT_EQ(probes, (std::vector<std::string>{"Public.PNG-\xC3\x89", "public.png-\xC3\x89"}));

  probes.clear();
  static const int kFound = 1;
  auto finds_first = [&](std::string_view key) -> const int* {
    probes.emplace_back(key);
    return &kFound;
  };
  EXPECT_EQ(find_with_lowercase_retry("ABC", finds_first), &kFound);
  EXPECT_EQ(probes, std::vector<std::string>{"ABC"});

  probes.clear();
  find_with_lowercase_retry(std::string(kMaxStaticKeyLength + 1, 'A'), probe);
  EXPECT_EQ(probes.size(), 1u) << "keys longer than any key are not copied";
}

}  // namespace
}  // namespace vantorel::pasteboard
