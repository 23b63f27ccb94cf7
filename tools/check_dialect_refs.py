#!/usr/bin/env python3
"""Fails on dialect identity tests in the parser, the generator, the pipeline and the engines.

A dialect difference is a named setting (a generator fact, a parser feature, a pass row), never a
test of which dialect this is. This check reads the C++ sources below the checked directories and
reports every comparison with a dialect id: `==` and `!=` (and the ordering operators),
`is_dialect(...)` and `dialect_is(...)` calls, brace lists of dialect ids (`DialectSet{...}`,
`{T::TSQL, T::Fabric}`) and `case` labels. Aliases declared with `using X = DialectType;` count as
the type itself. Passing a dialect id as an argument is not a test and is not reported.

Places that test a dialect on purpose are listed in the allow-list file, one per line:

    path[::symbol]  reason

`path` is relative to the root and names a file or a directory (ending in "/"); `::symbol`
narrows the entry to the top-level definition of that name (the nearest definition that starts at
the beginning of a line above the finding). Every entry needs a reason. An entry that matches
nothing is reported too, so the list only ever shrinks.

Usage: check_dialect_refs.py [--root DIR] [--allow FILE]
Exit status: 0 clean, 1 findings or stale entries, 2 a malformed allow-list.
"""

from __future__ import annotations

import argparse
import os
import re
import sys
from dataclasses import dataclass

CHECKED_DIRS = (
    "src/sql/parser/",
    "src/sql/generator/",
    "src/sql/pipeline/",
    "src/sql/analysis/",
    "src/engine/",
    "src/bindings_common/",
)
SOURCE_SUFFIXES = (".cpp", ".hpp", ".h", ".cc", ".inc", ".def")
# The SQL engine's dialect ids and the engines' own.
DIALECT_TYPES = ("DialectType", "SqlDialect")


@dataclass
class Finding:
    path: str
    line: int
    symbol: str
    text: str


@dataclass
class AllowEntry:
    path: str
    symbol: str | None
    reason: str
    used: bool = False

    def covers(self, f: Finding) -> bool:
        if self.path.endswith("/"):
            if not f.path.startswith(self.path):
                return False
        elif f.path != self.path:
            return False
        return self.symbol is None or self.symbol == f.symbol


