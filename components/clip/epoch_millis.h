#pragma once

// EpochMillis: milliseconds since the Unix epoch (UTC). Clip content carries its change time as
// an unsigned 64-bit count while database rows store signed 64-bit values; this one type holds
// every value of both ranges, so neither side loses a value in transit and each conversion out
// says whether the value fits. Plain value type; thread-compatible.

#include <chrono>
#include <compare>
#include <cstdint>
#include <limits>
#include <optional>

#include "components/base/async/clock.h"

namespace vantorel::clip {

class EpochMillis {
 public:
  constexpr EpochMillis() = default;
  static constexpr EpochMillis from_unsigned(std::uint64_t ms) { return EpochMillis(ms); }
  static constexpr EpochMillis from_signed(std::int64_t ms) { return EpochMillis(ms); }
  // The current wall-clock time of `clock`, truncated to whole milliseconds.
  static EpochMillis now(const base::Clock& clock) { return from_time_point(clock.now()); }
  // The current time of the system's wall clock.
  static EpochMillis now() { return from_time_point(std::chrono::system_clock::now()); }
  static EpochMillis from_time_point(std::chrono::system_clock::time_point t) {
    return from_signed(
        std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count());
  }

  constexpr bool is_negative() const { return v_ < 0; }
  // The value when it lies in the unsigned (or signed) 64-bit range, else nullopt.
  constexpr std::optional<std::uint64_t> to_unsigned() const {
    if (v_ < 0) return std::nullopt;
    return static_cast<std::uint64_t>(v_);
  }
  constexpr std::optional<std::int64_t> to_signed() const {
    if (v_ > std::numeric_limits<std::int64_t>::max()) return std::nullopt;
    return static_cast<std::int64_t>(v_);
  }
  // The nearest value of the unsigned (or signed) 64-bit range.
  constexpr std::uint64_t clamped_unsigned() const {
    return v_ < 0 ? 0 : static_cast<std::uint64_t>(v_);
  }
  constexpr std::int64_t clamped_signed() const {
    return v_ > std::numeric_limits<std::int64_t>::max() ? std::numeric_limits<std::int64_t>::max()
                                                         : static_cast<std::int64_t>(v_);
  }

  friend constexpr auto operator<=>(const EpochMillis&, const EpochMillis&) = default;
  friend constexpr bool operator==(const EpochMillis&, const EpochMillis&) = default;

 private:
  __extension__ using Wide = __int128;
  constexpr explicit EpochMillis(Wide v) : v_(v) {}
  Wide v_ = 0;
};

}  // namespace vantorel::clip
