#include "components/kit/clip_service.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "components/base/async/clock.h"
#include "components/base/log/capture_sink.h"
#include "components/foundation/database/connection.h"
#include "components/kit/file/bundle/checks.h"
#include "components/kit/file/pack/sevenz_pack.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

namespace vantorel::kit::clip_service {
namespace {

namespace fs = std::filesystem;
namespace bundle = file::bundle;
using foundation::errors::ErrorKind;
using vantorel::testing::read_file;
using vantorel::testing::TempDir;

// 2023-11-14T22:13:20Z.
constexpr std::int64_t kNow = 1'700'000'000'000;

clip::ClipData memory_data(std::string_view type, std::string_view bytes) {
  return {clip::ClipDescriptor(std::string(type)),
          clip::ClipDataStorage::from_bytes(clip::ClipBytes::from_text(bytes))};
}

clip::Clip text_clip(std::string_view text) {
  clip::Clip clip;
  clip.content.items = {clip::ClipItem{{{memory_data("public.utf8-plain-text", text)}}}};
  clip.content.change_count = 1;
  return clip;
}

clip::ClipApp app_named(std::string identifier, std::optional<std::string> icon_bytes) {
  clip::ClipApp app{clip::ClipLinuxApp::create("Editor", "org.example.Editor"), std::nullopt};
  std::get<clip::ClipLinuxApp>(app.info).identifier = std::move(identifier);
  if (icon_bytes) {
    app.set_icon(clip::ClipDataStorage::from_bytes(clip::ClipBytes::from_text(*icon_bytes)));
  }
  return app;
}

class ClipServiceTest : public ::testing::Test {
 protected:
  ClipServiceTest() { service_ = make(); }

  fs::path assets() const { return dir_ / "assets"; }
  fs::path db_path() const { return dir_ / "clips.db"; }

  std::shared_ptr<ClipService> make() {
    auto made = ClipService::create(runtime_, db_path(), assets(), {.clock = clock_});
    EXPECT_TRUE(made) << (made ? "" : made.error().to_string());
    return made ? *made : nullptr;
  }

  template <class T>
  T wait(boost::asio::awaitable<T> task) {
    return vantorel::testing::wait_value(runtime_, std::move(task));
  }
  // The value of a call that must succeed; a failure ends the test with its text.
  template <class T>
  T ok(boost::asio::awaitable<std::expected<T, Error>> task) {
    return vantorel::testing::wait_ok(runtime_, std::move(task));
  }
  template <class T>
  T ok_db(boost::asio::awaitable<db::Result<T>> task) {
    auto r = wait(std::move(task));
    EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().to_string());
    if constexpr (!std::is_void_v<T>) return r ? std::move(*r) : T{};
  }

  bundle::ClipBundle save(const clip::Clip& clip) {
    auto saved = bundle::save_as_bundle(clip, service_->clips_dir(), bundle::FileAction::None);
    EXPECT_TRUE(saved) << (saved ? "" : saved.error().to_string());
    return std::move(*saved);
  }

  // Saves the clip and stores it at `time`.
  UpsertClipResult store(const clip::Clip& clip, std::optional<std::int64_t> time,
                         std::optional<std::uint8_t> intent = std::nullopt) {
    return ok(service_->upsert_bundle(save(clip), UpsertOptions{time, 0, intent}));
  }

  db::HistoryIndexRecord timeline_row(const std::string& id) {
    auto rows = ok_db(service_->db().clips().query_history_index_by_ids({id}));
    EXPECT_EQ(rows.size(), 1u) << id;
    return rows.empty() ? db::HistoryIndexRecord{} : rows.front();
  }

  std::int64_t count(const std::string& table) {
    ok_db(service_->db().run_migration());
    auto conn = foundation::database::Connection::open(db_path().string());
    auto n = (*conn)->query_scalar<std::int64_t>("SELECT COUNT(*) FROM " + table);
    EXPECT_TRUE(n) << table;
    return n ? *n : -1;
  }

