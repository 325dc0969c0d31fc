#include "components/text/content_helpers/extractor/uri_scheme.h"

#include <gtest/gtest.h>

namespace vantorel::text::content_helpers::extractor::uri_schemes {
namespace {

TEST(UriSchemeTest, FindsRegisteredSchemesWithAsciiCaseRetry) {
  ASSERT_TRUE(UriScheme::from_scheme_str("https").has_value());
  EXPECT_EQ(UriScheme::from_scheme_str("https")->status, Status::Permanent);
  EXPECT_EQ(UriScheme::from_scheme_str("HTTPS")->scheme, "https");
  EXPECT_EQ(UriScheme::from_scheme_str("Mailto")->scheme, "mailto");
  EXPECT_EQ(UriScheme::from_scheme_str("wais")->status, Status::Historical);
  EXPECT_EQ(UriScheme::from_scheme_str("ssh")->status, Status::Provisional);
  EXPECT_TRUE(UriScheme::from_scheme_str("coap+tcp").has_value());
  EXPECT_FALSE(UriScheme::from_scheme_str("").has_value());
  EXPECT_FALSE(UriScheme::from_scheme_str("notascheme").has_value());
  EXPECT_FALSE(UriScheme::from_scheme_str("https ").has_value());
}

TEST(UriSchemeTest, KeysWithCapitalsOrSpacesAreFoundOnlyAsWritten) {
  EXPECT_TRUE(UriScheme::from_scheme_str("machineProvisioningProgressReporter").has_value());
  EXPECT_FALSE(UriScheme::from_scheme_str("machineprovisioningprogressreporter").has_value());
  EXPECT_TRUE(UriScheme::from_scheme_str("shttp (OBSOLETE)").has_value());
  EXPECT_FALSE(UriScheme::from_scheme_str("shttp").has_value());
  EXPECT_FALSE(UriScheme::from_scheme_str("shttp (obsolete)").has_value());
}

TEST(UriSchemeTest, TheTableIsSortedAndBounded) {
  const auto entries = all();
  ASSERT_FALSE(entries.empty());
  for (std::size_t i = 1; i < entries.size(); ++i) {
    EXPECT_LT(entries[i - 1].scheme, entries[i].scheme);
  }
  for (const auto& e : entries) EXPECT_LE(e.scheme.size(), longest_scheme_bytes());
}

}  // namespace
}  // namespace vantorel::text::content_helpers::extractor::uri_schemes
