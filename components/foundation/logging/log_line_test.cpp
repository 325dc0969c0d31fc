#include "components/foundation/logging/log_line.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

namespace vantorel::foundation::logging {
namespace {

using base::log::Level;
using base::log::Record;
using namespace std::chrono;

// Sets the process time zone for one test and puts the previous one back.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* tz) {
    if (const char* old = std::getenv("TZ")) previous_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (previous_) {
      setenv("TZ", previous_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> previous_;
};

// 2026-12-16 12:41:07.125 UTC.
system_clock::time_point sample_time() {
  return sys_days{year{2026} / 12 / 16} + hours{12} + minutes{41} + seconds{7} + milliseconds{125};
}

std::string written_value(std::string_view value) {
  std::string out;
  push_value(out, value);
  return out;
}

// Whether `text` has the shape 2026-12-16T20:41:07.125+08:00 (any digits, either sign).
bool is_timestamp(std::string_view text) {
  constexpr std::string_view kShape = "0000-00-00T00:00:00.000+00:00";
  if (text.size() != kShape.size()) return false;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    const char c = text[i];
    const bool ok = kShape[i] == '0'   ? c >= '0' && c <= '9'
                    : kShape[i] == '+' ? c == '+' || c == '-'
                                       : c == kShape[i];
    if (!ok) return false;
  }
  return true;
}

std::string platform_app() { return std::string(kPlatformLabel) + "/app"; }

TEST(PushValue, QuotesOnlyWhatMustBeQuoted) {
  struct Case {
    std::string value;
    std::string written;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"v1.2-rc.3", "v1.2-rc.3"},
      {"caf\u00e9", "caf\u00e9"},
      {"zero\u200bwidth", "zero\u200bwidth"},  // U+200B is not white space
      {"", R"("")"},
      {"a b", R"("a b")"},
      {"k=v", R"("k=v")"},
      {R"(C:\dir)", R"("C:\\dir")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"line\nfeed", R"("line\nfeed")"},
      {"tab\there", R"("tab\there")"},
      {"cr\rhere", R"("cr\rhere")"},
      // Other white space makes the value quoted but is written as it is.
      {"v\x0bt", "\"v\x0bt\""},
      {"nb\u00a0sp", "\"nb\u00a0sp\""},
      {"next\u0085line", "\"next\u0085line\""},
      {"ideo\u3000space", "\"ideo\u3000space\""},
      {"line\u2028sep", "\"line\u2028sep\""},
  };
  for (const auto& c : cases) EXPECT_EQ(written_value(c.value), c.written) << c.value;
}

TEST(PushValue, AppendsToWhatIsAlreadyInTheBuffer) {
  std::string out = "k=";
  push_value(out, "a b");
  EXPECT_EQ(out, R"(k="a b")");
}

TEST(ShortenTarget, DropsTheKitPrefixAndDotsThePath) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"vantorel_kit::sync::cloud", "sync.cloud"},
      {"Vantorel::clipboard", "Vantorel.clipboard"},
      {"vantorel_kit::db", "db"},
      {"vantorel_kit", "vantorel_kit"},
      {"vantorel_kit::", ""},
      {"Vantorel", "Vantorel"},
      {"webview::http://x", "webview.http://x"},
      {"other::vantorel_kit::db", "other.vantorel_kit.db"},
      {"a:::b", "a.:b"},
  };
  for (const auto& [target, shown] : cases) EXPECT_EQ(shorten_target(target), shown) << target;
}

