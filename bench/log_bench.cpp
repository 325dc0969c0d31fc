// Cost of logging: a call whose level is disabled (it should format nothing), and a record that
// is built and handed to a sink that drops it.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "components/base/log/log.h"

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

}  // namespace
