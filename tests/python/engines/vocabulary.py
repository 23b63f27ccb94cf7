"""The builtin-function vocabularies of the four engine dialects, read from the engines themselves, and the
list files of every dialect (src/sql/vocabulary/*.txt) they are written to and compared with.

PostgreSQL, DuckDB and SQLite name their functions in their catalogues (`pg_proc`, `duckdb_functions()`,
`pragma_function_list`); the few calls their grammar spells without a catalogue row (COALESCE, GREATEST, ...)
are candidates probed one by one. MariaDB names none: each candidate name is called with 0 to 9 NULL
arguments, and the error tells an unknown function (1305, 1630) from a wrong argument count (1582) or
from a call its grammar spells otherwise (1064); every other answer means the call exists.

A name's stability (volatile: a new value at every call; stable: one value per statement) comes from the
catalogues too: `pg_proc.provolatile`, the `stability` of `duckdb_functions()`, SQLite's deterministic flag.
SQLite's flag does not tell volatile from stable, and MariaDB has no catalogue: their tables below are
written from what the two document."""
import os
import textwrap
import re

from .base import EngineError

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
LISTS = os.path.join(ROOT, "src", "sql", "vocabulary")
ENGINE_LISTS = {"postgres": "PostgreSQL", "duckdb": "DuckDB", "sqlite": "SQLite", "mysql": "MariaDB"}
UNBOUNDED = None

# The standard's window functions: whatever kind a catalogue gives them, they need OVER.
WINDOW_ONLY = {"row_number", "rank", "dense_rank", "percent_rank", "cume_dist", "ntile", "lag", "lead",
               "first_value", "last_value", "nth_value"}

_WORD = re.compile(r"^[A-Za-z_][A-Za-z0-9_$]*$")
_LINE = re.compile(r"^(?P<name>\S+)(?:\s+(?P<arity>\S+))?(?:\s+(?P<kinds>[satw]+))?"
                   r"(?:\s+(?P<stability>volatile|stable))?\s*$")
# The least stable first: overloads of one name keep the least stable of them.
STABILITIES = ("volatile", "stable", "")


def function_classes():
    """The rows of src/engine/text/function_classes.def: each name (lower case) with its columns by the names the
    table's header gives them, so a reader never counts positions."""
    text = open(os.path.join(ROOT, "src", "engine", "text", "function_classes.def"), encoding="utf-8").read()
    header = re.search(r'^//\s+QL_FUNCTION_CLASS\("NAME",((?:[^)]|\n//)*)\)', text, re.M)
    columns = [c.strip() for c in header[1].replace("//", "").split(",")]
    rows = {}
    for m in re.finditer(r'^QL_FUNCTION_CLASS\("(\w+)",([\d, ]+)\)', text, re.M):
        values = [int(v) for v in m[2].split(",")]
        assert len(values) == len(columns), m[1]
        rows[m[1].lower()] = dict(zip(columns, values))
    return rows


def least_stable(a, b):
    return min(a, b, key=STABILITIES.index)


class Entry:
    """One name: the argument counts it takes, as ranges (lo, hi) with hi None for no bound, its kinds
    (s scalar, a aggregate, w window, t table) and its stability ("volatile", "stable" or "" for a value of
    its arguments alone)."""

    __slots__ = ("name", "ranges", "kinds", "stability")

    def __init__(self, name, ranges=((0, UNBOUNDED),), kinds="s", stability=""):
        self.name, self.kinds, self.stability = name, kinds, stability
        self.ranges = _merged(ranges)

    def widen(self, ranges, kinds, stability=""):
        self.ranges = _merged(self.ranges + list(ranges))
        self.kinds = "".join(k for k in "satw" if k in self.kinds or k in kinds)
        self.stability = least_stable(self.stability, stability)

    @property
    def lo(self):
        return self.ranges[0][0]

    def arity(self):
        return format_arity(self.ranges)

    def line(self):
        return f"{self.name} {self.arity()} {self.kinds}" + (f" {self.stability}" if self.stability else "")

    def __eq__(self, other):
        return (self.name.lower(), self.ranges, self.kinds, self.stability) == (
            other.name.lower(), other.ranges, other.kinds, other.stability)

    def __repr__(self):
        return f"<{self.line()}>"


