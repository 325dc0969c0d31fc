#pragma once

// How the clip index's fields become Xapian terms and values. Every term carries its field's
// prefix ("F", the field number, ":"), so the fields share one term space without meeting and a
// field's term list is the run of terms under its prefix. Xapian refuses terms longer than 245
// bytes; a longer term is stored as the prefix, a 0xFF byte (never part of UTF-8 text) and the
// hex BLAKE3 of the token, at indexing and at query time alike, so an over-long word still finds
// itself. Fast fields keep their value in the value slot of the field's number, encoded so that
// byte order is value order. Pure functions; thread-safe.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "components/text/search_core/schema/schema.h"

namespace vantorel::text::search_core::index_manager {

// Xapian's longest term, in bytes.
inline constexpr std::size_t kMaxTermBytes = 245;

// "F<number>:"
std::string field_prefix(schema::Field field);

// The term under which `token` is indexed in `field`.
std::string field_term(schema::Field field, std::string_view token);

// Whether `term_body` (a term without its prefix) stands for a hashed over-long token.
bool is_hashed_term(std::string_view term_body);

// Terms of non-text fields: an integer as its decimal text, a boolean as "1" or "0".
std::string i64_term(schema::Field field, std::int64_t value);
std::string bool_term(schema::Field field, bool value);

// Value-slot encodings whose byte order is the values' order.
std::string encode_i64_value(std::int64_t value);
std::optional<std::int64_t> decode_i64_value(std::string_view bytes);

}  // namespace vantorel::text::search_core::index_manager
