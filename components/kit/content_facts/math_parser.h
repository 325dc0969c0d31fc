#pragma once

// MathParser: a recursive-descent evaluator of one-line arithmetic over ASCII text ("1+2*3",
// "(2^10 - 24) / 4", "7 % 3"), evaluating as it parses: no syntax tree, no variables, no
// functions. Numbers are digits with an optional fraction (no sign, exponent or grouping); the
// operators are + - * / % ^ with the usual binding ("^" tightest and right-associative, binding
// tighter than a sign on its left), and parentheses. Spaces (U+0020 only) may stand around
// operators. Division and remainder follow IEEE 754: a zero divisor gives an infinity or NaN, not
// a failure; the caller decides what a non-finite value means.
//
// The text is untrusted clip content: nesting is bounded (kMaxDepth), so recursion stays shallow
// whatever the input, and the parser reads each byte at most a few times.
//
// A parser is a small value over a borrowed text; not thread-safe, one parser parses once.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vantorel::kit::content_facts {

class MathParser {
 public:
  // Levels of signs, exponents and parentheses accepted below the top; one more fails.
  static constexpr std::uint32_t kMaxDepth = 64;

  // `input` must outlive the parser.
  explicit MathParser(std::string_view input) : input(input) {}

  // An expression from `pos`: terms joined by "+" and "-". The value, with `pos` just after the
  // last character consumed (trailing spaces included); nullopt when an operand is missing, a ")"
  // is missing, a "." has no digit after it, or nesting goes deeper than kMaxDepth. A character
  // that cannot continue the expression (a letter, a tab, a stray ")") ends it successfully;
  // whether anything may follow is the caller's decision. Call with depth 0.
  std::optional<double> expr(std::uint32_t depth);
  // One operand with its signs and its optional power; nullopt as for expr.
  std::optional<double> unary(std::uint32_t depth);

  std::string_view input;
  // The next unread byte of `input`.
  std::size_t pos = 0;
  // Binary operators consumed so far; signs do not count. Zero after a successful parse means
  // the text was a lone (possibly signed or parenthesised) number.
  std::uint32_t operators = 0;

 private:
  std::optional<double> term(std::uint32_t depth);
  std::optional<double> power(std::uint32_t depth);
  std::optional<double> primary(std::uint32_t depth);
  std::optional<double> number();
  void skip_spaces();
  // The byte at `pos`, or -1 at the end.
  int peek() const;
};

}  // namespace vantorel::kit::content_facts
