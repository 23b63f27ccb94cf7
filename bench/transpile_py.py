"""Transpile from Python on the 22 TPC-H queries (read in the generic dialect unless --source
says otherwise), beside format_sql of the same texts: microseconds per query, MB/s, the ratio and
the peak resident set of the process.

    PYTHONPATH=build/python python3 bench/transpile_py.py [--source generic] [--target postgres[,mysql...]]
        [--seconds 2] [--corpus DIR]

The C++ benchmarks take another corpus directory from the environment variable QL_BENCH_CORPUS.
"""
import argparse
import pathlib
import resource
import time

import quorlane_core as q

CORPUS = pathlib.Path(__file__).resolve().parent / "corpus" / "tpch"


def measure(fn, texts, seconds):
    total_bytes = sum(len(t.encode()) for t in texts)
    rounds = 0
    start = time.perf_counter()
    while True:
        for t in texts:
            fn(t)
        rounds += 1
        elapsed = time.perf_counter() - start
        if elapsed >= seconds:
            break
    per_query_us = elapsed / (rounds * len(texts)) * 1e6
    mb_per_s = total_bytes * rounds / elapsed / 1e6
    return per_query_us, mb_per_s, rounds


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--source", default="generic")
    ap.add_argument("--target", default="postgres", help="one target or a comma-separated list")
    ap.add_argument("--seconds", type=float, default=2.0)
    ap.add_argument("--corpus", type=pathlib.Path, default=CORPUS)
    args = ap.parse_args()

    queries = sorted(args.corpus.glob("*.sql"))
    texts_all = [path.read_text() for path in queries]
    for target in args.target.split(","):
        texts, failed = [], []
        for path, sql in zip(queries, texts_all):
            r = q.transpile(sql, args.source, target)
            (texts if r["success"] else failed).append(sql if r["success"] else (path.stem, r["error"]))
        print(f"corpus: {len(queries)} queries, {len(texts)} transpile {args.source}->{target}")
        for name, error in failed:
            print(f"  {name}: {error}")
        if not texts:
            continue
        # format_sql on the same texts, measured in turn with each road so that load shifts hit both.
        us, mbs, rounds = measure(lambda s: q.transpile(s, args.source, target), texts, args.seconds)
        fmt_us, fmt_mbs, fmt_rounds = measure(lambda s: q.format_sql(s, args.source), texts, args.seconds)
        print(f"transpile  {us:9.1f} us/query {mbs:8.2f} MB/s ({rounds} rounds)")
        print(f"format_sql {fmt_us:9.1f} us/query {fmt_mbs:8.2f} MB/s ({fmt_rounds} rounds)")
        print(f"ratio      {us / fmt_us:9.2f}")
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024
    print(f"peak RSS {peak:.1f} MiB")


if __name__ == "__main__":
    main()
