"""Peak memory per input byte of every public function, at two input sizes.

Each row makes its input, then in a fresh process resets the peak resident set (Linux's
/proc/self/clear_refs), makes the call, and reads the peak: the growth over the process just
before the call, which already holds the input, divided by the input's bytes. A figure that stays
the same from the smaller input to the four times larger one is memory bounded per input byte; a
figure that grows with the size is memory that grows faster than the input.

    python3 bench/memory.py --build build-bench [--quick]
"""

import argparse
import hashlib
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

SIZES = [1_000_000, 4_000_000]
QUICK_SIZES = [100_000, 400_000]


def _schema_json(tables, columns=("a", "b", "c", "d")):
    return json.dumps({"tables": {("t" if i == 0 else f"t{i}"): {"columns": [{"name": c, "type": "INT"}
                                                                              for c in columns]}
                                  for i in range(tables)}})


def _grow(head, item, tail, size):
    """head + item(1) + item(2) + ... + tail, at least `size` bytes long."""
    parts, n, i = [head], len(head) + len(tail), 0
    while n < size:
        s = item(i)
        parts.append(s)
        n += len(s)
        i += 1
    return "".join(parts) + tail


def script(size):
    """Statements over t(a, b), each ended by ";\\n"."""
    return _grow("", lambda i: f"SELECT a, b FROM t WHERE a > {i} AND b <= {i + 5};\n", "", size)


def wide(size):
    """One SELECT whose list of computed columns makes up its size."""
    return _grow("SELECT a AS c", lambda i: f", a + {i} AS c{i}", " FROM t WHERE b > 1", size)


def or_terms(size):
    """One SELECT whose WHERE is a chain of OR terms."""
    return _grow("SELECT a FROM t WHERE a = -1", lambda i: f" OR a = {i}", "", size)


def ddl(size):
    return _grow("", lambda i: f"CREATE TABLE t{i} (a INT, b INT, c TEXT, d DATE);\n", "", size)


