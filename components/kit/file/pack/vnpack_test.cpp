#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "components/base/codec/tar.h"
#include "components/base/crypto/hash_blake3.h"
#include "components/base/crypto/random.h"
#include "components/kit/file/pack/sevenz_pack.h"
#include "components/kit/file/pack/vnpack.h"
#include "components/kit/file/pack/vnpack_reader.h"
#include "components/kit/file/pack/vnpack_writer.h"
#include "tests/support/file_tree.h"
#include "tests/support/temp_dir.h"

namespace vantorel::kit::file::pack {
namespace {

namespace fs = std::filesystem;
using testing::file_tree;
using testing::read_file;
using testing::TempDir;
using K = Error::Kind;

const bundle::PackSecret kSecret{"0123", "key material", "clip-1"};

KeyMaterialProvider provider_of(std::string material, int* calls = nullptr) {
  return [material, calls](const KdfSelector&) -> std::optional<base::Bytes> {
    if (calls) ++*calls;
    return base::Bytes(material.begin(), material.end());
  };
}

std::array<std::uint8_t, kVnPackHeaderSize> header_bytes(std::string_view selector = "clip-1") {
  return build_header(1024, false, *KdfSelector::create(selector)).serialize();
}

TEST(VnPackFormat, PayloadLengthsAddOneTagPerChunk) {
  EXPECT_EQ(vnpack_payload_len(0, true), 16u);
  EXPECT_EQ(vnpack_payload_len(1024, true), 1040u);
  EXPECT_EQ(vnpack_payload_len(65'536, true), 65'552u);
  EXPECT_EQ(vnpack_payload_len(65'537, true), 65'569u);
  EXPECT_EQ(vnpack_payload_len(65'537, false), 65'537u);
}

TEST(VnPackFormat, SelectorsArePrintableAsciiOfOneTo64Bytes) {
  EXPECT_TRUE(KdfSelector::create(std::string(64, 'a')));
  struct Case {
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {std::string(65, 'a'),
       "VnPackUnsupportedSelector: KDF selector must be 1..=64 bytes, got 65"},
      {"", "VnPackUnsupportedSelector: KDF selector must be 1..=64 bytes, got 0"},
      {"a b",
       "VnPackUnsupportedSelector: KDF selector must be ASCII graphic (0x21..=0x7E), got byte "
       "0x20"},
      {"a\x80",
       "VnPackUnsupportedSelector: KDF selector must be ASCII graphic (0x21..=0x7E), got byte "
       "0x80"},
  };
  for (const Case& c : cases) {
    auto s = KdfSelector::create(c.bytes);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().to_string(), c.text);
  }
}

TEST(VnPackFormat, HeaderChecksComeInOrderWithTheirTexts) {
  struct Case {
    std::size_t at;
    std::uint8_t value;
    std::string text;
  };
  const Case cases[] = {
      {0, 'X', "magic mismatch"},
      {8, 3, "unsupported version=3 (this build only reads vn-pack revision 2)"},
      {9, 1, "unsupported codec=1 (only codec=0 store is implemented in this version)"},
      {10, 2,
       "flags contain undefined bits (only 0=plain and 1=encrypted are valid); actual 0b00000010"},
      {11, 0, "kdf_selector_len must be 1..=64, got 0"},
      {11, 65, "kdf_selector_len must be 1..=64, got 65"},
      {40, 1, "kdf_selector padding must be all 0x00"},
      {13, ' ',
       "invalid kdf_selector in header: VnPackUnsupportedSelector: KDF selector must be ASCII "
       "graphic (0x21..=0x7E), got byte 0x20"},
      {80, 1, "plain pack (flags.encrypted=0) must have an all-zero pack_salt (spec §5.3)"},
  };
  for (const Case& c : cases) {
    auto bytes = header_bytes();
    bytes[c.at] = c.value;
    auto parsed = VnPackHeader::parse(bytes);
    ASSERT_FALSE(parsed) << c.text;
    EXPECT_EQ(parsed.error().to_string(), "VnPackCorrupt: " + c.text);
  }
  auto good = VnPackHeader::parse(header_bytes());
  ASSERT_TRUE(good);
  EXPECT_EQ(good->kdf_selector.to_string(), "clip-1");
  EXPECT_EQ(good->payload_len, 1024u);
}

TEST(VnPackFormat, KeysDependOnMaterialAndSalt) {
  const auto selector = *KdfSelector::create("x");
  const VnPackHeader a = build_header(10, true, selector);
  const VnPackHeader b = build_header(10, true, selector);
  EXPECT_NE(a.pack_salt, b.pack_salt);
  EXPECT_NE(derive_pack_key(base::as_bytes("m"), a), derive_pack_key(base::as_bytes("m"), b));
  EXPECT_EQ(derive_pack_key(base::as_bytes("m"), a), derive_pack_key(base::as_bytes("m"), a));
  EXPECT_NE(derive_pack_key(base::as_bytes("m"), a), derive_pack_key(base::as_bytes("n"), a));
  EXPECT_EQ(base::to_hex(chunk_nonce(0x0102, true)),
            "000000"
            "0000000000000102"
            "01");
}

class VnPackFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.write("b/info.clipsummary", "{}");
    dir_.write("b/a/x", "inside a");
    dir_.write("b/B", "upper");
    const base::Bytes noise = base::random_bytes(200'000);
    dir_.write("b/data/blob", base::as_chars(noise));
    fs::create_directories(dir_ / "b" / "empty");
    fs::create_symlink("/etc", dir_ / "b" / "link");
  }
  fs::path pack(const bundle::PackSecret* secret, const std::string& name = "p.clippack") {
    auto written = compress_to_path_vnpack(dir_ / "b", "clip-1", dir_ / name, secret, 0);
    EXPECT_TRUE(written) << written.error().to_string();
    EXPECT_EQ(written->size, fs::file_size(dir_ / name));
    EXPECT_EQ(written->digest, base::blake3(base::as_bytes(read_file(dir_ / name))));
    return dir_ / name;
  }
  std::map<std::string, std::string> expected() {
    auto t = file_tree(dir_ / "b");
    t.erase("link");
    return t;
  }
  TempDir dir_;
};

TEST_F(VnPackFiles, PlainAndEncryptedPacksRoundTrip) {
  const fs::path plain = pack(nullptr, "plain");
  auto selector = unpack_vnpack(plain, dir_ / "out-plain", nullptr, "clip-1");
  ASSERT_TRUE(selector) << selector.error().to_string();
  EXPECT_EQ(file_tree(dir_ / "out-plain"), expected());

  const fs::path encrypted = pack(&kSecret, "enc");
  const KeyMaterialProvider provider = provider_of("key material");
  selector = unpack_vnpack(encrypted, dir_ / "out-enc", &provider, std::nullopt);
  ASSERT_TRUE(selector) << selector.error().to_string();
  EXPECT_EQ(selector->to_string(), "clip-1");
  EXPECT_EQ(file_tree(dir_ / "out-enc"), expected());
  // The dispatcher takes plain stream packs, never encrypted ones.
  ASSERT_TRUE(decompress_smart(plain, dir_ / "smart", std::nullopt));
  EXPECT_EQ(file_tree(dir_ / "smart"), expected());
  EXPECT_EQ(decompress_smart(encrypted, dir_ / "smart2", "pw").error().kind(),
            K::VnPackKeyMaterialRequired);
}

TEST_F(VnPackFiles, EntriesAreSortedByNameWithDirectoriesBeforeTheirContents) {
  const fs::path plain = pack(nullptr);
  const std::string bytes = read_file(plain);
  auto pos = std::make_shared<std::size_t>(kVnPackHeaderSize);
  base::tar::Reader reader(
      [&bytes, pos](std::span<std::uint8_t> out) -> std::expected<std::size_t, std::string> {
        const std::size_t n = std::min(out.size(), bytes.size() - *pos);
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(*pos), n, out.begin());
        *pos += n;
        return n;
      });
  std::vector<std::string> paths;
  while (auto next = reader.next()) {
    if (!*next) break;
    paths.push_back((*next)->path);
  }
  EXPECT_EQ(paths, (std::vector<std::string>{"B", "a", "a/x", "data", "data/blob", "empty",
                                             "info.clipsummary"}));
}

TEST_F(VnPackFiles, PlainPacksOfAnUnchangedBundleAreByteIdentical) {
  EXPECT_EQ(read_file(pack(nullptr, "one")), read_file(pack(nullptr, "two")));
  EXPECT_NE(read_file(pack(&kSecret, "three")), read_file(pack(&kSecret, "four")));
}

TEST_F(VnPackFiles, DamageIsDetected) {
  const std::string enc = read_file(pack(&kSecret, "enc"));
  const std::string plain = read_file(pack(nullptr, "plain"));
  const KeyMaterialProvider provider = provider_of("key material");
  struct Case {
    std::string name;
    std::string bytes;
    std::string text;
  };
  std::string flipped_header = enc;
  flipped_header[80] ^= 1;  // a salt byte: the header parses, chunk 0 fails
  const Case cases[] = {
      {"cut at a chunk boundary", enc.substr(0, kVnPackHeaderSize + kVnPackSealedChunkSize),
       "Aead: authentication failed"},
      {"cut inside a chunk", enc.substr(0, kVnPackHeaderSize + kVnPackSealedChunkSize + 10),
       "VnPackCorrupt: ciphertext chunk 1 is 10 bytes, shorter than the tag length 16; stream is "
       "truncated"},
      {"appended byte", enc + "x", "Aead: authentication failed"},
      {"header changed", flipped_header, "Aead: authentication failed"},
      {"short file", enc.substr(0, 99),
       "VnPackCorrupt: header read failed (less than 100B): failed to fill whole buffer"},
      {"plain appended", plain + "x",
       fmt::format(
           "VnPackCorrupt: plaintext payload contains trailing bytes after declared payload_len={}",
           plain.size() - 100)},
      {"plain truncated", plain.substr(0, plain.size() - 1),
       fmt::format("VnPackCorrupt: plaintext payload was truncated: header declares "
                   "payload_len={}, but only {} bytes were available",
                   plain.size() - 100, plain.size() - 101)},
  };
  for (const Case& c : cases) {
    const fs::path file = dir_.write("damaged", c.bytes);
    auto result = unpack_vnpack(file, dir_ / ("out-" + c.name), &provider, std::nullopt);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error().to_string(), c.text) << c.name;
  }
}

TEST_F(VnPackFiles, KeyMaterialAndIdentityAreCheckedBeforeAnythingIsWritten) {
  const fs::path enc = pack(&kSecret, "enc");
  auto none = unpack_vnpack(enc, dir_ / "none", nullptr, std::nullopt);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().kind(), K::EncryptedButNoPassword);
  EXPECT_FALSE(fs::exists(dir_ / "none"));

