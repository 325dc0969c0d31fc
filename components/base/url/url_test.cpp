#include "components/base/url/url.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace vantorel::base {
namespace {

using Kind = UrlError::Kind;

struct Resolution {
  const char* input;
  const char* base;  // nullptr: no base
  const char* href;
};

std::string parse_href(const char* input, const char* base) {
  auto url = base ? Url::parse(input, base) : Url::parse(input);
  return url ? url->href() : "failure: " + url.error().to_string();
}

TEST(Url, SplitsAnAbsoluteUrlIntoItsComponents) {
  auto url = Url::parse("HTTPS://User:Pa%20ss@Example.COM:8443/a/./b/../c?x=1&y=%zz#Frag");
  ASSERT_TRUE(url) << url.error().to_string();
  EXPECT_EQ(url->href(), "https://User:Pa%20ss@example.com:8443/a/c?x=1&y=%zz#Frag");
  EXPECT_EQ(url->protocol(), "https:");
  EXPECT_EQ(url->scheme(), "https");
  EXPECT_EQ(url->username(), "User");
  EXPECT_EQ(url->password(), "Pa%20ss");
  EXPECT_EQ(url->host(), "example.com:8443");
  EXPECT_EQ(url->hostname(), "example.com");
  EXPECT_EQ(url->port(), "8443");
  EXPECT_EQ(url->port_number(), 8443);
  EXPECT_EQ(url->pathname(), "/a/c");
  EXPECT_EQ(url->search(), "?x=1&y=%zz");
  EXPECT_EQ(url->hash(), "#Frag");
  EXPECT_EQ(url->origin(), "https://example.com:8443");
  EXPECT_EQ(url->host_kind(), HostKind::Domain);
  EXPECT_TRUE(url->is_special());
  EXPECT_FALSE(url->has_opaque_path());
  EXPECT_EQ(url->path_segments(), (std::vector<std::string_view>{"a", "c"}));
  EXPECT_EQ(url->query(), "x=1&y=%zz");
  EXPECT_EQ(url->fragment(), "Frag");
  EXPECT_EQ(url->href_without_fragment(), "https://User:Pa%20ss@example.com:8443/a/c?x=1&y=%zz");
}

TEST(Url, ResolvesAndNormalisesToTheseTexts) {
  const Resolution cases[] = {
      {"http://example.com", nullptr, "http://example.com/"},
      {"http://EXAMPLE.com:80/", nullptr, "http://example.com/"},
      {"  http://a/b\tc\n ", nullptr, "http://a/bc"},
      {"http://a\\b\\c", nullptr, "http://a/b/c"},
      {"sc://a/b\\c", nullptr, "sc://a/b\\c"},
      {"http://0x7f.1/", nullptr, "http://127.0.0.1/"},
      {"http://0177.0.0.1/", nullptr, "http://127.0.0.1/"},
      {"http://2130706433/", nullptr, "http://127.0.0.1/"},
      {"http://[0:0::1]:81/", nullptr, "http://[::1]:81/"},
      {"http://faß.de/", nullptr, "http://xn--fa-hia.de/"},
      {"http://h/ä?ä#ä", nullptr, "http://h/%C3%A4?%C3%A4#%C3%A4"},
      {"http://h/?'", nullptr, "http://h/?%27"},
      {"sc://h/?'", nullptr, "sc://h/?'"},
      {"mailto:Me@Example.COM", nullptr, "mailto:Me@Example.COM"},
      {"vantorel:install?id=x", nullptr, "vantorel:install?id=x"},
      {"../c", "http://a/b/d/e", "http://a/b/c"},
      {"//x/y", "https://a/b", "https://x/y"},
      {"?q", "http://a/b?c#d", "http://a/b?q"},
      {"#f", "http://a/b?c#d", "http://a/b?c#f"},
      {"", "http://a/b?c#d", "http://a/b?c"},
      {"#f", "mailto:x", "mailto:x#f"},
      {"file:///C|/x/../..", nullptr, "file:///C:/"},
      {"file://localhost/x", nullptr, "file:///x"},
      {"file://host/share", nullptr, "file://host/share"},
      {"/y", "file:///C:/x", "file:///C:/y"},
      {"D|/z", "file:///C:/x", "file:///D:/z"},
      {"sc:/.//p", nullptr, "sc:/.//p"},
      // Node 20 answers "sc://h" and "sc:" for these two; ".." leaves the root segment behind.
      {"sc://h/..", nullptr, "sc://h/"},
      {"sc:/a/..", nullptr, "sc:/"},
      // Node 20 reads "u:x" as a drive letter; a drive letter is exactly two characters.
      {"file:///u:x/..", nullptr, "file:///"},
      {"file:///C:x/..", nullptr, "file:///"},
      // Node 20 leaves "^" bare in paths and the space before "?" in an opaque path unescaped.
      {"http://h/a^b", nullptr, "http://h/a%5Eb"},
      {"sc://h/^", nullptr, "sc://h/%5E"},
      {"sc:a b  ?q", nullptr, "sc:a b %20?q"},
      {"sc:a #f", nullptr, "sc:a%20#f"},
      {"sc:a b", nullptr, "sc:a b"},
      // Node 20 refuses ASCII "xn--" labels that are not valid punycode; browsers now keep them.
      {"http://XN--A.com/", nullptr, "http://xn--a.com/"},
      {"https://xn--/", nullptr, "https://xn--/"},
      {"http://10.0.0.xn--pokxncvks/", nullptr, "http://10.0.0.xn--pokxncvks/"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_href(c.input, c.base), c.href)
        << c.input << " against " << (c.base ? c.base : "-");
  }
}

TEST(Url, RefusesWithTheKindThatNamesTheFault) {
  struct Refusal {
    const char* input;
    const char* base;
    Kind kind;
  };
  const Refusal cases[] = {
      {"", nullptr, Kind::MissingSchemeNonRelativeUrl},
      {"example.com/x", nullptr, Kind::MissingSchemeNonRelativeUrl},
      // A base with an opaque path takes only fragments (Node 20 accepts some of these).
      {"x", "mailto:a", Kind::MissingSchemeNonRelativeUrl},
      {"/#f", "sc:opaque", Kind::MissingSchemeNonRelativeUrl},
      {"\\#f", "about:blank", Kind::MissingSchemeNonRelativeUrl},
      {"http://", nullptr, Kind::HostMissing},
      {"http://user@/", nullptr, Kind::HostMissing},
      {"http://:80/", nullptr, Kind::HostMissing},
      {"sc://:80/", nullptr, Kind::HostMissing},
      {"http://h:65536/", nullptr, Kind::PortOutOfRange},
      {"http://h:1x/", nullptr, Kind::PortInvalid},
      {"sc://a b/", nullptr, Kind::HostInvalidCodePoint},
      {"http://a%25b/", nullptr, Kind::DomainInvalidCodePoint},
      {"http://\xC3\xA9.xn--a.com/", nullptr, Kind::DomainToAscii},
      {"http://\xC2\xAD/", nullptr, Kind::DomainToAscii},
      {"http://1.2.3.4.5/", nullptr, Kind::Ipv4TooManyParts},
      {"http://a.09/", nullptr, Kind::Ipv4NonNumericPart},
      {"http://1.256.1.1/", nullptr, Kind::Ipv4OutOfRangePart},
      {"http://[::1/", nullptr, Kind::Ipv6Unclosed},
      {"http://[1::2::3]/", nullptr, Kind::Ipv6MultipleCompression},
  };
  for (const auto& c : cases) {
    auto url = c.base ? Url::parse(c.input, c.base) : Url::parse(c.input);
    ASSERT_FALSE(url) << c.input << " parsed as " << url->href();
    EXPECT_EQ(url.error().kind, c.kind) << c.input << ": " << url.error().to_string();
  }
  EXPECT_EQ(Url::parse("http://h:65536/").error().to_string(), "PortOutOfRange: 65536");
  EXPECT_EQ(Url::parse("http://h:80x?q").error().to_string(), "PortInvalid: 80x");
  EXPECT_EQ(Url::parse("http://a%25b/").error().to_string(), "DomainInvalidCodePoint: a%b");
}

TEST(Url, KeepsCredentialsOutOfErrorTexts) {
  for (const char* input :
       {"http://user:hunter2@h:99999/", "http://user:hunter2@h:1x/", "http://user:hunter2@/",
        "//user:hunter2@h/", "http://user:hunter2@:1/"}) {
    auto url = Url::parse(input);
    ASSERT_FALSE(url) << input;
    EXPECT_EQ(url.error().to_string().find("hunter2"), std::string::npos)
        << url.error().to_string();
  }
}

TEST(Url, ReportsAnUnparsableBaseAsTheFailure) {
  auto url = Url::parse("/x", "not a url");
  ASSERT_FALSE(url);
  EXPECT_EQ(url.error().kind, Kind::MissingSchemeNonRelativeUrl);
}

TEST(Url, ReadsIllFormedUtf8AsReplacementCharacters) {
  // Each maximal ill-formed subsequence is one U+FFFD, written percent-encoded.
  auto url = Url::parse("http://h/a\xC3(\xE2\x82\xFF?\xF0\x9F\x92#\xC0\xAF");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->pathname(), "/a%EF%BF%BD(%EF%BF%BD%EF%BF%BD");
  EXPECT_EQ(url->search(), "?%EF%BF%BD");
  EXPECT_EQ(url->hash(), "#%EF%BF%BD%EF%BF%BD");
  // Decoding comes before tab removal: the tab does not glue the halves of "ä" together.
  EXPECT_EQ(Url::parse("http://h/\xC3\t\xA4")->pathname(), "/%EF%BF%BD%EF%BF%BD");
  EXPECT_FALSE(Url::parse("http://\xFF.com/"));
}

