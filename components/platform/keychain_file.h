#pragma once

// A keychain kept in one file, "items.json", inside a directory of its own. Only for machines
// where no Secret Service answers: the secrets are protected by file permissions alone, so the
// directory must belong to this user and is kept at 0700 and the file at 0600; anything owned by
// another user, or a symbolic link in their place, is refused. Every call re-reads the file under
// a lock (a mutex in the process and flock across processes); nothing is cached. Thread-safe.

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

#include "components/base/bytes.h"
#include "components/platform/keychain.h"

namespace vantorel::platform {

class FileKeychain final : public Keychain {
 public:
  // Opens the keychain in `dir`, creating the directory (0700) when missing. Errors:
  // NoStorageAccess (the directory or file is not this user's, is a symbolic link or not of the
  // expected type, or cannot be restricted), PlatformFailure (I/O).
  [[nodiscard]] static std::expected<std::shared_ptr<FileKeychain>, KeychainError> open(
      const std::filesystem::path& dir);

  // Errors beyond those of Keychain: PlatformFailure when the file is damaged or was written in
  // a newer format (it is then left untouched, and writes are refused too).
  std::expected<std::optional<std::string>, KeychainError> find_generic_password(
      const KeychainItemId& id) override;
  std::expected<void, KeychainError> set_generic_password(const KeychainItemId& id,
                                                          std::string_view secret) override;
  std::expected<bool, KeychainError> delete_generic_password(const KeychainItemId& id) override;

  const std::filesystem::path& file_path() const { return file_; }

 private:
  using Key = std::tuple<std::string, std::string, std::string>;  // domain, service, account
  using Items = std::map<Key, base::Bytes>;
  class Lock;

  explicit FileKeychain(std::filesystem::path dir);
  std::expected<Items, KeychainError> load() const;
  std::expected<void, KeychainError> save(const Items& items) const;

  std::filesystem::path dir_;
  std::filesystem::path file_;
  std::mutex mutex_;
};

}  // namespace vantorel::platform
