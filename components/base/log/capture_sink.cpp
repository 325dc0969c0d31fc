#include "components/base/log/capture_sink.h"

namespace vantorel::base::log {

void CaptureSink::write(const Record& record) {
  std::lock_guard lock(mutex_);
  records_.push_back(record);
}

std::vector<Record> CaptureSink::records() const {
  std::lock_guard lock(mutex_);
  return records_;
}

std::optional<Record> CaptureSink::find_event(std::string_view event) const {
  std::lock_guard lock(mutex_);
  for (auto it = records_.rbegin(); it != records_.rend(); ++it) {
    const auto* value = it->field("event");
    if (value && *value == event) return *it;
  }
  return std::nullopt;
}

void CaptureSink::clear() {
  std::lock_guard lock(mutex_);
  records_.clear();
}

ScopedLogCapture::ScopedLogCapture(Level max)
    : sink_(std::make_shared<CaptureSink>()),
      previous_sink_(set_sink(sink_)),
      previous_level_(max_level()) {
  set_max_level(max);
}

ScopedLogCapture::~ScopedLogCapture() {
  set_max_level(previous_level_);
  set_sink(std::move(previous_sink_));
}

}  // namespace vantorel::base::log
