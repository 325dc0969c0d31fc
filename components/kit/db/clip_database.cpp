// ClipDatabase: opening and migrations; the clip-with-times row shared by the clip reads.

#include "components/kit/db/clip_database.h"

#include <sqlite3.h>

#include <mutex>

#include <fmt/format.h>

#include "components/base/log/log.h"
#include "components/kit/db/clip_database_internal.h"
#include "components/kit/db/rows.h"
#include "components/kit/db/schema.h"

namespace vantorel::kit::db {

using internal::from_runner;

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
  return ClipDatabase(std::make_shared<const ClipDbShared>(
      ClipDbShared{.db = std::move(*db), .clock = std::move(clock)}));
}

std::optional<std::string> ClipDatabase::max_local_migration_version() {
  return max_migration_version(clip_db_migrations());
}

namespace {

// The coroutine owns its copy of the kit handle, so the ClipDatabase may go first.
asio::awaitable<Result<void>> migrate(database::SqliteDatabase db) {
  // Named first: a temporary with a destructor inside a co_await is destroyed twice by g++ 12.
  database::EmbeddedMigrations migrations = clip_db_migrations();
  auto r = co_await db.run_migration(std::move(migrations));
  co_return from_runner(std::move(r));
}

}  // namespace

ClipDatabase::Task<void> ClipDatabase::run_migration() const { return migrate(shared_->db); }

std::string ClipDatabase::debug_string() const {
  return fmt::format("ClipDatabase {{ db: {} }}", shared_->db.debug_string());
}

}  // namespace vantorel::kit::db
