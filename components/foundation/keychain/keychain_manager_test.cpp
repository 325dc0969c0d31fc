#include "components/foundation/keychain/keychain_manager.h"

#include <gtest/gtest.h>

#include <fstream>

#include "components/base/crypto/random.h"
#include "components/base/log/capture_sink.h"
#include "components/foundation/keychain/keychain_test_support.h"
#include "components/platform/keychain_memory.h"

namespace vantorel::foundation::keychain {
namespace {

namespace fs = std::filesystem;
using base::log::Level;
using platform::InMemoryKeychain;
using platform::KeychainError;

class KeychainManagerTest : public KeychainManagerFixture {
 protected:
  void flip_byte(const fs::path& path, std::size_t offset) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(static_cast<std::streamoff>(offset));
    char c;
    f.get(c);
    f.seekp(static_cast<std::streamoff>(offset));
    f.put(static_cast<char>(c ^ 0x01));
  }

  static S3Credential s3() {
    return {{"AKID", "secret", std::nullopt}, {"https://s3.test", "us-east-1", "b", true, false}};
  }
};

TEST_F(KeychainManagerTest, FirstStartCreatesTheMasterKeyItemAndTheStore) {
  auto manager = make();
  ASSERT_TRUE(manager);
  auto master = keychain_->peek(item("encrypted_store_master_key"));
  ASSERT_TRUE(master);
  EXPECT_EQ(master->size(), 64u);
  EXPECT_TRUE(fs::is_directory(dir_));
  // A second manager on the same service and directory shares the records.
  ASSERT_TRUE(manager->set_record(kS3CredentialKey, s3()));
  auto second = make();
  EXPECT_EQ(second->read_record_lenient<S3Credential>(kS3CredentialKey).value(), s3());
  EXPECT_EQ(keychain_->peek(item("encrypted_store_master_key")), master);
}

TEST_F(KeychainManagerTest, UnreadableMasterKeyFailsConstructionWithInstance) {
  keychain_->fail(InMemoryKeychain::Operation::Find, std::string(kService),
                  "encrypted_store_master_key",
                  {KeychainError::Kind::NoStorageAccess, "the login keychain is locked"});
  auto manager = KeychainManager::create(keychain_, std::nullopt, std::string(kService), dir_);
  ASSERT_FALSE(manager);
  EXPECT_EQ(manager.error().to_string(),
            "Keychain: Instance: key vault error: Keyring: no access to the keychain: the login "
            "keychain is locked");
  EXPECT_EQ(errors::stable_code(manager.error().code()), "internal");
  EXPECT_FALSE(fs::exists(dir_));
}

TEST_F(KeychainManagerTest, InvalidStoredMasterKeyFailsConstructionAndIsKept) {
  ASSERT_TRUE(keychain_->set_generic_password(item("encrypted_store_master_key"), "abc"));
  auto manager = KeychainManager::create(keychain_, std::nullopt, std::string(kService), dir_);
  ASSERT_FALSE(manager);
  EXPECT_EQ(manager.error().to_string(),
            "Keychain: Instance: invalid master key: Odd number of digits");
  EXPECT_EQ(keychain_->peek(item("encrypted_store_master_key")), "abc");
}

TEST_F(KeychainManagerTest, MissingRecordIsAbsentAndSilent) {
  auto manager = make();
  base::log::ScopedLogCapture capture;
  EXPECT_EQ(manager->read_record_lenient<S3Credential>(kS3CredentialKey).value(), std::nullopt);
  EXPECT_TRUE(capture.records().empty());
}

TEST_F(KeychainManagerTest, UnparseableRecordIsAbsentWithOneWarningUntilRewritten) {
  auto manager = make();
  ASSERT_TRUE(manager->store().set(kS3CredentialKey, base::as_bytes("not json")));
  {
    base::log::ScopedLogCapture capture;
    EXPECT_EQ(manager->read_record_lenient<S3Credential>(kS3CredentialKey).value(), std::nullopt);
    auto records = capture.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, Level::Warn);
    EXPECT_EQ(records[0].target, "vantorel_kit::keychain");
    EXPECT_EQ(records[0].message, "treated as not configured, needs setting up again");
    EXPECT_EQ(records[0].fields, (std::vector<base::log::Field>{{"event", "record.discarded"},
                                                                {"record", "s3_credential"},
                                                                {"reason", "parse_failed"}}));
  }
  ASSERT_TRUE(manager->set_record(kS3CredentialKey, s3()));
  EXPECT_EQ(manager->read_record_lenient<S3Credential>(kS3CredentialKey).value(), s3());
}