def strip_comments_and_strings(text: str) -> str:
    """The text with comments and string or character literals blanked, newlines kept."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        nxt = text[i + 1] if i + 1 < n else ""
        if c == "/" and nxt == "/":
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif c == "/" and nxt == "*":
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("".join(ch if ch == "\n" else " " for ch in text[i:j]))
            i = j
        elif c == "R" and nxt == '"':
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            if not m:
                out.append(c)
                i += 1
                continue
            close = ")" + m.group(1) + '"'
            j = text.find(close, i + m.end())
            j = n if j < 0 else j + len(close)
            out.append("".join(ch if ch == "\n" else " " for ch in text[i:j]))
            i = j
        elif c in "\"'":
            # A digit separator (1'000) is not a literal.
            if c == "'" and i > 0 and text[i - 1].isalnum() and nxt.isalnum():
                out.append(c)
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(c + " " * max(0, j - i - 2) + (c if j - i >= 2 else ""))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


DEFINITION = re.compile(r"^(?!\s)(?!#|//|}|namespace\b|using\b|template\b|public:|private:|protected:)(.*)$")
NAME_BEFORE = re.compile(r"([A-Za-z_][A-Za-z_0-9:]*)\s*(?:\(|\[|=|\{)")


def enclosing_symbol(lines: list[str], index: int) -> str:
    """The name of the nearest top-level definition at or above line `index` (0-based)."""
    for k in range(index, -1, -1):
        m = DEFINITION.match(lines[k])
        if not m or not m.group(1).strip():
            continue
        head = m.group(1)
        found = NAME_BEFORE.search(head)
        if found:
            return found.group(1).split("::")[-1]
    return ""


def scan(path: str, rel: str) -> list[Finding]:
    with open(path, encoding="utf-8", errors="replace") as fh:
        raw = fh.read()
    code = strip_comments_and_strings(raw)
    aliases = set(DIALECT_TYPES) | set(
        re.findall(r"\busing\s+(\w+)\s*=\s*(?:::)?(?:\w+::)*(?:" + "|".join(DIALECT_TYPES) + r")\s*;", code)
    )
    ids = "|".join(sorted(re.escape(a) for a in aliases))
    value = rf"(?:(?:::)?\w+::)*(?:{ids})::\w+"
    patterns = [
        rf"(?:==|!=|<=|>=|<|>)\s*\(?\s*{value}",
        rf"{value}\s*\)?\s*(?:==|!=|<=|>=)",
        rf"\b(?:is_dialect|dialect_is)\s*\(\s*{value}",
        rf"\bcase\s+{value}\s*:",
    ]
    hits: set[int] = set()
    for p in patterns:
        for m in re.finditer(p, code):
            hits.add(m.start())
    # Brace lists with a dialect id as one element: {A::X, A::Y}, DialectSet{...}.
    element = re.compile(rf"^\s*{value}\s*$")
    for m in re.finditer(r"\{([^{}()]*)\}", code):
        parts = m.group(1).split(",")
        if any(element.match(part) for part in parts):
            hits.add(m.start())
    lines = raw.split("\n")
    findings: dict[int, Finding] = {}
    for offset in sorted(hits):
        line = code.count("\n", 0, offset)
        if line not in findings:
            findings[line] = Finding(rel, line + 1, enclosing_symbol(lines, line), lines[line].strip())
    return list(findings.values())


def read_allow_list(path: str) -> list[AllowEntry]:
    entries = []
    with open(path, encoding="utf-8") as fh:
        for number, line in enumerate(fh, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            parts = line.split(None, 1)
            if len(parts) < 2 or not parts[1].strip():
                raise ValueError(f"{path}:{number}: an entry needs a path and a reason")
            target, reason = parts[0], parts[1].strip()
            symbol = None
            if "::" in target:
                target, symbol = target.split("::", 1)
            entries.append(AllowEntry(target, symbol, reason))
    return entries


def main(argv: list[str]) -> int:
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n", 1)[0])
    parser.add_argument("--root", default=os.path.dirname(here))
    parser.add_argument("--allow", default=os.path.join(here, "dialect_refs_allowed.txt"))
    args = parser.parse_args(argv)

    try:
        allowed = read_allow_list(args.allow) if args.allow != "-" else []
    except ValueError as e:
        print(e, file=sys.stderr)
        return 2

    findings: list[Finding] = []
    for checked in CHECKED_DIRS:
        top = os.path.join(args.root, checked)
        for dirpath, _, files in os.walk(top):
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                full = os.path.join(dirpath, name)
                rel = os.path.relpath(full, args.root).replace(os.sep, "/")
                findings.extend(scan(full, rel))

    reported = []
    for f in sorted(findings, key=lambda f: (f.path, f.line)):
        entry = next((e for e in allowed if e.covers(f)), None)
        if entry:
            entry.used = True
        else:
            reported.append(f)
    stale = [e for e in allowed if not e.used]

    for f in reported:
        where = f" (in {f.symbol})" if f.symbol else ""
        print(f"{f.path}:{f.line}: dialect identity test{where}: {f.text}")
    for e in stale:
        target = e.path + (f"::{e.symbol}" if e.symbol else "")
        print(f"{args.allow}: entry matches nothing: {target}")
    if reported or stale:
        print(
            f"check_dialect_refs: {len(reported)} dialect identity test(s), {len(stale)} stale allow-list entr"
            f"{'y' if len(stale) == 1 else 'ies'}; make the difference a named setting or allow-list it with a reason"
        )
        return 1
    print(f"check_dialect_refs: clean ({len(findings)} allowed)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
