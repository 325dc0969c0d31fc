#include "components/foundation/encrypted_store/encrypted_store.h"

#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <thread>

#include "components/base/crypto/hash_blake3.h"
#include "components/base/crypto/random.h"
#include "components/base/fs/atomic_file.h"
#include "components/base/log/capture_sink.h"
#include "tests/support/subprocess.h"

namespace vantorel::foundation::encrypted_store {
namespace {

namespace fs = std::filesystem;
using base::Bytes;
using Kind = EncryptedStoreError::Kind;

constexpr std::string_view kMasterHex =
    "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";

class MemoryVault : public KeyVault {
 public:
  std::expected<std::optional<std::string>, std::string> get(std::string_view name) override {
    ++gets;
    if (fail_get) return std::unexpected(std::string("Keyring: vault locked"));
    auto it = items.find(std::string(name));
    if (it == items.end()) return std::optional<std::string>{};
    return std::optional<std::string>{it->second};
  }
  std::expected<void, std::string> set(std::string_view name, std::string_view text) override {
    ++sets;
    if (fail_set) return std::unexpected(std::string("Keyring: read-only"));
    items[std::string(name)] = std::string(text);
    return {};
  }

  std::map<std::string, std::string> items;
  bool fail_get = false;
  bool fail_set = false;
  int gets = 0;
  int sets = 0;
};

MasterKey key_of(std::string_view hex) { return std::move(*MasterKey::from_hex(hex)); }

class EncryptedStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("vantorel-es-" + base::to_hex(base::random_bytes(6)));
    dir_ = root_ / "secrets";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  EncryptedStore open(std::string_view hex = kMasterHex) {
    auto store = EncryptedStore::open(dir_, key_of(hex));
    EXPECT_TRUE(store) << store.error().to_string();
    return std::move(*store);
  }

  static Bytes bytes(std::string_view s) {
    auto b = base::as_bytes(s);
    return Bytes(b.begin(), b.end());
  }

  Bytes read(const fs::path& p) { return *base::read_file(p); }
  void write(const fs::path& p, const Bytes& b) {
    std::ofstream(p, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }

  std::vector<std::string> files_in_dir() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path root_;
  fs::path dir_;
};

TEST_F(EncryptedStoreTest, ValueRoundTripsAndFileHasTheDocumentedSize) {
  auto store = open();
  ASSERT_TRUE(store.set("s3_credential", bytes("{\"token\":1}")));
  auto value = store.get("s3_credential");
  ASSERT_TRUE(value);
  EXPECT_EQ(value->value(), bytes("{\"token\":1}"));
  EXPECT_EQ(fs::file_size(store.file_path("s3_credential")), 45u + 4 + 13 + 11);
}

TEST_F(EncryptedStoreTest, EmptyValueAndEmptyKeyNameAreValid) {
  auto store = open();
  ASSERT_TRUE(store.set("k", {}));
  EXPECT_EQ(store.get("k")->value(), Bytes{});
  EXPECT_EQ(fs::file_size(store.file_path("k")), 49u + 1);

  ASSERT_TRUE(store.set("", bytes("v")));
  EXPECT_EQ(store.get("")->value(), bytes("v"));
  // The file name is the keyed hash of no bytes.
  EXPECT_EQ(store.file_path("").filename().string().size(), 67u);
}

TEST_F(EncryptedStoreTest, RecordLayoutOpensWithIndependentlyDerivedKeys) {
  auto store = open();
  ASSERT_TRUE(store.set("cloud_encryption_key", bytes("\"secret\"")));

  // Derive both keys the documented way and open the file by hand with libsodium.
  auto master = *base::from_hex(kMasterHex);
  auto record_key = base::blake3_derive_key("vantorel-es xchacha20poly1305 v1", master);
  auto name_key = base::blake3_derive_key("vantorel-es blake3-names v1", master);
  const fs::path path =
      dir_ /
      (base::to_hex(base::blake3_keyed(name_key, base::as_bytes("cloud_encryption_key"))) + ".es");
  ASSERT_EQ(path, store.file_path("cloud_encryption_key"));
  Bytes file = read(path);
  ASSERT_EQ(base::to_hex(Bytes(file.begin(), file.begin() + 5)), "4553563101");
  Bytes plain(file.size() - 45);
  unsigned long long plain_len = 0;
  ASSERT_EQ(crypto_aead_xchacha20poly1305_ietf_decrypt(
                plain.data(), &plain_len, nullptr, file.data() + 29, file.size() - 29, file.data(),
                5, file.data() + 5, record_key.data()),
            0);
  EXPECT_EQ(base::to_hex(Bytes(plain.begin(), plain.begin() + 4)), "00000014");
  EXPECT_EQ(std::string(plain.begin() + 4, plain.end()), "cloud_encryption_key\"secret\"");
}

TEST_F(EncryptedStoreTest, FileNameMatchesB3sumKeyedHash) {
  if (!testing::have_program("b3sum")) GTEST_SKIP() << "b3sum not installed";
  auto store = open();
  auto name_key =
      base::blake3_derive_key("vantorel-es blake3-names v1", *base::from_hex(kMasterHex));
  // b3sum reads the key from standard input, so the key name comes from a file.
  fs::create_directories(root_);
  std::ofstream(root_ / "name") << "webdav_credential";
  auto out = testing::run_process({"b3sum", "--no-names", "--keyed", (root_ / "name").string()},
                                  std::string(base::as_chars(name_key)));
  ASSERT_TRUE(out && out->exit_code == 0);
  EXPECT_EQ(store.file_path("webdav_credential").filename().string(),
            out->out.substr(0, 64) + ".es");
}

TEST_F(EncryptedStoreTest, WritingTwiceLeavesOneFileWithTheSecondValueAndNoTemporary) {
  auto store = open();
  ASSERT_TRUE(store.set("k", bytes("one")));
  ASSERT_TRUE(store.set("k", bytes("two")));
  EXPECT_EQ(store.get("k")->value(), bytes("two"));
  auto names = files_in_dir();
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0], store.file_path("k").filename());
}

