#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "components/base/log/capture_sink.h"
#include "components/kit/history/reads_test_fixture.h"

namespace vantorel::kit::history::testing {
namespace {

std::string content_id_of_text(std::string_view text) {
  return create_clip_from_text(text).content.content_id();
}

// A clip whose only entry is of a type no preview is made for.
clip::Clip opaque_clip() {
  clip::Clip clip;
  clip::ClipItem item;
  item.entries.push_back(clip::ClipEntry{clip::ClipData{
      clip::ClipDescriptor("com.example.opaque"),
      clip::ClipDataStorage::from_bytes(clip::ClipBytes::from_text("opaque bytes"))}});
  clip.content.items.push_back(std::move(item));
  clip.content.change_count = 1;
  return clip;
}

using LoadingTest = HistoryReadsTest;

TEST_F(LoadingTest, ClipForIdFollowsTheKindOfTheTimelineRow) {
  const std::string clip_id = add_clip("stored clip", 1000);
  add_doc_bundle("doc-1", "doc text");
  add_row("doc-1", "doc", 2000);
  add_template_bundle("tpl-1", "Hello {{name}}");
  add_row("tpl-1", "template", 3000);
  add_row("clip-without-row", "clip", 4000);

  struct Case {
    std::string id;
    std::optional<std::string> content_id;
  };
  const std::vector<Case> cases = {
      {clip_id, content_id_of_text("stored clip")},
      {"doc-1", content_id_of_text("doc text")},
      {"tpl-1", std::nullopt},
      {"no-such-id", std::nullopt},
      {"clip-without-row", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    auto clip = ok(history_->clip_for_id(c.id));
    ASSERT_EQ(clip.has_value(), c.content_id.has_value());
    if (clip) {
      EXPECT_EQ(clip->content.content_id(), *c.content_id);
    }
  }
  EXPECT_EQ(ok(history_->doc_current_clip("doc-1")).content.content_id(),
            content_id_of_text("doc text"));
}

TEST_F(LoadingTest, QuerySummaryByIdGivesTheServicesRecord) {
  const std::string id = add_clip("summary", 1234);
  auto record = ok(history_->query_summary_by_id(id));
  ASSERT_TRUE(record);
  EXPECT_EQ(record->summary.id, id);
  EXPECT_EQ(record->updated_at, 1234);
  EXPECT_FALSE(ok(history_->query_summary_by_id("missing")));
}

TEST_F(LoadingTest, ADocWithoutItsSnapshotBundleFailsToGiveAClipButHasNoPreviewType) {
  auto bundle = add_doc_bundle("doc-2", "gone");
  add_row("doc-2", "doc", 2000);
  const auto snapshot = *bundle.summary().current_snapshot_id;
  fs::remove_all(bundle.snapshot_bundle_path(snapshot));

  auto clip = wait(history_->clip_for_id("doc-2"));
  ASSERT_FALSE(clip);
  EXPECT_EQ(clip.error().kind(), ErrorKind::Doc);
  auto current = wait(history_->doc_current_clip("doc-2"));
  ASSERT_FALSE(current);
  EXPECT_EQ(current.error().kind(), ErrorKind::Doc);

  base::log::ScopedLogCapture capture;
  EXPECT_EQ(history_->doc_bundle_preview_type(bundle), std::nullopt);
  auto logged = capture.sink().find_event("preview_type.failed");
  ASSERT_TRUE(logged);
  EXPECT_EQ(logged->level, base::log::Level::Warn);
  EXPECT_EQ(*logged->field("reason"), "doc_load");
  EXPECT_EQ(*logged->field("clip"), "doc-2");
}

TEST_F(LoadingTest, PreviewTypeIsTheKindOfTheFirstPreviewOfTheCurrentSnapshot) {
  base::log::ScopedLogCapture capture;
  EXPECT_EQ(history_->doc_bundle_preview_type(add_doc_bundle("doc-t", "some text")), "plain_text");
  EXPECT_EQ(history_->doc_bundle_preview_type(add_doc_bundle_of("doc-o", opaque_clip())),
            std::nullopt);
  auto empty = file::doc::ClipDoc::create_empty("doc-e");
  auto saved = file::doc::save_doc_as_bundle_internal(empty, root() / "docs",
                                                      file::bundle::FileAction::None, nullptr);
  ASSERT_TRUE(saved);
  EXPECT_EQ(history_->doc_bundle_preview_type(*saved), std::nullopt);
  // No snapshot and no preview are not failures.
  EXPECT_FALSE(capture.sink().find_event("preview_type.failed"));

  // The snapshot directory is there but is not a clip bundle.
  auto broken = add_doc_bundle("doc-b", "broken");
  const fs::path snapshot = broken.snapshot_bundle_path(*broken.summary().current_snapshot_id);
  fs::remove(snapshot / "info.clipsummary");
  EXPECT_EQ(history_->doc_bundle_preview_type(broken), std::nullopt);
  auto logged = capture.sink().find_event("preview_type.failed");
  ASSERT_TRUE(logged);
  EXPECT_EQ(*logged->field("reason"), "snapshot_load");
}

TEST_F(LoadingTest, DocSummariesListReadableBundlesAndLogTheOthers) {
  EXPECT_TRUE(ok(history_->query_all_doc_summaries()).empty());
  EXPECT_TRUE(ok(history_->query_all_template_summaries()).empty());

  add_doc_bundle("doc-a", "a");
  add_doc_bundle("doc-b", "b");
  dir_.write("data/docs/plain.clipdocbundle", "a file, not a bundle");
  fs::create_directories(root() / "docs" / "empty.clipdocbundle");
  fs::create_directories(root() / "docs" / "other.clipbundle");
  add_template_bundle("tpl-a", "A");
  fs::create_directories(root() / "templates" / "broken.cliptplbundle");

  base::log::ScopedLogCapture capture;
  auto docs = ok(history_->query_all_doc_summaries());
  std::vector<std::string> ids;
  for (const auto& s : docs) ids.push_back(s.id);
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::string>{"doc-a", "doc-b"}));
  auto templates = ok(history_->query_all_template_summaries());
  ASSERT_EQ(templates.size(), 1u);
  EXPECT_EQ(templates[0].id, "tpl-a");

