#include "components/base/json/error.h"

#include "components/base/error/kind_table.h"

#include <fmt/format.h>

#include <charconv>
#include <cstdlib>

#include "components/base/text/display.h"

namespace vantorel::base::json {

namespace {

struct CodeRow {
  ErrorCode kind;
  std::string_view name;
  std::string_view text;  // empty for kMessage: the typed reader's message stands alone
};

constexpr base::error::KindTable<ErrorCode, ErrorCode::kRecursionLimitExceeded, CodeRow> kCodes{{
    {ErrorCode::kMessage, "Message", ""},
    {ErrorCode::kEofWhileParsingList, "EofWhileParsingList", "EOF while parsing a list"},
    {ErrorCode::kEofWhileParsingObject, "EofWhileParsingObject", "EOF while parsing an object"},
    {ErrorCode::kEofWhileParsingString, "EofWhileParsingString", "EOF while parsing a string"},
    {ErrorCode::kEofWhileParsingValue, "EofWhileParsingValue", "EOF while parsing a value"},
    {ErrorCode::kExpectedColon, "ExpectedColon", "expected `:`"},
    {ErrorCode::kExpectedListCommaOrEnd, "ExpectedListCommaOrEnd", "expected `,` or `]`"},
    {ErrorCode::kExpectedObjectCommaOrEnd, "ExpectedObjectCommaOrEnd", "expected `,` or `}`"},
    {ErrorCode::kExpectedSomeIdent, "ExpectedSomeIdent", "expected ident"},
    {ErrorCode::kExpectedSomeValue, "ExpectedSomeValue", "expected value"},
    {ErrorCode::kInvalidEscape, "InvalidEscape", "invalid escape"},
    {ErrorCode::kInvalidNumber, "InvalidNumber", "invalid number"},
    {ErrorCode::kNumberOutOfRange, "NumberOutOfRange", "number out of range"},
    {ErrorCode::kInvalidUnicodeCodePoint, "InvalidUnicodeCodePoint", "invalid unicode code point"},
    {ErrorCode::kControlCharacterWhileParsingString, "ControlCharacterWhileParsingString",
     "control character (\\u0000-\\u001F) found while parsing a string"},
    {ErrorCode::kKeyMustBeAString, "KeyMustBeAString", "key must be a string"},
    {ErrorCode::kLoneLeadingSurrogateInHexEscape, "LoneLeadingSurrogateInHexEscape",
     "lone leading surrogate in hex escape"},
    {ErrorCode::kTrailingComma, "TrailingComma", "trailing comma"},
    {ErrorCode::kTrailingCharacters, "TrailingCharacters", "trailing characters"},
    {ErrorCode::kUnexpectedEndOfHexEscape, "UnexpectedEndOfHexEscape",
     "unexpected end of hex escape"},
    {ErrorCode::kRecursionLimitExceeded, "RecursionLimitExceeded", "recursion limit exceeded"},
}};

}  // namespace

std::string_view error_code_text(ErrorCode code) { return kCodes[code].text; }

Error Error::custom(std::string message) {
  Error e;
  e.message_ = std::move(message);
  return e;
}

Error Error::syntax(ErrorCode code, Position position) {
  Error e;
  e.code_ = code;
  e.position_ = position;
  return e;
}

std::string_view Error::message() const {
  return code_ == ErrorCode::kMessage ? std::string_view(message_) : error_code_text(code_);
}

std::string Error::to_string() const {
  if (!has_position()) return std::string(message());
  return fmt::format("{} at line {} column {}", message(), position_.line, position_.column);
}

std::string format_float(double value) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  if (ec != std::errc()) return "NaN";
  std::string_view sci(buf, static_cast<std::size_t>(end - buf));
  if (sci == "inf" || sci == "-inf" || sci == "nan" || sci == "-nan") {
    return sci == "inf" ? "inf" : sci == "-inf" ? "-inf" : "NaN";
  }
  std::string out;
  if (!sci.empty() && sci[0] == '-') {
    out += '-';
    sci.remove_prefix(1);
  }
  const auto e_pos = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e_pos)) {
    if (c != '.') digits += c;
  }
  const int sci_exp = std::atoi(std::string(sci.substr(e_pos + 1)).c_str());
  if (digits == "0") return out + "0.0";
  const int length = static_cast<int>(digits.size());
  const int k = sci_exp - (length - 1);
  const int kk = length + k;
  if (0 <= k && kk <= 16) {
    out += digits;
    out.append(static_cast<std::size_t>(kk - length), '0');
    out += ".0";
  } else if (0 < kk && kk <= 16) {
    out += digits.substr(0, static_cast<std::size_t>(kk));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(kk));
  } else if (-5 < kk && kk <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-kk), '0');
    out += digits;
  } else if (length == 1) {
    out += digits;
    out += 'e';
    out += std::to_string(kk - 1);
  } else {
    out += digits[0];
    out += '.';
    out += digits.substr(1);
    out += 'e';
    out += std::to_string(kk - 1);
  }
  return out;
}