def _merged(ranges):
    """Sorted ranges with overlapping and adjacent ones joined."""
    out = []
    for lo, hi in sorted(ranges, key=lambda r: r[0]):
        if out and (out[-1][1] is UNBOUNDED or lo <= out[-1][1] + 1):
            last_lo, last_hi = out[-1]
            out[-1] = (last_lo, UNBOUNDED if UNBOUNDED in (last_hi, hi) else max(last_hi, hi))
        else:
            out.append((lo, hi))
    return out


def format_arity(ranges):
    if ranges == [(0, UNBOUNDED)]:
        return "*"
    parts = []
    for lo, hi in ranges:
        parts.append(f"{lo}+" if hi is UNBOUNDED else str(lo) if lo == hi else f"{lo}-{hi}")
    return ",".join(parts)


def parse_arity(text):
    """The ranges of an arity text: n, n-m, n+ or *, several joined by commas."""
    if text in (None, "*"):
        return [(0, UNBOUNDED)]
    out = []
    for part in text.split(","):
        if part.endswith("+"):
            out.append((int(part[:-1]), UNBOUNDED))
        elif "-" in part:
            lo, hi = part.split("-")
            out.append((int(lo), int(hi)))
        else:
            out.append((int(part), int(part)))
    return _merged(out)


def add(entries, name, ranges, kinds, stability=""):
    key = name.lower()
    if key in entries:
        entries[key].widen(ranges, kinds, stability)
    else:
        entries[key] = Entry(name, ranges, kinds, stability)


def read_list(dialect):
    """The entries of one dialect's list file, by lower-case name, and its header comment lines."""
    entries, header = {}, []
    with open(os.path.join(LISTS, f"{dialect}.txt"), encoding="utf-8") as f:
        for raw in f:
            line = raw.strip()
            if not line or line.startswith("#"):
                if not entries and line.startswith("#"):
                    header.append(line)
                continue
            if line.startswith("%"):
                continue
            m = _LINE.match(line)
            if not m:
                raise ValueError(f"{dialect}.txt: cannot read {line!r}")
            add(entries, m["name"], parse_arity(m["arity"]), m["kinds"] or "s", m["stability"] or "")
    return entries, header


def write_list(dialect, header, entries, directives=()):
    with open(os.path.join(LISTS, f"{dialect}.txt"), "w", encoding="utf-8") as f:
        for line in header:
            f.write(line + "\n")
        f.write("\n")
        for line in directives:
            f.write(line + "\n")
        for key in sorted(entries, key=str.upper):
            f.write(entries[key].line() + "\n")


def list_names():
    return sorted(f[:-4] for f in os.listdir(LISTS) if f.endswith(".txt"))


def all_names():
    """Every name of every list, lower case."""
    names = set()
    for d in list_names():
        names.update(read_list(d)[0])
    return names


def header_of(dialect, how):
    first = textwrap.wrap(f"{ENGINE_LISTS[dialect]}: the builtin functions {how}.", 106)
    return [f"# {line}" for line in first] + [
        "# Written by `tests/python/engines/manage.py vocabulary`; the engine tests fail while it and the engine",
        "# disagree. Each line: name, the argument counts it takes (n, n-m, n+, or * for any, several joined by",
        "# commas), its kinds (s scalar, a aggregate, w window, t table) and, for a call whose value is not one",
        "# of its arguments alone, its stability (volatile: new at every call; stable: one per statement)."]