def tables(size):
    """A schema of tables of four columns whose JSON text has about `size` bytes."""
    return _schema_json(max(1, size // 130))


def _schema(q, text):
    return q.Schema.from_json(text)


def _dbt(size):
    """A dbt project of models reading one source, `size` bytes of model text in all."""
    root = pathlib.Path(tempfile.mkdtemp(prefix="qlbench-dbt-"))
    (root / "dbt_project.yml").write_text("name: bench\nversion: '1.0'\nmodel-paths: ['models']\n")
    (root / "models").mkdir()
    written, i = 0, 0
    while written < size:
        text = f"SELECT a, b, a + {i} AS c FROM {{{{ ref('m{max(0, i - 1)}') }}}} WHERE b > {i}\n"
        (root / "models" / f"m{i}.sql").write_text(text)
        written += len(text)
        i += 1
    return root, written


# (function, what grows, make(q, size) -> (arguments, input bytes), call(q, arguments))
def _rows():
    s1 = _schema_json(1)
    return [
        ("transpile", "script", lambda q, n: ((script(n), "postgres", "duckdb"), n), lambda q, a: q.transpile(*a)),
        ("format_sql", "script", lambda q, n: ((script(n),), n), lambda q, a: q.format_sql(*a)),
        ("validate", "script", lambda q, n: ((script(n), _schema(q, s1)), n), lambda q, a: q.validate(*a)),
        ("lint", "script", lambda q, n: ((script(n), _schema(q, s1)), n), lambda q, a: q.lint(*a)),
        ("scan_sql", "script", lambda q, n: ((script(n),), n), lambda q, a: q.scan_sql(*a)),
        ("is_safe", "script", lambda q, n: ((script(n),), n), lambda q, a: q.is_safe(*a)),
        ("analyze_tags", "script", lambda q, n: ((script(n), "postgres"), n), lambda q, a: q.analyze_tags(*a)),
        ("extract_metadata", "script", lambda q, n: ((script(n),), n), lambda q, a: q.extract_metadata(*a)),
        ("generate_tests", "script", lambda q, n: ((script(n), _schema(q, s1)), n),
         lambda q, a: q.generate_tests(*a)),
        ("analyze_migration", "DDL script", lambda q, n: ((ddl(n), _schema(q, s1)), n),
         lambda q, a: q.analyze_migration(*a)),
        ("track_lineage", "queries", lambda q, n: ((script(n).split(";\n")[:-1], _schema(q, s1)), n),
         lambda q, a: q.track_lineage(*a)),
        ("check_semantics", "select items", lambda q, n: ((wide(n), _schema(q, s1)), n),
         lambda q, a: q.check_semantics(*a)),
        ("check_query_pii", "OR terms", lambda q, n: ((or_terms(n), _schema(q, s1)), n),
         lambda q, a: q.check_query_pii(*a)),
        ("check_policy", "OR terms", lambda q, n: ((or_terms(n), _schema(q, s1), '{"cost_control": {}}'), n),
         lambda q, a: q.check_policy(*a)),
        ("check_equivalence", "select items", lambda q, n: ((wide(n // 2), wide(n // 2) + " AND a > 0",
                                                             _schema(q, s1)), n),
         lambda q, a: q.check_equivalence(*a)),
        ("compare_queries", "select items", lambda q, n: ((wide(n // 2), wide(n // 2) + " AND a > 0"), n),
         lambda q, a: q.compare_queries(*a)),
        ("explain", "select items", lambda q, n: ((wide(n), _schema(q, s1)), n), lambda q, a: q.explain(*a)),
        ("evaluate", "select items", lambda q, n: ((wide(n), _schema(q, s1)), n), lambda q, a: q.evaluate(*a)),
        ("fix", "select items", lambda q, n: ((wide(n), _schema(q, s1)), n), lambda q, a: q.fix(*a)),
        ("correct", "select items", lambda q, n: ((wide(n), _schema(q, s1)), n), lambda q, a: q.correct(*a)),
        ("rewrite", "select items", lambda q, n: ((wide(n), _schema(q, s1)), n), lambda q, a: q.rewrite(*a)),
        ("complete", "select items", lambda q, n: ((wide(n), n // 2, _schema(q, s1)), n),
         lambda q, a: q.complete(*a)),
        ("column_lineage", "select items", lambda q, n: ((wide(n),), n), lambda q, a: q.column_lineage(*a)),
        ("diff_lineage", "select items", lambda q, n: ((wide(n // 2), wide(n // 2) + " AND a > 0"), n),
         lambda q, a: q.diff_lineage(*a)),
        ("extract_output_columns", "select items", lambda q, n: ((wide(n),), n),
         lambda q, a: q.extract_output_columns(*a)),
        ("prune_schema", "select items", lambda q, n: ((wide(n), _schema(q, s1)), n),
         lambda q, a: q.prune_schema(*a)),
        ("optimize_for_query", "select items", lambda q, n: ((wide(n), _schema(q, s1)), n),
         lambda q, a: q.optimize_for_query(*a)),
        ("Schema.from_json", "tables", lambda q, n: ((tables(n),), len(tables(n))),
         lambda q, a: q.Schema.from_json(*a)),
        ("Schema.from_yaml", "tables", lambda q, n: ((tables(n),), len(tables(n))),  # JSON is YAML
         lambda q, a: q.Schema.from_yaml(*a)),
        ("Schema.from_ddl / import_ddl", "DDL script", lambda q, n: ((ddl(n),), n), lambda q, a: q.import_ddl(*a)),
        ("Schema.to_json", "tables", lambda q, n: ((_schema(q, tables(n)),), len(tables(n))),
         lambda q, a: a[0].to_json()),
        ("export_ddl", "tables", lambda q, n: ((_schema(q, tables(n)),), len(tables(n))),
         lambda q, a: q.export_ddl(*a)),
        ("diff_schemas", "tables", lambda q, n: ((_schema(q, tables(n // 2)), _schema(q, _schema_json(
            max(1, n // 260), ("a", "b", "c", "e")))), n), lambda q, a: q.diff_schemas(*a)),
        ("schema_fingerprint", "tables", lambda q, n: ((_schema(q, tables(n)),), len(tables(n))),
         lambda q, a: q.schema_fingerprint(*a)),
        ("classify_pii", "tables", lambda q, n: ((_schema(q, tables(n)),), len(tables(n))),
         lambda q, a: q.classify_pii(*a)),
        ("optimize_context", "tables", lambda q, n: ((_schema(q, tables(n)),), len(tables(n))),
         lambda q, a: q.optimize_context(*a)),
        ("resolve_term", "tables", lambda q, n: (("total amount", _schema(q, tables(n))), len(tables(n))),
         lambda q, a: q.resolve_term(*a)),
        ("parse_dbt_project", "model files", lambda q, n: _dbt_args(n), lambda q, a: q.parse_dbt_project(*a)),
        ("DataParitySession", "rows answered", lambda q, n: _parity_args(n), lambda q, a: _parity_run(q, *a)),
    ]


def _dbt_args(n):
    root, written = _dbt(n)
    return (str(root),), written


def _parity_args(n):
    """Two SQLite tables of about n/40 rows that differ in every tenth row."""
    import sqlite3

    db = sqlite3.connect(":memory:")
    # The hashing queries call md5, which SQLite leaves to its host.
    db.create_function("md5", 1, lambda s: None if s is None else hashlib.md5(str(s).encode()).hexdigest())
    db.executescript("CREATE TABLE a (id INT PRIMARY KEY, v TEXT); CREATE TABLE b (id INT PRIMARY KEY, v TEXT);")
    rows = max(10, n // 40)
    db.executemany("INSERT INTO a VALUES (?, ?)", ((i, f"value {i}") for i in range(rows)))
    db.executemany("INSERT INTO b VALUES (?, ?)", ((i, f"value {i}" if i % 10 else "other") for i in range(rows)))
    spec = json.dumps({"table1": {"table": "a"}, "table2": {"table": "b"}, "dialect1": "sqlite",
                       "dialect2": "sqlite", "config": {"key_columns": ["id"], "extra_columns": ["v"],
                                                        "algorithm": "hashdiff"}})
    # The answers' bytes are counted as the session reads them; the figure is set in _parity_run.
    return (db, spec), 0


def _parity_run(q, db, spec):
    session = q.DataParitySession(spec)
    action, read = session.start(), 0
    while action["type"] == "ExecuteSql":
        answers = json.dumps([{"id": t["id"], "rows": [[None if v is None else str(v) for v in row]
                                                       for row in db.execute(t["sql"])]}
                              for t in action["tasks"]])
        read += len(answers)
        action = session.step(answers)
    return read


def _status_kb(key):
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith(key):
                return int(line.split()[1]) * 1024
    return 0


def measure_one(index, size):
    """In this (fresh) process: the peak growth of row `index`'s call on an input of `size` bytes."""
    import gc
    import quorlane_core as q

    function, what, make, call = _rows()[index]
    args, nbytes = make(q, size)
    q.transpile("SELECT 1", "generic", "postgres")
    gc.collect()
    with open("/proc/self/clear_refs", "w") as f:
        f.write("5")
    rest = _status_kb("VmRSS")
    result = call(q, args)
    peak = _status_kb("VmHWM")
    if function == "DataParitySession":
        nbytes = result
    if function == "parse_dbt_project":
        shutil.rmtree(args[0])
    return {"function": function, "input": what, "bytes": nbytes, "growth": peak - rest}


def figures(build, sizes):
    """Every row at every size, each in a process of its own."""
    out = []
    env = dict(os.environ, QUORLANE_TELEMETRY="0")
    for i, (function, what, _, _) in enumerate(_rows()):
        runs = []
        for size in sizes:
            run = subprocess.run([sys.executable, __file__, "--build", str(build), "--one", str(i), str(size)],
                                 capture_output=True, text=True, env=env)
            runs.append(json.loads(run.stdout) if run.returncode == 0 else {"error": run.stderr.strip()[-200:]})
        out.append({"function": function, "input": what, "runs": runs})
    return out


def print_figures(rows):
    print("\nPeak memory per input byte of every function (growth of the resident set over the process"
          " just before the call, which holds the input)")
    print(f"  {'function':30s}{'input':16s}{'bytes':>10s}{'B/byte':>8s}{'bytes':>10s}{'B/byte':>8s}")
    for r in rows:
        cells = []
        for run in r["runs"]:
            if "error" in run:
                cells.append(f"{'failed':>18s}")
            else:
                per = run["growth"] / run["bytes"] if run["bytes"] else float("nan")
                cells.append(f"{run['bytes']:>10d}{per:>8.1f}")
        print(f"  {r['function']:30s}{r['input']:16s}" + "".join(cells))


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", type=pathlib.Path, default=pathlib.Path(__file__).parent.parent / "build-bench")
    ap.add_argument("--quick", action="store_true", help="inputs a tenth of the size")
    ap.add_argument("--json", type=pathlib.Path, help="also write the figures to this file")
    ap.add_argument("--one", nargs=2, type=int, help=argparse.SUPPRESS)
    args = ap.parse_args()
    sys.path.insert(0, str(args.build / "python"))
    if args.one:
        print(json.dumps(measure_one(*args.one)))
        return
    if not pathlib.Path("/proc/self/clear_refs").exists():
        sys.exit("the peak resident set cannot be reset here (no /proc/self/clear_refs)")
    rows = figures(args.build, QUICK_SIZES if args.quick else SIZES)
    print_figures(rows)
    if args.json:
        args.json.write_text(json.dumps(rows, indent=1))


if __name__ == "__main__":
    main()
