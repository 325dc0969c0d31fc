#pragma once

// The text form of a log record as the application's log files hold it, one line per record:
//
//   2026-12-16T20:41:07.125+08:00 I macos/app sync.cloud push.started count=2 msg=done
//
// time, level letter, platform/process, shortened target, event (or "-"), the other fields as
// key=value, and the message as msg=value when it is not empty. Values are quoted only when they
// must be, so lines stay easy to read and to split.
//
// Every function here is pure (apart from reading the clock) and safe to call from any thread.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "components/base/log/log.h"

namespace vantorel::foundation::logging {

// The operating system the program runs on, as log lines, log file names and log exports name
// it.
#if defined(__APPLE__)
inline constexpr std::string_view kPlatformLabel = "macos";
#else
inline constexpr std::string_view kPlatformLabel = "linux";
#endif

// Which process or component wrote a line. The application writes as App.
enum class LogProcess { App, Keyboard, Controls };

// "app", "keyboard", "controls".
std::string_view process_label(LogProcess process);

// The fields of one record as a line shows them: the event apart (the last field named "event";
// none when there is no such field), every other field in record order. Views into the record.
struct Fields {
  std::optional<std::string_view> event;
  std::vector<std::pair<std::string_view, std::string_view>> fields;
};

Fields collect_fields(const base::log::Record& record);

// Appends the event column ("-" when there is no event) and then " key=value" for each field.
void format_fields(std::string& out, const Fields& fields);

// Appends `value`: bare when it is not empty and has no white space (the Unicode White_Space
// set) and none of '"', '=' and '\'; otherwise between double quotes with tab, line feed,
// carriage return, '"' and '\' escaped by a backslash ("\t", "\n", "\r", "\"", "\\"). Other
// characters, other white space included, are written unchanged.
void push_value(std::string& out, std::string_view value);

// The target as a line shows it: without a leading "vantorel_kit::", and "::" written as ".".
std::string shorten_target(std::string_view target);

// The current local time as "%Y-%m-%dT%H:%M:%S.mmm+hh:mm" (milliseconds, UTC offset with a
// colon), e.g. 2026-12-16T20:41:07.125+08:00.
std::string now();

// `time` in the form of now(), in the process's local time zone.
std::string format_local_time(std::chrono::system_clock::time_point time);

// One line (without line end) for `record`, stamped with the current time.
std::string format_log_line(LogProcess process, const base::log::Record& record);

// The same, stamped with `time`.
std::string format_log_line(LogProcess process, const base::log::Record& record,
                            std::chrono::system_clock::time_point time);

// Flushes the process-wide log sink, so that every line logged so far has reached its file.
void flush_logs();

}  // namespace vantorel::foundation::logging