TEST_F(EncryptedStoreTest, DeleteTwiceGivesTrueThenFalse) {
  auto store = open();
  ASSERT_TRUE(store.set("k", bytes("v")));
  EXPECT_TRUE(store.contains("k"));
  EXPECT_EQ(store.delete_key("k").value(), true);
  EXPECT_EQ(store.delete_key("k").value(), false);
  EXPECT_FALSE(store.contains("k"));
  EXPECT_EQ(store.get("k").value(), std::nullopt);
  EXPECT_EQ(store.get_str("k").value(), std::nullopt);
}

TEST_F(EncryptedStoreTest, KeysListsReadableNamesSortedByBytes) {
  auto store = open();
  for (auto k : {"zeta", "Alpha", "mcp.token.a", "é", "alpha"})
    ASSERT_TRUE(store.set(k, bytes("v")));
  auto keys = store.keys();
  ASSERT_TRUE(keys);
  EXPECT_EQ(*keys, (std::vector<std::string>{"Alpha", "alpha", "mcp.token.a", "zeta", "é"}));
}

TEST_F(EncryptedStoreTest, MissingDirectoryListsNothingButWritesFailNamingTheTemporary) {
  auto store = open();
  fs::remove_all(dir_);
  EXPECT_EQ(store.keys().value(), std::vector<std::string>{});
  auto set = store.set("k", bytes("v"));
  ASSERT_FALSE(set);
  EXPECT_EQ(set.error().kind, Kind::Io);
  EXPECT_EQ(set.error().path.parent_path(), dir_);
  const std::string name = set.error().path.filename();
  EXPECT_EQ(name.size(), 5u + 16);
  EXPECT_EQ(name.substr(0, 5), ".tmp-");
  EXPECT_EQ(set.error().to_string(),
            "i/o error at " + set.error().path.string() + ": No such file or directory");
}

struct Damage {
  std::string name;
  std::function<void(Bytes&)> apply;
  Kind kind;
  std::string reason;  // for Corrupt
};

