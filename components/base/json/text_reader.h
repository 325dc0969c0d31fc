#pragma once

// TextReader: a strict pull reader over JSON text (RFC 8259) that typed readers drive value by
// value. Its syntax errors and their positions are fixed: the position is the line (from 1) and
// the number of bytes consumed on that line when the error surfaced. Errors of typed readers
// (missing fields, wrong types, ...) take the reading position of the innermost value read that
// sees them fail. Arrays and objects nest at most 127 deep.
//
// Typed readers are written once against the reader interface shared by TextReader,
// DocumentReader (a parsed nlohmann::json document) and BufferedReader (a json::Value); see
// components/base/json/deserialize.h.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "components/base/error/try.h"
#include "components/base/json/error.h"
#include "components/base/json/value.h"

namespace vantorel::base::json {

// Which of the three inputs a reader walks; readers differ in a few messages.
enum class InputKind : std::uint8_t { kText, kDocument, kBuffered };

// The value type R of a reader callable returning Result<R> for a reader of type D.
template <class F, class D>
using ReadResult = typename std::invoke_result_t<F&, D&>::value_type;

// A reader over JSON text held by the caller (a string or a byte buffer; either must outlive the
// reader). Not thread-safe; one reader reads one text.
class TextReader {
 public:
  static constexpr InputKind kInput = InputKind::kText;

  explicit TextReader(std::string_view text) : in_(text) {}

  class SeqAccess;
  class MapAccess;
  class EnumAccess;

  // A JSON string. Anything else fails with "invalid type: X, expected <expecting>".
  Result<std::string> read_string(std::string_view expecting = "a string");
  // A non-negative integer up to `max`: "invalid value" for a negative or larger integer,
  // "invalid type" for a fraction and for non-numbers; `expecting` names the type ("u64").
  Result<std::uint64_t> read_unsigned(std::uint64_t max, std::string_view expecting);
  // null gives nullopt; any other value is read by `read`.
  template <class F>
  Result<std::optional<ReadResult<F, TextReader>>> read_option(F&& read);
  // An array, handed to visitor.visit_seq(SeqAccess&). The array must end after the elements the
  // visitor took ("trailing comma" / "trailing characters").
  template <class V>
  auto read_seq(const V& visitor) -> decltype(visitor.visit_seq(std::declval<SeqAccess&>()));
  // An object (visitor.visit_map) or an array (visitor.visit_seq) standing for a record.
  template <class V>
  auto read_struct(const V& visitor) -> decltype(visitor.visit_map(std::declval<MapAccess&>()));
  // An externally tagged union: an object with one member, or a bare tag string.
  // `visit(EnumAccess&)` reads the tag and the body.
  template <class F>
  auto read_enum(F&& visit) -> std::invoke_result_t<F&, EnumAccess&>;
  // The whole next value, buffered.
  Result<Value> read_buffered();
  // Skips the next value, checking its syntax only.
  Result<void> skip();
  // After a top-level value: only white space may follow.
  Result<void> end();

  Error fix(Error e) const {
    e.fix_position(position());
    return e;
  }
  Position position() const { return position_of(index_); }

 private:
  friend class SeqAccess;
  friend class MapAccess;
  friend class EnumAccess;

  struct Number {
    enum class Kind : std::uint8_t { kUnsigned, kSigned, kFloat } kind;
    std::uint64_t u = 0;
    std::int64_t i = 0;
    double f = 0;
  };

  int peek() const { return index_ < in_.size() ? static_cast<unsigned char>(in_[index_]) : -1; }
  void eat() { ++index_; }
  int next() { return index_ < in_.size() ? static_cast<unsigned char>(in_[index_++]) : -1; }
  int parse_whitespace();
  Position position_of(std::size_t index) const;
  Position peek_position() const { return position_of(std::min(in_.size(), index_ + 1)); }
  Error error(ErrorCode code) const { return Error::syntax(code, position()); }
  Error peek_error(ErrorCode code) const { return Error::syntax(code, peek_position()); }

  Result<void> parse_ident(std::string_view rest);
  Result<std::string_view> parse_str();
  Result<void> parse_escape();
  Result<void> parse_unicode_escape();
  Result<std::uint16_t> decode_hex_escape();
  Result<void> ignore_str();
  Result<Number> parse_integer(bool positive);
  Result<Number> parse_number(bool positive, std::uint64_t significand);
  Result<double> parse_decimal(bool positive, std::uint64_t significand, int exponent);
  Result<double> parse_exponent(bool positive, std::uint64_t significand, int starting_exp);
  Result<double> parse_long_integer(bool positive, std::uint64_t significand);
  Result<double> f64_from_parts(bool positive, std::uint64_t significand, int exponent);
  Result<void> ignore_integer();
  Result<void> ignore_decimal();
  Result<void> ignore_exponent();
  Result<void> parse_object_colon();
  Result<void> end_seq();
  Result<void> end_map();
  // Entering an array or object: counts one level and consumes the bracket.
  Result<void> enter();
  void leave() { ++remaining_depth_; }
  // The error for a value of the wrong kind; consumes a scalar to describe it.
  Error peek_invalid_type(std::string_view expecting);
  static Result<std::uint64_t> visit_unsigned(const Number& n, std::uint64_t max,
                                              std::string_view expecting);

