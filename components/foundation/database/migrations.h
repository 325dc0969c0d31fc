#pragma once

// Schema migrations compiled into the program. Each store lists its migrations once; the runner
// applies those a database has not recorded yet, in version order, each with the insertion of its
// version row into `schema_migrations`. Rows for versions this program does not know (written by
// a newer program) are left alone.

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "components/foundation/database/connection.h"

namespace vantorel::foundation::database {

struct Migration {
  // "2024-03-21-081919_create_devices": the version is the part before the first "_" without its
  // dashes (20240321081919).
  std::string name;
  std::string up;    // SQL that brings the schema to this migration
  std::string down;  // kept beside it; never run by the runner
  // Run the script and the version row in one transaction. Switch it off only for statements
  // SQLite refuses inside a transaction.
  bool run_in_transaction = true;
  // Switch foreign-key enforcement off around this migration (tables rebuilt in place would
  // otherwise trip or cascade over their own references).
  bool foreign_keys_off = false;
};

// A migration's version: its name up to the first "_" with every "-" removed.
std::string migration_version(std::string_view name);

// An immutable, shareable list of migrations. Cheap to copy; one list can be applied to any
// number of databases. Thread-safe.
class EmbeddedMigrations {
 public:
  EmbeddedMigrations() = default;
  EmbeddedMigrations(std::initializer_list<Migration> migrations)
      : EmbeddedMigrations(std::vector<Migration>(migrations)) {}
  explicit EmbeddedMigrations(std::vector<Migration> migrations)
      : migrations_(std::make_shared<const std::vector<Migration>>(std::move(migrations))) {}

  const std::vector<Migration>& list() const;
  bool empty() const { return list().empty(); }

 private:
  std::shared_ptr<const std::vector<Migration>> migrations_;
};

// Creates `schema_migrations` when missing and applies the pending migrations of `set` on `conn`,
// in ascending version order (compared as text). Returns the versions applied, in order.
// Migration error (naming the migration) when one fails: it is rolled back, those before it stay
// applied. A version recorded meanwhile by another process is skipped, not applied twice.
Result<std::vector<std::string>> apply_pending_migrations(Connection& conn,
                                                          const EmbeddedMigrations& set);

// The versions recorded in `schema_migrations`, ascending; empty when the table does not exist.
Result<std::vector<std::string>> applied_migration_versions(Connection& conn);

}  // namespace vantorel::foundation::database
