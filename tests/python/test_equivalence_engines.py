"""check_equivalence against real rows: every pair of tests/python/fixtures/equivalence/pairs.yaml runs on
PostgreSQL and DuckDB over seeded databases with NULLs and duplicates. A pair called equivalent whose row
multisets differ on any database is a wrong verdict, and so is a verdict on a pair marked undecidable; the
labels of the fixture are checked on the same rows."""
import collections
import decimal
import pathlib
import random
import re

import pytest
import yaml

import quorlane_core as q
from engines.base import EngineError

PAIRS = yaml.safe_load((pathlib.Path(__file__).parent / "fixtures/equivalence/pairs.yaml").read_text())
SCHEMA = q.Schema.from_yaml("""
dialect: postgres
tables:
  orders:
    primary_key: [id]
    columns:
      - {name: id, type: INT, nullable: false}
      - {name: customer_id, type: INT}
      - {name: amount, type: INT}
      - {name: status, type: VARCHAR}
  customers:
    primary_key: [id]
    columns:
      - {name: id, type: INT, nullable: false}
      - {name: name, type: VARCHAR}
      - {name: region, type: VARCHAR}
  days:
    primary_key: [id]
    columns:
      - {name: id, type: INT, nullable: false}
      - {name: d, type: DATE}
      - {name: month, type: INT}
      - {name: year, type: INT}
  sales:
    primary_key: [id]
    columns:
      - {name: id, type: INT, nullable: false}
      - {name: sold_day, type: INT}
      - {name: returned_day, type: INT}
      - {name: amount, type: INT}
""")
SEEDS = (1, 2, 3, 4)
ENGINES = ("postgres", "duckdb")

# What a difference text must never show, since a SQL user reads it: the planner's literals and types
# (Int64(5), Utf8("x"), Decimal128), the escapes of folded texts (^a), record dumps ("Only in B: Inner()",
# Projection: ..., [..] lists), comparison keys ("agg:", "=(...", "#2" item numbers, "@1" placeholders,
# Some(...)), items named after what they read ("(orders).n") and COUNT(1) for the COUNT(*) written.
PLANNER_INTERNALS = re.compile(
    r"\^[a-z_0-9]|\b[Uu]?[Ii]nt(8|16|32|64)\(|\b[Uu]tf8\(|\b[Dd]ecimal128\b|\b[Ff]loat(32|64)\(|\b[Bb]oolean\(|"
    r"\b[Dd]ate32\(|\b[Tt]imestamp\(|Only in [AB]: [A-Z][a-z]+\(|\bagg:|=\(|(PARTITION|ORDER) BY \[|#\d|"
    r"\([a-z_]+(,[a-z_#0-9]+)*\)\.|Projection:|TableScan|Aggregate:|Filter:|IN \(\[|Some\(|\bNone\b|@\d|"
    r"\"\]|\[\"|outer_ref|count\(1\)|make_array\(|array_has\(|__quorlane|__column_|IntervalMonthDayNano|months: -?\d+, days:")


def planner_internals(verdict):
    """The difference texts of a verdict that show planner internals."""
    return [d["description"] for d in verdict["differences"] if PLANNER_INTERNALS.search(d["description"])]


def literal(v):
    if v is None:
        return "NULL"
    if isinstance(v, Raw):
        return str(v)
    return f"'{v}'" if isinstance(v, str) else str(v)


def seeded_rows(seed):
    rng = random.Random(seed)
    customers = [(i, rng.choice(["ann", "bob", "cy", None]), rng.choice(["eu", "us", None]))
                 for i in range(1, rng.randint(2, 6))]
    orders = [(i, rng.choice([1, 2, 3, 4, 5, 6, None]), rng.choice([None, 0, 1, 5, 10, 11, 50]),
               rng.choice(["open", "void", "paid", None])) for i in range(1, rng.randint(1, 30))]
    return customers, orders


def seeded_dimension_rows(seed):
    """A date dimension and the sales that refer to it twice (sold and returned), with NULLs and misses."""
    rng = random.Random(seed * 7919)
    days = []
    for i in range(1, 9):
        year, month = rng.choice([2023, 2024, None]), rng.choice([1, 2, 12, None])
        date = None if year is None or month is None else f"DATE '{year}-{month:02d}-{rng.randint(1, 28):02d}'"
        days.append((i, Raw(date) if date else None, month, year))
    sales = [(i, rng.choice([1, 2, 3, 4, 5, 9, None]), rng.choice([1, 2, 6, 7, 9, None]), rng.choice([None, 1, 5, 10]))
             for i in range(1, rng.randint(2, 16))]
    return days, sales


class Raw(str):
    """SQL text put into a VALUES row as it stands."""


def load(engine, seed):
    engine.script("CREATE TABLE customers (id INTEGER NOT NULL PRIMARY KEY, name VARCHAR(20), region VARCHAR(20))")
    engine.script("CREATE TABLE orders (id INTEGER NOT NULL PRIMARY KEY, customer_id INTEGER, amount INTEGER, "
                  "status VARCHAR(20))")
    engine.script("CREATE TABLE days (id INTEGER NOT NULL PRIMARY KEY, d DATE, month INTEGER, year INTEGER)")
    engine.script("CREATE TABLE sales (id INTEGER NOT NULL PRIMARY KEY, sold_day INTEGER, returned_day INTEGER, "
                  "amount INTEGER)")
    customers, orders = seeded_rows(seed)
    days, sales = seeded_dimension_rows(seed)
    for table, rows in (("customers", customers), ("orders", orders), ("days", days), ("sales", sales)):
        if rows:
            values = ", ".join("(" + ", ".join(literal(v) for v in r) + ")" for r in rows)
            engine.script(f"INSERT INTO {table} VALUES {values}")


def normal(v):
    if isinstance(v, (decimal.Decimal, float)):
        return round(float(v), 9)
    return v


def multiset(rows):
    return collections.Counter(tuple(normal(v) for v in r) for r in rows)


@pytest.fixture(scope="module")
def databases(engine_servers):
    out = {}
    for dialect in ENGINES:
        for seed in SEEDS:
            engine = engine_servers.get(dialect).database(f"equiv{seed}")
            engine.reset()
            load(engine, seed)
            out[dialect, seed] = engine
    return out


@pytest.fixture(scope="module")
def outcomes(databases):
    """Per pair: the verdict, and whether the rows agreed on every database."""
    out = {}
    for p in PAIRS:
        engines = p.get("engines", ENGINES)
        verdict = q.check_equivalence(p["a"], p["b"], SCHEMA, *(["duckdb"] if engines == ["duckdb"] else []))
        rows_differ = []
        for (dialect, seed), engine in databases.items():
            if dialect not in engines:
                continue
            if multiset(engine.run(p["a"])) != multiset(engine.run(p["b"])):
                rows_differ.append(f"{dialect}/seed {seed}")
        out[p["id"]] = (verdict, rows_differ)
    return out


@pytest.mark.parametrize("pair", PAIRS, ids=[p["id"] for p in PAIRS])
def test_equivalent_means_equal_rows(outcomes, pair):
    verdict, rows_differ = outcomes[pair["id"]]
    # `decidable: false` marks a pair the plans and text keys cannot settle: it must be refused.
    assert verdict["decidable"] == pair.get("decidable", True), verdict["validation_errors"]
    if verdict["equivalent"]:
        assert not rows_differ, f"called equivalent, rows differ on {rows_differ}: {verdict}"


@pytest.mark.parametrize("pair", PAIRS, ids=[p["id"] for p in PAIRS])
def test_fixture_label_matches_rows(outcomes, pair):
    _, rows_differ = outcomes[pair["id"]]
    # A pair labelled different must be told apart by some database, or the data sets are too weak.
    assert (not rows_differ) == pair["same"], rows_differ


def recognised_pairs():
    # `waits`: what the check still lacks to recognise the pair.
    for p in PAIRS:
        if p.get("recognised"):
            marks = [pytest.mark.xfail(strict=True, reason=p["waits"])] if "waits" in p else []
            yield pytest.param(p, marks=marks, id=p["id"])


@pytest.mark.parametrize("pair", recognised_pairs())
def test_rewrite_marked_recognised_is_equivalent(outcomes, pair):
    verdict, _ = outcomes[pair["id"]]
    assert verdict["equivalent"], (verdict["validation_errors"], verdict["differences"])


def test_share_of_equivalent_pairs_recognised(outcomes, capsys):
    same = [p["id"] for p in PAIRS if p["same"]]
    recognised = [i for i in same if outcomes[i][0]["equivalent"]]
    with capsys.disabled():
        print(f"\nequivalent pairs recognised: {len(recognised)} of {len(same)}; "
              f"missed: {sorted(set(same) - set(recognised))}")
    assert recognised


# Window functions typed as the engines type them: a difference of column types names the class the engine
# returns (PostgreSQL's pg_typeof, DuckDB's typeof), never NULL for a call without arguments.
WINDOW_CALLS = ["row_number() OVER (ORDER BY id)", "rank() OVER (ORDER BY id)", "dense_rank() OVER (ORDER BY amount)",
                "ntile(2) OVER (ORDER BY id)", "percent_rank() OVER (ORDER BY id)", "cume_dist() OVER (ORDER BY id)",
                "lag(amount) OVER (ORDER BY id)", "first_value(status) OVER (ORDER BY id)"]
TYPE_CLASSES = {"bigint": "integer", "integer": "integer", "double precision": "fraction", "character varying": "text",
                "BIGINT": "integer", "INTEGER": "integer", "DOUBLE": "fraction", "VARCHAR": "text"}
# class -> an output of that class, and one of another
OF_CLASS = {"integer": ("CAST(id AS BIGINT)", "status"), "fraction": ("CAST(id AS DOUBLE PRECISION)", "status"),
            "text": ("status", "id")}


