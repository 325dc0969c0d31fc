#pragma once

// The core library's one door to secrets. It opens the encrypted store under a master key kept
// in the system keychain, moves the records of the earlier keychain layout into it once, and
// offers typed records over it: the S3 and WebDAV credentials, the cloud encryption key and the
// bearer tokens of MCP clients. The device id and the device's Ed25519 private key are keychain
// items of their own.
//
// Reading is lenient: a record that exists but cannot be used (damaged, changed after it was
// written, no longer parseable) is logged and reported as absent, so the caller proceeds as if it
// had never been set up. Only failures of the store itself (I/O, the key vault) are errors.
//
// Thread-safe: never changed after construction, no lock of its own; the store and the keychain
// may be called from any thread. The read-then-create steps of get_or_new_device_uuid and
// get_or_new_device_private_key are not synchronised: their first calls must not run at once.

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "components/base/bytes.h"
#include "components/base/codec/codec_error.h"
#include "components/foundation/encrypted_store/encrypted_store.h"
#include "components/foundation/errors/error.h"
#include "components/foundation/keychain/record_json.h"
#include "components/platform/keychain.h"

namespace vantorel::foundation::keychain {

// Record keys of the store, and account names of the keychain items.
inline constexpr std::string_view kS3CredentialKey = "s3_credential";
inline constexpr std::string_view kWebDavCredentialKey = "webdav_credential";
inline constexpr std::string_view kCloudEncryptionKeyKey = "cloud_encryption_key";
inline constexpr std::string_view kMcpTokenKeyPrefix = "mcp.token.";
inline constexpr std::string_view kLegacyMigrationMarker = "__schema_v1";
inline constexpr std::string_view kDeviceIdAccount = "device_id";
inline constexpr std::string_view kDevicePrivateKeyAccount = "ed25519_private_key";
// Log target of the manager and the migration.
inline constexpr std::string_view kLogTarget = "vantorel_kit::keychain";

class KeychainManager {
 public:
  // Loads (or creates) the master key from the item "encrypted_store_master_key" of `service`
  // (in keychain domain `target`, none meaning the user's), opens the store in `store_directory`
  // and runs migrate_legacy_if_needed, whose outcome never changes the result. Errors: Keychain
  // with Instance holding the store's error text (e.g. "key vault error: Keyring: ...").
  [[nodiscard]] static std::expected<std::shared_ptr<KeychainManager>, errors::Error> create(
      std::shared_ptr<platform::Keychain> keychain, std::optional<std::string> target,
      std::string service, std::filesystem::path store_directory);

  KeychainManager(const KeychainManager&) = delete;
  KeychainManager& operator=(const KeychainManager&) = delete;

  // Writes `record` as compact JSON under `key`, replacing an earlier record in one step.
  // Errors: Keychain with Create (key, the JSON writer's or store's text).
  template <class Record>
  [[nodiscard]] std::expected<void, errors::Error> set_record(std::string_view key,
                                                              const Record& record) const {
    auto text = RecordJson<Record>::write(record);
    if (!text) return std::unexpected(create_error(key, text.error()));
    auto written = write_text(key, *text);
    wipe(*text);
    return written;
  }

  // The record under `key`, or nullopt when there is none or it cannot be used (logged: "parse
  // failed", "possible tampering", "corrupt"/"codec"). Errors: Keychain with Query (key, the
  // store's text) for I/O and key-vault failures.
  template <class Record>
  [[nodiscard]] std::expected<std::optional<Record>, errors::Error> read_record_lenient(
      std::string_view key) const {
    auto text = read_text_lenient(key);
    if (!text) return std::unexpected(text.error());
    if (!*text) return std::optional<Record>{};
    std::optional<Record> record = RecordJson<Record>::read(**text);
    wipe(**text);
    if (!record) log_unparseable(key);
    return record;
  }

  // Stores the key text as a JSON string under "cloud_encryption_key". Errors: Create.
  [[nodiscard]] std::expected<void, errors::Error> set_cloud_encryption_key(
      std::string_view key_text) const;

