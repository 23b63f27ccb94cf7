"""The rows of src/sql/pipeline/transforms/call_forms.def and call_senses.def, read as the build reads them, and
the probes of each:
arguments (SQL literals every dialect reads alike) with the value the source dialects document for the call.
The values are written by hand from the dialects' documentation; where the source is an engine here, the
engine test checks them against it as well.

Booleans are written as 1 and 0, which is how MariaDB and SQLite answer them."""
import datetime
import os
import re

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
DEF_FILE = os.path.join(ROOT, "src", "sql", "pipeline", "transforms", "call_forms.def")
SENSES_FILE = os.path.join(ROOT, "src", "sql", "pipeline", "transforms", "call_senses.def")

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

    @property
    def key(self):
        """The row's entry in PROBES: its name, or name@source for a row of one source's own arguments."""
        own = f"{self.name}@{self.sources[0]}" if self.sources else self.name
        return own if own in PROBES else self.name

    def __repr__(self):
        return f"<call form {self.name}>"


def rows():
    with open(DEF_FILE, encoding="utf-8") as f:
        return [Row(*m.groups()) for m in _ROW.finditer(f.read())]


_SENSE = re.compile(r'^QL_CALL_SENSE\(\s*"([^"]+)"\s*,\s*(\d+)\s*,\s*(\d+)\s*,\s*"([^"]*)"\s*,\s*"([^"]*)"\s*\)', re.M)


class Sense:
    """A call some dialects read in a sense of their own (call_senses.def)."""
    __slots__ = ("name", "fewest", "most", "sources", "alike")

    def __init__(self, name, fewest, most, sources, alike):
        self.name, self.fewest, self.most = name, int(fewest), int(most)
        self.sources, self.alike = sources.split(), alike.split()

    @property
    def key(self):
        return f"{self.name}/{self.fewest}/{self.sources[0]}"

    def reads_otherwise(self, target, vocabulary):
        """Whether `target` (with its list `vocabulary`) reads the call otherwise: refused there."""
        return target not in self.sources and target not in self.alike and self.name.upper() in vocabulary

    def __repr__(self):
        return f"<call sense {self.key}>"


def senses():
    with open(SENSES_FILE, encoding="utf-8") as f:
        return [Sense(*m.groups()) for m in _SENSE.finditer(f.read())]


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
YEAR_END_D = datetime.date(2023, 12, 31)


def _space_breaks(value):
    """The value where words break at a space only."""
    return {d: value for d in ("spark", "databricks", "hive")}


