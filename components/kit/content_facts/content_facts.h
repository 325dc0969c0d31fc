#pragma once

// What a piece of clipboard text is: a link, an e-mail address, a telephone number, structured
// data, a colour, a date, an arithmetic expression, a number, a path or source code, with its
// first web link and its character and line counts. Each test is a fixed rule over the
// characters of the trimmed text (no regular expressions, no settings), so the same text always
// gets the same answer. The text is untrusted clip content: anything over kMaxAnalysedBytes is
// only counted, and no test recurses without bound or rescans the text per character.
//
// All functions are pure and thread-safe.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "components/kit/content_facts/math_parser.h"

namespace vantorel::kit::content_facts {

// One reading of a text. The numbering is the stored byte; the order in which readings are
// reported is a different one (see ContentFacts::kinds).
enum class ContentKind : std::uint8_t {
  Url = 0,     // a web link or a mailto link
  Email = 1,   // an e-mail address
  Phone = 2,   // a telephone number
  Json = 3,    // a JSON object or array
  Color = 4,   // a hexadecimal or functional (rgb, hsl) colour
  Math = 5,    // an arithmetic expression
  Path = 6,    // a file-system path
  Date = 7,    // a calendar date or date-time
  Number = 8,  // a plain decimal number
  Code = 9,    // source code
  Text = 10,   // plain text; every text is one
};

struct ContentFacts {
  // The value of the arithmetic expression; present exactly when kinds holds Math.
  std::optional<double> math_value;
  // Every reading that holds, primary first, in the order Url, Email, Phone, Json, Color, Date,
  // Math, Number, Path, Code; always ends with Text.
  std::vector<ContentKind> kinds;
  // The first http or https link anywhere in the text, as written (trailing punctuation and
  // unbalanced closing brackets left out).
  std::optional<std::string> link;
  // Characters (Unicode scalar values) and lines of the whole untrimmed text, saturated.
  std::uint32_t char_count = 0;
  std::uint32_t line_count = 0;

  friend bool operator==(const ContentFacts&, const ContentFacts&) = default;
};

// Texts longer than this are counted but not analysed: kinds is [Text], no value, no link.
inline constexpr std::size_t kMaxAnalysedBytes = 1024 * 1024;

// The facts of `text`. Never fails.
ContentFacts detect_content(std::string_view text);

// Whether `text` is a date "YYYY-MM-DD" or "YYYY/MM/DD" of the proleptic Gregorian calendar
// (year 0000 allowed), optionally followed, in the "-" form only, by "T", "t" or a space and a
// time that is_time_with_zone accepts.
bool is_date(std::string_view text);

// Whether `text` is a time of day "HH:MM", optionally ":SS" (60 for a leap second) and, after
// seconds only, a fraction of any length, then optionally a zone: "Z", "z", or a sign with HH,
// HHMM or HH:MM.
bool is_time_with_zone(std::string_view text);

// Whether `text`, already lower-cased in ASCII, is an rgb()/rgba()/hsl()/hsla() colour with three
// or four arguments separated by commas, slashes or white space, each in its range.
bool functional_color(std::string_view text);

}  // namespace vantorel::kit::content_facts
