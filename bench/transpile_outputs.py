"""Every text of the engine cases and of bench/corpus transpiled from each of its sources into every
dialect, written as JSON lines: run it with one build, then another, and compare the two files (a
change to the pipeline's machinery must leave every answer, errors included, byte for byte).

    PYTHONPATH=BUILD/python python3 bench/transpile_outputs.py OUT.jsonl
    python3 bench/transpile_outputs.py --compare A.jsonl B.jsonl
"""
import argparse
import json
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
DIALECTS = ("generic snowflake postgres bigquery databricks duckdb athena clickhouse cockroachdb datafusion doris dremio "
            "drill druid dune exasol fabric hive materialize mysql oracle presto redshift risingwave singlestore solr "
            "spark sqlite starrocks tableau teradata tidb trino tsql").split()


def texts():
    sys.path.insert(0, str(ROOT / "tests" / "python"))
    from engines.cases import load_all  # noqa: PLC0415

    out = [(c.source, c.sql) for c in load_all()]
    out += [("generic", p.read_text()) for p in sorted((ROOT / "bench" / "corpus").rglob("*.sql"))]
    return sorted(set(out))


def dump(path):
    import quorlane_core as q  # noqa: PLC0415

    with open(path, "w", encoding="utf-8") as f:
        for source, sql in texts():
            for target in DIALECTS:
                r = q.transpile(sql, source, target)
                f.write(json.dumps([source, target, sql, r], sort_keys=True, default=str) + "\n")


def compare(a, b):
    with open(a, encoding="utf-8") as fa, open(b, encoding="utf-8") as fb:
        la, lb = fa.readlines(), fb.readlines()
    differ = [(x, y) for x, y in zip(la, lb) if x != y]
    for x, y in differ[:10]:
        print("-", x.rstrip()[:400])
        print("+", y.rstrip()[:400])
    print(f"{len(la)} and {len(lb)} answers, {len(differ)} differ")
    return 0 if not differ and len(la) == len(lb) else 1


if __name__ == "__main__":
    ap = argparse.ArgumentParser()
    ap.add_argument("files", nargs="+")
    ap.add_argument("--compare", action="store_true")
    args = ap.parse_args()
    sys.exit(compare(*args.files) if args.compare else dump(args.files[0]))
