#include "components/kit/file/doc/clip_doc.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "components/base/uuid.h"
#include "components/kit/file/doc/clip_doc_json.h"
#include "components/kit/file/stored_json.h"

namespace vantorel::kit::file::doc {
namespace {

// A bundle value as the doc operations see it: only its id and directory matter.
bundle::ClipBundle clip_bundle(std::string id, std::string dir = "/clips") {
  bundle::ClipSummary summary;
  summary.id = id;
  return bundle::ClipBundle(dir + "/" + id + ".clipbundle", std::move(summary));
}

TEST(ClipDocCreate, AnUpgradedClipIsTheOneSnapshotAndCountsNoChange) {
  ClipDoc doc = ClipDoc::create("d", clip_bundle("b1"));
  ASSERT_EQ(doc.snapshots.size(), 1u);
  const ClipDocSnapshot& s = doc.snapshots[0];
  EXPECT_EQ(s.bundle_id, "b1");
  EXPECT_EQ(s.source, SnapshotSource::Upgrade);
  EXPECT_EQ(s.device_id, "");
  EXPECT_EQ(s.parent_id, std::nullopt);
  EXPECT_EQ(s.created_at, doc.created_at);
  EXPECT_EQ(doc.current_snapshot_id, "b1");
  EXPECT_EQ(doc.created_at, doc.updated_at);
  EXPECT_GT(doc.created_at, 1'600'000'000'000u);  // milliseconds, not seconds
  EXPECT_EQ(doc.revision, 0u);

  doc.set_local_device_id("D");
  EXPECT_EQ(doc.snapshots[0].device_id, "D");
  EXPECT_EQ(doc.revision, 0u);
  EXPECT_TRUE(doc.version_vector.empty());

  const ClipDoc auto_doc = ClipDoc::create_empty_auto();
  const auto uuid = base::Uuid::parse(auto_doc.id);
  ASSERT_TRUE(uuid);
  EXPECT_EQ(uuid->to_string(), auto_doc.id);  // lower case, hyphenated
  EXPECT_TRUE(auto_doc.snapshots.empty());
  EXPECT_EQ(auto_doc.current_snapshot_id, std::nullopt);
  EXPECT_NE(ClipDoc::create_auto(clip_bundle("b")).id, auto_doc.id);
}

TEST(ClipDocSnapshots, EachAddedSnapshotDerivesFromTheCurrentOne) {
  ClipDoc doc = ClipDoc::create_empty("d");
  doc.set_local_device_id("D");
  doc.add_snapshot(clip_bundle("b1"), SnapshotSource::UserEdit);
  doc.add_snapshot(clip_bundle("b2"), SnapshotSource::Merge);
  doc.add_snapshot(clip_bundle("b2"), SnapshotSource::Sync);
  ASSERT_EQ(doc.snapshots.size(), 3u);
  EXPECT_EQ(doc.snapshots[0].parent_id, std::nullopt);
  EXPECT_EQ(doc.snapshots[1].parent_id, "b1");
  EXPECT_EQ(doc.snapshots[2].parent_id, "b2");
  EXPECT_EQ(doc.snapshots[2].bundle_id, "b2");
  EXPECT_EQ(doc.snapshots[1].device_id, "D");
  EXPECT_EQ(doc.current_snapshot_id, "b2");
  EXPECT_EQ(doc.revision, 3u);
  EXPECT_EQ(doc.version_vector, (std::map<std::string, std::uint64_t>{{"D", 3}}));
  EXPECT_EQ(doc.updated_at, doc.snapshots[2].created_at);
}

TEST(ClipDocRevision, SaturatesAndCountsForTheLocalDeviceOnly) {
  ClipDoc doc = ClipDoc::create_empty("d");
  doc.set_title("x");
  doc.set_tags({"a"});
  doc.set_metadata(std::nullopt);
  EXPECT_EQ(doc.revision, 3u);
  EXPECT_TRUE(doc.version_vector.empty());

  doc.revision = UINT64_MAX;
  doc.local_device_id = "D";
  doc.version_vector["D"] = UINT64_MAX;
  doc.bump_revision(42);
  EXPECT_EQ(doc.revision, UINT64_MAX);
  EXPECT_EQ(doc.version_vector["D"], UINT64_MAX);
  EXPECT_EQ(doc.updated_at, 42u);
}

TEST(ClipDocTitle, TrimsAndKeepsFiftyCharacters) {
  struct Case {
    std::optional<std::string> given;
    std::optional<std::string> kept;
  };
  const std::string ascii60(60, 'x');
  std::string two_byte60, four_byte60;
  for (int i = 0; i < 60; ++i) {
    two_byte60 += "é";
    four_byte60 += "😀";
  }
  for (const Case& c : {
           Case{"   ", std::nullopt},
           Case{std::nullopt, std::nullopt},
           Case{"\u3000 Title \n", "Title"},
           Case{ascii60, ascii60.substr(0, 50)},
           Case{two_byte60, two_byte60.substr(0, 100)},
           Case{four_byte60, four_byte60.substr(0, 200)},
       }) {
    ClipDoc doc = ClipDoc::create_empty("d");
    doc.title = "old";
    doc.set_title(c.given);
    EXPECT_EQ(doc.title, c.kept);
    EXPECT_EQ(doc.revision, 1u);
  }
}

TEST(ClipDocTags, KeepsFiveDistinctTrimmedTagsOfSixteenCharacters) {
  struct Case {
    std::vector<std::string> given;
    std::vector<std::string> kept;
  };
  for (const Case& c : {
           Case{{" a ", "a", "", "b", "c", "d", "e", "f"}, {"a", "b", "c", "d", "e"}},
           Case{{"A", "a"}, {"A", "a"}},
           Case{{"abcdefghijklmnopqrst"}, {"abcdefghijklmnop"}},
           Case{{"abcdefghijklmnopXX", "abcdefghijklmnopYY"}, {"abcdefghijklmnop"}},
           Case{{}, {}},
       }) {
    ClipDoc doc = ClipDoc::create_empty("d");
    doc.set_tags(c.given);
    EXPECT_EQ(doc.tags, c.kept);
    EXPECT_EQ(doc.revision, 1u);
  }
}

TEST(ClipDocSummaryOf, TheLatestSnapshotIsTheNewestAndTheLaterOneOnATie) {
  ClipDoc doc = ClipDoc::create_empty("d");
  auto empty = doc.summary();
  EXPECT_EQ(empty.snapshot_count, 0u);
  EXPECT_EQ(empty.latest_snapshot_id, std::nullopt);
  EXPECT_EQ(empty.latest_snapshot_created_at, std::nullopt);
  EXPECT_EQ(stored_json::compact(to_json_value(empty)).find(R"("latest_snapshot_id":null)") !=
                std::string::npos,
            true);

  doc.snapshots = {{.bundle_id = "old", .created_at = 5},
                   {.bundle_id = "first", .created_at = 9},
                   {.bundle_id = "second", .created_at = 9},
                   {.bundle_id = "older", .created_at = 1}};
  doc.current_snapshot_id = "first";
  doc.title = "T";
  doc.tags = {"t"};
  doc.revision = 7;
  const ClipDocSummary s = doc.summary();
  EXPECT_EQ(s.latest_snapshot_id, "second");
  EXPECT_EQ(s.latest_snapshot_created_at, 9u);
  EXPECT_EQ(s.snapshot_count, 4u);
  EXPECT_EQ(s.current_snapshot_id, "first");
  EXPECT_EQ(s.title, "T");
  EXPECT_EQ(s.revision, 7u);
}

TEST(ClipDocSources, ALaterBundleWithTheSameIdWins) {
  const std::vector<bundle::ClipBundle> bundles = {
      clip_bundle("a", "/one"), clip_bundle("b", "/one"), clip_bundle("a", "/two")};
  const SnapshotSources sources = snapshot_sources_from_bundles(bundles);
  EXPECT_EQ(sources, (SnapshotSources{{"a", "/two/a.clipbundle"}, {"b", "/one/b.clipbundle"}}));
}

TEST(ClipDocJson, WritesEveryFieldInOrderAndReadsItBack) {
  ClipDoc doc;
  doc.id = "d";
  EXPECT_EQ(stored_json::compact(to_json_value(doc)),
            R"({"id":"d","title":null,"tags":[],"metadata":null,"current_snapshot_id":null,)"
            R"("snapshots":[],"created_at":0,"updated_at":0,"revision":0,"version_vector":{},)"
            R"("local_device_id":""})");
  doc.title = "T";
  doc.tags = {"a"};
  doc.metadata = ClipDocMetadata{.custom_fields = {{"k", "v"}}, .priority = 3};
  doc.snapshots = {{.bundle_id = "b",
                    .created_at = 4,
                    .source = SnapshotSource::Rollback,
                    .device_id = "D",
                    .parent_id = "p"}};
  doc.current_snapshot_id = "b";
  doc.version_vector = {{"D", 2}, {"E", 1}};
  doc.local_device_id = "D";
  doc.revision = 3;
  auto read = doc_from_text(stored_json::pretty(to_json_value(doc)));
  ASSERT_TRUE(read) << read.error().to_string();
  EXPECT_EQ(*read, doc);
  EXPECT_NE(stored_json::compact(to_json_value(doc.snapshots[0])).find(R"("source":"rollback")"),
            std::string::npos);
}

TEST(ClipDocJson, ReadsLenientlyWithTheDocumentedDefaults) {
  auto doc = doc_from_text(
      R"({"revision":2,"unknown":{"x":[1]},"snapshots":[{"bundle_id":"b","created_at":1,)"
      R"("source":"user_edit"}],"tags":["t"],"created_at":1,"updated_at":2,"id":"d",)"
      R"("title":null,"metadata":{}})");
  ASSERT_TRUE(doc) << doc.error().to_string();
  EXPECT_EQ(doc->local_device_id, "");
  EXPECT_TRUE(doc->version_vector.empty());
  EXPECT_EQ(doc->title, std::nullopt);
  EXPECT_EQ(doc->metadata, ClipDocMetadata{});
  EXPECT_EQ(doc->snapshots[0].device_id, "");
  EXPECT_EQ(doc->snapshots[0].parent_id, std::nullopt);

  auto as_array = doc_from_text(R"(["d",null,[],null,null,[],1,2,3])");
  ASSERT_TRUE(as_array) << as_array.error().to_string();
  EXPECT_EQ(as_array->revision, 3u);
}

TEST(ClipDocJson, RefusesMissingRepeatedAndMistypedFields) {
  struct Case {
    std::string_view text;
    std::string_view message;
  };
  constexpr std::string_view kSnapshot = R"("bundle_id":"b","created_at":1)";
  const std::string edit =
      fmt::format(R"({{"id":"d","tags":[],"snapshots":[{{{},"source":"edit"}}],)"
                  R"("created_at":1,"updated_at":1,"revision":1}})",
                  kSnapshot);
  for (const Case& c : {
           Case{R"({"id":"d","snapshots":[],"created_at":1,"updated_at":1,"revision":1})",
                "missing field `tags`"},
           Case{R"({"id":"d","id":"e"})", "duplicate field `id`"},
           Case{edit,
                "unknown variant `edit`, expected one of `user_edit`, `upgrade`, `merge`, "
                "`sync`, `rollback`"},
           Case{R"({"id":"d","tags":[],"snapshots":[],"created_at":1,"updated_at":1,)"
                R"("revision":1,"metadata":{"priority":256}})",
                "invalid value: integer `256`, expected u8"},
           Case{R"({"id":"d","tags":[],"snapshots":[],"created_at":-1})",
                "invalid value: integer `-1`, expected u64"},
       }) {
    auto read = doc_from_text(c.text);
    ASSERT_FALSE(read) << c.text;
    EXPECT_EQ(read.error().message(), c.message) << c.text;
    EXPECT_TRUE(read.error().has_position());
  }
  EXPECT_EQ(doc_summary_from_text(R"({"id":"d","created_at":1})").error().message(),
            "missing field `tags`");
}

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
  EXPECT_EQ(Error::invalid_doc_bundle("Missing doc file").to_string(),
            "InvalidDocBundle: Missing doc file");
  EXPECT_TRUE(Error::json("bad").has_source());
  EXPECT_FALSE(Error::invalid_doc_bundle("x").has_source());

  const Error io(clip::IoError::from_errno(ENOENT));
  EXPECT_EQ(io.kind(), Error::Kind::Io);
  EXPECT_EQ(io.to_string(), "Io: No such file or directory (os error 2)");
  EXPECT_TRUE(io.has_source());
  const Error pack(pack::Error::vnpack_identity_mismatch("a", "b"));
  EXPECT_EQ(pack.to_string(), "Pack: VnPackIdentityMismatch: package declares a, but carries b");
  EXPECT_EQ(pack.debug_string(), "Pack(VnPackIdentityMismatch { expected: \"a\", actual: \"b\" })");
  const Error bundle(bundle::Error::invalid_bundle("c"));
  EXPECT_EQ(bundle.to_string(), "Bundle: InvalidBundle: c");
  EXPECT_EQ(bundle.kind(), Error::Kind::Bundle);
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
