#pragma once

// The error of the search index: a failure of the full-text engine (Xapian), of the file system
// under the index, a field the index lacks, or a query that cannot be run. Its text is fixed per
// kind ("xapian error: …", "io error: …", "required field not found in schema: …",
// "invalid query: …"); the debug text is the kind's name with the quoted detail. A plain value.

#include <cstdint>
#include <string>

namespace vantorel::text::search_core::error {

class SearchError {
 public:
  enum class Kind : std::uint8_t {
    IndexEngine,    // the engine's error text
    Io,             // the operating system's error text
    FieldNotFound,  // the field's name
    InvalidQuery,   // a message (the last kind)
  };

  static SearchError index_engine(std::string text) { return {Kind::IndexEngine, std::move(text)}; }
  static SearchError io(std::string text) { return {Kind::Io, std::move(text)}; }
  static SearchError field_not_found(std::string name) {
    return {Kind::FieldNotFound, std::move(name)};
  }
  static SearchError invalid_query(std::string message) {
    return {Kind::InvalidQuery, std::move(message)};
  }

  Kind kind() const { return kind_; }
  // What the kind carries: the engine's or the system's text, the field name, the message.
  const std::string& detail() const { return detail_; }

  std::string to_string() const;
  std::string debug_string() const;

 private:
  SearchError(Kind kind, std::string detail) : kind_(kind), detail_(std::move(detail)) {}

  Kind kind_;
  std::string detail_;
};

}  // namespace vantorel::text::search_core::error