  base::Runtime runtime_{{.worker_threads = 2, .blocking_threads = 4, .name = "clip-service"}};
  TempDir dir_;
  std::shared_ptr<base::ManualClock> clock_ =
      std::make_shared<base::ManualClock>(base::Clock::WallTime{std::chrono::milliseconds(kNow)});
  std::shared_ptr<ClipService> service_;
};

// --- Construction ----------------------------------------------------------------------------

TEST_F(ClipServiceTest, PlacesLieUnderTheAssetsDirectory) {
  EXPECT_EQ(service_->data_dir(), assets());
  EXPECT_EQ(service_->temp_dir(), assets() / "temp" / ("p" + std::to_string(::getpid())));
  EXPECT_EQ(service_->icons_dir(), assets() / "icons");
  EXPECT_EQ(service_->bundle_dir("abc"), assets() / "clips" / "abc.clipbundle");
  EXPECT_EQ(service_->icon_path("alpha.beta.Gamma"), assets() / "icons" / "alpha.beta.Gamma.png");
  EXPECT_TRUE(fs::is_directory(service_->temp_dir()));
  EXPECT_FALSE(fs::exists(service_->icons_dir()));  // made by the first icon
}

TEST_F(ClipServiceTest, CreatingAServiceEmptiesTheProcessScratchDirectory) {
  const fs::path temp = service_->temp_dir();
  dir_.write("assets/temp/p" + std::to_string(::getpid()) + "/left/over.bin", "x");
  base::log::ScopedLogCapture logs;
  auto second = make();
  ASSERT_TRUE(second);
  const auto started = logs.sink().find_event("service.started");
  ASSERT_TRUE(started);
  EXPECT_EQ(started->target, "vantorel_kit::clip_service");
  EXPECT_EQ(started->level, base::log::Level::Info);
  EXPECT_EQ(second->temp_dir(), temp);
  EXPECT_TRUE(fs::is_directory(temp));
  EXPECT_TRUE(fs::is_empty(temp));

  // Anything else standing at its place goes too.
  fs::remove_all(temp);
  dir_.write("assets/temp/p" + std::to_string(::getpid()), "a file");
  ASSERT_TRUE(make());
  EXPECT_TRUE(fs::is_directory(temp));
}

TEST_F(ClipServiceTest, CreationFailures) {
  auto no_db = ClipService::create(runtime_, dir_ / "missing" / "dir" / "clips.db", assets());
  ASSERT_FALSE(no_db);
  EXPECT_EQ(no_db.error().kind(), ErrorKind::Database);

  const fs::path file = dir_.write("plain-file", "x");
  auto under_file = ClipService::create(runtime_, db_path(), file / "assets");
  ASSERT_FALSE(under_file);
  EXPECT_EQ(under_file.error().kind(), ErrorKind::Io);
  auto is_file = ClipService::create(runtime_, db_path(), file);
  ASSERT_FALSE(is_file);
  EXPECT_EQ(is_file.error().kind(), ErrorKind::Io);
}

// --- Upsert ----------------------------------------------------------------------------------

TEST_F(ClipServiceTest, UpsertWritesTheIconAndTheClipSourceAndTimelineRows) {
  clip::Clip clip = text_clip("hello world");
  clip.source.app = app_named(clip::ClipLinuxApp::create("Editor", "org.example.Editor").identifier,
                              "icon bytes");
  clip.source.site = clip::ClipSite{"https://example.com/page"};
  clip.source.device = clip::ClipDevice{"dev-1", "Desk", "Box", "linux", "desktop", std::nullopt};
  clip.source.sender = clip::ClipSender{clip::ClipEmailSender{" Someone@Example.com "}};
  const bundle::ClipBundle saved = save(clip);

  const UpsertClipResult result =
      ok(service_->upsert_bundle(saved, UpsertOptions{kNow - 5000, 0, 2}));
  const std::string& id = saved.summary().id;
  EXPECT_EQ(result.summary, saved.summary());
  EXPECT_EQ(result.bundle_path, saved.path());
  EXPECT_EQ(result.time, kNow - 5000);
  EXPECT_EQ(result.outcome, db::UpsertResult::Inserted);

  const std::string app_id = clip.source.app->identifier();
  EXPECT_EQ(read_file(service_->icon_path(app_id)), "icon bytes");

  auto stored = ok_db(service_->db().clips().query_by_id_with_timestamps(id));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->record, db::ClipRecord::from_summary(saved.summary()));
  const db::HistoryIndexRecord row = timeline_row(id);
  EXPECT_EQ(row, db::HistoryIndexRecord::clip_full(
                     id, kNow - 5000, kNow - 5000, "plain_text", std::nullopt, app_id,
                     db::site_id("https://example.com/page"), "dev-1",
                     clip.source.sender->identifier(), 11, db::SyncIntent::LocalOnly));
  EXPECT_EQ(count("clip_apps"), 1);
  EXPECT_EQ(count("clip_sites"), 1);
  EXPECT_EQ(count("clip_devices"), 1);
  EXPECT_EQ(count("clip_senders"), 1);
}

