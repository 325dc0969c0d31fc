#include "components/base/json/text_reader.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "components/base/bytes.h"
#include "components/base/error/try.h"
#include "components/base/text/utf8.h"

namespace vantorel::base::json {

namespace {

// Powers of ten as the nearest doubles; number parsing scales by them exactly as specified below
// so that the value described in an error message is the same on every platform.
const std::array<double, 309>& pow10_table() {
  static const auto table = [] {
    std::array<double, 309> t{};
    for (int i = 0; i < 309; ++i) {
      const std::string s = "1e" + std::to_string(i);
      t[static_cast<std::size_t>(i)] = std::strtod(s.c_str(), nullptr);
    }
    return t;
  }();
  return table;
}

// Overflow test of `a * 10 + b` against `max`.
bool overflows(std::uint64_t a, std::uint64_t b, std::uint64_t max) {
  return a >= max / 10 && (a > max / 10 || b > max % 10);
}

}  // namespace

int TextReader::parse_whitespace() {
  while (index_ < in_.size()) {
    const char c = in_[index_];
    if (c != ' ' && c != '\n' && c != '\t' && c != '\r') break;
    ++index_;
  }
  return peek();
}

Position TextReader::position_of(std::size_t index) const {
  const std::string_view before = in_.substr(0, index);
  const std::size_t last_newline = before.rfind('\n');
  const std::size_t start_of_line = last_newline == std::string_view::npos ? 0 : last_newline + 1;
  std::size_t lines = 1;
  for (std::size_t i = 0; i < start_of_line; ++i) {
    if (before[i] == '\n') ++lines;
  }
  return Position{lines, index - start_of_line};
}

Result<void> TextReader::parse_ident(std::string_view rest) {
  for (char expected : rest) {
    const int c = next();
    if (c < 0) return std::unexpected(error(ErrorCode::kEofWhileParsingValue));
    if (c != static_cast<unsigned char>(expected)) {
      return std::unexpected(error(ErrorCode::kExpectedSomeIdent));
    }
  }
  return {};
}

Result<std::uint16_t> TextReader::decode_hex_escape() {
  if (in_.size() - index_ < 4) {
    index_ = in_.size();
    return std::unexpected(error(ErrorCode::kEofWhileParsingString));
  }
  std::uint16_t v = 0;
  bool ok = true;
  for (int k = 0; k < 4; ++k) {
    const int h = hex_digit_value(in_[index_ + static_cast<std::size_t>(k)]);
    if (h < 0) ok = false;
    v = static_cast<std::uint16_t>((v << 4) | (h < 0 ? 0 : h));
  }
  index_ += 4;
  if (!ok) return std::unexpected(error(ErrorCode::kInvalidEscape));
  return v;
}

Result<void> TextReader::parse_unicode_escape() {
  auto first = VANTOREL_TRY(decode_hex_escape());
  std::uint32_t n = first;
  if (n >= 0xDC00 && n <= 0xDFFF) {
    return std::unexpected(error(ErrorCode::kLoneLeadingSurrogateInHexEscape));
  }
  if (n < 0xD800 || n > 0xDBFF) {
    text::append_utf8(scratch_, n);
    return {};
  }
  // A leading surrogate must be followed by an escaped trailing one.
  if (peek() < 0) return std::unexpected(error(ErrorCode::kEofWhileParsingString));
  if (peek() != '\\') {
    eat();
    return std::unexpected(error(ErrorCode::kUnexpectedEndOfHexEscape));
  }
  eat();
  if (peek() < 0) return std::unexpected(error(ErrorCode::kEofWhileParsingString));
  if (peek() != 'u') {
    eat();
    return std::unexpected(error(ErrorCode::kUnexpectedEndOfHexEscape));
  }
  eat();
  auto second = VANTOREL_TRY(decode_hex_escape());
  const std::uint32_t n2 = second;
  if (n2 < 0xDC00 || n2 > 0xDFFF) {
    return std::unexpected(error(ErrorCode::kLoneLeadingSurrogateInHexEscape));
  }
  text::append_utf8(scratch_, (((n - 0xD800) << 10) | (n2 - 0xDC00)) + 0x10000);
  return {};
}

Result<void> TextReader::parse_escape() {
  const int c = next();
  switch (c) {
    case -1:
      return std::unexpected(error(ErrorCode::kEofWhileParsingString));
    case '"':
      scratch_ += '"';
      return {};
    case '\\':
      scratch_ += '\\';
      return {};
    case '/':
      scratch_ += '/';
      return {};
    case 'b':
      scratch_ += '\b';
      return {};
    case 'f':
      scratch_ += '\f';
      return {};
    case 'n':
      scratch_ += '\n';
      return {};
    case 'r':
      scratch_ += '\r';
      return {};
    case 't':
      scratch_ += '\t';
      return {};
    case 'u':
      return parse_unicode_escape();
    default:
      return std::unexpected(error(ErrorCode::kInvalidEscape));
  }
}

// Reads a string whose opening quote was consumed. The result views the input when the string
// holds no escape, else the scratch buffer.
Result<std::string_view> TextReader::parse_str() {
  scratch_.clear();
  std::size_t start = index_;
  bool copied = false;
  for (;;) {
    while (index_ < in_.size()) {
      const auto c = static_cast<unsigned char>(in_[index_]);
      if (c == '"' || c == '\\' || c < 0x20) break;
      ++index_;
    }
    if (index_ == in_.size()) return std::unexpected(error(ErrorCode::kEofWhileParsingString));
    const char c = in_[index_];
    if (c == '"') {
      std::string_view result;
      if (!copied) {
        result = in_.substr(start, index_ - start);
      } else {
        scratch_.append(in_.substr(start, index_ - start));
        result = scratch_;
      }
      ++index_;
      if (!text::is_valid_utf8(result))
        return std::unexpected(error(ErrorCode::kInvalidUnicodeCodePoint));
      return result;
    }
    if (c == '\\') {
      scratch_.append(in_.substr(start, index_ - start));
      copied = true;
      ++index_;
      VANTOREL_TRY(parse_escape());
      start = index_;
      continue;
    }
    ++index_;
    return std::unexpected(error(ErrorCode::kControlCharacterWhileParsingString));
  }
}

Result<void> TextReader::ignore_str() {
  for (;;) {
    while (index_ < in_.size()) {
      const auto c = static_cast<unsigned char>(in_[index_]);
      if (c == '"' || c == '\\' || c < 0x20) break;
      ++index_;
    }
    if (index_ == in_.size()) return std::unexpected(error(ErrorCode::kEofWhileParsingString));
    const char c = in_[index_];
    if (c == '"') {
      ++index_;
      return {};
    }
    if (c != '\\') return std::unexpected(error(ErrorCode::kControlCharacterWhileParsingString));
    ++index_;
    const int e = next();
    switch (e) {
      case -1:
        return std::unexpected(error(ErrorCode::kEofWhileParsingString));
      case '"':
      case '\\':
      case '/':
      case 'b':
      case 'f':
      case 'n':
      case 'r':
      case 't':
        break;
      case 'u':
        VANTOREL_TRY(decode_hex_escape());
        break;
      default:
        return std::unexpected(error(ErrorCode::kInvalidEscape));
    }
  }
}

Result<double> TextReader::f64_from_parts(bool positive, std::uint64_t significand, int exponent) {
  double f = static_cast<double>(significand);
  const auto& pow10 = pow10_table();
  for (;;) {
    const unsigned abs_exp =
        exponent < 0 ? 0u - static_cast<unsigned>(exponent) : static_cast<unsigned>(exponent);
    if (abs_exp < pow10.size()) {
      if (exponent >= 0) {
        f *= pow10[abs_exp];
        if (std::isinf(f)) return std::unexpected(error(ErrorCode::kNumberOutOfRange));
      } else {
        f /= pow10[abs_exp];
      }
      break;
    }
    if (f == 0.0) break;
    if (exponent >= 0) return std::unexpected(error(ErrorCode::kNumberOutOfRange));
    f /= 1e308;
    exponent += 308;
  }
  return positive ? f : -f;
}

Result<double> TextReader::parse_exponent(bool positive, std::uint64_t significand,
                                          int starting_exp) {
  eat();
  bool positive_exp = true;
  if (peek() == '+') {
    eat();
  } else if (peek() == '-') {
    eat();
    positive_exp = false;
  }
  const int first = next();
  if (first < 0) return std::unexpected(error(ErrorCode::kEofWhileParsingValue));
  if (first < '0' || first > '9') return std::unexpected(error(ErrorCode::kInvalidNumber));
  std::int32_t exp = first - '0';
  while (peek() >= '0' && peek() <= '9') {
    const int digit = peek() - '0';
    eat();
    if (exp >= std::numeric_limits<std::int32_t>::max() / 10 &&
        (exp > std::numeric_limits<std::int32_t>::max() / 10 ||
         digit > std::numeric_limits<std::int32_t>::max() % 10)) {
      // An exponent beyond 32 bits: infinity is refused, zero and tiny values become zero.
      if (significand != 0 && positive_exp) {
        return std::unexpected(error(ErrorCode::kNumberOutOfRange));
      }
      while (peek() >= '0' && peek() <= '9') eat();
      return positive ? 0.0 : -0.0;
    }
    exp = exp * 10 + digit;
  }
  const std::int64_t wide = positive_exp ? static_cast<std::int64_t>(starting_exp) + exp
                                         : static_cast<std::int64_t>(starting_exp) - exp;
  const int final_exp = static_cast<int>(std::clamp<std::int64_t>(
      wide, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
  return f64_from_parts(positive, significand, final_exp);
}

Result<double> TextReader::parse_decimal(bool positive, std::uint64_t significand,
                                         int exponent_before) {
  eat();
  int exponent_after = 0;
  while (peek() >= '0' && peek() <= '9') {
    const auto digit = static_cast<std::uint64_t>(peek() - '0');
    if (overflows(significand, digit, std::numeric_limits<std::uint64_t>::max())) {
      // Further digits cannot change the nearest double; they are skipped.
      while (peek() >= '0' && peek() <= '9') eat();
      if (peek() == 'e' || peek() == 'E') {
        return parse_exponent(positive, significand, exponent_before + exponent_after);
      }
      return f64_from_parts(positive, significand, exponent_before + exponent_after);
    }
    eat();
    significand = significand * 10 + digit;
    --exponent_after;
  }
  if (exponent_after == 0) {
    return std::unexpected(
        peek_error(peek() < 0 ? ErrorCode::kEofWhileParsingValue : ErrorCode::kInvalidNumber));
  }
  const int final_exp = exponent_before + exponent_after;
  if (peek() == 'e' || peek() == 'E') return parse_exponent(positive, significand, final_exp);
  return f64_from_parts(positive, significand, final_exp);
}

Result<double> TextReader::parse_long_integer(bool positive, std::uint64_t significand) {
  int exponent = 0;
  for (;;) {
    const int c = peek();
    if (c >= '0' && c <= '9') {
      eat();
      ++exponent;
    } else if (c == '.') {
      return parse_decimal(positive, significand, exponent);
    } else if (c == 'e' || c == 'E') {
      return parse_exponent(positive, significand, exponent);
    } else {
      return f64_from_parts(positive, significand, exponent);
    }
  }
}

Result<TextReader::Number> TextReader::parse_number(bool positive, std::uint64_t significand) {
  const int c = peek();
  if (c == '.' || c == 'e' || c == 'E') {
    auto f = VANTOREL_TRY(c == '.' ? parse_decimal(positive, significand, 0)
                                   : parse_exponent(positive, significand, 0));
    return Number{Number::Kind::kFloat, 0, 0, f};
  }
  if (positive) return Number{Number::Kind::kUnsigned, significand, 0, 0};
  const auto neg = static_cast<std::int64_t>(0 - significand);
  // -0 and integers below the signed 64-bit range become doubles.
  if (neg >= 0) return Number{Number::Kind::kFloat, 0, 0, -static_cast<double>(significand)};
  return Number{Number::Kind::kSigned, 0, neg, 0};
}

Result<TextReader::Number> TextReader::parse_integer(bool positive) {
  const int c = next();
  if (c < 0) return std::unexpected(error(ErrorCode::kEofWhileParsingValue));
  if (c == '0') {
    if (peek() >= '0' && peek() <= '9')
      return std::unexpected(peek_error(ErrorCode::kInvalidNumber));
    return parse_number(positive, 0);
  }
  if (c < '1' || c > '9') return std::unexpected(error(ErrorCode::kInvalidNumber));
  auto significand = static_cast<std::uint64_t>(c - '0');
  for (;;) {
    const int d = peek();
    if (d < '0' || d > '9') return parse_number(positive, significand);
    const auto digit = static_cast<std::uint64_t>(d - '0');
    if (overflows(significand, digit, std::numeric_limits<std::uint64_t>::max())) {
      auto f = VANTOREL_TRY(parse_long_integer(positive, significand));
      return Number{Number::Kind::kFloat, 0, 0, f};
    }
    eat();
    significand = significand * 10 + digit;
  }
}

Result<void> TextReader::ignore_exponent() {
  eat();
  if (peek() == '+' || peek() == '-') eat();
  const int c = next();
  if (c < '0' || c > '9') return std::unexpected(error(ErrorCode::kInvalidNumber));
  while (peek() >= '0' && peek() <= '9') eat();
  return {};
}

Result<void> TextReader::ignore_decimal() {
  eat();
  bool digit = false;
  while (peek() >= '0' && peek() <= '9') {
    eat();
    digit = true;
  }
  if (!digit) return std::unexpected(peek_error(ErrorCode::kInvalidNumber));
  if (peek() == 'e' || peek() == 'E') return ignore_exponent();
  return {};
}

Result<void> TextReader::ignore_integer() {
  const int c = next();
  if (c == '0') {
    if (peek() >= '0' && peek() <= '9')
      return std::unexpected(peek_error(ErrorCode::kInvalidNumber));
  } else if (c >= '1' && c <= '9') {
    while (peek() >= '0' && peek() <= '9') eat();
  } else {
    return std::unexpected(error(ErrorCode::kInvalidNumber));
  }
  if (peek() == '.') return ignore_decimal();
  if (peek() == 'e' || peek() == 'E') return ignore_exponent();
  return {};
}

Result<void> TextReader::parse_object_colon() {
  const int c = parse_whitespace();
  if (c == ':') {
    eat();
    return {};
  }
  return std::unexpected(
      peek_error(c < 0 ? ErrorCode::kEofWhileParsingObject : ErrorCode::kExpectedColon));
}

Result<void> TextReader::end_seq() {
  const int c = parse_whitespace();
  if (c == ']') {
    eat();
    return {};
  }
  if (c == ',') {
    eat();
    const int after = parse_whitespace();
    return std::unexpected(
        peek_error(after == ']' ? ErrorCode::kTrailingComma : ErrorCode::kTrailingCharacters));
  }
  return std::unexpected(
      peek_error(c < 0 ? ErrorCode::kEofWhileParsingList : ErrorCode::kTrailingCharacters));
}

Result<void> TextReader::end_map() {
  const int c = parse_whitespace();
  if (c == '}') {
    eat();
    return {};
  }
  if (c == ',') return std::unexpected(peek_error(ErrorCode::kTrailingComma));
  return std::unexpected(
      peek_error(c < 0 ? ErrorCode::kEofWhileParsingObject : ErrorCode::kTrailingCharacters));
}

Result<void> TextReader::enter() {
  if (--remaining_depth_ == 0) {
    return std::unexpected(peek_error(ErrorCode::kRecursionLimitExceeded));
  }
  eat();
  return {};
}

Error TextReader::peek_invalid_type(std::string_view expecting) {
  const int c = parse_whitespace();
  Error err;
  switch (c) {
    case 'n':
      eat();
      if (auto r = parse_ident("ull"); !r) return std::move(r.error());
      err = invalid_type(Unexpected::null(), expecting);
      break;
    case 't':
      eat();
      if (auto r = parse_ident("rue"); !r) return std::move(r.error());
      err = invalid_type(Unexpected::of_bool(true), expecting);
      break;
    case 'f':
      eat();
      if (auto r = parse_ident("alse"); !r) return std::move(r.error());
      err = invalid_type(Unexpected::of_bool(false), expecting);
      break;
    case '-':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9': {
      if (c == '-') eat();
      auto n = parse_integer(c != '-');
      if (!n) return std::move(n.error());
      switch (n->kind) {
        case Number::Kind::kUnsigned:
          err = invalid_type(Unexpected::of_unsigned(n->u), expecting);
          break;
        case Number::Kind::kSigned:
          err = invalid_type(Unexpected::of_signed(n->i), expecting);
          break;
        case Number::Kind::kFloat:
          err = invalid_type(Unexpected::of_float(n->f), expecting);
          break;
      }
      break;
    }
    case '"': {
      eat();
      auto s = parse_str();
      if (!s) return std::move(s.error());
      err = invalid_type(Unexpected::of_string(*s), expecting);
      break;
    }
    case '[':
      err = invalid_type(Unexpected::of(Unexpected::Kind::kSequence), expecting);
      break;
    case '{':
      err = invalid_type(Unexpected::of(Unexpected::Kind::kMap), expecting);
      break;
    default:
      return peek_error(ErrorCode::kExpectedSomeValue);
  }
  return fix(std::move(err));
}

Result<std::uint64_t> TextReader::visit_unsigned(const Number& n, std::uint64_t max,
                                                 std::string_view expecting) {
  switch (n.kind) {
    case Number::Kind::kUnsigned:
      if (n.u > max) return std::unexpected(invalid_value(Unexpected::of_unsigned(n.u), expecting));
      return n.u;
    case Number::Kind::kSigned:
      return std::unexpected(invalid_value(Unexpected::of_signed(n.i), expecting));
    case Number::Kind::kFloat:
      break;
  }
  return std::unexpected(invalid_type(Unexpected::of_float(n.f), expecting));
}

Result<std::string> TextReader::read_string(std::string_view expecting) {
  const int c = parse_whitespace();
  if (c < 0) return std::unexpected(peek_error(ErrorCode::kEofWhileParsingValue));
  if (c != '"') return std::unexpected(peek_invalid_type(expecting));
  eat();
  auto s = VANTOREL_TRY(parse_str());
  return std::string(s);
}

Result<std::uint64_t> TextReader::read_unsigned(std::uint64_t max, std::string_view expecting) {
  const int c = parse_whitespace();
  if (c < 0) return std::unexpected(peek_error(ErrorCode::kEofWhileParsingValue));
  if (c != '-' && (c < '0' || c > '9')) return std::unexpected(peek_invalid_type(expecting));
  if (c == '-') eat();
  auto n = VANTOREL_TRY(parse_integer(c != '-'));
  auto v = visit_unsigned(n, max, expecting);
  if (!v) return std::unexpected(fix(std::move(v.error())));
  return v;
}

Result<Value> TextReader::read_buffered() {
  const int c = parse_whitespace();
  Result<Value> value = Value();
  switch (c) {
    case -1:
      return std::unexpected(peek_error(ErrorCode::kEofWhileParsingValue));
    case 'n':
      eat();
      VANTOREL_TRY(parse_ident("ull"));
      return Value();
    case 't':
      eat();
      VANTOREL_TRY(parse_ident("rue"));
      return Value::boolean(true);
    case 'f':
      eat();
      VANTOREL_TRY(parse_ident("alse"));
      return Value::boolean(false);
    case '"': {
      eat();
      auto s = VANTOREL_TRY(parse_str());
      return Value::string(std::string(s));
    }
    case '[': {
      VANTOREL_TRY(enter());
      Value::Array items;
      SeqAccess seq(*this);
      for (;;) {
        auto item = seq.next_element([](TextReader& d) { return d.read_buffered(); });
        if (!item) {
          value = std::unexpected(std::move(item.error()));
          break;
        }
        if (!*item) break;
        items.push_back(std::move(**item));
      }
      leave();
      auto end = end_seq();
      if (!value) return value;
      if (!end) return std::unexpected(std::move(end.error()));
      return Value::array(std::move(items));
    }
    case '{': {
      VANTOREL_TRY(enter());
      Value::Object members;
      MapAccess map(*this);
      for (;;) {
        auto key = map.next_key();
        if (!key) {
          value = std::unexpected(std::move(key.error()));
          break;
        }
        if (!*key) break;
        std::string name(**key);
        auto v = map.next_value([](TextReader& d) { return d.read_buffered(); });
        if (!v) {
          value = std::unexpected(std::move(v.error()));
          break;
        }
        members.push_back(Member{std::move(name), std::move(*v)});
      }
      leave();
      auto end = end_map();
      if (!value) return value;
      if (!end) return std::unexpected(std::move(end.error()));
      return Value::object(std::move(members));
    }
    default:
      break;
  }
  if (c == '-' || (c >= '0' && c <= '9')) {
    if (c == '-') eat();
    auto n = VANTOREL_TRY(parse_integer(c != '-'));
    switch (n.kind) {
      case Number::Kind::kUnsigned:
        return Value::unsigned_integer(n.u);
      case Number::Kind::kSigned:
        return Value::signed_integer(n.i);
      case Number::Kind::kFloat:
        return Value::floating(n.f);
    }
  }
  return std::unexpected(peek_error(ErrorCode::kExpectedSomeValue));
}

Result<void> TextReader::skip() {
  // Iterative, so that skipping deeply nested input cannot exhaust the stack.
  std::string frames;
  int enclosing = 0;
  for (;;) {
    const int c = parse_whitespace();
    int frame = 0;
    switch (c) {
      case -1:
        return std::unexpected(peek_error(ErrorCode::kEofWhileParsingValue));
      case 'n':
        eat();
        if (auto r = parse_ident("ull"); !r) return r;
        break;
      case 't':
        eat();
        if (auto r = parse_ident("rue"); !r) return r;
        break;
      case 'f':
        eat();
        if (auto r = parse_ident("alse"); !r) return r;
        break;
      case '-':
        eat();
        if (auto r = ignore_integer(); !r) return r;
        break;
      case '0':
      case '1':
      case '2':
      case '3':
      case '4':
      case '5':
      case '6':
      case '7':
      case '8':
      case '9':
        if (auto r = ignore_integer(); !r) return r;
        break;
      case '"':
        eat();
        if (auto r = ignore_str(); !r) return r;
        break;
      case '[':
      case '{':
        if (enclosing != 0) frames += static_cast<char>(enclosing);
        enclosing = 0;
        eat();
        frame = c;
        break;
      default:
        return std::unexpected(peek_error(ErrorCode::kExpectedSomeValue));
    }

    bool accept_comma;
    if (frame != 0) {
      accept_comma = false;
    } else if (enclosing != 0) {
      frame = enclosing;
      enclosing = 0;
      accept_comma = true;
    } else if (!frames.empty()) {
      frame = static_cast<unsigned char>(frames.back());
      frames.pop_back();
      accept_comma = true;
    } else {
      return {};
    }

    for (;;) {
      const int d = parse_whitespace();
      if (d == ',' && accept_comma) {
        eat();
        break;
      }
      if ((d == ']' && frame == '[') || (d == '}' && frame == '{')) {
        eat();
        if (frames.empty()) return {};
        frame = static_cast<unsigned char>(frames.back());
        frames.pop_back();
        accept_comma = true;
        continue;
      }
      if (d < 0) {
        return std::unexpected(peek_error(frame == '[' ? ErrorCode::kEofWhileParsingList
                                                       : ErrorCode::kEofWhileParsingObject));
      }
      if (accept_comma) {
        return std::unexpected(peek_error(frame == '[' ? ErrorCode::kExpectedListCommaOrEnd
                                                       : ErrorCode::kExpectedObjectCommaOrEnd));
      }
      break;
    }

    if (frame == '{') {
      const int q = parse_whitespace();
      if (q < 0) return std::unexpected(peek_error(ErrorCode::kEofWhileParsingValue));
      if (q != '"') return std::unexpected(peek_error(ErrorCode::kKeyMustBeAString));
      eat();
      if (auto r = ignore_str(); !r) return r;
      const int colon = parse_whitespace();
      if (colon < 0) return std::unexpected(peek_error(ErrorCode::kEofWhileParsingObject));
      if (colon != ':') return std::unexpected(peek_error(ErrorCode::kExpectedColon));
      eat();
    }
    enclosing = frame;
  }
}

Result<void> TextReader::end() {
  if (parse_whitespace() >= 0) return std::unexpected(peek_error(ErrorCode::kTrailingCharacters));
  return {};
}

Result<bool> TextReader::SeqAccess::has_next() {
  int c = de_.parse_whitespace();
  if (c == ']') return false;
  if (c == ',' && !first_) {
    de_.eat();
    c = de_.parse_whitespace();
  } else if (c >= 0) {
    if (!first_) return std::unexpected(de_.peek_error(ErrorCode::kExpectedListCommaOrEnd));
    first_ = false;
  } else {
    return std::unexpected(de_.peek_error(ErrorCode::kEofWhileParsingList));
  }
  if (c == ']') return std::unexpected(de_.peek_error(ErrorCode::kTrailingComma));
  if (c < 0) return std::unexpected(de_.peek_error(ErrorCode::kEofWhileParsingValue));
  return true;
}

Result<std::optional<std::string_view>> TextReader::MapAccess::next_key() {
  int c = de_.parse_whitespace();
  if (c == '}') return std::nullopt;
  if (c == ',' && !first_) {
    de_.eat();
    c = de_.parse_whitespace();
  } else if (c >= 0) {
    if (!first_) return std::unexpected(de_.peek_error(ErrorCode::kExpectedObjectCommaOrEnd));
    first_ = false;
  } else {
    return std::unexpected(de_.peek_error(ErrorCode::kEofWhileParsingObject));
  }
  if (c == '"') {
    de_.eat();
    auto s = VANTOREL_TRY(de_.parse_str());
    return std::optional<std::string_view>(s);
  }
  if (c == '}') return std::unexpected(de_.peek_error(ErrorCode::kTrailingComma));
  if (c < 0) return std::unexpected(de_.peek_error(ErrorCode::kEofWhileParsingValue));
  return std::unexpected(de_.peek_error(ErrorCode::kKeyMustBeAString));
}

Result<std::size_t> TextReader::EnumAccess::variant(std::span<const std::string_view> names) {
  const int c = de_.parse_whitespace();
  if (c < 0) return std::unexpected(de_.peek_error(ErrorCode::kEofWhileParsingValue));
  if (c != '"') return std::unexpected(de_.peek_invalid_type("variant identifier"));
  de_.eat();
  auto s = VANTOREL_TRY(de_.parse_str());
  std::size_t index = names.size();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == s) {
      index = i;
      break;
    }
  }
  if (index == names.size()) return std::unexpected(de_.fix(unknown_variant(s, names)));
  if (has_body_) {
    if (auto colon = de_.parse_object_colon(); !colon) {
      return std::unexpected(std::move(colon.error()));
    }
  }
  return index;
}

Result<void> TextReader::EnumAccess::unit() {
  if (!has_body_) return {};
  const int c = de_.parse_whitespace();
  if (c < 0) return std::unexpected(de_.peek_error(ErrorCode::kEofWhileParsingValue));
  if (c != 'n') return std::unexpected(de_.peek_invalid_type("unit"));
  de_.eat();
  if (auto r = de_.parse_ident("ull"); !r) return r;
  return {};
}

}  // namespace vantorel::base::json
