#pragma once

// Builds Chromium web custom data byte by byte for tests, as a Chromium-based application writes
// it: payload size, header padding, pair count, then UTF-16 strings padded to four bytes.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "components/base/bytes.h"

namespace vantorel::pasteboard::testing {

class PickleBuilder {
 public:
  // `header_size` is the whole header, payload size field included.
  explicit PickleBuilder(std::size_t header_size = 4) : header_size_(header_size) {}

  PickleBuilder& u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) payload_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
  }
  // A string of UTF-16 code units with its length and padding.
  PickleBuilder& units(const std::u16string& text) {
    u32(static_cast<std::uint32_t>(text.size()));
    for (char16_t unit : text) {
      payload_.push_back(static_cast<std::uint8_t>(unit & 0xFF));
      payload_.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    if (text.size() % 2 == 1) payload_.insert(payload_.end(), 2, 0);
    return *this;
  }
  PickleBuilder& pairs(const std::vector<std::pair<std::u16string, std::u16string>>& pairs) {
    u32(static_cast<std::uint32_t>(pairs.size()));
    for (const auto& [key, value] : pairs) units(key).units(value);
    return *this;
  }

  base::Bytes build() const {
    base::Bytes out;
    const auto size = static_cast<std::uint32_t>(payload_.size());
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
    out.insert(out.end(), header_size_ - 4, 0xEE);
    out.insert(out.end(), payload_.begin(), payload_.end());
    return out;
  }

 private:
  std::size_t header_size_;
  base::Bytes payload_;
};

// UTF-16 code units of an ASCII text.
inline std::u16string u16(std::string_view ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

}  // namespace vantorel::pasteboard::testing
