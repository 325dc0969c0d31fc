#include "components/kit/history/history_item.h"

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "components/kit/clip_summary/summarize.h"
#include "components/kit/file/bundle/storage.h"
#include "components/kit/file/doc/bundle.h"
#include "components/kit/history/history_projection.h"
#include "components/kit/history/sample_clips.h"
#include "tests/support/temp_dir.h"

namespace vantorel::kit::history {
namespace {

namespace fs = std::filesystem;
using file::template_::Template;
using file::template_::TemplateSnapshot;
using file::template_::TemplateVariable;
using foundation::errors::ErrorKind;

clip::Clip text_clip_from(std::string_view text) {
  clip::Clip clip = create_clip_from_text(text);
  clip.source.site = clip::ClipSite{"https://example.com/page"};
  return clip;
}

TEST(ClipHistoryItem, FromAClipCarriesItsSummaryPreviewsAndOneCreationTime) {
  const clip::Clip clip = text_clip_from("hello history");
  const std::int64_t before = clip::EpochMillis::now().to_signed().value();
  for (const ClipHistoryItem& item :
       {ClipHistoryItem::from_clip_ref(clip), ClipHistoryItem::from_clip(clip)}) {
    EXPECT_EQ(item.summary.id, clip.content.content_id());
    EXPECT_EQ(item.summary.source, clip.source);
    EXPECT_EQ(item.summary.content, clip_summary::to_summary(clip.content));
    EXPECT_EQ(item.previews, preview::ClipPreviewItem::from_content(clip.content));
    ASSERT_EQ(item.previews.size(), 1u);
    EXPECT_EQ(item.created_at, item.updated_at);
    EXPECT_GE(item.created_at, before);
    EXPECT_FALSE(item.pinned_at);
  }
}

TEST(ClipHistoryItem, FromARecordTakesSummaryAndTimesFromTheRecord) {
  const clip::Clip clip = text_clip_from("stored");
  db::ClipSummaryRecord record;
  record.summary.id = "recorded-id";  // the record's summary wins, whatever the clip says
  record.created_at = 10;
  record.updated_at = 20;
  record.pinned_at = 30;
  const ClipHistoryItem item = ClipHistoryItem::from_record(record, clip);
  EXPECT_EQ(item.summary, record.summary);
  EXPECT_EQ(item.previews, preview::ClipPreviewItem::from_content(clip.content));
  EXPECT_EQ(item.created_at, 10);
  EXPECT_EQ(item.updated_at, 20);
  EXPECT_EQ(item.pinned_at, 30);
}

Template template_with(std::optional<std::string> current, std::string content) {
  Template t;
  t.id = "0b6f8a5e-7f0c-4d52-9d6f-2a4f3c1e9b10";
  t.name = "Reply";
  t.created_at = 100;
  t.updated_at = 200;
  t.current_snapshot_id = std::move(current);
  TemplateSnapshot other;
  other.id = "s0";
  other.content = "older text";
  other.variables = {TemplateVariable{.name = "old"}};
  TemplateSnapshot snapshot;
  snapshot.id = "s1";
  snapshot.content = std::move(content);
  snapshot.variables = {TemplateVariable{.name = "name"}, TemplateVariable{.name = "date"}};
  t.snapshots = {other, snapshot};
  return t;
}

TEST(ClipTemplateHistoryItem, PreviewsTheFirst200CharactersOfTheCurrentSnapshot) {
  std::string wide;  // 150 characters of three bytes each: 450 bytes
  for (int i = 0; i < 150; ++i) wide += "字";
  struct Case {
    std::string name;
    std::optional<std::string> current;
    std::string content;
    std::string preview;
    std::vector<std::string> variables;
  };
  const std::vector<Case> cases = {
      {"exactly 200", "s1", std::string(200, 'a'), std::string(200, 'a'), {"name", "date"}},
      {"201 cut", "s1", std::string(201, 'a'), std::string(200, 'a') + "...", {"name", "date"}},
      {"150 wide characters", "s1", wide, wide, {"name", "date"}},
      {"empty text", "s1", "", "", {"name", "date"}},
      {"current names no snapshot", "missing", "text", "", {}},
      {"no current id", std::nullopt, "text", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Template t = template_with(c.current, c.content);
    const auto item = ClipTemplateHistoryItem::from_template(t, 77);
    EXPECT_EQ(item.content_preview, c.preview);
    EXPECT_EQ(item.variable_names, c.variables);
    EXPECT_EQ(item.variable_count, c.variables.size());
    EXPECT_EQ(item.summary, file::template_::ClipTemplateSummary::from_template(t));
    EXPECT_EQ(item.created_at, 100);
    EXPECT_EQ(item.updated_at, 200);
    EXPECT_EQ(item.pinned_at, 77);
  }
  EXPECT_FALSE(
      ClipTemplateHistoryItem::from_template(template_with("s1", "x"), std::nullopt).pinned_at);
}

TEST(ClipTemplateHistoryItem, FromARowReadsTagsAsAJsonListOfStrings) {
  struct Case {
    std::optional<std::string> tags;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {R"(["work","mail"])", {"work", "mail"}},
      {"[]", {}},
      {std::nullopt, {}},
      {"work, mail", {}},
      {R"({"tags":["work"]})", {}},
      {R"(["work",3])", {}},
      {R"(["work"] trailing)", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tags.value_or("<null>"));
    db::TemplateRecord row{.id = "t1",
                           .name = "Name",
                           .description = "Description",
                           .category = "Category",
                           .tags = c.tags,
                           .revision = 4,
                           .device_id = "device"};
    const auto item = ClipTemplateHistoryItem::from_db_record(row, 1000, 2000);
    EXPECT_EQ(item.summary.tags, c.expected);
    EXPECT_EQ(item.summary.id, "t1");
    EXPECT_EQ(item.summary.name, "Name");
    EXPECT_EQ(item.summary.description, "Description");
    EXPECT_EQ(item.summary.category, "Category");
    EXPECT_EQ(item.summary.revision, 4u);
    EXPECT_EQ(item.summary.created_at, 1000u);
    EXPECT_EQ(item.summary.updated_at, 2000u);
    EXPECT_EQ(item.summary.snapshot_count, 0u);
    EXPECT_EQ(item.summary.variable_count, 0u);
    EXPECT_FALSE(item.summary.current_snapshot_id);
    EXPECT_EQ(item.content_preview, "");
    EXPECT_TRUE(item.variable_names.empty());
    EXPECT_EQ(item.variable_count, 0u);
    EXPECT_EQ(item.created_at, 1000);
    EXPECT_EQ(item.updated_at, 2000);
    EXPECT_FALSE(item.pinned_at);
  }
}

// A doc bundle under `dir` whose one snapshot is a clip of `text`.
struct SavedDoc {
  file::doc::ClipDocBundle bundle;
  clip::Clip clip;
  file::doc::ClipDoc doc;
};

SavedDoc save_doc(const fs::path& dir, std::string_view text) {
  clip::Clip clip = text_clip_from(text);
  auto saved_clip =
      file::bundle::save_as_bundle(clip, dir / "clips", file::bundle::FileAction::None);
  EXPECT_TRUE(saved_clip);
  file::doc::ClipDoc doc = file::doc::ClipDoc::create("doc1", *saved_clip);
  doc.created_at = 1'000;
  doc.updated_at = 5'000;
  const auto sources = file::doc::snapshot_sources_from_bundles(std::span(&*saved_clip, 1));
  auto bundle = file::doc::save_doc_as_bundle_internal(doc, dir / "docs",
                                                       file::bundle::FileAction::Move, &sources);
  EXPECT_TRUE(bundle) << bundle.error().to_string();
  return {*bundle, clip, doc};
}

TEST(DocProjection, ADocBundleIsTheClipItemOfItsCurrentSnapshotWithTheDocsTimes) {
  vantorel::testing::TempDir dir;
  const SavedDoc saved = save_doc(dir.path(), "doc text");
  auto item = to_history_item(saved.bundle);
  ASSERT_TRUE(item) << item.error().to_string();
  EXPECT_EQ(item->summary.id, saved.clip.content.content_id());
  EXPECT_EQ(item->summary.source, saved.clip.source);
  ASSERT_EQ(item->previews.size(), 1u);
  EXPECT_EQ(item->created_at, 1'000);
  EXPECT_EQ(item->updated_at, 5'000);
  EXPECT_FALSE(item->pinned_at);
}

TEST(DocProjection, ReportsWhichPartOfTheBundleIsDamaged) {
  struct Case {
    std::string name;
    void (*damage)(const SavedDoc&);
    ErrorKind kind;
  };
  const std::vector<Case> cases = {
      {"doc file gone",
       [](const SavedDoc& s) { fs::remove(s.bundle.path() / file::doc::kDocFile); },
       ErrorKind::Doc},
      {"snapshot bundle gone",
       [](const SavedDoc& s) { fs::remove_all(s.bundle.path() / file::doc::kSnapshotsDir); },
       ErrorKind::Doc},
      {"snapshot summary unreadable",
       [](const SavedDoc& s) {
         fs::remove(s.bundle.snapshot_bundle_path(s.doc.current_snapshot_id.value()) /
                    file::bundle::kSummaryFile);
       },
       ErrorKind::Doc},
      {"snapshot data gone",
       [](const SavedDoc& s) {
         fs::remove_all(s.bundle.snapshot_bundle_path(s.doc.current_snapshot_id.value()) /
                        file::bundle::kItemsDir);
       },
       ErrorKind::Bundle},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vantorel::testing::TempDir dir;
    const SavedDoc saved = save_doc(dir.path(), "doc text");
    c.damage(saved);
    auto item = to_history_item(saved.bundle);
    ASSERT_FALSE(item);
    EXPECT_EQ(item.error().kind(), c.kind) << item.error().to_string();
  }
}

}  // namespace
}  // namespace vantorel::kit::history
