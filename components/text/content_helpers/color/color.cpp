#include "components/text/content_helpers/color/color.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

#include "components/base/text/ascii.h"
#include "components/base/text/utf8.h"

namespace vantorel::text::content_helpers::color {

namespace {

constexpr std::string_view kInvalidColor = "无效的颜色格式";
constexpr std::string_view kInvalidRgb = "Invalid RGB color format";
constexpr std::string_view kInvalidHsl = "Invalid HSL color format";
constexpr std::string_view kInvalidHsb = "Invalid HSB color format";
constexpr std::string_view kInvalidCmyk = "无法解析CMYK颜色字符串";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Limits v to [lo, hi]; a NaN passes unchanged.
float limit(float v, float lo, float hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}

// A cursor over notation text; each reader consumes on success and leaves the cursor where it was
// on failure.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

  bool at_end() const { return pos_ >= text_.size(); }
  std::string_view rest() const { return text_.substr(pos_); }

  bool literal(char c) {
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  bool word_ignoring_case(std::string_view word) {
    if (!base::text::starts_with_ignoring_ascii_case(rest(), word)) return false;
    pos_ += word.size();
    return true;
  }

  // Spaces and tabs, ",", spaces and tabs.
  bool separator() {
    std::size_t p = pos_;
    while (p < text_.size() && (text_[p] == ' ' || text_[p] == '\t')) ++p;
    if (p >= text_.size() || text_[p] != ',') return false;
    ++p;
    while (p < text_.size() && (text_[p] == ' ' || text_[p] == '\t')) ++p;
    pos_ = p;
    return true;
  }

  // ")" and an optional ";".
  bool closing() {
    if (!literal(')')) return false;
    literal(';');
    return true;
  }

  // One or more ASCII digits with a value from 0 to 255.
  std::optional<std::uint8_t> byte() {
    std::size_t p = pos_;
    unsigned value = 0;
    while (p < text_.size() && is_digit(text_[p])) {
      value = std::min(value * 10 + static_cast<unsigned>(text_[p] - '0'), 1000U);
      ++p;
    }
    if (p == pos_ || value > 255) return std::nullopt;
    pos_ = p;
    return static_cast<std::uint8_t>(value);
  }

  std::optional<float> number();

  std::optional<float> percentage() {
    auto v = number();
    if (v) literal('%');
    return v;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// Decimal digits and an exponent that overflow or underflow a double: the sign of the decimal
// exponent of the leading digit tells which.
float out_of_range_value(std::string_view digits_and_exponent, bool negative) {
  std::size_t e = digits_and_exponent.find_first_of("eE");
  std::string_view mantissa = digits_and_exponent.substr(0, e);
  long long exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view ex = digits_and_exponent.substr(e + 1);
    bool neg = !ex.empty() && ex[0] == '-';
    if (!ex.empty() && (ex[0] == '-' || ex[0] == '+')) ex.remove_prefix(1);
    for (char c : ex) exponent = std::min(exponent * 10 + (c - '0'), 1'000'000'000LL);
    if (neg) exponent = -exponent;
  }
  // Position of the first non-zero digit relative to the point.
  std::size_t point = mantissa.find('.');
  std::size_t int_digits = point == std::string_view::npos ? mantissa.size() : point;
  long long lead = 0;
  bool found = false;
  for (std::size_t i = 0; i < mantissa.size(); ++i) {
    if (mantissa[i] == '.') continue;
    if (mantissa[i] != '0') {
      lead = i < int_digits ? static_cast<long long>(int_digits - i)
                            : -static_cast<long long>(i - int_digits - 1);
      found = true;
      break;
    }
  }
  float magnitude = 0.0F;
  if (found && exponent + lead > 0) magnitude = std::numeric_limits<float>::infinity();
  return negative ? -magnitude : magnitude;
}

std::optional<float> Cursor::number() {
  std::string_view t = rest();
  std::size_t p = 0;
  bool negative = false;
  if (p < t.size() && (t[p] == '+' || t[p] == '-')) {
    negative = t[p] == '-';
    ++p;
  }
  // The words: "infinity" before "inf", so the longer one is taken whole.
  for (std::string_view word : {"infinity", "inf", "nan"}) {
    if (base::text::starts_with_ignoring_ascii_case(t.substr(p), word)) {
      pos_ += p + word.size();
      if (word == "nan") return std::numeric_limits<float>::quiet_NaN();
      return negative ? -std::numeric_limits<float>::infinity()
                      : std::numeric_limits<float>::infinity();
    }
  }
  const std::size_t start = p;
  std::size_t int_digits = 0;
  while (p < t.size() && is_digit(t[p])) ++p, ++int_digits;
  std::size_t frac_digits = 0;
  if (p < t.size() && t[p] == '.') {
    std::size_t q = p + 1;
    while (q < t.size() && is_digit(t[q])) ++q, ++frac_digits;
    if (int_digits > 0 || frac_digits > 0) p = q;
  }
  if (int_digits == 0 && frac_digits == 0) return std::nullopt;
  if (p < t.size() && (t[p] == 'e' || t[p] == 'E')) {
    std::size_t q = p + 1;
    if (q < t.size() && (t[q] == '+' || t[q] == '-')) ++q;
    std::size_t digits_start = q;
    while (q < t.size() && is_digit(t[q])) ++q;
    if (q > digits_start) p = q;
  }
  std::string_view body = t.substr(start, p - start);
  const char* const first = body.data();
  const char* const last = body.data() + body.size();
  float result = 0;
  auto [end, ec] = std::from_chars(first, last, result);
  if (ec == std::errc::result_out_of_range) {
    // Past the float range, or below its smallest normal: a double tells a subnormal from zero.
    double wide = 0;
    auto [wide_end, wide_ec] = std::from_chars(first, last, wide);
    if (wide_ec == std::errc() && std::fabs(wide) < 1.0) {
      result = static_cast<float>(wide);
    } else {
      result = out_of_range_value(body, false);
    }
  } else if (ec != std::errc() || end != last) {
    return std::nullopt;
  }
  if (negative) result = -result;
  pos_ += p;
  return result;
}

std::optional<Cmyk> read_cmyk_values(Cursor& c) {
  Cmyk v;
  auto cv = c.percentage();
  if (!cv || !c.separator()) return std::nullopt;
  auto mv = c.percentage();
  if (!mv || !c.separator()) return std::nullopt;
  auto yv = c.percentage();
  if (!yv || !c.separator()) return std::nullopt;
  auto kv = c.percentage();
  if (!kv) return std::nullopt;
  v.c = *cv;
  v.m = *mv;
  v.y = *yv;
  v.k = *kv;
  return v;
}

std::optional<Rgb> read_rgb_values(Cursor& c) {
  auto r = c.byte();
  if (!r || !c.separator()) return std::nullopt;
  auto g = c.byte();
  if (!g || !c.separator()) return std::nullopt;
  auto b = c.byte();
  if (!b) return std::nullopt;
  return Rgb{*r, *g, *b};
}

// The three values of "hsl(...)" or "hsb(...)": a hue without "%" and two percentages.
std::optional<std::array<float, 3>> read_hue_notation(std::string_view text,
                                                      std::string_view name) {
  Cursor c(base::text::trim_white_space(text));
  if (!c.word_ignoring_case(name) || !c.literal('(')) return std::nullopt;
  auto h = c.number();
  if (!h || !c.separator()) return std::nullopt;
  auto s = c.percentage();
  if (!s || !c.separator()) return std::nullopt;
  auto third = c.percentage();
  if (!third || !c.closing()) return std::nullopt;
  return std::array<float, 3>{limit(*h, 0, 360), limit(*s, 0, 100), limit(*third, 0, 100)};
}

// x × 255, rounded half away from zero, limited to a byte; a NaN gives 0.
std::uint8_t channel(float x) {
  float v = std::round(x * 255.0F);
  if (std::isnan(v)) return 0;
  return static_cast<std::uint8_t>(limit(v, 0.0F, 255.0F));
}

float hue_to_channel(float p, float q, float t) {
  if (t < 0.0F) t += 1.0F;
  if (t > 1.0F) t -= 1.0F;
  if (t < 1.0F / 6.0F) return p + (q - p) * 6.0F * t;
  if (t < 1.0F / 2.0F) return q;
  if (t < 2.0F / 3.0F) return p + (2.0F / 3.0F - t) * (q - p) * 6.0F;
  return p;
}

Rgb hsl_to_rgb(const Hsl& hsl) {
  const float h = hsl.h / 360.0F;
  const float s = hsl.s / 100.0F;
  const float l = hsl.l / 100.0F;
  const float q = l < 0.5F ? l * (1.0F + s) : l + s - l * s;
  const float p = 2.0F * l - q;
  return Rgb{channel(hue_to_channel(p, q, h + 1.0F / 3.0F)), channel(hue_to_channel(p, q, h)),
             channel(hue_to_channel(p, q, h - 1.0F / 3.0F))};
}

Rgb hsb_to_rgb(const Hsb& hsb) {
  const float s = hsb.s / 100.0F;
  const float v = hsb.b / 100.0F;
  if (s == 0.0F) return Rgb{channel(v), channel(v), channel(v)};
  const float x = hsb.h / 360.0F * 6.0F;
  const float i = std::floor(x);
  const float f = x - i;
  const float p = (1.0F - s) * v;
  const float q = (1.0F - s * f) * v;
  const float t = (1.0F - s * (1.0F - f)) * v;
  // The sector as an unsigned 32-bit number: NaN and negatives give 0, too large the maximum.
  std::uint32_t sector = 0;
  if (i >= 4294967295.0F) {
    sector = 4294967295U;
  } else if (i > 0.0F) {
    sector = static_cast<std::uint32_t>(i);
  }
  float r = 0;
  float g = 0;
  float b = 0;
  switch (sector % 6) {
    case 0:
      r = v, g = t, b = p;
      break;
    case 1:
      r = q, g = v, b = p;
      break;
    case 2:
      r = p, g = v, b = t;
      break;
    case 3:
      r = p, g = q, b = v;
      break;
    case 4:
      r = t, g = p, b = v;
      break;
    default:
      r = v, g = p, b = q;
      break;
  }
  return Rgb{channel(r), channel(g), channel(b)};
}

Rgb cmyk_to_rgb(const Cmyk& cmyk) {
  const float k = cmyk.k / 100.0F;
  const auto part = [k](float value) {
    float v = value / 100.0F;
    if (v > 1.0F) v = 1.0F;
    return channel(1.0F - v * (1.0F - k) - k);
  };
  return Rgb{part(cmyk.c), part(cmyk.m), part(cmyk.y)};
}

struct Unit {
  float r, g, b, max, min;
};

Unit unit_of(const Rgb& rgb) {
  Unit u{static_cast<float>(rgb.r) / 255.0F, static_cast<float>(rgb.g) / 255.0F,
         static_cast<float>(rgb.b) / 255.0F, 0, 0};
  u.max = std::max({u.r, u.g, u.b});
  u.min = std::min({u.r, u.g, u.b});
  return u;
}

// The hue rounded half away from zero as a 32-bit integer (saturating; NaN gives 0).
long hue_text(float h) {
  float r = std::round(h);
  if (std::isnan(r)) return 0;
  if (r >= 2147483647.0F) return 2147483647L;
  if (r <= -2147483648.0F) return -2147483648L;
  return static_cast<long>(r);
}

// The float's exact decimal expansion rounded to one digit after the point, ties to even.
std::string one_decimal(float v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(v));
  return buf;
}

std::string hex_bytes(const Rgb& rgb) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X", rgb.r, rgb.g, rgb.b);
  return buf;
}

std::optional<Hex> read_hex(std::string_view text) {
  if (text.empty() || text[0] != '#') return std::nullopt;
  std::size_t n = 1;
  while (n < text.size() && hex_value(text[n]) >= 0) ++n;
  const std::size_t digits = n - 1;
  if ((digits != 3 && digits != 6) || n != text.size()) return std::nullopt;
  Hex hex;
  if (digits == 3) {
    hex.rgb.r = static_cast<std::uint8_t>(hex_value(text[1]) * 17);
    hex.rgb.g = static_cast<std::uint8_t>(hex_value(text[2]) * 17);
    hex.rgb.b = static_cast<std::uint8_t>(hex_value(text[3]) * 17);
  } else {
    const auto pair = [&](std::size_t i) {
      return static_cast<std::uint8_t>(hex_value(text[i]) * 16 + hex_value(text[i + 1]));
    };
    hex.rgb = Rgb{pair(1), pair(3), pair(5)};
  }
  return hex;
}

}  // namespace

std::expected<Rgb, std::string> Rgb::from_str(std::string_view text) {
  const std::string_view trimmed = base::text::trim_white_space(text);
  {
    Cursor c(trimmed);
    c.word_ignoring_case("rgb");
    if (c.literal('(')) {
      if (auto v = read_rgb_values(c); v && c.closing()) return *v;
    }
  }
  Cursor c(trimmed);
  if (auto v = read_rgb_values(c)) return *v;
  return std::unexpected(std::string(kInvalidRgb));
}

std::expected<Hsl, std::string> Hsl::from_str(std::string_view text) {
  if (auto v = read_hue_notation(text, "hsl")) return Hsl{(*v)[0], (*v)[1], (*v)[2]};
  return std::unexpected(std::string(kInvalidHsl));
}

std::expected<Hsb, std::string> Hsb::from_str(std::string_view text) {
  if (auto v = read_hue_notation(text, "hsb")) return Hsb{(*v)[0], (*v)[1], (*v)[2]};
  return std::unexpected(std::string(kInvalidHsb));
}

std::expected<Cmyk, std::string> Cmyk::from_str(std::string_view text) {
  std::optional<Cmyk> read;
  {
    Cursor c(text);
    if (c.word_ignoring_case("cmyk") && c.literal('(')) {
      if (auto v = read_cmyk_values(c); v && c.closing()) read = v;
    }
  }
  if (!read) {
    Cursor c(text);
    read = read_cmyk_values(c);
  }
  if (!read) return std::unexpected(std::string(kInvalidCmyk));
  return Cmyk{limit(read->c, 0, 100), limit(read->m, 0, 100), limit(read->y, 0, 100),
              limit(read->k, 0, 100)};
}

std::expected<Color, std::string> Color::from_str(std::string_view text) {
  if (auto hex = read_hex(text)) return Color(*hex);
  if (auto v = Cmyk::from_str(text)) return Color(*v);
  if (auto v = Rgb::from_str(text)) return Color(*v);
  if (auto v = Hsl::from_str(text)) return Color(*v);
  if (auto v = Hsb::from_str(text)) return Color(*v);
  return std::unexpected(std::string(kInvalidColor));
}

Rgb Color::to_rgb() const {
  struct Visitor {
    Rgb operator()(const Hex& v) const { return v.rgb; }
    Rgb operator()(const Rgb& v) const { return v; }
    Rgb operator()(const Hsl& v) const { return hsl_to_rgb(v); }
    Rgb operator()(const Hsb& v) const { return hsb_to_rgb(v); }
    Rgb operator()(const Cmyk& v) const { return cmyk_to_rgb(v); }
  };
  return std::visit(Visitor{}, value_);
}

Hsl Color::to_hsl() const {
  if (const auto* hsl = std::get_if<Hsl>(&value_)) return *hsl;
  const Unit u = unit_of(to_rgb());
  const float l = (u.max + u.min) / 2.0F;
  float h = 0;
  float s = 0;
  if (u.max != u.min) {
    const float d = u.max - u.min;
    s = l > 0.5F ? d / (2.0F - u.max - u.min) : d / (u.max + u.min);
    if (u.max == u.r) {
      h = (u.g - u.b) / d + (u.g < u.b ? 6.0F : 0.0F);
    } else if (u.max == u.g) {
      h = (u.b - u.r) / d + 2.0F;
    } else {
      h = (u.r - u.g) / d + 4.0F;
    }
    h = h / 6.0F * 360.0F;
  }
  return Hsl{limit(h, 0, 360), limit(s * 100.0F, 0, 100), limit(l * 100.0F, 0, 100)};
}

Hsb Color::to_hsb() const {
  if (const auto* hsb = std::get_if<Hsb>(&value_)) return *hsb;
  const Unit u = unit_of(to_rgb());
  const float d = u.max - u.min;
  float h = 0;
  if (d != 0.0F) {
    if (u.max == u.r) {
      h = std::fmod((u.g - u.b) / d, 6.0F) * 60.0F;
    } else if (u.max == u.g) {
      h = ((u.b - u.r) / d + 2.0F) * 60.0F;
    } else {
      h = ((u.r - u.g) / d + 4.0F) * 60.0F;
    }
    if (h < 0.0F) h += 360.0F;
  }
  const float s = u.max == 0.0F ? 0.0F : d / u.max * 100.0F;
  float brightness = u.max * 100.0F;
  if (brightness > 100.0F) brightness = 100.0F;
  return Hsb{limit(h, 0, 360), limit(s, 0, 100), brightness};
}

Cmyk Color::to_cmyk() const {
  if (const auto* cmyk = std::get_if<Cmyk>(&value_)) return *cmyk;
  const Unit u = unit_of(to_rgb());
  const float k = 1.0F - u.max;
  if (k == 1.0F) return Cmyk{0, 0, 0, 100};
  const auto whole = [](float v) { return limit(std::round(v), 0, 100); };
  return Cmyk{whole((1.0F - u.r - k) / (1.0F - k) * 100.0F),
              whole((1.0F - u.g - k) / (1.0F - k) * 100.0F),
              whole((1.0F - u.b - k) / (1.0F - k) * 100.0F), whole(k * 100.0F)};
}

std::string Color::to_hex_string() const { return hex_bytes(to_rgb()); }

std::string Color::to_string() const {
  struct Visitor {
    std::string operator()(const Hex& v) const { return hex_bytes(v.rgb); }
    std::string operator()(const Rgb& v) const {
      return "rgb(" + std::to_string(v.r) + ", " + std::to_string(v.g) + ", " +
             std::to_string(v.b) + ")";
    }
    std::string operator()(const Hsl& v) const {
      return "hsl(" + std::to_string(hue_text(v.h)) + ", " + one_decimal(v.s) + "%, " +
             one_decimal(v.l) + "%)";
    }
    std::string operator()(const Hsb& v) const {
      return "hsb(" + std::to_string(hue_text(v.h)) + ", " + one_decimal(v.s) + "%, " +
             one_decimal(v.b) + "%)";
    }
    std::string operator()(const Cmyk& v) const {
      return "cmyk(" + one_decimal(v.c) + "%, " + one_decimal(v.m) + "%, " + one_decimal(v.y) +
             "%, " + one_decimal(v.k) + "%)";
    }
  };
  return std::visit(Visitor{}, value_);
}

}  // namespace vantorel::text::content_helpers::color