TEST_F(ClipServiceTest, OptionsChooseTimeAndSyncIntent) {
  struct Case {
    std::string text;
    UpsertOptions options;
    std::int64_t time;
    db::SyncIntent intent;
  };
  const std::vector<Case> cases = {
      {"absent", {}, kNow, db::SyncIntent::Managed},
      {"class 0", {std::nullopt, 0, 0}, kNow, db::SyncIntent::Managed},
      {"class 1", {7, 0, 1}, 7, db::SyncIntent::Managed},
      {"class 2", {8, 1, 2}, 8, db::SyncIntent::LocalOnly},
      {"class 9", {0, 2, 9}, 0, db::SyncIntent::LocalOnly},
  };
  for (const Case& c : cases) {
    const UpsertClipResult result = ok(service_->upsert_bundle(save(text_clip(c.text)), c.options));
    EXPECT_EQ(result.time, c.time) << c.text;
    const db::HistoryIndexRecord row = timeline_row(result.summary.id);
    EXPECT_EQ(row.updated_at, c.time) << c.text;
    EXPECT_EQ(db::sync_intent_from_stored(row.sync_intent), c.intent) << c.text;
  }
}

TEST_F(ClipServiceTest, TheSameContentTwiceIsOneItem) {
  const UpsertClipResult first = store(text_clip("same"), 100, 2);
  const UpsertClipResult second = store(text_clip("same"), 200, 2);
  EXPECT_EQ(first.summary.id, second.summary.id);
  EXPECT_EQ(second.outcome, db::UpsertResult::Updated);
  EXPECT_EQ(second.time, 200);
  // A time that is not newer leaves the row as it is and reports the stored time.
  const UpsertClipResult stale = store(text_clip("same"), 150, 2);
  EXPECT_EQ(stale.outcome, db::UpsertResult::Unchanged);
  EXPECT_EQ(stale.time, 200);
  EXPECT_EQ(count("clips"), 1);
  EXPECT_EQ(count("history_index"), 1);
  const db::HistoryIndexRecord row = timeline_row(first.summary.id);
  EXPECT_EQ(row.created_at, 100);
  EXPECT_EQ(row.updated_at, 200);
  EXPECT_EQ(ok(service_->count_summaries()), 1);
}

TEST_F(ClipServiceTest, ARecaptureKeepsPinPreviewTypeAndManagedIntent) {
  const UpsertClipResult first = store(text_clip("keep me"), 100, 0);
  const std::string id = first.summary.id;
  ok_db(service_->db().clips().pin(id));
  // The bundle's data goes, so the second upsert finds no preview.
  fs::remove_all(first.bundle_path / "items");
  auto second = ok(service_->upsert_bundle(bundle::ClipBundle(first.bundle_path, first.summary),
                                           UpsertOptions{200, 0, 2}));
  EXPECT_EQ(second.outcome, db::UpsertResult::Updated);
  const db::HistoryIndexRecord row = timeline_row(id);
  EXPECT_EQ(row.pinned_at, kNow);
  EXPECT_EQ(row.preview_type, "plain_text");
  EXPECT_EQ(db::sync_intent_from_stored(row.sync_intent), db::SyncIntent::Managed);
  EXPECT_EQ(row.updated_at, 200);
}

