#pragma once

// ClipDatabase: the handle of clips.db, through which every query of the clip database runs.
// It wraps the kit's SqliteDatabase together with the 19 embedded migrations of the file, and
// hands out the stores that hold the queries, one per aggregate:
//   clips()       clips, their source dimensions and the timeline of every item (ClipStore)
//   docs()        docs and doc snapshots (DocStore)
//   templates()   templates (TemplateStore)
//   tombstones()  deletes that leave a tombstone, and the tombstone lifecycle (TombstoneStore)
//   storage()     storage figures, the size-ordered listing, retention row, vacuum (StorageStore)
//
// Every asynchronous call first awaits the migrations (the first call in the process applies
// them; a failure is returned and the next call tries again), then runs its SQL on one pooled
// connection on the blocking pool, through one of three runners:
// - reads, counts, storage figures and vacuum: without a transaction, retried while SQLite
//   reports the file busy or locked (first wait 50 ms, doubled, at most 1000 ms, 2 retries);
// - most writes: one "BEGIN IMMEDIATE" transaction, retried as a whole the same way;
// - the clip, doc and template write transactions: one "BEGIN IMMEDIATE" transaction without
//   retry, so a busy file is returned to the caller.
// Each connection also waits up to 5 s on a locked file by itself. Runner failures come back as
// the Database variant of db::Error; a failed transaction leaves nothing behind.
//
// Handles are cheap values over shared state: a ClipDatabase and every store it hands out share
// one database, copies included, and each asynchronous call keeps that state alive until it
// completes, so neither the handle nor the store needs to outlive the call. Arguments are taken
// by value so that nothing the caller owns is referenced once the call is made.
//
// Thread-safe: any number of tasks may call a handle at once (at most 4 statements run at a
// time; write transactions serialise).

#include <boost/asio/awaitable.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "components/base/async/clock.h"
#include "components/base/async/runtime.h"
#include "components/foundation/database/sqlite_database.h"
#include "components/kit/db/clip_store.h"
#include "components/kit/db/doc_store.h"
#include "components/kit/db/error.h"
#include "components/kit/db/storage_store.h"
#include "components/kit/db/store.h"
#include "components/kit/db/template_store.h"
#include "components/kit/db/tombstone_store.h"

namespace vantorel::kit::db {

struct ClipDatabaseOptions {
  // The clock that stamps times and paces retries; the system clock when null.
  std::shared_ptr<base::Clock> clock;
};

class ClipDatabase {
 public:
  template <class T>
  using Task = boost::asio::awaitable<Result<T>>;

  // Opens the database at `path` (the kit handle: pooled connections, busy timeout, journal
  // mode) and attaches the migrations; no migration runs here. The first open in the process
  // logs the SQLite version and bound-variable limit ("sqlite.recorded"). Errors: Database with
  // the kit handle's error (the file cannot be opened or is not a database).
  static Result<ClipDatabase> open(base::Runtime& runtime, const std::filesystem::path& path,
                                   ClipDatabaseOptions options = {});

  // The greatest version among the embedded migrations (20260825000000). No database access.
  static std::optional<std::string> max_local_migration_version();

  // Applies pending migrations now (at start-up); every query anyway does it first.
  // Errors: Database (Migration kind) when a migration fails.
  Task<void> run_migration() const;

  // The kit handle (for snapshots and maintenance).
  const foundation::database::SqliteDatabase& database() const { return shared_->db; }
  // "ClipDatabase { db: SqliteDatabase { url: ... } }".
  std::string debug_string() const;

  ClipStore clips() const { return ClipStore(shared_); }
  DocStore docs() const { return DocStore(shared_); }
  TemplateStore templates() const { return TemplateStore(shared_); }
  TombstoneStore tombstones() const { return TombstoneStore(shared_); }
  StorageStore storage() const { return StorageStore(shared_); }

 private:
  explicit ClipDatabase(std::shared_ptr<const ClipDbShared> shared) : shared_(std::move(shared)) {}

  std::shared_ptr<const ClipDbShared> shared_;
};

}  // namespace vantorel::kit::db
