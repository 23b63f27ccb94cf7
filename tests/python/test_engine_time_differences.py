"""Parts read of a difference of two times (EXTRACT(DAY | HOUR | MINUTE | SECOND | MILLISECOND | MICROSECOND |
EPOCH FROM a - b)), proved on the engines. MariaDB and SQLite hold no interval: each part is computed from the
two moments, and that holds however the text shows the operands' types — a cast written in the difference, a
column of a WITH query or a derived table that computes one, a COALESCE of them, a safe cast.

References: DuckDB and PostgreSQL are their own engines' answers. Spark, Databricks, Trino and Redshift run on no engine
here: their values are written by hand from what they document — a timestamp less a timestamp is an interval of
days and a time under a day, of the difference's sign; its DAY, HOUR and MINUTE are those fields, each cut toward
zero; Spark's and Redshift's SECOND keep the fraction of the second, Trino's is the whole second."""
import datetime
import re

import pytest

import quorlane_core as q

# A difference of hours, of most of a year, of half a second short of a day, a negative one of hours, a negative
# one under a second, and a NULL; then moments written with four to six digits of a second.
ROWS = (("2024-02-29 10:00:00", "2024-02-28 09:00:00"), ("2024-12-31 00:00:00", "2023-01-01 00:00:00"),
        ("2024-03-01 00:00:00", "2024-02-28 23:59:59.5"), ("2024-01-01 06:30:00", "2024-01-02 08:45:00"),
        ("2024-01-01 00:00:00.47", "2024-01-01 00:00:01"), (None, "2024-01-01 00:00:00"),
        ("2024-05-05 05:05:05.123456", "2024-05-05 05:05:05.654321"), ("2024-05-05 05:05:05.5", "2024-05-04 05:05:05.1234"),
        ("2024-05-05 05:05:06", "2024-05-05 05:05:05.12345"))
PARTS = ("EPOCH", "DAY", "HOUR", "MINUTE", "SECOND", "MILLISECOND", "MICROSECOND")
# The part words a source spells besides (PostgreSQL's plural ones).
MORE_PARTS = {"postgres": ("MILLISECONDS", "MICROSECONDS")}
CLOCKS = (("TIMESTAMP", "TIMESTAMP"), ("DATE", "TIMESTAMP"), ("TIMESTAMP", "DATE"))
# Instants, whose difference is the time elapsed between them (the engines' sessions run at UTC).
MORE_CLOCKS = {"duckdb": (("TIMESTAMPTZ", "TIMESTAMPTZ"),)}

# How each source writes a moment of a clock from a text column, and the operand forms the text can show the
# type through: {a} and {b} are the two moments, written over the columns s and u of the table t.
CASTS = {"duckdb": ("CAST({col} AS {clock})", "TRY_CAST({col} AS {clock})"),
         "postgres": ("{col}::{clock}", "CAST({col} AS {clock})")}
SHAPES = {
    "plain": "SELECT id, EXTRACT({part} FROM {a} - {b}) AS v FROM t ORDER BY id",
    "with": "WITH c AS (SELECT id, {a} AS a, {b} AS b FROM t) SELECT id, EXTRACT({part} FROM a - b) AS v FROM c ORDER BY id",
    "derived": "SELECT q.id, EXTRACT({part} FROM q.a - q.b) AS v FROM (SELECT id, {a} AS a, {b} AS b FROM t) AS q ORDER BY q.id",
    "coalesce": "SELECT id, EXTRACT({part} FROM COALESCE({a}, {a_lit}) - {b}) AS v FROM t ORDER BY id",
    "coalesce-of-both": "SELECT id, EXTRACT({part} FROM COALESCE({a}, {b}) - {b}) AS v FROM t ORDER BY id",
    "case": "SELECT id, EXTRACT({part} FROM CASE WHEN id > 2 THEN {a} ELSE {b} END - {b}) AS v FROM t ORDER BY id",
    "with-coalesce": "WITH c AS (SELECT id, COALESCE({a}, {a_lit}) AS a FROM t) SELECT c.id, EXTRACT({part} FROM c.a - {b}) AS v "
                     "FROM c JOIN t ON t.id = c.id ORDER BY c.id",
}
# Operand forms of one source only.
MORE_SHAPES = {"duckdb": {"ifnull": "SELECT id, EXTRACT({part} FROM IFNULL({a}, {b}) - {b}) AS v FROM t ORDER BY id"}}


