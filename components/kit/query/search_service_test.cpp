#include "components/kit/query/search_service.h"

#include <gtest/gtest.h>

#include <fstream>

#include "components/base/async/runtime.h"
#include "components/base/log/capture_sink.h"
#include "components/kit/preview/clip_preview.h"
#include "components/kit/query/search_test_support.h"
#include "components/text/search_core/index_manager/index.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

namespace vantorel::kit::query {
namespace {

namespace fs = std::filesystem;
using namespace testing;  // NOLINT: the helpers of this directory's tests
using vantorel::testing::TempDir;

class SearchServiceTest : public ::testing::Test {
 protected:
  fs::path index_dir() const { return dir_.path() / "data" / "index_cache"; }

  SearchService open() {
    auto service = SearchService::with_config(runtime_, index_dir(), {});
    if (!service) throw std::runtime_error(service.error().to_string());
    return std::move(*service);
  }

  template <class T>
  T wait(boost::asio::awaitable<T> task) {
    return vantorel::testing::wait_for(runtime_, std::move(task));
  }
  template <class T>
  T ok(boost::asio::awaitable<std::expected<T, Error>> task) {
    auto r = wait(std::move(task));
    EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().to_string());
    if constexpr (!std::is_void_v<T>) return r ? std::move(*r) : T{};
  }

  // The extra field `name` of the index.
  text::search_core::schema::Field extra(const SearchService& s, std::string_view name) {
    return s.fields().extras.find(name)->second;
  }

  base::Runtime runtime_{{.worker_threads = 1, .blocking_threads = 4, .name = "search-test"}};
  TempDir dir_;
};

TEST_F(SearchServiceTest, CreatesAMissingDirectoryAndOpensItAgainLater) {
  {
    const SearchService service = open();
    EXPECT_TRUE(fs::is_regular_file(index_dir() / text::search_core::index_manager::kSchemaFileName));
    EXPECT_EQ(doc_count(service), 0u);
    EXPECT_EQ(service.debug_string(), "SearchService { search-core }");
    ok(service.index(text_clip("kept across opens"), 1, std::nullopt, std::nullopt, std::nullopt));
  }
  const SearchService again = open();
  EXPECT_EQ(doc_count(again), 1u);
  EXPECT_EQ(again.fields().extras.size(), 8u);
}

TEST_F(SearchServiceTest, ADirectoryWithoutTheSchemaFileIsTakenAsNew) {
  fs::create_directories(index_dir());
  std::ofstream(index_dir() / "stray.txt") << "left over";
  const SearchService service = open();
  EXPECT_EQ(doc_count(service), 0u);
}

TEST_F(SearchServiceTest, ASecondServiceOnTheSameDirectoryIsRefusedWhileTheFirstLives) {
  const SearchService first = open();
  auto second = SearchService::with_config(runtime_, index_dir(), {});
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error().kind(), Error::Kind::Search);
  EXPECT_NE(second.error().to_string().find("DatabaseLockError"), std::string::npos)
      << second.error().to_string();
}

TEST_F(SearchServiceTest, AnUncreatableDirectoryIsAnIoError) {
  std::ofstream(dir_.path() / "data") << "a file where the directory should be";
  auto service = SearchService::with_config(runtime_, index_dir(), {});
  ASSERT_FALSE(service.has_value());
  EXPECT_EQ(service.error().kind(), Error::Kind::Io);
}

TEST_F(SearchServiceTest, AnIndexWithoutTheExtraFieldsOpensAndWritesWithoutThem) {
  {
    const text::search_core::schema::ClipboardSchema bare;
    auto created = text::search_core::index_manager::Index::create_in_dir(
        index_dir(), bare.build_schema().first, bare.version());
    ASSERT_TRUE(created.has_value());
  }
  const SearchService service = open();
  EXPECT_TRUE(service.fields().extras.empty());
  const clip::Clip clip = text_clip("no extras here");
  ok(service.index(clip, 1, 5, std::nullopt, std::string("folder")));
  const auto docs = stored(service, clip.content.content_id());
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(docs[0].first_bool(service.fields().is_favorite), true);
}

