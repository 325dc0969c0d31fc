#include <gtest/gtest.h>

#include "components/kit/history/clip_history_manager.h"
#include "components/kit/history/search_test_fixture.h"

namespace vantorel::kit::history {
namespace {

using foundation::errors::ErrorKind;
using testing::HistorySearchTest;

constexpr std::string_view kUnavailable =
    "IndexUnavailable: search index not built on this process (non-owner role)";

query::QueryInput plain(std::string body) {
  return query::SearchQueryBuilder().with_body(std::move(body));
}

class SingleSearchTest : public HistorySearchTest {};

TEST_F(SingleSearchTest, SearchesPassThroughUnderTheLease) {
  auto history = make(true);
  const std::string older = add(history, "meeting notes monday", 1'000);
  const std::string newer = add(history, "meeting agenda tuesday", 2'000);
  add(history, "grocery list", 3'000);

  const auto found = ok(history->search_single_query(10, 0, plain("meeting"), {},
                                                     query::SearchOrder::CreatedDesc));
  EXPECT_EQ(found.total, 2u);
  ASSERT_EQ(found.hits.size(), 2u);
  EXPECT_EQ(found.hits[0].item.id, newer);
  EXPECT_EQ(found.hits[1].item.id, older);
  EXPECT_EQ(history->searcher().in_flight_jobs(), 0u);

  auto filter = ok(history->compile_facet_group_query(
      ffi::FacetGroup{ffi::MatchMode::All, {ffi::TimeRangeCond{0, 1'500, true}}}));
  for (const auto& [sort, first] : std::vector<std::pair<std::uint8_t, std::string>>{
           {1, newer}, {2, newer}, {0, newer}}) {
    const auto page = ok(history->search_single_query_bool(filter, {}, {}, 10, 0,
                                                            plain("meeting"), sort));
    EXPECT_EQ(page.total, 1u);
    ASSERT_EQ(page.hits.size(), 1u);
    EXPECT_EQ(page.hits[0].item.id, first);
    EXPECT_EQ(page.hits[0].score == 0.0F, sort != 0) << int(sort);
  }
  // A blank body with the id lists alone.
  const auto listed = ok(history->search_single_query_bool(
      text::search_core::query::Query(text::search_core::query::MatchAllClause{}),
      {older, newer}, {newer}, 10, 0, plain("  "), 1));
  ASSERT_EQ(listed.hits.size(), 1u);
  EXPECT_EQ(listed.hits[0].item.id, older);
  // An unbalanced typed expression is searched as plain text.
  const auto raw = ok(history->search_single_query_bool(
      text::search_core::query::Query(text::search_core::query::MatchAllClause{}), {}, {}, 0, 0,
      query::RawQuery{"(meeting"}, 0));
  EXPECT_EQ(raw.total, 2u);
  EXPECT_TRUE(raw.hits.empty());

  EXPECT_EQ(ok(history->filter_ids_by_facets({older, newer, "absent"},
                                             query::FacetParams{.created_range = {{0, 1'500}}})),
            (std::set<std::string>{older}));
  EXPECT_EQ(history->searcher().in_flight_jobs(), 0u);
}

TEST_F(SingleSearchTest, AProcessWithoutTheIndexAnswersIndexUnavailable) {
  auto owner = make(true);
  const std::string id = add(owner, "owned text", 1'000);
  auto other = make(false);
  const auto none = text::search_core::query::Query(text::search_core::query::MatchAllClause{});

  const auto single = wait(other->search_single_query(10, 0, plain("owned"), {},
                                                     query::SearchOrder::Relevance));
  const auto boolean = wait(other->search_single_query_bool(none, {}, {}, 10, 0, plain(""), 0));
  const auto filtered = wait(other->filter_ids_by_facets({id}, {}));
  ASSERT_FALSE(single.has_value());
  ASSERT_FALSE(boolean.has_value());
  ASSERT_FALSE(filtered.has_value());
  for (const auto* kind : {&single.error(), &boolean.error(), &filtered.error()}) {
    EXPECT_EQ(kind->kind(), ErrorKind::IndexUnavailable);
    EXPECT_EQ(kind->to_string(), kUnavailable);
  }

  const auto compiled = wait(other->compile_facet_group_query(ffi::FacetGroup{}));
  ASSERT_FALSE(compiled.has_value());
  EXPECT_EQ(compiled.error().kind(), ErrorKind::Unknown);
  EXPECT_EQ(compiled.error().text(), kUnavailable);
}

TEST_F(SingleSearchTest, ACompileFailureIsUnknownWithTheSearchErrorsText) {
  auto history = make(true);
  const auto compiled = wait(history->compile_facet_group_query(
      ffi::FacetGroup{ffi::MatchMode::Any, {ffi::PinnedCond{true}}}));
  ASSERT_FALSE(compiled.has_value());
  EXPECT_EQ(compiled.error().kind(), ErrorKind::Unknown);
  EXPECT_EQ(compiled.error().text(),
            "Unknown: Unsupported: match=Any does not support negated conditions; use match=All "
            "or remove negate");
  EXPECT_EQ(history->searcher().in_flight_jobs(), 0u);
}

}  // namespace
}  // namespace vantorel::kit::history
