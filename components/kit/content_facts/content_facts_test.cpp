#include "components/kit/content_facts/content_facts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace vantorel::kit::content_facts {
namespace {

// `before`, `count` copies of `c`, then `after`.
std::string padded(std::string_view before, std::size_t count, char c, std::string_view after) {
  std::string s;
  s.reserve(before.size() + count + after.size());
  s.append(before);
  s.append(count, c);
  s.append(after);
  return s;
}

using K = ContentKind;

std::string describe(const std::vector<K>& kinds) {
  std::string s = "[";
  for (const K k : kinds) s += std::to_string(static_cast<int>(k)) + " ";
  return s + "]";
}

struct KindsCase {
  std::string text;
  std::vector<K> kinds;
};

void expect_kinds(const std::vector<KindsCase>& cases) {
  for (const auto& c : cases) {
    const auto facts = detect_content(c.text);
    EXPECT_EQ(facts.kinds, c.kinds)
        << '"' << c.text << "\" gave " << describe(facts.kinds) << " expected "
        << describe(c.kinds);
    EXPECT_EQ(facts.math_value.has_value(),
              std::ranges::find(facts.kinds, K::Math) != facts.kinds.end())
        << c.text;
  }
}

TEST(ContentFacts, EmptyAndBlankTextsAreOnlyTextButStillCounted) {
  const auto empty = detect_content("");
  EXPECT_EQ(empty.kinds, std::vector<K>{K::Text});
  EXPECT_EQ(empty.char_count, 0u);
  EXPECT_EQ(empty.line_count, 0u);
  EXPECT_FALSE(empty.link);
  EXPECT_FALSE(empty.math_value);

  const auto blank = detect_content("  \n\t\r\n \u3000");
  EXPECT_EQ(blank.kinds, std::vector<K>{K::Text});
  EXPECT_EQ(blank.char_count, 8u);
  EXPECT_EQ(blank.line_count, 3u);
}

TEST(ContentFacts, CountsCharactersAndLinesOfTheWholeText) {
  struct Case {
    std::string text;
    std::uint32_t chars;
    std::uint32_t lines;
  };
  const Case cases[] = {
      {"a", 1, 1},          {"a\n", 2, 1},      {"a\nb", 3, 2},       {"a\r\nb\r\n", 6, 2},
      {"a\rb", 3, 1},       {"\n", 1, 1},       {"\n\n", 2, 2},       {"h\u00e9\u20ac\U0001F600", 4, 1},
  };
  for (const auto& c : cases) {
    const auto facts = detect_content(c.text);
    EXPECT_EQ(facts.char_count, c.chars) << c.text;
    EXPECT_EQ(facts.line_count, c.lines) << c.text;
  }
}

TEST(ContentFacts, TextOverTheSizeLimitIsOnlyCounted) {
  std::string text = "see https://example.com now\n";
  text += std::string(kMaxAnalysedBytes + 1 - text.size(), 'x');
  ASSERT_EQ(text.size(), 1'048'577u);
  const auto facts = detect_content(text);
  EXPECT_EQ(facts.kinds, std::vector<K>{K::Text});
  EXPECT_FALSE(facts.link);
  EXPECT_EQ(facts.char_count, 1'048'577u);
  EXPECT_EQ(facts.line_count, 2u);

  text.pop_back();
  EXPECT_EQ(detect_content(text).link, "https://example.com");
}

TEST(ContentFacts, RecognisesNumbers) {
  expect_kinds({
      {"42", {K::Number, K::Text}},
      {"-3.5", {K::Number, K::Text}},
      {".5", {K::Number, K::Text}},
      {"1,234,567.89", {K::Number, K::Text}},
      {"1_000", {K::Number, K::Text}},
      {"1\u2009000", {K::Number, K::Text}},
      {"1\u202F000\u202F000", {K::Number, K::Text}},
      {"  7  ", {K::Number, K::Text}},
      {"5.", {K::Text}},
      {"12,34", {K::Text}},
      {"1,234_567", {K::Text}},
      {"1234,567", {K::Text}},
      {",123", {K::Text}},
      {"1.2.3", {K::Text}},
      {"-", {K::Text}},
      {"1 000", {K::Text}},
  });
}

TEST(ContentFacts, RecognisesArithmeticWithItsValue) {
  struct Case {
    std::string text;
    double value;
  };
  const Case cases[] = {{"1+2*3", 7}, {"3/4", 0.75}, {"2^10 - 24", 1000}, {"(1 + 2) * 3 ", 9}};
  for (const auto& c : cases) {
    const auto facts = detect_content(c.text);
    EXPECT_EQ(facts.kinds, (std::vector<K>{K::Math, K::Text})) << c.text;
    ASSERT_TRUE(facts.math_value) << c.text;
    EXPECT_DOUBLE_EQ(*facts.math_value, c.value) << c.text;
  }
  expect_kinds({
      {"1/0", {K::Text}},
      {"0/0", {K::Text}},
      {"-5", {K::Number, K::Text}},
      {"(5)", {K::Text}},
      {"2024/1/15", {K::Text}},
      {"12/25/2024", {K::Text}},
      {"1/2/24", {K::Text}},
      {"1/2/3", {K::Math, K::Text}},
      {"2 3", {K::Text}},
      {"1+2)", {K::Text}},
      {"1+1\t", {K::Math, K::Text}},
      {"1 + x", {K::Text}},
  });
}

TEST(ContentFacts, DatesAreNeitherTelephoneNumbersNorArithmetic) {
  expect_kinds({
      {"2024-01-15", {K::Date, K::Text}},
      {"2024/01/15", {K::Date, K::Text}},
      {"2024-01-15T10:30:00Z", {K::Date, K::Text}},
      {"2024-01-15 10:30", {K::Date, K::Text}},
      {"2024-01-15t10:30:00.5+05:30", {K::Date, K::Text}},
      {"2024-02-29", {K::Date, K::Text}},
      {"0000-01-01", {K::Date, K::Text}},
      {"2024/01/15 10:30", {K::Text}},
      {"2024-01-15T24:00", {K::Text}},
      {"2024-01-15T10:30+5", {K::Text}},
      {"12:30", {K::Text}},
      {"2023-02-29", {K::Phone, K::Math, K::Text}},
  });
  const auto no_date = detect_content("2024-02-30");
  EXPECT_EQ(no_date.kinds, (std::vector<K>{K::Phone, K::Math, K::Text}));
  EXPECT_EQ(no_date.math_value, 1992.0);
}

TEST(ContentFacts, TimeOfDayRules) {
  const std::pair<std::string, bool> cases[] = {
      {"10:30", true},          {"23:59:60", true},    {"10:30:00.123456789", true},
      {"10:30Z", true},         {"10:30z", true},      {"10:30:00-0800", true},
      {"10:30+05", true},       {"10:30-23:59", true}, {"24:00", false},
      {"10:60", false},         {"10:30:61", false},   {"10:30:", false},
      {"10:30:00.", false},     {"10:30.5", false},    {"10:30+5", false},
      {"10:30+05:3", false},    {"10:30+24", false},   {"10:30 Z", false},
      {"1:30", false},          {"", false},
  };
  for (const auto& [time, ok] : cases) EXPECT_EQ(is_time_with_zone(time), ok) << time;
  EXPECT_FALSE(is_date("2024-01-15\xC3\xA9"));
  EXPECT_FALSE(is_date("2024-13-01"));
  EXPECT_FALSE(is_date("2024-1-015"));
  EXPECT_FALSE(is_date("2024-01/15"));
}

TEST(ContentFacts, RecognisesColours) {
  expect_kinds({
      {"#FFF", {K::Color, K::Text}},
      {"#ff00ff80", {K::Color, K::Text}},
      {"#abcd", {K::Color, K::Text}},
      {"#abcde", {K::Text}},
      {"#ggg", {K::Text}},
  });
  const std::pair<std::string, bool> functional[] = {
      {"rgb(255, 0, 0)", true},
      {"RGB(255,0,0)", true},
      {"rgb(255 0 0 / 50%)", true},
      {"rgb(100%, 0%, 0%)", true},
      {"rgba(255, 0, 0)", true},
      {"rgb(0, 0, 0, 0.5)", true},
      {"hsl(120deg, 50%, 50%)", true},
      {"hsla(-30 50% 50% / 0.5)", true},
      {"hsl(1e3, 0%, 100%)", true},
      {"rgb(256, 0, 0)", false},
      {"rgba(255, 0, 0, 1.5)", false},
      {"hsl(120, 50, 50)", false},
      {"rgb (1, 2, 3)", false},
      {"rgb(1, 2)", false},
      {"rgb(1, 2, 3, 4, 5)", false},
      {"rgb(-1, 0, 0)", false},
      {"rgb(nan, 0, 0)", false},
      {"rgb(inf, 0, 0)", false},
      {"hsl(inf, 50%, 50%)", false},
      {"rgb(1e999, 0, 0)", false},
      {"rgb(", false},
      {"rgb()", false},
      {"cmyk(1, 2, 3)", false},
  };
  for (const auto& [text, ok] : functional) {
    const auto kinds = detect_content(text).kinds;
    EXPECT_EQ(kinds.front() == K::Color, ok) << text;
  }
}

TEST(ContentFacts, RecognisesTelephoneNumbers) {
  expect_kinds({
      {"(012) 345-6789", {K::Phone, K::Text}},
      {"+1 234 567 8901", {K::Phone, K::Text}},
      {"123.456.7890", {K::Text}},
      {"1234567", {K::Number, K::Text}},
      {"+12345678", {K::Phone, K::Number, K::Text}},
      {"+1 (234", {K::Text}},
      {"12) 345 (6789", {K::Text}},
      {"123 45", {K::Text}},
      {"+1234567890123456", {K::Number, K::Text}},
  });
}

TEST(ContentFacts, RecognisesPaths) {
  expect_kinds({
      {"/usr/local/bin", {K::Path, K::Text}},
      {"~/notes.txt", {K::Path, K::Text}},
      {"C:\\Windows", {K::Path, K::Text}},
      {"d:/data", {K::Path, K::Text}},
      {"//share", {K::Text}},
      {"~/", {K::Text}},
      {"/ x", {K::Text}},
      {"/a\n/b", {K::Text}},
      {"1:\\x", {K::Text}},
  });
}

TEST(ContentFacts, RecognisesEmailAddresses) {
  const std::pair<std::string, bool> cases[] = {
      {"ann.lee+tag@example.co.uk", true},
      {"\u00e9l\u00e8ve@\u00e9cole.fr", true},
      {"x@b\u00fccher.\u0434\u0435", true},
      {"ann@localhost", false},
      {"ann@example.123", false},
      {"ann@example.c", false},
      {padded("", 65, 'a', "@example.com"), false},
      {padded("", 64, 'a', "@example.com"), true},
      {".ann@example.com", false},
      {"an..n@example.com", false},
      {"ann.@example.com", false},
      {"@example.com", false},
      {"ann@exa@mple.com", false},
      {"ann@-example.com", false},
      {"ann@example..com", false},
      {"a n@example.com", false},
  };
  for (const auto& [text, ok] : cases) {
    const auto kinds = detect_content(text).kinds;
    EXPECT_EQ(kinds.front() == K::Email, ok) << text;
  }
}

TEST(ContentFacts, RecognisesWebAndMailLinks) {
  expect_kinds({
      {"https://example.com/a?b=1", {K::Url, K::Text}},
      {"www.example.com", {K::Url, K::Text}},
      {"WWW.Example.com/x", {K::Url, K::Text}},
      {"mailto:ann@example.com", {K::Url, K::Text}},
      {"mailto:", {K::Text}},
      {"ftp://example.com", {K::Text}},
      {"https://example.com now", {K::Text}},
      {"http://", {K::Text}},
  });
  EXPECT_EQ(detect_content("https://example.com/a?b=1").link, "https://example.com/a?b=1");
  EXPECT_FALSE(detect_content("www.example.com").link);
}

TEST(ContentFacts, FindsTheFirstWebLinkAnywhere) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"Read https://example.com/page.", "https://example.com/page"},
      {"(see https://example.com/a_(b))", "https://example.com/a_(b)"},
      {"(see https://example.com/x)", "https://example.com/x"},
      {"[HTTPS://Example.com/Path]!", "HTTPS://Example.com/Path"},
      {"xhttps://skipped.com then https://taken.com", "https://taken.com"},
      {"<a href=\"http://example.com/q\">", "http://example.com/q"},
      {"http:// broken then http://ok.example", "http://ok.example"},
      {"httpx://example.com", std::nullopt},
      {"no link here", std::nullopt},
  };
  for (const auto& [text, link] : cases) EXPECT_EQ(detect_content(text).link, link) << text;
}

