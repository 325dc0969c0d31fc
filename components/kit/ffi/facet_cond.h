#pragma once

// The filter conditions of a clip list request: MatchMode (how members combine), FacetCond (one
// test an item must pass: content type or kind among values, pinned, a source, a time range) and
// FacetGroup (conditions joined by one MatchMode). Plain values; thread-compatible.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vantorel::kit::ffi {

enum class MatchMode : std::uint8_t { All = 0, Any = 1 };

struct ContentTypeCond {
  std::vector<std::string> values;
  MatchMode within = MatchMode::All;
  bool negate = false;
  friend bool operator==(const ContentTypeCond&, const ContentTypeCond&) = default;
};
struct KindCond {
  std::vector<std::string> values;
  MatchMode within = MatchMode::All;
  bool negate = false;
  friend bool operator==(const KindCond&, const KindCond&) = default;
};
// negate false selects pinned items, true unpinned ones.
struct PinnedCond {
  bool negate = false;
  friend bool operator==(const PinnedCond&, const PinnedCond&) = default;
};
struct SourceAppCond {
  std::string id;
  bool negate = false;
  friend bool operator==(const SourceAppCond&, const SourceAppCond&) = default;
};
struct SourceSiteCond {
  std::string id;
  bool negate = false;
  friend bool operator==(const SourceSiteCond&, const SourceSiteCond&) = default;
};
struct SourceDeviceCond {
  std::string id;
  bool negate = false;
  friend bool operator==(const SourceDeviceCond&, const SourceDeviceCond&) = default;
};
struct SourceSenderCond {
  std::string id;
  bool negate = false;
  friend bool operator==(const SourceSenderCond&, const SourceSenderCond&) = default;
};
struct TimeRangeCond {
  std::int64_t start_ms = 0;
  std::int64_t end_ms = 0;
  bool negate = false;
  friend bool operator==(const TimeRangeCond&, const TimeRangeCond&) = default;
};

// The variant's index is its kind number (content type 0 ... time range 7).
using FacetCond = std::variant<ContentTypeCond, KindCond, PinnedCond, SourceAppCond,
                               SourceSiteCond, SourceDeviceCond, SourceSenderCond, TimeRangeCond>;

// Whether the condition is inverted.
inline bool negated(const FacetCond& cond) {
  return std::visit([](const auto& c) { return c.negate; }, cond);
}

struct FacetGroup {
  MatchMode match_ = MatchMode::All;
  std::vector<FacetCond> conditions;
  friend bool operator==(const FacetGroup&, const FacetGroup&) = default;
};

}  // namespace vantorel::kit::ffi
