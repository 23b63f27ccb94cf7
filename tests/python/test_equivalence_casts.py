"""check_equivalence on casts whose written type carries parameters: a float's spelling and precision, a text
length, a decimal's precision and scale, a fraction of a second. Each dialect's list of written forms of one
column is paired with itself, in a select list and in a filter, and every pair runs on that dialect's engine
over rows that tell the readings apart (0.1 and 123456789.123 round otherwise in single precision, texts longer
than the lengths, decimals past the scales, fractions of a second). A pair called equivalent whose rows differ
is a wrong verdict; the rewrites the engine's reading makes true must be recognised."""
import decimal
import itertools
import json

import pytest

import quorlane_core as q

SCHEMA = q.Schema.from_json(json.dumps({"tables": {"t": {"primary_key": ["id"], "columns": [
    {"name": "id", "type": "INTEGER", "nullable": False}, {"name": "x", "type": "DOUBLE PRECISION"},
    {"name": "s", "type": "VARCHAR(20)"}, {"name": "n", "type": "DECIMAL(12, 5)"},
    {"name": "ts", "type": "TIMESTAMP"}]}}}))
ROWS = [(1, "0.1", "'new'", "1.23456", "'2020-01-01 10:00:00.123456'"),
        (2, "123456789.123", "'paid'", "12.34550", "'2020-01-01 10:00:00.987654'"),
        (3, "1.5", "'a'", "0.5", "'2020-01-01 10:00:00'"),
        (4, "NULL", "''", "-7.77777", "NULL"),
        (5, "-2.0", "NULL", "NULL", "'2021-06-30 23:59:59.5'")]

# dialect -> column -> the written forms of that column. A form the engine refuses is left out of its list.
FORMS = {
    "postgres": {
        "x": ["x", "CAST(x AS FLOAT)", "CAST(x AS REAL)", "CAST(x AS DOUBLE PRECISION)", "CAST(x AS FLOAT(10))",
              "CAST(x AS FLOAT(24))", "CAST(x AS FLOAT(25))", "CAST(x AS FLOAT(53))", "CAST(x AS FLOAT4)",
              "CAST(x AS FLOAT8)"],
        "s": ["s", "CAST(s AS VARCHAR)", "CAST(s AS TEXT)", "CAST(s AS VARCHAR(2))", "CAST(s AS VARCHAR(3))",
              "CAST(s AS CHAR(2))", "CAST(s AS CHAR(3))", "CAST(s AS CHAR)", "SUBSTR(s, 1, 2)"],
        "n": ["n", "CAST(n AS NUMERIC(10, 2))", "CAST(n AS NUMERIC(10, 1))", "CAST(n AS DECIMAL(12, 5))",
              "CAST(n AS DECIMAL(10, 0))", "ROUND(n, 2)"],
        "ts": ["ts", "CAST(ts AS TIMESTAMP)", "CAST(ts AS TIMESTAMP(0))", "CAST(ts AS TIMESTAMP(1))",
               "CAST(ts AS TIMESTAMP(6))"],
    },
    "duckdb": {
        "x": ["x", "CAST(x AS FLOAT)", "CAST(x AS REAL)", "CAST(x AS DOUBLE)", "CAST(x AS FLOAT(10))",
              "CAST(x AS FLOAT(24))", "CAST(x AS FLOAT(25))", "CAST(x AS FLOAT(53))", "CAST(x AS FLOAT4)",
              "CAST(x AS FLOAT8)"],
        "s": ["s", "CAST(s AS VARCHAR)", "CAST(s AS TEXT)", "CAST(s AS VARCHAR(2))", "CAST(s AS VARCHAR(3))",
              "CAST(s AS CHAR(2))", "SUBSTR(s, 1, 2)"],
        "n": ["n", "CAST(n AS DECIMAL)", "CAST(n AS DECIMAL(18, 3))", "CAST(n AS DECIMAL(10, 2))",
              "CAST(n AS NUMERIC(10, 1))", "CAST(n AS DECIMAL(12, 5))", "ROUND(n, 3)"],
        "ts": ["ts", "CAST(ts AS TIMESTAMP)", "CAST(ts AS TIMESTAMP(1))", "CAST(ts AS TIMESTAMP(3))"],
    },
    "mysql": {
        "x": ["x", "CAST(x AS FLOAT)", "CAST(x AS DOUBLE)"],
        "s": ["s", "CAST(s AS CHAR)", "CAST(s AS CHAR(2))", "CAST(s AS CHAR(3))", "CAST(s AS VARCHAR(2))",
              "SUBSTR(s, 1, 2)"],
        "n": ["n", "CAST(n AS DECIMAL)", "CAST(n AS DECIMAL(10, 0))", "CAST(n AS DECIMAL(10, 2))",
              "CAST(n AS DECIMAL(12, 5))", "ROUND(n, 0)"],
    },
}
# What a filter compares each column's form with: a value one reading keeps and another loses.
FILTER = {"x": "= 0.1", "s": "= 'ne'", "n": "= 1.23", "ts": "= TIMESTAMP '2020-01-01 10:00:00.1'"}


def pairs():
    for dialect, columns in FORMS.items():
        for column, forms in columns.items():
            for a, b in itertools.combinations(forms, 2):
                yield dialect, f"SELECT id, {a} AS v FROM t", f"SELECT id, {b} AS v FROM t"
                yield dialect, f"SELECT id FROM t WHERE {a} {FILTER[column]}", f"SELECT id FROM t WHERE {b} {FILTER[column]}"


PAIRS = list(pairs())