  std::vector<std::pair<std::string, std::string>> failures;
  for (const auto& r : capture.records()) {
    const std::string* event = r.field("event");
    if (!event || *event != "bundle.load_failed") continue;
    EXPECT_EQ(r.level, base::log::Level::Warn);
    EXPECT_EQ(r.fields.front().key, "event");
    failures.emplace_back(*r.field("kind"), *r.field("clip"));
    EXPECT_EQ(r.message, *r.field("kind") + " left out of the list");
  }
  std::sort(failures.begin(), failures.end());
  EXPECT_EQ(failures, (std::vector<std::pair<std::string, std::string>>{{"doc", "empty"},
                                                                        {"template", "broken"}}));
}

TEST_F(LoadingTest, SummaryListsFailWithIoWhenTheDirectoryCannotBeListed) {
  dir_.write("data/docs", "a file where the directory belongs");
  dir_.write("data/templates", "likewise");
  auto docs = wait(history_->query_all_doc_summaries());
  ASSERT_FALSE(docs);
  EXPECT_EQ(docs.error().kind(), ErrorKind::Io);
  auto templates = wait(history_->query_all_template_summaries());
  ASSERT_FALSE(templates);
  EXPECT_EQ(templates.error().kind(), ErrorKind::Io);
}

TEST_F(LoadingTest, DocBundlesOpenByIdAndFailAsDoc) {
  add_doc_bundle("doc-1", "x");
  EXPECT_EQ(ok(history_->try_load_doc_bundle_by_id("doc-1")).summary().id, "doc-1");
  // The id of a doc outside the docs directory must not reach it.
  add_doc_bundle("outside", "y");
  fs::rename(root() / "docs" / "outside.clipdocbundle", root() / "outside.clipdocbundle");
  for (const std::string id : {"missing", "../outside", ""}) {
    SCOPED_TRACE(id);
    auto opened = wait(history_->try_load_doc_bundle_by_id(id));
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().kind(), ErrorKind::Doc);
  }
}

