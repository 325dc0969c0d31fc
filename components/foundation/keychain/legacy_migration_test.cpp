#include <gtest/gtest.h>

#include "components/base/codec/base91.h"
#include "components/base/codec/bincode.h"
#include "components/base/codec/lzma2_raw.h"
#include "components/base/crypto/random.h"
#include "components/base/log/capture_sink.h"
#include "components/foundation/keychain/keychain_test_support.h"
#include "components/platform/keychain_memory.h"
#include "tests/support/subprocess.h"

namespace vantorel::foundation::keychain {
namespace {

namespace fs = std::filesystem;
using base::log::Level;
using platform::InMemoryKeychain;
using platform::KeychainError;

// An item as the earlier layout wrote it: basE91 text of raw LZMA2 (8 MiB dictionary).
std::string pack(base::ByteView plain) {
  return base::base91_encode(*base::lzma2_raw_encode(plain));
}

base::Bytes bincode_of(const BasicAuth& auth, const WebConfig& config) {
  base::BincodeWriter w;
  w.write_variant(1);
  w.write_string(auth.username);
  w.write_string(auth.password);
  w.write_string(config.url);
  w.write_option_string(config.root);
  return w.take();
}

const S3Credential kS3{{"AKID", "s3cr3t", "session"},
                       {"https://s3.test", "eu-central-1", "clips", true, true}};
const BasicAuth kAuth{"ann", "pw"};
const WebConfig kWebConfig{"https://dav.test/remote.php", "vantorel"};

std::vector<std::string> events_of(const std::vector<base::log::Record>& records) {
  std::vector<std::string> events;
  for (const auto& r : records) events.push_back(r.field("event") ? *r.field("event") : "-");
  return events;
}

class LegacyMigrationTest : public KeychainManagerFixture {
 protected:
  void put_all_legacy_items() {
    ASSERT_TRUE(keychain_->set_generic_password(item("webdav_credential"),
                                                pack(bincode_of(kAuth, kWebConfig))));
    ASSERT_TRUE(keychain_->set_generic_password(item("s3_credential"), pack(bincode_of(kS3))));
    ASSERT_TRUE(keychain_->set_generic_password(item("cloud_encryption_key"),
                                                pack(base::as_bytes("k\"e\\y ✓"))));
  }
};

TEST_F(LegacyMigrationTest, MovesEveryRecordVerifiesItAndWritesTheMarker) {
  put_all_legacy_items();
  base::log::ScopedLogCapture capture;
  auto manager = make();

  EXPECT_EQ(manager->read_record_lenient<S3Credential>(kS3CredentialKey).value(), kS3);
  EXPECT_EQ(manager->read_record_lenient<WebCredential>(kWebDavCredentialKey).value(),
            (WebCredential{kAuth, kWebConfig}));
  EXPECT_EQ(manager->read_record_lenient<std::string>(kCloudEncryptionKeyKey).value(), "k\"e\\y ✓");
  EXPECT_EQ(manager->store().get_str(kCloudEncryptionKeyKey).value(), R"("k\"e\\y ✓")");
  EXPECT_EQ(manager->store().get_str("__schema_v1").value(), "1");

  auto records = capture.records();
  EXPECT_EQ(events_of(records), (std::vector<std::string>{
                                    "migration.started", "migration.progress", "migration.progress",
                                    "migration.progress", "migration.completed"}));
  EXPECT_EQ(records[0].level, Level::Info);
  EXPECT_EQ(records[0].message, "");
  EXPECT_EQ(records[0].target, "vantorel_kit::keychain");
  EXPECT_EQ(records[1].level, Level::Debug);
  EXPECT_EQ(records[1].fields, (std::vector<base::log::Field>{{"event", "migration.progress"},
                                                              {"record", "webdav_credential"},
                                                              {"step", "verified"}}));
  EXPECT_EQ(*records[2].field("record"), "s3_credential");
  EXPECT_EQ(*records[3].field("record"), "cloud_encryption_key");

  // The old items stay as they were.
  EXPECT_EQ(keychain_->peek(item("s3_credential")), pack(bincode_of(kS3)));
  EXPECT_EQ(keychain_->item_count(), 4u);  // three old items and the master key
}

TEST_F(LegacyMigrationTest, MarkerStopsEverythingWithoutKeychainAccessOrLogs) {
  make();
  put_all_legacy_items();
  keychain_->clear_requests();
  base::log::ScopedLogCapture capture;
  auto manager = make();
  for (const auto& r : keychain_->requests()) EXPECT_EQ(r.id.account, "encrypted_store_master_key");
  EXPECT_TRUE(capture.records().empty());
  EXPECT_EQ(manager->read_record_lenient<S3Credential>(kS3CredentialKey).value(), std::nullopt);
}

TEST_F(LegacyMigrationTest, NothingToMoveStillWritesTheMarker) {
  base::log::ScopedLogCapture capture;
  auto manager = make();
  EXPECT_TRUE(manager->store().contains("__schema_v1"));
  EXPECT_EQ(events_of(capture.records()),
            (std::vector<std::string>{"migration.started", "migration.completed"}));
}

TEST_F(LegacyMigrationTest, CorruptOldItemIsSkippedAndDoesNotHoldTheMarkerBack) {
  ASSERT_TRUE(keychain_->set_generic_password(item("s3_credential"), "this is no packed record"));
  base::log::ScopedLogCapture capture;
  auto manager = make();
  EXPECT_FALSE(manager->store().contains(kS3CredentialKey));
  EXPECT_TRUE(manager->store().contains("__schema_v1"));
  auto skipped = capture.sink().find_event("migration.skipped");
  ASSERT_TRUE(skipped);
  EXPECT_EQ(skipped->level, Level::Warn);
  EXPECT_EQ(skipped->message, "old entry kept");
  EXPECT_EQ(skipped->fields, (std::vector<base::log::Field>{{"event", "migration.skipped"},
                                                            {"record", "s3_credential"},
                                                            {"reason", "legacy_data_corrupt"}}));
  EXPECT_TRUE(capture.sink().find_event("migration.completed"));
}

TEST_F(LegacyMigrationTest, UndecodableContentIsSkippedLikeACorruptStream) {
  // Valid packing around content that is not what the record needs.
  ASSERT_TRUE(keychain_->set_generic_password(item("webdav_credential"),
                                              pack(base::Bytes{9, 1, 2})));  // unknown variant
  ASSERT_TRUE(keychain_->set_generic_password(item("cloud_encryption_key"),
                                              pack(base::Bytes{0x61, 0xff})));  // not UTF-8
  base::log::ScopedLogCapture capture;
  auto manager = make();
  std::vector<std::string> skipped;
  for (const auto& r : capture.records()) {
    if (*r.field("event") == "migration.skipped") skipped.push_back(*r.field("record"));
  }
  EXPECT_EQ(skipped, (std::vector<std::string>{"webdav_credential", "cloud_encryption_key"}));
  EXPECT_TRUE(manager->store().contains("__schema_v1"));
}

TEST_F(LegacyMigrationTest, RefusedKeychainReadIsRetriedOnTheNextStartOnly) {
  put_all_legacy_items();
  keychain_->fail(InMemoryKeychain::Operation::Find, std::string(kService), "webdav_credential",
                  {KeychainError::Kind::NoStorageAccess, "user denied access"});
  {
    base::log::ScopedLogCapture capture;
    auto manager = make();
    EXPECT_FALSE(manager->store().contains("__schema_v1"));
    EXPECT_EQ(manager->read_record_lenient<S3Credential>(kS3CredentialKey).value(), kS3);
    EXPECT_TRUE(manager->store().contains(kCloudEncryptionKeyKey));
    auto records = capture.records();
    EXPECT_EQ(events_of(records), (std::vector<std::string>{
                                      "migration.started", "migration.retry", "migration.progress",
                                      "migration.progress", "migration.retry"}));
    EXPECT_EQ(records[1].fields, (std::vector<base::log::Field>{{"event", "migration.retry"},
                                                                {"record", "webdav_credential"},
                                                                {"reason", "keychain_read_failed"},
                                                                {"kind", "no_storage_access"}}));
    EXPECT_EQ(records[1].message, "tried again on the next start");
    EXPECT_EQ(records[4].message, "marker not written, tried again on the next start");
    EXPECT_EQ(records[4].fields,
              (std::vector<base::log::Field>{{"event", "migration.retry"},
                                             {"reason", "keychain_read_failed"}}));
  }
  keychain_->clear_failures();
  keychain_->clear_requests();
  auto manager = make();
  std::vector<std::string> legacy_reads;
  for (const auto& r : keychain_->requests()) {
    if (r.id.account != "encrypted_store_master_key") legacy_reads.push_back(r.id.account);
  }
  EXPECT_EQ(legacy_reads, std::vector<std::string>{"webdav_credential"});
  EXPECT_EQ(manager->read_record_lenient<WebCredential>(kWebDavCredentialKey).value(),
            (WebCredential{kAuth, kWebConfig}));
  EXPECT_TRUE(manager->store().contains("__schema_v1"));
}

TEST_F(LegacyMigrationTest, KeychainErrorKindsAreNamedInTheRetryLine) {
  const std::pair<KeychainError::Kind, std::string> cases[] = {
      {KeychainError::Kind::PlatformFailure, "platform_failure"},
      {KeychainError::Kind::NoStorageAccess, "no_storage_access"},
      {KeychainError::Kind::BadEncoding, "bad_encoding"},
      {KeychainError::Kind::InvalidAttribute, "other"},
      {KeychainError::Kind::Other, "other"},
  };
  auto manager = make();
  for (const auto& [kind, name] : cases) {
    ASSERT_TRUE(manager->store().delete_key("__schema_v1"));
    keychain_->clear_failures();
    keychain_->fail(InMemoryKeychain::Operation::Find, std::string(kService), "s3_credential",
                    {kind, "x"});
    base::log::ScopedLogCapture capture;
    manager->migrate_legacy_if_needed();
    auto retry = capture.records()[1];
    EXPECT_EQ(*retry.field("kind"), name);
  }
}

TEST_F(LegacyMigrationTest, FailedWriteKeepsTheOldSourceAndTheMarkerUnwritten) {
  auto manager = make();
  ASSERT_TRUE(manager->store().delete_key("__schema_v1"));
  put_all_legacy_items();
  fs::remove_all(dir_);
  base::log::ScopedLogCapture capture;
  manager->migrate_legacy_if_needed();
  auto records = capture.records();
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records[1].fields, (std::vector<base::log::Field>{{"event", "migration.retry"},
                                                              {"record", "webdav_credential"},
                                                              {"reason", "write_failed"},
                                                              {"code", "internal"}}));
  EXPECT_EQ(records[1].message, "old source kept, tried again on the next start");
  EXPECT_EQ(*records[4].field("reason"), "keychain_read_failed");
  EXPECT_EQ(keychain_->item_count(), 4u);
}

TEST_F(LegacyMigrationTest, FailedMarkerWriteIsLoggedWithTheStoreErrorKind) {
  auto manager = make();
  ASSERT_TRUE(manager->store().delete_key("__schema_v1"));
  fs::remove_all(dir_);
  base::log::ScopedLogCapture capture;
  manager->migrate_legacy_if_needed();
  auto failed = capture.sink().find_event("migration.marker_failed");
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->level, Level::Warn);
  EXPECT_EQ(*failed->field("reason"), "io");
  EXPECT_EQ(failed->message, "migration runs again on the next start");
  EXPECT_FALSE(capture.sink().find_event("migration.completed"));
}

