#include "components/base/json/value.h"

#include <nlohmann/json.hpp>

namespace vantorel::base::json {

Value Value::boolean(bool b) {
  Value v;
  v.v_ = b;
  return v;
}

Value Value::unsigned_integer(std::uint64_t x) {
  Value v;
  v.v_ = x;
  return v;
}

Value Value::signed_integer(std::int64_t x) {
  if (x >= 0) return unsigned_integer(static_cast<std::uint64_t>(x));
  Value v;
  v.v_ = x;
  return v;
}

Value Value::floating(double x) {
  Value v;
  v.v_ = x;
  return v;
}

Value Value::string(std::string s) {
  Value v;
  v.v_ = std::move(s);
  return v;
}

Value Value::array(Array items) {
  Value v;
  v.v_ = std::move(items);
  return v;
}

Value Value::object(Object members) {
  Value v;
  v.v_ = std::move(members);
  return v;
}

bool operator==(const Value& a, const Value& b) { return a.v_ == b.v_; }

Unexpected Value::unexpected() const {
  switch (kind()) {
    case Kind::kNull:
      return Unexpected::null();
    case Kind::kBool:
      return Unexpected::of_bool(as_bool());
    case Kind::kUnsigned:
      return Unexpected::of_unsigned(as_unsigned());
    case Kind::kSigned:
      return Unexpected::of_signed(as_signed());
    case Kind::kFloat:
      return Unexpected::of_float(as_float());
    case Kind::kString:
      return Unexpected::of_string(as_string());
    case Kind::kArray:
      return Unexpected::of(Unexpected::Kind::kSequence);
    case Kind::kObject:
      return Unexpected::of(Unexpected::Kind::kMap);
  }
  return Unexpected::null();
}

namespace {

constexpr int kMaxDocumentDepth = 128;

template <class Json>
Result<Value> convert(const Json& d, int depth) {
  using T = nlohmann::json::value_t;
  switch (d.type()) {
    case T::null:
    case T::discarded:
      return Value();
    case T::boolean:
      return Value::boolean(d.template get<bool>());
    case T::number_unsigned:
      return Value::unsigned_integer(d.template get<std::uint64_t>());
    case T::number_integer:
      return Value::signed_integer(d.template get<std::int64_t>());
    case T::number_float:
      return Value::floating(d.template get<double>());
    case T::string:
      return Value::string(d.template get_ref<const std::string&>());
    case T::binary: {
      Value::Array items;
      for (auto b : d.get_binary()) items.push_back(Value::unsigned_integer(b));
      return Value::array(std::move(items));
    }
    case T::array:
    case T::object:
      break;
  }
  if (depth >= kMaxDocumentDepth) {
    return std::unexpected(
        Error::custom(std::string(error_code_text(ErrorCode::kRecursionLimitExceeded))));
  }
  if (d.is_array()) {
    Value::Array items;
    items.reserve(d.size());
    for (const auto& e : d) {
      auto v = convert(e, depth + 1);
      if (!v) return v;
      items.push_back(std::move(*v));
    }
    return Value::array(std::move(items));
  }
  Value::Object members;
  members.reserve(d.size());
  for (auto it = d.begin(); it != d.end(); ++it) {
    auto v = convert(it.value(), depth + 1);
    if (!v) return v;
    members.push_back(Member{it.key(), std::move(*v)});
  }
  return Value::object(std::move(members));
}

}  // namespace

Result<Value> Value::from_document(const nlohmann::json& document) { return convert(document, 0); }

Result<Value> Value::from_document(const nlohmann::ordered_json& document) {
  return convert(document, 0);
}

}  // namespace vantorel::base::json
