#include "components/kit/sync/local_file.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vantorel::kit::sync {
namespace {

TEST(LocalFileTest, NamesAndExtensionsFollowThePathRules) {
  struct Case {
    std::string path;
    std::optional<std::string> name;
    std::optional<std::string> ext;
  };
  const std::vector<Case> cases = {
      {"x.clippack", "x.clippack", "clippack"},
      {"/a/b/x.clippack", "x.clippack", "clippack"},
      {"a/b.clippack/", "b.clippack", "clippack"},
      {"a//b.clippack/./", "b.clippack", "clippack"},
      {"x.CLIPPACK", "x.CLIPPACK", "CLIPPACK"},
      {"x.clippack.tmp", "x.clippack.tmp", "tmp"},
      {".clippack", ".clippack", std::nullopt},
      {"x", "x", std::nullopt},
      {"", std::nullopt, std::nullopt},
      {"/", std::nullopt, std::nullopt},
      {"a/..", std::nullopt, std::nullopt},
      {".", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto name = path_file_name(c.path);
    EXPECT_EQ(name ? std::optional<std::string>(*name) : std::nullopt, c.name) << c.path;
    const auto ext = pack_extension(c.path);
    EXPECT_EQ(ext ? std::optional<std::string>(*ext) : std::nullopt, c.ext) << c.path;
  }
}

TEST(LocalFileTest, PackTestsNeedTheExactExtensionAContentAndNoDirectory) {
  struct Case {
    std::string path;
    std::uint64_t size;
    bool is_dir;
    bool doc;
    bool tpl;
  };
  const std::vector<Case> cases = {
      {"/tmp/dl/abc.clipddarire", 10, false, true, false},
      {"/tmp/dl/abc.clipddarire", 0, false, false, false},
      {"/tmp/dl/abc.clipddarire", 10, true, false, false},
      {"/tmp/dl/abc.CLIPDDARIRE", 10, false, false, false},
      {"/tmp/dl/abc.cliptplpack", 10, false, false, true},
      {"/tmp/dl/abc.cliptplpack", 0, false, false, false},
      {"/tmp/dl/abc.clippack", 10, false, false, false},
      {"/tmp/dl/.cliptplpack", 10, false, false, false},
  };
  for (const auto& c : cases) {
    const auto file = LocalFile::from_path(c.path, 1, c.size, c.is_dir);
    ASSERT_TRUE(file) << c.path;
    EXPECT_EQ(file->is_clipddarire(), c.doc) << c.path;
    EXPECT_EQ(file->is_cliptplpack(), c.tpl) << c.path;
  }
  const auto file = LocalFile::from_path("/tmp/dl/abc.clipddarire", 7, 10, false);
  ASSERT_TRUE(file);
  EXPECT_EQ(*file, (LocalFile{"abc", "/tmp/dl/abc.clipddarire", 7, 10, false}));
  EXPECT_EQ(LocalFile::from_path("/tmp/dl/a.b.clippack", 0, 1, false)->id, "a.b");
  EXPECT_EQ(LocalFile::from_path("/tmp/dl/\xff.clippack", 0, 1, false)->id, "\xEF\xBF\xBD");
  EXPECT_FALSE(LocalFile::from_path("/tmp/dl/..", 0, 1, false));
}

}  // namespace
}  // namespace vantorel::kit::sync
