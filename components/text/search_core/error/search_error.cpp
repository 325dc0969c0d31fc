#include "components/text/search_core/error/search_error.h"

#include "components/base/error/error_text.h"
#include "components/base/error/kind_table.h"

namespace vantorel::text::search_core::error {
namespace {

struct KindRow {
  SearchError::Kind kind;
  std::string_view name;
  std::string_view lead;  // what the display text puts before the detail
};

using K = SearchError::Kind;
constexpr base::error::KindTable<K, K::InvalidQuery, KindRow> kKinds{{
    {K::IndexEngine, "IndexEngine", "xapian error: "},
    {K::Io, "Io", "io error: "},
    {K::FieldNotFound, "FieldNotFound", "required field not found in schema: "},
    {K::InvalidQuery, "InvalidQuery", "invalid query: "},
}};

}  // namespace

std::string SearchError::to_string() const {
  std::string text(kKinds[kind_].lead);
  text += detail_;
  return text;
}

std::string SearchError::debug_string() const {
  return base::error::quoted_debug(kKinds.name(kind_), detail_);
}

}  // namespace vantorel::text::search_core::error