# Per row name: (argument literals, or an aggregate's rows, the value, or {dialect: value, "": the others'}).
PROBES = {
    "STARTS_WITH": [(("'abc'", "'ab'"), 1), (("'abc'", "'bc'"), 0), (("'abc'", "''"), 1), (("'ab'", "'abc'"), 0),
                    (("NULL", "'a'"), None), (("'a'", "NULL"), None), (("'été'", "'ét'"), 1)],
    "ENDS_WITH": [(("'abc'", "'bc'"), 1), (("'abc'", "'ab'"), 0), (("'abc'", "''"), 1), (("'bc'", "'abc'"), 0),
                  (("'c'", "'xyzabc'"), 0), (("NULL", "'a'"), None), (("'a'", "NULL"), None), (("'café'", "'fé'"), 1)],
    "STRLEN": [(("'abc'",), 3), (("'héllo'",), 6), (("''",), 0), (("NULL",), None)],
    "lengthUTF8": [(("'abc'",), 3), (("'été'",), 3), (("''",), 0), (("NULL",), None)],
    "lowerUTF8": [(("'AbC'",), "abc"), (("NULL",), None)],
    "upperUTF8": [(("'AbC'",), "ABC"), (("NULL",), None)],
    "leftPadUTF8": [(("'abc'", "5"), "  abc"), (("'abc'", "5", "'xy'"), "xyabc"), (("'abcdef'", "3", "'x'"), "abc"),
                    (("'été'", "4", "'*'"), "*été"), (("NULL", "3"), None), (("'a'", "3", "NULL"), None)],
    "rightPadUTF8": [(("'abc'", "5"), "abc  "), (("'abc'", "6", "'xy'"), "abcxyx"), (("'abcdef'", "3", "'x'"), "abc"),
                     (("'été'", "4", "'*'"), "été*"), (("NULL", "3"), None), (("'a'", "3", "NULL"), None)],
    # A negative count: test_engine_call_forms.py's BY_ARGUMENT, as targets that have the call answer otherwise.
    "SPACE": [(("3",), "   "), (("0",), ""), (("NULL",), None)],
    # Positions by characters (the engines here fold case beyond ASCII each their own way).
    "positionCaseInsensitiveUTF8": [(("'abCB'", "'cb'"), 3), (("'ABC'", "'z'"), 0), (("'abc'", "''"), 1),
                                    (("'ÉtÉ'", "'tÉ'"), 2), (("NULL", "'a'"), None), (("'a'", "NULL"), None)],
    "SIGNUM": [(("-5",), -1.0), (("0",), 0.0), (("2.5",), 1.0), (("NULL",), None)],
    "stddevSamp": [(_aggregate(["1", "2", "3", "NULL"]), 1.0), (_aggregate(["2", "4", "4", "4", "5", "5", "7", "9"]), 2.138089935299395)],
    "stddevPop": [(_aggregate(["2", "4", "4", "4", "5", "5", "7", "9"]), 2.0), (_aggregate(["5", "NULL"]), 0.0)],
    "varSamp": [(_aggregate(["1", "2", "3", "NULL"]), 1.0), (_aggregate(["2", "4", "4", "4", "5", "5", "7", "9"]), 4.571428571428571)],
    "varPop": [(_aggregate(["2", "4", "4", "4", "5", "5", "7", "9"]), 4.0), (_aggregate(["5", "NULL"]), 0.0)],
    # Pairs with a NULL on either side left out; a sample of one pair has no covariance.
    "covarSamp": [(_aggregate([("1", "2"), ("2", "4"), ("3", "7"), ("NULL", "1"), ("4", "NULL")]), 2.5),
                  (_aggregate([("1", "2")]), None)],
    "covarPop": [(_aggregate([("1", "2"), ("2", "4"), ("3", "7"), ("NULL", "1"), ("4", "NULL")]), 5 / 3),
                 (_aggregate([("1", "2")]), 0.0)],
    "corrStable": [(_aggregate([("1", "2"), ("2", "4"), ("3", "6"), ("NULL", "1")]), 1.0),
                   (_aggregate([("1", "3"), ("2", "2"), ("3", "1")]), -1.0)],
    "positionUTF8": [(("'abcb'", "'b'"), 2), (("'abc'", "'z'"), 0), (("'abc'", "''"), 1), (("'été'", "'t'"), 2),
                     (("NULL", "'a'"), None)],
    "replaceAll": [(("'abab'", "'b'", "'x'"), "axax"), (("'abc'", "''", "'x'"), "abc"), (("'abc'", "'b'", "''"), "ac"),
                   (("NULL", "'a'", "'b'"), None)],
    "trimBoth": [(("'  a b  '",), "a b"), (("NULL",), None)],
    "trimLeft": [(("'  a  '",), "a  "), (("NULL",), None)],
    "trimRight": [(("'  a  '",), "  a"), (("NULL",), None)],
    # Oracle's empty text is NULL, and its NULL search gives the text back.
    "REPLACE@oracle": [(("'abcb'", "'b'"), "ac"), (("'bb'", "'b'"), None), (("'abc'", "NULL"), "abc"),
                       (("NULL", "'b'"), None)],
    "REPLACE": [(("'abcb'", "'b'"), "ac"), (("'bb'", "'b'"), ""), (("'abc'", "''"), "abc"), (("'abc'", "NULL"), None),
                (("NULL", "'b'"), None)],
    "replaceOne": [(("'abcb'", "'b'", "'X'"), "aXcb"), (("'abc'", "'z'", "'X'"), "abc"), (("'abc'", "''", "'X'"), "abc"),
                   (("'été'", "'t'", "'T'"), "éTé"), (("'abc'", "'c'", "''"), "ab"), (("NULL", "'b'", "'X'"), None),
                   (("'abc'", "NULL", "'X'"), None), (("'abc'", "'b'", "NULL"), None)],
    "match": [(("'abc'", "'^a'"), 1), (("'abc'", "'^b'"), 0), (("'abc'", "'B'"), 0), (("'a1'", "'[0-9]$'"), 1),
              (("NULL", "'a'"), None)],
    "splitByChar": [(lambda call: call("' ', 'a b c'") + "[2]", "b"), (lambda call: call("',', 'a,,c'") + "[2]", "")],
    "splitByString": [(lambda call: call("', ', 'a, b, c'") + "[3]", "c")],
    "arrayStringConcat": [(("['a', 'b']", "'-'"), "a-b"), (("['a', 'b']",), "ab"), (("['a']", "'-'"), "a")],
    "CHAR": [(("65",), "A"), (("233",), "\u00e9"), (("128",), "\u20ac"), (("159",), "\u0178"), (("129",), "\u0081"),
             (("256",), None), (("-1",), None), (("NULL",), None)],
    "QUOTENAME": [(("'abc'",), "[abc]"), (("'a]b[c'",), "[a]]b[c]"), (("''",), "[]"), (("NULL",), None),
                  (("REPLICATE('x', 128)",), "[" + "x" * 128 + "]"), (("REPLICATE('x', 129)",), None),
                  # With a quote character: the pair around the name, its closing one doubled; NULL for another.
                  (("'a]b'", "'['"), "[a]]b]"), (("'a]b'", "']'"), "[a]]b]"), (("'a\"b'", "'\"'"), '"a""b"'),
                  (("'it''s'", "''''"), "'it''s'"), (("'f(x)'", "'('"), "(f(x)))"), (("'f(x)'", "')'"), "(f(x)))"),
                  (("'a>b'", "'<'"), "<a>>b>"), (("'a}b'", "'{'"), "{a}}b}"), (("'a`b'", "'`'"), "`a``b`"),
                  (("'ab'", "'x'"), None), (("'ab'", "NULL"), None), (("NULL", "'\"'"), None),
                  (("REPLICATE('x', 129)", "'\"'"), None)],
    "NCHAR": [(("65",), "A"), (("233",), "\u00e9"), (("20320",), "\u4f60"), (("NULL",), None)],
    "STUFF": [(("'abcdef'", "2", "3", "'xy'"), "axyef"), (("'abcdef'", "1", "0", "'xy'"), "xyabcdef"),
              (("'abc'", "2", "10", "'x'"), "ax"), (("'abc'", "0", "1", "'x'"), None), (("'abc'", "4", "1", "'x'"), None),
              (("'abc'", "2", "-1", "'x'"), None), (("'abc'", "2", "1", "NULL"), "ac"), (("NULL", "1", "1", "'x'"), None)],
    # Words broken by a space (Spark, Hive) or by any character that is no ASCII letter or digit; the
    # delimiters of Snowflake's and BigQuery's second argument break them in place of those.
    "INITCAP": [(("'hello wORLD'",), "Hello World"), (("'a-b c_d.e'",), {"": "A-B C_D.E", **_space_breaks("A-b C_d.e")}),
                (("'1st x2y'",), "1st X2y"), (("'  two  spaces '",), "  Two  Spaces "), (("'ABC'",), "Abc"),
                (("'(x)y/z'",), {"": "(X)Y/Z", **_space_breaks("(x)y/z")}), (("''",), {"": "", "oracle": None}), (("NULL",), None),
                (("'hello-world foo'", "'-'"), "Hello-World foo"), (("'a1b2c'", "'12'"), "A1B2C"),
                (("'a b'", "NULL"), None), (("NULL", "' '"), None)],
    "JSONB_ARRAY_LENGTH": [(("'[1, 2, 3]'",), 3), (("'[]'",), 0), (("'[[1, 2], {\"a\": 3}]'",), 2), (("NULL",), None)],
    "ZEROIFNULL": [(("NULL",), 0), (("5",), 5), (("0",), 0)],
    "NULLIFZERO": [(("0",), None), (("5",), 5), (("NULL",), None)],
    "EQUAL_NULL": [(("1", "1"), 1), (("1", "2"), 0), (("NULL", "NULL"), 1), (("1", "NULL"), 0), (("NULL", "1"), 0)],
    "multiIf": [(("1 > 2", "'a'", "2 > 1", "'b'", "'c'"), "b"), (("1 > 2", "'a'", "'c'"), "c"),
                (("NULL", "'a'", "'c'"), "c"), (("1 = 1", "NULL", "'c'"), None)],
    "isNull": [(("NULL",), 1), (("1",), 0), (("'x'",), 0)],
    "isNotNull": [(("NULL",), 0), (("1",), 1)],
    "BITAND": [(("12", "10"), 8), (("0", "7"), 0), (("-5", "-3"), -7), (("NULL", "1"), None)],
    "BITOR": [(("12", "10"), 14), (("0", "0"), 0), (("-5", "3"), -5), (("NULL", "1"), None)],
    "BITXOR": [(("12", "10"), 6), (("5", "5"), 0), (("-5", "3"), -8), (("NULL", "1"), None)],
    "BITWISE_LEFT_SHIFT": [(("1", "4"), 16), (("3", "0"), 3), (("NULL", "1"), None)],
    "BITSHIFTLEFT": [(("1", "4"), 16), (("3", "0"), 3), (("NULL", "1"), None)],
    "BITSHIFTRIGHT": [(("16", "2"), 4), (("3", "0"), 3), (("NULL", "1"), None)],
    "SHIFTRIGHT": [(("16", "2"), 4), (("-16", "2"), -4), (("3", "0"), 3), (("NULL", "1"), None)],
    "BITWISE_NOT": [(("5",), -6), (("0",), -1), (("-1",), 0), (("NULL",), None)],
    "PMOD": [(("7", "3"), 1), (("-7", "3"), 2), (("7", "-3"), 1), (("-7", "-3"), -1), (("6", "3"), 0),
             (("NULL", "3"), None),
             # Of a double and a decimal, and of columns holding them: the remainder keeps the fraction.
             (("CAST(-7.5 AS DOUBLE)", "2"), 0.5), (("7.5", "-2"), 1.5),
             # Arithmetic over a number with a fraction has one.
             (("2.5 + 5", "2"), 1.5), (("-(0.5 * 3)", "2"), 0.5),
             (_aggregate([("CAST(-7.5 AS DOUBLE)", "2")]), 0.5), (_aggregate([("CAST(-7.5 AS DOUBLE)", "-2")]), -1.5),
             (_aggregate([("CAST(9.25 AS DOUBLE)", "4")]), 1.25)],
    # Quotients toward zero whatever the signs; a zero divisor of the -OrZero forms gives 0, and NULL for a NULL dividend.
    "intDiv": [(("7", "2"), 3), (("-7", "2"), -3), (("7", "-2"), -3), (("6", "3"), 2), (("NULL", "2"), None)],
    "intDivOrZero": [(("7", "2"), 3), (("-7", "2"), -3), (("7", "0"), 0), (("NULL", "2"), None), (("NULL", "0"), None)],
    "modulo": [(("7", "3"), 1), (("-7", "3"), -1), (("7", "-3"), 1), (("NULL", "3"), None)],
    "moduloOrZero": [(("7", "3"), 1), (("-7", "3"), -1), (("7", "0"), 0), (("NULL", "3"), None), (("NULL", "0"), None)],
    "divide": [(("7", "2"), 3.5), (("1", "4"), 0.25), (("-3", "2"), -1.5), (("NULL", "1"), None)],
    # Ties to the even neighbour at each sign, other halves by plain rounding, places past the point.
    "BROUND": [(("2.5",), 2), (("3.5",), 4), (("-2.5",), -2), (("-3.5",), -4), (("2.4",), 2), (("2.6",), 3),
               (("0.5",), 0), (("NULL",), None), (("1.25", "1"), 1.2), (("1.35", "1"), 1.4), (("-1.25", "1"), -1.2),
               (("123.456", "2"), 123.46), (("NULL", "1"), None), (("CAST(2.25 AS DOUBLE)", "1"), 2.2),
               (("CAST(2.375 AS DOUBLE)", "2"), 2.38),
               # Ties a double's scaling moves off (2.345 * 100 is above 234.5, 1.025 * 100 below 102.5).
               (("2.345", "2"), 2.34), (("-2.345", "2"), -2.34), (("2.355", "2"), 2.36), (("1.025", "2"), 1.02),
               (("2.3451", "2"), 2.35), (("15", "-1"), 20), (("25", "-1"), 20), (("14.5", "-1"), 10)],
    # Snowflake's and BigQuery's modes by name (BigQuery's for its NUMERIC values).
    "ROUND@snowflake": [(("2.5", "0", "'HALF_TO_EVEN'"), 2), (("3.5", "0", "'HALF_TO_EVEN'"), 4),
                        (("-2.5", "0", "'HALF_TO_EVEN'"), -2), (("2.345", "2", "'HALF_TO_EVEN'"), 2.34),
                        (("1.025", "2", "'HALF_TO_EVEN'"), 1.02), (("2.3451", "2", "'HALF_TO_EVEN'"), 2.35),
                        (("25", "-1", "'HALF_TO_EVEN'"), 20), (("2.5", "0", "'HALF_AWAY_FROM_ZERO'"), 3),
                        (("-2.345", "2", "'HALF_AWAY_FROM_ZERO'"), -2.35), (("NULL", "1", "'HALF_TO_EVEN'"), None)],
    "ROUND@bigquery": [(("NUMERIC '2.5'", "0", "'ROUND_HALF_EVEN'"), 2), (("NUMERIC '-3.5'", "0", "'ROUND_HALF_EVEN'"), -4),
                       (("NUMERIC '2.345'", "2", "'ROUND_HALF_EVEN'"), 2.34),
                       (("NUMERIC '1.025'", "2", "'ROUND_HALF_EVEN'"), 1.02),
                       (("NUMERIC '2.5'", "0", "'ROUND_HALF_AWAY_FROM_ZERO'"), 3),
                       (("NUMERIC '-2.345'", "2", "'ROUND_HALF_AWAY_FROM_ZERO'"), -2.35)],
    # Rounded at 0, else cut toward zero, at places before the point too.
    "ROUND": [(("150.75", "0", "1"), 150), (("150.75", "0", "0"), 151), (("-150.75", "1", "1"), -150.7),
              (("-150.75", "1", "0"), -150.8), (("748.58", "-1", "1"), 740), (("748.58", "-2", "2"), 700),
              (("2.5", "0", "0"), 3), (("NULL", "1", "1"), None), (("1.25", "1", "NULL"), None),
              (("CAST(150.75 AS FLOAT)", "1", "1"), 150.7), (("CAST(-150.75 AS FLOAT)", "1", "0"), -150.8)],
    # A text's number, fractions dropped toward zero at each sign, a 64-bit integer past a double's.
    "SMALLINT": [(("'12'",), 12), (("12.7",), 12), (("-12.7",), -12), (("NULL",), None)],
    "INT": [(("'-5'",), -5), (("3.99",), 3), (("-3.99",), -3), (("2147483647",), 2147483647), (("NULL",), None)],
    # ClickHouse's sized integers, by hand from its documented conversions (no engine here runs it): the
    # fraction dropped toward zero first, then a whole number outside the range wrapped into it as a
    # fixed-width integer wraps; computed values and texts alike.
    "toInt8": [(("'12'",), 12), (("12.7",), 12), (("-12.7",), -12), (("200",), -56), (("100 + 28",), -128),
               (("-129",), 127), (("NULL",), None)],
    "toInt16": [(("'12'",), 12), (("12.7",), 12), (("-12.7",), -12), (("4000 * 10",), -25536), (("-32768",), -32768),
                (("NULL",), None)],
    "toInt32": [(("'-5'",), -5), (("3.99",), 3), (("-3.99",), -3), (("2147483647",), 2147483647),
                (("2147483648",), -2147483648), (("NULL",), None)],
    "toUInt8": [(("'12'",), 12), (("2.9",), 2), (("30 * 10",), 44), (("-1",), 255), (("255",), 255), (("256",), 0),
                (("NULL",), None)],
    "toUInt16": [(("'65535'",), 65535), (("70000",), 4464), (("-2",), 65534), (("NULL",), None)],
    "toUInt32": [(("'7'",), 7), (("-1",), 4294967295), (("4294967296 + 5",), 5), (("9.99",), 9), (("NULL",), None)],
    "toUInt64": [(("'12'",), 12), (("-1",), 18446744073709551615), (("0 - 5",), 18446744073709551611),
                 (("12.5",), 12), (("NULL",), None)],
    "toInt64": [(("'9007199254740993'",), 9007199254740993), (("-7.5",), -7), (("NULL",), None)],
    "toFloat64": [(("'1.5'",), 1.5), (("3",), 3.0), (("NULL",), None)],
    "TO_BINARY_DOUBLE": [(("'1.5'",), 1.5), (("3",), 3.0), (("-0.25",), -0.25), (("NULL",), None)],
    "TO_BINARY_FLOAT": [(("'1.5'",), 1.5), (("-2",), -2.0), (("NULL",), None)],
    "toString": [(("12",), "12"), (("'ab'",), "ab"), (("NULL",), None)],
    "ISNULL": [(("NULL",), 1), (("1",), 0), (("'x'",), 0)],
    "ISNOTNULL": [(("NULL",), 0), (("1",), 1)],
    "POSITIVE": [(("-2",), -2), (("1.5",), 1.5), (("NULL",), None)],
    "E": [((), 2.718281828459045)],
    "NAN": [((), float("nan"))],
    "INFINITY": [((), float("inf"))],
    # The tests of NaN and the infinities, of a NULL too; Spark's value in place of a NaN alone.
    "IS_NAN": [(("CAST('NaN' AS DOUBLE)",), 1), (("CAST(1.5 AS DOUBLE)",), 0), (("CAST('Infinity' AS DOUBLE)",), 0),
               (("CAST(NULL AS DOUBLE)",), None)],
    "IS_INFINITE": [(("CAST('Infinity' AS DOUBLE)",), 1), (("CAST('-Infinity' AS DOUBLE)",), 1),
                    (("CAST('NaN' AS DOUBLE)",), 0), (("CAST(2 AS DOUBLE)",), 0), (("CAST(NULL AS DOUBLE)",), None)],
    "isFinite": [(("CAST(1.5 AS DOUBLE)",), 1), (("CAST('Infinity' AS DOUBLE)",), 0), (("CAST('-Infinity' AS DOUBLE)",), 0),
                 (("CAST('NaN' AS DOUBLE)",), 0), (("CAST(NULL AS DOUBLE)",), None)],
    "is_finite": [(("CAST(1.5 AS DOUBLE)",), 1), (("CAST('Infinity' AS DOUBLE)",), 0),
                  (("CAST('-Infinity' AS DOUBLE)",), 0), (("CAST('NaN' AS DOUBLE)",), 0), (("CAST(NULL AS DOUBLE)",), None)],
    "NANVL": [(("CAST('NaN' AS DOUBLE)", "CAST(-1 AS DOUBLE)"), -1.0), (("CAST(1.5 AS DOUBLE)", "CAST(-1 AS DOUBLE)"), 1.5),
              (("CAST(NULL AS DOUBLE)", "CAST(-1 AS DOUBLE)"), None)],
    "WIDTH_BUCKET": [(("5.35", "0.024", "10.06", "5"), 3), (("5", "10", "0", "5"), 3), (("-1", "0", "10", "5"), 0),
                     (("10", "0", "10", "5"), 6), (("0", "0", "10", "5"), 1), (("11", "10", "0", "5"), 0),
                     (("0", "10", "0", "5"), 6), (("NULL", "0", "10", "5"), None)],
    "MEAN": [(_aggregate(["1", "2", "NULL"]), 1.5), (_aggregate(["CAST(NULL AS INT)"]), None)],
    "TOTAL": [(_aggregate(["1", "2", "NULL"]), 3.0), (_aggregate(["1.5", "2.25"]), 3.75),
              (_aggregate(["CAST(NULL AS INT)"]), 0.0)],
    "plus": [(("2", "3"), 5), (("NULL", "1"), None)],
    "minus": [(("2", "3"), -1), (("NULL", "1"), None)],
    "multiply": [(("2", "3"), 6), (("NULL", "1"), None)],
    "NEGATIVE": [(("2",), -2), (("-3",), 3), (("NULL",), None)],
    "SQUARE": [(("3",), 9), (("-1.5",), 2.25), (("NULL",), None)],
    "exp10": [(("2",), 100.0), (("0",), 1.0), (("-1",), 0.1), (("0.5",), 3.1622776601683795), (("NULL",), None)],
    "intExp2": [(("10",), 1024), (("0",), 1), (("62",), 2 ** 62), (("NULL",), None)],
    "intExp10": [(("3",), 1000), (("0",), 1), (("18",), 10 ** 18), (("NULL",), None)],
    # Near zero, where e^x - 1 and ln(1 + x) computed plainly keep few digits.
    "EXPM1": [(("0",), 0.0), (("1",), 1.718281828459045), (("-1",), -0.6321205588285577), (("0.000001",), 1.0000005000001665e-06), (("NULL",), None)],
    "LOG1P": [(("0",), 0.0), (("1",), 0.6931471805599453), (("0.000001",), 9.999995000003334e-07), (("-0.5",), -0.6931471805599453), (("-1",), None), (("-2",), None),
              (("NULL",), None)],
    "COSH": [(("0",), 1.0), (("1",), 1.5430806348152437), (("-2",), 3.7621956910836314), (("NULL",), None)],
    "SINH": [(("0",), 0.0), (("1",), 1.1752011936438014), (("-2",), -3.626860407847019), (("0.000001",), 1.0000000000001666e-06), (("NULL",), None)],
    "TANH": [(("0",), 0.0), (("1",), 0.7615941559557649), (("-2",), -0.9640275800758169), (("0.000001",), 9.999999999996666e-07), (("30",), 1.0), (("-400",), -1.0),
             (("NULL",), None)],
    # The digits past the scale dropped toward zero, of a number or a text.
    "toDecimal32": [(("2.567", "2"), 2.56), (("-2.567", "2"), -2.56), (("'1.999'", "1"), 1.9), (("5", "0"), 5),
                    (("NULL", "2"), None)],
    "exp2": [(("3",), 8.0), (("0",), 1.0), (("-1",), 0.5), (("0.5",), 1.4142135623730951), (("NULL",), None)],
    # Zero and below: test_engine_call_forms.py's BY_ARGUMENT.
    "LOG2": [(("8",), 3.0), (("1",), 0.0), (("0.5",), -1.0), (("NULL",), None), (("CAST(8 AS DOUBLE)",), 3.0)],
    "LOG10": [(("1000",), 3.0), (("1",), 0.0), (("0.01",), -2.0), (("NULL",), None), (("100.0",), 2.0)],
    # Oracle's examples: the quotient's nearest integer, a tie (2.5, 3.5, -2.5) to the even one.
    "REMAINDER": [(("11", "4"), -1), (("10", "4"), 2), (("14", "4"), -2), (("-11", "4"), 1), (("-10", "4"), -2),
                  (("5.5", "2"), -0.5), (("6", "3"), 0), (("NULL", "3"), None), (("7", "NULL"), None)],
    "uniqExact": [(_aggregate(["1", "1", "2", "NULL"]), 2), (_aggregate(["NULL"]), 0)],
    "toYear": [((LEAP,), 2024), ((YEAR_END,), 2023), ((NULL_TS,), None)],
    "toQuarter": [((LEAP,), 1), ((YEAR_END,), 4), ((NULL_TS,), None)],
    "toMonth": [((LEAP,), 2), ((YEAR_END,), 12), ((NULL_TS,), None)],
    "toDayOfMonth": [((LEAP,), 29), ((YEAR_END,), 31), ((NULL_TS,), None)],
    "toDayOfYear": [((LEAP,), 60), ((YEAR_END,), 365), ((NULL_TS,), None)],
    "toHour": [((LEAP,), 13), ((_ts("2024-01-01 00:00:00"),), 0), ((NULL_TS,), None)],
    "toMinute": [((LEAP,), 45), ((NULL_TS,), None)],
    "toSecond": [((LEAP,), 30), ((_ts("2024-01-01 23:59:59"),), 59), ((NULL_TS,), None)],
    # A leap day (Thursday), a Sunday and a Monday.
    "toDayOfWeek": [((LEAP,), 4), ((_date("2024-03-03"),), 7), ((_date("2024-03-04"),), 1), ((NULL_TS,), None)],
    # Dates stay dates; times keep their time of day.
    "addWeeks": [((YEAR_END, "1"), D(2024, 1, 7)), ((LEAP, "-1"), T(2024, 2, 22, 13, 45, 30))],
    "addDays": [((YEAR_END, "1"), D(2024, 1, 1)), ((LEAP, "-1"), T(2024, 2, 28, 13, 45, 30)), ((YEAR_END, "NULL"), None)],
    "addHours": [((LEAP, "11"), T(2024, 3, 1, 0, 45, 30)), ((NULL_TS, "1"), None)],
    "addMinutes": [((LEAP, "15"), T(2024, 2, 29, 14, 0, 30))],
    "addSeconds": [((LEAP, "30"), T(2024, 2, 29, 13, 46, 0))],
    # Month ends clamp to the new month's end; a time of day stays.
    "addMonths": [((_date("2024-01-31"), "1"), D(2024, 2, 29)), ((YEAR_END, "2"), D(2024, 2, 29)),
                  ((LEAP, "1"), T(2024, 3, 29, 13, 45, 30)), ((_date("2024-03-31"), "-1"), D(2024, 2, 29)),
                  ((YEAR_END, "NULL"), None), ((NULL_TS, "1"), None)],
    "addQuarters": [((_date("2023-11-30"), "1"), D(2024, 2, 29)), ((LEAP, "-4"), T(2023, 2, 28, 13, 45, 30))],
    "addYears": [((LEAP, "1"), T(2025, 2, 28, 13, 45, 30)), ((_date("2024-02-29"), "4"), D(2028, 2, 29)),
                 ((YEAR_END, "-1"), D(2022, 12, 31))],
    "subtractMonths": [((_date("2024-03-31"), "1"), D(2024, 2, 29)), ((LEAP, "12"), T(2023, 2, 28, 13, 45, 30)),
                       ((NULL_TS, "1"), None)],
    "subtractQuarters": [((_date("2024-05-31"), "1"), D(2024, 2, 29)), ((YEAR_END, "-1"), D(2024, 3, 31))],
    "subtractYears": [((_date("2024-02-29"), "1"), D(2023, 2, 28)), ((LEAP, "4"), T(2020, 2, 29, 13, 45, 30))],
    "subtractWeeks": [((_date("2024-01-07"), "1"), YEAR_END_D)],
    "subtractDays": [((_date("2024-01-01"), "1"), YEAR_END_D), ((NULL_TS, "1"), None),
                     ((LEAP, "1"), T(2024, 2, 28, 13, 45, 30))],
    "subtractHours": [((LEAP, "14"), T(2024, 2, 28, 23, 45, 30))],
    "subtractMinutes": [((LEAP, "46"), T(2024, 2, 29, 12, 59, 30))],
    "subtractSeconds": [((LEAP, "31"), T(2024, 2, 29, 13, 44, 59))],
    "toStartOfYear": [((LEAP,), D(2024, 1, 1)), ((YEAR_END,), D(2023, 1, 1)), ((NULL_TS,), None)],
    "toStartOfMonth": [((LEAP,), D(2024, 2, 1)), ((YEAR_END,), D(2023, 12, 1)), ((NULL_TS,), None)],
    "toStartOfQuarter": [((LEAP,), D(2024, 1, 1)), ((YEAR_END,), D(2023, 10, 1)), ((_date("2024-05-31"),), D(2024, 4, 1)),
                         ((NULL_TS,), None)],
    # A Thursday, a Sunday (its own week's start) and a Monday; weeks from Sunday.
    "toStartOfWeek": [((LEAP,), D(2024, 2, 25)), ((YEAR_END,), YEAR_END_D), ((_date("2024-03-04"),), D(2024, 3, 3)),
                      ((NULL_TS,), None)],
    "toYYYYMM": [((LEAP,), 202402), ((YEAR_END,), 202312), ((NULL_TS,), None)],
    "toYYYYMMDD": [((LEAP,), 20240229), ((YEAR_END,), 20231231), ((NULL_TS,), None)],
    # A Thursday, a Sunday (its week's first day) and a Saturday (its last); weeks from Sunday.
    "toLastDayOfWeek": [((LEAP,), D(2024, 3, 2)), ((YEAR_END,), D(2024, 1, 6)), ((_date("2024-03-02"),), D(2024, 3, 2)),
                        ((NULL_TS,), None)],
    "toLastDayOfMonth": [((LEAP,), D(2024, 2, 29)), ((_date("2023-02-01"),), D(2023, 2, 28)), ((YEAR_END,), YEAR_END_D),
                         ((_ts("2024-04-30 23:59:59"),), D(2024, 4, 30)), ((NULL_TS,), None)],
    # ISO weeks: a leap day, a Sunday in the year before's week 52 or 53, a Monday in week 1 of the year after,
    # the last Thursday of a 53-week year.
    "toISOWeek": [((LEAP,), 9), ((YEAR_END,), 52), ((_date("2021-01-03"),), 53), ((_date("2024-12-30"),), 1),
                  ((_date("2020-12-31"),), 53), ((NULL_TS,), None)],
    "toISOYear": [((LEAP,), 2024), ((YEAR_END,), 2023), ((_date("2021-01-03"),), 2020), ((_date("2024-12-30"),), 2025),
                  ((_date("2020-12-31"),), 2020), ((NULL_TS,), None)],
    "toUnixTimestamp": [((LEAP,), 1709214330), ((_ts("1970-01-01 00:00:00"),), 0), ((_ts("2023-12-31 23:59:59"),), 1704067199),
                        ((NULL_TS,), None)],
    "toRelativeMonthNum": [((LEAP,), 2024 * 12 + 2), ((YEAR_END,), 2023 * 12 + 12), ((NULL_TS,), None)],
    "toRelativeQuarterNum": [((LEAP,), 2024 * 4), ((YEAR_END,), 2023 * 4 + 3), ((_date("2024-05-31"),), 2024 * 4 + 1),
                             ((NULL_TS,), None)],
    "toRelativeYearNum": [((LEAP,), 2024), ((YEAR_END,), 2023), ((NULL_TS,), None)],
    "toStartOfDay": [((LEAP,), T(2024, 2, 29)), ((NULL_TS,), None)],
    "toStartOfHour": [((LEAP,), T(2024, 2, 29, 13)), ((_ts("2024-02-29 13:00:00"),), T(2024, 2, 29, 13)),
                      ((NULL_TS,), None)],
    "toStartOfMinute": [((LEAP,), T(2024, 2, 29, 13, 45)), ((NULL_TS,), None)],
    "toDate": [(("'2024-02-29'",), D(2024, 2, 29)), ((LEAP,), D(2024, 2, 29)), (("NULL",), None)],
    "toDateTime": [(("'2024-02-29 13:45:30'",), T(2024, 2, 29, 13, 45, 30)), ((YEAR_END,), T(2023, 12, 31)),
                   (("NULL",), None)],
    "APPROX_COUNT_DISTINCT": [(_aggregate(["1", "1", "2", "NULL"]), 2), (_aggregate(["'a'", "'b'", "'a'"]), 2)],
    # Periods YYYYMM and YYMM (70 to 99 the 1900s) across year ends; period 0 stays 0.
    "PERIOD_ADD": [(("202401", "13"), 202502), (("202412", "-12"), 202312), (("2401", "1"), 202402),
                   (("9912", "1"), 200001), (("202412", "1"), 202501), (("202401", "-1"), 202312), (("0", "5"), 0),
                   (("NULL", "1"), None)],
    "PERIOD_DIFF": [(("202403", "202301"), 14), (("2403", "202301"), 14), (("202301", "202403"), -14),
                    (("9912", "200001"), -1), (("202401", "NULL"), None)],
    # A leap year's day 60 and 366, a common year's 366 (the next year's first), past the year, day 0, two digits.
    "MAKEDATE": [(("2024", "60"), D(2024, 2, 29)), (("2024", "366"), D(2024, 12, 31)), (("2023", "366"), D(2024, 1, 1)),
                 (("2024", "400"), D(2025, 2, 3)), (("2024", "0"), None), (("99", "1"), D(1999, 1, 1)),
                 (("69", "32"), D(2069, 2, 1)), (("NULL", "1"), None)],
    # Fields in range, a leap day, months past the year and before it, day 0 and past the month, NULL.
    "DATE_FROM_PARTS": [(("2024", "2", "29"), D(2024, 2, 29)), (("2024", "13", "1"), D(2025, 1, 1)),
                        (("2024", "0", "15"), D(2023, 12, 15)), (("2024", "-11", "1"), D(2023, 1, 1)),
                        (("2024", "3", "0"), D(2024, 2, 29)), (("2023", "2", "31"), D(2023, 3, 3)),
                        (("2024", "1", "-1"), D(2023, 12, 30)), (("NULL", "1", "1"), None)],
    "MAKETIME": [(("12", "30", "15"), datetime.time(12, 30, 15)), (("0", "0", "0"), datetime.time(0)),
                 (("23", "59", "59"), datetime.time(23, 59, 59)), (("1", "2", "3.5"), datetime.time(1, 2, 3, 500000)),
                 (("NULL", "0", "0"), None)],
}

