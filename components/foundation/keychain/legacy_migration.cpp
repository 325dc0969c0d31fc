// The one-time move of secrets from the earlier keychain layout, where each record was its own
// keychain item holding basE91 text of raw-LZMA2-compressed data, into the encrypted store.

#include "components/base/codec/base91.h"
#include "components/base/codec/lzma2_raw.h"
#include "components/base/error/try.h"
#include "components/base/log/log.h"
#include "components/base/text/utf8.h"
#include "components/foundation/keychain/keychain_manager.h"

namespace vantorel::foundation::keychain {
namespace {

// A secret record is a few hundred bytes; anything that inflates beyond this is not one of ours
// and is refused before it can exhaust memory.
constexpr std::size_t kMaxLegacyRecordSize = 16u << 20;

std::string_view kind_name(const platform::KeychainError& error) {
  switch (error.kind) {
    case platform::KeychainError::Kind::PlatformFailure:
      return "platform_failure";
    case platform::KeychainError::Kind::NoStorageAccess:
      return "no_storage_access";
    case platform::KeychainError::Kind::BadEncoding:
      return "bad_encoding";
    default:
      return "other";
  }
}

void log_skipped(std::string_view key) {
  base::log::warn(
      kLogTarget,
      {{"event", "migration.skipped"}, {"record", key}, {"reason", "legacy_data_corrupt"}},
      "old entry kept");
}

}  // namespace

std::expected<base::Bytes, base::CodecError> legacy_decode_and_decompress(
    std::string_view item_text) {
  base::Bytes packed = base::base91_decode(item_text);
  // Readers of the earlier layout stopped at the end marker, so bytes after it never mattered.
  auto plain = base::lzma2_raw_decode(packed, {.dict_size = base::kLzma2DefaultDictSize,
                                               .max_output = kMaxLegacyRecordSize,
                                               .allow_trailing_data = true});
  base::secure_zero(packed);
  return plain;
}

std::expected<std::string, base::CodecError> legacy_decode_and_decompress_string(
    std::string_view item_text) {
  auto plain = VANTOREL_TRY(legacy_decode_and_decompress(item_text));
  if (auto bad = base::text::validate_utf8(plain)) {
    base::secure_zero(plain);
    return std::unexpected(
        base::CodecError{base::CodecError::Kind::Corrupt, "not UTF-8: " + bad->to_string()});
  }
  std::string text(base::as_chars(plain));
  base::secure_zero(plain);
  return text;
}

std::optional<std::string> KeychainManager::read_legacy_item(std::string_view key,
                                                             bool& retry) const {
  auto found = keychain_->find_generic_password(item(key));
  if (!found) {
    retry = true;
    base::log::warn(kLogTarget,
                    {{"event", "migration.retry"},
                     {"record", key},
                     {"reason", "keychain_read_failed"},
                     {"kind", kind_name(found.error())}},
                    "tried again on the next start");
    return std::nullopt;
  }
  return std::move(*found);
}

template <class Record>
bool KeychainManager::write_and_verify(std::string_view key, const Record& record) const {
  auto written = set_record(key, record);
  if (!written) {
    base::log::warn(kLogTarget,
                    {{"event", "migration.retry"},
                     {"record", key},
                     {"reason", "write_failed"},
                     {"code", errors::stable_code(written.error().code())}},
                    "old source kept, tried again on the next start");
    return true;
  }
  auto read_back = read_record_lenient<Record>(key);
  if (!read_back) {
    (void)store_.delete_key(key);
    base::log::warn(kLogTarget,
                    {{"event", "migration.retry"},
                     {"record", key},
                     {"reason", "readback_io"},
                     {"code", errors::stable_code(read_back.error().code())}},
                    "leftover removed, old source kept");
    return true;
  }
  if (!*read_back) {
    // A record that does not read back would shadow the old item on the next try.
    (void)store_.delete_key(key);
    base::log::warn(kLogTarget,
                    {{"event", "migration.retry"}, {"record", key}, {"reason", "readback_failed"}},
                    "unusable record removed, old source kept");
    return true;
  }
  base::log::debug(kLogTarget,
                   {{"event", "migration.progress"}, {"record", key}, {"step", "verified"}}, "");
  return false;
}

template <class Record>
bool KeychainManager::migrate_credential(std::string_view key) const {
  if (store_.contains(key)) return false;
  bool retry = false;
  auto text = read_legacy_item(key, retry);
  if (!text) return retry;
  auto plain = legacy_decode_and_decompress(*text);
  wipe(*text);
  if (!plain) {
    log_skipped(key);
    return false;
  }
  std::expected<Record, base::CodecError> record = [&] {
    if constexpr (std::is_same_v<Record, S3Credential>) {
      return s3_credential_from_bincode(*plain);
    } else {
      return web_credential_from_bincode(*plain);
    }
  }();
  base::secure_zero(*plain);
  if (!record) {
    log_skipped(key);
    return false;
  }
  return write_and_verify(key, *record);
}

bool KeychainManager::migrate_cloud_encryption_key() const {
  const std::string_view key = kCloudEncryptionKeyKey;
  if (store_.contains(key)) return false;
  bool retry = false;
  auto text = read_legacy_item(key, retry);
  if (!text) return retry;
  auto plain = legacy_decode_and_decompress_string(*text);
  wipe(*text);
  if (!plain) {
    log_skipped(key);
    return false;
  }
  const bool again = write_and_verify(key, *plain);
  wipe(*plain);
  return again;
}

void KeychainManager::migrate_legacy_if_needed() const {
  if (store_.contains(kLegacyMigrationMarker)) return;
  base::log::info(kLogTarget, {{"event", "migration.started"}}, "");

  // Every record is tried, whatever happened to the ones before it.
  const bool webdav_again = migrate_credential<WebCredential>(kWebDavCredentialKey);
  const bool s3_again = migrate_credential<S3Credential>(kS3CredentialKey);
  const bool key_again = migrate_cloud_encryption_key();
  if (webdav_again || s3_again || key_again) {
    base::log::warn(kLogTarget, {{"event", "migration.retry"}, {"reason", "keychain_read_failed"}},
                    "marker not written, tried again on the next start");
    return;
  }
  const std::uint8_t marker[] = {'1'};
  if (auto written = store_.set(kLegacyMigrationMarker, marker); !written) {
    base::log::warn(kLogTarget,
                    {{"event", "migration.marker_failed"}, {"reason", written.error().kind_name()}},
                    "migration runs again on the next start");
    return;
  }
  base::log::info(kLogTarget, {{"event", "migration.completed"}}, "");
}

}  // namespace vantorel::foundation::keychain
