"""The rows of src/sql/pipeline/transforms/call_forms.def, read as the build reads them, and the probes of each:
arguments (SQL literals every dialect reads alike) with the value the source dialects document for the call.
The values are written by hand from the dialects' documentation; where the source is an engine here, the
engine test checks them against it as well.

Booleans are written as 1 and 0, which is how MariaDB and SQLite answer them."""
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
    """A probe of an aggregate over the rows `values` (SQL literals), as a scalar subquery."""
    body = " UNION ALL ".join(f"SELECT {v} AS x" for v in values)
    return lambda call: f"(SELECT {call('x')} FROM ({body}) AS v)"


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
}


def probe_sql(name, args):
    """The probe's expression with the call spelt `name`."""
    if callable(args):
        return args(lambda column: f"{name}({column})")
    return f"{name}({', '.join(args)})"