# The rewrites each engine's reading makes true, which must be called equivalent.
RECOGNISED = [
    ("postgres", "SELECT id, CAST(x AS FLOAT) AS v FROM t", "SELECT id, CAST(x AS DOUBLE PRECISION) AS v FROM t"),
    ("postgres", "SELECT id, CAST(x AS FLOAT(53)) AS v FROM t", "SELECT id, CAST(x AS FLOAT) AS v FROM t"),
    ("postgres", "SELECT id, CAST(x AS FLOAT(24)) AS v FROM t", "SELECT id, CAST(x AS REAL) AS v FROM t"),
    ("postgres", "SELECT id, CAST(x AS FLOAT(25)) AS v FROM t", "SELECT id, CAST(x AS FLOAT8) AS v FROM t"),
    ("postgres", "SELECT id, CAST(s AS VARCHAR(2)) AS v FROM t", "SELECT id, SUBSTR(s, 1, 2) AS v FROM t"),
    ("duckdb", "SELECT id, CAST(x AS FLOAT) AS v FROM t", "SELECT id, CAST(x AS REAL) AS v FROM t"),
    ("duckdb", "SELECT id, CAST(x AS FLOAT(53)) AS v FROM t", "SELECT id, CAST(x AS DOUBLE) AS v FROM t"),
    ("duckdb", "SELECT id, CAST(x AS FLOAT(10)) AS v FROM t", "SELECT id, CAST(x AS FLOAT) AS v FROM t"),
    ("duckdb", "SELECT id, CAST(s AS VARCHAR(2)) AS v FROM t", "SELECT id, CAST(s AS VARCHAR(3)) AS v FROM t"),
    ("duckdb", "SELECT id, CAST(n AS DECIMAL) AS v FROM t", "SELECT id, CAST(n AS DECIMAL(18, 3)) AS v FROM t"),
    ("mysql", "SELECT id, CAST(s AS CHAR(2)) AS v FROM t", "SELECT id, CAST(s AS VARCHAR(2)) AS v FROM t"),
    ("mysql", "SELECT id, CAST(n AS DECIMAL) AS v FROM t", "SELECT id, CAST(n AS DECIMAL(10, 0)) AS v FROM t"),
]


def create(dialect):
    ts = "DATETIME(6)" if dialect == "mysql" else "TIMESTAMP"
    return f"CREATE TABLE t (id INTEGER NOT NULL PRIMARY KEY, x DOUBLE PRECISION, s VARCHAR(20), n DECIMAL(12, 5), ts {ts})"


def value(v):
    # Floats compare exactly: the digits single precision loses are the point; decimals by value.
    return decimal.Decimal(v).normalize() if isinstance(v, decimal.Decimal) else v


@pytest.fixture(scope="module")
def engines(engine_servers):
    out = {}
    for dialect in FORMS:
        engine = engine_servers.get(dialect).database("casts")
        engine.reset()
        engine.script(create(dialect))
        engine.script("INSERT INTO t VALUES " + ", ".join("(" + ", ".join(map(str, r)) + ")" for r in ROWS))
        out[dialect] = engine
    return out


def rows(engine, sql):
    return sorted((tuple(value(v) for v in r) for r in engine.run(sql)), key=repr)


@pytest.mark.parametrize("dialect,a,b", PAIRS, ids=[f"{d}:{a[10:]} | {b[10:]}" for d, a, b in PAIRS])
def test_cast_pair_equivalent_means_equal_rows(engines, dialect, a, b):
    verdict = q.check_equivalence(a, b, SCHEMA, dialect)
    if verdict["equivalent"]:
        assert rows(engines[dialect], a) == rows(engines[dialect], b), verdict


@pytest.mark.parametrize("dialect,a,b", RECOGNISED, ids=[f"{d}:{a[10:]} | {b[10:]}" for d, a, b in RECOGNISED])
def test_cast_rewrite_the_engine_reads_alike_is_equivalent(engines, dialect, a, b):
    assert rows(engines[dialect], a) == rows(engines[dialect], b)
    verdict = q.check_equivalence(a, b, SCHEMA, dialect)
    assert verdict["equivalent"], verdict


# PostgreSQL's EXTRACT returns an unbounded numeric; a decimal the query casts a part to rounds to its scale and
# fails on the infinity an infinite instant's year or epoch is. (a's output, b's output, the output's column)
WRITTEN_DECIMALS = [
    ("EXTRACT(YEAR FROM ts)", "CAST(EXTRACT(YEAR FROM ts) AS DECIMAL(38,10))"),
    ("EXTRACT(YEAR FROM ts)", "CAST(date_part('year', ts) AS DECIMAL(38,10))"),
    ("EXTRACT(EPOCH FROM ts)", "CAST(EXTRACT(EPOCH FROM ts) AS NUMERIC(38, 10))"),
]


@pytest.mark.parametrize("a,b", WRITTEN_DECIMALS, ids=[b for _, b in WRITTEN_DECIMALS])
def test_written_decimal_of_a_part_never_the_part(postgres_engine, a, b):
    qa, qb = (f"SELECT id, {x} AS v FROM t" for x in (a, b))
    verdict = q.check_equivalence(qa, qb, SCHEMA, "postgres")
    assert not verdict["equivalent"] and any("CAST(" in d["description"] for d in verdict["differences"]), verdict
    postgres_engine.script(create("postgres"))
    postgres_engine.script("INSERT INTO t (id, ts) VALUES (1, '2020-01-01 10:00:00.5')")
    assert [str(r[1]) for r in postgres_engine.run(qa)] != [str(r[1]) for r in postgres_engine.run(qb)]
    postgres_engine.script("INSERT INTO t (id, ts) VALUES (2, 'infinity')")
    postgres_engine.run(qa)
    with pytest.raises(Exception, match="overflow"):
        postgres_engine.run(qb)
