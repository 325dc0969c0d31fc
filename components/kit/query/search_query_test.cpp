#include "components/kit/query/search_query.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "components/base/async/runtime.h"
#include "components/kit/query/highlight.h"
#include "components/kit/query/search_service.h"
#include "components/kit/query/search_test_support.h"
#include "components/text/search_core/index_manager/index.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

namespace vantorel::kit::query {
namespace {

namespace fs = std::filesystem;
using namespace testing;  // NOLINT: the helpers of this directory's tests
using ffi::FacetGroup;
using ffi::MatchMode;
using vantorel::testing::TempDir;

clip::Clip from_device(std::string_view text, std::string device) {
  clip::Clip clip = text_clip(text);
  clip.source.device = clip::ClipDevice{.id = std::move(device)};
  return clip;
}

clip::Clip file_clip(std::string_view path) {
  clip::ClipFileAsset asset;
  asset.reference.path = clip::OsPath::unix_path(std::string(path));
  clip::Clip clip;
  clip.content.items = {clip::ClipItem{
      {clip::ClipEntry{clip::ClipFile{clip::ClipDescriptor("public.png"), std::move(asset)}}}}};
  return clip;
}

QueryInput plain(std::string body, bool fuzzy = false) {
  return SearchQueryBuilder(fuzzy).with_body(std::move(body));
}

class SearchQueryTest : public ::testing::Test {
 protected:
  // Five clips and a template:
  //   alpha  "alpha report quarterly"  created 100, folder "f1", pinned at 0, device "dev-a"
  //   beta   "beta report"             created 200, folder "f2", device "dev-b"
  //   gamma  "gamma notes"             created 300, pinned at 50
  //   photo  file holiday.png          created 400
  //   hello  "Hello hello world"       created 500
  //   tpl    template "Invoice"        created 600, kind template
  void SetUp() override {
    auto opened = SearchService::with_config(runtime_, dir_.path() / "index_cache", {});
    ASSERT_TRUE(opened) << opened.error().to_string();
    service_.emplace(std::move(*opened));
    add(from_device("alpha report quarterly", "dev-a"), 100, 0, "f1", "alpha");
    add(from_device("beta report", "dev-b"), 200, std::nullopt, "f2", "beta");
    add(text_clip("gamma notes"), 300, 50, std::nullopt, "gamma");
    add(file_clip("/photos/holiday.png"), 400, std::nullopt, std::nullopt, "photo");
    add(text_clip("Hello hello world"), 500, std::nullopt, std::nullopt, "hello");
    file::template_::Template t;
    t.id = "tpl-1";
    t.name = "Invoice";
    ok(service_->index_template(t, 600, std::nullopt, std::nullopt));
    ids_["tpl"] = "tpl-1";
  }

  void add(const clip::Clip& clip, std::int64_t created, std::optional<std::int64_t> pinned,
           std::optional<std::string> folder, const std::string& name) {
    ok(service_->index(clip, created, pinned, std::nullopt, std::move(folder)));
    ids_[name] = clip.content.content_id();
  }

  template <class T>
  T ok(boost::asio::awaitable<std::expected<T, Error>> task) {
    auto r = vantorel::testing::wait_for(runtime_, std::move(task));
    EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().to_string());
    if constexpr (!std::is_void_v<T>) return r ? std::move(*r) : T{};
  }

  SearchResults search(QueryInput input, FacetParams facets = {},
                       SearchOrder order = SearchOrder::Relevance, std::uint64_t limit = 50,
                       std::uint64_t offset = 0) {
    return ok(service_->search_single_query(limit, offset, std::move(input), std::move(facets),
                                            order));
  }

  // The short names of the hits, in order.
  std::vector<std::string> names(const SearchResults& results) const {
    std::vector<std::string> out;
    for (const auto& hit : results.hits) {
      std::string name = "?";
      for (const auto& [n, id] : ids_) {
        if (id == hit.item.id) name = n;
      }
      out.push_back(name);
    }
    return out;
  }
  std::vector<std::string> sorted_names(const SearchResults& results) const {
    auto out = names(results);
    std::sort(out.begin(), out.end());
    return out;
  }

  std::vector<std::string> filtered(const FacetGroup& group) {
    auto compiled = service_->compile_facet_group_query(group);
    EXPECT_TRUE(compiled) << compiled.error().to_string();
    auto results = ok(service_->search_with_filter(*compiled, {}, {}, 50, 0, plain(""),
                                                   SearchOrder::Relevance));
    return sorted_names(results);
  }

