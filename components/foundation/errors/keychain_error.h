#pragma once

// Failures of keychain access. The core library's error wraps it as its Keychain variant.
// A plain value; thread-safe to share read-only.

#include <string>

namespace vantorel::foundation::errors {

struct KeychainError {
  enum class Kind {
    Instance,      // the keychain could not be opened: detail
    Create,        // an item could not be created: detail, second
    Delete,        // ... deleted
    Query,         // ... looked up
    Update,        // ... updated
    Parse,         // an item's content could not be read
    NotFound,      // no such item: detail
    NoPrivateKey,  // the device's private key is missing
  };
  Kind kind;
  std::string detail;  // the first (or only) text
  std::string second;  // the second text of Create, Delete, Query, Update and Parse

  static KeychainError instance(std::string text);
  static KeychainError create(std::string first, std::string second);
  static KeychainError remove(std::string first, std::string second);  // Kind::Delete
  static KeychainError query(std::string first, std::string second);
  static KeychainError update(std::string first, std::string second);
  static KeychainError parse(std::string first, std::string second);
  static KeychainError not_found(std::string text);
  static KeychainError no_private_key();

  // "Instance: text", "Create: first, second", "NotFound: text", "NoPrivateKey", ...
  std::string to_string() const;
  // Create("first", "second"), NoPrivateKey, ...
  std::string debug_string() const;

  friend bool operator==(const KeychainError&, const KeychainError&) = default;
};

}  // namespace vantorel::foundation::errors