TEST_F(ClipServiceTest, PreviewTypeIsTheKindOfTheFirstPreview) {
  struct Case {
    std::string name;
    clip::Clip clip;
    std::optional<std::string> preview_type;
  };
  clip::Clip color = text_clip("#ff0000");
  clip::Clip html;
  html.content.items = {clip::ClipItem{{{memory_data("public.html", "<b>bold</b>")}}}};
  clip::Clip nothing;
  nothing.content.items = {clip::ClipItem{{{memory_data("com.example.private", "opaque")}}}};
  clip::Clip files;
  files.content.items = {clip::ClipItem{
      {{*clip::ClipFile::from_local_path(dir_.write("outside/notes.txt", "ten bytes!"))}}}};
  const std::vector<Case> cases = {
      {"text", text_clip("plain words"), "plain_text"},
      {"files", files, "files"},
      {"color", color, "color"},
      {"html", html, "rich_text"},
      {"no preview", nothing, std::nullopt},
  };
  for (const Case& c : cases) {
    const UpsertClipResult result = store(c.clip, 10);
    EXPECT_EQ(timeline_row(result.summary.id).preview_type, c.preview_type) << c.name;
  }
  // A file entry counts the size recorded for it.
  EXPECT_EQ(timeline_row(files.content.content_id()).byte_size, 10);

  // A bundle whose clip does not load still gets its rows, without a preview type.
  const bundle::ClipBundle broken = save(text_clip("broken"));
  fs::remove_all(broken.path() / "items");
  const UpsertClipResult result = ok(service_->upsert_bundle(broken, {}));
  EXPECT_EQ(result.outcome, db::UpsertResult::Inserted);
  EXPECT_EQ(timeline_row(result.summary.id).preview_type, std::nullopt);
  EXPECT_EQ(timeline_row(result.summary.id).byte_size, 6);
}

TEST_F(ClipServiceTest, DeclaredSizesThatOverflowWriteNoRow) {
  clip_summary::ClipSummary summary;
  summary.id = "overflowing";
  for (const std::uint64_t size : {std::numeric_limits<std::uint64_t>::max(), std::uint64_t{1}}) {
    clip_summary::ClipDataSummary data{"e" + std::to_string(size),
                                       clip::ClipDescriptor("public.data"), size};
    summary.content.items.push_back(
        {{clip_summary::ClipEntrySummary{clip_summary::ClipEntrySummary::Data{std::move(data)}}}});
  }
  auto r = wait(
      service_->upsert_bundle(bundle::ClipBundle(service_->bundle_dir(summary.id), summary), {}));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(),
            "InvalidArgument: clip overflowing: declared length sum overflowed u64");
  EXPECT_EQ(count("clips"), 0);
  EXPECT_EQ(count("history_index"), 0);
}

TEST_F(ClipServiceTest, IconFilesFollowTheApplication) {
  // Dots in an identifier stay; each identifier has its own file.
  clip::Clip gamma = text_clip("gamma");
  gamma.source.app = app_named("alpha.beta.Gamma", "gamma icon");
  clip::Clip delta = text_clip("delta");
  delta.source.app = app_named("alpha.beta.Delta", "delta icon");
  store(gamma, 1);
  store(delta, 2);
  EXPECT_EQ(read_file(service_->icons_dir() / "alpha.beta.Gamma.png"), "gamma icon");
  EXPECT_EQ(read_file(service_->icons_dir() / "alpha.beta.Delta.png"), "delta icon");

  // An application without icon bytes leaves no icon file behind.
  clip::Clip bare = text_clip("bare");
  bare.source.app = app_named("alpha.beta.Gamma", std::nullopt);
  store(bare, 3);
  EXPECT_FALSE(fs::exists(service_->icons_dir() / "alpha.beta.Gamma.png"));
  EXPECT_EQ(timeline_row(text_clip("bare").content.content_id()).source_app_id, "alpha.beta.Gamma");

  // A clip without application touches no icon and stores no application key.
  const UpsertClipResult plain = store(text_clip("no app"), 4);
  EXPECT_EQ(timeline_row(plain.summary.id).source_app_id, std::nullopt);
  EXPECT_TRUE(fs::exists(service_->icons_dir() / "alpha.beta.Delta.png"));
}

