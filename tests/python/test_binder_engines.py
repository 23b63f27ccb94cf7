"""The binder's verdicts against real databases: PostgreSQL 15, DuckDB, SQLite and MariaDB plan the same queries
over the same empty tables, and each must accept or refuse a query exactly as the binder does, refusing it for the
same kind of fault (a missing table, a missing column, an ambiguous name, anything else).

The queries are tests/fixtures/binder/corpus.txt: valid queries, each with marks from which single-fault mutants
are made (the file says how). The binder's side comes from the test-only driver binder_classes, built with the
tests. Valid queries must also give DuckDB's output columns: as many, with the same names where the query gives
them, and of the same type families. The differences listed in EXPECTED_DIFFERENCES are by design; each is a
strict expected failure, so it shows when it goes away.
"""
import json
import pathlib
import re
import subprocess

import pytest
import yaml

from engines.base import EngineError

ROOT = pathlib.Path(__file__).resolve().parents[2]
FIXTURES = ROOT / "tests" / "fixtures" / "binder"

# The class the fault of each kind of mark must give.
FAULT_CLASS = {"t": "table", "c": "column", "x": "column", "a": "ambiguous", "u": "other", "l": "table", "n": "other",
               "o": "other"}
# SQLite and MariaDB take part for name resolution only: they accept ungrouped columns, and SQLite checks few
# types.
NAME_FAULTS = {"t", "c", "x", "a"}
NAME_ONLY_ENGINES = {"lite", "maria"}

# Engine and case pairs that differ by design, with the reason (a case id, or "CASE:columns" for the output
# columns of a valid query).
EXPECTED_DIFFERENCES = {
    ("s14/o:city", "duck"): "DuckDB orders a SELECT DISTINCT by a column outside its select list; PostgreSQL refuses "
                            "that, and so does the binder",
    ("s31/c@on:id", "duck"): "DuckDB reports a misspelt qualified column inside a parenthesised join as a missing table",
    ("s35/l:LATERAL", "duck"): "DuckDB makes a derived table that reads an earlier FROM item lateral without the keyword; "
                               "PostgreSQL refuses it, and so does the binder",
    ("s36/l:LATERAL", "duck"): "DuckDB makes a derived table that reads an earlier FROM item lateral without the keyword; "
                               "PostgreSQL refuses it, and so does the binder",
    ("s109/o:, pos, extra", "duck"): "DuckDB ignores alias names past the columns of an UNNEST WITH ORDINALITY; "
                                     "PostgreSQL refuses them, and so does the binder",
    ("s66:columns", "duck"): "avg of a decimal: DuckDB gives DOUBLE, the planner a wider decimal",
    ("s116/o:, pos, extra", "duck"): "DuckDB ignores alias names past the columns of a series function; PostgreSQL "
                                     "refuses them, and so does the binder",
    ("s117:columns", "duck"): "a bare alias of a series function names its column in PostgreSQL, and in the binder; "
                              "DuckDB keeps the function's name",
    ("s117", "duck"): "a bare alias of a series function names its column in PostgreSQL, and in the binder; DuckDB "
                      "reads the alias as the whole row, which it cannot compare with 1",
}

MARK = re.compile(r"\{\{(?P<kind>[a-z])(?:@(?P<clause>\w+))?:(?P<valid>[^|}]*)(?:\|(?P<fault>[^}]*))?\}\}")


def misspell(name):
    return name[0] + name[2:]


def realise(text, chosen=None):
    """The query with every mark at its valid text, except mark number `chosen` at its fault."""
    marks = iter(range(10 ** 6))

    def put(m):
        if next(marks) != chosen:
            return m["valid"]
        if m["kind"] in ("t", "c"):
            return misspell(m["valid"])
        return m["fault"] or ""
    return MARK.sub(put, text)


