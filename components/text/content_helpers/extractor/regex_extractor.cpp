#define PCRE2_CODE_UNIT_WIDTH 8
#include "components/text/content_helpers/extractor/regex_extractor.h"

#include <pcre2.h>

#include <cstdlib>
#include <utility>

namespace vantorel::text::content_helpers::extractor {

namespace {

// Bounds on one search, so that no pattern can stall on hostile text: the interpreter's
// backtracking steps and nesting depth, and the heap its backtracking frames may take (KiB).
constexpr std::uint32_t kMatchLimit = 1'000'000;
constexpr std::uint32_t kDepthLimit = 10'000;
constexpr std::uint32_t kHeapLimitKib = 20'000;

std::string error_text(int code) {
  PCRE2_UCHAR buffer[256];
  const int n = pcre2_get_error_message(code, buffer, sizeof buffer);
  if (n < 0) return "regular expression error " + std::to_string(code);
  return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
}

}  // namespace

// One compiled expression with the match context that carries its limits; both are only read
// after construction, so they are shared between threads and copies of the extractor.
struct RegexExtractor::Compiled {
  pcre2_code* code = nullptr;
  pcre2_match_context* context = nullptr;

  Compiled() = default;
  Compiled(const Compiled&) = delete;
  Compiled& operator=(const Compiled&) = delete;
  ~Compiled() {
    pcre2_match_context_free(context);
    pcre2_code_free(code);
  }

  static std::expected<std::shared_ptr<const Compiled>, Error> compile(std::string_view pattern) {
    auto compiled = std::make_shared<Compiled>();
    int code = 0;
    PCRE2_SIZE offset = 0;
    // Invalid UTF-8 in the scanned text never matches instead of failing the search.
    compiled->code =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                      PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF, &code, &offset, nullptr);
    if (compiled->code == nullptr) {
      return std::unexpected(
          Error{ErrorKind::Regex, error_text(code) + " at offset " + std::to_string(offset)});
    }
    // Without JIT support (or when it refuses the pattern) the interpreter runs instead.
    (void)pcre2_jit_compile(compiled->code, PCRE2_JIT_COMPLETE);
    compiled->context = pcre2_match_context_create(nullptr);
    if (compiled->context == nullptr) std::abort();
    pcre2_set_match_limit(compiled->context, kMatchLimit);
    pcre2_set_depth_limit(compiled->context, kDepthLimit);
    pcre2_set_heap_limit(compiled->context, kHeapLimitKib);
    return std::shared_ptr<const Compiled>(std::move(compiled));
  }

  // Every match from left to right without overlap, appended to `out`. A search that hits a limit
  // ends this expression's matches there; what was found before stays.
  template <typename Emit>
  void for_each_match(std::string_view text, pcre2_match_data* data, Emit&& emit) const {
    const auto* subject = reinterpret_cast<PCRE2_SPTR>(text.data());
    PCRE2_SIZE start = 0;
    std::uint32_t options = 0;
    while (start <= text.size()) {
      const int rc = pcre2_match(code, subject, text.size(), start, options, data, context);
      if (rc < 0) return;  // no match, a limit, or an unusable subject
      const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
      const std::size_t match_start = ovector[0];
      const std::size_t match_end = ovector[1];
      // \K can put the start after the end; such a match is no range.
      if (match_start <= match_end) emit(match_start, match_end);
      if (match_end < start) return;
      // The next search starts at this match's end and takes no empty match there.
      start = match_end;
      options = PCRE2_NOTEMPTY_ATSTART;
    }
  }
};

RegexExtractor::RegexExtractor(std::vector<std::shared_ptr<const Compiled>> expressions)
    : expressions_(std::move(expressions)) {}

std::expected<RegexExtractor, Error> RegexExtractor::create(
    const std::vector<std::string>& patterns) {
  std::vector<std::shared_ptr<const Compiled>> expressions;
  expressions.reserve(patterns.size());
  for (const auto& pattern : patterns) {
    auto compiled = Compiled::compile(pattern);
    if (!compiled) return std::unexpected(compiled.error());
    expressions.push_back(std::move(*compiled));
  }
  return RegexExtractor(std::move(expressions));
}

std::expected<RegexExtractor, Error> RegexExtractor::combined(
    const std::vector<std::string>& patterns) {
  std::string joined;
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    if (i > 0) joined += '|';
    joined += patterns[i];
  }
  auto compiled = Compiled::compile(joined);
  if (!compiled) return std::unexpected(compiled.error());
  return RegexExtractor({std::move(*compiled)});
}

RegexExtractor RegexExtractor::captcha() {
  auto extractor = combined({R"(\d{4,6}\b)"});
  if (!extractor) std::abort();  // a fixed pattern: failing to compile it is a build fault
  return std::move(*extractor);
}

std::expected<std::vector<Range>, Error> RegexExtractor::extract(std::string_view text) const {
  std::vector<Range> ranges;
  if (expressions_.empty()) return ranges;
  pcre2_match_data* data = pcre2_match_data_create(1, nullptr);
  if (data == nullptr) std::abort();
  for (const auto& expression : expressions_) {
    expression->for_each_match(text, data, [&](std::size_t start, std::size_t end) {
      const Range range{start, end};
      if (ranges.empty() || ranges.back() != range) ranges.push_back(range);
    });
  }
  pcre2_match_data_free(data);
  return ranges;
}

std::expected<std::vector<Segment>, Error> RegexExtractor::extract_segments(
    std::string_view text) const {
  auto ranges = extract(text);
  if (!ranges) return std::unexpected(ranges.error());
  std::vector<Segment> segments;
  segments.reserve(ranges->size());
  for (const Range& r : *ranges) {
    segments.push_back(Segment{std::string(text.substr(r.start, r.end - r.start)), r.start, r.end});
  }
  return segments;
}

}  // namespace vantorel::text::content_helpers::extractor