@pytest.mark.parametrize("dialect", ENGINES)
@pytest.mark.parametrize("call", WINDOW_CALLS)
def test_window_calls_are_typed_as_the_engine_types_them(databases, dialect, call):
    probe = f"SELECT {'pg_typeof' if dialect == 'postgres' else 'typeof'}({call})::text FROM orders LIMIT 1"
    [(engine_type,)] = next(r for e in (databases[dialect, s] for s in SEEDS) if (r := e.run(probe)))
    kind = TYPE_CLASSES[engine_type]
    same, other = OF_CLASS[kind]
    a = f"SELECT id, {call} AS v FROM orders"
    types = [d["description"] for d in q.check_equivalence(a, f"SELECT id, {same} AS v FROM orders", SCHEMA, dialect)[
        "differences"] if "different types" in d["description"]]
    assert not types, f"{dialect} returns {engine_type}"
    told = [d["description"] for d in q.check_equivalence(a, f"SELECT id, {other} AS v FROM orders", SCHEMA, dialect)[
        "differences"] if "different types" in d["description"]]
    assert told and "NULL" not in told[0], told


# A LIMIT of a share of the rows runs on DuckDB; the check has no plan for it and refuses it by name, not as a
# syntax error. A modulo count stays a count.
@pytest.mark.parametrize("limit, refused", [("LIMIT 50%", True), ("LIMIT 50 PERCENT", True), ("LIMIT 10 % 3", False)])
def test_a_share_of_the_rows_is_refused_by_name(databases, limit, refused):
    sql = f"SELECT id FROM orders ORDER BY id {limit}"
    databases["duckdb", SEEDS[0]].run(sql)
    verdict = q.check_equivalence(sql, sql, SCHEMA, "duckdb")
    assert verdict["decidable"] is not refused, verdict["validation_errors"]
    if refused:
        assert all("LIMIT n% (a share of the rows)" in e for e in verdict["validation_errors"]), verdict


# A row is NOT NULL only where every field is, while COUNT counts a row whose fields are NULL: on PostgreSQL the
# filtered count of a row is not the count of it. A single value reads the same both ways.
ROW_COUNTS = [
    ("SELECT COUNT(*) FROM t WHERE ROW(a, b) IS NOT NULL", "SELECT COUNT(ROW(a, b)) FROM t", False),
    ("SELECT COUNT(*) FROM t WHERE NOT ROW(a, b) IS NULL", "SELECT COUNT(ROW(a, b)) FROM t", False),
    ("SELECT COUNT(*) FROM t WHERE a IS NOT NULL", "SELECT COUNT(a) FROM t", True),
    ("SELECT COUNT(*) FROM t WHERE a + b IS NOT NULL", "SELECT COUNT(a + b) FROM t", True),
    # A parenthesised row is the row ROW(...) builds, in every place a value stands.
    ("SELECT COUNT((a, b)) FROM t", "SELECT COUNT(ROW(a, b)) FROM t", True),
    ("SELECT COUNT(DISTINCT (a, b)) FROM t", "SELECT COUNT(DISTINCT ROW(a, b)) FROM t", True),
    ("SELECT COUNT(*) FROM t WHERE (a, b) IS NOT NULL", "SELECT COUNT(*) FROM t WHERE ROW(a, b) IS NOT NULL", True),
    ("SELECT COUNT(*) FROM t WHERE (a, b) IS NOT NULL", "SELECT COUNT((a, b)) FROM t", False),
    ("SELECT COUNT((a, b)) FROM t", "SELECT COUNT(a) FROM t", False),
    # A row whose fields are all NULL is still a value: COUNT of a row counts every row.
    ("SELECT COUNT(ROW(a, b)) FROM t", "SELECT COUNT(*) FROM t", True),
    ("SELECT COUNT((a, b)) FROM t", "SELECT COUNT(ROW(b, a)) FROM t", True),
    ("SELECT COUNT(DISTINCT ROW(a, b)) FROM t", "SELECT COUNT(DISTINCT 1) FROM t", False),
    ("SELECT COUNT(ROW(a, b)) FROM t", "SELECT COUNT(a) FROM t", False),
    # Distinct rows are as many whatever the order of their fields, not whatever the fields.
    ("SELECT COUNT(DISTINCT ROW(a, b)) FROM t", "SELECT COUNT(DISTINCT ROW(b, a)) FROM t", True),
    ("SELECT COUNT(DISTINCT (a, b)) FROM t", "SELECT COUNT(DISTINCT ROW(b, a)) FROM t", True),
    ("SELECT COUNT(DISTINCT ROW(a, b)) FROM t", "SELECT COUNT(DISTINCT ROW(a, a)) FROM t", False),
    ("SELECT COUNT(DISTINCT ROW(a, b)) FROM t", "SELECT COUNT(DISTINCT ROW(a, 1)) FROM t", False),
]


# DuckDB's struct counts as a row does: never NULL as a whole, its fields in any order when distinct.
STRUCT_COUNTS = [
    ("SELECT COUNT(struct_pack(x := a, y := b)) FROM t", "SELECT COUNT(*) FROM t", True),
    ("SELECT COUNT(DISTINCT struct_pack(x := a, y := b)) FROM t", "SELECT COUNT(DISTINCT struct_pack(x := b, y := a)) FROM t",
     True),
    ("SELECT COUNT(struct_pack(x := a, y := b)) FROM t", "SELECT COUNT(a) FROM t", False),
    ("SELECT COUNT(DISTINCT struct_pack(x := a, y := b)) FROM t", "SELECT COUNT(DISTINCT a) FROM t", False),
]


@pytest.mark.parametrize("engine, left, right, same", [("postgres_engine", *c) for c in ROW_COUNTS] +
                         [("duckdb_engine", *c) for c in STRUCT_COUNTS])
def test_count_of_a_row_against_its_filter(request, engine, left, right, same):
    eng = request.getfixturevalue(engine)
    eng.script("CREATE TABLE t (a INT, b INT); INSERT INTO t VALUES (NULL, 1), (2, 3), (NULL, NULL)")
    assert (eng.run(left) == eng.run(right)) == same
    schema = q.Schema.from_ddl("CREATE TABLE t (a INT, b INT)", eng.dialect)
    assert (q.check_equivalence(left, right, schema, eng.dialect)["equivalent"] is True) == same


# A row's NULL tests: PostgreSQL reads its fields (IS NULL where every field is NULL, IS NOT NULL
# where none is); DuckDB's row is a struct that is never NULL itself. (PostgreSQL, DuckDB): same rows.
ROW_NULL_TESTS = [
    ("SELECT COUNT(*) FROM t WHERE ROW(a, b) IS NOT NULL", "SELECT COUNT(*) FROM t WHERE a IS NOT NULL AND b IS NOT NULL",
     (True, False)),
    ("SELECT COUNT(*) FROM t WHERE ROW(a, b) IS NULL", "SELECT COUNT(*) FROM t WHERE a IS NULL AND b IS NULL",
     (True, False)),
    ("SELECT COUNT(*) FROM t WHERE (a, b) IS NOT NULL", "SELECT COUNT(*) FROM t WHERE b IS NOT NULL AND a IS NOT NULL",
     (True, False)),
    ("SELECT a, ROW(a, b) IS NULL AS n FROM t", "SELECT a, a IS NULL AND b IS NULL AS n FROM t", (True, False)),
    ("SELECT COUNT(*) FROM t WHERE NOT ROW(a, b) IS NULL", "SELECT COUNT(*) FROM t WHERE a IS NOT NULL AND b IS NOT NULL",
     (False, False)),
    ("SELECT COUNT(*) FROM t WHERE ROW(a, b) IS NOT NULL", "SELECT COUNT(*) FROM t WHERE a IS NOT NULL OR b IS NOT NULL",
     (False, False)),
    ("SELECT COUNT(*) FROM t WHERE ROW(a, b) IS NULL", "SELECT COUNT(*) FROM t WHERE a IS NULL", (False, False)),
    ("SELECT COUNT(*) FROM t WHERE NOT (ROW(a, b) IS NULL)", "SELECT COUNT(*) FROM t WHERE ROW(a, b) IS NOT NULL",
     (False, True)),
    ("SELECT COUNT(*) FROM t WHERE NOT (ROW(a, b) IS NOT NULL)", "SELECT COUNT(*) FROM t WHERE ROW(a, b) IS NULL",
     (False, True)),
    ("SELECT a FROM t WHERE ROW(a, b) IS NULL", "SELECT a FROM t WHERE FALSE", (False, True)),
    ("SELECT a FROM t WHERE ROW(a, b) IS NOT NULL", "SELECT a FROM t", (False, True)),
    ("SELECT a, NOT (ROW(a, b) IS NULL) AS n FROM t", "SELECT a, ROW(a, b) IS NOT NULL AS n FROM t", (False, True)),
]


@pytest.mark.parametrize("engine, at", [("postgres_engine", 0), ("duckdb_engine", 1)])
@pytest.mark.parametrize("left, right, sames", ROW_NULL_TESTS)
def test_null_test_of_a_row(request, engine, at, left, right, sames):
    eng = request.getfixturevalue(engine)
    eng.script("CREATE TABLE t (a INT, b INT); INSERT INTO t VALUES (NULL, 1), (2, 3), (NULL, NULL)")
    assert (sorted(eng.run(left), key=repr) == sorted(eng.run(right), key=repr)) == sames[at]
    schema = q.Schema.from_ddl("CREATE TABLE t (a INT, b INT)", eng.dialect)
    assert (q.check_equivalence(left, right, schema, eng.dialect)["equivalent"] is True) == sames[at]


# With no engine named, a pair is equivalent only where it is on both engines' readings of a row.
@pytest.mark.parametrize("left, right, sames", ROW_NULL_TESTS)
def test_null_test_of_a_row_with_no_dialect(postgres_engine, duckdb_engine, left, right, sames):
    for eng in (postgres_engine, duckdb_engine):
        eng.script("CREATE TABLE t (a INT, b INT); INSERT INTO t VALUES (NULL, 1), (2, 3), (NULL, NULL)")
        assert (sorted(eng.run(left), key=repr) == sorted(eng.run(right), key=repr)) == sames[eng is duckdb_engine]
    schema = q.Schema.from_ddl("CREATE TABLE t (a INT, b INT)")
    for dialect in (None, "generic"):
        assert (q.check_equivalence(left, right, schema, dialect)["equivalent"] is True) <= all(sames)