def _kinds_for(name, kinds, window_for=""):
    """The standard's window functions are window functions whatever the catalogue says, and no scalar
    calls; `window_for` is the kind a catalogue gives them in place of the window kind (PostgreSQL's
    hypothetical-set RANK is an aggregate besides)."""
    if name.lower() not in WINDOW_ONLY:
        return kinds
    return "".join(k for k in "aw" if k == "w" or (k in kinds and k not in window_for))


# ---------------------------------------------------------------- calls the grammar spells

# Calls each engine reads without a catalogue row of that name, with the probe that shows it takes
# the call: (name, arity, kinds, probe). The clock calls are stable: one value per statement.
SYNTAX_CALLS = {
    "postgres": [
        ("coalesce", "1+", "s", "SELECT COALESCE(NULL, 1)"),
        ("nullif", "2", "s", "SELECT NULLIF(1, 2)"),
        ("greatest", "1+", "s", "SELECT GREATEST(1, 2)"),
        ("least", "1+", "s", "SELECT LEAST(1, 2)"),
        ("current_date", "0", "s", "SELECT CURRENT_DATE"),
        ("current_time", "0-1", "s", "SELECT CURRENT_TIME(1)"),
        ("current_timestamp", "0-1", "s", "SELECT CURRENT_TIMESTAMP(1)"),
        ("localtime", "0-1", "s", "SELECT LOCALTIME(1)"),
        ("localtimestamp", "0-1", "s", "SELECT LOCALTIMESTAMP(1)"),
        ("current_role", "0", "s", "SELECT CURRENT_ROLE"),
        ("current_catalog", "0", "s", "SELECT CURRENT_CATALOG"),
        ("user", "0", "s", "SELECT USER"),
        ("trim", "1-2", "s", "SELECT TRIM(' a ')"),
        ("grouping", "1+", "s", "SELECT GROUPING(a) FROM (SELECT 1 AS a) t GROUP BY a"),
        ("xmlelement", "1+", "s", "SELECT XMLELEMENT(NAME a, 'x')"),
        ("xmlforest", "1+", "s", "SELECT XMLFOREST(1 AS a)"),
        ("xmlattributes", "1+", "s", "SELECT XMLELEMENT(NAME a, XMLATTRIBUTES(1 AS b))"),
        ("xmlconcat", "1+", "s", "SELECT XMLCONCAT(XMLPARSE(CONTENT '<a/>'))"),
        ("xmlparse", "1", "s", "SELECT XMLPARSE(CONTENT '<a/>')"),
        ("xmlpi", "1-2", "s", "SELECT XMLPI(NAME php)"),
        ("xmlroot", "2-3", "s", "SELECT XMLROOT(XMLPARSE(CONTENT '<a/>'), VERSION '1.0')"),
        ("xmlserialize", "1", "s", "SELECT XMLSERIALIZE(CONTENT XMLPARSE(CONTENT '<a/>') AS text)"),
        ("row", "*", "s", "SELECT ROW(1, 2)"),
        ("array", "1", "s", "SELECT ARRAY(SELECT 1)"),
    ],
    "duckdb": [
        ("coalesce", "1+", "s", "SELECT COALESCE(NULL, 1)"),
        ("if", "3", "s", "SELECT IF(TRUE, 1, 2)"),
        ("ifnull", "2", "s", "SELECT IFNULL(NULL, 1)"),
        ("extract", "1", "s", "SELECT EXTRACT(YEAR FROM DATE '2020-01-01')"),
        ("percentile_cont", "1", "a", "SELECT PERCENTILE_CONT(0.5) WITHIN GROUP (ORDER BY x) FROM (SELECT 1 AS x) t"),
        ("percentile_disc", "1", "a", "SELECT PERCENTILE_DISC(0.5) WITHIN GROUP (ORDER BY x) FROM (SELECT 1 AS x) t"),
        ("grouping", "1+", "s", "SELECT GROUPING(a) FROM (SELECT 1 AS a) t GROUP BY a"),
        ("grouping_id", "1+", "s", "SELECT GROUPING_ID(a) FROM (SELECT 1 AS a) t GROUP BY a"),
        ("current_time", "0", "s", "SELECT CURRENT_TIME"),
        ("current_timestamp", "0", "s", "SELECT CURRENT_TIMESTAMP"),
        ("localtime", "0", "s", "SELECT LOCALTIME"),
        ("localtimestamp", "0", "s", "SELECT LOCALTIMESTAMP"),
        ("trim", "1-2", "s", "SELECT TRIM(' a ')"),
        ("columns", "1", "s", "SELECT COLUMNS(*) FROM (SELECT 1 AS a) t"),
        ("unnest", "1+", "t", "SELECT UNNEST([1, 2])"),
        ("struct_pack", "1+", "s", "SELECT STRUCT_PACK(a := 1)"),
        ("try", "1", "s", "SELECT TRY(1)"),
        ("try_cast", "1", "s", "SELECT TRY_CAST(1 AS INT)"),
        ("array", "1", "s", "SELECT ARRAY(SELECT 1)"),
    ],
    "sqlite": [
        ("json_each", "1-2", "t", "SELECT * FROM json_each('[1]')"),
        ("json_tree", "1-2", "t", "SELECT * FROM json_tree('[1]')"),
        ("current_date", "0", "s", "SELECT CURRENT_DATE"),
        ("current_time", "0", "s", "SELECT CURRENT_TIME"),
        ("current_timestamp", "0", "s", "SELECT CURRENT_TIMESTAMP"),
    ],
    "mysql": [
        ("current_date", "0", "s", "SELECT CURRENT_DATE"),
        ("current_time", "0-1", "s", "SELECT CURRENT_TIME(1)"),
        ("current_timestamp", "0-1", "s", "SELECT CURRENT_TIMESTAMP(1)"),
        ("localtime", "0-1", "s", "SELECT LOCALTIME(1)"),
        ("localtimestamp", "0-1", "s", "SELECT LOCALTIMESTAMP(1)"),
        ("current_user", "0", "s", "SELECT CURRENT_USER"),
        ("utc_date", "0", "s", "SELECT UTC_DATE"),
        ("utc_time", "0-1", "s", "SELECT UTC_TIME(1)"),
        ("utc_timestamp", "0-1", "s", "SELECT UTC_TIMESTAMP(1)"),
        ("cast", "1", "s", "SELECT CAST(1 AS CHAR)"),
        ("convert", "1-2", "s", "SELECT CONVERT(1, CHAR)"),
        ("extract", "1", "s", "SELECT EXTRACT(DAY FROM '2020-01-02')"),
        ("date_add", "2", "s", "SELECT DATE_ADD('2020-01-02', INTERVAL 1 DAY)"),
        ("date_sub", "2", "s", "SELECT DATE_SUB('2020-01-02', INTERVAL 1 DAY)"),
        ("timestampadd", "3", "s", "SELECT TIMESTAMPADD(DAY, 1, '2020-01-02')"),
        ("timestampdiff", "3", "s", "SELECT TIMESTAMPDIFF(DAY, '2020-01-02', '2020-01-03')"),
        ("get_format", "2", "s", "SELECT GET_FORMAT(DATE, 'ISO')"),
        ("trim", "1-2", "s", "SELECT TRIM(LEADING 'a' FROM 'ab')"),
        ("position", "2", "s", "SELECT POSITION('a' IN 'ab')"),
        ("count", "0-1", "a", "SELECT COUNT(*)"),
        ("default", "1", "s", ["CREATE TEMPORARY TABLE default_probe (c INT DEFAULT 1)",
                               "SELECT DEFAULT(c) FROM default_probe"]),
        # Window functions alone: a plain call is a syntax error.
        ("median", "1", "w", "SELECT MEDIAN(1) OVER ()"),
        ("percentile_cont", "1", "w", "SELECT PERCENTILE_CONT(0.5) WITHIN GROUP (ORDER BY 1) OVER ()"),
        ("percentile_disc", "1", "w", "SELECT PERCENTILE_DISC(0.5) WITHIN GROUP (ORDER BY 1) OVER ()"),
        ("json_table", "2+", "t", "SELECT * FROM JSON_TABLE('[1]', '$[*]' COLUMNS (a INT PATH '$')) AS t"),
        ("match", "2+", "s", None),
        ("values", "1", "s", ["CREATE TEMPORARY TABLE probe_values (a INT PRIMARY KEY)",
                              "INSERT INTO probe_values VALUES (1) ON DUPLICATE KEY UPDATE a = VALUES(a)",
                              "DROP TEMPORARY TABLE probe_values"]),
    ],
}


