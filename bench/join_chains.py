"""Call times of column_lineage as a scalar subquery's FROM grows into a long chain of joins (ON,
USING, NATURAL; inner and outer; under a call that counts repeats and under one that does not), and
as a chain of WITH queries grows. Each size doubles the last, so the ratio column says how a call
grows: about 2 for a call linear in its text, about 4 for a quadratic one. Seconds per call (the
best of the rounds).

    PYTHONPATH=build/python python3 bench/join_chains.py [--rounds 2] [--sizes 750,1500,3000]
"""
import argparse
import json
import time

import quorlane_core as q


def schema(n):
    tables = {f"x{i}": {"columns": [{"name": "a", "type": "int"}, {"name": "z", "type": "int"}]} for i in range(n + 1)}
    tables["t"] = {"columns": [{"name": "a", "type": "int"}, {"name": "b", "type": "int"}]}
    tables["u"] = {"columns": [{"name": "a", "type": "int"}, {"name": "z", "type": "int"}]}
    return q.Schema.from_json(json.dumps({"dialect": "postgres", "tables": tables}))


def chain(kind, n, on):
    return " ".join(f"{kind} x{i} " + (f"ON x{i - 1}.a = x{i}.a" if on else "USING (a)") for i in range(1, n + 1))


def with_chain(n):
    w = ["c0 AS (SELECT u.z AS v FROM t JOIN u ON t.a = u.a)"] + [f"c{i} AS (SELECT v FROM c{i - 1})" for i in range(1, n + 1)]
    return "WITH " + ", ".join(w) + f" SELECT (SELECT sum(v) FROM c{n}) AS m"


SHAPES = {
    "on-inner-sum": lambda n: f"SELECT (SELECT sum(x{n}.z) FROM x0 {chain('JOIN', n, True)}) AS m",
    "on-left-max": lambda n: f"SELECT (SELECT max(x{n}.z) FROM x0 {chain('LEFT JOIN', n, True)}) AS m",
    "using-inner-sum": lambda n: f"SELECT (SELECT sum(x{n}.z) FROM x0 {chain('JOIN', n, False)}) AS m",
    "using-left-sum": lambda n: f"SELECT (SELECT sum(x{n}.z) FROM x0 {chain('LEFT JOIN', n, False)}) AS m",
    "using-left-max": lambda n: f"SELECT (SELECT max(x{n}.z) FROM x0 {chain('LEFT JOIN', n, False)}) AS m",
    "using-full-sum": lambda n: f"SELECT (SELECT sum(x{n}.z) FROM x0 {chain('FULL JOIN', n, False)}) AS m",
    "natural-sum": lambda n: f"SELECT (SELECT sum(x{n}.z) FROM x0 "
    + " ".join(f"NATURAL JOIN x{i}" for i in range(1, n + 1)) + ") AS m",
    "derived-using": lambda n: f"SELECT (SELECT sum(v) FROM (SELECT x{n}.z AS v FROM x0 {chain('LEFT JOIN', n, False)}) e) AS m",
    "with-chain": with_chain,
}


def best_of(rounds, fn):
    times = []
    for _ in range(rounds):
        start = time.perf_counter()
        fn()
        times.append(time.perf_counter() - start)
    return min(times)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--rounds", type=int, default=2)
    ap.add_argument("--sizes", default="750,1500,3000")
    args = ap.parse_args()
    sizes = [int(x) for x in args.sizes.split(",")]
    schemas = {n: schema(n) for n in sizes}
    print(f"{'shape':<16s} " + " ".join(f"{n:>9d}" for n in sizes) + "  ratio")
    for shape, text in SHAPES.items():
        secs = [best_of(args.rounds, lambda: q.column_lineage(text(n), dialect="postgres", schema=schemas[n])) for n in sizes]
        ratio = secs[-1] / secs[-2] if len(secs) > 1 and secs[-2] > 0 else float("nan")
        print(f"{shape:<16s} " + " ".join(f"{s:9.3f}" for s in secs) + f"  {ratio:5.1f}", flush=True)


if __name__ == "__main__":
    main()
