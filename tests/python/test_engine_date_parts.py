"""Dates built of their parts, proved on the engines: each constructor that refuses a day the calendar lacks
(PostgreSQL's and DuckDB's make_date, T-SQL's DATEFROMPARTS, BigQuery's DATE of three parts) over parts that
name a day and parts that name none, written as literals, as arithmetic the text computes, and as columns of a
derived table, into each engine target. Where the source gives a date the target gives the same; where the
source stops with an error the target does too, or the translation is refused by name, never a value.

The reference is Python's calendar of the years 1 to 9999, which is what T-SQL and BigQuery document for
these calls (no engine here runs them) and what PostgreSQL and DuckDB give within those years."""
import datetime
import re

import pytest

import quorlane_core as q
from engines.cases import ENGINES

CONSTRUCTORS = (
    ("postgres", "make_date({y}, {m}, {d})"),
    ("duckdb", "make_date({y}, {m}, {d})"),
    ("tsql", "DATEFROMPARTS({y}, {m}, {d})"),
    ("bigquery", "DATE({y}, {m}, {d})"),
)

# Leap days, month ends, a month and a day past their ranges, a day the month lacks, years below 100 (which
# MySQL's MAKEDATE reads as two-digit years), the first and last days every target holds, and year 0.
PARTS = (
    (2024, 2, 29), (2023, 2, 29), (1900, 2, 29), (2000, 2, 29), (2024, 4, 30), (2024, 4, 31), (2024, 12, 31),
    (2024, 13, 1), (2024, 0, 10), (2024, 3, 0), (2024, 3, -1), (2024, 1, 32), (50, 3, 1), (99, 12, 31),
    (1, 1, 1), (9999, 12, 31), (0, 1, 1), (10000, 1, 1),
)

# DuckDB's make_date holds year 0 and the years past 9999 (not proved here); PostgreSQL's holds the years past
# 9999, which MySQL's and SQLite's dates do not: there a refusal or an error is the sound answer.
HOLDS_EVERY_YEAR = {"duckdb"}
HOLDS_LATER_YEARS = {"postgres"}
ENDS_AT_9999 = {"mysql", "sqlite"}


def expected(source, y, m, d):
    """The source's date as ISO text, or None where it stops with an error."""
    if source in HOLDS_LATER_YEARS and y > 9999:
        return f"{y}-{m:02}-{d:02}" if expected("tsql", 2000, m, d) else None
    try:
        return datetime.date(y, m, d).isoformat()
    except ValueError:
        return None


def forms(template, y, m, d):
    """The call with literal parts, with parts the text computes, and with parts read from a derived table."""
    yield "literal", "SELECT " + template.format(y=y, m=m, d=d)
    yield "computed", "SELECT " + template.format(y=f"{y} + 0", m=f"{m} * 1", d=f"{d} - 0")
    yield "columns", (f"SELECT {template.format(y='p.y', m='p.m', d='p.d')} FROM (SELECT {y} AS y, {m} AS m, "
                      f"{d} AS d) AS p")


CASES = [(source, form, parts, sql)
         for source, template in CONSTRUCTORS
         for parts in PARTS
         if not (source in HOLDS_EVERY_YEAR and not 1 <= parts[0] <= 9999)
         for form, sql in forms(template, *parts)]

PENDING = set()


DRIVER_YEAR = re.compile(r"^year -?\d+ is out of range")


def as_date_text(value):
    return value.isoformat() if isinstance(value, (datetime.date, datetime.datetime)) else str(value)


def params():
    for target in ENGINES:
        for source, form, parts, sql in CASES:
            marks = ()
            if (target, source, parts) in PENDING:
                marks = pytest.mark.xfail(strict=True, reason="issue 89: years outside the source's range reach "
                                                               "MAKE_DATE, which holds them")
            yield pytest.param(target, source, parts, sql, marks=marks, id=f"{source}-{target}-{form}-{parts}")


