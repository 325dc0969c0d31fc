#include "components/kit/sync/merge.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vantorel::kit::sync {
namespace {

using file::doc::ClipDoc;
using file::doc::ClipDocMetadata;
using file::doc::ClipDocSnapshot;
using file::template_::Template;
using file::template_::TemplateSnapshot;

TEST(VersionVectorTest, ComparesOverTheUnionWithMissingDevicesAsZero) {
  struct Case {
    VersionVector first;
    VersionVector second;
    VersionOrder order;
  };
  const std::vector<Case> cases = {
      {{{"A", 1}}, {}, VersionOrder::Greater},
      {{}, {{"A", 1}}, VersionOrder::Less},
      {{{"A", 0}}, {}, VersionOrder::Equal},
      {{}, {}, VersionOrder::Equal},
      {{{"A", 2}, {"B", 1}}, {{"A", 1}, {"B", 2}}, VersionOrder::Concurrent},
      {{{"A", 2}, {"B", 1}}, {{"A", 2}, {"B", 1}, {"C", 0}}, VersionOrder::Equal},
      {{{"A", 1}}, {{"B", 1}}, VersionOrder::Concurrent},
      {{{"A", 3}, {"B", 1}}, {{"A", 2}}, VersionOrder::Greater},
      {{{"A", ~0ULL}}, {{"A", ~0ULL - 1}}, VersionOrder::Greater},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compare_version_vectors(c.first, c.second), c.order)
        << ::testing::PrintToString(c.first) << " vs " << ::testing::PrintToString(c.second);
  }
}

TEST(VersionVectorTest, MergeIsTheElementWiseMaximum) {
  EXPECT_EQ(merge_version_vectors({{"A", 3}, {"B", 1}}, {{"B", 4}, {"C", 2}}),
            (VersionVector{{"A", 3}, {"B", 4}, {"C", 2}}));
  EXPECT_EQ(merge_version_vectors({{"A", 5}}, {{"A", 2}}), (VersionVector{{"A", 5}}));
  EXPECT_EQ(merge_version_vectors({}, {}), VersionVector{});
}

ClipDocSnapshot doc_snapshot(std::string id, std::uint64_t at) {
  return ClipDocSnapshot{.bundle_id = std::move(id), .created_at = at};
}

ClipDoc doc_of(VersionVector vector, std::uint64_t updated_at,
               std::vector<ClipDocSnapshot> snapshots, std::optional<std::string> current) {
  ClipDoc doc = ClipDoc::create_empty("doc-1");
  doc.version_vector = std::move(vector);
  doc.updated_at = updated_at;
  doc.created_at = 10;
  doc.snapshots = std::move(snapshots);
  doc.current_snapshot_id = std::move(current);
  doc.local_device_id = "L";
  return doc;
}

std::vector<std::string> doc_ids(const ClipDoc& doc) {
  std::vector<std::string> ids;
  for (const auto& s : doc.snapshots) ids.push_back(s.bundle_id);
  return ids;
}

TEST(DocMergerTest, DominatingOrEqualVectorsPickOneSideUnchanged) {
  using Kind = DocMergeResult::Kind;
  struct Case {
    VersionVector local;
    VersionVector remote;
    std::uint64_t local_at;
    std::uint64_t remote_at;
    Kind kind;
  };
  const std::vector<Case> cases = {
      {{{"L", 2}}, {{"L", 1}}, 100, 500, Kind::UseLocal},
      {{{"L", 1}}, {{"L", 2}}, 500, 100, Kind::UseRemote},
      {{{"L", 1}}, {{"L", 1}}, 100, 100, Kind::UseLocal},
      {{{"L", 1}}, {{"L", 1}}, 100, 101, Kind::UseRemote},
      {{{"L", 1}}, {{"L", 1}}, 101, 100, Kind::UseLocal},
  };
  for (const auto& c : cases) {
    ClipDoc local = doc_of(c.local, c.local_at, {doc_snapshot("a", 1)}, "a");
    local.title = "local";
    ClipDoc remote = doc_of(c.remote, c.remote_at, {doc_snapshot("b", 2)}, "b");
    remote.title = "remote";
    const DocMergeResult result = DocMerger::merge(local, remote);
    EXPECT_EQ(result.kind, c.kind);
    EXPECT_EQ(result.doc, c.kind == Kind::UseLocal ? local : remote);
    EXPECT_EQ(result.saves(), c.kind != Kind::UseLocal);
  }
  EXPECT_EQ(doc_merge_kind_name(Kind::UseLocal), "use_local");
  EXPECT_EQ(doc_merge_kind_name(Kind::UseRemote), "use_remote");
  EXPECT_EQ(doc_merge_kind_name(Kind::Merged), "merged");
}

