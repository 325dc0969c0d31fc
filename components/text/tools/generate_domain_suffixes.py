#!/usr/bin/env python3
"""Writes the table of top-level domain suffixes as a C++ source.

The suffixes are the single-label rules of the public suffix list (wildcard and exception rules
left out), lower-cased in ASCII, plus the ASCII ("xn--") form of every non-ASCII one. Only the
last label of a domain is ever looked up, so rules of several labels could never match and are
not kept. The table is sorted by bytes so that a lookup can bisect it.
"""

import argparse


def ascii_lower(text):
    return "".join(c.lower() if "A" <= c <= "Z" else c for c in text)


def suffixes(path):
    found = set()
    with open(path, encoding="utf-8") as f:
        for line in f:
            rule = line.split("//", 1)[0].strip()
            if not rule or rule[0] in "*!" or "." in rule:
                continue
            rule = ascii_lower(rule)
            found.add(rule)
            if not rule.isascii():
                found.add("xn--" + rule.encode("punycode").decode("ascii"))
    return sorted(found, key=lambda s: s.encode("utf-8"))


def cpp_literal(text):
    out = []
    for byte in text.encode("utf-8"):
        ch = chr(byte)
        if byte < 0x80 and (ch.isalnum() or ch in "-_"):
            out.append(ch)
        else:
            out.append("\\x%02x\"\"" % byte)
    return '"' + "".join(out) + '"'


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--list", required=True)
    parser.add_argument("--output", required=True)
    args = parser.parse_args()
    table = suffixes(args.list)
    longest = max(len(s.encode("utf-8")) for s in table)
    with open(args.output, "w", encoding="utf-8") as out:
        out.write("// Generated at build time from the public suffix list; do not edit.\n")
        out.write('#include "components/text/content_helpers/extractor/domain_suffix_table.h"\n\n')
        out.write("namespace vantorel::text::content_helpers::extractor::tld {\n\n")
        out.write("const std::size_t kSuffixCount = %d;\n" % len(table))
        out.write("const std::size_t kLongestSuffixBytes = %d;\n" % longest)
        out.write("const std::string_view kSuffixes[] = {\n")
        for s in table:
            out.write("    %s,\n" % cpp_literal(s))
        out.write("};\n\n}  // namespace vantorel::text::content_helpers::extractor::tld\n")


if __name__ == "__main__":
    main()
