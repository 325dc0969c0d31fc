#include "components/text/content_helpers/extractor/url_nom.h"

#include <gtest/gtest.h>

#include "components/text/content_helpers/extractor/domain_suffix.h"

namespace vantorel::text::content_helpers::extractor::url_nom {
namespace {

using Form = QueryValue::Form;

struct DisplayCase {
  const char* text;
  const char* display;  // nullptr: the parse fails
};

TEST(UrlTest, ReadsAndWritesBackUrls) {
  const DisplayCase cases[] = {
      {"https://example.com", "https://example.com"},
      {"HTTPS://Example.COM/Path", "HTTPS://Example.COM/Path"},
      {"example.com", "example.com"},
      {"http://example.com/", "http://example.com/"},
      {"http://example.com/a/b/", "http://example.com/a/b/"},
      {"http://example.com/a//b", "http://example.com/a/"},
      {"http://example.com//", "http://example.com/"},
      {"example.com:8080/x", "example.com:8080/x"},
      {"example.com:65535", "example.com:65535"},
      {"example.com:65536", "example.com"},
      {"example.com:", "example.com"},
      {"example.com:00080", "example.com:80"},
      {"ftp://user:pa%20ss@files.example.org/pub", "ftp://user:pa%20ss@files.example.org/pub"},
      {"ftp://user:@files.example.org", "ftp://user:@files.example.org"},
      {"alice@example.com", "alice@example.com"},
      {"mailto:bob@example.com", "mailto:bob@example.com"},
      {"http://192.168.0.1:3000/api", "http://192.168.0.1:3000/api"},
      {"10.0.0.1", "10.0.0.1"},
      {"010.0.0.1", nullptr},
      {"1.2.3.4.5", nullptr},
      {"http://[2001:DB8:0:0:0:0:0:1]:443/", "http://[2001:db8::1]:443/"},
      {"[::1]", "[::1]"},
      {"[0:0:0:0:0:ffff:c000:280]", "[::ffff:192.0.2.128]"},
      {"[1:0:0:2:0:0:0:3]", "[1:0:0:2::3]"},
      {"[1:2:3:4:5:6:7:8]", "[1:2:3:4:5:6:7:8]"},
      {"[1:2:3:4:5:6:7:8:9]", nullptr},
      {"[::ffff:1.2.3.4]", nullptr},
      {"example.com/a%2Fb/%E4%BD%A0", "example.com/a/b/%E4%BD%A0"},
      {"example.com/%ff", "example.com/%25ff"},
      {"example.com?b=1&a=2", "example.com?b=1&a=2"},
      {"example.com?", "example.com"},
      {"example.com?x=%2b", "example.com?x=%2B"},
      {"example.com#frag", "example.com#frag"},
      {"example.com#", "example.com#"},
      {"example.com#%E4%BD%A0/x?y", "example.com#%E4%BD%A0/x?y"},
      {"example.com#你好", "example.com#%E4%BD%A0%E5%A5%BD"},
      {"例子.中国", nullptr},
      {"x.中国/路径", "x.中国/"},
      {"unknownscheme://example.com", nullptr},
      {"notascheme://x", nullptr},
      {"http://", nullptr},
      {"", nullptr},
      {"localhost", nullptr},
      {"example.invalidtld", nullptr},
      {"-example.com", nullptr},
      {"example-.com", nullptr},
      {"a..com", nullptr},
      {"example.com.", nullptr},
      {"@example.com", nullptr},
      {"example.com, and more", "example.com"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto url = Url::parse(c.text);
    if (c.display == nullptr) {
      EXPECT_FALSE(url.has_value()) << url->to_string();
      continue;
    }
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->to_string(), c.display);
  }
}

TEST(UrlTest, ReadsEachComponent) {
  auto url = Url::parse("HTTP://u%41:p%2F@Sub.Example.com:81/a/b%20c/?q=1#f%20g");
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(url->scheme, "HTTP");
  ASSERT_TRUE(url->authority.user_info.has_value());
  EXPECT_EQ(url->authority.user_info->username, "uA");
  EXPECT_EQ(url->authority.user_info->password, "p/");
  EXPECT_EQ(url->authority.host, Host(std::string("Sub.Example.com")));
  EXPECT_EQ(url->authority.port, 81);
  EXPECT_EQ(url->path, (std::vector<std::string>{"a", "b c", ""}));
  EXPECT_EQ(url->query.text, "q=1");
  EXPECT_EQ(url->fragment, "f g");
  EXPECT_EQ(url->to_string(), "HTTP://uA:p%2F@Sub.Example.com:81/a/b%20c/?q=1#f%20g");

  auto bare = Url::parse("example.com");
  ASSERT_TRUE(bare.has_value());
  EXPECT_TRUE(bare->path.empty());
  EXPECT_EQ(bare->query.text, "");
  EXPECT_FALSE(bare->fragment.has_value());
}

TEST(UrlTest, MailtoWithoutSlashesIsUserInfoNamedMailto) {
  auto url = Url::parse("mailto:someone@example.com");
  ASSERT_TRUE(url.has_value());
  EXPECT_FALSE(url->scheme.has_value());
  ASSERT_TRUE(url->authority.user_info.has_value());
  EXPECT_EQ(url->authority.user_info->username, "mailto");
  EXPECT_EQ(url->authority.user_info->password, "someone");
  EXPECT_TRUE(url->is_email());
}

struct EmailCase {
  const char* text;
  bool email;
};

TEST(UrlTest, TellsEmailAddresses) {
  const EmailCase cases[] = {
      {"alice@example.com", true},
      {"mailto://alice@example.com", true},
      {"MAILTO://alice@example.com", false},
      {"mailto://example.com", true},
      {"http://alice@example.com", false},
      {"alice@192.168.0.1", false},
      {"example.com", false},
      {"alice:secret@example.com", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto url = Url::parse(c.text);
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->is_email(), c.email);
  }
}

TEST(UrlTest, SplitsTheQueryIntoParametersByForm) {
  const Query query{"flag&one=1&plus=a+b&comma=x,y&arr[]=v&empty=&enc=%2B,z&k%20y=%41"};
  EXPECT_EQ(query.params(), (std::vector<QueryParam>{
                                {"flag", {Form::Flag, {}}},
                                {"one", {Form::Single, {"1"}}},
                                {"plus", {Form::PlusList, {"a", "b"}}},
                                {"comma", {Form::CommaList, {"x", "y"}}},
                                {"arr", {Form::Array, {"v"}}},
                                {"empty", {Form::Empty, {}}},
                                {"enc", {Form::CommaList, {"+", "z"}}},
                                {"k y", {Form::Single, {"A"}}},
                            }));
}

TEST(UrlTest, GathersRepeatedKeysWhereTheyWereFirstMet) {
  const Query query{"k[]=1&a=x&k[]=2&a&a=&a=p+q"};
  EXPECT_EQ(query.params(), (std::vector<QueryParam>{
                                {"k", {Form::Merged, {"1", "2"}}},
                                {"a", {Form::Merged, {"x", "p", "q"}}},
                            }));
  EXPECT_EQ(Query{""}.params(), (std::vector<QueryParam>{{"", {Form::Flag, {}}}}));
  EXPECT_EQ(Query{"a&"}.params(),
            (std::vector<QueryParam>{{"a", {Form::Flag, {}}}, {"", {Form::Flag, {}}}}));
  EXPECT_EQ(Query{"[]=1"}.params(), (std::vector<QueryParam>{{"", {Form::Array, {"1"}}}}));
}

TEST(UrlTest, WritesTheQueryFromItsParameters) {
  const DisplayCase cases[] = {
      {"example.com?k%5B%5D=1&k%5B%5D=2", "example.com?k=1&k=2"},
      {"example.com?k[]=1", "example.com?k"},
      {"example.com?b&b", "example.com?"},
      {"example.com?a=1&b=2&a=3", "example.com?a=1&a=3&b=2"},
      {"example.com?a=x+y&c=1,2&d%5B%5D=z&e=", "example.com?a=x+y&c=1,2&d[]=z&e="},
      {"example.com?q=%7e", "example.com?q=~"},
      {"example.com?q=%26", "example.com?q=%26"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto url = Url::parse(c.text);
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->to_string(), c.display);
  }
}

TEST(UrlTest, ValidatesDomains) {
  EXPECT_TRUE(validate_domain("example.com"));
  EXPECT_TRUE(validate_domain("EXAMPLE.COM"));
  EXPECT_TRUE(validate_domain("a-b.c-d.org"));
  EXPECT_TRUE(validate_domain("1.example.io"));
  EXPECT_TRUE(validate_domain("x.例子.中国"));
  EXPECT_FALSE(validate_domain("例子.中国"));
  EXPECT_TRUE(validate_domain("x.xn--fiqs8s"));
  EXPECT_FALSE(validate_domain(""));
  EXPECT_FALSE(validate_domain("com"));
  EXPECT_FALSE(validate_domain("例子.com"));
  EXPECT_FALSE(validate_domain(".example.com"));
  EXPECT_FALSE(validate_domain("example..com"));
  EXPECT_FALSE(validate_domain("example.-com"));
  EXPECT_FALSE(validate_domain("example.com."));
  EXPECT_FALSE(validate_domain("readme.txt"));
}

TEST(UrlTest, KnowsDomainSuffixes) {
  EXPECT_TRUE(tld::is_valid_suffix("com"));
  EXPECT_TRUE(tld::is_valid_suffix("CoM"));
  EXPECT_TRUE(tld::is_valid_suffix("中国"));
  EXPECT_TRUE(tld::is_valid_suffix("xn--p1ai"));
  EXPECT_FALSE(tld::is_valid_suffix(""));
  EXPECT_FALSE(tld::is_valid_suffix(".com"));
  EXPECT_FALSE(tld::is_valid_suffix("com."));
  EXPECT_FALSE(tld::is_valid_suffix("co.uk"));
  EXPECT_FALSE(tld::is_valid_suffix("notasuffix"));
}

TEST(UrlTest, LongHostileTextParsesInOnePass) {
  const std::string labels = [] {
    std::string s;
    for (int i = 0; i < 100000; ++i) s += "a.";
    return s + "com";
  }();
  auto url = Url::parse(labels);
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(url->to_string(), labels);
  std::string escapes(200000, '%');
  escapes += '@';
  EXPECT_FALSE(Url::parse(escapes).has_value());
}

}  // namespace
}  // namespace vantorel::text::content_helpers::extractor::url_nom
