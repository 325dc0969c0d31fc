#include "app/runtime/log.h"

#include <gtest/gtest.h>

#include "app/error.h"
#include "components/base/log/capture_sink.h"

namespace vantorel::app::runtime {
namespace {

// Counts how often its debug text is built.
struct CountingError {
  int* built;
  std::string debug_string() const {
    ++*built;
    return "CountingError";
  }
};

TEST(RuntimeLog, ErrorRecordCarriesEventThenTheErrorsDebugText) {
  base::log::ScopedLogCapture capture;
  rt_error(LogTarget::Window, "shortcut.toggle_main", "failed to toggle main window",
           Error::empty<ErrorKind::WindowNotFound>());
  auto records = capture.records();
  ASSERT_EQ(records.size(), 1u);
  const auto& r = records[0];
  EXPECT_EQ(r.level, base::log::Level::Error);
  EXPECT_EQ(r.target, "Vantorel::window");
  EXPECT_EQ(r.module_path, "Vantorel::runtime");
  EXPECT_EQ(r.message, "failed to toggle main window");
  EXPECT_EQ(r.fields, (std::vector<base::log::Field>{{"event", "shortcut.toggle_main"},
                                                     {"error", "WindowNotFound"}}));
}

TEST(RuntimeLog, WrappedKitErrorIsLoggedInItsDebugForm) {
  base::log::ScopedLogCapture capture;
  rt_error(LogTarget::Clipboard, "capture.failed", "x",
           Error::with_text<ErrorKind::Mutex>("poisoned"));
  EXPECT_EQ(*capture.records()[0].field("error"), "Mutex(\"poisoned\")");
}

TEST(RuntimeLog, InfoAndDebugCarryOnlyTheEvent) {
  base::log::ScopedLogCapture capture;
  rt_info(LogTarget::Lifecycle, "exit.cleanup", "done");
  rt_debug(LogTarget::QuickInput, "shortcut.dismiss",
           "shortcut toggled focused Quick Input off (pinned=true)");
  auto records = capture.records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].level, base::log::Level::Info);
  EXPECT_EQ(records[1].level, base::log::Level::Debug);
  EXPECT_EQ(records[1].fields, (std::vector<base::log::Field>{{"event", "shortcut.dismiss"}}));
}

TEST(RuntimeLog, BelowTheFacadesMaximumNothingIsBuilt) {
  int built = 0;
  {
    base::log::ScopedLogCapture capture(base::log::Level::Off);
    rt_error(LogTarget::App, "e", "m", CountingError{&built});
    EXPECT_TRUE(capture.records().empty());
  }
  {
    base::log::ScopedLogCapture capture(base::log::Level::Info);
    rt_debug(LogTarget::App, "e", "m");
    EXPECT_TRUE(capture.records().empty());
    rt_error(LogTarget::App, "e", "m", CountingError{&built});
    EXPECT_EQ(capture.records().size(), 1u);
  }
  EXPECT_EQ(built, 1);
}

TEST(RuntimeLog, TargetTexts) {
  const std::vector<std::string_view> texts = {"Vantorel::app",
                                               "Vantorel::lifecycle",
                                               "Vantorel::lifecycle_wake",
                                               "Vantorel::state",
                                               "Vantorel::nearby_service",
                                               "Vantorel::cloud_monitor",
                                               "Vantorel::quick_input",
                                               "Vantorel::pairing",
                                               "Vantorel::clipboard",
                                               "Vantorel::window",
                                               "Vantorel::shortcuts",
                                               "Vantorel::quick_actions",
                                               "Vantorel::service_status",
                                               "Vantorel::activity",
                                               "Vantorel::plugins",
                                               "Vantorel::automation"};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(target_text(static_cast<LogTarget>(i)), texts[i]);
  }
}

}  // namespace
}  // namespace vantorel::app::runtime
