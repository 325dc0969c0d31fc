#pragma once

// What the index writer asks of an item to make its document: the searchable text and its id,
// time and favourite flag, the optional alias, file name and title, and the extra values it
// writes by field name. The history item of the search service implements it.

#include <cstdint>
#include <optional>
#include <string>

#include "components/text/search_core/extra_writer.h"

namespace vantorel::text::search_core::indexable {

class Indexable {
 public:
  virtual ~Indexable() = default;

  virtual std::string doc_id() const = 0;
  virtual std::string text() const = 0;
  virtual std::int64_t created_at() const = 0;
  virtual bool is_favorite() const = 0;
  virtual std::optional<std::string> alias() const = 0;
  virtual std::optional<std::string> filename() const = 0;
  virtual std::optional<std::string> title() const = 0;
  // Writes the item's extra values; names the index lacks are dropped by the writer.
  virtual void extras(extra_writer::ExtraWriter& writer) const = 0;
};

}  // namespace vantorel::text::search_core::indexable
