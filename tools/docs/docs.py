#!/usr/bin/env python3
"""The generated parts of the documentation: the README's function table (from the signatures
and docstrings the module registers) and docs/dialects.md (from the dialect catalogue).

    docs.py [--check] [--root DIR]

writes both, or with --check fails while either differs from what it would write. The module
must be importable (PYTHONPATH=build/python).
"""
import argparse
import inspect
import pathlib
import re
import sys
import tomllib

BEGIN, END = "<!-- functions: begin -->", "<!-- functions: end -->"
MAX_LINE = 200


def signature(obj):
    try:
        return str(inspect.signature(obj))
    except (TypeError, ValueError):
        return ""


def purpose(obj):
    doc = (obj.__doc__ or "").strip()
    return doc.splitlines()[0].strip() if doc else ""


def function_table(root, module):
    families = tomllib.loads((root / "tools/docs/functions.toml").read_text())["family"]
    public = sorted(n for n in module.__all__ if not n.startswith("_"))
    listed = [n for f in families for n in f["functions"]]
    missing = sorted(set(public) - set(listed))
    extra = sorted(set(listed) - set(public))
    if missing or extra:
        sys.exit(f"tools/docs/functions.toml: not listed {missing}, not in the module {extra}")
    rows = ["| Family | Function | Purpose | Main result |", "|---|---|---|---|"]
    for family in families:
        first = True
        for name, keys in family["functions"].items():
            obj = getattr(module, name)
            sig = signature(obj) if not inspect.isclass(obj) or name == "DataParitySession" else ""
            doc = purpose(obj)
            if not doc and inspect.isclass(obj):
                # A class without a docstring is described by its methods.
                methods = sorted(m for m in dir(obj) if not m.startswith("_"))
                doc = "A " + name.lower() + ": " + ", ".join(f"`{m}`" for m in methods) + "."
            label = f"[{family['name']}]({family['page']})" if first else ""
            row = f"| {label} | `{name}{sig}` | {doc} | {keys} |"
            if len(row) > MAX_LINE:
                # Long keyword lists read as names; the page gives the defaults.
                row = f"| {label} | `{name}{re.sub(r'=[^,)]*', '', sig)}` | {doc} | {keys} |"
            if len(row) > MAX_LINE:
                row = f"| {label} | `{name}(...)` | {doc} | {keys} |"
            rows.append(row)
            first = False
    return "\n".join(rows)


def readme(root, module):
    text = (root / "README.md").read_text()
    start, end = text.index(BEGIN) + len(BEGIN), text.index(END)
    return text[:start] + "\n" + function_table(root, module) + "\n" + text[end:]


DIALECT = re.compile(r'^QL_DIALECT\(\s*\w+,\s*"([^"]+)",\s*"([^"]+)",(.*)\)\s*$')


def dialects(root):
    rows = []
    for line in (root / "src/sql/dialect_catalogue.def").read_text().splitlines():
        m = DIALECT.match(line)
        if not m:
            continue
        name, shown, rest = m.groups()
        # The quoted texts after the type's name are the parser's name (in OWN) and the aliases.
        tail = rest.split("TAGS", 1)[1] if "TAGS" in rest else ""
        aliases = re.findall(r'"([^"]+)"', tail)
        rows.append((name, shown, aliases))
    lines = [
        "# Dialects",
        "",
        "Generated from `src/sql/dialect_catalogue.def` by `tools/docs/docs.py`; do not edit. The",
        "ctest check `docs_current` fails when this file is stale.",
        "",
        f"Every function that takes a dialect takes one of these {len(rows)} names, in any letter case,",
        "or an alias. An unknown name raises `ValueError` and lists the names.",
        "",
        "| Name | Dialect | Aliases |",
        "|---|---|---|",
    ]
    lines += [f"| `{n}` | {s} | {', '.join(f'`{a}`' for a in a_)} |" for n, s, a_ in rows]
    return "\n".join(lines) + "\n", [n for n, _, a_ in rows] + [a for _, _, a_ in rows for a in a_]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--check", action="store_true")
    ap.add_argument("--root", default=pathlib.Path(__file__).resolve().parents[2], type=pathlib.Path)
    args = ap.parse_args()
    import quorlane_core

    dialects_md, names = dialects(args.root)
    # The catalogue and the module agree on every spelling.
    for n in names:
        quorlane_core.transpile("SELECT 1", n.upper(), n)
    outputs = {args.root / "docs/dialects.md": dialects_md,
               args.root / "README.md": readme(args.root, quorlane_core)}
    stale = []
    for path, text in outputs.items():
        if path.exists() and path.read_text() == text:
            continue
        if args.check:
            stale.append(path)
        else:
            path.write_text(text)
    if stale:
        sys.exit("stale: " + ", ".join(str(p.relative_to(args.root)) for p in stale) +
                 "; refresh with: PYTHONPATH=build/python python3 tools/docs/docs.py")


if __name__ == "__main__":
    main()
