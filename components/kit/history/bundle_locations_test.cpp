#include "components/kit/history/bundle_locations.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace vantorel::kit::history {
namespace {

namespace fs = std::filesystem;

TEST(BundleLocations, EachKindLivesInItsDirectoryUnderItsExtension) {
  const fs::path root = "/data";
  const std::string uuid = "0b6f8a5e-7f0c-4d52-9d6f-2a4f3c1e9b10";
  EXPECT_EQ(doc_bundle_path(root, uuid).string(), "/data/docs/" + uuid + ".clipdocbundle");
  EXPECT_EQ(template_bundle_path(root, uuid).string(),
            "/data/templates/" + uuid + ".cliptplbundle");
  EXPECT_EQ(clip_bundle_path(root, "ab12").string(), "/data/clips/ab12.clipbundle");
  // The extension is set on the id's file name: a suffix after a dot is replaced.
  EXPECT_EQ(doc_bundle_path(root, "name.old").string(), "/data/docs/name.clipdocbundle");
  EXPECT_EQ(template_bundle_path(root, "a.b.c").string(), "/data/templates/a.b.cliptplbundle");
}

TEST(BundleLocations, ABundleExistsOnlyAsADirectoryAtItsPath) {
  vantorel::testing::TempDir dir;
  const fs::path root = dir.path();
  fs::create_directories(doc_bundle_path(root, "d1"));
  fs::create_directories(template_bundle_path(root, "t1"));
  dir.write("docs/file.clipdocbundle", "not a directory");
  dir.write("templates/file.cliptplbundle", "not a directory");
  fs::create_directory_symlink(doc_bundle_path(root, "d1"), doc_bundle_path(root, "link"));

  EXPECT_TRUE(doc_bundle_exists(root, "d1"));
  EXPECT_TRUE(doc_bundle_exists(root, "link"));
  EXPECT_TRUE(template_bundle_exists(root, "t1"));
  EXPECT_FALSE(doc_bundle_exists(root, "file"));
  EXPECT_FALSE(template_bundle_exists(root, "file"));
  EXPECT_FALSE(doc_bundle_exists(root, "missing"));
  EXPECT_FALSE(doc_bundle_exists(root, "t1"));  // a template is not a doc
  EXPECT_FALSE(doc_bundle_exists(root / "nowhere", "d1"));
}

TEST(BundleLocations, IdsThatCouldLeaveTheBundleDirectoryNeverExist) {
  vantorel::testing::TempDir dir;
  const fs::path root = dir.path();
  fs::create_directories(root / "outside.clipdocbundle");
  fs::create_directories(root / "docs" / ".clipdocbundle");
  const std::vector<std::string> ids = {"../outside", "", ".", "..", std::string("a\0b", 3)};
  for (const std::string& id : ids) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(is_plain_item_id(id));
    EXPECT_FALSE(doc_bundle_exists(root, id));
    EXPECT_FALSE(template_bundle_exists(root, id));
  }
  EXPECT_TRUE(is_plain_item_id("0b6f8a5e-7f0c-4d52-9d6f-2a4f3c1e9b10"));
}

}  // namespace
}  // namespace vantorel::kit::history
