"""Generated series read as rows, translated into each engine: a series of whole numbers stays numbers (no
date in sight), counts by its step either way and is empty where the step leads away from its end; a series
of dates steps by days. Each translation gives the rows the source documents on the engine, or is refused by
the name of the call the target lacks. The values are written by hand from the source's documentation."""
import datetime

import pytest

import quorlane_core as q
from engines import ENGINES

D = datetime.date

# (source, query, the rows, the names a refusal may give)
CASES = [
    ("bigquery", "SELECT x FROM UNNEST(GENERATE_ARRAY(1, 5)) AS x ORDER BY x", [1, 2, 3, 4, 5]),
    ("bigquery", "SELECT x FROM UNNEST(GENERATE_ARRAY(10, 1, -3)) AS x ORDER BY x", [1, 4, 7, 10]),
    ("bigquery", "SELECT x FROM UNNEST(GENERATE_ARRAY(0, 10, 4)) AS x ORDER BY x", [0, 4, 8]),
    ("bigquery", "SELECT x FROM UNNEST(GENERATE_ARRAY(5, 1)) AS x ORDER BY x", []),
    ("bigquery", "SELECT x * 2 AS y FROM UNNEST(GENERATE_ARRAY(-1, 1)) AS x ORDER BY y", [-2, 0, 2]),
    ("bigquery", "SELECT d FROM UNNEST(GENERATE_DATE_ARRAY(DATE '2024-02-27', DATE '2024-03-01')) AS d ORDER BY d",
     [D(2024, 2, 27), D(2024, 2, 28), D(2024, 2, 29), D(2024, 3, 1)]),
]
REFUSED_NAMES = ("GENERATE_ARRAY", "GENERATE_SERIES", "GENERATE_DATE_ARRAY", "UNNEST")


def values(rows):
    out = []
    for (v,) in rows:
        if isinstance(v, datetime.datetime):
            v = v.date()
        elif isinstance(v, str) and len(v) == 10 and v[4] == "-":
            v = datetime.date.fromisoformat(v)
        elif v is not None and not isinstance(v, datetime.date):
            v = int(v)
        out.append(v)
    return out


@pytest.mark.parametrize("target", ENGINES)
@pytest.mark.parametrize("source, sql, expected", CASES, ids=[f"{c[0]}:{c[1][:60]}" for c in CASES])
def test_series_rows(engine_servers, source, sql, expected, target):
    r = q.transpile(sql, source, target)
    if not r["success"]:
        assert r["error"].startswith("Unsupported: ") and any(n in r["error"] for n in REFUSED_NAMES), r["error"]
        return
    text = ";\n".join(r["transpiled_sql"])
    rows = engine_servers.get(target).database("series").run(text)
    assert values(rows) == expected, f"{sql}\n-> {text}"


# A series called as a value: DuckDB's generate_series and range give one list per row, where
# PostgreSQL's generate_series would set out a row per step. (source, query, the rows as tuples)
LIST_CASES = [
    ("duckdb", "SELECT generate_series(1, 5) AS s", [([1, 2, 3, 4, 5],)]),
    ("duckdb", "SELECT generate_series(0, 10, 4) AS s", [([0, 4, 8],)]),
    ("duckdb", "SELECT generate_series(5, 1) AS s", [([],)]),
    ("duckdb", "SELECT n, generate_series(1, n) AS s FROM (VALUES (2), (3)) AS t(n) ORDER BY n",
     [(2, [1, 2]), (3, [1, 2, 3])]),
    ("duckdb", "SELECT x FROM (SELECT unnest(generate_series(10, 1, -3)) AS x) AS u ORDER BY x",
     [(1,), (4,), (7,), (10,)]),
    ("duckdb", "SELECT count(*) AS c FROM (SELECT generate_series(1, 3) AS s) AS u", [(1,)]),
    ("duckdb", "SELECT x FROM generate_series(1, 3) AS t(x) ORDER BY x", [(1,), (2,), (3,)]),
    ("duckdb", "SELECT range(1, 5) AS s", [([1, 2, 3, 4],)]),
    ("duckdb", "SELECT range(4, 0, -2) AS s", [([4, 2],)]),
]
LIST_REFUSED_NAMES = ("GENERATE_SERIES", "RANGE", "UNNEST")


