#!/usr/bin/env python3
"""Builds the static type-identifier tables of the pasteboard bridge as one C++ source file.

Inputs:
  * data/type_identifiers.txt   every type row, with the facts we fix by hand;
  * data/universal_types.txt    the MIME-type records used to choose applications for a file;
  * data/direct_extensions.txt  the keys of the direct extension map;
  * the shared-mime-info database (freedesktop.org.xml), which supplies every fact a row or
    record leaves open: extensions (from "*.ext" globs), MIME types (the type and its aliases),
    English descriptions and, through sub-class-of, parent types.

The output is constant-initialised data: rows, lists and open-addressing hash tables laid out
with FNV-1a, which static_string_map.h probes the same way. Any inconsistency in the inputs
(unknown parent, unknown MIME type, duplicate identifier, cycle, ...) stops the build.

Row file syntax, one row per line ('#' starts a comment):
  [exported] / [imported]      the table the following rows belong to
  @parent ID                   parent of following rows that get none otherwise ('-' clears)
  @parent prefix ID            the same, but first the nearest row whose identifier is a prefix
                               of the row's, cut at '.' or '-'
  @parent dotted ID            the same, cut at '.' only
  @describe / @describe -      rows that follow and get no description otherwise are described
                               by their identifier's words (see identifier_description)
  @tagged / @tagged -          rows that follow and get no extension or MIME type otherwise
                               still hold a tag specification, with both lists absent: their
                               declarations carry only other tag classes (OSTypes, device
                               model codes)
  IDENTIFIER key=value ...     a row; keys:
    from=MIME    take every field left open from this shared-mime-info type; of its globs the
                 first and those the direct extension map lists
    conforms=A,B parents in order ('-': none); '~ID' names an identifier with no row on purpose
    ext=a,b      filename extensions as declared ('-': none)
    mime=a,b     MIME types ('-': none)
    desc=TEXT    description ('-': none); quote it when it holds spaces
  A field that is neither given nor supplied by from= is absent. A row without conforms= takes
  the parents of its MIME type (the rows bound to its sub-class-of types, else the generic row
  of its media class), else its block's @parent.
"""

import argparse
import re
import shlex
import sys
import xml.etree.ElementTree as ET
from dataclasses import dataclass, field

MIME_NS = "{http://www.freedesktop.org/standards/shared-mime-info}"
XML_LANG = "{http://www.w3.org/XML/1998/namespace}lang"
MAX_KEY_LENGTH = 256  # keep in step with kMaxStaticKeyLength in static_string_map.h
SIMPLE_GLOB = re.compile(r"^\*\.([^*?\[\].]+)$")

# The generic row of each media class, for a MIME type none of whose ancestors is bound.
MEDIA_CLASS_PARENT = {
    "text": "public.plain-text",
    "image": "public.image",
    "audio": "public.audio",
    "video": "public.movie",
    "font": "public.font",
    "inode": "public.item",
}


class InputError(Exception):
    pass


_ASCII_LOWER = str.maketrans("ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwxyz")


def key_case(text):
    """Map keys are lowered in ASCII only, as the lookups' lower-case retry does."""
    return text.translate(_ASCII_LOWER)


@dataclass
class MimeType:
    name: str
    comment: str | None
    globs: list  # (pattern, case_sensitive)
    aliases: list
    parents: list


def load_mime_database(path):
    try:
        root = ET.parse(path).getroot()
    except (OSError, ET.ParseError) as error:
        raise InputError(f"cannot read the MIME database {path}: {error}")
    types = {}
    for node in root.findall(MIME_NS + "mime-type"):
        name = node.get("type")
        comments = [c.text for c in node.findall(MIME_NS + "comment") if c.get(XML_LANG) is None]
        types[name.lower()] = MimeType(
            name=name,
            comment=comments[0] if comments else None,
            globs=[(g.get("pattern"), g.get("case-sensitive") == "true")
                   for g in node.findall(MIME_NS + "glob")],
            aliases=[a.get("type") for a in node.findall(MIME_NS + "alias")],
            parents=[p.get("type") for p in node.findall(MIME_NS + "sub-class-of")],
        )
    # Aliases resolve to their canonical type.
    for info in list(types.values()):
        for alias in info.aliases:
            types.setdefault(alias.lower(), info)
    return types


def mime_lookup(types, name, where):
    info = types.get(name.lower())
    if info is None:
        raise InputError(f"{where}: no MIME type {name!r} in the MIME database")
    return info


