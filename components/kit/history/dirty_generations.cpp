#include "components/kit/history/dirty_generations.h"

#include <limits>
#include <utility>

namespace vantorel::kit::history {

Task<std::uint64_t> mark_reindex_dirty(db::ClipDatabase db, std::string id) {
  auto generation = co_await db.clips().mark_dirty_generation(std::move(id));
  if (!generation) co_return std::unexpected(db::to_kit_error(generation.error()));
  co_return *generation;
}

Task<bool> clear_reindex_dirty_if_generation(db::ClipDatabase db, bool owns_index, std::string id,
                                             std::uint64_t generation) {
  if (!owns_index) co_return false;
  // Generations are stored as signed values; one above their range was never handed out.
  if (generation > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    co_return false;
  }
  auto removed = co_await db.clips().clear_dirty_flag_if_generation(
      std::move(id), static_cast<std::int64_t>(generation));
  if (!removed) co_return std::unexpected(db::to_kit_error(removed.error()));
  co_return *removed > 0;
}

}  // namespace vantorel::kit::history
