"""Call times of the analyses that read a text against a schema, on a warm process: check_query_pii,
check_equivalence of a query with itself, evaluate and validate, over the 22 TPC-H queries and the
TPC-H schema (corpus/tpch_schema.yaml); microseconds per call (the median of the rounds, and its quartiles) and the calls
per round. Each round times every call of one function over every text, the functions in turn, so
that a slow spell of a shared machine moves one round of each rather than one function's figure.

    PYTHONPATH=build/python python3 bench/analysis_calls.py [--rounds 15] [--corpus DIR]
"""
import argparse
import pathlib
import statistics
import time

import quorlane_core as q

CORPUS = pathlib.Path(__file__).resolve().parent / "corpus" / "tpch"
SCHEMA = pathlib.Path(__file__).resolve().parent / "corpus" / "tpch_schema.yaml"

def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--rounds", type=int, default=15)
    ap.add_argument("--corpus", type=pathlib.Path, default=CORPUS)
    args = ap.parse_args()
    s = q.Schema.from_file(str(SCHEMA))
    texts = [p.read_text() for p in sorted(args.corpus.glob("*.sql"))]
    calls = {
        "validate": lambda t: q.validate(t, s),
        "check_query_pii": lambda t: q.check_query_pii(t, s),
        "check_equivalence(q, q)": lambda t: q.check_equivalence(t, t, s),
        "evaluate": lambda t: q.evaluate(t, s),
    }
    for fn in calls.values():  # warm: caches, first-call set-up
        for t in texts:
            fn(t)
    per_call = {name: [] for name in calls}
    for _ in range(args.rounds):
        for name, fn in calls.items():
            start = time.thread_time()
            for t in texts:
                fn(t)
            per_call[name].append((time.thread_time() - start) / len(texts) * 1e6)
    print(f"{len(texts)} texts, {args.rounds} rounds; microseconds per call, median [quartiles]")
    for name, us in per_call.items():
        q1, med, q3 = statistics.quantiles(us, n=4)
        print(f"  {name:26s} {statistics.median(us):9.1f}  [{q1:.1f}, {q3:.1f}]")


if __name__ == "__main__":
    main()
