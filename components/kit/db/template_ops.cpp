#include "components/kit/db/template_ops.h"

#include <string>
#include <vector>

#include <fmt/format.h>

#include "components/kit/db/sql_util.h"

namespace vantorel::kit::db::template_ops {

namespace database = foundation::database;
using database::Row;

namespace {

constexpr std::string_view kTemplateColumns =
    "id, name, description, category, tags, revision, device_id";

TemplateRecord read_template(const Row& r) {
  return TemplateRecord{
      .id = r.get<std::string>(0),
      .name = r.get<std::optional<std::string>>(1),
      .description = r.get<std::optional<std::string>>(2),
      .category = r.get<std::optional<std::string>>(3),
      .tags = r.get<std::optional<std::string>>(4),
      .revision = r.get<std::int64_t>(5),
      .device_id = r.get<std::optional<std::string>>(6),
  };
}

Result<TemplateRecord> read_back(Connection& conn, std::string_view id) {
  auto row =
      conn.query_one(fmt::format("SELECT {} FROM templates WHERE id = ? LIMIT 1", kTemplateColumns),
                     {id}, read_template);
  if (!row) return std::unexpected(Error::query(std::move(row.error())));
  return std::move(*row);
}

}  // namespace

Result<TemplateRecord> insert_template(Connection& conn, TemplateRecord r) {
  auto inserted = conn.execute(
      "INSERT INTO templates (id, name, description, category, tags, revision, device_id) "
      "VALUES (?, ?, ?, ?, ?, ?, ?)",
      {r.id, r.name, r.description, r.category, r.tags, r.revision, r.device_id});
  if (!inserted) return std::unexpected(Error::query(std::move(inserted.error())));
  return read_back(conn, r.id);
}

Result<TemplateRecord> update_template(Connection& conn, TemplateRecord r) {
  SetClause set;
  set.set_if("name", r.name);
  set.set_if("description", r.description);
  set.set_if("category", r.category);
  set.set_if("tags", r.tags);
  set.set("revision", r.revision);
  set.set_if("device_id", r.device_id);
  std::string sql = fmt::format("UPDATE templates SET {} WHERE id = ?", set.sql());
  auto& params = set.params();
  params.emplace_back(r.id);
  auto updated = conn.execute(sql, params);
  if (!updated) return std::unexpected(Error::query(std::move(updated.error())));
  return read_back(conn, r.id);
}

Result<std::uint64_t> delete_template(Connection& conn, std::string_view id) {
  auto deleted = conn.execute("DELETE FROM templates WHERE id = ?", {id});
  if (!deleted) return std::unexpected(Error::query(std::move(deleted.error())));
  return static_cast<std::uint64_t>(*deleted);
}

Result<std::optional<TemplateRecord>> query_template_by_id(Connection& conn, std::string_view id) {
  auto row = conn.query_optional(
      fmt::format("SELECT {} FROM templates WHERE id = ? LIMIT 1", kTemplateColumns), {id},
      read_template);
  if (!row) return std::unexpected(Error::query(std::move(row.error())));
  return std::move(*row);
}

}  // namespace vantorel::kit::db::template_ops
