#include "components/pasteboard/linguist_data.h"

#include "components/base/text/case.h"
#include "components/base/text/utf8.h"

namespace vantorel::pasteboard::linguist_data {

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
  const std::string lowered = base::text::to_lower_full(spaced);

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
