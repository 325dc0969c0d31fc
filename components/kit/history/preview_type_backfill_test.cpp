#include <algorithm>
#include <mutex>

#include <gtest/gtest.h>

#include "components/base/log/capture_sink.h"
#include "components/kit/history/upkeep_test_support.h"
#include "components/kit/preview/clip_preview.h"

namespace vantorel::kit::history {
namespace {

using namespace upkeep_test;

constexpr std::string_view kNoPreviewType = "com.example.private-marker";

// Records the running counts; may set a cancel flag at its first call.
class Progress final : public BackfillProgressObserver {
 public:
  void on_progress(std::uint64_t rows_written) override {
    std::lock_guard lock(mutex);
    counts.push_back(rows_written);
    if (cancel_on_first) cancel_on_first->store(true);
  }
  std::mutex mutex;
  std::vector<std::uint64_t> counts;
  std::shared_ptr<std::atomic<bool>> cancel_on_first;
};

class PreviewTypeBackfillTest : public UpkeepTest {
 protected:
  void SetUp() override {
    history_ = make(false);
    ok(history_->run_migrations());
  }

  // Stores text clips and empties their preview types; their ids in id order.
  std::vector<std::string> empty_clips(int n, const std::string& prefix = "clip") {
    std::vector<std::string> ids;
    for (int i = 0; i < n; ++i) {
      ids.push_back(store(history_, prefix + " " + std::to_string(i), kNow + i));
    }
    sql("UPDATE history_index SET preview_type = NULL WHERE type = 'clip'");
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  std::optional<std::string> type_of(const std::string& id) {
    return text_of("SELECT preview_type FROM history_index WHERE id = '" + id + "'");
  }
  std::int64_t empty_rows() {
    auto n = raw()->query_scalar<std::int64_t>(
        "SELECT COUNT(*) FROM history_index WHERE preview_type IS NULL");
    return n ? *n : -1;
  }
  Task<std::uint64_t> backfill(std::uint64_t batch_size,
                               std::shared_ptr<std::atomic<bool>> cancel = nullptr,
                               std::shared_ptr<Progress> progress = nullptr) {
    if (!cancel) cancel = std::make_shared<std::atomic<bool>>(false);
    return history_->backfill_history_index_preview_type_with_batch_size_cancel(
        batch_size, std::move(cancel), std::move(progress));
  }

  std::shared_ptr<ClipHistoryManager> history_;
};

TEST_F(PreviewTypeBackfillTest, FillsClipsThenDocsBatchByBatchAndLeavesTemplatesAlone) {
  const auto clips = empty_clips(5);
  const std::string doc = write_doc("doc-1", "https://example.com/page", 5000);
  add_row(doc, "doc", kNow);
  const std::string tpl = write_template("tpl-1", "tpl {x}", 6000);
  add_row(tpl, "template", kNow);
  auto progress = std::make_shared<Progress>();

  auto written = wait(backfill(2, nullptr, progress));
  ASSERT_TRUE(written) << written.error().to_string();
  EXPECT_EQ(*written, 6u);
  // Clip batches of 2, 2 and 1 (the short one ends the phase), then one short doc batch.
  EXPECT_EQ(progress->counts, (std::vector<std::uint64_t>{2, 4, 5, 6}));
  for (const auto& id : clips) EXPECT_EQ(type_of(id), "plain_text") << id;
  EXPECT_EQ(type_of(doc), "url");
  EXPECT_EQ(type_of(tpl), std::nullopt);

  // Nothing is left to fill.
  written = wait(backfill(2));
  ASSERT_TRUE(written);
  EXPECT_EQ(*written, 0u);
}

TEST_F(PreviewTypeBackfillTest, NothingIsReadWithABatchSizeOfZero) {
  empty_clips(2);
  auto written = wait(backfill(0));
  ASSERT_TRUE(written) << written.error().to_string();
  EXPECT_EQ(*written, 0u);
  EXPECT_EQ(empty_rows(), 2);
}

TEST_F(PreviewTypeBackfillTest, RowsThatCannotBeFilledStayEmptyAndArePassedOver) {
  ASSERT_TRUE(preview::ClipPreviewItem::from_content(
                  text_clip("x", std::string(kNoPreviewType)).content)
                  .empty());
  auto clips = empty_clips(4);
  auto silent = ok(history_->upsert_with_options(text_clip("opaque", std::string(kNoPreviewType)),
                                                 std::nullopt))
                    .summary.id;
  sql("UPDATE history_index SET preview_type = NULL");
  const std::string lost = clips[0];  // the first id read
  fs::remove_all(root() / "clips" / (lost + ".clipbundle"));

  base::log::ScopedLogCapture capture(base::log::Level::Warn);
  auto written = wait(backfill(2));
  ASSERT_TRUE(written) << written.error().to_string();
  EXPECT_EQ(*written, 3u);
  EXPECT_EQ(type_of(lost), std::nullopt);
  EXPECT_EQ(type_of(silent), std::nullopt);
  EXPECT_EQ(empty_rows(), 2);
  const auto records = capture.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(*records[0].field("event"), "backfill.load_failed");
  EXPECT_EQ(*records[0].field("kind"), "clip");
  EXPECT_EQ(*records[0].field("clip"), lost.substr(0, 8));
  EXPECT_EQ(records[0].message, "preview type skipped, retried on next start");

  // A later run tries them again.
  written = wait(backfill(2));
  ASSERT_TRUE(written);
  EXPECT_EQ(*written, 0u);
  EXPECT_EQ(capture.records().size(), 2u);
}

TEST_F(PreviewTypeBackfillTest, AFailedBatchUpdateIsLoggedAndTheNextBatchStartsPastIt) {
  empty_clips(3);
  sql("CREATE TRIGGER refuse_types BEFORE UPDATE OF preview_type ON history_index "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  base::log::ScopedLogCapture capture(base::log::Level::Warn);
  auto written = wait(backfill(2));
  ASSERT_TRUE(written) << written.error().to_string();
  EXPECT_EQ(*written, 0u);
  EXPECT_EQ(empty_rows(), 3);
  std::vector<std::string> counts;
  for (const auto& r : capture.records()) {
    EXPECT_EQ(*r.field("event"), "backfill.update_failed");
    EXPECT_EQ(r.message, "rows stay empty, retried on next start");
    counts.push_back(*r.field("count"));
  }
  EXPECT_EQ(counts, (std::vector<std::string>{"2", "1"}));
}

TEST_F(PreviewTypeBackfillTest, CancellationIsSeenBeforeEachBatch) {
  empty_clips(3);
  {
    // Set before the call: nothing is read.
    base::log::ScopedLogCapture capture(base::log::Level::Info);
    auto written = wait(backfill(2, std::make_shared<std::atomic<bool>>(true)));
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, 0u);
    auto record = capture.sink().find_event("backfill.cancelled");
    ASSERT_TRUE(record);
    EXPECT_EQ(*record->field("phase"), "clip");
    EXPECT_EQ(*record->field("count"), "0");
    EXPECT_EQ(empty_rows(), 3);
  }
  {
    // Set while the first batch runs: that batch is written, then the run stops.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    auto progress = std::make_shared<Progress>();
    progress->cancel_on_first = cancel;
    base::log::ScopedLogCapture capture(base::log::Level::Info);
    auto written = wait(backfill(2, cancel, progress));
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, 2u);
    auto record = capture.sink().find_event("backfill.cancelled");
    ASSERT_TRUE(record);
    EXPECT_EQ(*record->field("count"), "2");
    EXPECT_EQ(empty_rows(), 1);
  }
}

TEST_F(PreviewTypeBackfillTest, AfterARestoreItRefusesEvenWhenCancelled) {
  empty_clips(1);
  restart_->store(true);
  auto written = wait(backfill(2, std::make_shared<std::atomic<bool>>(true)));
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().kind(), ErrorKind::RestartRequired);
  EXPECT_EQ(empty_rows(), 1);
}

TEST_F(PreviewTypeBackfillTest, ADocWithoutItsBundleStaysEmptyAndIsLogged) {
  add_row("doc-missing", "doc", kNow);
  base::log::ScopedLogCapture capture(base::log::Level::Warn);
  auto written = wait(backfill(10));
  ASSERT_TRUE(written);
  EXPECT_EQ(*written, 0u);
  auto record = capture.sink().find_event("backfill.load_failed");
  ASSERT_TRUE(record);
  EXPECT_EQ(*record->field("kind"), "doc");
  EXPECT_EQ(*record->field("clip"), "doc-miss");
}

}  // namespace
}  // namespace vantorel::kit::history