TEST_F(ClipServiceTest, IconFailuresEndTheUpsertBeforeAnyRow) {
  // An identifier that would name a file outside the icon directory.
  clip::Clip escaping = text_clip("escaping");
  escaping.source.app = app_named("../escape", "bytes");
  auto escaped = wait(service_->upsert_bundle(save(escaping), {}));
  ASSERT_FALSE(escaped);
  EXPECT_EQ(escaped.error().kind(), ErrorKind::Bundle);
  EXPECT_FALSE(fs::exists(assets() / "escape.png"));

  // The icon directory cannot be made: a file stands in its place.
  dir_.write("assets/icons", "not a directory");
  clip::Clip blocked = text_clip("blocked");
  blocked.source.app = app_named("org.example", "bytes");
  auto r = wait(service_->upsert_bundle(save(blocked), {}));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), ErrorKind::Bundle);
  EXPECT_EQ(count("clips"), 0);
  EXPECT_EQ(count("history_index"), 0);
  EXPECT_EQ(count("clip_apps"), 0);
}

TEST_F(ClipServiceTest, ConcurrentUpsertsAllLandAndOutliveTheHandle) {
  std::vector<bundle::ClipBundle> bundles;
  for (int i = 0; i < 8; ++i) bundles.push_back(save(text_clip("clip " + std::to_string(i))));
  std::vector<base::TaskHandle<Result<UpsertClipResult>>> tasks;
  for (int i = 0; i < 8; ++i) {
    tasks.push_back(base::spawn(runtime_, service_->upsert_bundle(bundles[i], {100 + i, 0, 0})));
  }
  // The calls keep what they use; the handle that started them may go.
  service_.reset();
  for (auto& task : tasks) {
    auto done = task.join();
    ASSERT_TRUE(done);
    ASSERT_TRUE(*done) << done->error().to_string();
    EXPECT_EQ((*done)->outcome, db::UpsertResult::Inserted);
  }
  service_ = make();
  EXPECT_EQ(ok(service_->count_summaries()), 8);
}

// --- Summary reads ---------------------------------------------------------------------------

TEST_F(ClipServiceTest, SummaryByIdMergesThePinTime) {
  EXPECT_EQ(ok(service_->query_summary_by_id("nothing")), std::nullopt);

  const UpsertClipResult stored = store(text_clip("pinned"), 100);
  auto unpinned = ok(service_->query_summary_by_id(stored.summary.id));
  ASSERT_TRUE(unpinned);
  EXPECT_EQ(*unpinned, (ClipSummaryRecord{stored.summary, 100, 100, std::nullopt}));

  clock_->advance(std::chrono::milliseconds(42));
  ok_db(service_->db().clips().pin(stored.summary.id));
  auto pinned = ok(service_->query_summary_by_id(stored.summary.id));
  ASSERT_TRUE(pinned);
  EXPECT_EQ(pinned->pinned_at, kNow + 42);
  EXPECT_EQ(pinned->summary, stored.summary);

  // A row whose bundle is gone is an error, not an absent clip.
  fs::remove_all(stored.bundle_path);
  auto gone = wait(service_->query_summary_by_id(stored.summary.id));
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().kind(), ErrorKind::Bundle);
}

TEST_F(ClipServiceTest, APageLeavesOutRowsWithoutBundleButCountsThem) {
  const UpsertClipResult a = store(text_clip("a"), 100);
  const UpsertClipResult b = store(text_clip("b"), 200);
  const UpsertClipResult c = store(text_clip("c"), 300);
  ok_db(service_->db().clips().pin(a.summary.id));
  fs::remove_all(b.bundle_path);

  base::log::ScopedLogCapture logs;
  const SummaryPage page = ok(service_->query_summary_page(std::nullopt, 10));
  EXPECT_EQ(page.total, 3);
  ASSERT_EQ(page.summaries.size(), 2u);
  EXPECT_EQ(page.summaries[0], (ClipSummaryRecord{c.summary, 300, 300, std::nullopt}));
  EXPECT_EQ(page.summaries[1], (ClipSummaryRecord{a.summary, 100, 100, kNow}));
  const auto warning = logs.sink().find_event("summary.convert_failed");
  ASSERT_TRUE(warning);
  EXPECT_EQ(warning->target, "vantorel_kit::clip_service");
  EXPECT_EQ(warning->level, base::log::Level::Warn);
  ASSERT_TRUE(warning->field("error"));
  EXPECT_NE(warning->field("error")->find("<path>"), std::string::npos);

  const auto oldest = ok(service_->query_summaries(0, 1, db::HistoryPinFilter::Any, true));
  ASSERT_EQ(oldest.size(), 1u);
  EXPECT_EQ(oldest[0].summary.id, a.summary.id);
  const auto pinned = ok(service_->query_summary_page(0, 10, db::HistoryPinFilter::PinnedOnly));
  EXPECT_EQ(pinned.total, 1);
  ASSERT_EQ(pinned.summaries.size(), 1u);
  EXPECT_EQ(pinned.summaries[0].summary.id, a.summary.id);
}