@pytest.mark.parametrize("target, source, parts, sql", params())
def test_dates_of_parts_give_the_source_date_or_stop(scratch_engine, target, source, parts, sql):
    want = expected(source, *parts)
    beyond = target in ENDS_AT_9999 and parts[0] > 9999
    r = q.transpile(sql, source, target)
    if not r["success"]:
        # A refusal only where the source itself stops or the target holds no such date, and by the
        # constructor's name.
        assert want is None or beyond, (sql, r["error"])
        assert any(name in r["error"] for name in ("MAKE_DATE", "DATEFROMPARTS", "DATE")), r["error"]
        return
    engine = scratch_engine(target, "date_parts")
    text = r["transpiled_sql"][-1]
    if want is None or beyond:
        try:
            rows = engine.run(text)
        except Exception as e:  # noqa: BLE001 - any engine error is the stop the source makes
            # A date past Python's years is a value the driver cannot hold, not an error of the engine.
            assert not DRIVER_YEAR.search(str(e)), f"{text} gives a date past year 9999"
            return
        pytest.fail(f"{text} gives {rows}, where the source stops with an error")
    if parts[0] > 9999:
        # Read as text: the driver holds no date past year 9999 (only PostgreSQL and DuckDB get here).
        text = f"SELECT CAST(x AS TEXT) FROM ({text}) AS w(x)"
    rows = engine.run(text)
    assert [as_date_text(v) for (v,) in rows] == [want], text


@pytest.mark.parametrize("target", ENGINES)
@pytest.mark.parametrize("source, template", CONSTRUCTORS)
def test_null_parts_give_null(scratch_engine, target, source, template):
    for parts in (("NULL", 1, 1), (2024, "NULL", 1), (2024, 2, "NULL + 0")):
        sql = "SELECT " + template.format(y=parts[0], m=parts[1], d=parts[2])
        r = q.transpile(sql, source, target)
        assert r["success"], r["error"]
        assert scratch_engine(target, "date_parts").run(r["transpiled_sql"][-1]) == [(None,)], r["transpiled_sql"]


@pytest.mark.parametrize("target", ("mysql", "sqlite"))
def test_parts_that_may_differ_at_each_reading_are_refused(target):
    # The check reads each part again; a random part would be checked as another value than the one built.
    r = q.transpile("SELECT make_date(2024, 1, CAST(random() * 28 AS INT) + 1)", "postgres", target)
    assert not r["success"] and "MAKE_DATE of a part that may differ at each reading" in r["error"], r


# Years about 1 BC, where PostgreSQL (no year 0: -44 is 44 BC) and DuckDB (year 0 is 1 BC: -44 is 45 BC)
# number them apart, and AD years on either side.
BC_PARTS = ((-44, 3, 15), (-1, 12, 31), (-1, 1, 1), (0, 1, 1), (0, 12, 31), (1, 1, 1), (2024, 2, 29))


@pytest.mark.parametrize("parts", BC_PARTS)
@pytest.mark.parametrize("source, target", (("postgres", "duckdb"), ("duckdb", "postgres")))
def test_bc_years_name_the_source_day(scratch_engine, source, target, parts):
    """The day is compared as its distance from 1 January of year 1, which both count alike before it; where the
    source stops (PostgreSQL's year 0) the target stops too or the translation is refused by name."""
    for form, sql in forms("make_date({y}, {m}, {d})", *parts):
        def days(dialect, text):
            return scratch_engine(dialect, "date_parts").run(f"SELECT x - DATE '0001-01-01' FROM ({text}) AS w(x)")
        try:
            want = days(source, sql)
        except Exception:  # noqa: BLE001 - the source stops with an error
            want = None
        r = q.transpile(sql, source, target)
        if not r["success"]:
            assert want is None and "MAKE_DATE" in r["error"], (form, sql, r["error"])
            continue
        text = r["transpiled_sql"][-1]
        if want is None:
            with pytest.raises(Exception):
                days(target, text)
            continue
        assert [int(v) for (v,) in days(target, text)] == [int(v) for (v,) in want], (form, text)
