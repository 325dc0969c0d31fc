#pragma once

// Read-only hash maps from text keys, laid out when the program is built (by
// tools/generate_type_tables.py) and constant-initialised, so they cost nothing at start-up.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace vantorel::pasteboard {

// No key of a static map is longer than this; the build-time generator refuses longer ones. It
// bounds the stack buffer of the lower-case retry below.
inline constexpr std::size_t kMaxStaticKeyLength = 256;

// FNV-1a (64-bit) over the key's bytes: the hash the generator lays the tables out with.
constexpr std::uint64_t static_map_hash(std::string_view key) noexcept {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (char c : key) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

// An immutable open-addressing hash map from exact, case-sensitive text keys to values of type
// V. Slots hold an entry's index plus one (0 is an empty slot); collisions probe linearly; at
// most half the slots are used, so a probe always ends. Lookups never allocate. Thread-safe: the
// map is never written after constant initialisation.
template <typename V>
class StaticStringMap {
 public:
  struct Entry {
    std::string_view key;
    V value;
  };

  // `slots` must have a power-of-two size and be laid out for `entries` as described above.
  constexpr StaticStringMap(std::span<const Entry> entries,
                            std::span<const std::uint16_t> slots) noexcept
      : entries_(entries), slots_(slots) {}

  // The value stored under exactly `key`; nullptr when there is none. The pointer stays valid
  // for the life of the program.
  const V* find(std::string_view key) const noexcept {
    if (slots_.empty()) return nullptr;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = static_map_hash(key) & mask;; i = (i + 1) & mask) {
      const std::uint16_t slot = slots_[i];
      if (slot == 0) return nullptr;
      const Entry& entry = entries_[slot - 1];
      if (entry.key == key) return &entry.value;
    }
  }

  std::size_t size() const noexcept { return entries_.size(); }

  // Every entry, in the order the generator wrote them.
  std::span<const Entry> entries() const noexcept { return entries_; }

 private:
  std::span<const Entry> entries_;
  std::span<const std::uint16_t> slots_;
};

constexpr bool has_ascii_upper(std::string_view text) noexcept {
  for (char c : text) {
    if (c >= 'A' && c <= 'Z') return true;
  }
  return false;
}

// The key rule every type-table lookup follows: `probe(key)` with the key as given; when that
// finds nothing (a falsy result) and the key holds ASCII capitals, `probe` once more with those
// capitals lowered (other bytes unchanged). The lowered copy lives on the stack. Returns the
// result of the last probe made.
template <typename Probe>
auto find_with_lowercase_retry(std::string_view key, Probe&& probe) noexcept
    -> decltype(probe(key)) {
  auto found = probe(key);
  if (found || !has_ascii_upper(key) || key.size() > kMaxStaticKeyLength) return found;
  std::array<char, kMaxStaticKeyLength> lowered;
  for (std::size_t i = 0; i < key.size(); ++i) {
    const char c = key[i];
    lowered[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return probe(std::string_view(lowered.data(), key.size()));
}

}  // namespace vantorel::pasteboard
