#include "components/platform/keychain_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "components/base/crypto/random.h"
#include "components/base/fs/atomic_file.h"

namespace vantorel::platform {
namespace {

namespace fs = std::filesystem;

const KeychainItemId kItem{std::nullopt, "svc", "encrypted_store_master_key"};

mode_t mode_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

class FileKeychainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("vantorel-fkc-" + base::to_hex(base::random_bytes(6)));
    fs::create_directories(root_);
    dir_ = root_ / "keychain";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  std::shared_ptr<FileKeychain> open() {
    auto kc = FileKeychain::open(dir_);
    EXPECT_TRUE(kc) << kc.error().to_string();
    return kc ? *kc : nullptr;
  }

  void write(const std::string& text) {
    std::ofstream(dir_ / "items.json", std::ios::trunc) << text;
  }

  fs::path root_;
  fs::path dir_;
};

TEST_F(FileKeychainTest, DirectoryIs0700AndFileIs0600) {
  auto kc = open();
  ASSERT_TRUE(kc->set_generic_password(kItem, "00ff"));
  EXPECT_EQ(mode_of(dir_), 0700u);
  EXPECT_EQ(mode_of(kc->file_path()), 0600u);
}

TEST_F(FileKeychainTest, LooseModesOfOwnDirectoryAndFileAreTightened) {
  {
    auto kc = open();
    ASSERT_TRUE(kc->set_generic_password(kItem, "v"));
  }
  fs::permissions(dir_, fs::perms::all);
  fs::permissions(dir_ / "items.json", fs::perms::all);
  auto kc = open();
  EXPECT_EQ(kc->find_generic_password(kItem)->value(), "v");
  EXPECT_EQ(mode_of(dir_), 0700u);
  EXPECT_EQ(mode_of(dir_ / "items.json"), 0600u);
}

TEST_F(FileKeychainTest, SecondInstanceSeesWritesWithoutCaching) {
  auto a = open();
  auto b = open();
  ASSERT_TRUE(a->set_generic_password(kItem, "one"));
  EXPECT_EQ(b->find_generic_password(kItem)->value(), "one");
  ASSERT_TRUE(b->set_generic_password(kItem, "two"));
  EXPECT_EQ(a->find_generic_password(kItem)->value(), "two");
}

TEST_F(FileKeychainTest, DamagedFileIsReportedAndNeverOverwritten) {
  fs::create_directories(dir_);
  fs::permissions(dir_, fs::perms::owner_all);
  write("{\"format\":1,\"items\":[{\"service\":");
  auto kc = FileKeychain::open(dir_);
  ASSERT_FALSE(kc);
  EXPECT_EQ(kc.error().kind, KeychainError::Kind::PlatformFailure);
  EXPECT_NE(kc.error().detail.find("is damaged"), std::string::npos) << kc.error().detail;
  auto before = base::read_file(dir_ / "items.json");

  // Damaged after opening: reads and writes both refuse, and the bytes stay as they were.
  write("{\"format\":1,\"items\":[]}");
  auto opened = open();
  write("not json");
  EXPECT_FALSE(opened->find_generic_password(kItem));
  auto set = opened->set_generic_password(kItem, "new");
  ASSERT_FALSE(set);
  EXPECT_EQ(set.error().kind, KeychainError::Kind::PlatformFailure);
  EXPECT_EQ(base::as_chars(*base::read_file(dir_ / "items.json")), "not json");
  EXPECT_TRUE(before);
}

TEST_F(FileKeychainTest, NewerFormatIsRefused) {
  fs::create_directories(dir_);
  write("{\"format\":2,\"items\":[]}");
  auto kc = FileKeychain::open(dir_);
  ASSERT_FALSE(kc);
  EXPECT_EQ(kc.error().to_string(), "Keyring: the keychain failed: keychain file " +
                                        (dir_ / "items.json").string() +
                                        " has format 2, newer than this program's 1");
}

TEST_F(FileKeychainTest, SymbolicLinksAreRefused) {
  fs::create_directories(root_ / "elsewhere");
  fs::create_directory_symlink(root_ / "elsewhere", dir_);
  auto kc = FileKeychain::open(dir_);
  ASSERT_FALSE(kc);
  EXPECT_EQ(kc.error().kind, KeychainError::Kind::NoStorageAccess);

  fs::remove(dir_);
  fs::create_directories(dir_);
  std::ofstream(root_ / "target.json") << "{\"format\":1,\"items\":[]}";
  fs::create_symlink(root_ / "target.json", dir_ / "items.json");
  kc = FileKeychain::open(dir_);
  ASSERT_FALSE(kc);
  EXPECT_EQ(kc.error().kind, KeychainError::Kind::NoStorageAccess);
}

TEST_F(FileKeychainTest, DirectoryOrFileOfAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give files to another user";
  const uid_t nobody = 65534;
  fs::create_directories(dir_);
  ASSERT_EQ(::chown(dir_.c_str(), nobody, nobody), 0);
  auto kc = FileKeychain::open(dir_);
  ASSERT_FALSE(kc);
  EXPECT_EQ(kc.error().kind, KeychainError::Kind::NoStorageAccess);
  EXPECT_NE(kc.error().detail.find("belongs to user id 65534"), std::string::npos);

  ASSERT_EQ(::chown(dir_.c_str(), 0, 0), 0);
  write("{\"format\":1,\"items\":[]}");
  ASSERT_EQ(::chown((dir_ / "items.json").c_str(), nobody, nobody), 0);
  kc = FileKeychain::open(dir_);
  ASSERT_FALSE(kc);
  EXPECT_EQ(kc.error().kind, KeychainError::Kind::NoStorageAccess);
}

TEST_F(FileKeychainTest, SecretThatIsNotUtf8ReadsAsBadEncoding) {
  fs::create_directories(dir_);
  write(R"({"format":1,"items":[{"domain":"User","service":"svc",)"
        R"("account":"encrypted_store_master_key","secret_hex":"61ff"}]})");
  auto kc = open();
  auto found = kc->find_generic_password(kItem);
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error().kind, KeychainError::Kind::BadEncoding);
}

}  // namespace
}  // namespace vantorel::platform