def glob_extensions(info):
    """Extensions of the plain '*.ext' globs; case-sensitive ones cannot serve our
    case-insensitive maps, compound ones ('*.tar.gz') are never a path's extension."""
    out, seen = [], set()
    for pattern, case_sensitive in info.globs:
        match = SIMPLE_GLOB.match(pattern)
        if not match or case_sensitive:
            continue
        ext = match.group(1)
        if key_case(ext) not in seen:
            seen.add(key_case(ext))
            out.append(ext)
    return out


def useful_aliases(info):
    # "zz-application/zz-winassoc-*" are placeholders of old desktops, not MIME types.
    return [a for a in info.aliases if not a.startswith("zz-")]


def split_list(value):
    if value == "-":
        return []
    items = [v.strip() for v in value.split(",")]
    if any(not v for v in items):
        raise InputError(f"empty item in list {value!r}")
    return items


@dataclass
class Row:
    identifier: str
    table: str
    where: str
    mime_from: str | None = None
    conforms: list | None = None
    conforms_given: bool = False
    extensions: list | None = None
    mime_types: list | None = None
    description: str | None = None
    parent_rule: tuple | None = None  # (prefix mode: None, "prefix" or "dotted"; identifier)
    tagged: bool = False  # a tag specification even when both lists are absent
    allowed_unknown: set = field(default_factory=set)


def parse_fields(line, where, allowed):
    try:
        tokens = shlex.split(line, comments=False, posix=True)
    except ValueError as error:
        raise InputError(f"{where}: {error}")
    head, fields = tokens[0], {}
    for token in tokens[1:]:
        key, sep, value = token.partition("=")
        if not sep or key not in allowed:
            raise InputError(f"{where}: unknown field {token!r}")
        if key in fields:
            raise InputError(f"{where}: field {key} given twice")
        fields[key] = value
    return head, fields


def strip_comment(line):
    # '#' starts a comment unless it sits inside a quoted value.
    quote = None
    for i, ch in enumerate(line):
        if quote:
            if ch == quote:
                quote = None
        elif ch in "'\"":
            quote = ch
        elif ch == "#":
            return line[:i]
    return line


def read_lines(path):
    try:
        with open(path, encoding="utf-8") as handle:
            for number, raw in enumerate(handle, 1):
                line = strip_comment(raw).strip()
                if line:
                    yield f"{path}:{number}", line
    except OSError as error:
        raise InputError(f"cannot read {path}: {error}")


def row_extensions(info, known):
    """shared-mime-info lists a format's rarer spellings as further globs ("ltx" and "sty" beside
    "tex"); a row takes the first glob and only those further ones the platform also knows."""
    globs = glob_extensions(info)
    return globs[:1] + [ext for ext in globs[1:] if key_case(ext) in known]


def identifier_description(identifier):
    """The words of an identifier after its owner's two components: "com.apple.macbookpro-16"
    reads "macbookpro 16", "public.app-category.business" reads "business"."""
    rest = identifier.split(".", 2)[-1]
    return re.sub(r"[-.]+", " ", rest).strip()


def parse_rows(path, types, known_extensions):
    rows, table, parent_rule, describe, tagged = [], None, None, False, False
    for where, line in read_lines(path):
        if line in ("[exported]", "[imported]"):
            table, parent_rule, describe, tagged = line[1:-1], None, False, False
            continue
        if line.split()[0] in ("@describe", "@tagged"):
            words = line.split()
            if len(words) > 2 or words[1:] not in ([], ["-"]):
                raise InputError(f"{where}: bad directive {line!r}")
            if words[0] == "@describe":
                describe = not words[1:]
            else:
                tagged = not words[1:]
            continue
        if line.startswith("@parent"):
            words = line.split()
            if words[1:] == ["-"]:
                parent_rule = None
            elif len(words) == 2:
                parent_rule = (None, words[1])
            elif len(words) == 3 and words[1] in ("prefix", "dotted"):
                parent_rule = (words[1], words[2])
            else:
                raise InputError(f"{where}: bad directive {line!r}")
            continue
        if table is None:
            raise InputError(f"{where}: row before any [exported] or [imported] line")
        identifier, fields = parse_fields(line, where, {"from", "conforms", "ext", "mime", "desc"})
        row = Row(identifier=identifier, table=table, where=where, parent_rule=parent_rule,
                  tagged=tagged)
        info = None
        if "from" in fields:
            row.mime_from = fields["from"]
            info = mime_lookup(types, row.mime_from, where)
        if "conforms" in fields:
            row.conforms_given = True
            row.conforms = []
            for item in split_list(fields["conforms"]):
                if item.startswith("~"):
                    item = item[1:]
                    row.allowed_unknown.add(item)
                row.conforms.append(item)
            if not row.conforms:
                row.conforms = None
        if "ext" in fields:
            row.extensions = split_list(fields["ext"]) or None
        elif info is not None:
            row.extensions = row_extensions(info, known_extensions) or None
        if "mime" in fields:
            row.mime_types = split_list(fields["mime"]) or None
        elif info is not None:
            row.mime_types = [info.name] + useful_aliases(info)
        if "desc" in fields:
            row.description = None if fields["desc"] == "-" else fields["desc"]
        elif info is not None:
            row.description = info.comment
        if row.description is None and describe and "desc" not in fields:
            row.description = identifier_description(identifier)
        rows.append(row)
    return rows