def plain(v):
    if isinstance(v, str) and v.startswith("[") or isinstance(v, str) and v.startswith("{"):
        inner = v.strip("[]{}").strip()
        return [int(x) for x in inner.split(",")] if inner else []
    if isinstance(v, (list, tuple)):
        return [int(x) for x in v]
    return int(v)


def check_rows(engine_servers, sql, source, target, refused_names, normal, expected):
    """The translation's rows on the target, each value normalised, are `expected`; or it is refused by
    one of the names."""
    r = q.transpile(sql, source, target)
    if not r["success"]:
        assert r["error"].startswith("Unsupported: ") and any(n in r["error"] for n in refused_names), r["error"]
        return
    text = ";\n".join(r["transpiled_sql"])
    rows = engine_servers.get(target).database("series").run(text)
    assert [tuple(normal(v) for v in row) for row in rows] == expected, f"{sql}\n-> {text}"


@pytest.mark.parametrize("target", ENGINES)
@pytest.mark.parametrize("source, sql, expected", LIST_CASES, ids=[f"{c[0]}:{c[1][:60]}" for c in LIST_CASES])
def test_series_as_a_list(engine_servers, source, sql, expected, target):
    check_rows(engine_servers, sql, source, target, LIST_REFUSED_NAMES, plain, expected)


# Series of whole numbers whose end is included, by the arguments and the documented steps: without a
# step the series counts toward its end by 1 either way; a step leading away from the end gives none.
# (arguments, the values)
SEQUENCE_ARGUMENTS = [
    ("1, 5", [1, 2, 3, 4, 5]),
    ("5, 1", [5, 4, 3, 2, 1]),
    ("3, 3", [3]),
    ("-2, 0", [-2, -1, 0]),
    ("1, 10, 3", [1, 4, 7, 10]),
    ("10, 1, -4", [10, 6, 2]),
    ("NULL, 3", None),
]


def sequence_sources():
    """The dialects whose list has SEQUENCE, each with the form its text unnests a list in: EXPLODE where
    its list has it, else UNNEST in FROM."""
    from engines.functions import vocabularies
    lists = vocabularies()
    return sorted((d, "EXPLODE" in v) for d, v in lists.items() if "SEQUENCE" in v and d not in ENGINES + ("generic",))


def sequence_cases():
    for source, explodes in sequence_sources():
        for args, want in SEQUENCE_ARGUMENTS:
            rows = [(v,) for v in want or []]
            if explodes:
                yield source, f"SELECT x FROM (SELECT explode(sequence({args})) AS x) AS t ORDER BY x", sorted(rows)
            else:
                yield source, f"SELECT x FROM UNNEST(sequence({args})) AS t(x) ORDER BY x", sorted(rows)
            yield source, f"SELECT sequence({args}) AS s", [(want,)]


SEQUENCE_CASES = list(sequence_cases())
SEQUENCE_REFUSED_NAMES = ("SEQUENCE", "GENERATE_SERIES", "EXPLODE", "UNNEST")


def listed(v):
    return None if v is None else plain(v)


@pytest.mark.parametrize("target", ENGINES)
@pytest.mark.parametrize("source, sql, expected", SEQUENCE_CASES, ids=[f"{c[0]}:{c[1][:70]}" for c in SEQUENCE_CASES])
def test_sequence(engine_servers, source, sql, expected, target):
    check_rows(engine_servers, sql, source, target, SEQUENCE_REFUSED_NAMES, listed, expected)


# Series of dates by a step of days, either way, and with a NULL end; the values by hand from the
# sources' documentation (each element the start plus a whole number of steps).
DATE_SEQUENCES = [
    ("DATE '2024-02-27', DATE '2024-03-01', INTERVAL '1' DAY", ["2024-02-27", "2024-02-28", "2024-02-29", "2024-03-01"]),
    ("DATE '2024-03-01', DATE '2024-02-28', INTERVAL '-1' DAY", ["2024-03-01", "2024-02-29", "2024-02-28"]),
    ("DATE '2023-12-25', DATE '2024-01-10', INTERVAL '7' DAY", ["2023-12-25", "2024-01-01", "2024-01-08"]),
    ("DATE '2024-01-01', CAST(NULL AS DATE), INTERVAL '1' DAY", None),
]


