#include "components/kit/sync/merge.h"

#include <algorithm>
#include <limits>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace vantorel::kit::sync {

namespace {

using file::doc::ClipDoc;
using file::doc::ClipDocSnapshot;
using file::template_::Template;
using file::template_::TemplateSnapshot;

constexpr std::uint64_t kMaxCounter = std::numeric_limits<std::uint64_t>::max();

std::uint64_t counter_of(const VersionVector& vector, const std::string& device) {
  const auto found = vector.find(device);
  return found == vector.end() ? 0 : found->second;
}

const std::string& snapshot_id(const ClipDocSnapshot& snapshot) { return snapshot.bundle_id; }
const std::string& snapshot_id(const TemplateSnapshot& snapshot) { return snapshot.id; }

template <class Snapshot>
std::set<std::string> snapshot_ids(const std::vector<Snapshot>& snapshots) {
  std::set<std::string> ids;
  for (const auto& snapshot : snapshots) ids.insert(snapshot_id(snapshot));
  return ids;
}

// The steps both kinds share once the remote fields are taken over: the union of the snapshots
// (local order first, a remote one only when its id is new), sorted stably by time and cut to the
// newest `cap`; the current snapshot checked against what is kept; the vectors merged and this
// device's counter raised; revision and update time.
template <class Item>
void merge_common(Item& merged, const Item& remote, bool remote_newer, std::size_t cap) {
  auto snapshots = merged.snapshots;
  std::set<std::string> seen = snapshot_ids(snapshots);
  for (const auto& snapshot : remote.snapshots) {
    if (seen.insert(snapshot_id(snapshot)).second) snapshots.push_back(snapshot);
  }
  std::stable_sort(snapshots.begin(), snapshots.end(),
                   [](const auto& a, const auto& b) { return a.created_at < b.created_at; });
  if (snapshots.size() > cap) {
    snapshots.erase(snapshots.begin(),
                    snapshots.begin() + static_cast<std::ptrdiff_t>(snapshots.size() - cap));
  }
  merged.snapshots = std::move(snapshots);

  std::optional<std::string> current =
      remote_newer ? remote.current_snapshot_id : merged.current_snapshot_id;
  if (current) {
    const bool kept = std::any_of(merged.snapshots.begin(), merged.snapshots.end(),
                                  [&](const auto& s) { return snapshot_id(s) == *current; });
    if (!kept) {
      current = merged.snapshots.empty()
                    ? std::nullopt
                    : std::optional<std::string>(snapshot_id(merged.snapshots.back()));
    }
  }
  merged.current_snapshot_id = std::move(current);

  merged.version_vector = merge_version_vectors(merged.version_vector, remote.version_vector);
  if (!merged.local_device_id.empty()) {
    auto& counter = merged.version_vector[merged.local_device_id];
    if (counter < kMaxCounter) ++counter;
  }
  const std::uint64_t revision = std::max(merged.revision, remote.revision);
  merged.revision = revision < kMaxCounter ? revision + 1 : revision;
  merged.updated_at = std::max(merged.updated_at, remote.updated_at);
}

// The merge of two concurrent versions into `merged`, which holds the local one: when the remote
// was saved later its descriptive fields are taken over (`take_remote`), then the shared steps.
// Whether the merge changed the local version's snapshots, current snapshot or the fields that
// `shown` gives.
template <class Item, class TakeRemote, class Shown>
bool merge_concurrent(Item& merged, const Item& remote, std::size_t cap, TakeRemote take_remote,
                      Shown shown) {
  const std::set<std::string> local_ids = snapshot_ids(merged.snapshots);
  const std::optional<std::string> local_current = merged.current_snapshot_id;
  const auto local_shown = shown(merged);

  const bool remote_newer = remote.updated_at > merged.updated_at;
  if (remote_newer) take_remote(merged, remote);
  merge_common(merged, remote, remote_newer, cap);

  return snapshot_ids(merged.snapshots) != local_ids ||
         merged.current_snapshot_id != local_current || shown(merged) != local_shown;
}

// The merge both kinds follow: the version whose vector dominates wins as it is, equal vectors
// are settled by `on_equal`, and concurrent versions are merged by `on_concurrent`.
template <class Result, class Item, class OnEqual, class OnConcurrent>
Result merge_by_versions(Item local, Item remote, OnEqual on_equal, OnConcurrent on_concurrent) {
  using Kind = typename Result::Kind;
  switch (compare_version_vectors(local.version_vector, remote.version_vector)) {
    case VersionOrder::Greater:
      return {Kind::UseLocal, std::move(local)};
    case VersionOrder::Less:
      return {Kind::UseRemote, std::move(remote)};
    case VersionOrder::Equal:
      return on_equal(std::move(local), std::move(remote));
    case VersionOrder::Concurrent:
      break;
  }
  return on_concurrent(std::move(local), std::move(remote));
}

}  // namespace