TEST_F(EncryptedStoreTest, DamagedRecordsGiveTheErrorTheUserSees) {
  const std::vector<Damage> cases = {
      {"truncated to 44", [](Bytes& b) { b.resize(44); }, Kind::Corrupt,
       "file shorter than header + tag"},
      {"empty", [](Bytes& b) { b.clear(); }, Kind::Corrupt, "file shorter than header + tag"},
      {"first byte", [](Bytes& b) { b[0] ^= 0x01; }, Kind::Corrupt, "bad magic"},
      {"newer format", [](Bytes& b) { b[4] = 2; }, Kind::Corrupt, "unsupported version 2"},
      {"nonce byte", [](Bytes& b) { b[5] ^= 0x80; }, Kind::Decrypt, ""},
      {"header-adjacent", [](Bytes& b) { b[28] ^= 0x01; }, Kind::Decrypt, ""},
      {"ciphertext byte", [](Bytes& b) { b[29] ^= 0x01; }, Kind::Decrypt, ""},
      {"tag byte", [](Bytes& b) { b.back() ^= 0x01; }, Kind::Decrypt, ""},
      {"truncated tag", [](Bytes& b) { b.pop_back(); }, Kind::Decrypt, ""},
      {"appended byte", [](Bytes& b) { b.push_back(0); }, Kind::Decrypt, ""},
  };
  auto store = open();
  for (const auto& c : cases) {
    ASSERT_TRUE(store.set("cloud_encryption_key", bytes("\"k\"")));
    const fs::path path = store.file_path("cloud_encryption_key");
    Bytes file = read(path);
    c.apply(file);
    write(path, file);

    auto got = store.get("cloud_encryption_key");
    ASSERT_FALSE(got) << c.name;
    EXPECT_EQ(got.error().kind, c.kind) << c.name;
    if (c.kind == Kind::Corrupt) {
      EXPECT_EQ(got.error().to_string(), "corrupt store file " + path.string() + ": " + c.reason)
          << c.name;
    } else {
      EXPECT_EQ(got.error().to_string(),
                "decryption failed for " + path.string() + " (wrong master key or tampered file)")
          << c.name;
    }
    // Still there, never repaired or removed.
    EXPECT_TRUE(store.contains("cloud_encryption_key")) << c.name;
    EXPECT_EQ(read(path), file) << c.name;
    // The listing leaves it out rather than failing.
    EXPECT_EQ(store.keys().value(), std::vector<std::string>{}) << c.name;
  }
}

TEST_F(EncryptedStoreTest, RecordCopiedOverAnotherKeyIsRefusedAndListedUnderItsOwnName) {
  auto store = open();
  ASSERT_TRUE(store.set("s3_credential", bytes("a")));
  fs::copy_file(store.file_path("s3_credential"), store.file_path("webdav_credential"));
  auto got = store.get("webdav_credential");
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().kind, Kind::Corrupt);
  EXPECT_EQ(got.error().detail,
            "record holds key \"s3_credential\", expected \"webdav_credential\"");
  EXPECT_EQ(store.keys().value(), (std::vector<std::string>{"s3_credential", "s3_credential"}));
}

TEST_F(EncryptedStoreTest, MismatchReasonEscapesQuotesBackslashesAndControls) {
  auto store = open();
  ASSERT_TRUE(store.set("a\"b\\c\n\x01", bytes("v")));
  fs::copy_file(store.file_path("a\"b\\c\n\x01"), store.file_path("plain"));
  auto got = store.get("plain");
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().detail, "record holds key \"a\\\"b\\\\c\\n\\u{1}\", expected \"plain\"");
}

TEST_F(EncryptedStoreTest, ValueThatIsNotUtf8IsCorruptForGetStrOnly) {
  auto store = open();
  ASSERT_TRUE(store.set("k", Bytes{0x61, 0xff}));
  EXPECT_TRUE(store.get("k"));
  auto text = store.get_str("k");
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error().to_string(), "corrupt store file " + store.file_path("k").string() +
                                          ": value is not valid UTF-8: invalid utf-8 sequence of "
                                          "1 bytes from index 1");
}

TEST_F(EncryptedStoreTest, KeyNameThatIsNotUtf8IsRefusedBeforeWriting) {
  auto store = open();
  auto set = store.set("\xff", bytes("v"));
  ASSERT_FALSE(set);
  EXPECT_EQ(set.error().kind, Kind::Codec);
  EXPECT_TRUE(files_in_dir().empty());
}

