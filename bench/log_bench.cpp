// Cost of logging: a call whose level is disabled (it should format nothing), a record that is
// built and handed to a sink that drops it, the text of a log line, and the redaction of an
// error text.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "components/base/log/log.h"
#include "components/foundation/logging/log_line.h"
#include "components/foundation/logging/redaction.h"

namespace {

namespace log = vantorel::base::log;

class NullSink final : public log::Sink {
 public:
  void write(const log::Record& record) override {
    benchmark::DoNotOptimize(record.message.data());
  }
};

void BM_LogDisabledCall(benchmark::State& state) {
  auto previous = log::set_sink(std::make_shared<NullSink>());
  log::set_max_level(log::Level::Info);
  const std::string path = "/home/user/.local/share/vantorel/clips.db";
  for (auto _ : state) {
    log::debug("vantorel_kit::db", {{"event", "db.open"}, {"path", path}, {"rows", 42}},
               "opened {} rows", 42);
  }
  log::set_max_level(log::Level::Off);
  log::set_sink(previous);
}
BENCHMARK(BM_LogDisabledCall);

void BM_LogRecordToNullSink(benchmark::State& state) {
  auto previous = log::set_sink(std::make_shared<NullSink>());
  log::set_max_level(log::Level::Trace);
  const std::string path = "/home/user/.local/share/vantorel/clips.db";
  for (auto _ : state) {
    log::info("vantorel_kit::db", {{"event", "db.open"}, {"path", path}, {"rows", 42}},
              "opened {} rows", 42);
  }
  log::set_max_level(log::Level::Off);
  log::set_sink(previous);
}
BENCHMARK(BM_LogRecordToNullSink);

void BM_FormatLogLine(benchmark::State& state) {
  const log::Record record{log::Level::Info,
                           "vantorel_kit::sync::cloud",
                           "",
                           "uploaded the pack",
                           {{"event", "push.finished"}, {"count", "2"}, {"path", "/a b/c"}}};
  for (auto _ : state) {
    benchmark::DoNotOptimize(vantorel::foundation::logging::format_log_line(
        vantorel::foundation::logging::LogProcess::App, record));
  }
}
BENCHMARK(BM_FormatLogLine);

void BM_ErrorText(benchmark::State& state) {
  const std::string text =
      "S3: request to https://bucket.s3.example.com/clips/v2-data/abc?x-id=PutObject failed: "
      "cannot read /home/user/.local/share/vantorel/clips/abc.clipbundle/summary.json";
  for (auto _ : state)
    benchmark::DoNotOptimize(vantorel::foundation::logging::redact_error_text(text));
}
BENCHMARK(BM_ErrorText);

}  // namespace
