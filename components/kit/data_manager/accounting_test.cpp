#include "components/kit/data_manager/accounting.h"

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "components/base/log/capture_sink.h"
#include "tests/support/temp_dir.h"

namespace vantorel::kit::data_manager {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& path, std::size_t bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path.string(), std::ios::binary) << std::string(bytes, 'x');
}

TEST(DirSizeTest, SumsFilesAndLinkLengthsWithoutFollowingLinks) {
  vantorel::testing::TempDir dir;
  const fs::path tree = dir / "tree";
  write(tree / "a", 10);
  write(tree / "sub" / "b", 32);
  write(dir / "outside" / "big", 5000);
  fs::create_directory_symlink(dir / "outside", tree / "link");  // counts its own length
  const std::uint64_t link_length = (dir / "outside").native().size();
  EXPECT_EQ(dir_size(tree), 42 + link_length);
  fs::create_directory_symlink(tree, dir / "tree-link");  // the start is followed
  EXPECT_EQ(dir_size(dir / "tree-link"), 42 + link_length);
}

TEST(DirSizeTest, WhatCannotBeListedCountsNothing) {
  base::log::ScopedLogCapture logs;
  vantorel::testing::TempDir dir;
  EXPECT_EQ(dir_size(dir / "missing"), 0u);
  EXPECT_TRUE(logs.records().empty());
  write(dir / "file", 7);
  EXPECT_EQ(dir_size(dir / "file"), 0u);
  const auto record = logs.sink().find_event("dir_size.read_failed");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->target, kAccountingLogTarget);
  EXPECT_EQ(record->message, "directory left out of the size");
}

}  // namespace
}  // namespace vantorel::kit::data_manager
