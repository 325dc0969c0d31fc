#include "components/pasteboard/editor_language.h"

#include <unicode/uchar.h>

#include <vector>

#include "components/base/json/deserialize.h"
#include "components/base/json/text_reader.h"
#include "components/base/text/utf8.h"
#include "components/pasteboard/chromium_pickle.h"

namespace vantorel::pasteboard::clipboard_sys {

namespace {

namespace bj = base::json;

constexpr std::string_view kEditorDataType = "vscode-editor-data";

struct VscodeEditorData {
  std::string mode;
};

const auto& editor_data_visitor() {
  static const auto v = bj::record<VscodeEditorData>(
      "VscodeEditorData", bj::field("mode", &VscodeEditorData::mode, bj::read_string));
  return v;
}

bool is_numeric(char32_t c) {
  const auto type = u_charType(static_cast<UChar32>(c));
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool is_alphanumeric(char32_t c) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) || is_numeric(c);
}

bool is_lowercase(char32_t c) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE);
}
bool is_uppercase(char32_t c) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE);
}

struct Character {
  char32_t scalar;
  std::string_view bytes;
};

}  // namespace

std::optional<std::string> parse_vscode_editor_language(base::ByteView custom_data) {
  auto data = chromium_pickle::parse_web_custom_data(custom_data);
  if (!data) return std::nullopt;
  auto it = data->find(std::string(kEditorDataType));
  if (it == data->end()) return std::nullopt;
  bj::TextReader reader(it->second);
  auto editor = reader.read_struct(editor_data_visitor());
  if (!editor || !reader.end()) return std::nullopt;
  return to_pascal_case(editor->mode);
}

std::string to_pascal_case(std::string_view text) {
  std::vector<Character> chars;
  for (std::size_t pos = 0; pos < text.size();) {
    const auto step = base::text::decode_utf8(text, pos);
    chars.push_back({step.scalar, text.substr(pos, step.length)});
    pos += step.length;
  }
  while (!chars.empty() && !is_alphanumeric(chars.back().scalar)) chars.pop_back();

  std::string out;
  out.reserve(text.size());
  bool new_word = true;
  bool started = false;
  char32_t previous = U' ';
  for (const Character& c : chars) {
    if (!is_alphanumeric(c.scalar)) {
      if (started) new_word = true;
    } else if (is_numeric(c.scalar)) {
      out.append(c.bytes);
      started = true;
      new_word = true;
    } else if (new_word || (is_lowercase(previous) && is_uppercase(c.scalar))) {
      if (c.scalar >= U'a' && c.scalar <= U'z') {
        out += static_cast<char>(c.scalar - U'a' + U'A');
      } else {
        out.append(c.bytes);
      }
      new_word = false;
      started = true;
    } else {
      if (c.scalar >= U'A' && c.scalar <= U'Z') {
        out += static_cast<char>(c.scalar - U'A' + U'a');
      } else {
        out.append(c.bytes);
      }
      started = true;
      previous = c.scalar;
    }
  }
  return out;
}

}  // namespace vantorel::pasteboard::clipboard_sys