TEST(DocMergerTest, ConcurrentMergeWithOnlyNewerMetadataKeepsTheLocalDoc) {
  ClipDoc local = doc_of({{"L", 2}, {"R", 1}}, 100, {doc_snapshot("a", 1)}, "a");
  local.title = "t";
  local.tags = {"x"};
  ClipDoc remote = doc_of({{"L", 1}, {"R", 2}}, 200, {doc_snapshot("a", 1)}, "a");
  remote.title = "t";
  remote.tags = {"x"};
  remote.metadata = ClipDocMetadata{.color = "red"};
  remote.revision = 9;
  local.revision = 7;
  const DocMergeResult result = DocMerger::merge(local, remote);
  EXPECT_EQ(result.kind, DocMergeResult::Kind::UseLocal);
  EXPECT_EQ(result.doc.metadata, remote.metadata);
  EXPECT_EQ(result.doc.revision, 10u);
  EXPECT_EQ(result.doc.updated_at, 200u);
  EXPECT_EQ(result.doc.version_vector, (VersionVector{{"L", 3}, {"R", 2}}));
}

TEST(DocMergerTest, ConcurrentMergeKeepsTheTenNewestSnapshotsAndRepairsTheCurrentOne) {
  std::vector<ClipDocSnapshot> local_snaps;
  for (int i = 0; i < 8; ++i) local_snaps.push_back(doc_snapshot("l" + std::to_string(i), 10 + i));
  std::vector<ClipDocSnapshot> remote_snaps = {doc_snapshot("l0", 10)};
  for (int i = 0; i < 5; ++i) remote_snaps.push_back(doc_snapshot("r" + std::to_string(i), 20 + i));
  remote_snaps.push_back(doc_snapshot("r0", 20));  // repeated in the remote list: taken once
  ClipDoc local = doc_of({{"L", 2}}, 300, local_snaps, "l1");
  ClipDoc remote = doc_of({{"R", 1}}, 200, remote_snaps, "r4");
  const DocMergeResult result = DocMerger::merge(local, remote);
  EXPECT_EQ(result.kind, DocMergeResult::Kind::Merged);
  EXPECT_EQ(doc_ids(result.doc),
            (std::vector<std::string>{"l3", "l4", "l5", "l6", "l7", "r0", "r1", "r2", "r3", "r4"}));
  // The local copy is newer, so its current snapshot counts; it was dropped: the newest kept.
  EXPECT_EQ(result.doc.current_snapshot_id, "r4");
  EXPECT_EQ(result.doc.version_vector, (VersionVector{{"L", 3}, {"R", 1}}));
  EXPECT_EQ(result.doc.id, "doc-1");
  EXPECT_EQ(result.doc.created_at, 10u);
}

TEST(DocMergerTest, ConcurrentMergeTakesRemoteFieldsWhenNewerAndSortsStably) {
  ClipDoc local = doc_of({{"L", 1}}, 100, {doc_snapshot("a", 5), doc_snapshot("b", 3)}, "a");
  local.title = "old";
  ClipDoc remote = doc_of({{"R", 1}}, 150, {doc_snapshot("c", 3)}, "c");
  remote.title = "new";
  remote.tags = {"t"};
  const DocMergeResult result = DocMerger::merge(local, remote);
  EXPECT_EQ(result.kind, DocMergeResult::Kind::Merged);
  EXPECT_EQ(doc_ids(result.doc), (std::vector<std::string>{"b", "c", "a"}));
  EXPECT_EQ(result.doc.title, "new");
  EXPECT_EQ(result.doc.tags, std::vector<std::string>{"t"});
  EXPECT_EQ(result.doc.current_snapshot_id, "c");
}

TEST(DocMergerTest, ConcurrentMergeWithoutLocalDeviceOrCurrentSnapshot) {
  ClipDoc local = doc_of({{"A", 2}, {"B", 1}}, 100, {}, std::nullopt);
  local.local_device_id.clear();
  ClipDoc remote = doc_of({{"A", 1}, {"B", 2}}, 50, {doc_snapshot("x", 1)}, "x");
  remote.revision = ~0ULL;
  const DocMergeResult result = DocMerger::merge(local, remote);
  EXPECT_EQ(result.doc.version_vector, (VersionVector{{"A", 2}, {"B", 2}}));
  EXPECT_EQ(result.doc.current_snapshot_id, std::nullopt);  // none stays none
  EXPECT_EQ(result.doc.revision, ~0ULL);                    // saturates
  EXPECT_EQ(result.kind, DocMergeResult::Kind::Merged);     // a new snapshot id
}

