#pragma once

// How typed keychain records become JSON text and back. KeychainManager's set_record and
// read_record_lenient work with any type that has a RecordJson specialisation:
//   static std::expected<std::string, std::string> write(const T&);   // compact JSON, or error
//   static std::optional<T> read(std::string_view text);             // nullopt: unparseable
// Stateless; thread-safe.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "components/foundation/keychain/cloud_credentials.h"

namespace vantorel::foundation::keychain {

// One JSON value with optional white space around it. nullopt for a syntax error, text after the
// value, text that is not UTF-8, or an object that names a member twice (anywhere in the value).
std::optional<nlohmann::json> parse_strict_json(std::string_view text);

template <class T>
struct RecordJson;

// A text record is a JSON string: "in double quotes", escaped.
template <>
struct RecordJson<std::string> {
  static std::expected<std::string, std::string> write(const std::string& text);
  static std::optional<std::string> read(std::string_view json_text);
};

template <>
struct RecordJson<S3Credential> {
  static std::expected<std::string, std::string> write(const S3Credential& c) { return to_json(c); }
  static std::optional<S3Credential> read(std::string_view t) { return s3_credential_from_json(t); }
};

template <>
struct RecordJson<WebCredential> {
  static std::expected<std::string, std::string> write(const WebCredential& c) {
    return to_json(c);
  }
  static std::optional<WebCredential> read(std::string_view t) {
    return web_credential_from_json(t);
  }
};

}  // namespace vantorel::foundation::keychain
