#pragma once

// A document before the engine sees it: the values of its fields, in the order they were added.
// The writer analyses each value with its field's analyzer; the reader gives the stored values
// back in the same shape.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "components/text/search_core/schema/schema.h"

namespace vantorel::text::search_core::index_manager {

using FieldValue = std::variant<std::string, std::int64_t, bool>;

class Document {
 public:
  void add_text(schema::Field field, std::string value) {
    values_.emplace_back(field, FieldValue(std::move(value)));
  }
  void add_i64(schema::Field field, std::int64_t value) {
    values_.emplace_back(field, FieldValue(value));
  }
  void add_bool(schema::Field field, bool value) { values_.emplace_back(field, FieldValue(value)); }

  const std::vector<std::pair<schema::Field, FieldValue>>& values() const { return values_; }

  // The first text, integer or boolean value of `field`, when there is one of that type.
  std::optional<std::string_view> first_text(schema::Field field) const;
  std::optional<std::int64_t> first_i64(schema::Field field) const;
  std::optional<bool> first_bool(schema::Field field) const;

  friend bool operator==(const Document&, const Document&) = default;

 private:
  std::vector<std::pair<schema::Field, FieldValue>> values_;
};

template <class T>
std::optional<T> first_of(const std::vector<std::pair<schema::Field, FieldValue>>& values,
                          schema::Field field) {
  for (const auto& [f, v] : values) {
    if (f == field) {
      if (const T* value = std::get_if<T>(&v)) return *value;
    }
  }
  return std::nullopt;
}

inline std::optional<std::string_view> Document::first_text(schema::Field field) const {
  for (const auto& [f, v] : values_) {
    if (f == field) {
      if (const auto* text = std::get_if<std::string>(&v)) return std::string_view(*text);
    }
  }
  return std::nullopt;
}
inline std::optional<std::int64_t> Document::first_i64(schema::Field field) const {
  return first_of<std::int64_t>(values_, field);
}
inline std::optional<bool> Document::first_bool(schema::Field field) const {
  return first_of<bool>(values_, field);
}

}  // namespace vantorel::text::search_core::index_manager