TEST_F(ClipServiceTest, RowsToSummariesKeepRowOrder) {
  const UpsertClipResult a = store(text_clip("first"), 100);
  const UpsertClipResult b = store(text_clip("second"), 200);
  const db::ClipWithTimestamps row_a{db::ClipRecord::from_summary(a.summary), 1, 2};
  const db::ClipWithTimestamps row_b{db::ClipRecord::from_summary(b.summary), 3, 4};
  const auto records = ok(service_->records_with_timestamps_to_summaries({row_b, row_a}));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0], (ClipSummaryRecord{b.summary, 3, 4, std::nullopt}));
  EXPECT_EQ(records[1], (ClipSummaryRecord{a.summary, 1, 2, std::nullopt}));

  auto single = service_->record_to_summary_sync(row_a);
  ASSERT_TRUE(single);
  EXPECT_EQ(single->summary, a.summary);
  // An id that would leave the clips directory opens nothing.
  db::ClipRecord outside = row_a.record;
  outside.id = "../clips/" + a.summary.id;
  auto refused = service_->record_to_summary_sync(outside, 1, 2);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), ErrorKind::Bundle);
}

// --- Ids -------------------------------------------------------------------------------------

TEST_F(ClipServiceTest, IdQueriesForwardToTheTimeline) {
  const std::string a = store(text_clip("a"), 100).summary.id;
  const std::string b = store(text_clip("b"), 200).summary.id;
  const std::string c = store(text_clip("c"), 300).summary.id;
  ok_db(service_->db().clips().pin(b));
  using Ids = std::vector<std::string>;
  using db::HistoryPinFilter;

  EXPECT_EQ(ok(service_->query_all_ids()), (Ids{c, b, a}));
  EXPECT_EQ(ok(service_->query_all_ids(false)), (Ids{c, b, a}));
  EXPECT_EQ(ok(service_->query_all_ids(true)), (Ids{a, b, c}));
  EXPECT_EQ(ok(service_->query_by_time(300, HistoryPinFilter::Any, true)), (Ids{a, b}));
  EXPECT_EQ(ok(service_->query_by_time(300, HistoryPinFilter::UnpinnedOnly, false)), (Ids{a}));
  EXPECT_EQ(ok(service_->query_by_count(2, HistoryPinFilter::Any, true)), (Ids{a, b}));
  EXPECT_EQ(ok(service_->query_by_count(5, HistoryPinFilter::PinnedOnly, true)), (Ids{b}));
  // A count of none or below selects nothing, never everything.
  EXPECT_EQ(ok(service_->query_by_count(0, HistoryPinFilter::Any, true)), Ids{});
  EXPECT_EQ(ok(service_->query_by_count(-1, HistoryPinFilter::Any, true)), Ids{});
  const auto times = ok(service_->query_updated_at_by_ids({a, a, c, "missing"}));
  EXPECT_EQ(times, (std::unordered_map<std::string, std::int64_t>{{a, 100}, {c, 300}}));
  EXPECT_TRUE(ok(service_->query_updated_at_by_ids({})).empty());
  EXPECT_EQ(ok(service_->count_summaries()), 3);
}

