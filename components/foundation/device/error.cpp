#include "components/foundation/device/error.h"

#include <fmt/format.h>

#include "components/base/text/display.h"

namespace vantorel::foundation::device {

namespace {

std::string database_debug(const database::Error& e) {
  return fmt::format("{}({})", database::kind_name(e.kind), base::text::debug_quote(e.detail));
}

}  // namespace

std::string db::Error::to_string() const {
  switch (kind) {
    case Kind::Database:
      return "Database: " + database.to_string();
    case Kind::Count:
      return "Count: " + detail;
    case Kind::Json:
      return "Json: " + detail;
  }
  return detail;
}

std::string db::Error::debug_string() const {
  switch (kind) {
    case Kind::Database:
      return fmt::format("Database({})", database_debug(database));
    case Kind::Count:
      return fmt::format("Count({})", base::text::debug_quote(detail));
    case Kind::Json:
      return fmt::format("Json({})", base::text::debug_quote(detail));
  }
  return detail;
}

std::string Error::to_string() const {
  switch (kind) {
    case Kind::Database:
      return "Database: " + store.to_string();
    case Kind::Io:
      return "Io: " + detail;
    case Kind::Unknown:
      return "Unknown: " + detail;
  }
  return detail;
}

std::string Error::debug_string() const {
  switch (kind) {
    case Kind::Database:
      return fmt::format("Database({})", store.debug_string());
    case Kind::Io:
      return fmt::format("Io({})", base::text::debug_quote(detail));
    case Kind::Unknown:
      return fmt::format("Unknown({})", base::text::debug_quote(detail));
  }
  return detail;
}

errors::Error to_kit_error(const Error& error) {
  return errors::Error::wrap<errors::ErrorKind::Device>(error);
}

}  // namespace vantorel::foundation::device