  // Delete one record each; a record that did not exist is no error. Errors: Delete.
  [[nodiscard]] std::expected<void, errors::Error> clear_all_cloud_encryption_key() const;
  [[nodiscard]] std::expected<void, errors::Error> clear_all_s3_credentials() const;
  [[nodiscard]] std::expected<void, errors::Error> clear_all_webdav_credentials() const;

  // The bearer token of MCP client `client_id` (record "mcp.token." + id, raw UTF-8, not JSON);
  // nullopt when there is none or it cannot be used (logged "a new token is generated"). Errors:
  // Query.
  [[nodiscard]] std::expected<std::optional<std::string>, errors::Error> get_mcp_client_token(
      std::string_view client_id) const;
  // Errors: Create.
  [[nodiscard]] std::expected<void, errors::Error> set_mcp_client_token(
      std::string_view client_id, std::string_view token) const;
  // A client without a token is no error. Errors: Delete.
  [[nodiscard]] std::expected<void, errors::Error> clear_mcp_client_token(
      std::string_view client_id) const;

  // The keychain item "device_id", created as a random lower-case UUID v4 on first use; a stored
  // text is returned as it is. Errors: Query or Create ("device_id", "Keyring: ...").
  [[nodiscard]] std::expected<std::string, errors::Error> get_or_new_device_uuid() const;

  // The device's Ed25519 private key as its 83-byte PKCS#8 DER document, kept hex-encoded in the
  // keychain item "ed25519_private_key" and created on first use. An item that is not hex is an
  // error and is never replaced. Errors: Query or Create ("ed25519_private_key", "Keyring: ..."),
  // FromHex.
  [[nodiscard]] std::expected<base::Bytes, errors::Error> get_or_new_device_private_key() const;

  // Copies the records of the earlier layout (one keychain item each, basE91 text of raw LZMA2)
  // into the store once, then writes the marker "__schema_v1". Never fails: every outcome is
  // logged, records that failed are tried again on the next call, and the old items are never
  // changed or deleted. Returns at once when the marker exists.
  void migrate_legacy_if_needed() const;

  // The store itself, for the parts that keep records of their own in it (plugin secrets).
  const encrypted_store::EncryptedStore& store() const { return store_; }

 private:
  KeychainManager(std::shared_ptr<platform::Keychain> keychain, std::optional<std::string> target,
                  std::string service, encrypted_store::EncryptedStore store);

  platform::KeychainItemId item(std::string_view account) const;
  std::expected<void, errors::Error> write_text(std::string_view key, std::string_view text) const;
  std::expected<std::optional<std::string>, errors::Error> read_text_lenient(
      std::string_view key) const;
  std::expected<void, errors::Error> delete_record(std::string_view key) const;
  static errors::Error create_error(std::string_view key, std::string text);
  static void log_unparseable(std::string_view key);
  static void wipe(std::string& text);

  // Migration steps for one record: whether it must be tried again on the next start.
  template <class Record>
  bool migrate_credential(std::string_view key) const;
  bool migrate_cloud_encryption_key() const;
  // Reads the old item; nullopt when there is nothing to migrate (also logged when it failed).
  std::optional<std::string> read_legacy_item(std::string_view key, bool& retry) const;
  template <class Record>
  bool write_and_verify(std::string_view key, const Record& record) const;

  std::shared_ptr<platform::Keychain> keychain_;
  std::optional<std::string> target_;
  std::string service_;
  encrypted_store::EncryptedStore store_;
};

// The text of an old keychain item of the earlier layout: basE91, then raw LZMA2 with an 8 MiB
// dictionary, then UTF-8. Errors: the decompressor's (Truncated, Corrupt, LimitExceeded, ...) or
// Corrupt when the result is not UTF-8.
[[nodiscard]] std::expected<std::string, base::CodecError> legacy_decode_and_decompress_string(
    std::string_view item_text);

// The same first two steps, for items that hold bincode rather than text.
[[nodiscard]] std::expected<base::Bytes, base::CodecError> legacy_decode_and_decompress(
    std::string_view item_text);

}  // namespace vantorel::foundation::keychain
