#include "app/logging/panic_hook.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "app/logging/app_log_sink.h"
#include "components/base/log/capture_sink.h"

namespace vantorel::app::logging {
namespace {

TEST(PanicHook, ThreadNames) {
  EXPECT_EQ(current_thread_name(), "main");
  std::string unnamed, named;
  std::thread([&] { unnamed = current_thread_name(); }).join();
  std::thread([&] {
    pthread_setname_np(pthread_self(), "vt-rt-3");
    named = current_thread_name();
  }).join();
  EXPECT_EQ(unnamed, "<unnamed>");
  EXPECT_EQ(named, "vt-rt-3");
}

TEST(PanicHook, RecordNamesTheThreadAndWhatHappened) {
  base::log::ScopedLogCapture capture;
  report_panic("panicked with an uncaught exception:\nboom");
  auto records = capture.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, base::log::Level::Error);
  EXPECT_EQ(records[0].target, "Vantorel::panic");
  EXPECT_EQ(records[0].message, "thread 'main' panicked with an uncaught exception:\nboom");
}

TEST(PanicHook, NothingIsRecordedWhileTheFacadeIsOff) {
  base::log::ScopedLogCapture capture(base::log::Level::Off);
  report_panic("whatever");
  EXPECT_TRUE(capture.records().empty());
}

TEST(PanicHookDeathTest, AnUncaughtExceptionIsLoggedThenReported) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        install_panic_hook();
        base::log::set_sink(std::make_shared<AppLogSink>(base::log::Level::Info, stderr, nullptr));
        base::log::set_max_level(base::log::Level::Trace);
        std::thread([] { throw std::runtime_error("boom"); }).join();
      },
      "Vantorel.panic - msg=\"thread '<unnamed>' panicked with an uncaught exception:\\\\nboom\"");
}

}  // namespace
}  // namespace vantorel::app::logging
