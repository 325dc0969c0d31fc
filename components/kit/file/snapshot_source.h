#pragma once

// What made a snapshot of a doc or a template. Its tag text ("user_edit", "upgrade", "merge",
// "sync", "rollback") is both its stored form and its display text. Constants and pure
// functions; thread-safe.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "components/base/json/error.h"

namespace vantorel::kit::file {

enum class SnapshotSource : std::uint8_t { UserEdit, Upgrade, Merge, Sync, Rollback };

// The five tag texts in declaration order.
std::span<const std::string_view> snapshot_source_tags();

// "user_edit", "upgrade", "merge", "sync" or "rollback".
std::string_view snapshot_source_text(SnapshotSource source);

// The source whose tag text is exactly `text`; nullopt for any other text.
std::optional<SnapshotSource> snapshot_source_from_text(std::string_view text);

// Reads a source stored as its tag text; any other text fails with "unknown variant" naming the
// five tags.
template <class D>
base::json::Result<SnapshotSource> read_snapshot_source(D& d) {
  return d.read_enum([](auto& access) -> base::json::Result<SnapshotSource> {
    auto index = access.variant(snapshot_source_tags());
    if (!index) return std::unexpected(std::move(index.error()));
    if (auto unit = access.unit(); !unit) return std::unexpected(std::move(unit.error()));
    return static_cast<SnapshotSource>(*index);
  });
}

}  // namespace vantorel::kit::file