def check_unique(items, what):
    seen = set()
    for item in items:
        if item in seen:
            raise InputError(f"{what} {item!r} appears twice")
        seen.add(item)


def resolve_conformances(rows, types):
    by_id = {row.identifier: row for row in rows}
    bound = {}  # lower-case MIME type -> identifier of the first row bound to it
    for row in rows:
        names = ([row.mime_from] if row.mime_from else []) + (row.mime_types or [])
        for name in names:
            bound.setdefault(name.lower(), row.identifier)

    def parents_of_mime(info, self_id, seen):
        found = []
        for parent in info.parents:
            if parent.lower() in seen:
                continue
            seen.add(parent.lower())
            owner = bound.get(parent.lower())
            if owner and owner != self_id:
                found.append(owner)
            elif parent.lower() in types:
                found.extend(parents_of_mime(types[parent.lower()], self_id, seen))
        return found

    def nearest_prefix_row(identifier, mode):
        name = identifier
        while True:
            cut = name.rfind(".") if mode == "dotted" else max(name.rfind("."), name.rfind("-"))
            if cut <= 0:
                return None
            name = name[:cut]
            if name in by_id:
                return name

    for row in rows:
        if row.conforms_given:
            continue
        parents = []
        if row.mime_from:
            info = mime_lookup(types, row.mime_from, row.where)
            for parent in parents_of_mime(info, row.identifier, {info.name.lower()}):
                if parent not in parents:
                    parents.append(parent)
            if not parents:
                parents = [MEDIA_CLASS_PARENT.get(info.name.split("/")[0], "public.data")]
        elif row.parent_rule:
            mode, default = row.parent_rule
            prefix = nearest_prefix_row(row.identifier, mode) if mode else None
            parents = [prefix or default]
        else:
            raise InputError(f"{row.where}: {row.identifier} needs conforms= (or from=, or @parent)")
        row.conforms = parents

    for row in rows:
        for parent in row.conforms or []:
            if parent not in by_id and parent not in row.allowed_unknown:
                raise InputError(f"{row.where}: {row.identifier} conforms to unknown {parent!r}")
            if parent == row.identifier:
                raise InputError(f"{row.where}: {row.identifier} conforms to itself")

    # A cycle would make the ancestor walk endless.
    state = {}

    def visit(identifier, trail):
        if state.get(identifier) == "done":
            return
        if state.get(identifier) == "open":
            raise InputError("conformance cycle: " + " -> ".join(trail + [identifier]))
        state[identifier] = "open"
        for parent in by_id[identifier].conforms or []:
            if parent in by_id:
                visit(parent, trail + [identifier])
        state[identifier] = "done"

    for row in rows:
        visit(row.identifier, [])


def super_types(rows):
    """All ancestors of each row: depth-first over conforms_to in order, exported rows before
    imported ones, an ancestor reached along two paths listed twice."""
    exported = {r.identifier: r for r in rows if r.table == "exported"}
    imported = {r.identifier: r for r in rows if r.table == "imported"}
    memo = {}

    def walk(row):
        if row.identifier not in memo:
            out = []
            for parent in row.conforms or []:
                target = exported.get(parent) or imported.get(parent)
                if target is not None:
                    out.append(target.identifier)
                    out.extend(walk(target))
            memo[row.identifier] = out
        return memo[row.identifier]

    return {row.identifier: walk(row) for row in rows}


def extension_map(rows, table):
    out = {}
    for row in rows:
        if row.table != table:
            continue
        for ext in row.extensions or []:
            ids = out.setdefault(key_case(ext), [])
            if row.identifier not in ids:
                ids.append(row.identifier)
    return {key: sorted(ids, key=lambda i: i.encode()) for key, ids in out.items()}