# Values and zones that no engine reads at a zone: both engines refuse the text, so no verdict is
# given on it, even against itself.
REFUSED_AT_ZONE = [
    ("SELECT ts AT TIME ZONE 'Mars/Olympus' FROM z", "time zone"),
    ("SELECT ts AT TIME ZONE '' FROM z", "time zone"),
    ("SELECT ts AT TIME ZONE 'Mars' FROM z", "time zone"),
    ("SELECT ts AT TIME ZONE 5 FROM z", "AT TIME ZONE"),
    ("SELECT n AT TIME ZONE 'UTC' FROM z", "AT TIME ZONE"),
    ("SELECT ts AT TIME ZONE true FROM z", "AT TIME ZONE"),
]
# Their near neighbours that the engines run stay decided.
RUN_AT_ZONE = [
    "SELECT ts AT TIME ZONE 'america/new_york' FROM z",
    "SELECT ts AT TIME ZONE 'Etc/GMT+5' FROM z",
    "SELECT ts AT TIME ZONE 'UTC' FROM z",
]
ZONE_TABLE = "CREATE TABLE z (ts TIMESTAMPTZ, n INT)"
# A zone's name is read per row: over no rows an engine refuses no name.
ZONE_ROWS = ZONE_TABLE + "; INSERT INTO z VALUES (TIMESTAMPTZ '2024-03-10 06:59:00+00', 1)"


@pytest.mark.parametrize("engine", ["postgres_engine", "duckdb_engine"])
@pytest.mark.parametrize("sql, reason", REFUSED_AT_ZONE)
def test_refused_zone_leaves_the_pair_undecided(request, engine, sql, reason):
    eng = request.getfixturevalue(engine)
    eng.script(ZONE_ROWS)
    with pytest.raises(EngineError):
        eng.run(sql)
    schema = q.Schema.from_ddl(ZONE_TABLE, eng.dialect)
    r = q.check_equivalence(sql, sql, schema, eng.dialect)
    assert (r["decidable"], r["equivalent"]) == (False, False)
    assert reason in " ".join(r["validation_errors"])


@pytest.mark.parametrize("engine", ["postgres_engine", "duckdb_engine"])
@pytest.mark.parametrize("sql", RUN_AT_ZONE)
def test_known_zone_is_decided(request, engine, sql):
    eng = request.getfixturevalue(engine)
    eng.script(ZONE_ROWS)
    eng.run(sql)
    schema = q.Schema.from_ddl(ZONE_TABLE, eng.dialect)
    assert q.check_equivalence(sql, sql, schema, eng.dialect)["equivalent"] is True


# Names without an area: each engine reads its own set (the time zone database's few, its
# abbreviations, offsets) and refuses the rest. A name decided here must be one the engine runs;
# every name of the engine's catalogue, and the offsets it reads, must be decided.
BARE_ZONE_PROBES = [
    "Mars", "Foo", "Pacific_Standard_Time", "utc ", " UTC", "Z", "zulu", "pst", "PDT", "CEST", "MSK", "IST",
    "UTC+5", "UTC-3", "UTC5", "EST5", "EST5EDT", "+05", "-03:00", "GMT+5", "+5", "5", "X1", "<+03>-3",
    "Mars5", "5Mars", "UTC+5:30", "UTC+123", "EST5ED", "localtime", "posixrules", "Etc/Mars",
]
BARE_ZONES_READ = {
    "postgres_engine": (
        "SELECT name FROM pg_timezone_names WHERE name NOT LIKE '%/%' AND name NOT IN ('localtime', 'posixrules') "
        "UNION SELECT abbrev FROM pg_timezone_abbrevs",
        ["+05", "-03:00", "5", "+5", "EST5", "X1", "UTC+5", "UTC-3", "UTC5", "UTC+5:30", "GMT+5", "Mars5", "zulu", "pst"],
    ),
    "duckdb_engine": ("SELECT name FROM pg_timezone_names() WHERE name NOT LIKE '%/%'", ["zulu", "pst"]),
}


@pytest.mark.parametrize("engine", ["postgres_engine", "duckdb_engine"])
def test_bare_zone_name_is_decided_only_where_the_engine_reads_it(request, engine):
    eng = request.getfixturevalue(engine)
    eng.script(ZONE_ROWS)
    schema = q.Schema.from_ddl(ZONE_TABLE, eng.dialect)
    catalogue, offsets = BARE_ZONES_READ[engine]
    read = {r[0] for r in eng.run(catalogue)} | set(offsets)
    decided_but_refused, read_but_undecided = [], []
    for name in sorted(read | set(BARE_ZONE_PROBES)):
        sql = f"SELECT ts AT TIME ZONE '{name}' FROM z"
        try:
            eng.run(sql)
            runs = True
        except EngineError:
            runs = False
        decided = q.check_equivalence(sql, sql, schema, eng.dialect)["decidable"]
        if decided and not runs:
            decided_but_refused.append(name)
        if name in read and not (runs and decided):
            read_but_undecided.append((name, runs))
    assert not decided_but_refused
    assert not read_but_undecided


# Names of one zone read alike: the names of UTC (never off it, in any release of the time zone
# database) and any name in another letter case. Close neighbours differ on some instant: a zone
# at offset zero only in winter, or only since 1912, or one hour off.
UTC_NAMES = ["Etc/UTC", "utc", "UCT", "Universal", "Zulu", "GMT", "GMT0", "GMT+0", "GMT-0", "Greenwich", "Etc/UCT",
             "Etc/Universal", "Etc/Zulu", "Etc/GMT", "etc/gmt0", "Etc/GMT+0", "Etc/GMT-0", "Etc/Greenwich"]
ZONE_SPELLINGS = ([("UTC", name, True) for name in UTC_NAMES] +
                  [("America/New_York", "america/NEW_YORK", True), ("Asia/Kolkata", "ASIA/KOLKATA", True),
                   ("UTC", "Europe/London", False), ("UTC", "Africa/Abidjan", False), ("UTC", "Etc/GMT+1", False),
                   ("GMT", "America/New_York", False)])
ZONED_ROWS = ("CREATE TABLE zs (id INT, ts TIMESTAMPTZ, w TIMESTAMP); INSERT INTO zs VALUES "
              "(1, TIMESTAMPTZ '2024-07-01 12:00:00+00', TIMESTAMP '2024-07-01 12:00:00'), "
              "(2, TIMESTAMPTZ '1900-01-01 00:00:00+00', TIMESTAMP '1900-01-01 00:00:00'), "
              "(3, TIMESTAMPTZ '2024-01-15 08:00:00+00', TIMESTAMP '2024-01-15 08:00:00')")


@pytest.mark.parametrize("engine", ["postgres_engine", "duckdb_engine"])
@pytest.mark.parametrize("column", ["ts", "w"])
@pytest.mark.parametrize("zone_a, zone_b, same", ZONE_SPELLINGS)
def test_zone_names_read_alike(request, engine, column, zone_a, zone_b, same):
    eng = request.getfixturevalue(engine)
    eng.script(ZONED_ROWS)
    a, b = (f"SELECT id, {column} AS x FROM zs WHERE {column} AT TIME ZONE '{z}' < TIMESTAMP '2024-07-01 12:30:00' "
            f"AND {column} AT TIME ZONE '{z}' > TIMESTAMP '2024-07-01 11:30:00' OR id = 2 AND "
            f"{column} AT TIME ZONE '{z}' = {column} AT TIME ZONE 'UTC'" for z in (zone_a, zone_b))
    outputs = (f"SELECT id, {column} AT TIME ZONE '{z}' AS t FROM zs" for z in (zone_a, zone_b))
    schema = q.Schema.from_ddl("CREATE TABLE zs (id INT, ts TIMESTAMPTZ, w TIMESTAMP)", eng.dialect)
    for left, right in ((a, b), tuple(outputs)):
        assert (sorted(eng.run(left)) == sorted(eng.run(right))) == same
        assert (q.check_equivalence(left, right, schema, eng.dialect)["equivalent"] is True) == same


# Fixed offsets from UTC, each engine in its own direction of the sign: PostgreSQL reads 'UTC+5',
# '+05' and 'GMT+5' as POSIX zones, 5 hours west, minutes kept; DuckDB reads 'UTC+5' 5 hours east,
# from 12 west to 14 east, minutes dropped, and refuses the other spellings. Each pair of names is
# equivalent exactly where the engine gives the same rows, and decided wherever the engine runs both.
OFFSET_NAMES = ["UTC", "Etc/GMT+5", "Etc/GMT-5", "Etc/GMT-14", "Etc/GMT+12", "UTC+5", "UTC-5", "UTC+05", "UTC+005",
                "UTC-05:00", "UTC+0", "UTC-0", "UTC0", "+05", "-05:00", "GMT+5", "GMT-5", "utc+5", "UTC+5:30",
                "+05:30", "UTC-5:30", "UTC+14", "UTC-12", "UTC+15", "UTC-13", "UTC+05:30:00", "UTC+99"]


@pytest.mark.parametrize("engine", ["postgres_engine", "duckdb_engine"])
@pytest.mark.parametrize("column", ["ts", "w"])
def test_fixed_offsets_read_in_the_engines_direction(request, engine, column):
    eng = request.getfixturevalue(engine)
    eng.script(ZONED_ROWS)
    schema = q.Schema.from_ddl("CREATE TABLE zs (id INT, ts TIMESTAMPTZ, w TIMESTAMP)", eng.dialect)
    sql = {z: f"SELECT id, {column} AT TIME ZONE '{z}' AS t FROM zs" for z in OFFSET_NAMES}
    rows = {}
    for z in OFFSET_NAMES:
        try:
            rows[z] = sorted(eng.run(sql[z]))
        except EngineError:
            rows[z] = None
    wrong = []
    for i, a in enumerate(OFFSET_NAMES):
        for b in OFFSET_NAMES[i:]:
            r = q.check_equivalence(sql[a], sql[b], schema, eng.dialect)
            runs = rows[a] is not None and rows[b] is not None
            same = runs and rows[a] == rows[b]
            if (r["equivalent"] is True) != same or r["decidable"] != runs:
                wrong.append((a, b, same, runs, r["equivalent"], r["decidable"]))
    assert not wrong


