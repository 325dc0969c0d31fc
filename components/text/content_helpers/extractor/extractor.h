#pragma once

// The common shape of text extractors: given a text, the byte ranges or the segments (range and
// text) found in it. Extractors are immutable once built and safe to share between threads.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel::text::content_helpers::extractor {

// Byte offsets into the scanned text, `end` exclusive, both on character boundaries.
struct Range {
  std::size_t start = 0;
  std::size_t end = 0;
  friend bool operator==(const Range&, const Range&) = default;
};

struct Segment {
  std::string text;
  std::size_t start = 0;
  std::size_t end = 0;
  friend bool operator==(const Segment&, const Segment&) = default;
};

enum class ErrorKind : std::uint8_t { Parse, Regex };

struct Error {
  ErrorKind kind = ErrorKind::Parse;
  std::string message;  // for Regex: what the regular-expression library reported
  friend bool operator==(const Error&, const Error&) = default;
};

class Extractor {
 public:
  virtual ~Extractor() = default;
  virtual std::expected<std::vector<Range>, Error> extract(std::string_view text) const = 0;
  virtual std::expected<std::vector<Segment>, Error> extract_segments(
      std::string_view text) const = 0;
};

}  // namespace vantorel::text::content_helpers::extractor
