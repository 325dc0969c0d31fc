#include <gtest/gtest.h>

#include <fmt/format.h>

#include "components/kit/db/clip_db_test_support.h"
#include "components/kit/db/history_index_ops.h"
#include "components/kit/file/doc/clip_doc.h"

namespace vantorel::kit::db {
namespace {

using namespace std::chrono_literals;
using file::SnapshotSource;
using file::doc::ClipDoc;
using file::doc::ClipDocSnapshot;

class DocsTemplatesTest : public testing::ClipDatabaseTest {
 protected:
  std::optional<HistoryIndexRecord> timeline(const std::string& id) {
    auto conn = raw();
    auto r = history_index_ops::query_by_id(*conn, id);
    EXPECT_TRUE(r.has_value());
    return r ? *r : std::nullopt;
  }
  std::int64_t now() const { return clock_->now_millis(); }
  void tick() { clock_->advance(1s); }

  static clip::ClipDevice device(std::string id) {
    return clip::ClipDevice{std::move(id), "Mac", "MacBook", "macOS", "laptop", {}};
  }

  static ClipDoc doc(std::uint64_t revision, std::vector<std::string> bundles) {
    ClipDoc d;
    d.id = "d1";
    d.title = "Notes";
    d.tags = {"a", "b"};
    d.revision = revision;
    d.created_at = 1000;
    for (auto& b : bundles) {
      d.snapshots.push_back(
          ClipDocSnapshot{.bundle_id = b, .created_at = 1001, .source = SnapshotSource::UserEdit});
    }
    if (!d.snapshots.empty()) d.current_snapshot_id = d.snapshots.back().bundle_id;
    d.local_device_id = "dev1";
    return d;
  }

  UpsertOutcome write(ClipDoc d, std::optional<std::string> preview = "text",
                      std::int64_t size = 300, SyncIntent intent = SyncIntent::LocalOnly) {
    return ok(
        db_->docs().upsert_doc_tx(std::move(d), device("dev1"), std::move(preview), size, intent));
  }