TEST_F(EncryptedStoreTest, NewMasterKeyMakesEarlierRecordsAbsentAndLeavesTheirFiles) {
  {
    auto old_store = open();
    ASSERT_TRUE(old_store.set("s3_credential", bytes("old")));
  }
  const std::string other = "ff" + std::string(kMasterHex.substr(2));
  auto store = open(other);
  EXPECT_EQ(store.get("s3_credential").value(), std::nullopt);
  ASSERT_TRUE(store.set("s3_credential", bytes("new")));
  EXPECT_EQ(files_in_dir().size(), 2u);

  base::log::ScopedLogCapture capture;
  EXPECT_EQ(store.keys().value(), std::vector<std::string>{"s3_credential"});
  EXPECT_EQ(store.get("s3_credential")->value(), bytes("new"));
  auto records = capture.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, base::log::Level::Warn);
  EXPECT_EQ(records[0].target, "encrypted_store");
  EXPECT_EQ(records[0].message, "record left out of the key list");
  EXPECT_EQ(records[0].fields,
            (std::vector<base::log::Field>{{"event", "record.skipped"},
                                           {"reason", "wrong_key_or_tampered"}}));
}

TEST_F(EncryptedStoreTest, ListingLogsWhyEachRecordWasLeftOut) {
  auto store = open();
  ASSERT_TRUE(store.set("a", bytes("v")));
  ASSERT_TRUE(store.set("b", bytes("v")));
  Bytes file = read(store.file_path("a"));
  file[0] = 'X';
  write(store.file_path("a"), file);
  file = read(store.file_path("b"));
  file[40] ^= 1;
  write(store.file_path("b"), file);

  base::log::ScopedLogCapture capture;
  EXPECT_EQ(store.keys().value(), std::vector<std::string>{});
  std::vector<std::string> reasons;
  for (const auto& r : capture.records()) reasons.push_back(*r.field("reason"));
  std::sort(reasons.begin(), reasons.end());
  EXPECT_EQ(reasons, (std::vector<std::string>{"corrupt", "wrong_key_or_tampered"}));
}

TEST_F(EncryptedStoreTest, LeftoverTemporaryIsNeitherListedNorRemoved) {
  auto store = open();
  ASSERT_TRUE(store.set("k", bytes("v")));
  write(dir_ / ".tmp-0123456789abcdef", bytes("partial"));
  write(dir_ / ".es", bytes("dot file"));
  EXPECT_EQ(store.keys().value(), std::vector<std::string>{"k"});
  ASSERT_TRUE(store.set("k2", bytes("v")));
  EXPECT_TRUE(fs::exists(dir_ / ".tmp-0123456789abcdef"));
}

