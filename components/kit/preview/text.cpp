#include "components/kit/preview/text.h"

#include <fcntl.h>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/utext.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <mutex>
#include <system_error>

#include "components/base/crypto/random.h"
#include "components/base/crypto/siphash.h"
#include "components/base/fs/fd.h"
#include "components/base/text/utf8.h"

namespace vantorel::kit::preview {

namespace {

constexpr std::size_t kReadBuffer = 8192;

// One character break iterator per thread: building one loads the rules, which is far dearer than
// counting a line.
icu::BreakIterator* grapheme_iterator() {
  thread_local const std::unique_ptr<icu::BreakIterator> iterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    return U_SUCCESS(status) ? std::move(it) : nullptr;
  }();
  return iterator.get();
}

// Extended grapheme clusters of valid UTF-8 text.
std::uint64_t count_graphemes(std::string_view text) {
  // ASCII characters are clusters of their own: CR LF is the only ASCII pair that joins, and a
  // line holds no LF once its end is gone.
  if (std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    return text.size();
  }
  icu::BreakIterator* iterator = grapheme_iterator();
  if (iterator == nullptr) return base::text::count_chars(text);
  UErrorCode status = U_ZERO_ERROR;
  UText utext = UTEXT_INITIALIZER;
  utext_openUTF8(&utext, text.data(), static_cast<std::int64_t>(text.size()), &status);
  iterator->setText(&utext, status);
  std::uint64_t count = 0;
  if (U_SUCCESS(status)) {
    iterator->first();
    while (iterator->next() != icu::BreakIterator::DONE) ++count;
  }
  // The iterator keeps a shallow clone that still points into `text`; it is never read again
  // before the next call gives it a new text.
  utext_close(&utext);
  return U_SUCCESS(status) ? count : base::text::count_chars(text);
}

// Adds one line (with its line end, if any) to the counts; false when it is not UTF-8.
bool add_line(std::string_view line, TextStats& stats) {
  if (!base::text::is_valid_utf8(line)) return false;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  stats.lines += 1;
  stats.graphemes += count_graphemes(line);
  return true;
}

}  // namespace

std::size_t TextStatsCache::KeyHash::operator()(std::string_view key) const {
  // Keyed at random once per process, so that keys cannot be chosen to collide.
  static const std::array<std::uint64_t, 2> kKey = {base::random_u64(), base::random_u64()};
  return static_cast<std::size_t>(base::siphash13(kKey[0], kKey[1], base::as_bytes(key)));
}

std::optional<TextStats> TextStatsCache::try_get_from_cache(std::string_view key,
                                                            std::uint64_t size) const {
  const std::shared_lock lock(mutex_);
  if (poisoned_) return std::nullopt;
  const auto found = entries_.find(key);
  if (found == entries_.end() || found->second.size != size) return std::nullopt;
  return TextStats{found->second.lines, found->second.graphemes};
}

void TextStatsCache::insert_cache(std::string key, std::uint64_t size, TextStats stats) {
  const std::unique_lock lock(mutex_);
  if (poisoned_) return;
  try {
    entries_.insert_or_assign(std::move(key), CacheEntry{size, stats.lines, stats.graphemes});
  } catch (...) {
    // The counts are an optimisation: a failed insert only turns the cache off.
    poisoned_ = true;
  }
}

std::size_t TextStatsCache::entry_count() const {
  const std::shared_lock lock(mutex_);
  return entries_.size();
}

TextStatsCache& text_stats_cache() {
  static TextStatsCache cache;
  return cache;
}

std::optional<TextStats> count_text_stats(base::ByteView bytes) {
  std::string_view rest = base::as_chars(bytes);
  TextStats stats;
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    const std::size_t length = end == std::string_view::npos ? rest.size() : end + 1;
    if (!add_line(rest.substr(0, length), stats)) return std::nullopt;
    rest.remove_prefix(length);
  }
  return stats;
}

std::optional<TextStats> count_text_stats_of_file(const std::filesystem::path& path) {
  const base::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return std::nullopt;
  std::array<char, kReadBuffer> buffer{};
  std::string line;  // the line being read; only one is held at a time
  TextStats stats;
  while (true) {
    const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    std::string_view chunk(buffer.data(), static_cast<std::size_t>(n));
    while (!chunk.empty()) {
      const auto end = chunk.find('\n');
      if (end == std::string_view::npos) {
        line.append(chunk);
        break;
      }
      line.append(chunk.substr(0, end + 1));
      chunk.remove_prefix(end + 1);
      if (!add_line(line, stats)) return std::nullopt;
      line.clear();
    }
  }
  if (!line.empty() && !add_line(line, stats)) return std::nullopt;
  return stats;
}

TextStats text_stats(const clip::ClipData& data, TextStatsCache& cache) {
  std::uint64_t size = 0;
  std::optional<std::string> path;
  if (const clip::ClipBytes* bytes = data.storage.in_memory()) {
    size = bytes->size();
  } else {
    path = data.storage.on_disk()->actual_path();
    if (!path) return {};
    std::error_code error;
    size = std::filesystem::file_size(*path, error);
    if (error) return {};
  }
  std::string key = data.storage.content_id();
  if (auto cached = cache.try_get_from_cache(key, size)) return *cached;

  const auto counted =
      path ? count_text_stats_of_file(*path) : count_text_stats(data.storage.in_memory()->view());
  if (!counted) return {};
  cache.insert_cache(std::move(key), size, *counted);
  return *counted;
}

}  // namespace vantorel::kit::preview