  static TemplateRecord tpl(std::string id) {
    return TemplateRecord{.id = std::move(id),
                          .name = "Greeting",
                          .description = "says hi",
                          .category = "mail",
                          .tags = R"(["x"])",
                          .revision = 2,
                          .device_id = "dev1"};
  }
};

TEST_F(DocsTemplatesTest, AFirstDocWriteStoresRowSnapshotsAndTimeline) {
  EXPECT_EQ(write(doc(3, {"b1", "b2", "b3"})), (UpsertOutcome{UpsertResult::Inserted, now()}));
  const auto stored = ok(db_->docs().query_doc_by_id("d1"));
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(*stored, (DocRecord{"d1", "Notes", R"(["a","b"])", std::nullopt, "b3", 3, "dev1"}));
  EXPECT_EQ(scalar<std::string>("SELECT group_concat(id || '/' || source, ' ') FROM "
                                "(SELECT * FROM doc_snapshots ORDER BY id)"),
            "d1:b1/user_edit d1:b2/user_edit d1:b3/user_edit");
  const auto row = timeline("d1");
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(row->type, "doc");
  EXPECT_EQ(row->created_at, 1000);
  EXPECT_EQ(row->updated_at, now());
  EXPECT_EQ(row->pinned_at, std::nullopt);
  EXPECT_EQ(row->preview_type, "text");
  EXPECT_EQ(row->byte_size, 300);
  EXPECT_EQ(count_rows("clip_devices"), 1);
}

TEST_F(DocsTemplatesTest, TheRevisionDecidesWhetherTheDocIsWritten) {
  write(doc(3, {"b1"}));
  const std::int64_t first = now();
  tick();
  // Same revision: nothing changes, even with a new title and snapshot.
  auto same = doc(3, {"b1", "b2"});
  same.title = "Changed";
  EXPECT_EQ(write(same), (UpsertOutcome{UpsertResult::Unchanged, first}));
  EXPECT_EQ(ok(db_->docs().query_doc_by_id("d1"))->title, "Notes");
  EXPECT_EQ(count_rows("doc_snapshots"), 1);

  // A pin and a measured size set in between stay through an update.
  ok(db_->clips().pin("d1"));
  auto conn = raw();
  ASSERT_TRUE(history_index_ops::update_byte_size(*conn, "d1", 999).has_value());
  tick();
  EXPECT_EQ(write(doc(4, {"b1", "b2"})), (UpsertOutcome{UpsertResult::Updated, now()}));
  EXPECT_EQ(count_rows("doc_snapshots"), 2);
  EXPECT_TRUE(timeline("d1")->pinned_at.has_value());
  EXPECT_EQ(timeline("d1")->byte_size, 999);
  EXPECT_EQ(timeline("d1")->updated_at, now());

  // A lower revision changes nothing at all.
  const auto before = timeline("d1");
  tick();
  EXPECT_EQ(write(doc(2, {"b1", "b2", "b9"})).result, UpsertResult::Unchanged);
  EXPECT_EQ(timeline("d1"), before);
  EXPECT_EQ(count_rows("doc_snapshots"), 2);
  EXPECT_EQ(ok(db_->docs().query_doc_by_id("d1"))->revision, 4);
}

TEST_F(DocsTemplatesTest, AStoredDocWithoutTimelineRowReportsZero) {
  write(doc(3, {"b1"}));
  sql("DELETE FROM history_index");
  EXPECT_EQ(write(doc(3, {"b1"})), (UpsertOutcome{UpsertResult::Unchanged, 0}));
}

TEST_F(DocsTemplatesTest, RevisionsBeyondTheSignedRangeCompareAsTheLargestValue) {
  write(doc(std::uint64_t{1} << 63, {"b1"}));
  EXPECT_EQ(ok(db_->docs().query_doc_by_id("d1"))->revision, INT64_MAX);
  EXPECT_EQ(write(doc(UINT64_MAX, {"b1"})).result, UpsertResult::Unchanged);
}

TEST_F(DocsTemplatesTest, AnUnknownDeviceIdIsStoredAsNullAndAnUpdateKeepsTheStoredOne) {
  auto d = doc(1, {"b1"});
  d.local_device_id = "nowhere";
  ok(db_->docs().upsert_doc_tx(d, device(""), std::nullopt, 0, SyncIntent::LocalOnly));
  EXPECT_EQ(ok(db_->docs().query_doc_by_id("d1"))->device_id, std::nullopt);

  d.revision = 2;
  d.local_device_id = "dev1";
  ok(db_->docs().upsert_doc_tx(d, device("dev1"), std::nullopt, 0, SyncIntent::LocalOnly));
  EXPECT_EQ(ok(db_->docs().query_doc_by_id("d1"))->device_id, "dev1");
  d.revision = 3;
  d.local_device_id = "nowhere";
  ok(db_->docs().upsert_doc_tx(d, device(""), std::nullopt, 0, SyncIntent::LocalOnly));
  EXPECT_EQ(ok(db_->docs().query_doc_by_id("d1"))->device_id, "dev1");
}

TEST_F(DocsTemplatesTest, ABundleListedTwiceGivesOneSnapshotRow) {
  write(doc(1, {"b1", "b1"}));
  EXPECT_EQ(count_rows("doc_snapshots"), 1);
}

TEST_F(DocsTemplatesTest, DeletingADocTakesItsSnapshotsAndTimelineAndLeavesATombstone) {
  write(doc(1, {"b1", "b2"}));
  tick();
  EXPECT_EQ(ok(db_->docs().delete_doc("d1")), 1u);
  EXPECT_EQ(count_rows("docs"), 0);
  EXPECT_EQ(count_rows("doc_snapshots"), 0);
  EXPECT_FALSE(timeline("d1").has_value());
  EXPECT_EQ(scalar<std::string>("SELECT kind || ',' || deleted_at || ',' || cloud_confirmed "
                                "FROM tombstones WHERE id = 'd1'"),
            fmt::format("doc,{},0", now()));

  EXPECT_EQ(ok(db_->tombstones().confirm_tombstone("d1")), 1u);
  tick();
  EXPECT_EQ(ok(db_->docs().delete_doc("d1")), 0u);
  EXPECT_EQ(scalar<std::string>("SELECT kind || ',' || deleted_at || ',' || cloud_confirmed "
                                "FROM tombstones WHERE id = 'd1'"),
            fmt::format("doc,{},0", now()));
  EXPECT_EQ(ok(db_->docs().delete_doc("never")), 0u);
  EXPECT_EQ(scalar<std::string>("SELECT kind FROM tombstones WHERE id = 'never'"), "doc");
}

TEST_F(DocsTemplatesTest, UpgradingAPinnedClipMakesAPinnedDocAndRemovesTheClip) {
  add_clip("c1", 100);
  ok(db_->clips().pin("c1"));
  const auto pin = timeline("c1")->pinned_at;
  auto out = ok(db_->docs().upgrade_clip_to_doc_tx(doc(0, {"c1"}), device("dev1"), "text", 50,
                                                   SyncIntent::LocalOnly, "c1"));
  EXPECT_EQ(out.result, UpsertResult::Inserted);
  EXPECT_EQ(timeline("d1")->pinned_at, pin);
  EXPECT_FALSE(timeline("c1").has_value());
  EXPECT_EQ(count_rows("clips"), 0);
  EXPECT_EQ(count_rows("tombstones"), 0);
  EXPECT_EQ(scalar<std::string>("SELECT source FROM doc_snapshots"), "user_edit");
}

TEST_F(DocsTemplatesTest, UpgradingAClipThatIsGoneChangesNothing) {
  add_clip("c1", 100);
  sql("DELETE FROM clips");
  auto r = wait(db_->docs().upgrade_clip_to_doc_tx(doc(0, {"c1"}), device("dev1"), "text", 50,
                                                   SyncIntent::LocalOnly, "c1"));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind(), Error::Kind::Database);
  EXPECT_EQ(count_rows("docs"), 0);
  EXPECT_EQ(count_rows("doc_snapshots"), 0);
  EXPECT_EQ(count_rows("clip_devices"), 0);
  EXPECT_TRUE(timeline("c1").has_value());
  EXPECT_FALSE(timeline("d1").has_value());
}

TEST_F(DocsTemplatesTest, UpgradingIntoANewerStoredDocStillRecordsSnapshotsAndRemovesTheClip) {
  write(doc(5, {"b1"}));
  sql("DELETE FROM history_index WHERE id = 'd1'");
  add_clip("c1", 100);
  auto out = ok(db_->docs().upgrade_clip_to_doc_tx(doc(5, {"b1", "c1"}), device("dev1"), "text", 50,
                                                   SyncIntent::LocalOnly, "c1"));
  EXPECT_EQ(out, (UpsertOutcome{UpsertResult::Unchanged, 0}));
  EXPECT_EQ(count_rows("doc_snapshots"), 2);
  EXPECT_EQ(timeline("d1")->updated_at, 0);
  EXPECT_EQ(count_rows("clips"), 0);
}

TEST_F(DocsTemplatesTest, InsertingATemplateStoresItsRowAndTimeline) {
  const auto stored =
      ok(db_->templates().insert_template(device("dev1"), tpl("t1"), 900, SyncIntent::Managed));
  EXPECT_EQ(stored, tpl("t1"));
  const auto row = timeline("t1");
  EXPECT_EQ(row->type, "template");
  EXPECT_EQ(row->created_at, now());
  EXPECT_EQ(row->updated_at, now());
  EXPECT_EQ(row->pinned_at, std::nullopt);
  EXPECT_EQ(row->preview_type, std::nullopt);
  EXPECT_EQ(row->byte_size, 900);
  EXPECT_EQ(row->sync_intent, 1);
  EXPECT_EQ(ok(db_->templates().query_template_by_id("t1")), tpl("t1"));
  EXPECT_EQ(ok(db_->templates().query_template_by_id("nope")), std::nullopt);
}

TEST_F(DocsTemplatesTest, InsertingAStoredTemplateFailsAndChangesNothing) {
  ok(db_->templates().insert_template(device("dev1"), tpl("t1"), 900, SyncIntent::Managed));
  const auto before = timeline("t1");
  tick();
  auto other = tpl("t1");
  other.name = "Other";
  auto r = wait(db_->templates().insert_template(device("dev2"), other, 1, SyncIntent::LocalOnly));
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().database_error().is_constraint_violation()) << r.error().to_string();
  EXPECT_EQ(ok(db_->templates().query_template_by_id("t1")), tpl("t1"));
  EXPECT_EQ(timeline("t1"), before);
  EXPECT_EQ(count_rows("clip_devices"), 1);
}