TEST_F(ClipServiceTest, DatabaseFailuresComeBackAsDatabase) {
  store(text_clip("a"), 100);
  {
    auto conn = foundation::database::Connection::open(db_path().string());
    ASSERT_TRUE(conn);
    ASSERT_TRUE((*conn)->execute_batch("DROP TABLE clips"));
  }
  auto counted = wait(service_->count_summaries());
  ASSERT_FALSE(counted);
  EXPECT_EQ(counted.error().kind(), ErrorKind::Database);
  auto page = wait(service_->query_summaries(0, 10));
  ASSERT_FALSE(page);
  EXPECT_EQ(page.error().kind(), ErrorKind::Database);
  auto by_id = wait(service_->query_summary_by_id("a"));
  ASSERT_FALSE(by_id);
  EXPECT_EQ(by_id.error().kind(), ErrorKind::Database);
  auto upsert = wait(service_->upsert_bundle(save(text_clip("b")), {}));
  ASSERT_FALSE(upsert);
  EXPECT_EQ(upsert.error().kind(), ErrorKind::Database);
}

// --- Whole clips and bundles -----------------------------------------------------------------

TEST_F(ClipServiceTest, LoadsTheClipOfASummary) {
  clip::Clip original = text_clip("load me");
  original.source.site = clip::ClipSite{"https://example.com"};
  const UpsertClipResult stored = store(original, 100);
  auto record = ok(service_->query_summary_by_id(stored.summary.id));
  ASSERT_TRUE(record);
  const clip::Clip loaded = ok(service_->load_clip_by_summary(*record));
  EXPECT_EQ(loaded.content.content_id(), stored.summary.id);
  EXPECT_EQ(loaded.source.site, original.source.site);
  auto text = loaded.content.items[0].entries[0].data()->read_as_string(0);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text, "load me");

  fs::remove_all(stored.bundle_path);
  auto gone = wait(service_->load_clip_by_summary(*record));
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().kind(), ErrorKind::Bundle);
}

TEST_F(ClipServiceTest, ADamagedBundleIsRebuiltFromItsSummary) {
  const UpsertClipResult stored = store(text_clip("rebuild me"), 100);
  auto record = ok(service_->query_summary_by_id(stored.summary.id));
  ASSERT_TRUE(record);

  // A sound bundle is returned as it is, without a warning.
  {
    base::log::ScopedLogCapture logs;
    const bundle::ClipBundle sound = ok(service_->load_bundle_by_summary(*record));
    EXPECT_EQ(sound.path(), stored.bundle_path);
    EXPECT_FALSE(logs.sink().find_event("bundle.load_failed"));
  }

  dir_.write(fs::relative(stored.bundle_path / "info.clipsummary", dir_.path()).string(),
             "{ damaged");
  ASSERT_FALSE(bundle::ClipBundle::try_from(stored.bundle_path));
  base::log::ScopedLogCapture logs;
  const bundle::ClipBundle rebuilt = ok(service_->load_bundle_by_summary(*record));
  EXPECT_EQ(rebuilt.path(), stored.bundle_path);
  EXPECT_EQ(rebuilt.summary().id, stored.summary.id);
  auto reopened = bundle::ClipBundle::try_from(stored.bundle_path);
  ASSERT_TRUE(reopened) << reopened.error().to_string();
  EXPECT_EQ(reopened->summary().content, stored.summary.content);
  const auto warning = logs.sink().find_event("bundle.load_failed");
  ASSERT_TRUE(warning);
  EXPECT_EQ(warning->message, "bundle rebuilt from the database");
  EXPECT_EQ(*warning->field("clip"), stored.summary.id.substr(0, 8));

  // A summary whose id would leave the clips directory opens nothing there.
  ClipSummaryRecord outside = *record;
  outside.summary.id = "../" + record->summary.id;
  auto refused = wait(service_->load_bundle_by_summary(outside));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), ErrorKind::Bundle);

  // Without its data nothing can be rebuilt.
  fs::remove_all(stored.bundle_path);
  auto lost = wait(service_->load_bundle_by_summary(*record));
  ASSERT_FALSE(lost);
  EXPECT_EQ(lost.error().kind(), ErrorKind::Bundle);
}

// --- Sources ---------------------------------------------------------------------------------

