#include "components/foundation/utils/url_scheme.h"

#include <gtest/gtest.h>

namespace vantorel::foundation::utils {
namespace {

TEST(RefusedSchemes, AreTheFifteenListedInOrder) {
  EXPECT_EQ(refused_schemes(),
            (std::vector<std::string>{"file", "smb", "afp", "nfs", "cifs", "ftp", "ftps",
                                      "javascript", "vbscript", "data", "blob", "ms-msdt",
                                      "search-ms", "search", "ms-officecmd"}));
  EXPECT_EQ(parse_scheme_list("# c\n\n  a  \n#b\nc\n"), (std::vector<std::string>{"a", "c"}));
}

TEST(CheckOpenableUrl, AllowsOrdinaryLinks) {
  for (const char* link : {"https://example.com/a?b=c", "  http://example.com  ",
                           "mailto:ada@example.com", "tel:+4930123456", "slack://open",
                           "vscode://file/x", "zoommtg://zoom.us/join?confno=1"}) {
    EXPECT_TRUE(check_openable_url(link)) << link;
  }
}

TEST(CheckOpenableUrl, RefusesListedSchemesInAnyCase) {
  const std::pair<const char*, const char*> cases[] = {
      {"file:///etc/passwd", "file"},
      {"FILE:///C:/Windows/System32/calc.exe", "file"},
      {"smb://server/share", "smb"},
      {"search-ms:query=x", "search-ms"},
      {"JavaScript:alert(1)", "javascript"},
      {"data:text/html,<script>x</script>", "data"},
      {"ms-msdt:/id PCWDiagnostic", "ms-msdt"},
      {"  ftp://example.com/file  ", "ftp"},
  };
  for (const auto& [link, scheme] : cases) {
    auto r = check_openable_url(link);
    ASSERT_FALSE(r) << link;
    EXPECT_EQ(r.error(), (UrlRefusal{UrlRefusal::Kind::RefusedScheme, scheme})) << link;
  }
  EXPECT_EQ(check_openable_url("FILE:///x").error().to_string(),
            "links with the scheme `file` are not opened");
}

TEST(CheckOpenableUrl, TextThatIsNoUrlIsUnparseable) {
  for (const char* text : {"not a link", "example.com/page", "", "   ", "http://exa mple.com"}) {
    auto r = check_openable_url(text);
    ASSERT_FALSE(r) << text;
    EXPECT_EQ(r.error().kind, UrlRefusal::Kind::Unparseable) << text;
    EXPECT_EQ(r.error().to_string(), "the link cannot be parsed as a URL");
  }
}

}  // namespace
}  // namespace vantorel::foundation::utils
