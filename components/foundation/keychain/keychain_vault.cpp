#include "components/foundation/keychain/keychain_vault.h"

namespace vantorel::foundation::keychain {

KeychainVault::KeychainVault(std::shared_ptr<platform::Keychain> keychain,
                             std::optional<std::string> target, std::string service)
    : keychain_(std::move(keychain)), target_(std::move(target)), service_(std::move(service)) {}

std::expected<std::optional<std::string>, std::string> KeychainVault::get(std::string_view name) {
  auto found = keychain_->find_generic_password({target_, service_, std::string(name)});
  if (!found) return std::unexpected(found.error().to_string());
  return std::move(*found);
}

std::expected<void, std::string> KeychainVault::set(std::string_view name, std::string_view text) {
  auto stored = keychain_->set_generic_password({target_, service_, std::string(name)}, text);
  if (!stored) return std::unexpected(stored.error().to_string());
  return {};
}

}  // namespace vantorel::foundation::keychain
