// StorageStore: storage accounting, the size-ordered listing, the retention policy row and
// vacuum. Every figure comes from history_index.byte_size, where 0 means "not yet accounted"
// (a stored bundle always holds its summary file, so a real size is never 0).

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "components/base/log/log.h"
#include "components/foundation/logging/redaction.h"
#include "components/kit/db/clip_database_internal.h"
#include "components/kit/db/history_index_ops.h"
#include "components/kit/db/rows.h"
#include "components/kit/db/sql_util.h"
#include "components/kit/db/storage_store.h"

namespace vantorel::kit::db {

using internal::to_sql;

namespace {

// The group key, byte total and row count of a breakdown or day row, in that order.
template <class GroupRow, class Key>
GroupRow read_group(const Row& r) {
  return GroupRow{r.get<Key>(0), r.get<std::int64_t>(1), r.get<std::int64_t>(2)};
}

// One storage breakdown: the grouped column, its byte total and row count, largest first.
template <class GroupRow, class Key = std::optional<std::string>>
auto breakdown(database::SqliteDatabase db, std::string_view group_select,
               std::string_view group_by) {
  auto work = [sql = fmt::format("SELECT {}, COALESCE(SUM(byte_size), 0) AS total_bytes, "
                                 "COUNT(*) AS cnt FROM history_index GROUP BY {} "
                                 "ORDER BY total_bytes DESC",
                                 group_select, group_by)](Connection& c) {
    return c.query_all(sql, {}, read_group<GroupRow, Key>);
  };
  return internal::read(std::move(db), std::move(work));
}

// The sum of the ids' positive sizes; a failure is logged and reported as 0.
asio::awaitable<std::uint64_t> byte_size_sum(database::SqliteDatabase db,
                                             std::vector<std::string> distinct) {
  auto work = [distinct = std::move(distinct)](Connection& c) -> SqlResult<std::uint64_t> {
    std::uint64_t sum = 0;
    auto rows = for_each_row_by_ids(
        c, distinct, "SELECT byte_size FROM history_index WHERE id IN ({})", [&sum](const Row& r) {
          const auto size = r.get<std::int64_t>(0);
          if (size > 0) sum += static_cast<std::uint64_t>(size);
        });
    if (!rows) return std::unexpected(std::move(rows.error()));
    return sum;
  };
  auto r = co_await internal::read(std::move(db), std::move(work));
  if (!r) {
    const std::string text = foundation::logging::error_text(r.error());
    base::log::warn("vantorel_kit::db", {{"event", "byte_size_sum.query_failed"}, {"error", text}},
                    "reclaim estimate reported as zero");
    co_return 0;
  }
  co_return *r;
}

// The clip ids beyond the newest `budget_bytes` bytes of clips, oldest first.
asio::awaitable<Result<std::vector<std::string>>> ids_exceeding(database::SqliteDatabase db,
                                                                std::uint64_t budget_bytes,
                                                                bool exclude_pinned) {
  struct SizedRow {
    std::string id;
    std::int64_t byte_size;
    std::int64_t updated_at;
  };
  auto work = [exclude_pinned](Connection& c) {
    return c.query_all(
        fmt::format("SELECT id, byte_size, pinned_at, updated_at FROM history_index "
                    "WHERE +type = ?{} ORDER BY updated_at DESC",
                    exclude_pinned ? " AND +pinned_at IS NULL" : ""),
        {"clip"}, [](const Row& r) {
          return SizedRow{r.get<std::string>(0), r.get<std::int64_t>(1), r.get<std::int64_t>(3)};
        });
  };
  auto rows = co_await internal::read(std::move(db), std::move(work));
  if (!rows) co_return std::unexpected(std::move(rows.error()));

  // Newest first: rows stay within budget until the running total first exceeds it; that row
  // and every older one are over.
  std::uint64_t total = 0;
  std::vector<SizedRow> over;
  bool exceeded = false;
  for (auto& row : *rows) {
    if (!exceeded) {
      const std::uint64_t size = row.byte_size > 0 ? static_cast<std::uint64_t>(row.byte_size) : 0;
      total = size > std::numeric_limits<std::uint64_t>::max() - total
                  ? std::numeric_limits<std::uint64_t>::max()
                  : total + size;
      if (total <= budget_bytes) continue;
      exceeded = true;
    }
    over.push_back(std::move(row));
  }
  std::stable_sort(over.begin(), over.end(), [](const SizedRow& a, const SizedRow& b) {
    return a.updated_at < b.updated_at;
  });
  std::vector<std::string> ids;
  ids.reserve(over.size());
  for (auto& row : over) ids.push_back(std::move(row.id));
  co_return ids;
}

// (COUNT(*), summed byte_size) of the rows passing `condition` and the filter under `rule`.
asio::awaitable<Result<std::pair<std::int64_t, std::int64_t>>> filter_figures(
    database::SqliteDatabase db, HistoryQueryFilter filter, std::string condition,
    FilterRule rule) {
  auto work = [filter = std::move(filter), condition = std::move(condition),
               rule](Connection& c) -> SqlResult<std::pair<std::int64_t, std::int64_t>> {
    if (auto r = internal::load_whitelist(c, filter); !r) {
      return std::unexpected(std::move(r.error()));
    }
    SqlArgs args;
    auto terms = filter_conditions(filter, rule, args);
    terms.insert(terms.begin(), condition);
    // Count and sum come from one pass over the matching rows.
    return c.query_one(
        fmt::format("SELECT COUNT(*), COALESCE(SUM(\"history_index\".\"byte_size\"), 0) "
                    "FROM {}{} LIMIT 1",
                    history_from_clause(filter), where_clause(terms)),
        args.params(),
        [](const Row& r) { return std::pair(r.get<std::int64_t>(0), r.get<std::int64_t>(1)); });
  };
  return internal::read(std::move(db), std::move(work));
}

asio::awaitable<Result<std::pair<std::int64_t, std::int64_t>>> size_totals(
    database::SqliteDatabase db, HistoryQueryFilter filter) {
  return filter_figures(std::move(db), std::move(filter), "\"history_index\".\"byte_size\" > 0",
                        FilterRule{.source_app_missing = false});
}

asio::awaitable<Result<std::int64_t>> unaccounted_count(database::SqliteDatabase db,
                                                        HistoryQueryFilter filter) {
  // Named before the co_await: g++ 12 destroys temporaries of a co_await expression twice.
  std::string unmeasured = "\"history_index\".\"byte_size\" = 0";
  auto r = co_await filter_figures(std::move(db), std::move(filter), std::move(unmeasured),
                                   FilterRule{.byte_size_range = false});
  if (!r) co_return std::unexpected(std::move(r.error()));
  co_return r->first;
}

asio::awaitable<Result<SizePage>> size_page(database::SqliteDatabase db, HistoryQueryFilter filter,
                                            std::optional<SizeCursor> cursor, std::int64_t limit,
                                            bool descending) {
  SizePage page;
  if (!filter.matches_nothing()) {
    HistoryQueryFilter for_page = filter;
    auto work = [filter = std::move(for_page), cursor = std::move(cursor), limit,
                 descending](Connection& c) -> SqlResult<std::vector<HistoryIndexRecord>> {
      if (auto r = internal::load_whitelist(c, filter); !r) {
        return std::unexpected(std::move(r.error()));
      }
      SqlArgs args;
      auto terms = filter_conditions(
          filter, FilterRule{.keep_order_index = true, .order_column = "byte_size"}, args);
      terms.insert(terms.begin(), "\"history_index\".\"byte_size\" > 0");
      if (cursor) {
        terms.push_back(fmt::format("(history_index.byte_size, history_index.id) {} (?, ?)",
                                    descending ? "<" : ">"));
        args.add(cursor->byte_size);
        args.add(cursor->id);
      }
      args.add(limit);
      const std::string_view order = descending ? "DESC" : "ASC";
      return c.query_all(
          fmt::format("SELECT {} FROM {}{} ORDER BY history_index.byte_size {}, "
                      "history_index.id {} LIMIT ?",
                      rows::kHistoryIndex.qualified_columns(), history_from_clause(filter),
                      where_clause(terms), order, order),
          args.params(), [](const Row& r) { return rows::kHistoryIndex.read(r); });
    };
    auto rows = co_await internal::read(db, std::move(work));
    if (!rows) co_return std::unexpected(std::move(rows.error()));
    page.rows = std::move(*rows);
    if (!page.rows.empty() && static_cast<std::int64_t>(page.rows.size()) >= limit) {
      page.next = SizeCursor{page.rows.back().byte_size, page.rows.back().id};
    }
    HistoryQueryFilter for_totals = filter;
    auto totals = co_await size_totals(db, std::move(for_totals));
    if (!totals) co_return std::unexpected(std::move(totals.error()));
    page.total_count = totals->first;
    page.total_bytes = totals->second;
  }
  auto unaccounted = co_await unaccounted_count(std::move(db), std::move(filter));
  if (!unaccounted) co_return std::unexpected(std::move(unaccounted.error()));
  page.unaccounted_count = *unaccounted;
  co_return page;
}

}  // namespace

asio::awaitable<Result<TotalsRow>> StorageStore::query_storage_totals() const {
  auto work = [](Connection& c) {
    return c.query_one(
        "SELECT COALESCE(SUM(byte_size), 0) AS total_bytes, COUNT(*) AS total_count, "
        "COUNT(CASE WHEN byte_size = 0 THEN 1 END) AS unaccounted_count, "
        "COUNT(CASE WHEN preview_type IS NULL AND type IN ('clip', 'doc') THEN 1 END) "
        "AS preview_unknown_count FROM history_index",
        {}, [](const Row& r) {
          return TotalsRow{.total_bytes = r.get<std::int64_t>(0),
                           .total_count = r.get<std::int64_t>(1),
                           .unaccounted_count = r.get<std::int64_t>(2),
                           .preview_unknown_count = r.get<std::int64_t>(3)};
        });
  };
  return internal::read(db(), std::move(work));
}

asio::awaitable<Result<std::vector<SiteRow>>> StorageStore::query_storage_by_site() const {
  return breakdown<SiteRow>(db(), "source_site_id", "source_site_id");
}

asio::awaitable<Result<std::vector<TypeRow>>> StorageStore::query_storage_by_type() const {
  return breakdown<TypeRow, std::string>(db(), "type AS type_", "type");
}

asio::awaitable<Result<std::vector<DeviceRow>>> StorageStore::query_storage_by_device() const {
  return breakdown<DeviceRow>(db(), "source_device_id", "source_device_id");
}

asio::awaitable<Result<std::vector<AppRow>>> StorageStore::query_storage_by_source_app() const {
  return breakdown<AppRow>(db(), "source_app_id", "source_app_id");
}

asio::awaitable<Result<std::vector<PreviewTypeRow>>> StorageStore::query_storage_by_preview_type()
    const {
  return breakdown<PreviewTypeRow>(db(), "preview_type", "preview_type");
}

asio::awaitable<Result<std::vector<DayRow>>> StorageStore::query_storage_by_day(
    std::int64_t tz_offset_secs) const {
  // The offset is bound like every other value; updated_at / 1000 truncates to whole seconds.
  auto work = [tz_offset_secs](Connection& c) {
    return c.query_all(
        "SELECT strftime('%Y-%m-%d', (updated_at / 1000 + ?), 'unixepoch') AS day, "
        "COALESCE(SUM(byte_size), 0) AS total_bytes, COUNT(*) AS cnt FROM history_index "
        "GROUP BY day ORDER BY day DESC",
        {tz_offset_secs}, read_group<DayRow, std::string>);
  };
  return internal::read(db(), std::move(work));
}

asio::awaitable<std::uint64_t> StorageStore::query_ids_byte_size_sum(
    std::vector<std::string> ids) const {
  return byte_size_sum(db(), dedup_ids(std::move(ids)));
}

asio::awaitable<Result<std::uint64_t>> StorageStore::update_byte_sizes_batch(
    std::vector<std::pair<std::string, std::int64_t>> sizes) const {
  if (sizes.empty()) return internal::ready(Result<std::uint64_t>(0));
  auto work = [sizes = std::move(sizes)](Connection& c) {
    return to_sql(history_index_ops::update_byte_sizes_batch(c, sizes));
  };
  return internal::write(db(), std::move(work));
}

asio::awaitable<Result<std::vector<std::pair<std::string, std::string>>>>
StorageStore::query_zero_byte_size_ids(std::int64_t limit, std::int64_t offset) const {
  auto work = [limit, offset](Connection& c) {
    return c.query_all(
        "SELECT id, type FROM history_index WHERE byte_size = ? ORDER BY id ASC LIMIT ? OFFSET ?",
        {0, limit, offset},
        [](const Row& r) { return std::pair(r.get<std::string>(0), r.get<std::string>(1)); });
  };
  return internal::read(db(), std::move(work));
}

asio::awaitable<Result<std::vector<IdTypeByteSize>>> StorageStore::query_all_id_type_byte_size()
    const {
  auto work = [](Connection& c) {
    return c.query_all("SELECT id, type, byte_size FROM history_index ORDER BY id ASC", {},
                       [](const Row& r) {
                         return IdTypeByteSize{r.get<std::string>(0), r.get<std::string>(1),
                                               r.get<std::int64_t>(2)};
                       });
  };
  return internal::read(db(), std::move(work));
}

asio::awaitable<Result<std::vector<std::string>>> StorageStore::query_ids_exceeding_bytes(
    std::uint64_t budget_bytes, bool exclude_pinned) const {
  return ids_exceeding(db(), budget_bytes, exclude_pinned);
}

asio::awaitable<Result<void>> StorageStore::run_vacuum() const {
  auto work = [](Connection& c) -> SqlResult<void> {
    for (const char* step :
         {"PRAGMA busy_timeout=5000", "PRAGMA wal_checkpoint(TRUNCATE)", "VACUUM"}) {
      if (auto r = c.execute_batch(step); !r) return r;
    }
    return {};
  };
  return internal::read(db(), std::move(work));
}

// --- Size-ordered listing --------------------------------------------------------------------

asio::awaitable<Result<std::pair<std::int64_t, std::int64_t>>>
StorageStore::query_size_totals_with_filter(HistoryQueryFilter filter) const {
  return size_totals(db(), std::move(filter));
}

asio::awaitable<Result<std::int64_t>> StorageStore::query_unaccounted_count_with_filter(
    HistoryQueryFilter filter) const {
  return unaccounted_count(db(), std::move(filter));
}

asio::awaitable<Result<SizePage>> StorageStore::query_by_size(HistoryQueryFilter filter,
                                                              std::optional<SizeCursor> cursor,
                                                              std::int64_t limit,
                                                              bool descending) const {
  return size_page(db(), std::move(filter), std::move(cursor), limit, descending);
}

// --- Retention policy row --------------------------------------------------------------------

asio::awaitable<Result<void>> StorageStore::upsert_retention_policy_row(
    std::string policy_json, std::int64_t updated_at) const {
  auto work = [policy_json = std::move(policy_json), updated_at](Connection& c) -> SqlResult<void> {
    auto r = c.execute(
        "INSERT INTO retention_policy (id, policy_json, updated_at, last_executed_at) "
        "VALUES (1, ?, ?, NULL) ON CONFLICT (id) DO UPDATE SET "
        "\"policy_json\" = excluded.policy_json, \"updated_at\" = excluded.updated_at",
        {policy_json, updated_at});
    if (!r) return std::unexpected(std::move(r.error()));
    return {};
  };
  return internal::write(db(), std::move(work));
}

asio::awaitable<Result<void>> StorageStore::mark_retention_executed_row(
    std::int64_t executed_at) const {
  auto work = [executed_at](Connection& c) -> SqlResult<void> {
    auto r =
        c.execute("UPDATE retention_policy SET last_executed_at = ? WHERE id = 1", {executed_at});
    if (!r) return std::unexpected(std::move(r.error()));
    return {};
  };
  return internal::write(db(), std::move(work));
}

asio::awaitable<Result<std::optional<std::optional<std::int64_t>>>>
StorageStore::get_last_executed_at() const {
  auto work = [](Connection& c) {
    return c.query_optional("SELECT last_executed_at FROM retention_policy WHERE id = 1 LIMIT 1",
                            {}, [](const Row& r) { return r.get<std::optional<std::int64_t>>(0); });
  };
  return internal::read(db(), std::move(work));
}

asio::awaitable<Result<std::optional<RetentionPolicyRow>>> StorageStore::get_retention_policy_row()
    const {
  auto work = [](Connection& c) {
    return c.query_optional(
        "SELECT policy_json, last_executed_at FROM retention_policy WHERE id = 1 LIMIT 1", {},
        [](const Row& r) {
          return RetentionPolicyRow{.policy_json = r.get<std::string>(0),
                                    .last_executed_at = r.get<std::optional<std::int64_t>>(1)};
        });
  };
  return internal::read(db(), std::move(work));
}

}  // namespace vantorel::kit::db
