#include "components/base/uuid.h"

#include "components/base/bytes.h"
#include "components/base/crypto/random.h"

namespace vantorel::base {

namespace {
constexpr std::array<std::size_t, 4> kHyphens = {8, 13, 18, 23};
}

Uuid Uuid::v4() {
  Uuid u;
  random_fill(u.bytes);
  u.bytes[6] = static_cast<std::uint8_t>((u.bytes[6] & 0x0f) | 0x40);
  u.bytes[8] = static_cast<std::uint8_t>((u.bytes[8] & 0x3f) | 0x80);
  return u;
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
  if (text.size() != 36) return std::nullopt;
  std::string digits;
  digits.reserve(32);
  for (std::size_t i = 0; i < text.size(); ++i) {
    bool hyphen_slot = i == kHyphens[0] || i == kHyphens[1] || i == kHyphens[2] || i == kHyphens[3];
    if (hyphen_slot != (text[i] == '-')) return std::nullopt;
    if (!hyphen_slot) digits.push_back(text[i]);
  }
  auto raw = from_hex(digits);
  if (!raw) return std::nullopt;
  Uuid u;
  std::copy(raw->begin(), raw->end(), u.bytes.begin());
  return u;
}

std::string Uuid::to_string() const {
  std::string hex = to_hex(bytes);
  for (std::size_t pos : kHyphens) hex.insert(pos, 1, '-');
  return hex;
}

bool Uuid::is_nil() const {
  for (auto b : bytes)
    if (b != 0) return false;
  return true;
}

}  // namespace vantorel::base
