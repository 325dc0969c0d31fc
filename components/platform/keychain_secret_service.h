#pragma once

// The keychain of a Linux desktop: generic-password items kept by the Secret Service (GNOME
// Keyring, KWallet's or KeePassXC's service) in the default collection, reached through
// libsecret. Thread-safe.

#include <memory>
#include <mutex>

#include "components/platform/keychain.h"

namespace vantorel::platform {

class SecretServiceKeychain final : public Keychain {
 public:
  // Connects to the Secret Service of the session bus and opens a session with it, so that a
  // success means the service answers. Never starts a session bus of its own. Errors:
  // NoStorageAccess (no session bus, or no Secret Service on it), PlatformFailure.
  [[nodiscard]] static std::expected<std::shared_ptr<SecretServiceKeychain>, KeychainError>
  connect();

  ~SecretServiceKeychain() override;

  std::expected<std::optional<std::string>, KeychainError> find_generic_password(
      const KeychainItemId& id) override;
  std::expected<void, KeychainError> set_generic_password(const KeychainItemId& id,
                                                          std::string_view secret) override;
  std::expected<bool, KeychainError> delete_generic_password(const KeychainItemId& id) override;

 private:
  struct Impl;
  explicit SecretServiceKeychain(std::unique_ptr<Impl> impl);

  std::mutex mutex_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vantorel::platform
