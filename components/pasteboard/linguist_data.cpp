#include "components/pasteboard/linguist_data.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <vector>

#include "components/base/text/utf8.h"

namespace vantorel::pasteboard::linguist_data {

namespace {

// Full Unicode lower-casing (root locale) of valid UTF-8; ill-formed input is lowered in ASCII
// only, which cannot happen for the keys of a UTF-8 text.
std::string full_lowercase(const std::string& text) {
  std::vector<UChar> utf16(text.size() + 1);
  std::int32_t utf16_length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8(utf16.data(), static_cast<std::int32_t>(utf16.size()), &utf16_length, text.data(),
                static_cast<std::int32_t>(text.size()), &status);
  if (U_FAILURE(status)) {
    std::string out = text;
    for (auto& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
  }
  // Lower-casing grows a text at most threefold.
  std::vector<UChar> lowered(static_cast<std::size_t>(utf16_length) * 3 + 1);
  const std::int32_t lowered_length =
      u_strToLower(lowered.data(), static_cast<std::int32_t>(lowered.size()), utf16.data(),
                   utf16_length, "", &status);
  std::string out(static_cast<std::size_t>(lowered_length) * 3 + 1, '\0');
  std::int32_t out_length = 0;
  u_strToUTF8(out.data(), static_cast<std::int32_t>(out.size()), &out_length, lowered.data(),
              lowered_length, &status);
  out.resize(static_cast<std::size_t>(out_length));
  return out;
}

}  // namespace

std::string_view language_type_name(LanguageType type) {
  switch (type) {
    case LanguageType::kData:
      return "data";
    case LanguageType::kProgramming:
      return "programming";
    case LanguageType::kMarkup:
      return "markup";
    case LanguageType::kProse:
      return "prose";
  }
  return {};
}

std::string normalize(std::string_view text) {
  std::string spaced(text);
  for (auto& c : spaced) {
    if (c == '-' || c == '_') c = ' ';
  }
  const std::string lowered = full_lowercase(spaced);

  std::string out;
  out.reserve(lowered.size());
  bool pending_space = false;
  for (std::size_t pos = 0; pos < lowered.size();) {
    const auto step = base::text::decode_utf8(lowered, pos);
    if (step.valid && base::text::is_white_space(step.scalar)) {
      pending_space = !out.empty();
    } else {
      if (pending_space) out += ' ';
      pending_space = false;
      out.append(lowered, pos, step.length);
    }
    pos += step.length;
  }
  return out;
}

const LanguageRecord* find(std::string_view name) {
  if (const LanguageRecord* record = LANGUAGES.find(name)) return record;
  const std::string key = normalize(name);
  const std::string_view* canonical = ALIAS_INDEX.find(key);
  if (canonical == nullptr) return nullptr;
  return LANGUAGES.find(*canonical);
}

}  // namespace vantorel::pasteboard::linguist_data
