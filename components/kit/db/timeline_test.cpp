#include <gtest/gtest.h>

#include <algorithm>

#include <fmt/format.h>

#include "components/kit/db/clip_db_test_support.h"

namespace vantorel::kit::db {
namespace {

using testing::SqlTrace;

std::vector<std::string> ids_of(const std::vector<HistoryIndexRecord>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r.id);
  return out;
}

std::vector<std::string> ids_of(const std::vector<ClipWithTimestamps>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r.record.id);
  return out;
}

std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

using Ids = std::vector<std::string>;

class TimelineTest : public testing::ClipDatabaseTest {};

// --- Keyset window -------------------------------------------------------------------------------

class WindowTest : public TimelineTest {
 protected:
  WindowTest() {
    put_row(row("b", "clip", 100));
    put_row(row("a", "clip", 100));
    put_row(row("c", "clip", 90));
  }
  Ids window(HistoryWindow w, std::int64_t limit, HistoryQueryFilter f = {}) {
    return ids_of(ok(db_->clips().query_window(std::move(f), std::move(w), limit)));
  }
};

TEST_F(WindowTest, WindowsFollowTheTotalOrderOfTimeThenId) {
  struct Case {
    HistoryWindow window;
    std::int64_t limit;
    Ids expected;
  };
  const std::vector<Case> cases = {
      {HistoryWindow::newest(), 2, {"b", "a"}},
      {HistoryWindow::before(100, "a"), 2, {"c"}},
      {HistoryWindow::before(100, "b"), 2, {"a", "c"}},
      {HistoryWindow::after(90, "c"), 1, {"a"}},
      {HistoryWindow::after(90, "c"), 2, {"b", "a"}},
      {HistoryWindow::oldest(), 2, {"a", "c"}},
      {HistoryWindow::after(100, "b"), 5, {}},
      {HistoryWindow::before(90, "c"), 5, {}},
      {HistoryWindow::newest(), 0, {}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(window(cases[i].window, cases[i].limit), cases[i].expected) << "case " << i;
  }
}

TEST_F(WindowTest, PagingByCursorVisitsEveryRowOnceEvenWithManyEqualTimes) {
  for (int i = 0; i < 57; ++i) put_row(row(fmt::format("m{:02}", i), "doc", 95));
  Ids seen;
  auto page = ok(db_->clips().query_window({}, HistoryWindow::newest(), 7));
  while (!page.empty()) {
    for (const auto& r : page) seen.push_back(r.id);
    page = ok(db_->clips().query_window(
        {}, HistoryWindow::before(page.back().updated_at, page.back().id), 7));
  }
  ASSERT_EQ(seen.size(), 60u);
  EXPECT_EQ(sorted(seen), sorted([&] {
              Ids all = {"a", "b", "c"};
              for (int i = 0; i < 57; ++i) all.push_back(fmt::format("m{:02}", i));
              return all;
            }()));
  // And back up again from the oldest end.
  Ids up;
  page = ok(db_->clips().query_window({}, HistoryWindow::oldest(), 7));
  while (!page.empty()) {
    for (auto it = page.rbegin(); it != page.rend(); ++it) up.push_back(it->id);
    page = ok(db_->clips().query_window(
        {}, HistoryWindow::after(page.front().updated_at, page.front().id), 7));
  }
  std::reverse(up.begin(), up.end());
  EXPECT_EQ(up, seen);
}

TEST_F(WindowTest, FiltersNarrowTheWindowAndIdsUseTheWhitelist) {
  auto pinned = row("p", "doc", 80);
  pinned.pinned_at = 5;
  pinned.preview_type = "image";
  pinned.source_app_id = "app";
  put_row(pinned);

  HistoryQueryFilter f;
  f.kinds = {"doc"};
  EXPECT_EQ(window(HistoryWindow::newest(), 10, f), (Ids{"p"}));
  f = {};
  f.pin = HistoryPinFilter::UnpinnedOnly;
  EXPECT_EQ(window(HistoryWindow::newest(), 10, f), (Ids{"b", "a", "c"}));
  f.ids = Ids{"c", "p", "x", "c"};
  EXPECT_EQ(window(HistoryWindow::newest(), 10, f), (Ids{"c"}));
  f = {};
  f.time_range = std::pair<std::int64_t, std::int64_t>{90, 100};
  EXPECT_EQ(window(HistoryWindow::newest(), 10, f), (Ids{"c"}));

  // Empty kinds or preview types add no condition; an empty id list matches nothing, with no SQL.
  EXPECT_EQ(window(HistoryWindow::newest(), 10, HistoryQueryFilter{}).size(), 4u);
  f = {};
  f.ids = Ids{};
  SqlTrace::start();
  EXPECT_TRUE(window(HistoryWindow::newest(), 10, f).empty());
  EXPECT_TRUE(SqlTrace::stop().empty());

  // The window ignores the size range and the missing-application flag.
  f = {};
  f.byte_size_range = std::pair<std::int64_t, std::int64_t>{1000, 2000};
  f.source_app_missing = true;
  EXPECT_EQ(window(HistoryWindow::newest(), 10, f), (Ids{"b", "a", "c", "p"}));
  f.source_app_id = "app";
  EXPECT_EQ(window(HistoryWindow::newest(), 10, f), (Ids{"p"}));
}

// --- Filter rule and the filtered id query ---------------------------------------------------

class FilterTest : public TimelineTest {
 protected:
  FilterTest() {
    auto r1 = row("r1", "clip", 100, 0);
    r1.preview_type = "text";
    r1.source_app_id = "app1";
    r1.pinned_at = 0;
    auto r2 = row("r2", "doc", 150, 10);
    r2.preview_type = "image";
    r2.source_site_id = "site1";
    auto r3 = row("r3", "template", 200, 20);
    r3.source_device_id = "dev1";
    auto r4 = row("r4", "clip", 200, 30);
    r4.source_sender_id = "snd1";
    r4.source_app_id = "app2";
    auto r5 = row("r5", "clip", 250, 0);
    for (const auto& r : {r1, r2, r3, r4, r5}) put_row(r);
  }
  Ids ids(HistoryQueryFilter f, std::int64_t limit = 100) {
    return ok(db_->clips().query_ids_with_filter(std::move(f), limit));
  }
};

TEST_F(FilterTest, EachFieldAddsItsCondition) {
  using P = std::pair<std::int64_t, std::int64_t>;
  struct Case {
    std::string name;
    HistoryQueryFilter filter;
    Ids expected;
  };
  std::vector<Case> cases;
  cases.push_back({"default", {}, {"r1", "r2", "r3", "r4", "r5"}});
  cases.push_back({"kinds", {.kinds = {"doc", "template"}}, {"r2", "r3"}});
  cases.push_back({"preview types never match NULL", {.preview_types = {"text"}}, {"r1"}});
  cases.push_back({"pinned only counts a zero pin", {.pin = HistoryPinFilter::PinnedOnly}, {"r1"}});
  cases.push_back({"unpinned only excludes a zero pin",
                   {.pin = HistoryPinFilter::UnpinnedOnly},
                   {"r2", "r3", "r4", "r5"}});
  cases.push_back({"time range", {.time_range = P{100, 200}}, {"r1", "r2"}});
  cases.push_back({"size range [0,1)", {.byte_size_range = P{0, 1}}, {"r1", "r5"}});
  cases.push_back({"app", {.source_app_id = "app2"}, {"r4"}});
  cases.push_back({"app missing wins over app",
                   {.source_app_id = "app2", .source_app_missing = true},
                   {"r2", "r3", "r5"}});
  cases.push_back({"site", {.source_site_id = "site1"}, {"r2"}});
  cases.push_back({"device", {.source_device_id = "dev1"}, {"r3"}});
  cases.push_back({"sender", {.source_sender_id = "snd1"}, {"r4"}});
  cases.push_back({"ids with a repeat and an unknown", {.ids = Ids{"r4", "r4", "zz"}}, {"r4"}});
  cases.push_back({"ids and kinds", {.kinds = {"clip"}, .ids = Ids{"r2", "r5"}}, {"r5"}});
  cases.push_back({"values compare exactly", {.source_app_id = "APP2"}, {}});
  for (const auto& c : cases) EXPECT_EQ(ids(c.filter), c.expected) << c.name;
}

TEST_F(FilterTest, TheIdQueryIsOldestFirstAndLimited) {
  EXPECT_EQ(ids({}, 3), (Ids{"r1", "r2", "r3"}));  // r3 before r4: equal times, by id
  EXPECT_TRUE(ids({}, 0).empty());
  EXPECT_EQ(ids({}, -1).size(), 5u);
  SqlTrace::start();
  EXPECT_TRUE(ids({.ids = Ids{}}).empty());
  EXPECT_TRUE(SqlTrace::stop().empty());
}

TEST_F(FilterTest, FilteredReadsByIdsFollowTheGivenOrder) {
  auto rows = ok(db_->clips().query_history_index_by_ids_filtered({"r5", "r1", "zz", "r1", "r2"},
                                                                  {.kinds = {"clip"}}));
  EXPECT_EQ(ids_of(rows), (Ids{"r5", "r1"}));
  // The filter's own ids (present or even empty) do not matter here.
  auto with_ids = ok(db_->clips().query_history_index_by_ids_filtered(
      {"r5", "r1", "zz", "r1", "r2"}, {.kinds = {"clip"}, .ids = Ids{}}));
  EXPECT_EQ(ids_of(with_ids), (Ids{"r5", "r1"}));
  SqlTrace::start();
  EXPECT_TRUE(ok(db_->clips().query_history_index_by_ids_filtered({}, {})).empty());
  EXPECT_TRUE(SqlTrace::stop().empty());
}

TEST_F(FilterTest, DailyCountsIgnoreSizeRangeAndTheMissingApplicationFlag) {
  auto all = ok(db_->clips().daily_counts({}));
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, (std::vector<std::int64_t>{100, 150, 200, 200, 250}));
  EXPECT_TRUE(ok(db_->clips().daily_counts({.kinds = {"nothing"}})).empty());
  EXPECT_TRUE(ok(db_->clips().daily_counts({.ids = Ids{}})).empty());
  EXPECT_EQ(ok(db_->clips().daily_counts({.kinds = {"clip"}, .ids = Ids{"r1", "r2", "r5"}})).size(),
            2u);
  using P = std::pair<std::int64_t, std::int64_t>;
  auto plain = ok(db_->clips().daily_counts({.kinds = {"clip"}}));
  auto ignored = ok(db_->clips().daily_counts(
      {.kinds = {"clip"}, .byte_size_range = P{1, 2}, .source_app_missing = true}));
  std::sort(plain.begin(), plain.end());
  std::sort(ignored.begin(), ignored.end());
  EXPECT_EQ(plain, ignored);
}

