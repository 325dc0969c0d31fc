#include "app/catalogue/error.h"

#include "components/base/error/kind_table.h"

namespace vantorel::app::catalogue {

namespace {

// What a variant shows after its lead: the wrapped error, the carried text, or nothing.
enum class Shows : std::uint8_t { Inner, Text, Nothing };

struct KindRow {
  Error::Kind kind;
  std::string_view name;  // the debug text's name
  std::string_view lead;  // the display text up to what the variant shows
  Shows shows;
};

using K = Error::Kind;

constexpr base::error::KindTable<K, K::NotSupported, KindRow> kKinds{{
    {K::Clipboard, "Clipboard", "Clipboard: ", Shows::Inner},
    {K::RwLock, "RwLock", "RwLock: ", Shows::Text},
    {K::AppNotFound, "AppNotFound", "App not found: ", Shows::Text},
    {K::Io, "Io", "Io: ", Shows::Inner},
    {K::Json, "Json", "nlohmann::json: ", Shows::Inner},
    {K::FileNotFound, "FileNotFound", "File not found", Shows::Nothing},
    {K::NotSupported, "NotSupported", "Not supported", Shows::Nothing},
}};

}  // namespace

std::string Error::to_string() const {
  const KindRow& row = kKinds[kind_];
  switch (row.shows) {
    case Shows::Inner:
      return std::string(row.lead) + inner_->text;
    case Shows::Text:
      return std::string(row.lead) + text_;
    case Shows::Nothing:
      break;
  }
  return std::string(row.lead);
}

std::string Error::debug_string() const {
  const KindRow& row = kKinds[kind_];
  switch (row.shows) {
    case Shows::Inner:
      return base::error::wrapped_debug(row.name, inner_->debug);
    case Shows::Text:
      return base::error::quoted_debug(row.name, text_);
    case Shows::Nothing:
      break;
  }
  return std::string(row.name);
}

}  // namespace vantorel::app::catalogue
