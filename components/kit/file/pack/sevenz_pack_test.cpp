#include "components/kit/file/pack/sevenz_pack.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include <fcntl.h>

#include "components/base/crypto/hash_blake3.h"
#include "components/base/crypto/random.h"
#include "components/base/fs/fd.h"
#include "components/base/log/capture_sink.h"
#include "components/kit/file/pack/pack_util.h"
#include "tests/support/subprocess.h"
#include "tests/support/file_tree.h"
#include "tests/support/temp_dir.h"

namespace vantorel::kit::file::pack {
namespace {

namespace fs = std::filesystem;
using testing::file_tree;
using testing::read_file;
using testing::TempDir;
using UTType = pasteboard::uniform_type_identifiers::UTType;
using K = Error::Kind;

// A small clip bundle: summary, a data directory with text, bytes and a decomposed name.
fs::path make_bundle(const TempDir& dir) {
  const base::Bytes noise = base::random_bytes(40'000);
  dir.write("b.clipbundle/info.clipsummary", "{\"items\":[]}");
  dir.write("b.clipbundle/data/0/public.png", base::as_chars(noise));
  dir.write("b.clipbundle/data/0/Cafe\xCC\x81.txt", std::string(5000, 'x'));
  return dir / "b.clipbundle";
}

TEST(PackUtil, PackFileNameAppendsTheExtensionAndWarnsWhenTheIdHasIt) {
  base::log::ScopedLogCapture capture;
  EXPECT_EQ(pack_file_name("abc", kClipPackExt), "abc.clippack");
  EXPECT_EQ(pack_file_name(".clippack", kClipPackExt), ".clippack.clippack");
  EXPECT_FALSE(capture.sink().find_event("pack_name.failed"));
  EXPECT_EQ(pack_file_name("abc.clippack", kClipPackExt), "abc.clippack.clippack");
  auto warned = capture.sink().find_event("pack_name.failed");
  ASSERT_TRUE(warned);
  EXPECT_EQ(*warned->field("reason"), "id_has_extension");
  EXPECT_EQ(warned->message, "extension appended anyway, password came from the wrong id");
}

TEST(PackUtil, StreamPackMagicNeedsAllEightBytes) {
  TempDir dir;
  const std::string magic(reinterpret_cast<const char*>(kVnPackMagic), 8);
  EXPECT_TRUE(*is_vnpack_file(dir.write("exact", magic)));
  EXPECT_TRUE(*is_vnpack_file(dir.write("longer", magic + "\x02\x00\x01rest")));
  EXPECT_FALSE(*is_vnpack_file(dir.write("seven", magic.substr(0, 7))));
  std::string off = magic;
  off[7] = 0x02;
  EXPECT_FALSE(*is_vnpack_file(dir.write("off", off)));
  EXPECT_FALSE(is_vnpack_file(dir / "missing"));
}

TEST(PackUtil, ScratchDirectoriesAndArtifactPlacesAreNeverShared) {
  TempDir dir;
  auto a = create_safe_temp_dir(dir / "new" / "base", "7z-probe");
  auto b = create_safe_temp_dir(dir / "new" / "base", "7z-probe");
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);
  EXPECT_TRUE(fs::is_directory(*a));
  EXPECT_TRUE(a->filename().string().starts_with(fmt::format("7z-probe-{}-", ::getpid())));
  auto x = prepare_artifact_dest(dir / "out", "p.clippack");
  auto y = prepare_artifact_dest(dir / "out", "p.clippack");
  ASSERT_TRUE(x && y);
  EXPECT_NE(x->dir, y->dir);
  EXPECT_EQ(x->id.size(), 32u);
  EXPECT_EQ(x->path, x->dir / "p.clippack");
  EXPECT_FALSE(fs::exists(x->path));
}

TEST(PackUtil, EntryNamesUseSlashesAndComposedCharacters) {
  EXPECT_EQ(normalize_entry_name("a\\b\\c.txt"), "a/b/c.txt");
  EXPECT_EQ(normalize_entry_name("e\xCC\x81"), "\xC3\xA9");
}

TEST(SevenZPack, PresetsFollowTheContentType) {
  struct Case {
    const char* uti;
    std::uint64_t size;
    std::uint32_t preset;
    ContentClass cls;
  };
  const Case cases[] = {
      {"public.plain-text", 40'000, 2, ContentClass::Text},
      {"public.plain-text", 65'536, 3, ContentClass::Text},
      {"public.utf8-plain-text", 10, 1, ContentClass::Text},
      {"public.plain-text", 100'000'000, 5, ContentClass::Text},
      {"public.png", 10, 0, ContentClass::Incompressible},
      {"com.microsoft.bmp", 10, 0, ContentClass::Unclassified},
      {"public.mpeg-4", 10, 0, ContentClass::Incompressible},
      {"public.unix-executable", 2'000'000, 3, ContentClass::Executable},
      {"public.data", 10, 0, ContentClass::Unclassified},
  };
  for (const Case& c : cases) {
    const UTType* type = UTType::from_identifier(c.uti);
    ASSERT_NE(type, nullptr) << c.uti;
    EXPECT_EQ(choose_lzma_preset_for_uti(*type, c.size), std::make_pair(c.preset, c.cls)) << c.uti;
  }
}

TEST(SevenZPack, StoreOnlyBecomesLevelOneWhenAnEmptyFileIsThere) {
  TempDir dir;
  dir.write("t/a", "x");
  EXPECT_EQ(effective_preset(0, dir / "t"), 0u);
  EXPECT_EQ(effective_preset(3, dir / "t"), 3u);
  dir.write("t/sub/empty", "");
  EXPECT_EQ(effective_preset(0, dir / "t"), 1u);
  EXPECT_EQ(effective_preset(0, dir / "t" / "sub" / "empty"), 1u);
  EXPECT_EQ(effective_preset(0, dir / "t" / "a"), 0u);
}

TEST(SevenZPack, BundlesRoundTripPlainAndEncryptedAnd7zzAgrees) {
  ASSERT_TRUE(testing::have_program("7zz"));
  TempDir dir;
  const fs::path bundle = make_bundle(dir);
  fs::create_symlink("/etc", bundle / "link");
  auto expected = file_tree(bundle);
  expected.erase("link");
  // The decomposed name is stored composed.
  auto decomposed = expected.extract("data/0/Cafe\xCC\x81.txt");
  decomposed.key() = "data/0/Caf\xC3\xA9.txt";
  expected.insert(std::move(decomposed));
  for (const std::string password : {"", "secret"}) {
    const fs::path pack = dir / ("p" + password + ".clippack");
    ASSERT_TRUE(compress_to_path_encrypted(bundle, pack, password, 3));
    const fs::path out = dir / ("out" + password);
    auto done =
        decompress_smart(pack, out, password.empty() ? std::nullopt : std::optional(password));
    ASSERT_TRUE(done) << done.error().to_string();
    EXPECT_EQ(file_tree(out), expected);
    auto listed = testing::run_process({"7zz", "t", "-p" + password, pack.string()});
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->exit_code, 0) << listed->out;
    for (const auto& e : fs::directory_iterator(out)) {
      EXPECT_FALSE(e.path().filename().string().starts_with("7z-probe")) << e.path();
    }
  }
}

TEST(SevenZPack, PasswordOutcomes) {
  TempDir dir;
  const fs::path bundle = make_bundle(dir);
  const fs::path encrypted = dir / "enc.clippack";
  ASSERT_TRUE(compress_to_path_encrypted(bundle, encrypted, "right", 3));
  // One small file: the header stays plain (encoding it would not save 20 bytes).
  dir.write("small/a", "tiny");
  const fs::path plain_header = dir / "small.clippack";
  ASSERT_TRUE(compress_to_path_encrypted(dir / "small", plain_header, "right", 1));
  const fs::path plain = dir / "plain.clippack";
  {
    std::ofstream(plain, std::ios::binary);
    base::UniqueFd fd(::open(plain.c_str(), O_WRONLY | O_TRUNC));
    base::sevenz::FileOutput out(fd.get());
    ASSERT_TRUE(compress_only(bundle, out, 1));
  }
  struct Case {
    fs::path pack;
    std::optional<std::string> password;
    std::optional<K> error;
  };
  const Case cases[] = {
      {encrypted, std::nullopt, K::PasswordNotAvailable},
      {encrypted, "", K::DecryptFailed},
      {encrypted, "wrong", K::DecryptFailed},
      {encrypted, "right", std::nullopt},
      {plain_header, std::nullopt, K::EncryptedButNoPassword},
      {plain_header, "right", std::nullopt},
      {plain_header, "wrong", K::DecryptFailed},
      {plain, std::nullopt, std::nullopt},
      {plain, "unused", std::nullopt},
  };
  int i = 0;
  for (const Case& c : cases) {
    const fs::path out = dir / fmt::format("out{}", i++);
    auto result = decompress_smart(c.pack, out, c.password);
    if (c.error) {
      ASSERT_FALSE(result) << c.pack << " " << c.password.value_or("<none>");
      EXPECT_EQ(result.error().kind(), *c.error) << result.error().to_string();
    } else {
      EXPECT_TRUE(result) << result.error().to_string();
    }
    // From memory the decisions are the same.
    const std::string bytes = read_file(c.pack);
    auto from_memory = decompress_smart_reader(base::as_bytes(bytes), out / "mem", c.password);
    EXPECT_EQ(from_memory.has_value(), result.has_value());
    if (!from_memory && !result) {
      EXPECT_EQ(from_memory.error().kind(), result.error().kind());
    }
  }
}

TEST(SevenZPack, UnknownOrShortFilesAreBadSignatures) {
  TempDir dir;
  for (const std::string content : {"", "7z", "12345", "PK\x03\x04 and more"}) {
    auto result = decompress_smart(dir.write("f", content), dir / "out", std::nullopt);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), K::SevenZ);
    EXPECT_EQ(result.error().to_string(), "SevenZ: BadSignature: [0, 0, 0, 0, 0, 0]");
  }
  std::string short_vnpack(reinterpret_cast<const char*>(kVnPackMagic), 8);
  short_vnpack += "\x02\x00";
  auto result = decompress_smart(dir.write("v", short_vnpack), dir / "out", "pw");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), K::VnPackKeyMaterialRequired);
}

