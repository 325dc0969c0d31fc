#include "components/base/url/form_urlencoded.h"

#include <algorithm>
#include <numeric>

#include "components/base/text/utf8.h"
#include "components/base/url/percent_encoding.h"

namespace vantorel::base {

namespace {

std::string decode_form_text(std::string_view raw) {
  std::string spaced(raw);
  std::replace(spaced.begin(), spaced.end(), '+', ' ');
  return text::lossy_utf8(percent_decode(spaced));
}

// UTF-16 code units of the text (each ill-formed UTF-8 subpart read as one U+FFFD), the order in
// which browsers sort names.
std::u16string to_utf16(std::string_view bytes) {
  const std::string utf8 = text::lossy_utf8(bytes);
  std::u16string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const text::Utf8Step step = text::decode_utf8(utf8, i);
    i += step.length;
    char32_t cp = step.scalar;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

}  // namespace

std::vector<FormPair> parse_form_urlencoded(std::string_view input) {
  std::vector<FormPair> pairs;
  std::size_t start = 0;
  while (start <= input.size()) {
    std::size_t amp = input.find('&', start);
    if (amp == std::string_view::npos) amp = input.size();
    std::string_view piece = input.substr(start, amp - start);
    start = amp + 1;
    if (piece.empty()) continue;
    std::size_t eq = piece.find('=');
    std::string_view name = piece.substr(0, eq);
    std::string_view value =
        eq == std::string_view::npos ? std::string_view{} : piece.substr(eq + 1);
    pairs.emplace_back(decode_form_text(name), decode_form_text(value));
  }
  return pairs;
}

std::string serialize_form_urlencoded(const std::vector<FormPair>& pairs) {
  std::string out;
  bool first = true;
  for (const auto& [name, value] : pairs) {
    if (!first) out.push_back('&');
    first = false;
    percent_encode_append(out, name, EncodeSet::FormUrlencoded, true);
    out.push_back('=');
    percent_encode_append(out, value, EncodeSet::FormUrlencoded, true);
  }
  return out;
}

SearchParams SearchParams::parse(std::string_view query) {
  if (!query.empty() && query.front() == '?') query.remove_prefix(1);
  return SearchParams(parse_form_urlencoded(query));
}

void SearchParams::append(std::string name, std::string value) {
  pairs_.emplace_back(std::move(name), std::move(value));
}

void SearchParams::remove(std::string_view name) {
  std::erase_if(pairs_, [&](const FormPair& p) { return p.first == name; });
}

void SearchParams::remove(std::string_view name, std::string_view value) {
  std::erase_if(pairs_, [&](const FormPair& p) { return p.first == name && p.second == value; });
}

std::optional<std::string_view> SearchParams::get(std::string_view name) const {
  for (const auto& p : pairs_) {
    if (p.first == name) return std::string_view(p.second);
  }
  return std::nullopt;
}

std::vector<std::string_view> SearchParams::get_all(std::string_view name) const {
  std::vector<std::string_view> values;
  for (const auto& p : pairs_) {
    if (p.first == name) values.emplace_back(p.second);
  }
  return values;
}

bool SearchParams::has(std::string_view name) const { return get(name).has_value(); }

bool SearchParams::has(std::string_view name, std::string_view value) const {
  return std::any_of(pairs_.begin(), pairs_.end(),
                     [&](const FormPair& p) { return p.first == name && p.second == value; });
}

void SearchParams::set(std::string name, std::string value) {
  auto first = std::find_if(pairs_.begin(), pairs_.end(),
                            [&](const FormPair& p) { return p.first == name; });
  if (first == pairs_.end()) {
    pairs_.emplace_back(std::move(name), std::move(value));
    return;
  }
  first->second = std::move(value);
  auto out = first + 1;
  for (auto it = first + 1; it != pairs_.end(); ++it) {
    if (it->first == name) continue;
    if (out != it) *out = std::move(*it);
    ++out;
  }
  pairs_.erase(out, pairs_.end());
}

void SearchParams::sort() {
  std::vector<std::u16string> keys;
  keys.reserve(pairs_.size());
  for (const auto& p : pairs_) keys.push_back(to_utf16(p.first));
  std::vector<std::size_t> order(pairs_.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  std::vector<FormPair> sorted;
  sorted.reserve(pairs_.size());
  for (std::size_t i : order) sorted.push_back(std::move(pairs_[i]));
  pairs_ = std::move(sorted);
}

}  // namespace vantorel::base