  int calls = 0;
  const KeyMaterialProvider provider = provider_of("key material", &calls);
  auto foreign = unpack_vnpack(enc, dir_ / "foreign", &provider, "CLIP-1");
  ASSERT_FALSE(foreign);
  EXPECT_EQ(foreign.error().to_string(),
            "VnPackIdentityMismatch: package declares CLIP-1, but carries clip-1");
  EXPECT_EQ(calls, 0);

  ASSERT_TRUE(unpack_vnpack(pack(nullptr, "plain"), dir_ / "plain-out", &provider, std::nullopt));
  EXPECT_EQ(calls, 0);
}

// Hand-made plain packs with the tar entries a writer of ours never produces.
std::string plain_pack_of(const std::string& tar) {
  std::string full = tar + std::string(base::tar::kEndMarkerSize, '\0');
  const auto header = build_header(full.size(), false, *KdfSelector::create("x")).serialize();
  return std::string(header.begin(), header.end()) + full;
}

std::string tar_entry(std::string_view path, char type, const std::string& data,
                      std::uint32_t mode) {
  const base::Bytes h = base::tar::gnu_header_blocks(path, type, data.size(), mode);
  return std::string(h.begin(), h.end()) + data +
         std::string(base::tar::padding_for(data.size()), '\0');
}

