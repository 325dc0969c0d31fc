#include "components/kit/content_facts/math_parser.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace vantorel::kit::content_facts {

namespace {

bool is_digit(int c) { return c >= '0' && c <= '9'; }

}  // namespace

int MathParser::peek() const {
  return pos < input.size() ? static_cast<unsigned char>(input[pos]) : -1;
}

void MathParser::skip_spaces() {
  while (peek() == ' ') ++pos;
}

std::optional<double> MathParser::expr(std::uint32_t depth) {
  auto value = term(depth);
  if (!value) return std::nullopt;
  for (;;) {
    skip_spaces();
    const int op = peek();
    if (op != '+' && op != '-') return value;
    ++pos;
    ++operators;
    const auto rhs = term(depth);
    if (!rhs) return std::nullopt;
    *value = op == '+' ? *value + *rhs : *value - *rhs;
  }
}

std::optional<double> MathParser::term(std::uint32_t depth) {
  auto value = unary(depth);
  if (!value) return std::nullopt;
  for (;;) {
    skip_spaces();
    const int op = peek();
    if (op != '*' && op != '/' && op != '%') return value;
    ++pos;
    ++operators;
    const auto rhs = unary(depth);
    if (!rhs) return std::nullopt;
    if (op == '*') {
      *value *= *rhs;
    } else if (op == '/') {
      *value /= *rhs;
    } else {
      *value = std::fmod(*value, *rhs);
    }
  }
}

std::optional<double> MathParser::unary(std::uint32_t depth) {
  if (depth > kMaxDepth) return std::nullopt;
  skip_spaces();
  const int c = peek();
  if (c == '+' || c == '-') {
    ++pos;
    const auto operand = unary(depth + 1);
    if (!operand) return std::nullopt;
    return c == '-' ? -*operand : *operand;
  }
  return power(depth);
}

std::optional<double> MathParser::power(std::uint32_t depth) {
  const auto base = primary(depth);
  if (!base) return std::nullopt;
  skip_spaces();
  if (peek() != '^') return base;
  ++pos;
  ++operators;
  const auto exponent = unary(depth + 1);
  if (!exponent) return std::nullopt;
  return std::pow(*base, *exponent);
}

std::optional<double> MathParser::primary(std::uint32_t depth) {
  if (peek() != '(') return number();
  ++pos;
  const auto inner = expr(depth + 1);
  if (!inner) return std::nullopt;
  skip_spaces();
  if (peek() != ')') return std::nullopt;
  ++pos;
  return inner;
}

std::optional<double> MathParser::number() {
  const std::size_t start = pos;
  while (is_digit(peek())) ++pos;
  const bool has_integer = pos > start;
  if (peek() == '.') {
    ++pos;
    const std::size_t fraction = pos;
    while (is_digit(peek())) ++pos;
    if (pos == fraction) return std::nullopt;
  } else if (!has_integer) {
    return std::nullopt;
  }
  const char* first = input.data() + start;
  const char* last = input.data() + pos;
  double value = 0;
  const auto [end, ec] = std::from_chars(first, last, value);
  if (ec == std::errc::result_out_of_range) {
    // Only digits and one ".": a value out of range is too large when some integer digit is not
    // zero (it is then at least 1), and too small to tell from zero otherwise.
    bool large = false;
    for (const char* p = first; p < last && *p != '.'; ++p) large = large || *p != '0';
    return large ? std::numeric_limits<double>::infinity() : 0.0;
  }
  if (ec != std::errc() || end != last) return std::nullopt;
  return value;
}

}  // namespace vantorel::kit::content_facts
