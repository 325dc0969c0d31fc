#pragma once

// The static language table: every language of Linguist's language data set with all of its
// fields, keyed by canonical name, and an alias index from the normalised form of every name
// and alias to the canonical name. Both are laid out at build time (see
// tools/generate_linguist_data.py) and constant-initialised; nothing is loaded at run time.
// Immutable; thread-safe.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "components/pasteboard/static_string_map.h"

namespace vantorel::pasteboard::linguist_data {

enum class LanguageType : std::uint8_t { kData, kProgramming, kMarkup, kProse };

// "data", "programming", "markup", "prose".
std::string_view language_type_name(LanguageType type);

struct LanguageRecord {
  std::string_view name;
  LanguageType type;
  std::optional<std::string_view> color;         // as written in the data set, such as "#df7900"
  std::span<const std::string_view> extensions;  // with their dot: ".hx"
  std::span<const std::string_view> filenames;
  std::span<const std::string_view> aliases;
  std::span<const std::string_view> interpreters;
  std::optional<std::string_view> codemirror_mode;
  std::optional<std::string_view> codemirror_mime_type;
  std::string_view ace_mode;
  std::string_view tm_scope;
  std::optional<std::string_view> group;
  std::optional<std::string_view> fs_name;
  std::uint32_t language_id;
  bool wrap;
  bool searchable;
};

using LanguageMap = StaticStringMap<LanguageRecord>;
using AliasIndex = StaticStringMap<std::string_view>;

// Canonical name (exact, case-sensitive) -> record.
extern const LanguageMap LANGUAGES;
// Normalised name or alias -> canonical name.
extern const AliasIndex ALIAS_INDEX;

// The key form of the alias index: "-" and "_" become spaces, every character is lower-cased
// with the full Unicode mapping, and the text is split at Unicode white space and joined with
// single spaces. "TL-Verilog" gives "tl verilog"; " Objective_C " gives "objective c".
std::string normalize(std::string_view text);

// The record of a canonical name (exact), else of the name's normalised key in the alias index;
// nullptr when neither knows it. The record lives as long as the program.
const LanguageRecord* find(std::string_view name);

}  // namespace vantorel::pasteboard::linguist_data
