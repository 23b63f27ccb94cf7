"""A digest of what transpile and format_sql answer on every fixture input and corpus query, read
from several sources and written for every dialect: run it before and after a change to the
rewrite machinery that must not change any output, and compare the two digests.

    PYTHONPATH=build/python /usr/bin/python3 scripts/transpile_digest.py [--out FILE] [--sources a,b]

With --out, one line per (input, source) pair with its own hash is written too, so that a
difference can be traced to its input.
"""
import argparse
import hashlib
import pathlib
import re

import quorlane_core as q

ROOT = pathlib.Path(__file__).resolve().parent.parent
DIALECTS = re.findall(r'^QL_DIALECT\(\w+,\s*"(\w+)"', (ROOT / "src/sql/dialect_catalogue.def").read_text(), re.M)
SOURCES = ["generic", "postgres", "mysql", "sqlite", "duckdb", "tsql", "snowflake", "bigquery", "spark"]


def fixture_inputs():
    """The inputs of the fixture cases (the text between a case's command line and its ----),
    with the source the case names, and every .sql file of the corpora."""
    out = []
    for path in sorted((ROOT / "tests/fixtures").rglob("*.test")):
        lines = path.read_text().split("\n")
        i = 0
        while i < len(lines):
            if lines[i].startswith("case "):
                command = lines[i + 1].split() if i + 1 < len(lines) else []
                j = i + 2
                body = []
                while j < len(lines) and lines[j] != "----":
                    body.append(lines[j])
                    j += 1
                text = "\n".join(body)
                own = command[1] if len(command) > 1 else None
                if text.strip():
                    out.append((f"{path.relative_to(ROOT)}:{lines[i][5:]}", text, own))
                i = j
            i += 1
    for base in ("bench/corpus", "tests/fixtures"):
        for path in sorted((ROOT / base).rglob("*.sql")):
            out.append((str(path.relative_to(ROOT)), path.read_text(), None))
    return out


def answer_text(r):
    if isinstance(r, dict):
        return repr(sorted(r.items()))
    return repr(r)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", type=pathlib.Path)
    ap.add_argument("--sources", default=",".join(SOURCES))
    args = ap.parse_args()
    known = set(DIALECTS) | {"postgresql"}
    sources = args.sources.split(",")
    total = hashlib.sha256()
    lines = []
    calls = 0
    for name, text, own in fixture_inputs():
        reads = list(sources)
        if own and own in known and own not in reads:
            reads.append(own)
        for source in reads:
            h = hashlib.sha256()
            try:
                h.update(answer_text(q.format_sql(text, source)).encode())
            except Exception as e:  # an exception is an answer too
                h.update(f"raise {type(e).__name__}: {e}".encode())
            for target in DIALECTS:
                try:
                    r = q.transpile(text, source, target)
                except Exception as e:
                    r = f"raise {type(e).__name__}: {e}"
                h.update(target.encode())
                h.update(answer_text(r).encode())
                calls += 1
            digest = h.hexdigest()
            total.update(digest.encode())
            lines.append(f"{digest[:16]}\t{source}\t{name}")
    if args.out:
        args.out.write_text("\n".join(lines) + "\n")
    print(f"{calls} transpile calls over {len(lines)} (input, source) pairs; digest {total.hexdigest()}")


if __name__ == "__main__":
    main()
