"""Transpile from Python on the 22 TPC-H queries (read in the generic dialect unless --source
says otherwise), beside format_sql of the same texts: microseconds per query, MB/s, the ratio of
paired rounds (median and quartiles) and the peak resident set of the process.

    PYTHONPATH=build/python python3 bench/transpile_py.py [--source generic] [--target postgres[,mysql...]]
        [--seconds 2] [--corpus DIR]

The C++ benchmarks take another corpus directory from the environment variable QL_BENCH_CORPUS.
"""
import argparse
import pathlib
import resource
import sys

import quorlane_core as q

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from paired import paired_ratios  # noqa: E402

CORPUS = pathlib.Path(__file__).resolve().parent / "corpus" / "tpch"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--source", default="generic")
    ap.add_argument("--target", default="postgres", help="one target or a comma-separated list")
    ap.add_argument("--seconds", type=float, default=2.0, help="measuring time per target")
    ap.add_argument("--corpus", type=pathlib.Path, default=CORPUS)
    args = ap.parse_args()

    queries = sorted(args.corpus.glob("*.sql"))
    texts_all = [path.read_text() for path in queries]
    targets = args.target.split(",")
    roads = {t: (lambda s, t=t: q.transpile(s, args.source, t)) for t in targets}
    texts = []
    for path, sql in zip(queries, texts_all):
        failed = [(t, r["error"]) for t, r in ((t, fn(sql)) for t, fn in roads.items()) if not r["success"]]
        for target, error in failed:
            print(f"  {path.stem} ({args.source}->{target}): {error}")
        if not failed:
            texts.append(sql)
    print(f"corpus: {len(queries)} queries, {len(texts)} transpile {args.source}->each of {', '.join(targets)}")
    if texts:
        # Each target's rounds alternate with format_sql's on the same texts (bench/paired.py).
        paired = paired_ratios(lambda s: q.format_sql(s, args.source), roads, texts, args.seconds * (len(roads) + 1))
        size = sum(len(t.encode()) for t in texts) / len(texts)
        print(f"{paired['rounds']} paired rounds; us/query, MB/s, transpile ÷ format_sql: median (quartiles)")
        print(f"format_sql {'':10s}{paired['base_s'] * 1e6:9.1f} {size / paired['base_s'] / 1e6:8.2f}")
        for target, p in paired["roads"].items():
            print(f"transpile {target:11s}{p['s'] * 1e6:9.1f} {size / p['s'] / 1e6:8.2f}"
                  f"   {p['ratio']:.3f} ({p['q1']:.3f}-{p['q3']:.3f})")
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024
    print(f"peak RSS {peak:.1f} MiB")


if __name__ == "__main__":
    main()