TEST_F(KeychainManagerTest, TamperedRecordIsAbsentAndLoggedAsPossibleTampering) {
  auto manager = make();
  ASSERT_TRUE(manager->set_cloud_encryption_key("k3y"));
  flip_byte(manager->store().file_path(kCloudEncryptionKeyKey), 29);
  base::log::ScopedLogCapture capture;
  EXPECT_EQ(manager->read_record_lenient<std::string>(kCloudEncryptionKeyKey).value(),
            std::nullopt);
  auto records = capture.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, Level::Error);
  EXPECT_EQ(records[0].message, "treated as not configured, possible tampering");
  EXPECT_EQ(records[0].fields, (std::vector<base::log::Field>{{"event", "record.decrypt_failed"},
                                                              {"record", "cloud_encryption_key"},
                                                              {"code", "corrupt_data"}}));
  // Left in place until the next write replaces it.
  EXPECT_TRUE(manager->store().contains(kCloudEncryptionKeyKey));
}

TEST_F(KeychainManagerTest, DamagedHeaderIsAbsentAndLoggedAsCorrupt) {
  auto manager = make();
  ASSERT_TRUE(manager->set_record(kS3CredentialKey, s3()));
  flip_byte(manager->store().file_path(kS3CredentialKey), 0);
  base::log::ScopedLogCapture capture;
  EXPECT_EQ(manager->read_record_lenient<S3Credential>(kS3CredentialKey).value(), std::nullopt);
  auto event = capture.sink().find_event("record.discarded");
  ASSERT_TRUE(event);
  EXPECT_EQ(event->message, "treated as not configured");
  EXPECT_EQ(*event->field("reason"), "corrupt");
}

TEST_F(KeychainManagerTest, ReplacedMasterKeyMakesEveryRecordAbsentWithoutALogLine) {
  {
    auto manager = make();
    ASSERT_TRUE(manager->set_record(kS3CredentialKey, s3()));
    ASSERT_TRUE(manager->set_cloud_encryption_key("k"));
  }
  ASSERT_TRUE(keychain_->set_generic_password(item("encrypted_store_master_key"),
                                              base::to_hex(base::random_bytes(32))));
  auto manager = make();
  base::log::ScopedLogCapture capture;
  EXPECT_EQ(manager->read_record_lenient<S3Credential>(kS3CredentialKey).value(), std::nullopt);
  EXPECT_EQ(manager->read_record_lenient<std::string>(kCloudEncryptionKeyKey).value(),
            std::nullopt);
  EXPECT_TRUE(capture.records().empty());
  // Two old records and the marker of the first start, plus the marker of this one.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 4);
}

TEST_F(KeychainManagerTest, StoreFailuresReachTheCallerAsQueryCreateAndDelete) {
  auto manager = make();
  fs::create_directories(manager->store().file_path(kS3CredentialKey));
  auto read = manager->read_record_lenient<S3Credential>(kS3CredentialKey);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().to_string(), "Keychain: Query: s3_credential, i/o error at " +
                                          manager->store().file_path(kS3CredentialKey).string() +
                                          ": Is a directory");
  auto cleared = manager->clear_all_s3_credentials();
  ASSERT_FALSE(cleared);
  EXPECT_EQ(cleared.error().to_string().rfind("Keychain: Delete: s3_credential, i/o error at ", 0),
            0u);

  fs::remove_all(dir_);
  auto written = manager->set_record(kWebDavCredentialKey, WebCredential{});
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().to_string().rfind(
                "Keychain: Create: webdav_credential, i/o error at " + dir_.string() + "/.tmp-", 0),
            0u);
}

