#pragma once

// The text notations of a colour that the conversion commands answer with. The colour model
// (parsing and the conversions between notations) lives with the content helpers; these write
// its values. Pure functions; thread-safe.

#include <cstdint>
#include <string>

namespace vantorel::foundation::utils {

// "rgb(255, 136, 0)".
std::string format_rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
// "hsl(32, 100.0%, 50.0%)": the hue (0 to 360) rounded to a whole number, halves away from zero;
// saturation and lightness (0 to 100) with one digit after the point.
std::string format_hsl(double hue, double saturation, double lightness);
// "hsb(32, 100.0%, 100.0%)", as format_hsl with brightness in place of lightness.
std::string format_hsb(double hue, double saturation, double brightness);
// "cmyk(0.0%, 47.0%, 100.0%, 0.0%)": each 0 to 100 with one digit after the point.
std::string format_cmyk(double cyan, double magenta, double yellow, double black);

}  // namespace vantorel::foundation::utils
