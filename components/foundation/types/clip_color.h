#pragma once

// The colour value of a clip: the colour's own text, the title colour that reads best on it and
// its hex form. Previews embed it whole. A plain value.
//
// JSON: {"color": "...", "title_hex": "...", "content_hex": "..."} written in that order. Read
// from that object (the three keys required, other keys ignored, a key given twice refused) or
// from an array of exactly the three texts in that order.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "components/base/json/deserialize.h"

namespace vantorel::foundation::types {

// Why a stored value could not be read: "missing field `color`", "duplicate field `color`",
// "invalid length 2, expected 3 elements", ...
struct ValueError {
  std::string detail;
  std::string to_string() const { return detail; }
};

struct ClipColor {
  std::string color;        // the colour's text as the colour model writes it
  std::string title_hex;    // "#000000" or "#FFFFFF"
  std::string content_hex;  // "#RRGGBB", upper-case

  // The value for a colour whose text is `color` and whose channels are red, green and blue.
  static ClipColor from_rgb(std::string color, std::uint8_t red, std::uint8_t green,
                            std::uint8_t blue);

  nlohmann::ordered_json to_json() const;
  // Reads an already parsed value. A key given twice cannot be seen here any more (the parser
  // kept one); parse() sees it.
  static std::expected<ClipColor, ValueError> from_json(const nlohmann::json& value);
  // Parses JSON text and reads it, refusing a repeated key.
  static std::expected<ClipColor, ValueError> parse(std::string_view json_text);

  friend bool operator==(const ClipColor&, const ClipColor&) = default;
};

// The form of a ClipColor for the base::json readers and writer (records that embed it).
inline const auto& clip_color_form() {
  namespace bj = base::json;
  static const auto v =
      bj::record<ClipColor>("ClipColor", bj::field("color", &ClipColor::color, bj::read_string),
                            bj::field("title_hex", &ClipColor::title_hex, bj::read_string),
                            bj::field("content_hex", &ClipColor::content_hex, bj::read_string));
  return v;
}

// The relative luminance of an sRGB colour (0 for black to 1 for white).
double relative_luminance(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// "#000000" when black contrasts more with the colour than white, else "#FFFFFF" (a tie
// included).
std::string contrasting_title_hex(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

}  // namespace vantorel::foundation::types
