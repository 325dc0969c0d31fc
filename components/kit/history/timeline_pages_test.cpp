#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "components/base/log/capture_sink.h"
#include "components/kit/history/reads_test_fixture.h"

namespace vantorel::kit::history::testing {
namespace {

std::string id_of(const HistoryItem& item) {
  return std::visit([](const auto& i) { return i.summary.id; }, item);
}

std::vector<std::string> ids_of(const std::vector<HistoryItem>& items) {
  std::vector<std::string> ids;
  for (const auto& item : items) ids.push_back(id_of(item));
  return ids;
}

std::vector<base::log::Record> events(const base::log::ScopedLogCapture& capture,
                                      std::string_view event) {
  std::vector<base::log::Record> out;
  for (auto& r : capture.records()) {
    const std::string* e = r.field("event");
    if (e && *e == event) out.push_back(std::move(r));
  }
  return out;
}

class TimelinePagesTest : public HistoryReadsTest {
 protected:
  std::int64_t rows_of(const std::string& id) {
    return scalar("SELECT COUNT(*) FROM history_index WHERE id = '" + id + "'");
  }
};

TEST_F(TimelinePagesTest, AnEmptyTimelineGivesNoItemsAndTotalZero) {
  auto page = ok(history_->query_histories_with_options(0, 10, std::nullopt));
  EXPECT_TRUE(page.items.empty());
  EXPECT_EQ(page.total, 0);
}

TEST_F(TimelinePagesTest, PagesMixClipsDocsAndTemplatesByUpdateTime) {
  const std::string old_clip = add_clip("old clip", 1000);
  add_doc_bundle("doc-1", "doc text");
  add_row("doc-1", "doc", 2000);
  const std::string new_clip = add_clip("new clip", 3000);
  add_template_bundle("tpl-1", "Hello {{name}}");
  add_row("tpl-1", "template", 4000);
  const std::vector<std::string> newest_first = {"tpl-1", new_clip, "doc-1", old_clip};

  struct Case {
    std::optional<std::int64_t> offset;
    std::int64_t limit;
    std::optional<bool> ascending;
    std::vector<std::string> ids;
  };
  const std::vector<Case> cases = {
      {std::nullopt, 10, std::nullopt, newest_first},
      {0, 10, false, newest_first},
      {0, 10, true, {old_clip, "doc-1", new_clip, "tpl-1"}},
      {0, 1, std::nullopt, {"tpl-1"}},
      {1, 2, std::nullopt, {new_clip, "doc-1"}},
      {2, 10, true, {new_clip, "tpl-1"}},
      {4, 10, std::nullopt, {}},
      {100, 10, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.offset.value_or(-1) << "/" << c.limit);
    auto page = ok(history_->query_histories_with_options(c.offset, c.limit, c.ascending));
    EXPECT_EQ(ids_of(page.items), c.ids);
    EXPECT_EQ(page.total, 4);
  }

  auto page = ok(history_->query_histories_with_options(0, 10, std::nullopt));
  ASSERT_EQ(page.items.size(), 4u);
  const auto& tpl = std::get<ClipTemplateHistoryItem>(page.items[0]);
  EXPECT_EQ(tpl.variable_names, std::vector<std::string>{"name"});
  EXPECT_EQ(tpl.content_preview, "Hello {{name}}");
  const auto& clip = std::get<ClipHistoryItem>(page.items[1]);
  EXPECT_EQ(clip.updated_at, 3000);
  EXPECT_FALSE(clip.previews.empty());
  const auto& doc = std::get<ClipDocHistoryItem>(page.items[2]);
  EXPECT_FALSE(doc.previews.empty());
}

TEST_F(TimelinePagesTest, ThePinTimeComesFromTheTimelineRow) {
  const std::string clip_id = add_clip("pinned", 1000);
  add_doc_bundle("doc-1", "doc");
  add_row("doc-1", "doc", 2000, 22);
  add_template_bundle("tpl-1", "t");
  add_row("tpl-1", "template", 3000, 33);
  // Only the timeline row carries the pin; the clip row knows nothing of it.
  sql("UPDATE history_index SET pinned_at = 11 WHERE id = '" + clip_id + "'");
  auto page = ok(history_->query_histories_with_options(std::nullopt, 10, true));
  ASSERT_EQ(page.items.size(), 3u);
  EXPECT_EQ(std::get<ClipHistoryItem>(page.items[0]).pinned_at, 11);
  EXPECT_EQ(std::get<ClipDocHistoryItem>(page.items[1]).pinned_at, 22);
  EXPECT_EQ(std::get<ClipTemplateHistoryItem>(page.items[2]).pinned_at, 33);
}

TEST_F(TimelinePagesTest, AClipRowWhoseClipAndBundleAreGoneIsRemoved) {
  const std::string kept = add_clip("bundle stays", 1000);
  const std::string healed = add_clip("bundle gone", 2000);
  const std::string live = add_clip("live", 3000);
  sql("DELETE FROM clips WHERE id IN ('" + kept + "', '" + healed + "')");
  fs::remove_all(root() / "clips" / (healed + ".clipbundle"));

  base::log::ScopedLogCapture capture;
  auto page = ok(history_->query_histories_with_options(std::nullopt, 10, std::nullopt));
  EXPECT_EQ(ids_of(page.items), std::vector<std::string>{live});
  EXPECT_EQ(page.total, 3);
  EXPECT_EQ(rows_of(healed), 0);
  EXPECT_EQ(rows_of(kept), 1);

  auto healed_log = events(capture, "self_heal.completed");
  ASSERT_EQ(healed_log.size(), 1u);
  EXPECT_EQ(healed_log[0].level, base::log::Level::Info);
  EXPECT_EQ(healed_log[0].message, "dangling history row removed");
  EXPECT_EQ(*healed_log[0].field("clip"), healed.substr(0, 8));
  auto failed = events(capture, "item.load_failed");
  ASSERT_EQ(failed.size(), 2u);
  for (const auto& r : failed) {
    EXPECT_EQ(r.level, base::log::Level::Warn);
    EXPECT_EQ(r.message, "item left out of the list");
    EXPECT_EQ(*r.field("kind"), "clip");
    EXPECT_NE(r.field("error")->find("Clip not found: "), std::string::npos);
    std::vector<std::string> keys;
    for (const auto& f : r.fields) keys.push_back(f.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"event", "kind", "clip", "code", "error"}));
  }

