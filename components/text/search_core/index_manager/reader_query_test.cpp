#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "components/text/search_core/index_manager/reader.h"
#include "components/text/search_core/index_manager/snippet_generator.h"
#include "components/text/search_core/index_manager/test_index.h"
#include "components/text/search_core/index_manager/writer.h"
#include "tests/support/temp_dir.h"

namespace vantorel::text::search_core::index_manager {
namespace {

using query::BoolClause;
using query::MatchAllClause;
using query::Occur;
using query::Query;
using query::RangeClause;
using query::TermClause;
using testing::TestItem;

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// Four items: a (created 10, pinned 0), b (20), c (30, pinned 5), d (40).
class ReaderQueryTest : public ::testing::Test {
 protected:
  ReaderQueryTest() : opened_(testing::create_index(dir_.path() / "index")) {
    auto w = writer::SearchWriter::with_buffer_size(opened_.index, opened_.fields, 15'000'000);
    EXPECT_TRUE(w.has_value());
    for (const TestItem& item : {TestItem{.id = "a", .body = "red apple", .created = 10,
                                          .pinned_at = 0},
                                 TestItem{.id = "b", .body = "red berry", .created = 20},
                                 TestItem{.id = "c", .body = "green apple", .created = 30,
                                          .pinned_at = 5},
                                 TestItem{.id = "d", .body = "blue sky", .created = 40}}) {
      EXPECT_TRUE(w->add_doc(testing::Indexed(item)).has_value());
    }
    EXPECT_TRUE(w->commit().has_value());
    auto r = reader::SearchReader::with_schema(opened_.index, opened_.fields,
                                               testing::service_schema());
    EXPECT_TRUE(r.has_value());
    reader_.emplace(std::move(*r));
  }

  Query word(std::string w) const { return Query(TermClause{fields().raw, std::move(w)}); }
  Query pinned(std::int64_t lower, std::int64_t upper) const {
    return Query(RangeClause{fields().extras.at("pinned_at"), lower, upper});
  }
  Query created(std::int64_t lower, std::int64_t upper) const {
    return Query(RangeClause{fields().created_at, lower, upper});
  }
  const schema::ClipboardFields& fields() const { return opened_.fields; }

  std::vector<std::string> ids(const std::vector<reader::Hit>& hits, reader::Searcher& s) const {
    std::vector<std::string> out;
    for (const auto& hit : hits) out.emplace_back(*s.doc(hit.doc)->first_text(fields().doc_id));
    return out;
  }
  // The sorted ids of every match, checked against the count.
  std::vector<std::string> matches(const Query& q) {
    auto s = reader_->searcher();
    auto docs = s.matching_docs(q);
    EXPECT_TRUE(docs.has_value());
    std::vector<std::string> out;
    for (const auto d : *docs) out.emplace_back(*s.doc(d)->first_text(fields().doc_id));
    std::sort(out.begin(), out.end());
    EXPECT_EQ(*s.count(q), out.size());
    return out;
  }

  vantorel::testing::TempDir dir_;
  testing::OpenedIndex opened_;
  std::optional<reader::SearchReader> reader_;
};

TEST_F(ReaderQueryTest, BooleanClausesCombineAsRequiredOptionalAndForbidden) {
  using V = std::vector<std::string>;
  struct Case {
    const char* name;
    Query query;
    V expected;
  };
  const std::vector<Case> cases = {
      {"match all", Query(MatchAllClause{}), {"a", "b", "c", "d"}},
      {"must and must", Query(BoolClause{{{Occur::Must, word("red")}, {Occur::Must, word("apple")}}}),
       {"a"}},
      {"should alone needs one",
       Query(BoolClause{{{Occur::Should, word("sky")}, {Occur::Should, word("berry")}}}),
       {"b", "d"}},
      {"should beside must only scores",
       Query(BoolClause{{{Occur::Must, word("apple")}, {Occur::Should, word("sky")}}}),
       {"a", "c"}},
      {"must not", Query(BoolClause{{{Occur::Must, word("red")}, {Occur::MustNot, word("apple")}}}),
       {"b"}},
      {"must not alone matches nothing", Query(BoolClause{{{Occur::MustNot, word("red")}}}), {}},
      {"empty bool matches nothing", Query(BoolClause{}), {}},
      {"all but the pinned",
       Query(BoolClause{{{Occur::Must, Query(MatchAllClause{})},
                         {Occur::MustNot, pinned(0, kMax)}}}),
       {"b", "d"}},
  };
  for (const auto& c : cases) EXPECT_EQ(matches(c.query), c.expected) << c.name;
}

TEST_F(ReaderQueryTest, RangesIncludeBothEndsAndNeedTheValue) {
  using V = std::vector<std::string>;
  EXPECT_EQ(matches(pinned(0, kMax)), (V{"a", "c"}));
  EXPECT_EQ(matches(pinned(1, 5)), (V{"c"}));
  EXPECT_EQ(matches(pinned(kMin, -1)), V{});
  EXPECT_EQ(matches(created(20, 30)), (V{"b", "c"}));
  EXPECT_EQ(matches(created(31, 30)), V{});
  EXPECT_EQ(matches(created(kMin, kMax)), (V{"a", "b", "c", "d"}));
}

TEST_F(ReaderQueryTest, PagesByValueInEitherDirectionWithoutScores) {
  auto s = reader_->searcher();
  const Query all(MatchAllClause{});
  auto desc = s.search_by_value(all, fields().created_at, true, 2, 1);
  ASSERT_TRUE(desc.has_value());
  EXPECT_EQ(ids(*desc, s), (std::vector<std::string>{"c", "b"}));
  auto asc = s.search_by_value(word("apple"), fields().created_at, false, 10);
  ASSERT_TRUE(asc.has_value());
  EXPECT_EQ(ids(*asc, s), (std::vector<std::string>{"a", "c"}));
  for (const auto& hit : *asc) EXPECT_EQ(hit.score, 0.0);
}

TEST_F(ReaderQueryTest, SnippetsLeaveForbiddenWordsUnmarked) {
  auto s = reader_->searcher();
  const Query q(BoolClause{{{Occur::Must, word("apple")}, {Occur::MustNot, word("red")}}});
  auto generator = SnippetGenerator::create(s, opened_.index, q, fields().raw);
  ASSERT_TRUE(generator.has_value());
  const auto snippet = generator->snippet("red apple");
  ASSERT_EQ(snippet.highlighted.size(), 1u);
  EXPECT_EQ(snippet.highlighted[0], (snippet::Range{4, 9}));
}

}  // namespace
}  // namespace vantorel::text::search_core::index_manager
