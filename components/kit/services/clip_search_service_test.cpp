#include "components/kit/services/clip_search_service.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "components/base/log/capture_sink.h"
#include "components/kit/db/clip_db_test_support.h"
#include "components/kit/query/search_test_support.h"
#include "components/text/search_core/index_manager/index.h"

namespace vantorel::kit::services {
namespace {

namespace fs = std::filesystem;
using foundation::errors::ErrorKind;
using query::IndexReport;
using query::SearchService;
using namespace query::testing;  // NOLINT: the helpers of the search tests
using text::search_core::index_manager::kSchemaFileName;

std::string read_text(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_text(const fs::path& path, std::string_view text) { std::ofstream(path) << text; }

class ClipSearchServiceTest : public db::testing::ClipDatabaseTest {
 protected:
  fs::path data_root() const { return dir_.path() / "root"; }
  fs::path index_dir() const { return data_root() / kIndexDirName; }

  ClipSearchService create(bool owner) {
    auto service = ClipSearchService::create(runtime_, *db_, data_root(), owner);
    if (!service) throw std::runtime_error(service.error().to_string());
    return std::move(*service);
  }

  template <class T>
  T done(Task<T> task) {
    auto r = wait(std::move(task));
    EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().to_string());
    if constexpr (!std::is_void_v<T>) return r ? std::move(*r) : T{};
  }

  // The re-index marks, oldest first.
  std::string marks() {
    ok(db_->run_migration());
    return scalar<std::string>(
        "SELECT coalesce(group_concat(clip_id, ','), '') FROM "
        "(SELECT clip_id FROM search_reindex_dirty ORDER BY queued_at)");
  }

  // An index in index_dir() holding one clip, closed again; returns the clip's id.
  std::string index_with_one_clip() {
    auto service = SearchService::with_config(runtime_, index_dir(), {});
    EXPECT_TRUE(service) << service.error().to_string();
    const clip::Clip c = text_clip("before the damage");
    EXPECT_TRUE(wait(service->index(c, 1, std::nullopt, std::nullopt, std::nullopt)));
    return c.content.content_id();
  }
};

TEST_F(ClipSearchServiceTest, AnOwnerOpensTheIndexUnderTheDataRootAndWritesIt) {
  const ClipSearchService service = create(true);
  EXPECT_TRUE(service.owner_capable());
  EXPECT_TRUE(service.is_active());
  EXPECT_EQ(service.index_path(), index_dir());
  EXPECT_TRUE(fs::is_regular_file(index_dir() / kSchemaFileName));

  const clip::Clip c = text_clip("owner writes");
  done(service.index(c, 10, std::nullopt, std::nullopt, std::nullopt));
  done(service.index(c, 11, std::nullopt, std::nullopt, std::nullopt));
  auto lease = wait(service.active_lease());
  ASSERT_TRUE(lease.has_value());
  EXPECT_EQ(stored(lease->service(), c.content.content_id()).size(), 1u);
  EXPECT_EQ(ids_with_word(lease->service(), "owner"),
            std::vector<std::string>{c.content.content_id()});
  EXPECT_EQ(marks(), "");
}

TEST_F(ClipSearchServiceTest, LeasesAreCountedWhileHeldAndReleasedAfterEveryOperation) {
  const ClipSearchService service = create(true);
  EXPECT_EQ(service.in_flight_jobs(), 0u);
  {
    auto first = wait(service.active_lease());
    auto second = wait(service.active_lease());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(service.in_flight_jobs(), 2u);
    auto moved = std::move(*first);
    first.reset();
    EXPECT_EQ(service.in_flight_jobs(), 2u);
    EXPECT_NE(service.debug_string().find("in_flight_jobs: 2"), std::string::npos);
  }
  EXPECT_EQ(service.in_flight_jobs(), 0u);

  const auto bundle = doc_bundle(dir_.path(), "doc-1", "doc text");
  const auto unreadable = doc_bundle(dir_.path(), "doc-2", "doc text two");
  fs::remove(unreadable.path() / file::doc::kDocFile);
  done(service.index(text_clip("a"), 1, std::nullopt, std::nullopt, std::nullopt));
  EXPECT_EQ(done(service.index_doc_bundle(bundle, 1, std::string("f"), 2)),
            (IndexReport{.total = 1, .indexed = 1, .skipped = 0}));
  EXPECT_EQ(done(service.index_doc_bundle(unreadable, 1, std::string("f"), 2)),
            (IndexReport{.total = 1, .indexed = 0, .skipped = 1}));
  EXPECT_EQ(done(service.index_template({.id = "t"}, 1, std::nullopt, std::nullopt)),
            (IndexReport{.total = 1, .indexed = 1, .skipped = 0}));
  done(service.delete_id("t"));
  done(service.delete_all({"doc-1"}));
  done(service.clear_all());
  EXPECT_EQ(service.in_flight_jobs(), 0u);
}

TEST_F(ClipSearchServiceTest, AFailedWriteIsAQueryErrorReleasesItsLeaseAndMarksNothing) {
  const ClipSearchService service = create(true);
  // The index's directory disappears under the open writer: its commit cannot be written.
  fs::remove_all(index_dir());
  const auto r = wait(service.index(text_clip("lost"), 1, std::nullopt, std::nullopt, std::nullopt));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind(), ErrorKind::Query);
  EXPECT_TRUE(r.error().to_string().starts_with("Query: Search: ")) << r.error().to_string();
  EXPECT_EQ(service.in_flight_jobs(), 0u);
  EXPECT_EQ(marks(), "");
}

TEST_F(ClipSearchServiceTest, ADocBundleIsWrittenUnderItsDocIdWithFolderAndPin) {
  const ClipSearchService service = create(true);
  const auto bundle = doc_bundle(dir_.path(), "doc-7", "doc body");
  done(service.index_doc_bundle(bundle, 3, std::string("folder-7"), 70));
  auto lease = wait(service.active_lease());
  const auto docs = stored(lease->service(), "doc-7");
  ASSERT_EQ(docs.size(), 1u);
  const auto& extras = lease->service().fields().extras;
  EXPECT_EQ(docs[0].first_text(extras.at("folder_id")), "folder-7");
  EXPECT_EQ(docs[0].first_i64(extras.at("pinned_at")), 70);
}

TEST_F(ClipSearchServiceTest, WithoutTheOwnerRoleWritesBecomeReindexMarks) {
  const ClipSearchService service = create(false);
  EXPECT_FALSE(service.owner_capable());
  EXPECT_FALSE(service.is_active());
  EXPECT_FALSE(wait(service.active_lease()).has_value());
  EXPECT_FALSE(fs::exists(index_dir()));

  const clip::Clip c = text_clip("marked, not indexed");
  done(service.index(c, 1, std::nullopt, std::nullopt, std::nullopt));
  EXPECT_EQ(done(service.index_doc_bundle(doc_bundle(dir_.path(), "doc-9", "x"), 1, std::nullopt,
                                          std::nullopt)),
            IndexReport{});
  EXPECT_EQ(done(service.index_template({.id = "tpl"}, 1, std::nullopt, std::nullopt)),
            IndexReport{});
  done(service.delete_id("gone"));
  done(service.delete_all({"x1", "x2"}));
  done(service.delete_all({}));
  EXPECT_EQ(marks(), c.content.content_id() + ",doc-9,tpl,gone,x1,x2");

  const clip::Clip b = text_clip("batch item");
  EXPECT_EQ(done(service.reindex_batch({{b, 1}}, {}, {}, {})), IndexReport{});
  EXPECT_EQ(done(service.index_doc_bundles({{doc_bundle(dir_.path(), "doc-10", "y"), 1}}, {}, {})),
            IndexReport{});
  EXPECT_TRUE(marks().ends_with("," + b.content.content_id() + ",doc-10"));

  const auto cleared = wait(service.clear_all());
  ASSERT_FALSE(cleared.has_value());
  EXPECT_EQ(cleared.error().kind(), ErrorKind::IndexUnavailable);
  EXPECT_FALSE(fs::exists(index_dir()));
  EXPECT_EQ(service.in_flight_jobs(), 0u);
}

TEST_F(ClipSearchServiceTest, AFailedMarkIsADatabaseErrorAndStopsTheList) {
  const ClipSearchService service = create(false);
  ok(db_->run_migration());
  sql("CREATE TRIGGER refuse BEFORE INSERT ON search_reindex_dirty "
      "WHEN NEW.clip_id = 'bad' BEGIN SELECT RAISE(ABORT, 'refused'); END");
  const auto r = wait(service.delete_all({"a", "bad", "c"}));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind(), ErrorKind::Database);
  EXPECT_EQ(r.error().to_string(), "Database: Database: Query: refused");
  EXPECT_EQ(marks(), "a");
  EXPECT_EQ(wait(service.delete_id("bad")).error().kind(), ErrorKind::Database);
}