TEST_F(ClipServiceTest, SourceRecordsBecomeClipModelValues) {
  const clip::ClipApp editor{clip::ClipLinuxApp::create("Editor", "org.example.Editor"),
                             std::nullopt};
  const db::ClipAppRecord broken{.id = "0123456789abcdef"};
  base::log::ScopedLogCapture logs;
  const auto apps = ClipService::records_to_apps({db::ClipAppRecord::from_app(editor), broken});
  EXPECT_EQ(apps, std::vector<clip::ClipApp>{editor});
  const auto skipped = logs.sink().find_event("source_app.skipped");
  ASSERT_TRUE(skipped);
  EXPECT_EQ(*skipped->field("reason"), "invalid_record");
  EXPECT_EQ(*skipped->field("app"), "01234567");

  const clip::ClipDevice device{"d1",    "Desk",    "Box",
                                "linux", "desktop", std::vector<std::string>{}};
  const auto devices = ClipService::records_to_devices({db::ClipDeviceRecord::from_device(device)});
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].id, "d1");
  EXPECT_EQ(devices[0].type, "desktop");
  EXPECT_EQ(devices[0].ips, std::nullopt);
}

TEST_F(ClipServiceTest, AttachIconsFindsRegularIconFilesOnly) {
  dir_.write("assets/icons/alpha.beta.Gamma.png", "gamma");
  fs::create_directories(service_->icons_dir() / "folder.png");
  const auto apps = wait(service_->attach_icons(
      {app_named("alpha.beta.Gamma", std::nullopt), app_named("missing", "stale"),
       app_named("folder", std::nullopt), app_named("../icons/alpha.beta.Gamma", "x")}));
  ASSERT_EQ(apps.size(), 4u);
  ASSERT_TRUE(apps[0].icon && apps[0].icon->on_disk());
  EXPECT_EQ(apps[0].icon->on_disk()->actual_path(),
            (service_->icons_dir() / "alpha.beta.Gamma.png").string());
  EXPECT_EQ(apps[1].icon, std::nullopt);
  EXPECT_EQ(apps[2].icon, std::nullopt);
  EXPECT_EQ(apps[3].icon, std::nullopt);
  EXPECT_EQ(apps[0].identifier(), "alpha.beta.Gamma");
}

// --- Packs -----------------------------------------------------------------------------------

TEST_F(ClipServiceTest, OnlyAnEncryptedClipPackCountsAsEncrypted) {
  // A bundle with several entries, so that the pack's header is stored encoded.
  const bundle::ClipBundle content = save(text_clip(std::string(4000, 'x')));
  dir_.write(fs::relative(content.path() / "items" / "second.clipdata", dir_.path()).string(),
             std::string(3000, 'y'));
  const fs::path encrypted = dir_ / "downloads" / "item.clippack";
  const fs::path plain = dir_ / "downloads" / "plain.clippack";
  ASSERT_TRUE(file::pack::compress_to_path_encrypted(content.path(), encrypted, "pw", 3));
  ASSERT_TRUE(file::pack::compress_to_path_encrypted(content.path(), plain, "", 3));
  fs::copy_file(encrypted, dir_ / "downloads" / ".clippack");
  fs::copy_file(encrypted, dir_ / "downloads" / "item.CLIPPACK");
  fs::copy_file(encrypted, dir_ / "downloads" / "item.zip");
  const fs::path garbage = dir_.write("downloads/garbage.clippack", "not an archive");

  struct Case {
    fs::path path;
    std::uint64_t size;
    bool not_a_pack;
    bool expected;
  };
  const std::vector<Case> cases = {
      {encrypted, 10, false, true},
      {plain, 10, false, false},
      {dir_ / "downloads" / ".clippack", 10, false, false},
      {dir_ / "downloads" / "item.CLIPPACK", 10, false, false},
      {dir_ / "downloads" / "item.zip", 10, false, false},
      {encrypted, 0, false, false},
      {encrypted, 10, true, false},
      {garbage, 10, false, false},
      {dir_ / "downloads" / "absent.clippack", 10, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(service_->is_clippack_encrypted(c.path, c.size, c.not_a_pack), c.expected)
        << c.path << " " << c.size << " " << c.not_a_pack;
  }
}

}  // namespace
}  // namespace vantorel::kit::clip_service
