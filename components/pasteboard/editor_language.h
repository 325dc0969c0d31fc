#pragma once

// The language of copied source code, as code editors announce it on the pasteboard: the
// editor state that Chromium-based editors keep in the web custom data, and the normalisation of
// an editor's language name. Pure functions; thread-safe.

#include <optional>
#include <string>
#include <string_view>

#include "components/base/bytes.h"

namespace vantorel::pasteboard::clipboard_sys {

// The editor language found in the bytes of "org.chromium.web-custom-data": the "mode" of the
// JSON under the custom type "vscode-editor-data" (an object with a string member "mode", or an
// array holding only that string), normalised with to_pascal_case. nullopt when the blob, the
// entry or the JSON cannot be read.
std::optional<std::string> parse_vscode_editor_language(base::ByteView custom_data);

// The normalised form of an editor's language name: trailing characters that are not letters or
// numbers are removed, other separators start a new word and are dropped, every word starts with
// an upper-case letter and goes on in lower case, a lower-case letter followed by a capital
// starts a new word, and digits end a word ("typescript" -> "Typescript", "objective-c" ->
// "ObjectiveC", "typeScript" -> "TypeScript", "HTML" -> "Html", "9lang" -> "9Lang"). Only ASCII
// letters change case.
std::string to_pascal_case(std::string_view text);

}  // namespace vantorel::pasteboard::clipboard_sys
