"""check_query_pii over one UNION of many branches, each reading a PII column: the time per branch
at each length, which stays flat while the check is linear in the branches it reads.

    PYTHONPATH=build/python python3 bench/pii_union.py [--rounds 5] [--longest 6400]
"""
import argparse
import json
import statistics
import time

import quorlane_core as q

SCHEMA = {"dialect": "postgres", "tables": {"customers": {"columns": [
    {"name": "id", "type": "INT"}, {"name": "email", "type": "TEXT"}, {"name": "ssn", "type": "TEXT"}]}}}
FORMS = {
    "named columns": "SELECT id, email FROM customers WHERE id = {i}",
    "aliased": "SELECT c{i}.ssn AS s FROM customers c{i}",
    "star": "SELECT * FROM customers WHERE id = {i}",
}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--longest", type=int, default=6400)
    args = ap.parse_args()
    s = q.Schema.from_json(json.dumps(SCHEMA))
    lengths = []
    n = 200
    while n <= args.longest:
        lengths.append(n)
        n *= 2
    print("microseconds per UNION branch, median of the rounds, by the number of branches")
    print(f"  {'form':16s} {'set':9s} " + " ".join(f"{n:>7d}" for n in lengths))
    for name, form in FORMS.items():
        for sep in (" UNION ALL ", " UNION "):
            row = []
            for n in lengths:
                sql = sep.join(form.format(i=i) for i in range(n))
                q.check_query_pii(sql, s)  # warm
                times = []
                for _ in range(args.rounds):
                    start = time.thread_time()
                    q.check_query_pii(sql, s)
                    times.append((time.thread_time() - start) / n * 1e6)
                row.append(statistics.median(times))
            print(f"  {name:16s} {sep.strip():9s} " + " ".join(f"{t:7.1f}" for t in row))


if __name__ == "__main__":
    main()