# Calls the planner knows only by name: their columns have a type the engine gives (checked by
# running them), never the NULL the planner holds for "not known", so no difference claims one.
UNTYPED_CALLS = [
    ("duckdb_engine", "make_timestamp(year(t), 1, 1, 0, 0, 0)", "date_trunc('year', t)"),
    ("duckdb_engine", "epoch_ms(t)", "year(t)"),
    ("duckdb_engine", "timezone('UTC', t)", "t AT TIME ZONE 'UTC'"),
    ("postgres_engine", "timezone('UTC', t)", "t AT TIME ZONE 'UTC'"),
]


@pytest.mark.parametrize("engine, left, right", UNTYPED_CALLS)
def test_column_of_an_unknown_call_is_not_called_null(request, engine, left, right):
    eng = request.getfixturevalue(engine)
    eng.script("CREATE TABLE u (id INT, t TIMESTAMP); INSERT INTO u VALUES (1, TIMESTAMP '2024-03-10 06:59:00')")
    for e in (left, right):
        assert eng.run(f"SELECT {e} AS x FROM u")[0][0] is not None
    schema = q.Schema.from_ddl("CREATE TABLE u (id INT, t TIMESTAMP)", eng.dialect)
    r = q.check_equivalence(f"SELECT id, {left} AS x FROM u", f"SELECT id, {right} AS x FROM u", schema, eng.dialect)
    assert r["decidable"] is True
    assert not [d for d in r["differences"] if "NULL" in d["description"]], r["differences"]


# Difference texts that tell only what differs, in the order it runs, as SQL the engine reads.
SHUFFLED = random.Random(7).sample(range(3000), 3000)
TOLD_ORDERS = "CREATE TABLE orders (id INT PRIMARY KEY, customer_id INT, qty INT NOT NULL, status TEXT)"
TOLD_CUSTOMERS = "CREATE TABLE customers (id INT PRIMARY KEY, country TEXT)"
TOLD = [
    # one changed condition among thousands: only it is told, each side
    ("SELECT id FROM orders WHERE " + " AND ".join(f"qty <> {k}" for k in SHUFFLED),
     "SELECT id FROM orders WHERE " + " AND ".join(f"qty <> {5 if k == 2500 else k}" for k in SHUFFLED),
     ["Filters only in query A: orders.qty != 2500 (beside 2999 conditions both hold)",
      "Filters only in query B: orders.qty != 5 (beside 2999 conditions both hold)"]),
    ("SELECT id FROM orders WHERE qty > 1 AND status = 'a'", "SELECT id FROM orders WHERE status = 'a' AND qty > 2",
     ["Filters only in query A: orders.qty > 1 (beside 1 condition both hold)"]),
    # the DISTINCT runs before the count over it
    ("SELECT COUNT(*) FROM (SELECT DISTINCT customer_id, status FROM orders) s",
     "SELECT COUNT(DISTINCT customer_id) FROM orders",
     ["A: DISTINCT customer_id, status over orders, then one row of aggregates computing count(*);"]),
]


@pytest.mark.parametrize("left, right, told", TOLD)
def test_difference_tells_what_differs(left, right, told):
    schema = q.Schema.from_ddl(TOLD_ORDERS + "; " + TOLD_CUSTOMERS, "postgres")
    texts = [d["description"] for d in q.check_equivalence(left, right, schema, "postgres")["differences"]]
    for t in told:
        assert any(t in d for d in texts), texts
    assert all(len(d) < 2000 for d in texts)


# A side of a join filtered before it is told as a derived table under its item's name, which runs.
def test_filtered_join_side_is_told_as_a_derived_table(postgres_engine):
    postgres_engine.script(TOLD_ORDERS + "; " + TOLD_CUSTOMERS)
    schema = q.Schema.from_ddl(TOLD_ORDERS + "; " + TOLD_CUSTOMERS, "postgres")
    v = q.check_equivalence("SELECT o.id FROM orders o LEFT JOIN customers c ON o.customer_id = c.id AND c.country = 'US'",
                            "SELECT o.id FROM orders o JOIN customers c ON o.customer_id = c.id WHERE c.country = 'US'",
                            schema, "postgres")
    joins = [d["description"] for d in v["differences"] if d["aspect"] == "joins"]
    told = re.search(r"A: (.*?)\. B: ", joins[0]).group(1)
    assert told == "orders o LEFT JOIN (SELECT * FROM customers c WHERE c.country = 'US') c ON o.customer_id = c.id"
    postgres_engine.run("SELECT o.id FROM " + told)


# A call's argument names decide its value: struct_pack's field names, the parameter a value binds.
# (engine, A, B, verdict): the verdict expected; any "equivalent" must also give the same rows.
NAMED_ARGUMENTS = [
    ("duckdb_engine", "SELECT struct_pack(x := a) AS s FROM t", "SELECT struct_pack(y := a) AS s FROM t", False),
    ("duckdb_engine", "SELECT struct_pack(x := a, y := b) AS s FROM t", "SELECT struct_pack(x := b, y := a) AS s FROM t",
     False),
    ("duckdb_engine", "SELECT struct_pack(x := a) AS s FROM t", "SELECT struct_pack(x := a) AS s FROM t", True),
    ("duckdb_engine", "SELECT COUNT(DISTINCT struct_pack(x := a, y := b)) FROM t",
     "SELECT COUNT(DISTINCT struct_pack(y := b, x := a)) FROM t", True),
    ("duckdb_engine", "SELECT COUNT(DISTINCT struct_pack(x := a, y := b)) FROM t",
     "SELECT COUNT(DISTINCT struct_pack(z := a, w := b)) FROM t", True),
    ("postgres_engine", "SELECT make_interval(days => a) AS s FROM t", "SELECT make_interval(hours => a) AS s FROM t",
     False),
    ("postgres_engine", "SELECT make_interval(days => a) AS s FROM t", "SELECT make_interval(a) AS s FROM t", False),
    ("postgres_engine", "SELECT make_interval(days => a, hours => b) AS s FROM t",
     "SELECT make_interval(days => a, hours => b) AS s FROM t", True),
    ("postgres_engine", "SELECT a FROM t WHERE make_interval(days => a) > make_interval(hours => 1)",
     "SELECT a FROM t WHERE make_interval(hours => a) > make_interval(hours => 1)", False),
]


@pytest.mark.parametrize("engine, left, right, verdict", NAMED_ARGUMENTS)
def test_argument_names_are_kept(request, engine, left, right, verdict):
    eng = request.getfixturevalue(engine)
    eng.script("CREATE TABLE t (a INT, b INT); INSERT INTO t VALUES (NULL, 1), (2, 3), (1, 2), (NULL, NULL)")
    same = sorted(eng.run(left), key=repr) == sorted(eng.run(right), key=repr)
    schema = q.Schema.from_ddl("CREATE TABLE t (a INT, b INT)", eng.dialect)
    r = q.check_equivalence(left, right, schema, eng.dialect)
    assert r["equivalent"] is verdict, r["differences"]
    assert same or not verdict
    # A difference quotes the call as the engine runs it: struct_pack with its field names, a call by
    # parameter name with its values in their places.
    for d in r["differences"]:
        for call in re.findall(r"(?:struct_pack|make_interval)\([^()]*\)", d["description"]):
            assert not call.startswith("struct_pack") or ":=" in call, d
            eng.run("SELECT " + call.replace("t.", "") + " FROM t")


# A call by name binds as its engine reads it: PostgreSQL by the parameters a function declares (a name
# it lacks, a name given twice or a positional argument after a named one is refused), DuckDB by position
# (the names unread) except struct_pack's, which name fields. (engine, call): validate must accept it
# exactly when the engine runs it.
NAMED_CALLS = [
    ("postgres_engine", "make_interval(days => a)"),
    ("postgres_engine", "make_interval(1, days => a)"),
    ("postgres_engine", "make_interval(days := a)"),
    ("postgres_engine", "make_interval(dayz => a)"),
    ("postgres_engine", "make_interval(years => 1, mons => 2, days => a)"),
    ("postgres_engine", "make_interval(days => a, days => 1)"),
    ("postgres_engine", "make_interval(days => a, 1)"),
    ("postgres_engine", "make_interval(a, years => 1)"),
    ("postgres_engine", "make_date(day => 1, month => 2, year => 2020)"),
    ("postgres_engine", "make_date(year => 2020, day => 1)"),
    ("postgres_engine", "make_timestamp(year => 2024, month => 1, mday => 1, hour => a, min => 0, sec => 0.5)"),
    ("postgres_engine", "abs(x => a)"),
    ("postgres_engine", "sum(value => a)"),
    ("postgres_engine", "string_agg(expression => 'x', delimiter => ',')"),
    ("duckdb_engine", "sum(x := a)"),
    ("duckdb_engine", "abs(x := a)"),
    ("duckdb_engine", "concat(b := 'x', a := 'y')"),
    ("duckdb_engine", "struct_pack(k := a, v := b)"),
    ("duckdb_engine", "struct_pack(k := a, k := b)"),
    ("duckdb_engine", "struct_pack(k := a, K := b)"),
    ("duckdb_engine", "struct_pack(k := a, b)"),
    ("duckdb_engine", "{'k': a, 'v': b}"),
    ("duckdb_engine", "{k: a, v: b + 1}"),
    ("duckdb_engine", "{'k': a, 'K': b}"),
    ("duckdb_engine", "{'k': {'j': a}}"),
    ("postgres_engine", "{'k': a}"),
]