  base::Runtime runtime_{{.worker_threads = 1, .blocking_threads = 2, .name = "query-test"}};
  TempDir dir_;
  std::optional<SearchService> service_;
  std::map<std::string, std::string> ids_;
};

TEST_F(SearchQueryTest, ABlankBodyMatchesEveryDocument) {
  for (const QueryInput& input : {plain(""), plain("   "), QueryInput(SearchQueryBuilder())}) {
    const auto results = search(input);
    EXPECT_EQ(results.total, 6u);
    EXPECT_EQ(results.hits.size(), 6u);
  }
}

TEST_F(SearchQueryTest, LimitZeroAndAnOffsetAtTheTotalGiveTheTotalAlone) {
  const auto counted = search(plain("report"), {}, SearchOrder::Relevance, 0);
  EXPECT_EQ(counted.total, 2u);
  EXPECT_TRUE(counted.hits.empty());
  const auto past = search(plain("report"), {}, SearchOrder::Relevance, 10, 2);
  EXPECT_EQ(past.total, 2u);
  EXPECT_TRUE(past.hits.empty());
  const auto second = search(plain(""), {}, SearchOrder::CreatedAsc, 2, 1);
  EXPECT_EQ(names(second), (std::vector<std::string>{"beta", "gamma"}));
}

TEST_F(SearchQueryTest, DateOrdersSortByCreationAndScoreZero) {
  const auto desc = search(plain(""), {}, SearchOrder::CreatedDesc);
  EXPECT_EQ(names(desc),
            (std::vector<std::string>{"tpl", "hello", "photo", "gamma", "beta", "alpha"}));
  const auto asc = search(plain("report"), {}, SearchOrder::CreatedAsc);
  EXPECT_EQ(names(asc), (std::vector<std::string>{"alpha", "beta"}));
  for (const auto& hit : desc.hits) EXPECT_EQ(hit.score, 0.0F);
  const auto relevance = search(plain("report"));
  for (const auto& hit : relevance.hits) EXPECT_GT(hit.score, 0.0F);
}

TEST_F(SearchQueryTest, FacetsNarrowTheSearch) {
  struct Case {
    const char* name;
    FacetParams facets;
    std::vector<std::string> expected;
  };
  FacetParams pinned;
  pinned.pinned = PinFilter::Pinned;
  FacetParams unpinned;
  unpinned.pinned = PinFilter::Unpinned;
  FacetParams folder;
  folder.folder_id = "f1";
  FacetParams empty_folder;
  empty_folder.folder_id = "";
  FacetParams device;
  device.source_device = "dev-b";
  FacetParams empty_app;
  empty_app.source_app = "";
  FacetParams range;
  range.created_range = {{200, 400}};
  FacetParams empty_range;
  empty_range.created_range = {{300, 300}};
  FacetParams kinds;
  kinds.kinds = {"template", "nothing"};
  FacetParams types;
  types.preview_types = {"template"};
  FacetParams include;
  include.include_ids = {ids_["alpha"], ids_["gamma"]};
  FacetParams exclude;
  exclude.exclude_ids = {ids_["alpha"], ids_["photo"], ids_["tpl"]};
  const std::vector<Case> cases = {
      {"pinned", pinned, {"alpha", "gamma"}},
      {"unpinned", unpinned, {"beta", "hello", "photo", "tpl"}},
      {"folder", folder, {"alpha"}},
      {"empty folder filters nothing", empty_folder,
       {"alpha", "beta", "gamma", "hello", "photo", "tpl"}},
      {"device", device, {"beta"}},
      {"empty app matches nothing", empty_app, {}},
      {"range keeps from, drops to", range, {"beta", "gamma"}},
      {"empty range", empty_range, {}},
      {"kinds", kinds, {"tpl"}},
      {"preview types", types, {"tpl"}},
      {"include", include, {"alpha", "gamma"}},
      {"exclude", exclude, {"beta", "gamma", "hello"}},
  };
  for (const auto& c : cases) {
    const auto results = search(plain(""), c.facets.clone());
    EXPECT_EQ(sorted_names(results), c.expected) << c.name;
    EXPECT_EQ(results.total, c.expected.size()) << c.name;
  }
}

TEST_F(SearchQueryTest, RawQueriesUseTheQueryLanguageAndFallBackToPlainText) {
  struct Case {
    const char* raw;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"report", {"alpha", "beta"}},
      {"+report -beta", {"alpha"}},
      {"alpha OR gamma", {"alpha", "gamma"}},
      {"report AND quarterly", {"alpha"}},
      {"filename_raw:holiday", {"photo"}},
      {"\"beta report\"", {"beta"}},
      // Unbalanced: searched as plain text.
      {"(report", {"alpha", "beta"}},
      {"nosuchfield:report", {"alpha", "beta"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sorted_names(search(RawQuery{c.raw})), c.expected) << c.raw;
  }
}

TEST_F(SearchQueryTest, SnippetsHighlightTheBodyOrTheFileName) {
  const auto body = search(plain("quarterly"));
  ASSERT_EQ(body.hits.size(), 1u);
  EXPECT_EQ(body.hits[0].item.snippet, "alpha report quarterly");
  EXPECT_EQ(body.hits[0].item.ranges, (std::vector<highlight::CharRange>{{13, 22}}));

  const auto file = search(plain("holiday"));
  ASSERT_EQ(file.hits.size(), 1u);
  EXPECT_EQ(file.hits[0].item.id, ids_["photo"]);
  EXPECT_NE(file.hits[0].item.snippet.find("holiday"), std::string::npos);
  EXPECT_FALSE(file.hits[0].item.ranges.empty());

  // Every document matches a blank body: the file clip shows its whole name, unhighlighted.
  FacetParams only_photo;
  only_photo.include_ids = {ids_["photo"]};
  const auto whole = search(plain(""), only_photo);
  ASSERT_EQ(whole.hits.size(), 1u);
  EXPECT_NE(whole.hits[0].item.snippet.find("holiday.png"), std::string::npos);
  EXPECT_TRUE(whole.hits[0].item.ranges.empty());
}

TEST_F(SearchQueryTest, FuzzyBodiesFindNearMisses) {
  EXPECT_EQ(sorted_names(search(plain("reprt", true))), (std::vector<std::string>{"alpha", "beta"}));
  // The start of a word within one edit is enough.
  EXPECT_EQ(sorted_names(search(plain("quartx", true))), std::vector<std::string>{"alpha"});
  EXPECT_EQ(search(plain("quartx", false)).total, 0u);
}

TEST_F(SearchQueryTest, FilterIdsKeepsTheCandidatesThatMatch) {
  FacetParams pinned;
  pinned.pinned = PinFilter::Pinned;
  const std::set<std::string> candidates = {ids_["alpha"], ids_["beta"], "unknown"};
  EXPECT_EQ(ok(service_->filter_ids_by_facets(candidates, FacetParams{})),
            (std::set<std::string>{ids_["alpha"], ids_["beta"]}));
  EXPECT_EQ(ok(service_->filter_ids_by_facets(candidates, pinned)),
            (std::set<std::string>{ids_["alpha"]}));
  FacetParams listed;
  listed.include_ids = {ids_["beta"], ids_["gamma"]};
  EXPECT_EQ(ok(service_->filter_ids_by_facets(candidates, listed)),
            (std::set<std::string>{ids_["beta"]}));
  EXPECT_TRUE(ok(service_->filter_ids_by_facets({}, FacetParams{})).empty());
}

TEST_F(SearchQueryTest, FacetGroupsCompileToFilters) {
  using ffi::ContentTypeCond;
  using ffi::KindCond;
  using ffi::PinnedCond;
  using ffi::SourceDeviceCond;
  using ffi::TimeRangeCond;
  struct Case {
    const char* name;
    FacetGroup group;
    std::vector<std::string> expected;
  };
  const std::vector<std::string> all = {"alpha", "beta", "gamma", "hello", "photo", "tpl"};
  const std::vector<Case> cases = {
      {"empty group", {MatchMode::All, {}}, all},
      {"one plain condition", {MatchMode::All, {PinnedCond{false}}}, {"alpha", "gamma"}},
      {"only negations", {MatchMode::All, {PinnedCond{true}}}, {"beta", "hello", "photo", "tpl"}},
      {"all of two",
       {MatchMode::All, {PinnedCond{false}, TimeRangeCond{0, 200, false}}},
       {"alpha"}},
      {"all with a negation",
       {MatchMode::All, {TimeRangeCond{0, 450, false}, SourceDeviceCond{"dev-a", true}}},
       {"beta", "gamma", "photo"}},
      {"any of two",
       {MatchMode::Any, {SourceDeviceCond{"dev-b", false}, KindCond{{"template"}, MatchMode::Any,
                                                                    false}}},
       {"beta", "tpl"}},
      {"values within all",
       {MatchMode::All, {KindCond{{"clip", "template"}, MatchMode::All, false}}},
       {}},
      {"values within any",
       {MatchMode::All, {ContentTypeCond{{"template", "nothing"}, MatchMode::Any, false}}},
       {"tpl"}},
      {"empty values match all", {MatchMode::All, {KindCond{{}, MatchMode::Any, false}}}, all},
  };
  for (const auto& c : cases) EXPECT_EQ(filtered(c.group), c.expected) << c.name;
}

TEST_F(SearchQueryTest, AnAnyGroupWithANegationIsRefused) {
  const FacetGroup group{MatchMode::Any,
                         {ffi::PinnedCond{false}, ffi::SourceAppCond{"app", true}}};
  const auto compiled = service_->compile_facet_group_query(group);
  ASSERT_FALSE(compiled);
  EXPECT_EQ(compiled.error().kind(), Error::Kind::Unsupported);
  EXPECT_EQ(compiled.error().text(),
            "match=Any does not support negated conditions; use match=All or remove negate");
}

TEST_F(SearchQueryTest, SearchWithFilterAppliesTheIdLists) {
  const FacetGroup group{MatchMode::All, {ffi::PinnedCond{true}}};
  auto compiled = service_->compile_facet_group_query(group);
  ASSERT_TRUE(compiled);
  const auto results = ok(service_->search_with_filter(
      *compiled, {ids_["beta"], ids_["hello"], ids_["alpha"]}, {ids_["hello"]}, 10, 0,
      plain(""), SearchOrder::CreatedDesc));
  EXPECT_EQ(names(results), (std::vector<std::string>{"beta"}));
  EXPECT_EQ(results.total, 1u);
}

class MissingExtrasTest : public ::testing::Test {
 protected:
  base::Runtime runtime_{{.worker_threads = 1, .blocking_threads = 2, .name = "query-test"}};
  TempDir dir_;
};

TEST_F(MissingExtrasTest, FacetsOfAbsentFieldsAreLeftOut) {
  const fs::path dir = dir_.path() / "index_cache";
  const text::search_core::schema::ClipboardSchema bare;
  ASSERT_TRUE(text::search_core::index_manager::Index::create_in_dir(
      dir, bare.build_schema().first, bare.version()));
  auto service = SearchService::with_config(runtime_, dir, {});
  ASSERT_TRUE(service);
  ASSERT_TRUE(vantorel::testing::wait_for(
      runtime_, service->index(text_clip("lonely"), 10, 1, std::nullopt, std::string("f"))));
  FacetParams facets;
  facets.folder_id = "other";
  facets.pinned = PinFilter::Unpinned;
  facets.kinds = {"nothing"};
  auto results = vantorel::testing::wait_for(
      runtime_, service->search_single_query(10, 0, plain(""), facets, SearchOrder::Relevance));
  ASSERT_TRUE(results);
  EXPECT_EQ(results->total, 1u);
  const FacetGroup group{MatchMode::All, {ffi::KindCond{{"x"}, MatchMode::Any, false},
                                          ffi::SourceAppCond{"app", false}}};
  auto compiled = service->compile_facet_group_query(group);
  ASSERT_TRUE(compiled);
  EXPECT_TRUE(compiled->as<text::search_core::query::MatchAllClause>());
}

TEST(HighlightSubstringRanges, FindsEveryPlainOccurrence) {
  using R = std::vector<highlight::CharRange>;
  struct Case {
    const char* text;
    const char* query;
    R expected;
  };
  const std::vector<Case> cases = {
      {"Hello hello", "HELLO", {{0, 5}, {6, 11}}},
      {"aaaa", "aa", {{0, 2}, {2, 4}}},
      {"aaa", "aa", {{0, 2}}},
      {"ÄRGER", "ärger", {}},
      {"anything", "   ", {}},
      {"ab", "abc", {}},
      {"日本語の本", " 本 ", {{1, 2}, {4, 5}}},
      {" padded ", "padded", {{1, 7}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(highlight_substring_ranges(c.text, c.query), c.expected) << c.text << "/" << c.query;
  }
}

TEST(ClipSearchField, DebugNamesAreTheVariants) {
  using highlight::ClipSearchField;
  EXPECT_EQ(highlight::debug_name(ClipSearchField::Body), "Body");
  EXPECT_EQ(highlight::debug_name(ClipSearchField::Filename), "Filename");
  EXPECT_EQ(highlight::debug_name(ClipSearchField::Alias), "Alias");
}

TEST(SearchQueryBuilder, WithBodyReplacesTheBody) {
  const SearchQueryBuilder builder = SearchQueryBuilder(true).with_body("one").with_body("two");
  EXPECT_EQ(builder.body(), "two");
  EXPECT_TRUE(builder.fuzzy());
  EXPECT_FALSE(SearchQueryBuilder().body().has_value());
}

}  // namespace
}  // namespace vantorel::kit::query
