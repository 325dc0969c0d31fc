#include "components/foundation/types/clip_color.h"

#include <array>
#include <cmath>
#include <set>

#include <fmt/format.h>

#include "components/base/error/try.h"

namespace vantorel::foundation::types {

namespace {

constexpr std::array<const char*, 3> kFields{"color", "title_hex", "content_hex"};

double linear(std::uint8_t channel) {
  const double c = channel / 255.0;
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

std::string describe(const nlohmann::json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return "boolean";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
      return "integer";
    case nlohmann::json::value_t::number_float:
      return "floating point";
    case nlohmann::json::value_t::object:
      return "map";
    case nlohmann::json::value_t::array:
      return "sequence";
    default:
      return "value";
  }
}

std::expected<std::string, ValueError> text_of(const nlohmann::json& v) {
  if (!v.is_string()) {
    return std::unexpected(
        ValueError{fmt::format("invalid type: {}, expected a string", describe(v))});
  }
  return v.get<std::string>();
}

}  // namespace

double relative_luminance(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return 0.2126 * linear(red) + 0.7152 * linear(green) + 0.0722 * linear(blue);
}

std::string contrasting_title_hex(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  const double f = relative_luminance(red, green, blue) + 0.05;
  // Contrast with black is f / 0.05, with white 1.05 / f.
  return f / 0.05 > 1.05 / f ? "#000000" : "#FFFFFF";
}

ClipColor ClipColor::from_rgb(std::string color, std::uint8_t red, std::uint8_t green,
                              std::uint8_t blue) {
  return ClipColor{std::move(color), contrasting_title_hex(red, green, blue),
                   fmt::format("#{:02X}{:02X}{:02X}", red, green, blue)};
}

nlohmann::ordered_json ClipColor::to_json() const {
  nlohmann::ordered_json out;
  out["color"] = color;
  out["title_hex"] = title_hex;
  out["content_hex"] = content_hex;
  return out;
}

std::expected<ClipColor, ValueError> ClipColor::from_json(const nlohmann::json& value) {
  std::array<std::string, 3> texts;
  if (value.is_array()) {
    if (value.size() != 3) {
      return std::unexpected(
          ValueError{fmt::format("invalid length {}, expected 3 elements", value.size())});
    }
    for (std::size_t i = 0; i < 3; ++i) {
      auto t = VANTOREL_TRY(text_of(value[i]));
      texts[i] = std::move(t);
    }
  } else if (value.is_object()) {
    for (std::size_t i = 0; i < 3; ++i) {
      auto it = value.find(kFields[i]);
      if (it == value.end()) {
        return std::unexpected(ValueError{fmt::format("missing field `{}`", kFields[i])});
      }
      auto t = VANTOREL_TRY(text_of(*it));
      texts[i] = std::move(t);
    }
  } else {
    return std::unexpected(
        ValueError{fmt::format("invalid type: {}, expected struct ClipColor", describe(value))});
  }
  return ClipColor{std::move(texts[0]), std::move(texts[1]), std::move(texts[2])};
}

std::expected<ClipColor, ValueError> ClipColor::parse(std::string_view json_text) {
  // Keys of the top-level object, watched while parsing: the parsed value keeps only one of
  // two equal keys.
  std::set<std::string> seen;
  std::string duplicate;
  auto watch = [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
    if (event == nlohmann::json::parse_event_t::key && depth == 1 && duplicate.empty()) {
      const auto key = parsed.get<std::string>();
      const bool known = key == kFields[0] || key == kFields[1] || key == kFields[2];
      if (known && !seen.insert(key).second) duplicate = key;
    }
    return true;
  };
  nlohmann::json value;
  try {
    value = nlohmann::json::parse(json_text, watch);
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected(ValueError{e.what()});
  }
  if (!duplicate.empty()) {
    return std::unexpected(ValueError{fmt::format("duplicate field `{}`", duplicate)});
  }
  return from_json(value);
}

}  // namespace vantorel::foundation::types
