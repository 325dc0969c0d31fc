#include "components/platform/keychain_memory.h"

#include "components/base/text/utf8.h"

namespace vantorel::platform {

InMemoryKeychain::Key InMemoryKeychain::key_of(const KeychainItemId& id) {
  return {std::string(id.effective_domain()), id.service, id.account};
}

std::optional<KeychainError> InMemoryKeychain::begin(Operation operation,
                                                     const KeychainItemId& id) {
  requests_.push_back({operation, id});
  if (auto it = failures_.find({operation, id.service, id.account}); it != failures_.end()) {
    return it->second;
  }
  if (auto valid = validate_item_id(id); !valid) return valid.error();
  return std::nullopt;
}

std::expected<std::optional<std::string>, KeychainError> InMemoryKeychain::find_generic_password(
    const KeychainItemId& id) {
  std::lock_guard lock(mutex_);
  if (auto failure = begin(Operation::Find, id)) return std::unexpected(*failure);
  auto it = items_.find(key_of(id));
  if (it == items_.end()) return std::optional<std::string>{};
  if (auto bad = base::text::validate_utf8(it->second)) {
    return std::unexpected(KeychainError{KeychainError::Kind::BadEncoding, bad->to_string()});
  }
  return std::optional<std::string>{std::string(base::as_chars(it->second))};
}

std::expected<void, KeychainError> InMemoryKeychain::set_generic_password(const KeychainItemId& id,
                                                                          std::string_view secret) {
  std::lock_guard lock(mutex_);
  if (auto failure = begin(Operation::Set, id)) return std::unexpected(*failure);
  auto bytes = base::as_bytes(secret);
  items_[key_of(id)] = base::Bytes(bytes.begin(), bytes.end());
  return {};
}

std::expected<bool, KeychainError> InMemoryKeychain::delete_generic_password(
    const KeychainItemId& id) {
  std::lock_guard lock(mutex_);
  if (auto failure = begin(Operation::Delete, id)) return std::unexpected(*failure);
  return items_.erase(key_of(id)) > 0;
}

std::vector<InMemoryKeychain::Request> InMemoryKeychain::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void InMemoryKeychain::clear_requests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

void InMemoryKeychain::fail(Operation operation, const std::string& service,
                            const std::string& account, KeychainError error) {
  std::lock_guard lock(mutex_);
  failures_.insert_or_assign({operation, service, account}, std::move(error));
}

void InMemoryKeychain::clear_failures() {
  std::lock_guard lock(mutex_);
  failures_.clear();
}

void InMemoryKeychain::put_raw(const KeychainItemId& id, base::Bytes secret) {
  std::lock_guard lock(mutex_);
  items_[key_of(id)] = std::move(secret);
}

std::optional<std::string> InMemoryKeychain::peek(const KeychainItemId& id) const {
  std::lock_guard lock(mutex_);
  auto it = items_.find(key_of(id));
  if (it == items_.end()) return std::nullopt;
  return std::string(base::as_chars(it->second));
}

std::size_t InMemoryKeychain::item_count() const {
  std::lock_guard lock(mutex_);
  return items_.size();
}

}  // namespace vantorel::platform
