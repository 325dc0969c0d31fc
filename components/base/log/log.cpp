#include "components/base/log/log.h"

#include <atomic>

namespace vantorel::base::log {

namespace {

std::atomic<Level> g_max_level{Level::Off};

std::atomic<std::shared_ptr<Sink>>& sink_slot() {
  static std::atomic<std::shared_ptr<Sink>> slot;
  return slot;
}

}  // namespace

std::string_view level_name(Level level) {
  switch (level) {
    case Level::Off:
      return "off";
    case Level::Error:
      return "error";
    case Level::Warn:
      return "warn";
    case Level::Info:
      return "info";
    case Level::Debug:
      return "debug";
    case Level::Trace:
      return "trace";
  }
  return "off";
}

const std::string* Record::field(std::string_view key) const {
  for (auto it = fields.rbegin(); it != fields.rend(); ++it) {
    if (it->key == key) return &it->value;
  }
  return nullptr;
}

bool Sink::enabled(Level, std::string_view) const { return true; }

void Sink::flush() {}

std::shared_ptr<Sink> set_sink(std::shared_ptr<Sink> sink) {
  return sink_slot().exchange(std::move(sink));
}

std::shared_ptr<Sink> current_sink() { return sink_slot().load(); }

void set_max_level(Level level) { g_max_level.store(level, std::memory_order_relaxed); }

Level max_level() { return g_max_level.load(std::memory_order_relaxed); }

bool level_enabled(Level level) { return level != Level::Off && level <= max_level(); }

bool enabled(Level level, std::string_view target) {
  if (!level_enabled(level)) return false;
  const auto sink = current_sink();
  return sink && sink->enabled(level, target);
}

void write(const Record& record) {
  if (!level_enabled(record.level)) return;
  const auto sink = current_sink();
  if (sink && sink->enabled(record.level, record.target)) sink->write(record);
}

void flush() {
  if (const auto sink = current_sink()) sink->flush();
}

namespace detail {

std::vector<Field> materialize(Kvs kvs) {
  std::vector<Field> fields;
  fields.reserve(kvs.size());
  for (const auto& kv : kvs) fields.push_back({std::string(kv.key), kv.value.text()});
  return fields;
}

}  // namespace detail

}  // namespace vantorel::base::log
