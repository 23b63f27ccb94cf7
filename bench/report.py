"""The benchmark report: the engine from C++ (bench_report) and the Python calls, side by side in
one run, against PostgreSQL's parser (libpg_query) on the same texts. Run it through
scripts/bench.sh, which builds in release mode first.

    python3 bench/report.py --build build-bench [--seconds S] [--quick] [--json FILE]

Times are CPU time of one thread, the best of several rounds (the scripts get eight times the time
for their rounds); MB is 10^6 bytes. A ratio "÷ pg" is our time divided by libpg_query's on the
queries both handle: below 1 we are faster.
"""
import argparse
import json
import math
import re
import os
import pathlib
import statistics
import subprocess
import sys
import time

BENCH = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(BENCH))
import memory  # noqa: E402
from paired import paired_ratios  # noqa: E402


# ---------------------------------------------------------------- measuring from Python

def seconds_of(fn, arg, calls, clock=time.thread_time):
    start = clock()
    for _ in range(calls):
        fn(arg)
    return clock() - start


def calibrate(fn, arg, clock=time.thread_time):
    """A number of calls of fn(arg) that takes at least 2 ms, and the seconds it took."""
    calls = 1
    round_s = seconds_of(fn, arg, calls, clock)
    while round_s < 2e-3 and calls < 1 << 22:
        calls *= 4
        round_s = seconds_of(fn, arg, calls, clock)
    return calls, round_s


def time_per_call(fn, arg, budget):
    """CPU seconds per call of fn(arg) on this thread: the best of several rounds of a calibrated
    number of calls (as bench_report measures)."""
    calls, round_s = calibrate(fn, arg)
    best = round_s / calls
    rounds = max(2, min(25, int(budget / max(round_s, 1e-9))))
    for _ in range(rounds - 1):
        best = min(best, seconds_of(fn, arg, calls) / calls)
    return best


def times_per_call(fn, args, budget, clock=time.thread_time):
    """time_per_call for texts of growing size, measured in turns (as bench_report measures the
    scripts), so that a busy spell weighs on every size alike."""
    calls, best = [], []
    for arg in args:
        n, round_s = calibrate(fn, arg, clock)
        calls.append(n)
        best.append(round_s / n)
    one_round = sum(b * n for b, n in zip(best, calls))
    rounds = max(3, min(25, int(budget / max(one_round, 1e-9))))
    for _ in range(rounds - 1):
        for i, arg in enumerate(args):
            best[i] = min(best[i], seconds_of(fn, arg, calls[i], clock) / calls[i])
    return best


# As in bench_report: the scripts get more rounds than one query, so that their best is a quiet one.
SCRIPT_BUDGET = 8


def python_figures(report, seconds):
    import quorlane_core as q

    ops = {
        "py_transpile": lambda s: q.transpile(s, "generic", "postgres"),
        "py_format_sql": lambda s: q.format_sql(s, "generic"),
    }
    # The other roads measured on the corpora only: each main target, and PostgreSQL to itself.
    roads = {key: (lambda s, src=src, dst=dst: q.transpile(s, src, dst)) for key, _, src, dst in ROAD_ROWS}
    for corpus in report["corpora"]:
        budget = seconds / max(1, len(corpus["queries"]))
        texts = [(BENCH / "corpus" / corpus["name"] / (qq["name"] + ".sql")).read_text() for qq in corpus["queries"]]
        for name, fn in {**ops, **roads}.items():
            us = []
            for sql in texts:
                us.append(time_per_call(fn, sql, budget) * 1e6 if fn(sql)["success"] else None)
            corpus["ops"][name] = {"us": us, "peak_heap": [None] * len(us)}
        if corpus["name"] == "tpch":
            # The roads' goal is a ratio to format_sql: measured paired and interleaved, so that a slow
            # format_sql spell does not move every road's ratio at once.
            roads_all = {"py_transpile": ops["py_transpile"], **roads}
            ok = [t for t in texts if all(fn(t)["success"] for fn in roads_all.values())]
            if ok:
                corpus["paired"] = {"queries": len(ok), **paired_ratios(ops["py_format_sql"], roads_all, ok,
                                                                        2 * seconds * (len(roads_all) + 1))}
    for entry in report["small"]:
        for name, fn in ops.items():
            entry["us"][name] = time_per_call(fn, entry["sql"], seconds / 6) * 1e6
    # The gap between a Python call and the engine's own time is small next to the swings of a busy
    # machine: measure both sides a few more times in turns and keep the best of each.
    if report["small"]:
        for _ in range(3):
            again = run_report(report["_cmd"], ["--only", "small"])["small"]
            for entry, fresh in zip(report["small"], again):
                for name, us in fresh["us"].items():
                    if us is not None and entry["us"].get(name) is not None:
                        entry["us"][name] = min(entry["us"][name], us)
                for name, fn in ops.items():
                    entry["us"][name] = min(entry["us"][name], time_per_call(fn, entry["sql"], seconds / 6) * 1e6)
    rule_figures(report, seconds)
    statements = report["script_statements"]
    scripts = report["scripts"]
    if statements and scripts["sizes"]:
        texts = [build_script(statements, size) for size in scripts["sizes"]]
        ok = [ops["py_transpile"](t)["success"] for t in texts]
        measured = iter(times_per_call(ops["py_transpile"], [t for t, good in zip(texts, ok) if good],
                                       SCRIPT_BUDGET * seconds))
        seconds_list = [next(measured) if good else None for good in ok]
        scripts["ops"]["py_transpile"] = {"seconds": seconds_list, "peak_heap": [None] * len(seconds_list)}