# The session and clock calls among them: one value per statement.
_STABLE_SYNTAX_CALLS = {"current_date", "current_time", "current_timestamp", "localtime", "localtimestamp",
                        "current_role", "current_catalog", "user", "current_user", "utc_date", "utc_time",
                        "utc_timestamp"}


def _probe_syntax_calls(engine, dialect, entries):
    for name, arity, kinds, probe in SYNTAX_CALLS[dialect]:
        if isinstance(probe, list):
            engine.script(";\n".join(probe))  # the call stands only inside a statement of its own
        elif probe is not None:
            engine.run(probe)  # a refusal is the engine disagreeing with this table: it raises
        add(entries, name, parse_arity(arity), kinds, "stable" if name in _STABLE_SYNTAX_CALLS else "")


# ---------------------------------------------------------------- PostgreSQL

# Every function of pg_catalog a query can call, less the type input and output, index, aggregate and
# selectivity support routines, those over the internal pseudo-type, the handlers, trigger functions and
# the binary-upgrade helpers.
# An ordered-set aggregate takes its direct arguments in parentheses and the rest after WITHIN GROUP.
_PG_QUERY = """
SELECT p.proname,
       CASE WHEN g.aggkind IN ('o', 'h') THEN g.aggnumdirectargs ELSE p.pronargs END,
       CASE WHEN g.aggkind IN ('o', 'h') THEN 0 ELSE p.pronargdefaults END,
       p.provariadic <> 0 AND coalesce(g.aggkind, 'n') <> 'o', p.prokind, p.proretset, p.provolatile
FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace LEFT JOIN pg_aggregate g ON g.aggfnoid = p.oid
WHERE n.nspname = 'pg_catalog' AND p.prokind <> 'p' AND p.proname NOT LIKE 'binary\\_upgrade\\_%'
  AND p.prorettype NOT IN ('trigger'::regtype, 'event_trigger'::regtype, 'internal'::regtype,
      'language_handler'::regtype, 'fdw_handler'::regtype, 'index_am_handler'::regtype,
      'table_am_handler'::regtype, 'tsm_handler'::regtype)
  AND NOT ('internal'::regtype = ANY (p.proargtypes::oid[]))
  AND NOT EXISTS (SELECT 1 FROM pg_type t WHERE p.oid IN (t.typinput, t.typoutput, t.typreceive, t.typsend,
      t.typmodin, t.typmodout, t.typanalyze, t.typsubscript))
  AND NOT EXISTS (SELECT 1 FROM pg_amproc a WHERE a.amproc = p.oid)
  AND NOT EXISTS (SELECT 1 FROM pg_aggregate g WHERE p.oid IN (g.aggtransfn, g.aggfinalfn, g.aggcombinefn,
      g.aggserialfn, g.aggdeserialfn, g.aggmtransfn, g.aggminvtransfn, g.aggmfinalfn))
  AND NOT EXISTS (SELECT 1 FROM pg_operator o WHERE p.oid IN (o.oprrest, o.oprjoin))
"""


