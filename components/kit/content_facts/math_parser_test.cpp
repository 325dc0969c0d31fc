#include "components/kit/content_facts/math_parser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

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