def rule_figures(report, seconds):
    """lint and analyze_tags from Python on the TPC-H queries, and sqlfluff's lint of the same texts
    where it is installed (one call per query: a call takes about a second)."""
    import quorlane_core as q

    tpch = next((c for c in report["corpora"] if c["name"] == "tpch"), None)
    if tpch is None:
        return
    schema = q.Schema.from_json('{"tables": {"lineitem": {"columns": [{"name": "l_orderkey", "type": "INT"}]}}}')
    texts = [(BENCH / "corpus" / "tpch" / (qq["name"] + ".sql")).read_text() for qq in tpch["queries"]]
    budget = seconds / max(1, len(texts))
    for name, fn in (("py_lint", lambda s: q.lint(s, schema)),
                     ("py_analyze_tags", lambda s: q.analyze_tags(s, "postgres"))):
        tpch["ops"][name] = {"us": [time_per_call(fn, t, budget) * 1e6 for t in texts], "peak_heap": [None] * len(texts)}
    # Validation plans against the full TPC-H tables; a query that does not validate has no figure.
    full = q.Schema.from_yaml((BENCH / "corpus" / "tpch_schema.yaml").read_text())
    validate = lambda s: q.validate(s, full)  # noqa: E731
    tpch["ops"]["py_validate"] = {"us": [time_per_call(validate, t, budget) * 1e6 if validate(t)["valid"] else None
                                         for t in texts], "peak_heap": [None] * len(texts)}
    for name, fn in (("py_explain", lambda s: q.explain(s, full)), ("py_evaluate", lambda s: q.evaluate(s, full))):
        tpch["ops"][name] = {"us": [time_per_call(fn, t, budget) * 1e6 if validate(t)["valid"] else None
                                    for t in texts], "peak_heap": [None] * len(texts)}
    prepare_figures(tpch, texts, full, budget)
    try:
        import sqlfluff
    except ImportError:
        return
    us = []
    for t in texts:
        start = time.thread_time()
        sqlfluff.lint(t, dialect="ansi")
        us.append((time.thread_time() - start) * 1e6)
    tpch["ops"]["sqlfluff_lint"] = {"us": us, "peak_heap": [None] * len(us)}


def wall_per_call(fn, arg, budget):
    """Wall time of one call: a round trip to a server spends its time in another process."""
    fn(arg)
    calls, start = 0, time.perf_counter()
    while True:
        fn(arg)
        calls += 1
        elapsed = time.perf_counter() - start
        if elapsed >= budget or calls >= 10000:
            return elapsed / calls


def prepare_figures(tpch, texts, schema, budget):
    """PostgreSQL's own PREPARE of each TPC-H query over a Unix socket (parse, analyse and plan in the
    server, one round trip), beside validate from Python, both in wall time. Needs the test servers
    (scripts/setup.sh --tests); without them the rows are left out."""
    import quorlane_core as q
    sys.path.insert(0, str(BENCH.parent / "tests" / "python"))
    try:
        from engines.postgres import PostgresServer
        server = PostgresServer()
    except Exception as e:  # noqa: BLE001 - no server here: the rows are optional
        print(f"(PostgreSQL PREPARE rows left out: {e})", file=sys.stderr)
        return
    try:
        engine = server.database("bench_tpch")
        engine.script(q.export_ddl(schema))
        cur = engine.con.cursor()

        # Both statements go in one simple query, so a figure is one round trip, as the rows say.
        def prepare(sql):
            cur.execute("PREPARE ql_bench AS " + sql + "; DEALLOCATE ql_bench")

        prepared, validated = [], []
        for t in texts:
            sql = t.strip().rstrip(";")
            try:
                prepare(sql)
            except Exception:  # noqa: BLE001 - a query PostgreSQL does not read has no figure
                prepared.append(None)
                validated.append(None)
                continue
            prepared.append(wall_per_call(prepare, sql, budget) * 1e6)
            ok = q.validate(t, schema)["valid"]
            validated.append(wall_per_call(lambda s: q.validate(s, schema), t, budget) * 1e6 if ok else None)
        cur.close()
        tpch["ops"]["pg_prepare_wall"] = {"us": prepared, "peak_heap": [None] * len(prepared)}
        tpch["ops"]["py_validate_wall"] = {"us": validated, "peak_heap": [None] * len(validated)}
    finally:
        server.stop()


TPCH_SCHEMA = BENCH.parent / "tests" / "cpp" / "lineage" / "fixtures" / "tpch_schema.json"


def cte_chain(n):
    """n CTEs, each reading the one before twice (a self-join), and a query over the last."""
    parts = ["c0 AS (SELECT l_orderkey AS x, l_quantity AS y FROM lineitem)"]
    for i in range(1, n):
        parts.append(f"c{i} AS (SELECT a.x AS x, b.y AS y FROM c{i - 1} a JOIN c{i - 1} b ON a.x = b.x)")
    return "WITH " + ", ".join(parts) + f" SELECT x, y FROM c{n - 1}"


CHAIN_LENGTHS = [15, 30]


def lineage_figures(report, seconds):
    """column_lineage from Python: each TPC-H query with the TPC-H schema, and CTE chains."""
    import quorlane_core as q

    schema = q.Schema.from_file(str(TPCH_SCHEMA))
    fn = lambda s: q.column_lineage(s, schema=schema)  # noqa: E731
    for corpus in report["corpora"]:
        if corpus["name"] != "tpch":
            continue
        budget = seconds / max(1, len(corpus["queries"]))
        texts = [(BENCH / "corpus" / "tpch" / (qq["name"] + ".sql")).read_text() for qq in corpus["queries"]]
        us = [time_per_call(fn, sql, budget) * 1e6 if fn(sql)["column_dict"] else None for sql in texts]
        corpus["ops"]["py_column_lineage"] = {"us": us, "peak_heap": [None] * len(us)}
    chains = [cte_chain(n) for n in CHAIN_LENGTHS]
    report["cte_chain"] = {"n": CHAIN_LENGTHS,
                           "us": [t * 1e6 for t in times_per_call(fn, chains, SCRIPT_BUDGET * seconds)]}


# ---------------------------------------------------------------- growth of the analyses
# One row per function and the one dimension of its input that grows, n to 8n: the time at 8n over
# the time at n (linear is 8) and the exponent of the fit (linear is 1). An exponent above 1.3 is
# flagged.

def _schema(q, columns):
    return q.Schema.from_json(json.dumps({"tables": {"t": {"columns": [{"name": c, "type": "INT"} for c in columns]}}}))


def _cte_chain(q, n):
    return (["WITH c0 AS (SELECT a, b FROM t)" + "".join(f", c{i} AS (SELECT a, b + 1 AS b FROM c{i - 1})"
                                                        for i in range(1, n)) + f" SELECT a, b FROM c{n - 1}"],
            _schema(q, ["a", "b"]))


def _statements(q, n):
    return "".join(f"SELECT a, b FROM t WHERE a > {i} AND b <= {i + 5};\n" for i in range(n)), _schema(q, ["a", "b"])


