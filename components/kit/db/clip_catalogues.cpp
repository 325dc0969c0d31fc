// ClipStore: tag counts, daily counts and source catalogues, read across the whole file.

#include <algorithm>
#include <map>
#include <utility>

#include <fmt/format.h>

#include "components/base/json/deserialize.h"
#include "components/kit/db/clip_database_internal.h"
#include "components/kit/db/clip_store.h"
#include "components/kit/db/history_index_ops.h"
#include "components/kit/db/rows.h"
#include "components/kit/db/sql_util.h"

namespace vantorel::kit::db {

namespace {

using TagCounts = std::vector<std::pair<std::string, std::uint64_t>>;

template <class MakeWork>
using TableValue = internal::WorkValue<std::invoke_result_t<MakeWork&, std::string_view>>;

// Runs the read `work_for(table)` over docs, then over templates, each through the read runner;
// the first failure is returned.
template <class MakeWork>
asio::awaitable<Result<std::pair<TableValue<MakeWork>, TableValue<MakeWork>>>>
over_docs_and_templates(database::SqliteDatabase db, MakeWork work_for) {
  auto docs_work = work_for("docs");
  auto docs = co_await internal::read(db, std::move(docs_work));
  if (!docs) co_return std::unexpected(std::move(docs.error()));
  auto templates_work = work_for("templates");
  auto templates = co_await internal::read(db, std::move(templates_work));
  if (!templates) co_return std::unexpected(std::move(templates.error()));
  co_return std::pair(std::move(*docs), std::move(*templates));
}

asio::awaitable<Result<TagCounts>> count_tags(database::SqliteDatabase db) {
  auto select_tags = [](std::string_view table) {
    return [sql = fmt::format("SELECT tags FROM {} WHERE tags IS NOT NULL AND tags != ?", table)](
               Connection& c) {
      return c.query_all(sql, {"[]"}, [](const Row& r) { return r.get<std::string>(0); });
    };
  };
  auto texts = co_await over_docs_and_templates(std::move(db), select_tags);
  if (!texts) co_return std::unexpected(std::move(texts.error()));

  std::map<std::string, std::uint64_t> counts;
  const auto read_array = base::json::vec(base::json::read_string);
  for (const auto* table : {&texts->first, &texts->second}) {
    for (const std::string& text : *table) {
      auto tags = base::json::from_text(text, read_array);
      if (!tags) continue;  // not an array of strings: no tags
      for (auto& tag : *tags) ++counts[std::move(tag)];
    }
  }
  TagCounts out(counts.begin(), counts.end());
  // The map yields tags in byte order; a stable sort by count keeps that order among equals.
  std::stable_sort(out.begin(), out.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  co_return out;
}

asio::awaitable<Result<std::int64_t>> count_tagged_rows(database::SqliteDatabase db) {
  auto count_in = [](std::string_view table) {
    return
        [sql = fmt::format("SELECT COUNT(*) FROM {} WHERE tags IS NOT NULL AND tags != ?", table)](
            Connection& c) { return c.query_scalar<std::int64_t>(sql, {"[]"}); };
  };
  auto counts = co_await over_docs_and_templates(std::move(db), count_in);
  if (!counts) co_return std::unexpected(std::move(counts.error()));
  co_return counts->first + counts->second;
}

}  // namespace

ClipStore::Task<TagCounts> ClipStore::tag_counts() const { return count_tags(db()); }

ClipStore::Task<std::int64_t> ClipStore::count_tagged() const { return count_tagged_rows(db()); }

asio::awaitable<Result<std::vector<std::int64_t>>> ClipStore::daily_counts(
    HistoryQueryFilter filter) const {
  auto work = [filter = std::move(filter)](Connection& c) -> SqlResult<std::vector<std::int64_t>> {
    if (auto r = internal::load_whitelist(c, filter); !r) {
      return std::unexpected(std::move(r.error()));
    }
    SqlArgs args;
    const auto terms = filter_conditions(
        filter, FilterRule{.byte_size_range = false, .source_app_missing = false}, args);
    return c.query_all(fmt::format("SELECT \"history_index\".\"updated_at\" FROM {}{}",
                                   history_from_clause(filter), where_clause(terms)),
                       args.params(), [](const Row& r) { return r.get<std::int64_t>(0); });
  };
  return internal::read(db(), std::move(work));
}

asio::awaitable<Result<std::vector<ClipAppRecord>>> ClipStore::query_all_source_apps() const {
  auto work = [](Connection& c) {
    return c.query_all(fmt::format("SELECT {} FROM clip_apps", rows::kClipApp.columns()), {},
                       [](const Row& r) { return rows::kClipApp.read(r); });
  };
  return internal::read(db(), std::move(work));
}

asio::awaitable<Result<std::vector<ClipDeviceRecord>>> ClipStore::query_all_source_devices() const {
  auto work = [](Connection& c) {
    return c.query_all(fmt::format("SELECT {} FROM clip_devices", rows::kClipDevice.columns()), {},
                       [](const Row& r) { return rows::kClipDevice.read(r); });
  };
  return internal::read(db(), std::move(work));
}

asio::awaitable<Result<std::set<std::string>>> ClipStore::query_live_clip_app_identifiers() const {
  auto work = [](Connection& c) -> SqlResult<std::set<std::string>> {
    std::set<std::string> out;
    auto rows = c.for_each(
        "SELECT DISTINCT source_app_id FROM history_index "
        "WHERE type = ? AND source_app_id IS NOT NULL",
        {"clip"}, [&out](const Row& r) { out.insert(r.get<std::string>(0)); });
    if (!rows) return std::unexpected(std::move(rows.error()));
    return out;
  };
  return internal::read(db(), std::move(work));
}

}  // namespace vantorel::kit::db
