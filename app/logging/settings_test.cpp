#include "app/logging/settings.h"

#include <gtest/gtest.h>

namespace vantorel::app::logging {
namespace {

using base::log::Level;

TEST(LogLevelSetting, Table) {
  struct Case {
    std::optional<std::string_view> value;
    Level level;
  };
  const std::vector<Case> cases = {
      {"DEBUG", Level::Debug},    {" debug ", Level::Debug},
      {"Debug", Level::Debug},    {"verbose", Level::Info},
      {"", Level::Info},          {std::nullopt, Level::Info},
      {"off", Level::Off},        {"ERROR", Level::Error},
      {"warn", Level::Warn},      {"trace\n", Level::Trace},
      {"\xff", Level::Info},      {"\xC2\xA0warn\xE3\x80\x80", Level::Warn},
      {"info info", Level::Info}, {"warning", Level::Info},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_log_level(c.value), c.level) << (c.value ? std::string(*c.value) : "<unset>");
  }
}

TEST(NoBlurDismissSetting, Table) {
  struct Case {
    std::optional<std::string_view> value;
    bool set;
  };
  for (const auto& c :
       {Case{" 1 ", true}, Case{"true", true}, Case{"TRUE", true}, Case{"True", false},
        Case{"yes", false}, Case{"0", false}, Case{"", false}, Case{std::nullopt, false},
        Case{"\xff"
             "1",
             false}}) {
    EXPECT_EQ(parse_no_blur_dismiss(c.value), c.set)
        << (c.value ? std::string(*c.value) : "<unset>");
  }
}

TEST(LogFilter, LevelFirstThenTargetPrefix) {
  struct Case {
    Level record;
    std::string_view target;
    Level level;
    bool written;
  };
  const std::vector<Case> cases = {
      {Level::Debug, "Vantorel::window", Level::Info, false},
      {Level::Info, "Vantorel::window", Level::Info, true},
      {Level::Warn, "reqwest::connect", Level::Info, false},
      {Level::Info, "vantorel_kit", Level::Info, true},
      {Level::Info, "vantorel", Level::Info, false},
      {Level::Info, "clipboard_sys", Level::Info, true},
      {Level::Info, "conn_core", Level::Info, true},
      {Level::Info, "connectivity", Level::Info, false},
      {Level::Error, "database", Level::Trace, false},
      {Level::Trace, "database", Level::Trace, false},
      {Level::Info, "webview::main", Level::Info, true},
      {Level::Error, "Vantorel::panic", Level::Off, false},
      {Level::Trace, "float_window_plugin::panel::macos", Level::Trace, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(log_filter(c.record, c.target, c.level), c.written) << c.target;
  }
  EXPECT_EQ(admitted_target_prefixes().size(), 12u);
  EXPECT_EQ(admitted_target_prefixes().front(), "Vantorel");
}

}  // namespace
}  // namespace vantorel::app::logging
