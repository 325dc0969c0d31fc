#include <algorithm>

#include <gtest/gtest.h>

#include "components/base/log/capture_sink.h"
#include "components/kit/history/upkeep_test_support.h"

namespace vantorel::kit::history {
namespace {

using namespace upkeep_test;

class IndexRebuildTest : public UpkeepTest {
 protected:
  static std::shared_ptr<const ItemTextMap> map(ItemTextMap m) {
    return std::make_shared<const ItemTextMap>(std::move(m));
  }
  Task<ReindexStats> rebuild(const std::shared_ptr<ClipHistoryManager>& history,
                             ItemTextMap aliases = {}, ItemTextMap folders = {}) {
    return history->index_all(map(std::move(aliases)), map(std::move(folders)));
  }
  // Writes an entry for an id the history does not hold.
  void write_stray_entry(const std::shared_ptr<ClipHistoryManager>& history) {
    ok(history->searcher().index(text_clip("stray entry"), kNow, std::nullopt, std::nullopt,
                                 std::nullopt));
  }
};

TEST_F(IndexRebuildTest, RebuildsEveryClipDocAndTemplateWithTheirTimesPinsFoldersAndAliases) {
  auto history = make();
  const std::string a = store(history, "alpha clip", kNow - 3000);
  const std::string b = store(history, "beta clip", kNow - 2000);
  const std::int64_t pin_a = kNow - 10;
  sql("UPDATE history_index SET pinned_at = " + std::to_string(pin_a) + " WHERE id = '" + a + "'");
  // The doc's row is newer than its file; the template has no row and keeps its file time.
  const std::string doc = write_doc("doc-1", "doc text", 5000);
  add_row(doc, "doc", kNow - 100, kNow - 50);
  const std::string tpl = write_template("tpl-1", "Hello {name}", 7000);
  write_stray_entry(history);
  ASSERT_EQ(doc_count(history), 3u);

  base::log::ScopedLogCapture capture(base::log::Level::Info);
  auto stats = wait(rebuild(history, {{a, "al"}, {doc, "ignored"}},
                            {{a, "f1"}, {doc, "f2"}, {tpl, "f3"}}));
  ASSERT_TRUE(stats) << stats.error().to_string();
  EXPECT_EQ(*stats, (ReindexStats{.clips_total = 2,
                                  .clips_indexed = 2,
                                  .docs_total = 1,
                                  .docs_indexed = 1,
                                  .templates_total = 1,
                                  .templates_indexed = 1}));
  EXPECT_EQ(doc_count(history), 4u);
  EXPECT_EQ(entry(history, a), (Entry{kNow - 3000, pin_a, "f1", "al", "clip"}));
  EXPECT_EQ(entry(history, b), (Entry{kNow - 2000, std::nullopt, std::nullopt, std::nullopt,
                                      "clip"}));
  EXPECT_EQ(entry(history, doc), (Entry{kNow - 100, kNow - 50, "f2", std::nullopt, "doc"}));
  EXPECT_EQ(entry(history, tpl), (Entry{7000, std::nullopt, "f3", std::nullopt, "template"}));

  const auto records = capture.records();
  ASSERT_FALSE(records.empty());
  auto started = capture.sink().find_event("index.started");
  ASSERT_TRUE(started);
  EXPECT_EQ(started->fields.size(), 1u);
  auto completed = capture.sink().find_event("index.completed");
  ASSERT_TRUE(completed);
  std::vector<std::string> keys;
  for (const auto& f : completed->fields) keys.push_back(f.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"event", "dur_ms", "clips_indexed", "clips_skipped",
                                            "clips_total", "docs_indexed", "docs_skipped",
                                            "docs_total", "templates_indexed",
                                            "templates_skipped", "templates_total"}));
  EXPECT_EQ(*completed->field("clips_indexed"), "2");
  EXPECT_EQ(completed->target, kHistoryLogTarget);
}

TEST_F(IndexRebuildTest, AnEmptyHistoryEmptiesTheIndexAndCountsNothing) {
  auto history = make();
  write_stray_entry(history);
  auto stats = wait(rebuild(history));
  ASSERT_TRUE(stats) << stats.error().to_string();
  EXPECT_EQ(*stats, ReindexStats{});
  EXPECT_EQ(doc_count(history), 0u);
}

