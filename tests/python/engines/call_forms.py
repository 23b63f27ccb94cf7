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


# Per row name: (argument literals, or an aggregate's rows, the value).
PROBES = {
    "STARTS_WITH": [(("'abc'", "'ab'"), 1), (("'abc'", "'bc'"), 0), (("'abc'", "''"), 1), (("'ab'", "'abc'"), 0),
                    (("NULL", "'a'"), None), (("'a'", "NULL"), None), (("'été'", "'ét'"), 1)],
    "ENDS_WITH": [(("'abc'", "'bc'"), 1), (("'abc'", "'ab'"), 0), (("'abc'", "''"), 1), (("'bc'", "'abc'"), 0),
                  (("'c'", "'xyzabc'"), 0), (("NULL", "'a'"), None), (("'a'", "NULL"), None), (("'café'", "'fé'"), 1)],
    "STRLEN": [(("'abc'",), 3), (("'héllo'",), 6), (("''",), 0), (("NULL",), None)],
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
    "BITAND": [(("12", "10"), 8), (("0", "7"), 0), (("-5", "-3"), -7), (("NULL", "1"), None)],
    "BITOR": [(("12", "10"), 14), (("0", "0"), 0), (("-5", "3"), -5), (("NULL", "1"), None)],
    "BITXOR": [(("12", "10"), 6), (("5", "5"), 0), (("-5", "3"), -8), (("NULL", "1"), None)],
    "BITWISE_LEFT_SHIFT": [(("1", "4"), 16), (("3", "0"), 3), (("NULL", "1"), None)],
    "BITSHIFTLEFT": [(("1", "4"), 16), (("3", "0"), 3), (("NULL", "1"), None)],
    "BITSHIFTRIGHT": [(("16", "2"), 4), (("3", "0"), 3), (("NULL", "1"), None)],
    "SHIFTRIGHT": [(("16", "2"), 4), (("-16", "2"), -4), (("3", "0"), 3), (("NULL", "1"), None)],
    "BITWISE_NOT": [(("5",), -6), (("0",), -1), (("-1",), 0), (("NULL",), None)],
    "PMOD": [(("7", "3"), 1), (("-7", "3"), 2), (("7", "-3"), 1), (("-7", "-3"), -1), (("6", "3"), 0),
             (("NULL", "3"), None)],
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
    "match/2/clickhouse": [(("'abc'", "'^a'"), 1), (("'abc'", "'^b'"), 0)],
    "extract/2/clickhouse": [(("'abc12'", "'[0-9]+'"), "12")],
    "TO_CHAR/1/postgres": [(("1234.5", "'FM9999.00'"), "1234.50"), (("0.5", "'FM0.0'"), "0.5")],
    "BIT_COUNT/1/mysql": [(("7",), 3), (("0",), 0), (("NULL",), None)],
    "BITSHIFTLEFT/2/snowflake": [(("1", "4"), 16), (("5", "1"), 10)],
    "BITSHIFTRIGHT/2/snowflake": [(("16", "2"), 4), (("5", "1"), 2)],
    "BITNOT/1/snowflake": [(("5",), -6), (("-1",), 0)],
    "ENCODE/2/postgres": [(("'abc'", "'base64'"), "YWJj"), (("'abc'", "'hex'"), "616263")],
    "DECODE/2/postgres": [(("'YWJj'", "'base64'"), "abc"), (("'616263'", "'hex'"), "abc")],
    "ENCODE/2/spark": [(("'abc'", "'UTF-8'"), "abc")],
    "DECODE/2/spark": [(("X'616263'", "'UTF-8'"), "abc")],
}

# Rows whose form needs what some engine targets lack, or that are the form only where the target reads
# the name otherwise: there the call is refused by name.
REFUSED = {"BITSHIFTLEFT": ("mysql", "sqlite"), "BITSHIFTRIGHT": ("mysql", "sqlite")}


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
            **{d: [("regexp_replace('abc', '(b)', '<$1>')", "a<b>c")]
               for d in ("trino", "presto", "athena", "spark", "databricks", "hive")},
            **{d: [("regexp_replace('banana', 'a', 'o')", "bonana")]
               for d in ("postgres", "duckdb", "cockroachdb", "materialize", "risingwave")},
        }),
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
    "a missing match of a regular expression": ((), {
        "trino": [("regexp_extract('abc', 'x')", None), ("regexp_extract('abc', 'b')", "b")],
        "spark": [("regexp_extract('bcd', '(a)', 1)", ""), ("regexp_extract(NULL, '(a)', 1)", None)],
        "hive": [("regexp_extract('bcd', '(a)', 1)", ""), ("regexp_extract(NULL, '(a)', 1)", None)],
    }),
}
