"""Whole data parity sessions against real databases.

Each scenario seeds two tables, lets a session hand out its SQL, runs every task on the
database of its side, and compares the outcome with the differences computed directly from
both tables. Every session must end within a fixed number of exchanges.

An engine is anything with `dialect`, `run(sql) -> list of row tuples`, the SQL type names of
the scenario columns and the text cast the session itself uses. SQLite runs here through the
standard library; PostgreSQL and DuckDB come from the real-engines harness, whose engine objects
(fixture names in HARNESS_FIXTURES) run one statement at a time with autocommit.
"""
import hashlib
import json
import math
import sqlite3
from dataclasses import dataclass, field

import pytest

import quorlane_core as q

MAX_EXCHANGES = 200
HARNESS_FIXTURES = {"postgres": "postgres_engine", "duckdb": "duckdb_engine"}


def quote(name):
    return '"' + name.replace('"', '""') + '"'


def literal(value):
    if value is None:
        return "NULL"
    if isinstance(value, str):
        return "'" + value.replace("'", "''") + "'"
    return repr(value)


class Engine:
    dialect = ""
    types = {}

    def __init__(self, con):
        self.con = con

    def run(self, sql):
        cur = self.con.cursor()
        cur.execute(sql)
        rows = cur.fetchall() if cur.description else []
        cur.close()
        return [tuple(r) for r in rows]

    def text_cast(self, expr):
        raise NotImplementedError

    def create(self, table, columns, rows):
        cols = ", ".join(f"{quote(n)} {self.types[t]}" for n, t in columns)
        self.run(f"DROP TABLE IF EXISTS {quote(table)}")
        self.run(f"CREATE TABLE {quote(table)} ({cols})")
        for row in rows:
            self.run(f"INSERT INTO {quote(table)} VALUES ({', '.join(literal(v) for v in row)})")
        self.con.commit()

    def drop(self, table):
        self.run(f"DROP TABLE IF EXISTS {quote(table)}")
        self.con.commit()


def md5_hex(text):
    return None if text is None else hashlib.md5(str(text).encode()).hexdigest()


class SqliteEngine(Engine):
    dialect = "sqlite"
    types = {"int": "INTEGER", "text": "TEXT", "real": "REAL"}

    def __init__(self, con):
        super().__init__(con)
        # SQLite has no MD5: the host provides it, giving the hex digest as text.
        con.create_function("md5", 1, md5_hex, deterministic=True)

    def text_cast(self, expr):
        return f"CAST({expr} AS TEXT)"


class PostgresEngine(Engine):
    dialect = "postgres"
    # Text keys in byte order, the order the session's merge and bounds use.
    types = {"int": "bigint", "text": 'text COLLATE "C"', "real": "double precision"}

    def text_cast(self, expr):
        return f"{expr}::text"


class DuckDbEngine(Engine):
    dialect = "duckdb"
    types = {"int": "BIGINT", "text": "VARCHAR", "real": "DOUBLE"}

    def text_cast(self, expr):
        return f"{expr}::text"


def cell(value):
    """A database value as the text the session reads."""
    if value is None or isinstance(value, str):
        return value
    if isinstance(value, float) and value.is_integer():
        return str(int(value))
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
    """Drives a session to its end; gives the last action and the task ids of every exchange."""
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
        transcript.append(ids)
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

SCENARIOS = [
    Scenario("identical", ID_V, BASE, BASE),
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
    names = [quote(n) for n, _ in columns]
    filt = f" WHERE ({where})" if where else ""
    texts = side.engine.run(f"SELECT {', '.join(side.engine.text_cast(n) for n in names)} FROM {quote(side.table)}{filt}")
    raws = side.engine.run(f"SELECT {', '.join(names)} FROM {quote(side.table)}{filt}")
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
    if stage == "hashdiff":
        # Downloads read a NULL as the empty text.
        rows1 = [tuple("" if v is None else v for v in r) for r in texts1]
        rows2 = [tuple("" if v is None else v for v in r) for r in texts2]
        equal = (lambda a, b: a == b or (tol is not None and len(a) == len(b) and a[:k] == b[:k]
                                          and all(x == y or close(x, y, tol) for x, y in zip(a[k:], b[k:]))))
    else:
        # The join compares the values themselves, NULL-aware; its rows show NULL as empty text.
        rows1 = [tuple("" if v is None else v for v in r) for r in texts1]
        rows2 = [tuple("" if v is None else v for v in r) for r in texts2]
        raw = {tuple(t[:k]): r for t, r in zip(rows1, raws1)}
        raw.update({("2",) + tuple(t[:k]): r for t, r in zip(rows2, raws2)})

        def equal(a, b):
            ra, rb = raw[tuple(a[:k])], raw[("2",) + tuple(b[:k])]
            for x, y in zip(ra[k:], rb[k:]):
                if x is None or y is None:
                    if (x is None) != (y is None):
                        return False
                elif tol is not None and isinstance(x, (int, float)) and isinstance(y, (int, float)):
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


def check_transcript(transcript, stage, same_family, sc):
    flat = [i.rsplit("_", 1)[0] for ids in transcript for i in ids]
    if stage == "joindiff":
        assert transcript == [["vk1_1", "vk2_2", "cnt1_3", "cnt2_4"], ["jd_5"]]
        return
    assert transcript[0] == ["fp1_1", "fp2_2"]
    counters = [int(i.rsplit("_", 1)[1]) for ids in transcript for i in ids]
    assert counters == list(range(1, len(counters) + 1))
    if same_family and sc.name == "identical":
        assert transcript == [["fp1_1", "fp2_2"]]
    if same_family and sc.name.startswith("bisection_rounds"):
        assert len(transcript) >= 5, transcript
        assert "dl1" in flat
        assert len([p for p in flat if p == "dl1"]) < 10, "only the differing segments are downloaded"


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
    check_transcript(transcript, stage, not pair.cross_family, sc)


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
    return {"postgres": PostgresEngine, "duckdb": DuckDbEngine}[name](HarnessConnection(engine))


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
