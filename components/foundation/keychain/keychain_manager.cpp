#include "components/foundation/keychain/keychain_manager.h"

#include "components/base/crypto/ed25519.h"
#include "components/base/log/log.h"
#include "components/base/uuid.h"
#include "components/foundation/errors/clip_error_code.h"
#include "components/foundation/keychain/keychain_vault.h"

namespace vantorel::foundation::keychain {
namespace {

using errors::Error;
using errors::KeychainError;
using StoreKind = encrypted_store::EncryptedStoreError::Kind;

std::string mcp_token_key(std::string_view client_id) {
  return std::string(kMcpTokenKeyPrefix) + std::string(client_id);
}

}  // namespace

KeychainManager::KeychainManager(std::shared_ptr<platform::Keychain> keychain,
                                 std::optional<std::string> target, std::string service,
                                 encrypted_store::EncryptedStore store)
    : keychain_(std::move(keychain)),
      target_(std::move(target)),
      service_(std::move(service)),
      store_(std::move(store)) {}

std::expected<std::shared_ptr<KeychainManager>, Error> KeychainManager::create(
    std::shared_ptr<platform::Keychain> keychain, std::optional<std::string> target,
    std::string service, std::filesystem::path store_directory) {
  KeychainVault vault(keychain, target, service);
  auto master_key = encrypted_store::MasterKey::load_or_create(vault);
  if (!master_key) {
    return std::unexpected(Error(KeychainError::instance(master_key.error().to_string())));
  }
  auto store =
      encrypted_store::EncryptedStore::open(std::move(store_directory), std::move(*master_key));
  if (!store) return std::unexpected(Error(KeychainError::instance(store.error().to_string())));
  auto manager = std::shared_ptr<KeychainManager>(new KeychainManager(
      std::move(keychain), std::move(target), std::move(service), std::move(*store)));
  manager->migrate_legacy_if_needed();
  return manager;
}

platform::KeychainItemId KeychainManager::item(std::string_view account) const {
  return {target_, service_, std::string(account)};
}

void KeychainManager::wipe(std::string& text) {
  base::secure_zero(std::span(reinterpret_cast<std::uint8_t*>(text.data()), text.size()));
}

Error KeychainManager::create_error(std::string_view key, std::string text) {
  return Error(KeychainError::create(std::string(key), std::move(text)));
}

void KeychainManager::log_unparseable(std::string_view key) {
  base::log::warn(kLogTarget,
                  {{"event", "record.discarded"}, {"record", key}, {"reason", "parse_failed"}},
                  "treated as not configured, needs setting up again");
}

std::expected<void, Error> KeychainManager::write_text(std::string_view key,
                                                       std::string_view text) const {
  auto written = store_.set(key, base::as_bytes(text));
  if (!written) return std::unexpected(create_error(key, written.error().to_string()));
  return {};
}

std::expected<std::optional<std::string>, Error> KeychainManager::read_text_lenient(
    std::string_view key) const {
  auto text = store_.get_str(key);
  if (text) return std::move(*text);
  const auto& error = text.error();
  switch (error.kind) {
    case StoreKind::Decrypt:
      base::log::error(kLogTarget,
                       {{"event", "record.decrypt_failed"},
                        {"record", key},
                        {"code", errors::stable_code(errors::ClipErrorCode::CorruptData)}},
                       "treated as not configured, possible tampering");
      return std::optional<std::string>{};
    case StoreKind::Corrupt:
    case StoreKind::Codec:
      base::log::warn(
          kLogTarget,
          {{"event", "record.discarded"}, {"record", key}, {"reason", error.kind_name()}},
          "treated as not configured");
      return std::optional<std::string>{};
    default:
      return std::unexpected(Error(KeychainError::query(std::string(key), error.to_string())));
  }
}

std::expected<void, Error> KeychainManager::delete_record(std::string_view key) const {
  auto removed = store_.delete_key(key);
  if (!removed) {
    return std::unexpected(
        Error(KeychainError::remove(std::string(key), removed.error().to_string())));
  }
  return {};
}

std::expected<void, Error> KeychainManager::set_cloud_encryption_key(
    std::string_view key_text) const {
  return set_record(kCloudEncryptionKeyKey, std::string(key_text));
}

std::expected<void, Error> KeychainManager::clear_all_cloud_encryption_key() const {
  return delete_record(kCloudEncryptionKeyKey);
}

std::expected<void, Error> KeychainManager::clear_all_s3_credentials() const {
  return delete_record(kS3CredentialKey);
}

std::expected<void, Error> KeychainManager::clear_all_webdav_credentials() const {
  return delete_record(kWebDavCredentialKey);
}

std::expected<std::optional<std::string>, Error> KeychainManager::get_mcp_client_token(
    std::string_view client_id) const {
  const std::string key = mcp_token_key(client_id);
  auto token = store_.get_str(key);
  if (token) return std::move(*token);
  const auto& error = token.error();
  if (error.kind == StoreKind::Decrypt || error.kind == StoreKind::Corrupt ||
      error.kind == StoreKind::Codec) {
    base::log::warn(
        kLogTarget,
        {{"event", "record.discarded"}, {"record", "mcp_token"}, {"reason", error.kind_name()}},
        "a new token is generated");
    return std::optional<std::string>{};
  }
  return std::unexpected(Error(KeychainError::query(key, error.to_string())));
}

std::expected<void, Error> KeychainManager::set_mcp_client_token(std::string_view client_id,
                                                                 std::string_view token) const {
  return write_text(mcp_token_key(client_id), token);
}

std::expected<void, Error> KeychainManager::clear_mcp_client_token(
    std::string_view client_id) const {
  return delete_record(mcp_token_key(client_id));
}

std::expected<std::string, Error> KeychainManager::get_or_new_device_uuid() const {
  const std::string account(kDeviceIdAccount);
  auto found = keychain_->find_generic_password(item(account));
  if (!found)
    return std::unexpected(Error(KeychainError::query(account, found.error().to_string())));
  if (*found) return std::move(**found);
  std::string id = base::Uuid::v4().to_string();
  auto stored = keychain_->set_generic_password(item(account), id);
  if (!stored) {
    return std::unexpected(Error(KeychainError::create(account, stored.error().to_string())));
  }
  return id;
}

std::expected<base::Bytes, Error> KeychainManager::get_or_new_device_private_key() const {
  const std::string account(kDevicePrivateKeyAccount);
  auto found = keychain_->find_generic_password(item(account));
  if (!found)
    return std::unexpected(Error(KeychainError::query(account, found.error().to_string())));
  std::string hex;
  if (*found) {
    hex = std::move(**found);
  } else {
    base::Bytes der = base::Ed25519KeyPair::generate().private_key_pkcs8_der();
    hex = base::to_hex(der);
    base::secure_zero(der);
    auto stored = keychain_->set_generic_password(item(account), hex);
    if (!stored) {
      wipe(hex);
      return std::unexpected(Error(KeychainError::create(account, stored.error().to_string())));
    }
  }
  // Decoded from the stored text in both cases, so a new key is returned exactly as kept.
  auto der = base::decode_hex(hex);
  wipe(hex);
  if (!der) return std::unexpected(Error::wrap<errors::ErrorKind::FromHex>(der.error()));
  return std::move(*der);
}

}  // namespace vantorel::foundation::keychain
