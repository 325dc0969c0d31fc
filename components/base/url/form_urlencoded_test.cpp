#include "components/base/url/form_urlencoded.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/subprocess.h"

namespace vantorel::base {
namespace {

using Pairs = std::vector<FormPair>;

TEST(FormUrlencoded, ParsesPiecesNamesAndValues) {
  EXPECT_EQ(parse_form_urlencoded("a=1&b=2"), (Pairs{{"a", "1"}, {"b", "2"}}));
  EXPECT_EQ(parse_form_urlencoded("&&a&=x&b=&c==d&"),
            (Pairs{{"a", ""}, {"", "x"}, {"b", ""}, {"c", "=d"}}));
  EXPECT_EQ(parse_form_urlencoded("a+b=c+d%2B%20"), (Pairs{{"a b", "c d+ "}}));
  EXPECT_EQ(parse_form_urlencoded("%zz=%4&x=%C3%A4"), (Pairs{{"%zz", "%4"}, {"x", "\xC3\xA4"}}));
  EXPECT_EQ(parse_form_urlencoded("bad=%FF%C3"), (Pairs{{"bad", "\xEF\xBF\xBD\xEF\xBF\xBD"}}));
  EXPECT_TRUE(parse_form_urlencoded("").empty());
}

TEST(FormUrlencoded, SerialisesWithPlusForSpaceAndEscapesAllButTheSafeSet) {
  EXPECT_EQ(serialize_form_urlencoded({{"a b", "c+d"}, {"é", "*-._~!"}}),
            "a+b=c%2Bd&%C3%A9=*-._%7E%21");
  EXPECT_EQ(serialize_form_urlencoded({{"", ""}}), "=");
  EXPECT_EQ(serialize_form_urlencoded({}), "");
  const Pairs round = {{"k=1&", "v?#/"}, {"x y", "\xF0\x9F\x92\xA9"}};
  EXPECT_EQ(parse_form_urlencoded(serialize_form_urlencoded(round)), round);
}

TEST(SearchParams, LooksUpAndEditsLikeUrlSearchParams) {
  auto params = SearchParams::parse("?a=1&b=2&a=3");
  EXPECT_EQ(params.size(), 3u);
  EXPECT_EQ(params.get("a"), "1");
  EXPECT_EQ(params.get("z"), std::nullopt);
  EXPECT_EQ(params.get_all("a"), (std::vector<std::string_view>{"1", "3"}));
  EXPECT_TRUE(params.has("b"));
  EXPECT_TRUE(params.has("a", "3"));
  EXPECT_FALSE(params.has("a", "2"));

  params.append("c", "x y");
  EXPECT_EQ(params.to_string(), "a=1&b=2&a=3&c=x+y");
  params.set("a", "9");  // replaces the first, drops the others, keeps the place
  EXPECT_EQ(params.to_string(), "a=9&b=2&c=x+y");
  params.set("d", "4");
  EXPECT_EQ(params.to_string(), "a=9&b=2&c=x+y&d=4");
  params.remove("b");
  EXPECT_EQ(params.to_string(), "a=9&c=x+y&d=4");
  params.append("a", "10");
  params.remove("a", "9");
  EXPECT_EQ(params.to_string(), "c=x+y&d=4&a=10");
  EXPECT_EQ(SearchParams::parse("??a=1").get("?a"), "1");  // only one "?" is skipped
}

TEST(SearchParams, SortsStablyByUtf16CodeUnits) {
  // U+FFFD sorts after U+1F4A9 in UTF-16 (its lead surrogate is 0xD83D), unlike in UTF-8.
  auto params = SearchParams::parse("z=1&\xEF\xBF\xBD=2&\xF0\x9F\x92\xA9=3&a=4&z=0&a=5");
  params.sort();
  EXPECT_EQ(params.pairs(), (Pairs{{"a", "4"},
                                   {"a", "5"},
                                   {"z", "1"},
                                   {"z", "0"},
                                   {"\xF0\x9F\x92\xA9", "3"},
                                   {"\xEF\xBF\xBD", "2"}}));
}

TEST(SearchParams, MatchesNodeOnParsingSortingAndWriting) {
  if (!testing::have_program("node")) GTEST_SKIP() << "node is not installed";
  const std::vector<std::string> queries = {
      "a=1&b=2",
      "?a=1",
      "??a",
      "a+b=c+d&e%20f=g%2Bh",
      "&&=&=x&y=&z",
      "a=%zz&%=%2&%41=%61",
      "k=%C3%A4%E2%82%AC%F0%9F%92%A9",
      "bad=%FF&worse=%C3%28&end=%E2%82",
      "x=a=b=c",
      "\xC3\xA4=\xE2\x82\xAC&\xEF\xBC\xA1=1",
      "z=1&\xEF\xBF\xBD=2&\xF0\x9F\x92\xA9=3&a=4&z=0&A=5&_=6&~=7",
      "q=!'()*-._~ \"#$&+,/:;<=>?@[\\]^`{|}",
  };
  nlohmann::json request = queries;
  const std::string script = R"JS(
const queries = JSON.parse(require('fs').readFileSync(0, 'utf8'));
const out = queries.map((q) => {
  const p = new URLSearchParams(q);
  const pairs = [...p];
  const written = p.toString();
  p.sort();
  return {pairs, written, sorted: [...p]};
});
process.stdout.write(JSON.stringify(out));
)JS";
  auto result = testing::run_process({"node", "-e", script}, request.dump());
  ASSERT_TRUE(result);
  ASSERT_EQ(result->exit_code, 0) << result->out;
  auto answers = nlohmann::json::parse(result->out);
  ASSERT_EQ(answers.size(), queries.size());
  auto to_pairs = [](const nlohmann::json& list) {
    Pairs pairs;
    for (const auto& p : list) pairs.emplace_back(p[0].get<std::string>(), p[1].get<std::string>());
    return pairs;
  };
  for (std::size_t i = 0; i < queries.size(); ++i) {
    SCOPED_TRACE(queries[i]);
    auto params = SearchParams::parse(queries[i]);
    EXPECT_EQ(params.pairs(), to_pairs(answers[i]["pairs"]));
    EXPECT_EQ(params.to_string(), answers[i]["written"].get<std::string>());
    params.sort();
    EXPECT_EQ(params.pairs(), to_pairs(answers[i]["sorted"]));
  }
}

}  // namespace
}  // namespace vantorel::base