TEST(FormatLocalTime, WritesMillisecondsAndTheOffsetWithAColon) {
  struct Case {
    const char* tz;
    system_clock::time_point time;
    std::string text;
  };
  const Case cases[] = {
      {"UTC0", sample_time(), "2026-12-16T12:41:07.125+00:00"},
      {"XST-8", sample_time(), "2026-12-16T20:41:07.125+08:00"},
      {"NPT-5:45", sample_time(), "2026-12-16T18:26:07.125+05:45"},
      {"XST+3:30", sample_time(), "2026-12-16T09:11:07.125-03:30"},
      {"XST+13", sample_time(), "2026-12-15T23:41:07.125-13:00"},
      {"UTC0", sys_days{year{2026} / 1 / 2} + milliseconds{7}, "2026-01-02T00:00:00.007+00:00"},
      {"UTC0", sys_days{year{2026} / 1 / 2} + microseconds{999'999},
       "2026-01-02T00:00:00.999+00:00"},
  };
  for (const auto& c : cases) {
    ScopedTimeZone tz(c.tz);
    EXPECT_EQ(format_local_time(c.time), c.text) << c.tz;
  }
}

TEST(FormatLocalTime, NowHasTheSameShape) {
  const auto stamp = now();
  EXPECT_TRUE(is_timestamp(stamp)) << stamp;
}

TEST(FormatLogLine, WritesEveryColumnInOrder) {
  ScopedTimeZone tz("XST-8");
  const Record record{Level::Info,
                      "vantorel_kit::sync::cloud",
                      "",
                      "done",
                      {{"event", "push.started"}, {"count", "2"}}};
  EXPECT_EQ(format_log_line(LogProcess::App, record, sample_time()),
            "2026-12-16T20:41:07.125+08:00 I " + platform_app() +
                " sync.cloud push.started count=2 msg=done");
}

TEST(FormatLogLine, ColumnsForEachLevelAndProcess) {
  ScopedTimeZone tz("UTC0");
  const std::pair<Level, std::string> levels[] = {{Level::Error, "E"},
                                                  {Level::Warn, "W"},
                                                  {Level::Info, "I"},
                                                  {Level::Debug, "D"},
                                                  {Level::Trace, "T"}};
  for (const auto& [level, letter] : levels) {
    const Record record{level, "Vantorel", "", "", {}};
    EXPECT_EQ(format_log_line(LogProcess::App, record, sample_time()),
              "2026-12-16T12:41:07.125+00:00 " + letter + " " + platform_app() + " Vantorel -");
  }
  const std::pair<LogProcess, std::string> processes[] = {{LogProcess::App, "app"},
                                                          {LogProcess::Keyboard, "keyboard"},
                                                          {LogProcess::Controls, "controls"}};
  for (const auto& [process, label] : processes) {
    EXPECT_EQ(process_label(process), label);
    const Record record{Level::Warn, "t", "", "", {}};
    EXPECT_EQ(
        format_log_line(process, record, sample_time()),
        "2026-12-16T12:41:07.125+00:00 W " + std::string(kPlatformLabel) + "/" + label + " t -");
  }
}

TEST(FormatLogLine, WithoutEventTheColumnIsADashAndAnEmptyMessageWritesNothing) {
  ScopedTimeZone tz("UTC0");
  const Record record{Level::Debug, "vantorel_kit::db", "", "", {{"path", "/a b"}, {"n", ""}}};
  EXPECT_EQ(format_log_line(LogProcess::App, record, sample_time()),
            "2026-12-16T12:41:07.125+00:00 D " + platform_app() + R"( db - path="/a b" n="")");
}

TEST(FormatLogLine, TheLastEventWinsAndIsNotRepeatedAmongTheFields) {
  ScopedTimeZone tz("UTC0");
  const Record record{Level::Error,
                      "Vantorel::window",
                      "Vantorel::runtime",
                      "it failed\nbadly",
                      {{"event", "first"}, {"error", "Io: x"}, {"event", "second"}, {"k", "v"}}};
  EXPECT_EQ(format_log_line(LogProcess::App, record, sample_time()),
            "2026-12-16T12:41:07.125+00:00 E " + platform_app() +
                R"( Vantorel.window second error="Io: x" k=v msg="it failed\nbadly")");
}

TEST(FormatLogLine, StampsTheCurrentTimeByDefault) {
  const Record record{Level::Info, "t", "", "m", {}};
  const auto line = format_log_line(LogProcess::App, record);
  const auto blank = line.find(' ');
  ASSERT_NE(blank, std::string::npos);
  EXPECT_TRUE(is_timestamp(line.substr(0, blank))) << line;
  EXPECT_EQ(line.substr(blank), " I " + platform_app() + " t - msg=m");
}

TEST(CollectFields, SeparatesTheEventFromTheOtherFields) {
  const Record record{Level::Info, "t", "", "", {{"a", "1"}, {"event", "e1"}, {"event", "e2"}}};
  const auto fields = collect_fields(record);
  EXPECT_EQ(fields.event, "e2");
  ASSERT_EQ(fields.fields.size(), 1u);
  EXPECT_EQ(fields.fields[0].first, "a");
  EXPECT_EQ(fields.fields[0].second, "1");
  std::string out;
  format_fields(out, fields);
  EXPECT_EQ(out, "e2 a=1");
}

class CountingSink final : public base::log::Sink {
 public:
  void write(const Record&) override {}
  void flush() override { ++flushes; }
  std::atomic<int> flushes{0};
};

TEST(FlushLogs, FlushesTheInstalledSink) {
  auto sink = std::make_shared<CountingSink>();
  auto previous = base::log::set_sink(sink);
  flush_logs();
  base::log::set_sink(previous);
  EXPECT_EQ(sink->flushes, 1);
  flush_logs();  // without a sink: nothing to do, nothing fails
}

}  // namespace
}  // namespace vantorel::foundation::logging
