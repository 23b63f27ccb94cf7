"""Whole data parity sessions against real databases.

Each scenario seeds two tables, lets a session hand out its SQL, runs every task on the
database of its side, and compares the outcome with the differences computed directly from
both tables. Every session must end within a fixed number of exchanges.

An engine is anything with `dialect`, `run(sql) -> list of row tuples`, the SQL type names of
the scenario columns and the text cast the session itself uses. SQLite runs here through the
standard library; PostgreSQL, MariaDB (for mysql) and DuckDB come from the real-engines harness,
whose engine objects (fixture names in HARNESS_FIXTURES) run one statement at a time with autocommit.
"""
import hashlib
import json
import math
import re
import sqlite3
from dataclasses import dataclass, field
from decimal import Decimal

import pytest

import quorlane_core as q

MAX_EXCHANGES = 200
HARNESS_FIXTURES = {"postgres": "postgres_engine", "duckdb": "duckdb_engine", "mysql": "mysql_engine"}


def quote(name):
    return '"' + name.replace('"', '""') + '"'


def literal(value):
    if value is None:
        return "NULL"
    if isinstance(value, str):
        return "'" + value.replace("'", "''") + "'"
    if isinstance(value, Decimal):
        return str(value)
    return repr(value)


class Engine:
    dialect = ""
    types = {}

    def __init__(self, con):
        self.con = con

    def quote(self, name):
        return quote(name)

    def literal(self, value):
        return literal(value)

    def run(self, sql):
        cur = self.con.cursor()
        cur.execute(sql)
        rows = cur.fetchall() if cur.description else []
        cur.close()
        return [tuple(r) for r in rows]

    def text_cast(self, expr):
        raise NotImplementedError

    def create(self, table, columns, rows):
        q = self.quote
        cols = ", ".join(f"{q(n)} {self.types[t]}" for n, t in columns)
        self.run(f"DROP TABLE IF EXISTS {q(table)}")
        self.run(f"CREATE TABLE {q(table)} ({cols})")
        for start in range(0, len(rows), 100):
            values = ", ".join(f"({', '.join(self.literal(v) for v in row)})" for row in rows[start:start + 100])
            self.run(f"INSERT INTO {q(table)} VALUES {values}")
        self.con.commit()

    def drop(self, table):
        self.run(f"DROP TABLE IF EXISTS {self.quote(table)}")
        self.con.commit()


def md5_hex(text):
    return None if text is None else hashlib.md5(str(text).encode()).hexdigest()


class SqliteEngine(Engine):
    dialect = "sqlite"
    # NUMERIC keeps 1.00 as the integer 1 and 0.50 as the real 0.5.
    types = {"int": "INTEGER", "text": "TEXT", "real": "REAL", "num": "NUMERIC(10,2)", "long": "TEXT"}

    def __init__(self, con):
        super().__init__(con)
        # SQLite has no MD5: the host provides it, giving the hex digest as text.
        con.create_function("md5", 1, md5_hex, deterministic=True)

    def text_cast(self, expr):
        # CAST writes a REAL with 15 digits; the value itself is read whole and written as the
        # other engines write a double (cell).
        return expr


class PostgresEngine(Engine):
    dialect = "postgres"
    # Text keys in byte order, the order the session's merge and bounds use.
    types = {"int": "bigint", "text": 'text COLLATE "C"', "real": "double precision", "num": "numeric(10,2)",
             "dec6": "numeric(12,6)", "long": 'text COLLATE "C"'}

    def text_cast(self, expr):
        return f"{expr}::text"


class DuckDbEngine(Engine):
    dialect = "duckdb"
    types = {"int": "BIGINT", "text": "VARCHAR", "real": "DOUBLE", "num": "DECIMAL(10,2)", "long": "VARCHAR"}

    def text_cast(self, expr):
        return f"{expr}::text"


class MysqlEngine(Engine):
    dialect = "mysql"
    types = {"int": "BIGINT", "text": "VARCHAR(200) COLLATE utf8mb4_bin", "real": "DOUBLE", "num": "DECIMAL(10,2)",
             "dec6": "DECIMAL(12,6)", "long": "MEDIUMTEXT COLLATE utf8mb4_bin"}

    def quote(self, name):
        return "`" + name.replace("`", "``") + "`"

    def literal(self, value):
        # Backslashes escape in MySQL's string literals.
        return literal(value.replace("\\", "\\\\") if isinstance(value, str) else value)

    def text_cast(self, expr):
        return f"CAST({expr} AS CHAR)"


