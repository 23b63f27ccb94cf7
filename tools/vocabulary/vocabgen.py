#!/usr/bin/env python3
"""Writes the builtin-function vocabularies of the dialects as C++ tables.

Usage: vocabgen.py CATALOGUE LISTS_DIR OUTPUT      (writes OUTPUT, a .inc of sorted tables)
       vocabgen.py check CATALOGUE LISTS_DIR       (reads every list; prints what is wrong)

LISTS_DIR holds one list per dialect of the catalogue, named by its engine name (postgres.txt, tsql.txt).
The first line is a comment saying where the list comes from. A line is a name, optionally the argument
counts it takes (n, n-m, n+, or * for any, several joined by commas; * by default), its kinds (letters of s
scalar, a aggregate, w window, t table; s by default) and its stability: "volatile" (a new value at every
call), "stable" (one value per statement) or nothing (a value of the arguments alone). "#" starts a comment.
Directives:

    %include OTHER      the names of OTHER's list first, then this list's own lines (a name given again
                        takes this list's counts and kinds)
    %exclude NAME ...   drops names the included lists gave
    %all                every name of every other list
    %open               as a target this dialect refuses no call: its list names what it reads, not all
                        it has
    %counts             the argument counts and kinds are the dialect's own, read from its engine: a
                        call of a count it does not take, or a scalar call in FROM, is refused too
    %scalar-from        a scalar call stands in FROM as a table of one row
"""
import os
import re
import sys

UNBOUNDED = 255
KIND_BITS = {"s": 1, "a": 2, "w": 4, "t": 8}
_DIALECT = re.compile(r'^QL_DIALECT\(\s*(\w+)\s*,\s*"([^"]+)"\s*,\s*"[^"]*"\s*,\s*(\w+)\s*,\s*(\d+)')
_COUNTS = r"(?:\d+\+|\d+-\d+|\d+)"
_LINE = re.compile(r"^(?P<name>[A-Za-z_][A-Za-z0-9_$.]*)(?:\s+(?P<arity>\*|" + _COUNTS + r"(?:," + _COUNTS + r")*))?"
                   r"(?:\s+(?P<kinds>[satw]+))?(?:\s+(?P<stability>volatile|stable))?$")
# Argument counts from 31 up share the mask's last bit.
MASK_BITS = 32
# Stabilities as the tables hold them; a union keeps the least stable.
STABILITY = {None: 0, "stable": 1, "volatile": 2}
STABILITY_NAMES = ["Immutable", "Stable", "Volatile"]


class ListError(Exception):
    pass


def read_catalogue(path):
    """(engine name, DialectType enumerator, byte) of each dialect, in catalogue order."""
    out = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = _DIALECT.match(line.strip())
            if m:
                out.append((m.group(2), m.group(3), int(m.group(4))))
    return out


def parse_arity(text):
    """The argument counts of an arity text as a mask: bit n for n arguments (n < 31), bit 31 for 31 or
    more. Raises ValueError for a range that runs backwards."""
    if text in (None, "*"):
        return (1 << MASK_BITS) - 1
    mask = 0
    for part in text.split(","):
        if part.endswith("+"):
            lo, hi = int(part[:-1]), MASK_BITS - 1
        elif "-" in part:
            lo, hi = (int(x) for x in part.split("-"))
            if lo > hi:
                raise ValueError(text)
        else:
            lo = hi = int(part)
        for n in range(min(lo, MASK_BITS - 1), min(hi, MASK_BITS - 1) + 1):
            mask |= 1 << n
    return mask


def bounds(mask):
    """The fewest and the most arguments of a mask; UNBOUNDED when its last bit is set."""
    lo = (mask & -mask).bit_length() - 1
    hi = UNBOUNDED if mask >> (MASK_BITS - 1) else mask.bit_length() - 1
    return lo, hi


class Vocabulary:
    def __init__(self):
        self.entries = {}  # upper-case key -> [name, counts mask, kinds, stability]
        self.open = False
        self.exact_counts = False
        self.scalar_from = False

    def put(self, name, mask, kinds, stability=0):
        self.entries[name.upper()] = [name, mask, kinds, stability]

    def merge(self, name, mask, kinds, stability=0):
        key = name.upper()
        if key not in self.entries:
            self.entries[key] = [name, mask, kinds, stability]
            return
        e = self.entries[key]
        e[1] |= mask
        e[2] |= kinds
        e[3] = max(e[3], stability)