def rows_query(source):
    text = "TEXT" if source == "postgres" else "VARCHAR"
    return " UNION ALL ".join(
        f"SELECT {i} AS id, CAST({'NULL' if s is None else repr(s)} AS {text}) AS s, CAST({u!r} AS {text}) AS u"
        for i, (s, u) in enumerate(ROWS))


def literal(clock):
    return "DATE '2000-01-01'" if clock == "DATE" else f"CAST('2000-01-01 00:00:00' AS {clock})"


def with_rows(source, sql):
    rows = f"t AS ({rows_query(source)})"
    return f"WITH {rows}, {sql[len('WITH '):]}" if sql.startswith("WITH ") else f"WITH {rows} {sql}"


def shape_params():
    for source, casts in CASTS.items():
        targets = ("mysql", "sqlite", "postgres") if source == "duckdb" else ("mysql", "sqlite", "duckdb")
        for shape, form in (SHAPES | MORE_SHAPES.get(source, {})).items():
            for cast in casts:
                for left, right in CLOCKS + MORE_CLOCKS.get(source, ()):
                    for part in PARTS + MORE_PARTS.get(source, ()):
                        a = cast.format(col="s", clock=left)
                        b = cast.format(col="u", clock=right) if shape not in ("with-coalesce",) else cast.format(col="t.u", clock=right)
                        sql = with_rows(source, form.format(part=part, a=a, b=b, a_lit=literal(left)))
                        for target in targets:
                            # SQLite holds no instant: one is refused by name, but where only the seconds
                            # between two plain casts to instants are read.
                            refused = target == "sqlite" and left == "TIMESTAMPTZ" and not (
                                shape == "plain" and cast.startswith("CAST") and part != "EPOCH")
                            # SQLite counts the time between two moments in milliseconds: the parts under
                            # a second are refused by name.
                            refused = refused or (target == "sqlite" and part.startswith("MI") and part != "MINUTE")
                            yield pytest.param(source, target, sql, refused,
                                               id=f"{source}-{target}-{shape}-{cast[:8]}-{left}-{right}-{part}")


def number(v):
    return None if v is None else round(float(v), 3)


@pytest.mark.parametrize("source, target, sql, refused", shape_params())
def test_parts_of_time_differences_hold_however_the_text_shows_the_operand_types(scratch_engine, source, target, sql, refused):
    want = [(int(i), number(v)) for i, v in scratch_engine(source, "time_differences").run(sql)]
    r = q.transpile(sql, source, target)
    if refused:
        assert not r["success"] and re.search("time zone|an interval between two times", r["error"]), r
        return
    assert r["success"], r["error"]
    got = [(int(i), number(v)) for i, v in scratch_engine(target, "time_differences").run(r["transpiled_sql"][-1])]
    assert got == want, r["transpiled_sql"][-1]


def moment(text):
    return datetime.datetime.fromisoformat(text)


def micros_apart(s, u):
    d = moment(s) - moment(u)
    return (d.days * 86400 + d.seconds) * 1_000_000 + d.microseconds


