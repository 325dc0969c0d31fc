#include "components/base/text/case.h"

#include <gtest/gtest.h>

namespace vantorel::base::text {
namespace {

TEST(CaseTest, LowersWithTheFullUnicodeMapping) {
  EXPECT_EQ(to_lower_full("Vim Script"), "vim script");
  EXPECT_EQ(to_lower_full("\xC3\x84RGER"), "\xC3\xA4rger");
  EXPECT_EQ(to_lower_full("\xC4\xB0"), "i\xCC\x87");                 // İ -> i + combining dot
  EXPECT_EQ(to_lower_full("\xCE\x9F\xCE\xA3"), "\xCE\xBF\xCF\x82");  // ΟΣ -> ος (final sigma)
  EXPECT_EQ(to_lower_full("a\xFF"), "a\xEF\xBF\xBD");
  EXPECT_EQ(to_lower_full(""), "");
}

}  // namespace
}  // namespace vantorel::base::text
