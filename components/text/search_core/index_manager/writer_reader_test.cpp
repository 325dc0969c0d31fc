#include <gtest/gtest.h>

#include "components/text/search_core/index_manager/reader.h"
#include "components/text/search_core/index_manager/snippet_generator.h"
#include "components/text/search_core/index_manager/test_index.h"
#include "components/text/search_core/index_manager/writer.h"
#include "components/text/search_core/query/build.h"
#include "tests/support/temp_dir.h"

namespace vantorel::text::search_core::index_manager {
namespace {

using reader::SearchReader;
using testing::TestItem;
using writer::SearchWriter;

constexpr std::size_t kBudget = 15'000'000;

class IndexFixture : public ::testing::Test {
 protected:
  IndexFixture() : opened_(testing::create_index(dir_.path() / "index")) {}

  SearchWriter writer() {
    auto w = SearchWriter::with_buffer_size(opened_.index, opened_.fields, kBudget);
    if (!w) throw std::runtime_error(w.error().to_string());
    return std::move(*w);
  }
  SearchReader reader() {
    auto r = SearchReader::with_schema(opened_.index, opened_.fields, testing::service_schema());
    if (!r) throw std::runtime_error(r.error().to_string());
    return std::move(*r);
  }
  const schema::ClipboardFields& fields() const { return opened_.fields; }

  // The stored document of the one hit of `id`.
  Document stored(std::string_view id) {
    auto searcher = reader().searcher();
    auto hits = searcher.search(query::TermClause{fields().doc_id, std::string(id)}, 10);
    EXPECT_TRUE(hits.has_value());
    EXPECT_EQ(hits->size(), 1u) << id;
    return hits->empty() ? Document{} : *searcher.doc(hits->front().doc);
  }
  std::uint64_t doc_freq(schema::Field field, std::string_view token) {
    return *reader().searcher().doc_freq(field, token);
  }
  std::vector<std::string> ids_of(std::string_view text) {
    auto searcher = reader().searcher();
    auto hits = searcher.search(query::build_query(text, fields()), 100);
    EXPECT_TRUE(hits.has_value()) << hits.error().to_string();
    std::vector<std::string> ids;
    for (const auto& hit : *hits) {
      ids.emplace_back(*searcher.doc(hit.doc)->first_text(fields().doc_id));
    }
    return ids;
  }
  void index(std::vector<TestItem> items) {
    auto w = writer();
    for (const auto& item : items) {
      w.delete_clip(item.id);
      ASSERT_TRUE(w.add_doc(testing::Indexed(item)).has_value());
    }
    ASSERT_TRUE(w.commit().has_value());
  }

