// Compares every getter of Url with Node's URL class on a table of tricky inputs. Node's parser is
// an independent implementation of the same rules; the test is skipped where node is missing.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "components/base/url/url.h"
#include "tests/support/subprocess.h"

namespace vantorel::base {
namespace {

struct Case {
  std::string input;
  std::optional<std::string> base;
};

// Node 20's URL is wrong or out of date in six places, so the table stays clear of them
// (url_test.cpp and the web-platform-tests suite pin the right answers): relative input against a
// base with an opaque path, ".." at the very end of a non-special URL's path, ".." after a first
// file path segment such as "u:x", "^" in a path (now escaped), a space ending an opaque path
// before "?" or "#" (now "%20"), and ASCII "xn--" labels that are not valid punycode (now kept).
std::string repeat(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

const std::vector<Case> kCases = {
    // Special schemes, default ports, case and surrounding whitespace.
    {"http://example.com/a/b?c=d#e", {}},
    {"HTTP://EXAMPLE.COM:80/", {}},
    {"https://a.example:443/x", {}},
    {"https://a.example:8443/x", {}},
    {"ws://h:80/chat", {}},
    {"wss://h:443", {}},
    {"wss://h:444", {}},
    {"ftp://h:21/f.txt", {}},
    {"ftp://h:2121/f.txt", {}},
    {"http://h:0/", {}},
    {"http://h:00080/", {}},
    {"http://h:65535/", {}},
    {"  \t http://h/a \n ", {}},
    {"\x01\x1f http://h/ \x7f", {}},
    {"ht\ttp://h\n/a\rb", {}},
    {"http://h/a\tb\nc", {}},
    {"HtTpS://ExAmPlE.CoM/PaTh", {}},
    {"http:h", {}},
    {"http:/h/p", {}},
    {"http:\\\\h\\p", {}},
    {"http:////h//p", {}},
    {"http://h", {}},
    {"http://h?", {}},
    {"http://h#", {}},
    {"http://h?#", {}},
    // Backslashes.
    {"http://h\\a\\b", {}},
    {"https:\\\\h/a", {}},
    {"sc://h\\a\\b", {}},
    {"sc:\\\\h\\a", {}},
    {"file:\\\\server\\share\\f", {}},
    // Credentials.
    {"http://user:pass@h/", {}},
    {"http://user@h/", {}},
    {"http://:pass@h/", {}},
    {"http://:@h/", {}},
    {"http://u:p:q@h/", {}},
    {"http://a@b@c/", {}},
    {"http://a:b@c:d@e/", {}},
    {"http://us er:pa ss@h/", {}},
    {"http://ü:ñ@h/", {}},
    {"http://%40:%3A@h/", {}},
    {"http://u;=[]^|:p@h/", {}},
    {"sc://u:p@h/x", {}},
    {"http://@h/", {}},
    {"http://u@/", {}},
    {"http://u:p@/", {}},
    {"sc://u@/", {}},
    // Ports.
    {"http://h:65536/", {}},
    {"http://h:99999999999999999999/", {}},
    {"http://h:8x/", {}},
    {"http://h:-1/", {}},
    {"http://h:/", {}},
    {"sc://h:/", {}},
    {"sc://h:80/", {}},
    {"sc://:80/", {}},
    {"http://h: 80/", {}},
    {"http://[::1]:8080/", {}},
    // IPv4 in all its number forms.
    {"http://127.0.0.1/", {}},
    {"http://0x7f.1/", {}},
    {"http://0x7F.0.0.1/", {}},
    {"http://0177.0.0.1/", {}},
    {"http://127.1/", {}},
    {"http://127.0.1/", {}},
    {"http://2130706433/", {}},
    {"http://0x7f000001/", {}},
    {"http://017700000001/", {}},
    {"http://0/", {}},
    {"http://0x/", {}},
    {"http://00x/", {}},
    {"http://4294967295/", {}},
    {"http://4294967296/", {}},
    {"http://1.2.3.256/", {}},
    {"http://1.2.65536/", {}},
    {"http://1.2.65535/", {}},
    {"http://256.1.1.1/", {}},
    {"http://1.2.3.4.5/", {}},
    {"http://1.2.3.4./", {}},
    {"http://1.2.3.4../", {}},
    {"http://1..2/", {}},
    {"http://09/", {}},
    {"http://08.1/", {}},
    {"http://0xg/", {}},
    {"http://a.09/", {}},
    {"http://foo.0x/", {}},
    {"http://foo.1a/", {}},
    {"http://1a.foo/", {}},
    {"http://%31%32%37.1/", {}},
    {"http://１２７.０.０.１/", {}},
    {"sc://127.1/", {}},
    {"file://0x7f.1/p", {}},
    // IPv6.
    {"http://[::1]/", {}},
    {"http://[0:0:0:0:0:0:0:1]/", {}},
    {"http://[1:0:0:0:0:0:0:0]/", {}},
    {"http://[1:0:0:2:0:0:0:3]/", {}},
    {"http://[1:0:1:0:1:0:1:0]/", {}},
    {"http://[ABCD:EF01::]/", {}},
    {"http://[::ffff:1.2.3.4]/", {}},
    {"http://[::1.2.3.4]/", {}},
    {"http://[1:2:3:4:5:6:7:8]/", {}},
    {"http://[1:2:3:4:5:6:7:8:9]/", {}},
    {"http://[1::2::3]/", {}},
    {"http://[:1]/", {}},
    {"http://[1:]/", {}},
    {"http://[1:2]/", {}},
    {"http://[::1.2.3]/", {}},
    {"http://[::1.2.3.4.5]/", {}},
    {"http://[::1.2.3.256]/", {}},
    {"http://[::01.2.3.4]/", {}},
    {"http://[1:2:3:4:5:6:7:1.2.3.4]/", {}},
    {"http://[::12345]/", {}},
    {"http://[::g]/", {}},
    {"http://[::1/", {}},
    {"http://[::1]x/", {}},
    {"http://[]/", {}},
    {"sc://[::1]/", {}},
    {"sc://[x]/", {}},
    // Domains through IDNA.
    {"http://faß.de/", {}},
    {"http://XN--FA-HIA.de/", {}},
    {"http://日本語.jp/", {}},
    {"http://ＥＸＡＭＰＬＥ.com/", {}},
    {"http://a。b．c/", {}},
    {"http://💩.la/", {}},
    {"http://xn--ls8h.la/", {}},
    // Long hosts of many short IDNA labels, up to the length that still goes through IDNA.
    {"http://" + repeat("\u00e9.", 1365) + "a/", {}},
    {"http://" + repeat("\u00f1\u00d6\u65e5.", 512) + "/", {}},
    {"http://ab--cd.com/", {}},
    {"http://-ab.com/", {}},
    {"http://a..b/", {}},
    {"http://a.b./", {}},
    {"http://%C3%BC.com/", {}},
    {"http://%41.com/", {}},
    {"http://%ff.com/", {}},
    {"http://\u00ad/", {}},
    {"http://a\u00adb.com/", {}},
    {"http://a\u200cb.com/", {}},
    {"http://a b.com/", {}},
    {"http://a%20b.com/", {}},
    {"http://a<b/", {}},
    {"http://a^b/", {}},
    {"http://a%25b/", {}},
    {"http://a%00b/", {}},
    {"http://a|b/", {}},
    {"http://loooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooong.com/", {}},
    {"sc://ñ.com/", {}},
    {"sc://a b/", {}},
    {"sc://a%zzb/", {}},
    {"sc://a<b/", {}},
    {"sc://a\x01"
     "b/",
     {}},
    // Percent-encoding in each component.
    {"http://h/ü/\"<>`{}| /", {}},
    {"http://h/%zz/%41/%", {}},
    {"http://h/?ü\"<>'` #", {}},
    {"sc://h/?ü\"<>'` #", {}},
    {"http://h/#ü\"<>'` {}", {}},
    {"http://h/?a=1&b=%20&c=+", {}},
    {"http://h/p?q\x01\x7f#f\x01\x7f", {}},
    {"sc:ü \"<>`\x01", {}},
    // Dot segments.
    {"http://h/a/./b/../c", {}},
    {"http://h/a/%2e/b/%2E%2e/c", {}},
    {"http://h/a/.%2e/b", {}},
    {"http://h/a/%2e./b", {}},
    {"http://h/..", {}},
    {"http://h/../../x", {}},
    {"http://h/a/..", {}},
    {"http://h/a/.", {}},
    {"http://h/a/..?q", {}},
    {"http://h/a/...", {}},
    {"sc://h/a/../b", {}},
    {"sc://h/a/./b/.", {}},
    {"sc:/a/../../b", {}},
    {"sc:/.//p", {}},
    {"sc:/..//p", {}},
    // Relative references against a base.
    {"../c", "http://a/b/d/e"},
    {"../../../../g", "http://a/b/c/d;p?q"},
    {"g;x?y#s", "http://a/b/c/d;p?q"},
    {"./g/.", "http://a/b/c/d;p?q"},
    {"//g", "http://a/b/c/d;p?q"},
    {"//g", "sc://a/b"},
    {"/g", "http://u:p@a:81/b/c"},
    {"?y", "http://a/b/c/d;p?q"},
    {"#s", "http://a/b/c/d;p?q#f"},
    {"", "http://a/b/c/d;p?q#f"},
    {"\\g", "http://a/b/c"},
    {"\\g", "sc://a/b/c"},
    {"\\\\g\\h", "http://a/b/c"},
    {"http:g", "http://a/b/c"},
    {"http:/g", "http://a/b/c"},
    {"https:g", "http://a/b/c"},
    {"sc:g", "http://a/b/c"},
    {"g", "sc://a/b/c"},
    {"g", "sc:/b/c"},
    {"#f", "mailto:a@b"},
    {"#f", "sc:opaque?q"},
    {"x", "data:text/plain,hi"},
    {"?q", "sc:opaque"},
    {"http://other/x", "sc:opaque"},
    {"a b/ü", "http://h/dir/"},
    // file: URLs.
    {"file:///C:/x/y", {}},
    {"file:///C|/x/y", {}},
    {"file:C:/x", {}},
    {"file:/C|/x", {}},
    {"file://C:/x", {}},
    {"file:///C:/../..", {}},
    {"file:///C:/x/../../..", {}},
    {"file://host/share/f", {}},
    {"file://HOST/share", {}},
    {"file://localhost/x", {}},
    {"file://LOCALHOST/x", {}},
    {"file://host:80/x", {}},
    {"file://[::1]/x", {}},
    {"file://host/C|/x", {}},
    {"file:", {}},
    {"file:?q#f", {}},
    {"file:///x?q#f", {}},
    {"file:/x", {}},
    {"file:x", {}},
    {"/y", "file:///C:/x"},
    {"/y", "file://host/share/x"},
    {"y", "file:///C:/x"},
    {"..", "file:///C:/"},
    {"../../..", "file:///C:/a/b"},
    {"D|/z", "file:///C:/x"},
    {"D:", "file:///C:/x"},
    {"//h/x", "file:///C:/x"},
    {"\\\\server\\share", "file:///C:/"},
    {"?q", "file:///C:/x"},
    {"#f", "file:///C:/x?q"},
    {"", "file:///C:/x?q#f"},
    {"file:y", "file:///C:/x"},
    {"C|", "file://host/dir/file"},
    {"C|#f", "file://host/dir/file"},
    {"C|/", "file://host/dir/file"},
    {"/C|/", "file://host/dir/file"},
    // Opaque paths and schemes of our own.
    {"mailto:me@example.com", {}},
    {"mailto:Me@Example.COM?subject=hi there", {}},
    {"vantorel:install?id=x", {}},
    {"vantorel:install?id=x&v=1.2#top", {}},
    {"vantorel://open/clip?id=42", {}},
    {"javascript:alert(1)", {}},
    {"data:text/plain,a b", {}},
    {"urn:isbn:0451450523", {}},
    {"about:blank", {}},
    {"sc:a b c", {}},
    {"sc: x", {}},
    {"a+b-c.d:x", {}},
    {"blob:https://a.com/uuid", {}},
    {"blob:https://a.com:443/uuid", {}},
    {"blob:http://a.com:81/uuid", {}},
    {"blob:ftp://a.com/uuid", {}},
    {"blob:sc://a.com/uuid", {}},
    {"blob:nothing", {}},
    // Missing schemes and other failures.
    {"", {}},
    {"example.com", {}},
    {"/path", {}},
    {"1http://h/", {}},
    {"://h/", {}},
    {"http://", {}},
    {"http:///", {}},
    {"http://?q", {}},
    {"sc://", {}},
    {"sc:", {}},
    {"sc:/", {}},
    {"sc:?q", {}},
};

std::string node_script() {
  return R"JS(
const cases = JSON.parse(require('fs').readFileSync(0, 'utf8'));
const keys = ['href', 'protocol', 'username', 'password', 'host', 'hostname', 'port', 'pathname',
              'search', 'hash', 'origin'];
const out = cases.map(([input, base]) => {
  try {
    const u = base === null ? new URL(input) : new URL(input, base);
    return Object.fromEntries(keys.map((k) => [k, u[k]]));
  } catch (e) {
    return null;
  }
});
process.stdout.write(JSON.stringify(out));
)JS";
}

TEST(UrlNodeOracle, EveryGetterMatchesNodeOnTrickyInputs) {
  if (!testing::have_program("node")) GTEST_SKIP() << "node is not installed";
  ASSERT_GE(kCases.size(), 150u);
  nlohmann::json request = nlohmann::json::array();
  for (const auto& c : kCases) {
    request.push_back({c.input, c.base ? nlohmann::json(*c.base) : nlohmann::json(nullptr)});
  }
  auto result = testing::run_process({"node", "-e", node_script()}, request.dump());
  ASSERT_TRUE(result);
  ASSERT_EQ(result->exit_code, 0) << result->out;
  auto answers = nlohmann::json::parse(result->out);
  ASSERT_EQ(answers.size(), kCases.size());

  int successes = 0;
  for (std::size_t i = 0; i < kCases.size(); ++i) {
    const Case& c = kCases[i];
    const auto& expected = answers[i];
    SCOPED_TRACE("input: " + nlohmann::json(c.input).dump() +
                 (c.base ? " base: " + *c.base : std::string()));
    auto url = c.base ? Url::parse(c.input, *c.base) : Url::parse(c.input);
    if (expected.is_null()) {
      EXPECT_FALSE(url) << "parsed as " << url->href();
      continue;
    }
    ASSERT_TRUE(url) << url.error().to_string();
    ++successes;
    EXPECT_EQ(url->href(), expected["href"]);
    EXPECT_EQ(url->protocol(), expected["protocol"]);
    EXPECT_EQ(url->username(), expected["username"]);
    EXPECT_EQ(url->password(), expected["password"]);
    EXPECT_EQ(url->host(), expected["host"]);
    EXPECT_EQ(url->hostname(), expected["hostname"]);
    EXPECT_EQ(url->port(), expected["port"]);
    EXPECT_EQ(url->pathname(), expected["pathname"]);
    EXPECT_EQ(url->search(), expected["search"]);
    EXPECT_EQ(url->hash(), expected["hash"]);
    EXPECT_EQ(url->origin(), expected["origin"]);
    // What a URL writes, it reads back unchanged.
    auto again = Url::parse(url->href());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->href(), url->href());
  }
  // Both outcomes are well represented, so neither side can pass by refusing everything.
  EXPECT_GT(successes, 150);
  EXPECT_GT(static_cast<int>(kCases.size()) - successes, 40);
}

}  // namespace
}  // namespace vantorel::base
