#pragma once

// A colour read from text in one of five notations (hexadecimal, RGB, HSL, HSB, CMYK). It keeps the
// notation it was read in and converts to the others on request. Plain values; thread-compatible.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>

namespace vantorel::text::content_helpers::color {

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;

  // "rgb(r, g, b)" with optional ";" after ")", or the three bytes alone; error text
  // "Invalid RGB color format".
  static std::expected<Rgb, std::string> from_str(std::string_view text);
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct Hsl {
  float h = 0;  // degrees, 0..360
  float s = 0;  // percent, 0..100
  float l = 0;

  static std::expected<Hsl, std::string> from_str(std::string_view text);
  friend bool operator==(const Hsl&, const Hsl&) = default;
};

struct Hsb {
  float h = 0;
  float s = 0;
  float b = 0;

  static std::expected<Hsb, std::string> from_str(std::string_view text);
  friend bool operator==(const Hsb&, const Hsb&) = default;
};

struct Cmyk {
  float c = 0;
  float m = 0;
  float y = 0;
  float k = 0;

  static std::expected<Cmyk, std::string> from_str(std::string_view text);
  friend bool operator==(const Cmyk&, const Cmyk&) = default;
};

// The three bytes of a colour written as "#rgb" or "#rrggbb".
struct Hex {
  Rgb rgb;
  friend bool operator==(const Hex&, const Hex&) = default;
};

class Color {
 public:
  using Value = std::variant<Hex, Rgb, Hsl, Hsb, Cmyk>;

  Color(Value value) : value_(value) {}  // NOLINT(google-explicit-constructor)

  // Hexadecimal first when the text starts with '#', then CMYK, RGB, HSL and HSB; the error text
  // is "无效的颜色格式" whatever the notations said.
  static std::expected<Color, std::string> from_str(std::string_view text);

  const Value& value() const { return value_; }
  Rgb to_rgb() const;
  Hsl to_hsl() const;
  Hsb to_hsb() const;
  Cmyk to_cmyk() const;
  std::string to_hex_string() const;  // "#RRGGBB", upper case
  std::string to_string() const;      // the display form, in the notation it was read in

  friend bool operator==(const Color&, const Color&) = default;

 private:
  Value value_;
};

}  // namespace vantorel::text::content_helpers::color
