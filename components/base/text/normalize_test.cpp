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

TEST(Normalize, NfkcFoldsCompatibilityForms) {
  EXPECT_EQ(to_nfkc("\uff21\uff42\uff13"), "Ab3");         // full-width Latin and digit
  EXPECT_EQ(to_nfkc("\uff76\uff9e"), "\u30ac");              // half-width ka + voiced mark
  EXPECT_EQ(to_nfkc("\ufb01"), "fi");                       // ligature
  EXPECT_EQ(to_nfkc("e\u0301"), "\u00e9");                   // composes like NFC
  EXPECT_EQ(to_nfkc("a\xFF"), "a\uFFFD");
  EXPECT_EQ(to_nfkc(""), "");
}

}  // namespace
}  // namespace vantorel::base::text
