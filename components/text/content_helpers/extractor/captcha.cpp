#include "components/text/content_helpers/extractor/captcha.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <array>
#include <cstdlib>
#include <memory>

#include "components/base/text/utf8.h"

namespace vantorel::text::content_helpers::extractor {

namespace {

constexpr std::array<std::string_view, 13> kKeywords = {
    "验证码", "校验码",       "验证", "认证码", "动态码", "密码",     "授权码",
    "code",   "verification", "auth", "otp",    "pin",    "password",
};

// The longest word that can lower-case to a keyword: a character shrinks at most from three
// bytes to one (the Kelvin sign to "k").
constexpr std::size_t kLongestKeywordBytes = 12;
constexpr std::size_t kLongestComparedWordBytes = 3 * kLongestKeywordBytes;

// One keyword as a pattern fragment: each ASCII letter a class of its two cases (lower first),
// every other character escaped.
std::string keyword_fragment(std::string_view keyword) {
  std::string out;
  for (char c : keyword) {
    if (c >= 'a' && c <= 'z') {
      out += '[';
      out += c;
      out += static_cast<char>(c - 'a' + 'A');
      out += ']';
    } else if (static_cast<unsigned char>(c) < 0x80 &&
               !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))) {
      out += '\\';
      out += c;
    } else {
      out += c;
    }
  }
  return out;
}

RegexExtractor keyword_extractor() {
  std::string pattern;
  for (std::size_t i = 0; i < kKeywords.size(); ++i) {
    if (i > 0) pattern += '|';
    pattern += keyword_fragment(kKeywords[i]);
  }
  auto extractor = RegexExtractor::create({pattern});
  if (!extractor) std::abort();  // a fixed pattern: failing to compile it is a build fault
  return std::move(*extractor);
}

bool is_letter_or_digit(char32_t c) {
  if (u_isUAlphabetic(static_cast<UChar32>(c))) return true;
  const auto type = u_charType(static_cast<UChar32>(c));
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

struct WordScan {
  bool has_letter_or_digit = false;
  bool has_decimal_digit = false;
};

WordScan scan_word(std::string_view word) {
  WordScan scan;
  for (std::size_t i = 0; i < word.size();) {
    const auto step = base::text::decode_utf8(word, i);
    i += step.length;
    if (!step.valid) continue;
    if (is_letter_or_digit(step.scalar)) scan.has_letter_or_digit = true;
    if (u_charType(static_cast<UChar32>(step.scalar)) == U_DECIMAL_DIGIT_NUMBER) {
      scan.has_decimal_digit = true;
    }
  }
  return scan;
}

bool is_keyword(std::string_view word) {
  if (word.size() > kLongestComparedWordBytes) return false;
  std::string lower;
  icu::UnicodeString::fromUTF8(
      icu::StringPiece(word.data(), static_cast<std::int32_t>(word.size())))
      .toLower(icu::Locale::getRoot())
      .toUTF8String(lower);
  for (std::string_view keyword : kKeywords) {
    if (lower == keyword) return true;
  }
  return false;
}

// Calls `visit(start, end)` for each word of `text` by the default word boundaries, in order.
template <typename Visit>
void for_each_word(std::string_view text, Visit&& visit) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> words(
      icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status) || !words) return;
  UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &status);
  if (U_FAILURE(status)) return;
  words->setText(ut, status);
  if (U_SUCCESS(status)) {
    // With UTF-8 text the boundaries are byte offsets.
    std::int32_t start = words->first();
    for (std::int32_t end = words->next(); end != icu::BreakIterator::DONE;
         start = end, end = words->next()) {
      visit(static_cast<std::size_t>(start), static_cast<std::size_t>(end));
    }
  }
  utext_close(ut);
}

}  // namespace

CaptchaExtractor::CaptchaExtractor()
    : keywords_(keyword_extractor()), codes_(RegexExtractor::captcha()) {}

std::expected<std::vector<Segment>, Error> CaptchaExtractor::extract_segments(
    std::string_view text) const {
  auto keyword_hits = keywords_.extract(text);
  if (!keyword_hits) return std::unexpected(keyword_hits.error());
  std::vector<Segment> segments;
  if (keyword_hits->empty()) return segments;

  // Consecutive duplicates are judged by the code's text and its offsets within its word, so that
  // one code written twice in a row counts once; the segments carry offsets within `text`.
  struct Last {
    std::string text;
    std::size_t start = 0;
    std::size_t end = 0;
  };
  std::optional<Last> last;
  for_each_word(text, [&](std::size_t start, std::size_t end) {
    const std::string_view word = text.substr(start, end - start);
    const WordScan scan = scan_word(word);
    if (!scan.has_letter_or_digit || !scan.has_decimal_digit || is_keyword(word)) return;
    auto codes = codes_.extract(word);
    if (!codes) return;
    for (const Range& r : *codes) {
      std::string code(word.substr(r.start, r.end - r.start));
      if (last && last->text == code && last->start == r.start && last->end == r.end) continue;
      segments.push_back(Segment{code, start + r.start, start + r.end});
      last = Last{std::move(code), r.start, r.end};
    }
  });
  return segments;
}

std::expected<std::vector<Range>, Error> CaptchaExtractor::extract(std::string_view text) const {
  auto segments = extract_segments(text);
  if (!segments) return std::unexpected(segments.error());
  std::vector<Range> ranges;
  ranges.reserve(segments->size());
  for (const auto& s : *segments) ranges.push_back(Range{s.start, s.end});
  return ranges;
}

}  // namespace vantorel::text::content_helpers::extractor
