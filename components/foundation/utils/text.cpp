#include "components/foundation/utils/text.h"

#include "components/base/text/utf8.h"

namespace vantorel::foundation::utils {

namespace {

// Byte offset where the last `n` characters of `s` begin (0 when it has fewer).
std::size_t offset_of_last_chars(std::string_view s, std::size_t n) {
  const std::size_t total = base::text::count_chars(s);
  return n >= total ? 0 : base::text::byte_length_of_chars(s, total - n);
}

}  // namespace

std::string truncate_text(std::string_view text, std::size_t max_chars, std::string_view marker,
                          TruncatePosition position) {
  if (max_chars == 0 || base::text::count_chars(text) <= max_chars) return std::string(text);
  const std::size_t marker_chars = base::text::count_chars(marker);
  if (marker_chars >= max_chars) {
    return std::string(marker.substr(0, base::text::byte_length_of_chars(marker, max_chars)));
  }
  const std::size_t keep = max_chars - marker_chars;
  auto head = [&](std::size_t n) {
    return text.substr(0, base::text::byte_length_of_chars(text, n));
  };
  auto tail = [&](std::size_t n) { return text.substr(offset_of_last_chars(text, n)); };
  std::string out;
  switch (position) {
    case TruncatePosition::Start:
      out.append(marker).append(tail(keep));
      break;
    case TruncatePosition::Middle:
      out.append(head(keep / 2)).append(marker).append(tail(keep - keep / 2));
      break;
    case TruncatePosition::End:
      out.append(head(keep)).append(marker);
      break;
  }
  return out;
}

}  // namespace vantorel::foundation::utils
