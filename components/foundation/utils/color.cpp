#include "components/foundation/utils/color.h"

#include <cmath>

#include <fmt/format.h>

namespace vantorel::foundation::utils {

namespace {

// std::round rounds halves away from zero; adding 0.0 turns a negative zero into a plain one.
long whole(double v) { return static_cast<long>(std::round(v) + 0.0); }

double one_digit(double v) { return v + 0.0; }

}  // namespace

std::string format_rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return fmt::format("rgb({}, {}, {})", red, green, blue);
}

std::string format_hsl(double hue, double saturation, double lightness) {
  return fmt::format("hsl({}, {:.1f}%, {:.1f}%)", whole(hue), one_digit(saturation),
                     one_digit(lightness));
}

std::string format_hsb(double hue, double saturation, double brightness) {
  return fmt::format("hsb({}, {:.1f}%, {:.1f}%)", whole(hue), one_digit(saturation),
                     one_digit(brightness));
}

std::string format_cmyk(double cyan, double magenta, double yellow, double black) {
  return fmt::format("cmyk({:.1f}%, {:.1f}%, {:.1f}%, {:.1f}%)", one_digit(cyan),
                     one_digit(magenta), one_digit(yellow), one_digit(black));
}

}  // namespace vantorel::foundation::utils
