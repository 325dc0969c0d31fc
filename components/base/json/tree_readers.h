#pragma once

// Readers over JSON that is already in memory, with the same interface as TextReader:
// - DocumentReader walks a parsed nlohmann::json document: members come sorted by name and a
//   repeated name has already collapsed to its last value; an array longer than a record fails
//   with "invalid length N, expected fewer elements in array".
// - BufferedReader walks a json::Value, which keeps input order and repeated names; an array
//   longer than a record fails with "invalid length N, expected K elements in sequence".
// Errors from these readers carry no position. Both are cheap views; the walked value must
// outlive them. Not thread-safe.

#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "components/base/error/try.h"
#include "components/base/json/error.h"
#include "components/base/json/text_reader.h"
#include "components/base/json/value.h"

namespace vantorel::base::json {

namespace detail {

inline Result<std::uint64_t> visit_unsigned(std::uint64_t v, std::uint64_t max,
                                            std::string_view expecting) {
  if (v > max) return std::unexpected(invalid_value(Unexpected::of_unsigned(v), expecting));
  return v;
}

inline Result<std::uint64_t> visit_signed(std::int64_t v, std::uint64_t max,
                                          std::string_view expecting) {
  if (v < 0) return std::unexpected(invalid_value(Unexpected::of_signed(v), expecting));
  return visit_unsigned(static_cast<std::uint64_t>(v), max, expecting);
}

inline std::string elements_in(std::size_t count, std::string_view what) {
  return count == 1 ? fmt::format("1 element in {}", what)
                    : fmt::format("{} elements in {}", count, what);
}

}  // namespace detail

class DocumentReader {
 public:
  static constexpr InputKind kInput = InputKind::kDocument;

  explicit DocumentReader(const nlohmann::json& value) : v_(&value) {}

  class SeqAccess {
   public:
    explicit SeqAccess(const nlohmann::json& array) : array_(array) {}
    template <class F>
    Result<std::optional<ReadResult<F, DocumentReader>>> next_element(F&& read) {
      if (next_ >= array_.size()) return std::nullopt;
      DocumentReader element(array_[next_++]);
      auto v = VANTOREL_TRY(read(element));
      return std::optional<ReadResult<F, DocumentReader>>(std::move(v));
    }
    std::size_t remaining() const { return array_.size() - next_; }

   private:
    const nlohmann::json& array_;
    std::size_t next_ = 0;
  };

  class MapAccess {
   public:
    explicit MapAccess(const nlohmann::json& object) : it_(object.begin()), end_(object.end()) {}
    Result<std::optional<std::string_view>> next_key() {
      if (it_ == end_) return std::nullopt;
      current_ = it_;
      ++it_;
      return std::optional<std::string_view>(current_.key());
    }
    template <class F>
    Result<ReadResult<F, DocumentReader>> next_value(F&& read) {
      DocumentReader value(current_.value());
      return read(value);
    }
    Result<void> skip_value() { return {}; }

   private:
    nlohmann::json::const_iterator it_;
    nlohmann::json::const_iterator end_;
    nlohmann::json::const_iterator current_;
  };

  class EnumAccess {
   public:
    EnumAccess(std::string_view tag, const nlohmann::json* body) : tag_(tag), body_(body) {}
    Result<std::size_t> variant(std::span<const std::string_view> names) const {
      for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == tag_) return i;
      }
      return std::unexpected(unknown_variant(tag_, names));
    }
    Result<void> unit() const {
      if (body_ == nullptr || body_->is_null()) return {};
      return std::unexpected(invalid_type(DocumentReader::unexpected(*body_), "unit"));
    }
    template <class F>
    Result<ReadResult<F, DocumentReader>> newtype(F&& read) const {
      if (body_ == nullptr) {
        return std::unexpected(
            invalid_type(Unexpected::of(Unexpected::Kind::kUnitVariant), "newtype variant"));
      }
      DocumentReader body(*body_);
      return read(body);
    }
    template <class V>
    auto struct_variant(const V& visitor) const
        -> decltype(visitor.visit_map(std::declval<MapAccess&>())) {
      if (body_ == nullptr) {
        return std::unexpected(
            invalid_type(Unexpected::of(Unexpected::Kind::kUnitVariant), "struct variant"));
      }
      if (!body_->is_object()) {
        return std::unexpected(invalid_type(DocumentReader::unexpected(*body_), "struct variant"));
      }
      MapAccess map(*body_);
      return visitor.visit_map(map);
    }