// --- Plain timeline reads ------------------------------------------------------------------------

class ReadsTest : public TimelineTest {
 protected:
  ReadsTest() {
    for (int i = 1; i <= 5; ++i) add_clip(fmt::format("c{}", i), i * 100);
    put_row(row("d1", "doc", 1000));
    put_row(row("t1", "template", 1100));
  }
};

TEST_F(ReadsTest, BatchIdsAreClipsInTimeOrderBoundedByCountOrTime) {
  using B = BatchQueryBound;
  EXPECT_EQ(ok(db_->clips().batch_query_ids(B::count(3), false, HistoryPinFilter::Any)),
            (Ids{"c5", "c4", "c3"}));
  EXPECT_EQ(ok(db_->clips().batch_query_ids(B::count(2), true, HistoryPinFilter::Any)),
            (Ids{"c1", "c2"}));
  EXPECT_EQ(ok(db_->clips().batch_query_ids(B::updated_before(300), false, HistoryPinFilter::Any)),
            (Ids{"c2", "c1"}));
  ok(db_->clips().pin("c2"));
  EXPECT_EQ(ok(db_->clips().batch_query_ids(B::count(10), false, HistoryPinFilter::PinnedOnly)),
            (Ids{"c2"}));
  EXPECT_EQ(ok(db_->clips().batch_query_ids(B::count(10), true, HistoryPinFilter::UnpinnedOnly)),
            (Ids{"c1", "c3", "c4", "c5"}));
  EXPECT_EQ(ok(db_->clips().query_all_ids(false)), (Ids{"c5", "c4", "c3", "c2", "c1"}));
}

