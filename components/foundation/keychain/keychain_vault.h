#pragma once

// The encrypted store's key vault over the system keychain: texts are generic-password items of
// one service (and optional keychain domain), the vault name being the account. Keychain errors
// reach the store as their text ("Keyring: ..."). Thread-safe as the keychain is.

#include <memory>
#include <optional>
#include <string>

#include "components/foundation/encrypted_store/encrypted_store.h"
#include "components/platform/keychain.h"

namespace vantorel::foundation::keychain {

class KeychainVault final : public encrypted_store::KeyVault {
 public:
  KeychainVault(std::shared_ptr<platform::Keychain> keychain, std::optional<std::string> target,
                std::string service);

  std::expected<std::optional<std::string>, std::string> get(std::string_view name) override;
  std::expected<void, std::string> set(std::string_view name, std::string_view text) override;

 private:
  std::shared_ptr<platform::Keychain> keychain_;
  std::optional<std::string> target_;
  std::string service_;
};

}  // namespace vantorel::foundation::keychain