def read_lists(directory, dialects):
    raw = {}
    for engine, _, _ in dialects:
        path = os.path.join(directory, f"{engine}.txt")
        if not os.path.exists(path):
            raise ListError(f"{path}: missing (every dialect of the catalogue has a list)")
        with open(path, encoding="utf-8") as f:
            text = f.read()
        if not text.startswith("# "):
            raise ListError(f"{path}: the first line says where the list comes from, as a comment")
        raw[engine] = [(n, line.split("#", 1)[0].strip()) for n, line in enumerate(text.splitlines(), 1)]
    extra = sorted(set(f[:-4] for f in os.listdir(directory) if f.endswith(".txt")) - set(raw))
    if extra:
        raise ListError(f"{directory}: lists of no dialect: {', '.join(extra)}")

    done, busy = {}, set()

    def build(engine):
        if engine in done:
            return done[engine]
        if engine in busy:
            raise ListError(f"{engine}.txt: includes itself")
        busy.add(engine)
        v = Vocabulary()
        own = {}
        union = False
        for number, line in raw[engine]:
            where = f"{engine}.txt:{number}"
            if not line:
                continue
            if line.startswith("%"):
                word, *args = line[1:].split()
                if word == "include" and len(args) == 1 and args[0] in raw:
                    for key, e in build(args[0]).entries.items():
                        v.entries[key] = list(e)
                elif word == "exclude" and args:
                    for name in args:
                        if v.entries.pop(name.upper(), None) is None:
                            raise ListError(f"{where}: excludes {name}, which no included list has")
                elif word == "all" and not args:
                    union = True
                elif word == "open" and not args:
                    v.open = True
                elif word == "counts" and not args:
                    v.exact_counts = True
                elif word == "scalar-from" and not args:
                    v.scalar_from = True
                else:
                    raise ListError(f"{where}: unknown directive {line!r}")
                continue
            m = _LINE.match(line)
            if not m:
                raise ListError(f"{where}: cannot read {line!r}")
            try:
                mask = parse_arity(m["arity"])
            except ValueError:
                raise ListError(f"{where}: argument counts {m['arity']!r} run backwards") from None
            kinds = 0
            for k in m["kinds"] or "s":
                kinds |= KIND_BITS[k]
            key = m["name"].upper()
            if key in own:
                raise ListError(f"{where}: {m['name']} is listed twice (also line {own[key]})")
            own[key] = number
            v.put(m["name"], mask, kinds, STABILITY[m["stability"]])
        if union:
            for other in raw:
                if other != engine:
                    for e in build(other).entries.values():
                        v.merge(*e)
        busy.discard(engine)
        done[engine] = v
        return v

    # The union lists last, so that every other list is built when they read it.
    for engine in sorted(raw, key=lambda e: any(l == "%all" for _, l in raw[e])):
        build(engine)
    return done


def cpp_string(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def write(dialects, lists, out_path):
    lines = ["// Generated by tools/vocabulary/vocabgen.py from src/sql/vocabulary/*.txt: do not edit.",
             "// clang-format off", ""]
    for engine, enum, _ in dialects:
        v = lists[engine]
        lines.append(f"inline constexpr Entry k{enum}[] = {{")
        for key in sorted(v.entries):
            name, mask, kinds, stability = v.entries[key]
            lo, hi = bounds(mask)
            lines.append(f"    {{{cpp_string(name)}, {lo}, {hi}, {kinds}, Stability::{STABILITY_NAMES[stability]}, {mask:#x}u}},")
        lines.append("};")
    lines.append("")
    lines.append("// By the dialect's byte.")
    lines.append("inline constexpr Table kTables[] = {")
    for engine, enum, _ in sorted(dialects, key=lambda d: d[2]):
        v = lists[engine]
        flags = ", ".join("true" if x else "false" for x in (v.open, v.exact_counts, v.scalar_from))
        lines.append(f"    {{k{enum}, {flags}}},  // {engine}")
    lines.append("};")
    lines.append("")
    lines.append("// Every name some list marks volatile, sorted by the upper-case name.")
    lines.append("inline constexpr std::string_view kVolatileNames[] = {")
    volatile = {}
    for engine, _, _ in dialects:
        for key, e in lists[engine].entries.items():
            if e[3] == STABILITY["volatile"]:
                volatile.setdefault(key, e[0])
    for key in sorted(volatile):
        lines.append(f"    {cpp_string(volatile[key])},")
    lines.append("};")
    text = "\n".join(lines) + "\n"
    os.makedirs(os.path.dirname(os.path.abspath(out_path)), exist_ok=True)
    if os.path.exists(out_path):
        with open(out_path, encoding="utf-8") as f:
            if f.read() == text:
                return
    with open(out_path, "w", encoding="utf-8") as f:
        f.write(text)


def main(argv):
    try:
        if len(argv) == 3 and argv[0] == "check":
            dialects = read_catalogue(argv[1])
            lists = read_lists(argv[2], dialects)
            for engine, _, _ in dialects:
                print(f"{engine}: {len(lists[engine].entries)}")
            return 0
        if len(argv) == 3:
            dialects = read_catalogue(argv[0])
            write(dialects, read_lists(argv[1], dialects), argv[2])
            return 0
    except ListError as e:
        print(f"vocabgen: {e}", file=sys.stderr)
        return 1
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
