#include <gtest/gtest.h>

#include <random>
#include <string>

#include "components/text/content_helpers/extractor/url_extract_reference.h"
#include "components/text/content_helpers/extractor/url_nom.h"

namespace vantorel::text::content_helpers::extractor::url_nom {
namespace {

struct Case {
  const char* text;
  std::vector<Segment> segments;
};

std::vector<Segment> segments_of(std::string_view text) {
  std::vector<Segment> out;
  for (const auto& m : extract_urls(text)) out.push_back(m.to_segment());
  return out;
}

TEST(ExtractUrlsTest, FindsUrlsInMixedText) {
  const Case cases[] = {
      {"", {}},
      {"no links here", {}},
      {"see example.com.", {{"example.com", 4, 15}}},
      {"see example.com, then", {{"example.com", 4, 16}}},
      {"foo://example.com", {{"example.com", 6, 17}}},
      {"@example.com", {{"example.com", 1, 12}}},
      // No dotted-digits test holds at the first digit, but one does at the second number.
      {"1.2.3.4.5 ok", {{"2.3.4.5", 2, 9}}},
      {"1.2.3.4.com ok", {{"1.2.3.4.com", 0, 11}}},
      {"at example.com:8080/path", {{"example.com", 3, 14}}},
      {"at example.com:8080/path ", {{"example.com:8080/path", 3, 24}}},
      {"at https://example.com:8080/path", {{"https://example.com:8080/path", 3, 32}}},
      {"mail alice@example.com now", {{"alice@example.com", 5, 22}}},
      // Shortening reads the longest prefix that is an address.
      {"ping 192.168.1.1 and 10.0.0.256", {{"192.168.1.1", 5, 16}, {"10.0.0.25", 21, 30}}},
      // "[" ends the candidate of the scheme; the bracketed host starts its own.
      {"go to http://[::1]:8080/x now", {{"[::1]:8080/x", 13, 25}}},
      {"host [2001:db8::1]:80/a b", {{"[2001:db8::1]:80/a", 5, 23}}},
      {"(https://example.org/a?b=1#c)", {{"https://example.org/a?b=1#c", 1, 28}}},
      {"链接：https://example.com/路径", {{"https://example.com/", 9, 29}}},
      {"一个网址example.com，另一个", {{"example.com", 12, 23}}},
      {"a.com b.org", {{"a.com", 0, 5}, {"b.org", 6, 11}}},
      {"readme.txt and notes.md", {{"notes.md", 15, 23}}},
      {"user:pw@example.com/x?q=1", {{"user:pw@example.com/x?q=1", 0, 25}}},
      {"HTTPS://Example.com/A", {{"HTTPS://Example.com/A", 0, 21}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(segments_of(c.text), c.segments);
  }
}

TEST(ExtractUrlsTest, MatchesTheObviousAlgorithmOnGeneratedText) {
  // Pieces that make the start tests, the trailing scan and the shortening disagree often.
  const std::vector<std::string> pieces = {
      "a", "b.",  "com", "org", ".",  "-",    "@",      ":",  "/",  "//", "://", "http", "https",
      "1", "255", "0",   "[",   "]",  "::1",  "?",      "=",  "&",  "#",  "%",   "%41",  "_",
      "~", " ",   ",",   "中",  "。", "x.io", "mailto", "io", "例", "\t", "a-b", "8080", "+",
  };
  std::mt19937 random(12345);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(1, 14);
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    for (int n = length(random); n > 0; --n) text += pieces[pick(random)];
    SCOPED_TRACE(text);
    const auto fast = extract_urls(text);
    const auto slow = reference::extract_urls(text);
    ASSERT_EQ(fast.size(), slow.size());
    for (std::size_t i = 0; i < fast.size(); ++i) {
      EXPECT_EQ(fast[i].start, slow[i].start);
      EXPECT_EQ(fast[i].end, slow[i].end);
      EXPECT_EQ(fast[i].url, slow[i].url);
    }
  }
}

TEST(ExtractUrlsTest, HostileTextStaysLinear) {
  // Each of these made an early version rescan a long run at every character.
  const auto repeat = [](std::string_view piece, int times, std::string_view tail) {
    std::string s;
    for (int i = 0; i < times; ++i) s += piece;
    s += tail;
    return s;
  };
  const std::vector<std::string> texts = {
      repeat("a", 300000, "_@!"),
      repeat("a.", 100000, "x_@ "),
      repeat("@", 300000, ""),
      repeat("1", 300000, "."),
      repeat("a.b-", 60000, "@") + repeat("!", 100000, " "),
      repeat("x.com:", 50000, ""),
      repeat("a.", 100000, repeat(".", 100000, "")),
      repeat("[::1", 50000, "]"),
      repeat("ab%", 100000, ":x@"),
  };
  for (const auto& text : texts) {
    const auto matches = extract_urls(text);
    for (std::size_t i = 1; i < matches.size(); ++i) {
      EXPECT_LE(matches[i - 1].end, matches[i].start);
    }
  }
  SUCCEED();
}

}  // namespace
}  // namespace vantorel::text::content_helpers::extractor::url_nom