VersionVector merge_version_vectors(const VersionVector& first, const VersionVector& second) {
  VersionVector merged = first;
  for (const auto& [device, counter] : second) {
    auto [at, inserted] = merged.emplace(device, counter);
    if (!inserted) at->second = std::max(at->second, counter);
  }
  return merged;
}

VersionOrder compare_version_vectors(const VersionVector& first, const VersionVector& second) {
  bool first_greater = false;
  bool second_greater = false;
  const auto visit = [&](const std::string& device) {
    const std::uint64_t a = counter_of(first, device);
    const std::uint64_t b = counter_of(second, device);
    if (a > b) first_greater = true;
    if (b > a) second_greater = true;
    return first_greater && second_greater;
  };
  for (const auto& entry : first) {
    if (visit(entry.first)) return VersionOrder::Concurrent;
  }
  for (const auto& entry : second) {
    if (visit(entry.first)) return VersionOrder::Concurrent;
  }
  if (first_greater) return VersionOrder::Greater;
  if (second_greater) return VersionOrder::Less;
  return VersionOrder::Equal;
}

std::string_view doc_merge_kind_name(DocMergeResult::Kind kind) {
  switch (kind) {
    case DocMergeResult::Kind::UseLocal:
      return "use_local";
    case DocMergeResult::Kind::UseRemote:
      return "use_remote";
    case DocMergeResult::Kind::Merged:
      return "merged";
  }
  return "use_local";
}

DocMergeResult DocMerger::merge(ClipDoc local, ClipDoc remote) {
  using Kind = DocMergeResult::Kind;
  return merge_by_versions<DocMergeResult>(
      std::move(local), std::move(remote),
      [](ClipDoc mine, ClipDoc theirs) -> DocMergeResult {
        if (theirs.updated_at > mine.updated_at) return {Kind::UseRemote, std::move(theirs)};
        return {Kind::UseLocal, std::move(mine)};
      },
      [](ClipDoc merged, const ClipDoc& theirs) -> DocMergeResult {
        const bool unchanged = !merge_concurrent(
            merged, theirs, kMaxDocSnapshots,
            [](ClipDoc& m, const ClipDoc& r) {
              m.title = r.title;
              m.tags = r.tags;
              m.metadata = r.metadata;
            },
            [](const ClipDoc& d) { return std::tuple(d.title, d.tags); });
        return {unchanged ? Kind::UseLocal : Kind::Merged, std::move(merged)};
      });
}

TemplateMergeResult TemplateMerger::merge(Template local, Template remote) {
  using Kind = TemplateMergeResult::Kind;
  return merge_by_versions<TemplateMergeResult>(
      std::move(local), std::move(remote),
      [](Template mine, Template theirs) -> TemplateMergeResult {
        if (theirs.updated_at != mine.updated_at) {
          if (theirs.updated_at > mine.updated_at) return {Kind::UseRemote, std::move(theirs)};
          return {Kind::UseLocal, std::move(mine)};
        }
        if (mine.current_snapshot_id == theirs.current_snapshot_id) return {Kind::Unchanged, {}};
        return {Kind::UseLocal, std::move(mine)};
      },
      [](Template merged, const Template& theirs) -> TemplateMergeResult {
        const bool unchanged = !merge_concurrent(
            merged, theirs, kMaxTemplateSnapshots,
            [](Template& m, const Template& r) {
              m.name = r.name;
              m.description = r.description;
              m.category = r.category;
              m.tags = r.tags;
            },
            [](const Template& t) { return std::tuple(t.name, t.tags); });
        if (unchanged) return {Kind::Unchanged, {}};
        return {Kind::Merged, std::move(merged)};
      });
}

}  // namespace vantorel::kit::sync
