#include "components/kit/file/template/bundle.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "components/kit/file/stored_json.h"
#include "components/kit/file/template/template_json.h"
#include "tests/support/temp_dir.h"

namespace vantorel::kit::file::template_ {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;

Template greeting(std::string id = "abc") {
  Template t;
  t.id = std::move(id);
  t.name = "Greeting";
  t.snapshots = {TemplateSnapshot{.id = "s1", .content = "Hi {who}"}};
  t.snapshots[0].variables = {TemplateVariable{.name = "who"}};
  t.current_snapshot_id = "s1";
  t.revision = 2;
  return t;
}

TEST(TemplateBundleSave, WritesBothFilesIntoANewParentAndReadsThemBack) {
  TempDir dir;
  const Template t = greeting();
  auto saved = save_as_template_bundle(t, dir / "a" / "b");
  ASSERT_TRUE(saved) << saved.error().to_string();
  const fs::path root = dir / "a" / "b" / "abc.cliptplbundle";
  EXPECT_EQ(saved->path(), root);
  const std::string file = read_file(root / "template.cliptpl");
  EXPECT_EQ(file, stored_json::pretty(to_json_value(t)));
  EXPECT_EQ(file.back(), '}');
  EXPECT_EQ(file.substr(0, 16), "{\n  \"id\": \"abc\",");
  EXPECT_EQ(read_file(root / "summary.cliptplsummary").back(), '}');

  auto opened = ClipTemplateBundle::try_from(root);
  ASSERT_TRUE(opened) << opened.error().to_string();
  EXPECT_EQ(opened->summary(), saved->summary());
  auto loaded = opened->load_template();
  ASSERT_TRUE(loaded) << loaded.error().to_string();
  EXPECT_EQ(*loaded, t);
}

TEST(TemplateBundleSave, ASecondSaveReplacesBothFilesAndLeavesOtherEntries) {
  TempDir dir;
  ASSERT_TRUE(save_as_template_bundle(greeting(), dir.path()));
  dir.write("abc.cliptplbundle/notes.txt", "mine");
  Template changed = greeting();
  changed.name = "Changed";
  changed.revision = 3;
  auto saved = save_as_template_bundle(changed, dir.path());
  ASSERT_TRUE(saved);
  EXPECT_EQ(read_file(dir / "abc.cliptplbundle/notes.txt"), "mine");
  EXPECT_EQ(ClipTemplateBundle::try_from(saved->path())->summary().name, "Changed");
  EXPECT_EQ(saved->load_template()->revision, 3u);
  // An id with a suffix loses it to the bundle's extension.
  auto dotted = save_as_template_bundle(greeting("x.y"), dir.path());
  ASSERT_TRUE(dotted);
  EXPECT_EQ(dotted->path(), dir / "x.cliptplbundle");
}

TEST(TemplateBundleSave, AParentThatIsAFileCannotHoldABundle) {
  TempDir dir;
  dir.write("parent", "file");
  auto saved = save_as_template_bundle(greeting(), dir / "parent");
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().to_string().rfind("Template error: Failed to create directory: ", 0), 0u)
      << saved.error().to_string();
}

TEST(TemplateBundleSave, IdsThatWouldLeadOutOfTheParentAreRefused) {
  TempDir dir;
  for (const std::string id : {"", ".", "..", "../x", "/abs"}) {
    auto saved = save_as_template_bundle(greeting(id), dir / "p");
    ASSERT_FALSE(saved) << id;
    EXPECT_EQ(saved.error().to_string(), "Template error: Invalid template id: " + id);
  }
  EXPECT_FALSE(fs::exists(dir / "p"));
}

TEST(TemplateBundleOpen, NamesWhatIsMissingOrDamaged) {
  TempDir dir;
  const std::string summary =
      stored_json::pretty(to_json_value(ClipTemplateSummary::from_template(greeting())));
  dir.write("file", "x");
  dir.write("only_summary/summary.cliptplsummary", summary);
  dir.write("only_template/template.cliptpl", "{}");
  dir.write("blanks/template.cliptpl", "");
  dir.write("blanks/summary.cliptplsummary", summary + "\n \n");
  dir.write("text_after/template.cliptpl", "");
  dir.write("text_after/summary.cliptplsummary", summary + "}");
  dir.write("no_tags/template.cliptpl", "");
  dir.write("no_tags/summary.cliptplsummary",
            R"({"id":"t","variable_count":0,"content_length":0,"snapshot_count":0,)"
            R"("created_at":1,"updated_at":2,"revision":3})");
  struct Case {
    std::string name;
    std::string error;  // empty: opens
  };
  for (const Case& c : {
           Case{"file", "Template error: Not a directory"},
           Case{"missing", "Template error: Not a directory"},
           Case{"only_summary", "Template error: Missing template file"},
           Case{"only_template", "Template error: Missing summary file"},
           Case{"blanks", ""},
           Case{"text_after", "Template error: Failed to deserialize JSON: trailing characters"},
           Case{"no_tags",
                "Template error: Failed to deserialize JSON: missing field `tags` at line 1"},
       }) {
    auto opened = ClipTemplateBundle::try_from(dir / c.name);
    if (c.error.empty()) {
      EXPECT_TRUE(opened) << c.name << ": " << opened.error().to_string();
    } else {
      ASSERT_FALSE(opened) << c.name;
      EXPECT_EQ(opened.error().to_string().substr(0, c.error.size()), c.error) << c.name;
      EXPECT_EQ(opened.error().kind(), TemplateError::Kind::Other);
    }
  }
}

TEST(TemplateBundleOpen, ALinkToABundleOpensLikeTheBundle) {
  TempDir dir;
  auto saved = save_as_template_bundle(greeting(), dir.path());
  ASSERT_TRUE(saved);
  fs::create_directory_symlink(saved->path(), dir / "link");
  auto opened = ClipTemplateBundle::try_from(dir / "link");
  ASSERT_TRUE(opened) << opened.error().to_string();
  EXPECT_EQ(opened->summary(), saved->summary());
}

TEST(TemplateBundleLoad, ReturnsTheTemplateFileAsStoredWhateverTheSummarySays) {
  TempDir dir;
  auto saved = save_as_template_bundle(greeting(), dir.path());
  ASSERT_TRUE(saved);
  Template newer = greeting();
  newer.revision = 9;
  newer.local_device_id = "elsewhere";
  dir.write("abc.cliptplbundle/template.cliptpl", stored_json::pretty(to_json_value(newer)));
  auto loaded = ClipTemplateBundle::try_from(saved->path())->load_template();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(*loaded, newer);

  dir.write("abc.cliptplbundle/template.cliptpl", R"({"id":"t","created_at":1,"updated_at":1})");
  auto damaged = saved->load_template();
  ASSERT_FALSE(damaged);
  EXPECT_EQ(damaged.error().to_string(),
            "Template error: Failed to deserialize JSON: missing field `revision` at line 1 "
            "column 40");
  fs::remove(dir / "abc.cliptplbundle/template.cliptpl");
  EXPECT_EQ(saved->load_template().error().to_string(), "Template error: Missing template file");
}

}  // namespace
}  // namespace vantorel::kit::file::template_
