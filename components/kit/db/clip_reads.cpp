// ClipStore: timeline reads, item lookups, the filtered reads and the keyset window.
//
// Reads that walk the timeline in order under a LIMIT keep the planner on the order index
// (conditions on other columns carry a unary plus), so a page costs the same at any depth and
// never sorts the whole table; the clip joins drive from history_index for the same reason.

#include <algorithm>
#include <unordered_map>

#include <fmt/format.h>

#include "components/kit/db/clip_database_internal.h"
#include "components/kit/db/clip_store.h"
#include "components/kit/db/history_index_ops.h"
#include "components/kit/db/rows.h"
#include "components/kit/db/sql_util.h"

namespace vantorel::kit::db {

using internal::to_sql;

namespace {

// history_index first, so an order on its columns is read from its index.
constexpr std::string_view kClipJoin =
    "history_index CROSS JOIN clips ON clips.id = history_index.id";

std::string pin_condition(HistoryPinFilter pin) {
  switch (pin) {
    case HistoryPinFilter::Any:
      return "";
    case HistoryPinFilter::PinnedOnly:
      return "+history_index.pinned_at IS NOT NULL";
    case HistoryPinFilter::UnpinnedOnly:
      return "+history_index.pinned_at IS NULL";
  }
  return "";
}

std::string_view direction(bool ascending) { return ascending ? "ASC" : "DESC"; }

// Migrates first, so a filter that matches nothing still reports a failed migration.
asio::awaitable<Result<std::vector<std::string>>> ids_with_filter(database::SqliteDatabase db,
                                                                  HistoryQueryFilter filter,
                                                                  std::int64_t limit) {
  auto migrated = co_await db.ensure_migrated();
  if (!migrated) co_return std::unexpected(Error::database(std::move(migrated.error())));
  if (filter.matches_nothing()) co_return std::vector<std::string>{};
  auto work = [filter = std::move(filter),
               limit](Connection& c) -> SqlResult<std::vector<std::string>> {
    if (auto r = internal::load_whitelist(c, filter); !r)
      return std::unexpected(std::move(r.error()));
    SqlArgs args;
    const auto terms = filter_conditions(filter, FilterRule{.keep_order_index = true}, args);
    args.add(limit);
    return c.query_all(
        fmt::format("SELECT history_index.id FROM {}{} ORDER BY history_index.updated_at ASC, "
                    "history_index.id ASC LIMIT ?",
                    history_from_clause(filter), where_clause(terms)),
        args.params(), [](const Row& r) { return r.get<std::string>(0); });
  };
  auto r = co_await internal::read(std::move(db), std::move(work));
  co_return r;
}

}  // namespace

namespace internal {

database::Result<void> load_whitelist(Connection& conn, const HistoryQueryFilter& filter) {
  if (!filter.ids) return {};
  return prepare_history_whitelist(conn, *filter.ids);
}

}  // namespace internal

// --- Reads of clips --------------------------------------------------------------------------

asio::awaitable<Result<std::optional<ClipWithTimestamps>>> ClipStore::query_by_id_with_timestamps(
    std::string id) const {
  auto work = [id = std::move(id)](Connection& c) {
    return c.query_optional(fmt::format("SELECT {} FROM {} WHERE clips.id = ?",
                                        internal::clip_with_times_columns(), kClipJoin),
                            {id}, internal::read_clip_with_times);
  };
  return internal::read(db(), std::move(work));
}

asio::awaitable<Result<std::vector<ClipWithTimestamps>>> ClipStore::query_all_with_timestamps(
    bool ascending) const {
  auto work = [ascending](Connection& c) {
    return c.query_all(
        fmt::format("SELECT {} FROM {} ORDER BY history_index.updated_at {}",
                    internal::clip_with_times_columns(), kClipJoin, direction(ascending)),
        {}, internal::read_clip_with_times);
  };
  return internal::read(db(), std::move(work));
}

asio::awaitable<Result<std::vector<ClipWithTimestamps>>>
ClipStore::query_with_options_with_timestamps(std::optional<std::int64_t> offset,
                                              std::int64_t limit, HistoryPinFilter pin,
                                              bool ascending) const {
  auto work = [offset, limit, pin, ascending](Connection& c) {
    const std::string condition = pin_condition(pin);
    std::string sql =
        fmt::format("SELECT {} FROM {}{} ORDER BY history_index.updated_at {} LIMIT ?",
                    internal::clip_with_times_columns(), kClipJoin,
                    condition.empty() ? "" : " WHERE " + condition, direction(ascending));
    std::vector<database::Param> params = {limit};
    if (offset) {
      sql += " OFFSET ?";
      params.emplace_back(*offset);
    }
    return c.query_all(sql, params, internal::read_clip_with_times);
  };
  return internal::read(db(), std::move(work));
}

asio::awaitable<Result<std::int64_t>> ClipStore::count(HistoryPinFilter pin) const {
  auto work = [pin](Connection& c) {
    std::string condition;
    if (pin == HistoryPinFilter::PinnedOnly)
      condition = " WHERE history_index.pinned_at IS NOT NULL";
    if (pin == HistoryPinFilter::UnpinnedOnly) condition = " WHERE history_index.pinned_at IS NULL";
    return c.query_scalar<std::int64_t>(fmt::format(
        "SELECT COUNT(*) FROM clips INNER JOIN history_index ON history_index.id = clips.id{}",
        condition));
  };
  return internal::read(db(), std::move(work));
}

// --- Reads of the timeline -------------------------------------------------------------------

asio::awaitable<Result<std::vector<std::string>>> ClipStore::batch_query_ids(
    BatchQueryBound bound, bool ascending, HistoryPinFilter pin) const {
  auto work = [bound, ascending, pin](Connection& c) {
    std::string sql = "SELECT id FROM history_index WHERE +history_index.type = ?";
    std::vector<database::Param> params = {"clip"};
    if (const std::string condition = pin_condition(pin); !condition.empty()) {
      sql += " AND " + condition;
    }
    if (bound.kind == BatchQueryBound::Kind::UpdatedBefore) {
      sql += " AND history_index.updated_at < ?";
      params.emplace_back(bound.value);
    }
    sql += fmt::format(" ORDER BY history_index.updated_at {}", direction(ascending));
    if (bound.kind == BatchQueryBound::Kind::Count) {
      sql += " LIMIT ?";
      params.emplace_back(bound.value);
    }
    return c.query_all(sql, params, [](const Row& r) { return r.get<std::string>(0); });
  };
  return internal::read(db(), std::move(work));
}

asio::awaitable<Result<std::vector<std::string>>> ClipStore::query_all_ids(bool ascending) const {
  auto work = [ascending](Connection& c) {
    return c.query_all(fmt::format("SELECT id FROM history_index WHERE +history_index.type = ? "
                                   "ORDER BY history_index.updated_at {}",
                                   direction(ascending)),
                       {"clip"}, [](const Row& r) { return r.get<std::string>(0); });
  };
  return internal::read(db(), std::move(work));
}

asio::awaitable<Result<std::unordered_map<std::string, std::int64_t>>>
ClipStore::query_updated_at_by_ids(std::vector<std::string> ids) const {
  return internal::read_by_ids(
      db(), std::move(ids),
      "SELECT id, updated_at FROM history_index WHERE +type = ? AND id IN ({})",
      [](const Row& r) { return r.get<std::int64_t>(1); }, {"clip"});
}

asio::awaitable<Result<std::int64_t>> ClipStore::count_history_index(
    std::optional<std::string> kind) const {
  auto work = [kind = std::move(kind)](Connection& c) {
    return to_sql(history_index_ops::count(c, kind));
  };
  return internal::read(db(), std::move(work));
}

asio::awaitable<Result<std::vector<HistoryIndexRecord>>> ClipStore::query_history_index_by_ids(
    std::vector<std::string> ids) const {
  auto distinct = dedup_ids(std::move(ids));
  if (distinct.empty()) return internal::ready(Result<std::vector<HistoryIndexRecord>>{});
  auto work = [distinct = std::move(distinct)](Connection& c) {
    return to_sql(history_index_ops::query_by_ids(c, distinct));
  };
  return internal::read(db(), std::move(work));
}

asio::awaitable<Result<std::vector<HistoryIndexRecord>>> ClipStore::query_history_index_paged(
    std::optional<std::int64_t> offset, std::int64_t limit, bool ascending,
    std::optional<std::string> kind) const {
  auto work = [offset, limit, ascending, kind = std::move(kind)](Connection& c) {
    return to_sql(history_index_ops::query_paged(c, offset, limit, ascending, kind));
  };
  return internal::read(db(), std::move(work));
}

asio::awaitable<Result<std::optional<HistoryIndexType>>> ClipStore::query_history_kind(
    std::string id) const {
  auto work = [id = std::move(id)](Connection& c) -> SqlResult<std::optional<HistoryIndexType>> {
    auto row = to_sql(history_index_ops::query_by_id(c, id));
    if (!row) return std::unexpected(std::move(row.error()));
    if (!*row) return std::nullopt;
    return history_index_type_from_text((*row)->type);
  };
  return internal::read(db(), std::move(work));
}

// --- Filtered reads and the keyset window ----------------------------------------------------

asio::awaitable<Result<std::vector<HistoryIndexRecord>>> ClipStore::query_window(
    HistoryQueryFilter filter, HistoryWindow window, std::int64_t limit) const {
  if (filter.matches_nothing()) return internal::ready(Result<std::vector<HistoryIndexRecord>>{});
  auto work = [filter = std::move(filter), window = std::move(window),
               limit](Connection& c) -> SqlResult<std::vector<HistoryIndexRecord>> {
    if (auto r = internal::load_whitelist(c, filter); !r)
      return std::unexpected(std::move(r.error()));
    SqlArgs args;
    auto terms = filter_conditions(
        filter,
        FilterRule{.byte_size_range = false, .source_app_missing = false, .keep_order_index = true},
        args);
    // The keyset condition as a row value, so the composite index seeks to the cursor instead of
    // walking past every newer row.
    bool reverse = false;
    std::string_view order = "DESC";
    switch (window.kind) {
      case HistoryWindow::Kind::Newest:
        break;
      case HistoryWindow::Kind::Oldest:
        order = "ASC";
        reverse = true;
        break;
      case HistoryWindow::Kind::Before:
        terms.push_back("(history_index.updated_at, history_index.id) < (?, ?)");
        args.add(window.updated_at);
        args.add(window.id);
        break;
      case HistoryWindow::Kind::After:
        terms.push_back("(history_index.updated_at, history_index.id) > (?, ?)");
        args.add(window.updated_at);
        args.add(window.id);
        order = "ASC";
        reverse = true;
        break;
    }
    args.add(limit);
    auto rows =
        c.query_all(fmt::format("SELECT {} FROM {}{} ORDER BY history_index.updated_at {}, "
                                "history_index.id {} LIMIT ?",
                                rows::kHistoryIndex.qualified_columns(),
                                history_from_clause(filter), where_clause(terms), order, order),
                    args.params(), [](const Row& r) { return rows::kHistoryIndex.read(r); });
    if (!rows) return std::unexpected(std::move(rows.error()));
    if (reverse) std::reverse(rows->begin(), rows->end());
    return std::move(*rows);
  };
  return internal::read(db(), std::move(work));
}

asio::awaitable<Result<std::vector<HistoryIndexRecord>>>
ClipStore::query_history_index_by_ids_filtered(std::vector<std::string> ids,
                                               HistoryQueryFilter filter) const {
  auto distinct = dedup_ids(std::move(ids));
  if (distinct.empty()) return internal::ready(Result<std::vector<HistoryIndexRecord>>{});
  // The list given here takes the place of the filter's own.
  filter.ids.reset();
  auto work = [distinct = std::move(distinct), filter = std::move(filter)](
                  Connection& c) -> SqlResult<std::vector<HistoryIndexRecord>> {
    std::unordered_map<std::string, HistoryIndexRecord> found;
    for (const auto chunk : id_chunks(distinct)) {
      SqlArgs args;
      args.add_all(chunk);
      // The filter's terms must not pick an index: the id list, through the key, is the narrow
      // side.
      auto terms = filter_conditions(filter,
                                     FilterRule{.byte_size_range = false,
                                                .source_app_missing = false,
                                                .keep_order_index = true,
                                                .order_column = "id"},
                                     args);
      terms.insert(terms.begin(),
                   fmt::format("history_index.id IN ({})", placeholders(chunk.size())));
      auto rows =
          c.for_each(fmt::format("SELECT {} FROM history_index{}",
                                 rows::kHistoryIndex.qualified_columns(), where_clause(terms)),
                     args.params(), [&found](const Row& r) {
                       auto record = rows::kHistoryIndex.read(r);
                       std::string id = record.id;
                       found.emplace(std::move(id), std::move(record));
                     });
      if (!rows) return std::unexpected(std::move(rows.error()));
    }
    std::vector<HistoryIndexRecord> out;
    out.reserve(found.size());
    for (const std::string& id : distinct) {
      auto it = found.find(id);
      if (it == found.end()) continue;
      out.push_back(std::move(it->second));
      found.erase(it);
    }
    return out;
  };
  return internal::read(db(), std::move(work));
}

asio::awaitable<Result<std::vector<std::string>>> ClipStore::query_ids_with_filter(
    HistoryQueryFilter filter, std::int64_t limit) const {
  return ids_with_filter(db(), std::move(filter), limit);
}

}  // namespace vantorel::kit::db
