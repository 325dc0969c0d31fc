#include "components/text/search_core/query/parse.h"

#include <gtest/gtest.h>

namespace vantorel::text::search_core::query {
namespace {

class ParseQueryTest : public ::testing::Test {
 protected:
  ParseQueryTest() {
    const schema::ClipboardSchema clip_schema;
    std::tie(schema_, fields_) = clip_schema.build_schema();
    clip_schema.register_tokenizers(analyzers_);
  }

  std::expected<Query, ParseError> parse(std::string_view text, bool both = false) const {
    std::vector<schema::Field> defaults = {fields_.raw};
    if (both) defaults.push_back(fields_.filename_raw);
    return parse_query(text, schema_, analyzers_, defaults);
  }
  Query term(std::string text) const { return Query(TermClause{fields_.raw, std::move(text)}); }

  schema::EngineSchema schema_;
  schema::ClipboardFields fields_;
  schema::AnalyzerRegistry analyzers_;
};

TEST_F(ParseQueryTest, BuildsTheClausesOfTheLanguage) {
  EXPECT_EQ(parse("word"), term("word"));
  EXPECT_EQ(parse("one two"),
            Query(BoolClause{{{Occur::Should, term("one")}, {Occur::Should, term("two")}}}));
  EXPECT_EQ(parse("+one -two NOT three"),
            Query(BoolClause{{{Occur::Must, term("one")},
                              {Occur::MustNot, term("two")},
                              {Occur::MustNot, term("three")}}}));
  EXPECT_EQ(parse("one AND two OR three"),
            Query(BoolClause{{{Occur::Must, term("one")},
                              {Occur::Must, term("two")},
                              {Occur::Should, term("three")}}}));
  EXPECT_EQ(parse("\"big red\""), Query(PhraseClause{fields_.raw, {"big", "red"}}));
  EXPECT_EQ(parse("*"), Query(MatchAllClause{}));
  EXPECT_EQ(parse("(word)"), term("word"));
  EXPECT_EQ(parse("created_at:42"), Query(TermClause{fields_.created_at, "42", false}));
  EXPECT_EQ(parse("word", true),
            Query(BooleanClause{{term("word"), Query(TermClause{fields_.filename_raw, "word"})}}));
  // Punctuation alone gives no token and so no clause.
  EXPECT_EQ(parse("word ..."), term("word"));
}

TEST_F(ParseQueryTest, RefusesMalformedText) {
  for (const char* text :
       {"(word", "word)", "\"open", "nosuch:word", "created_at:abc", "+", "word -", "AND word",
        "word AND", "OR", "NOT", "()", "raw:", "raw:(word)", "((((((((((((((((((((((((((((((((((x"
        "))))))))))))))))))))))))))))))))))"}) {
    const auto parsed = parse(text);
    EXPECT_FALSE(parsed.has_value()) << text;
    if (!parsed) {
      EXPECT_FALSE(parsed.error().message.empty()) << text;
    }
  }
}

}  // namespace
}  // namespace vantorel::text::search_core::query