TEST_F(DocsTemplatesTest, UpdatingATemplateWritesGivenColumnsAndPlainTimelineValues) {
  ok(db_->templates().insert_template(device("dev1"), tpl("t1"), 900, SyncIntent::Managed));
  const auto created = timeline("t1")->created_at;
  tick();
  auto change = tpl("t1");
  change.description.reset();
  change.revision = 1;  // lower than stored: replaced all the same
  change.name = "Renamed";
  const auto stored =
      ok(db_->templates().update_template(device("dev1"), change, 300, SyncIntent::LocalOnly));
  EXPECT_EQ(stored.description, "says hi");
  EXPECT_EQ(stored.name, "Renamed");
  EXPECT_EQ(stored.revision, 1);
  const auto row = timeline("t1");
  EXPECT_EQ(row->byte_size, 300);
  EXPECT_EQ(row->sync_intent, 0);
  EXPECT_EQ(row->created_at, created);
  EXPECT_EQ(row->updated_at, now());
}

TEST_F(DocsTemplatesTest, UpdatingAnUnknownTemplateFailsAndRollsTheDeviceBack) {
  auto r =
      wait(db_->templates().update_template(device("dev7"), tpl("t1"), 1, SyncIntent::LocalOnly));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().to_string(), "Database: Query: Query returned no rows");
  EXPECT_EQ(count_rows("clip_devices"), 0);
}