  std::string_view in_;
  std::size_t index_ = 0;
  int remaining_depth_ = 128;
  std::string scratch_;
};

class TextReader::SeqAccess {
 public:
  explicit SeqAccess(TextReader& de) : de_(de) {}
  // The next element read by `read`, or nullopt at the end of the array.
  template <class F>
  Result<std::optional<ReadResult<F, TextReader>>> next_element(F&& read) {
    auto more = VANTOREL_TRY(has_next());
    if (!more) return std::nullopt;
    auto v = VANTOREL_TRY(read(de_));
    return std::optional<ReadResult<F, TextReader>>(std::move(v));
  }

 private:
  Result<bool> has_next();
  TextReader& de_;
  bool first_ = true;
};

class TextReader::MapAccess {
 public:
  explicit MapAccess(TextReader& de) : de_(de) {}
  // The next member name, or nullopt at the end of the object. The view is valid until the next
  // call on this reader.
  Result<std::optional<std::string_view>> next_key();
  template <class F>
  Result<ReadResult<F, TextReader>> next_value(F&& read) {
    VANTOREL_TRY(de_.parse_object_colon());
    return read(de_);
  }
  Result<void> skip_value() {
    if (auto c = de_.parse_object_colon(); !c) return c;
    return de_.skip();
  }

 private:
  TextReader& de_;
  bool first_ = true;
};

class TextReader::EnumAccess {
 public:
  EnumAccess(TextReader& de, bool has_body) : de_(de), has_body_(has_body) {}
  // Reads the tag and returns its index in `names`; fails with "unknown variant".
  Result<std::size_t> variant(std::span<const std::string_view> names);
  // The body of a variant without data (absent, or null).
  Result<void> unit();
  template <class F>
  Result<ReadResult<F, TextReader>> newtype(F&& read) {
    if (!has_body_) {
      return std::unexpected(
          invalid_type(Unexpected::of(Unexpected::Kind::kUnitVariant), "newtype variant"));
    }
    return read(de_);
  }
  template <class V>
  auto struct_variant(const V& visitor)
      -> decltype(visitor.visit_map(std::declval<TextReader::MapAccess&>())) {
    if (!has_body_) {
      return std::unexpected(
          invalid_type(Unexpected::of(Unexpected::Kind::kUnitVariant), "struct variant"));
    }
    return de_.read_struct(visitor);
  }

 private:
  TextReader& de_;
  bool has_body_;
};

template <class F>
Result<std::optional<ReadResult<F, TextReader>>> TextReader::read_option(F&& read) {
  if (parse_whitespace() == 'n') {
    eat();
    VANTOREL_TRY(parse_ident("ull"));
    return std::nullopt;
  }
  auto v = VANTOREL_TRY(read(*this));
  return std::optional<ReadResult<F, TextReader>>(std::move(v));
}

template <class V>
auto TextReader::read_seq(const V& visitor)
    -> decltype(visitor.visit_seq(std::declval<SeqAccess&>())) {
  using R = decltype(visitor.visit_seq(std::declval<SeqAccess&>()));
  const int peek = parse_whitespace();
  if (peek < 0) return std::unexpected(peek_error(ErrorCode::kEofWhileParsingValue));
  R value = std::unexpected(Error());
  if (peek == '[') {
    VANTOREL_TRY(enter());
    SeqAccess seq(*this);
    value = visitor.visit_seq(seq);
    leave();
    auto end = end_seq();
    if (value && !end) value = std::unexpected(std::move(end.error()));
  } else {
    value = std::unexpected(peek_invalid_type(visitor.expecting()));
  }
  if (!value) return std::unexpected(fix(std::move(value.error())));
  return value;
}

template <class V>
auto TextReader::read_struct(const V& visitor)
    -> decltype(visitor.visit_map(std::declval<MapAccess&>())) {
  using R = decltype(visitor.visit_map(std::declval<MapAccess&>()));
  const int peek = parse_whitespace();
  if (peek < 0) return std::unexpected(peek_error(ErrorCode::kEofWhileParsingValue));
  R value = std::unexpected(Error());
  if (peek == '[') {
    VANTOREL_TRY(enter());
    SeqAccess seq(*this);
    value = visitor.visit_seq(seq);
    leave();
    auto end = end_seq();
    if (value && !end) value = std::unexpected(std::move(end.error()));
  } else if (peek == '{') {
    VANTOREL_TRY(enter());
    MapAccess map(*this);
    value = visitor.visit_map(map);
    leave();
    auto end = end_map();
    if (value && !end) value = std::unexpected(std::move(end.error()));
  } else {
    value = std::unexpected(peek_invalid_type(visitor.expecting()));
  }
  if (!value) return std::unexpected(fix(std::move(value.error())));
  return value;
}

template <class F>
auto TextReader::read_enum(F&& visit) -> std::invoke_result_t<F&, EnumAccess&> {
  using R = std::invoke_result_t<F&, EnumAccess&>;
  const int peek = parse_whitespace();
  if (peek == '{') {
    VANTOREL_TRY(enter());
    EnumAccess access(*this, true);
    R value = visit(access);
    if (!value) return value;
    leave();
    const int close = parse_whitespace();
    if (close == '}') {
      eat();
      return value;
    }
    return std::unexpected(
        error(close < 0 ? ErrorCode::kEofWhileParsingObject : ErrorCode::kExpectedSomeValue));
  }
  if (peek == '"') {
    EnumAccess access(*this, false);
    return visit(access);
  }
  return std::unexpected(
      peek_error(peek < 0 ? ErrorCode::kEofWhileParsingValue : ErrorCode::kExpectedSomeValue));
}

}  // namespace vantorel::base::json
