#include "components/kit/file/doc/error.h"

#include <fmt/format.h>

#include "components/base/text/display.h"

namespace vantorel::kit::file::doc {

std::string_view kind_name(Error::Kind kind) {
  switch (kind) {
    case Error::Kind::Json:
      return "Json";
    case Error::Kind::InvalidDocBundle:
      return "InvalidDocBundle";
    case Error::Kind::MissingSnapshotSource:
      return "MissingSnapshotSource";
    case Error::Kind::InvalidSnapshot:
      return "InvalidSnapshot";
  }
  return "Json";
}

std::string Error::to_string() const { return fmt::format("{}: {}", kind_name(kind_), text_); }

std::string Error::debug_string() const {
  return fmt::format("{}({})", kind_name(kind_), base::text::debug_quote(text_));
}

}  // namespace vantorel::kit::file::doc
