#pragma once

// The journal-mode step of opening a database file. Write-ahead logging is used unless the SQLite
// library in use has the WAL-reset defect (a race that could corrupt a WAL database when two
// connections write and checkpoint at once; fixed in 3.44.6, 3.50.7 and 3.51.3).

#include <chrono>
#include <string>
#include <string_view>

#include "components/foundation/database/connection.h"

namespace vantorel::foundation::database {

// True for SQLite version numbers free of the WAL-reset defect: 3044006..3044999,
// 3050007..3050999 and 3051003 or later.
bool is_free_of_wal_reset_defect(int version_number);

// Runs `statement` (a journal-mode pragma) until SQLite answers `expected_mode` (letters compared
// without case). A busy or locked failure, or another answer, is tried again every 50 ms (the
// calling thread sleeps) until `deadline`. Errors: SqliteConfiguration "failed to set SQLite
// journal_mode=<expected>: SQLite returned journal_mode=<answer>" when the answer is still wrong
// at the deadline; Query for any other failure, or a busy one at the deadline.
Result<void> set_journal_mode_with_retry(Connection& conn, std::string_view statement,
                                         std::string_view expected_mode,
                                         std::chrono::steady_clock::time_point deadline);

struct JournalModeChoice {
  enum class Outcome {
    Wal,         // the runtime is free of the defect: WAL was set
    Downgraded,  // an affected runtime found WAL and switched the file to delete mode
    Preserved,   // an affected runtime kept the file's mode (`mode`)
  };
  Outcome outcome = Outcome::Wal;
  std::string mode;  // the journal mode the file is left in
};

// Chooses and sets the journal mode of the file behind `conn` for SQLite `version_number`. On an
// affected runtime it logs (error level, target "database") that WAL was downgraded or that the
// file's mode was preserved.
// Errors as set_journal_mode_with_retry; Query when the current mode cannot be read.
Result<JournalModeChoice> choose_journal_mode(Connection& conn, int version_number,
                                              std::chrono::steady_clock::time_point deadline);

}  // namespace vantorel::foundation::database