   private:
    std::string_view tag_;
    const nlohmann::json* body_;
  };

  static Unexpected unexpected(const nlohmann::json& v) {
    using T = nlohmann::json::value_t;
    switch (v.type()) {
      case T::boolean:
        return Unexpected::of_bool(v.get<bool>());
      case T::number_unsigned:
        return Unexpected::of_unsigned(v.get<std::uint64_t>());
      case T::number_integer: {
        const auto i = v.get<std::int64_t>();
        return i >= 0 ? Unexpected::of_unsigned(static_cast<std::uint64_t>(i))
                      : Unexpected::of_signed(i);
      }
      case T::number_float:
        return Unexpected::of_float(v.get<double>());
      case T::string:
        return Unexpected::of_string(v.get_ref<const std::string&>());
      case T::array:
        return Unexpected::of(Unexpected::Kind::kSequence);
      case T::object:
        return Unexpected::of(Unexpected::Kind::kMap);
      case T::binary:
        return Unexpected::of(Unexpected::Kind::kBytes);
      case T::null:
      case T::discarded:
        break;
    }
    return Unexpected::null();
  }

  Result<std::string> read_string(std::string_view expecting = "a string") const {
    if (!v_->is_string()) return std::unexpected(invalid_type(unexpected(*v_), expecting));
    return v_->get_ref<const std::string&>();
  }

  Result<std::uint64_t> read_unsigned(std::uint64_t max, std::string_view expecting) const {
    if (v_->is_number_unsigned()) {
      return detail::visit_unsigned(v_->get<std::uint64_t>(), max, expecting);
    }
    if (v_->is_number_integer())
      return detail::visit_signed(v_->get<std::int64_t>(), max, expecting);
    return std::unexpected(invalid_type(unexpected(*v_), expecting));
  }

  template <class F>
  Result<std::optional<ReadResult<F, DocumentReader>>> read_option(F&& read) {
    if (v_->is_null()) return std::nullopt;
    auto v = VANTOREL_TRY(read(*this));
    return std::optional<ReadResult<F, DocumentReader>>(std::move(v));
  }

  template <class V>
  auto read_seq(const V& visitor) const -> decltype(visitor.visit_seq(std::declval<SeqAccess&>())) {
    if (!v_->is_array()) return std::unexpected(invalid_type(unexpected(*v_), visitor.expecting()));
    return visit_array(visitor);
  }

  template <class V>
  auto read_struct(const V& visitor) const
      -> decltype(visitor.visit_map(std::declval<MapAccess&>())) {
    if (v_->is_array()) return visit_array(visitor);
    if (v_->is_object()) {
      MapAccess map(*v_);
      return visitor.visit_map(map);
    }
    return std::unexpected(invalid_type(unexpected(*v_), visitor.expecting()));
  }

  template <class F>
  auto read_enum(F&& visit) const -> std::invoke_result_t<F&, EnumAccess&> {
    if (v_->is_object()) {
      if (v_->size() != 1) {
        return std::unexpected(
            invalid_value(Unexpected::of(Unexpected::Kind::kMap), "map with a single key"));
      }
      EnumAccess access(v_->begin().key(), &v_->begin().value());
      return visit(access);
    }
    if (v_->is_string()) {
      EnumAccess access(v_->get_ref<const std::string&>(), nullptr);
      return visit(access);
    }
    return std::unexpected(invalid_type(unexpected(*v_), "string or map"));
  }

  Result<Value> read_buffered() const { return Value::from_document(*v_); }
  Result<void> skip() const { return {}; }
  Error fix(Error e) const { return e; }

 private:
  template <class V>
  auto visit_array(const V& visitor) const
      -> decltype(visitor.visit_seq(std::declval<SeqAccess&>())) {
    SeqAccess seq(*v_);
    auto value = visitor.visit_seq(seq);
    if (value && seq.remaining() != 0) {
      return std::unexpected(invalid_length(v_->size(), "fewer elements in array"));
    }
    return value;
  }

  const nlohmann::json* v_;
};

class BufferedReader {
 public:
  static constexpr InputKind kInput = InputKind::kBuffered;

  explicit BufferedReader(const Value& value) : v_(&value) {}

  const Value& value() const { return *v_; }

  class SeqAccess {
   public:
    explicit SeqAccess(const Value::Array& array) : array_(array) {}
    template <class F>
    Result<std::optional<ReadResult<F, BufferedReader>>> next_element(F&& read) {
      if (next_ >= array_.size()) return std::nullopt;
      BufferedReader element(array_[next_++]);
      auto v = VANTOREL_TRY(read(element));
      return std::optional<ReadResult<F, BufferedReader>>(std::move(v));
    }
    // Every element must have been taken: "invalid length N, expected K elements in sequence".
    Result<void> end() const {
      if (next_ == array_.size()) return {};
      return std::unexpected(invalid_length(array_.size(), detail::elements_in(next_, "sequence")));
    }

   private:
    const Value::Array& array_;
    std::size_t next_ = 0;
  };

  class MapAccess {
   public:
    explicit MapAccess(const Value::Object& object) : object_(object) {}
    Result<std::optional<std::string_view>> next_key() {
      if (next_ >= object_.size()) return std::nullopt;
      return std::optional<std::string_view>(object_[next_++].key);
    }
    template <class F>
    Result<ReadResult<F, BufferedReader>> next_value(F&& read) {
      BufferedReader value(object_[next_ - 1].value);
      return read(value);
    }
    Result<void> skip_value() { return {}; }
    Result<void> end() const {
      if (next_ == object_.size()) return {};
      return std::unexpected(invalid_length(object_.size(), detail::elements_in(next_, "map")));
    }