TEST_F(SearchServiceTest, AStoredSchemaWithoutABuiltInFieldIsRefusedAndLeftAlone) {
  { open(); }
  const fs::path schema_file = index_dir() / text::search_core::index_manager::kSchemaFileName;
  std::string text;
  {
    std::ifstream in(schema_file);
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  text.replace(text.find("\"is_favorite\""), 13, "\"is_favourite\"");
  std::ofstream(schema_file) << text;

  auto service = SearchService::with_config(runtime_, index_dir(), {});
  ASSERT_FALSE(service.has_value());
  EXPECT_EQ(service.error().to_string(),
            "Search: required field not found in schema: is_favorite");
  EXPECT_TRUE(fs::exists(schema_file));
}

TEST_F(SearchServiceTest, ConcurrentWritesAreSerialisedAndAllKept) {
  const SearchService service = open();
  std::vector<base::TaskHandle<std::expected<IndexReport, Error>>> tasks;
  for (int i = 0; i < 12; ++i) {
    tasks.push_back(base::spawn(runtime_, service.index(text_clip("clip number " + std::to_string(i)),
                                                        i, std::nullopt, std::nullopt,
                                                        std::nullopt)));
  }
  for (auto& task : tasks) {
    auto result = task.join();
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->has_value());
  }
  EXPECT_EQ(doc_count(service), 12u);
}

TEST_F(SearchServiceTest, AnIndexedClipIsFoundByIdAndTextWithItsValues) {
  const SearchService service = open();
  const clip::Clip clip = text_clip("hello vantorel search");
  const std::string id = clip.content.content_id();
  const IndexReport report =
      ok(service.index(clip, 1234, 777, std::string("greet"), std::string("Folder-X")));
  EXPECT_EQ(report, (IndexReport{.total = 1, .indexed = 1, .skipped = 0}));

  const auto docs = stored(service, id);
  ASSERT_EQ(docs.size(), 1u);
  const auto& f = service.fields();
  EXPECT_EQ(docs[0].first_text(f.raw), "hello vantorel search");
  EXPECT_EQ(docs[0].first_i64(f.created_at), 1234);
  EXPECT_EQ(docs[0].first_bool(f.is_favorite), true);
  EXPECT_EQ(docs[0].first_text(f.alias_raw), "greet");
  EXPECT_EQ(docs[0].first_text(extra(service, "kind")), "clip");
  EXPECT_EQ(docs[0].first_text(extra(service, "preview_type")), "plain_text");
  EXPECT_EQ(docs[0].first_text(extra(service, "folder_id")), "Folder-X");
  EXPECT_EQ(docs[0].first_i64(extra(service, "pinned_at")), 777);
  EXPECT_EQ(ids_with_word(service, "vantorel"), std::vector<std::string>{id});
}

TEST_F(SearchServiceTest, WritingAClipAgainReplacesItsDocumentAndClearsAnOmittedPin) {
  const SearchService service = open();
  const clip::Clip clip = text_clip("pinned once");
  const std::string id = clip.content.content_id();
  ok(service.index(clip, 1, 50, std::nullopt, std::nullopt));
  ok(service.index(clip, 2, std::nullopt, std::nullopt, std::nullopt));
  const auto docs = stored(service, id);
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(docs[0].first_bool(service.fields().is_favorite), false);
  EXPECT_EQ(docs[0].first_i64(extra(service, "pinned_at")), std::nullopt);
  EXPECT_EQ(docs[0].first_i64(service.fields().created_at), 2);
  EXPECT_EQ(doc_count(service), 1u);
}