@dataclass
class Record:
    name: str
    where: str
    mime_types: list
    alternates: list
    utis: list
    extensions: list
    description: str | None


def parse_records(path, types, row_ids):
    specs = []
    for where, line in read_lines(path):
        name, fields = parse_fields(line, where, {"from", "mime", "alt", "uti", "ext", "desc"})
        specs.append((where, name, fields))
    check_unique([name for _, name, _ in specs], "record")

    # A MIME type that some record names (as its own or as an alternate) is never taken as
    # another record's alternate.
    def primaries(where, fields):
        if "mime" in fields:
            return split_list(fields["mime"])
        if "from" in fields:
            return [mime_lookup(types, fields["from"], where).name]
        return []

    claimed = set()
    for where, _, fields in specs:
        for mime in primaries(where, fields) + split_list(fields.get("alt", "-")):
            if key_case(mime) in claimed:
                raise InputError(f"{where}: MIME type {mime!r} is already another record's")
            claimed.add(key_case(mime))

    records = []
    for where, name, fields in specs:
        info = mime_lookup(types, fields["from"], where) if "from" in fields else None
        mime_types = primaries(where, fields)
        if "alt" in fields:
            alternates = split_list(fields["alt"])
        elif info is not None:
            # Only the most common other name: aliases of old desktops would crowd the map.
            own = {key_case(m) for m in mime_types}
            alternates = [m for m in [info.name] + useful_aliases(info)
                          if key_case(m) not in own and key_case(m) not in claimed][:1]
        else:
            alternates = []
        if "uti" not in fields:
            raise InputError(f"{where}: record {name} needs uti= ('-' for none)")
        utis = split_list(fields["uti"])
        for uti in utis:
            if uti not in row_ids:
                raise InputError(f"{where}: record {name} names unknown type {uti!r}")
        if "ext" in fields:
            extensions = split_list(fields["ext"])
        else:
            extensions = glob_extensions(info) if info is not None else []
        if "desc" in fields:
            description = None if fields["desc"] == "-" else fields["desc"]
        else:
            description = info.comment if info is not None else None
        records.append(Record(name, where, mime_types, alternates, utis, extensions, description))
    return records


def direct_extension_keys(path):
    return {line.partition("=")[0].strip() for _, line in read_lines(path)}


def parse_direct_extensions(path, rows):
    order = {"exported": 0, "imported": 1}
    declared = {}
    for row in sorted(rows, key=lambda r: (order[r.table], r.identifier.encode())):
        for ext in row.extensions or []:
            ids = declared.setdefault(key_case(ext), [])
            if row.identifier not in ids:
                ids.append(row.identifier)
    row_ids = {row.identifier for row in rows}
    out, missing = {}, []
    for where, line in read_lines(path):
        key, sep, value = line.partition("=")
        key = key.strip()
        if key != key_case(key):
            raise InputError(f"{where}: extension key {key!r} must be lower case")
        if key in out:
            raise InputError(f"{where}: extension key {key!r} appears twice")
        if sep:
            ids = split_list(value.strip())
            for uti in ids:
                if uti not in row_ids:
                    raise InputError(f"{where}: unknown type {uti!r}")
        else:
            ids = declared.get(key, [])
        if not ids:
            missing.append(key)
        out[key] = ids
    if missing:
        raise InputError(f"{path}: no type row declares these extensions: {' '.join(missing)}")
    return out


# ---- C++ emission ---------------------------------------------------------------------------

