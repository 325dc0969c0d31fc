#include "components/foundation/errors/keychain_error.h"

#include <string_view>
#include <utility>

#include "components/base/error/kind_table.h"
#include "components/base/text/display.h"

namespace vantorel::foundation::errors {

namespace {

enum class Texts { None, One, Two };

struct KindRow {
  KeychainError::Kind kind;
  std::string_view name;
  Texts texts;
};

using K = KeychainError::Kind;

constexpr base::error::KindTable<K, K::NoPrivateKey, KindRow> kKinds{{
    {K::Instance, "Instance", Texts::One},
    {K::Create, "Create", Texts::Two},
    {K::Delete, "Delete", Texts::Two},
    {K::Query, "Query", Texts::Two},
    {K::Update, "Update", Texts::Two},
    {K::Parse, "Parse", Texts::Two},
    {K::NotFound, "NotFound", Texts::One},
    {K::NoPrivateKey, "NoPrivateKey", Texts::None},
}};

}  // namespace

KeychainError KeychainError::instance(std::string text) {
  return {Kind::Instance, std::move(text), {}};
}
KeychainError KeychainError::create(std::string first, std::string second) {
  return {Kind::Create, std::move(first), std::move(second)};
}
KeychainError KeychainError::remove(std::string first, std::string second) {
  return {Kind::Delete, std::move(first), std::move(second)};
}
KeychainError KeychainError::query(std::string first, std::string second) {
  return {Kind::Query, std::move(first), std::move(second)};
}
KeychainError KeychainError::update(std::string first, std::string second) {
  return {Kind::Update, std::move(first), std::move(second)};
}
KeychainError KeychainError::parse(std::string first, std::string second) {
  return {Kind::Parse, std::move(first), std::move(second)};
}
KeychainError KeychainError::not_found(std::string text) {
  return {Kind::NotFound, std::move(text), {}};
}
KeychainError KeychainError::no_private_key() { return {Kind::NoPrivateKey, {}, {}}; }

std::string KeychainError::to_string() const {
  std::string out(kKinds.name(kind));
  switch (kKinds[kind].texts) {
    case Texts::None:
      break;
    case Texts::One:
      out += ": " + detail;
      break;
    case Texts::Two:
      out += ": " + detail + ", " + second;
      break;
  }
  return out;
}

std::string KeychainError::debug_string() const {
  std::string out(kKinds.name(kind));
  switch (kKinds[kind].texts) {
    case Texts::None:
      break;
    case Texts::One:
      out += "(" + base::text::debug_quote(detail) + ")";
      break;
    case Texts::Two:
      out += "(" + base::text::debug_quote(detail) + ", " + base::text::debug_quote(second) + ")";
      break;
  }
  return out;
}

}  // namespace vantorel::foundation::errors