TEST_F(EncryptedStoreTest, DirectoryAndRecordsAreClosedToOtherUsers) {
  fs::create_directories(dir_);
  fs::permissions(dir_, fs::perms::all);
  auto store = open();
  ASSERT_TRUE(store.set("k", bytes("v")));
  struct stat st {};
  ASSERT_EQ(::stat(dir_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(store.file_path("k").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(EncryptedStoreTest, DirectoryOfAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a directory to another user";
  fs::create_directories(dir_);
  ASSERT_EQ(::chown(dir_.c_str(), 65534, 65534), 0);
  auto store = EncryptedStore::open(dir_, key_of(kMasterHex));
  ASSERT_FALSE(store);
  EXPECT_EQ(store.error().kind, Kind::Io);
  EXPECT_EQ(
      store.error().to_string(),
      "i/o error at " + dir_.string() + ": directory belongs to user id 65534, not to this user");
}

// A file system without permissions: every mode change fails.
int refuse_mode_change(int, unsigned) { return EPERM; }

TEST_F(EncryptedStoreTest, DirectoryWhoseModeCannotChangeOpensWithAWarningAndStaysSealed) {
  fs::create_directories(dir_);
  fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  base::log::ScopedLogCapture capture;
  auto store = EncryptedStore::open(dir_, key_of(kMasterHex), refuse_mode_change);
  ASSERT_TRUE(store) << store.error().to_string();

  const auto records = capture.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, base::log::Level::Warn);
  EXPECT_EQ(records[0].target, "encrypted_store");
  EXPECT_EQ(records[0].message,
            "encryption still applies, directory open to other processes of the user");
  EXPECT_EQ(records[0].fields, (std::vector<base::log::Field>{{"event", "dir.restrict_failed"},
                                                              {"error", std::strerror(EPERM)}}));
  struct stat st {};
  ASSERT_EQ(::stat(dir_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);

  ASSERT_TRUE(store->set("token", bytes("plain secret")));
  EXPECT_EQ(store->get_str("token").value(), "plain secret");
  const Bytes file = read(store->file_path("token"));
  const std::string content(file.begin(), file.end());
  EXPECT_EQ(content.find("plain secret"), std::string::npos);
  EXPECT_EQ(content.find("token"), std::string::npos);
}

int count_mode_changes(int fd, unsigned mode) {
  static int calls = 0;
  if (fd < 0) return calls;  // a query from the test, not from the store
  ++calls;
  return ::fchmod(fd, mode) == 0 ? 0 : errno;
}

TEST_F(EncryptedStoreTest, ClosedDirectoryIsLeftAsItIsAndOpensWithoutAWarning) {
  fs::create_directories(dir_);
  fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::replace);
  const int before = count_mode_changes(-1, 0);
  base::log::ScopedLogCapture capture;
  ASSERT_TRUE(EncryptedStore::open(dir_, key_of(kMasterHex), count_mode_changes));
  EXPECT_EQ(count_mode_changes(-1, 0), before);
  EXPECT_TRUE(capture.records().empty());
}

TEST_F(EncryptedStoreTest, SymbolicLinkInPlaceOfTheDirectoryIsRefused) {
  const fs::path elsewhere = root_ / "elsewhere";
  fs::create_directories(elsewhere);
  fs::create_directory_symlink(elsewhere, dir_);
  // Even where modes cannot be changed, a link is refused, not warned about.
  for (auto change_mode : {EncryptedStore::ChangeMode{nullptr}, &refuse_mode_change}) {
    auto store = change_mode == nullptr
                     ? EncryptedStore::open(dir_, key_of(kMasterHex))
                     : EncryptedStore::open(dir_, key_of(kMasterHex), change_mode);
    ASSERT_FALSE(store);
    EXPECT_EQ(store.error().to_string(),
              "i/o error at " + dir_.string() + ": the directory is a symbolic link");
  }
  EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST_F(EncryptedStoreTest, DirectoryOfAnotherUserIsRefusedEvenWhereModesCannotChange) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a directory to another user";
  fs::create_directories(dir_);
  ASSERT_EQ(::chown(dir_.c_str(), 65534, 65534), 0);
  auto store = EncryptedStore::open(dir_, key_of(kMasterHex), refuse_mode_change);
  ASSERT_FALSE(store);
  EXPECT_EQ(
      store.error().to_string(),
      "i/o error at " + dir_.string() + ": directory belongs to user id 65534, not to this user");
}

TEST_F(EncryptedStoreTest, PathThatIsAFileCannotBecomeTheStore) {
  fs::create_directories(root_);
  write(dir_, bytes("x"));
  auto store = EncryptedStore::open(dir_, key_of(kMasterHex));
  ASSERT_FALSE(store);
  EXPECT_EQ(store.error().kind, Kind::Io);
}

TEST_F(EncryptedStoreTest, ConcurrentWritersAndReadersSeeWholeRecords) {
  auto store = open();
  ASSERT_TRUE(store.set("shared", Bytes(1000, 'a')));
  std::vector<std::thread> threads;
  std::atomic<int> bad{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        if (t % 2 == 0) {
          if (!store.set("shared", Bytes(1000, static_cast<std::uint8_t>('a' + t)))) ++bad;
        } else {
          auto v = store.get("shared");
          if (!v || !*v || (*v)->size() != 1000 ||
              std::count((*v)->begin(), (*v)->end(), (**v)[0]) != 1000) {
            ++bad;
          }
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(bad.load(), 0);
  EXPECT_EQ(files_in_dir().size(), 1u);
}

// ---- Master key ----

struct HexCase {
  std::string text;
  std::optional<std::string> error;  // nullopt: accepted
};

TEST(MasterKey, FromHexAcceptsOnly32BytesOfHex) {
  const std::string hex64(kMasterHex);
  const std::string upper = "000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F";
  const HexCase cases[] = {
      {hex64, std::nullopt},
      {"  " + hex64 + "\n", std::nullopt},
      {"\u3000" + hex64 + "\t", std::nullopt},
      {upper, std::nullopt},
      {hex64.substr(0, 62), "invalid master key: expected 32 bytes, got 31"},
      {hex64 + "00", "invalid master key: expected 32 bytes, got 33"},
      {hex64.substr(0, 63), "invalid master key: Odd number of digits"},
      {"", "invalid master key: expected 32 bytes, got 0"},
      {"zz" + hex64.substr(2), "invalid master key: Invalid character 'z' at position 0"},
      {hex64.substr(0, 10) + "é" + hex64.substr(12),
       "invalid master key: Invalid character 'é' at position 10"},
      {hex64.substr(0, 31) + " " + hex64.substr(32),
       "invalid master key: Invalid character ' ' at position 31"},
  };
  for (const auto& c : cases) {
    auto key = MasterKey::from_hex(c.text);
    if (!c.error) {
      ASSERT_TRUE(key) << c.text << ": " << key.error().to_string();
      EXPECT_EQ(base::to_hex(key->bytes()), hex64);
    } else {
      ASSERT_FALSE(key) << c.text;
      EXPECT_EQ(key.error().kind, Kind::InvalidMasterKey);
      EXPECT_EQ(key.error().to_string(), *c.error) << c.text;
    }
  }
}

TEST(MasterKey, CreatedOnceAsLowerCaseHexThenLoaded) {
  MemoryVault vault;
  auto first = MasterKey::load_or_create(vault);
  ASSERT_TRUE(first);
  ASSERT_EQ(vault.items.size(), 1u);
  const std::string& stored = vault.items.at("encrypted_store_master_key");
  EXPECT_EQ(stored.size(), 64u);
  EXPECT_EQ(stored, base::to_hex(first->bytes()));
  auto second = MasterKey::load_or_create(vault);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->bytes(), first->bytes());
  EXPECT_EQ(vault.sets, 1);
}

TEST(MasterKey, VaultFailuresAreKeyVaultErrors) {
  MemoryVault vault;
  vault.fail_get = true;
  auto key = MasterKey::load_or_create(vault);
  ASSERT_FALSE(key);
  EXPECT_EQ(key.error().to_string(), "key vault error: Keyring: vault locked");
  EXPECT_EQ(key.error().kind_name(), "key_vault");

  vault.fail_get = false;
  vault.fail_set = true;
  key = MasterKey::load_or_create(vault);
  ASSERT_FALSE(key);
  EXPECT_EQ(key.error().to_string(), "key vault error: Keyring: read-only");
  EXPECT_TRUE(vault.items.empty());
}

TEST(MasterKey, InvalidStoredTextIsAnErrorAndIsNotReplaced) {
  MemoryVault vault;
  vault.items["encrypted_store_master_key"] = "not a key";
  auto key = MasterKey::load_or_create(vault);
  ASSERT_FALSE(key);
  EXPECT_EQ(key.error().kind, Kind::InvalidMasterKey);
  EXPECT_EQ(vault.items.at("encrypted_store_master_key"), "not a key");
  EXPECT_EQ(vault.sets, 0);
}

TEST(MasterKey, MovedFromKeyHoldsZeros) {
  auto key = key_of(kMasterHex);
  MasterKey moved = std::move(key);
  EXPECT_EQ(key.bytes(), (std::array<std::uint8_t, 32>{}));  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(base::to_hex(moved.bytes()), kMasterHex);
}

TEST(EncryptedStoreError, KindNamesAndTexts) {
  const std::pair<EncryptedStoreError, std::pair<std::string, std::string>> cases[] = {
      {{Kind::Io, "/d/x.es", "Permission denied"},
       {"io", "i/o error at /d/x.es: Permission denied"}},
      {{Kind::Decrypt, "/d/x.es", ""},
       {"decrypt", "decryption failed for /d/x.es (wrong master key or tampered file)"}},
      {{Kind::Encrypt, {}, ""}, {"encrypt", "encryption failed"}},
      {{Kind::Corrupt, "/d/x.es", "bad magic"},
       {"corrupt", "corrupt store file /d/x.es: bad magic"}},
      {{Kind::InvalidMasterKey, {}, "Odd number of digits"},
       {"invalid_master_key", "invalid master key: Odd number of digits"}},
      {{Kind::KeyVault, {}, "Keyring: x"}, {"key_vault", "key vault error: Keyring: x"}},
      {{Kind::Codec, {}, "bad"}, {"codec", "codec error: bad"}},
  };
  for (const auto& [error, want] : cases) {
    EXPECT_EQ(error.kind_name(), want.first);
    EXPECT_EQ(error.to_string(), want.second);
  }
}

}  // namespace
}  // namespace vantorel::foundation::encrypted_store
