#include "components/kit/file/doc/clip_doc.h"

#include <gtest/gtest.h>

namespace vantorel::kit::file::doc {
namespace {

TEST(ClipDocRow, TagsAndMetadataAreCompactJsonAndEmptyValuesAreNull) {
  ClipDoc doc;
  doc.id = "d1";
  doc.revision = 4;
  auto empty = doc.to_db_record();
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(*empty, (db::NewDocRecord{.id = "d1", .revision = 4}));

  doc.title = "Title";
  doc.tags = {"a", "b \"q\""};
  doc.current_snapshot_id = "b2";
  doc.local_device_id = "dev";
  doc.metadata =
      ClipDocMetadata{.custom_fields = {{"k", "v"}}, .color = "red", .is_favorite = true};
  auto full = doc.to_db_record();
  ASSERT_TRUE(full.has_value());
  EXPECT_EQ(full->tags, R"(["a","b \"q\""])");
  EXPECT_EQ(full->metadata,
            R"({"custom_fields":{"k":"v"},"color":"red","priority":null,"is_favorite":true,)"
            R"("project_id":null})");
  EXPECT_EQ(full->title, "Title");
  EXPECT_EQ(full->current_snapshot_id, "b2");
  EXPECT_EQ(full->device_id, "dev");

  doc.metadata->priority = 255;
  EXPECT_NE(doc.to_db_record()->metadata->find(R"("priority":255)"), std::string::npos);
  doc.revision = UINT64_MAX;
  EXPECT_EQ(doc.to_db_record()->revision, INT64_MAX);
}

TEST(ClipDocError, TextsAndDebugForms) {
  EXPECT_EQ(Error::json("bad").to_string(), "Json: bad");
  EXPECT_EQ(Error::missing_snapshot_source("b1").to_string(), "MissingSnapshotSource: b1");
  EXPECT_EQ(Error::invalid_snapshot("x").debug_string(), "InvalidSnapshot(\"x\")");
  EXPECT_TRUE(Error::json("bad").has_source());
  EXPECT_FALSE(Error::invalid_doc_bundle("x").has_source());
}

TEST(SnapshotSource, TagTextsReadBackExactly) {
  for (auto s : {SnapshotSource::UserEdit, SnapshotSource::Upgrade, SnapshotSource::Merge,
                 SnapshotSource::Sync, SnapshotSource::Rollback}) {
    EXPECT_EQ(snapshot_source_from_text(snapshot_source_text(s)), s);
  }
  EXPECT_EQ(snapshot_source_text(SnapshotSource::UserEdit), "user_edit");
  EXPECT_EQ(snapshot_source_from_text("edit"), std::nullopt);
  EXPECT_EQ(snapshot_source_from_text("Merge"), std::nullopt);
}

}  // namespace
}  // namespace vantorel::kit::file::doc