TEST_F(ReadsTest, ClipReadsSeeOnlyClipsWithATimelineRow) {
  sql("INSERT INTO clips (id, change_time, change_count, item_ids) VALUES ('orphan', 1, 1, '')");
  EXPECT_EQ(ok(db_->clips().query_by_id_with_timestamps("orphan")), std::nullopt);
  const auto c3 = ok(db_->clips().query_by_id_with_timestamps("c3"));
  ASSERT_TRUE(c3.has_value());
  EXPECT_EQ(c3->created_at, 300);
  EXPECT_EQ(c3->updated_at, 300);
  EXPECT_EQ(c3->record.item_ids, "e-c3");
  EXPECT_EQ(ids_of(ok(db_->clips().query_all_with_timestamps(true))),
            (Ids{"c1", "c2", "c3", "c4", "c5"}));
  EXPECT_EQ(ids_of(ok(db_->clips().query_with_options_with_timestamps(
                std::nullopt, 2, HistoryPinFilter::Any, false))),
            (Ids{"c5", "c4"}));
  EXPECT_EQ(ids_of(ok(db_->clips().query_with_options_with_timestamps(2, 2, HistoryPinFilter::Any,
                                                                      false))),
            (Ids{"c3", "c2"}));
  ok(db_->clips().pin("c1"));
  ok(db_->clips().pin("d1"));
  EXPECT_EQ(ok(db_->clips().count(HistoryPinFilter::Any)), 5);
  EXPECT_EQ(ok(db_->clips().count(HistoryPinFilter::PinnedOnly)), 1);
  EXPECT_EQ(ok(db_->clips().count(HistoryPinFilter::UnpinnedOnly)), 4);
  EXPECT_EQ(ids_of(ok(db_->clips().query_with_options_with_timestamps(
                std::nullopt, 9, HistoryPinFilter::PinnedOnly, true))),
            (Ids{"c1"}));
}

