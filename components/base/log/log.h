#pragma once

// The one process-wide logging facade. Every layer writes structured records through it: a
// level, a target (a module path such as "vantorel_kit::sync::cloud" or "Vantorel::clipboard"),
// a message and ordered key-value fields, the event among them under the key "event". What
// happens to a record (filtering by target, the line format, files) is the installed sink's
// business; the facade only owns the global maximum level and the sink slot.
//
// Typical use:
//   log::info("vantorel_kit::db", {{"event", "db.open"}, {"path", path}}, "opened {} rows", n);
//   log::warn("Vantorel::window", "no monitor for {}", label);
//
// A call whose level is above the maximum, or that the sink declines for its target, returns
// before any field or message is formatted. Until a sink is installed and the maximum raised
// (both start as none and Off) nothing is written.
//
// Thread-safe: records may be written from any thread while the sink or level is replaced.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "components/base/text/display.h"

namespace vantorel::base::log {

// Off < Error < Warn < Info < Debug < Trace. A record carries one of Error to Trace; Off is only
// a maximum that admits nothing.
enum class Level : std::uint8_t { Off, Error, Warn, Info, Debug, Trace };

// "off", "error", "warn", "info", "debug", "trace".
std::string_view level_name(Level level);

struct Field {
  std::string key;
  std::string value;  // the value's display text

  friend bool operator==(const Field&, const Field&) = default;
};

struct Record {
  Level level = Level::Info;
  std::string target;
  // The code module that wrote the record when it differs from the target (helpers that write on
  // behalf of others name themselves here); empty otherwise.
  std::string module_path;
  std::string message;
  std::vector<Field> fields;

  // The value of the last field named `key`, or nullptr.
  const std::string* field(std::string_view key) const;

  friend bool operator==(const Record&, const Record&) = default;
};

// Receives the records. Implementations must be thread-safe: write() is called concurrently
// from every thread that logs.
class Sink {
 public:
  virtual ~Sink() = default;
  // Whether records of this level and target would be written; asked before a record is built.
  virtual bool enabled(Level level, std::string_view target) const;
  virtual void write(const Record& record) = 0;
  // Pushes buffered records to their destination.
  virtual void flush();
};

// Installs `sink` (nullptr removes it) and returns the one it replaces.
std::shared_ptr<Sink> set_sink(std::shared_ptr<Sink> sink);
std::shared_ptr<Sink> current_sink();

void set_max_level(Level level);
Level max_level();

// True when records of `level` pass the global maximum (cheap: one atomic load).
bool level_enabled(Level level);
// True when records of `level` pass the maximum and the sink wants them for `target`.
bool enabled(Level level, std::string_view target);

// Hands a built record to the sink when enabled() admits it.
void write(const Record& record);

// Flushes the sink, if any.
void flush();

// A field value handed to a log call, formatted only when the record is written. It refers to
// the caller's object, so it is valid only within the log call's own statement.
class Value {
 public:
  template <class T>
  requires text::Displayable<T> Value(
      const T& value)  // NOLINT(google-explicit-constructor): the point is implicit use
      : object_(&value),
        format_([](const void* p) { return text::display_text(*static_cast<const T*>(p)); }) {}

  std::string text() const { return format_(object_); }

 private:
  const void* object_;
  std::string (*format_)(const void*);
};

struct Kv {
  std::string_view key;
  Value value;
};

using Kvs = std::initializer_list<Kv>;

namespace detail {
std::vector<Field> materialize(Kvs kvs);
}  // namespace detail

template <class... Args>
void log(Level level, std::string_view target, Kvs kvs, fmt::format_string<Args...> format,
         Args&&... args) {
  if (!enabled(level, target)) return;
  write(Record{level,
               std::string(target),
               {},
               fmt::format(format, std::forward<Args>(args)...),
               detail::materialize(kvs)});
}

template <class... Args>
void log(Level level, std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  log(level, target, Kvs{}, format, std::forward<Args>(args)...);
}

// One pair per level: with fields, and with the message only.
template <class... Args>
void error(std::string_view target, Kvs kvs, fmt::format_string<Args...> format, Args&&... args) {
  log(Level::Error, target, kvs, format, std::forward<Args>(args)...);
}
template <class... Args>
void error(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  log(Level::Error, target, Kvs{}, format, std::forward<Args>(args)...);
}

template <class... Args>
void warn(std::string_view target, Kvs kvs, fmt::format_string<Args...> format, Args&&... args) {
  log(Level::Warn, target, kvs, format, std::forward<Args>(args)...);
}
template <class... Args>
void warn(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  log(Level::Warn, target, Kvs{}, format, std::forward<Args>(args)...);
}

template <class... Args>
void info(std::string_view target, Kvs kvs, fmt::format_string<Args...> format, Args&&... args) {
  log(Level::Info, target, kvs, format, std::forward<Args>(args)...);
}
template <class... Args>
void info(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  log(Level::Info, target, Kvs{}, format, std::forward<Args>(args)...);
}

template <class... Args>
void debug(std::string_view target, Kvs kvs, fmt::format_string<Args...> format, Args&&... args) {
  log(Level::Debug, target, kvs, format, std::forward<Args>(args)...);
}
template <class... Args>
void debug(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  log(Level::Debug, target, Kvs{}, format, std::forward<Args>(args)...);
}

template <class... Args>
void trace(std::string_view target, Kvs kvs, fmt::format_string<Args...> format, Args&&... args) {
  log(Level::Trace, target, kvs, format, std::forward<Args>(args)...);
}
template <class... Args>
void trace(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  log(Level::Trace, target, Kvs{}, format, std::forward<Args>(args)...);
}

}  // namespace vantorel::base::log