def cut(n, d):
    """n / d cut toward zero, as an interval's fields are."""
    return -(-n // d) if n < 0 else n // d


def kept(n, d):
    """The rest of n over d, of n's sign."""
    return n - cut(n, d) * d


# Each part of such an interval by hand, from its microseconds: the whole part, or the seconds with their fraction.
HAND_PARTS = {
    "DAY": lambda us, whole: cut(us, 86_400_000_000),
    "HOUR": lambda us, whole: cut(kept(us, 86_400_000_000), 3_600_000_000),
    "MINUTE": lambda us, whole: cut(kept(us, 3_600_000_000), 60_000_000),
    "SECOND": lambda us, whole: cut(kept(us, 60_000_000), 1_000_000) if whole else kept(us, 60_000_000) / 1e6,
}
HAND_SOURCES = {"spark": False, "databricks": False, "trino": True, "redshift": False}  # whether SECOND is the whole second


# Spark's SECOND of a difference keeps its fraction into MariaDB and SQLite, where the part is computed from the
# moments; into PostgreSQL and DuckDB the target's own EXTRACT is written as a whole second.
FRACTION_DROPPED = pytest.mark.xfail(strict=True, reason="waits on Spark's EXTRACT(SECOND) keeping the fraction of "
                                                         "the second into PostgreSQL and DuckDB")


def hand_params():
    for source, whole in HAND_SOURCES.items():
        for part in HAND_PARTS:
            for target in ("postgres", "mysql", "sqlite", "duckdb"):
                marks = FRACTION_DROPPED if part == "SECOND" and source in ("spark", "databricks") and target in ("postgres", "duckdb") else ()
                yield pytest.param(source, part, whole, target, id=f"{source}-{target}-{part}", marks=marks)


@pytest.mark.parametrize("source, part, whole, target", hand_params())
def test_parts_of_timestamp_differences_from_sources_of_interval_differences(scratch_engine, source, part, whole, target):
    rows = " UNION ALL ".join(f"SELECT {i} AS id, {'NULL' if s is None else repr(s)} AS s, '{u}' AS u"
                              for i, (s, u) in enumerate(ROWS))
    sql = (f"SELECT t.id, EXTRACT({part} FROM CAST(t.s AS TIMESTAMP) - CAST(t.u AS TIMESTAMP)) AS v "
           f"FROM ({rows}) AS t ORDER BY t.id")
    want = [(i, None if s is None else number(HAND_PARTS[part](micros_apart(s, u), whole))) for i, (s, u) in enumerate(ROWS)]
    r = q.transpile(sql, source, target)
    assert r["success"], r["error"]
    got = [(int(i), number(v)) for i, v in scratch_engine(target, "time_differences").run(r["transpiled_sql"][-1])]
    assert got == want, r["transpiled_sql"][-1]


# Columns whose type only the table declares, read through a COALESCE, IFNULL or CASE of them, or as the bare
# columns of a WITH query: each engine's own moment type (SQLite's is its text).
MOMENT_TYPES = {"postgres": "TIMESTAMP", "duckdb": "TIMESTAMP", "mysql": "DATETIME(6)", "sqlite": "TEXT"}
COLUMN_SHAPES = {
    "coalesce": "SELECT id, {read} AS v FROM tt ORDER BY id",
    "with": "WITH c AS (SELECT id, ts AS x, tu AS y FROM tt) SELECT id, {read} AS v FROM c ORDER BY id",
}
COLUMN_OPERANDS = {
    "coalesce": (("COALESCE(ts, tu)", "tu"), ("tu", "COALESCE(ts, tu)"), ("CASE WHEN id > 2 THEN ts ELSE tu END", "tu"),
                 ("COALESCE(d, tu)", "tu")),
    "with": (("x", "y"), ("y", "x")),
}
MORE_COLUMN_OPERANDS = {"duckdb": (("IFNULL(ts, tu)", "tu"),)}
# PostgreSQL's DATE_PART words of the parts under a second.
PART_WORDS = {"postgres": ("ms", "msec", "milliseconds", "us", "microseconds")}


def typed_table(engine, dialect):
    t = MOMENT_TYPES[dialect]
    engine.script(f"CREATE TABLE tt (id INT, ts {t}, tu {t}, d DATE)")
    values = ", ".join(f"({i}, {'NULL' if s is None else repr(s)}, '{u}', '{u[:10]}')" for i, (s, u) in enumerate(ROWS))
    engine.script(f"INSERT INTO tt (id, ts, tu, d) VALUES {values}")


def column_params():
    for source in ("duckdb", "postgres"):
        for shape, form in COLUMN_SHAPES.items():
            operands = COLUMN_OPERANDS[shape] + (MORE_COLUMN_OPERANDS.get(source, ()) if shape == "coalesce" else ())
            for a, b in operands:
                reads = [(p, f"EXTRACT({p} FROM {a} - {b})") for p in PARTS + MORE_PARTS.get(source, ())]
                reads += [(w, f"DATE_PART('{w}', {a} - {b})") for w in PART_WORDS.get(source, ())]
                for part, read in reads:
                    for target in ("mysql", "sqlite"):
                        refused = target == "sqlite" and part.upper().startswith(("MI", "MS", "US")) and part.upper() != "MINUTE"
                        yield pytest.param(source, target, form.format(read=read), refused,
                                           id=f"{source}-{target}-{shape}-{a}-{b}-{part}")


@pytest.mark.parametrize("source, target, sql, refused", column_params())
def test_parts_of_differences_of_declared_columns_hold_through_their_wrappers(scratch_engine, source, target, sql, refused):
    engine = scratch_engine(source, "time_differences")
    typed_table(engine, source)
    want = [(int(i), number(v)) for i, v in engine.run(sql)]
    r = q.transpile(sql, source, target)
    if refused:
        assert not r["success"] and "an interval between two times" in r["error"], r
        return
    assert r["success"], r["error"]
    engine = scratch_engine(target, "time_differences")
    typed_table(engine, target)
    got = [(int(i), number(v)) for i, v in engine.run(r["transpiled_sql"][-1])]
    assert got == want, r["transpiled_sql"][-1]