# The type names of pg_catalog: PostgreSQL reads a call of one as a cast (json(x), int4(x)).
_PG_TYPES = """
SELECT t.typname FROM pg_type t JOIN pg_namespace n ON n.oid = t.typnamespace
WHERE n.nspname = 'pg_catalog' AND t.typtype IN ('b', 'd', 'e', 'r', 'm') AND t.typname !~ '^_'
"""


def postgres_vocabulary(engine):
    entries = {}
    for name, nargs, ndefaults, variadic, kind, retset, volatility in engine.run(_PG_QUERY):
        kinds = {"a": "a", "w": "w"}.get(kind, "t" if retset else "s")
        add(entries, name, [(nargs - ndefaults, UNBOUNDED if variadic else nargs)], _kinds_for(name, kinds),
            {"v": "volatile", "s": "stable"}.get(volatility, ""))
    for (name,) in engine.run(_PG_TYPES):
        if name.lower() in entries or not _WORD.match(name):
            continue
        try:
            engine.run(f"SELECT {name}(NULL)")
        except EngineError:
            continue  # a keyword of its own syntax (timestamp, interval) or no cast from unknown
        add(entries, name, [(1, 1)], "s")
    _probe_syntax_calls(engine, "postgres", entries)
    return entries


# ---------------------------------------------------------------- DuckDB

