"""Call times of the analyses as one text grows long and flat: a filter of many ANDed conditions, one
of many ORed ones and its IN list, a select item summing many terms, a CASE mapping many codes, a UNION ALL of many
branches, a FROM of many unnest calls. Each size doubles the last, so the
ratio column says how a call grows: about 2 for a call linear in its text, about 4 for a quadratic
one. Seconds per call (the best of the rounds).

    PYTHONPATH=build/python python3 bench/long_texts.py [--rounds 2] [--sizes 1000,2000,4000]
"""
import argparse
import json

import quorlane_core as q

from growth import growth_row

SCHEMA = q.Schema.from_json(json.dumps({"dialect": "postgres", "tables": {
    "t": {"columns": [{"name": "a", "type": "int"}, {"name": "ts", "type": "timestamp"},
                      {"name": "email", "type": "text", "tags": ["PII"]}]}}}))
POLICY = json.dumps({"data_protection": {"blocked_columns": [{"table": "t", "columns": ["email"]}]}})

SHAPES = {
    "and-filter": lambda n: "SELECT a FROM t WHERE " + " AND ".join(f"a <> {i}" for i in range(n)),
    "or-filter": lambda n: "SELECT a FROM t WHERE " + " OR ".join(f"a = {i}" for i in range(n)),
    "in-list": lambda n: "SELECT a FROM t WHERE a IN (" + ", ".join(str(i) for i in range(n)) + ")",
    "sum-item": lambda n: "SELECT " + " + ".join(["a"] * n) + " FROM t",
    "case-item": lambda n: "SELECT CASE " + " ".join(f"WHEN a = {i} THEN {i}" for i in range(n)) + " END FROM t",
    "union-all": lambda n: " UNION ALL ".join(["SELECT a, email FROM t"] * n),
    # Calls in FROM over the items before them, each typed where the earlier items stand.
    "unnest-items": lambda n: "SELECT 1 FROM t, " + ", ".join(f"unnest(ARRAY[t.a]) x{i}" for i in range(n)),
}

CALLS = {
    "check_equivalence": lambda sql: q.check_equivalence(sql, sql, SCHEMA),
    "check_query_pii": lambda sql: q.check_query_pii(sql, SCHEMA),
    "check_policy": lambda sql: q.check_policy(sql, SCHEMA, POLICY),
    "validate": lambda sql: q.validate(sql, SCHEMA),
    "explain": lambda sql: q.explain(sql, SCHEMA),
    "column_lineage": lambda sql: q.column_lineage(sql, schema=SCHEMA),
    "extract_metadata": q.extract_metadata,
    "prune_schema": lambda sql: q.prune_schema(sql, SCHEMA),
    "transpile": lambda sql: q.transpile(sql, "postgres", "mysql"),
}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--rounds", type=int, default=2)
    ap.add_argument("--sizes", default="1000,2000,4000")
    args = ap.parse_args()
    sizes = [int(x) for x in args.sizes.split(",")]
    print(f"{'shape':<11s} {'call':<18s} " + " ".join(f"{n:>9d}" for n in sizes) + "  ratio")
    for shape, text in SHAPES.items():
        for call, fn in CALLS.items():
            growth_row(f"{shape:<11s} {call:<18s}", sizes, args.rounds, lambda n: fn(text(n)))


if __name__ == "__main__":
    main()
