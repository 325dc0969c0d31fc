#pragma once

// Errors of the strict JSON readers: syntax errors of JSON text, which always carry the position
// at which they were found, and errors of the typed readers ("invalid type: ...", "missing field
// `x`", ...), which get a position only when they surface while JSON text is being read.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace vantorel::base::json {

// The syntax errors of JSON text; kMessage stands for every error a typed reader raises.
enum class ErrorCode : std::uint8_t {
  kMessage,
  kEofWhileParsingList,
  kEofWhileParsingObject,
  kEofWhileParsingString,
  kEofWhileParsingValue,
  kExpectedColon,
  kExpectedListCommaOrEnd,
  kExpectedObjectCommaOrEnd,
  kExpectedSomeIdent,
  kExpectedSomeValue,
  kInvalidEscape,
  kInvalidNumber,
  kNumberOutOfRange,
  kInvalidUnicodeCodePoint,
  kControlCharacterWhileParsingString,
  kKeyMustBeAString,
  kLoneLeadingSurrogateInHexEscape,
  kTrailingComma,
  kTrailingCharacters,
  kUnexpectedEndOfHexEscape,
  kRecursionLimitExceeded,
};

// The fixed text of a syntax error code ("EOF while parsing a value", "trailing comma", ...).
std::string_view error_code_text(ErrorCode code);

// A place in JSON text: the line counted from 1 and the number of bytes consumed on that line.
struct Position {
  std::size_t line = 0;
  std::size_t column = 0;
  friend bool operator==(const Position&, const Position&) = default;
};

// One reader error: a message and, once known, the position at which it surfaced. Plain value;
// thread-compatible.
class Error {
 public:
  // An error of a typed reader; it has no position until fix_position() gives it one.
  static Error custom(std::string message);
  static Error syntax(ErrorCode code, Position position);

  ErrorCode code() const { return code_; }
  // The message without position ("missing field `id`").
  std::string_view message() const;
  bool has_position() const { return position_.line != 0; }
  Position position() const { return position_; }
  // Gives the error a position unless it already has one.
  void fix_position(Position position) {
    if (!has_position()) position_ = position;
  }
  // The message, followed by " at line L column C" when the error has a position.
  std::string to_string() const;

 private:
  ErrorCode code_ = ErrorCode::kMessage;
  std::string message_;
  Position position_;
};

template <class T>
using Result = std::expected<T, Error>;

// What a reader found where it expected something else, for "invalid type: X, expected Y".
struct Unexpected {
  enum class Kind : std::uint8_t {
    kBool,
    kUnsigned,
    kSigned,
    kFloat,
    kString,
    kNull,
    kSequence,
    kMap,
    kUnitVariant,
    kBytes
  };
  Kind kind = Kind::kNull;
  bool boolean = false;
  std::uint64_t unsigned_value = 0;
  std::int64_t signed_value = 0;
  double float_value = 0;
  std::string_view text;  // borrowed; only for kString

  static Unexpected null() { return {}; }
  static Unexpected of_bool(bool b) { return {.kind = Kind::kBool, .boolean = b}; }
  static Unexpected of_unsigned(std::uint64_t v) {
    return {.kind = Kind::kUnsigned, .unsigned_value = v};
  }
  static Unexpected of_signed(std::int64_t v) { return {.kind = Kind::kSigned, .signed_value = v}; }
  static Unexpected of_float(double v) { return {.kind = Kind::kFloat, .float_value = v}; }
  static Unexpected of_string(std::string_view s) { return {.kind = Kind::kString, .text = s}; }
  static Unexpected of(Kind kind) { return {.kind = kind}; }

  // "null", "boolean `true`", "integer `5`", "floating point `1.5`", "string \"x\"", "sequence",
  // "map", "unit variant".
  std::string describe() const;
};

// The shortest text that reads back as the same double, laid out as "1.5", "1e20", "1.0e-7".
std::string format_float(double value);

Error invalid_type(const Unexpected& found, std::string_view expected);
Error invalid_value(const Unexpected& found, std::string_view expected);
Error invalid_length(std::size_t length, std::string_view expected);
Error missing_field(std::string_view field);
Error duplicate_field(std::string_view field);
Error unknown_variant(std::string_view variant, std::span<const std::string_view> expected);
// How errors name a record: "struct ClipSite", and for a short array "struct ClipSite with 3
// elements". `kind` is "struct" or "struct variant".
std::string record_expecting(std::string_view kind, std::string_view name);
std::string record_expecting_length(std::string_view kind, std::string_view name,
                                    std::size_t members);
// The error of a union without a tag of its own whose every form failed.
Error untagged_mismatch(std::string_view union_name);

}  // namespace vantorel::base::json
