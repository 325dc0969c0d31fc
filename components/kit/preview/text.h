#pragma once

// The line and grapheme counts of a clip's text, and the process-wide cache that spares counting
// the same text twice. A text's counts are keyed by the content id of its data together with its
// size, so a stored file that changed size is counted again.
//
// TextStatsCache is thread-safe: lookups share a read lock, inserts take the write lock, and no
// lock is held while a text is read or counted. The counting functions are pure apart from the
// reads they make and may run on any thread; they block on the disk for stored data.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "components/base/bytes.h"
#include "components/clip/clip_data.h"

namespace vantorel::kit::preview {

struct TextStats {
  std::uint64_t lines = 0;
  std::uint64_t graphemes = 0;  // extended grapheme clusters, line ends not counted

  friend bool operator==(const TextStats&, const TextStats&) = default;
};

// Counts of texts by content id, without capacity limit or eviction. One instance lives for the
// whole process (text_stats_cache()); tests may make their own.
class TextStatsCache {
 public:
  // The counts stored under `key` when they were stored with this same `size`; nullopt otherwise,
  // and always once the cache is poisoned.
  std::optional<TextStats> try_get_from_cache(std::string_view key, std::uint64_t size) const;
  // Stores the counts under `key`, replacing what was there. Does nothing once the cache is
  // poisoned.
  void insert_cache(std::string key, std::uint64_t size, TextStats stats);

  std::size_t entry_count() const;

 private:
  struct CacheEntry {
    std::uint64_t size = 0;
    std::uint64_t lines = 0;
    std::uint64_t graphemes = 0;
  };
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const;
  };

  mutable std::shared_mutex mutex_;
  // Set when an insert fails part-way (out of memory while the write lock is held): the map may
  // then be in any state, so it is no longer trusted.
  bool poisoned_ = false;
  std::unordered_map<std::string, CacheEntry, KeyHash, std::equal_to<>> entries_;
};

// TEXT_STATS_CACHE: the instance of the process, created at its first use.
TextStatsCache& text_stats_cache();

// The counts of UTF-8 text streamed line by line: each line ends after a "\n" or at the end of the
// data, loses every '\r' and '\n' at its end, and adds 1 line and its extended grapheme clusters.
// nullopt when a line is not valid UTF-8.
std::optional<TextStats> count_text_stats(base::ByteView bytes);
// The same for the file at `path`, opened read-only and read through an 8192-byte buffer; nullopt
// also when it cannot be opened or read.
std::optional<TextStats> count_text_stats_of_file(const std::filesystem::path& path);

// The counts of the whole text of a data entry, from `cache` when it holds them for the entry's
// content id and size, else counted and stored there. {0, 0} when the stored file's size cannot
// be read, when it cannot be opened or read, or when the text is not valid UTF-8; such failures
// are not stored.
TextStats text_stats(const clip::ClipData& data, TextStatsCache& cache = text_stats_cache());

}  // namespace vantorel::kit::preview
