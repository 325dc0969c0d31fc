#include "components/text/search_core/index_manager/terms.h"

#include <fmt/format.h>

#include "components/base/bytes.h"
#include "components/base/crypto/hash_blake3.h"

namespace vantorel::text::search_core::index_manager {
namespace {

constexpr char kHashMark = '\xFF';

}  // namespace

std::string field_prefix(schema::Field field) { return fmt::format("F{}:", field.id); }

std::string field_term(schema::Field field, std::string_view token) {
  std::string term = field_prefix(field);
  if (term.size() + token.size() <= kMaxTermBytes) {
    term += token;
    return term;
  }
  const auto digest = base::blake3(base::as_bytes(token));
  term += kHashMark;
  for (int i = 0; i < 16; ++i) term += fmt::format("{:02x}", digest[i]);
  return term;
}

bool is_hashed_term(std::string_view term_body) {
  return !term_body.empty() && term_body.front() == kHashMark;
}

std::string i64_term(schema::Field field, std::int64_t value) {
  return field_prefix(field) + std::to_string(value);
}

std::string bool_term(schema::Field field, bool value) {
  return field_prefix(field) + (value ? "1" : "0");
}

std::string encode_i64_value(std::int64_t value) {
  // Flipping the sign bit maps the signed order onto the unsigned one; big-endian bytes then
  // compare as the numbers do.
  const std::uint64_t u = static_cast<std::uint64_t>(value) ^ (std::uint64_t{1} << 63);
  std::string out(8, '\0');
  for (int i = 0; i < 8; ++i) out[i] = static_cast<char>((u >> (56 - 8 * i)) & 0xFF);
  return out;
}

std::optional<std::int64_t> decode_i64_value(std::string_view bytes) {
  if (bytes.size() != 8) return std::nullopt;
  std::uint64_t u = 0;
  for (unsigned char c : bytes) u = (u << 8) | c;
  return static_cast<std::int64_t>(u ^ (std::uint64_t{1} << 63));
}

}  // namespace vantorel::text::search_core::index_manager