def fnv1a64(text):
    h = 0xCBF29CE484222325
    for byte in text.encode("utf-8"):
        h ^= byte
        h = (h * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return h


def hash_slots(keys):
    for key in keys:
        if len(key.encode()) > MAX_KEY_LENGTH:
            raise InputError(f"key longer than {MAX_KEY_LENGTH} bytes: {key!r}")
    check_unique(keys, "map key")
    size = 1
    while size < 2 * max(len(keys), 1):
        size *= 2
    slots = [0] * size
    for index, key in enumerate(keys):
        position = fnv1a64(key) & (size - 1)
        while slots[position]:
            position = (position + 1) & (size - 1)
        slots[position] = index + 1
    if len(keys) >= 0xFFFF:
        raise InputError("map too large for 16-bit slots")
    return slots


def cpp_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


class Emitter:
    def __init__(self):
        self.texts = []
        self.text_lists = {}
        self.refs = []
        self.ref_lists = {}
        self.parts = []

    def text_list(self, items):
        """Offset expression of a list of texts in the shared pool (equal lists shared)."""
        key = tuple(items)
        if key not in self.text_lists:
            self.text_lists[key] = len(self.texts)
            self.texts.extend(items)
        return f"text_list({self.text_lists[key]}, {len(items)})"

    def optional_text_list(self, items):
        return "std::nullopt" if items is None else self.text_list(items)

    def ref_list(self, indices):
        key = tuple(indices)
        if key not in self.ref_lists:
            self.ref_lists[key] = len(self.refs)
            self.refs.extend(indices)
        return f"row_list({self.ref_lists[key]}, {len(indices)})"

    def map_body(self, name, value_type, entries):
        keys = [key for key, _ in entries]
        slots = hash_slots(keys)
        lines = [f"constexpr StaticStringMap<{value_type}>::Entry k{name}Entries[] = {{"]
        lines += [f"    {{{cpp_string(key)}, {value}}}," for key, value in entries]
        lines.append("};")
        lines.append(f"constexpr std::uint16_t k{name}Slots[] = {{")
        for start in range(0, len(slots), 24):
            lines.append("    " + ", ".join(str(s) for s in slots[start:start + 24]) + ",")
        lines.append("};")
        self.parts.append("\n".join(lines))


def emit(rows, supers, ext_maps, records, direct, out_path):
    em = Emitter()
    index = {row.identifier: i for i, row in enumerate(rows)}

    row_lines = []
    for row in rows:
        conforms = em.optional_text_list(row.conforms)
        if row.extensions is None and row.mime_types is None and not row.tagged:
            tags = "std::nullopt"
        else:
            tags = (f"UTTagSpecification{{{em.optional_text_list(row.extensions)}, "
                    f"{em.optional_text_list(row.mime_types)}}}")
        desc = "std::nullopt" if row.description is None else cpp_string(row.description)
        row_lines.append(f"    {{{cpp_string(row.identifier)}, {conforms}, {tags}, {desc}}},")

    def type_map(name, table):
        em.map_body(name, "const UTType*",
                    [(r.identifier, f"&kTypeRows[{index[r.identifier]}]")
                     for r in rows if r.table == table])

    type_map("ExportedTypes", "exported")
    type_map("ImportedTypes", "imported")
    for name, table in (("ExportedExtensions", "exported"), ("ImportedExtensions", "imported")):
        em.map_body(name, "RowList", [(key, em.ref_list([index[i] for i in ids]))
                                      for key, ids in ext_maps[table].items()])
    em.map_body("SuperTypes", "RowList",
                [(r.identifier, em.ref_list([index[i] for i in supers[r.identifier]]))
                 for r in rows if supers[r.identifier]])

    record_lines = []
    for record in records:
        desc = "std::nullopt" if record.description is None else cpp_string(record.description)
        record_lines.append(
            f"    {{{cpp_string(record.name)}, {em.text_list(record.mime_types)}, "
            f"{em.text_list(record.alternates)}, {em.text_list(record.utis)}, "
            f"{em.text_list(record.extensions)}, {desc}}},")
    by_mime = []
    for i, record in enumerate(records):
        for mime in record.mime_types + record.alternates:
            by_mime.append((key_case(mime), f"&kRecords[{i}]"))
    em.map_body("ByMimeType", "const UniversalType*", by_mime)
    em.map_body("ByDirectExtension", "std::span<const std::string_view>",
                [(key, em.text_list(ids)) for key, ids in direct.items()])

    maps = em.parts
    text_pool = "\n".join(f"    {cpp_string(t)}," for t in em.texts)
    ref_pool = "\n".join(f"    &kTypeRows[{i}]," for i in em.refs)
    source = f"""\
// Generated at build time by components/pasteboard/tools/generate_type_tables.py from the files
// in components/pasteboard/data/ and the shared-mime-info database. Do not edit.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "components/pasteboard/static_string_map.h"
#include "components/pasteboard/uniform_type_identifiers.h"
#include "components/pasteboard/universal_type.h"

namespace vantorel::pasteboard {{
namespace {{

using uniform_type_identifiers::UTTagSpecification;
using uniform_type_identifiers::UTType;
using universal_type::UniversalType;
using RowList = std::span<const UTType* const>;

constexpr std::string_view kTexts[] = {{
{text_pool}
}};

constexpr std::span<const std::string_view> text_list(std::size_t offset, std::size_t count) {{
  return {{kTexts + offset, count}};
}}

constexpr UTType kTypeRows[] = {{
{chr(10).join(row_lines)}
}};

constexpr const UTType* kRowRefs[] = {{
{ref_pool}
    nullptr,
}};

constexpr RowList row_list(std::size_t offset, std::size_t count) {{
  return {{kRowRefs + offset, count}};
}}

constexpr UniversalType kRecords[] = {{
{chr(10).join(record_lines)}
}};

{(chr(10) * 2).join(maps)}

}}  // namespace

namespace uniform_type_identifiers {{

constinit const TypeMap EXPORTED_TYPES{{kExportedTypesEntries, kExportedTypesSlots}};
constinit const TypeMap IMPORTED_TYPES{{kImportedTypesEntries, kImportedTypesSlots}};
constinit const RowListMap EXPORTED_FILENAME_EXTENSION_MAP{{kExportedExtensionsEntries,
                                                           kExportedExtensionsSlots}};
constinit const RowListMap IMPORTED_FILENAME_EXTENSION_MAP{{kImportedExtensionsEntries,
                                                           kImportedExtensionsSlots}};
constinit const RowListMap SUPER_TYPES_MAP{{kSuperTypesEntries, kSuperTypesSlots}};

}}  // namespace uniform_type_identifiers

namespace universal_type {{

constinit const MimeTypeMap BY_MIME_TYPE{{kByMimeTypeEntries, kByMimeTypeSlots}};
constinit const ExtensionMap BY_DIRECT_EXTENSION{{kByDirectExtensionEntries,
                                                 kByDirectExtensionSlots}};

std::span<const UniversalType> records() noexcept {{ return kRecords; }}

}}  // namespace universal_type
}}  // namespace vantorel::pasteboard
"""
    with open(out_path, "w", encoding="utf-8") as handle:
        handle.write(source)


def has_tags(row):
    return row.tagged or row.extensions is not None or row.mime_types is not None


def summary(rows, supers, ext_maps, records, direct):
    def count(predicate):
        return sum(1 for row in rows if predicate(row))

    lines = [
        f"exported rows {count(lambda r: r.table == 'exported')}",
        f"imported rows {count(lambda r: r.table == 'imported')}",
        f"rows without parents {count(lambda r: not r.conforms)}",
        f"rows with ancestors {sum(1 for v in supers.values() if v)}",
        f"rows without tags {count(lambda r: not has_tags(r))}",
        f"rows with MIME types {count(lambda r: r.mime_types)}",
        f"rows without description {count(lambda r: r.description is None)}",
        f"exported extension keys {len(ext_maps['exported'])}",
        f"imported extension keys {len(ext_maps['imported'])}",
        "exported multi-row keys " + " ".join(
            sorted(k for k, v in ext_maps["exported"].items() if len(v) > 1)),
        "imported multi-row keys " + " ".join(
            sorted(k for k, v in ext_maps["imported"].items() if len(v) > 1)),
        "keys in both maps " + " ".join(sorted(set(ext_maps["exported"]) & set(ext_maps["imported"]))),
        f"records {len(records)}",
        f"MIME keys {sum(len(r.mime_types) + len(r.alternates) for r in records)}",
        f"direct extension keys {len(direct)}",
        "direct keys with several types " + " ".join(
            sorted(k for k, v in direct.items() if len(v) > 1)),
    ]
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--mime-database", required=True)
    parser.add_argument("--rows", required=True)
    parser.add_argument("--records", required=True)
    parser.add_argument("--direct-extensions", required=True)
    parser.add_argument("--output", required=True)
    parser.add_argument("--summary", action="store_true", help="print table statistics")
    args = parser.parse_args()
    try:
        types = load_mime_database(args.mime_database)
        rows = parse_rows(args.rows, types, direct_extension_keys(args.direct_extensions))
        check_unique([row.identifier for row in rows], "type identifier")
        resolve_conformances(rows, types)
        supers = super_types(rows)
        ext_maps = {table: extension_map(rows, table) for table in ("exported", "imported")}
        for table in ext_maps.values():
            if "" in table:
                raise InputError("a row declares an empty extension")
        records = parse_records(args.records, types, {row.identifier for row in rows})
        direct = parse_direct_extensions(args.direct_extensions, rows)
        by_mime = [key_case(m) for r in records for m in r.mime_types + r.alternates]
        check_unique(by_mime, "MIME key")
        emit(rows, supers, ext_maps, records, direct, args.output)
        if args.summary:
            print(summary(rows, supers, ext_maps, records, direct))
    except InputError as error:
        print(f"generate_type_tables: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