def date_sequence_cases():
    for source, explodes in sequence_sources():
        for args, want in DATE_SEQUENCES:
            rows = sorted((v,) for v in want or [])
            if explodes:
                yield source, f"SELECT x FROM (SELECT explode(sequence({args})) AS x) AS t ORDER BY x", rows
            else:
                yield source, f"SELECT x FROM UNNEST(sequence({args})) AS t(x) ORDER BY x", rows
            yield source, f"SELECT sequence({args}) AS s", [(want,)]


def iso(v):
    """A date, a list of them, or an engine's text of either, as ISO texts."""
    if isinstance(v, str) and v[:1] in "[{":
        inner = v.strip("[]{}").strip()
        return [x.strip().strip("'\"")[:10] for x in inner.split(",")] if inner else []
    if isinstance(v, (list, tuple)):
        return [iso(x) for x in v]
    return None if v is None else str(v)[:10]


DATE_SEQUENCE_CASES = list(date_sequence_cases())


@pytest.mark.parametrize("target", ENGINES)
@pytest.mark.parametrize("source, sql, expected", DATE_SEQUENCE_CASES,
                         ids=[f"{c[0]}:{c[1][:80]}" for c in DATE_SEQUENCE_CASES])
def test_sequence_of_dates(engine_servers, source, sql, expected, target):
    check_rows(engine_servers, sql, source, target, SEQUENCE_REFUSED_NAMES, iso, expected)


# Series standing as tables in FROM, from the engine dialects that have them; the reference is the
# source's own engine. (source, FROM item naming its column x)
TABLE_SERIES = [
    ("duckdb", "range(1, 5) AS t(x)"),
    ("duckdb", "range(5) AS t(x)"),
    ("duckdb", "range(4, 0, -2) AS t(x)"),
    ("duckdb", "range(5, 1) AS t(x)"),
    ("duckdb", "range(1, 10, 4) AS t(x)"),
    ("duckdb", "generate_series(1, 3) AS t(x)"),
    ("duckdb", "generate_series(5, 1) AS t(x)"),
    ("duckdb", "generate_series(10, 1, -3) AS t(x)"),
    ("duckdb", "generate_series(NULL, 3) AS t(x)"),
    ("postgres", "generate_series(1, 3) AS t(x)"),
    ("postgres", "generate_series(3, 1) AS t(x)"),
    ("postgres", "generate_series(-6, 6, 4) AS t(x)"),
    ("postgres", "generate_series(2, -2, -1) AS t(x)"),
    ("postgres", "generate_series(NULL, 3) AS t(x)"),
    ("postgres", "(SELECT g.x FROM generate_series(4, 0, -2) AS g(x)) AS t"),
    ("duckdb", "(SELECT x FROM range(3) AS g(x) WHERE x > 0) AS t"),
]
TABLE_REFUSED_NAMES = ("GENERATE_SERIES", "RANGE")


@pytest.mark.parametrize("target", ENGINES)
@pytest.mark.parametrize("source, item", TABLE_SERIES, ids=[f"{s}:{i}" for s, i in TABLE_SERIES])
def test_series_as_a_table(engine_servers, source, item, target):
    sql = f"SELECT x FROM {item} ORDER BY x"
    expected = [tuple(int(v) for v in row) for row in engine_servers.get(source).database("series").run(sql)]
    r = q.transpile(sql, source, target)
    if not r["success"]:
        assert r["error"].startswith("Unsupported: ") and any(n in r["error"] for n in TABLE_REFUSED_NAMES), r["error"]
        return
    text = ";\n".join(r["transpiled_sql"])
    rows = engine_servers.get(target).database("series").run(text)
    assert [tuple(int(v) for v in row) for row in rows] == expected, f"{sql}\n-> {text}"
