#pragma once

// The credentials of the user's cloud storage (an S3-compatible bucket or a WebDAV server) as the
// keychain keeps them, with their two stored forms: compact JSON (current records) and bincode
// (items of the earlier keychain layout, read once by the migration). Plain values; thread-safe to
// share read-only.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "components/base/bytes.h"
#include "components/base/codec/codec_error.h"

namespace vantorel::foundation::keychain {

struct S3Token {
  std::string access_key;
  std::string secret_key;
  std::optional<std::string> session_token;
  friend bool operator==(const S3Token&, const S3Token&) = default;
};

struct S3Config {
  std::string endpoint;
  std::string region;
  std::string bucket;
  bool use_ssl = true;
  bool force_path_style = false;
  friend bool operator==(const S3Config&, const S3Config&) = default;
};

struct S3Credential {
  S3Token token;
  S3Config config;
  friend bool operator==(const S3Credential&, const S3Credential&) = default;
};

struct BasicAuth {
  std::string username;
  std::string password;
  friend bool operator==(const BasicAuth&, const BasicAuth&) = default;
};

struct DigestParams {
  std::optional<std::string> realm;
  std::optional<std::string> nonce;
  std::optional<std::string> qop;
  std::optional<std::string> nc;
  std::optional<std::string> cnonce;
  std::optional<std::string> opaque;
  friend bool operator==(const DigestParams&, const DigestParams&) = default;
};

struct DigestAuth {
  std::string username;
  std::string password;
  DigestParams params;
  friend bool operator==(const DigestAuth&, const DigestAuth&) = default;
};

struct AnonymousAccess {
  friend bool operator==(const AnonymousAccess&, const AnonymousAccess&) = default;
};

// How the WebDAV server is signed in to; the alternatives are in their stored order.
using WebToken = std::variant<AnonymousAccess, BasicAuth, DigestAuth>;

struct WebConfig {
  std::string url;
  std::optional<std::string> root;
  friend bool operator==(const WebConfig&, const WebConfig&) = default;
};

struct WebCredential {
  WebToken token;
  WebConfig config;
  friend bool operator==(const WebCredential&, const WebCredential&) = default;
};

// Compact JSON with the members in declaration order, e.g.
// {"token":{"access_key":"..","secret_key":"..","session_token":null},"config":{...}} and, for
// WebDAV, a token of "anonymous", {"basic":{"auth":{...}}} or {"digest":{"auth":{...}}}.
// Errors: the JSON writer's message (texts that are not UTF-8).
[[nodiscard]] std::expected<std::string, std::string> to_json(const S3Credential& credential);
[[nodiscard]] std::expected<std::string, std::string> to_json(const WebCredential& credential);

// Reads the JSON form back. Also accepted: white space around the value, each record in the
// array form of its members in order, members not named above (ignored), and a missing optional
// member (absent). Refused (nullopt): anything else after the value, a missing required member,
// a member given twice, a wrong type.
std::optional<S3Credential> s3_credential_from_json(std::string_view text);
std::optional<WebCredential> web_credential_from_json(std::string_view text);

// Decodes bincode's standard encoding (members in declaration order; enum variants by index).
// Errors: Truncated, Corrupt.
[[nodiscard]] std::expected<S3Credential, base::CodecError> s3_credential_from_bincode(
    base::ByteView bytes);
[[nodiscard]] std::expected<WebCredential, base::CodecError> web_credential_from_bincode(
    base::ByteView bytes);

}  // namespace vantorel::foundation::keychain