TEST_F(SearchServiceTest, ABatchSkipsWhatGivesNoDocumentAndCommitsTheRest) {
  const SearchService service = open();
  const clip::Clip good = text_clip("batch member");
  const clip::Clip no_preview = opaque_clip("\x01\x02");
  const clip::Clip unreadable = nameless_image_clip();
  ASSERT_TRUE(preview::ClipPreviewItem::from_content(no_preview.content).empty());
  // Earlier documents under the ids of the two that will fail.
  for (const clip::Clip* c : {&no_preview, &unreadable}) {
    ok(service.index_template(file::template_::Template{.id = c->content.content_id(),
                                                         .name = "earlier"},
                              1, std::nullopt, std::nullopt));
  }
  base::log::ScopedLogCapture logs(base::log::Level::Debug);
  const IndexReport report = ok(service.index_all_with_pinned(
      {{good, 1}, {no_preview, 2}, {unreadable, 3}}, {}, {}, {}));
  EXPECT_EQ(report, (IndexReport{.total = 3, .indexed = 1, .skipped = 2}));
  EXPECT_EQ(stored(service, good.content.content_id()).size(), 1u);
  EXPECT_TRUE(stored(service, no_preview.content.content_id()).empty());
  EXPECT_EQ(stored(service, unreadable.content.content_id()).size(), 1u);

  const auto failed = logs.sink().find_event("item.index_failed");
  ASSERT_TRUE(failed.has_value());
  EXPECT_EQ(failed->target, kQueryLogTarget);
  EXPECT_EQ(failed->level, base::log::Level::Warn);
  EXPECT_EQ(failed->message, "earlier index entry kept");
  EXPECT_EQ(*failed->field("clip"), unreadable.content.content_id().substr(0, 8));
  EXPECT_EQ(*failed->field("error"), "NoFilename");
  const auto skipped = logs.sink().find_event("item.skipped");
  ASSERT_TRUE(skipped.has_value());
  EXPECT_EQ(*skipped->field("reason"), "no_preview");
  EXPECT_EQ(*skipped->field("kind"), "clip");
}

TEST_F(SearchServiceTest, AnEmptyBatchStillCommitsAndReportsNothing) {
  const SearchService service = open();
  EXPECT_EQ(ok(service.index_all_with_pinned({}, {}, {}, {})), IndexReport{});
}

TEST_F(SearchServiceTest, ABatchTakesAliasesFoldersAndPinsByContentId) {
  const SearchService service = open();
  const clip::Clip a = text_clip("first of two");
  const clip::Clip b = text_clip("second of two");
  const std::string id_a = a.content.content_id();
  const std::string id_b = b.content.content_id();
  ok(service.index_all_with_pinned({{a, 1}, {b, 2}}, {{id_a, "alias-a"}}, {{id_b, "folder-b"}},
                                   {{id_b, 9}}));
  const auto doc_a = stored(service, id_a).at(0);
  const auto doc_b = stored(service, id_b).at(0);
  EXPECT_EQ(doc_a.first_text(service.fields().alias_raw), "alias-a");
  EXPECT_EQ(doc_a.first_text(extra(service, "folder_id")), std::nullopt);
  EXPECT_EQ(doc_a.first_bool(service.fields().is_favorite), false);
  EXPECT_EQ(doc_b.first_text(service.fields().alias_raw), std::nullopt);
  EXPECT_EQ(doc_b.first_text(extra(service, "folder_id")), "folder-b");
  EXPECT_EQ(doc_b.first_i64(extra(service, "pinned_at")), 9);
}

TEST_F(SearchServiceTest, DocsAreIndexedUnderTheDocIdWithTheirTitle) {
  const SearchService service = open();
  const auto bundle = doc_bundle(dir_.path(), "doc-1", "meeting notes body", "  Notes  ");
  const IndexReport report =
      ok(service.index_all_docs({{bundle, 5}}, {{"doc-1", "folder-d"}}, {{"doc-1", 6}}));
  EXPECT_EQ(report, (IndexReport{.total = 1, .indexed = 1, .skipped = 0}));
  const auto docs = stored(service, "doc-1");
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(docs[0].first_text(service.fields().title_raw), "Notes");
  EXPECT_EQ(docs[0].first_text(service.fields().raw), "meeting notes body");
  EXPECT_EQ(docs[0].first_text(extra(service, "kind")), "doc");
  EXPECT_EQ(docs[0].first_text(extra(service, "folder_id")), "folder-d");
  EXPECT_EQ(docs[0].first_i64(extra(service, "pinned_at")), 6);
  EXPECT_TRUE(stored(service, text_clip("meeting notes body").content.content_id()).empty());
}

