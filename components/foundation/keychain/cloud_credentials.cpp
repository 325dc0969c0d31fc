#include "components/foundation/keychain/cloud_credentials.h"

#include <array>
#include <initializer_list>

#include <nlohmann/json.hpp>

#include "components/base/codec/bincode.h"
#include "components/base/error/try.h"
#include "components/foundation/keychain/record_json.h"

namespace vantorel::foundation::keychain {
namespace {

using base::BincodeReader;
using base::CodecError;
using nlohmann::json;
using nlohmann::ordered_json;

// ---- writing ----

ordered_json optional_text(const std::optional<std::string>& s) {
  return s ? ordered_json(*s) : ordered_json(nullptr);
}

ordered_json token_json(const S3Token& t) {
  return {{"access_key", t.access_key},
          {"secret_key", t.secret_key},
          {"session_token", optional_text(t.session_token)}};
}

ordered_json config_json(const S3Config& c) {
  return {{"endpoint", c.endpoint},
          {"region", c.region},
          {"bucket", c.bucket},
          {"use_ssl", c.use_ssl},
          {"force_path_style", c.force_path_style}};
}

ordered_json token_json(const WebToken& token) {
  if (std::holds_alternative<AnonymousAccess>(token)) return "anonymous";
  if (const auto* basic = std::get_if<BasicAuth>(&token)) {
    return {{"basic", {{"auth", {{"username", basic->username}, {"password", basic->password}}}}}};
  }
  const auto& digest = std::get<DigestAuth>(token);
  const auto& p = digest.params;
  ordered_json params = {{"realm", optional_text(p.realm)},   {"nonce", optional_text(p.nonce)},
                         {"qop", optional_text(p.qop)},       {"nc", optional_text(p.nc)},
                         {"cnonce", optional_text(p.cnonce)}, {"opaque", optional_text(p.opaque)}};
  return {{"digest",
           {{"auth",
             {{"username", digest.username},
              {"password", digest.password},
              {"params", std::move(params)}}}}}};
}

std::expected<std::string, std::string> dump(const ordered_json& value) {
  try {
    return value.dump();
  } catch (const json::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

// ---- reading ----

// The members of a record written as an object (by name; unknown names ignored) or as an array
// of exactly its members in order. A member absent from the object is a null pointer.
template <std::size_t N>
std::optional<std::array<const json*, N>> members(const json& value,
                                                  const std::array<const char*, N>& names) {
  std::array<const json*, N> out{};
  if (value.is_object()) {
    for (std::size_t i = 0; i < N; ++i) {
      auto it = value.find(names[i]);
      out[i] = it == value.end() ? nullptr : &*it;
    }
    return out;
  }
  if (value.is_array() && value.size() == N) {
    for (std::size_t i = 0; i < N; ++i) out[i] = &value[i];
    return out;
  }
  return std::nullopt;
}

bool read_text(const json* v, std::string& out) {
  if (!v || !v->is_string()) return false;
  out = v->get<std::string>();
  return true;
}

// A missing member and null both mean absent.
bool read_optional_text(const json* v, std::optional<std::string>& out) {
  if (!v || v->is_null()) {
    out.reset();
    return true;
  }
  if (!v->is_string()) return false;
  out = v->get<std::string>();
  return true;
}

bool read_bool(const json* v, bool& out) {
  if (!v || !v->is_boolean()) return false;
  out = v->get<bool>();
  return true;
}

std::optional<S3Token> s3_token_of(const json* v) {
  if (!v) return std::nullopt;
  auto m = members<3>(*v, {"access_key", "secret_key", "session_token"});
  S3Token t;
  if (!m || !read_text((*m)[0], t.access_key) || !read_text((*m)[1], t.secret_key) ||
      !read_optional_text((*m)[2], t.session_token)) {
    return std::nullopt;
  }
  return t;
}

std::optional<S3Config> s3_config_of(const json* v) {
  if (!v) return std::nullopt;
  auto m = members<5>(*v, {"endpoint", "region", "bucket", "use_ssl", "force_path_style"});
  S3Config c;
  if (!m || !read_text((*m)[0], c.endpoint) || !read_text((*m)[1], c.region) ||
      !read_text((*m)[2], c.bucket) || !read_bool((*m)[3], c.use_ssl) ||
      !read_bool((*m)[4], c.force_path_style)) {
    return std::nullopt;
  }
  return c;
}

std::optional<BasicAuth> basic_auth_of(const json* v) {
  if (!v) return std::nullopt;
  auto m = members<2>(*v, {"username", "password"});
  BasicAuth a;
  if (!m || !read_text((*m)[0], a.username) || !read_text((*m)[1], a.password)) {
    return std::nullopt;
  }
  return a;
}

std::optional<DigestParams> digest_params_of(const json* v) {
  if (!v) return std::nullopt;
  auto m = members<6>(*v, {"realm", "nonce", "qop", "nc", "cnonce", "opaque"});
  DigestParams p;
  if (!m || !read_optional_text((*m)[0], p.realm) || !read_optional_text((*m)[1], p.nonce) ||
      !read_optional_text((*m)[2], p.qop) || !read_optional_text((*m)[3], p.nc) ||
      !read_optional_text((*m)[4], p.cnonce) || !read_optional_text((*m)[5], p.opaque)) {
    return std::nullopt;
  }
  return p;
}

std::optional<DigestAuth> digest_auth_of(const json* v) {
  if (!v) return std::nullopt;
  auto m = members<3>(*v, {"username", "password", "params"});
  DigestAuth a;
  if (!m || !read_text((*m)[0], a.username) || !read_text((*m)[1], a.password)) {
    return std::nullopt;
  }
  auto params = digest_params_of((*m)[2]);
  if (!params) return std::nullopt;
  a.params = std::move(*params);
  return a;
}

// The value of a variant that holds only its "auth" member: {"auth": X} or [X].
const json* auth_member(const json& variant_value) {
  auto m = members<1>(variant_value, {"auth"});
  return m ? (*m)[0] : nullptr;
}

std::optional<WebToken> web_token_of(const json* v) {
  if (!v) return std::nullopt;
  if (v->is_string()) {
    if (v->get_ref<const std::string&>() == "anonymous") return WebToken{AnonymousAccess{}};
    return std::nullopt;
  }
  // Any other variant is an object with exactly one member: the variant's name.
  if (!v->is_object() || v->size() != 1) return std::nullopt;
  const auto member = v->begin();
  const std::string& name = member.key();
  const json& value = member.value();
  if (name == "anonymous" && value.is_null()) return WebToken{AnonymousAccess{}};
  if (name == "basic") {
    auto auth = basic_auth_of(auth_member(value));
    if (auth) return WebToken{std::move(*auth)};
  }
  if (name == "digest") {
    auto auth = digest_auth_of(auth_member(value));
    if (auth) return WebToken{std::move(*auth)};
  }
  return std::nullopt;
}

std::optional<WebConfig> web_config_of(const json* v) {
  if (!v) return std::nullopt;
  auto m = members<2>(*v, {"url", "root"});
  WebConfig c;
  if (!m || !read_text((*m)[0], c.url) || !read_optional_text((*m)[1], c.root)) {
    return std::nullopt;
  }
  return c;
}

// ---- bincode ----

std::expected<BasicAuth, CodecError> basic_auth_of(BincodeReader& r) {
  BasicAuth a;
  a.username = VANTOREL_TRY(r.read_string());
  a.password = VANTOREL_TRY(r.read_string());
  return a;
}

std::expected<DigestAuth, CodecError> digest_auth_of(BincodeReader& r) {
  DigestAuth a;
  a.username = VANTOREL_TRY(r.read_string());
  a.password = VANTOREL_TRY(r.read_string());
  a.params.realm = VANTOREL_TRY(r.read_option_string());
  a.params.nonce = VANTOREL_TRY(r.read_option_string());
  a.params.qop = VANTOREL_TRY(r.read_option_string());
  a.params.nc = VANTOREL_TRY(r.read_option_string());
  a.params.cnonce = VANTOREL_TRY(r.read_option_string());
  a.params.opaque = VANTOREL_TRY(r.read_option_string());
  return a;
}

}  // namespace

std::expected<std::string, std::string> to_json(const S3Credential& credential) {
  return dump(
      {{"token", token_json(credential.token)}, {"config", config_json(credential.config)}});
}

std::expected<std::string, std::string> to_json(const WebCredential& credential) {
  return dump(
      {{"token", token_json(credential.token)},
       {"config",
        {{"url", credential.config.url}, {"root", optional_text(credential.config.root)}}}});
}

std::optional<S3Credential> s3_credential_from_json(std::string_view text) {
  auto value = parse_strict_json(text);
  if (!value) return std::nullopt;
  auto m = members<2>(*value, {"token", "config"});
  if (!m) return std::nullopt;
  auto token = s3_token_of((*m)[0]);
  auto config = s3_config_of((*m)[1]);
  if (!token || !config) return std::nullopt;
  return S3Credential{std::move(*token), std::move(*config)};
}

std::optional<WebCredential> web_credential_from_json(std::string_view text) {
  auto value = parse_strict_json(text);
  if (!value) return std::nullopt;
  auto m = members<2>(*value, {"token", "config"});
  if (!m) return std::nullopt;
  auto token = web_token_of((*m)[0]);
  auto config = web_config_of((*m)[1]);
  if (!token || !config) return std::nullopt;
  return WebCredential{std::move(*token), std::move(*config)};
}

std::expected<S3Credential, CodecError> s3_credential_from_bincode(base::ByteView bytes) {
  BincodeReader r(bytes);
  S3Credential c;
  c.token.access_key = VANTOREL_TRY(r.read_string());
  c.token.secret_key = VANTOREL_TRY(r.read_string());
  c.token.session_token = VANTOREL_TRY(r.read_option_string());
  c.config.endpoint = VANTOREL_TRY(r.read_string());
  c.config.region = VANTOREL_TRY(r.read_string());
  c.config.bucket = VANTOREL_TRY(r.read_string());
  c.config.use_ssl = VANTOREL_TRY(r.read_bool());
  c.config.force_path_style = VANTOREL_TRY(r.read_bool());
  return c;
}

std::expected<WebCredential, CodecError> web_credential_from_bincode(base::ByteView bytes) {
  BincodeReader r(bytes);
  WebCredential c;
  const std::size_t tag_offset = r.offset();
  std::uint32_t variant = 0;
  variant = VANTOREL_TRY(r.read_variant());
  switch (variant) {
    case 0:
      c.token = AnonymousAccess{};
      break;
    case 1:
      c.token = VANTOREL_TRY(basic_auth_of(r));
      break;
    case 2:
      c.token = VANTOREL_TRY(digest_auth_of(r));
      break;
    default:
      return std::unexpected(CodecError{CodecError::Kind::Corrupt,
                                        "unknown WebDAV token variant " + std::to_string(variant) +
                                            " at offset " + std::to_string(tag_offset)});
  }
  c.config.url = VANTOREL_TRY(r.read_string());
  c.config.root = VANTOREL_TRY(r.read_option_string());
  return c;
}

}  // namespace vantorel::foundation::keychain

