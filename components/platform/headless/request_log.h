#pragma once

// The record a headless service keeps of the requests made to it, for tests and for the shell's
// state report. It keeps the most recent `limit` entries (a long-running headless application
// must not grow without bound) and counts all of them. Thread-safe.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

namespace vantorel::platform::headless {

template <class Entry>
class RequestLog {
 public:
  static constexpr std::size_t kDefaultLimit = 1024;

  explicit RequestLog(std::size_t limit = kDefaultLimit) : limit_(limit ? limit : 1) {}

  void add(Entry entry) {
    std::lock_guard lock(mutex_);
    ++total_;
    entries_.push_back(std::move(entry));
    if (entries_.size() > limit_) entries_.pop_front();
  }

  // The kept entries, oldest first.
  std::vector<Entry> entries() const {
    std::lock_guard lock(mutex_);
    return {entries_.begin(), entries_.end()};
  }

  // How many entries were ever added, kept or not.
  std::uint64_t total() const {
    std::lock_guard lock(mutex_);
    return total_;
  }

  void clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::deque<Entry> entries_;
  std::size_t limit_;
  std::uint64_t total_ = 0;
};

}  // namespace vantorel::platform::headless
