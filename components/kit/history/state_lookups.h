#pragma once

// The per-item state a rewritten search entry carries over: the item's timeline time, alias,
// folder and pin time. None of them fails: a failure of the layer below is dropped and the
// fallback given, without a log record or a retry of its own.
//
// Each call takes its handles by value and keeps them for its whole run. Thread-safe.

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "components/kit/db/clip_database.h"
#include "components/kit/history/state_sources.h"

namespace vantorel::kit::history {

// The updated_at of the item's timeline row; `fallback` when it has none or the read fails.
boost::asio::awaitable<std::int64_t> hi_time_for(db::ClipDatabase db, std::string id,
                                                 std::int64_t fallback);

// The item's alias in the alias map; none without a source, without a map or when the read
// fails.
boost::asio::awaitable<std::optional<std::string>> current_alias_for(
    std::shared_ptr<AliasMapSource> patterns, std::string id);

// The id of the folder holding the item; none without a source, without a map or when the read
// fails.
boost::asio::awaitable<std::optional<std::string>> current_folder_for(
    std::shared_ptr<FolderMapSource> collection, std::string id);

// The item's pin time; none when it is not pinned, has no row, or the read fails.
boost::asio::awaitable<std::optional<std::int64_t>> current_pinned_at_for(db::ClipDatabase db,
                                                                          std::string id);

}  // namespace vantorel::kit::history