TEST_F(LoadingTest, LoadTemplateStampsTheLocalDeviceOnlyWhenItHasAnId) {
  add_template_bundle("tpl-1", "Hi {{name}}");
  auto stamped = history_->load_template("tpl-1");
  ASSERT_TRUE(stamped) << stamped.error().to_string();
  EXPECT_EQ(stamped->local_device_id, "device-1");
  EXPECT_EQ(stamped->snapshots.at(0).device_id, "device-1");

  add_template_bundle("tpl-2", "Hi", "other-device");
  clip::ClipDevice anonymous = device_;
  anonymous.id.clear();
  auto untouched = make(anonymous, false)->load_template("tpl-2");
  ASSERT_TRUE(untouched);
  EXPECT_EQ(untouched->local_device_id, "other-device");

  for (const std::string id : {"missing", "../tpl-1", "templates/tpl-1"}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(history_->load_template(id));
  }
  fs::remove(history_->template_bundle_path("tpl-1") / file::template_::kTemplateFile);
  auto no_file = history_->load_template("tpl-1");
  ASSERT_FALSE(no_file);
  EXPECT_NE(no_file.error().to_string().find("Missing template file"), std::string::npos);
}

TEST_F(LoadingTest, DocHistoryItemCarriesTheSummaryTimesAndPreviewsOfItsSnapshot) {
  auto bundle = add_doc_bundle("doc-1", "doc text");
  auto item = history_->load_doc_history_item_by_id("doc-1");
  ASSERT_TRUE(item) << item.error().to_string();
  const auto* doc = std::get_if<ClipDocHistoryItem>(&*item);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->summary, bundle.summary());
  EXPECT_EQ(doc->created_at, static_cast<std::int64_t>(bundle.summary().created_at));
  EXPECT_EQ(doc->updated_at, static_cast<std::int64_t>(bundle.summary().updated_at));
  EXPECT_EQ(doc->pinned_at, std::nullopt);
  ASSERT_EQ(doc->previews.size(), 1u);
  EXPECT_EQ(clip_service::preview_type_name(doc->previews[0]), "plain_text");
}

TEST_F(LoadingTest, DocHistoryItemFailures) {
  auto no_snapshot = file::doc::ClipDoc::create_empty("doc-empty");
  ASSERT_TRUE(file::doc::save_doc_as_bundle_internal(no_snapshot, root() / "docs",
                                                     file::bundle::FileAction::None, nullptr));
  auto gone = add_doc_bundle("doc-gone", "gone");
  fs::remove_all(gone.snapshot_bundle_path(*gone.summary().current_snapshot_id));
  auto no_doc_file = add_doc_bundle("doc-nofile", "x");
  fs::remove(no_doc_file.path() / file::doc::kDocFile);
  auto no_summary = add_doc_bundle("doc-nosummary", "x");
  fs::remove(no_summary.path() / file::doc::kDocSummaryFile);
  dir_.write("data/docs/doc-file.clipdocbundle", "not a directory");

  struct Case {
    std::string id;
    ErrorKind kind;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"doc-missing", ErrorKind::Unknown, "Doc bundle not found: doc-missing"},
      {"doc-file", ErrorKind::Unknown, "Doc bundle not found: doc-file"},
      {"../docs", ErrorKind::Unknown, "Doc bundle not found: ../docs"},
      {"doc-empty", ErrorKind::Doc, "Missing current snapshot"},
      {"doc-gone", ErrorKind::Doc, ""},
      {"doc-nofile", ErrorKind::Doc, "Missing doc file"},
      {"doc-nosummary", ErrorKind::Doc, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    auto item = history_->load_doc_history_item_by_id(c.id);
    ASSERT_FALSE(item);
    EXPECT_EQ(item.error().kind(), c.kind);
    EXPECT_NE(item.error().to_string().find(c.text), std::string::npos) << item.error().to_string();
  }
}

}  // namespace
}  // namespace vantorel::kit::history::testing
