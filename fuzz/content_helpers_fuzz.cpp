// The content helpers on clip text (components/text/content_helpers): colour notations, one URL
// read from the start of the text, every URL found in it and the verification codes in it. A
// colour read as hex or RGB writes back to text that reads the same; found URLs lie in text order
// on character boundaries and, on short valid UTF-8 texts, are exactly what the slow, obvious
// extraction finds; code segments are the slices of the text their offsets name.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "components/base/text/utf8.h"
#include "components/text/content_helpers/color/color.h"
#include "components/text/content_helpers/extractor/captcha.h"
#include "components/text/content_helpers/extractor/url_extract_reference.h"
#include "components/text/content_helpers/extractor/url_nom.h"
#include "fuzz/fuzz_check.h"

namespace color = vantorel::text::content_helpers::color;
namespace extractor = vantorel::text::content_helpers::extractor;
namespace url_nom = vantorel::text::content_helpers::extractor::url_nom;

namespace {

// Short enough for the slow extraction to stay cheap.
constexpr std::size_t kLongestComparedText = 96;

// Character boundaries as the system's UTF-8 decoder walks the text: an ill-formed byte is a
// character of its own.
std::vector<bool> boundaries_of(std::string_view text) {
  std::vector<bool> at(text.size() + 1, false);
  for (std::size_t i = 0; i < text.size(); i += vantorel::base::text::decode_utf8(text, i).length) {
    at[i] = true;
  }
  at[text.size()] = true;
  return at;
}

void check_color(std::string_view text) {
  auto parsed = color::Color::from_str(text);
  if (!parsed) return;
  const std::string display = parsed->to_string();
  (void)parsed->to_rgb();
  (void)parsed->to_hsl();
  (void)parsed->to_hsb();
  (void)parsed->to_cmyk();
  (void)parsed->to_hex_string();
  if (std::holds_alternative<color::Hex>(parsed->value()) ||
      std::holds_alternative<color::Rgb>(parsed->value())) {
    auto again = color::Color::from_str(display);
    FUZZ_CHECK(again && *again == *parsed, "a hex or RGB colour's display reads the same");
  }
}

void check_url(std::string_view text) {
  auto url = url_nom::Url::parse(text);
  if (!url) return;
  (void)url->to_string();
  (void)url->is_email();
  (void)url->query.params();
}

void check_extraction(std::string_view text) {
  const auto matches = url_nom::extract_urls(text);
  const auto on_boundary = boundaries_of(text);
  std::size_t previous_end = 0;
  for (const auto& m : matches) {
    FUZZ_CHECK(previous_end <= m.start && m.start < m.end && m.end <= text.size(),
               "matches are non-empty, in text order and never overlap");
    FUZZ_CHECK(on_boundary[m.start] && on_boundary[m.end],
               "a match starts and ends on character boundaries");
    (void)m.to_segment();
    previous_end = m.end;
  }
  if (text.size() <= kLongestComparedText && vantorel::base::text::is_valid_utf8(text)) {
    const auto slow = url_nom::reference::extract_urls(text);
    FUZZ_CHECK(slow.size() == matches.size(), "the fast and the slow extraction agree");
    for (std::size_t i = 0; i < slow.size(); ++i) {
      FUZZ_CHECK(slow[i].start == matches[i].start && slow[i].end == matches[i].end &&
                     slow[i].url == matches[i].url,
                 "the fast and the slow extraction agree");
    }
  }
}

void check_codes(std::string_view text) {
  static const extractor::CaptchaExtractor codes;
  auto segments = codes.extract_segments(text);
  FUZZ_CHECK(segments.has_value(), "the code search does not fail");
  for (const auto& s : *segments) {
    FUZZ_CHECK(
        s.start < s.end && s.end <= text.size() && s.text == text.substr(s.start, s.end - s.start),
        "a code segment is the slice its offsets name");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check_color(text);
  check_url(text);
  (void)url_nom::validate_domain(text);
  (void)url_nom::Query{std::string(text)}.params();
  check_extraction(text);
  check_codes(text);
  return 0;
}