def cell(value):
    """A database value as the text the session reads."""
    if value is None or isinstance(value, str):
        return value
    if isinstance(value, float):
        # As the engines write a double: its shortest digits, whole values without a fraction.
        text = repr(value)
        return text[:-2] if text.endswith(".0") else text
    if isinstance(value, (bytes, bytearray)):
        return value.decode()
    return str(value)


@dataclass
class Side:
    engine: Engine
    table: str


@dataclass
class Pair:
    one: Side
    two: Side
    same_database: bool

    @property
    def cross_family(self):
        return self.one.engine.dialect != self.two.engine.dialect


def run_session(spec, pair):
    """Drives a session to its end; gives the last action and the tasks of every exchange."""
    session = q.DataParitySession(json.dumps(spec))
    action = session.start()
    transcript, previous = [], None
    sides = {"Table1": pair.one.engine, "Table2": pair.two.engine}
    for _ in range(MAX_EXCHANGES):
        if action["type"] != "ExecuteSql":
            return action, transcript
        tasks = action["tasks"]
        ids = [t["id"] for t in tasks]
        assert len(set(ids)) == len(ids)
        sqls = [t["sql"] for t in tasks]
        assert sqls != previous, "a round repeated the previous round's SQL"
        previous = sqls
        responses = []
        for t in tasks:
            prefix = t["id"].rsplit("_", 1)[0]
            if prefix[-1] in "12":
                assert t["table_side"] == f"Table{prefix[-1]}", t
            rows = sides[t["table_side"]].run(t["sql"])
            if t["expected_shape"] == "SingleRow":
                assert len(rows) == 1, t
            responses.append({"id": t["id"], "rows": [[cell(v) for v in r] for r in rows]})
        transcript.append(tasks)
        action = session.step(json.dumps(responses))
    pytest.fail(f"the session did not end within {MAX_EXCHANGES} exchanges")


# ---- scenarios ----

@dataclass
class Scenario:
    name: str
    columns: list  # (name, type); the first `keys` are the key
    rows1: list
    rows2: list
    keys: int = 1
    config: dict = field(default_factory=dict)
    # Which stages the scenario suits: "hashdiff" and "joindiff".
    stages: tuple = ("hashdiff", "joindiff")


def numbered(n, value=lambda i: f"v{i}"):
    return [(i, value(i)) for i in range(1, n + 1)]


def changed(rows, **updates):
    out = []
    for r in rows:
        key = str(r[0])
        out.append((r[0],) + tuple(updates[key]) if key in updates else r)
    return out


ID_V = [("id", "int"), ("v", "text")]
BASE = numbered(30)
WIDE = [(i, f"n{i % 7}", i * 1.25) for i in range(1, 401)]

# Amounts with two decimals ("0.50", "1.00": each engine prints them its own way), names with NULLs
# and empty texts, over a few hundred rows.
NUM = [("id", "int"), ("name", "text"), ("amount", "num")]
LEDGER = [(i, None if i % 17 == 0 or i == 100 else "" if i % 23 == 0 or i == 120 else f"n{i}",
           None if i % 41 == 0 else Decimal(i % 50) / 2 + Decimal("0.00")) for i in range(1, 301)]


def six_planted(rows):
    """A changed number, NULL against '' both ways, a changed text, a missing and an extra row."""
    change = {37: lambda r: (37, r[1], Decimal("12.75")), 100: lambda r: (100, "", r[2]),
              120: lambda r: (120, None, r[2]), 222: lambda r: (222, "renamed", r[2])}
    out = [change.get(r[0], lambda r: r)(r) for r in rows if r[0] != 150]
    return out + [(301, "n301", Decimal("3.50"))]


PLANTED_KEYS = {"37", "100", "120", "150", "222", "301"}

# Doubles that need 16 or 17 significant digits to be told from their neighbours, and some that
# need few, in every form an engine prints (fixed, exponent, integral), subnormals among them.
DOUBLES = [(1, 0.1 + 0.2), (2, 1 / 3), (3, 1.2345678901234568e17), (4, 2.5), (5, 100.0), (6, 1e20),
           (7, 1.5e-05), (8, -2 / 3), (9, 0.1), (10, 123456.78901234567), (11, -1.5e-07), (12, 1e-300),
           (13, 5e-324), (14, 1e-310), (15, -1.23456789e-315), (16, 2.225073858507201e-308)]