TEST(ContentFacts, LinkSearchGivesUpAfterManyBrokenCandidates) {
  const auto with_broken = [](int broken) {
    std::string text;
    for (int i = 0; i < broken; ++i) text += "http://[ ";
    text += "https://ok.example";
    return text;
  };
  EXPECT_EQ(detect_content(with_broken(31)).link, "https://ok.example");
  EXPECT_FALSE(detect_content(with_broken(32)).link);
}

TEST(ContentFacts, RecognisesSourceCodeButNotJson) {
  expect_kinds({
      {"let a = 1;\nlet b = 2;", {K::Code, K::Text}},
      {"let a = 1;", {K::Text}},
      {"{\n  \"a\": 1,\n  \"b\": [1, 2]\n}", {K::Json, K::Text}},
      {"[1, 2]", {K::Json, K::Text}},
      {"\"a string\"", {K::Text}},
      {"{\"a\": 1} x", {K::Text}},
      {"def f(x):\n    return x\n", {K::Text}},
      {"def f(x):\n    y = x;\n    return y\n", {K::Code, K::Text}},
      {"hello\n  world\n  again", {K::Text}},
      {"x\n  a;\n\tb", {K::Text}},
      {"letter\nlettuce;", {K::Text}},
      {"#include <a>\nint x;", {K::Code, K::Text}},
  });
}