TEST(Url, DescribesHostsAndPortsOfEveryKind) {
  EXPECT_EQ(Url::parse("http://10.0.0.1/")->host_kind(), HostKind::Ipv4);
  EXPECT_EQ(Url::parse("http://[::1]/")->host_kind(), HostKind::Ipv6);
  EXPECT_EQ(Url::parse("http://[::1]/")->hostname(), "[::1]");
  EXPECT_EQ(Url::parse("sc://Some%20Host/")->host_kind(), HostKind::Opaque);
  EXPECT_EQ(Url::parse("sc://Some%20Host/")->hostname(), "Some%20Host");
  EXPECT_EQ(Url::parse("file:///x")->host_kind(), HostKind::Empty);
  EXPECT_EQ(Url::parse("sc://")->host_kind(), HostKind::Empty);
  EXPECT_EQ(Url::parse("mailto:x")->host_kind(), std::nullopt);
  EXPECT_EQ(Url::parse("sc:/x")->host_kind(), std::nullopt);

  EXPECT_EQ(Url::parse("https://h/")->port_or_default(), 443);
  EXPECT_EQ(Url::parse("https://h:443/")->port_number(), std::nullopt);
  EXPECT_EQ(Url::parse("https://h:444/")->port_or_default(), 444);
  EXPECT_EQ(Url::parse("sc://h/")->port_or_default(), std::nullopt);
  EXPECT_EQ(Url::parse("sc://h:443/")->port_number(), 443);
  EXPECT_EQ(Url::parse("sc://h:443/")->host(), "h:443");
  EXPECT_EQ(default_port("ws"), 80);
  EXPECT_EQ(default_port("file"), std::nullopt);
  EXPECT_TRUE(is_special_scheme("file"));
  EXPECT_FALSE(is_special_scheme("vantorel"));
}

