#include "components/text/search_core/query/build.h"

#include <gtest/gtest.h>

#include "components/text/search_core/index_manager/test_index.h"

namespace vantorel::text::search_core::query {
namespace {

const schema::ClipboardFields& fields() {
  static const auto f = testing::service_schema().build_schema().second;
  return f;
}

// A clause in a compact form: "raw:a", "raw:a^5", "ngrams:\"ab|bc\"^0.8", "~raw:helo".
std::string describe(const Query& q) {
  const auto& schema_fields = testing::service_schema().build_schema().first;
  const auto name = [&](schema::Field f) { return schema_fields.entry(f).name; };
  if (const auto* t = q.as<TermClause>()) {
    return name(t->field) + ":" + t->text + (t->frequencies ? "" : "#once");
  }
  if (const auto* p = q.as<PhraseClause>()) {
    std::string out = name(p->field) + ":\"";
    for (std::size_t i = 0; i < p->terms.size(); ++i) out += (i ? "|" : "") + p->terms[i];
    return out + "\"";
  }
  if (const auto* f = q.as<FuzzyClause>()) return "~" + name(f->field) + ":" + f->text;
  if (const auto* b = q.as<BoostClause>())
    return describe(*b->inner) + "^" + fmt::format("{}", b->boost);
  std::string out = "(";
  const auto& should = q.as<BooleanClause>()->should;
  for (std::size_t i = 0; i < should.size(); ++i) out += (i ? " " : "") + describe(should[i]);
  return out + ")";
}

TEST(ClassifyQuery, SortsTextIntoItsClass) {
  const struct {
    std::string_view text;
    QueryClass expected;
  } cases[] = {
      {"", QueryClass::Single},         {"   ", QueryClass::Single},
      {"a", QueryClass::Single},        {"中", QueryClass::Single},
      {"v", QueryClass::Single},        {"7", QueryClass::Numeric},
      {".", QueryClass::Numeric},       {"1.2.3", QueryClass::Numeric},
      {"v1.2", QueryClass::Numeric},    {"...", QueryClass::Numeric},
      {" 12 ", QueryClass::Numeric},    {"V1", QueryClass::Short},
      {"ab", QueryClass::Short},        {"你好吗", QueryClass::Short},
      {"a1b2", QueryClass::Long},       {"hello world", QueryClass::Long},
      {"nihao", QueryClass::AsciiWord}, {"Hello", QueryClass::AsciiWord},
      {"héllo", QueryClass::Long},      {"\u3000abcd\u3000", QueryClass::AsciiWord},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(classify_query(c.text), static_cast<std::uint8_t>(c.expected)) << c.text;
  }
}

TEST(BuildQuery, MakesTheClausesOfEachClass) {
  const struct {
    std::string_view text;
    std::string_view clauses;
  } cases[] = {
      {"", "()"},
      {"  ", "()"},
      {"a", "(raw:a alias_raw:a^2 filename_raw:a title_raw:a)"},
      {"中",
       "(raw:中 alias_raw:中^2 filename_raw:中 title_raw:中 unigrams:中#once "
       "title_unigrams:中#once)"},
      {"É",
       "(raw:É alias_raw:é^2 filename_raw:É title_raw:É unigrams:é#once "
       "title_unigrams:é#once)"},
      {"12", "(raw:12^3 content_keyword:12^5 alias_raw:12^5 filename_raw:12^3 title_raw:12^3)"},
      {"123",
       "(raw:123^3 content_keyword:123^5 alias_raw:123^5 filename_raw:123^3 "
       "title_raw:123^3 ngrams:\"12|23\"^0.8 alias_ngrams:\"12|23\"^2 "
       "filename_ngrams:\"12|23\" title_ngrams:\"12|23\")"},
      {"...", "(content_keyword:...^5)"},
      {"ab",
       "(raw:ab^5 alias_raw:ab^8 filename_raw:ab^3 title_raw:ab^3 ngrams:ab "
       "alias_ngrams:ab^2 filename_ngrams:ab title_ngrams:ab)"},
      {"ni hao",
       "(raw:ni^2 alias_raw:ni^8 filename_raw:ni^3 title_raw:ni^3 raw:hao^2 "
       "alias_raw:hao^8 filename_raw:hao^3 title_raw:hao^3 "
       "ngrams:\"ni|i | h|ha|ao\"^0.8 alias_ngrams:\"ni|i | h|ha|ao\"^2 "
       "filename_ngrams:\"ni|i | h|ha|ao\" title_ngrams:\"ni|i | h|ha|ao\")"},
      {"nihao",
       "(raw:nihao^2 alias_raw:nihao^8 filename_raw:nihao^3 title_raw:nihao^3 "
       "ngrams:\"ni|ih|ha|ao\"^0.8 alias_ngrams:\"ni|ih|ha|ao\"^2 "
       "filename_ngrams:\"ni|ih|ha|ao\" title_ngrams:\"ni|ih|ha|ao\" "
       "pinyin:\"ni|hao\"^5 title_pinyin:\"ni|hao\"^5 "
       "romaji:\"ni|ha|o\"^5 title_romaji:\"ni|ha|o\"^5)"},
      {"Hello",
       "(raw:Hello^2 alias_raw:hello^8 filename_raw:Hello^3 title_raw:Hello^3 "
       "ngrams:\"he|el|ll|lo\"^0.8 alias_ngrams:\"he|el|ll|lo\"^2 "
       "filename_ngrams:\"he|el|ll|lo\" title_ngrams:\"he|el|ll|lo\")"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(describe(build_query(c.text, fields())), c.clauses) << c.text;
  }
}

TEST(BuildQuery, TheFuzzyFormWeighsExactOverFuzzy) {
  const FuzzyOptions options{.transposition_cost_one = true, .prefix = false, .distance = 1};
  EXPECT_EQ(describe(build_query_with_fuzzy("Helo", fields(), options)),
            "((raw:Helo^2 alias_raw:helo^8 filename_raw:Helo^3 title_raw:Helo^3 "
            "ngrams:\"he|el|lo\"^0.8 alias_ngrams:\"he|el|lo\"^2 filename_ngrams:\"he|el|lo\" "
            "title_ngrams:\"he|el|lo\" pinyin:\"he|lo\"^5 title_pinyin:\"he|lo\"^5)^2 "
            "(~raw:Helo ~alias_raw:helo^2 ~filename_raw:Helo)^0.5)");
  EXPECT_EQ(describe(build_fuzzy_query("   ", fields(), options)), "()");
  const auto fuzzy = build_fuzzy_query("ab", fields(), options);
  EXPECT_EQ(fuzzy.as<BooleanClause>()->should.front().as<FuzzyClause>()->options, options);
}

TEST(QueryHelpers, BigramsAndBoostRule) {
  EXPECT_EQ(query_bigrams_ordered("AbC"), (std::vector<std::string>{"ab", "bc"}));
  EXPECT_EQ(query_bigrams_ordered("a"), std::vector<std::string>{});
  EXPECT_EQ(query_bigrams_ordered("你好!"), (std::vector<std::string>{"你好", "好!"}));
  EXPECT_EQ(tokenize_simple("Hello, wörld_1!"), (std::vector<std::string>{"Hello", "wörld_1"}));

  std::vector<Query> clauses;
  add_term_query(clauses, fields().raw, "x", 1.0F + 1.0F / (1 << 24));
  add_term_query(clauses, fields().raw, "y", 0.0F);
  add_ngram_phrase_query(clauses, fields().ngrams, {"ab", "bc"}, 0.0F);
  add_ngram_phrase_query(clauses, fields().ngrams, {}, 2.0F);
  EXPECT_EQ(describe(Query(BooleanClause{clauses})), "(raw:x raw:y^0)");
}

}  // namespace
}  // namespace vantorel::text::search_core::query
