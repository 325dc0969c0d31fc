#include "components/kit/file/staging.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace vantorel::kit::file {
namespace {

namespace fs = std::filesystem;
using testing::read_file;

// Names in `dir` other than `keep`: staging or backup leftovers.
std::vector<std::string> leftovers(const fs::path& dir, const std::string& keep) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().filename() != keep) out.push_back(e.path().filename().string());
  }
  return out;
}

TEST(StagingDir, PublishesToANewPlaceAndLeavesNothingBehind) {
  testing::TempDir dir;
  const fs::path dest = dir / "parent" / "x.clipbundle";
  auto staging = StagingDir::create_beside(dest);
  ASSERT_TRUE(staging);
  EXPECT_EQ(staging->path().filename(), "x.clipbundle");
  EXPECT_TRUE(staging->path().parent_path().filename().string().starts_with(".vn-staging-"));
  std::ofstream(staging->path() / "info.clipsummary") << "new";
  ASSERT_TRUE(std::move(*staging).publish(dest));
  EXPECT_EQ(read_file(dest / "info.clipsummary"), "new");
  EXPECT_TRUE(leftovers(dir / "parent", "x.clipbundle").empty());
}

TEST(StagingDir, ReplacesAnExistingBundleWhole) {
  testing::TempDir dir;
  const fs::path dest = dir / "x.clipbundle";
  dir.write("x.clipbundle/old-only", "old");
  auto staging = StagingDir::create_beside(dest);
  ASSERT_TRUE(staging);
  std::ofstream(staging->path() / "new-only") << "new";
  ASSERT_TRUE(std::move(*staging).publish(dest));
  EXPECT_FALSE(fs::exists(dest / "old-only"));
  EXPECT_EQ(read_file(dest / "new-only"), "new");
  EXPECT_TRUE(leftovers(dir.path(), "x.clipbundle").empty());
}

TEST(StagingDir, AFailedMoveKeepsTheOldDestinationAndReportsTheRenameError) {
  testing::TempDir dir;
  const fs::path dest = dir / "x.clipbundle";
  dir.write("x.clipbundle/old", "old");
  auto staging = StagingDir::create_beside(dest);
  ASSERT_TRUE(staging);
  fs::remove(staging->path());  // nothing to move: the rename into place fails
  auto published = std::move(*staging).publish(dest);
  ASSERT_FALSE(published);
  EXPECT_TRUE(
      std::holds_alternative<PublishError::DestinationPreserved>(published.error().value()));
  EXPECT_EQ(published.error().to_io_error().kind(), clip::IoErrorKind::kNotFound);
  EXPECT_EQ(read_file(dest / "old"), "old");
  EXPECT_TRUE(leftovers(dir.path(), "x.clipbundle").empty());
}

TEST(StagingDir, DiscardingRemovesItAndADestinationWithoutANameIsRefused) {
  testing::TempDir dir;
  {
    auto staging = StagingDir::create_beside(dir / "y");
    ASSERT_TRUE(staging);
    std::ofstream(staging->path() / "f") << "x";
  }
  EXPECT_TRUE(fs::is_empty(dir.path()));
  auto refused = StagingDir::create_beside(dir / "sub" / "..");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), clip::IoErrorKind::kOther);
  EXPECT_TRUE(refused.error().to_string().starts_with("destination has no file name: \""));
  EXPECT_TRUE(leftovers(dir / "sub", "").empty());
}

TEST(StagingDir, RollbackFailureTextHidesTheBackupPath) {
  const PublishError error(PublishError::RollbackFailed{"/secret/.vn-backup-abc/previous",
                                                        clip::IoError::from_errno(EXDEV),
                                                        clip::IoError::from_errno(EACCES)});
  EXPECT_EQ(error.to_string().find("secret"), std::string::npos);
  EXPECT_EQ(error.to_io_error().kind(), clip::IoErrorKind::kOther);
  EXPECT_TRUE(error.to_string().starts_with(
      "publication failed (Invalid cross-device link (os error 18))"));
}

}  // namespace
}  // namespace vantorel::kit::file
