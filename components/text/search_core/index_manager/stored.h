#pragma once

// The stored values of a document, kept as its Xapian document data: for each value its field
// number (LEB128), a type byte (0 text, 1 integer, 2 boolean) and the value (a text as its
// LEB128 length and bytes; an integer as 8 big-endian bytes; a boolean as one byte).

#include <optional>
#include <string>
#include <string_view>

#include "components/text/search_core/index_manager/document.h"

namespace vantorel::text::search_core::index_manager {

void append_stored(std::string& data, schema::Field field, const FieldValue& value);
// nullopt when the data is cut short or holds an unknown type byte.
std::optional<Document> parse_stored(std::string_view data);

}  // namespace vantorel::text::search_core::index_manager
