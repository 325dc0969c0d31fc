#!/usr/bin/env python3
"""Builds the compressed reading dictionary of the romaji transliteration.

Reads the source CSVs of Debian's mecab-ipadic (EUC-JP) and keeps, for every written form that
starts with a kanji (or 々, ヶ) and consists only of Japanese characters, the katakana reading of
its lowest-cost entry. Counter suffixes are also stored under "#" (read after a numeral) and
every suffix under "+" (read after another dictionary word).

Output: a C++ source defining the embedded zstd frame. Decompressed, the frame holds the 32-bit
little-endian size N of the map section, the map section (a byte-wise transducer, laid out as
described in romaji/readings.cpp) and the reading store (one byte per katakana, U+30A0 + b).
"""

import argparse
import csv
import glob
import os
import struct
import subprocess
import sys


def is_japanese(c):
    o = ord(c)
    return (o == 0x3005 or 0x3040 <= o <= 0x309F or 0x30A0 <= o <= 0x30FF
            or 0x31F0 <= o <= 0x31FF or 0x4E00 <= o <= 0x9FFF or 0xF900 <= o <= 0xFAFF)


def is_kana(c):
    o = ord(c)
    return (0x3040 <= o <= 0x30FF and o != 0x30F6) or 0x31F0 <= o <= 0x31FF


def keep_surface(surface):
    # A lookup starts at a character that is not kana, so only such written forms can match.
    return bool(surface) and all(is_japanese(c) for c in surface) and not is_kana(surface[0])


def keep_reading(reading):
    return 0 < len(reading) <= 255 and all(0x30A0 <= ord(c) <= 0x319F for c in reading)


def collect(dic_dir):
    best = {}  # key -> (cost, reading)

    def offer(key, cost, reading):
        old = best.get(key)
        if old is None or (cost, reading) < old:
            best[key] = (cost, reading)

    paths = sorted(glob.glob(os.path.join(dic_dir, "*.csv")))
    if not paths:
        sys.exit(f"no dictionary CSVs in {dic_dir}")
    for path in paths:
        with open(path, encoding="euc_jp", errors="replace", newline="") as f:
            for row in csv.reader(f):
                if len(row) < 12:
                    continue
                surface, cost, reading = row[0], row[3], row[11]
                if not keep_surface(surface) or not keep_reading(reading):
                    continue
                try:
                    cost = int(cost)
                except ValueError:
                    continue
                offer(surface, cost, reading)
                if row[4] == "名詞" and row[5] == "接尾":
                    offer("+" + surface, cost, reading)
                    if row[6] == "助数詞":
                        offer("#" + surface, cost, reading)
    return {k: v[1] for k, v in best.items()}


def build_store(entries):
    store = bytearray()
    placed = {}
    values = {}
    for key in sorted(entries):
        reading = entries[key]
        if reading not in placed:
            placed[reading] = len(store)
            store.extend(ord(c) - 0x30A0 for c in reading)
        values[key.encode("utf-8")] = (placed[reading] << 8) | len(reading)
    return bytes(store), values


def varint(n):
    out = bytearray()
    while True:
        b = n & 0x7F
        n >>= 7
        if n:
            out.append(b | 0x80)
        else:
            out.append(b)
            return bytes(out)


def node_bytes(node, offsets):
    children = sorted(k for k in node if k is not None)
    out = bytearray()
    if None in node:
        out += b"\x01" + varint(node[None])
    else:
        out += b"\x00"
    out += varint(len(children))
    for b in children:
        out += bytes([b]) + varint(0) + struct.pack("<I", offsets.get(id(node[b]), 0))
    return bytes(out)


def build_map(values):
    """Serialises a byte trie as a transducer whose whole value sits in the final output.

    Node: u8 final flag; when final, its final output as a varint (LEB128); the transition count
    as a varint; then per transition (sorted by byte) u8 byte, its output as a varint and the u32
    little-endian offset of the target node. The root is at offset 0.
    """
    root = {}
    for key, value in values.items():
        node = root
        for b in key:
            node = node.setdefault(b, {})
        node[None] = value

    # Lay nodes out breadth first so that the root comes first and offsets are known up front.
    order = [root]
    offsets = {}
    size = 0
    i = 0
    while i < len(order):
        node = order[i]
        offsets[id(node)] = size
        children = sorted(k for k in node if k is not None)
        size += len(node_bytes(node, {}))
        order.extend(node[k] for k in children)
        i += 1

    out = bytearray()
    for node in order:
        out += node_bytes(node, offsets)
    assert len(out) == size
    return bytes(out)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dictionary", required=True, help="directory of the ipadic CSVs")
    parser.add_argument("--zstd", default="zstd", help="the zstd command")
    parser.add_argument("--output", required=True)
    args = parser.parse_args()

    entries = collect(args.dictionary)
    store, values = build_store(entries)
    fst = build_map(values)
    raw = struct.pack("<I", len(fst)) + fst + store
    frame = subprocess.run(
        [args.zstd, "-q", "-19", "--no-check", "--no-content-size", "-c", "-"],
        input=raw, stdout=subprocess.PIPE, check=True).stdout

    lines = [
        "// Generated by tools/generate_romaji_readings.py from mecab-ipadic; do not edit.",
        "#include <cstddef>",
        "#include <cstdint>",
        "",
        "namespace vantorel::text::search_core::romaji::readings_data {",
        f"extern const std::size_t kFrameSize = {len(frame)};",
        "alignas(8) extern const std::uint8_t kFrame[] = {",
    ]
    for i in range(0, len(frame), 24):
        lines.append("  " + ",".join(str(b) for b in frame[i:i + 24]) + ",")
    lines += ["};", "}  // namespace vantorel::text::search_core::romaji::readings_data", ""]
    tmp = args.output + ".tmp"
    with open(tmp, "w", encoding="ascii") as f:
        f.write("\n".join(lines))
    os.replace(tmp, args.output)
    print(f"romaji readings: {len(values)} keys, map {len(fst)} bytes, store {len(store)} bytes, "
          f"frame {len(frame)} bytes")


if __name__ == "__main__":
    main()