TEST_F(SearchServiceTest, ADocWhoseBundleCannotBeReadIsSkippedAndLogged) {
  const SearchService service = open();
  const auto bundle = doc_bundle(dir_.path(), "doc-2", "text");
  fs::remove(bundle.path() / file::doc::kDocFile);
  base::log::ScopedLogCapture logs(base::log::Level::Warn);
  EXPECT_EQ(ok(service.index_all_docs({{bundle, 1}}, {}, {})),
            (IndexReport{.total = 1, .indexed = 0, .skipped = 1}));
  const auto failed = logs.sink().find_event("item.index_failed");
  ASSERT_TRUE(failed.has_value());
  EXPECT_EQ(failed->message, "doc left out of the index");
  EXPECT_EQ(*failed->field("reason"), "doc_load");
  EXPECT_EQ(*failed->field("kind"), "doc");
}

TEST_F(SearchServiceTest, ATemplateWrittenTwiceLeavesOneDocument) {
  const SearchService service = open();
  const file::template_::Template t{.id = "tpl-1", .name = "Greeting", .description = "Hello"};
  ok(service.index_template(t, 1, std::string("f"), 3));
  ok(service.index_template(t, 2, std::nullopt, std::nullopt));
  const auto docs = stored(service, "tpl-1");
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(docs[0].first_text(service.fields().title_raw), "Greeting");
  EXPECT_EQ(docs[0].first_text(extra(service, "preview_type")), "template");
  EXPECT_EQ(docs[0].first_text(extra(service, "folder_id")), std::nullopt);
}

TEST_F(SearchServiceTest, DeletionsRemoveOneSomeOrEveryDocument) {
  const SearchService service = open();
  std::vector<std::string> ids;
  for (const char* text : {"one", "two", "three", "four"}) {
    const clip::Clip c = text_clip(text);
    ids.push_back(c.content.content_id());
    ok(service.index(c, 1, std::nullopt, std::nullopt, std::nullopt));
  }
  ok(service.delete_id(ids[0]));
  EXPECT_TRUE(stored(service, ids[0]).empty());
  EXPECT_EQ(doc_count(service), 3u);

  ok(service.delete_all({ids[1], ids[2], "never-indexed"}));
  EXPECT_EQ(doc_count(service), 1u);
  EXPECT_EQ(stored(service, ids[3]).size(), 1u);
  ok(service.delete_all({}));
  EXPECT_EQ(doc_count(service), 1u);

  ok(service.clear_all());
  EXPECT_EQ(doc_count(service), 0u);
  ok(service.index(text_clip("after clearing"), 1, std::nullopt, std::nullopt, std::nullopt));
  EXPECT_EQ(doc_count(service), 1u);
}

TEST_F(SearchServiceTest, TheVersionIsTheSchemaVersionWithThePreviewTypeSuffix) {
  const std::string& version = index_schema_version();
  EXPECT_EQ(&version, &index_schema_version());
  EXPECT_EQ(version, search_schema().version() + "+preview-type-1");
  // Indexes on disk were built under this text; a change here rebuilds every user's index.
  EXPECT_EQ(version, "v2-93ac06bd012aaa05+preview-type-1");
  // The extra fields take part: the bare clip schema has another version.
  EXPECT_NE(search_schema().version(), text::search_core::schema::ClipboardSchema{}.version());
}

}  // namespace
}  // namespace vantorel::kit::query