_DUCKDB_QUERY = """
SELECT function_name, function_type, len(parameters), varargs IS NOT NULL, stability
FROM duckdb_functions()
WHERE function_type IN ('scalar', 'aggregate', 'macro', 'table', 'table_macro')
"""


def duckdb_vocabulary(engine):
    entries = {}
    for name, ftype, nparams, varargs, stability in engine.run(_DUCKDB_QUERY):
        if not _WORD.match(name) or name.startswith("__"):
            continue  # operators and the internal compression calls
        kinds = {"aggregate": "a", "table": "t", "table_macro": "t"}.get(ftype, "s")
        # A vararg function takes its fixed parameters, then any number more.
        add(entries, name, [(nparams, UNBOUNDED if varargs else nparams)], _kinds_for(name, kinds, "a"),
            {"VOLATILE": "volatile", "CONSISTENT_WITHIN_QUERY": "stable"}.get(stability, ""))
    # The catalogue gives one signature of a window function (LAG's three arguments): ask each count.
    for name in sorted(WINDOW_ONLY & set(entries)):
        taken = []
        for n in range(5):
            try:
                engine.run(f"SELECT {_call(name, n)}")
                taken.append(n)
            except EngineError as e:
                if not re.search(r"argument|parameter|No function matches", e.message):
                    taken.append(n)
        entries[name] = Entry(entries[name].name, _ranges_of(taken), "w", entries[name].stability)
    _probe_syntax_calls(engine, "duckdb", entries)
    return entries


# ---------------------------------------------------------------- SQLite

# SQLite flags the scalars that are not deterministic (SQLITE_DETERMINISTIC unset); of those, its
# documentation says these draw a new value at every call (or load code), and the others (the clock, the session's counts,
# the library's version) hold one value while a statement steps.
_SQLITE_DETERMINISTIC = 0x800
SQLITE_VOLATILE = {"random", "randomblob", "load_extension"}


def sqlite_vocabulary(engine):
    entries = {}
    variadic = {}
    for name, ftype, narg, flags in engine.run(
            "SELECT name, type, narg, flags FROM pragma_function_list WHERE builtin"):
        if not _WORD.match(name):
            continue  # the JSON arrows
        kinds = {"a": "a", "w": "aw"}.get(ftype, "s")
        stability = ""
        if ftype == "s" and not flags & _SQLITE_DETERMINISTIC:
            stability = "volatile" if name.lower() in SQLITE_VOLATILE else "stable"
        if narg < 0:
            variadic[name.lower()] = least_stable(variadic.get(name.lower(), ""), stability)
        else:
            add(entries, name, [(narg, narg)], _kinds_for(name, kinds, "a"), stability)
    # A function of any argument count in the list still checks its count when called: ask it.
    for name, stability in sorted(variadic.items()):
        taken = []
        for n in range(_MOST_ARGUMENTS + 1):
            try:
                engine.run(f"SELECT {_call(name, n)}")
                taken.append(n)
            except EngineError as e:
                if "wrong number of arguments" not in e.message:
                    taken.append(n)
        add(entries, name, _ranges_of(taken), "s", stability)
    _probe_syntax_calls(engine, "sqlite", entries)
    return entries


