#include "components/base/codec/base91.h"

#include <array>
#include <cstdint>

namespace vantorel::base {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!#$%&()*+,./:;<=>?@[]^_`{|}~\"";
static_assert(kAlphabet.size() == 91);

constexpr std::uint8_t kNotInAlphabet = 91;

constexpr std::array<std::uint8_t, 256> make_decode_table() {
  std::array<std::uint8_t, 256> table{};
  for (auto& entry : table) entry = kNotInAlphabet;
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
  }
  return table;
}

constexpr auto kDecodeTable = make_decode_table();

}  // namespace

std::string base91_encode(ByteView data) {
  std::string out;
  out.reserve(data.size() * 16 / 13 + 2);
  std::uint32_t bits = 0;  // pending bits, least significant first
  unsigned count = 0;      // how many of them are valid
  for (std::uint8_t byte : data) {
    bits |= static_cast<std::uint32_t>(byte) << count;
    count += 8;
    if (count > 13) {
      // Take 13 bits when their value leaves room in the 91*91 code space, else 14.
      std::uint32_t value = bits & 8191;
      if (value > 88) {
        bits >>= 13;
        count -= 13;
      } else {
        value = bits & 16383;
        bits >>= 14;
        count -= 14;
      }
      out.push_back(kAlphabet[value % 91]);
      out.push_back(kAlphabet[value / 91]);
    }
  }
  if (count > 0) {
    out.push_back(kAlphabet[bits % 91]);
    if (count > 7 || bits > 90) out.push_back(kAlphabet[bits / 91]);
  }
  return out;
}

Bytes base91_decode(std::string_view text) {
  Bytes out;
  out.reserve(text.size() * 14 / 16 + 1);
  std::uint32_t bits = 0;
  unsigned count = 0;
  int value = -1;  // first character of an unfinished pair, or -1
  for (char c : text) {
    const std::uint8_t digit = kDecodeTable[static_cast<unsigned char>(c)];
    if (digit == kNotInAlphabet) continue;
    if (value < 0) {
      value = digit;
      continue;
    }
    value += digit * 91;
    bits |= static_cast<std::uint32_t>(value) << count;
    count += (value & 8191) > 88 ? 13 : 14;
    do {
      out.push_back(static_cast<std::uint8_t>(bits & 0xff));
      bits >>= 8;
      count -= 8;
    } while (count > 7);
    value = -1;
  }
  if (value >= 0) {
    out.push_back(
        static_cast<std::uint8_t>((bits | static_cast<std::uint32_t>(value) << count) & 0xff));
  }
  return out;
}

}  // namespace vantorel::base