TEST_F(IndexRebuildTest, WithoutTheSearchIndexItFailsAndMarksNothing) {
  {
    auto owner = make();
    store(owner, "kept clip", kNow);
  }
  auto history = make(false);
  auto stats = wait(rebuild(history));
  ASSERT_FALSE(stats);
  EXPECT_EQ(stats.error().kind(), ErrorKind::IndexUnavailable);
  EXPECT_EQ(text_of("SELECT CAST(COUNT(*) AS TEXT) FROM search_reindex_dirty"), "0");
  // The bulk clip index alone refuses too, without marking the clips.
  auto clips = wait(history->searcher().index_all(history->service(), map({}), map({})));
  ASSERT_FALSE(clips);
  EXPECT_EQ(clips.error().kind(), ErrorKind::IndexUnavailable);
  EXPECT_EQ(text_of("SELECT CAST(COUNT(*) AS TEXT) FROM search_reindex_dirty"), "0");
  // The owner's index still holds the clip.
  history.reset();
  auto owner = make();
  EXPECT_EQ(doc_count(owner), 1u);
}

TEST_F(IndexRebuildTest, AClipThatDoesNotLoadEndsTheRebuildAfterTheEarlierPages) {
  auto history = make();
  std::vector<std::string> ids;
  // Newest first: the first page holds clips 11 down to 2, the second clips 1 and 0.
  for (int i = 0; i < 12; ++i) ids.push_back(store(history, "clip " + std::to_string(i), kNow + i));
  const std::string doc = write_doc("doc-1", "doc text", 5000);
  fs::remove_all(root() / "clips" / (ids[1] + ".clipbundle") / "items");

  auto stats = wait(rebuild(history));
  ASSERT_FALSE(stats);
  EXPECT_EQ(stats.error().kind(), ErrorKind::Bundle);
  EXPECT_EQ(doc_count(history), 10u);
  for (int i = 2; i < 12; ++i) EXPECT_TRUE(entry(history, ids[i])) << i;
  EXPECT_FALSE(entry(history, ids[0]));
  EXPECT_FALSE(entry(history, doc));
}

TEST_F(IndexRebuildTest, ClipCountsAreThoseTheSearchServiceWasGiven) {
  auto history = make();
  const std::string kept = store(history, "kept clip", kNow);
  const std::string gone = store(history, "clip without bundle", kNow + 1);
  const std::string opaque =
      ok(history->upsert_with_options(text_clip("opaque", "com.example.private-marker"),
                                      std::nullopt))
          .summary.id;
  // A clip whose bundle is gone is left out of its page; one without preview is offered and
  // left out by the search service.
  fs::remove_all(root() / "clips" / (gone + ".clipbundle"));
  auto stats = wait(rebuild(history));
  ASSERT_TRUE(stats) << stats.error().to_string();
  EXPECT_EQ(*stats, (ReindexStats{.clips_total = 2, .clips_indexed = 1, .clips_skipped = 1}));
  EXPECT_TRUE(entry(history, kept));
  EXPECT_FALSE(entry(history, gone));
  EXPECT_FALSE(entry(history, opaque));
}

TEST_F(IndexRebuildTest, DocsAndTemplatesThatDoNotLoadAreSkippedAndTheRebuildGoesOn) {
  auto history = make();
  const std::string good_doc = write_doc("doc-good", "good doc", 5000);
  const std::string lost_doc = write_doc("doc-lost", "lost doc", 5000);
  const std::string empty_doc = write_doc("doc-empty", "empty doc", 5000);
  const std::string good_tpl = write_template("tpl-good", "good {x}", 6000);
  const std::string bad_tpl = write_template("tpl-bad", "bad {x}", 6000);
  // The doc's directory stays listable but its bundle does not open; the other doc's snapshot
  // is gone, so the search service leaves it out; the bad template's file is no JSON.
  fs::remove(root() / "docs" / (lost_doc + ".clipdocbundle") / "doc.clipdoc");
  fs::remove_all(root() / "docs" / (empty_doc + ".clipdocbundle") / "snapshots");
  dir_.write("data/templates/" + bad_tpl + ".cliptplbundle/template.cliptpl", "{ not json");

  base::log::ScopedLogCapture capture(base::log::Level::Warn);
  auto stats = wait(rebuild(history));
  ASSERT_TRUE(stats) << stats.error().to_string();
  EXPECT_EQ(*stats, (ReindexStats{.docs_total = 3,
                                  .docs_indexed = 1,
                                  .docs_skipped = 2,
                                  .templates_total = 2,
                                  .templates_indexed = 1,
                                  .templates_skipped = 1}));
  EXPECT_TRUE(entry(history, good_doc));
  EXPECT_TRUE(entry(history, good_tpl));
  EXPECT_FALSE(entry(history, lost_doc));
  EXPECT_FALSE(entry(history, bad_tpl));
  std::vector<std::string> kinds;
  for (const auto& r : capture.records()) {
    if (r.message.ends_with("skipped by the rebuild")) {
      EXPECT_EQ(*r.field("event"), "bundle.load_failed");
      kinds.push_back(*r.field("kind"));
    }
  }
  std::sort(kinds.begin(), kinds.end());
  EXPECT_EQ(kinds, (std::vector<std::string>{"doc", "template"}));
}

}  // namespace
}  // namespace vantorel::kit::history