def load_cases():
    cases = []
    for line in (FIXTURES / "corpus.txt").read_text().splitlines():
        if not line.strip() or line.startswith("#"):
            continue
        head, text = line.split("|", 1)
        seed, *engines = head.split()
        text = text.strip()
        cases.append({"id": seed, "sql": realise(text), "expect": "ok", "kind": None, "engines": engines})
        for i, m in enumerate(MARK.finditer(text)):
            label = m["kind"] + (f"@{m['clause']}" if m["clause"] else "") + ":" + (m["valid"].strip() or m["fault"].strip())
            cases.append({"id": f"{seed}/{label}", "sql": realise(text, i), "expect": FAULT_CLASS[m["kind"]],
                          "kind": m["kind"], "engines": engines})
    ids = [c["id"] for c in cases]
    assert len(ids) == len(set(ids)), "two marks of one query make the same case id"
    return cases


CASES = load_cases()
BY_ID = {c["id"]: c for c in CASES}


# --------------------------------------------------------------------------- the binder's side

def _driver():
    import quorlane_core
    build = pathlib.Path(quorlane_core.__file__).resolve().parents[2]
    return build / "tests" / "tools" / "binder_classes"


@pytest.fixture(scope="module")
def ours():
    driver = _driver()
    if not driver.exists():
        pytest.fail(f"the driver {driver} is not built (it is built with the tests)")
    lines = "".join(json.dumps({"id": c["id"], "sql": c["sql"]}) + "\n" for c in CASES)
    out = subprocess.run([str(driver), str(FIXTURES / "schema.yaml")], input=lines, capture_output=True, text=True,
                         check=True, timeout=120)
    return {r["id"]: r for r in map(json.loads, out.stdout.splitlines())}


# --------------------------------------------------------------------------- the engines' side

SCHEMA = yaml.safe_load((FIXTURES / "schema.yaml").read_text())["tables"]

# The column types as each engine spells the planner's reading of them.
ENGINE_TYPES = {"INT": "INTEGER", "VARCHAR": "VARCHAR", "DECIMAL(10,2)": "DECIMAL(10,2)", "DATE": "DATE",
                "TIMESTAMP": "TIMESTAMP", "DOUBLE": "DOUBLE PRECISION", "BOOLEAN": "BOOLEAN"}


# MariaDB needs a length for VARCHAR.
ENGINE_TYPE_OVERRIDES = {"maria": {"VARCHAR": "VARCHAR(255)"}}


def create_tables(engine, name):
    types = {**ENGINE_TYPES, **ENGINE_TYPE_OVERRIDES.get(name, {})}
    # No keys or constraints: the binder knows none, and a key would let an engine accept ungrouped columns.
    for table, spec in SCHEMA.items():
        cols = ", ".join(f"{c['name']} {types[c['type']]}{'' if c.get('nullable', True) else ' NOT NULL'}"
                         for c in spec["columns"])
        engine.script(f"CREATE TABLE {table} ({cols})")


def pg_class(message):
    m = message.lower()
    if ("relation" in m and "does not exist" in m) or "from-clause entry" in m:
        return "table"
    if "column" in m and "does not exist" in m:
        return "column"
    if "is ambiguous" in m:
        return "ambiguous"
    return "other"


def duck_class(message):
    m = message.lower()
    if "table with name" in m or ("referenced table" in m and "not found" in m):
        return "table"
    if ("referenced column" in m and "not found" in m) or "does not have a column named" in m or \
            ("column" in m and "does not exist" in m):
        return "column"
    if "ambiguous" in m:
        return "ambiguous"
    return "other"


def lite_class(message):
    m = message.lower()
    if "no such table" in m:
        return "table"
    if "no such column" in m or "cannot join using column" in m:
        return "column"
    if "ambiguous column" in m:
        return "ambiguous"
    return "other"


def maria_class(message):
    m = message.lower()
    if "table" in m and "doesn't exist" in m:
        return "table"
    if "unknown column" in m:
        return "column"
    if "is ambiguous" in m:
        return "ambiguous"
    return "other"


ENGINES = {
    # name: (transpile dialect, statement that plans without running, classifier)
    "pg": ("postgres", "EXPLAIN (COSTS OFF) ", pg_class),
    "duck": ("duckdb", "DESCRIBE ", duck_class),
    "lite": ("sqlite", "EXPLAIN ", lite_class),
    "maria": ("mysql", "EXPLAIN ", maria_class),
}


