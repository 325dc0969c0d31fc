#pragma once

// Small text helpers that count characters (Unicode scalar values), never bytes, so multi-byte
// characters are never split. Pure functions; thread-safe.

#include <cstddef>
#include <string>
#include <string_view>

#include "components/base/text/utf8.h"

namespace vantorel::foundation::utils {

// `text` without leading and trailing white space (the Unicode White_Space set); bytes that are
// not UTF-8 are never white space.
using base::text::trim_white_space;

// Where truncate_text puts its marker.
enum class TruncatePosition {
  Start = 0,   // marker first, then the end of the text
  Middle = 1,  // the start of the text, the marker, the end of the text
  End = 2,     // the start of the text, then the marker
};

// `text` shortened to at most `max_chars` characters, `marker` included:
// - max_chars 0, or a text no longer than max_chars: the text unchanged;
// - a marker as long as max_chars or longer: the first max_chars characters of the marker;
// - otherwise keep = max_chars - marker length characters of the text: the last keep (Start),
//   the first keep / 2 and the last keep - keep / 2 (Middle), or the first keep (End).
std::string truncate_text(std::string_view text, std::size_t max_chars, std::string_view marker,
                          TruncatePosition position);

}  // namespace vantorel::foundation::utils