TEST(Url, KeepsOpaquePathsAndTheirQueries) {
  auto url = Url::parse("vantorel:install?id=x&name=My%20Plugin#details");
  ASSERT_TRUE(url);
  EXPECT_TRUE(url->has_opaque_path());
  EXPECT_FALSE(url->is_special());
  EXPECT_EQ(url->pathname(), "install");
  EXPECT_TRUE(url->path_segments().empty());
  EXPECT_EQ(url->host(), "");
  EXPECT_EQ(url->origin(), "null");
  auto params = url->search_params();
  EXPECT_EQ(params.get("id"), "x");
  EXPECT_EQ(params.get("name"), "My Plugin");
  EXPECT_EQ(url->fragment(), "details");
}

TEST(Url, TellsAnAbsentQueryAndFragmentFromEmptyOnes) {
  auto none = Url::parse("http://h/p");
  auto empty = Url::parse("http://h/p?#");
  ASSERT_TRUE(none && empty);
  EXPECT_EQ(none->query(), std::nullopt);
  EXPECT_EQ(none->fragment(), std::nullopt);
  EXPECT_EQ(empty->query(), "");
  EXPECT_EQ(empty->fragment(), "");
  EXPECT_EQ(empty->search(), "");
  EXPECT_EQ(empty->hash(), "");
  EXPECT_EQ(empty->href(), "http://h/p?#");
  EXPECT_NE(*none, *empty);
  EXPECT_EQ(empty->href_without_fragment(), "http://h/p?");
  // A query that itself starts with "?" keeps it as part of the first name.
  EXPECT_EQ(Url::parse("http://h/??a=1")->search_params().get("?a"), "1");
}