# Per call_senses.def row (Sense.key): (argument literals, the value its sources document).
SENSE_PROBES = {
    "FORMAT/2/mysql": [(("1234567.891", "2"), "1,234,567.89"), (("-1234.5", "0"), "-1,235"), (("12.5", "1"), "12.5"),
                       (("NULL", "2"), None), (("1234567.891", "2", "'en_US'"), "1,234,567.89")],
    "FORMAT/1/postgres": [(("'%s-%s'", "'a'", "5"), "a-5"), (("'%I'", "'a b'"), '"a b"')],
    "FORMAT/1/trino": [(("'%s-%d'", "'a'", "5"), "a-5"), (("'%05d'", "42"), "00042")],
    "FORMAT/1/bigquery": [(("'%s-%d'", "'a'", "5"), "a-5"), (("'%t'", "NULL"), "NULL")],
    "FORMAT/1/sqlite": [(("'%s-%d'", "'a'", "5"), "a-5"), (("'%05.1f'", "2.5"), "002.5")],
    "FORMAT/2/tsql": [(("1234.5", "'N1'"), "1,234.5")],
    "FORMAT/1/duckdb": [(("'{}-{}'", "'a'", "1"), "a-1"), (("'{:,.2f}'", "1234.5"), "1,234.50")],
    "format/1/clickhouse": [(("'{}-{}'", "'a'", "'b'"), "a-b"), (("'{1}{0}'", "'a'", "'b'"), "ba")],
    "divide/2/clickhouse": [(("7", "2"), 3.5), (("-7", "2"), -3.5)],
    "SPACE/1/tsql": [(("2",), "  "), (("-1",), None), (("NULL",), None)],
    "CHAR/1/tsql": [(("65",), "A"), (("233",), "\u00e9"), (("128",), "\u20ac"), (("159",), "\u0178"),
                    (("129",), "\u0081"), (("256",), None), (("-1",), None), (("NULL",), None)],
    "match/2/clickhouse": [(("'abc'", "'^a'"), 1), (("'abc'", "'^b'"), 0)],
    "extract/2/clickhouse": [(("'abc12'", "'[0-9]+'"), "12")],
    "isFinite/1/clickhouse": [(("CAST(2 AS DOUBLE)",), 1), (("CAST('Infinity' AS DOUBLE)",), 0)],
    "TO_CHAR/1/postgres": [(("1234.5", "'FM9999.00'"), "1234.50"), (("0.5", "'FM0.0'"), "0.5")],
    "TO_SECONDS/1/mysql": [(("DATE '2024-02-29'",), 63876384000), (("TIMESTAMP '2024-02-29 13:45:30'",), 63876433530),
                           (("NULL",), None)],
    "BIT_COUNT/1/mysql": [(("7",), 3), (("0",), 0), (("NULL",), None)],
    "BITSHIFTLEFT/2/snowflake": [(("1", "4"), 16), (("5", "1"), 10)],
    "BITSHIFTRIGHT/2/snowflake": [(("16", "2"), 4), (("5", "1"), 2)],
    "BITNOT/1/snowflake": [(("5",), -6), (("-1",), 0)],
    "ENCODE/2/postgres": [(("'abc'", "'base64'"), "YWJj"), (("'abc'", "'hex'"), "616263")],
    "DECODE/2/postgres": [(("'YWJj'", "'base64'"), "abc"), (("'616263'", "'hex'"), "abc")],
    "ENCODE/2/spark": [(("'abc'", "'UTF-8'"), "abc")],
    "DECODE/2/spark": [(("X'616263'", "'UTF-8'"), "abc")],
}