TEST_F(DocsTemplatesTest, ATemplateNamingAnUnknownDeviceIsStoredWithoutIt) {
  auto t = tpl("t1");
  t.device_id = "ghost";
  EXPECT_EQ(ok(db_->templates().insert_template(device(""), t, 1, SyncIntent::LocalOnly)).device_id,
            std::nullopt);
}

TEST_F(DocsTemplatesTest, DeletingATemplateLeavesATombstoneOfKindTemplate) {
  ok(db_->templates().insert_template(device("dev1"), tpl("t1"), 1, SyncIntent::LocalOnly));
  EXPECT_EQ(ok(db_->templates().delete_template("t1")), 1u);
  EXPECT_FALSE(timeline("t1").has_value());
  EXPECT_EQ(count_rows("templates"), 0);
  EXPECT_EQ(ok(db_->templates().delete_template("t2")), 0u);
  EXPECT_EQ(scalar<std::string>("SELECT group_concat(id || ':' || kind || ':' || cloud_confirmed, "
                                "' ') FROM (SELECT * FROM tombstones ORDER BY id)"),
            "t1:template:0 t2:template:0");
}

TEST_F(DocsTemplatesTest, TagCountsAndTaggedCounts) {
  ok(db_->run_migration());
  sql(R"sql(
    INSERT INTO docs (id, tags) VALUES ('d1', '["a","b"]'), ('d2', '["b"]'), ('d3', '[]'),
      ('d4', NULL), ('d5', '[ ]'), ('d6', '{"a":1}'), ('d7', '["a",1]'), ('d8', '["A"] x'),
      ('d9', '[ "" , "A" ]');
    INSERT INTO templates (id, tags) VALUES ('t1', '["b","a","a"]'), ('t2', 'not json');
  )sql");
  EXPECT_EQ(ok(db_->clips().tag_counts()), (std::vector<std::pair<std::string, std::uint64_t>>{
                                               {"a", 3}, {"b", 3}, {"", 1}, {"A", 1}}));
  // Stored text that is not "[]" counts as tagged: d1, d2, d5, d6, d7, d8, d9, t1, t2.
  EXPECT_EQ(ok(db_->clips().count_tagged()), 9);
}

TEST_F(DocsTemplatesTest, WithNothingTaggedTheCountsAreEmpty) {
  EXPECT_TRUE(ok(db_->clips().tag_counts()).empty());
  EXPECT_EQ(ok(db_->clips().count_tagged()), 0);
}

}  // namespace
}  // namespace vantorel::kit::db
