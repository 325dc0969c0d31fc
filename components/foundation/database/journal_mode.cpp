#include "components/foundation/database/journal_mode.h"

#include <thread>

#include <fmt/format.h>

#include "components/base/log/log.h"
#include "components/base/text/ascii.h"
#include "components/foundation/database/retry.h"

namespace vantorel::foundation::database {

namespace {

constexpr std::string_view kLogTarget = "database";
constexpr auto kJournalModePause = std::chrono::milliseconds(50);

Result<std::string> read_mode(Connection& conn, std::string_view statement) {
  return conn.query_one(statement, {}, [](const Row& r) { return r.get<std::string>(0); });
}

}  // namespace

bool is_free_of_wal_reset_defect(int v) {
  return (v >= 3044006 && v <= 3044999) || (v >= 3050007 && v <= 3050999) || v >= 3051003;
}

Result<void> set_journal_mode_with_retry(Connection& conn, std::string_view statement,
                                         std::string_view expected_mode,
                                         std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    auto answer = read_mode(conn, statement);
    const bool past_deadline = std::chrono::steady_clock::now() >= deadline;
    if (answer) {
      if (base::text::equals_ignoring_ascii_case(*answer, expected_mode)) return {};
      if (past_deadline) {
        return std::unexpected(Error{Error::Kind::SqliteConfiguration,
                                     fmt::format("failed to set SQLite journal_mode={}: SQLite "
                                                 "returned journal_mode={}",
                                                 expected_mode, *answer)});
      }
    } else {
      const Error& e = answer.error();
      if (!e.is_sqlite_error() || !msg_has_busy_locked(e.detail) || past_deadline) {
        return std::unexpected(e);
      }
    }
    std::this_thread::sleep_for(kJournalModePause);
  }
}

Result<JournalModeChoice> choose_journal_mode(Connection& conn, int version_number,
                                              std::chrono::steady_clock::time_point deadline) {
  if (is_free_of_wal_reset_defect(version_number)) {
    if (auto r = set_journal_mode_with_retry(conn, "PRAGMA journal_mode=WAL", "wal", deadline);
        !r) {
      return std::unexpected(std::move(r.error()));
    }
    return JournalModeChoice{JournalModeChoice::Outcome::Wal, "wal"};
  }
  auto current = read_mode(conn, "PRAGMA journal_mode");
  if (!current) return std::unexpected(std::move(current.error()));
  if (base::text::equals_ignoring_ascii_case(*current, "wal")) {
    if (auto r =
            set_journal_mode_with_retry(conn, "PRAGMA journal_mode=DELETE", "delete", deadline);
        !r) {
      return std::unexpected(std::move(r.error()));
    }
    base::log::error(kLogTarget,
                     "SQLite runtime version_number={} is vulnerable to the WAL-reset bug; "
                     "downgraded journal_mode from WAL to DELETE",
                     version_number);
    return JournalModeChoice{JournalModeChoice::Outcome::Downgraded, "delete"};
  }
  base::log::error(kLogTarget,
                   "SQLite runtime version_number={} is vulnerable to the WAL-reset bug; "
                   "preserving journal_mode={} instead of enabling WAL",
                   version_number, *current);
  return JournalModeChoice{JournalModeChoice::Outcome::Preserved, *current};
}

}  // namespace vantorel::foundation::database
