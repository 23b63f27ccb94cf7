"""Call times of the analyses that find a text's tables in a schema, as the schema and the text grow:
a query joining `joins` tables against a schema of `tables` tables (two columns each), through
check_policy (a blocked column), check_query_pii and validate. Each name is found through one index
of the schema's keys made once per call, so a call should grow with its text, not with the schema
times the text. Seconds per call (the best of the rounds).

    PYTHONPATH=build/python python3 bench/table_lookup.py [--rounds 3] [--sizes 2000x200,20000x200]
"""
import argparse
import json
import time

import quorlane_core as q


def schema_of(tables):
    return q.Schema.from_json(json.dumps({"dialect": "postgres", "tables": {
        f"t{i}": {"columns": [{"name": "id", "type": "int"}, {"name": "email", "type": "text"}]}
        for i in range(tables)}}))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--sizes", default="200x200,2000x200,20000x20,20000x200")
    args = ap.parse_args()
    policy = json.dumps({"data_protection": {"blocked_columns": [{"table": "t1", "columns": ["email"]}]}})
    print(f"{'tables':>7s} {'joins':>6s} {'check_policy':>13s} {'check_query_pii':>16s} {'validate':>9s}")
    for size in args.sizes.split(","):
        tables, joins = (int(x) for x in size.split("x"))
        s = schema_of(tables)
        sql = "SELECT t0.id FROM t0 " + " ".join(f"JOIN t{i} ON t{i}.id = t0.id" for i in range(1, joins))
        calls = [lambda: q.check_policy(sql, s, policy), lambda: q.check_query_pii(sql, s), lambda: q.validate(sql, s)]
        best = []
        for fn in calls:
            times = []
            for _ in range(args.rounds):
                start = time.perf_counter()
                fn()
                times.append(time.perf_counter() - start)
            best.append(min(times))
        print(f"{tables:7d} {joins:6d} {best[0]:13.3f} {best[1]:16.3f} {best[2]:9.3f}")


if __name__ == "__main__":
    main()