   private:
    const Value::Object& object_;
    std::size_t next_ = 0;
  };

  class EnumAccess {
   public:
    EnumAccess(std::string_view tag, const Value* body) : tag_(tag), body_(body) {}
    Result<std::size_t> variant(std::span<const std::string_view> names) const {
      for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == tag_) return i;
      }
      return std::unexpected(unknown_variant(tag_, names));
    }
    Result<void> unit() const {
      if (body_ == nullptr || body_->is_null()) return {};
      return std::unexpected(invalid_type(body_->unexpected(), "unit"));
    }
    template <class F>
    Result<ReadResult<F, BufferedReader>> newtype(F&& read) const {
      if (body_ == nullptr) {
        return std::unexpected(
            invalid_type(Unexpected::of(Unexpected::Kind::kUnitVariant), "newtype variant"));
      }
      BufferedReader body(*body_);
      return read(body);
    }
    template <class V>
    auto struct_variant(const V& visitor) const
        -> decltype(visitor.visit_map(std::declval<MapAccess&>())) {
      if (body_ == nullptr) {
        return std::unexpected(
            invalid_type(Unexpected::of(Unexpected::Kind::kUnitVariant), "struct variant"));
      }
      if (body_->kind() != Value::Kind::kArray && body_->kind() != Value::Kind::kObject) {
        return std::unexpected(invalid_type(body_->unexpected(), "struct variant"));
      }
      return BufferedReader(*body_).visit_container(visitor);
    }

   private:
    std::string_view tag_;
    const Value* body_;
  };

  Result<std::string> read_string(std::string_view expecting = "a string") const {
    if (v_->kind() != Value::Kind::kString) {
      return std::unexpected(invalid_type(v_->unexpected(), expecting));
    }
    return v_->as_string();
  }

  Result<std::uint64_t> read_unsigned(std::uint64_t max, std::string_view expecting) const {
    if (v_->kind() == Value::Kind::kUnsigned) {
      return detail::visit_unsigned(v_->as_unsigned(), max, expecting);
    }
    if (v_->kind() == Value::Kind::kSigned) {
      return detail::visit_signed(v_->as_signed(), max, expecting);
    }
    return std::unexpected(invalid_type(v_->unexpected(), expecting));
  }

  template <class F>
  Result<std::optional<ReadResult<F, BufferedReader>>> read_option(F&& read) {
    if (v_->is_null()) return std::nullopt;
    auto v = VANTOREL_TRY(read(*this));
    return std::optional<ReadResult<F, BufferedReader>>(std::move(v));
  }

  template <class V>
  auto read_seq(const V& visitor) const -> decltype(visitor.visit_seq(std::declval<SeqAccess&>())) {
    if (v_->kind() != Value::Kind::kArray) {
      return std::unexpected(invalid_type(v_->unexpected(), visitor.expecting()));
    }
    return visit_array(visitor);
  }

  template <class V>
  auto read_struct(const V& visitor) const
      -> decltype(visitor.visit_map(std::declval<MapAccess&>())) {
    if (v_->kind() != Value::Kind::kArray && v_->kind() != Value::Kind::kObject) {
      return std::unexpected(invalid_type(v_->unexpected(), visitor.expecting()));
    }
    return visit_container(visitor);
  }

  template <class F>
  auto read_enum(F&& visit) const -> std::invoke_result_t<F&, EnumAccess&> {
    if (v_->kind() == Value::Kind::kObject) {
      const auto& members = v_->as_object();
      if (members.size() != 1) {
        return std::unexpected(
            invalid_value(Unexpected::of(Unexpected::Kind::kMap), "map with a single key"));
      }
      EnumAccess access(members[0].key, &members[0].value);
      return visit(access);
    }
    if (v_->kind() == Value::Kind::kString) {
      EnumAccess access(v_->as_string(), nullptr);
      return visit(access);
    }
    return std::unexpected(invalid_type(v_->unexpected(), "string or map"));
  }

  Result<Value> read_buffered() const { return *v_; }
  Result<void> skip() const { return {}; }
  Error fix(Error e) const { return e; }

 private:
  template <class V>
  auto visit_array(const V& visitor) const
      -> decltype(visitor.visit_seq(std::declval<SeqAccess&>())) {
    SeqAccess seq(v_->as_array());
    auto value = visitor.visit_seq(seq);
    if (!value) return value;
    VANTOREL_TRY(seq.end());
    return value;
  }

  template <class V>
  auto visit_container(const V& visitor) const
      -> decltype(visitor.visit_map(std::declval<MapAccess&>())) {
    if (v_->kind() == Value::Kind::kArray) return visit_array(visitor);
    MapAccess map(v_->as_object());
    auto value = visitor.visit_map(map);
    if (!value) return value;
    VANTOREL_TRY(map.end());
    return value;
  }

  const Value* v_;
};

}  // namespace vantorel::base::json
