#include "components/base/text/normalize.h"

#include <gtest/gtest.h>

namespace vantorel::base::text {
namespace {

TEST(Normalize, ComposesDecomposedLettersAndKeepsTheRest) {
  EXPECT_EQ(to_nfc("e\xCC\x81"), "\xC3\xA9");  // e + combining acute -> é
  EXPECT_EQ(to_nfc("Gru\xCC\x88\xC3\x9F"
                   "e"),
            "Gr\xC3\xBC\xC3\x9F"
            "e");  // u + diaeresis
  EXPECT_EQ(to_nfc("plain/ascii.txt"), "plain/ascii.txt");
  EXPECT_EQ(to_nfc("a\xFF"
                   "b"),
            "a\xEF\xBF\xBD"
            "b");  // invalid byte -> U+FFFD
  EXPECT_EQ(to_nfc(""), "");
}

}  // namespace
}  // namespace vantorel::base::text
