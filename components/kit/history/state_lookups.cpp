#include "components/kit/history/state_lookups.h"

#include <utility>
#include <vector>

namespace vantorel::kit::history {

namespace {

std::optional<std::string> entry_of(const std::optional<ItemTextMap>& map, const std::string& id) {
  if (!map) return std::nullopt;
  auto found = map->find(id);
  if (found == map->end()) return std::nullopt;
  return found->second;
}

}  // namespace

boost::asio::awaitable<std::int64_t> hi_time_for(db::ClipDatabase db, std::string id,
                                                 std::int64_t fallback) {
  std::vector<std::string> ids{id};
  auto rows = co_await db.clips().query_history_index_by_ids(std::move(ids));
  if (!rows) co_return fallback;
  for (const auto& row : *rows) {
    if (row.id == id) co_return row.updated_at;
  }
  co_return fallback;
}

boost::asio::awaitable<std::optional<std::string>> current_alias_for(
    std::shared_ptr<AliasMapSource> patterns, std::string id) {
  if (!patterns) co_return std::nullopt;
  auto map = co_await patterns->get_alias_map_cached();
  if (!map) co_return std::nullopt;
  co_return entry_of(*map, id);
}

boost::asio::awaitable<std::optional<std::string>> current_folder_for(
    std::shared_ptr<FolderMapSource> collection, std::string id) {
  if (!collection) co_return std::nullopt;
  auto map = co_await collection->get_folder_ids_map();
  if (!map) co_return std::nullopt;
  co_return entry_of(*map, id);
}

boost::asio::awaitable<std::optional<std::int64_t>> current_pinned_at_for(db::ClipDatabase db,
                                                                          std::string id) {
  auto pinned = co_await db.clips().query_pinned_at(std::move(id));
  if (!pinned) co_return std::nullopt;
  co_return *pinned;
}

}  // namespace vantorel::kit::history
