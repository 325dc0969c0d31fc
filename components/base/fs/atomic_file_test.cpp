#include "components/base/fs/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <charconv>
#include <filesystem>

namespace vantorel::base {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ =
        fs::path(::testing::TempDir()) /
        ("atomic_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::size_t entries() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), {}));
  }

  fs::path dir_;
};

TEST_F(AtomicFileTest, CreatesAndReplacesLeavingNoTemporary) {
  auto path = dir_ / "settings.json";
  ASSERT_TRUE(write_file_atomic(path, as_bytes("{\"a\":1}")));
  ASSERT_TRUE(write_file_atomic(path, as_bytes("{\"a\":2}")));
  auto back = read_file(path);
  ASSERT_TRUE(back);
  EXPECT_EQ(as_chars(*back), "{\"a\":2}");
  EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicFileTest, ExplicitModeIsNotNarrowedByUmask) {
  auto path = dir_ / "secret";
  mode_t old = ::umask(077);
  auto written = write_file_atomic(path, as_bytes("x"), {.mode = 0640});
  ::umask(old);
  ASSERT_TRUE(written);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(AtomicFileTest, MissingDirectoryFailsCleanlyUnlessAskedToCreateIt) {
  auto path = dir_ / "a" / "b" / "file";
  auto failed = write_file_atomic(path, as_bytes("x"));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind, FileError::Kind::NotFound);
  EXPECT_TRUE(failed.error().to_string().starts_with("NotFound: create "))
      << failed.error().to_string();
  ASSERT_TRUE(write_file_atomic(path, as_bytes("x"), {.create_parents = true}));
  EXPECT_TRUE(fs::exists(path));
}

TEST_F(AtomicFileTest, FailedRenameKeepsTheOldFileAndRemovesTheTemporary) {
  // A directory in the way makes the final rename fail after the temporary was written.
  auto path = dir_ / "target";
  fs::create_directories(path / "child");
  auto failed = write_file_atomic(path, as_bytes("new"));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind, FileError::Kind::Io);
  EXPECT_TRUE(fs::is_directory(path / "child"));
  EXPECT_EQ(entries(), 1u);
}

std::optional<std::uint64_t> leading_version(ByteView bytes) {
  // Test format: "v<N>;" followed by the payload.
  auto text = as_chars(bytes);
  if (!text.starts_with('v')) return std::nullopt;
  std::uint64_t v = 0;
  auto [ptr, ec] = std::from_chars(text.data() + 1, text.data() + text.size(), v);
  if (ec != std::errc{} || ptr == text.data() + text.size() || *ptr != ';') return std::nullopt;
  return v;
}

TEST_F(AtomicFileTest, NeverOverwritesANewerFormat) {
  auto path = dir_ / "state";
  struct Case {
    const char* on_disk;  // nullptr: no file
    bool replaced;
  };
  const Case cases[] = {
      {nullptr, true}, {"v1;old", true}, {"v2;same", true}, {"v3;newer", false}, {"garbage", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.on_disk ? c.on_disk : "(none)");
    fs::remove(path);
    if (c.on_disk) {
      ASSERT_TRUE(write_file_atomic(path, as_bytes(c.on_disk)));
    }
    auto r = write_versioned_file_atomic(path, as_bytes("v2;ours"), 2, leading_version);
    EXPECT_EQ(r.has_value(), c.replaced);
    if (!r) {
      EXPECT_EQ(r.error().kind, FileError::Kind::NewerFormat);
    }
    auto now = read_file(path);
    ASSERT_TRUE(now);
    EXPECT_EQ(as_chars(*now), c.replaced ? "v2;ours" : c.on_disk);
  }
}

TEST_F(AtomicFileTest, ReadingAMissingFileSaysNotFound) {
  auto r = read_file(dir_ / "nope");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, FileError::Kind::NotFound);
}

}  // namespace
}  // namespace vantorel::base
