#include "components/kit/db/history_query_filter.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace vantorel::kit::db {

namespace {

// "history_index"."column", preceded by a unary plus when the term must not pick an index.
std::string column(std::string_view name, const FilterRule& rule) {
  const bool no_index = rule.keep_order_index && name != rule.order_column;
  return fmt::format("{}\"history_index\".\"{}\"", no_index ? "+" : "", name);
}

}  // namespace

std::string history_from_clause(const HistoryQueryFilter& filter) {
  if (!filter.ids) return "history_index";
  // A short list drives the read through the primary key and leaves little to sort; a long one
  // is left to the planner, which walks the order index and probes the list.
  if (filter.ids->size() <= kSmallWhitelist) {
    return "temp_history_whitelist CROSS JOIN history_index "
           "ON history_index.id = temp_history_whitelist.id";
  }
  return "history_index INNER JOIN temp_history_whitelist "
         "ON temp_history_whitelist.id = history_index.id";
}

std::vector<std::string> filter_conditions(const HistoryQueryFilter& filter, const FilterRule& rule,
                                           SqlArgs& args) {
  std::vector<std::string> terms;
  if (!filter.kinds.empty()) {
    terms.push_back(
        fmt::format("{} IN ({})", column("type", rule), placeholders(filter.kinds.size())));
    args.add_all(filter.kinds);
  }
  if (!filter.preview_types.empty()) {
    terms.push_back(fmt::format("{} IN ({})", column("preview_type", rule),
                                placeholders(filter.preview_types.size())));
    args.add_all(filter.preview_types);
  }
  switch (filter.pin) {
    case HistoryPinFilter::Any:
      break;
    case HistoryPinFilter::PinnedOnly:
      terms.push_back(column("pinned_at", rule) + " IS NOT NULL");
      break;
    case HistoryPinFilter::UnpinnedOnly:
      terms.push_back(column("pinned_at", rule) + " IS NULL");
      break;
  }
  if (filter.time_range) {
    const std::string updated_at = column("updated_at", rule);
    terms.push_back(fmt::format("{0} >= ? AND {0} < ?", updated_at));
    args.add(filter.time_range->first);
    args.add(filter.time_range->second);
  }
  if (rule.byte_size_range && filter.byte_size_range) {
    const std::string byte_size = column("byte_size", rule);
    terms.push_back(fmt::format("{0} >= ? AND {0} < ?", byte_size));
    args.add(filter.byte_size_range->first);
    args.add(filter.byte_size_range->second);
  }
  if (rule.source_app_missing && filter.source_app_missing) {
    terms.push_back(column("source_app_id", rule) + " IS NULL");
  } else if (filter.source_app_id) {
    terms.push_back(column("source_app_id", rule) + " = ?");
    args.add(*filter.source_app_id);
  }
  const std::pair<const char*, const std::optional<std::string>*> sources[] = {
      {"source_site_id", &filter.source_site_id},
      {"source_device_id", &filter.source_device_id},
      {"source_sender_id", &filter.source_sender_id},
  };
  for (const auto& [name, value] : sources) {
    if (!*value) continue;
    terms.push_back(column(name, rule) + " = ?");
    args.add(**value);
  }
  return terms;
}

std::string where_clause(const std::vector<std::string>& terms) {
  if (terms.empty()) return "";
  return fmt::format(" WHERE {}", fmt::join(terms, " AND "));
}

}  // namespace vantorel::kit::db