TEST_F(ReadsTest, LookupsByIdKindAndCount) {
  auto times = ok(db_->clips().query_updated_at_by_ids({"c1", "c1", "d1", "zz"}));
  EXPECT_EQ(times, (std::unordered_map<std::string, std::int64_t>{{"c1", 100}}));
  SqlTrace::start();
  EXPECT_TRUE(ok(db_->clips().query_updated_at_by_ids({})).empty());
  EXPECT_TRUE(SqlTrace::stop().empty());

  EXPECT_EQ(ok(db_->clips().count_history_index(std::nullopt)), 7);
  EXPECT_EQ(ok(db_->clips().count_history_index("template")), 1);
  EXPECT_EQ(sorted(ids_of(ok(db_->clips().query_history_index_by_ids({"t1", "c2", "t1"})))),
            (Ids{"c2", "t1"}));
  EXPECT_EQ(ids_of(ok(db_->clips().query_history_index_paged(1, 2, false, std::nullopt))),
            (Ids{"d1", "c5"}));
  EXPECT_EQ(ids_of(ok(db_->clips().query_history_index_paged(std::nullopt, 2, true, "clip"))),
            (Ids{"c1", "c2"}));

  EXPECT_EQ(ok(db_->clips().query_history_kind("d1")), HistoryIndexType::Doc);
  EXPECT_EQ(ok(db_->clips().query_history_kind("t1")), HistoryIndexType::Template);
  EXPECT_EQ(ok(db_->clips().query_history_kind("nope")), std::nullopt);
  put_row(row("odd", "Clip", 1));
  EXPECT_EQ(ok(db_->clips().query_history_kind("odd")), std::nullopt);
}

// --- Pins
// ------------------------------------------------------------------------------------------

TEST_F(ReadsTest, PinsAreStampedNowAndReadBack) {
  using namespace std::chrono_literals;
  ok(db_->clips().pin("missing"));
  EXPECT_EQ(ok(db_->clips().query_pinned_at("missing")), std::nullopt);
  EXPECT_EQ(ok(db_->clips().query_pinned_at("c1")), std::nullopt);

  ok(db_->clips().pin("c1"));
  clock_->advance(1s);
  ok(db_->clips().pin("c3"));
  clock_->advance(1s);
  ok(db_->clips().pin("d1"));
  clock_->advance(1s);
  ok(db_->clips().pin("c1"));  // re-pinned: newest
  EXPECT_EQ(ok(db_->clips().query_pinned_at("c1")), clock_->now_millis());
  EXPECT_EQ(sorted(ok(db_->clips().query_pinned_ids())), (Ids{"c1", "c3", "d1"}));
  EXPECT_EQ(ok(db_->clips().count_pinned_unified()), 3);
  EXPECT_EQ(ok(db_->clips().query_pinned_at_for_ids({"c1", "c1", "c2", "d1"})).size(), 2u);

  auto nth = [&](std::int64_t i, std::optional<bool> asc) {
    auto r = ok(db_->clips().query_pinned_by_index(i, asc));
    return r ? r->record.id : std::string("none");
  };
  EXPECT_EQ(nth(0, std::nullopt), "c1");
  EXPECT_EQ(nth(1, false), "c3");
  EXPECT_EQ(nth(2, std::nullopt), "none");  // the pinned doc is not a clip
  EXPECT_EQ(nth(0, true), "c3");

  ok(db_->clips().unpin("c1"));
  ok(db_->clips().unpin("c1"));
  EXPECT_EQ(ok(db_->clips().query_pinned_at("c1")), std::nullopt);
  EXPECT_EQ(ok(db_->clips().count_pinned_unified()), 2);
}

TEST_F(ReadsTest, PinReadsOfLongListsAreChunked) {
  std::vector<std::string> many;
  for (int i = 0; i < 1801; ++i) many.push_back(fmt::format("x{}", i));
  many.push_back("c1");
  ok(db_->clips().pin("c1"));
  SqlTrace::start();
  const auto pins = ok(db_->clips().query_pinned_at_for_ids(many));
  const auto statements = SqlTrace::stop();
  EXPECT_EQ(pins.size(), 1u);
  std::vector<std::size_t> bound;
  for (const auto& s : statements) {
    if (s.find("pinned_at") != std::string::npos) bound.push_back(testing::placeholder_count(s));
  }
  EXPECT_EQ(bound, (std::vector<std::size_t>{900, 900, 2}));
  SqlTrace::start();
  EXPECT_TRUE(ok(db_->clips().query_pinned_at_for_ids({})).empty());
  EXPECT_TRUE(SqlTrace::stop().empty());
}

}  // namespace
}  // namespace vantorel::kit::db
