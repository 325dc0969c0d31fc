#include "components/text/search_core/field_def/field_def.h"

#include <gtest/gtest.h>

namespace vantorel::text::search_core::field_def {
namespace {

struct CanonicalCase {
  std::string name;
  FieldDef def;
  std::string form;
};

class CanonicalForm : public testing::TestWithParam<CanonicalCase> {};

TEST_P(CanonicalForm, IsTheTagThenEveryFlagInOrder) {
  std::string out = "prefix|";
  hash_canonical(GetParam().def, out);
  EXPECT_EQ(out, "prefix|" + GetParam().form);
}

INSTANTIATE_TEST_SUITE_P(
    Definitions, CanonicalForm,
    testing::Values(
        CanonicalCase{"SourceApp", Keyword{.stored = true, .indexed = true}, "Keyword|_|_|S|_|I|"},
        CanonicalCase{"FolderId", Keyword{.lowercase = true, .stored = true, .indexed = true},
                      "Keyword|L|_|S|_|I|"},
        CanonicalCase{"KeywordAllSet", Keyword{true, true, true, true, true},
                      "Keyword|L|M|S|F|I|"},
        CanonicalCase{"PinnedAt", I64{true, true, true, true}, "I64|S|F|I|T|"},
        CanonicalCase{"I64NoneSet", I64{}, "I64|_|_|_|_|"},
        CanonicalCase{"TextSimple", Text{SimpleTokenizer{}, true, true, false, false},
                      "Text|simple|_|_|S|P|"},
        CanonicalCase{"TextNgram", Text{NgramTokenizer{1, 30}, false, false, true, true},
                      "Text|ngram-1-30|L|M|_|_|"},
        CanonicalCase{"TextRaw", Text{RawTokenizer{}, true, false, false, false},
                      "Text|raw|_|_|S|_|"},
        CanonicalCase{"TextCustom", Text{CustomTokenizer{"my_words"}, false, true, false, true},
                      "Text|custom|my_words|L|_|_|P|"},
        CanonicalCase{"BoolFastOnly", Bool{.fast = true}, "Bool|_|F|_|"},
        CanonicalCase{"FacetStored", Facet{true}, "Facet|S|"},
        CanonicalCase{"FacetPlain", Facet{}, "Facet|_|"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace vantorel::text::search_core::field_def
