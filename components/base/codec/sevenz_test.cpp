#include "components/base/codec/sevenz.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "components/base/codec/sevenz_internal.h"
#include "components/base/crypto/random.h"
#include "components/base/fs/fd.h"
#include "tests/support/file_tree.h"
#include "tests/support/subprocess.h"
#include "tests/support/temp_dir.h"

namespace vantorel::base::sevenz {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;

std::string random_text(std::size_t n) {
  const Bytes noise = random_bytes(n / 8 + 1);
  std::string out;
  while (out.size() < n)
    out +=
        fmt::format("line {} of the clip {:02x}\n", out.size(), noise[out.size() % noise.size()]);
  out.resize(n);
  return out;
}

// A small tree with the shapes a bundle has: text, incompressible bytes, an empty file, a
// subdirectory and a name that needs more than ASCII.
std::map<std::string, std::string> sample_files() {
  const Bytes noise = random_bytes(300'000);
  return {{"info.clipsummary", random_text(150'000)},
          {"data/public.png", std::string(noise.begin(), noise.end())},
          {"data/empty", ""},
          {"data/Grüße 文字.txt", "héllo"}};
}

void write_tree(const fs::path& root, const std::map<std::string, std::string>& files) {
  fs::create_directories(root);
  for (const auto& [name, content] : files) {
    fs::create_directories((root / name).parent_path());
    std::ofstream(root / name, std::ios::binary) << content;
  }
}

DataSource string_source(const std::string& content) {
  auto pos = std::make_shared<std::size_t>(0);
  return [&content, pos](std::span<std::uint8_t> out) -> std::expected<std::size_t, Error> {
    const std::size_t n = std::min(out.size(), content.size() - *pos);
    std::copy_n(content.begin() + static_cast<std::ptrdiff_t>(*pos), n, out.begin());
    *pos += n;
    return n;
  };
}

// Packs `files` (a directory entry first, then each directory before its contents) into memory.
Bytes pack(const std::map<std::string, std::string>& files, WriterOptions options) {
  Bytes archive;
  MemoryOutput out(archive);
  auto writer = Writer::create(out, std::move(options));
  EXPECT_TRUE(writer.has_value());
  EXPECT_TRUE(writer->add("", true, {}, nullptr).has_value());
  std::set<std::string> dirs;
  for (const auto& [name, content] : files) {
    const std::string dir = fs::path(name).parent_path().generic_string();
    if (!dir.empty() && dirs.insert(dir).second) {
      EXPECT_TRUE(writer->add(dir, true, {}, nullptr).has_value());
    }
    const DataSource source = string_source(content);
    auto added = writer->add(name, false, {.modified = to_7z_time(1'700'000'000, 0)}, &source);
    EXPECT_TRUE(added.has_value()) << added.error().to_string();
  }
  EXPECT_TRUE(writer->finish().has_value());
  return archive;
}

std::expected<void, Error> unpack(ByteView archive, const fs::path& dest,
                                  std::string_view password) {
  MemoryInput in(archive);
  auto reader = Reader::open(in, password);
  if (!reader) return std::unexpected(reader.error());
  return reader->extract_all(dest);
}

fs::path save(const TempDir& dir, const std::string& name, ByteView bytes) {
  return dir.write(name, as_chars(bytes));
}

void require_7zz() { ASSERT_TRUE(testing::have_program("7zz")) << "7zz (Debian 7zip) is missing"; }

struct Variant {
  const char* label;
  WriterOptions::Method method;
  std::string password;
};

class SevenZRoundTrip : public ::testing::TestWithParam<Variant> {};

TEST_P(SevenZRoundTrip, OursReadsItBackAnd7zzExtractsTheSameTree) {
  require_7zz();
  const Variant& v = GetParam();
  const auto files = sample_files();
  TempDir dir;
  const Bytes archive = pack(files, {.method = v.method, .preset = 3, .password = v.password});
  const fs::path file = save(dir, "pack.7z", archive);

  auto unpacked = unpack(archive, dir / "ours", v.password);
  ASSERT_TRUE(unpacked.has_value()) << unpacked.error().to_string();
  const auto ours = testing::file_tree(dir / "ours");
  for (const auto& [name, content] : files) {
    EXPECT_TRUE(read_file(dir / "ours" / name) == content) << name;
  }
  EXPECT_EQ(ours.at("data"), "<dir>");

  const std::string pw = "-p" + v.password;
  auto tested = testing::run_process({"7zz", "t", pw, file.string()});
  ASSERT_TRUE(tested);
  EXPECT_EQ(tested->exit_code, 0) << tested->out;
  auto extracted =
      testing::run_process({"7zz", "x", pw, "-o" + (dir / "theirs").string(), file.string()});
  ASSERT_TRUE(extracted);
  ASSERT_EQ(extracted->exit_code, 0) << extracted->out;
  EXPECT_EQ(testing::file_tree(dir / "theirs"), ours);
  EXPECT_EQ(fs::last_write_time(dir / "theirs" / "info.clipsummary"),
            fs::last_write_time(dir / "ours" / "info.clipsummary"));
}

INSTANTIATE_TEST_SUITE_P(
    Methods, SevenZRoundTrip,
    ::testing::Values(Variant{"Lzma2", WriterOptions::Method::Lzma2, ""},
                      Variant{"Copy", WriterOptions::Method::Copy, ""},
                      Variant{"Lzma2Encrypted", WriterOptions::Method::Lzma2, "päss wörd"},
                      Variant{"CopyEncrypted", WriterOptions::Method::Copy, "secret"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(SevenZ, ArchivesOf7zzOpenSolidOrNotWithPlainOrEncryptedHeaders) {
  require_7zz();
  const auto files = sample_files();
  TempDir dir;
  write_tree(dir / "src", files);
  struct Case {
    std::vector<std::string> switches;
    std::string password;
  };
  const std::vector<Case> cases = {
      {{}, ""},                                   // solid LZMA2, LZMA-coded header
      {{"-m0=lzma", "-ms=off"}, ""},              // LZMA, one block per file
      {{"-mx0"}, ""},                             // stored
      {{"-pkey", "-mhe=on"}, "key"},              // encrypted header
      {{"-pkey", "-mhe=off", "-ms=off"}, "key"},  // names readable, data encrypted
  };
  int n = 0;
  for (const Case& c : cases) {
    const fs::path archive = dir / fmt::format("a{}.7z", n);
    std::vector<std::string> argv = {"7zz", "a", "-t7z", "-bd", archive.string()};
    argv.insert(argv.end(), c.switches.begin(), c.switches.end());
    argv.push_back((dir / "src").string() + "/.");
    auto made = testing::run_process(argv);
    ASSERT_TRUE(made && made->exit_code == 0) << (made ? made->out : "7zz did not start");
    const std::string bytes = read_file(archive);
    const fs::path dest = dir / fmt::format("out{}", n++);
    auto done = unpack(as_bytes(bytes), dest, c.password);
    ASSERT_TRUE(done.has_value()) << done.error().to_string();
    for (const auto& [name, content] : files) EXPECT_EQ(read_file(dest / name), content) << name;
  }
}

TEST(SevenZ, PasswordFailuresAreToldApart) {
  const auto files = sample_files();
  const Bytes archive = pack(files, {.password = "right"});
  TempDir dir;
  auto none = unpack(archive, dir / "none", "");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().kind, Error::Kind::PasswordRequired);
  auto wrong = unpack(archive, dir / "wrong", "wrong");
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().kind, Error::Kind::MaybeBadPassword);
  // The header is encrypted, so a wrong password is found before anything is written.
  EXPECT_FALSE(fs::exists(dir / "wrong" / "info.clipsummary"));
}

TEST(SevenZ, WrongPasswordOnDataWithAPlainHeaderIsAnErrorNotGarbage) {
  // One tiny entry: the encoded header would not be 20 bytes shorter, so it stays plain.
  const Bytes archive = pack({{"a", std::string(4000, 'x')}}, {.password = "right"});
  MemoryInput in(archive);
  auto reader = Reader::open(in, "wrong");
  ASSERT_TRUE(reader.has_value());
  EXPECT_TRUE(reader->has_encrypted_content());
  auto read =
      reader->read_all([](std::size_t, ByteView) -> std::expected<void, Error> { return {}; });
  ASSERT_FALSE(read);
  EXPECT_TRUE(read.error().is_password_failure()) << read.error().to_string();
}

TEST(SevenZ, EmptyDirectoryGivesOneDirectoryEntryWithTheEmptyName) {
  Bytes archive;
  MemoryOutput out(archive);
  auto writer = Writer::create(out, {});
  ASSERT_TRUE(writer->add("", true, {}, nullptr).has_value());
  ASSERT_TRUE(writer->finish().has_value());
  MemoryInput in(archive);
  auto reader = Reader::open(in, "");
  ASSERT_TRUE(reader.has_value());
  ASSERT_EQ(reader->entries().size(), 1u);
  EXPECT_EQ(reader->entries()[0].name, "");
  EXPECT_TRUE(reader->entries()[0].is_directory);
  TempDir dir;
  EXPECT_TRUE(reader->extract_all(dir / "dest").has_value());
  EXPECT_TRUE(fs::is_directory(dir / "dest"));
}

TEST(SevenZ, UnsafeNamesAreRefusedBeforeAnythingIsWritten) {
  for (const std::string bad : {"../escape", "/abs", "a/../../b", "a//b", "./a", "a/."}) {
    const Bytes archive = pack({{"ok", "fine"}, {bad, "evil"}}, {});
    TempDir dir;
    auto result = unpack(archive, dir / "dest", "");
    ASSERT_FALSE(result) << bad;
    EXPECT_EQ(result.error().kind, Error::Kind::UnsafeEntryName) << bad;
    EXPECT_FALSE(fs::exists(dir / "dest" / "ok")) << bad;
    EXPECT_FALSE(fs::exists(dir / "escape"));
  }
}

TEST(SevenZ, NeverWritesThroughASymbolicLinkInTheDestination) {
  TempDir dir;
  fs::create_directories(dir / "outside");
  fs::create_directories(dir / "dest");
  fs::create_symlink(dir / "outside", dir / "dest" / "data");
  const Bytes archive = pack({{"data/x", "through the link"}}, {});
  auto result = unpack(archive, dir / "dest", "");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, Error::Kind::UnsafeEntryName);
  EXPECT_TRUE(fs::is_empty(dir / "outside"));
}

TEST(SevenZ, BadSignatureShowsTheBytesFound) {
  for (const std::string& input : {std::string(), std::string("7z"), std::string("PK\3\4xxxxxx")}) {
    MemoryInput in(as_bytes(input));
    auto reader = Reader::open(in, "");
    ASSERT_FALSE(reader);
    EXPECT_EQ(reader.error().kind, Error::Kind::BadSignature);
  }
  const std::uint8_t zeros[6] = {};
  EXPECT_EQ(Error::bad_signature(zeros).to_string(), "BadSignature: [0, 0, 0, 0, 0, 0]");
}

// Every truncation and a flipped bit at many offsets must give an error (or, for a flip in
// unchecked padding, the right data), never a crash or a hang.
TEST(SevenZ, TruncatedOrDamagedArchivesFailCleanly) {
  const std::map<std::string, std::string> files = {{"a.txt", random_text(5000)},
                                                    {"b.bin", "0123456789"}};
  for (const std::string password : {"", "pw"}) {
    const Bytes archive = pack(files, {.preset = 1, .password = password});
    for (std::size_t cut = 0; cut < archive.size(); cut += 7) {
      TempDir dir;
      EXPECT_FALSE(unpack(ByteView(archive).first(cut), dir / "d", password)) << cut;
    }
    for (std::size_t at = 0; at < archive.size(); at += 3) {
      Bytes damaged = archive;
      damaged[at] ^= 0x40;
      TempDir dir;
      if (unpack(damaged, dir / "d", password)) {
        EXPECT_EQ(read_file(dir / "d" / "a.txt"), files.at("a.txt")) << at;
      }
    }
  }
}

TEST(SevenZ, LzmaDictionaryPropertyNamesTheSmallestSizeThatHoldsIt) {
  EXPECT_EQ(detail::lzma2_dict_property(1u << 20), 16);
  EXPECT_EQ(detail::lzma2_dict_property(3u << 20), 19);
  EXPECT_EQ(detail::lzma2_dict_property((1u << 20) + 1), 17);
  EXPECT_EQ(detail::lzma2_dict_property(0xFFFFFFFFu), 40);
}

TEST(SevenZ, FileOutputAndInputStreamLargeEntriesThroughDescriptors) {
  require_7zz();
  TempDir dir;
  const std::string big = random_text(3 << 20);
  const fs::path path = dir / "big.7z";
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  ASSERT_TRUE(fd.valid());
  FileOutput out(fd.get());
  auto writer = Writer::create(out, {.preset = 1, .password = "x"});
  const DataSource source = string_source(big);
  ASSERT_TRUE(writer->add("big.txt", false, {}, &source).has_value());
  ASSERT_TRUE(writer->finish().has_value());
  ASSERT_TRUE(fd.close());

  UniqueFd rfd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  auto in = FileInput::open(rfd.get());
  ASSERT_TRUE(in.has_value());
  auto reader = Reader::open(*in, "x");
  ASSERT_TRUE(reader.has_value());
  ASSERT_TRUE(reader->extract_all(dir / "out").has_value());
  EXPECT_EQ(read_file(dir / "out" / "big.txt"), big);
  auto listed = testing::run_process({"7zz", "l", "-slt", "-px", path.string()});
  ASSERT_TRUE(listed && listed->exit_code == 0);
  EXPECT_NE(listed->out.find("Method = LZMA2:20 7zAES:8\n"), std::string::npos) << listed->out;
  EXPECT_NE(listed->out.find("Solid = -"), std::string::npos) << listed->out;
}

}  // namespace
}  // namespace vantorel::base::sevenz

namespace vantorel::base::sevenz {
namespace {

// Large entries are compressed in blocks on several threads; the joined stream must read as one
// for us and for 7zz, across batch boundaries (more blocks than threads).
TEST(SevenZ, BlockCompressedEntriesReadAsOneStream) {
  require_7zz();
  TempDir dir;
  const std::string big = random_text(10 << 20);  // three 4 MiB blocks at preset 1
  for (unsigned threads : {1u, 2u, 4u}) {
    Bytes archive;
    MemoryOutput out(archive);
    auto writer = Writer::create(out, {.preset = 1, .threads = threads});
    const DataSource source = string_source(big);
    ASSERT_TRUE(writer->add("big.txt", false, {}, &source).has_value());
    ASSERT_TRUE(writer->finish().has_value());
    const fs::path dest = dir / fmt::format("ours{}", threads);
    ASSERT_TRUE(unpack(archive, dest, "").has_value()) << threads;
    EXPECT_EQ(read_file(dest / "big.txt"), big) << threads;
    const fs::path file = save(dir, fmt::format("t{}.7z", threads), archive);
    auto extracted = testing::run_process(
        {"7zz", "x", "-o" + (dir / fmt::format("theirs{}", threads)).string(), file.string()});
    ASSERT_TRUE(extracted && extracted->exit_code == 0) << (extracted ? extracted->out : "");
    EXPECT_EQ(read_file(dir / fmt::format("theirs{}", threads) / "big.txt"), big) << threads;
  }
  // 7zz's own multi-threaded LZMA2 output, decoded block by block.
  const fs::path src = dir.write("src/big.txt", big);
  const fs::path theirs = dir / "mt.7z";
  auto made = testing::run_process(
      {"7zz", "a", "-t7z", "-m0=lzma2:d=1m", "-mmt=4", theirs.string(), src.string()});
  ASSERT_TRUE(made && made->exit_code == 0);
  const std::string bytes = read_file(theirs);
  ASSERT_TRUE(unpack(as_bytes(bytes), dir / "mt", "").has_value());
  EXPECT_EQ(read_file(dir / "mt" / "big.txt"), big);
}

// Damage inside block-decoded data is an error or, in unchecked padding, the right data; never a
// crash or a hang.
TEST(SevenZ, DamagedBlockCompressedDataFailsCleanly) {
  const std::string big = random_text(6 << 20);
  Bytes archive;
  MemoryOutput out(archive);
  auto writer = Writer::create(out, {.preset = 1, .threads = 2});
  const DataSource source = string_source(big);
  ASSERT_TRUE(writer->add("big.txt", false, {}, &source).has_value());
  ASSERT_TRUE(writer->finish().has_value());
  for (std::size_t i = 1; i <= 12; ++i) {
    const std::size_t at = 32 + (archive.size() - 64) * i / 13;
    Bytes damaged = archive;
    damaged[at] ^= 0x5A;
    TempDir dir;
    if (unpack(damaged, dir / "d", "")) {
      EXPECT_TRUE(read_file(dir / "d" / "big.txt") == big) << at;
    }
    TempDir cut_dir;
    EXPECT_FALSE(unpack(ByteView(archive).first(at), cut_dir / "d", "")) << at;
  }
}

// One block larger than the decoder holds at a time (a single-threaded stream) decodes through
// one decoder from that block on.
TEST(SevenZ, ALargeSingleBlockDecodesSequentially) {
  const std::string big = random_text(40 << 20);
  Bytes archive;
  MemoryOutput out(archive);
  auto writer = Writer::create(out, {.preset = 1, .threads = 1});
  const DataSource source = string_source(big);
  ASSERT_TRUE(writer->add("big.txt", false, {}, &source).has_value());
  ASSERT_TRUE(writer->finish().has_value());
  TempDir dir;
  auto done = unpack(archive, dir / "out", "");
  ASSERT_TRUE(done.has_value()) << done.error().to_string();
  EXPECT_TRUE(read_file(dir / "out" / "big.txt") == big);
}

}  // namespace
}  // namespace vantorel::base::sevenz
