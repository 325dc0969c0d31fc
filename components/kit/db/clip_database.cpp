// ClipDatabase: opening, migrations, tag and daily counts, source catalogues, search reindex
// marks, the retention policy row and pins.

#include "components/kit/db/clip_database.h"

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <mutex>

#include <fmt/format.h>

#include "components/base/json/deserialize.h"
#include "components/base/log/log.h"
#include "components/kit/db/clip_database_internal.h"
#include "components/kit/db/history_index_ops.h"
#include "components/kit/db/rows.h"
#include "components/kit/db/schema.h"
#include "components/kit/db/sql_util.h"

namespace vantorel::kit::db {

namespace asio = boost::asio;
namespace database = foundation::database;
using database::Row;
using internal::from_runner;
using internal::kRetry;
using internal::to_sql;

namespace {

constexpr std::string_view kLogTarget = "vantorel_kit::db";

// The library's bound-variable limit as compiled in, or "default".
std::string variable_limit() {
  constexpr std::string_view kPrefix = "MAX_VARIABLE_NUMBER=";
  for (int i = 0;; ++i) {
    const char* option = sqlite3_compileoption_get(i);
    if (option == nullptr) break;
    const std::string_view text(option);
    if (text.starts_with(kPrefix)) return std::string(text.substr(kPrefix.size()));
  }
  return "default";
}

void record_sqlite_once() {
  static std::once_flag once;
  std::call_once(once, [] {
    const std::string version = sqlite3_libversion();
    const std::string limit = variable_limit();
    base::log::info(kLogTarget,
                    {{"event", "sqlite.recorded"}, {"version", version}, {"variable_limit", limit}},
                    "SQLite library recorded");
  });
}

}  // namespace

namespace internal {

const std::string& clip_with_times_columns() {
  static const std::string columns =
      rows::kClip.qualified_columns() + ", history_index.created_at, history_index.updated_at";
  return columns;
}

ClipWithTimestamps read_clip_with_times(const Row& row) {
  constexpr int kTimes = decltype(rows::kClip)::kColumnCount;
  return ClipWithTimestamps{
      .record = rows::kClip.read(row),
      .created_at = row.get<std::int64_t>(kTimes),
      .updated_at = row.get<std::int64_t>(kTimes + 1),
  };
}

}  // namespace internal

Result<ClipDatabase> ClipDatabase::open(base::Runtime& runtime, const std::filesystem::path& path,
                                        ClipDatabaseOptions options) {
  std::shared_ptr<base::Clock> clock =
      options.clock ? std::move(options.clock) : base::SystemClock::instance();
  auto db = database::SqliteDatabase::open(runtime, path.string(), {.clock = clock});
  if (!db) return std::unexpected(Error::database(std::move(db.error())));
  db->with_migrations(clip_db_migrations());
  record_sqlite_once();
  return ClipDatabase(std::move(*db), std::move(clock));
}

std::optional<std::string> ClipDatabase::max_local_migration_version() {
  return max_migration_version(clip_db_migrations());
}

asio::awaitable<Result<void>> ClipDatabase::run_migration() const {
  // Named first: a temporary with a destructor inside a co_await is destroyed twice by g++ 12.
  database::EmbeddedMigrations migrations = clip_db_migrations();
  auto r = co_await db_.run_migration(std::move(migrations));
  co_return from_runner(std::move(r));
}

std::string ClipDatabase::debug_string() const {
  return fmt::format("ClipDatabase {{ db: {} }}", db_.debug_string());
}

// --- Tag counts, daily counts and source catalogues ------------------------------------------

asio::awaitable<Result<std::vector<std::pair<std::string, std::uint64_t>>>>
ClipDatabase::tag_counts() const {
  auto select_tags = [](std::string_view table) {
    return [sql = fmt::format("SELECT tags FROM {} WHERE tags IS NOT NULL AND tags != ?", table)](
               Connection& c) {
      return c.query_all(sql, {"[]"}, [](const Row& r) { return r.get<std::string>(0); });
    };
  };
  auto docs_work = select_tags("docs");
  auto docs = co_await db_.run_with_retry(kRetry, std::move(docs_work));
  if (!docs) co_return std::unexpected(Error::database(std::move(docs.error())));
  auto templates_work = select_tags("templates");
  auto templates = co_await db_.run_with_retry(kRetry, std::move(templates_work));
  if (!templates) co_return std::unexpected(Error::database(std::move(templates.error())));

  std::map<std::string, std::uint64_t> counts;
  const auto read_array = base::json::vec(base::json::read_string);
  for (const auto* texts : {&*docs, &*templates}) {
    for (const std::string& text : *texts) {
      auto tags = base::json::from_text(text, read_array);
      if (!tags) continue;  // not an array of strings: no tags
      for (auto& tag : *tags) ++counts[std::move(tag)];
    }
  }
  std::vector<std::pair<std::string, std::uint64_t>> out(counts.begin(), counts.end());
  // The map yields tags in byte order; a stable sort by count keeps that order among equals.
  std::stable_sort(out.begin(), out.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  co_return out;
}

asio::awaitable<Result<std::int64_t>> ClipDatabase::count_tagged() const {
  auto count_in = [](std::string_view table) {
    return
        [sql = fmt::format("SELECT COUNT(*) FROM {} WHERE tags IS NOT NULL AND tags != ?", table)](
            Connection& c) { return c.query_scalar<std::int64_t>(sql, {"[]"}); };
  };
  auto docs_work = count_in("docs");
  auto docs = co_await db_.run_with_retry(kRetry, std::move(docs_work));
  if (!docs) co_return std::unexpected(Error::database(std::move(docs.error())));
  auto templates_work = count_in("templates");
  auto templates = co_await db_.run_with_retry(kRetry, std::move(templates_work));
  if (!templates) co_return std::unexpected(Error::database(std::move(templates.error())));
  co_return *docs + *templates;
}

asio::awaitable<Result<std::vector<std::int64_t>>> ClipDatabase::daily_counts(
    HistoryQueryFilter filter) const {
  auto work = [filter = std::move(filter)](Connection& c) -> SqlResult<std::vector<std::int64_t>> {
    if (filter.ids) {
      if (auto r = prepare_history_whitelist(c, *filter.ids); !r) {
        return std::unexpected(std::move(r.error()));
      }
    }
    SqlArgs args;
    const auto terms = filter_conditions(
        filter, FilterRule{.byte_size_range = false, .source_app_missing = false}, args);
    return c.query_all(fmt::format("SELECT \"history_index\".\"updated_at\" FROM {}{}",
                                   history_from_clause(filter), where_clause(terms)),
                       args.params(), [](const Row& r) { return r.get<std::int64_t>(0); });
  };
  auto r = co_await db_.run_with_retry(kRetry, std::move(work));
  co_return from_runner(std::move(r));
}

asio::awaitable<Result<std::vector<ClipAppRecord>>> ClipDatabase::query_all_source_apps() const {
  auto work = [](Connection& c) {
    return c.query_all(fmt::format("SELECT {} FROM clip_apps", rows::kClipApp.columns()), {},
                       [](const Row& r) { return rows::kClipApp.read(r); });
  };
  auto r = co_await db_.run_with_retry(kRetry, std::move(work));
  co_return from_runner(std::move(r));
}

asio::awaitable<Result<std::vector<ClipDeviceRecord>>> ClipDatabase::query_all_source_devices()
    const {
  auto work = [](Connection& c) {
    return c.query_all(fmt::format("SELECT {} FROM clip_devices", rows::kClipDevice.columns()), {},
                       [](const Row& r) { return rows::kClipDevice.read(r); });
  };
  auto r = co_await db_.run_with_retry(kRetry, std::move(work));
  co_return from_runner(std::move(r));
}

asio::awaitable<Result<std::set<std::string>>> ClipDatabase::query_live_clip_app_identifiers()
    const {
  auto work = [](Connection& c) -> SqlResult<std::set<std::string>> {
    std::set<std::string> out;
    auto rows = c.for_each(
        "SELECT DISTINCT source_app_id FROM history_index "
        "WHERE type = ? AND source_app_id IS NOT NULL",
        {"clip"}, [&out](const Row& r) { out.insert(r.get<std::string>(0)); });
    if (!rows) return std::unexpected(std::move(rows.error()));
    return out;
  };
  auto r = co_await db_.run_with_retry(kRetry, std::move(work));
  co_return from_runner(std::move(r));
}

// --- Search reindex marks --------------------------------------------------------------------

database::Result<std::uint64_t> ClipDatabase::mark_dirty_generation_tx(Connection& conn,
                                                                       std::string_view id) {
  auto state = conn.query_optional("SELECT id FROM search_index_state WHERE id = 1 LIMIT 1", {},
                                   [](const Row& r) { return r.get<std::int64_t>(0); });
  if (!state) return std::unexpected(std::move(state.error()));
  if (!*state) {
    // The ledger row is missing: seed it above every existing mark.
    auto max = conn.query_one("SELECT MAX(queued_at) FROM search_reindex_dirty LIMIT 1", {},
                              [](const Row& r) { return r.get<std::optional<std::int64_t>>(0); });
    if (!max) return std::unexpected(std::move(max.error()));
    const std::int64_t seed = (*max && **max > 0) ? **max : 0;
    auto seeded = conn.execute(
        "INSERT INTO search_index_state (id, dirty_generation, indexed_generation) "
        "VALUES (1, ?, 0)",
        {seed});
    if (!seeded) return std::unexpected(std::move(seeded.error()));
  }
  auto raised = conn.execute(
      "UPDATE search_index_state SET dirty_generation = dirty_generation + 1 WHERE id = 1");
  if (!raised) return std::unexpected(std::move(raised.error()));
  auto generation =
      conn.query_one("SELECT dirty_generation FROM search_index_state WHERE id = 1 LIMIT 1", {},
                     [](const Row& r) { return r.get<std::int64_t>(0); });
  if (!generation) return std::unexpected(std::move(generation.error()));
  auto marked =
      conn.execute("INSERT OR REPLACE INTO search_reindex_dirty (clip_id, queued_at) VALUES (?, ?)",
                   {id, *generation});
  if (!marked) return std::unexpected(std::move(marked.error()));
  return *generation < 0 ? 0 : static_cast<std::uint64_t>(*generation);
}

asio::awaitable<Result<std::uint64_t>> ClipDatabase::mark_dirty_generation(std::string id) const {
  auto work = [id = std::move(id)](Connection& c) { return mark_dirty_generation_tx(c, id); };
  auto r = co_await db_.run_transaction_with_retry(kRetry, std::move(work));
  co_return from_runner(std::move(r));
}

asio::awaitable<Result<std::uint64_t>> ClipDatabase::clear_dirty_flag_if_generation(
    std::string id, std::int64_t generation) const {
  auto work = [id = std::move(id), generation](Connection& c) -> SqlResult<std::uint64_t> {
    auto deleted = c.execute("DELETE FROM search_reindex_dirty WHERE clip_id = ? AND queued_at = ?",
                             {id, generation});
    if (!deleted) return std::unexpected(std::move(deleted.error()));
    return static_cast<std::uint64_t>(*deleted);
  };
  auto r = co_await db_.run_transaction_with_retry(kRetry, std::move(work));
  co_return from_runner(std::move(r));
}

// --- Retention policy row --------------------------------------------------------------------

asio::awaitable<Result<void>> ClipDatabase::upsert_retention_policy_row(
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
  auto r = co_await db_.run_transaction_with_retry(kRetry, std::move(work));
  co_return from_runner(std::move(r));
}

asio::awaitable<Result<void>> ClipDatabase::mark_retention_executed_row(
    std::int64_t executed_at) const {
  auto work = [executed_at](Connection& c) -> SqlResult<void> {
    auto r =
        c.execute("UPDATE retention_policy SET last_executed_at = ? WHERE id = 1", {executed_at});
    if (!r) return std::unexpected(std::move(r.error()));
    return {};
  };
  auto r = co_await db_.run_transaction_with_retry(kRetry, std::move(work));
  co_return from_runner(std::move(r));
}

asio::awaitable<Result<std::optional<std::optional<std::int64_t>>>>
ClipDatabase::get_last_executed_at() const {
  auto work = [](Connection& c) {
    return c.query_optional("SELECT last_executed_at FROM retention_policy WHERE id = 1 LIMIT 1",
                            {}, [](const Row& r) { return r.get<std::optional<std::int64_t>>(0); });
  };
  auto r = co_await db_.run_with_retry(kRetry, std::move(work));
  co_return from_runner(std::move(r));
}

asio::awaitable<Result<std::optional<RetentionPolicyRow>>> ClipDatabase::get_retention_policy_row()
    const {
  auto work = [](Connection& c) {
    return c.query_optional(
        "SELECT policy_json, last_executed_at FROM retention_policy WHERE id = 1 LIMIT 1", {},
        [](const Row& r) {
          return RetentionPolicyRow{.policy_json = r.get<std::string>(0),
                                    .last_executed_at = r.get<std::optional<std::int64_t>>(1)};
        });
  };
  auto r = co_await db_.run_with_retry(kRetry, std::move(work));
  co_return from_runner(std::move(r));
}

// --- Pins ------------------------------------------------------------------------------------

asio::awaitable<Result<void>> ClipDatabase::pin(std::string id) const {
  const std::int64_t now = now_millis();
  // The time is taken once, so a retry pins with the same time.
  auto work = [id = std::move(id), now](Connection& c) -> SqlResult<void> {
    auto r = c.execute("UPDATE history_index SET pinned_at = ? WHERE id = ?", {now, id});
    if (!r) return std::unexpected(std::move(r.error()));
    return {};
  };
  auto r = co_await db_.run_transaction_with_retry(kRetry, std::move(work));
  co_return from_runner(std::move(r));
}

asio::awaitable<Result<void>> ClipDatabase::unpin(std::string id) const {
  auto work = [id = std::move(id)](Connection& c) -> SqlResult<void> {
    auto r = c.execute("UPDATE history_index SET pinned_at = NULL WHERE id = ?", {id});
    if (!r) return std::unexpected(std::move(r.error()));
    return {};
  };
  auto r = co_await db_.run_transaction_with_retry(kRetry, std::move(work));
  co_return from_runner(std::move(r));
}

asio::awaitable<Result<std::optional<std::int64_t>>> ClipDatabase::query_pinned_at(
    std::string id) const {
  auto work = [id = std::move(id)](Connection& c) -> SqlResult<std::optional<std::int64_t>> {
    auto row = c.query_optional("SELECT pinned_at FROM history_index WHERE id = ? LIMIT 1", {id},
                                [](const Row& r) { return r.get<std::optional<std::int64_t>>(0); });
    if (!row) return std::unexpected(std::move(row.error()));
    if (!*row) return std::nullopt;
    return **row;
  };
  auto r = co_await db_.run_with_retry(kRetry, std::move(work));
  co_return from_runner(std::move(r));
}

asio::awaitable<Result<std::vector<std::string>>> ClipDatabase::query_pinned_ids() const {
  auto work = [](Connection& c) {
    return c.query_all("SELECT id FROM history_index WHERE pinned_at IS NOT NULL", {},
                       [](const Row& r) { return r.get<std::string>(0); });
  };
  auto r = co_await db_.run_with_retry(kRetry, std::move(work));
  co_return from_runner(std::move(r));
}

asio::awaitable<Result<std::unordered_map<std::string, std::int64_t>>>
ClipDatabase::query_pinned_at_for_ids(std::vector<std::string> ids) const {
  auto distinct = dedup_ids(std::move(ids));
  if (distinct.empty()) co_return std::unordered_map<std::string, std::int64_t>{};
  auto work = [distinct = std::move(distinct)](
                  Connection& c) -> SqlResult<std::unordered_map<std::string, std::int64_t>> {
    std::unordered_map<std::string, std::int64_t> out;
    for (const auto chunk : id_chunks(distinct)) {
      const std::vector<database::Param> params(chunk.begin(), chunk.end());
      auto rows = c.for_each(
          fmt::format("SELECT id, pinned_at FROM history_index "
                      "WHERE id IN ({}) AND pinned_at IS NOT NULL",
                      placeholders(chunk.size())),
          params, [&out](const Row& r) { out[r.get<std::string>(0)] = r.get<std::int64_t>(1); });
      if (!rows) return std::unexpected(std::move(rows.error()));
    }
    return out;
  };
  auto r = co_await db_.run_with_retry(kRetry, std::move(work));
  co_return from_runner(std::move(r));
}

asio::awaitable<Result<std::int64_t>> ClipDatabase::count_pinned_unified() const {
  auto work = [](Connection& c) { return to_sql(history_index_ops::count_pinned_unified(c)); };
  auto r = co_await db_.run_with_retry(kRetry, std::move(work));
  co_return from_runner(std::move(r));
}

asio::awaitable<Result<std::optional<ClipWithTimestamps>>> ClipDatabase::query_pinned_by_index(
    std::int64_t position, std::optional<bool> ascending) const {
  const bool oldest_first = ascending.value_or(false);
  auto work = [position,
               oldest_first](Connection& c) -> SqlResult<std::optional<ClipWithTimestamps>> {
    auto id = c.query_optional(
        fmt::format("SELECT id FROM history_index WHERE +type = 'clip' AND pinned_at IS NOT NULL "
                    "ORDER BY pinned_at {} LIMIT 1 OFFSET ?",
                    oldest_first ? "ASC" : "DESC"),
        {position}, [](const Row& r) { return r.get<std::string>(0); });
    if (!id) return std::unexpected(std::move(id.error()));
    if (!*id) return std::nullopt;
    return c.query_optional(
        fmt::format("SELECT {} FROM clips INNER JOIN history_index ON history_index.id = clips.id "
                    "WHERE clips.id = ? LIMIT 1",
                    internal::clip_with_times_columns()),
        {**id}, internal::read_clip_with_times);
  };
  auto r = co_await db_.run_with_retry(kRetry, std::move(work));
  co_return from_runner(std::move(r));
}

}  // namespace vantorel::kit::db