@pytest.mark.parametrize("engine, call", NAMED_CALLS)
def test_call_by_name_is_valid_where_the_engine_runs_it(request, engine, call):
    eng = request.getfixturevalue(engine)
    eng.script("CREATE TABLE t (a INT, b INT); INSERT INTO t VALUES (1, 2)")
    sql = f"SELECT {call} AS v FROM t"
    try:
        eng.run(sql)
        runs = True
    except EngineError:
        runs = False
    schema = q.Schema.from_ddl("CREATE TABLE t (a INT, b INT)", eng.dialect)
    r = q.validate(sql, schema)
    assert r["valid"] is runs, r["errors"]
    if not runs:
        assert q.check_equivalence(sql, sql, schema, eng.dialect)["equivalent"] is False


# DuckDB's {'k': v} is a struct of named fields: the verdict follows the rows, each read as the engine
# prints it (field names and their order tell structs apart), and the differences name the types in SQL.
STRUCT_LITERALS = [
    ("SELECT {'k': a, 'v': b} AS s FROM t", "SELECT {'k': a, 'v': b} AS s FROM t"),
    ("SELECT {'k': a, 'v': b} AS s FROM t", "SELECT {'v': b, 'k': a} AS s FROM t"),
    ("SELECT {'k': a} AS s FROM t", "SELECT {'j': a} AS s FROM t"),
    ("SELECT {'k': a} AS s FROM t", "SELECT {'k': b} AS s FROM t"),
    ("SELECT {'k': [a, b]} AS s FROM t", "SELECT {'k': [a, b]} AS s FROM t"),
    ("SELECT {'k': [a, b]} AS s FROM t", "SELECT {'k': {'j': a}} AS s FROM t"),
]


@pytest.mark.parametrize("left, right", STRUCT_LITERALS)
def test_struct_literal_follows_the_rows(duckdb_engine, left, right):
    duckdb_engine.script("CREATE TABLE t (a INT, b INT); INSERT INTO t VALUES (1, 2), (2, 2), (NULL, 3)")
    printed = [sorted(duckdb_engine.run(f"SELECT CAST(x AS VARCHAR) FROM ({side}) x")) for side in (left, right)]
    schema = q.Schema.from_ddl("CREATE TABLE t (a INT, b INT)", "duckdb")
    r = q.check_equivalence(left, right, schema, "duckdb")
    assert r["decidable"] is True, r["validation_errors"]
    assert r["equivalent"] is (printed[0] == printed[1]), r["differences"]
    assert not planner_internals(r) and not [d for d in r["differences"] if "Field {" in d["description"]], r


# A call by name is the call with its values in their places: the same rows, the same verdict.
# (engine, A, B); the verdict expected is what the engine's rows say.
CALLS_BY_NAME = [
    ("postgres_engine", "make_interval(days => a)", "make_interval(0, 0, 0, a)"),
    ("postgres_engine", "make_interval(1, days => a)", "make_interval(1, 0, 0, a)"),
    ("postgres_engine", "make_interval(days => a, hours => 1)", "make_interval(hours => 1, days => a)"),
    ("postgres_engine", "make_interval(days => a)", "make_interval(days := a)"),
    ("postgres_engine", "make_interval(days => a)", "make_interval(0, 0, 0, b)"),
    ("postgres_engine", "make_date(year => 2024, month => a, day => 1)", "make_date(2024, a, 1)"),
    ("postgres_engine", "make_date(day => 1, month => a, year => 2024)", "make_date(2024, a, 1)"),
    ("postgres_engine", "make_date(day => a, month => 1, year => 2024)", "make_date(2024, a, 1)"),
    ("postgres_engine", "make_timestamp(year => 2024, month => a, mday => 1, hour => 0, min => 0, sec => 0)",
     "make_timestamp(2024, a, 1, 0, 0, 0)"),
    ("duckdb_engine", "sum(x := a)", "sum(a)"),
    ("duckdb_engine", "concat(b := 'x', a := 'y')", "concat('x', 'y')"),
]


@pytest.mark.parametrize("engine, left, right", CALLS_BY_NAME)
def test_call_by_name_is_its_call_by_position(request, engine, left, right):
    eng = request.getfixturevalue(engine)
    eng.script("CREATE TABLE t (a INT, b INT); INSERT INTO t VALUES (1, 2), (2, 2), (NULL, 3), (12, NULL)")
    a, b = f"SELECT {left} AS v FROM t", f"SELECT {right} AS v FROM t"
    same = sorted(eng.run(a), key=repr) == sorted(eng.run(b), key=repr)
    schema = q.Schema.from_ddl("CREATE TABLE t (a INT, b INT)", eng.dialect)
    r = q.check_equivalence(a, b, schema, eng.dialect)
    assert r["decidable"] is True, r["validation_errors"]
    assert r["equivalent"] is same, (same, r["differences"])


# A set operation's branch that gives two columns one name (SELECT NULL, NULL) still takes the casts the
# other branch asks; each text runs on both engines, and a text checked against itself is equivalent.
REPEATED_BRANCH_NAMES = [
    "SELECT a, a = a AS x FROM t UNION ALL SELECT NULL, NULL",
    "SELECT NULL, NULL UNION ALL SELECT a, b FROM t",
    "SELECT a, a FROM t UNION ALL SELECT 1.5, 2.5",
    "SELECT a, b FROM t UNION SELECT NULL, NULL",
    "SELECT NULL, NULL INTERSECT SELECT a, b FROM t",
    "SELECT a, b FROM t EXCEPT SELECT NULL, NULL",
    "SELECT 1, 1 FROM t INTERSECT ALL SELECT a, b FROM t",
    "SELECT NULL, NULL EXCEPT ALL SELECT NULL, NULL",
]


@pytest.mark.parametrize("engine", ["postgres_engine", "duckdb_engine"])
@pytest.mark.parametrize("sql", REPEATED_BRANCH_NAMES)
def test_branch_with_repeated_names_is_cast(request, engine, sql):
    eng = request.getfixturevalue(engine)
    eng.script("CREATE TABLE t (a INT, b INT); INSERT INTO t VALUES (1, 2)")
    eng.run(sql)
    schema = q.Schema.from_ddl("CREATE TABLE t (a INT, b INT)", eng.dialect)
    assert q.validate(sql, schema)["valid"] is True
    assert q.check_equivalence(sql, sql, schema, eng.dialect)["equivalent"] is True


# INTERSECT and EXCEPT match a branch that repeats a column name by place: the verdict follows the rows
# (NULLs alike, as the engines match them), and the differences quote the branches as written.
SET_OPERATIONS_BY_PLACE = [
    ("SELECT NULL, NULL INTERSECT SELECT a, b FROM t", "SELECT NULL, NULL EXCEPT SELECT a, b FROM t", False),
    ("SELECT a, b FROM t INTERSECT SELECT NULL, NULL", "SELECT a, b FROM t EXCEPT SELECT NULL, NULL", False),
    ("SELECT 1, 1 FROM t INTERSECT SELECT a, b FROM t", "SELECT 2, 2 FROM t INTERSECT SELECT a, b FROM t", False),
    ("SELECT 'x', 'x' FROM t EXCEPT SELECT 'x', 'y'", "SELECT 'x', 'x' FROM t", False),
    ("SELECT NULL, NULL INTERSECT SELECT a, b FROM t", "SELECT NULL, NULL INTERSECT SELECT a, b FROM t", True),
    # Output names given twice, as written or as aliases: the texts name the columns as the user did.
    ("SELECT a, a FROM t INTERSECT SELECT a, b FROM t", "SELECT a, a FROM t EXCEPT SELECT a, b FROM t", False),
    ("SELECT a AS x, b AS x FROM t EXCEPT SELECT 1, 2", "SELECT a, b FROM t WHERE b <> 2", False),
    ("SELECT NULL AS a, NULL AS a FROM t UNION SELECT a, b FROM t", "SELECT a, b FROM t UNION ALL SELECT NULL, NULL",
     False),
    ("SELECT b, b FROM t INTERSECT ALL SELECT a, a FROM t", "SELECT b, b FROM t", False),
    ("SELECT a AS k, b AS k FROM t UNION ALL SELECT b, a FROM t", "SELECT a, b FROM t UNION ALL SELECT a, b FROM t", False),
]


@pytest.mark.parametrize("engine", ["postgres_engine", "duckdb_engine"])
@pytest.mark.parametrize("left, right, same", SET_OPERATIONS_BY_PLACE)
def test_set_operation_of_repeated_names_matches_by_place(request, engine, left, right, same):
    eng = request.getfixturevalue(engine)
    eng.script("CREATE TABLE t (a INT, b INT); INSERT INTO t VALUES (1, 2), (2, 2), (NULL, 3), (NULL, NULL), (1, 1)")
    assert (sorted(eng.run(left), key=repr) == sorted(eng.run(right), key=repr)) is same
    schema = q.Schema.from_ddl("CREATE TABLE t (a INT, b INT)", eng.dialect)
    r = q.check_equivalence(left, right, schema, eng.dialect)
    assert r["decidable"] is True and r["equivalent"] is same, (r["validation_errors"], r["differences"])
    assert not planner_internals(r), planner_internals(r)
    empty_from = re.compile(r"\bFROM\s*(\.|;|$| INTERSECT| EXCEPT)|over ,")
    assert not [d["description"] for d in r["differences"] if empty_from.search(d["description"])], r["differences"]


# A key and its VALUE are two arguments, the key kept (no engine here runs JSON_OBJECT(k VALUE v);
# the keys name other members, so the objects differ as documented).
@pytest.mark.parametrize("dialect", ["postgres", "snowflake", "mysql", "oracle"])
def test_key_of_a_value_is_kept(dialect):
    schema = q.Schema.from_ddl("CREATE TABLE t (a INT, b INT)", dialect)
    r = q.check_equivalence("SELECT JSON_OBJECT('x' VALUE a) AS j FROM t", "SELECT JSON_OBJECT('y' VALUE a) AS j FROM t",
                            schema, dialect)
    assert r["equivalent"] is False