TEST(SevenZPack, AnEmptyDirectoryIsOneEntryAndASingleFileKeepsItsName) {
  TempDir dir;
  fs::create_directories(dir / "empty");
  base::Bytes archive;
  base::sevenz::MemoryOutput out(archive);
  ASSERT_TRUE(compress_only(dir / "empty", out, 0));
  base::sevenz::MemoryInput in(archive);
  auto reader = base::sevenz::Reader::open(in, "");
  ASSERT_TRUE(reader);
  ASSERT_EQ(reader->entries().size(), 1u);
  EXPECT_EQ(reader->entries()[0].name, "");
  EXPECT_TRUE(reader->entries()[0].is_directory);

  const fs::path file = dir.write("deep/er/note.txt", "hi");
  base::Bytes single;
  base::sevenz::MemoryOutput single_out(single);
  ASSERT_TRUE(compress_only(file, single_out, 2));
  base::sevenz::MemoryInput single_in(single);
  auto single_reader = base::sevenz::Reader::open(single_in, "");
  ASSERT_TRUE(single_reader);
  ASSERT_EQ(single_reader->entries().size(), 1u);
  EXPECT_EQ(single_reader->entries()[0].name, "note.txt");
}

TEST(SevenZPack, TruncatedPacksAreCorruptNotEncrypted) {
  TempDir dir;
  const fs::path bundle = make_bundle(dir);
  const fs::path pack = dir / "p.clippack";
  ASSERT_TRUE(compress_to_path_encrypted(bundle, pack, "", 3));
  const std::string bytes = read_file(pack);
  const fs::path cut = dir.write("cut.clippack", bytes.substr(0, bytes.size() - 40));
  auto encrypted = is_7z_encrypted(cut, dir.path());
  ASSERT_TRUE(encrypted);
  EXPECT_FALSE(*encrypted);
  auto result = decompress_smart(cut, dir / "out", std::nullopt);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), K::CorruptArchive);
}

}  // namespace
}  // namespace vantorel::kit::file::pack