def _star_columns(q, n):
    return "SELECT * FROM t WHERE c0 > 5", _schema(q, [f"c{i}" for i in range(n)])


# Pairs of queries over t(a, b) that differ in their last term, so that nothing short-cuts the
# comparison of two equal texts: (query A, query B) for size n.
PAIR_SHAPES = {
    "operator chain": lambda n: ("SELECT " + " + ".join(["a"] * n) + " AS x FROM t",
                                 "SELECT " + " + ".join(["a"] * (n - 1) + ["b"]) + " AS x FROM t"),
    "IN-list items": lambda n: (f"SELECT a FROM t WHERE a IN ({', '.join(str(i) for i in range(n))})",
                                f"SELECT a FROM t WHERE a IN ({', '.join(str(i) for i in range(1, n + 1))})"),
    "OR terms": lambda n: ("SELECT a FROM t WHERE " + " OR ".join(f"a = {i}" for i in range(n)),
                           "SELECT a FROM t WHERE " + " OR ".join(f"b = {i}" if i == n - 1 else f"a = {i}"
                                                                  for i in range(n))),
    "repeated NOT": lambda n: ("SELECT a FROM t WHERE " + "NOT " * n + "a = 1",
                               "SELECT a FROM t WHERE " + "NOT " * n + "a = 2"),
    "CTEs in a chain": lambda n: tuple(
        "WITH c0 AS (SELECT a, b FROM t)" + "".join(f", c{i} AS (SELECT a, b + 1 AS b FROM c{i - 1})"
                                                    for i in range(1, n)) + f" SELECT a, b FROM c{n - 1} WHERE a > {k}"
        for k in (0, 1)),
}


def _pair(shape):
    return lambda q, n: (*PAIR_SHAPES[shape](n), _schema(q, ["a", "b"]))


def _join_chain(q, n):
    return ("SELECT t0.a FROM t t0" + "".join(f" JOIN t t{i} ON t{i}.a = t{i - 1}.b" for i in range(1, n + 1)),
            _schema(q, ["a", "b"]))


def _comma_chain(q, n):
    return ("SELECT t0.a FROM t t0" + "".join(f", t t{i}" for i in range(1, n + 1)) + " WHERE " +
            " AND ".join(f"t{i}.a = t{i - 1}.b" for i in range(1, n + 1)), _schema(q, ["a", "b"]))


# A policy whose rules read every table and column of a query: a blocked column, a cap on joins.
_POLICY = json.dumps({"data_protection": {"blocked_columns": [{"table": "t", "columns": ["secret"], "message": "x"}]},
                      "cost_control": {"max_joins": 1_000_000}})


def _or_terms(q, n):
    return "SELECT a FROM t WHERE " + " OR ".join(f"a = {i}" for i in range(n)), _schema(q, ["a", "b"])


def _json_columns(q, n):
    return json.dumps({"tables": {"t": {"columns": [{"name": f"c{i}", "type": "INT"} for i in range(n)],
                                        "primary_key": [f"c{i}" for i in range(n)]}}})


def _yaml_columns(q, n):
    return "tables:\n  t:\n    columns:\n" + "".join(f"      - {{name: c{i}, type: INT}}\n" for i in range(n))


def _division_chain(q, n):
    # DuckDB's // reaches PostgreSQL as calls nested n deep.
    return "SELECT 1" + " // 1" * n, "duckdb", "postgres"


def _user_calls(q, n):
    return "SELECT " + " + ".join(["my_fn(a)"] * n) + " FROM t", "postgres", "duckdb"


def _nested_casts(q, n):
    # An error-based read nested n deep: each level casts a subquery of a credential column.
    return ("SELECT id FROM t WHERE id = 1 AND 1 = " + "CAST((SELECT password FROM admins WHERE id = " * n + "1" +
            ") AS int)" * n,)


def _nested_calls(q, n):
    return ("SELECT id FROM t WHERE id = 1 AND " + "substr((SELECT password FROM admins WHERE id = " * n + "1" +
            "), 1, 1)" * n + " = 'r'",)


def _or_tautologies(q, n):
    # Every OR of the chain is a finding of its own, and each OR asks whether one starts there.
    return ("SELECT a FROM t WHERE a = 0 " + "".join(f"OR {i} = {i} " for i in range(n)),)


GROWTH_ROWS = [
    # (function, the dimension that grows, n, the arguments at size k, the call)
    *(("check_equivalence", shape, n, _pair(shape), lambda q, a: q.check_equivalence(*a))
      for shape, n in [("operator chain", 500), ("IN-list items", 1000), ("OR terms", 500), ("repeated NOT", 250),
                       ("CTEs in a chain", 250)]),
    *(("compare_queries", shape, n, _pair(shape), lambda q, a: q.compare_queries(a[0], a[1]))
      for shape, n in [("operator chain", 500), ("IN-list items", 1000), ("OR terms", 500), ("repeated NOT", 250),
                       ("CTEs in a chain", 250)]),
    ("track_lineage", "CTEs in a chain", 400, _cte_chain, lambda q, a: q.track_lineage(*a)),
    ("check_semantics", "joins in a chain", 200, _join_chain, lambda q, a: q.check_semantics(*a)),
    ("check_semantics", "comma joins in a chain", 200, _comma_chain, lambda q, a: q.check_semantics(*a)),
    ("explain", "CTEs in a chain", 400, _cte_chain, lambda q, a: q.explain(a[0][0], a[1])),
    ("explain", "joins in a chain", 200, _join_chain, lambda q, a: q.explain(*a)),
    ("explain", "comma joins in a chain", 200, _comma_chain, lambda q, a: q.explain(*a)),
    ("check_query_pii", "joins in a chain", 200, _join_chain, lambda q, a: q.check_query_pii(*a)),
    ("check_query_pii", "comma joins in a chain", 200, _comma_chain, lambda q, a: q.check_query_pii(*a)),
    ("check_query_pii", "CTEs in a chain", 200, _cte_chain, lambda q, a: q.check_query_pii(a[0][0], a[1])),
    ("check_query_pii", "OR terms", 2000, _or_terms, lambda q, a: q.check_query_pii(*a)),
    ("check_policy", "joins in a chain", 200, _join_chain, lambda q, a: q.check_policy(*a, _POLICY)),
    ("check_policy", "comma joins in a chain", 200, _comma_chain, lambda q, a: q.check_policy(*a, _POLICY)),
    ("transpile", "integer divisions in a chain", 2000, _division_chain, lambda q, a: q.transpile(*a)),
    ("transpile", "calls of a user's function", 2000, _user_calls, lambda q, a: q.transpile(*a)),
    ("scan_sql", "nested casts of subqueries", 1000, _nested_casts, lambda q, a: q.scan_sql(*a)),
    ("scan_sql", "nested calls on subqueries", 1000, _nested_calls, lambda q, a: q.scan_sql(*a)),
    ("scan_sql", "ORs that are each a tautology", 1000, _or_tautologies, lambda q, a: q.scan_sql(*a)),
    ("generate_tests", "statements", 250, _statements, lambda q, a: q.generate_tests(*a)),
    ("generate_tests", "columns of SELECT *", 250, _star_columns, lambda q, a: q.generate_tests(*a)),
    ("Schema.from_json", "columns of one table", 2500, _json_columns, lambda q, a: q.Schema.from_json(a)),
    ("Schema.from_yaml", "columns of one table", 2500, _yaml_columns, lambda q, a: q.Schema.from_yaml(a)),
]


