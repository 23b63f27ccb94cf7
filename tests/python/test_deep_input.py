"""Texts nested as deep as the engines run them: every analysis over the general parser answers them, and
past its depth limit each gives its error, never a crash. Engines run these shapes some hundreds of levels
deep (PostgreSQL some thousands, DuckDB a thousand)."""
import json
import os
import resource
import subprocess
import sys

import pytest

import quorlane_core as q

SCHEMA = q.Schema.from_json(json.dumps({"dialect": "postgres", "tables": {
    "t": {"columns": [{"name": "a", "type": "INT"}, {"name": "b", "type": "TEXT", "tags": ["PII"]}]}}}))
POLICY = json.dumps({"data_protection": {"blocked_columns": [{"table": "t", "columns": ["b"]}]}})

# The one nesting limit every analysis reads to, in written levels.
LIMIT = 1000

# Each shape nested n written levels deep.
SHAPES = {
    "parentheses": lambda n: "SELECT " + "(" * n + "a + 0" + ")" * n + " AS x FROM t",
    "sums": lambda n: "SELECT " + "(" * n + "a" + " + 1)" * n + " AS x FROM t",
    "calls": lambda n: "SELECT " + "abs(" * n + "a" + ")" * n + " AS x FROM t",
    "cases": lambda n: "SELECT " + "CASE WHEN a > 0 THEN " * n + "a" + " END" * n + " AS x FROM t",
    "scalar subqueries": lambda n: "SELECT " + "(SELECT " * n + "a" + ")" * n + " AS x FROM t",
    "derived tables": lambda n: "SELECT x.a FROM " + "(SELECT a, b FROM " * n + "t" + ") x" * n,
    "filters": lambda n: "SELECT a FROM t WHERE " + "NOT " * (2 * (n // 2)) + "(a > 0)",
    "exists": lambda n: "SELECT a FROM t WHERE " + "EXISTS (SELECT 1 WHERE " * n + "a > 0" + ")" * n,
    "in": lambda n: "SELECT a FROM t WHERE " + "a IN (SELECT a FROM t WHERE " * n + "a > 0" + ")" * n,
    "set operations": lambda n: "SELECT a FROM t" + " UNION (SELECT a FROM t" * n + ")" * n,
    "joins": lambda n: "SELECT 1 AS x FROM " + "(" * n + "t t0" + "".join(f" JOIN t t{i + 1} ON true)" for i in range(n)),
    "ctes": lambda n: "WITH " + ", ".join(["c0 AS (SELECT a FROM t)"] + [f"c{i} AS (SELECT a FROM c{i - 1})" for i in range(1, n)])
    + f" SELECT a FROM c{n - 1}",
}

ANALYSES = {
    "validate": lambda s: q.validate(s, SCHEMA),
    "explain": lambda s: q.explain(s, SCHEMA),
    "evaluate": lambda s: q.evaluate(s, SCHEMA),
    "lint": lambda s: q.lint(s, SCHEMA),
    "check_semantics": lambda s: q.check_semantics(s, SCHEMA),
    "check_query_pii": lambda s: q.check_query_pii(s, SCHEMA),
    "check_policy": lambda s: q.check_policy(s, SCHEMA, POLICY),
    "check_equivalence": lambda s: q.check_equivalence(s, s, SCHEMA),
    "fix": lambda s: q.fix(s, SCHEMA),
    "correct": lambda s: q.correct(s, SCHEMA),
    "rewrite": lambda s: q.rewrite(s, SCHEMA),
    "complete": lambda s: q.complete(s, len(s), SCHEMA),
    "generate_tests": lambda s: q.generate_tests(s, SCHEMA),
    "optimize_for_query": lambda s: q.optimize_for_query(s, SCHEMA),
    "prune_schema": lambda s: q.prune_schema(s, SCHEMA),
    "scan_sql": q.scan_sql,
    "is_safe": q.is_safe,
    "column_lineage": lambda s: q.column_lineage(s, schema=SCHEMA),
    "track_lineage": lambda s: q.track_lineage([s], SCHEMA),
    "extract_metadata": q.extract_metadata,
    "extract_output_columns": q.extract_output_columns,
    "analyze_tags": q.analyze_tags,
}


# The error a reader gives past the limit where it is not ValueError: track_lineage's contract is RuntimeError
# "Failed to parse query {n}: ...", and the extractions' and prune_schema's is RuntimeError too.
REFUSALS = {"track_lineage": RuntimeError, "extract_metadata": RuntimeError, "extract_output_columns": RuntimeError,
            "prune_schema": RuntimeError}


def deep_cases():
    for analysis in ANALYSES:
        for shape in SHAPES:
            yield pytest.param(analysis, shape, id=f"{analysis}-{shape}")


@pytest.mark.parametrize("analysis,shape", deep_cases())
def test_every_analysis_answers_deep_text(analysis, shape):
    # A list of CTEs is no nesting of the text: ten thousand of them is a long text, not a deep one.
    for n in (LIMIT - 1, LIMIT) if shape == "ctes" else (LIMIT - 1, LIMIT, 10 * LIMIT):
        try:
            r = ANALYSES[analysis](SHAPES[shape](n))
        except (ValueError, REFUSALS.get(analysis, ValueError)):  # the error a reader gives past its depth limit
            assert n > LIMIT, (analysis, n)
            continue
        repr(r)  # an answer no deeper than Python prints


# Long flat texts are no deep ones, though a parser makes deep trees of them (each branch or term one level
# below the last): every analysis answers them.
FLAT = {
    "union all": lambda n: " UNION ALL ".join(["SELECT a, b FROM t"] * n),
    "sum": lambda n: "SELECT " + " + ".join(["a"] * n) + " AS x FROM t",
    "and": lambda n: "SELECT a FROM t WHERE " + " AND ".join(f"a <> {i}" for i in range(n)),
}


@pytest.mark.parametrize("shape", FLAT)
@pytest.mark.parametrize("analysis", ANALYSES)
def test_every_analysis_answers_a_long_flat_text(analysis, shape):
    repr(ANALYSES[analysis](FLAT[shape](20 * LIMIT)))


# The analyses over the planner read a text to the limit and refuse it past, each level counted once.
@pytest.mark.parametrize("shape", [s for s in SHAPES if s != "ctes"])
def test_validate_reads_to_the_limit_and_refuses_past_it(shape):
    at = q.validate(SHAPES[shape](LIMIT - 1), SCHEMA)
    assert at["valid"], at["errors"]
    deep = q.validate(SHAPES[shape](10 * LIMIT), SCHEMA)
    assert not deep["valid"]
    message = deep["errors"][0]["message"]
    assert "recursion limit exceeded" in message or f"nests deeper than {LIMIT} levels" in message, message


def test_lineage_reports_a_text_past_the_limit_in_its_errors():
    for sql in (SHAPES["scalar subqueries"](10 * LIMIT), "(" * 100_000):
        r = q.column_lineage(sql, schema=SCHEMA)
        assert r["column_dict"] == {} and len(r["errors"]) == 1 and "exceeds limit 1000" in r["errors"][0]


# Scalar calls whose standard form repeats an operand: each level would double the expression.
NESTED_CALLS = {
    "nullif": lambda n, v: "nullif(" * n + "a" + f", {v})" * n,
    "coalesce": lambda n, v: "coalesce(" * n + "a" + f", {v})" * n,
    "coalesce of columns": lambda n, v: "coalesce(" * n + "a" + f", a + {v})" * n,
    "greatest": lambda n, v: "greatest(" * n + "a" + f", {v})" * n,
    "least": lambda n, v: "least(" * n + "a" + f", {v})" * n,
    "simple case": lambda n, v: "CASE " * n + "a" + f" WHEN {v} THEN 2 ELSE 3 END" * n,
    "case in a condition": lambda n, v: "CASE WHEN " * n + "a" + f" > {v} THEN a ELSE 0 END" * n,
    "not in in a condition": lambda n, v: "CASE WHEN " * n + "a" + f" NOT IN ({v}, 5, 6) THEN a ELSE 0 END" * n,
    "not in as a number": lambda n, v: "CAST(" * n + "a" + f" NOT IN ({v}, 5, 6) AS INT)" * n,
    "between in a condition": lambda n, v: "CASE WHEN " * n + "a" + f" BETWEEN {v} AND 5 THEN a ELSE 0 END" * n,
    "between as a number": lambda n, v: "CAST(" * n + "a" + f" BETWEEN {v} AND 5 AS INT)" * n,
}


@pytest.mark.parametrize("where", [False, True], ids=["output", "filter"])
@pytest.mark.parametrize("shape", list(NESTED_CALLS))
def test_nested_calls_compare_without_doubling(shape, where):
    def query(v):
        e = NESTED_CALLS[shape](200, v)
        return f"SELECT a FROM t WHERE {e} = 3" if where else f"SELECT {e} AS x FROM t"

    same = q.check_equivalence(query(1), query(1), SCHEMA)
    assert same["decidable"] and same["equivalent"], same["validation_errors"]
    # One constant apart, at the innermost level: never equivalent; undecided only naming the call
    # whose form was left out.
    other = q.check_equivalence(query(1), query(2), SCHEMA)
    assert not other["equivalent"]
    if not other["decidable"]:
        (reason,) = other["validation_errors"]
        assert "so deeply" in reason and shape.split()[0].upper() in reason, reason


# Under the bound the standard forms still meet: a call against its CASE, nested or not.
@pytest.mark.parametrize("a,b", [
    ("coalesce(a, 0)", "CASE WHEN a IS NOT NULL THEN a ELSE 0 END"),
    ("nullif(a, 1)", "CASE WHEN a = 1 THEN NULL ELSE a END"),
    ("nullif(nullif(a, 1), 2)", "CASE WHEN nullif(a, 1) = 2 THEN NULL ELSE nullif(a, 1) END"),
])
def test_shallow_nested_calls_still_read_in_standard_form(a, b):
    r = q.check_equivalence(f"SELECT {a} AS x FROM t", f"SELECT {b} AS x FROM t", SCHEMA)
    assert r["decidable"] and r["equivalent"], (r["validation_errors"], r["differences"])


# Translations whose rewrite repeats an operand: the source reads the call otherwise than the target
# (GREATEST leaving NULLs out into a target where a NULL wins, and back; CONCAT's NULLs), or the target
# lacks it and gets a form that names an operand twice (BETWEEN SYMMETRIC, DIV0, NULLIFZERO, ZEROIFNULL,
# RIGHT). Nested, every level copies the level below. One pair of each, of a sweep of every source and
# target pair that found them.
COPYING_TRANSLATIONS = [
    ("greatest", "postgres", "mysql"),
    ("least", "postgres", "mysql"),
    ("greatest", "mysql", "postgres"),
    ("least", "mysql", "duckdb"),
    ("between", "postgres", "mysql"),
    ("div0", "postgres", "duckdb"),
    ("nullifzero", "postgres", "duckdb"),
    ("zeroifnull", "postgres", "snowflake"),
    ("right", "postgres", "hive"),
    ("concat", "mysql", "oracle"),
]
NESTED_TEXTS = {
    "greatest": lambda n: "greatest(" * n + "a" + ", b)" * n,
    "least": lambda n: "least(" * n + "a" + ", b)" * n,
    "between": lambda n: "CASE WHEN " * n + "a" + " BETWEEN SYMMETRIC b AND 3 THEN a ELSE b END" * n,
    "div0": lambda n: "div0(" * n + "a" + ", b)" * n,
    "nullifzero": lambda n: "nullifzero(" * n + "a" + ")" * n,
    "zeroifnull": lambda n: "zeroifnull(" * n + "a" + ")" * n,
    "right": lambda n: "right(" * n + "a" + ", 2)" * n,
    "concat": lambda n: "concat(" * n + "a" + ", b)" * n,
}


@pytest.mark.parametrize("shape,source,target", COPYING_TRANSLATIONS, ids=lambda x: x)
def test_nested_copying_translation_stays_bounded_or_is_refused_by_name(shape, source, target):
    for n in (3, 30, 200):
        sql = f"SELECT {NESTED_TEXTS[shape](n)} AS x FROM t"
        r = q.transpile(sql, source, target)
        if r["success"]:
            # The copies are bounded by a multiple of what was read.
            assert len(r["transpiled_sql"][0]) <= 200 * len(sql), (n, len(r["transpiled_sql"][0]))
            continue
        assert n > 3, r["error"]
        assert "nested so deeply" in r["error"] and shape.upper() in r["error"], r["error"]


# The SQL engine's own reader reads to the same limit, and past it each entry over it gives its error.
ENGINE_READERS = {
    "transpile": lambda s: q.transpile(s, "postgres", "duckdb"),
    "format_sql": lambda s: q.format_sql(s, "postgres"),
    "compare_queries": lambda s: q.compare_queries(s, s),
}


@pytest.mark.parametrize("entry", list(ENGINE_READERS))
@pytest.mark.parametrize("shape", [s for s in SHAPES if s not in ("filters", "ctes")])
def test_engine_reader_reads_to_the_limit(entry, shape):
    at = ENGINE_READERS[entry](SHAPES[shape](LIMIT))
    if isinstance(at, dict) and "success" in at:
        # A translation may still refuse a construct by name, never by depth.
        assert at["success"] or "nesting depth" not in at.get("error", ""), at.get("error")
    try:
        past = ENGINE_READERS[entry](SHAPES[shape](10 * LIMIT))
    except RuntimeError as e:
        assert "nesting depth" in str(e)
        return
    assert not past["success"] and "nesting depth" in past["error"], past


# Nested branches whose translation is linear: the walk keeps one copy of each branch to fall back
# on, and a branch inside another is found in the outer one's copy instead of copied again.
NESTED_BRANCHES = [
    ("postgres", "mysql", SHAPES["cases"](LIMIT)),
    ("postgres", "duckdb", SHAPES["cases"](LIMIT)),
    ("postgres", "tsql", "SELECT " + "CASE WHEN a > 0 THEN " * LIMIT + "a" + " ELSE 0 END" * LIMIT + " AS x FROM t"),
    # TRUE is respelt at every level, beside the branch below it.
    ("tsql", "postgres", "SELECT 1 + 1 + 1, " + "CASE WHEN TRUE THEN " * 200 + "b" + " END" * 200 + " FROM t"),
    ("tsql", "duckdb", "SELECT " + "CASE WHEN TRUE THEN " * LIMIT + "b" + " END" * LIMIT + " FROM t"),
]


@pytest.mark.parametrize("source,target,sql", NESTED_BRANCHES, ids=lambda x: x if len(x) < 20 else None)
def test_nested_branches_translate_in_linear_size(source, target, sql):
    r = q.transpile(sql, source, target)
    assert r["success"], r["error"]
    assert len(r["transpiled_sql"][0]) <= 4 * len(sql)


def value_case_nest(n, v):
    e = f"a + {v}"
    for i in range(n):
        e = f"CASE WHEN ({e}) > {i % 4} THEN b - {i} ELSE a + {i} END"
    return e


# Pairs nested some hundreds of levels that differ only innermost: each level of a nest is read by the
# levels above it, and the comparison must hold it once, not once for each of them. Run in a process capped
# well below the memory these took when every level wrote the whole nest below it again (an IN chain 200
# deep held 1.2 GB, a CASE in a condition 500 deep ran past 3 GB and was then refused).
NESTED_PAIRS = {
    "in chain": lambda n, v: "SELECT a FROM t WHERE " + "a IN (SELECT a FROM t WHERE " * n + f"a > {v}" + ")" * n,
    "exists chain": lambda n, v: "SELECT a FROM t WHERE " + "EXISTS (SELECT 1 FROM t WHERE " * n + f"a > {v}" + ")" * n,
    "case in a condition": lambda n, v: "SELECT a FROM t WHERE "
    + "(CASE WHEN " * n + f"a > {v}"
    + "".join(f" THEN a > {i % 5} ELSE a < {i % 3} END)" for i in range(n)),
    # The WHEN compares the value of the CASE below: in WHERE each level's written form was read
    # again under the level above (20 levels took 13 s), in the select list each level was
    # canonicalised again for every level above it (200 levels held 864 MB).
    "case value compared in WHERE": lambda n, v: f"SELECT a FROM t WHERE {value_case_nest(n, v)} > 0",
    "case value compared in the select list": lambda n, v: f"SELECT {value_case_nest(n, v)} AS c FROM t",
}

def capped(memory):
    resource.setrlimit(resource.RLIMIT_AS, (memory, memory))
    # A bound on the processor too, so that a comparison whose work doubles per level fails here
    # instead of never ending.
    resource.setrlimit(resource.RLIMIT_CPU, (240, 240))


ROWS_MAY_AGREE = {"case value compared in WHERE", "case value compared in the select list"}

CAPPED_CHECK = r"""
import json, sys
import quorlane_core as q
schema, a, b = json.loads(sys.stdin.read())
r = q.check_equivalence(a, b, q.Schema.from_json(schema))
print(json.dumps({"equivalent": r["equivalent"], "decidable": r["decidable"], "errors": r["validation_errors"]}))
"""


@pytest.mark.parametrize("shape", list(NESTED_PAIRS))
def test_deep_nests_compare_within_a_bounded_memory(shape):
    columns = [{"name": "a", "type": "INT"}, {"name": "b", "type": "INT"}]
    schema = json.dumps({"dialect": "postgres", "tables": {"t": {"columns": columns}}})
    cap = 1_200_000 * 1024

    def check(a, b):
        done = subprocess.run([sys.executable, "-c", CAPPED_CHECK], input=json.dumps([schema, a, b]), text=True,
                              capture_output=True, env=dict(os.environ),
                              preexec_fn=lambda: capped(cap))
        assert done.returncode == 0, done.stderr[-400:]
        return json.loads(done.stdout)

    make = NESTED_PAIRS[shape]
    same = check(make(300, 1), make(300, 1))
    assert same["decidable"] and same["equivalent"], same["errors"]
    other = check(make(300, 1), make(300, 2))
    # A few levels up, the CASE values no longer tell the two innermost constants apart on most
    # rows: the pair must be answered, and is not claimed to differ.
    assert other["decidable"] and (shape in ROWS_MAY_AGREE or not other["equivalent"]), other["errors"]


def simple_value_case_nest(n, v):
    e = f"a + {v}"
    for i in range(n):
        e = f"CASE a WHEN {i % 5} THEN {e} ELSE b - {i} END"
    return e


# Value CASEs a thousand levels and more deep, one constant apart innermost: each level is respelt, and
# the text of the difference reads every level back as written (which printed each level's whole nest
# again). The pair is answered, or refused with the reader's error; never a crash.
VALUE_CASE_NESTS = {
    "simple case in WHERE": lambda n, v: f"SELECT a FROM t WHERE {simple_value_case_nest(n, v)} > 0",
    "simple case in the select list": lambda n, v: f"SELECT {simple_value_case_nest(n, v)} AS c FROM t",
    "case value compared in WHERE": lambda n, v: f"SELECT a FROM t WHERE {value_case_nest(n, v)} > 0",
}


@pytest.mark.parametrize("depth", [1000, 5000])
@pytest.mark.parametrize("shape", list(VALUE_CASE_NESTS))
def test_value_case_nests_past_hundreds_of_levels_are_answered(shape, depth):
    columns = [{"name": "a", "type": "INT"}, {"name": "b", "type": "INT"}]
    schema = json.dumps({"dialect": "postgres", "tables": {"t": {"columns": columns}}})
    make = VALUE_CASE_NESTS[shape]
    done = subprocess.run([sys.executable, "-c", CAPPED_CHECK], input=json.dumps([schema, make(depth, 1), make(depth, 2)]),
                          text=True, capture_output=True, env=dict(os.environ),
                          preexec_fn=lambda: capped(2_000_000 * 1024))
    assert done.returncode == 0, done.stderr[-400:]
    r = json.loads(done.stdout)
    if r["decidable"]:
        assert not r["equivalent"] or shape.startswith("case value"), r
    else:
        assert r["errors"] and all("recursion limit" in e or "so deeply" in e for e in r["errors"]), r["errors"]


# GREATEST and LEAST of a source where one NULL argument gives NULL (MySQL; SQLite's MAX and MIN of several),
# nested, into a target that passes over NULLs: one guard over the nest's leaves, not a copy of each level in
# the guard of the level above (ten levels mysql→postgres were 442 times the text).
NULL_GIVING_EXTREMES = [("mysql", "greatest"), ("mysql", "least"), ("sqlite", "max"), ("sqlite", "min")]
# What may stand between two levels of the nest: each is NULL only where the level below is, or
# never NULL, so the guard of the level below moves up instead of being copied.
EXTREME_WRAPPERS = {
    "bare": "{}",
    "parenthesis": "({})",
    "plus-one": "{} + 1",
    "negated": "-{}",
    "abs": "ABS({})",
    "coalesce": "COALESCE({}, 0)",
    "cast": "CAST({} AS INTEGER)",
    "floor": "FLOOR({})",
    "ceiling": "CEILING({})",
    "round": "ROUND({}, 1)",
    "divided": "{} / 2",
    "remainder": "{} % 3",
    "mod": "MOD({}, 3)",
    "coalesce-null": "COALESCE({}, NULL)",
    "abs-coalesce": "ABS(COALESCE({}, -5))",
}


# Each level's own text is wider in the target: a MySQL division is written as a division of doubles by
# NULLIF(2, 0).
WRAPPER_WIDENS = {"divided": 6}


@pytest.mark.parametrize("wrapper", EXTREME_WRAPPERS)
@pytest.mark.parametrize("target", ["postgres", "duckdb"])
@pytest.mark.parametrize("source, call", NULL_GIVING_EXTREMES, ids=[f"{s}-{c}" for s, c in NULL_GIVING_EXTREMES])
def test_nested_extremes_into_a_null_skipping_target_are_guarded_once(source, call, target, wrapper):
    for n in (10, 200):
        e = "a"
        for i in range(n):
            e = f"{call}({EXTREME_WRAPPERS[wrapper].format(e) if i else e}, b)"
        sql = f"SELECT {e} AS x FROM t"
        r = q.transpile(sql, source, target)
        assert r["success"], r.get("error")
        assert len(r["transpiled_sql"][0]) <= WRAPPER_WIDENS.get(wrapper, 4) * len(sql), (n, len(r["transpiled_sql"][0]))


# MySQL's CAST(x AS UNSIGNED) into a target with numbers past 64 bits names x once: nested straight, under
# GREATEST or beside arithmetic, every level was twice the level below (ten levels were 195 times the text).
NESTED_UNSIGNED = {
    "cast": "CAST({} AS UNSIGNED)",
    "greatest": "GREATEST(CAST({} AS UNSIGNED), b)",
    "plus-one": "CAST({} + 1 AS UNSIGNED)",
    "divided": "CAST(CAST({} AS UNSIGNED) DIV 2 AS UNSIGNED)",
    # A choice of an unsigned and a signed value: the signed one is bounded below at 0, the nest kept once.
    "mixed-case": "CAST(CASE WHEN b > 0 THEN CAST({} AS UNSIGNED) ELSE b END AS UNSIGNED)",
    "mixed-if": "CAST(IF(b > 0, CAST({} AS UNSIGNED), b - 1) AS UNSIGNED)",
}
# Levels that stay within the parser's nesting limit, for shapes that open more than one a level.
NESTED_UNSIGNED_LEVELS = {"divided": 200, "mixed-case": 200, "mixed-if": 200}


@pytest.mark.parametrize("target", ["postgres", "duckdb"])
@pytest.mark.parametrize("shape", list(NESTED_UNSIGNED))
def test_nested_unsigned_casts_name_their_operand_once(shape, target):
    sizes = []
    for n in (10, NESTED_UNSIGNED_LEVELS.get(shape, 400)):
        e = "a"
        for _ in range(n):
            e = NESTED_UNSIGNED[shape].format(e)
        sql = f"SELECT {e} AS x FROM t"
        r = q.transpile(sql, "mysql", target)
        assert r["success"], r.get("error")
        sizes.append((len(sql), len(r["transpiled_sql"][0])))
    # The column's own reading (a text or a number) is written once, at the innermost level; each level
    # above adds a bounded text of its own.
    (read_10, out_10), (read_deep, out_deep) = sizes
    assert out_deep - out_10 <= 4 * (read_deep - read_10), sizes


CAPPED_TRANSPILE = r"""
import json, sys
import quorlane_core as q
sql, source, target = json.loads(sys.stdin.read())
r = q.transpile(sql, source, target)
print(json.dumps({"success": r["success"], "size": len("".join(r.get("transpiled_sql") or [])), "error": r.get("error")}))
"""


def capped_briefly(memory):
    resource.setrlimit(resource.RLIMIT_AS, (memory, memory))
    resource.setrlimit(resource.RLIMIT_CPU, (20, 20))


# A thousand levels, next to the parser's depth limit: the guard of each level is matched against the
# level below once, not searched again under every level above (the search took time cubic in the
# depth: 800 levels ran 15 s before being refused, 1000 never came back).
@pytest.mark.parametrize("wrapper", ["bare", "plus-one", "negated"])
@pytest.mark.parametrize("source, call, target", [("mysql", "greatest", "postgres"), ("mysql", "least", "duckdb"),
                                                  ("sqlite", "max", "postgres")])
def test_a_thousand_nested_extremes_are_guarded_within_bounded_work(source, call, target, wrapper):
    e = "a"
    for i in range(1000):
        e = f"{call}({EXTREME_WRAPPERS[wrapper].format(e) if i else e}, b{i % 3})"
    sql = f"SELECT {e} AS x FROM t"
    done = subprocess.run([sys.executable, "-c", CAPPED_TRANSPILE], input=json.dumps([sql, source, target]),
                          text=True, capture_output=True, env=dict(os.environ),
                          preexec_fn=lambda: capped_briefly(1_200_000 * 1024))
    assert done.returncode == 0, done.stderr[-400:]
    r = json.loads(done.stdout)
    assert r["success"], r["error"]
    assert r["size"] <= 4 * len(sql)