# Rows whose form needs what some engine targets lack: there the call is refused by name (a target, or
# "source>target"; by the row's name, or its name and fewest arguments).
REFUSED = {
           # SQLite's decimals are doubles: no exact value above the signed 64-bit range.
           "toUInt64": ("sqlite",),
           # PostgreSQL breaks words at punctuation too; MariaDB builds no text a character at a time
           # (its recursive WITH reads no outer column), which a delimiter argument needs.
           "INITCAP/1": ("spark>postgres", "databricks>postgres", "hive>postgres"),
           "INITCAP/2": ("snowflake>mysql", "bigquery>mysql"),
           # MariaDB's doubles hold no NaN or infinity, SQLite's no NaN (its infinity is no text a cast reads).
           "NAN": ("mysql", "sqlite"), "INFINITY": ("mysql", "sqlite"), "IS_NAN": ("mysql", "sqlite"),
           "IS_INFINITE": ("mysql", "sqlite"), "NANVL": ("mysql", "sqlite"), "isFinite": ("mysql", "sqlite"),
           "is_finite": ("mysql", "sqlite"),
           # MariaDB has no arrays, SQLite no split of a text.
           "splitByChar": ("mysql", "sqlite"), "splitByString": ("mysql", "sqlite"), "arrayStringConcat": ("mysql", "sqlite"),
           # The form's REGEXP_LIKE is no call of MariaDB's or SQLite's list.
           "match": ("mysql", "sqlite")}


def probe_sql(name, args):
    """The probe's expression with the call spelt `name`."""
    if callable(args):
        return args(lambda column: f"{name}({column})")
    return f"{name}({', '.join(args)})"


# ---- dialect sets of call semantics (src/sql/pipeline/kit/dialect_sets.hpp and the rules' own sets)

NORMALISE_DIR = os.path.join(ROOT, "src", "sql", "pipeline", "normalise")
KIT_DIR = os.path.join(ROOT, "src", "sql", "pipeline", "kit")
_SET = re.compile(r"constexpr DialectSet (k\w+)\s*=\s*DialectSet::of\(([^)]*)\)", re.S)
# The dialect names the sets' enumerators stand for, as transpile reads them.
_ENUMERATORS = {"PostgreSQL": "postgres", "TSQL": "tsql"}


def dialect_sets():
    """{set name: [dialect]} of every DialectSet the normaliser's rules read, as the build has it."""
    out = {}
    # The rules read the sets of their own files and of the kit below them.
    for folder in (KIT_DIR, NORMALISE_DIR):
        for name in sorted(os.listdir(folder)):
            if not name.endswith((".hpp", ".cpp")):
                continue
            with open(os.path.join(folder, name), encoding="utf-8") as f:
                for m in _SET.finditer(f.read()):
                    members = [e.strip().removeprefix("D::").removeprefix("DialectType::") for e in m.group(2).split(",")]
                    out[m.group(1)] = [_ENUMERATORS.get(e, e.lower()) for e in members if e]
    return out


# ---- how each dialect's SUBSTRING reads a start of zero or below (kSubstringStarts in kind_rules.cpp)

KIND_RULES = os.path.join(NORMALISE_DIR, "kind_rules.cpp")
DIALECT_SETS = os.path.join(KIT_DIR, "dialect_sets.hpp")
_START_ROW = re.compile(r"SubstringStartRow\{DialectSet::of\(([^)]*)\),\s*\{StartMeaning::(\w+), StartMeaning::(\w+)\}\}")


def substring_starts():
    """{dialect: (reading of zero, reading of a negative start)} as the build has it."""
    with open(KIND_RULES, encoding="utf-8") as f:
        text = f.read()
    out = {}
    for m in _START_ROW.finditer(text):
        for e in m.group(1).split(","):
            e = e.strip().removeprefix("D::")
            out[_ENUMERATORS.get(e, e.lower())] = (m.group(2), m.group(3))
    return out


# What SUBSTR('Hello', start, count) selects under each reading, for the starts 0, -2 (within the text) and
# -7 (before it), and with no count; from each dialect's documentation (the engines' are checked on them).
_ZERO = {"Before": "H", "AsOne": "He", "Empty": ""}
_BEFORE_TEXT = {"Before": "", "FromEndClipped": "H", "FromEndCut": "", "FromEndFirst": "Hel"}
_SPELLING = {"tsql": "SUBSTRING", "fabric": "SUBSTRING", "redshift": "SUBSTRING", "clickhouse": "substring"}


def substring_start_probes(dialect, reading):
    zero, negative = reading
    name = _SPELLING.get(dialect, "SUBSTR")
    probes = [(f"{name}('Hello', 0, 2)", _ZERO[zero]),
              (f"{name}('Hello', -2, 2)", "" if negative == "Before" else "lo"),
              (f"{name}('Hello', -1, 4)", "He" if negative == "Before" else "o")]
    # Oracle's '' is NULL: a selection before the text is not probed there.
    if dialect != "oracle":
        probes.append((f"{name}('Hello', -7, 3)", _BEFORE_TEXT[negative]))
    if dialect not in ("tsql", "fabric"):
        probes.append((f"{name}('Hello', -3)", "Hello" if negative == "Before" else "llo"))
    return probes


# ---- how each dialect reads a negative count of SUBSTRING, LEFT and RIGHT (kNegativeCounts in dialect_sets.hpp)

_COUNT_ROW = re.compile(r"NegativeCountRow\{DialectSet::of\(([^)]*)\),\s*CountMeaning::(\w+),\s*CountMeaning::(\w+)\}")


def negative_counts():
    """{dialect: (reading of SUBSTRING's negative count, reading of LEFT's and RIGHT's)} as the build has it."""
    with open(DIALECT_SETS, encoding="utf-8") as f:
        text = f.read()
    out = {}
    for m in _COUNT_ROW.finditer(text):
        for e in m.group(1).split(","):
            e = e.strip().removeprefix("D::")
            out[_ENUMERATORS.get(e, e.lower())] = (m.group(2), m.group(3))
    return out


def negative_count_probes(dialect, reading):
    """What each reading selects; an error leaves nothing to keep, and SQLite has no LEFT or RIGHT to probe."""
    substring, left_right = reading
    empty = None if dialect == "oracle" else ""
    name = _SPELLING.get(dialect, "SUBSTR")
    probes = []
    if substring == "Empty":
        probes += [(f"{name}('warehouse', 2, -1)", empty), (f"{name}(NULL, 2, -1)", None)]
    elif substring == "Before":
        probes += [(f"{name}('warehouse', 4, -2)", "ar"), (f"{name}('warehouse', 2, -5)", "w"),
                   (f"{name}('warehouse', 1, -1)", "")]
    if dialect != "sqlite":
        if left_right == "Empty":
            probes += [("LEFT('warehouse', -1)", ""), ("RIGHT('warehouse', -2)", "")]
        elif left_right == "AllBut":
            probes += [("LEFT('warehouse', -1)", "warehous"), ("RIGHT('warehouse', -2)", "rehouse"),
                       ("LEFT('ab', -3)", ""), ("RIGHT(NULL, -1)", None)]
    return probes


def _over_row(dialect, call, **columns):
    """A probe of `call` over one row whose columns hold the values, as a scalar subquery: the count is a
    column, which the translation cannot read as a constant."""
    row = ", ".join(f"{v} AS {k}" for k, v in columns.items())
    if dialect == "oracle":
        return f"(SELECT {call} FROM (SELECT {row} FROM DUAL) v)"
    return f"(SELECT {call} FROM (SELECT {row}) AS v)"


def column_count_probes(dialect, reading):
    """Each reading of a negative count held in a column, with the counts beside it that every reading
    shares: what the constant probes select, from a column."""
    substring, left_right = reading
    empty = None if dialect == "oracle" else ""
    name = _SPELLING.get(dialect, "SUBSTR")
    probes = []
    if substring == "Empty":
        probes += [(_over_row(dialect, f"{name}(w, 2, n)", w="'warehouse'", n="-1"), empty),
                   (_over_row(dialect, f"{name}(w, 2, n - 4)", w="'warehouse'", n="7"), "are")]
    elif substring == "Before":
        probes += [(_over_row(dialect, f"{name}(w, 4, n)", w="'warehouse'", n="-2"), "ar"),
                   (_over_row(dialect, f"{name}(w, 4, n)", w="'warehouse'", n="-5"), "war"),
                   (_over_row(dialect, f"{name}(w, 4, n)", w="'warehouse'", n="2"), "eh"),
                   (_over_row(dialect, f"{name}(w, p, n)", w="'warehouse'", p="4", n="-2"), "ar"),
                   (_over_row(dialect, f"{name}(w, p + 1, 0 - n)", w="'warehouse'", p="5", n="3"), "reh")]
    if dialect != "sqlite":
        if left_right == "Empty":
            probes += [(_over_row(dialect, "LEFT(w, n)", w="'warehouse'", n="-1"), ""),
                       (_over_row(dialect, "RIGHT(w, n - 3)", w="'warehouse'", n="1"), ""),
                       (_over_row(dialect, "LEFT(w, n)", w="'warehouse'", n="3"), "war")]
        elif left_right == "AllBut":
            probes += [(_over_row(dialect, "LEFT(w, n)", w="'warehouse'", n="-1"), "warehous"),
                       (_over_row(dialect, "RIGHT(w, n - 3)", w="'warehouse'", n="1"), "rehouse"),
                       (_over_row(dialect, "LEFT(w, n)", w="'ab'", n="-3"), ""),
                       (_over_row(dialect, "RIGHT(w, n)", w="'warehouse'", n="4"), "ouse")]
    return probes



