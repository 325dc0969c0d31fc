#include "components/base/url/percent_encoding.h"

#include <array>

#include "components/base/bytes.h"

namespace vantorel::base {

namespace {

constexpr int kSetCount = 8;

// One 256-entry table per set, built at compile time so encoding is a single lookup per byte.
constexpr std::array<std::array<bool, 256>, kSetCount> make_tables() {
  std::array<std::array<bool, 256>, kSetCount> tables{};
  // Each set is its predecessor plus the printable characters listed here, in enum order.
  constexpr std::string_view kAdded[kSetCount] = {
      "",            // C0Control
      " \"<>`",      // Fragment (adds to C0Control)
      " \"#<>",      // Query (adds to C0Control)
      "'",           // SpecialQuery (adds to Query)
      "?^`{}",       // Path (adds to Query)
      "/:;=@[\\]|",  // Userinfo (adds to Path)
      "$%&+,",       // Component (adds to Userinfo)
      "!'()~",       // FormUrlencoded (adds to Component)
  };
  constexpr int kParent[kSetCount] = {-1, 0, 0, 2, 2, 4, 5, 6};
  for (int set = 0; set < kSetCount; ++set) {
    auto& table = tables[static_cast<std::size_t>(set)];
    if (kParent[set] >= 0) {
      table = tables[static_cast<std::size_t>(kParent[set])];
    } else {
      for (int b = 0; b < 256; ++b) table[static_cast<std::size_t>(b)] = b < 0x20 || b > 0x7E;
    }
    for (char c : kAdded[set]) table[static_cast<unsigned char>(c)] = true;
  }
  return tables;
}

constexpr auto kTables = make_tables();

constexpr char kHexUpper[] = "0123456789ABCDEF";

}  // namespace

bool in_encode_set(unsigned char byte, EncodeSet set) {
  return kTables[static_cast<std::size_t>(set)][byte];
}

void percent_encode_append(std::string& out, std::string_view bytes, EncodeSet set,
                           bool space_as_plus) {
  const auto& table = kTables[static_cast<std::size_t>(set)];
  for (char c : bytes) {
    auto b = static_cast<unsigned char>(c);
    if (space_as_plus && b == ' ') {
      out.push_back('+');
    } else if (table[b]) {
      out.push_back('%');
      out.push_back(kHexUpper[b >> 4]);
      out.push_back(kHexUpper[b & 0xF]);
    } else {
      out.push_back(c);
    }
  }
}

std::string percent_encode(std::string_view bytes, EncodeSet set, bool space_as_plus) {
  std::string out;
  out.reserve(bytes.size());
  percent_encode_append(out, bytes, set, space_as_plus);
  return out;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex_digit_value(text[i + 1]) >= 0 &&
        hex_digit_value(text[i + 2]) >= 0) {
      out.push_back(
          static_cast<char>(hex_digit_value(text[i + 1]) * 16 + hex_digit_value(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace vantorel::base
