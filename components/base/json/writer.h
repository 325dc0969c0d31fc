#pragma once

// Compact JSON output with one fixed escape set, so that writing a value twice gives the same
// bytes: only the quotation mark, the reverse solidus and U+0000 to U+001F are escaped (\b, \t,
// \n, \f, \r by letter, the others as \u00xx in lower case); the solidus and every other
// character are written as they are.

#include <cstdint>
#include <string>
#include <string_view>

namespace vantorel::base::json {

// Appends `s` as a JSON string. Byte sequences that are not UTF-8 are written as U+FFFD, so the
// output is always valid JSON.
void write_string(std::string& out, std::string_view s);
// Appends an integer as plain decimal digits.
void write_unsigned(std::string& out, std::uint64_t v);
void write_signed(std::string& out, std::int64_t v);

}  // namespace vantorel::base::json
