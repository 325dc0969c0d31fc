#pragma once

// The store of small secrets: one file per key in one directory, each sealed with
// XChaCha20-Poly1305 and named by a keyed BLAKE3 hash of the key name, so neither values nor key
// names can be read from the directory. Both keys derive from one 32-byte master key, the only
// secret kept outside the store (in a KeyVault, i.e. the keychain).
//
// A record file, all integers big-endian:
//   "ESV1" | version 1 | 24-byte nonce | ciphertext of (u32 name length | name | value) | tag
// with the first 5 bytes as associated data. A file is 45 + plaintext bytes long.
//
// EncryptedStore has no lock, cache or index: every call works on the files directly, and a write
// becomes visible only through a final rename. Any number of threads (and stores on the same
// directory) may call it at once.

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "components/base/bytes.h"

namespace vantorel::foundation::encrypted_store {

struct EncryptedStoreError {
  enum class Kind { Io, Decrypt, Encrypt, Corrupt, InvalidMasterKey, KeyVault, Codec };
  Kind kind;
  std::filesystem::path path;  // Io, Decrypt, Corrupt
  std::string detail;          // the OS error, reason, vault error or codec text

  // The exact display texts, e.g. "i/o error at <path>: <error>", "decryption failed for <path>
  // (wrong master key or tampered file)", "corrupt store file <path>: <reason>".
  std::string to_string() const;
  // "io", "decrypt", "encrypt", "corrupt", "invalid_master_key", "key_vault" or "codec".
  std::string_view kind_name() const;
};

// Where the master key lives. Implementations decide their own thread-safety.
class KeyVault {
 public:
  virtual ~KeyVault() = default;
  // The text stored under `name`, nullopt when there is none, or the vault's error text.
  [[nodiscard]] virtual std::expected<std::optional<std::string>, std::string> get(
      std::string_view name) = 0;
  // Stores `text` under `name`, replacing what was there; or the vault's error text.
  [[nodiscard]] virtual std::expected<void, std::string> set(std::string_view name,
                                                             std::string_view text) = 0;
};

// 32 bytes of master-key material, overwritten with zeros when destroyed. Move-only; a
// moved-from key holds zeros.
class MasterKey {
 public:
  static constexpr std::string_view kVaultName = "encrypted_store_master_key";

  // The key stored in the vault under kVaultName; when there is none, 32 fresh random bytes,
  // saved there as 64 lower-case hex digits first. A stored text that is not a valid key is an
  // error and is left as it is. Errors: KeyVault (the vault failed or refused the new key),
  // InvalidMasterKey.
  [[nodiscard]] static std::expected<MasterKey, EncryptedStoreError> load_or_create(
      KeyVault& vault);

  // The key from 64 hex digits of either case, with white space around them allowed. Errors:
  // InvalidMasterKey ("Odd number of digits", "Invalid character 'x' at position N",
  // "expected 32 bytes, got N").
  [[nodiscard]] static std::expected<MasterKey, EncryptedStoreError> from_hex(
      std::string_view text);

  MasterKey(MasterKey&& other) noexcept;
  MasterKey& operator=(MasterKey&& other) noexcept;
  MasterKey(const MasterKey&) = delete;
  MasterKey& operator=(const MasterKey&) = delete;
  ~MasterKey();

  const std::array<std::uint8_t, 32>& bytes() const { return bytes_; }

 private:
  MasterKey() = default;
  std::array<std::uint8_t, 32> bytes_{};
};

// A record as it was decrypted.
struct StoredRecord {
  std::string name;
  base::Bytes value;
};

class EncryptedStore {
 public:
  // Opens the store in `directory`, creating it (and missing parents) when needed, and closes it
  // to other users (mode 0700). When the mode cannot be changed (a file system without
  // permissions) the store still opens, with a warning: the records are sealed either way. The
  // master key is consumed: only the two keys derived from it are kept. Errors: Io (the directory
  // cannot be created or opened, is a symbolic link, or belongs to another user).
  [[nodiscard]] static std::expected<EncryptedStore, EncryptedStoreError> open(
      std::filesystem::path directory, MasterKey master_key);

  // How open() sets the mode of the open directory `fd`: 0, or the errno value of the failure.
  // The plain open() uses fchmod(2); tests pass one that fails.
  using ChangeMode = int (*)(int fd, unsigned mode);
  [[nodiscard]] static std::expected<EncryptedStore, EncryptedStoreError> open(
      std::filesystem::path directory, MasterKey master_key, ChangeMode change_mode);

  EncryptedStore(EncryptedStore&& other) noexcept;
  EncryptedStore& operator=(EncryptedStore&& other) noexcept;
  EncryptedStore(const EncryptedStore&) = delete;
  EncryptedStore& operator=(const EncryptedStore&) = delete;
  ~EncryptedStore();

  // Stores `value` under `key`, replacing any earlier record in one step (write to a temporary
  // file, flush, rename, flush the directory). Errors: Codec (the key name is not UTF-8), Encrypt
  // (name or value too large for the format), Io (the temporary path when writing failed, the
  // record path when the rename failed; the old record then stays as it was).
  [[nodiscard]] std::expected<void, EncryptedStoreError> set(std::string_view key,
                                                             base::ByteView value) const;

  // The value under `key`; nullopt when no record file exists. Errors: Io, Decrypt (wrong master
  // key or changed file), Corrupt (damaged, another format, or the record of another key).
  [[nodiscard]] std::expected<std::optional<base::Bytes>, EncryptedStoreError> get(
      std::string_view key) const;
  // As get, and the value must be UTF-8 (else Corrupt).
  [[nodiscard]] std::expected<std::optional<std::string>, EncryptedStoreError> get_str(
      std::string_view key) const;

  // Whether a record file exists for `key` (it is not read, so a damaged record counts).
  bool contains(std::string_view key) const;

  // Removes the record of `key`: true when one was removed, false when there was none. Errors: Io.
  [[nodiscard]] std::expected<bool, EncryptedStoreError> delete_key(std::string_view key) const;

  // The names of all records that decrypt, ascending by bytes; a missing directory gives none.
  // Records that fail to decrypt are left out (and logged). Errors: Io (listing or reading).
  [[nodiscard]] std::expected<std::vector<std::string>, EncryptedStoreError> keys() const;

  // The record file of `key`: the directory joined with the keyed hash's hex digits and ".es".
  std::filesystem::path file_path(std::string_view key) const;

  // Opens the record file `bytes` read from `path`. Errors: Corrupt, Decrypt.
  [[nodiscard]] std::expected<StoredRecord, EncryptedStoreError> decrypt(
      const std::filesystem::path& path, base::ByteView bytes) const;

  const std::filesystem::path& directory() const { return directory_; }

 private:
  EncryptedStore() = default;

  std::filesystem::path directory_;
  std::array<std::uint8_t, 32> record_key_{};
  std::array<std::uint8_t, 32> name_key_{};
};

}  // namespace vantorel::foundation::encrypted_store