def growth_figures(report, seconds):
    import quorlane_core as q

    rows = []
    for function, dimension, n, make, call in GROWTH_ROWS:
        sizes = [n, 2 * n, 4 * n, 8 * n]
        inputs = [make(q, k) for k in sizes]
        # The CPU time of the whole process: compare_queries and check_equivalence work on a thread of
        # their own, which the caller's thread clock does not see.
        times = times_per_call(lambda a: call(q, a), inputs, SCRIPT_BUDGET * seconds, time.process_time)  # noqa: B023
        rows.append({"function": function, "dimension": dimension, "n": sizes, "seconds": times})
    report["analysis_growth"] = rows


def print_analysis_growth(report):
    rows = report.get("analysis_growth")
    if not rows:
        return
    print("\nGrowth of the analyses with one dimension: time for 8n ÷ time for n (linear is 8) and the exponent")
    print(f"  {'function':18s}{'dimension':26s}{'n':>7s}{'ms at n':>10s}{'ms at 8n':>10s}{'8n ÷ n':>8s}{'exponent':>10s}")
    for r in rows:
        t = r["seconds"]
        ratio = t[-1] / t[0] if t[0] else float("nan")
        exponent = math.log(ratio, 8) if ratio > 0 else float("nan")
        flag = "!" if exponent > 1.3 else " "
        print(f"  {r['function']:18s}{r['dimension']:26s}{r['n'][0]:>7d}{t[0] * 1e3:>10.2f}{t[-1] * 1e3:>10.2f}"
              f"{ratio:>8.1f}{exponent:>9.2f}{flag}")
    print("  (! marks an exponent above 1.3)")


def run_report(cmd, extra):
    return json.loads(subprocess.run(cmd + extra, check=True, capture_output=True, text=True).stdout)


def build_script(statements, size):
    """The same script bench_report measures: the statements repeated, each ended by ";\\n"."""
    parts, total, i = [], 0, 0
    while total < size:
        s = statements[i % len(statements)] + ";\n"
        parts.append(s)
        total += len(s.encode())
        i += 1
    return "".join(parts)


# Scripts for the peak resident memory of a Python process that transpiles one (MB = 10^6 bytes).
RSS_SIZES = [1_000_000, 8_000_000, 32_000_000]


def status_kb(key):
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith(key):
                return int(line.split()[1])
    return None


def peak_rss_of_one(statements_file, size):
    """In a fresh process: the resident set before transpiling a script of `size` bytes (the script
    already made) and its peak during the call, in bytes. The peak is reset first (Linux)."""
    import gc
    import quorlane_core as q

    script = build_script(json.loads(pathlib.Path(statements_file).read_text()), size)
    gc.collect()
    q.transpile("SELECT 1", "generic", "postgres")
    with open("/proc/self/clear_refs", "w") as f:
        f.write("5")
    rest = status_kb("VmRSS")
    ok = q.transpile(script, "generic", "postgres")["success"]
    peak = status_kb("VmHWM")
    return {"bytes": len(script.encode()), "rest": rest * 1024, "peak": peak * 1024, "success": ok}


def peak_rss_figures(report, build):
    """Peak resident memory of transpiling the scripts of RSS_SIZES from Python, one process each."""
    import tempfile

    statements = report["script_statements"]
    if not statements or not pathlib.Path("/proc/self/clear_refs").exists():
        return
    with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False) as f:
        json.dump(statements, f)
    try:
        out = []
        for size in RSS_SIZES:
            run = subprocess.run([sys.executable, __file__, "--build", str(build), "--peak-rss", f.name, str(size)],
                                 check=True, capture_output=True, text=True)
            out.append(json.loads(run.stdout))
        report["py_peak_rss"] = out
    finally:
        os.unlink(f.name)


def print_peak_rss(report):
    rows = report.get("py_peak_rss")
    if not rows:
        return
    print("\nPeak resident memory of a Python process transpiling a script generic->postgres"
          " (growth over the process just before the call, which holds the script)")
    for r in rows:
        grow = r["peak"] - r["rest"]
        print(f"  {r['bytes'] / 1e6:6.1f} MB script: rest {r['rest'] / 2**20:7.1f} MiB, peak {r['peak'] / 2**20:7.1f} MiB,"
              f" {grow / r['bytes']:5.1f} B per input byte{'' if r['success'] else ' (failed)'}")