TEST(DocMergerTest, CounterAtTheMaximumStaysThere) {
  ClipDoc local = doc_of({{"L", ~0ULL}, {"B", 1}}, 100, {}, std::nullopt);
  ClipDoc remote = doc_of({{"B", 2}}, 100, {}, std::nullopt);
  EXPECT_EQ(DocMerger::merge(local, remote).doc.version_vector,
            (VersionVector{{"B", 2}, {"L", ~0ULL}}));
}

TemplateSnapshot template_snapshot(std::string id, std::uint64_t at) {
  return TemplateSnapshot{.id = std::move(id), .content = "text", .created_at = at};
}

Template template_of(VersionVector vector, std::uint64_t updated_at,
                     std::vector<TemplateSnapshot> snapshots, std::optional<std::string> current) {
  Template t;
  t.id = "tpl-1";
  t.name = "name";
  t.version_vector = std::move(vector);
  t.updated_at = updated_at;
  t.snapshots = std::move(snapshots);
  t.current_snapshot_id = std::move(current);
  t.local_device_id = "L";
  return t;
}

TEST(TemplateMergerTest, EqualVectorsDecideByTimeThenByCurrentSnapshot) {
  using Kind = TemplateMergeResult::Kind;
  struct Case {
    std::uint64_t local_at;
    std::uint64_t remote_at;
    std::optional<std::string> local_current;
    std::optional<std::string> remote_current;
    Kind kind;
  };
  const std::vector<Case> cases = {
      {100, 100, "a", "a", Kind::Unchanged},
      {100, 100, std::nullopt, std::nullopt, Kind::Unchanged},
      {100, 100, "a", "b", Kind::UseLocal},
      {100, 100, std::nullopt, "a", Kind::UseLocal},
      {100, 101, "a", "a", Kind::UseRemote},
      {101, 100, "a", "b", Kind::UseLocal},
  };
  for (const auto& c : cases) {
    const Template local = template_of({{"L", 1}}, c.local_at, {}, c.local_current);
    const Template remote = template_of({{"L", 1}}, c.remote_at, {}, c.remote_current);
    const TemplateMergeResult result = TemplateMerger::merge(local, remote);
    EXPECT_EQ(result.kind, c.kind);
    if (c.kind == Kind::Unchanged) {
      EXPECT_FALSE(result.template_);
    } else {
      EXPECT_EQ(result.template_, c.kind == Kind::UseLocal ? local : remote);
    }
  }
  const Template older = template_of({{"L", 1}}, 5, {}, std::nullopt);
  const Template newer = template_of({{"L", 2}}, 1, {}, std::nullopt);
  EXPECT_EQ(TemplateMerger::merge(older, newer).kind, Kind::UseRemote);
  EXPECT_EQ(TemplateMerger::merge(newer, older).kind, Kind::UseLocal);
}

TEST(TemplateMergerTest, ConcurrentMergeKeepsTheThreeNewestAndTakesNewerFields) {
  Template local =
      template_of({{"L", 1}}, 100, {template_snapshot("a", 1), template_snapshot("b", 4)}, "a");
  Template remote =
      template_of({{"R", 1}}, 200, {template_snapshot("c", 2), template_snapshot("d", 3)}, "d");
  remote.name = "remote";
  remote.description = "desc";
  remote.category = "cat";
  remote.revision = 4;
  const TemplateMergeResult result = TemplateMerger::merge(local, remote);
  ASSERT_EQ(result.kind, TemplateMergeResult::Kind::Merged);
  ASSERT_TRUE(result.template_);
  std::vector<std::string> ids;
  for (const auto& s : result.template_->snapshots) ids.push_back(s.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"c", "d", "b"}));
  EXPECT_EQ(result.template_->current_snapshot_id, "d");
  EXPECT_EQ(result.template_->name, "remote");
  EXPECT_EQ(result.template_->description, "desc");
  EXPECT_EQ(result.template_->category, "cat");
  EXPECT_EQ(result.template_->revision, 5u);
  EXPECT_EQ(result.template_->version_vector, (VersionVector{{"L", 2}, {"R", 1}}));
  EXPECT_TRUE(result.saves());
}

TEST(TemplateMergerTest, ConcurrentMergeThatChangesNothingVisibleIsUnchanged) {
  Template local = template_of({{"L", 2}, {"R", 1}}, 100, {template_snapshot("a", 1)}, "a");
  Template remote = template_of({{"L", 1}, {"R", 2}}, 200, {template_snapshot("a", 1)}, "a");
  remote.description = "only the description differs";
  const TemplateMergeResult result = TemplateMerger::merge(local, remote);
  EXPECT_EQ(result.kind, TemplateMergeResult::Kind::Unchanged);
  EXPECT_FALSE(result.template_);
  EXPECT_FALSE(result.saves());
}

}  // namespace
}  // namespace vantorel::kit::sync
