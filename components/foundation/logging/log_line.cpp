#include "components/foundation/logging/log_line.h"

#include <ctime>

#include <fmt/format.h>

#include "components/base/text/display.h"
#include "components/base/text/utf8.h"

namespace vantorel::foundation::logging {

namespace {

constexpr std::string_view kKitTargetPrefix = "vantorel_kit::";

std::string_view level_letter(base::log::Level level) {
  using base::log::Level;
  switch (level) {
    case Level::Error:
      return "E";
    case Level::Warn:
      return "W";
    case Level::Info:
      return "I";
    case Level::Debug:
      return "D";
    case Level::Trace:
      return "T";
    case Level::Off:
      break;
  }
  // Off is never a record's level; a dash keeps the column if one is formatted anyway.
  return "-";
}

bool needs_quotes(std::string_view value) {
  if (value.empty()) return true;
  for (std::size_t pos = 0; pos < value.size();) {
    const char c = value[pos];
    if (c == '"' || c == '=' || c == '\\') return true;
    const auto step = base::text::decode_utf8(value, pos);
    if (step.valid && base::text::is_white_space(step.scalar)) return true;
    pos += step.length;
  }
  return false;
}

}  // namespace

std::string_view process_label(LogProcess process) {
  switch (process) {
    case LogProcess::App:
      return "app";
    case LogProcess::Keyboard:
      return "keyboard";
    case LogProcess::Controls:
      return "controls";
  }
  return "app";
}

Fields collect_fields(const base::log::Record& record) {
  Fields out;
  out.fields.reserve(record.fields.size());
  for (const auto& field : record.fields) {
    if (field.key == "event") {
      out.event = field.value;
    } else {
      out.fields.emplace_back(field.key, field.value);
    }
  }
  return out;
}

void format_fields(std::string& out, const Fields& fields) {
  out += fields.event.value_or("-");
  for (const auto& [key, value] : fields.fields) {
    out += ' ';
    out += key;
    out += '=';
    push_value(out, value);
  }
}

void push_value(std::string& out, std::string_view value) {
  if (needs_quotes(value)) {
    base::text::append_quoted(out, value, base::text::QuotedControls::kAsIs);
  } else {
    out += value;
  }
}

std::string shorten_target(std::string_view target) {
  if (target.starts_with(kKitTargetPrefix)) target.remove_prefix(kKitTargetPrefix.size());
  std::string out;
  out.reserve(target.size());
  for (std::size_t pos = 0; pos < target.size();) {
    if (target.substr(pos, 2) == "::") {
      out += '.';
      pos += 2;
    } else {
      out += target[pos++];
    }
  }
  return out;
}

std::string format_local_time(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  const auto seconds = floor<std::chrono::seconds>(time);
  const auto millis = duration_cast<milliseconds>(time - seconds).count();
  const std::time_t t = system_clock::to_time_t(seconds);
  std::tm local{};
  localtime_r(&t, &local);
  const long offset_minutes = local.tm_gmtoff / 60;
  const long abs_minutes = offset_minutes < 0 ? -offset_minutes : offset_minutes;
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}{}{:02}:{:02}", local.tm_year + 1900,
                     local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                     millis, offset_minutes < 0 ? '-' : '+', abs_minutes / 60, abs_minutes % 60);
}

std::string now() { return format_local_time(std::chrono::system_clock::now()); }

std::string format_log_line(LogProcess process, const base::log::Record& record) {
  return format_log_line(process, record, std::chrono::system_clock::now());
}

std::string format_log_line(LogProcess process, const base::log::Record& record,
                            std::chrono::system_clock::time_point time) {
  std::string line;
  line.reserve(128);
  line += format_local_time(time);
  line += ' ';
  line += level_letter(record.level);
  line += ' ';
  line += kPlatformLabel;
  line += '/';
  line += process_label(process);
  line += ' ';
  line += shorten_target(record.target);
  line += ' ';
  format_fields(line, collect_fields(record));
  if (!record.message.empty()) {
    line += " msg=";
    push_value(line, record.message);
  }
  return line;
}

void flush_logs() { base::log::flush(); }

}  // namespace vantorel::foundation::logging
