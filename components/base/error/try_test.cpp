#include "components/base/error/try.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vantorel::base::error {
namespace {

struct LowError {
  std::string text;
};

// An upper error that converts from the lower one only explicitly, as errors here do.
struct HighError {
  explicit HighError(LowError low) : text("High: " + low.text) {}
  std::string text;
};

std::expected<int, LowError> parse(bool ok) {
  if (!ok) return std::unexpected(LowError{"bad digit"});
  return 7;
}

std::expected<void, LowError> check(bool ok) {
  if (!ok) return std::unexpected(LowError{"refused"});
  return {};
}

std::expected<int, LowError> doubled(bool ok) {
  const int v = VANTOREL_TRY(parse(ok));
  return v * 2;
}

std::expected<int, HighError> checked_then_parsed(bool check_ok, bool parse_ok, int& steps) {
  VANTOREL_TRY(check(check_ok));
  ++steps;
  const int v = VANTOREL_TRY(parse(parse_ok));
  ++steps;
  return v;
}

TEST(Try, GivesTheValueOnSuccess) {
  ASSERT_TRUE(doubled(true).has_value());
  EXPECT_EQ(*doubled(true), 14);
}

TEST(Try, ReturnsTheSameErrorOnFailure) {
  const auto r = doubled(false);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().text, "bad digit");
}

TEST(Try, ConvertsTheErrorUpwardAndStopsAtTheFirstFailure) {
  const struct {
    bool check_ok, parse_ok;
    int steps;
    const char* error;  // nullptr: success
  } cases[] = {
      {true, true, 2, nullptr},
      {false, true, 0, "High: refused"},
      {true, false, 1, "High: bad digit"},
  };
  for (const auto& c : cases) {
    int steps = 0;
    const auto r = checked_then_parsed(c.check_ok, c.parse_ok, steps);
    EXPECT_EQ(steps, c.steps);
    if (c.error == nullptr) {
      EXPECT_EQ(r.value_or(-1), 7);
    } else {
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error().text, c.error);
    }
  }
}

std::expected<std::unique_ptr<int>, LowError> make_box(bool ok) {
  if (!ok) return std::unexpected(LowError{"no box"});
  return std::make_unique<int>(3);
}

std::expected<int, LowError> open_box(bool ok) {
  std::unique_ptr<int> box = VANTOREL_TRY(make_box(ok));
  return *box;
}

TEST(Try, MovesMoveOnlyValuesOut) {
  EXPECT_EQ(open_box(true).value_or(0), 3);
  EXPECT_EQ(open_box(false).error().text, "no box");
}

std::expected<int, LowError> from_held(const std::expected<int, LowError>& held) {
  return VANTOREL_TRY(held) + 1;
}

TEST(Try, LeavesAResultItOnlyRefersToIntact) {
  const std::expected<int, LowError> failed = std::unexpected(LowError{"kept"});
  EXPECT_EQ(from_held(failed).error().text, "kept");
  EXPECT_EQ(failed.error().text, "kept");
  EXPECT_EQ(from_held(41).value_or(0), 42);
}

}  // namespace
}  // namespace vantorel::base::error