def _over_rows(call, rows):
    """A probe of an aggregate over rows of the columns x (and y), as a scalar subquery."""
    def row(r):
        r = r if isinstance(r, tuple) else (r,)
        return "SELECT " + ", ".join(f"{v} AS {c}" for v, c in zip(r, "xy"))
    return f"(SELECT {call} FROM ({' UNION ALL '.join(row(r) for r in rows)}) AS v)"


# Spark builtins called as its users call them, with the values its function reference gives; each
# reaches every engine target as a call of the same value or is refused by name.
SPARK_BUILTINS = [("array_contains(array(1, 2, 3), 2)", 1), ("array_contains(array(1, 2, 3), 5)", 0),
    ("array_position(array(3, 2, 1), 1)", 3), ("array_position(array(3, 2, 1), 7)", 0),
    ("size(array_remove(array(1, 2, 3, 3), 3))", 2), ("size(array_distinct(array(1, 2, 3, 3)))", 3),
    ("array_max(array(1, 20, NULL, 3))", 20), ("array_min(array(1, 20, NULL, 3))", 1),
    ("bround(2.5, 0)", 2), ("bround(3.5, 0)", 4), ("bround(25, -1)", 20),
    ("btrim('  SparkSQL   ')", "SparkSQL"), ("btrim('xxSparkxx', 'x')", "Spark"),
    ("cbrt(27.0)", 3.0), ("char_length('Spark SQL ')", 10),
    ("concat_ws(' ', 'Spark', 'SQL')", "Spark SQL"), ("concat_ws(',', 'a', NULL, 'b')", "a,b"),
    # an array's elements joined, its NULLs left out
    ("concat_ws(',', array('a', 'b'))", "a,b"), ("concat_ws(',', array('a', NULL, 'c'))", "a,c"),
    ("concat_ws('-', split('x,y', ','))", "x-y"), ("concat_ws(',', array(CAST(NULL AS STRING)))", ""),
    ("conv('100', 2, 10)", "4"), ("conv('ff', 16, 10)", "255"),
    ("crc32('Spark')", 1557323817),
    ("elt(1, 'scala', 'java')", "scala"), ("elt(2, 'scala', 'java')", "java"), ("elt(3, 'scala', 'java')", None),
    ("endswith('Spark SQL', 'SQL')", 1),
    ("find_in_set('ab', 'abc,b,ab,c,def')", 3), ("find_in_set('x', 'abc,b')", 0),
    ("format_number(12332.123456, 4)", "12,332.1235"), ("format_number(1234.5, 0)", "1,235"),
    ("format_string('Hello World %d %s', 100, 'days')", "Hello World 100 days"),
    ("greatest(10, 9, 2, 4, 3)", 10), ("least(10, 9, 2, 4, 3)", 2), ("greatest(1, NULL, 3)", 3),
    ("hex(17)", "11"), ("ifnull(NULL, 2)", 2),
    ("initcap('sPark sql')", "Spark Sql"), ("instr('SparkSQL', 'SQL')", 6),
    ("left('Spark SQL', 3)", "Spa"), ("right('Spark SQL', 3)", "SQL"),
    ("levenshtein('kitten', 'sitting')", 3),
    ("lpad('hi', 5, '??')", "???hi"), ("lpad('hi', 1, '??')", "h"), ("rpad('hi', 5, '??')", "hi???"),
    ("lpad('hi', 5)", "   hi"),
    ("ltrim('    SparkSQL   ')", "SparkSQL   "),
    ("mod(7, 3)", 1), ("mod(-7, 3)", -1),
    ("nanvl(CAST('NaN' AS DOUBLE), 123)", 123.0), ("nanvl(1.5, 123)", 1.5),
    ("nvl2(NULL, 2, 1)", 1), ("nvl2(0, 2, 1)", 2),
    ("octet_length('Spark SQL')", 9), ("octet_length('é')", 2), ("bit_length('Spark SQL')", 72),
    ("overlay('Spark SQL' PLACING '_' FROM 6)", "Spark_SQL"), ("overlay('Spark SQL' PLACING 'CORE' FROM 7)", "Spark CORE"),
    ("positive(1)", 1),
    ("regexp_count('Steven Jones and Stephen Smith', 'Ste(v|ph)en')", 2),
    ("regexp_instr('user@spark.apache.org', '@[^.]*')", 5),
    ("regexp_substr('Steven Jones and Stephen Smith', 'Ste(v|ph)en')", "Steven"),
    ("regexp_substr('abc', 'x')", None),
    ("repeat('123', 2)", "123123"), ("replace('ABCabc', 'abc', 'DEF')", "ABCDEF"), ("replace('ABCabc', 'abc')", "ABC"),
    ("reverse('Spark SQL')", "LQS krapS"), ("rint(12.3456)", 12.0), ("rint(2.5)", 2.0),
    ("sign(40)", 1.0), ("signum(-4)", -1.0),
    ("size(array('b', 'd', 'c', 'a'))", 4), ("size(slice(array(1, 2, 3, 4), 2, 2))", 2),
    ("element_at(slice(array(1, 2, 3, 4), -2, 2), 1)", 3),
    ("soundex('Miller')", "M460"), ("concat(space(2), '1')", "  1"),
    ("substring_index('www.apache.org', '.', 2)", "www.apache"), ("substring_index('www.apache.org', '.', -2)", "apache.org"),
    ("translate('AaBbCc', 'abc', '123')", "A1B2C3"), ("translate('abc', 'abc', 'x')", "x"),
    ("try_divide(3, 2)", 1.5), ("try_divide(1, 0)", None),
    ("ucase('SparkSql')", "SPARKSQL"), ("lcase('SparkSql')", "sparksql"),
    ("width_bucket(5.3, 0.2, 10.6, 5)", 3),
    ("log(10, 100)", 2.0), ("log2(8)", 3.0), ("log1p(0)", 0.0), ("ln(1)", 0.0),
    ("bin(13)", "1101"), ("bin(-1)", "1111111111111111111111111111111111111111111111111111111111111111"),
    ("base64('Spark SQL')", "U3BhcmsgU1FM"),
    ("hypot(3, 4)", 5.0), ("degrees(pi())", 180.0),
    ("nullif(2, 2)", None), ("shiftleft(2, 1)", 4), ("shiftright(4, 1)", 2), ("shiftrightunsigned(4, 1)", 2),
    ("shiftrightunsigned(-1, 60)", 15),
    ("cot(1)", 0.6420926159343306),
    ("luhn_check('79927398713')", 1),
    ("try_add(1, 2)", 3),
    ("md5('Spark')", "8cde774d6f7333752ed72cacddb05126"),
    ("sha1('Spark')", "85f5955f4b27a9a4c2aab6ffe5d7189fc298b92c"),
    ("sha2('Spark', 256)", "529bc3b07127ecb7e53a4dcf1991d9152c24537d919178022b2c42657f79a26b"),
    ("contains('Spark SQL', 'Spark')", 1),
    ("len('Spark SQL ')", 10),
    ("substr('Spark SQL', -3)", "SQL"), ("substr('Spark SQL', 5, 1)", "k"),
    ("split_part('11.12.13', '.', 3)", "13"),
    ("regexp_extract('100-200', '(\\\\d+)-(\\\\d+)', 1)", "100"),
    ("regexp_replace('100-200', '(\\\\d+)', 'num')", "num-num"),
    ("regexp_like('Spark', '^S')", 1), ("rlike('Spark', 'x')", 0),
    ("array_size(array(1, 2))", 2), ("cardinality(array(1, 2, 3))", 3),
    ("array_join(array(1, 2), '-')", "1-2"),
    ("try_element_at(array(1, 2, 3), 5)", None),
    ("sequence(1, 3)[1]", 2),
    ("array(1, 2, 3)[0]", 1),
    ("getbit(11, 0)", 1), ("bit_get(11, 2)", 0), ("bit_count(7)", 3),
    ("isnull(NULL)", 1), ("isnotnull(1)", 1), ("isnan(CAST('NaN' AS DOUBLE))", 1),
    ("if(1 < 2, 'a', 'b')", "a"),
    ("decode(2, 1, 'one', 2, 'two', 'other')", "two"),
    ("unhex('537061726B')", "Spark"),
    ("to_number('454', '999')", 454),
    ("power(2, 3)", 8.0), ("pow(2, 3)", 8.0), ("exp(0)", 1.0), ("expm1(0)", 0.0),
    ("ceil(-0.1)", 0), ("ceiling(5.4)", 6), ("floor(-0.1)", -1), ("round(2.5, 0)", 3), ("round(-2.5)", -3),
    ("abs(-1)", 1),
    ("string(1)", "1"), ("int('5')", 5), ("double('1.5')", 1.5), ("bigint(2.7)", 2), ("boolean(1)", 1),
] + [(_over_rows(call, rows), value) for call, rows, value in [("count_if(x > 1)", ["1", "2", "3"], 2), ("count_if(x > 5)", ["1", "2"], 0),
    ("max_by(x, y)", [("'a'", "10"), ("'b'", "50"), ("'c'", "20")], "b"),
    ("min_by(x, y)", [("'a'", "10"), ("'b'", "50"), ("'c'", "20")], "a"),
    ("median(x)", ["0", "10"], 5.0), ("percentile(x, 0.3)", ["0", "10"], 3.0),
    ("percentile_approx(x, 0.5)", ["1", "2", "3"], 2),
    ("bool_and(x > 0)", ["1", "2"], 1), ("every(x > 1)", ["1", "2"], 0), ("bool_or(x > 1)", ["1", "2"], 1), ("some(x > 5)", ["1", "2"], 0),
    ("any(x > 1)", ["1", "2"], 1),
    ("bit_and(x)", ["3", "5"], 1), ("bit_or(x)", ["3", "5"], 7), ("bit_xor(x)", ["3", "5"], 6),
    ("size(collect_list(x))", ["1", "NULL", "2"], 2), ("size(collect_set(x))", ["1", "1", "2"], 2),
    ("first(x)", ["1"], 1), ("last(x)", ["1"], 1), ("any_value(x)", ["1"], 1),
    ("stddev_samp(x)", ["1", "2", "3"], 1.0), ("std(x)", ["1", "2", "3"], 1.0), ("variance(x)", ["1", "2", "3"], 1.0),
    ("var_pop(x)", ["1", "2", "3"], 2 / 3), ("mean(x)", ["1", "2", "3"], 2.0),
    ("covar_pop(x, y)", [("1", "2"), ("2", "4")], 0.5), ("corr(x, y)", [("1", "2"), ("2", "4"), ("3", "7")], 0.9933992677987828),
    ("regr_count(x, y)", [("1", "2"), ("NULL", "4")], 1), ("regr_slope(y, x)", [("1", "2"), ("2", "4")], 2.0),
    ("approx_count_distinct(x)", ["1", "1", "2"], 2), ("count(DISTINCT x)", ["1", "1", "2"], 2),
    ("string_agg(x, ',')", ["'a'"], "a"), ("listagg(x, ',')", ["'a'"], "a"),
    ("array_join(collect_list(x), ',')", ["'a'"], "a"),
    ("mode(x)", ["1", "2", "2"], 2),
    ("kurtosis(x)", ["-10", "-20", "100", "1000"], -0.7014368047529627),
    ("skewness(x)", ["-10", "-20", "100", "1000"], 1.1135657469022011),
]]

# Each way a dialect writes an array that is no bare name (a call, a constructor, a CASE, an operator), each
# with each of its ways of taking an element: a target that reads brackets only after a name must have the
# array in parentheses. (dialect, [(array, its elements)], [(subscript of a position from 1, its reach)]).
_COMPUTED_ARRAYS = [
    ("bigquery", [("SPLIT('a-b-c', '-')", "abc"), ("['p', 'q']", "pq"), ("CASE WHEN TRUE THEN ['x', 'y'] END", "xy"),
                  ("ARRAY_CONCAT(['m'], ['n'])", "mn"), (_over_row("bigquery", "SPLIT(s, '-')", s="'u-v'"), "uv")],
     ["[OFFSET({0})]", "[SAFE_OFFSET({0})]", "[ORDINAL({1})]", "[SAFE_ORDINAL({1})]"]),
    ("duckdb", [("str_split('a-b-c', '-')", "abc"), ("['p', 'q']", "pq"), ("CASE WHEN true THEN ['x', 'y'] END", "xy"),
                ("(['m'] || ['n'])", "mn"), ("list_value('g', 'h')", "gh")], ["[{1}]"]),
    ("trino", [("split('a-b-c', '-')", "abc"), ("ARRAY['p', 'q']", "pq"), ("CASE WHEN true THEN ARRAY['x', 'y'] END", "xy"),
               ("concat(ARRAY['m'], ARRAY['n'])", "mn")], ["[{1}]"]),
    ("spark", [("split('a-b-c', '-')", "abc"), ("array('p', 'q')", "pq"), ("CASE WHEN true THEN array('x', 'y') END", "xy")],
     ["[{0}]"]),
]


