#include "components/foundation/errors/keychain_error.h"

#include <string_view>
#include <utility>

#include "components/base/text/display.h"

namespace vantorel::foundation::errors {

namespace {

std::string_view name(KeychainError::Kind kind) {
  using K = KeychainError::Kind;
  switch (kind) {
    case K::Instance:
      return "Instance";
    case K::Create:
      return "Create";
    case K::Delete:
      return "Delete";
    case K::Query:
      return "Query";
    case K::Update:
      return "Update";
    case K::Parse:
      return "Parse";
    case K::NotFound:
      return "NotFound";
    case K::NoPrivateKey:
      return "NoPrivateKey";
  }
  return "Instance";
}

enum class Texts { None, One, Two };

Texts texts_of(KeychainError::Kind kind) {
  using K = KeychainError::Kind;
  switch (kind) {
    case K::Instance:
    case K::NotFound:
      return Texts::One;
    case K::NoPrivateKey:
      return Texts::None;
    default:
      return Texts::Two;
  }
}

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
  std::string out(name(kind));
  switch (texts_of(kind)) {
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
  std::string out(name(kind));
  switch (texts_of(kind)) {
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
