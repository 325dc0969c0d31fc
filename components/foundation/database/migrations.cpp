#include "components/foundation/database/migrations.h"

#include <algorithm>
#include <set>

#include <fmt/format.h>

namespace vantorel::foundation::database {

namespace {

constexpr std::string_view kCreateBookkeeping =
    "CREATE TABLE IF NOT EXISTS schema_migrations ("
    "version VARCHAR(50) PRIMARY KEY NOT NULL, "
    "run_on TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP)";

Error migration_error(const Migration& m, const Error& cause) {
  return Error{Error::Kind::Migration, fmt::format("{}: {}", m.name, cause.detail),
               cause.sqlite_code};
}

// Applies one migration. The version row is checked again under the write lock, so two processes
// migrating the same file at once never apply a migration twice.
Result<bool> apply_one(Connection& conn, const Migration& m, const std::string& version) {
  auto already = [&]() -> Result<bool> {
    auto row = conn.query_optional("SELECT 1 FROM schema_migrations WHERE version = ?1", {version},
                                   [](const Row& r) { return r.get<std::int64_t>(0); });
    if (!row) return std::unexpected(std::move(row.error()));
    return row->has_value();
  };
  auto record = [&]() -> Result<void> {
    auto r = conn.execute("INSERT INTO schema_migrations (version) VALUES (?1)", {version});
    if (!r) return std::unexpected(std::move(r.error()));
    return {};
  };

  if (!m.run_in_transaction) {
    auto done = already();
    if (!done) return std::unexpected(std::move(done.error()));
    if (*done) return false;
    if (auto r = conn.execute_batch(m.up); !r) return std::unexpected(std::move(r.error()));
    if (auto r = record(); !r) return std::unexpected(std::move(r.error()));
    return true;
  }

  if (auto r = conn.execute_batch("BEGIN IMMEDIATE"); !r) return std::unexpected(r.error());
  auto body = [&]() -> Result<bool> {
    auto done = already();
    if (!done) return done;
    if (*done) return false;
    if (auto r = conn.execute_batch(m.up); !r) return std::unexpected(std::move(r.error()));
    if (auto r = record(); !r) return std::unexpected(std::move(r.error()));
    return true;
  }();
  if (!body) {
    if (conn.in_transaction()) (void)conn.execute_batch("ROLLBACK");
    return body;
  }
  if (auto r = conn.execute_batch("COMMIT"); !r) {
    if (conn.in_transaction()) (void)conn.execute_batch("ROLLBACK");
    return std::unexpected(std::move(r.error()));
  }
  return body;
}

Result<bool> foreign_keys_enabled(Connection& conn) {
  return conn.query_scalar<bool>("PRAGMA foreign_keys");
}

}  // namespace

std::string migration_version(std::string_view name) {
  std::string version(name.substr(0, name.find('_')));
  std::erase(version, '-');
  return version;
}

const std::vector<Migration>& EmbeddedMigrations::list() const {
  static const std::vector<Migration> kNone;
  return migrations_ ? *migrations_ : kNone;
}

Result<std::vector<std::string>> applied_migration_versions(Connection& conn) {
  auto exists = conn.query_optional(
      "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'schema_migrations'", {},
      [](const Row& r) { return r.get<std::int64_t>(0); });
  if (!exists) return std::unexpected(std::move(exists.error()));
  if (!*exists) return std::vector<std::string>{};
  return conn.query_all("SELECT version FROM schema_migrations ORDER BY version", {},
                        [](const Row& r) { return r.get<std::string>(0); });
}

Result<std::vector<std::string>> apply_pending_migrations(Connection& conn,
                                                          const EmbeddedMigrations& set) {
  auto as_migration_error = [](Error e) {
    if (e.kind != Error::Kind::Migration) e.kind = Error::Kind::Migration;
    return std::unexpected(std::move(e));
  };
  if (auto r = conn.execute_batch(kCreateBookkeeping); !r) return as_migration_error(r.error());
  auto recorded = applied_migration_versions(conn);
  if (!recorded) return as_migration_error(recorded.error());
  const std::set<std::string> applied(recorded->begin(), recorded->end());

  std::vector<std::pair<std::string, const Migration*>> pending;
  for (const Migration& m : set.list()) {
    std::string version = migration_version(m.name);
    if (!applied.contains(version)) pending.emplace_back(std::move(version), &m);
  }
  std::stable_sort(pending.begin(), pending.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });

  std::vector<std::string> done;
  for (const auto& [version, m] : pending) {
    std::optional<bool> restore_foreign_keys;
    if (m->foreign_keys_off) {
      auto on = foreign_keys_enabled(conn);
      if (!on) return std::unexpected(migration_error(*m, on.error()));
      if (*on) {
        if (auto r = conn.execute_batch("PRAGMA foreign_keys = OFF"); !r) {
          return std::unexpected(migration_error(*m, r.error()));
        }
        restore_foreign_keys = true;
      }
    }
    auto applied_now = apply_one(conn, *m, version);
    if (restore_foreign_keys) (void)conn.execute_batch("PRAGMA foreign_keys = ON");
    if (!applied_now) return std::unexpected(migration_error(*m, applied_now.error()));
    if (*applied_now) done.push_back(version);
  }
  return done;
}

}  // namespace vantorel::foundation::database