std::string Unexpected::describe() const {
  switch (kind) {
    case Kind::kBool:
      return boolean ? "boolean `true`" : "boolean `false`";
    case Kind::kUnsigned:
      return fmt::format("integer `{}`", unsigned_value);
    case Kind::kSigned:
      return fmt::format("integer `{}`", signed_value);
    case Kind::kFloat:
      return fmt::format("floating point `{}`", format_float(float_value));
    case Kind::kString:
      return "string " + base::text::debug_quote(text);
    case Kind::kNull:
      return "null";
    case Kind::kSequence:
      return "sequence";
    case Kind::kMap:
      return "map";
    case Kind::kUnitVariant:
      return "unit variant";
    case Kind::kBytes:
      return "byte array";
  }
  return "null";
}

Error invalid_type(const Unexpected& found, std::string_view expected) {
  return Error::custom(fmt::format("invalid type: {}, expected {}", found.describe(), expected));
}

Error invalid_value(const Unexpected& found, std::string_view expected) {
  return Error::custom(fmt::format("invalid value: {}, expected {}", found.describe(), expected));
}

Error invalid_length(std::size_t length, std::string_view expected) {
  return Error::custom(fmt::format("invalid length {}, expected {}", length, expected));
}

Error missing_field(std::string_view field) {
  return Error::custom(fmt::format("missing field `{}`", field));
}

Error duplicate_field(std::string_view field) {
  return Error::custom(fmt::format("duplicate field `{}`", field));
}

Error unknown_variant(std::string_view variant, std::span<const std::string_view> expected) {
  if (expected.empty()) {
    return Error::custom(fmt::format("unknown variant `{}`, there are no variants", variant));
  }
  std::string list;
  if (expected.size() == 1) {
    list = fmt::format("`{}`", expected[0]);
  } else if (expected.size() == 2) {
    list = fmt::format("`{}` or `{}`", expected[0], expected[1]);
  } else {
    list = "one of ";
    for (std::size_t i = 0; i < expected.size(); ++i) {
      if (i > 0) list += ", ";
      list += fmt::format("`{}`", expected[i]);
    }
  }
  return Error::custom(fmt::format("unknown variant `{}`, expected {}", variant, list));
}

Error untagged_mismatch(std::string_view union_name) {
  return Error::custom(
      fmt::format("data did not match any variant of untagged enum {}", union_name));
}

std::string record_expecting(std::string_view kind, std::string_view name) {
  return fmt::format("{} {}", kind, name);
}

std::string record_expecting_length(std::string_view kind, std::string_view name,
                                    std::size_t members) {
  return fmt::format("{} {} with {} element{}", kind, name, members, members == 1 ? "" : "s");
}

}  // namespace vantorel::base::json
