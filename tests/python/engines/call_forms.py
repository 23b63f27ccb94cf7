"""The rows of src/sql/pipeline/transforms/call_forms.def, read as the build reads them, and the probes of each:
arguments (SQL literals every dialect reads alike) with the value the source dialects document for the call.
The values are written by hand from the dialects' documentation; where the source is an engine here, the
engine test checks them against it as well.

Booleans are written as 1 and 0, which is how MariaDB and SQLite answer them."""
import datetime
import os
import re

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
DEF_FILE = os.path.join(ROOT, "src", "sql", "pipeline", "transforms", "call_forms.def")

_ROW = re.compile(r'^QL_CALL_FORM\(\s*"([^"]+)"\s*,\s*"([^"]*)"\s*,\s*(\w+)\s*,\s*(\d+)\s*,\s*(\d+)\s*,\s*"([^"]*)"',
                  re.M)


class Row:
    __slots__ = ("name", "names", "kind", "fewest", "most", "sources")

    def __init__(self, name, others, kind, fewest, most, sources):
        self.name = name
        self.names = [name] + others.split()
        self.kind = kind
        self.fewest, self.most = int(fewest), int(most)
        self.sources = sources.split()

    def __repr__(self):
        return f"<call form {self.name}>"


def rows():
    with open(DEF_FILE, encoding="utf-8") as f:
        return [Row(*m.groups()) for m in _ROW.finditer(f.read())]


def _aggregate(values):
    """A probe of an aggregate over the rows `values` (SQL literals, or tuples of them for the columns x, y),
    as a scalar subquery."""
    columns = ("x", "y")

    def row(v):
        v = v if isinstance(v, tuple) else (v,)
        return "SELECT " + ", ".join(f"{x} AS {c}" for x, c in zip(v, columns))

    width = len(values[0]) if isinstance(values[0], tuple) else 1
    body = " UNION ALL ".join(row(v) for v in values)
    return lambda call: f"(SELECT {call(', '.join(columns[:width]))} FROM ({body}) AS v)"


def _ts(text):
    return f"CAST('{text}' AS DateTime)"


def _date(text):
    return f"CAST('{text}' AS Date)"


D = datetime.date
T = datetime.datetime
# A leap day's afternoon, a year's last day, and a NULL of a type (the engines' overloads cannot choose for
# an untyped one).
LEAP = _ts("2024-02-29 13:45:30")
YEAR_END = _date("2023-12-31")
NULL_TS = "CAST(NULL AS DateTime)"


