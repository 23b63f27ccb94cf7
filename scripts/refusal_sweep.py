"""Counts of what every builtin of every dialect's list (src/sql/vocabulary/) becomes in each engine target:
each name called with NULL arguments of a count it takes (the probes of tests/python/test_engine_function_names.py),
translated, and counted as translated, refused by name, or failed otherwise. No engine is started: this counts
the translations only, which the engine tests then run.

    PYTHONPATH=build/python /usr/bin/python3 scripts/refusal_sweep.py [--top N] [--target T] [--names]

It prints the names per dialect vocabulary, the mapped rows and probe cases of the call forms, the refusals per
target, the names refused most often, and every refusal whose words name no function of the source's text."""
import argparse
import collections
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "python"))

import quorlane_core as q  # noqa: E402
from engines import ENGINES  # noqa: E402
from engines.call_forms import PROBES, rows, senses  # noqa: E402
from engines.functions import names_a_call_of, probes, translated_expression, vocabularies  # noqa: E402

def sweep(vocab, targets):
    """{(source, target, name): (status, text)} of every probe."""
    out = {}
    for source in sorted(d for d in vocab if d != "generic"):
        for name, sql in probes(vocab, source):
            for target in targets:
                if target != source:
                    out[(source, target, name.upper())] = (sql,) + translated_expression(q, sql, source, target)
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--top", type=int, default=20, help="how many of the most refused names to list")
    ap.add_argument("--target", action="append", help="an engine target (default: all four)")
    ap.add_argument("--names", action="store_true", help="list each refusal that names no function of its text")
    args = ap.parse_args()
    targets = args.target or list(ENGINES)
    vocab = vocabularies()
    print("names per dialect vocabulary:")
    print("  " + ", ".join(f"{d} {len(v)}" for d, v in sorted(vocab.items())))
    print(f"  all {sum(len(v) for v in vocab.values())}")
    form_rows, sense_rows = rows(), senses()
    print(f"mapped rows: {len(form_rows)} call forms, {len(sense_rows)} calls read otherwise; "
          f"{sum(len(p) for p in PROBES.values())} probes of the call forms")
    results = sweep(vocab, targets)
    by_target = collections.defaultdict(collections.Counter)
    by_name = collections.Counter()
    unnamed = []
    for (source, target, name), (sql, status, text) in results.items():
        by_target[target][status] += 1
        if status == "refused":
            by_name[name] += 1
            if not names_a_call_of(text, sql):
                unnamed.append(f"{source} -> {target}: {sql} refused as {text}")
    print(f"matrix: {len(results)} translations")
    for t in targets:
        c = by_target[t]
        print(f"  {t}: translated {c['ok']}, refused by name {c['refused']}, failed otherwise {c['error']}")
    print(f"refused in all: {sum(by_name.values())}; the {args.top} names refused most often:")
    for name, n in by_name.most_common(args.top):
        print(f"  {name} {n}")
    print(f"refusals naming no call of the text: {len(unnamed)}")
    if args.names:
        for line in sorted(unnamed):
            print("  " + line)


if __name__ == "__main__":
    main()
