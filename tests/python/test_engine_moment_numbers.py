"""transpile keeps the number a moment is where the source computes one: MariaDB reads a date, a time of day and a
timestamp meeting a number as their digits (2027-01-03 is 20270103), SQLite its text by the number it begins with
(2027), where PostgreSQL and DuckDB step a date by days or refuse the number. Each form runs on the source engine and,
transpiled, on every other one; the values must agree, or transpile must refuse the form. The forms keep to the date
and the hour, which stay put while they run."""
import decimal

import pytest

import quorlane_core as q
from engines import EngineError

ENGINES = ["postgres", "mysql", "sqlite", "duckdb"]
FORMS = {
    "mysql": ["SELECT current_date + 0", "SELECT CAST(current_date AS SIGNED)", "SELECT -current_date",
              "SELECT current_date DIV 100", "SELECT current_date | 1", "SELECT (NOW() + 0) DIV 1000000",
              "SELECT CURTIME() DIV 10000", "SELECT (localtime + 0) DIV 1000000", "SELECT (utc_time + 0) DIV 10000",
              "SELECT current_date > 20000000", "SELECT current_date IN (1, 2)",
              "SELECT current_date BETWEEN 20000101 AND 29991231", "SELECT CASE WHEN current_date THEN 1 ELSE 0 END",
              "SELECT current_date || 'x'", "SELECT NOT current_date", "SELECT current_date + INTERVAL 1 DAY > current_date"],
    "sqlite": ["SELECT current_date + 1", "SELECT current_time * 1", "SELECT CAST(current_date AS INTEGER)",
               "SELECT -current_date", "SELECT current_date > 5", "SELECT current_timestamp + 0",
               "SELECT CASE WHEN current_date THEN 1 ELSE 0 END", "SELECT NOT current_time"],
}


def plain(value):
    if isinstance(value, bool):
        return int(value)
    if isinstance(value, decimal.Decimal) and value == int(value):
        return int(value)
    return value


@pytest.fixture(scope="module")
def engines(engine_servers):
    return {name: engine_servers.get(name).database("moment_numbers") for name in ENGINES}


@pytest.mark.parametrize("source,target", [(s, t) for s in FORMS for t in ENGINES if t != s])
def test_a_moment_meeting_a_number_keeps_its_number(engines, source, target):
    differ = []
    for sql in FORMS[source]:
        theirs = [plain(v) for v in engines[source].run(sql)[0]]
        r = q.transpile(sql, source, target)
        if not r["success"]:
            continue
        try:
            ours = [plain(v) for v in engines[target].run(r["transpiled_sql"][0])[0]]
        except EngineError as e:
            differ.append((sql, r["transpiled_sql"][0], str(e)[:120]))
            continue
        if ours != theirs:
            differ.append((sql, r["transpiled_sql"][0], theirs, ours))
    assert not differ, "\n".join(map(str, differ))
