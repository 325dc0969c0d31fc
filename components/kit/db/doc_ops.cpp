#include "components/kit/db/doc_ops.h"

#include <string>
#include <vector>

#include <fmt/format.h>

#include "components/kit/db/sql_util.h"

namespace vantorel::kit::db::doc_ops {

namespace database = foundation::database;
using database::Row;

namespace {

constexpr std::string_view kDocColumns =
    "id, title, tags, metadata, current_snapshot_id, revision, device_id";

DocRecord read_doc(const Row& r) {
  return DocRecord{
      .id = r.get<std::string>(0),
      .title = r.get<std::optional<std::string>>(1),
      .tags = r.get<std::optional<std::string>>(2),
      .metadata = r.get<std::optional<std::string>>(3),
      .current_snapshot_id = r.get<std::optional<std::string>>(4),
      .revision = r.get<std::int64_t>(5),
      .device_id = r.get<std::optional<std::string>>(6),
  };
}

Result<DocRecord> read_back(Connection& conn, std::string_view id) {
  auto row = conn.query_one(fmt::format("SELECT {} FROM docs WHERE id = ? LIMIT 1", kDocColumns),
                            {id}, read_doc);
  if (!row) return std::unexpected(Error::query(std::move(row.error())));
  return std::move(*row);
}

}  // namespace

Result<DocRecord> insert_doc(Connection& conn, NewDocRecord r) {
  auto inserted = conn.execute(
      "INSERT INTO docs (id, title, tags, metadata, current_snapshot_id, revision, device_id) "
      "VALUES (?, ?, ?, ?, ?, ?, ?)",
      {r.id, r.title, r.tags, r.metadata, r.current_snapshot_id, r.revision, r.device_id});
  if (!inserted) return std::unexpected(Error::query(std::move(inserted.error())));
  return read_back(conn, r.id);
}

Result<DocRecord> update_doc(Connection& conn, NewDocRecord r) {
  SetClause set;
  set.set_if("title", r.title);
  set.set_if("tags", r.tags);
  set.set_if("metadata", r.metadata);
  set.set_if("current_snapshot_id", r.current_snapshot_id);
  set.set("revision", r.revision);
  set.set_if("device_id", r.device_id);
  std::string sql = fmt::format("UPDATE docs SET {} WHERE id = ?", set.sql());
  auto& params = set.params();
  params.emplace_back(r.id);
  auto updated = conn.execute(sql, params);
  if (!updated) return std::unexpected(Error::query(std::move(updated.error())));
  return read_back(conn, r.id);
}

Result<std::uint64_t> delete_doc(Connection& conn, std::string_view id) {
  auto deleted = conn.execute("DELETE FROM docs WHERE id = ?", {id});
  if (!deleted) return std::unexpected(Error::query(std::move(deleted.error())));
  return static_cast<std::uint64_t>(*deleted);
}

Result<std::optional<DocRecord>> query_doc_by_id(Connection& conn, std::string_view id) {
  auto row = conn.query_optional(
      fmt::format("SELECT {} FROM docs WHERE id = ? LIMIT 1", kDocColumns), {id}, read_doc);
  if (!row) return std::unexpected(Error::query(std::move(row.error())));
  return std::move(*row);
}

Result<DocSnapshotRecord> insert_doc_snapshot(Connection& conn, DocSnapshotRecord s) {
  auto inserted = conn.execute(
      "INSERT INTO doc_snapshots (id, doc_id, bundle_id, created_at, source) "
      "VALUES (?, ?, ?, ?, ?) ON CONFLICT (id) DO NOTHING",
      {s.id, s.doc_id, s.bundle_id, s.created_at, s.source});
  if (!inserted) return std::unexpected(Error::query(std::move(inserted.error())));
  auto row = conn.query_one(
      "SELECT id, doc_id, bundle_id, created_at, source FROM doc_snapshots WHERE id = ? LIMIT 1",
      {s.id}, [](const Row& r) {
        return DocSnapshotRecord{.id = r.get<std::string>(0),
                                 .doc_id = r.get<std::string>(1),
                                 .bundle_id = r.get<std::string>(2),
                                 .created_at = r.get<std::int64_t>(3),
                                 .source = r.get<std::string>(4)};
      });
  if (!row) return std::unexpected(Error::query(std::move(row.error())));
  return std::move(*row);
}

}  // namespace vantorel::kit::db::doc_ops
