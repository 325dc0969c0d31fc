#!/usr/bin/env python3
"""Flags lambdas with value captures written inside a co_await expression.

g++ 12 destroys such a closure twice (once when the expression ends and once more with the
coroutine frame), which corrupts the heap through whatever the closure captured. Naming the lambda
first, then passing the named object, avoids it. Captures by reference and `this` are trivially
destructible and safe.

Usage: coroutine_temporaries.py ROOT  (scans components/, app/ and tests/ below ROOT)
"""
import pathlib
import re
import sys

LAMBDA = re.compile(r"\[([^\[\]]*)\]\s*(?:\(|\{|mutable\b|->)")


def strip_comments_and_strings(text):
    # Keeps offsets stable so line numbers stay right.
    def blank(m):
        return re.sub(r"[^\n]", " ", m.group(0))
    text = re.sub(r"//[^\n]*", blank, text)
    text = re.sub(r"/\*.*?\*/", blank, text, flags=re.S)
    text = re.sub(r'R"(\w*)\(.*?\)\1"', blank, text, flags=re.S)
    text = re.sub(r'"(?:\\.|[^"\\\n])*"', blank, text)
    text = re.sub(r"'(?:\\.|[^'\\\n])*'", blank, text)
    return text


def expression_after(text, start):
    """The text of the full expression that begins at `start`, up to its `;` at depth 0."""
    depth = 0
    for i in range(start, len(text)):
        c = text[i]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
            if depth < 0:
                return text[start:i]
        elif c == ";" and depth == 0:
            return text[start:i]
    return text[start:]


def top_level_lambdas(expr):
    """Capture lists of the lambdas written directly in the expression; the bodies of those
    lambdas run later, outside the expression, so lambdas nested in them are not looked at."""
    pos = 0
    while True:
        m = LAMBDA.search(expr, pos)
        if not m:
            return
        yield m.group(1)
        body = expr.find("{", m.end() - 1)
        if body < 0:
            return
        depth = 0
        for i in range(body, len(expr)):
            if expr[i] == "{":
                depth += 1
            elif expr[i] == "}":
                depth -= 1
                if depth == 0:
                    pos = i + 1
                    break
        else:
            return


def value_captures(captures):
    for item in (c.strip() for c in captures.split(",")):
        if not item or item in ("&", "this"):
            continue
        if item.startswith("&") and "=" not in item:
            continue
        return True
    return False


def main(root):
    findings = []
    for top in ("components", "app", "tests"):
        for path in sorted(pathlib.Path(root, top).rglob("*")):
            if path.suffix not in (".h", ".cpp") or not path.is_file():
                continue
            text = strip_comments_and_strings(path.read_text(errors="replace"))
            for m in re.finditer(r"\bco_await\b", text):
                expr = expression_after(text, m.end())
                for captures in top_level_lambdas(expr):
                    if value_captures(captures):
                        line = text.count("\n", 0, m.start()) + 1
                        findings.append(f"{path.relative_to(root)}:{line}: lambda [{captures}] "
                                        "with value captures inside a co_await expression; name it first")
    for f in findings:
        print(f)
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "."))
