#!/usr/bin/env python3
"""The coroutine lint over samples it must flag and samples it must let through."""
import importlib.util
import pathlib
import sys
import unittest

_spec = importlib.util.spec_from_file_location(
    "coroutine_temporaries", pathlib.Path(__file__).with_name("coroutine_temporaries.py"))
lint = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(lint)

# Closures with something to destroy, written in the awaited expression: g++ 12 destroys each of
# them twice.
BAD = {
    "plain value capture": "co_await db.run([name](Connection& c) { return f(c, name); });",
    "default copy": "auto r = co_await db.run([=](Connection& c) { return f(c, name); });",
    "copy after a reference": "co_await run([&a, b]() { return a + b; });",
    "init capture": "co_await run([s = std::move(state)]() { s->go(); });",
    "init capture with brackets": "co_await run([t = v[0]](Connection& c) { return t(c); });",
    "init capture with a call and a comma":
        "co_await run([t = pick(v, 1), &u]() { return t + u; });",
    "template lambda": "co_await async_initiate<Token, Sig>([t]<class I>(I i) { t(i); }, tok);",
    "template lambda with a constraint":
        "co_await run([t]<std::integral I>(I i) { return t + i; });",
    "mutable": "co_await run([p = std::make_shared<int>(1)]() mutable { return *p; });",
    "trailing return type": "co_await run([s]() -> Result<int> { return s.size(); });",
    "copy of the object": "co_await run([*this]() { return size(); });",
    "pack": "co_await run([args...]() { return f(args...); });",
    "second of two lambdas": "co_await run([&](int x) { return x; }, [s](int y) { return s; });",
    "spread over lines": "co_await db.run(\n    [name](Connection& c) {\n      return f(c, name);\n    });",
}

GOOD = {
    "named first": "auto work = [name](Connection& c) { return f(c, name); };\n"
                   "co_await db.run(std::move(work));",
    "reference captures": "co_await db.run([&](Connection& c) { return f(c, name); });",
    "named references": "co_await db.run([&name, &out](Connection& c) { return f(c, name); });",
    "reference init capture": "co_await run([&t = v[0]]() { return t; });",
    "this": "co_await run([this]() { return size(); });",
    "no captures": "co_await run([](Connection& c) { return c.query(); });",
    "template lambda without captures": "co_await run([]<class I>(I i) { return i; });",
    "subscripts are not lambdas": "auto x = co_await tasks[i](args[0]);",
    "comparison after a subscript": "co_await f(v[i] < n && m > (k));",
    "temporaries that are not closures":
        "co_await db.run_work(std::string(\"x\"), std::make_shared<State>(), Params{a, b});",
    "lambda nested in a named lambda's body runs later":
        "co_await run([&]() { auto inner = [s]() {}; inner(); });",
    "outside co_await": "auto f = [name]() { return name; }; f();",
    "in a comment": "// co_await run([name]() {});\nint x = 0;",
    "in a string": "auto s = \"co_await run([name]() {});\";",
}


class CoroutineTemporariesTest(unittest.TestCase):
    def test_flags_every_closure_with_value_captures_in_an_awaited_expression(self):
        for name, source in BAD.items():
            with self.subTest(name):
                self.assertTrue(lint.findings_in(source), source)

    def test_lets_through_what_g12_destroys_once(self):
        for name, source in GOOD.items():
            with self.subTest(name):
                self.assertEqual(lint.findings_in(source), [], source)

    def test_reports_the_line_of_the_co_await(self):
        source = "int a;\n\nco_await db.run(\n  [name](Connection& c) { return name; });\n"
        self.assertEqual(lint.findings_in(source), [(3, "name")])


if __name__ == "__main__":
    sys.exit(unittest.main())
