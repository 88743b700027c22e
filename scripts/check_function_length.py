#!/usr/bin/env python3
"""Functions in src/ stay short: one longer than LIMIT lines says why in the comment just above
it, beginning "Longer than most:". A function starts at a line at column 0 that names it and
ends at the next "}" at column 0 (the layout clang-format gives every definition here)."""

import pathlib
import sys

LIMIT = 105
REASON = "// Longer than most:"


def is_value(line):
    """A constant's first line ("const QString Sql = QStringLiteral("), not a function's."""
    head = line.split("(")[0]
    return "=" in head and "operator" not in head


def long_functions(text):
    lines = text.split("\n")
    start = None
    for i, line in enumerate(lines):
        opens = (line and not line[0].isspace() and "(" in line and line.rstrip() != "{"
                 and not line.startswith(("#", "//", "namespace", "}"))
                 and not line.rstrip().endswith(";") and not is_value(line))
        if start is None and opens:
            start = i
        elif start is not None and line.startswith("}"):
            length = i - start + 1
            above = start - 1
            while above >= 0 and lines[above].startswith("//"):
                above -= 1
            comment = "\n".join(lines[above + 1:start])
            if length > LIMIT and REASON not in comment:
                yield start + 1, length, lines[start].strip()
            start = None


def main(argv):
    if argv[1:] == ["--self-test"]:
        body = "\n".join("    x();" for _ in range(LIMIT))
        long = "void f()\n{\n" + body + "\n}\n"
        assert list(long_functions(long)), "a long function was not found"
        assert not list(long_functions(REASON + " a table.\n" + long)), "a reason was ignored"
        assert not list(long_functions("void g()\n{\n    x();\n}\n")), "a short one was found"
        text = "const QString s = QStringLiteral(\n" + body + ");\n" + long
        names = [name for _, _, name in long_functions(text)]
        assert names == ["void f()"], "a constant was taken for a function"
        assert list(long_functions("T &T::operator=(const T &)\n{\n" + body + "\n}\n"))
        print("Function length check: self-test passed")
        return 0
    root = pathlib.Path(__file__).resolve().parent.parent / "src"
    found = 0
    for path in sorted(root.rglob("*.cpp")):
        for line, length, name in long_functions(path.read_text(errors="replace")):
            print(f"{path.relative_to(root.parent)}:{line}: {length} lines: {name}")
            found += 1
    print(f"Function length: {found} functions over {LIMIT} lines without a reason")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