def computed_array_elements():
    by_source = {}
    for dialect, arrays, subscripts in _COMPUTED_ARRAYS:
        by_source[dialect] = [(array + form.format(i, i + 1), elements[i]) for array, elements in arrays
                              for form in subscripts for i in (0, len(elements) - 1)]
    return by_source


# Families of calls whose meaning is a dialect's setting: the sets that say so, and per source dialect its
# probes (expression, the value its documentation gives). Every member of a family's sets has probes, and
# they run from it into every engine target: the source's value, or a refusal by name.
SEMANTICS = {
    "letter case of hex digits; digests as bytes or as hex text": (("kHexLowerCase", "kDigestBytes"), {
        "postgres": [("to_hex(255)", "ff"), ("to_hex(-1)", "ffffffff"), ("to_hex(-256)", "ffffff00")],
        "redshift": [("TO_HEX(255)", "ff")],
        "cockroachdb": [("to_hex(255)", "ff")],
        "materialize": [("to_hex(255)", "ff")],
        "risingwave": [("to_hex(255)", "ff")],
        "bigquery": [("TO_HEX(MD5('abc'))", "900150983cd24fb0d6963f7d28e17f72"),
                     ("TO_HEX(SHA1('abc'))", "a9993e364706816aba3e25717850c26c9cd0d89d")],
        "trino": [("to_hex(md5(to_utf8('abc')))", "900150983CD24FB0D6963F7D28E17F72")],
        "presto": [("to_hex(md5(to_utf8('abc')))", "900150983CD24FB0D6963F7D28E17F72")],
        "athena": [("to_hex(md5(to_utf8('abc')))", "900150983CD24FB0D6963F7D28E17F72")],
        "clickhouse": [("hex(MD5('abc'))", "900150983CD24FB0D6963F7D28E17F72"), ("hex(255)", "FF")],
        "mysql": [("HEX(255)", "FF"), ("HEX('abc')", "616263"), ("LOWER(HEX('abc'))", "616263"),
                  ("HEX(-1)", "FFFFFFFFFFFFFFFF"), ("HEX(NULL)", None)],
        "spark": [("hex(255)", "FF"), ("hex(-1)", "FFFFFFFFFFFFFFFF")],
        "duckdb": [("hex(255)", "FF"), ("hex(-1)", "FFFFFFFFFFFFFFFF"), ("md5('abc')", "900150983cd24fb0d6963f7d28e17f72")],
        "sqlite": [("hex('abc')", "616263"), ("hex(255)", "323535"), ("hex(1.5)", "312E35"), ("hex(NULL)", ""),
                   ("hex(-1)", "2D31")],
    }),
    "TRIM of a set of characters or of one text": (("trim_removes=AnyOfThem", "trim_removes=TheWhole"), {
        **{d: [("TRIM(BOTH 'xy' FROM 'xyaxbyx')", "axb")] for d in (
            "postgres", "redshift", "cockroachdb", "materialize", "risingwave", "trino", "presto", "athena", "spark",
            "databricks", "clickhouse")},
        **{d: [("TRIM('xyaxbyx', 'xy')", "axb")] for d in ("sqlite", "duckdb", "bigquery", "snowflake", "exasol")},
        **{d: [("TRIM('xy' FROM 'xyaxbyx')", "axb")] for d in ("tsql", "fabric")},
        "oracle": [("LTRIM('xyxhi', 'xy')", "hi"), ("RTRIM('hixyx', 'xy')", "hi"), ("TRIM(BOTH 'x' FROM 'xxaxx')", "a"),
                   ("RTRIM(LTRIM('xyaxbyx', 'xy'), 'xy')", "axb")],
        **{d: [("TRIM(BOTH 'xy' FROM 'xyaxbyx')", "axbyx"), ("TRIM(BOTH 'x' FROM 'xxaxx')", "a")]
           for d in ("mysql", "tidb", "singlestore")},
    }),
    "regular expressions that ignore case": (("kRegexpIgnoresCase",), {
        d: [("'Banana' REGEXP 'AN'", 1), ("'Banana' REGEXP '^b'", 1), ("'Banana' REGEXP 'x'", 0),
            ("REGEXP_SUBSTR('Banana', '[a-z]+')", "Banana")]
        for d in ("mysql", "singlestore")}),
    "group references in a replacement text; the first match or every match": (
        ("kDollarGroupReferences", "kReplaceFirstMatch"), {
            **{d: [("regexp_replace('abc', '(b)', '<$1>')", "a<b>c"), ("regexp_replace('a12b', '[0-9]', '$0$0')", "a1122b"),
                   ("regexp_replace('a12b', '([0-9])([0-9])', '$2$1<$0>')", "a21<12>b")]
               for d in ("trino", "presto", "athena", "spark", "databricks", "hive")},
            **{d: [("regexp_replace('banana', 'a', 'o')", "bonana")]
               for d in ("postgres", "duckdb", "cockroachdb", "materialize", "risingwave")},
        }),
    "regular expressions replaced without a replacement: every match removed": ((), {
        **{d: [("regexp_replace('a1b2', '[0-9]')", "ab"), ("regexp_replace('abc', '[0-9]')", "abc"),
               ("regexp_replace(NULL, '[0-9]')", None)] for d in ("trino", "presto", "athena", "snowflake")},
        "oracle": [("REGEXP_REPLACE('a1b2', '[0-9]')", "ab"), ("REGEXP_REPLACE('abc', '[0-9]')", "abc")],
    }),
    "REPLICATE of a count below zero": ((), {
        d: [("REPLICATE('ab', 2)", "abab"), ("REPLICATE('ab', 0)", ""), ("REPLICATE('ab', -1)", None),
            ("REPLICATE('ab', NULL)", None), ("REPLICATE(NULL, 2)", None),
            ("(SELECT REPLICATE('x', n) FROM (SELECT -3 AS n) AS v)", None)] for d in ("tsql", "fabric")}),
    "the element count of a JSON document that is no array": (("kJsonArrayCountOfOtherNull",), {
        **{d: [("json_array_length('[1, 2, 3]')", 3), ("json_array_length('[]')", 0),
               ("json_array_length('{\"a\": 1}')", None), ("json_array_length('7')", None),
               ("json_array_length(NULL)", None)] for d in ("trino", "presto", "athena", "spark", "databricks")},
        # Its document that is no array: test_engine_json_length.py.
        "snowflake": [("ARRAY_SIZE(PARSE_JSON('[1, 2, 3]'))", 3), ("ARRAY_SIZE(PARSE_JSON('[]'))", 0),
                      ("ARRAY_SIZE(PARSE_JSON(NULL))", None),
                      ("ARRAY_SIZE(PARSE_JSON('{\"a\": [1, 2]}'):a)", 2),
                      ("ARRAY_SIZE(PARSE_JSON('{\"a\": 3}'):a)", None),
                      (_over_row("snowflake", "ARRAY_SIZE(PARSE_JSON(js):a)", js="'{\"a\": [5, 6, 7]}'"), 3)],
    }),
    "brackets and elements of a semi-structured value, as steps of its path": ((), {
        "snowflake": [("PARSE_JSON('{\"a\": [1, 2, 3]}')['a'][1]::INT", 2),
                      ("ARRAY_SIZE(PARSE_JSON('{\"a\": [1, 2]}')['a'])", 2),
                      ("PARSE_JSON('{\"b\": \"x\"}')['b']::STRING", "x"),
                      ("PARSE_JSON('{\"a\": {\"b\": 5}}')['a']['b']::INT", 5),
                      ("PARSE_JSON('[4, 5]')[0]::INT", 4),
                      ("PARSE_JSON('{\"a\": [1, 2, 3]}'):a[2]::INT", 3),
                      ("PARSE_JSON('{\"a\": [{\"c\": 7}]}'):a[0].c::INT", 7),
                      ("PARSE_JSON('{\"a\": 1}')['z']::INT", None),
                      ("PARSE_JSON(NULL)['a']::STRING", None),
                      (_over_row("snowflake", "PARSE_JSON(js)['a'][0]::INT", js="'{\"a\": [8, 9]}'"), 8)],
    }),
    "SPLIT at a plain separator, at an empty one and of the empty text": ((), {
        "bigquery": [("ARRAY_TO_STRING(SPLIT('a,b,,c', ','), '|')", "a|b||c"), ("ARRAY_TO_STRING(SPLIT('a,b'), '|')", "a|b"),
                     ("ARRAY_TO_STRING(SPLIT('a.b', '.'), '|')", "a|b"), ("ARRAY_LENGTH(SPLIT('', ','))", 1),
                     ("ARRAY_TO_STRING(SPLIT('abc', ''), '|')", "a|b|c"), ("ARRAY_LENGTH(SPLIT(NULL, ','))", None),
                     (_over_row("bigquery", "ARRAY_TO_STRING(SPLIT(s, d), '|')", s="'a-b'", d="''"), "a|-|b"),
                     (_over_row("bigquery", "ARRAY_TO_STRING(SPLIT(s, d), '|')", s="'a-b'", d="'-'"), "a|b"),
                     (_over_row("bigquery", "ARRAY_LENGTH(SPLIT(s, d))", s="''", d="'-'"), 1)],
        # The first element of the split of '' is '' (the one element), a later one is past the end.
        "trino": [("split('', ',')[1]", ""), ("element_at(split('', ','), 1)", ""), ("split('a,b', ',')[2]", "b"),
                  (_over_row("trino", "split(s, ',')[1]", s="''"), "")],
        "spark": [("split('', ',')[0]", ""), ("split('a,b', ',')[1]", "b"),
                  (_over_row("spark", "split(s, ',')[0]", s="''"), "")],
    }),
    "an element of a computed array": ((), computed_array_elements()),
    "SPLIT_PART past the last part": (("kSplitPartPastEndNull",), {
        d: [("split_part('a-b', '-', 3)", None), ("split_part('a--b', '-', 2)", ""), ("split_part('a-b', '-', 2)", "b")]
        for d in ("trino", "presto", "athena")}),
    "ROUND to tens, and ties of doubles": (("kFractionLiteralDouble",), {
        "clickhouse": [("round(2.5)", 2), ("round(3.5)", 4), ("round(-2.5)", -2)],
        "oracle": [("ROUND(1264.567, -2)", 1300), ("ROUND(-1250, -2)", -1300)],
        "bigquery": [("ROUND(1234.5678, -2)", 1200), ("ROUND(-1250, -2)", -1300)],
        "postgres": [("ROUND(1264.567, -2)", 1300), ("ROUND(CAST(2.5 AS DOUBLE PRECISION))", 2)],
        "mysql": [("ROUND(1264.567, -1)", 1260)],
        "tsql": [("ROUND(2.567, 1, 1)", 2.5), ("ROUND(2.567, 1, 0)", 2.6), ("ROUND(2.567, 1)", 2.6)],
    }),
    "the length of a text in bytes, and of an array written out": ((), {
        "clickhouse": [("length('héllo')", 6), ("lengthUTF8('héllo')", 5), ("length([1, 2, 3])", 3)],
        "duckdb": [("len([1, 2, 3])", 3), ("length('héllo')", 5)],
    }),
    "SUBSTRING from a start of zero or below": ((), {
        d: substring_start_probes(d, reading) for d, reading in substring_starts().items()}),
    "SUBSTRING of a regular expression": ((), {
        "postgres": [("substring('a1b22' from '[0-9]+')", "1"), ("substring('abc' from '[0-9]+')", None),
                     ("substring('ab12' from 'b([0-9])')", "1"), ("substring(NULL from 'a')", None)],
    }),
    "ROUND of a negated double": ((), {
        "postgres": [("round(-CAST(2.5 AS DOUBLE PRECISION))", -2), ("round(-(CAST(0.5 AS DOUBLE PRECISION)))", 0),
                     ("round(-(-CAST(3.5 AS DOUBLE PRECISION)))", 4)],
    }),
    "a regular expression's match without a group": ((), {
        "bigquery": [("REGEXP_EXTRACT('a1b22', r'[0-9]+')", "1"), ("REGEXP_EXTRACT('a1b22', '[0-9]+')", "1"),
                     ("REGEXP_EXTRACT('ab', r'[0-9]+')", None)],
    }),
    "bytes literals and hex literals": ((), {
        "bigquery": [("TO_HEX(b'\\xAB\\xCD')", "abcd"), ("LENGTH(b'\\xAB\\xCD')", 2), ("TO_HEX(b'a\\x00b')", "610062"),
                     ("TO_HEX(b'\\101\\n')", "410a"), ("TO_HEX(b'\\'x')", "2778"), ("TO_HEX(MD5('abc'))", "900150983cd24fb0d6963f7d28e17f72"),
                     ("LENGTH(MD5('abc'))", 16)],
        "mysql": [("HEX(X'ABCD')", "ABCD"), ("LENGTH(X'ABCD')", 2)],
        "sqlite": [("hex(X'ABCD')", "ABCD"), ("length(CAST(X'ABCD' AS BLOB))", 2)],
    }),
    "binary data into text by a T-SQL style": ((), {
        "tsql": [("CONVERT(VARCHAR(32), HASHBYTES('MD5', 'abc'), 2)", "900150983CD24FB0D6963F7D28E17F72"),
                 ("CONVERT(VARCHAR(40), HASHBYTES('SHA1', 'abc'), 2)", "A9993E364706816ABA3E25717850C26C9CD0D89D"),
                 ("CONVERT(VARCHAR(8), HASHBYTES('MD5', 'abc'), 2)", "90015098")],
    }),
    "INITCAP's word breaks": (("kInitcapWordsByWhitespace", "kInitcapWordsByPunctuation"), {
        **{d: [("initcap('hello wORLD-foo')", "Hello World-foo"), ("initcap('a b')", "A B")]
           for d in ("spark", "databricks", "hive")},
        **{d: [("INITCAP('hello wORLD-foo')", "Hello World-Foo"), ("INITCAP('a b')", "A B")]
           for d in ("postgres", "redshift", "oracle", "snowflake", "bigquery", "cockroachdb", "materialize",
                     "risingwave")},
    }),
    "printf's integer conversions": ((), {
        "sqlite": [("printf('%d', 3.9)", "3"), ("printf('%d|%s|%i', -3.9, 'x', 7)", "-3|x|7"),
                   ("printf('%%d %d', 2)", "%d 2")],
    }),
    "COUNT without an argument": ((), {
        "clickhouse": [("(SELECT count() FROM (SELECT 1 AS x UNION ALL SELECT 2) AS v)", 2)],
    }),
    "negative counts of SUBSTRING, LEFT and RIGHT": ((), {
        d: negative_count_probes(d, reading) for d, reading in negative_counts().items()
        if negative_count_probes(d, reading)}),
    "arrays subscripted from zero": ((), {
        "snowflake": [("ARRAY_CONSTRUCT(10, 20, 30)[1]", 20), ("ARRAY_CONSTRUCT(10, 20, 30)[0]", 10),
                      ("(SELECT a[2] FROM (SELECT ARRAY_CONSTRUCT(10, 20, 30) AS a) AS v)", 30)],
    }),
    "negative counts of SUBSTRING, LEFT and RIGHT held in a column": ((), {
        d: column_count_probes(d, reading) for d, reading in negative_counts().items()
        if column_count_probes(d, reading)}),
    "text cast to bytes, and bytes cast to text": ((), {
        "postgres": [("OCTET_LENGTH(CAST('\\x010203' AS BYTEA))", 3), ("OCTET_LENGTH(CAST('\\xdeadbeef' AS BYTEA))", 4),
                     ("OCTET_LENGTH(CAST('a\\\\b' AS BYTEA))", 3), ("OCTET_LENGTH(CAST('\\101b' AS BYTEA))", 2),
                     ("OCTET_LENGTH(CAST('abc' AS BYTEA))", 3)],
        "duckdb": [("octet_length(CAST('\\xAA\\xBB\\xCC' AS BLOB))", 3), ("octet_length(CAST('a\\x41' AS BLOB))", 2),
                   ("octet_length(CAST('abc' AS BLOB))", 3)],
        "sqlite": [("length(CAST('a\\x41' AS BLOB))", 5), ("length(CAST('\u00e9t\u00e9' AS BLOB))", 5)],
        "tsql": [("CAST(0x414243 AS VARCHAR(10))", "ABC"), ("CAST(0x41 AS VARCHAR(10)) + 'b'", "Ab")],
        "mysql": [("LENGTH(CAST('\u00e9t\u00e9' AS BINARY))", 5), ("HEX(CAST('\u00e9' AS BINARY))", "C3A9"),
                  ("LENGTH(CAST('abc' AS BINARY))", 3)],
    }),
    "MID, SUBSTRING by another name": ((), {
        "mysql": [("MID('warehouse', 2, 3)", "are"), ("MID('abc', -2, 1)", "b"), ("MID('abc', 0, 1)", "")],
    }),
    "PostgreSQL's bit strings": ((), {
        "postgres": [("CAST(x'1F' AS INT)", 31), ("CAST(x'FFFFFFFF' AS INT)", -1), ("CAST(x'FF' AS BIGINT)", 255)],
    }),
    "a search from a start below one or past the end": ((), {
        "mysql": [("LOCATE('b', 'abc', 0)", 0), ("LOCATE('b', 'abc', -1)", 0), ("LOCATE('b', NULL, 0)", None),
                  ("LOCATE('b', 'abcb', 3)", 4), ("LOCATE('', 'abc', 10)", 0), ("LOCATE('', 'abc', 4)", 0),
                  ("LOCATE('', 'abc', 3)", 3), ("LOCATE('', 'abc', 2)", 2)],
        "tsql": [("CHARINDEX('b', 'abc', 0)", 2), ("CHARINDEX('b', 'abc', -3)", 2), ("CHARINDEX('b', 'abcb', 3)", 4)],
        **{d: [("locate('bar', 'foobarbar', 5)", 7), ("locate('b', 'abc', 0)", 0), ("locate('b', 'abc', -1)", 0),
               ("locate('b', NULL, 0)", None), ("locate('b', 'abcb', 3)", 4)] for d in ("spark", "databricks", "hive")},
    }),
    "a backward search from a negative start": (("kInstrBackwards",), {
        **{d: [("INSTR('CORPORATE FLOOR', 'OR', -3)", 5), ("INSTR('CORPORATE FLOOR', 'OR', -2)", 14),
               ("INSTR('CORPORATE FLOOR', 'OR', -1)", 14), ("INSTR('CORPORATE FLOOR', 'OR', -3, 2)", 2),
               ("INSTR('abc', 'x', -1)", 0), ("INSTR('abc', 'abc', -2)", 1), ("INSTR('ab', 'abc', -1)", 0),
               ("INSTR('CORPORATE FLOOR', 'OR', 3)", 5),
               (_over_row(d, "INSTR(s, 'OR', p)", s="'CORPORATE FLOOR'", p="-3"), 5),
               (_over_row(d, "INSTR(s, 'OR', p)", s="'CORPORATE FLOOR'", p="3"), 5),
               (_over_row(d, "INSTR(s, 'OR', p)", s="'CORPORATE FLOOR'", p="-20"), 0),
               (_over_row(d, "INSTR(s, 'OR', p)", s="'CORPORATE FLOOR'", p="20"), 0),
               (_over_row(d, "INSTR(s, x, p)", s="'CORPORATE FLOOR'", x="'OR'", p="-2"), 14),
               (_over_row(d, "INSTR(s, x, 0 - p)", s="'CORPORATE FLOOR'", x="'R'", p="4"), 6)]
           for d in ("oracle", "exasol")},
        "oracle": [(_over_row("oracle", "INSTR(s, 'OR', p)", s="'CORPORATE FLOOR'", p="0"), 0)],
        "bigquery": [("INSTR('banana', 'an', -1)", 4), ("INSTR('banana', 'an', -3)", 4), ("INSTR('banana', 'an', -4)", 2),
                     ("INSTR('banana', 'an', 3)", 4), ("INSTR('banana', 'x', -1)", 0),
                     (_over_row("bigquery", "INSTR(s, 'an', p)", s="'banana'", p="-4"), 2),
                     (_over_row("bigquery", "INSTR(s, 'an', p)", s="'banana'", p="2"), 2),
                     (_over_row("bigquery", "INSTR(s, 'an', p)", s="'banana'", p="-6"), 0)],
    }),
    "T-SQL's + between texts": ((), {
        "tsql": [("UPPER(LEFT('warehouse', 1)) + LOWER(SUBSTRING('warehouse', 2, 100))", "Warehouse"),
                 ("CAST(1 AS VARCHAR(5)) + CAST(2 AS VARCHAR(5))", "12"), ("1 + 2", 3),
                 ("REPLACE('a-b', '-', '') + UPPER('c')", "abC"),
                 ("(SELECT a + b FROM (SELECT 'ab' AS a, 'cd' AS b) AS v)", "abcd"),
                 ("(SELECT v.a + UPPER(b) + a FROM (SELECT CAST(1 AS VARCHAR(5)) AS a, 'x' AS b) AS v)", "1X1"),
                 ("(SELECT a + b FROM (SELECT 'ab' AS a, CAST(NULL AS VARCHAR(5)) AS b) AS v)", None),
                 ("(SELECT a + b FROM (SELECT 1 AS a, 2 AS b) AS v)", 3),
                 ("(SELECT MAX(a + b) FROM (SELECT 'ab' AS a, 'cd' AS b) AS v WHERE a + b = 'abcd')", "abcd")],
    }),
    "HEX of a column, whose type the text does not show": ((), {
        "mysql": [(_over_row("mysql", "HEX(x)", x="255"), "FF"), (_over_row("mysql", "HEX(x)", x="'abc'"), "616263"),
                  (_over_row("mysql", "HEX(x)", x="-1"), "FFFFFFFFFFFFFFFF"), (_over_row("mysql", "HEX(x)", x="NULL"), None),
                  (_over_row("mysql", "HEX(x)", x="X'ABCD'"), "ABCD"), (_over_row("mysql", "HEX(x)", x="'255'"), "323535"),
                  (_over_row("mysql", "HEX(x + 1)", x="254"), "FF"), (_over_row("mysql", "HEX(x * 16)", x="15"), "F0")],
        "postgres": [(_over_row("postgres", "to_hex(x)", x="255"), "ff"), (_over_row("postgres", "to_hex(x + 1)", x="15"), "10"),
                     (_over_row("postgres", "to_hex(x)", x="CAST(-1 AS BIGINT)"), "ffffffffffffffff"),
                     (_over_row("postgres", "to_hex(x)", x="CAST(NULL AS INT)"), None),
                     (_over_row("postgres", "to_hex(x * 2)", x="CAST(NULL AS INT)"), None)],
        "sqlite": [(_over_row("sqlite", "hex(x)", x="255"), "323535"), (_over_row("sqlite", "hex(x)", x="'abc'"), "616263"),
                   (_over_row("sqlite", "hex(x)", x="-1"), "2D31"), (_over_row("sqlite", "hex(x)", x="NULL"), ""),
                   (_over_row("sqlite", "hex(x)", x="X'ABCD'"), "ABCD")],
        "duckdb": [(_over_row("duckdb", "hex(x)", x="255"), "FF"), (_over_row("duckdb", "hex(x)", x="'abc'"), "616263"),
                   (_over_row("duckdb", "hex(x)", x="-1"), "FFFFFFFFFFFFFFFF")],
        "spark": [(_over_row("spark", "hex(x)", x="255"), "FF"), (_over_row("spark", "hex(x)", x="'abc'"), "616263")],
    }),
    "shifts and bit counts of 64-bit integers": ((), {
        "duckdb": [("bit_count(-1)", 32), ("bit_count(7)", 3), ("bit_count(CAST(-1 AS BIGINT))", 64)],
        "sqlite": [("1 << 40", 1 << 40), ("1 << 31", 1 << 31), (_over_row("sqlite", "x << 33", x="1"), 1 << 33),
                   (_over_row("sqlite", "x << n", x="3", n="40"), 3 << 40), (_over_row("sqlite", "x >> n", x="-8", n="1"), -4),
                   ("1 << 4", 16)],
        "mysql": [(_over_row("mysql", "x << 33", x="1"), 1 << 33), (_over_row("mysql", "x << n", x="3", n="40"), 3 << 40),
                  ("1 << 40", 1 << 40), (_over_row("mysql", "x >> n", x="8", n="1"), 4), ("BIT_COUNT(-1)", 64),
                  (_over_row("mysql", "BIT_COUNT(x)", x="-2"), 63), ("BIT_COUNT(7)", 3)],
    }),
    "the length of a number or a hex literal written out": ((), {
        "mysql": [("LENGTH(-12)", 3), ("CHAR_LENGTH(-12)", 3), ("LENGTH(1.50)", 4), ("CHAR_LENGTH(1200)", 4),
                  ("CHAR_LENGTH(X'C3A9')", 2), ("LENGTH(X'C3A9')", 2), ("OCTET_LENGTH(X'C3A9')", 2),
                  ("CHAR_LENGTH(X'414243')", 3)],
        "sqlite": [("length(-12)", 3), ("length(1200)", 4), ("length(X'C3A9')", 2)],
        "spark": [("length(-12)", 3), ("char_length(-12)", 3)],
    }),
    "the length of a column holding a number, a text or bytes": ((), {
        "mysql": [(_over_row("mysql", "LENGTH(x)", x="-12"), 3), (_over_row("mysql", "CHAR_LENGTH(x)", x="-1200"), 5),
                  (_over_row("mysql", "OCTET_LENGTH(x)", x="1200"), 4), (_over_row("mysql", "BIT_LENGTH(x)", x="12"), 16),
                  (_over_row("mysql", "LENGTH(x)", x="'\u00e9'"), 2), (_over_row("mysql", "CHAR_LENGTH(x)", x="'\u00e9'"), 1),
                  (_over_row("mysql", "LENGTH(x)", x="CAST('\u00e9' AS BINARY)"), 2), (_over_row("mysql", "CHAR_LENGTH(x)", x="CAST('\u00e9' AS BINARY)"), 2),
                  (_over_row("mysql", "BIT_LENGTH(x)", x="CAST('\u00e9' AS BINARY)"), 16),
                  (_over_row("mysql", "LENGTH(x)", x="CAST(NULL AS SIGNED)"), None)],
        "sqlite": [(_over_row("sqlite", "length(x)", x="-12"), 3), (_over_row("sqlite", "length(x)", x="1.5"), 3),
                   (_over_row("sqlite", "length(x)", x="'\u00e9'"), 1), (_over_row("sqlite", "length(x)", x="X'C3A9'"), 2)],
        "spark": [(_over_row("spark", "length(x)", x="-12"), 3), (_over_row("spark", "char_length(x)", x="1200"), 4),
                  (_over_row("spark", "octet_length(x)", x="-12"), 3), (_over_row("spark", "bit_length(x)", x="12"), 16),
                  (_over_row("spark", "octet_length(x)", x="'\u00e9'"), 2), (_over_row("spark", "length(x)", x="X'C3A9'"), 2)],
        "hive": [(_over_row("hive", "length(x)", x="-12"), 3)],
        "snowflake": [(_over_row("snowflake", "LENGTH(x)", x="-12"), 3), (_over_row("snowflake", "LEN(x)", x="1200"), 4)],
        "oracle": [(_over_row("oracle", "LENGTH(x)", x="-12"), 3)],
        "tsql": [(_over_row("tsql", "LEN(x)", x="-12"), 3), (_over_row("tsql", "LEN(x)", x="'ab  '"), 2)],
    }),
    "a search from a start held in a column": ((), {
        "mysql": [(_over_row("mysql", "LOCATE('b', s, p)", s="'abcb'", p="3"), 4),
                  (_over_row("mysql", "LOCATE('b', s, p)", s="'abcb'", p="0"), 0),
                  (_over_row("mysql", "LOCATE('b', s, p)", s="'abcb'", p="-1"), 0),
                  (_over_row("mysql", "LOCATE(n, s, p)", n="''", s="'abc'", p="4"), 0),
                  (_over_row("mysql", "LOCATE(n, s, p)", n="''", s="'abc'", p="3"), 3),
                  (_over_row("mysql", "LOCATE('b', s, p)", s="CAST(NULL AS CHAR)", p="0"), None),
                  (_over_row("mysql", "LOCATE('z', s, p)", s="'abc'", p="1"), 0)],
        "tsql": [(_over_row("tsql", "CHARINDEX('b', s, p)", s="'abcb'", p="3"), 4),
                 (_over_row("tsql", "CHARINDEX('b', s, p)", s="'abcb'", p="-2"), 2),
                 (_over_row("tsql", "CHARINDEX('b', s, p)", s="'abcb'", p="0"), 2),
                 (_over_row("tsql", "CHARINDEX('b', s, p - 1)", s="'abcb'", p="4"), 4)],
        **{d: [(_over_row(d, "locate('b', s, p)", s="'abcb'", p="0"), 0),
               (_over_row(d, "locate('b', s, p)", s="'abcb'", p="-2"), 0),
               (_over_row(d, "locate('b', s, p)", s="'abcb'", p="3"), 4),
               (_over_row(d, "locate('b', s, p)", s="'abcb'", p="CAST(NULL AS INT)"), 0),
               (_over_row(d, "locate('b', s, p)", s="CAST(NULL AS STRING)", p="0"), None)]
           for d in ("spark", "databricks", "hive")},
    }),
    "ELEMENT_AT and subscripts counted from the end": ((), {
        "trino": [("element_at(ARRAY[1, 2, 3], -1)", 3), ("element_at(ARRAY[1, 2, 3], 2)", 2),
                  ("element_at(ARRAY[1, 2, 3], 4)", None), ("element_at(ARRAY[1, 2, 3], -4)", None),
                  (_over_row("trino", "element_at(a, n)", a="ARRAY[1, 2, 3]", n="-1"), 3),
                  (_over_row("trino", "element_at(a, n)", a="ARRAY[1, 2, 3]", n="2"), 2)],
        "spark": [("element_at(array(1, 2, 3), -1)", 3), ("element_at(array(1, 2, 3), 1)", 1),
                  (_over_row("spark", "element_at(a, n)", a="array(1, 2, 3)", n="-2"), 2)],
        "duckdb": [("[1, 2, 3][-1]", 3), ("[1, 2, 3][-3]", 1), ("[1, 2, 3][2]", 2)],
        "postgres": [("(ARRAY[1, 2, 3])[-1]", None), ("(ARRAY[1, 2, 3])[2]", 2)],
    }),
    "the length of a generated series": ((), {
        "bigquery": [("ARRAY_LENGTH(GENERATE_ARRAY(1, 5))", 5), ("ARRAY_LENGTH(GENERATE_ARRAY(1, 10, 3))", 4),
                     ("ARRAY_LENGTH(GENERATE_ARRAY(5, 1))", 0), ("ARRAY_LENGTH(GENERATE_ARRAY(5, 1, -2))", 3),
                     ("ARRAY_LENGTH(GENERATE_ARRAY(1, 0, 2))", 0),
                     ("(SELECT ARRAY_LENGTH(GENERATE_ARRAY(a, b)) FROM (SELECT 2 AS a, 4 AS b) AS v)", 3)],
        "snowflake": [("ARRAY_SIZE(ARRAY_GENERATE_RANGE(1, 5))", 4), ("ARRAY_SIZE(ARRAY_GENERATE_RANGE(0, 10, 3))", 4),
                      ("ARRAY_SIZE(ARRAY_GENERATE_RANGE(5, 1))", 0), ("ARRAY_SIZE(ARRAY_GENERATE_RANGE(5, 1, -2))", 2),
                      ("ARRAY_SIZE(ARRAY_GENERATE_RANGE(1, 1))", 0),
                      (_over_row("snowflake", "ARRAY_SIZE(ARRAY_GENERATE_RANGE(a, b))", a="2", b="5"), 3)],
    }),
    "the element count of an array or a generated series": ((), {
        "duckdb": [("len(generate_series(1, 5))", 5), ("array_length(generate_series(1, 10, 3))", 4),
                   ("length(generate_series(5, 1))", 0), ("len(range(5))", 5), ("len(range(1, 10, 4))", 3),
                   ("length([1, 2, 3])", 3), ("len([])", 0), ("array_length([10, 20])", 2),
                   (_over_row("duckdb", "array_length(a)", a="[1, 2]"), 2)],
        "clickhouse": [("length(range(5))", 5), ("length(range(1, 10, 4))", 3), ("length([1, 2, 3])", 3),
                       ("length(array(1, 2))", 2), ("empty([])", 1), ("notEmpty([1])", 1)],
        "snowflake": [("ARRAY_SIZE(ARRAY_CONSTRUCT(1, 2, 3))", 3), ("ARRAY_SIZE(ARRAY_CONSTRUCT())", 0),
                      (_over_row("snowflake", "ARRAY_SIZE(a)", a="ARRAY_CONSTRUCT(1, 2)"), 2)],
        "trino": [("cardinality(sequence(1, 5))", 5), ("cardinality(ARRAY[1, 2])", 2),
                  (_over_row("trino", "cardinality(a)", a="ARRAY[1, 2, 3]"), 3)],
        "spark": [("size(sequence(1, 5))", 5), ("size(array(1, 2))", 2), ("array_size(array(1, 2, 3))", 3),
                  ("size(array())", 0), (_over_row("spark", "size(a)", a="array(1, 2, 3)"), 3)],
        "bigquery": [("ARRAY_LENGTH([1, 2, 3])", 3), ("ARRAY_LENGTH(GENERATE_ARRAY(2, 4))", 3)],
        "postgres": [("cardinality(ARRAY[1, 2, 3])", 3), ("array_length(ARRAY[1, 2], 1)", 2),
                     (_over_row("postgres", "cardinality(a)", a="ARRAY[1, 2, 3]"), 3)],
    }),
    "PostgreSQL's DIV, a quotient cut toward zero": ((), {
        "postgres": [("div(-7, 2)", -3), ("div(7, 2)", 3), ("div(7.5, 2)", 3), ("div(-7.5, 2)", -3), ("div(NULL, 2)", None),
                     (_over_row("postgres", "div(a, b)", a="-9", b="4"), -2)],
    }),
    "Spark's builtins with ordinary arguments": ((), {"spark": SPARK_BUILTINS}),
    "arrays joined into a text, NULL elements left out or written": ((), {
        "trino": [("array_join(ARRAY['a', NULL, 'c'], ',')", "a,c"), ("array_join(ARRAY['a', NULL, 'c'], ',', 'x')", "a,x,c"),
                  ("array_join(ARRAY[1, 2], '-')", "1-2")],
        "spark": [("array_join(array('a', NULL, 'c'), ',')", "a,c"), ("array_join(array('a', NULL, 'c'), ',', 'x')", "a,x,c")],
        "snowflake": [("ARRAY_TO_STRING(ARRAY_CONSTRUCT('a', NULL, 'c'), ',')", "a,,c"),
                      ("ARRAY_TO_STRING(ARRAY_CONSTRUCT('a', 'b'), '-')", "a-b")],
        "postgres": [("array_to_string(ARRAY['a', NULL, 'c'], ',')", "a,c"), ("array_to_string(ARRAY['a', NULL, 'c'], ',', 'x')", "a,x,c")],
        "duckdb": [("array_to_string(['a', NULL, 'c'], ',')", "a,c")],
    }),
    "bytes cast to text: their characters, or their hex": ((), {
        "postgres": [("CAST(CAST('abc' AS BYTEA) AS TEXT)", "\\x616263"), ("CAST(CAST('\\xABCD' AS BYTEA) AS TEXT)", "\\xabcd")],
        "mysql": [("CAST(CAST('abc' AS BINARY) AS CHAR)", "abc"), ("CAST(X'616263' AS CHAR)", "abc")],
        "duckdb": [("CAST(CAST('abc' AS BLOB) AS VARCHAR)", "abc")],
        "sqlite": [("CAST(CAST('abc' AS BLOB) AS TEXT)", "abc"), ("CAST(X'616263' AS TEXT)", "abc")],
    }),
    "SPLIT_PART of part 0 and of parts from the end": ((), {
        "duckdb": [("split_part('a-b-c', '-', 0)", ""), ("split_part('a-b-c', '-', -1)", "c"),
                   ("split_part('a-b-c', '-', 2)", "b"), ("split_part('a-b-c', '-', 4)", ""),
                   (_over_row("duckdb", "split_part(s, '-', n)", s="'a-b-c'", n="0"), ""),
                   (_over_row("duckdb", "split_part(s, '-', n)", s="'a-b-c'", n="3"), "c"),
                   ("split_part(CAST(NULL AS VARCHAR), '-', 0)", None)],
        "snowflake": [("SPLIT_PART('a-b-c', '-', 0)", "a"), ("SPLIT_PART('a-b-c', '-', 1)", "a"),
                      ("SPLIT_PART('a-b-c', '-', 4)", ""),
                      (_over_row("snowflake", "SPLIT_PART(s, '-', n)", s="'a-b-c'", n="0"), "a"),
                      (_over_row("snowflake", "SPLIT_PART(s, '-', n)", s="'a-b-c'", n="2"), "b")],
        "postgres": [("split_part('a-b-c', '-', -1)", "c"), ("split_part('a-b-c', '-', 2)", "b")],
    }),
    "a missing match of a regular expression": ((), {
        "trino": [("regexp_extract('abc', 'x')", None), ("regexp_extract('abc', 'b')", "b")],
        "spark": [("regexp_extract('bcd', '(a)', 1)", ""), ("regexp_extract(NULL, '(a)', 1)", None)],
        "hive": [("regexp_extract('bcd', '(a)', 1)", ""), ("regexp_extract(NULL, '(a)', 1)", None)],
    }),
}
