#pragma once

// ExtraWriter: collects the values an item writes into the index's extra fields by name. Names
// resolve through a copy of the writer's extras map taken when the ExtraWriter is made; a name
// the index does not have resolves to nothing and its value is dropped, so an item may write
// fields that only some indexes declare. flush moves the values into the document in the order
// they were written. One ExtraWriter per document, used by one thread.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "components/text/search_core/index_manager/document.h"
#include "components/text/search_core/schema/schema.h"

namespace vantorel::text::search_core::extra_writer {

using ExtraValue = std::variant<std::string, std::int64_t>;
using PendingValues = std::vector<std::pair<schema::Field, ExtraValue>>;

// The kind of a field a value is written for; the keyword kind is the only one text writes.
struct KeywordKind {};

// How a value of type T writes itself for a field of kind `Kind`.
template <class T, class Kind>
struct ExtraValueFor;

template <>
struct ExtraValueFor<std::string_view, KeywordKind> {
  static void write_into(std::string_view value, schema::Field field, PendingValues& pending) {
    pending.emplace_back(field, ExtraValue(std::string(value)));
  }
};

class ExtraWriter {
 public:
  explicit ExtraWriter(std::map<std::string, schema::Field, std::less<>> extras)
      : extras_(std::move(extras)) {}

  std::optional<schema::Field> resolve(std::string_view name) const {
    const auto it = extras_.find(name);
    if (it == extras_.end()) return std::nullopt;
    return it->second;
  }

  // A keyword text for the field `name`; dropped when the index lacks that field.
  void write_keyword(std::string_view name, std::string_view value) {
    if (const auto field = resolve(name)) {
      ExtraValueFor<std::string_view, KeywordKind>::write_into(value, *field, pending_);
    }
  }
  // A signed 64-bit value for the integer field `name`; dropped when the index lacks it.
  void write_i64(std::string_view name, std::int64_t value) {
    if (const auto field = resolve(name)) pending_.emplace_back(*field, ExtraValue(value));
  }

  const PendingValues& pending() const { return pending_; }

  // Adds the pending values to `document` in the order written.
  void flush(index_manager::Document& document) && {
    for (auto& [field, value] : pending_) {
      if (auto* text = std::get_if<std::string>(&value)) {
        document.add_text(field, std::move(*text));
      } else {
        document.add_i64(field, std::get<std::int64_t>(value));
      }
    }
    pending_.clear();
    extras_.clear();
  }

 private:
  PendingValues pending_;
  std::map<std::string, schema::Field, std::less<>> extras_;
};

}  // namespace vantorel::text::search_core::extra_writer
