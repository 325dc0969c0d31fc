#pragma once

// File-type families and the colours the front end draws file types in. Every type of the static
// type table falls into one of nineteen families by the most specific rule that covers it; the
// colour scheme gives each family a colour and the formats of well-known office and design
// applications their own. Both tables are built once, on first use, and then only read, so any
// thread may ask at once.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "components/pasteboard/uniform_type_identifiers.h"

namespace vantorel::kit::colorful {

using UTType = pasteboard::uniform_type_identifiers::UTType;

// A colour by its red, green and blue bytes; its display text is "rgb(r, g, b)".
struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;

  std::string display() const;

  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The families, numbered as stored and sent to the front end.
enum class UTTypeFamily : std::uint8_t {
  kOther = 0,
  kFolder = 1,
  kPackage = 2,
  kDocument = 3,
  kSpreadsheet = 4,
  kPresentation = 5,
  kPdf = 6,
  kArchive = 7,
  kImage = 8,
  kVideo = 9,
  kAudio = 10,
  kCode = 11,
  kData = 12,
  kFont = 13,
  kExecutable = 14,
  kDatabase = 15,
  kModel = 16,
  kLink = 17,
  kSecurity = 18,
};

inline constexpr std::size_t kFamilyCount = 19;

// The family of a type; kOther when no rule covers it.
UTTypeFamily family_of(const UTType& type);

// The name the front end knows a family by: "fallback", "folder", ..., "security".
std::string_view family_name(UTTypeFamily family);

struct UTTypeColorRule {
  const UTType* type;
  Rgb color;
};

class UTTypeColorScheme {
 public:
  // One rule per known type of the family table, in its order, coloured by its family.
  static UTTypeColorScheme from_palette(const std::array<Rgb, kFamilyCount>& palette);
  // Gives the office and design formats their application colours, in the order Word, Excel,
  // PowerPoint, Photoshop, Illustrator, Pages, Numbers, Keynote. A type already ruled keeps its
  // place; the others are appended.
  void apply_familiar_overrides(const std::array<Rgb, 8>& familiar);
  // The default palette with the default application colours.
  static UTTypeColorScheme make_default();

  // The colour of a type; default_color() when no rule covers it.
  Rgb color(const UTType& type) const;
  Rgb default_color() const { return default_color_; }
  const std::vector<UTTypeColorRule>& rules() const { return rules_; }

 private:
  // Recolours the rule of the type's identifier in place, or appends one.
  void set_rule_color(const UTType& type, Rgb color);

  std::vector<UTTypeColorRule> rules_;
  Rgb default_color_;
};

// The default scheme, shared for the life of the process.
const UTTypeColorScheme& default_uti_color_scheme();

}  // namespace vantorel::kit::colorful
