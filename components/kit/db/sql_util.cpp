#include "components/kit/db/sql_util.h"

#include <algorithm>

namespace vantorel::kit::db {

std::string placeholders(std::size_t count) {
  std::string out;
  out.reserve(count * 3);
  for (std::size_t i = 0; i < count; ++i) {
    if (i != 0) out += ", ";
    out += '?';
  }
  return out;
}

std::vector<std::span<const std::string>> id_chunks(const std::vector<std::string>& ids) {
  std::vector<std::span<const std::string>> chunks;
  const std::span<const std::string> all(ids);
  for (std::size_t start = 0; start < all.size(); start += kIdsPerStatement) {
    chunks.push_back(all.subspan(start, std::min(kIdsPerStatement, all.size() - start)));
  }
  return chunks;
}

std::vector<foundation::database::Param> SqlArgs::params() const {
  std::vector<foundation::database::Param> out;
  out.reserve(values_.size());
  for (const auto& v : values_) {
    if (const auto* i = std::get_if<std::int64_t>(&v)) {
      out.emplace_back(*i);
    } else {
      out.emplace_back(std::get<std::string>(v));
    }
  }
  return out;
}

void SetClause::set(std::string_view column, foundation::database::Param value) {
  if (!sql_.empty()) sql_ += ", ";
  sql_ += '"';
  sql_ += column;
  sql_ += "\" = ?";
  params_.push_back(value);
}

}  // namespace vantorel::kit::db
