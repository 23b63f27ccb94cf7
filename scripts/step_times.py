#!/usr/bin/env python3
"""The time of each step of scripts/test.sh over its last runs, so that growth shows early.

    scripts/step_times.py [FILE] [--runs N]

FILE is the table test.sh appends to (QL_STEP_TIMES, default build/step-times.tsv). One column
per run, oldest first: wall seconds / CPU seconds of each step, then the growth of each step's
CPU time from the oldest run shown to the newest (CPU time moves less with a busy machine than
wall time does). A failed step is marked with "!"; "-" is a step the run did not reach.
"""
import argparse
import os
import sys

FIELDS = ("run", "commit", "cores", "step", "wall_s", "cpu_s", "status")


def read_runs(path):
    """The runs in the file, oldest first: (run, commit, cores, {step: (wall, cpu, ok)}, [steps])."""
    runs = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            cells = line.rstrip("\n").split("\t")
            # The header, and a line cut short by a run that was stopped while writing it.
            if len(cells) != len(FIELDS) or cells[0] == "run":
                continue
            run, commit, cores, step, wall, cpu, status = cells
            try:
                times = (float(wall), float(cpu), status == "ok")
            except ValueError:
                continue
            entry = runs.setdefault(run, (run, commit, cores, {}, []))
            if step not in entry[3]:
                entry[4].append(step)
            entry[3][step] = times
    return sorted(runs.values(), key=lambda r: r[0])


def step_order(runs):
    """Every step in the order the runs took them, newest run first."""
    order = []
    for run in reversed(runs):
        for i, step in enumerate(run[4]):
            if step in order:
                continue
            # After the step it followed in this run, when an earlier-listed run had that one.
            before = run[4][i - 1] if i else None
            order.insert(order.index(before) + 1 if before in order else len(order), step)
    return order


def cell(times):
    if times is None:
        return "-"
    wall, cpu, ok = times
    return f"{wall:.0f} / {cpu:.0f}" + ("" if ok else " !")


def growth(first, last):
    if first is None or last is None or first[1] <= 0:
        return ""
    return f"{(last[1] - first[1]) / first[1] * 100:+.0f}%"


def table(runs):
    steps = step_order(runs)
    head = ["step"] + [f"{r[0]} {r[1]} {r[2]}c" for r in runs] + (["CPU growth"] if len(runs) > 1 else [])
    rows = []
    for step in steps:
        per = [r[3].get(step) for r in runs]
        rows.append([step] + [cell(t) for t in per] + ([growth(per[0], per[-1])] if len(runs) > 1 else []))
    totals = []
    for r in runs:
        done = r[3].values()
        totals.append((sum(t[0] for t in done), sum(t[1] for t in done), all(t[2] for t in done)))
    rows.append(["total"] + [cell(t) for t in totals] + ([growth(totals[0], totals[-1])] if len(runs) > 1 else []))
    widths = [max(len(row[i]) for row in [head] + rows) for i in range(len(head))]
    lines = ["  ".join(c.ljust(w) if i == 0 else c.rjust(w) for i, (c, w) in enumerate(zip(row, widths)))
             for row in [head] + rows]
    return "\n".join(lines)


def main(argv=None):
    parser = argparse.ArgumentParser(description="The step times of scripts/test.sh over its last runs.")
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser.add_argument("file", nargs="?", default=os.environ.get("QL_STEP_TIMES")
                        or os.path.join(root, "build", "step-times.tsv"))
    parser.add_argument("--runs", type=int, default=8, help="how many of the last runs (default 8)")
    args = parser.parse_args(argv)
    if args.runs < 1:
        parser.error("--runs must be at least 1")
    try:
        runs = read_runs(args.file)
    except OSError as err:
        print(f"step_times: cannot read {args.file}: {err.strerror}", file=sys.stderr)
        return 1
    if not runs:
        print(f"step_times: no step times in {args.file}", file=sys.stderr)
        return 1
    print(f"Step times of the last {min(args.runs, len(runs))} run(s), wall seconds / CPU seconds"
          " (run start, commit, cores):")
    print(table(runs[-args.runs:]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
