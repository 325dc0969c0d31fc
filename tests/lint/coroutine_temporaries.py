#!/usr/bin/env python3
"""Flags lambdas with value captures written inside a co_await expression.

g++ 12 destroys such a closure twice (once when the expression ends and once more with the
coroutine frame), which corrupts the heap through whatever the closure captured. Naming the lambda
first, then passing the named object, avoids it. Captures by reference and `this` are trivially
destructible and safe. Other temporaries of the expression (strings, shared pointers, awaitables)
are destroyed once and are not looked at.

Usage: coroutine_temporaries.py ROOT  (scans components/, app/ and tests/ below ROOT)
"""
import pathlib
import re
import sys

OPEN = "([{"
CLOSE = ")]}"
# What may follow a lambda's capture list (after an optional template parameter list).
LAMBDA_TAIL = re.compile(r"\s*(?:\(|\{|mutable\b|constexpr\b|consteval\b|noexcept\b|->|requires\b)")
# The start of a template parameter list: `<class`, `<typename`, `<auto`, `<std::integral I`.
TEMPLATE_HEAD = re.compile(r"<\s*(?:class\b|typename\b|auto\b|[A-Za-z_][\w:]*(?:<[^<>]*>)?\s*(?:\.\.\.)?\s*[A-Za-z_]\w*\s*[,>=])")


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


def matching(text, start):
    """Index of the bracket that closes the one at `start`, or -1."""
    depth = 0
    for i in range(start, len(text)):
        if text[i] in OPEN:
            depth += 1
        elif text[i] in CLOSE:
            depth -= 1
            if depth == 0:
                return i
    return -1


def matching_angle(text, start):
    """Index of the `>` that closes the template parameter list opened at `start`, or -1."""
    depth = 0
    i = start
    while i < len(text):
        c = text[i]
        if c == "<":
            depth += 1
        elif c == ">":
            depth -= 1
            if depth == 0:
                return i
        elif c in OPEN:
            i = matching(text, i)
            if i < 0:
                return -1
        elif c in ";{":
            return -1
        i += 1
    return -1


def expression_after(text, start):
    """The text of the full expression that begins at `start`, up to its `;` at depth 0."""
    depth = 0
    for i in range(start, len(text)):
        c = text[i]
        if c in OPEN:
            depth += 1
        elif c in CLOSE:
            depth -= 1
            if depth < 0:
                return text[start:i]
        elif c == ";" and depth == 0:
            return text[start:i]
    return text[start:]


def lambda_at(expr, open_bracket):
    """(captures, index of the lambda's body brace) when a lambda starts at `open_bracket`."""
    before = expr[:open_bracket].rstrip()
    # After a name, `)` or `]` a bracket is a subscript, not a lambda.
    if before and (before[-1].isalnum() or before[-1] in "_)]"):
        return None
    close = matching(expr, open_bracket)
    if close < 0:
        return None
    rest = close + 1
    while rest < len(expr) and expr[rest].isspace():
        rest += 1
    head = TEMPLATE_HEAD.match(expr, rest)
    if head:
        angle = matching_angle(expr, head.start())
        if angle < 0:
            return None
        rest = angle + 1
    if not LAMBDA_TAIL.match(expr, rest):
        return None
    return expr[open_bracket + 1:close], expr.find("{", rest)


def top_level_lambdas(expr):
    """Capture lists of the lambdas written directly in the expression; the bodies of those
    lambdas run later, outside the expression, so lambdas nested in them are not looked at."""
    pos = 0
    while True:
        start = expr.find("[", pos)
        if start < 0:
            return
        found = lambda_at(expr, start)
        if not found:
            pos = start + 1
            continue
        captures, body = found
        yield captures
        if body < 0:
            return
        end = matching(expr, body)
        if end < 0:
            return
        pos = end + 1


def split_captures(captures):
    """The captures of a capture list, split at the commas outside brackets."""
    items, depth, start = [], 0, 0
    for i, c in enumerate(captures):
        if c in OPEN:
            depth += 1
        elif c in CLOSE:
            depth -= 1
        elif c == "," and depth == 0:
            items.append(captures[start:i])
            start = i + 1
    items.append(captures[start:])
    return [item.strip() for item in items if item.strip()]


def value_captures(captures):
    """True when a capture copies or moves something into the closure: `=`, `name`, `*this`,
    `name = expr`, `args...`. By reference (`&`, `&name`, `&name = expr`) and `this` copy
    nothing that needs destroying."""
    for item in split_captures(captures):
        if item == "this" or item.startswith("&"):
            continue
        return True
    return False


def findings_in(text):
    """(line, captures) of every offending lambda in a source text."""
    text = strip_comments_and_strings(text)
    found = []
    for m in re.finditer(r"\bco_await\b", text):
        expr = expression_after(text, m.end())
        for captures in top_level_lambdas(expr):
            if value_captures(captures):
                found.append((text.count("\n", 0, m.start()) + 1, captures))
    return found


def main(root):
    findings = []
    for top in ("components", "app", "tests"):
        for path in sorted(pathlib.Path(root, top).rglob("*")):
            if path.suffix not in (".h", ".cpp") or not path.is_file():
                continue
            for line, captures in findings_in(path.read_text(errors="replace")):
                findings.append(f"{path.relative_to(root)}:{line}: lambda [{captures}] "
                                "with value captures inside a co_await expression; name it first")
    for f in findings:
        print(f)
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "."))
