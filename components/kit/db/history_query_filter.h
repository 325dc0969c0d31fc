#pragma once

// HistoryQueryFilter: the one filter with which callers narrow a query over the history_index
// timeline (kind, preview type, explicit id list, pin state, update-time window, byte-size
// window, source application, site, device and sender), and the rule that turns it into SQL
// conditions joined with AND. Each filtered ClipDatabase read says which fields it honours.
//
// A plain value type; copies are deep. Thread-compatible.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "components/kit/db/sql_util.h"

namespace vantorel::kit::db {

enum class HistoryPinFilter : std::uint8_t { Any = 0, PinnedOnly = 1, UnpinnedOnly = 2 };

// Every field holding its "no condition" value (the default) matches every row. The two pair
// fields apply as a whole: lower bound inclusive, upper bound exclusive. When source_app_missing
// is set, source_app_id is ignored. Texts compare exactly (SQL equality); a NULL column never
// equals a value.
struct HistoryQueryFilter {
  std::vector<std::string> kinds;          // allowed `type` values; empty = any
  std::vector<std::string> preview_types;  // allowed `preview_type` values; empty = any
  // Restricts the rows to these ids (repeats allowed); absent = no restriction, present and
  // empty = no row at all.
  std::optional<std::vector<std::string>> ids;
  HistoryPinFilter pin = HistoryPinFilter::Any;
  std::optional<std::pair<std::int64_t, std::int64_t>> time_range;       // on updated_at (ms)
  std::optional<std::pair<std::int64_t, std::int64_t>> byte_size_range;  // on byte_size
  std::optional<std::string> source_app_id;
  bool source_app_missing = false;  // require rows without a source application
  std::optional<std::string> source_site_id;
  std::optional<std::string> source_device_id;
  std::optional<std::string> source_sender_id;

  // True when `ids` is present and empty: the filter matches nothing.
  bool matches_nothing() const { return ids && ids->empty(); }

  friend bool operator==(const HistoryQueryFilter&, const HistoryQueryFilter&) = default;
};

// Which fields a read honours, and how its conditions may use indexes.
struct FilterRule {
  bool byte_size_range = true;
  // When false, the flag adds nothing and source_app_id applies whenever present.
  bool source_app_missing = true;
  // For reads that must be driven by one index (an ordered walk under a LIMIT, or lookups by
  // key): the conditions are written so that they cannot pick another index, which could force
  // a sort of every matching row or a scan of a whole kind, except those on `order_column`, the
  // leading column of the driving index, which narrow the walk itself.
  bool keep_order_index = false;
  std::string_view order_column = "updated_at";
};

// Id lists up to this long restrict a read from the list's side.
inline constexpr std::size_t kSmallWhitelist = 1000;

// The FROM clause of a filtered read: history_index alone, or joined with the connection's
// temp_history_whitelist when the filter carries ids, even none, which then matches no row (the
// caller loads them first with prepare_history_whitelist on the same connection).
std::string history_from_clause(const HistoryQueryFilter& filter);

// The filter's conditions as SQL terms (columns written as "history_index"."column"), in the
// order kinds, preview types, pin, time range, byte-size range, source application, site,
// device, sender; their values are appended to `args` in the same order.
std::vector<std::string> filter_conditions(const HistoryQueryFilter& filter, const FilterRule& rule,
                                           SqlArgs& args);

// " WHERE a AND b" for the terms, or "" when there are none.
std::string where_clause(const std::vector<std::string>& terms);

}  // namespace vantorel::kit::db
