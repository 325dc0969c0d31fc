#include "components/clip/local_file_path.h"

#include <gtest/gtest.h>

namespace vantorel::clip {
namespace {

std::string outcome(const Result<LocalFilePath>& r) {
  return r ? "path:" + r->bytes() : r.error().to_string();
}

struct Case {
  std::string input;
  std::string expected;
};

TEST(LocalFilePath, FromPath) {
  EXPECT_EQ(outcome(LocalFilePath::from_path("")), "InvalidUri: Empty local file path");
  EXPECT_EQ(outcome(LocalFilePath::from_path(std::string("/a\0b", 4))),
            "InvalidUri: Local file path contains a NUL byte");
  EXPECT_EQ(outcome(LocalFilePath::from_path("a/b")), "path:a/b");
}

TEST(LocalFilePath, FromClipboardValue) {
  const Case cases[] = {
      {"file:///tmp/a%20b", "path:/tmp/a b"},
      {"FILE:///tmp/x", "path:/tmp/x"},
      {"file://localhost/tmp/x", "path:/tmp/x"},
      {"file://LocalHost/tmp/x", "path:/tmp/x"},
      {"file:/tmp/x", "path:/tmp/x"},
      {"file:///tmp/../etc/./x", "path:/etc/x"},
      {"file:///tmp/%2e%2E/y", "path:/y"},
      {"file:///tmp/a\\b", "path:/tmp/a/b"},
      {"file:///C:/x", "path:/C:/x"},
      {"file://C:/x", "path:/C:/x"},
      {"file:///C|", "path:/C:/"},
      {"file:////srv/x", "path://srv/x"},
      {"file:///tmp/a\nb", "path:/tmp/ab"},
      {"file:///tmp/%2F", "path:/tmp//"},
      {"file://server/tmp/x", "InvalidUri: File URI does not represent a supported local path"},
      {"file://127.0.0.1/x", "InvalidUri: File URI does not represent a supported local path"},
      {"file://[::1]/x", "InvalidUri: File URI does not represent a supported local path"},
      {"file://[::1/x", "UrlParse: invalid IPv6 address"},
      {"file://a b/x", "UrlParse: invalid domain character"},
      {"file://1.2.3.999/x", "UrlParse: invalid IPv4 address"},
      {"file://host:80/x", "UrlParse: invalid domain character"},
      {"file://\xC3\xA9.xn--a/x", "UrlParse: invalid international domain name"},
      {"file://xn--a/x", "InvalidUri: File URI does not represent a supported local path"},
      {"file:///tmp/x?y", "InvalidUri: Expected a file URI without query or fragment"},
      {"file:///tmp/x?", "InvalidUri: Expected a file URI without query or fragment"},
      {"file:///tmp/x#", "InvalidUri: Expected a file URI without query or fragment"},
      {"file:///tmp/%00", "InvalidUri: Local file path contains a NUL byte"},
      {"ftp://host/x", "InvalidUri: Expected a local path or file URI, not another URL scheme"},
      {"smb://host/x", "InvalidUri: Expected a local path or file URI, not another URL scheme"},
      {"C://x", "path:C://x"},
      {"1a://x", "path:1a://x"},
      {"/tmp/x", "path:/tmp/x"},
      {"/tmp/x\n", "path:/tmp/x\n"},
      {"", "InvalidUri: Empty local file path"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outcome(LocalFilePath::from_clipboard_value(c.input)), c.expected) << c.input;
  }
  auto ff = LocalFilePath::from_clipboard_value("file:///tmp/%FF");
  ASSERT_TRUE(ff);
  EXPECT_EQ(ff->bytes(), "/tmp/\xFF");
  // A raw byte that is not UTF-8 stands for itself, as its percent escape would.
  auto raw = LocalFilePath::from_clipboard_value("file:///tmp/\xFF\xC3\xA9");
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->bytes(), "/tmp/\xFF\xC3\xA9");
}

TEST(LocalFilePath, FromFileUriRefusesOtherSchemes) {
  EXPECT_EQ(outcome(LocalFilePath::from_file_uri("http://example.com/x")),
            "InvalidUri: Expected a file URI without query or fragment");
  EXPECT_EQ(outcome(LocalFilePath::from_file_uri("relative/x")),
            "UrlParse: relative URL without a base");
  // The whole text is parsed first, so a broken URL of another scheme fails to parse.
  EXPECT_EQ(outcome(LocalFilePath::from_file_uri("ftp://")), "UrlParse: empty host");
}

TEST(LocalFilePath, FromLegacyPath) {
  EXPECT_EQ(outcome(LocalFilePath::from_legacy_path("/tmp/x")), "path:/tmp/x");
  EXPECT_EQ(outcome(LocalFilePath::from_legacy_path("file:///tmp/x")), "path:/tmp/x");
  EXPECT_EQ(outcome(LocalFilePath::from_legacy_path("https://x/y")),
            "InvalidUri: Expected a local path or file URI, not another URL scheme");
  const std::string raw = "/tmp/\xFF://x";
  auto r = LocalFilePath::from_legacy_path(raw);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->bytes(), raw);
}

TEST(LocalFilePath, LooksLikeOtherUrl) {
  EXPECT_TRUE(looks_like_other_url("a+b-c.d://x"));
  EXPECT_TRUE(looks_like_other_url("https://x"));
  EXPECT_FALSE(looks_like_other_url("file://x"));
  EXPECT_FALSE(looks_like_other_url("FiLe://x"));
  EXPECT_FALSE(looks_like_other_url("ab cd://x"));
  EXPECT_FALSE(looks_like_other_url("x"));
  EXPECT_FALSE(looks_like_other_url("c://x"));
  EXPECT_FALSE(looks_like_other_url("1a://x"));
}

TEST(PathText, LastComponent) {
  EXPECT_EQ(last_path_component("/a/b.txt"), "b.txt");
  EXPECT_EQ(last_path_component("/a/dir/"), "dir");
  EXPECT_EQ(last_path_component("/a/dir/."), "dir");
  EXPECT_FALSE(last_path_component("/"));
  EXPECT_FALSE(last_path_component("/a/.."));
  EXPECT_FALSE(last_path_component("."));
}

}  // namespace
}  // namespace vantorel::clip