TEST_F(KeychainManagerTest, WebCredentialsAreStoredInTheirJsonForm) {
  auto manager = make();
  ASSERT_TRUE(manager->set_record(kWebDavCredentialKey,
                                  WebCredential{AnonymousAccess{}, {"https://dav.test", {}}}));
  EXPECT_EQ(manager->store().get_str(kWebDavCredentialKey).value(),
            R"({"token":"anonymous","config":{"url":"https://dav.test","root":null}})");
  ASSERT_TRUE(manager->set_record(kWebDavCredentialKey,
                                  WebCredential{BasicAuth{"u", "p"}, {"https://dav.test", {}}}));
  EXPECT_EQ(manager->store().get_str(kWebDavCredentialKey).value(),
            R"({"token":{"basic":{"auth":{"username":"u","password":"p"}}},)"
            R"("config":{"url":"https://dav.test","root":null}})");
}

TEST_F(KeychainManagerTest, ArrayFormAndExtraMembersReadLikeTheObjectForm) {
  auto manager = make();
  ASSERT_TRUE(manager->store().set(
      kS3CredentialKey,
      base::as_bytes(
          R"([["AKID","secret",null],["https://s3.test","us-east-1","b",true,false]])")));
  EXPECT_EQ(manager->read_record_lenient<S3Credential>(kS3CredentialKey).value(), s3());
  ASSERT_TRUE(manager->store().set(
      kS3CredentialKey,
      base::as_bytes(R"({"token":{"access_key":"AKID","secret_key":"secret","session_token":null},)"
                     R"("note":"x","config":{"endpoint":"https://s3.test","region":"us-east-1",)"
                     R"("bucket":"b","use_ssl":true,"force_path_style":false}})")));
  EXPECT_EQ(manager->read_record_lenient<S3Credential>(kS3CredentialKey).value(), s3());
}

TEST_F(KeychainManagerTest, CloudEncryptionKeyIsAJsonStringWithEscapes) {
  auto manager = make();
  ASSERT_TRUE(manager->set_cloud_encryption_key("pa\"ss\\word"));
  EXPECT_EQ(manager->store().get_str(kCloudEncryptionKeyKey).value(), R"("pa\"ss\\word")");
  EXPECT_EQ(manager->read_record_lenient<std::string>(kCloudEncryptionKeyKey).value(),
            "pa\"ss\\word");
  ASSERT_TRUE(manager->clear_all_cloud_encryption_key());
  EXPECT_EQ(manager->read_record_lenient<std::string>(kCloudEncryptionKeyKey).value(),
            std::nullopt);
}

TEST_F(KeychainManagerTest, ClearingTwiceSucceedsBothTimes) {
  auto manager = make();
  ASSERT_TRUE(manager->set_record(kS3CredentialKey, s3()));
  EXPECT_TRUE(manager->clear_all_s3_credentials());
  EXPECT_TRUE(manager->clear_all_s3_credentials());
  EXPECT_TRUE(manager->clear_all_webdav_credentials());
  EXPECT_FALSE(manager->store().contains(kS3CredentialKey));
}

TEST_F(KeychainManagerTest, McpTokensAreRawTextUnderTheirClientKey) {
  auto manager = make();
  ASSERT_TRUE(manager->set_mcp_client_token("client-1", "tok\"en"));
  EXPECT_EQ(manager->store().get_str("mcp.token.client-1").value(), "tok\"en");
  EXPECT_EQ(manager->get_mcp_client_token("client-1").value(), "tok\"en");
  EXPECT_EQ(manager->get_mcp_client_token("client-2").value(), std::nullopt);
  EXPECT_TRUE(manager->clear_mcp_client_token("client-1"));
  EXPECT_TRUE(manager->clear_mcp_client_token("client-1"));
  EXPECT_EQ(manager->get_mcp_client_token("client-1").value(), std::nullopt);
}

TEST_F(KeychainManagerTest, UndecryptableMcpTokenAsksForANewOne) {
  auto manager = make();
  ASSERT_TRUE(manager->set_mcp_client_token("c", "t"));
  flip_byte(manager->store().file_path("mcp.token.c"), 40);
  base::log::ScopedLogCapture capture;
  EXPECT_EQ(manager->get_mcp_client_token("c").value(), std::nullopt);
  auto records = capture.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, Level::Warn);
  EXPECT_EQ(records[0].message, "a new token is generated");
  EXPECT_EQ(records[0].fields,
            (std::vector<base::log::Field>{
                {"event", "record.discarded"}, {"record", "mcp_token"}, {"reason", "decrypt"}}));
}

TEST_F(KeychainManagerTest, DeviceIdIsCreatedOnceAsALowerCaseUuidV4) {
  auto manager = make();
  auto id = manager->get_or_new_device_uuid();
  ASSERT_TRUE(id);
  ASSERT_EQ(id->size(), 36u);
  EXPECT_EQ((*id)[14], '4');
  for (char c : *id) EXPECT_TRUE(c == '-' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
  EXPECT_EQ(keychain_->peek(item("device_id")), *id);
  EXPECT_EQ(manager->get_or_new_device_uuid().value(), *id);
  // Whatever text the item holds is returned unchanged.
  ASSERT_TRUE(keychain_->set_generic_password(item("device_id"), "Not-A-UUID"));
  EXPECT_EQ(manager->get_or_new_device_uuid().value(), "Not-A-UUID");
}

TEST_F(KeychainManagerTest, DeviceIdKeychainFailuresAreQueryAndCreate) {
  auto manager = make();
  keychain_->fail(InMemoryKeychain::Operation::Set, std::string(kService), "device_id",
                  {KeychainError::Kind::PlatformFailure, "disk full"});
  auto id = manager->get_or_new_device_uuid();
  ASSERT_FALSE(id);
  EXPECT_EQ(id.error().to_string(),
            "Keychain: Create: device_id, Keyring: the keychain failed: disk full");
  keychain_->fail(InMemoryKeychain::Operation::Find, std::string(kService), "device_id",
                  {KeychainError::Kind::NoStorageAccess, "locked"});
  id = manager->get_or_new_device_uuid();
  ASSERT_FALSE(id);
  EXPECT_EQ(id.error().to_string(),
            "Keychain: Query: device_id, Keyring: no access to the keychain: locked");
}

TEST_F(KeychainManagerTest, DevicePrivateKeyIsCreatedOnceAsPkcs8Hex) {
  auto manager = make();
  auto key = manager->get_or_new_device_private_key();
  ASSERT_TRUE(key) << key.error().to_string();
  ASSERT_EQ(key->size(), 83u);
  EXPECT_EQ(base::to_hex(base::ByteView(*key).first(16)), "3051020101300506032b657004220420");
  EXPECT_EQ(keychain_->peek(item("ed25519_private_key")), base::to_hex(*key));
  EXPECT_EQ(manager->get_or_new_device_private_key().value(), *key);
}

TEST_F(KeychainManagerTest, DevicePrivateKeyItemThatIsNotHexIsAnErrorAndKept) {
  auto manager = make();
  ASSERT_TRUE(keychain_->set_generic_password(item("ed25519_private_key"), "abc"));
  auto key = manager->get_or_new_device_private_key();
  ASSERT_FALSE(key);
  EXPECT_EQ(key.error().to_string(), "FromHex: Odd number of digits");
  EXPECT_EQ(errors::stable_code(key.error().code()), "serialization_error");
  EXPECT_EQ(keychain_->peek(item("ed25519_private_key")), "abc");
}

TEST_F(KeychainManagerTest, KeychainDomainTargetIsPassedThrough) {
  auto manager = KeychainManager::create(keychain_, "User", std::string(kService), dir_);
  ASSERT_TRUE(manager);
  auto requests = keychain_->requests();
  ASSERT_FALSE(requests.empty());
  for (const auto& r : requests) EXPECT_EQ(r.id.domain, std::optional<std::string>("User"));
}

}  // namespace
}  // namespace vantorel::foundation::keychain