# Per row name: (argument literals, or an aggregate's rows, the value).
PROBES = {
    "STARTS_WITH": [(("'abc'", "'ab'"), 1), (("'abc'", "'bc'"), 0), (("'abc'", "''"), 1), (("'ab'", "'abc'"), 0),
                    (("NULL", "'a'"), None), (("'a'", "NULL"), None), (("'été'", "'ét'"), 1)],
    "ENDS_WITH": [(("'abc'", "'bc'"), 1), (("'abc'", "'ab'"), 0), (("'abc'", "''"), 1), (("'bc'", "'abc'"), 0),
                  (("'c'", "'xyzabc'"), 0), (("NULL", "'a'"), None), (("'a'", "NULL"), None), (("'café'", "'fé'"), 1)],
    "lengthUTF8": [(("'abc'",), 3), (("'été'",), 3), (("''",), 0), (("NULL",), None)],
    "lowerUTF8": [(("'AbC'",), "abc"), (("NULL",), None)],
    "upperUTF8": [(("'AbC'",), "ABC"), (("NULL",), None)],
    "positionUTF8": [(("'abcb'", "'b'"), 2), (("'abc'", "'z'"), 0), (("'abc'", "''"), 1), (("'été'", "'t'"), 2),
                     (("NULL", "'a'"), None)],
    "replaceAll": [(("'abab'", "'b'", "'x'"), "axax"), (("'abc'", "''", "'x'"), "abc"), (("'abc'", "'b'", "''"), "ac"),
                   (("NULL", "'a'", "'b'"), None)],
    "trimBoth": [(("'  a b  '",), "a b"), (("NULL",), None)],
    "trimLeft": [(("'  a  '",), "a  "), (("NULL",), None)],
    "trimRight": [(("'  a  '",), "  a"), (("NULL",), None)],
    "STUFF": [(("'abcdef'", "2", "3", "'xy'"), "axyef"), (("'abcdef'", "1", "0", "'xy'"), "xyabcdef"),
              (("'abc'", "2", "10", "'x'"), "ax"), (("'abc'", "0", "1", "'x'"), None), (("'abc'", "4", "1", "'x'"), None),
              (("'abc'", "2", "-1", "'x'"), None), (("'abc'", "2", "1", "NULL"), "ac"), (("NULL", "1", "1", "'x'"), None)],
    "ZEROIFNULL": [(("NULL",), 0), (("5",), 5), (("0",), 0)],
    "NULLIFZERO": [(("0",), None), (("5",), 5), (("NULL",), None)],
    "EQUAL_NULL": [(("1", "1"), 1), (("1", "2"), 0), (("NULL", "NULL"), 1), (("1", "NULL"), 0), (("NULL", "1"), 0)],
    "multiIf": [(("1 > 2", "'a'", "2 > 1", "'b'", "'c'"), "b"), (("1 > 2", "'a'", "'c'"), "c"),
                (("NULL", "'a'", "'c'"), "c"), (("1 = 1", "NULL", "'c'"), None)],
    "isNull": [(("NULL",), 1), (("1",), 0), (("'x'",), 0)],
    "isNotNull": [(("NULL",), 0), (("1",), 1)],
    "BITAND": [(("12", "10"), 8), (("0", "7"), 0), (("NULL", "1"), None)],
    "BITOR": [(("12", "10"), 14), (("0", "0"), 0), (("NULL", "1"), None)],
    "BITXOR": [(("12", "10"), 6), (("5", "5"), 0), (("NULL", "1"), None)],
    "BITWISE_LEFT_SHIFT": [(("1", "4"), 16), (("3", "0"), 3), (("NULL", "1"), None)],
    "plus": [(("2", "3"), 5), (("NULL", "1"), None)],
    "minus": [(("2", "3"), -1), (("NULL", "1"), None)],
    "multiply": [(("2", "3"), 6), (("NULL", "1"), None)],
    "NEGATIVE": [(("2",), -2), (("-3",), 3), (("NULL",), None)],
    "SQUARE": [(("3",), 9), (("-1.5",), 2.25), (("NULL",), None)],
    "uniqExact": [(_aggregate(["1", "1", "2", "NULL"]), 2), (_aggregate(["NULL"]), 0)],
    "toYear": [((LEAP,), 2024), ((YEAR_END,), 2023), ((NULL_TS,), None)],
    "toQuarter": [((LEAP,), 1), ((YEAR_END,), 4), ((NULL_TS,), None)],
    "toMonth": [((LEAP,), 2), ((YEAR_END,), 12), ((NULL_TS,), None)],
    "toDayOfMonth": [((LEAP,), 29), ((YEAR_END,), 31), ((NULL_TS,), None)],
    "toDayOfYear": [((LEAP,), 60), ((YEAR_END,), 365), ((NULL_TS,), None)],
    "toHour": [((LEAP,), 13), ((_ts("2024-01-01 00:00:00"),), 0), ((NULL_TS,), None)],
    "toMinute": [((LEAP,), 45), ((NULL_TS,), None)],
    "toSecond": [((LEAP,), 30), ((_ts("2024-01-01 23:59:59"),), 59), ((NULL_TS,), None)],
    "toStartOfYear": [((LEAP,), D(2024, 1, 1)), ((YEAR_END,), D(2023, 1, 1)), ((NULL_TS,), None)],
    "toStartOfMonth": [((LEAP,), D(2024, 2, 1)), ((YEAR_END,), D(2023, 12, 1)), ((NULL_TS,), None)],
    "toStartOfDay": [((LEAP,), T(2024, 2, 29)), ((NULL_TS,), None)],
    "toStartOfHour": [((LEAP,), T(2024, 2, 29, 13)), ((_ts("2024-02-29 13:00:00"),), T(2024, 2, 29, 13)),
                      ((NULL_TS,), None)],
    "toStartOfMinute": [((LEAP,), T(2024, 2, 29, 13, 45)), ((NULL_TS,), None)],
    "toDate": [(("'2024-02-29'",), D(2024, 2, 29)), ((LEAP,), D(2024, 2, 29)), (("NULL",), None)],
    "toDateTime": [(("'2024-02-29 13:45:30'",), T(2024, 2, 29, 13, 45, 30)), ((YEAR_END,), T(2023, 12, 31)),
                   (("NULL",), None)],
    "APPROX_COUNT_DISTINCT": [(_aggregate(["1", "1", "2", "NULL"]), 2), (_aggregate(["'a'", "'b'", "'a'"]), 2)],
}

# Rows whose form needs what some engine targets lack: there the call is refused by name.
REFUSED = {}


def probe_sql(name, args):
    """The probe's expression with the call spelt `name`."""
    if callable(args):
        return args(lambda column: f"{name}({column})")
    return f"{name}({', '.join(args)})"