# A set operation's ORDER BY sorts by an output column; PostgreSQL takes no expression there, nor a
# qualified or collated name, DuckDB only one a branch selects as written, MariaDB none that names a
# table: a text the engine refuses is undecided, one it runs is decided by the rows.
SET_ORDER_TERMS = [
    ("SELECT a FROM t UNION SELECT b FROM t ORDER BY a + 0 LIMIT 1", "SELECT a FROM t UNION SELECT b FROM t ORDER BY a LIMIT 1"),
    ("SELECT a, b AS a FROM t UNION SELECT 1, 2 ORDER BY a + 0", "SELECT a, b AS a FROM t UNION SELECT 1, 2"),
    ("SELECT a FROM t UNION ALL SELECT b FROM t ORDER BY -a LIMIT 1", "SELECT a FROM t UNION ALL SELECT b FROM t ORDER BY a DESC LIMIT 1"),
    ("SELECT a + 0 FROM t UNION SELECT b FROM t ORDER BY a + 0 LIMIT 1", "SELECT a FROM t UNION SELECT b FROM t ORDER BY 1 LIMIT 1"),
    ("SELECT a FROM t UNION SELECT b FROM t ORDER BY (a) LIMIT 1", "SELECT a FROM t UNION SELECT b FROM t ORDER BY 1 LIMIT 1"),
    ("SELECT x.a FROM t x UNION ALL SELECT y.b FROM t y ORDER BY x.a LIMIT 1",
     "SELECT x.a FROM t x UNION ALL SELECT y.b FROM t y ORDER BY 1 LIMIT 1"),
    ("SELECT x.a FROM t x UNION SELECT y.b FROM t y ORDER BY (x.a) DESC LIMIT 1",
     "SELECT x.a FROM t x UNION SELECT y.b FROM t y ORDER BY 1 DESC LIMIT 1"),
    ("SELECT a FROM t UNION SELECT b FROM t ORDER BY t.a + 0 LIMIT 1", "SELECT a FROM t UNION SELECT b FROM t ORDER BY 1 LIMIT 1"),
    ("SELECT x.a FROM t x UNION ALL SELECT y.b FROM t y ORDER BY a DESC LIMIT 1",
     "SELECT x.a FROM t x UNION ALL SELECT y.b FROM t y ORDER BY 1 DESC LIMIT 1"),
]
# PostgreSQL and DuckDB refuse a collated output there, each for its own collations' names.
SET_ORDER_COLLATED = [
    ('SELECT a, CAST(b AS TEXT) AS s FROM t UNION ALL SELECT b, CAST(a AS TEXT) FROM t ORDER BY s COLLATE "C" LIMIT 2',
     "SELECT a, CAST(b AS TEXT) AS s FROM t UNION ALL SELECT b, CAST(a AS TEXT) FROM t ORDER BY 2 LIMIT 2"),
]


@pytest.mark.parametrize("engine, left, right", [
    pytest.param(engine, left, right, marks=[pytest.mark.xfail(strict=True, reason=(
        "issue 93: a set operation's ORDER BY of an expression a branch selects is bound over the output "
        "columns, where the expression's columns are not found"))] if engine in ("duckdb_engine", "sqlite_engine") and
        left.startswith("SELECT a + 0") else [])
    for engine in ("duckdb_engine", "postgres_engine", "mysql_engine", "sqlite_engine") for left, right in SET_ORDER_TERMS
] + [pytest.param("postgres_engine", left, right) for left, right in SET_ORDER_COLLATED])
def test_set_operation_order_by_an_expression_follows_the_engine(request, engine, left, right):
    eng = request.getfixturevalue(engine)
    eng.script("CREATE TABLE t (a INT, b INT); INSERT INTO t VALUES (1, 2), (3, 0), (NULL, 5)")
    try:
        rows = (sorted(map(repr, eng.run(left))), sorted(map(repr, eng.run(right))))
    except EngineError:
        rows = None
    schema = q.Schema.from_ddl("CREATE TABLE t (a INT, b INT)", eng.dialect)
    r = q.check_equivalence(left, right, schema, eng.dialect)
    if rows is None:
        assert r["decidable"] is False and r["equivalent"] is False, r
    else:
        assert r["decidable"] is True, r["validation_errors"]
        assert r["equivalent"] <= (rows[0] == rows[1])


# DuckDB refuses an expression nested about 1000 levels deep (AND, OR and IN lists are flat to it):
# such a text is undecided there, never "equivalent"; far from the limit, and on PostgreSQL, it is decided.
DEEP_SHAPES = {
    "sum": lambda n: "SELECT " + " + ".join(f"a * {i}" for i in range(n)) + " AS x FROM t",
    "calls": lambda n: "SELECT " + "abs(" * n + "a" + ")" * n + " AS x FROM t",
    "cases": lambda n: "SELECT " + "CASE WHEN a > 0 THEN " * n + "1" + " ELSE 0 END" * n + " AS x FROM t",
    "filter": lambda n: "SELECT a FROM t WHERE " + " + ".join(["a"] * n) + " > 0",
    "and": lambda n: "SELECT a FROM t WHERE " + " AND ".join(f"a <> {i}" for i in range(n)),
}


@pytest.mark.parametrize("engine", ["duckdb_engine", "postgres_engine"])
@pytest.mark.parametrize("shape", DEEP_SHAPES)
@pytest.mark.parametrize("n", [900, 990, 995, 2000])
def test_expression_deeper_than_the_engine_binds_is_undecided(request, engine, shape, n):
    eng = request.getfixturevalue(engine)
    eng.script("CREATE TABLE t (a INT, b INT); INSERT INTO t VALUES (1, 2)")
    sql = DEEP_SHAPES[shape](n)
    try:
        eng.run(sql)
        runs = True
    except EngineError:
        runs = False
    schema = q.Schema.from_ddl("CREATE TABLE t (a INT, b INT)", eng.dialect)
    r = q.check_equivalence(sql, sql, schema, eng.dialect)
    if not runs:
        assert r["decidable"] is False and r["equivalent"] is False
    # Nested calls and CASEs meet the parser's own depth limit first; chains of operators do not.
    elif shape in ("sum", "filter", "and") and (n <= 900 or eng.dialect == "postgres"):
        assert r["equivalent"] is True, r["validation_errors"]
    if not runs and shape in ("sum", "filter"):
        assert "levels deep" in r["validation_errors"][0]


# Nesting as deep as the engines run it is decided like the flat text it equals: parentheses, derived
# tables, NOT NOT; a verdict "equivalent" must hold on the rows whatever the depth.
NESTED_PAIRS = {
    "parentheses": (lambda n: "SELECT " + "(" * n + "a + 0" + ")" * n + " AS x FROM t", "SELECT a AS x FROM t"),
    "derived tables": (lambda n: "SELECT x.a FROM " + "(SELECT a, b FROM " * n + "t" + ") x" * n, "SELECT a FROM t"),
    "not not": (lambda n: "SELECT a FROM t WHERE " + "NOT " * (2 * n) + "(a > 1)", "SELECT a FROM t WHERE a > 1"),
    "abs": (lambda n: "SELECT " + "abs(" * n + "a" + ")" * n + " AS x FROM t", "SELECT abs(a) AS x FROM t"),
}


@pytest.mark.parametrize("engine", ["duckdb_engine", "postgres_engine"])
@pytest.mark.parametrize("shape", NESTED_PAIRS)
@pytest.mark.parametrize("n", [60, 240, 450])
def test_nesting_the_engines_run_is_decided(request, engine, shape, n):
    eng = request.getfixturevalue(engine)
    eng.script("CREATE TABLE t (a INT, b INT); INSERT INTO t VALUES (1, 2), (-3, 0), (NULL, 5)")
    deep, flat = NESTED_PAIRS[shape][0](n), NESTED_PAIRS[shape][1]
    same = sorted(map(repr, eng.run(deep))) == sorted(map(repr, eng.run(flat)))
    schema = q.Schema.from_ddl("CREATE TABLE t (a INT, b INT)", eng.dialect)
    r = q.check_equivalence(deep, flat, schema, eng.dialect)
    assert r["decidable"] is True, r["validation_errors"]
    assert r["equivalent"] <= same
    if shape != "abs":
        assert r["equivalent"] is True, r["differences"]


# Differences quote a FROM item's whole row as its name, and tell a column only one query has; each
# quoted text runs on PostgreSQL.
WHOLE_ROW_TOLD = [
    ("SELECT COUNT(o) FROM orders o", "SELECT COUNT(*) FROM orders o", "count(o)"),
    ("SELECT c.id FROM customers c LEFT JOIN orders o ON o.customer_id = c.id WHERE o IS NULL",
     "SELECT c.id FROM customers c LEFT JOIN orders o ON o.customer_id = c.id WHERE o.id IS NULL", "o IS NULL"),
    ("SELECT o.id, c.country FROM orders o LEFT JOIN customers c ON c.id = o.customer_id AND c.country = 'US'",
     "SELECT o.id FROM orders o LEFT JOIN customers c ON c.id = o.customer_id WHERE c.country = 'US'",
     "column 2 (country) is c.country in A only"),
]


@pytest.mark.parametrize("left, right, told", WHOLE_ROW_TOLD)
def test_whole_row_and_lone_columns_are_told(postgres_engine, left, right, told):
    postgres_engine.script(TOLD_ORDERS + "; " + TOLD_CUSTOMERS)
    schema = q.Schema.from_ddl(TOLD_ORDERS + "; " + TOLD_CUSTOMERS, "postgres")
    texts = [d["description"] for d in q.check_equivalence(left, right, schema, "postgres")["differences"]]
    assert any(told in d for d in texts), texts
    assert not [d for d in texts if "named_struct" in d or d.rstrip().endswith(":")], texts
    for side in (left, right):
        postgres_engine.run(side)