TEST(VnPackUnpack, RefusesUnsafeEntriesAndStripsExecutableBits) {
  TempDir dir;
  struct Case {
    std::string tar;
    std::string text;
  };
  const Case cases[] = {
      {tar_entry("/abs", '0', "x", 0644),
       "rejected unsafe entry path (absolute path or contains `..`): /abs"},
      {tar_entry("a/../../b", '0', "x", 0644),
       "rejected unsafe entry path (absolute path or contains `..`): a/../../b"},
      {tar_entry("./a", '0', "x", 0644),
       "rejected unsafe entry path (absolute path or contains `..`): ./a"},
      {tar_entry("link", '2', "", 0777),
       "rejected non-regular tar entry type Symlink (symlinks, hardlinks, and device nodes are not "
       "written)"},
  };
  for (const Case& c : cases) {
    const std::string pack = plain_pack_of(c.tar);
    MemoryPackSource source(base::as_bytes(pack));
    auto result = decompress_vnpack(source, dir / "out", nullptr, std::nullopt);
    ASSERT_FALSE(result) << c.text;
    EXPECT_EQ(result.error().to_string(), "VnPackCorrupt: " + c.text);
  }
  EXPECT_FALSE(fs::exists(dir / "abs"));
  EXPECT_FALSE(fs::exists(dir.path().parent_path() / "b"));

  const std::string pack =
      plain_pack_of(tar_entry("suid", '0', "a", 04755) + tar_entry("private", '0', "b", 0600));
  MemoryPackSource source(base::as_bytes(pack));
  ASSERT_TRUE(decompress_vnpack(source, dir / "modes", nullptr, std::nullopt));
  struct stat st {};
  ASSERT_EQ(::stat((dir / "modes" / "suid").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  ASSERT_EQ(::stat((dir / "modes" / "private").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST(VnPackWrite, SelectorIsCheckedBeforeAnyFileExists) {
  TempDir dir;
  fs::create_directories(dir / "b");
  const bundle::PackSecret long_selector{"", "m", std::string(65, 's')};
  auto result = compress_to_path_vnpack(dir / "b", "id", dir / "out" / "p", &long_selector, 0);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), K::VnPackUnsupportedSelector);
  EXPECT_FALSE(fs::exists(dir / "out"));
  // An empty bundle: the tar is the end marker alone.
  auto empty = compress_to_path_vnpack(dir / "b", "id", dir / "p", nullptr, 0);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->size, 1124u);
  auto sealed = compress_to_path_vnpack(dir / "b", "id", dir / "q", &kSecret, 0);
  ASSERT_TRUE(sealed);
  EXPECT_EQ(sealed->size, 1140u);
}

}  // namespace
}  // namespace vantorel::kit::file::pack