TEST_F(LegacyMigrationTest, RecordAlreadyInTheStoreIsNotReadAgain) {
  put_all_legacy_items();
  auto first = make();
  ASSERT_TRUE(first->store().delete_key("__schema_v1"));
  const S3Credential newer{{"NEW", "new", std::nullopt}, kS3.config};
  ASSERT_TRUE(first->set_record(kS3CredentialKey, newer));
  keychain_->clear_requests();
  auto manager = make();
  for (const auto& r : keychain_->requests()) {
    EXPECT_TRUE(r.id.account == "encrypted_store_master_key") << r.id.account;
  }
  EXPECT_EQ(manager->read_record_lenient<S3Credential>(kS3CredentialKey).value(), newer);
}

TEST(LegacyDecode, ReadsItemsThatXzPacked) {
  if (!testing::have_program("xz")) GTEST_SKIP() << "xz not installed";
  const std::string key = "correct horse battery staple";
  auto compressed =
      testing::run_process({"xz", "--format=raw", "--lzma2=dict=8MiB", "--stdout", "-z"}, key);
  ASSERT_TRUE(compressed && compressed->exit_code == 0);
  const std::string item = base::base91_encode(base::as_bytes(compressed->out));
  EXPECT_EQ(legacy_decode_and_decompress_string(item).value(), key);
  // Line breaks and blanks in the stored text are skipped by the basE91 decoder.
  EXPECT_EQ(
      legacy_decode_and_decompress_string(" " + item.substr(0, 5) + "\n" + item.substr(5)).value(),
      key);
}

TEST(LegacyDecode, RefusesWhatIsNotAPackedText) {
  auto plain = legacy_decode_and_decompress_string("");
  ASSERT_FALSE(plain);
  EXPECT_EQ(plain.error().kind, base::CodecError::Kind::Truncated);
  auto not_utf8 = legacy_decode_and_decompress_string(pack(base::Bytes{0xc3}));
  ASSERT_FALSE(not_utf8);
  EXPECT_EQ(not_utf8.error().to_string(),
            "Corrupt: not UTF-8: incomplete utf-8 byte sequence from index 0");
}

TEST(LegacyDecode, RefusesADecompressionBomb) {
  const base::Bytes huge((16u << 20) + 1, 'x');
  auto bomb = legacy_decode_and_decompress(pack(huge));
  ASSERT_FALSE(bomb);
  EXPECT_EQ(bomb.error().kind, base::CodecError::Kind::LimitExceeded);
}

}  // namespace
}  // namespace vantorel::foundation::keychain
