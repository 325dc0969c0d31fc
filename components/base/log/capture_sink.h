#pragma once

// A sink that keeps every record in memory, for tests that check what was logged.
// Thread-safe.

#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "components/base/log/log.h"

namespace vantorel::base::log {

class CaptureSink final : public Sink {
 public:
  void write(const Record& record) override;

  // A copy of the records written so far, in order.
  std::vector<Record> records() const;
  // The last record whose "event" field is `event`, if any.
  std::optional<Record> find_event(std::string_view event) const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<Record> records_;
};

// Installs a fresh CaptureSink with the given maximum level for the lifetime of the object and
// puts the previous sink and level back afterwards. Not for concurrent use by several tests in
// one process (the sink slot is process-wide).
class ScopedLogCapture {
 public:
  explicit ScopedLogCapture(Level max = Level::Trace);
  ~ScopedLogCapture();
  ScopedLogCapture(const ScopedLogCapture&) = delete;
  ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

  CaptureSink& sink() { return *sink_; }
  std::vector<Record> records() const { return sink_->records(); }

 private:
  std::shared_ptr<CaptureSink> sink_;
  std::shared_ptr<Sink> previous_sink_;
  Level previous_level_;
};

}  // namespace vantorel::base::log
