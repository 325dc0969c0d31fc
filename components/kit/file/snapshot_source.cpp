#include "components/kit/file/snapshot_source.h"

#include <array>

namespace vantorel::kit::file {

namespace {

constexpr std::array<std::string_view, 5> kTags = {"user_edit", "upgrade", "merge", "sync",
                                                   "rollback"};

}  // namespace

std::span<const std::string_view> snapshot_source_tags() { return kTags; }

std::string_view snapshot_source_text(SnapshotSource source) {
  return kTags[static_cast<std::size_t>(source)];
}

std::optional<SnapshotSource> snapshot_source_from_text(std::string_view text) {
  for (std::size_t i = 0; i < kTags.size(); ++i) {
    if (kTags[i] == text) return static_cast<SnapshotSource>(i);
  }
  return std::nullopt;
}

}  // namespace vantorel::kit::file
