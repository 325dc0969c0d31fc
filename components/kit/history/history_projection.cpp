#include "components/kit/history/history_projection.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include "components/kit/file/bundle/error.h"
#include "components/kit/file/bundle/storage.h"
#include "components/kit/file/doc/error.h"

namespace vantorel::kit::history {

namespace {

std::int64_t signed_millis(std::uint64_t ms) {
  return static_cast<std::int64_t>(
      std::min<std::uint64_t>(ms, std::numeric_limits<std::int64_t>::max()));
}

}  // namespace

std::expected<ClipHistoryItem, foundation::errors::Error> to_history_item(
    const file::doc::ClipDocBundle& bundle) {
  auto doc = bundle.load_doc();
  if (!doc) return std::unexpected(file::doc::to_kit_error(doc.error()));
  auto snapshot = bundle.current_snapshot_bundle(*doc);
  if (!snapshot) return std::unexpected(file::doc::to_kit_error(snapshot.error()));
  auto clip = file::bundle::load_from_path(snapshot->path(), snapshot->summary());
  if (!clip) return std::unexpected(file::bundle::to_kit_error(clip.error()));
  ClipHistoryItem item = ClipHistoryItem::from_clip(std::move(*clip));
  item.created_at = signed_millis(doc->created_at);
  item.updated_at = signed_millis(doc->updated_at);
  return item;
}

}  // namespace vantorel::kit::history
