// ClipStore: deletes of clips without tombstones.

#include <unordered_map>

#include <fmt/format.h>

#include "components/kit/db/clip_database_internal.h"
#include "components/kit/db/clip_store.h"
#include "components/kit/db/history_index_ops.h"
#include "components/kit/db/sql_util.h"

namespace vantorel::kit::db {

namespace internal {

database::Result<void> delete_clip_rows(Connection& conn, std::span<const std::string> chunk) {
  const std::vector<database::Param> params(chunk.begin(), chunk.end());
  auto r = conn.execute(
      fmt::format("DELETE FROM clips WHERE id IN ({})", placeholders(chunk.size())), params);
  if (!r) return std::unexpected(std::move(r.error()));
  return {};
}

}  // namespace internal

asio::awaitable<Result<void>> ClipStore::delete_by_id(std::string id) const {
  auto work = [id = std::move(id)](Connection& c) -> SqlResult<void> {
    if (auto r = c.execute("DELETE FROM clips WHERE id = ?", {id}); !r) {
      return std::unexpected(std::move(r.error()));
    }
    // The timeline row goes as a best effort; a left-over row does not undo the delete.
    (void)history_index_ops::delete_by_id(c, id);
    return {};
  };
  return internal::write(db(), std::move(work));
}

asio::awaitable<Result<void>> ClipStore::delete_by_ids(std::vector<std::string> ids) const {
  auto distinct = dedup_ids(std::move(ids));
  if (distinct.empty()) return internal::ready(Result<void>{});
  auto work = [distinct = std::move(distinct)](Connection& c) -> SqlResult<void> {
    for (const auto chunk : id_chunks(distinct)) {
      if (auto r = internal::delete_clip_rows(c, chunk); !r) return r;
      const std::vector<std::string> chunk_ids(chunk.begin(), chunk.end());
      (void)history_index_ops::delete_by_ids(c, chunk_ids);
    }
    return {};
  };
  return internal::write(db(), std::move(work));
}

asio::awaitable<Result<void>> ClipStore::clear_all() const {
  auto work = [](Connection& c) -> SqlResult<void> {
    if (auto r = c.execute("DELETE FROM clips"); !r) return std::unexpected(std::move(r.error()));
    if (auto r = c.execute("DELETE FROM history_index WHERE type = ?", {"clip"}); !r) {
      return std::unexpected(std::move(r.error()));
    }
    return {};
  };
  return internal::write(db(), std::move(work));
}

}  // namespace vantorel::kit::db
