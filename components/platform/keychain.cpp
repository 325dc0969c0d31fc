#include "components/platform/keychain.h"

#include <array>

#include "components/base/error/error_text.h"
#include "components/base/error/kind_table.h"
#include "components/base/error/try.h"
#include "components/base/log/log.h"
#include "components/platform/keychain_file.h"
#include "components/platform/keychain_secret_service.h"

namespace vantorel::platform {

namespace {

struct KeychainKindRow {
  KeychainError::Kind kind;
  std::string_view name;
  std::string_view lead;  // what the description says before the detail; empty: the detail alone
};

using K = KeychainError::Kind;

constexpr base::error::KindTable<K, K::Other, KeychainKindRow> kKeychainKinds{{
    {K::PlatformFailure, "PlatformFailure", "the keychain failed: "},
    {K::NoStorageAccess, "NoStorageAccess", "no access to the keychain: "},
    {K::BadEncoding, "BadEncoding", "the stored secret is not UTF-8 text: "},
    {K::InvalidAttribute, "InvalidAttribute", "invalid item attribute: "},
    {K::Other, "Other", ""},
}};

}  // namespace

std::string KeychainError::description() const {
  return std::string(kKeychainKinds[kind].lead) + detail;
}

std::string KeychainError::to_string() const { return "Keyring: " + description(); }

std::string KeychainError::debug_string() const {
  return base::error::quoted_debug(kKeychainKinds.name(kind), detail);
}

std::expected<void, KeychainError> validate_item_id(const KeychainItemId& id) {
  auto invalid = [](std::string what) {
    return std::unexpected(KeychainError{KeychainError::Kind::InvalidAttribute, std::move(what)});
  };
  if (id.service.empty()) return invalid("empty service name");
  if (id.account.empty()) return invalid("empty account name");
  if (id.service.find('\0') != std::string::npos) return invalid("NUL in service name");
  if (id.account.find('\0') != std::string::npos) return invalid("NUL in account name");
  if (id.domain) {
    static constexpr std::array<std::string_view, 4> kDomains = {"User", "System", "Common",
                                                                 "Dynamic"};
    bool known = false;
    for (auto d : kDomains) known = known || d == *id.domain;
    if (!known) return invalid("unknown keychain domain \"" + *id.domain + "\"");
  }
  return {};
}

std::expected<SystemKeychain, KeychainError> open_system_keychain(
    const std::filesystem::path& data_dir) {
  auto service = SecretServiceKeychain::connect();
  if (service) return SystemKeychain{std::move(*service), false, {}};
  auto file = VANTOREL_TRY(FileKeychain::open(data_dir / "keychain"));
  base::log::warn("platform::keychain",
                  {{"event", "keychain.file_fallback"},
                   {"path", file->file_path()},
                   {"reason", service.error().to_string()}},
                  "no Secret Service answered; keychain items are kept in a file that only its "
                  "permissions protect");
  return SystemKeychain{std::move(file), true, service.error().to_string()};
}

}  // namespace vantorel::platform