# ---------------------------------------------------------------- MariaDB

_UNKNOWN = (1305, 1630)
# Words MariaDB reads as an operator or a keyword before a parenthesis rather than as a call.
_NOT_CALLS = {"not", "binary", "character", "row", "exists", "sql_tsi_year", "sql_tsi_month", "sql_tsi_day",
              "sql_tsi_hour", "sql_tsi_minute", "sql_tsi_second", "sql_tsi_week", "sql_tsi_quarter"}
_WRONG_COUNT = (1582,)
_SYNTAX = (1064,)
_MOST_ARGUMENTS = 9


def _code(e):
    m = re.match(r"ERROR (\d+):", e.message)
    return int(m.group(1)) if m else None


def _mariadb_answer(engine, sql):
    """'ok' when the engine takes the call, else 'unknown', 'count' or 'syntax'."""
    try:
        engine.run(sql)
        return "ok"
    except EngineError as e:
        code = _code(e)
        if code in _UNKNOWN:
            return "unknown"
        if code in _WRONG_COUNT:
            return "count"
        if code in _SYNTAX:
            return "syntax"
        return "ok"  # a type, value or context error: the call itself exists


def _ranges_of(taken):
    """The ranges of argument counts probed from 0 to _MOST_ARGUMENTS; a run reaching the last two is
    taken to have no bound (some calls take pairs: 8 arguments and not 9)."""
    ranges = []
    for n in sorted(taken):
        if ranges and ranges[-1][1] == n - 1:
            ranges[-1] = (ranges[-1][0], n)
        else:
            ranges.append((n, n))
    if ranges and ranges[-1][1] >= _MOST_ARGUMENTS - 1:
        lo = ranges[-1][0]
        while len(ranges) > 1 and ranges[-2][1] >= lo - 2:
            lo = ranges[-2][0]
            ranges.pop()
        ranges[-1] = (lo, UNBOUNDED)
    return ranges


def _call(name, n):
    over = " OVER ()" if name.lower() in WINDOW_ONLY else ""
    return f"{name}({', '.join(['NULL'] * n)}){over}"


# MariaDB keeps no catalogue of its functions: the stability of each call as its documentation gives it.
MARIADB_STABILITY = {
    "volatile": {"rand", "uuid", "uuid_short", "sys_guid", "sysdate", "sleep", "benchmark", "get_lock",
                 "release_lock", "release_all_locks", "is_free_lock", "is_used_lock", "master_pos_wait",
                 "master_gtid_wait", "random_bytes", "nextval", "setval", "lastval", "load_file"},
    "stable": {"now", "current_timestamp", "localtime", "localtimestamp", "curdate", "current_date", "curtime",
               "current_time", "utc_date", "utc_time", "utc_timestamp", "unix_timestamp", "database", "schema",
               "user", "current_user", "session_user", "system_user", "version", "connection_id", "current_role",
               "last_insert_id", "row_count", "found_rows", "binlog_gtid_pos"},
}


def _mariadb_stability(name):
    return next((s for s, names in MARIADB_STABILITY.items() if name.lower() in names), "")