TEST_F(ClipSearchServiceTest, ADamagedOrForeignIndexIsDiscardedAndRebuiltOnce) {
  const struct {
    std::string name;
    std::function<void(const fs::path&)> damage;
  } cases[] = {
      {"engine revision file overwritten",
       [](const fs::path& d) { write_text(d / "iamglass", "garbage garbage garbage"); }},
      {"every engine file overwritten",
       [](const fs::path& d) {
         for (const auto& entry : fs::directory_iterator(d)) {
           if (entry.path().filename() != kSchemaFileName) write_text(entry.path(), "xxxxxxxx");
         }
       }},
      {"a table cut short",
       [](const fs::path& d) { write_text(d / "postlist.glass", "short"); }},
      {"engine files missing",
       [](const fs::path& d) {
         for (const auto& entry : fs::directory_iterator(d)) {
           if (entry.path().filename() != kSchemaFileName) fs::remove(entry.path());
         }
       }},
      {"schema file of another format",
       [](const fs::path& d) {
         std::string text = read_text(d / kSchemaFileName);
         text.replace(text.find("\"format\": 1"), 11, "\"format\": 2");
         write_text(d / kSchemaFileName, text);
       }},
      {"schema file that is not JSON",
       [](const fs::path& d) { write_text(d / kSchemaFileName, "{\"format\": 1, "); }},
      {"schema file without a built-in field",
       [](const fs::path& d) {
         std::string text = read_text(d / kSchemaFileName);
         const std::string field = "\"title_romaji\"";
         text.replace(text.find(field), field.size(), "\"title_romaji_old\"");
         write_text(d / kSchemaFileName, text);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(index_dir());
    const std::string old_id = index_with_one_clip();
    c.damage(index_dir());

    base::log::ScopedLogCapture logs(base::log::Level::Warn);
    const ClipSearchService service = create(true);
    EXPECT_TRUE(service.is_active());
    const auto discarded = logs.sink().find_event("index.discarded");
    ASSERT_TRUE(discarded.has_value());
    EXPECT_EQ(discarded->target, kServicesLogTarget);
    EXPECT_EQ(discarded->level, base::log::Level::Warn);
    EXPECT_EQ(discarded->message, "search index is rebuilt");
    EXPECT_EQ(*discarded->field("reason"), "corrupt_or_incompatible");
    EXPECT_EQ(*discarded->field("pid"), std::to_string(::getpid()));
    EXPECT_FALSE(discarded->field("error")->empty());
    EXPECT_FALSE(logs.sink().find_event("index.open_failed").has_value());

    auto lease = wait(service.active_lease());
    ASSERT_TRUE(lease.has_value());
    EXPECT_EQ(doc_count(lease->service()), 0u);
    EXPECT_TRUE(stored(lease->service(), old_id).empty());
  }
}

TEST_F(ClipSearchServiceTest, AnIndexHeldByAnotherWriterIsKeptAndReportedUnavailable) {
  const std::string id = index_with_one_clip();
  {
    auto holder = SearchService::with_config(runtime_, index_dir(), {});
    ASSERT_TRUE(holder.has_value());
    base::log::ScopedLogCapture logs(base::log::Level::Warn);
    auto refused = ClipSearchService::create(runtime_, *db_, data_root(), true);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind(), ErrorKind::Query);
    EXPECT_NE(refused.error().to_string().find("DatabaseLockError"), std::string::npos)
        << refused.error().to_string();

    const auto failed = logs.sink().find_event("index.open_failed");
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(failed->level, base::log::Level::Error);
    EXPECT_EQ(failed->target, kServicesLogTarget);
    EXPECT_EQ(failed->message, "search is unavailable, index kept on disk");
    EXPECT_EQ(*failed->field("recovery"), "preserve");
    EXPECT_EQ(*failed->field("code"), "internal");
    EXPECT_EQ(*failed->field("pid"), std::to_string(::getpid()));
    EXPECT_FALSE(logs.sink().find_event("index.discarded").has_value());
  }
  // The files were left alone: the earlier document is still there once the holder is gone.
  const ClipSearchService service = create(true);
  auto lease = wait(service.active_lease());
  EXPECT_EQ(stored(lease->service(), id).size(), 1u);
}

TEST_F(ClipSearchServiceTest, OnlyDamagedOrForeignStoredDataCountsAsCorrupt) {
  using query::Error;
  using text::search_core::error::SearchError;
  const struct {
    Error error;
    bool corrupt;
  } cases[] = {
      {Error::json("expected value"), true},
      {Error::engine("DatabaseCorruptError: Rev file magic incorrect"), true},
      {Error::engine("DatabaseVersionError: unsupported version"), true},
      {Error::engine("DatabaseNotFoundError: Couldn't detect type of database"), true},
      {Error::engine("DatabaseOpeningError: Couldn't open table"), true},
      {Error::engine("DatabaseOpeningError: Couldn't open table (Permission denied)"), false},
      {Error::engine("DatabaseError: EOF reading block 0"), true},
      {Error::engine("DatabaseError: Error reading block 3 (Input/output error)"), false},
      {Error::engine("damaged schema file: unknown format"), true},
      {Error::engine("DatabaseLockError: Unable to get write lock on x: already locked"), false},
      {Error::engine("InvalidArgumentError: bad"), false},
      {Error::search(SearchError::index_engine("DatabaseCorruptError: bad block")), true},
      {Error::search(SearchError::index_engine("DatabaseLockError: already locked")), false},
      {Error::search(SearchError::field_not_found("raw")), true},
      {Error::search(SearchError::io("Permission denied")), false},
      {Error::search(SearchError::invalid_query("x")), false},
      {Error::io("Permission denied"), false},
      {Error::no_data(), false},
      {Error::unsupported("x"), false},
      {Error::index_recovery_failed(Error::json("x"), "busy"), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_corrupt_or_incompatible(c.error), c.corrupt) << c.error.to_string();
  }
}

}  // namespace
}  // namespace vantorel::kit::services