  vantorel::testing::TempDir dir_;
  testing::OpenedIndex opened_;
};

TEST_F(IndexFixture, WritesEveryBuiltInFieldOfAnItem) {
  index({TestItem{.id = "c1",
                  .body = "你好 world",
                  .created = 1700000000000,
                  .pinned_at = 5,
                  .alias_text = "Greeting",
                  .file_name = "hello.txt",
                  .title_text = "さくら",
                  .keywords = {{"source_app", "Notes"}, {"kind", "clip"}}}});
  const Document doc = stored("c1");
  const auto& f = fields();
  EXPECT_EQ(doc.first_text(f.raw), "你好 world");
  EXPECT_EQ(doc.first_text(f.content_keyword), "你好 world");
  EXPECT_EQ(doc.first_text(f.pinyin), "ni hao  world");  // the space stays a word break
  EXPECT_EQ(doc.first_i64(f.created_at), 1700000000000);
  EXPECT_EQ(doc.first_bool(f.is_favorite), true);
  EXPECT_EQ(doc.first_text(f.alias_raw), "Greeting");
  EXPECT_EQ(doc.first_text(f.filename_raw), "hello.txt");
  EXPECT_EQ(doc.first_text(f.title_raw), "さくら");
  EXPECT_EQ(doc.first_text(f.title_romaji), "sa ku ra");
  EXPECT_EQ(doc.first_text(f.extras.at("source_app")), "Notes");
  EXPECT_EQ(doc.first_text(f.extras.at("kind")), "clip");
  EXPECT_EQ(doc.first_i64(f.extras.at("pinned_at")), 5);
  // Fields that are indexed but not stored are found through their terms.
  EXPECT_EQ(doc_freq(f.ngrams, "你好"), 1u);
  EXPECT_EQ(doc_freq(f.unigrams, "你"), 1u);
  EXPECT_EQ(doc_freq(f.unigrams, "w"), 0u);  // the unigram fields hold no ASCII
  EXPECT_EQ(doc_freq(f.alias_raw, "greeting"), 1u);
  EXPECT_EQ(doc_freq(f.title_ngrams, "さく"), 1u);
}

TEST_F(IndexFixture, AnItemWithoutAliasFileNameOrTitleGetsNoneOfTheirFields) {
  index({TestItem{.id = "plain", .body = "hello"}});
  const Document doc = stored("plain");
  const auto& f = fields();
  for (schema::Field field :
       {f.alias_raw, f.alias_ngrams, f.filename_raw, f.filename_ngrams, f.title_raw, f.title_ngrams,
        f.title_unigrams, f.title_pinyin, f.title_romaji, f.pinyin, f.romaji}) {
    for (const auto& [stored_field, value] : doc.values()) EXPECT_NE(stored_field, field);
  }
  EXPECT_EQ(doc.first_bool(f.is_favorite), false);
  EXPECT_EQ(doc_freq(f.alias_ngrams, "he"), 0u);
  EXPECT_EQ(doc_freq(f.ngrams, "he"), 1u);
}

TEST_F(IndexFixture, DeletingAndAddingAgainLeavesOneDocumentPerId) {
  index({TestItem{.id = "a", .body = "first"}, TestItem{.id = "b", .body = "other"}});
  index({TestItem{.id = "a", .body = "second"}});
  EXPECT_EQ(*reader().searcher().num_docs(), 2u);
  EXPECT_EQ(stored("a").first_text(fields().raw), "second");

  // An id that was never indexed: nothing changes.
  auto w = writer();
  w.delete_clip("never");
  ASSERT_TRUE(w.commit().has_value());
  EXPECT_EQ(*reader().searcher().num_docs(), 2u);
}

TEST_F(IndexFixture, DeletingRemovesOnlyDocumentsAddedBefore) {
  auto w = writer();
  ASSERT_TRUE(w.add_doc(testing::Indexed(TestItem{.id = "x", .body = "one"})).has_value());
  w.delete_clip("x");
  ASSERT_TRUE(w.add_doc(testing::Indexed(TestItem{.id = "x", .body = "two"})).has_value());
  ASSERT_TRUE(w.commit().has_value());
  EXPECT_EQ(stored("x").first_text(fields().raw), "two");
}

TEST_F(IndexFixture, DeletingAllRemovesCommittedAndPendingDocumentsAlike) {
  index({TestItem{.id = "a", .body = "one"}, TestItem{.id = "b", .body = "two"}});
  auto w = writer();
  ASSERT_TRUE(w.add_doc(testing::Indexed(TestItem{.id = "c", .body = "three"})).has_value());
  ASSERT_TRUE(w.delete_all_documents().has_value());
  EXPECT_EQ(*reader().searcher().num_docs(), 2u);  // nothing is visible before the commit
  ASSERT_TRUE(w.add_doc(testing::Indexed(TestItem{.id = "d", .body = "four"})).has_value());
  ASSERT_TRUE(w.commit().has_value());
  EXPECT_EQ(*reader().searcher().num_docs(), 1u);
  EXPECT_EQ(stored("d").first_text(fields().raw), "four");
}

TEST_F(IndexFixture, ASearcherKeepsItsSnapshotAndANewOneSeesTheCommit) {
  index({TestItem{.id = "a", .body = "apple"}});
  auto r = reader();
  auto before = r.searcher();
  index({TestItem{.id = "b", .body = "apple pie"}});
  const query::Query apple = query::TermClause{fields().raw, "apple"};
  EXPECT_EQ(before.search(apple, 10)->size(), 1u);
  EXPECT_EQ(r.searcher().search(apple, 10)->size(), 2u);
}

TEST_F(IndexFixture, NothingIsVisibleOrKeptWithoutCommit) {
  {
    auto w = writer();
    ASSERT_TRUE(
        w.add_doc(testing::Indexed(TestItem{.id = "lost", .body = "never committed"})).has_value());
    EXPECT_EQ(*reader().searcher().num_docs(), 0u);
  }
  EXPECT_EQ(*reader().searcher().num_docs(), 0u);
}

TEST_F(IndexFixture, ASecondWriterAndABadBudgetAreRefused) {
  auto first = writer();
  const auto second = SearchWriter::with_buffer_size(opened_.index, fields(), kBudget);
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error().kind(), SearchError::Kind::IndexEngine);
  EXPECT_TRUE(second.error().to_string().starts_with("xapian error: DatabaseLockError"))
      << second.error().to_string();
  for (std::size_t budget : {std::size_t{0}, kBudget - 1, std::size_t{5'000'000'000}}) {
    const auto refused = SearchWriter::with_buffer_size(opened_.index, fields(), budget);
    ASSERT_FALSE(refused.has_value()) << budget;
    EXPECT_EQ(refused.error().kind(), SearchError::Kind::IndexEngine);
  }
}

TEST_F(IndexFixture, AWriterNeedsTheAnalyzersRegistered) {
  auto bare = Index::open_in_dir(opened_.index.directory());
  ASSERT_TRUE(bare.has_value());
  const auto refused = SearchWriter::with_buffer_size(*bare, fields(), kBudget);
  ASSERT_FALSE(refused.has_value());
  EXPECT_NE(refused.error().to_string().find("clipboard_simple"), std::string::npos);
}

TEST_F(IndexFixture, ExtrasAreWrittenAfterReopeningAndUnknownNamesAreDropped) {
  auto reopened = Index::open_in_dir(opened_.index.directory());
  ASSERT_TRUE(reopened.has_value());
  testing::service_schema().register_tokenizers(reopened->tokenizers());
  auto f = helpers::resolve_fields_from_schema(reopened->schema(), testing::service_schema());
  ASSERT_TRUE(f.has_value());
  auto w = SearchWriter::with_buffer_size(*reopened, *f, kBudget);
  ASSERT_TRUE(w.has_value());
  ASSERT_TRUE(w->add_doc(testing::Indexed(TestItem{.id = "e",
                                                   .body = "text",
                                                   .pinned_at = 42,
                                                   .keywords = {{"source_app", "Mail"},
                                                                {"no_such_field", "dropped"},
                                                                {"folder_id", "Work"}}}))
                  .has_value());
  ASSERT_TRUE(w->commit().has_value());
  w = std::unexpected(SearchError::io("closed"));  // release the write lock

  const Document doc = stored("e");
  EXPECT_EQ(doc.first_text(f->extras.at("source_app")), "Mail");
  EXPECT_EQ(doc.first_i64(f->extras.at("pinned_at")), 42);
  EXPECT_EQ(doc.first_text(f->extras.at("folder_id")), "Work");
  EXPECT_EQ(doc_freq(f->extras.at("folder_id"), "work"), 1u);  // lower-cased keyword
  // doc_id, raw, content_keyword, created_at, is_favorite and the three known extras.
  EXPECT_EQ(doc.values().size(), 8u) << "the unknown name left nothing behind";
}

TEST_F(IndexFixture, FindsTextByWordsBigramsTransliterationsAndNumbers) {
  index({
      TestItem{.id = "en", .body = "Hello brave new world"},
      TestItem{.id = "zh", .body = "你好世界"},
      TestItem{.id = "ja", .body = "さくらが咲いた"},
      TestItem{.id = "num", .body = "12345"},
      TestItem{.id = "ver", .body = "release v1.2.3 notes"},
      TestItem{.id = "file", .body = "report", .file_name = "Quarterly.pdf"},
      TestItem{.id = "alias", .body = "x", .alias_text = "Signature"},
  });
  using V = std::vector<std::string>;
  EXPECT_EQ(ids_of("Hello"), V{"en"});
  EXPECT_EQ(ids_of("rave"), V{"en"});   // bigrams inside a word
  EXPECT_EQ(ids_of("nihao"), V{"zh"});  // pinyin
  EXPECT_EQ(ids_of("世界"), V{"zh"});
  EXPECT_EQ(ids_of("界"), V{"zh"});      // one non-ASCII character: unigrams
  EXPECT_EQ(ids_of("sakura"), V{"ja"});  // romaji
  EXPECT_EQ(ids_of("12345"), V{"num"});  // the whole text as typed
  EXPECT_EQ(ids_of("234"), V{"num"});
  EXPECT_EQ(ids_of("Quarterly"), V{"file"});
  EXPECT_EQ(ids_of("signature"), V{"alias"});
  EXPECT_TRUE(ids_of("").empty());
  EXPECT_TRUE(ids_of("zebra").empty());
}

TEST_F(IndexFixture, AnAliasOutranksTheSameWordInTheText) {
  index({TestItem{.id = "text", .body = "invoice"},
         TestItem{.id = "alias", .body = "unrelated", .alias_text = "invoice"}});
  EXPECT_EQ(ids_of("invoice"), (std::vector<std::string>{"alias", "text"}));
}

TEST_F(IndexFixture, FuzzyMatchingFindsATypoAndTheExactHitRanksFirst) {
  index({TestItem{.id = "hello", .body = "hello there"},
         TestItem{.id = "helo", .body = "helo typed"}, TestItem{.id = "far", .body = "help"}});
  const query::FuzzyOptions one{.transposition_cost_one = true, .prefix = false, .distance = 1};
  auto searcher = reader().searcher();
  auto hits = searcher.search(query::build_query_with_fuzzy("helo", fields(), one), 10);
  ASSERT_TRUE(hits.has_value()) << hits.error().to_string();
  std::vector<std::string> ids;
  for (const auto& hit : *hits)
    ids.emplace_back(*searcher.doc(hit.doc)->first_text(fields().doc_id));
  ASSERT_EQ(ids.size(), 3u);  // "help" is one substitution away too
  EXPECT_EQ(ids.front(), "helo");
  EXPECT_NE(std::find(ids.begin(), ids.end(), "hello"), ids.end());
}

TEST_F(IndexFixture, FuzzyTermsFollowCommitsOnALongLivedReader) {
  const query::FuzzyOptions one{.transposition_cost_one = true, .prefix = false, .distance = 1};
  const query::FuzzyOptions prefix{.transposition_cost_one = true, .prefix = true, .distance = 1};
  const std::string long_word = "incomprehensibilities" + std::string(60, 'x');  // past the buckets
  index({TestItem{.id = "a", .body = "colour"}});
  auto held = reader();
  using V = std::vector<std::string>;
  EXPECT_EQ(*held.searcher().fuzzy_terms(fields().raw, "color", one), V{"colour"});
  index({TestItem{.id = "b", .body = "colors " + long_word}});
  auto fresh = held.searcher();  // a searcher taken after the commit sees the new terms
  auto terms = *fresh.fuzzy_terms(fields().raw, "color", one);
  std::sort(terms.begin(), terms.end());
  EXPECT_EQ(terms, (V{"colors", "colour"}));
  EXPECT_EQ(*fresh.fuzzy_terms(fields().raw, "incomprehensibilitie", prefix), V{long_word});
  EXPECT_TRUE(fresh.fuzzy_terms(fields().raw, "incomprehensibilitie", one)->empty());
}

TEST_F(IndexFixture, AWordLongerThanXapianTakesIsStillFound) {
  const std::string word(400, 'q');
  index({TestItem{.id = "long", .body = word + " tail"}});
  EXPECT_EQ(ids_of(word), std::vector<std::string>{"long"});
  EXPECT_EQ(stored("long").first_text(fields().content_keyword), word + " tail");
}

TEST_F(IndexFixture, SnippetsHighlightTheQueryTermsOfAField) {
  const std::string text = "The quick brown fox jumps over the lazy dog. " + std::string(300, 'z') +
                           " Another fox appears far later, and another fox.";
  index({TestItem{.id = "s", .body = text}, TestItem{.id = "t", .body = "fox"}});
  auto searcher = reader().searcher();
  const auto q = query::build_query("fox", fields());
  auto generator = SnippetGenerator::create(searcher, opened_.index, q, fields().raw);
  ASSERT_TRUE(generator.has_value());
  const auto snippet = generator->snippet(text);
  EXPECT_LE(snippet.fragment.size(), SnippetGenerator::kDefaultMaxChars);
  ASSERT_EQ(snippet.highlighted.size(), 2u) << snippet.fragment;  // the fragment with two foxes
  for (const auto& [from, to] : snippet.highlighted) {
    EXPECT_EQ(snippet.fragment.substr(from, to - from), "fox");
  }
  // Nothing to highlight: the start of the text, cut on a character boundary.
  const auto none = generator->snippet(std::string(200, 'a') + "é");
  EXPECT_TRUE(none.highlighted.empty());
  EXPECT_EQ(none.fragment, std::string(150, 'a'));
}

}  // namespace
}  // namespace vantorel::text::search_core::index_manager
