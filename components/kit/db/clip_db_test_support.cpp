#include "components/kit/db/clip_db_test_support.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>

namespace vantorel::kit::db::testing {

namespace {

std::mutex trace_mutex;
std::vector<std::string> traced;
std::atomic<bool> tracing = false;

int on_trace(unsigned type, void*, void* stmt, void*) {
  if (type != SQLITE_TRACE_STMT || !tracing.load()) return 0;
  const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt));
  std::lock_guard lock(trace_mutex);
  traced.emplace_back(sql ? sql : "");
  return 0;
}

int trace_connection(sqlite3* db, const char**, const sqlite3_api_routines*) {
  sqlite3_trace_v2(db, SQLITE_TRACE_STMT, on_trace, nullptr);
  return SQLITE_OK;
}

}  // namespace

void SqlTrace::install() {
  static std::once_flag once;
  std::call_once(once,
                 [] { sqlite3_auto_extension(reinterpret_cast<void (*)()>(trace_connection)); });
}

void SqlTrace::start() {
  std::lock_guard lock(trace_mutex);
  traced.clear();
  tracing.store(true);
}

std::vector<std::string> SqlTrace::stop() {
  tracing.store(false);
  std::lock_guard lock(trace_mutex);
  return std::exchange(traced, {});
}

std::size_t placeholder_count(const std::string& sql) {
  return static_cast<std::size_t>(std::count(sql.begin(), sql.end(), '?'));
}

ClipDatabaseTest::ClipDatabaseTest()
    : clock_(std::make_shared<base::ManualClock>(
          base::Clock::WallTime{std::chrono::milliseconds(kStartMillis)})) {
  SqlTrace::install();
  db_.emplace(open());
}

ClipDatabase ClipDatabaseTest::open(const std::filesystem::path& file) {
  auto db = ClipDatabase::open(runtime_, file.empty() ? path() : file, {.clock = clock_});
  if (!db) {
    ADD_FAILURE() << db.error().to_string();
    std::abort();
  }
  return std::move(*db);
}

std::unique_ptr<foundation::database::Connection> ClipDatabaseTest::raw(
    const std::filesystem::path& file) {
  auto conn = foundation::database::Connection::open((file.empty() ? path() : file).string());
  EXPECT_TRUE(conn.has_value());
  (void)(*conn)->execute_batch("PRAGMA busy_timeout = 5000");
  return std::move(*conn);
}

void ClipDatabaseTest::sql(const std::string& text) {
  auto conn = raw();
  auto r = conn->execute_batch(text);
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().to_string()) << " in " << text;
}

BundleUpsert ClipDatabaseTest::clip_upsert(const std::string& id,
                                           std::optional<std::int64_t> write_time) {
  return BundleUpsert{
      .clip = ClipRecord{.id = id, .change_time = 1, .change_count = 1, .item_ids = "e-" + id},
      .write_time = write_time,
      .timeline_id = id,
  };
}

UpsertOutcome ClipDatabaseTest::add_clip(const std::string& id, std::int64_t write_time,
                                         std::int64_t byte_size) {
  auto input = clip_upsert(id, write_time);
  input.byte_size = byte_size;
  return ok(db_->clips().upsert_bundle_tx(std::move(input)));
}

HistoryIndexRecord ClipDatabaseTest::row(std::string id, std::string type, std::int64_t updated_at,
                                         std::int64_t byte_size) {
  return HistoryIndexRecord{.id = std::move(id),
                            .type = std::move(type),
                            .created_at = updated_at,
                            .updated_at = updated_at,
                            .byte_size = byte_size};
}

void ClipDatabaseTest::put_row(const HistoryIndexRecord& r) {
  // Make sure the schema exists before writing behind the handle's back.
  ok(db_->run_migration());
  auto conn = raw();
  auto done = conn->execute(
      "INSERT INTO history_index (id, type, created_at, updated_at, pinned_at, source_app_id, "
      "source_site_id, source_device_id, source_sender_id, preview_type, byte_size, sync_intent) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {r.id, r.type, r.created_at, r.updated_at, r.pinned_at, r.source_app_id, r.source_site_id,
       r.source_device_id, r.source_sender_id, r.preview_type, r.byte_size, r.sync_intent});
  EXPECT_TRUE(done.has_value()) << (done ? "" : done.error().to_string());
}

}  // namespace vantorel::kit::db::testing