@pytest.fixture(scope="module")
def databases(engine_servers):
    out = {}
    for name, (dialect, _, _) in ENGINES.items():
        engine = engine_servers.get(dialect).database("binder")
        engine.reset()
        create_tables(engine, name)
        out[name] = engine
    return out


def engine_verdict(databases, engine, sql):
    """(class, rows): the engine's class for the query, and what planning it printed."""
    _, prefix, classify = ENGINES[engine]
    try:
        return "ok", databases[engine].run(prefix + sql)
    except EngineError as e:
        return classify(e.message), e.message


def engine_cases():
    for c in CASES:
        for engine in c["engines"]:
            if engine in NAME_ONLY_ENGINES and c["kind"] not in NAME_FAULTS | {None}:
                continue
            yield pytest.param(c["id"], engine, id=f"{c['id']}-{engine}",
                               marks=_expected(f"{c['id']}", engine))


def _expected(case_id, engine):
    reason = EXPECTED_DIFFERENCES.get((case_id, engine))
    return [pytest.mark.xfail(strict=True, reason=reason)] if reason else []


@pytest.mark.parametrize("case_id", [c["id"] for c in CASES])
def test_fault_gives_its_class(ours, case_id):
    """Each query gives the class it was made for: a valid one plans, a mutant fails for its fault."""
    c, got = BY_ID[case_id], ours[case_id]
    assert got["class"] == c["expect"], f"{c['sql']}\n{got.get('message')}"


@pytest.mark.parametrize("case_id,engine", engine_cases())
def test_engine_agrees(ours, databases, case_id, engine):
    c, got = BY_ID[case_id], ours[case_id]
    theirs, detail = engine_verdict(databases, engine, c["sql"])
    assert got["class"] == theirs, f"{c['sql']}\nours: {got.get('message')}\n{engine}: {detail}"


DUCK_FAMILIES = [(re.compile(p), f) for p, f in [
    (r"^(TINYINT|SMALLINT|INTEGER|BIGINT|HUGEINT|UTINYINT|USMALLINT|UINTEGER|UBIGINT|UHUGEINT)$", "int"),
    (r"^(FLOAT|DOUBLE)$", "float"), (r"^DECIMAL", "decimal"), (r"^VARCHAR$", "text"), (r"^BOOLEAN$", "bool"),
    (r"^(DATE|TIME|TIMESTAMP)", "temporal"), (r"^INTERVAL$", "interval"), (r"^BLOB$", "binary"),
    (r"\[\]$", "list"), (r"^STRUCT", "struct"), (r'^"NULL"$', "null")]]


def duck_family(type_name):
    for pattern, family in DUCK_FAMILIES:
        if pattern.search(type_name):
            return family
    return type_name


@pytest.mark.parametrize("case_id", [pytest.param(c["id"], marks=_expected(c["id"] + ":columns", "duck"))
                                     for c in CASES if c["expect"] == "ok" and "duck" in c["engines"]])
def test_output_columns_match_duckdb(ours, databases, case_id):
    c, got = BY_ID[case_id], ours[case_id]
    assert got["class"] == "ok", got.get("message")
    rows = databases["duck"].run("DESCRIBE " + c["sql"])
    theirs = [(r[0], duck_family(r[1])) for r in rows]
    mine = [(name if named else None, family) for name, family, named in got["columns"]]
    assert len(mine) == len(theirs), f"{c['sql']}\nours: {got['columns']}\nduckdb: {rows}"
    for (name, family), (their_name, their_family) in zip(mine, theirs):
        assert name is None or name == their_name, f"{c['sql']}\nours: {got['columns']}\nduckdb: {rows}"
        assert family == their_family, f"{c['sql']}\nours: {got['columns']}\nduckdb: {rows}"


def test_corpus_covers_every_fault_and_clause():
    kinds = {c["kind"] for c in CASES if c["kind"]}
    assert kinds == set(FAULT_CLASS)
    clauses = {m["clause"] for line in (FIXTURES / "corpus.txt").read_text().splitlines() for m in MARK.finditer(line)
               if m["kind"] == "c" and m["clause"]}
    assert {"on", "where", "group", "having", "order", "window", "sub", "cte", "using"} <= clauses
