#pragma once

// The headless keychain: items in memory, every request recorded, failures scriptable per
// operation and account. Never touches the real keychain. Thread-safe.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "components/base/bytes.h"
#include "components/platform/keychain.h"

namespace vantorel::platform {

class InMemoryKeychain final : public Keychain {
 public:
  enum class Operation { Find, Set, Delete };

  struct Request {
    Operation operation;
    KeychainItemId id;
  };

  std::expected<std::optional<std::string>, KeychainError> find_generic_password(
      const KeychainItemId& id) override;
  std::expected<void, KeychainError> set_generic_password(const KeychainItemId& id,
                                                          std::string_view secret) override;
  std::expected<bool, KeychainError> delete_generic_password(const KeychainItemId& id) override;

  // Every request so far, in order (also the refused ones).
  std::vector<Request> requests() const;
  void clear_requests();

  // From now on, `operation` on any item of `service` with `account` fails with `error`, until
  // clear_failures().
  void fail(Operation operation, const std::string& service, const std::string& account,
            KeychainError error);
  void clear_failures();

  // Stores raw secret bytes without a request, e.g. bytes that are not UTF-8.
  void put_raw(const KeychainItemId& id, base::Bytes secret);
  // The stored secret without a request; nullopt when there is no item.
  std::optional<std::string> peek(const KeychainItemId& id) const;
  std::size_t item_count() const;

 private:
  using Key = std::tuple<std::string, std::string, std::string>;  // domain, service, account
  using FailureKey = std::tuple<Operation, std::string, std::string>;

  static Key key_of(const KeychainItemId& id);
  // Records the request and returns the scripted failure for it, if any.
  std::optional<KeychainError> begin(Operation operation, const KeychainItemId& id);

  mutable std::mutex mutex_;
  std::map<Key, base::Bytes> items_;
  std::map<FailureKey, KeychainError> failures_;
  std::vector<Request> requests_;
};

}  // namespace vantorel::platform
