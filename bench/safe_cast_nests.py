"""Time and text size of translating a fallback chain of safe casts as it nests deeper: each level is
COALESCE(CAST(TRY_CAST(<the level below> AS DATE) AS VARCHAR), note). The text should grow by about the
same amount at each level (the ratio column near depth/previous depth), never double per level.

    PYTHONPATH=build/python python3 bench/safe_cast_nests.py [--rounds 3] [--depths 7,20,50]
"""
import argparse
import time

import quorlane_core as q


def nest(depth):
    x = "note"
    for _ in range(depth):
        x = f"COALESCE(CAST(TRY_CAST({x} AS DATE) AS VARCHAR), note)"
    return f"SELECT id, {x} AS c FROM orders ORDER BY id"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--depths", default="7,20,50")
    ap.add_argument("--targets", default="postgres,mysql,sqlite")
    args = ap.parse_args()
    depths = [int(d) for d in args.depths.split(",")]
    print(f"{'target':<9s} {'depth':>5s} {'seconds':>9s} {'chars':>9s}  ratio")
    for target in args.targets.split(","):
        last = None
        for depth in depths:
            sql = nest(depth)
            best, out = float("inf"), None
            for _ in range(args.rounds):
                start = time.perf_counter()
                out = q.transpile(sql, "duckdb", target)
                best = min(best, time.perf_counter() - start)
            size = len(out["transpiled_sql"][-1]) if out["success"] else 0
            ratio = f"{size / last:5.1f}" if last and size else "    -"
            print(f"{target:<9s} {depth:5d} {best:9.4f} {size:9d}  {ratio}{'' if out['success'] else '  refused: ' + out['error']}",
                  flush=True)
            last = size or last


if __name__ == "__main__":
    main()