  EXPECT_EQ(ok(history_->query_histories_with_options(std::nullopt, 10, std::nullopt)).total, 2);
}

TEST_F(TimelinePagesTest, RowsOfUnknownTypesAreSkippedAndStay) {
  const std::string clip_id = add_clip("clip", 1000);
  add_row("note-1", "note", 2000);
  base::log::ScopedLogCapture capture;
  auto page = ok(history_->query_histories_with_options(std::nullopt, 10, std::nullopt));
  EXPECT_EQ(ids_of(page.items), std::vector<std::string>{clip_id});
  EXPECT_EQ(page.total, 2);
  EXPECT_EQ(rows_of("note-1"), 1);
  auto skipped = events(capture, "item.skipped");
  ASSERT_EQ(skipped.size(), 1u);
  EXPECT_EQ(skipped[0].level, base::log::Level::Warn);
  EXPECT_EQ(*skipped[0].field("reason"), "unknown_type");
  EXPECT_EQ(*skipped[0].field("clip"), "note-1");
}

TEST_F(TimelinePagesTest, TemplatesFallBackToTheirRowAndDocsFailWithoutRemoval) {
  sql("INSERT INTO templates (id, name, revision) VALUES ('tpl-db', 'From the row', 3)");
  add_row("tpl-db", "template", 5000);
  add_row("tpl-none", "template", 4000);
  // A bundle directory that does not read falls back silently too.
  fs::create_directories(root() / "templates" / "tpl-broken.cliptplbundle");
  sql("INSERT INTO templates (id, name, revision) VALUES ('tpl-broken', 'Broken', 1)");
  add_row("tpl-broken", "template", 3000);
  add_row("doc-none", "doc", 2000);

  base::log::ScopedLogCapture capture;
  auto page = ok(history_->query_histories_with_options(std::nullopt, 10, std::nullopt));
  EXPECT_EQ(ids_of(page.items), (std::vector<std::string>{"tpl-db", "tpl-broken"}));
  const auto& tpl = std::get<ClipTemplateHistoryItem>(page.items[0]);
  EXPECT_EQ(tpl.summary.name, "From the row");
  EXPECT_EQ(tpl.summary.revision, 3u);
  EXPECT_EQ(tpl.created_at, 4999);
  EXPECT_EQ(tpl.updated_at, 5000);
  EXPECT_EQ(rows_of("tpl-none"), 1);
  EXPECT_EQ(rows_of("doc-none"), 1);

  auto failed = events(capture, "item.load_failed");
  ASSERT_EQ(failed.size(), 2u);
  EXPECT_EQ(*failed[0].field("kind"), "template");
  EXPECT_NE(failed[0].field("error")->find("Template not found: tpl-none"), std::string::npos);
  EXPECT_EQ(*failed[0].field("code"), "internal");
  EXPECT_EQ(*failed[1].field("kind"), "doc");
  EXPECT_NE(failed[1].field("error")->find("Doc bundle not found: doc-none"), std::string::npos);
}

TEST_F(TimelinePagesTest, APageKeepsTheOrderOfTheRowsThatLoad) {
  std::vector<std::string> expected;
  for (int i = 0; i < 10; ++i) {
    const std::string id = add_clip("clip " + std::to_string(i), 1000 + i);
    if (i % 3 == 1) {
      sql("DELETE FROM clips WHERE id = '" + id + "'");
    } else {
      expected.push_back(id);
    }
  }
  std::reverse(expected.begin(), expected.end());
  auto page = ok(history_->query_histories_with_options(0, 10, std::nullopt));
  EXPECT_EQ(page.items.size(), 7u);
  EXPECT_EQ(ids_of(page.items), expected);
  EXPECT_EQ(page.total, 10);
}

TEST_F(TimelinePagesTest, ItemsByIdsAreEachLoadedOnce) {
  const std::string a = add_clip("a", 1000);
  const std::string b = add_clip("b", 2000);
  add_template_bundle("tpl-1", "t");
  add_row("tpl-1", "template", 3000);
  base::log::ScopedLogCapture capture;
  auto items = ok(history_->query_unified_history_items_by_ids({b, "no-row", a, b, "tpl-1"}));
  auto ids = ids_of(items);
  std::sort(ids.begin(), ids.end());
  std::vector<std::string> expected = {a, b, "tpl-1"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ids, expected);
  EXPECT_TRUE(events(capture, "item.load_failed").empty());
  EXPECT_TRUE(ok(history_->query_unified_history_items_by_ids({})).empty());
}

TEST_F(TimelinePagesTest, DatabaseFailuresOfThePageFailTheCall) {
  sql("DROP TABLE history_index");
  auto page = wait(history_->query_histories_with_options(0, 10, std::nullopt));
  ASSERT_FALSE(page);
  EXPECT_EQ(page.error().kind(), ErrorKind::Database);
  auto by_ids = wait(history_->query_unified_history_items_by_ids({"a"}));
  ASSERT_FALSE(by_ids);
  EXPECT_EQ(by_ids.error().kind(), ErrorKind::Database);
}

}  // namespace
}  // namespace vantorel::kit::history::testing
