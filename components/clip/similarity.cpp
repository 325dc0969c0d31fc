#include "components/clip/similarity.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "components/base/crypto/siphash.h"
#include "components/clip/clip.h"

namespace vantorel::clip {

namespace {

using Pair = std::pair<std::string_view, std::string>;

// The entries' (descriptor, entry id) pairs in a stable ascending order.
std::vector<Pair> sorted_pairs(std::span<const ClipEntry> entries) {
  std::vector<Pair> pairs;
  pairs.reserve(entries.size());
  for (const auto& e : entries) pairs.emplace_back(e.descriptor().type, e.entry_id());
  std::stable_sort(pairs.begin(), pairs.end());
  return pairs;
}

template <class Key, class MakeKey>
float jaccard(const ClipContent& self, const ClipContent& other, MakeKey make_key) {
  std::map<Key, std::size_t> a;
  std::map<Key, std::size_t> b;
  for (const auto& item : self.items) ++a[make_key(item)];
  for (const auto& item : other.items) ++b[make_key(item)];
  std::size_t w = 0;
  for (const auto& [key, count] : a) {
    auto it = b.find(key);
    if (it != b.end()) w += std::min(count, it->second);
  }
  const std::size_t u = self.items.size() + other.items.size() - w;
  if (u == 0) return 1.0f;
  return static_cast<float>(w) / static_cast<float>(u);
}

}  // namespace

std::string compute_item_content_id(std::span<const ClipEntry> entries) {
  std::string key;
  for (const auto& [descriptor, id] : sorted_pairs(entries)) {
    key.append(descriptor);
    key += '|';
    key += id;
    key += '|';
  }
  return key;
}

std::array<std::uint8_t, 8> compute_item_hash(std::span<const ClipEntry> entries) {
  std::string message;
  for (const auto& [descriptor, id] : sorted_pairs(entries)) {
    message.append(descriptor);
    message += '\xFF';
    message += id;
    message += '\xFF';
  }
  const std::uint64_t h = base::siphash13(0, 0, base::as_bytes(message));
  std::array<std::uint8_t, 8> out{};
  for (int i = 0; i < 8; ++i)
    out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(h >> (56 - 8 * i));
  return out;
}

bool should_use_optimized_matching(std::span<const ClipItem> items, std::size_t count) {
  if (count > 50) return true;
  const std::size_t n = std::min<std::size_t>(5, items.size());
  for (std::size_t i = 0; i < n; ++i) {
    for (const auto& entry : items[i].entries) {
      if (entry.entry_id().size() > 32) return true;
    }
  }
  return false;
}

float similarity(const ClipContent& self, const ClipContent& other) {
  if (self.items.empty()) return other.items.empty() ? 1.0f : 0.0f;
  if (other.items.empty()) return 0.0f;
  const bool exact = should_use_optimized_matching(self.items, self.items.size()) ||
                     should_use_optimized_matching(other.items, other.items.size());
  if (exact) {
    return jaccard<std::string>(
        self, other, [](const ClipItem& item) { return compute_item_content_id(item.entries); });
  }
  return jaccard<std::array<std::uint8_t, 8>>(
      self, other, [](const ClipItem& item) { return compute_item_hash(item.entries); });
}

}  // namespace vantorel::clip
