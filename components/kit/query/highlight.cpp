#include "components/kit/query/highlight.h"

#include <algorithm>

#include "components/base/text/utf8.h"

namespace vantorel::kit::query::highlight {
namespace {

std::u32string folded(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const auto step = base::text::decode_utf8(text, pos);
    char32_t c = step.scalar;
    if (c >= U'A' && c <= U'Z') c = c - U'A' + U'a';
    out.push_back(c);
    pos += step.length;
  }
  return out;
}

}  // namespace

std::string_view debug_name(ClipSearchField field) {
  switch (field) {
    case ClipSearchField::Body:
      return "Body";
    case ClipSearchField::Filename:
      return "Filename";
    case ClipSearchField::Title:
      return "Title";
    case ClipSearchField::Tags:
      return "Tags";
    case ClipSearchField::Alias:
      return "Alias";
  }
  return "Body";
}

std::vector<CharRange> highlight_substring_ranges(std::string_view text, std::string_view query) {
  const std::string_view trimmed = base::text::trim_white_space(query);
  if (trimmed.empty()) return {};
  const std::u32string needle = folded(trimmed);
  const std::u32string hay = folded(text);
  std::vector<CharRange> ranges;
  if (hay.size() < needle.size()) return ranges;
  std::size_t pos = 0;
  while (hay.size() - pos >= needle.size()) {
    if (std::equal(needle.begin(), needle.end(), hay.begin() + static_cast<std::ptrdiff_t>(pos))) {
      ranges.emplace_back(pos, pos + needle.size());
      pos += needle.size();
    } else {
      ++pos;
    }
  }
  return ranges;
}

}  // namespace vantorel::kit::query::highlight