# A join the deciding forms drop (unread, on a unique key) and the text keeps in a filter that keeps
# every row: the pair is proved against the same join without the filter and against no join at all.
# The lookalikes (a filter NULL on padded rows, an inner join, a key that repeats) differ on the rows.
KEPT_JOIN = [
    ("SELECT o.id FROM orders o LEFT JOIN customers c ON c.id = o.customer_id WHERE c.id IS NOT DISTINCT FROM c.id",
     "SELECT o.id FROM orders o LEFT JOIN customers c ON c.id = o.customer_id", True),
    ("SELECT o.id FROM orders o LEFT JOIN customers c ON c.id = o.customer_id WHERE c.id IS DISTINCT FROM 3",
     "SELECT o.id FROM orders o LEFT JOIN customers c ON c.id = o.customer_id", False),
    ("SELECT o.id FROM orders o LEFT JOIN customers c ON c.id = o.customer_id WHERE c.id IS NOT DISTINCT FROM o.id",
     "SELECT o.id FROM orders o LEFT JOIN customers c ON c.id = o.customer_id", False),
    ("SELECT o.id FROM orders o LEFT JOIN customers c ON c.id = o.customer_id "
     "WHERE c.country IS NOT DISTINCT FROM c.country", "SELECT o.id FROM orders o", True),
    ("SELECT o.id FROM orders o LEFT JOIN customers c ON c.id = o.customer_id "
     "WHERE (c.country IS NOT DISTINCT FROM c.country) IS TRUE AND o.qty > 1", "SELECT o.id FROM orders o WHERE o.qty > 1",
     True),
    ("SELECT o.id FROM orders o LEFT JOIN customers c ON c.id = o.customer_id "
     "WHERE o.qty > 1 AND c.id IS NOT DISTINCT FROM c.id", "SELECT o.id FROM orders o WHERE o.qty > 1", True),
    ("SELECT o.id FROM orders o LEFT JOIN customers c ON c.id = o.customer_id WHERE c.id = c.id",
     "SELECT o.id FROM orders o", False),
    ("SELECT o.id FROM orders o JOIN customers c ON c.id = o.customer_id "
     "WHERE c.country IS NOT DISTINCT FROM c.country", "SELECT o.id FROM orders o", False),
    ("SELECT c.id FROM customers c LEFT JOIN orders o ON o.qty = c.id WHERE o.status IS NOT DISTINCT FROM o.status",
     "SELECT c.id FROM customers c", False),
]


@pytest.mark.parametrize("engine", ["postgres_engine", "duckdb_engine"])
@pytest.mark.parametrize("left, right, same", KEPT_JOIN)
def test_join_kept_only_in_a_filter_that_keeps_every_row(request, engine, left, right, same):
    eng = request.getfixturevalue(engine)
    eng.script(TOLD_ORDERS + "; " + TOLD_CUSTOMERS + "; INSERT INTO customers VALUES (1, 'US'), (3, NULL);"
               " INSERT INTO orders VALUES (1, 1, 1, 'a'), (2, NULL, 2, NULL), (3, 3, 3, 'b'), (4, 9, 1, 'c'),"
               " (5, 1, 3, 'a')")
    assert (sorted(eng.run(left)) == sorted(eng.run(right))) == same
    schema = q.Schema.from_ddl(TOLD_ORDERS + "; " + TOLD_CUSTOMERS, eng.dialect)
    assert q.check_equivalence(left, right, schema, eng.dialect)["equivalent"] is same


# A LEFT JOIN whose WHERE drops the padded rows by a test of a column no matched row holds NULL in (a
# NOT NULL column, a join key) is the inner join; a nullable column, or a test that passes NULL, is not.
NULL_REJECTING_WHERE = [
    ("o.qty IS NOT NULL", True),
    ("o.id IS NOT NULL", True),
    ("o.qty = o.qty", True),
    pytest.param("o.customer_id IS NOT NULL", True, marks=pytest.mark.xfail(
        strict=True, reason="issue 92: a join key is not yet read as never NULL above the inner join")),
    ("o.status IS NOT NULL", False),
    ("o.qty IS NOT NULL OR c.country = 'US'", False),
    ("o.qty > 1", False),
]


@pytest.mark.parametrize("engine", ["postgres_engine", "duckdb_engine"])
@pytest.mark.parametrize("test, same", NULL_REJECTING_WHERE)
def test_left_join_whose_where_drops_padded_rows_is_inner(request, engine, test, same):
    eng = request.getfixturevalue(engine)
    eng.script(TOLD_ORDERS + "; " + TOLD_CUSTOMERS + "; INSERT INTO customers VALUES (1, 'US'), (3, NULL), (5, 'DE'), (7, 'US');"
               " INSERT INTO orders VALUES (1, 1, 1, 'a'), (2, NULL, 2, NULL), (3, 3, 3, NULL), (4, 1, 1, 'c')")
    left = f"SELECT c.id, o.id FROM customers c LEFT JOIN orders o ON o.customer_id = c.id WHERE {test}"
    right = "SELECT c.id, o.id FROM customers c JOIN orders o ON o.customer_id = c.id"
    assert (sorted(eng.run(left), key=repr) == sorted(eng.run(right), key=repr)) is same
    schema = q.Schema.from_ddl(TOLD_ORDERS + "; " + TOLD_CUSTOMERS, eng.dialect)
    assert q.check_equivalence(left, right, schema, eng.dialect)["equivalent"] is same


# A join that stands as a side of another is told inside it with its own ON: each join the texts quote
# runs on PostgreSQL as a FROM clause, and no side reads as a comma list the query never wrote.
NESTED_JOINS_TOLD = [
    ("SELECT c.id, o.id FROM customers c LEFT JOIN orders o ON o.customer_id = c.id "
     "LEFT JOIN customers c2 ON c2.id = o.customer_id WHERE c2.id > 0",
     "SELECT c.id, o.id FROM customers c JOIN orders o ON o.customer_id = c.id JOIN customers c2 ON c2.id = o.qty"),
    ("SELECT c.id FROM customers c LEFT JOIN orders o ON o.customer_id = c.id "
     "LEFT JOIN customers c2 ON c2.id = o.qty WHERE c2.id IS NULL",
     "SELECT c.id FROM customers c LEFT JOIN orders o ON o.customer_id = c.id WHERE o.id IS NULL"),
    ("SELECT c.id FROM customers c JOIN orders o ON o.customer_id = c.id JOIN orders o2 ON o2.qty = o.qty",
     "SELECT c.id FROM customers c JOIN orders o ON o.customer_id = c.id RIGHT JOIN orders o2 ON o2.qty = o.qty"),
]


@pytest.mark.parametrize("left, right", NESTED_JOINS_TOLD)
def test_nested_joins_are_told_with_their_conditions(postgres_engine, left, right):
    postgres_engine.script(TOLD_ORDERS + "; " + TOLD_CUSTOMERS)
    schema = q.Schema.from_ddl(TOLD_ORDERS + "; " + TOLD_CUSTOMERS, "postgres")
    r = q.check_equivalence(left, right, schema, "postgres")
    told = [d["description"] for d in r["differences"] if d["aspect"] == "joins"]
    assert told, r["differences"]
    for text in told:
        sides = re.fullmatch(r"Different join structure: A: (.*)\. B: (.*)", text) or \
            re.fullmatch(r"Different number of joins: \d+ vs \d+ \(A: (.*); B: (.*)\)", text)
        assert sides, text
        for join in (j for side in sides.groups() for j in side.split("; ") if j != "no join"):
            postgres_engine.run("SELECT 1 FROM " + join)
        assert not re.search(r"\([a-z0-9_]+ [a-z0-9_]+, ", text), text


# rank() and dense_rank() over an order with no ties (a key of the rows, within each partition) are
# row_number(); over an order with ties each counts them its own way.
RANKS = [
    ("rank() OVER (ORDER BY id)", "row_number() OVER (ORDER BY id)", True),
    ("dense_rank() OVER (PARTITION BY customer_id ORDER BY id DESC)",
     "row_number() OVER (PARTITION BY customer_id ORDER BY id DESC)", True),
    ("rank() OVER (PARTITION BY customer_id ORDER BY qty, id)", "dense_rank() OVER (PARTITION BY customer_id ORDER BY qty, id)",
     True),
    ("rank() OVER (ORDER BY qty)", "row_number() OVER (ORDER BY qty)", False),
    ("dense_rank() OVER (ORDER BY qty)", "rank() OVER (ORDER BY qty)", False),
    ("rank() OVER (ORDER BY id)", "row_number() OVER (ORDER BY id DESC)", False),
]


@pytest.mark.parametrize("engine", ["postgres_engine", "duckdb_engine"])
@pytest.mark.parametrize("left, right, same", RANKS)
def test_rank_over_an_order_without_ties_is_row_number(request, engine, left, right, same):
    eng = request.getfixturevalue(engine)
    eng.script(TOLD_ORDERS + "; INSERT INTO orders VALUES (1, 1, 1, 'a'), (2, NULL, 2, NULL), (3, 3, 3, NULL), (4, 1, 1, 'c')")
    a, b = f"SELECT id, {left} AS r FROM orders", f"SELECT id, {right} AS r FROM orders"
    assert (sorted(eng.run(a)) == sorted(eng.run(b))) is same
    schema = q.Schema.from_ddl(TOLD_ORDERS, eng.dialect)
    assert q.check_equivalence(a, b, schema, eng.dialect)["equivalent"] is same


# timezone(zone, ts) is ts AT TIME ZONE zone on both engines, in every place a value stands; another
# zone, or the arguments the other way round, is not. A zone the engine refuses stays undecided.
TIMEZONE_CALLS = [
    ("timezone('UTC', {c})", "{c} AT TIME ZONE 'UTC'", True),
    ("timezone('America/New_York', {c})", "{c} AT TIME ZONE 'America/New_York'", True),
    ("timezone('Etc/UTC', {c})", "{c} AT TIME ZONE 'UTC'", True),
    ("timezone('America/New_York', {c})", "{c} AT TIME ZONE 'UTC'", False),
]