def mariadb_vocabulary(engine, candidates):
    """The candidates MariaDB takes as calls, with the argument counts and kinds it takes them with."""
    entries = {}
    for name in sorted(candidates):
        if not _WORD.match(name) or "$" in name or name.lower() in _NOT_CALLS:
            continue
        # One probe settles most names: an unknown one answers 1305 whatever its arguments.
        first = _mariadb_answer(engine, f"SELECT {_call(name, 1)}")
        if first == "unknown":
            continue
        answers = {1: first}
        for n in range(0, _MOST_ARGUMENTS + 1):
            if n not in answers:
                answers[n] = _mariadb_answer(engine, f"SELECT {_call(name, n)}")
        taken = [n for n, a in answers.items() if a == "ok"]
        if not taken:
            continue
        ranges = _ranges_of(taken)
        # An aggregate folds the two rows of its input into one.
        rows = None
        try:
            rows = engine.run(f"SELECT {_call(name, min(taken))} FROM (SELECT 1 AS x UNION ALL SELECT 2) AS two")
        except EngineError:
            pass
        kinds = "a" if rows is not None and len(rows) == 1 else "s"
        add(entries, name.lower(), ranges, _kinds_for(name, kinds), _mariadb_stability(name))
    _probe_syntax_calls(engine, "mysql", entries)
    for key, e in entries.items():
        e.stability = least_stable(e.stability, _mariadb_stability(key))
    return entries


def mariadb_candidates(engine):
    """Every name of every list, and every topic of MariaDB's help tables that reads as a name."""
    names = set(all_names())
    for (topic,) in engine.run("SELECT name FROM mysql.help_topic"):
        word = topic.replace("\\_", "_").split("(")[0].strip()
        if _WORD.match(word):
            names.add(word.lower())
    return names


def _mark_windowed_aggregates(engine, entries):
    """An aggregate the engine also computes over a window (sum(x) OVER (...)) is a window function besides:
    each is called so with the fewest arguments it takes (one at least, where it takes one), NULLs, numbers or strings (PostgreSQL finds no one
    sum of a NULL); one the engine refuses so whatever they are (an ordered-set aggregate, MariaDB's
    GROUP_CONCAT) stays an aggregate alone."""
    for e in entries.values():
        if "a" not in e.kinds or "w" in e.kinds:
            continue
        calls = [f"{e.name}({', '.join([value] * n)})" for n in sorted({e.lo, max(e.lo, 1)})
                 for value in ("NULL", "1", "'1'")]
        for call in calls:
            try:
                engine.run(f"SELECT {call} OVER ()")
            except EngineError:
                continue
            e.widen([], "w")
            break
    return entries


def engine_vocabulary(servers, dialect):
    engine = servers.get(dialect).database("vocabulary")
    if dialect == "postgres":
        return _mark_windowed_aggregates(engine, postgres_vocabulary(engine))
    if dialect == "duckdb":
        return _mark_windowed_aggregates(engine, duckdb_vocabulary(engine))
    if dialect == "sqlite":
        return _mark_windowed_aggregates(engine, sqlite_vocabulary(engine))
    return _mark_windowed_aggregates(engine, mariadb_vocabulary(engine, mariadb_candidates(engine)))


HOW = {
    "postgres": "of PostgreSQL's pg_catalog that a query can call (pg_proc, less the type, index and "
                "aggregate support routines), the type names it reads as casts and the calls its grammar "
                "spells, probed",
    "duckdb": "DuckDB lists in duckdb_functions(), less operators and internal calls, and the calls its "
              "grammar spells, probed",
    "sqlite": "SQLite lists in pragma_function_list, and its table-valued JSON functions, probed",
    "mysql": "MariaDB takes: every name of every list and of its help tables, each called with 0 to 9 "
             "arguments, kept when an argument count is taken",
}


# The counts and kinds are the engine's own; PostgreSQL reads a scalar call in FROM as a table of one row
# (probed by the engine test with SELECT * FROM lower('A')).
DIRECTIVES = {"postgres": ["%counts", "%scalar-from"], "duckdb": ["%counts"], "sqlite": ["%counts"],
              "mysql": ["%counts"]}


def differences(expected, found):
    """What one list and the engine's vocabulary disagree on, one line each."""
    out = []
    for key in sorted(set(expected) | set(found)):
        e, f = expected.get(key), found.get(key)
        if e is None:
            out.append(f"+ {f.line()}")
        elif f is None:
            out.append(f"- {e.line()}")
        elif e != f:
            out.append(f"~ {e.line()}  ->  {f.line()}")
    return out