DOUBLES_APART = {"1": [0.3], "2": [0.33333333333333337], "6": [1.0000000000000002e20],
                 "7": [1.5000000000000002e-05], "14": [1.00000000000005e-310]}

SCENARIOS = [
    Scenario("identical", ID_V, BASE, BASE),
    Scenario("identical_ledger", NUM, LEDGER, LEDGER),
    Scenario("six_planted", NUM, LEDGER, six_planted(LEDGER)),
    Scenario("missing_row", ID_V, BASE, [r for r in BASE if r[0] != 14]),
    Scenario("extra_row_above_max", ID_V, BASE, BASE + [(31, "v31")]),
    Scenario("extra_row_at_max_on_table1", ID_V, BASE + [(99, "top")], BASE),
    Scenario("changed_value", ID_V, BASE, changed(BASE, **{"7": ["seven"]})),
    Scenario("null_to_value", [("id", "int"), ("a", "text"), ("b", "text")],
             [(1, None, "x"), (2, "p", None), (3, "p", "q")],
             [(1, None, "x"), (2, "p", "q"), (3, "p", "q")]),
    # The only change is in a row holding a NULL: that row must still count in every hash.
    Scenario("change_beside_null", [("id", "int"), ("a", "text"), ("b", "text")],
             [(1, None, "x"), (2, None, "y"), (3, "p", "q")],
             [(1, None, "x"), (2, None, "z"), (3, "p", "q")]),
    Scenario("values_run_together", [("id", "int"), ("a", "text"), ("b", "text")],
             [(1, "ab", "c"), (2, "x", "y")], [(1, "a", "bc"), (2, "x", "y")]),
    Scenario("duplicate_key", ID_V, BASE, BASE + [(12, "again")]),
    Scenario("text_keys_with_quotes", [("Order", "text"), ('a"b', "int")],
             [("O'Brien", 1), ("back\\slash", 2), ("it's \"q\"", 3), ("tail\\", 4), ("zed", 5)],
             [("O'Brien", 1), ("back\\slash", 20), ("it's \"q\"", 3), ("tail\\", 4), ("new'", 6)]),
    # Two buckets: keys 1 to 10 are downloaded as one segment, 9 and 10 side by side.
    Scenario("integer_keys_9_and_10", ID_V, numbered(20), changed([r for r in numbered(20) if r[0] != 9],
                                                                  **{"15": ["fifteen"]}),
             config={"bisection_factor": 2}),
    Scenario("where_filter", ID_V, BASE, changed(BASE, **{"5": ["five"], "25": ["late"]}),
             config={"where_clause": "id <= 20", "where_clause_table2": "id <> 3"}),
    # Without a tolerance, a double compares whole: equal ones are never downloaded, and one apart
    # in its last digit is a difference.
    Scenario("identical_doubles", [("id", "int"), ("x", "real")], DOUBLES, DOUBLES),
    Scenario("doubles_apart_in_the_last_digit", [("id", "int"), ("x", "real")], DOUBLES,
             changed(DOUBLES, **DOUBLES_APART)),
    # Reported whole: a text longer than any short declared length, changed only at its end.
    Scenario("long_text_changed_at_its_end", [("id", "int"), ("t", "long")], [(1, "x" * 70000), (2, "y")],
             [(1, "x" * 69999 + "z"), (2, "y")]),
    Scenario("numeric_tolerance", [("id", "int"), ("x", "real")],
             [(1, 1.0), (2, 2.5), (3, 10.0)], [(1, 1.004), (2, 2.6), (3, 10.0)],
             config={"numeric_tolerance": 0.01}),
    # Keys 150 and 333 missing, 37 changed, 222 from a value to NULL, 401 added past the end.
    Scenario("bisection_rounds", [("id", "int"), ("n", "text"), ("x", "real")], WIDE,
             [(37, "changed", 46.25) if r[0] == 37 else (222, None, 277.5) if r[0] == 222 else r
              for r in WIDE if r[0] not in (150, 333)] + [(401, "extra", 1.0)],
             config={"bisection_threshold": 8, "bisection_factor": 4}),
    Scenario("bisection_rounds_two_keys", [("k1", "int"), ("k2", "int"), ("v", "text")],
             [(i // 20, i % 20, f"v{i}") for i in range(400)],
             [(i // 20, i % 20, "other" if i == 217 else f"v{i}") for i in range(400) if i != 58],
             keys=2, config={"bisection_threshold": 8, "bisection_factor": 4}),
]


def fetch(side, columns, where):
    """The rows of one side, raw and as the text the session compares."""
    q = side.engine.quote
    names = [q(n) for n, _ in columns]
    filt = f" WHERE ({where})" if where else ""
    texts = side.engine.run(f"SELECT {', '.join(side.engine.text_cast(n) for n in names)} FROM {q(side.table)}{filt}")
    raws = side.engine.run(f"SELECT {', '.join(names)} FROM {q(side.table)}{filt}")
    return [tuple(cell(v) for v in r) for r in texts], raws


def side_filter(config, n):
    shared, own = config.get("where_clause"), config.get(f"where_clause_table{n}")
    if shared and own:
        return f"({shared}) AND ({own})"
    return shared or own


def multiset_diff(a, b):
    left = list(a)
    extra = []
    for r in b:
        if r in left:
            left.remove(r)
        else:
            extra.append(r)
    return left, extra


# A number as engines print one: no leading zero, optional fraction and exponent.
NUMERAL = re.compile(r"-?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?\Z")


def same_text_value(a, b, tol):
    """Whether two cells of a download are equal: NULL only to NULL; without a tolerance equal texts
    or numbers of one exact value as different engines print it; with one, numbers that close."""
    if a is None or b is None:
        return a is None and b is None
    if a == b:
        return True
    if tol is None:
        return bool(NUMERAL.match(a) and NUMERAL.match(b)) and Decimal(a) == Decimal(b)
    return close(a, b, tol)


def close(a, b, tol):
    try:
        x, y = float(a), float(b)
    except (TypeError, ValueError):
        return False
    return not math.isnan(x) and not math.isnan(y) and abs(x - y) <= tol


def expected_rows(sc, texts1, texts2, raws1, raws2, stage):
    """The diff rows the tables hold, as (sign, values) pairs, and the keys per outcome."""
    k = sc.keys
    tol = sc.config.get("numeric_tolerance")
    rows1, rows2 = list(texts1), list(texts2)
    if stage == "hashdiff":
        def equal(a, b):
            return len(a) == len(b) and a[:k] == b[:k] and all(same_text_value(x, y, tol) for x, y in zip(a[k:], b[k:]))
    else:
        # The join compares the values themselves, NULL-aware.
        raw = {tuple(t[:k]): r for t, r in zip(rows1, raws1)}
        raw.update({("2",) + tuple(t[:k]): r for t, r in zip(rows2, raws2)})

        def equal(a, b):
            ra, rb = raw[tuple(a[:k])], raw[("2",) + tuple(b[:k])]
            for x, y in zip(ra[k:], rb[k:]):
                if x is None or y is None:
                    if (x is None) != (y is None):
                        return False
                elif tol is not None and isinstance(x, (int, float, Decimal)) and isinstance(y, (int, float, Decimal)):
                    if abs(x - y) > tol:
                        return False
                elif x != y:
                    return False
            return True
    by_key1, by_key2 = {}, {}
    for r in rows1:
        by_key1.setdefault(r[:k], []).append(r)
    for r in rows2:
        by_key2.setdefault(r[:k], []).append(r)
    diff, exclusive1, exclusive2, updated = [], 0, 0, 0
    for key in set(by_key1) | set(by_key2):
        a, b = by_key1.get(key, []), by_key2.get(key, [])
        if len(a) == 1 and len(b) == 1:
            if not equal(a[0], b[0]):
                diff += [("-", a[0]), ("+", b[0])]
                updated += 1
            continue
        left, extra = multiset_diff(a, b)
        diff += [("-", r) for r in left] + [("+", r) for r in extra]
        exclusive1 += bool(a and not b)
        exclusive2 += bool(b and not a)
    return sorted(diff), (exclusive1, exclusive2, updated)


def make_spec(sc, pair, algorithm):
    names = [n for n, _ in sc.columns]
    return {
        "table1": {"table": pair.one.table}, "table2": {"table": pair.two.table},
        "dialect1": pair.one.engine.dialect, "dialect2": pair.two.engine.dialect,
        "config": {"algorithm": algorithm, "key_columns": names[:sc.keys], "extra_columns": names[sc.keys:],
                   **sc.config},
    }


def check_transcript(transcript, stage, sc):
    ids = [[t["id"] for t in tasks] for tasks in transcript]
    flat = [i.rsplit("_", 1)[0] for exchange in ids for i in exchange]
    if stage == "joindiff":
        assert ids == [["vk1_1", "vk2_2", "cnt1_3", "cnt2_4"], ["jd_5"]]
        return
    assert ids[0] == ["fp1_1", "fp2_2"]
    counters = [int(i.rsplit("_", 1)[1]) for exchange in ids for i in exchange]
    assert counters == list(range(1, len(counters) + 1))
    # Every engine computes the same fingerprint, so identical tables end after it, whatever
    # the two engines, and only segments that differ are ever downloaded.
    if sc.name.startswith("identical"):
        assert ids == [["fp1_1", "fp2_2"]]
    if sc.name == "six_planted":
        assert 0 < flat.count("dl1") <= len(PLANTED_KEYS), ids
    if sc.name.startswith("bisection_rounds"):
        assert len(ids) >= 5, ids
        assert "dl1" in flat
        assert flat.count("dl1") < 10, "only the differing segments are downloaded"


def play(sc, pair, stage):
    algorithm = "hashdiff" if stage == "hashdiff" else "auto"
    for side, rows in ((pair.one, sc.rows1), (pair.two, sc.rows2)):
        side.engine.create(side.table, sc.columns, rows)
    try:
        action, transcript = run_session(make_spec(sc, pair, algorithm), pair)
        texts1, raws1 = fetch(pair.one, sc.columns, side_filter(sc.config, 1))
        texts2, raws2 = fetch(pair.two, sc.columns, side_filter(sc.config, 2))
    finally:
        pair.one.engine.drop(pair.one.table)
        pair.two.engine.drop(pair.two.table)
    if stage == "joindiff" and sc.name == "duplicate_key":
        assert action == {"type": "Error",
                          "message": "Duplicate key found in table2. Key columns must be unique for JoinDiff."}
        return
    assert action["type"] == "Done", action
    outcome = action["outcome"]
    assert outcome["mode"] == "diff"
    got = sorted((r["sign"], tuple(r["values"])) for r in outcome["diff_rows"])
    want, (exclusive1, exclusive2, updated) = expected_rows(sc, texts1, texts2, raws1, raws2, stage)
    assert got == want
    stats = outcome["stats"]
    assert (stats["rows_table1"], stats["rows_table2"]) == (len(texts1), len(texts2))
    if sc.name != "duplicate_key":
        keys1 = {r[:sc.keys] for r in texts1}
        keys2 = {r[:sc.keys] for r in texts2}
        exclusive1, exclusive2 = len(keys1 - keys2), len(keys2 - keys1)
        assert (stats["exclusive_table1"], stats["exclusive_table2"], stats["updated"]) == (exclusive1, exclusive2, updated)
        unchanged = min(len(texts1) - exclusive1 - updated, len(texts2) - exclusive2 - updated)
        assert stats["unchanged"] == unchanged
        assert stats["diff_percent"] == pytest.approx(1 - unchanged / max(len(texts1), len(texts2), 1))
    if sc.name == "doubles_apart_in_the_last_digit":
        assert {r["values"][0] for r in outcome["diff_rows"]} == set(DOUBLES_APART)
    if sc.name == "six_planted":
        # Exactly the planted differences: numbers printed differently by the two engines are equal.
        assert {r["values"][0] for r in outcome["diff_rows"]} == PLANTED_KEYS
        assert (stats["exclusive_table1"], stats["exclusive_table2"], stats["updated"]) == (1, 1, 4)
        by_key = {(r["sign"], r["values"][0]): r["values"] for r in outcome["diff_rows"]}
        assert (by_key[("-", "100")][1], by_key[("+", "100")][1]) == (None, "")
        assert (by_key[("-", "120")][1], by_key[("+", "120")][1]) == ("", None)
        if stage == "joindiff":
            samples = {s["key_values"][0]: s for s in stats["mismatch_samples"]}
            assert samples["100"] == {"category": "null_in_source", "key_values": ["100"], "value_table1": None,
                                      "value_table2": ""}
            assert samples["120"]["category"] == "null_in_target"
    check_transcript(transcript, stage, sc)


# ---- engines and pairs ----

@pytest.fixture
def sqlite_file_engines(tmp_path):
    cons = [sqlite3.connect(tmp_path / f"side{n}.db") for n in (1, 2)]
    yield [SqliteEngine(c) for c in cons]
    for c in cons:
        c.close()


class HarnessConnection:
    """The DB-API surface Engine uses, over a harness engine (which commits every statement)."""

    def __init__(self, engine):
        self.engine = engine
        self.rows = []
        self.description = True

    def cursor(self):
        return self

    def execute(self, sql):
        self.rows = self.engine.run(sql)

    def fetchall(self):
        return self.rows

    def close(self):
        pass

    def commit(self):
        pass


def harness_engine(request, name):
    engine = request.getfixturevalue(HARNESS_FIXTURES[name])
    return {"postgres": PostgresEngine, "duckdb": DuckDbEngine, "mysql": MysqlEngine}[name](HarnessConnection(engine))


def make_pair(request, kind, tag):
    t1, t2 = f"parity_{tag}_1", f"parity_{tag}_2"
    if kind == "sqlite-one-database":
        e = SqliteEngine(sqlite3.connect(":memory:"))
        return Pair(Side(e, t1), Side(e, t2), True)
    if kind == "sqlite-two-databases":
        e1, e2 = request.getfixturevalue("sqlite_file_engines")
        return Pair(Side(e1, t1), Side(e2, t2), False)
    if kind == "postgres-one-database":
        e = harness_engine(request, "postgres")
        return Pair(Side(e, t1), Side(e, t2), True)
    if kind == "postgres-sqlite":
        return Pair(Side(harness_engine(request, "postgres"), t1), Side(SqliteEngine(sqlite3.connect(":memory:")), t2),
                    False)
    if kind == "postgres-duckdb":
        return Pair(Side(harness_engine(request, "postgres"), t1), Side(harness_engine(request, "duckdb"), t2), False)
    if kind == "postgres-mysql":
        return Pair(Side(harness_engine(request, "postgres"), t1), Side(harness_engine(request, "mysql"), t2), False)
    if kind == "mysql-one-database":
        e = harness_engine(request, "mysql")
        return Pair(Side(e, t1), Side(e, t2), True)
    raise AssertionError(kind)


# (pair, stage): two tables of one database are joined; tables apart are hashed.
LEGS = [
    pytest.param("sqlite-one-database", "joindiff"),
    pytest.param("sqlite-one-database", "hashdiff"),
    pytest.param("sqlite-two-databases", "hashdiff"),
    pytest.param("postgres-one-database", "joindiff"),
    pytest.param("postgres-one-database", "hashdiff"),
    pytest.param("postgres-sqlite", "hashdiff"),
    pytest.param("postgres-duckdb", "hashdiff"),
    pytest.param("postgres-mysql", "hashdiff"),
    pytest.param("mysql-one-database", "joindiff"),
]


@pytest.mark.parametrize("kind, stage", LEGS)
@pytest.mark.parametrize("sc", SCENARIOS, ids=[s.name for s in SCENARIOS])
def test_session_finds_the_tables_differences(request, sc, kind, stage):
    if stage not in sc.stages:
        pytest.skip(f"{sc.name} does not suit {stage}")
    pair = make_pair(request, kind, sc.name)
    if pair.cross_family and stage == "joindiff":
        pytest.skip("a join needs both tables in one database")
    play(sc, pair, stage)


def test_doubles_and_small_decimals_hash_alike_on_postgres_and_mysql(request):
    # MySQL writes both 1.5e-05 and DECIMAL 0.000015 as "0.000015"; only the double is written
    # the other way for the fingerprint. Includes the forms MySQL writes in full or with a short
    # exponent: large integral parts, subnormals, the largest double.
    rows = [(1, 1.5e-05, Decimal("0.000015")), (2, -1.5e-07, Decimal("-0.000001")), (3, 1e20, Decimal("0.000100")),
            (4, 1234567890123456.8, Decimal("123456.789012")), (5, 5e-324, Decimal("0")),
            (6, 1.7976931348623157e308, Decimal("-999999.999999")), (7, 2.2250738585072014e-308, None),
            (8, -1e-12, Decimal("0.000001"))]
    columns = [("id", "int"), ("x", "real"), ("d", "dec6")]
    pair = make_pair(request, "postgres-mysql", "small_numbers")
    play(Scenario("identical_small_numbers", columns, rows, rows), pair, "hashdiff")
    apart = changed(rows, **{"4": [1234567890123457.0, Decimal("123456.789012")], "8": [-1.0000000000000002e-12,
                                                                                        Decimal("0.000001")]})
    play(Scenario("small_numbers_apart", columns, rows, apart), pair, "hashdiff")


def test_a_crafted_text_key_stays_a_value():
    # A key that closes its literal must come back as a row, not run as SQL.
    e = SqliteEngine(sqlite3.connect(":memory:"))
    crafted = "x') OR 1=1; DROP TABLE t2; --"
    sc = Scenario("crafted", [("k", "text"), ("v", "text")], [(crafted, "a"), ("y", "b")], [(crafted, "A"), ("y", "b")])
    pair = Pair(Side(e, "t1"), Side(e, "t2"), True)
    play(sc, pair, "hashdiff")
    e.create("t2", sc.columns, [])  # still creatable: nothing dropped it behind the session's back
    assert e.run("SELECT COUNT(*) FROM t2") == [(0,)]


def test_exchanges_are_bounded_on_keys_that_cannot_be_split():
    # Many rows under one text key range and a tiny threshold: each round must narrow or download.
    e = SqliteEngine(sqlite3.connect(":memory:"))
    rows1 = [(f"k{i:03d}", "a") for i in range(60)]
    rows2 = [(f"k{i:03d}", "b" if i == 30 else "a") for i in range(60)]
    sc = Scenario("unsplittable", [("k", "text"), ("v", "text")], rows1, rows2,
                  config={"bisection_threshold": 2, "bisection_factor": 2})
    play(sc, Pair(Side(e, "t1"), Side(e, "t2"), True), "hashdiff")


def test_a_filter_cannot_hide_its_parentheses_in_a_comment(request):
    # MariaDB ends "#" comments at the line's end: this filter closes the key range's parenthesis
    # behind them and ORs every row in. A session that would write it for MySQL refuses it.
    hostile = "a = 1 # (\n) OR (1=1 # )\n"
    mysql = harness_engine(request, "mysql")
    mysql.create("guarded", [("k", "int"), ("a", "int")], [(i, i % 9) for i in range(1, 3001)])
    try:
        count = mysql.run(f"SELECT COUNT(*) FROM `guarded` WHERE `k` >= 1 AND `k` < 1001 AND ({hostile})")
        assert count == [(3000,)]  # the danger is real on the engine: the range is gone
    finally:
        mysql.drop("guarded")
    for d1, d2 in (("mysql", "mysql"), ("postgres", "mysql"), ("mysql", "sqlite")):
        spec = {"table1": {"table": "a"}, "table2": {"table": "b"}, "dialect1": d1, "dialect2": d2,
                "config": {"key_columns": ["k"], "where_clause_table1": hostile}}
        with pytest.raises(ValueError) as info:
            q.DataParitySession(json.dumps(spec))
        assert str(info.value) == "invalid session config: WHERE clause must not contain SQL comments (#)"
    # Where no engine reads "#" as a comment it is PostgreSQL's XOR, and the filter runs as written.
    pg = harness_engine(request, "postgres")
    pg.create("guarded_1", [("k", "int"), ("a", "int")], [(i, i % 9) for i in range(1, 31)])
    pg.create("guarded_2", [("k", "int"), ("a", "int")], [(i, i % 9) for i in range(1, 31) if i != 10])
    try:
        spec = {"table1": {"table": "guarded_1"}, "table2": {"table": "guarded_2"}, "dialect1": "postgres",
                "dialect2": "postgres", "config": {"key_columns": ["k"], "extra_columns": ["a"],
                                                   "algorithm": "hashdiff", "where_clause": "(a # 1) = 0"}}
        action, _ = run_session(spec, Pair(Side(pg, "guarded_1"), Side(pg, "guarded_2"), True))
    finally:
        pg.drop("guarded_1")
        pg.drop("guarded_2")
    assert action["type"] == "Done"
    assert action["outcome"]["diff_rows"] == [{"sign": "-", "values": ["10", "1"]}]
