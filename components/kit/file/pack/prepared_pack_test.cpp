#include "components/kit/file/pack/prepared_pack.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "components/base/codec/tar.h"
#include "components/base/fs/fd.h"
#include "components/kit/file/pack/prepared_tar.h"
#include "components/kit/file/pack/tar_entries.h"
#include "components/kit/file/pack/plan_test_support.h"
#include "tests/support/temp_dir.h"

namespace vantorel::kit::file::pack {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using K = Error::Kind;

std::vector<std::string> paths_of(const PreparedPack& pack) {
  std::vector<std::string> out;
  for (const PackEntry& e : pack.plan.entries) out.push_back(e.path.text());
  return out;
}

// Collects what a tar writer writes.
class MemoryWriter final : public ByteWriter {
 public:
  std::expected<std::size_t, clip::IoError> write(base::ByteView data) override {
    bytes.insert(bytes.end(), data.begin(), data.end());
    return data.size();
  }
  std::expected<void, clip::IoError> flush() override { return {}; }
  base::Bytes bytes;
};

// Runs the tar writer over a pipe, as the encrypted producer does, and returns what came out.
struct PipeOutcome {
  std::expected<void, Error> result;
  std::string bytes;
};
PipeOutcome write_through_pipe(PreparedPack pack) {
  int fds[2];
  EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  base::UniqueFd read_end(fds[0]);
  // Small plans only: the whole tar must fit the pipe's buffer.
  auto written = write_prepared_tar_into(std::move(pack), base::UniqueFd(fds[1]));
  PipeOutcome out{{}, {}};
  if (!written) out.result = std::unexpected(written.error());
  written = std::unexpected(Error::aead());  // drops the write end so the read below ends
  EXPECT_TRUE(base::read_to_end(read_end.get(), out.bytes));
  return out;
}

void set_mtime(const fs::path& path, std::int64_t secs) {
  const timespec times[2] = {{secs, 0}, {secs, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(PackPath, OrdersComponentByComponent) {
  EXPECT_LT(PackPath("a"), PackPath("a/b"));
  EXPECT_LT(PackPath("a/b"), PackPath("a b"));
  EXPECT_LT(PackPath("a/b/c"), PackPath("a/c"));
  EXPECT_LT(PackPath("B"), PackPath("a"));
  EXPECT_LT(PackPath("a/\x7f"), PackPath("a/\xc3\xa9"));  // bytes compare unsigned
  EXPECT_EQ(PackPath("a/b"), PackPath("a/b"));
}

TEST(PackPlan, TarLengthFollowsBlocksAndLongNames) {
  struct Case {
    std::size_t path_len;
    std::uint64_t len;
    bool is_file;
    std::uint64_t tar_len;
  };
  const Case cases[] = {
      {1, 0, true, 1'536},      {1, 1, true, 2'048},        {1, 512, true, 2'048},
      {1, 513, true, 2'560},    {100, 0, true, 1'536},      {101, 0, true, 2'560},
      {511, 0, true, 2'560},    {512, 0, true, 3'072},      {101, 0, false, 2'560},
      {512, 0, false, 3'072},   {100, 1, true, 2'048},      {512, 513, true, 4'096},
  };
  for (const Case& c : cases) {
    const std::vector<PackEntry> entries{
        PackEntry{PackPath(std::string(c.path_len, 'p')), c.len, c.is_file}};
    EXPECT_EQ(planned_tar_len(entries), c.tar_len)
        << "path " << c.path_len << " len " << c.len << " file " << c.is_file;
  }
  EXPECT_EQ(planned_tar_len({}), 1'024u);
}

TEST(PackPlan, EmptyBundleHasOnlyTheEndMarker) {
  TempDir dir;
  PreparedPack pack = plan_of(dir.path());
  EXPECT_TRUE(pack.plan.entries.empty());
  EXPECT_EQ(pack.plan.tar_len, 1'024u);
}

TEST(PackPlan, DirectoryAndEmptyFileBindInOrder) {
  TempDir dir;
  dir.write("d/e", "");
  PreparedPack pack = plan_of(dir.path());
  EXPECT_EQ(paths_of(pack), (std::vector<std::string>{"d", "d/e"}));
  EXPECT_FALSE(pack.plan.entries[0].is_file);
  EXPECT_TRUE(pack.plan.entries[1].is_file);
  EXPECT_EQ(pack.bindings, (std::vector<std::optional<PreparedSourceId>>{std::nullopt, 0}));
  EXPECT_EQ(pack.sources.size(), 1u);
  EXPECT_EQ(pack.plan.tar_len, 2'048u);
}

TEST(PackPlan, OrderIsPerComponentAndLinksAreLeftOut) {
  TempDir dir;
  dir.write("a/b", "1");
  dir.write("a b", "22");
  dir.write("outside", "x");
  fs::create_symlink(dir / "outside", dir / "link");
  fs::create_directory_symlink(dir / "a", dir / "dirlink");
  fs::remove(dir / "outside");
  PreparedPack pack = plan_of(dir.path());
  EXPECT_EQ(paths_of(pack), (std::vector<std::string>{"a", "a/b", "a b"}));
  EXPECT_EQ(pack.plan.entries[2].len, 2u);
  EXPECT_EQ(pack.bindings[2], std::optional<PreparedSourceId>(1));
}

TEST(PackPlan, TarLengthIsWhatTheWriterWrites) {
  TempDir dir;
  const std::string deep = std::string(120, 'd') + "/" + std::string(200, 'f');
  dir.write(deep, std::string(1'000, 'x'));
  dir.write("small", "abc");
  dir.write("block", std::string(512, 'b'));
  PreparedPack pack = plan_of(dir.path());
  const std::uint64_t planned = pack.plan.tar_len;
  MemoryWriter out;
  ASSERT_TRUE(write_prepared_tar(pack, out));
  EXPECT_EQ(out.bytes.size(), planned);
  ASSERT_TRUE(finish_prepared_pack(std::move(pack), {}));
}

TEST(PackPlan, CollectingSomethingNotADirectoryFails) {
  TempDir dir;
  const fs::path file = dir.write("plain", "x");
  CollectedEntries entries;
  auto collected = collect_root_entries(file, file, entries);
  ASSERT_FALSE(collected);
  EXPECT_EQ(collected.error().kind(), K::Io);
  auto foreign = collect_root_entries(dir.path(), dir / "elsewhere", entries);
  ASSERT_FALSE(foreign);
  EXPECT_EQ(foreign.error().to_string(), "StripPrefix: prefix not found");
}

TEST(SourceFingerprint, RewriteInPlaceIsAChangeButMovingIsNot) {
  TempDir dir;
  const fs::path file = dir.write("f", "hello");
  set_mtime(file, 1'000'000'000);
  base::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  auto fp = SourceFingerprint::capture(fd.get());
  ASSERT_TRUE(fp);
  PreparedSource source{fp->len, *fp, std::move(fd)};
  EXPECT_TRUE(source.validate_final());

  // Another file at the path and the opened one under another name: still the same file.
  fs::rename(file, dir / "moved");
  dir.write("f", "other content");
  EXPECT_TRUE(source.validate_final());

  // The same size rewritten in place, with a new modification time.
  {
    base::UniqueFd w(::open((dir / "moved").c_str(), O_WRONLY | O_CLOEXEC));
    ASSERT_TRUE(base::write_all(w.get(), base::as_bytes("HELLO")));
  }
  set_mtime(dir / "moved", 1'000'000'007);
  auto changed = source.validate_final();
  ASSERT_FALSE(changed);
  EXPECT_EQ(changed.error().kind(), K::SourceChangedDuringPack);
  const std::string text = changed.error().to_string();
  EXPECT_EQ(text.rfind("SourceChangedDuringPack: same-handle fingerprint changed: initial="
                       "SourceFingerprint { len: 5, modified: Some(1000000000.000000000), ",
                       0),
            0u)
      << text;
  EXPECT_NE(text.find("mtime: 1000000000, mtime_nsec: 0 }, final=SourceFingerprint { len: 5, "
                      "modified: Some(1000000007.000000000)"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("mtime: 1000000007, mtime_nsec: 0 }"), std::string::npos) << text;
}

TEST(PreparedTar, DirectoryAndEmptyFileMakeFourBlocks) {
  TempDir dir;
  dir.write("d/e", "");
  PipeOutcome out = write_through_pipe(plan_of(dir.path()));
  ASSERT_TRUE(out.result) << out.result.error().to_string();
  ASSERT_EQ(out.bytes.size(), 2'048u);
  EXPECT_EQ(out.bytes[156], base::tar::kDirectory);
  EXPECT_EQ(out.bytes.substr(0, 2), std::string("d\0", 2));
  EXPECT_EQ(out.bytes[512 + 156], base::tar::kRegular);
  EXPECT_EQ(out.bytes.substr(512, 4), std::string("d/e\0", 4));
  EXPECT_EQ(out.bytes.substr(1'024), std::string(1'024, '\0'));
}

TEST(PreparedTar, SourceThatShrankOrGrewIsAChangedSource) {
  for (const bool grow : {false, true}) {
    TempDir dir;
    const fs::path file = dir.write("data/f", std::string(3'000, 'x'));
    PreparedPack pack = plan_of(dir.path());
    if (grow) {
      dir.write("data/f", std::string(3'001, 'y'));
    } else {
      fs::resize_file(file, 2'000);
    }
    MemoryWriter out;
    auto written = write_prepared_tar(pack, out);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().to_string(), "SourceChangedDuringPack: data/f") << grow;
    // A grown file is stopped only after its last planned byte.
    EXPECT_EQ(out.bytes.size() >= 512 + 512 + 3'000, grow);
  }
}

TEST(PreparedTar, InconsistentPlansAreRefusedBeforeTheEntryIsWritten) {
  TempDir dir;
  dir.write("f", "abc");
  struct Case {
    std::string name;
    std::function<void(PreparedPack&)> damage;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"dot-dot path",
       [](PreparedPack& p) { p.plan.entries[0].path = PackPath("../f"); },
       "VnPackCorrupt: invalid prepared tar entry path: ../f"},
      {"binding count", [](PreparedPack& p) { p.bindings.push_back(std::nullopt); },
       "VnPackCorrupt: prepared source binding count does not match plan"},
      {"directory with a binding", [](PreparedPack& p) { p.plan.entries[0].is_file = false; },
       "VnPackCorrupt: directory entry has source/length: f"},
      {"file without a binding", [](PreparedPack& p) { p.bindings[0].reset(); },
       "VnPackCorrupt: file entry has no prepared source: f"},
      {"binding out of range", [](PreparedPack& p) { p.bindings[0] = 1; },
       "VnPackCorrupt: prepared source id out of range for f"},
      {"length mismatch", [](PreparedPack& p) { p.plan.entries[0].len = 4; },
       "VnPackCorrupt: prepared source length mismatch for f: source=3, plan=4"},
  };
  for (const Case& c : cases) {
    PreparedPack pack = plan_of(dir.path());
    c.damage(pack);
    PipeOutcome out = write_through_pipe(std::move(pack));
    ASSERT_FALSE(out.result) << c.name;
    EXPECT_EQ(out.result.error().to_string(), c.text) << c.name;
    EXPECT_TRUE(out.bytes.empty()) << c.name;
  }
}

TEST(PreparedTar, MapsWriteErrors) {
  EXPECT_EQ(map_tar_write_error({clip::IoError::custom(
                                    clip::IoErrorKind::kOther,
                                    "pack source differs from plan (x): declared 3 bytes")})
                .to_string(),
            "SourceChangedDuringPack: pack source differs from plan (x): declared 3 bytes");
  const Error other = map_tar_write_error(
      {clip::IoError::custom(clip::IoErrorKind::kInvalidData, "pack source differs from plan")});
  EXPECT_EQ(other.kind(), K::Io);
  EXPECT_EQ(map_tar_write_error({clip::IoError::from_errno(ENOSPC)}).kind(), K::Io);
}

TEST(PreparedTar, RemovesArtifactsAndClosesSources) {
  TempDir dir;
  dir.write("bundle/f", "abc");
  fs::create_directories(dir / "artifact/inner");
  PreparedPack pack = plan_of(dir / "bundle");
  pack.artifacts.add(dir / "artifact");
  PipeOutcome out = write_through_pipe(std::move(pack));
  ASSERT_TRUE(out.result);
  EXPECT_FALSE(fs::exists(dir / "artifact"));

  // A plan that is never written removes its artifacts through cleanup, or when dropped.
  fs::create_directories(dir / "a1");
  fs::create_directories(dir / "a2");
  PreparedPack unused = plan_of(dir / "bundle");
  unused.artifacts.add(dir / "a1");
  ASSERT_TRUE(std::move(unused).cleanup());
  EXPECT_FALSE(fs::exists(dir / "a1"));
  {
    PreparedPack dropped = plan_of(dir / "bundle");
    dropped.artifacts.add(dir / "a2");
  }
  EXPECT_FALSE(fs::exists(dir / "a2"));
}

}  // namespace
}  // namespace vantorel::kit::file::pack
