#pragma once

// What made a snapshot of a doc or a template. Its tag text ("user_edit", "upgrade", "merge",
// "sync", "rollback") is both its stored form and its display text. Constants and pure
// functions; thread-safe.

#include <cstdint>
#include <optional>
#include <string_view>

namespace vantorel::kit::file {

enum class SnapshotSource : std::uint8_t { UserEdit, Upgrade, Merge, Sync, Rollback };

// "user_edit", "upgrade", "merge", "sync" or "rollback".
std::string_view snapshot_source_text(SnapshotSource source);

// The source whose tag text is exactly `text`; nullopt for any other text.
std::optional<SnapshotSource> snapshot_source_from_text(std::string_view text);

}  // namespace vantorel::kit::file