@pytest.mark.parametrize("engine", ["postgres_engine", "duckdb_engine"])
@pytest.mark.parametrize("column", ["ts", "w"])
@pytest.mark.parametrize("left, right, same", TIMEZONE_CALLS)
def test_timezone_call_is_at_time_zone(request, engine, column, left, right, same):
    eng = request.getfixturevalue(engine)
    eng.script(ZONED_ROWS)
    schema = q.Schema.from_ddl("CREATE TABLE zs (id INT, ts TIMESTAMPTZ, w TIMESTAMP)", eng.dialect)
    l, r = left.format(c=column), right.format(c=column)
    for a, b in ((f"SELECT id, {l} AS t FROM zs", f"SELECT id, {r} AS t FROM zs"),
                 (f"SELECT id FROM zs WHERE EXTRACT(HOUR FROM {l}) >= 10",
                  f"SELECT id FROM zs WHERE EXTRACT(HOUR FROM {r}) >= 10")):
        assert (sorted(eng.run(a)) == sorted(eng.run(b))) == same
        assert q.check_equivalence(a, b, schema, eng.dialect)["equivalent"] is same
    mars = f"SELECT id, timezone('Mars', {column}) AS t FROM zs"
    with pytest.raises(EngineError):
        eng.run(mars)
    assert q.check_equivalence(mars, mars, schema, eng.dialect)["decidable"] is False


# COUNT(o.*) as each engine runs it: PostgreSQL counts o's whole row (not the NULL row a LEFT JOIN
# pads), DuckDB counts every row; (engine, A, B). The verdict must follow the engine's rows.
ITEM_STAR_COUNTS = [
    ("postgres_engine", "SELECT c.id, COUNT(o.*) AS n FROM customers c LEFT JOIN orders o ON o.customer_id = c.id GROUP BY c.id",
     "SELECT c.id, COUNT(o) AS n FROM customers c LEFT JOIN orders o ON o.customer_id = c.id GROUP BY c.id"),
    ("postgres_engine", "SELECT c.id, COUNT(o.*) AS n FROM customers c LEFT JOIN orders o ON o.customer_id = c.id GROUP BY c.id",
     "SELECT c.id, COUNT(*) AS n FROM customers c LEFT JOIN orders o ON o.customer_id = c.id GROUP BY c.id"),
    ("postgres_engine", "SELECT COUNT(DISTINCT o.*) FROM orders o", "SELECT COUNT(DISTINCT o) FROM orders o"),
    pytest.param("postgres_engine", "SELECT COUNT(o.*) FROM orders o", "SELECT COUNT(*) FROM orders o",
                 marks=pytest.mark.xfail(strict=True, reason="issue 92: COUNT of the whole row of an item no outer "
                                                             "join pads is COUNT(*)")),
    ("duckdb_engine", "SELECT c.id, COUNT(o.*) AS n FROM customers c LEFT JOIN orders o ON o.customer_id = c.id GROUP BY c.id",
     "SELECT c.id, COUNT(*) AS n FROM customers c LEFT JOIN orders o ON o.customer_id = c.id GROUP BY c.id"),
    ("duckdb_engine", "SELECT c.id, COUNT(o.*) AS n FROM customers c LEFT JOIN orders o ON o.customer_id = c.id GROUP BY c.id",
     "SELECT c.id, COUNT(o.id) AS n FROM customers c LEFT JOIN orders o ON o.customer_id = c.id GROUP BY c.id"),
    ("duckdb_engine", "SELECT c.id, COUNT(o.*) OVER (PARTITION BY c.id) AS n FROM customers c LEFT JOIN orders o ON o.customer_id = c.id",
     "SELECT c.id, COUNT(*) OVER (PARTITION BY c.id) AS n FROM customers c LEFT JOIN orders o ON o.customer_id = c.id"),
    ("duckdb_engine", "SELECT c.id, COUNT(o.*) OVER (PARTITION BY c.id) AS n FROM customers c LEFT JOIN orders o ON o.customer_id = c.id",
     "SELECT c.id, COUNT(o.id) OVER (PARTITION BY c.id) AS n FROM customers c LEFT JOIN orders o ON o.customer_id = c.id"),
]


@pytest.mark.parametrize("engine, left, right", ITEM_STAR_COUNTS)
def test_count_of_an_items_star(request, engine, left, right):
    eng = request.getfixturevalue(engine)
    eng.script(TOLD_ORDERS + "; " + TOLD_CUSTOMERS + "; INSERT INTO customers VALUES (1, 'US'), (3, NULL);"
               " INSERT INTO orders VALUES (1, 1, 1, 'a'), (2, NULL, 2, NULL), (3, 1, 3, NULL)")
    same = sorted(eng.run(left)) == sorted(eng.run(right))
    schema = q.Schema.from_ddl(TOLD_ORDERS + "; " + TOLD_CUSTOMERS, eng.dialect)
    r = q.check_equivalence(left, right, schema, eng.dialect)
    assert r["decidable"] is True, r["validation_errors"]
    assert r["equivalent"] is same, (same, r["differences"])


# Each bare ? is a parameter of its own, bound by its place: two of them are two values, so no rule may read
# them as one (a CASE test repeated, a conjunct or disjunct twice, a contradiction, IN and BETWEEN lists,
# operands compared with themselves), and the texts' k-th ones still meet. `same`: whether the rows agree under
# every binding of the same values in order. Each pair is also checked with $1 for every ?: one value, where
# those rules hold.
POSITIONAL = [
    ("SELECT id, CASE WHEN amount > ? THEN 1 WHEN amount > ? THEN 2 ELSE 3 END AS x FROM orders",
     "SELECT id, CASE WHEN amount > ? THEN 1 ELSE 3 END AS x FROM orders", False),
    ("SELECT id, CASE WHEN amount > ? THEN 1 WHEN status = 'open' THEN 4 WHEN amount > ? THEN 2 ELSE 3 END AS x "
     "FROM orders", "SELECT id, CASE WHEN amount > ? THEN 1 WHEN status = 'open' THEN 4 ELSE 3 END AS x FROM orders",
     False),
    ("SELECT id, CASE WHEN amount > ? THEN 1 ELSE CASE WHEN amount > ? THEN 2 ELSE 3 END END AS x FROM orders",
     "SELECT id, CASE WHEN amount > ? THEN 1 ELSE 3 END AS x FROM orders", False),
    ("SELECT id FROM orders WHERE CASE WHEN amount > ? THEN customer_id > 2 WHEN amount > ? THEN customer_id < 2 "
     "ELSE FALSE END", "SELECT id FROM orders WHERE CASE WHEN amount > ? THEN customer_id > 2 ELSE FALSE END", False),
    ("SELECT id FROM orders WHERE amount > ? AND amount > ?", "SELECT id FROM orders WHERE amount > ?", False),
    ("SELECT id FROM orders WHERE amount = ? OR amount = ?", "SELECT id FROM orders WHERE amount = ?", False),
    ("SELECT id FROM orders WHERE amount = ? AND amount <> ?", "SELECT id FROM orders WHERE 1 = 0", False),
    ("SELECT id FROM orders WHERE amount + ? IS DISTINCT FROM amount + ?", "SELECT id FROM orders WHERE 1 = 0", False),
    ("SELECT id FROM orders WHERE amount IN (?, ?)", "SELECT id FROM orders WHERE amount = ?", False),
    ("SELECT id FROM orders WHERE amount IN (?, ?) AND amount IN (?, ?)",
     "SELECT id FROM orders WHERE amount IN (?, ?)", False),
    ("SELECT id FROM orders WHERE amount BETWEEN ? AND ?", "SELECT id FROM orders WHERE amount = ?", False),
    ("SELECT id, GREATEST(amount, ?, ?) AS x FROM orders", "SELECT id, GREATEST(amount, ?) AS x FROM orders", False),
    ("SELECT id FROM orders WHERE amount > ? AND customer_id = ?",
     "SELECT id FROM orders WHERE customer_id = ? AND amount > ?", False),
    # Written otherwise, each parameter in its place: the same rows.
    ("SELECT id FROM orders WHERE amount > ? AND customer_id = ?",
     "SELECT id FROM orders WHERE ? < amount AND customer_id = ?", True),
    ("SELECT id, CASE WHEN amount > ? THEN 1 WHEN amount > ? THEN 2 ELSE 3 END AS x FROM orders",
     "SELECT id, CASE WHEN ? < amount THEN 1 WHEN ? < amount THEN 2 ELSE 3 END AS x FROM orders", True),
]
BINDINGS = [(5, 0), (0, 5), (10, 10), (None, 1)]


def bound(sql, values):
    """The text with each ? (in order) and each $n replaced by the literal of its value."""
    it = iter(values)
    sql = re.sub(r"\?", lambda _: literal(next(it, None)), sql)
    return re.sub(r"\$(\d+)", lambda m: literal(values[int(m.group(1)) - 1]), sql)


@pytest.mark.parametrize("engine", ENGINES)
@pytest.mark.parametrize("named", [False, True], ids=["positional", "named"])
@pytest.mark.parametrize("a, b, same", POSITIONAL)
def test_positional_placeholders_are_distinct_values(databases, engine, named, a, b, same):
    if named:
        a, b = a.replace("?", "$1"), b.replace("?", "$1")
    verdict = q.check_equivalence(a, b, SCHEMA, engine)
    differ = [(seed, values) for seed in SEEDS for values in BINDINGS
              if multiset(databases[engine, seed].run(bound(a, values))) !=
              multiset(databases[engine, seed].run(bound(b, values)))]
    if verdict["equivalent"]:
        assert not differ, f"called equivalent, rows differ under {differ[:3]}"
    if not named:
        assert (not differ) == same, differ[:3]
        assert verdict["equivalent"] == same, (verdict["validation_errors"], verdict["differences"])
