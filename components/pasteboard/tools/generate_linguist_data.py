#!/usr/bin/env python3
"""Builds the static language table of editor-language detection as one C++ source file.

Input: Linguist's language data set as JSON (Debian's ruby-github-linguist installs it as
/usr/share/ruby-github-linguist/languages.json): an object from each language's canonical name
to its record (type, color, extensions, filenames, aliases, interpreters, codemirror_mode,
codemirror_mime_type, ace_mode, tm_scope, group, fs_name, language_id, wrap, searchable).

Output: the language rows and two constant-initialised hash maps laid out as
static_string_map.h probes them: canonical name -> row, and normalised key -> canonical name,
whose keys are the normalised forms of every name and every alias. Two languages claiming one
key, an unknown type or a missing required field stop the build.
"""

import argparse
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from generate_type_tables import InputError, cpp_string, hash_slots  # noqa: E402

TYPES = {"data": "kData", "programming": "kProgramming", "markup": "kMarkup", "prose": "kProse"}


def normalize(text):
    """The alias key: '-' and '_' become spaces, full lower-casing, white space collapsed."""
    return " ".join(text.replace("-", " ").replace("_", " ").lower().split())


def text_field(record, key, name, required=False):
    value = record.get(key)
    if value is None:
        if required:
            raise InputError(f"{name}: missing {key}")
        return None
    if not isinstance(value, str):
        raise InputError(f"{name}: {key} is not a string")
    return value


def list_field(record, key, name):
    value = record.get(key, [])
    if not isinstance(value, list) or not all(isinstance(v, str) for v in value):
        raise InputError(f"{name}: {key} is not a list of strings")
    return value


def load(path):
    try:
        with open(path, encoding="utf-8") as handle:
            data = json.load(handle)
    except (OSError, ValueError) as error:
        raise InputError(f"cannot read {path}: {error}")
    if not isinstance(data, dict) or not data:
        raise InputError(f"{path}: expected an object of languages")
    languages = []
    for name, record in data.items():
        if not isinstance(record, dict):
            raise InputError(f"{name}: record is not an object")
        kind = record.get("type")
        if kind not in TYPES:
            raise InputError(f"{name}: unknown type {kind!r}")
        language_id = record.get("language_id")
        if not isinstance(language_id, int) or not 0 <= language_id <= 0xFFFFFFFF:
            raise InputError(f"{name}: language_id is not an unsigned 32-bit number")
        languages.append({
            "name": name,
            "type": TYPES[kind],
            "color": text_field(record, "color", name),
            "extensions": list_field(record, "extensions", name),
            "filenames": list_field(record, "filenames", name),
            "aliases": list_field(record, "aliases", name),
            "interpreters": list_field(record, "interpreters", name),
            "codemirror_mode": text_field(record, "codemirror_mode", name),
            "codemirror_mime_type": text_field(record, "codemirror_mime_type", name),
            "ace_mode": text_field(record, "ace_mode", name, required=True),
            "tm_scope": text_field(record, "tm_scope", name, required=True),
            "group": text_field(record, "group", name),
            "fs_name": text_field(record, "fs_name", name),
            "language_id": language_id,
            "wrap": bool(record.get("wrap", False)),
            "searchable": bool(record.get("searchable", True)),
        })
    return languages


def alias_index(languages):
    index = {}
    for language in languages:
        for text in [language["name"]] + language["aliases"]:
            key = normalize(text)
            owner = index.setdefault(key, language["name"])
            if owner != language["name"]:
                raise InputError(f"key {key!r} names both {owner} and {language['name']}")
    return index


def emit(languages, index, out_path):
    texts = []
    lists = {}

    def text_list(items):
        key = tuple(items)
        if key not in lists:
            lists[key] = len(texts)
            texts.extend(items)
        return f"text_list({lists[key]}, {len(items)})"

    def optional(value):
        return "std::nullopt" if value is None else cpp_string(value)

    def bool_text(value):
        return "true" if value else "false"

    def map_body(name, value_type, keys, entry_lines):
        slots = hash_slots(keys)
        lines = [f"constexpr StaticStringMap<{value_type}>::Entry k{name}Entries[] = {{"]
        lines += entry_lines
        lines.append("};")
        lines.append(f"constexpr std::uint16_t k{name}Slots[] = {{")
        for start in range(0, len(slots), 24):
            lines.append("    " + ", ".join(str(s) for s in slots[start:start + 24]) + ",")
        lines.append("};")
        return "\n".join(lines)

    # The language map's entries hold the rows themselves.
    rows = []
    for lang in languages:
        rows.append(
            f"    {{{cpp_string(lang['name'])},\n"
            f"     {{{cpp_string(lang['name'])}, LanguageType::{lang['type']}, "
            f"{optional(lang['color'])}, {text_list(lang['extensions'])}, "
            f"{text_list(lang['filenames'])}, {text_list(lang['aliases'])}, "
            f"{text_list(lang['interpreters'])}, {optional(lang['codemirror_mode'])}, "
            f"{optional(lang['codemirror_mime_type'])}, {cpp_string(lang['ace_mode'])}, "
            f"{cpp_string(lang['tm_scope'])}, {optional(lang['group'])}, "
            f"{optional(lang['fs_name'])}, {lang['language_id']}u, {bool_text(lang['wrap'])}, "
            f"{bool_text(lang['searchable'])}}}}},")
    languages_map = map_body("Languages", "LanguageRecord",
                             [lang["name"] for lang in languages], rows)
    aliases_map = map_body("AliasIndex", "std::string_view", list(index),
                           [f"    {{{cpp_string(key)}, {cpp_string(name)}}},"
                            for key, name in index.items()])
    text_pool = "\n".join(f"    {cpp_string(t)}," for t in texts) or "    \"\","

    source = f"""\
// Generated at build time by components/pasteboard/tools/generate_linguist_data.py from
// Linguist's language data set. Do not edit.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "components/pasteboard/linguist_data.h"
#include "components/pasteboard/static_string_map.h"

namespace vantorel::pasteboard::linguist_data {{
namespace {{

constexpr std::string_view kTexts[] = {{
{text_pool}
}};

constexpr std::span<const std::string_view> text_list(std::size_t offset, std::size_t count) {{
  return {{kTexts + offset, count}};
}}

{languages_map}

{aliases_map}

}}  // namespace

constinit const LanguageMap LANGUAGES{{kLanguagesEntries, kLanguagesSlots}};
constinit const AliasIndex ALIAS_INDEX{{kAliasIndexEntries, kAliasIndexSlots}};

}}  // namespace vantorel::pasteboard::linguist_data
"""
    with open(out_path, "w", encoding="utf-8") as handle:
        handle.write(source)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--languages", required=True, help="Linguist's languages.json")
    parser.add_argument("--output", required=True)
    parser.add_argument("--summary", action="store_true", help="print table statistics")
    args = parser.parse_args()
    try:
        languages = load(args.languages)
        index = alias_index(languages)
        emit(languages, index, args.output)
        if args.summary:
            print(f"languages {len(languages)}\nalias keys {len(index)}")
    except InputError as error:
        print(f"generate_linguist_data: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