def telemetry_on_figures(build, seconds):
    """The small texts again in a process with usage telemetry on but nowhere to send it."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("QUORLANE_TELEMETRY", "QUORLANE_TELEMETRY_DISABLED", "QUORLANE_TELEMETRY_ENDPOINT",
                        "QUORLANE_TELEMETRY_KEY")}
    out = subprocess.run([sys.executable, __file__, "--build", str(build), "--seconds", str(seconds),
                          "--small-only"], env=env, check=True, capture_output=True, text=True).stdout
    return json.loads(out)


def small_only(seconds):
    import quorlane_core as q

    out = []
    for sql in [e for e in ["", "SELECT 1", "SELECT a, b FROM t WHERE c = 1"]]:
        out.append({"sql": sql, "py_transpile": time_per_call(lambda s: q.transpile(s, "generic", "postgres"), sql,
                                                               seconds / 6) * 1e6})
    return out


# ---------------------------------------------------------------- printing

# The roads of transpile from Python beside generic->postgres (py_transpile): key, label, source, target.
MAIN_TARGETS = ("mysql", "sqlite", "duckdb", "tsql", "snowflake", "bigquery", "spark")
ROAD_ROWS = [(f"py_transpile_{t}", f"py transpile generic->{t}", "generic", t) for t in MAIN_TARGETS] + \
            [("py_transpile_pg_pg", "py transpile postgres->postgres", "postgres", "postgres")]

OUR_ROWS = [("tokenize", "tokenize (C++)"), ("parse", "parse (C++)"), ("parse_generate", "parse+generate (C++)"),
            ("transpile", "transpile generic->postgres (C++)"), ("bind", "bind a parsed query (C++)"), ("py_transpile", "transpile from Python"),
            *[(key, label) for key, label, _, _ in ROAD_ROWS],
            ("py_format_sql", "format_sql from Python"), ("py_lint", "lint from Python"),
            ("py_analyze_tags", "analyze_tags from Python"), ("py_validate", "validate from Python"),
            ("py_validate_wall", "validate from Python (wall)"),
            ("pg_prepare_wall", "PostgreSQL PREPARE, Unix socket (wall)"),
            ("py_explain", "explain from Python"), ("py_evaluate", "evaluate from Python"),
            ("sqlfluff_lint", "sqlfluff lint (ansi)"),
            ("py_column_lineage", "column_lineage from Python")]
PG_ROWS = [("pg_scan", "libpg_query scan"), ("pg_parse", "libpg_query parse"),
           ("pg_parse_deparse", "libpg_query parse+deparse")]


def fmt(value, spec, dash=None):
    """value in spec, or a dash as wide as the spec's width when there is no value."""
    if value is not None:
        return format(value, spec)
    if dash is not None:
        return dash
    width = re.match(r"[+-]?(\d*)", spec).group(1)
    return "-".rjust(int(width) if width else 1)


def subset_sum(values, indices):
    return sum(values[i] for i in indices)


def print_corpus(corpus):
    queries = corpus["queries"]
    if not queries:
        return
    ops = corpus["ops"]
    n = len(queries)
    print(f"\n{corpus['name']} corpus: {n} queries, {sum(q['bytes'] for q in queries) / 1e3:.1f} kB")
    print(f"  {'':36s}{'handled':>9s}{'us/query':>11s}{'MB/s':>9s}{'÷ pg parse':>12s}{'÷ pg p+d':>10s}"
          f"{'B/node':>8s}{'peak kB':>9s}")
    tree = corpus["tree"]
    for key, label in OUR_ROWS + PG_ROWS:
        if key not in ops:
            continue
        us = ops[key]["us"]
        mine = [i for i in range(n) if us[i] is not None]
        line = f"  {label:36s}{len(mine):>4d}/{n:<4d}"
        if mine:
            total_us = subset_sum(us, mine)
            nbytes = sum(queries[i]["bytes"] for i in mine)
            line += f"{total_us / len(mine):11.1f}{nbytes / total_us:9.1f}"
            for pg in ("pg_parse", "pg_parse_deparse"):
                theirs = ops.get(pg, {}).get("us")
                both = [i for i in mine if theirs and theirs[i] is not None]
                line += f"{subset_sum(us, both) / subset_sum(theirs, both):>{12 if pg == 'pg_parse' else 10}.2f}" \
                    if both else f"{'-':>{12 if pg == 'pg_parse' else 10}s}"
            if key == "parse":
                nodes = sum(tree["nodes"][i] for i in mine)
                line += f"{sum(tree['bytes'][i] for i in mine) / nodes:8.0f}" if nodes else f"{'-':>8s}"
            else:
                line += f"{'':8s}"
            peaks = [ops[key]["peak_heap"][i] for i in mine if ops[key]["peak_heap"][i] is not None]
            line += f"{max(peaks) / 1e3:9.1f}" if peaks else f"{'':9s}"
        print(line)
    # What a Python call costs beyond the engine's own work on the same queries.
    for py, cpp in (("py_transpile", "transpile"), ("py_format_sql", "parse_generate")):
        if py in ops and cpp in ops:
            both = [i for i in range(n) if ops[py]["us"][i] is not None and ops[cpp]["us"][i] is not None]
            if both:
                extra = statistics.mean(ops[py]["us"][i] - ops[cpp]["us"][i] for i in both)
                print(f"  {py[3:]} from Python adds {extra:+.1f} us per query to the C++ figure ({len(both)} queries)")


def print_paired(corpus):
    paired = corpus.get("paired")
    if not paired:
        return
    print(f"\n{corpus['name']} corpus, transpile ÷ format_sql from Python in paired rounds ({paired['rounds']} rounds "
          f"on {paired['queries']} queries; each road's round against the format_sql rounds around it)")
    print(f"  {'road':36s}{'us/query':>10s}{'median':>8s}{'q1':>7s}{'q3':>7s}")
    print(f"  {'format_sql':36s}{paired['base_s'] * 1e6:10.1f}")
    labels = dict(OUR_ROWS)
    for key, p in paired["roads"].items():
        print(f"  {labels.get(key, key):36s}{p['s'] * 1e6:10.1f}{p['ratio']:8.3f}{p['q1']:7.3f}{p['q3']:7.3f}")


def print_small(report, telemetry_on):
    if not report["small"]:
        return
    print("\nShort texts (us per call; the Python figure includes the C++ one)")
    print(f"  {'text':34s}{'C++ transpile':>14s}{'Python':>9s}{'adds':>8s}{'C++ p+g':>9s}{'format_sql':>11s}"
          f"{'adds':>8s}{'telemetry on':>14s}")
    on = {e["sql"]: e["py_transpile"] for e in telemetry_on} if telemetry_on else {}
    for e in report["small"]:
        us = e["us"]
        t, pt, g, pf = us.get("transpile"), us.get("py_transpile"), us.get("parse_generate"), us.get("py_format_sql")
        print(f"  {repr(e['sql'])[:34]:34s}{fmt(t, '14.2f')}{fmt(pt, '9.2f')}"
              f"{fmt(None if t is None or pt is None else pt - t, '+8.2f')}{fmt(g, '9.2f')}{fmt(pf, '11.2f')}"
              f"{fmt(None if g is None or pf is None else pf - g, '+8.2f')}{fmt(on.get(e['sql']), '14.2f')}")
    if telemetry_on:
        print("  (telemetry on: Python transpile with usage events queued and dropped, no endpoint set)")


