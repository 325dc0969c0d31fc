#include "components/foundation/database/store_error.h"

#include "components/base/error/error_text.h"
#include "components/base/error/kind_table.h"

namespace vantorel::foundation::database {

namespace {

// What a variant carries, and so how its texts show it.
enum class Payload : std::uint8_t {
  None,
  Database,        // the database error whole: "Database: Query: ..."
  DatabaseDetail,  // only the statement layer's message, without the database error's kind name
  Text,
  Number,
};

struct KindRow {
  StoreError::Kind kind;
  std::string_view name;
  Payload payload;
  bool reports_source;
};

using K = StoreError::Kind;
using P = Payload;

constexpr base::error::KindTable<K, K::Json, KindRow> kKinds{{
    {K::Database, "Database", P::Database, true},
    {K::Query, "Query", P::DatabaseDetail, true},
    {K::Count, "Count", P::Text, false},
    {K::InvalidClipSenderEmail, "InvalidClipSenderEmail", P::None, false},
    {K::InvalidClipSenderPhone, "InvalidClipSenderPhone", P::None, false},
    {K::InvalidClipSenderType, "InvalidClipSenderType", P::Number, false},
    {K::InvalidClipSenderId, "InvalidClipSenderId", P::None, false},
    {K::InvalidClipAppRecord, "InvalidClipAppRecord", P::Text, false},
    {K::InvalidClipItemType, "InvalidClipItemType", P::Number, false},
    {K::Json, "Json", P::Text, true},
}};

}  // namespace

std::string_view kind_name(StoreError::Kind kind) { return kKinds.name(kind); }

bool StoreError::has_source() const { return kKinds[kind_].reports_source; }

std::string StoreError::to_string() const {
  const std::string_view name = kKinds.name(kind_);
  switch (kKinds[kind_].payload) {
    case P::None:
      return std::string(name);
    case P::Database:
      return base::error::wrapped_text(name, database_.to_string());
    case P::DatabaseDetail:
      return base::error::wrapped_text(name, database_.detail);
    case P::Text:
      return base::error::wrapped_text(name, text_);
    case P::Number:
      return base::error::wrapped_text(name, std::to_string(number_));
  }
  return std::string(name);
}

std::string StoreError::debug_string() const {
  const std::string_view name = kKinds.name(kind_);
  switch (kKinds[kind_].payload) {
    case P::None:
      return std::string(name);
    case P::Database:
    case P::DatabaseDetail:
      return base::error::wrapped_debug(name, database_.debug_string());
    case P::Text:
      return base::error::quoted_debug(name, text_);
    case P::Number:
      return base::error::wrapped_debug(name, std::to_string(number_));
  }
  return std::string(name);
}

}  // namespace vantorel::foundation::database
