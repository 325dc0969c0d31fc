#pragma once

// A buffered JSON value: one JSON value held in memory so that a reader can interpret it more
// than once (for unions without a tag of their own). Unlike a parsed document it keeps the
// members of an object in input order, repeated names included.

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "components/base/json/error.h"

namespace vantorel::base::json {

struct Member;

// One JSON value with its members in input order. Plain value type; thread-compatible.
class Value {
 public:
  using Array = std::vector<Value>;
  using Object = std::vector<Member>;
  enum class Kind : std::uint8_t {
    kNull,
    kBool,
    kUnsigned,  // a non-negative integer
    kSigned,    // a negative integer
    kFloat,
    kString,
    kArray,
    kObject
  };

  Value() = default;
  static Value boolean(bool b);
  static Value unsigned_integer(std::uint64_t v);
  static Value signed_integer(std::int64_t v);
  static Value floating(double v);
  static Value string(std::string s);
  static Value array(Array items);
  static Value object(Object members);

  // The value of a parsed document, members in the document's (sorted) order. Fails with
  // "recursion limit exceeded" beyond 128 nested arrays and objects.
  static Result<Value> from_document(const nlohmann::json& document);
  // The same for a document that keeps its members in input order, which the value keeps.
  static Result<Value> from_document(const nlohmann::ordered_json& document);

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  bool is_null() const { return kind() == Kind::kNull; }
  bool as_bool() const { return std::get<bool>(v_); }
  std::uint64_t as_unsigned() const { return std::get<std::uint64_t>(v_); }
  std::int64_t as_signed() const { return std::get<std::int64_t>(v_); }
  double as_float() const { return std::get<double>(v_); }
  const std::string& as_string() const { return std::get<std::string>(v_); }
  const Array& as_array() const { return std::get<Array>(v_); }
  Array& as_array() { return std::get<Array>(v_); }
  const Object& as_object() const { return std::get<Object>(v_); }
  Object& as_object() { return std::get<Object>(v_); }

  // How an "invalid type" message names this value.
  Unexpected unexpected() const;

  friend bool operator==(const Value&, const Value&);

 private:
  std::variant<std::monostate, bool, std::uint64_t, std::int64_t, double, std::string, Array,
               Object>
      v_;
};

struct Member {
  std::string key;
  Value value;
  friend bool operator==(const Member&, const Member&) = default;
};

}  // namespace vantorel::base::json
