#include "components/foundation/logging/redaction.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "components/base/log/capture_sink.h"
#include "components/base/text/display.h"

namespace vantorel::foundation::logging {
namespace {

struct FakeError {
  std::string text;
  std::string to_string() const { return text; }
};

// `text` as a cut error text ends: followed by the ellipsis.
std::string with_ellipsis(const std::string& text) { return fmt::format("{}\u2026", text); }

TEST(RedactErrorText, ReplacesUrlsAndPaths) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      // Unix paths: the character before the path stays.
      {"open failed: /home/user/notes.txt", "open failed: <path>"},
      {"/var/log/vantorel/app.log missing", "<path> missing"},
      {"file \"/a/b c\"", "file \"<path> c\""},
      {"file '/a/b'", "file '<path>'"},
      {"at (/srv/data/x.db)", "at (<path>)"},
      {"path=/srv/data/x.db", "path=<path>"},
      {"dir /tmp/", "dir <path>"},
      {"/a/b and\t/c/d", "<path> and\t<path>"},
      {"no\u00a0/a/b", "no\u00a0<path>"},  // a no-break space is white space too
      // Not paths: a single component, or a slash inside a word.
      {"cannot use /tmp", "cannot use /tmp"},
      {"ratio a/b/c", "ratio a/b/c"},
      {"x=1/2", "x=1/2"},
      // URLs keep scheme and host.
      {"GET https://example.com/a/b?token=secret failed", "GET https://example.com/\u2026 failed"},
      {"see http://host:8080", "see http://host:8080/\u2026"},
      {"s3://bucket-name/key/part.bin", "s3://bucket-name/\u2026"},
      {"query https://h.io?k=v#frag", "query https://h.io/\u2026"},
      {"<https://h.io/x> done", "<https://h.io/\u2026> done"},
      {"webdav+https://dav.example.org/remote.php/dav", "webdav+https://dav.example.org/\u2026"},
      // Windows paths.
      {"cannot open C:\\Users\\bob\\secret.txt now", "cannot open <path> now"},
      {"D:\\file.txt", "<path>"},
      {"(E:\\dir\\x)", "(<path>)"},
      // Nothing to redact.
      {"", ""},
      {"Database: busy", "Database: busy"},
  };
  for (const auto& c : cases) EXPECT_EQ(redact_error_text(c.in), c.out) << c.in;
}

TEST(RedactErrorText, DropsCredentialsWrittenIntoAUrl) {
  EXPECT_EQ(redact_error_text("PROPFIND https://alice:s3cret@dav.example.org/files/ 401"),
            "PROPFIND https://dav.example.org/\u2026 401");
  EXPECT_EQ(redact_error_text("mqtts://user@broker.local:8883"),
            "mqtts://broker.local:8883/\u2026");
}

TEST(RedactErrorText, UrlsGoFirstSoTheirPathsAreNotSeenAsFilePaths) {
  EXPECT_EQ(redact_error_text("see https://h/home/user/a.txt and /home/user/b.txt"),
            "see https://h/\u2026 and <path>");
  EXPECT_EQ(redact_error_text("https://h.example/x/y/z"), "https://h.example/\u2026");
}

TEST(RedactErrorText, CutsAfter200Characters) {
  const std::string ascii300(300, 'a');
  EXPECT_EQ(redact_error_text(ascii300), with_ellipsis(std::string(200, 'a')));

  const std::string ascii200(200, 'b');
  EXPECT_EQ(redact_error_text(ascii200), ascii200);

  std::string multibyte200;
  for (int i = 0; i < 200; ++i) multibyte200 += "\u00e9";
  EXPECT_EQ(redact_error_text(multibyte200), multibyte200);

  const std::string multibyte201 = multibyte200 + "\U0001F600";
  EXPECT_EQ(redact_error_text(multibyte201), with_ellipsis(multibyte200));
}

TEST(RedactErrorText, RedactsBeforeCutting) {
  // The long path shrinks to <path>, so the text no longer needs cutting.
  const std::string text = "failed: /" + std::string(250, 'd') + "/file";
  EXPECT_EQ(redact_error_text(text), "failed: <path>");
}