TEST(ContentFacts, HostileInputsEndQuickly) {
  const std::string huge_block(kMaxAnalysedBytes, '(');
  const std::string cases[] = {
      huge_block,
      std::string(kMaxAnalysedBytes, '['),
      std::string(kMaxAnalysedBytes, '9'),
      padded("", kMaxAnalysedBytes / 2, '-', "1"),
      [] {
        std::string s;
        while (s.size() < kMaxAnalysedBytes - 16) s += "http://[";
        return s;
      }(),
      [] {
        std::string s;
        while (s.size() < kMaxAnalysedBytes / 2) s += "http://[";
        return padded(s, kMaxAnalysedBytes / 2 - 1, ')', "");
      }(),
      padded("rgb(", 100'000, ' ', ")"),
      padded("a@", 500'000, 'b', ".cc"),
      padded("", 500'000, '\n', ";"),
      padded("#", 1000, 'f', ""),
      padded("2024-01-15T10:30:00.", 100'000, '1', ""),
      "\xff\xfe\xc0\xaf http://\xff",
  };
  for (const auto& text : cases) {
    const auto facts = detect_content(text);
    EXPECT_EQ(facts.kinds.back(), K::Text);
  }
  EXPECT_EQ(detect_content(std::string(kMaxAnalysedBytes, '9')).kinds,
            (std::vector<K>{K::Number, K::Text}));
}

struct Parsed {
  std::optional<double> value;
  std::size_t pos;
  std::uint32_t operators;
};

Parsed parse(std::string_view text) {
  MathParser parser(text);
  const auto value = parser.expr(0);
  return {value, parser.pos, parser.operators};
}

TEST(MathParser, EvaluatesWithPrecedenceAndCountsOperators) {
  struct Case {
    std::string text;
    double value;
    std::uint32_t operators;
  };
  const Case cases[] = {
      {"1+2*3", 7, 2},     {"(1+2)*3", 9, 2},  {"10 - 4 - 3", 3, 2}, {"2^3^2", 512, 2},
      {"-2^2", -4, 1},     {"2^-1", 0.5, 1},   {"(2)^3", 8, 1},      {"7 % 3", 1, 1},
      {"-7 % 3", -1, 1},   {".5*4", 2, 1},     {"-5", -5, 0},        {"+5", 5, 0},
      {"(3)", 3, 0},       {"--5", 5, 0},      {"2 ^ 3", 8, 1},      {" 1 + 1 ", 2, 1},
      {"8/2/2", 2, 2},     {"1.25+0.75", 2, 1},
  };
  for (const auto& c : cases) {
    const auto parsed = parse(c.text);
    ASSERT_TRUE(parsed.value) << c.text;
    EXPECT_DOUBLE_EQ(*parsed.value, c.value) << c.text;
    EXPECT_EQ(parsed.operators, c.operators) << c.text;
    EXPECT_EQ(parsed.pos, c.text.size()) << c.text;
  }
}

TEST(MathParser, DivisionByZeroGivesNonFiniteValuesNotFailure) {
  const auto infinity = parse("1/0");
  ASSERT_TRUE(infinity.value);
  EXPECT_EQ(*infinity.value, std::numeric_limits<double>::infinity());
  const auto nan = parse("0/0");
  ASSERT_TRUE(nan.value);
  EXPECT_TRUE(std::isnan(*nan.value));
}

TEST(MathParser, FailsWhereAnOperandOrParenthesisIsMissing) {
  const std::string cases[] = {"", " ", "5.", "1..2", "4 +", "(1+2", "()", "*3", "-", "2^",
                               "(", "1+(2*", "\t1", "a", ".", "3*."};
  for (const auto& c : cases) EXPECT_FALSE(parse(c).value) << '"' << c << '"';
}

TEST(MathParser, StopsBeforeWhatCannotContinueTheExpression) {
  struct Case {
    std::string text;
    double value;
    std::size_t pos;
  };
  const Case cases[] = {
      {"1.2.3", 1.2, 3}, {"2 3", 2, 2}, {"1+2)", 3, 3}, {"4\t+1", 4, 1}, {"6x", 6, 1},
  };
  for (const auto& c : cases) {
    const auto parsed = parse(c.text);
    ASSERT_TRUE(parsed.value) << c.text;
    EXPECT_DOUBLE_EQ(*parsed.value, c.value) << c.text;
    EXPECT_EQ(parsed.pos, c.pos) << c.text;
  }
}

TEST(MathParser, AcceptsSixtyFourNestedLevelsAndRejectsTheNext) {
  const auto nested = [](std::size_t levels) {
    return padded(padded("", levels, '(', "7"), levels, ')', "");
  };
  EXPECT_EQ(parse(nested(64)).value, 7.0);
  EXPECT_FALSE(parse(nested(65)).value);
  EXPECT_EQ(parse(padded("", 64, '-', "3")).value, 3.0);
  EXPECT_FALSE(parse(padded("", 65, '-', "3")).value);
  std::string powers = "1";
  for (int i = 0; i < 65; ++i) powers += "^1";
  EXPECT_FALSE(parse(powers).value);
}

TEST(MathParser, HostileInputsEndWithoutCrashing) {
  const std::string deep_open(1'000'000, '(');
  EXPECT_FALSE(parse(deep_open).value);
  const std::string signs(1'000'000, '-');
  EXPECT_FALSE(parse(signs + "1").value);
  std::string long_sum = "1";
  for (int i = 0; i < 200'000; ++i) long_sum += "+1";
  const auto sum = parse(long_sum);
  ASSERT_TRUE(sum.value);
  EXPECT_EQ(*sum.value, 200'001.0);
  EXPECT_EQ(sum.operators, 200'000u);
  const auto huge = parse(padded("", 5000, '9', "+1"));
  ASSERT_TRUE(huge.value);
  EXPECT_EQ(*huge.value, std::numeric_limits<double>::infinity());
  const auto tiny = parse(padded("0.", 5000, '0', "1*2"));
  ASSERT_TRUE(tiny.value);
  EXPECT_EQ(*tiny.value, 0.0);
  const auto power = parse("9^9^9^9");
  ASSERT_TRUE(power.value);
  EXPECT_EQ(*power.value, std::numeric_limits<double>::infinity());
}

}  // namespace
}  // namespace vantorel::kit::content_facts