def print_node_bytes(report):
    if "token_bytes" in report:
        print(f"\nToken record: {report['token_bytes']} bytes")
    print("\nTree heap per select-list item (the list slot included)")
    for name, v in report["node_bytes"].items():
        per_node = v["bytes_per_item"] / v["nodes_per_item"] if v["nodes_per_item"] else None
        print(f"  {name:20s}{v['bytes_per_item']:8.1f} B per item, {v['nodes_per_item']:.0f} node(s),"
              f" {fmt(per_node, '.1f')} B per node")
    shapes = report.get("tree_shape_bytes")
    if shapes:
        print("Tree heap per node of the tree benchmarks' shapes: "
              + ", ".join(f"{name} {v['bytes_per_node']:.1f} B ({v['nodes']} nodes)" for name, v in shapes.items()))
    sizes = report.get("payload_bytes")
    if sizes:
        print("Payload records (bytes; the node handle and the allocator's overhead come on top): "
              + ", ".join(f"{name} {size}" for name, size in sizes.items()))


def print_scripts(report):
    scripts = report["scripts"]
    sizes = scripts["sizes"]
    if not sizes:
        if not report["script_statements"]:
            print("\nScripts: no statement is handled by both sides yet")
        return
    print(f"\nScripts made of the {len(report['script_statements'])} statements both sides handle, repeated"
          " (ms; MB/s at 1 MB; 8 MB ÷ 1 MB; peak heap bytes per input byte)")
    head = "".join(f"{s / 1e6:>9.1f}MB" for s in sizes)
    print(f"  {'':36s}{head}{'MB/s':>8s}{'8÷1':>7s}{'heap B/B':>10s}")
    for key, label in OUR_ROWS + PG_ROWS:
        if key not in scripts["ops"]:
            continue
        secs = scripts["ops"][key]["seconds"]
        peaks = scripts["ops"][key]["peak_heap"]
        line = f"  {label:36s}" + "".join(fmt(None if s is None else s * 1e3, '11.1f') for s in secs)
        line += fmt(None if secs[0] is None else sizes[0] / secs[0] / 1e6, '8.0f')
        line += fmt(None if secs[0] is None or secs[-1] is None else secs[-1] / secs[0], '7.2f')
        line += fmt(None if peaks[-1] is None else peaks[-1] / sizes[-1], '10.1f')
        print(line)


SCALING_OPS = ("tokenize", "parse", "transpile", "format")


def print_growth(report, title, figures, per_byte, what):
    """One table of the scaling section: for each shape and operation the figure at 8n divided by the
    one at n, and the figure per input byte at 8n (`per_byte` formats it)."""
    print(f"\n{title}")
    print(f"  {'shape':22s}{'n':>8s}{'bytes at 8n':>13s}" + "".join(f"{op:>14s}" for op in SCALING_OPS))
    for entry in report["scaling"]:
        line = f"  {entry['shape']:22s}{entry['n'][0]:>8d}{entry['bytes'][-1]:>13d}"
        for op in SCALING_OPS:
            s = figures(entry).get(op)
            if not s or s[0] is None or s[-1] is None or s[0] <= 0:
                line += f"{'-':>14s}"
                continue
            # Superlinear growth raises the figure per byte at every doubling; a single jump is
            # more likely a cache level left behind.
            steps = [b / a for a, b in zip(s, s[1:]) if a and b]
            flag = "!" if len(steps) == 3 and min(steps) > 2.2 else " "
            line += f"{s[-1] / s[0]:7.1f}{flag}{per_byte(s[-1] / entry['bytes'][-1])}"
        print(line)
    print(f"  (! marks a {what} per byte that grew by more than a tenth at every doubling)")


def print_scaling(report):
    if not report["scaling"]:
        return
    print_growth(report, "Growth with one construct: time for 8n ÷ time for n (linear is 8) and ns per byte at 8n",
                 lambda entry: entry["ops"], lambda v: f"{v * 1e9:5.1f}ns", "cost")
    if report.get("heap_meter") and any(entry.get("peak_heap") for entry in report["scaling"]):
        print_growth(report, "Peak heap with one construct: heap for 8n ÷ heap for n (linear is 8) and bytes per "
                     "input byte at 8n", lambda entry: entry.get("peak_heap", {}), lambda v: f"{v:5.1f}B ", "heap")


