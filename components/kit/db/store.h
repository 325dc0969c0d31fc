#pragma once

// ClipDbStore: what every store of clips.db is built on. A store is a cheap value over the state
// the handles of one file share (the kit's SqliteDatabase, itself shared, and the clock): copying
// one copies a reference, and every asynchronous call takes its own copy of that state, so the
// call stays valid after the store or the ClipDatabase it came from is gone. Arguments are taken
// by value for the same reason: nothing the caller owns is referenced once the call is made.
//
// Thread-safe: any number of tasks may call stores of one file at once.

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <memory>
#include <utility>

#include "components/base/async/clock.h"
#include "components/foundation/database/sqlite_database.h"
#include "components/kit/db/error.h"
#include "components/kit/db/models.h"

namespace vantorel::kit::db {

// The state the stores of one clips.db share.
struct ClipDbShared {
  foundation::database::SqliteDatabase db;
  // Stamps times and paces retries.
  std::shared_ptr<base::Clock> clock;
};

// The outcome of a clip or doc write and the updated_at its timeline row holds (for a doc left
// alone: its stored updated_at, or 0 without a timeline row).
struct UpsertOutcome {
  UpsertResult result = UpsertResult::Unchanged;
  std::int64_t updated_at = 0;

  friend bool operator==(const UpsertOutcome&, const UpsertOutcome&) = default;
};

class ClipDbStore {
 public:
  template <class T>
  using Task = boost::asio::awaitable<Result<T>>;
  using Connection = foundation::database::Connection;
  template <class T>
  using SqlResult = foundation::database::Result<T>;

  // Stores are handed out by ClipDatabase, which attaches the migrations to the shared state.
  explicit ClipDbStore(std::shared_ptr<const ClipDbShared> shared) : shared_(std::move(shared)) {}

 protected:
  const foundation::database::SqliteDatabase& db() const { return shared_->db; }
  const std::shared_ptr<base::Clock>& clock() const { return shared_->clock; }
  std::int64_t now_millis() const { return shared_->clock->now_millis(); }

 private:
  std::shared_ptr<const ClipDbShared> shared_;
};

}  // namespace vantorel::kit::db