TEST(RedactErrorText, ToleratesTextThatIsNotUtf8) {
  EXPECT_EQ(redact_error_text("bad \xff\xfe /a/b/c"), "bad \xff\xfe <path>");
  const std::string invalid250(250, '\xff');
  EXPECT_EQ(redact_error_text(invalid250), with_ellipsis(std::string(200, '\xff')));
}

TEST(RedactErrorText, GivesTheSameResultsFromManyThreads) {
  const std::string in = "GET https://example.com/a failed at /x/y/z and C:\\a\\b";
  const std::string out = "GET https://example.com/\u2026 failed at <path> and <path>";
  std::vector<std::thread> threads;
  std::vector<int> mismatches(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 500; ++i) mismatches[t] += redact_error_text(in) != out;
    });
  }
  for (auto& thread : threads) thread.join();
  for (const int m : mismatches) EXPECT_EQ(m, 0);
}

TEST(ErrorText, TakesAnyErrorsDisplayText) {
  EXPECT_EQ(error_text(FakeError{"Io: cannot read /home/u/x.db"}), "Io: cannot read <path>");
  EXPECT_EQ(error_text(std::runtime_error("at https://a.b/c")), "at https://a.b/\u2026");
  EXPECT_EQ(error_text(std::make_error_code(std::errc::permission_denied)), "Permission denied");
  EXPECT_EQ(error_text(std::string(300, 'x')), with_ellipsis(std::string(200, 'x')));
}

// A record that holds a secret, as a key provider would.
struct Credentials {
  std::string user;
  Redacted<std::string> password;
  std::string debug_string() const {
    return "Credentials { user: " + base::text::debug_quote(user) +
           ", password: " + base::text::debug_text(password) + " }";
  }
};

TEST(Redacted, NoTextFormShowsTheSecret) {
  const Redacted<std::string> secret(std::string("hunter2"));
  EXPECT_EQ(secret.expose(), "hunter2");
  EXPECT_EQ(base::text::debug_text(secret), "<redacted>");
  EXPECT_EQ(base::text::display_text(secret), "<redacted>");
  EXPECT_EQ(fmt::format("{}", secret), "<redacted>");
  EXPECT_EQ(error_text(secret), "<redacted>");

  const Credentials credentials{"alice", Redacted<std::string>(std::string("hunter2"))};
  const auto debug = credentials.debug_string();
  EXPECT_EQ(debug, "Credentials { user: \"alice\", password: <redacted> }");
  EXPECT_EQ(debug.find("hunter2"), std::string::npos);

  const Redacted<base::Bytes> key(base::Bytes{1, 2, 3});
  EXPECT_EQ(key.expose().size(), 3u);
  EXPECT_EQ(base::text::debug_text(key), "<redacted>");
}

TEST(Redacted, LoggedAsAFieldItStaysHidden) {
  base::log::ScopedLogCapture capture;
  const Redacted<std::string> secret(std::string("hunter2"));
  base::log::info("vantorel_kit::keychain", {{"event", "key.loaded"}, {"key", secret}}, "loaded {}",
                  secret);
  const auto records = capture.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(*records[0].field("key"), "<redacted>");
  EXPECT_EQ(records[0].message, "loaded <redacted>");
}

TEST(Redacted, CopiesAndMovesKeepTheValue) {
  Redacted<std::string> a(std::string(40, 's'));
  Redacted<std::string> b = a;
  Redacted<std::string> c = std::move(a);
  EXPECT_EQ(b.expose(), std::string(40, 's'));
  EXPECT_EQ(c.expose(), std::string(40, 's'));
  EXPECT_TRUE(a.expose().empty());  // NOLINT(bugprone-use-after-move): the source is wiped
  b = Redacted<std::string>(std::string("short"));
  EXPECT_EQ(b.expose(), "short");
}

}  // namespace
}  // namespace vantorel::foundation::logging