def goal_lines(report, telemetry_on):
    lines = []

    def add(goal, value, ok):
        lines.append(f"  [{'met ' if ok else 'MISS' if ok is not None else ' -- '}] {goal}: {value}")

    small = report["small"]
    extras = [e["us"]["py_transpile"] - e["us"]["transpile"] for e in small
              if e["us"].get("transpile") is not None and e["us"].get("py_transpile") is not None]
    if extras:
        add("a Python call adds at most 3 us to the engine's time", f"{max(extras):+.2f} us on short texts",
            max(extras) <= 3)
    tpch = next(c for c in report["corpora"] if c["name"] == "tpch")
    ops = tpch["ops"]
    n = len(tpch["queries"])
    if n and "pg_parse_deparse" in ops:
        both = [i for i in range(n) if ops["py_transpile"]["us"][i] is not None
                and ops["pg_parse_deparse"]["us"][i] is not None]
        if both:
            r = subset_sum(ops["py_transpile"]["us"], both) / subset_sum(ops["pg_parse_deparse"]["us"], both)
            add("TPC-H transpile from Python at most 1/4 of libpg_query parse+deparse",
                f"{r:.2f} on {len(both)}/{n} queries", r <= 0.25 and len(both) == n)
        else:
            add("TPC-H transpile from Python at most 1/4 of libpg_query parse+deparse", f"0/{n} queries transpile",
                None)
        both = [i for i in range(n) if ops["parse"]["us"][i] is not None and ops["pg_parse"]["us"][i] is not None]
        if both:
            r = subset_sum(ops["parse"]["us"], both) / subset_sum(ops["pg_parse"]["us"], both)
            add("TPC-H C++ parse no slower than libpg_query parse", f"{r:.2f} on {len(both)}/{n} queries",
                r <= 1 and len(both) == n)
        else:
            add("TPC-H C++ parse no slower than libpg_query parse", f"0/{n} queries parse", None)
        if "bind" in ops:
            both = [i for i in range(n) if ops["bind"]["us"][i] is not None and ops["pg_parse"]["us"][i] is not None]
            r = subset_sum(ops["bind"]["us"], both) / subset_sum(ops["pg_parse"]["us"], both) if both else None
            add("TPC-H binding of a parsed query no slower than libpg_query parse",
                f"{r:.2f} on {len(both)}/{n} queries" if both else f"0/{n} queries bind",
                r <= 1 and len(both) == n if both else None)
    def ratio(key, base):
        """Our summed time on the TPC-H queries both rows handle, over the other row's, and how many."""
        if key not in ops or base not in ops:
            return None, 0
        both = [i for i in range(n) if ops[key]["us"][i] is not None and ops[base]["us"][i] is not None]
        return (subset_sum(ops[key]["us"], both) / subset_sum(ops[base]["us"], both) if both else None), len(both)

    r, k = ratio("py_transpile", "pg_parse")
    if r is not None:
        add("TPC-H transpile generic->postgres from Python no slower than libpg_query parse",
            f"{r:.2f} on {k}/{n} queries", r <= 1 and k == n)
    r, k = ratio("py_format_sql", "pg_parse")
    if r is not None:
        add("TPC-H format_sql from Python at most 0.7 times libpg_query parse", f"{r:.2f} on {k}/{n} queries",
            r <= 0.7 and k == n)
    paired = tpch.get("paired")
    for key, label in [("py_transpile", "generic->postgres")] + [(key, f"{src}->{dst}") for key, _, src, dst in ROAD_ROWS]:
        goal = f"TPC-H transpile {label} from Python at most 1.3 times format_sql"
        if paired and key in paired["roads"]:
            p = paired["roads"][key]
            add(goal, f"{p['ratio']:.2f} (paired rounds: quartiles {p['q1']:.2f}-{p['q3']:.2f}, {paired['rounds']} rounds)"
                f" on {paired['queries']}/{n} queries", p["ratio"] <= 1.3 and paired["queries"] == n)
            continue
        r, k = ratio(key, "py_format_sql")
        if r is not None:
            add(goal, f"{r:.2f} on {k}/{n} queries", r <= 1.3 and k == n)
    for key, label in (("py_lint", "lint"), ("py_analyze_tags", "analyze_tags")):
        if key not in ops:
            continue
        if "pg_parse" in ops:
            both = [i for i in range(n) if ops["pg_parse"]["us"][i] is not None]
            if both:
                r = subset_sum(ops[key]["us"], both) / subset_sum(ops["pg_parse"]["us"], both)
                add(f"TPC-H {label} from Python at most twice libpg_query parse", f"{r:.2f} on {len(both)}/{n} queries",
                    r <= 2 and len(both) == n)
        if "sqlfluff_lint" in ops:
            r = sum(ops["sqlfluff_lint"]["us"]) / sum(ops[key]["us"])
            add(f"TPC-H {label} from Python at least 1,000 times faster than sqlfluff lint", f"{r:,.0f} times",
                r >= 1000)
        else:
            add(f"TPC-H {label} from Python at least 1,000 times faster than sqlfluff lint",
                "sqlfluff not installed", None)
    if n and "pg_parse" in ops and "py_validate" in ops:
        both = [i for i in range(n) if ops["py_validate"]["us"][i] is not None and ops["pg_parse"]["us"][i] is not None]
        goal = "TPC-H validate from Python at most five times libpg_query parse"
        if both:
            r = subset_sum(ops["py_validate"]["us"], both) / subset_sum(ops["pg_parse"]["us"], both)
            add(goal, f"{r:.2f} on {len(both)}/{n} queries", r <= 5 and len(both) == n)
        else:
            add(goal, f"0/{n} queries validate", None)
    if n and "pg_prepare_wall" in ops:
        both = [i for i in range(n) if ops["py_validate_wall"]["us"][i] is not None
                and ops["pg_prepare_wall"]["us"][i] is not None]
        goal = "TPC-H validate from Python faster than PostgreSQL's PREPARE over a Unix socket"
        if both:
            r = subset_sum(ops["py_validate_wall"]["us"], both) / subset_sum(ops["pg_prepare_wall"]["us"], both)
            add(goal, f"{r:.2f} on {len(both)}/{n} queries", r < 1 and len(both) == n)
        else:
            add(goal, f"0/{n} queries prepare", None)
    for key, label in (("py_explain", "explain"), ("py_evaluate", "evaluate")):
        if not (n and "pg_parse" in ops and key in ops):
            continue
        both = [i for i in range(n) if ops[key]["us"][i] is not None and ops["pg_parse"]["us"][i] is not None]
        goal = f"TPC-H {label} from Python at most 10 times libpg_query parse"
        if both:
            r = subset_sum(ops[key]["us"], both) / subset_sum(ops["pg_parse"]["us"], both)
            add(goal, f"{r:.2f} on {len(both)}/{n} queries", r <= 10 and len(both) == n)
        else:
            add(goal, f"0/{n} queries validate", None)
    if n and "pg_parse" in ops and "py_column_lineage" in ops:
        both = [i for i in range(n) if ops["py_column_lineage"]["us"][i] is not None
                and ops["pg_parse"]["us"][i] is not None]
        goal = "TPC-H column_lineage from Python at most 10 times libpg_query parse"
        if both:
            r = subset_sum(ops["py_column_lineage"]["us"], both) / subset_sum(ops["pg_parse"]["us"], both)
            add(goal, f"{r:.2f} on {len(both)}/{n} queries", r <= 10 and len(both) == n)
        else:
            add(goal, f"0/{n} queries have lineage", None)
    chain = report.get("cte_chain")
    if chain:
        # Twice the CTEs should take about twice the time; an exponential walk would take 2^15 times.
        (n1, n2), (t1, t2) = chain["n"], chain["us"]
        add(f"a chain of {n2} CTEs each reading the one before twice: linear in the chain",
            f"{n1} CTEs {t1:.0f} us, {n2} CTEs {t2:.0f} us, ratio {t2 / t1:.2f} (linear {n2 / n1:.0f})",
            t2 / t1 <= 1.5 * n2 / n1)
    scripts = report["scripts"]
    if scripts["sizes"] and scripts["sizes"][0] < 500_000:
        # A quick run's scripts are a tenth of the goals' sizes: its figures say nothing of them.
        for goal in ("tokenizer at least 300 MB/s", "8 MB takes at most 8.5 times as long as 1 MB (transpile)",
                     "a 1 MB script transpiles in at most 50 ms",
                     "peak memory under 16 bytes per input byte (transpile, 8 MB)"):
            add(goal, f"not measured (scripts of {scripts['sizes'][0] / 1e6:.1f} MB)", None)
    elif scripts["sizes"]:
        tok = scripts["ops"]["tokenize"]["seconds"][0]
        add("tokenizer at least 300 MB/s", f"{scripts['sizes'][0] / tok / 1e6:.0f} MB/s on the 1 MB script",
            scripts["sizes"][0] / tok / 1e6 >= 300)
        secs = scripts["ops"]["transpile"]["seconds"]
        if secs[0] is not None and secs[-1] is not None:
            add("8 MB takes at most 8.5 times as long as 1 MB (transpile)", f"{secs[-1] / secs[0]:.2f}",
                secs[-1] / secs[0] <= 8.5)
            add("a 1 MB script transpiles in at most 50 ms", f"{secs[0] * 1e3:.1f} ms", secs[0] <= 0.05)
        peak = scripts["ops"]["transpile"]["peak_heap"][-1]
        if peak is not None and report["heap_meter"]:
            add("peak memory under 16 bytes per input byte (transpile, 8 MB)", f"{peak / scripts['sizes'][-1]:.1f}",
                peak / scripts["sizes"][-1] < 16)
    rss = [r for r in report.get("py_peak_rss", []) if r["bytes"] >= 30_000_000]
    if rss:
        per = (rss[-1]["peak"] - rss[-1]["rest"]) / rss[-1]["bytes"]
        add("a Python process transpiling a 32 MB script grows by at most 8 bytes per input byte", f"{per:.1f}",
            per <= 8 and rss[-1]["success"])
    grown = []
    for r in report.get("memory_per_byte", []):
        runs = [x for x in r["runs"] if "error" not in x and x["bytes"]]
        if len(runs) == len(r["runs"]) and len(runs) > 1:
            first, last = (x["growth"] / x["bytes"] for x in (runs[0], runs[-1]))
            if last > 1.25 * first + 1:
                grown.append(r["function"])
        else:
            grown.append(r["function"] + " (failed)")
    if report.get("memory_per_byte"):
        add("every function's peak memory per input byte stays bounded from the small input to the 4x one",
            ", ".join(grown) or f"{len(report['memory_per_byte'])} functions", not grown)
    for name in ("column", "integer", "string"):
        v = report["node_bytes"][name]
        if v["nodes_per_item"]:
            per = v["bytes_per_item"] / v["nodes_per_item"]
            add(f"a{'n' if name[0] in 'aeiou' else ''} {name} node takes at most 64 bytes", f"{per:.0f} B",
                per <= 64)
    return lines


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", type=pathlib.Path, default=BENCH.parent / "build-bench")
    ap.add_argument("--seconds", type=float, default=1.0, help="time per operation and corpus")
    ap.add_argument("--quick", action="store_true", help="small sizes, for a smoke run")
    ap.add_argument("--json", type=pathlib.Path, help="also write every figure to this file")
    ap.add_argument("--only", choices=["corpora", "small", "scripts", "scaling"], help="one section of the report")
    ap.add_argument("--small-only", action="store_true", help=argparse.SUPPRESS)
    ap.add_argument("--peak-rss", nargs=2, metavar=("STATEMENTS", "SIZE"), help=argparse.SUPPRESS)
    args = ap.parse_args()
    sys.path.insert(0, str(args.build / "python"))
    if args.peak_rss:
        print(json.dumps(peak_rss_of_one(args.peak_rss[0], int(args.peak_rss[1]))))
        return
    if args.small_only:
        print(json.dumps(small_only(args.seconds)))
        return
    os.environ["QUORLANE_TELEMETRY"] = "0"  # nothing measured here is sent anywhere
    cmd = [str(args.build / "bench" / "bench_report"), "--seconds", str(args.seconds)] + (["--quick"] if args.quick
                                                                                          else [])
    report = run_report(cmd, ["--only", args.only] if args.only else [])
    report["_cmd"] = cmd
    python_figures(report, args.seconds)
    lineage_figures(report, args.seconds)
    growth_figures(report, args.seconds)
    if not args.quick and args.only in (None, "scripts"):
        peak_rss_figures(report, args.build)
    if args.only is None and pathlib.Path("/proc/self/clear_refs").exists():
        report["memory_per_byte"] = memory.figures(args.build, memory.QUICK_SIZES if args.quick else memory.SIZES)
    telemetry_on = telemetry_on_figures(args.build, args.seconds) if report["small"] else []

    print("quorlane-core benchmark: release build; CPU time of one thread, best of several rounds; MB = 10^6 bytes")
    print(f"load average at the end: {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores"
          f"{'' if report['pg_query'] else '; libpg_query not installed, its columns are left out'}"
          f"{'' if report['heap_meter'] else '; heap figures unavailable in this build'}")
    for corpus in report["corpora"]:
        print_corpus(corpus)
        print_paired(corpus)
    print_small(report, telemetry_on)
    print_node_bytes(report)
    print_scripts(report)
    print_peak_rss(report)
    print_scaling(report)
    print_analysis_growth(report)
    if report.get("memory_per_byte"):
        memory.print_figures(report["memory_per_byte"])
    print("\nGoals")
    for line in goal_lines(report, telemetry_on):
        print(line)
    if args.json:
        del report["_cmd"]
        report["telemetry_on"] = telemetry_on
        args.json.write_text(json.dumps(report, indent=1))


if __name__ == "__main__":
    main()
