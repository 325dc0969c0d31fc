#include "components/kit/file/doc/clip_doc.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "components/base/text/utf8.h"
#include "components/base/uuid.h"
#include "components/kit/file/doc/clip_doc_json.h"
#include "components/kit/file/stored_json.h"

namespace vantorel::kit::file::doc {

namespace {

constexpr std::uint64_t kMaxCount = std::numeric_limits<std::uint64_t>::max();

std::uint64_t now_millis() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::system_clock::now().time_since_epoch())
                                        .count());
}

std::uint64_t saturating_increment(std::uint64_t n) { return n == kMaxCount ? n : n + 1; }

// `text` without white space at either end and cut to `max_chars` characters; nullopt when
// nothing is left.
std::optional<std::string> trimmed_prefix(std::string_view text, std::size_t max_chars) {
  const std::string_view trimmed = base::text::trim_white_space(text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed.substr(0, base::text::byte_length_of_chars(trimmed, max_chars)));
}

}  // namespace

ClipDoc ClipDoc::create(std::string id, bundle::ClipBundle bundle) {
  ClipDoc doc = create_empty(std::move(id));
  std::string bundle_id = std::move(bundle.summary().id);
  doc.snapshots.push_back(ClipDocSnapshot{
      .bundle_id = bundle_id, .created_at = doc.created_at, .source = SnapshotSource::Upgrade});
  doc.current_snapshot_id = std::move(bundle_id);
  return doc;
}

ClipDoc ClipDoc::create_auto(bundle::ClipBundle bundle) {
  return create(base::Uuid::v4().to_string(), std::move(bundle));
}

ClipDoc ClipDoc::create_empty(std::string id) {
  const std::uint64_t now = now_millis();
  ClipDoc doc;
  doc.id = std::move(id);
  doc.created_at = now;
  doc.updated_at = now;
  return doc;
}

ClipDoc ClipDoc::create_empty_auto() { return create_empty(base::Uuid::v4().to_string()); }

void ClipDoc::add_snapshot(bundle::ClipBundle bundle, SnapshotSource source) {
  const std::uint64_t now = now_millis();
  std::string bundle_id = std::move(bundle.summary().id);
  ClipDocSnapshot snapshot{.bundle_id = bundle_id,
                           .created_at = now,
                           .source = source,
                           .device_id = local_device_id,
                           .parent_id = current_snapshot_id};
  current_snapshot_id = std::move(bundle_id);
  snapshots.push_back(std::move(snapshot));
  bump_revision(now);
}

void ClipDoc::set_title(std::optional<std::string> new_title) {
  title = new_title ? trimmed_prefix(*new_title, kMaxTitleChars) : std::nullopt;
  bump_revision(now_millis());
}

void ClipDoc::set_tags(std::vector<std::string> new_tags) {
  std::vector<std::string> kept;
  for (const auto& tag : new_tags) {
    if (kept.size() == kMaxTags) break;
    auto cut = trimmed_prefix(tag, kMaxTagChars);
    if (!cut || std::find(kept.begin(), kept.end(), *cut) != kept.end()) continue;
    kept.push_back(std::move(*cut));
  }
  tags = std::move(kept);
  bump_revision(now_millis());
}

void ClipDoc::set_metadata(std::optional<ClipDocMetadata> new_metadata) {
  metadata = std::move(new_metadata);
  bump_revision(now_millis());
}

void ClipDoc::set_local_device_id(std::string device_id) {
  for (auto& snapshot : snapshots) {
    if (snapshot.device_id.empty()) snapshot.device_id = device_id;
  }
  local_device_id = std::move(device_id);
}

void ClipDoc::bump_revision(std::uint64_t time) {
  updated_at = time;
  revision = saturating_increment(revision);
  if (!local_device_id.empty()) {
    auto& counter = version_vector[local_device_id];
    counter = saturating_increment(counter);
  }
}

ClipDocSummary ClipDoc::summary() const {
  const ClipDocSnapshot* latest = nullptr;
  for (const auto& snapshot : snapshots) {
    if (latest == nullptr || snapshot.created_at >= latest->created_at) latest = &snapshot;
  }
  return ClipDocSummary{
      .id = id,
      .title = title,
      .tags = tags,
      .current_snapshot_id = current_snapshot_id,
      .created_at = created_at,
      .updated_at = updated_at,
      .revision = revision,
      .snapshot_count = snapshots.size(),
      .latest_snapshot_id = latest ? std::optional(latest->bundle_id) : std::nullopt,
      .latest_snapshot_created_at = latest ? std::optional(latest->created_at) : std::nullopt,
  };
}

std::expected<db::NewDocRecord, Error> ClipDoc::to_db_record() const {
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  // The JSON writer replaces bytes that are not UTF-8, so writing cannot fail here.
  return db::NewDocRecord{
      .id = id,
      .title = title,
      .tags = tags.empty() ? std::nullopt
                           : std::optional(stored_json::compact(stored_json::string_list(tags))),
      .metadata =
          metadata ? std::optional(stored_json::compact(to_json_value(*metadata))) : std::nullopt,
      .current_snapshot_id = current_snapshot_id,
      .revision = static_cast<std::int64_t>(revision > kMax ? kMax : revision),
      .device_id = local_device_id.empty() ? std::nullopt : std::optional(local_device_id),
  };
}

SnapshotSources snapshot_sources_from_bundles(std::span<const bundle::ClipBundle> bundles) {
  SnapshotSources sources;
  for (const auto& b : bundles) sources.insert_or_assign(b.summary().id, b.path());
  return sources;
}

}  // namespace vantorel::kit::file::doc
