#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "components/base/log/capture_sink.h"
#include "components/kit/history/history_write_test_support.h"

namespace vantorel::kit::history {
namespace {

using namespace write_testing;  // NOLINT(google-build-using-namespace): the fixture's helpers
using sync::DocMergeResult;
using sync::TemplateMergeResult;

class RemoteMergeTest : public HistoryWriteTest {
 protected:
  fs::path staging() const { return dir_ / "staging"; }

  std::string doc_file_text(const std::string& id) {
    std::ifstream in(root() / "docs" / (id + ".clipdocbundle") / "doc.clipdoc");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(RemoteMergeTest, ADocWithoutLocalCopyIsStoredWhole) {
  base::log::ScopedLogCapture logs;
  auto history = make();
  const auto remote = doc_bundle(staging(), "doc-a", {"first", "second"}, {{"peer", 2}}, 500);
  const DocMergeResult result = ok(history->merge_remote_doc(remote));
  EXPECT_EQ(result.kind, DocMergeResult::Kind::UseRemote);
  EXPECT_EQ(result.doc.id, "doc-a");

  const auto local = file::doc::ClipDocBundle::try_from(history->doc_bundle_path("doc-a"));
  ASSERT_TRUE(local);
  auto loaded = local->load_doc();  // every snapshot bundle was copied in
  ASSERT_TRUE(loaded) << loaded.error().to_string();
  EXPECT_EQ(loaded->snapshots.size(), 2u);
  EXPECT_TRUE(fs::is_directory(remote.path()));  // the staged bundle is the caller's
  EXPECT_EQ(rows("docs"), 1);
  EXPECT_EQ(rows("history_index",
                 "id = 'doc-a' AND type = 'doc' AND sync_intent = 1 AND "
                 "preview_type = 'plain_text' AND byte_size > 0"),
            1);
  EXPECT_TRUE(indexed(history, "doc-a"));
  EXPECT_EQ(mark_of("doc-a"), 0);
  const auto completed = logs.sink().find_event("doc_merge.completed");
  ASSERT_TRUE(completed);
  EXPECT_EQ(*completed->field("result"), "use_remote");
  EXPECT_EQ(*completed->field("saved"), "true");
  EXPECT_EQ(completed->fields.front().key, "event");
}

TEST_F(RemoteMergeTest, TheVectorsDecideWhetherTheLocalDocIsReplacedOrMerged) {
  struct Case {
    sync::VersionVector local;
    sync::VersionVector remote;
    DocMergeResult::Kind kind;
    std::size_t snapshots;  // in the local doc afterwards
  };
  const std::vector<Case> cases = {
      {{{"device-1", 3}}, {{"device-1", 2}}, DocMergeResult::Kind::UseLocal, 1},
      {{{"device-1", 1}}, {{"device-1", 1}, {"peer", 1}}, DocMergeResult::Kind::UseRemote, 1},
      {{{"device-1", 2}}, {{"peer", 1}}, DocMergeResult::Kind::Merged, 2},
  };
  int n = 0;
  for (const auto& c : cases) {
    base::log::ScopedLogCapture logs;
    const std::string id = "doc-" + std::to_string(++n);
    auto history = make();
    ok(history->merge_remote_doc(doc_bundle(staging(), id, {"local " + id}, c.local, 100)));
    const std::string before = doc_file_text(id);
    const auto remote = doc_bundle(staging(), id, {"remote " + id}, c.remote, 200);
    const DocMergeResult result = ok(history->merge_remote_doc(remote));
    EXPECT_EQ(result.kind, c.kind) << id;
    auto local = file::doc::ClipDocBundle::try_from(history->doc_bundle_path(id))->load_doc();
    ASSERT_TRUE(local) << local.error().to_string();
    EXPECT_EQ(local->snapshots.size(), c.snapshots) << id;
    if (c.kind == DocMergeResult::Kind::UseLocal) {
      EXPECT_EQ(doc_file_text(id), before);
      EXPECT_EQ(*logs.sink().find_event("doc_merge.completed")->field("saved"), "false");
    }
    if (c.kind == DocMergeResult::Kind::Merged) {
      EXPECT_EQ(local->version_vector, (sync::VersionVector{{"device-1", 3}, {"peer", 1}}));
      EXPECT_EQ(local->local_device_id, "device-1");
    }
    EXPECT_EQ(rows("docs", "id = '" + id + "'"), 1);
    EXPECT_EQ(mark_of(id), 0);
  }
}

TEST_F(RemoteMergeTest, AFailedRowWriteKeepsTheBundleAndLeavesTheDocDirty) {
  auto history = make();
  ok(history->run_migrations());
  sql("CREATE TRIGGER refuse BEFORE INSERT ON docs BEGIN SELECT RAISE(ABORT, 'injected'); END");
  auto failed = wait(history->merge_remote_doc(doc_bundle(staging(), "doc-f", {"x"}, {}, 5)));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), ErrorKind::Database);
  EXPECT_TRUE(history->doc_bundle_exists("doc-f"));
  EXPECT_EQ(rows("history_index"), 0);
  EXPECT_GT(mark_of("doc-f"), 0);  // the reindex sweep finds it
  EXPECT_FALSE(indexed(history, "doc-f"));
}

TEST_F(RemoteMergeTest, FailuresBeforeTheBundleWriteLeaveTheRowsAlone) {
  struct Case {
    std::string name;
    ErrorKind kind;
  };
  const std::vector<Case> cases = {
      {"remote doc unreadable", ErrorKind::Doc},
      {"local doc unreadable", ErrorKind::Doc},
      {"docs is a file", ErrorKind::Io},
      {"remote template unreadable", ErrorKind::Template},
      {"templates is a file", ErrorKind::Io},
  };
  for (const auto& c : cases) {
    vantorel::testing::TempDir scratch;
    fs::remove_all(root());
    fs::remove(db_path());
    auto history = make();
    std::expected<void, Error> outcome;
    const auto doc_remote = doc_bundle(scratch / "in", "doc-x", {"x"}, {{"peer", 1}}, 5);
    auto t = template_of("tpl-x", "x", {{"peer", 1}}, 5);
    const auto tpl_remote = template_bundle(scratch / "in", t);
    fs::create_directories(root());
    if (c.name == "remote doc unreadable") fs::remove(doc_remote.path() / "doc.clipdoc");
    if (c.name == "local doc unreadable") fs::create_directories(history->doc_bundle_path("doc-x"));
    if (c.name == "docs is a file") std::ofstream((root() / "docs").string()) << "x";
    if (c.name == "remote template unreadable") fs::remove(tpl_remote.path() / "template.cliptpl");
    if (c.name == "templates is a file") std::ofstream((root() / "templates").string()) << "x";
    if (c.name.find("template") != std::string::npos) {
      auto r = wait(history->merge_remote_template(tpl_remote));
      if (!r) outcome = std::unexpected(r.error());
    } else {
      auto r = wait(history->merge_remote_doc(doc_remote));
      if (!r) outcome = std::unexpected(r.error());
    }
    ASSERT_FALSE(outcome) << c.name;
    EXPECT_EQ(outcome.error().kind(), c.kind) << c.name << ": " << outcome.error().to_string();
    ok(history->run_migrations());
    EXPECT_EQ(rows("history_index"), 0) << c.name;
    // Reading fails before the mark; a failed write keeps it, as the bundle may be half new.
    EXPECT_EQ(rows("search_reindex_dirty"), c.kind == ErrorKind::Io ? 1 : 0) << c.name;
  }
}

TEST_F(RemoteMergeTest, WithoutTheIndexTheEntryIsLeftAsAMark) {
  auto history = make(false);
  ok(history->merge_remote_doc(doc_bundle(staging(), "doc-n", {"x"}, {}, 5)));
  EXPECT_EQ(rows("docs"), 1);
  EXPECT_GT(mark_of("doc-n"), 0);
}

TEST_F(RemoteMergeTest, PendingRestartRefusesBeforeReadingAnything) {
  auto history = make();
  restart_->store(true);
  const file::doc::ClipDocBundle missing(dir_ / "nowhere.clipdocbundle", {});
  auto doc = wait(history->merge_remote_doc(missing));
  ASSERT_FALSE(doc);
  EXPECT_EQ(doc.error().kind(), ErrorKind::RestartRequired);
  const file::template_::ClipTemplateBundle nothing(dir_ / "nowhere.cliptplbundle", {});
  auto tpl = wait(history->merge_remote_template(nothing));
  ASSERT_FALSE(tpl);
  EXPECT_EQ(tpl.error().kind(), ErrorKind::RestartRequired);
  EXPECT_FALSE(fs::exists(root() / "docs"));
}

TEST_F(RemoteMergeTest, TemplatesAreInsertedUpdatedOrLeftAlone) {
  auto history = make();
  using Kind = TemplateMergeResult::Kind;
  const auto first = template_of("tpl-1", "hello", {{"peer", 1}}, 100);
  const TemplateMergeResult inserted =
      ok(history->merge_remote_template(template_bundle(staging() / "a", first)));
  EXPECT_EQ(inserted.kind, Kind::UseRemote);
  EXPECT_EQ(rows("templates", "id = 'tpl-1'"), 1);
  EXPECT_EQ(rows("history_index", "id = 'tpl-1' AND type = 'template' AND sync_intent = 1"), 1);
  EXPECT_TRUE(indexed(history, "tpl-1"));
  EXPECT_EQ(mark_of("tpl-1"), 0);

  // The same again brings nothing new.
  const TemplateMergeResult same =
      ok(history->merge_remote_template(template_bundle(staging() / "b", first)));
  EXPECT_EQ(same.kind, Kind::Unchanged);
  EXPECT_FALSE(same.template_);

  auto second = template_of("tpl-1", "hello again", {{"peer", 2}}, 200);
  second.name = "renamed";
  const TemplateMergeResult updated =
      ok(history->merge_remote_template(template_bundle(staging() / "c", second)));
  EXPECT_EQ(updated.kind, Kind::UseRemote);
  EXPECT_EQ(rows("templates", "id = 'tpl-1' AND name = 'renamed'"), 1);
  auto stored =
      file::template_::ClipTemplateBundle::try_from(history->template_bundle_path("tpl-1"))
          ->load_template();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->content(), "hello again");

  const TemplateMergeResult older =
      ok(history->merge_remote_template(template_bundle(staging() / "d", first)));
  EXPECT_EQ(older.kind, Kind::UseLocal);
  EXPECT_EQ(older.template_->name, "renamed");
}

}  // namespace
}  // namespace vantorel::kit::history
