#include "components/base/log/log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "components/base/log/capture_sink.h"

namespace vantorel::base::log {

// Counts how often it is formatted, to prove that disabled calls format nothing.
struct LogTestCounted {
  std::atomic<int>* formatted;
  std::string to_string() const {
    ++*formatted;
    return "counted";
  }
};

}  // namespace vantorel::base::log

// Message arguments go through fmt, so the counter needs a formatter too.
template <>
struct fmt::formatter<vantorel::base::log::LogTestCounted> : fmt::formatter<std::string> {
  auto format(const vantorel::base::log::LogTestCounted& c, format_context& ctx) const {
    return fmt::formatter<std::string>::format(c.to_string(), ctx);
  }
};

namespace vantorel::base::log {
namespace {

// Accepts only targets that begin with "keep".
class PrefixSink final : public Sink {
 public:
  bool enabled(Level, std::string_view target) const override { return target.starts_with("keep"); }
  void write(const Record&) override { ++written; }
  void flush() override { ++flushed; }
  std::atomic<int> written{0};
  std::atomic<int> flushed{0};
};

TEST(LogFacade, LevelsAreOrderedAndNamed) {
  EXPECT_LT(Level::Off, Level::Error);
  EXPECT_LT(Level::Error, Level::Warn);
  EXPECT_LT(Level::Warn, Level::Info);
  EXPECT_LT(Level::Info, Level::Debug);
  EXPECT_LT(Level::Debug, Level::Trace);
  const std::pair<Level, std::string_view> names[] = {
      {Level::Off, "off"},   {Level::Error, "error"}, {Level::Warn, "warn"},
      {Level::Info, "info"}, {Level::Debug, "debug"}, {Level::Trace, "trace"}};
  for (const auto& [level, name] : names) EXPECT_EQ(level_name(level), name);
}

TEST(LogFacade, StartsWithoutSinkAndWritesNothing) {
  EXPECT_EQ(max_level(), Level::Off);
  EXPECT_EQ(current_sink(), nullptr);
  EXPECT_FALSE(enabled(Level::Error, "vantorel_kit"));
  std::atomic<int> formatted{0};
  error("vantorel_kit", {{"v", LogTestCounted{&formatted}}}, "{}", LogTestCounted{&formatted});
  flush();
  EXPECT_EQ(formatted, 0);
}

TEST(LogFacade, BuildsTheRecordWithFieldsInOrder) {
  ScopedLogCapture capture;
  const std::filesystem::path path = "/data/clips.db";
  info("vantorel_kit::db", {{"event", "db.open"}, {"path", path}, {"rows", 12}, {"ok", true}},
       "opened {} of {}", 3, "four");
  warn("Vantorel::window", "plain");

  const auto records = capture.records();
  ASSERT_EQ(records.size(), 2u);
  const Record expected{
      Level::Info,
      "vantorel_kit::db",
      "",
      "opened 3 of four",
      {{"event", "db.open"}, {"path", "/data/clips.db"}, {"rows", "12"}, {"ok", "true"}}};
  EXPECT_EQ(records[0], expected);
  EXPECT_EQ(records[1].level, Level::Warn);
  EXPECT_EQ(records[1].target, "Vantorel::window");
  EXPECT_EQ(records[1].message, "plain");
  EXPECT_TRUE(records[1].fields.empty());
}

TEST(LogFacade, CallsAboveTheMaximumFormatNothing) {
  ScopedLogCapture capture(Level::Info);
  std::atomic<int> formatted{0};
  debug("vantorel_kit", {{"v", LogTestCounted{&formatted}}}, "{}", LogTestCounted{&formatted});
  trace("vantorel_kit", "{}", LogTestCounted{&formatted});
  EXPECT_EQ(formatted, 0);
  EXPECT_TRUE(capture.records().empty());

  info("vantorel_kit", {{"v", LogTestCounted{&formatted}}}, "{}", LogTestCounted{&formatted});
  EXPECT_EQ(formatted, 2);
  EXPECT_EQ(capture.records().size(), 1u);
}

TEST(LogFacade, TheSinkDeclinesTargetsBeforeAnythingIsFormatted) {
  auto sink = std::make_shared<PrefixSink>();
  auto previous = set_sink(sink);
  set_max_level(Level::Trace);
  std::atomic<int> formatted{0};
  error("dropped::target", {{"v", LogTestCounted{&formatted}}}, "{}", LogTestCounted{&formatted});
  error("keep::target", "kept");
  write(Record{Level::Error, "dropped", {}, "direct", {}});
  write(Record{Level::Off, "keep", {}, "off is never written", {}});
  flush();
  set_max_level(Level::Off);
  set_sink(previous);

  EXPECT_EQ(formatted, 0);
  EXPECT_EQ(sink->written, 1);
  EXPECT_EQ(sink->flushed, 1);
}

TEST(LogFacade, FieldLookupTakesTheLastOfRepeatedKeys) {
  const Record record{Level::Info, "t", "", "", {{"event", "a"}, {"k", "1"}, {"event", "b"}}};
  ASSERT_NE(record.field("event"), nullptr);
  EXPECT_EQ(*record.field("event"), "b");
  EXPECT_EQ(record.field("missing"), nullptr);
}

TEST(LogFacade, CaptureFindsRecordsByEventAndRestoresThePreviousSink) {
  auto outer = std::make_shared<PrefixSink>();
  auto previous = set_sink(outer);
  set_max_level(Level::Warn);
  {
    ScopedLogCapture capture;
    info("keep", {{"event", "first"}}, "1");
    info("keep", {{"event", "second"}}, "2");
    info("keep", {{"event", "first"}}, "3");
    ASSERT_TRUE(capture.sink().find_event("first"));
    EXPECT_EQ(capture.sink().find_event("first")->message, "3");
    EXPECT_FALSE(capture.sink().find_event("third"));
    capture.sink().clear();
    EXPECT_TRUE(capture.records().empty());
  }
  EXPECT_EQ(current_sink(), outer);
  EXPECT_EQ(max_level(), Level::Warn);
  EXPECT_EQ(outer->written, 0);
  set_max_level(Level::Off);
  set_sink(previous);
}

TEST(LogFacade, RecordsFromManyThreadsSurviveSinkReplacement) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 2000;
  auto first = std::make_shared<CaptureSink>();
  auto previous = set_sink(first);
  set_max_level(Level::Trace);

  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kPerThread; ++i) info("keep", {{"thread", t}, {"i", i}}, "r");
    });
  }
  std::vector<std::shared_ptr<CaptureSink>> sinks{first};
  for (int swap = 0; swap < 50; ++swap) {
    sinks.push_back(std::make_shared<CaptureSink>());
    set_sink(sinks.back());
  }
  for (auto& thread : threads) thread.join();
  set_max_level(Level::Off);
  set_sink(previous);

  std::size_t total = 0;
  for (const auto& sink : sinks) total += sink->records().size();
  EXPECT_EQ(total, std::size_t{kThreads} * kPerThread);
}

}  // namespace
}  // namespace vantorel::base::log
