#include "components/clip/clip_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "components/base/crypto/hash_blake3.h"
#include "components/clip/clip_data.h"
#include "components/clip/test_support.h"

namespace vantorel::clip {
namespace {

namespace fs = std::filesystem;

std::string id_of(const fs::path& p) {
  auto id = ClipFileId::from_local_path(p);
  return id ? id->query : "error:" + id.error().to_string();
}

std::string le64(std::uint64_t v) {
  std::string s(8, '\0');
  for (int i = 0; i < 8; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
  return s;
}

std::string b3(const std::string& s) { return base::blake3_hex(base::as_bytes(s)); }

TEST(ClipFileId, SmallFilesAreHashedWhole) {
  testing::ScratchDir dir;
  std::string content(256, 'a');
  const auto p = dir.write("f.bin", content);
  EXPECT_EQ(id_of(p), b3("f.bin" + le64(256) + "file" + content));
  content[99] = 'b';
  dir.write("f.bin", content);
  EXPECT_NE(id_of(p), b3("f.bin" + le64(256) + "file" + std::string(256, 'a')));
  const auto empty = dir.write("empty", "");
  EXPECT_EQ(id_of(empty), b3("empty" + le64(0) + "file"));
}

TEST(ClipFileId, LargeFilesAreSampledAtHeadMiddleAndTail) {
  testing::ScratchDir dir;
  std::string content;
  for (int i = 0; i < 10000; ++i) content += static_cast<char>('a' + i % 26);
  const auto p = dir.write("big", content);
  const std::string expected = b3("big" + le64(10000) + "file" + content.substr(0, 1000) +
                                  content.substr(4500, 1000) + content.substr(9000, 1000));
  EXPECT_EQ(id_of(p), expected);
  std::string changed = content;
  changed[2000] = '#';
  dir.write("big", changed);
  EXPECT_EQ(id_of(p), expected);
  changed[4600] = '#';
  dir.write("big", changed);
  EXPECT_NE(id_of(p), expected);
  // 257 bytes: n = 25 with runs at 0, 116 and 232.
  std::string odd;
  for (int i = 0; i < 257; ++i) odd += static_cast<char>(i);
  const auto q = dir.write("odd", odd);
  EXPECT_EQ(id_of(q), b3("odd" + le64(257) + "file" + odd.substr(0, 25) + odd.substr(116, 25) +
                         odd.substr(232, 25)));
}

TEST(ClipFileId, DirectoriesCountTheirEntries) {
  testing::ScratchDir a;
  testing::ScratchDir b;
  fs::create_directories(a.path() / "same");
  fs::create_directories(b.path() / "same");
  a.write("same/x", "one");
  b.write("same/y", "completely different");
  EXPECT_EQ(id_of(a.path() / "same"), id_of(b.path() / "same"));
  b.write("same/z", "");
  EXPECT_NE(id_of(a.path() / "same"), id_of(b.path() / "same"));
}

TEST(ClipFileId, NeedsAFileName) {
  EXPECT_EQ(id_of("/"), "error:Invalid file path, missing file name");
  EXPECT_EQ(id_of("/nonexistent-vantorel"), "error:No such file or directory (os error 2)");
}

TEST(ClipFileId, PathIdentity) {
  const auto id = ClipFileId::from_inaccessible_path("x");
  EXPECT_EQ(id.query.size(), 77u);
  EXPECT_TRUE(id.query.starts_with("local-ref:v1:"));
  EXPECT_EQ(id, ClipFileId::from_inaccessible_path(fs::current_path() / "x"));
  const auto key = base::blake3_derive_key("app.vantorel.clipboard.local-file-reference.v1",
                                           base::as_bytes(std::string_view("/abs/p")));
  EXPECT_EQ(ClipFileId::from_inaccessible_path("/abs/p").query,
            "local-ref:v1:" + base::to_hex(key));
}

TEST(ClipFileRef, DescribesFilesAndDirectories) {
  testing::ScratchDir dir;
  const auto f = dir.write("a.txt", "12345");
  auto ref = ClipFileRef::from_local_path(f);
  ASSERT_TRUE(ref) << ref.error().to_string();
  EXPECT_EQ(ref->type, ClipFileType::kFile);
  EXPECT_EQ(ref->size, 5u);
  EXPECT_EQ(ref->path, OsPath::unix_path(f.string()));
  EXPECT_EQ(ref->id.query, id_of(f));

  dir.write("tree/one", "abc");
  dir.write("tree/sub/two", "defgh");
  fs::create_symlink(f, dir.path() / "tree" / "link");
  auto tree = ClipFileRef::from_local_path(dir.path() / "tree");
  ASSERT_TRUE(tree) << tree.error().to_string();
  EXPECT_EQ(tree->type, ClipFileType::kDirectory);
  EXPECT_EQ(tree->size, 3u + 5u + 5u);

  fs::create_symlink(dir.path() / "gone", dir.path() / "tree" / "dangling");
  auto broken = ClipFileRef::from_local_path(dir.path() / "tree");
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().kind(), Error::Kind::kIo);
}

TEST(ClipFileRef, Failures) {
  EXPECT_EQ(ClipFileRef::from_local_path("/").error().to_string(),
            "Io: Invalid file path, missing file name");
  EXPECT_EQ(ClipFileRef::from_local_path("/nonexistent-vantorel").error().to_string(),
            "Io: No such file or directory (os error 2)");
  testing::ScratchDir dir;
  const auto bad = dir.write(
      "\xFF"
      "dir/file",
      "x");
  EXPECT_EQ(ClipFileRef::from_local_path(bad).error().to_string(),
            "InvalidFilename: File path is not valid UTF-8 for OsPath");
}

// Runs `check` in a child process without root's right to bypass permissions (as "nobody" when
// the test runs as root) and returns its exit code; 0 means every expectation held.
template <class F>
int run_unprivileged(F check) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(100);
    ::_exit(check());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

TEST(ClipFileRef, PermissionDeniedGivesAPathIdentity) {
  testing::ScratchDir dir;
  fs::permissions(dir.path(), fs::perms::all);
  const auto locked = dir.path() / "locked";
  fs::create_directories(locked);
  const auto inside = dir.write("locked/f", "x");
  fs::create_directories(dir.path() / "open" / "shut");
  dir.write("open/file", "abc");
  for (const auto& p : {dir.path() / "open", dir.path() / "open" / "file"}) {
    fs::permissions(p, fs::perms::all);
  }
  fs::permissions(locked, fs::perms::none);
  fs::permissions(dir.path() / "open" / "shut", fs::perms::none);
  const int code = run_unprivileged([&]() -> int {
    auto ref = ClipFileRef::from_local_path(inside);
    if (!ref || !ref->id.query.starts_with("local-ref:v1:")) return 1;
    if (ref->type != ClipFileType::kUnknown || ref->size != 0) return 2;
    if (ref->id != ClipFileId::from_inaccessible_path(inside)) return 3;
    auto dir_ref = ClipFileRef::from_local_path(locked);
    if (!dir_ref || !dir_ref->id.query.starts_with("local-ref:v1:")) return 4;
    if (dir_ref->type != ClipFileType::kDirectory || dir_ref->size != 0) return 5;
    auto partial = ClipFileRef::from_local_path(dir.path() / "open");
    if (partial || partial.error().kind() != Error::Kind::kIo) return 6;
    if (partial.error().io_error()->kind() != IoErrorKind::kPermissionDenied) return 7;
    return 0;
  });
  fs::permissions(locked, fs::perms::owner_all);
  fs::permissions(dir.path() / "open" / "shut", fs::perms::owner_all);
  EXPECT_EQ(code, 0);
}

TEST(ClipFile, FromLocalPathPicksTheType) {
  testing::ScratchDir dir;
  const auto& table = testing::sample_types();
  EXPECT_EQ(ClipFile::from_local_path(dir.write("report.pdf", "%PDF"), table)->descriptor.type,
            "com.adobe.pdf");
  EXPECT_EQ(ClipFile::from_local_path(dir.write("noext", "x"), table)->descriptor.type,
            "public.data");
  fs::create_directories(dir.path() / "folder");
  EXPECT_EQ(ClipFile::from_local_path(dir.path() / "folder", table)->descriptor.type,
            "public.directory");
  EXPECT_EQ(ClipFile::from_local_path(dir.path() / "folder", ut_type_table())->descriptor.type,
            "public.folder");
  fs::create_symlink(dir.path() / "noext", dir.path() / "ln");
  auto link = ClipFile::from_local_path(dir.path() / "ln", table);
  EXPECT_EQ(link->descriptor.type, "public.symlink");
  EXPECT_EQ(link->asset.reference.type, ClipFileType::kFile);
  EXPECT_FALSE(link->asset.file);
  ::mkfifo((dir.path() / "pipe").c_str(), 0600);
  EXPECT_EQ(ClipFile::from_local_path(dir.path() / "pipe", table).error().to_string(),
            "InvalidUTType: " + (dir.path() / "pipe").string());
}

TEST(OsPath, FileName) {
  EXPECT_EQ(OsPath::unix_path("/Users/a/b.txt").file_name(), "b.txt");
  EXPECT_EQ(OsPath::unix_path("/Users/a/dir/").file_name(), "dir");
  EXPECT_FALSE(OsPath::unix_path("/").file_name());
  EXPECT_FALSE(OsPath::unix_path("//").file_name());
  EXPECT_FALSE(OsPath::unix_path("   ").file_name());
  EXPECT_FALSE(OsPath::unix_path("").file_name());
  EXPECT_EQ(OsPath::windows_path("C:\\Temp\\x.doc").file_name(), "x.doc");
  EXPECT_EQ(OsPath::unix_path("C:\\Temp\\x.doc").file_name(), "C:\\Temp\\x.doc");
  EXPECT_EQ(OsPath::unix_path("/a/..").file_name(), "..");
  EXPECT_EQ(OsPath::unix_path("/a/ b ").file_name(), " b ");
}

TEST(OsPath, Canonicalize) {
  testing::ScratchDir dir;
  const auto f = dir.write("x", "1");
  fs::create_symlink(f, dir.path() / "ln");
  EXPECT_EQ(OsPath::unix_path((dir.path() / "." / "ln").string()).canonicalize(),
            OsPath::unix_path(fs::canonical(f).string()));
  EXPECT_EQ(OsPath::unix_path("/missing/vantorel").canonicalize(),
            OsPath::unix_path("/missing/vantorel"));
  EXPECT_EQ(OsPath::windows_path("C:\\nothing").canonicalize(), OsPath::unix_path("C:\\nothing"));
  EXPECT_EQ(OsPath::unix_path(std::string("/a\0b", 4)).canonicalize().text,
            std::string("/a\0b", 4));
}

}  // namespace
}  // namespace vantorel::clip
