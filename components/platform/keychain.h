#pragma once

// The system keychain in its own vocabulary: generic-password items, each addressed by a service
// name and an account name (and optionally a keychain domain), holding one secret text. Callers
// decide what the items mean; a backend only stores and returns text.
//
// Implementations: InMemoryKeychain (headless, for tests), SecretServiceKeychain (the desktop's
// Secret Service over libsecret) and FileKeychain (a 0600 file, the fallback when no Secret
// Service answers). open_system_keychain picks one.

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vantorel::platform {

// A failed keychain request. Its text is "Keyring: " followed by the backend's description.
struct KeychainError {
  enum class Kind {
    PlatformFailure,   // the keychain service failed (daemon error, damaged store, I/O)
    NoStorageAccess,   // the keychain is locked, unreachable or refused access
    BadEncoding,       // the stored secret is not UTF-8 text
    InvalidAttribute,  // an empty or malformed service, account or domain
    Other,             // anything the backend does not classify
  };
  Kind kind;
  std::string detail;

  // The backend's description, e.g. "no access to the keychain: the collection is locked".
  std::string description() const;
  // "Keyring: " + description().
  std::string to_string() const;
  // The kind's name with the detail: NoStorageAccess("the collection is locked").
  std::string debug_string() const;
};

// The address of one generic-password item.
struct KeychainItemId {
  // The keychain domain whose default keychain holds the item: "User", "System", "Common" or
  // "Dynamic". Absent means the user's own keychain, the same as "User".
  std::optional<std::string> domain;
  std::string service;  // must not be empty
  std::string account;  // must not be empty

  // The domain with absence spelled out as "User".
  std::string_view effective_domain() const {
    return domain ? std::string_view(*domain) : std::string_view("User");
  }
};

// InvalidAttribute when the service or account is empty or holds a NUL character, or the domain
// is not one of the four names above; otherwise nothing.
[[nodiscard]] std::expected<void, KeychainError> validate_item_id(const KeychainItemId& id);

// Access to generic-password items. Every implementation is safe to call from several threads at
// once; calls block until the keychain has answered and nothing is cached between calls.
class Keychain {
 public:
  virtual ~Keychain() = default;

  // The item's secret, or nullopt when no such item exists. Errors: InvalidAttribute,
  // NoStorageAccess, BadEncoding (the stored secret is not UTF-8), PlatformFailure, Other.
  [[nodiscard]] virtual std::expected<std::optional<std::string>, KeychainError>
  find_generic_password(const KeychainItemId& id) = 0;

  // Creates the item, or replaces the secret of an existing one. Errors: InvalidAttribute,
  // NoStorageAccess, PlatformFailure, Other.
  [[nodiscard]] virtual std::expected<void, KeychainError> set_generic_password(
      const KeychainItemId& id, std::string_view secret) = 0;

  // Removes the item; true when one was removed, false when there was none. Errors:
  // InvalidAttribute, NoStorageAccess, PlatformFailure, Other.
  [[nodiscard]] virtual std::expected<bool, KeychainError> delete_generic_password(
      const KeychainItemId& id) = 0;
};

// Which backend open_system_keychain chose, and why.
struct SystemKeychain {
  std::shared_ptr<Keychain> keychain;
  // True when the items live in the fallback file instead of a Secret Service.
  bool file_fallback = false;
  // Why the Secret Service was not used (empty when it was).
  std::string fallback_reason;
};

// The keychain of this machine: the Secret Service when one answers on the session bus, otherwise
// a FileKeychain in `data_dir`/"keychain" (and a warning is logged, since its secrets are then
// protected only by file permissions). Errors: those of FileKeychain::open.
[[nodiscard]] std::expected<SystemKeychain, KeychainError> open_system_keychain(
    const std::filesystem::path& data_dir);

}  // namespace vantorel::platform
