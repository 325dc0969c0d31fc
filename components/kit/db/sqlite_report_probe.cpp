// Opens two clip databases in a fresh process and prints what the SQLite report logged:
// "reports=N target=T level=L version=V variable_limit=X". Used by the clip database tests.

#include <cstdio>
#include <filesystem>
#include <string>

#include <fmt/format.h>

#include "components/base/async/runtime.h"
#include "components/base/log/capture_sink.h"
#include "components/kit/db/clip_database.h"

int main(int argc, char** argv) {
  namespace log = vantorel::base::log;
  if (argc != 2) return 2;
  const std::filesystem::path dir = argv[1];
  log::ScopedLogCapture capture(log::Level::Info);
  vantorel::base::Runtime runtime({.worker_threads = 1, .blocking_threads = 2, .name = "probe"});
  for (const char* name : {"a.db", "b.db"}) {
    if (!vantorel::kit::db::ClipDatabase::open(runtime, dir / name)) return 3;
  }
  int reports = 0;
  std::string detail;
  for (const auto& record : capture.records()) {
    const auto* event = record.field("event");
    if (event == nullptr || *event != "sqlite.recorded") continue;
    ++reports;
    const auto* version = record.field("version");
    const auto* limit = record.field("variable_limit");
    detail =
        fmt::format(" target={} level={} version={} variable_limit={}", record.target,
                    log::level_name(record.level), version ? *version : "", limit ? *limit : "");
  }
  fmt::print("reports={}{}\n", reports, detail);
  return 0;
}
