#include "components/base/error/error_text.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vantorel::base::error {
namespace {

struct BothTexts {
  std::string to_string() const { return "Io: gone"; }
  std::string debug_string() const { return "Io(Os { code: 2 })"; }
};

// An error of ours with a display text only: wrapping it would put its display text where the
// debug text belongs, so it must not be wrappable.
struct DisplayOnly {
  std::string to_string() const { return "Io: gone"; }
};

static_assert(WrappableError<BothTexts>);
static_assert(!WrappableError<DisplayOnly>);
static_assert(WrappableError<std::string>);
static_assert(WrappableError<std::error_code>);
static_assert(WrappableError<std::runtime_error>);
static_assert(!WrappableError<int>);

TEST(ErrorText, WrappedErrorKeepsBothOfItsTexts) {
  EXPECT_EQ(display_text(BothTexts{}), "Io: gone");
  EXPECT_EQ(debug_text(BothTexts{}), "Io(Os { code: 2 })");
}

TEST(ErrorText, LibraryErrorsGiveTheirDebugTextByType) {
  EXPECT_EQ(debug_text(std::string("a \"b\"")), "\"a \\\"b\\\"\"");
  EXPECT_EQ(display_text(std::runtime_error("bad")), "bad");
  EXPECT_EQ(debug_text(std::runtime_error("bad")), "bad");
}

TEST(ErrorText, VariantForms) {
  EXPECT_EQ(wrapped_text("Database", "Query: locked"), "Database: Query: locked");
  EXPECT_EQ(wrapped_debug("Database", "Query(\"locked\")"), "Database(Query(\"locked\"))");
  EXPECT_EQ(quoted_debug("Count", "a\nb"), "Count(\"a\\nb\")");
}

}  // namespace
}  // namespace vantorel::base::error