TEST(Url, ListsPathSegmentsIncludingEmptyOnes) {
  EXPECT_EQ(Url::parse("http://h/")->path_segments(), (std::vector<std::string_view>{""}));
  EXPECT_EQ(Url::parse("http://h/a//b/")->path_segments(),
            (std::vector<std::string_view>{"a", "", "b", ""}));
  EXPECT_TRUE(Url::parse("sc://h")->path_segments().empty());
}

TEST(Url, GivesBlobUrlsTheOriginTheyWrap) {
  EXPECT_EQ(Url::parse("blob:https://a.com:443/id")->origin(), "https://a.com");
  EXPECT_EQ(Url::parse("blob:http://a.com:81/id")->origin(), "http://a.com:81");
  EXPECT_EQ(Url::parse("blob:ftp://a.com/id")->origin(), "null");
  EXPECT_EQ(Url::parse("blob:garbage")->origin(), "null");
  EXPECT_EQ(Url::parse("file:///x")->origin(), "null");
  EXPECT_EQ(Url::parse("ws://h:81/")->origin(), "ws://h:81");
}

TEST(Url, CopiesAreIndependentValues) {
  auto original = Url::parse("https://example.com/a?b#c");
  ASSERT_TRUE(original);
  Url copy = *original;
  original = Url::parse("http://other/");
  EXPECT_EQ(copy.href(), "https://example.com/a?b#c");
  EXPECT_EQ(copy.hostname(), "example.com");
  EXPECT_EQ(copy.search(), "?b");
}

TEST(Url, HandlesHugeInputsInLinearTime) {
  // Long runs of "..", "@" and dots must not make parsing quadratic.
  std::string dots = "file:///" + std::string(100000, 'a');
  for (int i = 0; i < 100000; ++i) dots += "/b/..";
  auto url = Url::parse(dots);
  ASSERT_TRUE(url);
  EXPECT_EQ(url->pathname(), "/" + std::string(100000, 'a') + "/");

  auto ats = Url::parse("http://" + std::string(200000, '@') + "h/");
  ASSERT_TRUE(ats);
  EXPECT_EQ(ats->hostname(), "h");
  EXPECT_EQ(ats->username().size(), 3u * (200000 - 1));

  // IDNA's cost grows with the square of the number of labels; a 1.9 MB host of "é." labels is
  // refused by its length before IDNA sees it, while the same size in ASCII is only lower-cased.
  std::string idna_host;
  for (int i = 0; i < 650000; ++i) idna_host += "\xC3\xA9.";
  auto idna = Url::parse("http://" + idna_host + "/");
  ASSERT_FALSE(idna);
  EXPECT_EQ(idna.error().kind, Kind::DomainToAscii);
  std::string ascii_host;
  for (int i = 0; i < 650000; ++i) ascii_host += "E.";
  auto ascii = Url::parse("http://" + ascii_host + "/");
  ASSERT_TRUE(ascii);
  EXPECT_EQ(ascii->hostname().size(), ascii_host.size());
}

TEST(Url, ParsesFromManyThreadsAtOnce) {
  const Url base = *Url::parse("https://base.example/dir/");
  std::vector<std::thread> threads;
  std::vector<int> mismatches(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 500; ++i) {
        auto a = Url::parse("http://faß.de/x");
        auto b = Url::parse("../日本?q=" + std::to_string(i), &base);
        if (!a || a->hostname() != "xn--fa-hia.de") ++mismatches[t];
        if (!b || b->href() != "https://base.example/%E6%97%A5%E6%9C%AC?q=" + std::to_string(i)) {
          ++mismatches[t];
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int m : mismatches) EXPECT_EQ(m, 0);
}

}  // namespace
}  // namespace vantorel::base
