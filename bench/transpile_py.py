"""Transpile from Python on the 22 TPC-H queries in the generic dialect: microseconds per query,
MB/s and the peak resident set of the process.

    PYTHONPATH=build/python python3 bench/transpile_py.py [--target postgres] [--seconds 2] [--corpus DIR]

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
    ap.add_argument("--target", default="postgres")
    ap.add_argument("--seconds", type=float, default=2.0)
    ap.add_argument("--corpus", type=pathlib.Path, default=CORPUS)
    args = ap.parse_args()

    queries = sorted(args.corpus.glob("*.sql"))
    texts, failed = [], []
    for path in queries:
        sql = path.read_text()
        r = q.transpile(sql, "generic", args.target)
        (texts if r["success"] else failed).append(sql if r["success"] else (path.stem, r["error"]))
    print(f"corpus: {len(queries)} queries, {len(texts)} transpile to {args.target}")
    for name, error in failed:
        print(f"  {name}: {error}")
    if not texts:
        return
    for label, fn in [("transpile", lambda s: q.transpile(s, "generic", args.target)),
                      ("format_sql", lambda s: q.format_sql(s, "generic"))]:
        us, mbs, rounds = measure(fn, texts, args.seconds)
        print(f"{label:10s} {us:9.1f} us/query {mbs:8.2f} MB/s ({rounds} rounds)")
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024
    print(f"peak RSS {peak:.1f} MiB")


if __name__ == "__main__":
    main()
