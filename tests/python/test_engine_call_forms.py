"""The call forms (src/sql/pipeline/transforms/call_forms.def) on the engines: every row's probes, written with
each name of the row a source dialect's list has, translated from that source into each engine target, give
the value the source documents (engines/call_forms.py). A target that has the call keeps it; one that lacks
it takes the row's form, or refuses the call by name where the form needs what the target lacks (REFUSED).
Where the source is an engine, the probes run on it as written first, which checks the hand-written values.

The probes of one source and target go to the engine in one query (engines/functions.py)."""
import datetime

import math

import re

import pytest

import quorlane_core as q
from engines import ENGINES, EngineError
from engines.call_forms import PROBES, REFUSED, SEMANTICS, SENSE_PROBES, dialect_sets, probe_sql, rows, senses
from engines.families import load_facts
from engines.functions import run_batch, translated_expression, vocabularies
from engines.rows import same_value

ROWS = rows()
SENSES = senses()
VOCABULARIES = vocabularies()


def spellings(row, source):
    """The row's names the source's list has, as the list spells them."""
    listed = VOCABULARIES[source]
    return sorted({listed[n.upper()][0] for n in row.names if n.upper() in listed})


def value_for(value, source):
    """A probe's value, or the source's own where the dialects document different ones ({dialect: value}, ""
    for the rest)."""
    return value.get(source, value[""]) if isinstance(value, dict) else value


# Each probe's arguments, by its expression.
ARGUMENTS = {}


def argument_refused(text, sql, source, target):
    """Whether the refusal is of an argument of the probe the target cannot hold alone (a NaN in MariaDB)."""
    return any(translated_expression(q, f"SELECT {a} AS p", source, target) == ("refused", text)
               for a in ARGUMENTS.get(sql, ()))


def probes(source):
    """(row, spelling, expression, value) of every row the source has."""
    out, seen = [], set()
    for row in ROWS:
        if row.sources and source not in row.sources:
            continue
        for name in spellings(row, source):
            for args, value in PROBES[row.key]:
                # A row of a name that has rows by argument count takes the probes of its count.
                if not callable(args) and not row.fewest <= len(args) <= row.most:
                    continue
                sql = probe_sql(name, args)
                # The first row a call matches is its form, as the build takes them.
                if sql in seen:
                    continue
                seen.add(sql)
                ARGUMENTS[sql] = () if callable(args) else args
                out.append((row, name, sql, value_for(value, source)))
    return out


SOURCES = sorted(s for s in VOCABULARIES if s != "generic" and probes(s))


def same(value, expected):
    if expected is None or value is None:
        return value is None and expected is None
    # A date stays a date: a midnight timestamp (SQLite's text of one) compares alike, but is another type.
    if type(expected) is datetime.date and (isinstance(value, datetime.datetime) or (isinstance(value, str) and len(value) > 10)):
        return False
    return same_value(value, expected)


def test_every_row_has_probes_and_a_source():
    assert {r.key for r in ROWS} == set(PROBES)
    sourced = {row.key for s in SOURCES for row, _, _, _ in probes(s)}
    assert sourced == set(PROBES), f"rows no source dialect's list names: {set(PROBES) - sourced}"


@pytest.mark.parametrize("source", [s for s in SOURCES if s in ENGINES])
def test_the_values_are_the_source_engines(engine_servers, source):
    cases = probes(source)
    values = run_batch(engine_servers.get(source).database("call_forms"), [sql for _, _, sql, _ in cases])
    wrong = [f"{sql}: {value!r}, written {expected!r}" for (_, _, sql, expected), value in zip(cases, values)
             if not same(value, expected)]
    assert not wrong, "\n".join(wrong)


@pytest.mark.parametrize("target", ENGINES)
@pytest.mark.parametrize("source", SOURCES)
def test_each_row_gives_the_sources_value(engine_servers, source, target):
    if source == target:
        pytest.skip("a dialect's own calls written back into it")
    cases = probes(source)
    failures = []
    ran = []
    for row, name, sql, expected in cases:
        status, text = translated_expression(q, f"SELECT {sql} AS p", source, target)
        refused = {target, f"{source}>{target}"} & set(REFUSED.get(row.name, ()) + REFUSED.get(f"{row.name}/{row.fewest}", ()))
        if status == "ok" and not refused:
            ran.append((sql, text, expected))
        elif status == "refused" and refused and (text.upper().startswith(f"UNSUPPORTED: {name.upper()} ") or
                                                  argument_refused(text, sql, source, target)):
            continue
        elif refused:
            failures.append(f"{sql}: refused by name on {target}, as it lacks what the form needs; given {status}: {text}")
        else:
            failures.append(f"{sql}: {text}")
    values = run_batch(engine_servers.get(target).database("call_forms"), [text for _, text, _ in ran])
    for (sql, text, expected), value in zip(ran, values):
        if not same(value, expected):
            failures.append(f"{sql} -> {text}: {value!r}, the source's {expected!r}")
    assert not failures, f"{len(failures)} of {len(cases)} probes:\n" + "\n".join(failures)


_ANSWERS_OTHERWISE = pytest.mark.xfail(strict=True, reason="issue 88: the target has the call by name and answers "
                                       "otherwise for these arguments; a call form applies only where it lacks the name")
# Arguments for which a target that has the call answers otherwise than the source: (source, call, the value
# the source documents, the targets whose own call still answers otherwise). The other engines take the form.
BY_ARGUMENT = [
    ("spark", "log2(0)", None, ()),
    ("spark", "log2(-4)", None, ()),
    ("hive", "log2(0)", None, ()),
    ("tsql", "SPACE(-2)", None, ()),
    ("tsql", "SPACE(-1)", None, ()),
    # A character's code point where the target's code of it reads the character set it converts to.
    ("tsql", "UNICODE(CHAR(128))", 8364, ()),
    ("tsql", "UNICODE(NCHAR(8364))", 8364, ()),
    ("tsql", "UNICODE(CHAR(233))", 233, ()),
    # T-SQL's POWER of a whole number is a whole number, its fraction cut; of a decimal, a decimal.
    ("tsql", "POWER(2, -1)", 0, ()),
    ("tsql", "POWER(2, 0.5)", 1, ()),
    ("tsql", "POWER(-3, 3)", -27, ()),
    ("tsql", "POWER(-2, -1)", 0, ()),
    ("tsql", "POWER(3, 2)", 9, ()),
    ("tsql", "POWER(2.0, -1)", 0.5, ()),
    # The Trino family's typed literals of numbers are of their type: a double's tie goes away from zero, an
    # integer's quotient is whole.
    ("trino", "round(DOUBLE '2.5')", 3.0, ()),
    ("presto", "abs(REAL '-2.5')", 2.5, ()),
    ("trino", "BIGINT '7' / 2", 3, ()),
    ("athena", "INTEGER '-7' / 2", -3, ()),
    ("trino", "DOUBLE '1e2' + TINYINT '1'", 101.0, ()),
    # Spark's casts to its integer types by any name cut the fraction toward zero.
    ("spark", "CAST(2.7 AS LONG)", 2, ()),
    ("spark", "CAST(-2.7 AS LONG)", -2, ()),
    ("databricks", "CAST(-2.7 AS SHORT)", -2, ()),
    ("spark", "CAST(9.9 AS BYTE)", 9, ()),
    # Oracle's ROUND of a binary double breaks a tie to the even neighbour, of a NUMBER away from zero.
    ("oracle", "ROUND(CAST(2.5 AS BINARY_DOUBLE))", 2.0, ()),
    ("oracle", "ROUND(CAST(-3.5 AS BINARY_DOUBLE), 0)", -4.0, ()),
    ("oracle", "ROUND(CAST(0.125 AS BINARY_DOUBLE), 2)", 0.12, ()),
    ("oracle", "ROUND(CAST(2.6 AS BINARY_FLOAT))", 3.0, ()),
    ("oracle", "ROUND(CAST(-2.5 AS BINARY_FLOAT))", -2.0, ()),
    ("oracle", "ROUND(2.5)", 3, ()),
    # Its literals with a d or f are a binary double and a binary float.
    ("oracle", "ROUND(2.5d)", 2.0, ()),
    ("oracle", "ROUND(-3.5D)", -4.0, ()),
    ("oracle", "ROUND(2.5f)", 2.0, ()),
    ("oracle", "1.5f + 1", 2.5, ()),
    ("oracle", "ROUND(TO_BINARY_DOUBLE(2.5))", 2.0, ()),
    ("oracle", "ROUND(TO_BINARY_DOUBLE('-3.5'))", -4.0, ()),
    ("oracle", "ROUND(TO_BINARY_DOUBLE(2.25), 1)", 2.2, ()),
    # Teradata's quotient of two integers is whole, cut toward zero; of a decimal, exact.
    ("teradata", "7 / 2", 3, ()),
    ("teradata", "-7 / 2", -3, ()),
    ("teradata", "7.0 / 2", 3.5, ()),
    # T-SQL reads a number written with a fraction where a call takes an INT by cutting the fraction away.
    ("tsql", "CHAR(255.9)", "\u00ff", ()),
    ("tsql", "CHAR(65.99)", "A", ()),
    ("tsql", "NCHAR(65.7)", "A", ()),
    ("tsql", "LEFT('abc', 1.9)", "a", ()),
    ("tsql", "RIGHT('abc', 1.9)", "c", ()),
    ("tsql", "LEFT('abc', (2.5))", "ab", ()),
    ("tsql", "LEFT('abc', COALESCE(NULL, 2.5))", "ab", ()),
    ("tsql", "LEFT('abc', -0.5)", "", ()),
    ("tsql", "SUBSTRING('abcd', 1.9, 2.9)", "ab", ()),
    ("tsql", "REPLICATE('ab', 2.9)", "abab", ()),
    ("tsql", "SPACE(2.9) + '|'", "  |", ()),
    ("tsql", "STUFF('abcdef', 2.5, 3.7, 'X')", "aXef", ()),
    ("tsql", "CHARINDEX('b', 'abcb', 2.9)", 2, ()),
    ("tsql", "ROUND(1.2345, 2.9)", 1.23, ()),
    # Written with an exponent, the number is a float, cut toward zero too.
    ("tsql", "CHAR(6.55e1)", "A", ()),
    ("tsql", "SUBSTRING('abcdef', 2, 2.9e0)", "bc", ()),
    ("tsql", "LEFT('abc', 1.5e0)", "a", ()),
    ("tsql", "REPLICATE('x', 2.5E0)", "xx", ()),
    ("tsql", "LEFT('abc', -5e-1)", "", ()),
    # The name of a numbered date part is its number as text.
    ("tsql", "DATENAME(year, CAST('2024-03-05' AS DATE))", "2024", ()),
    ("tsql", "DATENAME(yyyy, CAST('2024-03-05' AS DATE))", "2024", ()),
    ("tsql", "DATENAME(quarter, CAST('2024-08-05' AS DATE))", "3", ()),
    ("tsql", "DATENAME(day, CAST('2024-03-05' AS DATE))", "5", ()),
    ("tsql", "DATENAME(dd, CAST('2024-03-05' AS DATE))", "5", ()),
    ("tsql", "DATENAME(dayofyear, CAST('2024-03-05' AS DATE))", "65", ()),
    ("tsql", "DATENAME(hour, CAST('2024-03-05 14:07:09' AS DATETIME2))", "14", ()),
    ("tsql", "DATENAME(minute, CAST('2024-03-05 14:07:09' AS DATETIME2))", "7", ()),
    ("tsql", "DATENAME(second, CAST('2024-03-05 14:07:09' AS DATETIME2))", "9", ()),
    ("tsql", "DATENAME(year, CAST(NULL AS DATE))", None, ()),
    # A text is read as the date it writes, as DATEPART reads one.
    ("tsql", "DATENAME(year, '2024-03-05')", "2024", ()),
    ("tsql", "DATENAME(day, '2024-03-05 10:00')", "5", ()),
    ("tsql", "DATENAME(hh, '2024-03-05 14:07:09')", "14", ()),
    ("tsql", "DATENAME(month, CAST('2024-03-05' AS DATE))", "March", ()),
]


@pytest.mark.parametrize("source, call, expected, target", [
    pytest.param(source, call, expected, target, id=f"{source}:{call}->{target}",
                 marks=[_ANSWERS_OTHERWISE] if target in otherwise else [])
    for source, call, expected, otherwise in BY_ARGUMENT for target in ENGINES])
def test_a_call_at_the_edge_of_its_arguments(engine_servers, source, call, expected, target):
    status, text = translated_expression(q, f"SELECT {call} AS p", source, target)
    assert status == "ok", text
    [value] = run_batch(engine_servers.get(target).database("call_forms"), [text])
    assert same(value, expected), f"{call} -> {text}: {value!r}, the source's {expected!r}"


# Calls nested in a call of a kind of its own (a prefix test, an arc tangent, a JSON value) are translated as
# anywhere else. The references are the sources' documented values; DuckDB's run on DuckDB as written too.
CALLS_INSIDE_CALLS = [
    ("clickhouse", "startsWith(lowerUTF8('ABC'), 'ab')", 1),
    ("clickhouse", "endsWith(lowerUTF8('ABC'), 'bc')", 1),
    ("clickhouse", "endsWith(lowerUTF8('ABC'), 'ab')", 0),
    ("clickhouse", "atan2(lengthUTF8('ab'), 2)", math.atan2(2, 2)),
    ("clickhouse", "round(2.3456, lengthUTF8('ab'))", 2.35),
    ("duckdb", "starts_with(lower(CAST(strlen('ab') AS VARCHAR)), '2')", 1),
    ("duckdb", "ends_with(CAST(strlen('abc') AS VARCHAR), '2')", 0),
    ("duckdb", "atan2(strlen('ab'), 2)", math.atan2(2, 2)),
    ("spark", "startswith(space(2), ' ')", 1),
    ("spark", "endswith(space(2), 'a')", 0),
    ("spark", "atan2(length(space(2)), 2)", math.atan2(2, 2)),
    ("tsql", "JSON_VALUE('{\"a\":\"' + CHAR(65) + '\"}', '$.a')", "A"),
]


@pytest.mark.parametrize("source, call, expected, target", [
    pytest.param(s, c, v, t, id=f"{s}:{c}->{t}") for s, c, v in CALLS_INSIDE_CALLS for t in ENGINES])
def test_a_call_inside_a_call_of_its_own_kind_is_translated(engine_servers, source, call, expected, target):
    status, text = translated_expression(q, f"SELECT {call} AS p", source, target)
    assert status == "ok", text
    [value] = run_batch(engine_servers.get(target).database("call_forms"), [text])
    assert same(value, expected), f"{call} -> {text}: {value!r}, the source's {expected!r}"


# Oracle's named constants of its binary floats, with the values its documentation gives them: each engine
# gives the value, or refuses the constant by name where its doubles hold no such value.
ORACLE_FLOAT_CONSTANTS = [
    ("BINARY_DOUBLE_NAN", "nan"), ("BINARY_FLOAT_NAN", "nan"),
    ("BINARY_DOUBLE_INFINITY", math.inf), ("-BINARY_FLOAT_INFINITY", -math.inf),
    ("BINARY_DOUBLE_MAX_NORMAL", 1.7976931348623157e308), ("BINARY_DOUBLE_MIN_NORMAL", 2.2250738585072014e-308),
    ("BINARY_DOUBLE_MAX_SUBNORMAL", 2.225073858507201e-308), ("BINARY_DOUBLE_MIN_SUBNORMAL", 5e-324),
    ("BINARY_FLOAT_MAX_NORMAL", 3.4028234663852886e38), ("BINARY_FLOAT_MIN_NORMAL", 1.1754943508222875e-38),
    ("BINARY_FLOAT_MAX_SUBNORMAL", 1.1754942106924411e-38), ("BINARY_FLOAT_MIN_SUBNORMAL", 1.401298464324817e-45),
]
# What each engine's doubles hold beyond the numbers.
HOLDS_SPECIALS = {"postgres": {"nan", "inf"}, "duckdb": {"nan", "inf"}, "sqlite": {"inf"}, "mysql": set()}


# ClickHouse's words for its doubles' specials (no ClickHouse engine here: the values are its documentation's):
# (the expression, its value, the word a target that holds no such value refuses).
CLICKHOUSE_FLOAT_WORDS = [
    ("nan", "nan", "nan"), ("inf", math.inf, "inf"), ("-inf", -math.inf, "inf"), ("Inf", math.inf, "Inf"),
    ("NaN + 1", "nan", "NaN"), ("-inf * 2", -math.inf, "inf"), ("greatest(1, inf)", math.inf, "inf"),
]


def check_float_constants(db, target, source, cases):
    """Each (expression, value, refused name) of `source` gives its value on the target, or is refused by the
    name where the target's doubles hold no such value."""
    wrong = []
    for expr, value, name in cases:
        r = q.transpile(f"SELECT {expr}" + (" FROM dual" if source == "oracle" else ""), source, target)
        special = "nan" if value == "nan" else "inf" if math.isinf(value) else None
        if special and special not in HOLDS_SPECIALS[target]:
            if r["success"] or r["error"] != f"Unsupported: {name} is not supported in {target}":
                wrong.append(f"{expr}: {r}")
            continue
        if not r["success"]:
            wrong.append(f"{expr}: {r['error']}")
            continue
        [[got]] = db.run(r["transpiled_sql"][0])
        # MariaDB gives a single float to six digits.
        ok = got is not None and (math.isnan(float(got)) if value == "nan" else float(got) == pytest.approx(value, rel=1e-5))
        if not ok:
            wrong.append(f"{expr} -> {r['transpiled_sql'][0]}: {got!r}, not {value!r}")
    assert not wrong, "\n".join(wrong)


@pytest.mark.parametrize("target", ENGINES)
def test_oracle_float_constants_are_their_values(engine_servers, target):
    check_float_constants(engine_servers.get(target).database("call_forms"), target, "oracle",
                          [(constant, value, constant.lstrip("-")) for constant, value in ORACLE_FLOAT_CONSTANTS])


@pytest.mark.parametrize("target", ENGINES)
def test_clickhouse_float_words_are_their_values(engine_servers, target):
    check_float_constants(engine_servers.get(target).database("call_forms"), target, "clickhouse",
                          CLICKHOUSE_FLOAT_WORDS)


# ClickHouse divides by zero to an infinity of the dividend's sign, 0 / 0 to NaN (its documentation's values; no
# ClickHouse engine here): (the division, its value, the specials its form needs, the name a target whose doubles
# hold too few refuses). A divisor the text shows as zero (through brackets, signs, casts and + - * of numbers) is
# judged as written; one it computes otherwise is tested for zero where the target's doubles hold both specials.
CLICKHOUSE_DIVISIONS = [
    ("1 / 0", math.inf, {"inf"}, "a division by zero giving an infinity"),
    ("-1 / 0", -math.inf, {"inf"}, "a division by zero giving an infinity"),
    ("2.5 / 0.0", math.inf, {"inf"}, "a division by zero giving an infinity"),
    ("1 / -0.0", -math.inf, {"inf"}, "a division by zero giving an infinity"),
    ("-1 / -0.0", math.inf, {"inf"}, "a division by zero giving an infinity"),
    ("1 / -0", math.inf, {"inf"}, "a division by zero giving an infinity"),
    ("0 / 0", "nan", {"nan"}, "0 / 0 giving NaN"),
    ("(1 + 1) / 0", math.inf, {"inf"}, "a division by zero giving an infinity"),
    ("(1 - 3) / 0", -math.inf, {"inf"}, "a division by zero giving an infinity"),
    ("(2 - 2) / (1 - 1)", "nan", {"nan"}, "0 / 0 giving NaN"),
    ("3 / (2 - 2)", math.inf, {"inf"}, "a division by zero giving an infinity"),
    ("3 / CAST(0 AS INT)", math.inf, {"inf"}, "a division by zero giving an infinity"),
    ("3 / (4 - 2)", 1.5, set(), None),
    ("(1 + 2) / 0 + 1", math.inf, {"inf"}, "a division by zero giving an infinity"),
    ("(1 + 2) / abs(0)", math.inf, {"inf"}, "a division by zero giving an infinity"),
    ("1 / CAST('0' AS Int32)", math.inf, {"inf"}, "a division by zero giving an infinity"),
]


SIZED_CAST_ZERO = pytest.mark.xfail(strict=True, reason="waits on ClickHouse's sized integer cast read as the number "
                                                        "it computes: it is written in its wrapping form first")


@pytest.mark.parametrize("expr, value, needs, refused, target", [
    pytest.param(e, v, n, r, t, id=f"{e}->{t}", marks=[SIZED_CAST_ZERO] if "Int32" in e and t != "duckdb" else [])
    for e, v, n, r in CLICKHOUSE_DIVISIONS for t in ENGINES])
def test_a_clickhouse_division_by_zero_is_an_infinity_or_nan(engine_servers, expr, value, needs, refused, target):
    result = q.transpile(f"SELECT {expr}", "clickhouse", target)
    if refused and not needs <= HOLDS_SPECIALS[target]:
        assert result == {**result, "success": False, "error": f"Unsupported: {refused} is not supported in {target}"}
        return
    assert result["success"], result
    [[got]] = engine_servers.get(target).database("call_forms").run(result["transpiled_sql"][0])
    ok = got is not None and (math.isnan(float(got)) if value == "nan" else float(got) == pytest.approx(value))
    assert ok, f"{expr} -> {result['transpiled_sql'][0]}: {got!r}, not {value!r}"


# A dividend that is a call, an aggregate or a CASE over a zero the text shows: its sign picks the infinity, NaN for
# zero (one row of no rows counts 0). DuckDB's values are its engine's (the source runs first); ClickHouse's are the
# same by its documentation (no engine here). A target whose doubles lack them refuses by name.
SIGN_ROWS = "(SELECT 1 AS k, 10 AS a UNION ALL SELECT 2, -4 UNION ALL SELECT 3, 0 UNION ALL SELECT 4, NULL) AS t"
CALLED_ZERO_DIVISIONS = [
    ("SELECT abs(a) / 0 FROM {T} ORDER BY k", [(math.inf,), (math.inf,), ("nan",), (None,)]),
    ("SELECT coalesce(a, -1) / 0 FROM {T} ORDER BY k", [(math.inf,), (-math.inf,), ("nan",), (-math.inf,)]),
    ("SELECT CASE WHEN a > 0 THEN 1 ELSE -1 END / 0 FROM {T} ORDER BY k",
     [(math.inf,), (-math.inf,), (-math.inf,), (-math.inf,)]),
    ("SELECT CASE WHEN FALSE THEN 0 ELSE 1 END / 0", [(math.inf,)]),
    ("SELECT count(*) / 0, sum(a) / 0, max(a) / 0, min(a) / 0 FROM {T}",
     [(math.inf, math.inf, math.inf, -math.inf)]),
    ("SELECT count(*) / 0 FROM {T} WHERE 1 = 0", [("nan",)]),
    ("SELECT -(abs(a) / 0) FROM {T} WHERE k = 1", [(-math.inf,)]),
    # DuckDB reads -0.0 as the decimal 0, ClickHouse as the double -0.0.
    ("SELECT abs(a) / -0.0 FROM {T} WHERE k = 1", {"": [(-math.inf,)], "duckdb": [(math.inf,)]}),
]


DECIMAL_NEGATIVE_ZERO = pytest.mark.xfail(strict=True, reason="waits on a dialect fact for whether -0.0 is a double "
                                                              "(ClickHouse) or the decimal 0 (DuckDB): a DuckDB "
                                                              "divisor -0.0 is taken as the double's and gives -inf")


def specials_of(rows):
    return [tuple(None if v is None else "nan" if math.isnan(float(v)) else float(v) for v in row) for row in rows]


@pytest.mark.parametrize("sql, want, source, target", [
    pytest.param(s, w, src, t, id=f"{s}:{src}->{t}",
                 marks=[DECIMAL_NEGATIVE_ZERO] if "-0.0" in s and src == "duckdb" and t in ("postgres", "duckdb")
                 else [])
    for s, w in CALLED_ZERO_DIVISIONS for src in ("duckdb", "clickhouse") for t in ENGINES])
def test_a_called_dividend_over_a_shown_zero_is_the_sources_infinity(engine_servers, sql, want, source, target):
    text, want = sql.format(T=SIGN_ROWS), value_for(want, source)
    if source == "duckdb" and target == "duckdb":
        assert specials_of(engine_servers.get("duckdb").database("call_forms").run(text)) == specials_of(want)
    result = q.transpile(text, source, target)
    if not HOLDS_SPECIALS[target] >= {"nan", "inf"}:
        assert not result["success"] and "division by zero giving an infinity" in result["error"], result
        return
    assert result["success"], result
    got = engine_servers.get(target).database("call_forms").run(result["transpiled_sql"][0])
    assert specials_of(got) == specials_of(want), f"{result['transpiled_sql'][0]}: {got!r}"


# ClickHouse's comments are --, #, #! and /* */; `//` is neither a comment nor an operator, so a text with one is
# refused as unreadable rather than read with the rest of its line dropped (its documentation; no engine here).
CLICKHOUSE_COMMENTS = [
    ("SELECT 1 -- one\n, 2", [(1, 2)]),
    ("SELECT 1 # one\n, 2", [(1, 2)]),
    ("SELECT 1 #! one\n, 2", [(1, 2)]),
    ("SELECT 1 /* one */, 2", [(1, 2)]),
    ("SELECT 7 // 2, 5", None),
    ("SELECT 1 // one\n, 2", None),
]


@pytest.mark.parametrize("sql, want, target", [
    pytest.param(s, w, t, id=f"{s!r}->{t}") for s, w in CLICKHOUSE_COMMENTS for t in ENGINES])
def test_a_clickhouse_comment_is_read_as_clickhouse_reads_it(engine_servers, sql, want, target):
    result = q.transpile(sql, "clickhouse", target)
    if want is None:
        assert not result["success"] and "Parse error" in result["error"], result
        return
    assert result["success"], result
    assert engine_servers.get(target).database("call_forms").run(result["transpiled_sql"][0]) == want


# Four rows whose quotients are NaN, 1, -inf and inf; ClickHouse's counts (no engine here, written by hand from
# its IEEE rules: NaN compares false with every number and with itself, true by <>, so no range or list holds it).
NAN_ROWS = ("(SELECT 0 AS a, 0 AS b UNION ALL SELECT 1, 1 UNION ALL SELECT -1, 0 UNION ALL SELECT 1, 0) AS t")
CLICKHOUSE_NAN_COMPARISONS = [
    ("a / b > 0.5", 2, []),
    ("a / b < 0.5", 1, []),
    ("a / b = a / b", 3, []),
    ("a / b <> 1", 3, []),
    ("a / b <> a / b", 1, []),
    ("a / b BETWEEN -1 AND 2", 1, []),
    ("a / b NOT BETWEEN -1 AND 2", 3, []),
    ("a / b IN (1, 2)", 1, []),
    ("if(a / b > 0, 1, 0) = 1", 2, []),
    ("a / b > 0 OR a = 0", 3, []),
    ("NOT (a / b > 0.5)", 2, []),
    ("NOT (a / b = a / b)", 1, []),
    ("NOT (a / b <= 1)", 2, []),
]


@pytest.mark.parametrize("condition, count, target", [
    pytest.param(c, n, t, id=f"{c}->{t}", marks=m)
    for c, n, m in CLICKHOUSE_NAN_COMPARISONS for t in ENGINES if HOLDS_SPECIALS[t] >= {"nan", "inf"}])
def test_a_clickhouse_nan_compares_as_clickhouse_does(engine_servers, condition, count, target):
    result = q.transpile(f"SELECT count() FROM {NAN_ROWS} WHERE {condition}", "clickhouse", target)
    assert result["success"], result
    [[got]] = engine_servers.get(target).database("call_forms").run(result["transpiled_sql"][0])
    assert got == count, f"{condition} -> {result['transpiled_sql'][0]}: {got!r}, not {count!r}"


# A quotient by a column that is zero on some rows: ClickHouse's is an infinity of the dividend's sign there, NaN for
# 0 / 0 (written by hand from its IEEE rules, as above), where MariaDB's and SQLite's is NULL; a test against written
# numbers answers on those rows as ClickHouse does (NOT IN, <> and NOT BETWEEN hold of every infinity and NaN).
# Rows: 1.5, NaN, inf, 2, -inf, NULL.
ZERO_QUOTIENT_ROWS = ("(SELECT 1 AS id, 3 AS a, 2 AS b UNION ALL SELECT 2, 0, 0 UNION ALL SELECT 3, 1, 0 UNION ALL "
                      "SELECT 4, 2, 1 UNION ALL SELECT 5, -1, 0 UNION ALL SELECT 6, NULL, 0) AS t")
CLICKHOUSE_ZERO_QUOTIENT_TESTS = [
    ("a / b NOT IN (1.5, 2)", [2, 3, 5]),
    ("a / b IN (1.5, 2)", [1, 4]),
    ("(a / b IN (1.5, 2)) IS NULL", [6]),
    ("(a / b NOT IN (1.5, 2)) IS NOT NULL", [1, 2, 3, 4, 5]),
    ("a / b <> 2", [1, 2, 3, 5]),
    ("NOT (a / b = 2)", [1, 2, 3, 5]),
    ("a / b = 2", [4]),
    ("a / b NOT BETWEEN 1 AND 1.8", [2, 3, 4, 5]),
    ("a / b BETWEEN 1 AND 1.8", [1]),
    ("a / b > 1.6", [3, 4]),
    ("a / b < 1.6", [1, 5]),
    ("2 < a / b", [3]),
    ("-1 >= a / b", [5]),
    ("NOT (a / b <= 1.5)", [2, 3, 4]),
    # Arithmetic by written numbers around the quotient: a sum keeps an infinity, a negative factor or a subtraction
    # from a number swaps its sign, a zero factor makes it NaN.
    ("a / b + 0 > 1", [1, 3, 4]),
    ("a / b * 2 > 3.5", [3, 4]),
    ("-(a / b) < -1", [1, 3, 4]),
    ("1 - a / b > 0", [5]),
    ("a / b * -1 >= 1.5", [5]),
    ("a / b * 0 = 0", [1, 4]),
    ("a / b / 4 + 1 IN (2, 1.375)", [1]),
    ("a / b - 1 NOT IN (0.5)", [2, 3, 4, 5]),
]


@pytest.mark.parametrize("condition, ids, target", [
    pytest.param(c, i, t, id=f"{c}->{t}") for c, i in CLICKHOUSE_ZERO_QUOTIENT_TESTS for t in ENGINES])
def test_a_clickhouse_test_of_a_quotient_by_a_zero_column_answers_as_clickhouse(engine_servers, condition, ids,
                                                                                target):
    result = q.transpile(f"SELECT id FROM {ZERO_QUOTIENT_ROWS} WHERE {condition} ORDER BY id", "clickhouse", target)
    assert result["success"], result
    got = engine_servers.get(target).database("call_forms").run(result["transpiled_sql"][0])
    assert [r[0] for r in got] == ids, f"{condition} -> {result['transpiled_sql'][0]}: {got!r}"


# DuckDB's quotient by zero is an infinity or NaN too, but its NaN is the greatest number and equals itself; the ids
# come from DuckDB itself.
@pytest.mark.parametrize("condition, target", [
    pytest.param(c, t, id=f"{c}->{t}") for c, _ in CLICKHOUSE_ZERO_QUOTIENT_TESTS for t in ENGINES if t != "duckdb"])
def test_a_duckdb_test_of_a_quotient_by_a_zero_column_answers_as_duckdb(engine_servers, condition, target):
    sql = f"SELECT id FROM {ZERO_QUOTIENT_ROWS} WHERE {condition} ORDER BY id"
    want = engine_servers.get("duckdb").database("call_forms").run(sql)
    result = q.transpile(sql, "duckdb", target)
    assert result["success"], result
    got = engine_servers.get(target).database("call_forms").run(result["transpiled_sql"][0])
    assert [r[0] for r in got] == [r[0] for r in want], f"{condition} -> {result['transpiled_sql'][0]}: {got!r}"


# ClickHouse sorts NaN after every number either way, before NULL (after it with NULLS FIRST); PostgreSQL and DuckDB
# sort it as the greatest number. Rows whose quotients are NaN, 1, -inf, inf and NULL; ClickHouse's orders are
# written by hand from its documentation of sorting special values (no engine here).
NAN_SORT_ROWS = ("(SELECT 0 AS a, 0 AS b UNION ALL SELECT 1, 1 UNION ALL SELECT -1, 0 UNION ALL SELECT 1, 0 "
                 "UNION ALL SELECT NULL, 1) AS t")
CLICKHOUSE_NAN_ORDERS = [
    ("SELECT a / b AS x FROM {R} ORDER BY x DESC", [math.inf, 1, -math.inf, "nan", None]),
    ("SELECT a / b AS x FROM {R} ORDER BY x", [-math.inf, 1, math.inf, "nan", None]),
    ("SELECT a / b FROM {R} ORDER BY a / b DESC", [math.inf, 1, -math.inf, "nan", None]),
    ("SELECT a / b AS x FROM {R} ORDER BY x DESC NULLS FIRST", [None, "nan", math.inf, 1, -math.inf]),
    ("SELECT a / b AS x FROM {R} ORDER BY x NULLS FIRST", [None, -math.inf, 1, math.inf, "nan"]),
]


def same_special(got, want):
    if want is None or got is None:
        return got is None and want is None
    return math.isnan(float(got)) if want == "nan" else float(got) == want


@pytest.mark.parametrize("sql, order, target", [
    pytest.param(s, o, t, id=f"{s}->{t}") for s, o in CLICKHOUSE_NAN_ORDERS for t in ENGINES
    if HOLDS_SPECIALS[t] >= {"nan", "inf"}])
def test_a_clickhouse_nan_sorts_as_clickhouse_does(engine_servers, sql, order, target):
    result = q.transpile(sql.format(R=NAN_SORT_ROWS), "clickhouse", target)
    assert result["success"], result
    got = [row[0] for row in engine_servers.get(target).database("call_forms").run(result["transpiled_sql"][0])]
    assert len(got) == len(order) and all(map(same_special, got, order)), f"{result['transpiled_sql'][0]}: {got!r}"


# A value that may be NaN read past the SELECT that makes it: through a derived table or CTE, a call, arithmetic of
# infinities, ClickHouse's own NaN, an ORDER BY position or a window. Rows whose quotients are NaN, inf, -inf, 1.5,
# 0.25 and NULL; ClickHouse's answers written by hand from its IEEE rules and its sorting documentation (no engine
# here). A form the guard cannot write is refused by name: (the query, the first column's values or the refusal).
NAN_FLOW_ROWS = ("(SELECT 1 AS k, 0 AS a, 0 AS b UNION ALL SELECT 2, 1, 0 UNION ALL SELECT 3, -1, 0 UNION ALL "
                 "SELECT 4, 3, 2 UNION ALL SELECT 5, 1, 4 UNION ALL SELECT 6, NULL, 1) AS t")
NAN_VALUE_ROWS = ("(SELECT 1 AS k, toFloat64('nan') AS x UNION ALL SELECT 2, 2.0 UNION ALL SELECT 3, nan "
                  "UNION ALL SELECT 4, -inf) AS t")
CLICKHOUSE_NAN_FLOWS = [
    ("SELECT k FROM (SELECT k, a / b AS q FROM {N}) s WHERE q > 1 ORDER BY k", [2, 4]),
    ("SELECT k FROM (SELECT k, a / b AS q FROM {N}) s WHERE q = q ORDER BY k", [2, 3, 4, 5]),
    ("WITH s AS (SELECT k, a / b AS q FROM {N}) SELECT k FROM s WHERE q > 1 ORDER BY k", [2, 4]),
    ("SELECT k FROM (SELECT k, a / b AS q FROM {N}) s ORDER BY q DESC", [2, 4, 5, 3, 1, 6]),
    ("SELECT k FROM (SELECT k, q FROM (SELECT k, a / b AS q FROM {N}) u) s WHERE NOT (q < 1) ORDER BY k",
     [1, 2, 4]),
    ("SELECT k FROM {N} WHERE abs(a / b) > 1 ORDER BY k", [2, 3, 4]),
    ("SELECT (1 / 0) - (1 / 0) > 1", [False]),
    # PostgreSQL's quotient is a CASE too large to write twice.
    ("SELECT k FROM {N} WHERE (a / b) - (a / b) > -1 ORDER BY k",
     {"postgres": "a comparison of a value that may be NaN", "duckdb": [4, 5]}),
    ("SELECT k FROM {X} WHERE x > 1 ORDER BY k", [2]),
    ("SELECT k FROM {X} WHERE x = x ORDER BY k", [2, 4]),
    ("SELECT k FROM {X} WHERE NOT (x > 1) ORDER BY k", [1, 3, 4]),
    ("SELECT k FROM {X} ORDER BY x DESC, k", [2, 4, 1, 3]),
    ("SELECT k, a / b FROM {N} ORDER BY 2 DESC", [2, 4, 5, 3, 1, 6]),
    ("SELECT k, row_number() OVER (ORDER BY a / b DESC) AS r FROM {N} ORDER BY r", [2, 4, 5, 3, 1, 6]),
    ("SELECT DISTINCT a / b AS q FROM {N} ORDER BY q DESC", "a descending DISTINCT sort of a value that may be NaN"),
    # Comparisons the text writes without an operator: a simple CASE, nullIf, IN of a subquery's rows.
    ("SELECT CASE a / b WHEN a / b THEN 'same' ELSE 'diff' END FROM {N} ORDER BY k",
     ["diff", "same", "same", "same", "same", "diff"]),
    ("SELECT CASE x WHEN x THEN 1 ELSE 0 END FROM {X} ORDER BY k", [0, 1, 0, 1]),
    ("SELECT CASE k WHEN a / b THEN 'hit' ELSE 'miss' END FROM {N} ORDER BY k",
     ["miss", "miss", "miss", "miss", "miss", "miss"]),
    ("SELECT k FROM {N} WHERE isNaN(nullIf(a / b, a / b)) ORDER BY k", [1]),
    ("SELECT k FROM {N} WHERE nullIf(a / b, 1.5) IS NULL ORDER BY k", [4, 6]),
    ("SELECT k FROM {N} WHERE k < 6 AND a / b IN (SELECT a / b FROM {N} WHERE k = 1) ORDER BY k", []),
    ("SELECT k FROM {N} WHERE k < 6 AND a / b NOT IN (SELECT a / b FROM {N} WHERE k = 2) ORDER BY k", [1, 3, 4, 5]),
    ("SELECT k FROM {N} WHERE k < 6 AND a / b IN (SELECT a / b FROM {N} WHERE k = 4) ORDER BY k", [4]),
    # A list's NaN equals nothing either, nor does a NaN tested against a list.
    ("SELECT k FROM {N} WHERE k < 6 AND a / b IN (0 / 0, 1.5) ORDER BY k", [4]),
    ("SELECT k FROM {N} WHERE k < 6 AND a / b NOT IN (0 / 0, 1.5) ORDER BY k", [1, 2, 3, 5]),
    ("SELECT k FROM {N} WHERE k < 6 AND a / b IN (1 / 0, 0.25) ORDER BY k", [2, 5]),
]


@pytest.mark.parametrize("sql, want, target", [
    pytest.param(s, w, t, id=f"{s}->{t}") for s, w in CLICKHOUSE_NAN_FLOWS for t in ENGINES
    if HOLDS_SPECIALS[t] >= {"nan", "inf"}])
def test_a_clickhouse_nan_past_its_select_compares_and_sorts_as_clickhouse_does(engine_servers, sql, want, target):
    result = q.transpile(sql.format(N=NAN_FLOW_ROWS, X=NAN_VALUE_ROWS), "clickhouse", target)
    want = want.get(target) if isinstance(want, dict) else want
    if isinstance(want, str):
        assert not result["success"] and result["error"].startswith(f"Unsupported: {want}"), result
        return
    assert result["success"], result
    got = [row[0] for row in engine_servers.get(target).database("call_forms").run(result["transpiled_sql"][0])]
    assert got == want, f"{result['transpiled_sql'][0]}: {got!r}"


# A division by a zero the text shows where no row reaches it, or whose dividend is NULL: no infinity or NaN comes out,
# so the target's own quotient (NULL in MariaDB and SQLite) stands for the source's, and a target whose doubles hold
# neither takes it as every other. (the query over ZERO_ROWS, its rows). DuckDB's rows are its engine's (the source
# runs first); ClickHouse's are the same by its documentation (no engine here), but for an aggregate of no rows,
# which ClickHouse gives as 0 where the others give NULL.
ZERO_ROWS = "(SELECT 1 AS k, 3 AS a UNION ALL SELECT 2, NULL UNION ALL SELECT 3, -2) AS t"
UNREACHED_ZERO_DIVISIONS = [
    ("SELECT NULL / 0", [(None,)]),
    ("SELECT CAST(NULL AS INTEGER) / 0", [(None,)]),
    ("SELECT CAST(NULL AS DOUBLE) / 0.0", [(None,)]),
    ("SELECT (SELECT NULL) / 0", [(None,)]),
    ("SELECT k, COALESCE(NULL / 0, 5) FROM {T} ORDER BY k", [(1, 5), (2, 5), (3, 5)]),
    ("SELECT k, CASE WHEN 1 = 0 THEN a / 0 ELSE a END FROM {T} ORDER BY k", [(1, 3), (2, None), (3, -2)]),
    ("SELECT k, CASE WHEN FALSE THEN 1 / 0 ELSE 1 END FROM {T} ORDER BY k", [(1, 1), (2, 1), (3, 1)]),
    ("SELECT k, CASE WHEN TRUE THEN a WHEN a > 0 THEN a / 0 ELSE -1 / 0 END FROM {T} ORDER BY k",
     [(1, 3), (2, None), (3, -2)]),
    ("SELECT k, CASE WHEN a > 0 AND 2 = 3 THEN a / 0.0 ELSE 0 END FROM {T} ORDER BY k", [(1, 0), (2, 0), (3, 0)]),
    ("SELECT k FROM {T} WHERE FALSE AND a / 0 > 1", []),
    ("SELECT k FROM {T} WHERE a / 0 > 1 AND (1 = 0) ORDER BY k", []),
    ("SELECT k, a / 0 * 0 FROM {T} WHERE 1 = 0", []),
    ("SELECT k, SUM(a / 0) FROM {T} WHERE 1 = 0 GROUP BY k", []),
    ("SELECT SUM(a / 0) FROM {T} WHERE 1 = 0", {"": [(None,)], "clickhouse": [(0,)]}),
]
# Where the quotient can reach a row, a target whose doubles lack its value refuses it by name.
REACHED_ZERO_DIVISIONS = [
    ("SELECT k, a / 0 FROM {T} ORDER BY k", {"inf", "nan"}, "a division by zero giving an infinity or NaN"),
    ("SELECT k, COALESCE(a, 1 / 0) FROM {T} ORDER BY k", {"inf"}, "a division by zero giving an infinity"),
    ("SELECT k, CASE WHEN a > 0 THEN a / 0 ELSE 0 END FROM {T} ORDER BY k", {"inf", "nan"},
     "a division by zero giving an infinity or NaN"),
    ("SELECT COUNT(*) + 0 / 0 FROM {T} WHERE 1 = 0", {"nan"}, "0 / 0 giving NaN"),
]


def as_numbers(rows):
    return [tuple(None if v is None else float(v) for v in row) for row in rows]


@pytest.mark.parametrize("sql, want, source, target", [
    pytest.param(s, w, src, t, id=f"{s}:{src}->{t}")
    for s, w in UNREACHED_ZERO_DIVISIONS for src in ("duckdb", "clickhouse") for t in ENGINES])
def test_a_division_by_zero_no_row_reaches_gives_the_targets_quotient(engine_servers, sql, want, source, target):
    text = sql.format(T=ZERO_ROWS)
    want = value_for(want, source)
    if source == "duckdb" and target == "duckdb":
        assert as_numbers(engine_servers.get("duckdb").database("call_forms").run(text)) == as_numbers(want)
    result = q.transpile(text, source, target)
    assert result["success"], result
    got = engine_servers.get(target).database("call_forms").run(result["transpiled_sql"][0])
    assert as_numbers(got) == as_numbers(want), f"{result['transpiled_sql'][0]}: {got!r}"


@pytest.mark.parametrize("sql, needs, refused, source, target", [
    pytest.param(s, n, r, src, t, id=f"{s}:{src}->{t}")
    for s, n, r in REACHED_ZERO_DIVISIONS for src in ("duckdb", "clickhouse") for t in ("mysql", "sqlite")
    if not n <= HOLDS_SPECIALS[t]])
def test_a_division_by_zero_a_row_reaches_is_refused_where_the_target_lacks_its_value(sql, needs, refused, source,
                                                                                     target):
    result = q.transpile(sql.format(T=ZERO_ROWS), source, target)
    assert result == {**result, "success": False, "error": f"Unsupported: {refused} is not supported in {target}"}


# T-SQL, BigQuery and Snowflake document an error for a division by zero, of doubles too: where a row can
# reach a zero the text shows, a target whose quotient is NULL or an infinity refuses it by name, and
# PostgreSQL fails as the source does; where none can, the target's own quotient stands.
FAILING_SOURCES = ("tsql", "bigquery", "snowflake")
FAILING_UNREACHED = [
    ("SELECT NULL / 0", [(None,)]),
    ("SELECT k, CASE WHEN 1 = 0 THEN a / 0 ELSE a END FROM {T} ORDER BY k", [(1, 3), (2, None), (3, -2)]),
    ("SELECT k FROM {T} WHERE 1 = 0 AND a / 0 > 1", []),
    ("SELECT k, a / 0 FROM {T} WHERE 1 = 0", []),
    ("SELECT k, CASE WHEN a > 0 THEN a WHEN 2 = 3 THEN a / 0.0 END FROM {T} ORDER BY k", [(1, 3), (2, None), (3, None)]),
    ("SELECT k FROM {T} WHERE a > 0 AND (1 = 1 OR a / 0 > 1)", [(1,)]),
    ("SELECT k FROM {T} WHERE a / 0 > 1 OR (2 = 2) ORDER BY k", [(1,), (2,), (3,)]),
    ("SELECT k, CASE WHEN 1 = 0 THEN a / CAST(0 AS INT) ELSE a / (1 - 1 + 1) END FROM {T} ORDER BY k",
     [(1, 3), (2, None), (3, -2)]),
]
FAILING_REACHED = [
    "SELECT k FROM {T} WHERE a / 0 > 1 OR 1 = 0",
    # A zero however the text spells it: a cast of one, arithmetic of numbers, a sign.
    "SELECT k, a / CAST(0 AS INT) FROM {T} ORDER BY k",
    "SELECT k, a / (1 - 1) FROM {T} ORDER BY k",
    "SELECT k, a / (2 * 0) FROM {T} ORDER BY k",
    "SELECT k, a / -0 FROM {T} ORDER BY k",
    "SELECT k, a / CAST(0.0 AS DECIMAL(5, 2)) FROM {T} ORDER BY k",
    # A text of a zero cast, a fraction every dialect's cast makes 0, its absolute value, a zero times a column.
    "SELECT k, a / CAST('0' AS INT) FROM {T} ORDER BY k",
    "SELECT k, a / CAST(0.4 AS INT) FROM {T} ORDER BY k",
    "SELECT k, a / ABS(0) FROM {T} ORDER BY k",
    "SELECT k, a / ((1 - 1) * a) FROM {T} ORDER BY k",
    "SELECT k, a / (a - a) FROM {T} ORDER BY k",
    "SELECT 1 / 0",
    "SELECT 0 / 0",
    "SELECT k, a / 0 FROM {T} ORDER BY k",
    "SELECT k, a / 0.0 FROM {T} ORDER BY k",
    "SELECT k, CASE WHEN a > 0 THEN a / 0 ELSE 0 END FROM {T} ORDER BY k",
    "SELECT k, COALESCE(a, 1 / 0) FROM {T} ORDER BY k",
    "SELECT k FROM {T} WHERE a / 0 > 1",
]


@pytest.mark.parametrize("sql, want, source, target", [
    pytest.param(s, w, src, t, id=f"{s}:{src}->{t}")
    for s, w in FAILING_UNREACHED for src in FAILING_SOURCES for t in ENGINES])
def test_a_failing_division_by_zero_no_row_reaches_gives_the_targets_quotient(engine_servers, sql, want, source, target):
    result = q.transpile(sql.format(T=ZERO_ROWS), source, target)
    assert result["success"], result
    got = engine_servers.get(target).database("call_forms").run(result["transpiled_sql"][0])
    assert as_numbers(got) == as_numbers(want), f"{result['transpiled_sql'][0]}: {got!r}"


@pytest.mark.parametrize("sql, source, target", [
    pytest.param(s, src, t, id=f"{s}:{src}->{t}") for s in FAILING_REACHED for src in FAILING_SOURCES for t in ENGINES])
def test_a_failing_division_by_zero_a_row_reaches_fails_or_is_refused(engine_servers, sql, source, target):
    result = q.transpile(sql.format(T=ZERO_ROWS), source, target)
    if target == "postgres":
        assert result["success"], result
        with pytest.raises(EngineError, match="division by zero"):
            engine_servers.get(target).database("call_forms").run(result["transpiled_sql"][0])
        return
    refused = "a division by zero that fails in the source"
    assert result == {**result, "success": False, "error": f"Unsupported: {refused} is not supported in {target}"}


# A remainder by zero fails where the division does (PostgreSQL's engine raises; T-SQL, BigQuery and Snowflake
# document the error), so a zero a row reaches is refused by name where the target gives NULL; one that no row
# reaches keeps translating. T-SQL has only %, BigQuery only MOD. (the query, the sources that spell it so)
REMAINDER_SOURCES = ("postgres", "tsql", "bigquery", "snowflake")
FAILING_REMAINDERS = [
    ("SELECT 5 % 0", ("postgres", "tsql", "snowflake")),
    ("SELECT k, a % 0 FROM {T} ORDER BY k", ("postgres", "tsql", "snowflake")),
    ("SELECT k, a % (1 - 1) FROM {T} ORDER BY k", ("postgres", "tsql", "snowflake")),
    ("SELECT MOD(5, 0)", ("postgres", "bigquery", "snowflake")),
    ("SELECT k, MOD(a, CAST(0 AS INT)) FROM {T} ORDER BY k", ("postgres", "bigquery", "snowflake")),
    ("SELECT k, MOD(a, (1 - 1) * a) FROM {T} ORDER BY k", ("postgres", "bigquery", "snowflake")),
    ("SELECT k, a % CAST('0' AS INT) FROM {T} ORDER BY k", ("postgres", "tsql", "snowflake")),
    ("SELECT k, MOD(a, ABS(0)) FROM {T} ORDER BY k", ("postgres", "bigquery", "snowflake")),
]
UNREACHED_REMAINDERS = [
    ("SELECT k, CASE WHEN 1 = 0 THEN a % 0 ELSE a % 2 END FROM {T} ORDER BY k", [(1, 1), (2, None), (3, 0)],
     ("postgres", "tsql", "snowflake")),
    ("SELECT k, CASE WHEN 1 = 0 THEN MOD(a, 0) ELSE MOD(a, 2) END FROM {T} ORDER BY k", [(1, 1), (2, None), (3, 0)],
     ("postgres", "bigquery", "snowflake")),
    ("SELECT NULL % 0", [(None,)], ("postgres", "tsql", "snowflake")),
]


@pytest.mark.parametrize("sql, source, target", [
    pytest.param(s, src, t, id=f"{s}:{src}->{t}") for s, srcs in FAILING_REMAINDERS for src in srcs
    for t in ENGINES if t != src])
def test_a_failing_remainder_by_zero_a_row_reaches_fails_or_is_refused(engine_servers, sql, source, target):
    text = sql.format(T=ZERO_ROWS)
    if source == "postgres":
        with pytest.raises(EngineError, match="division by zero"):
            engine_servers.get("postgres").database("call_forms").run(text)
    result = q.transpile(text, source, target)
    if target == "postgres":
        assert result["success"], result
        with pytest.raises(EngineError, match="division by zero"):
            engine_servers.get(target).database("call_forms").run(result["transpiled_sql"][0])
        return
    refused = "a remainder by zero that fails in the source"
    assert result == {**result, "success": False, "error": f"Unsupported: {refused} is not supported in {target}"}


@pytest.mark.parametrize("sql, want, source, target", [
    pytest.param(s, w, src, t, id=f"{s}:{src}->{t}") for s, w, srcs in UNREACHED_REMAINDERS for src in srcs
    for t in ENGINES if t != src])
def test_a_failing_remainder_by_zero_no_row_reaches_gives_the_targets_remainder(engine_servers, sql, want, source,
                                                                               target):
    text = sql.format(T=ZERO_ROWS)
    if source == "postgres":
        assert as_numbers(engine_servers.get("postgres").database("call_forms").run(text)) == as_numbers(want)
    result = q.transpile(text, source, target)
    assert result["success"], result
    got = engine_servers.get(target).database("call_forms").run(result["transpiled_sql"][0])
    assert as_numbers(got) == as_numbers(want), f"{result['transpiled_sql'][0]}: {got!r}"


# A whole quotient or a remainder by zero fails in these sources however it is written (PostgreSQL's DIV by its
# engine; BigQuery's DIV and ClickHouse's intDiv, modulo and integer % by their documentation, though ClickHouse's
# / gives an infinity): refused by name where the target gives NULL, failing on PostgreSQL; one no row reaches
# keeps translating. (the query, its sources, the refusal's words, the values where no row reaches the zero)
WHOLE_QUOTIENTS_BY_ZERO = [
    ("SELECT k, DIV(a, 0) FROM {T} ORDER BY k", ("postgres", "bigquery"), "a whole quotient", None),
    ("SELECT k, DIV(a, (1 - 1)) FROM {T} ORDER BY k", ("postgres", "bigquery"), "a whole quotient", None),
    ("SELECT k, DIV(a, CAST(0 AS INT64)) FROM {T} ORDER BY k", ("bigquery",), "a whole quotient", None),
    ("SELECT k, intDiv(a, 0) FROM {T} ORDER BY k", ("clickhouse",), "a whole quotient", None),
    ("SELECT k, intDiv(a, (2 - 2)) FROM {T} ORDER BY k", ("clickhouse",), "a whole quotient", None),
    ("SELECT k, a % 0 FROM {T} ORDER BY k", ("clickhouse",), "a remainder", None),
    ("SELECT k, a % (1 - 1) FROM {T} ORDER BY k", ("clickhouse",), "a remainder", None),
    ("SELECT k, modulo(a, 0) FROM {T} ORDER BY k", ("clickhouse",), "a remainder", None),
    ("SELECT k, CASE WHEN 1 = 0 THEN DIV(a, 0) ELSE DIV(a, 2) END FROM {T} ORDER BY k", ("postgres", "bigquery"),
     None, [(1, 1), (2, None), (3, -1)]),
    ("SELECT k, CASE WHEN 1 = 0 THEN intDiv(a, 0) ELSE modulo(a, 2) END FROM {T} ORDER BY k", ("clickhouse",),
     None, [(1, 1), (2, None), (3, 0)]),
]


@pytest.mark.parametrize("sql, refused, want, source, target", [
    pytest.param(s, r, w, src, t, id=f"{s}:{src}->{t}") for s, srcs, r, w in WHOLE_QUOTIENTS_BY_ZERO for src in srcs
    for t in ENGINES if t != src])
def test_a_whole_quotient_or_remainder_by_zero_fails_or_is_refused(engine_servers, sql, refused, want, source,
                                                                   target):
    text = sql.format(T=ZERO_ROWS)
    if source == "postgres" and refused:
        with pytest.raises(EngineError, match="division by zero"):
            engine_servers.get("postgres").database("call_forms").run(text)
    result = q.transpile(text, source, target)
    if not refused:
        assert result["success"], result
        got = engine_servers.get(target).database("call_forms").run(result["transpiled_sql"][0])
        assert as_numbers(got) == as_numbers(want), f"{result['transpiled_sql'][0]}: {got!r}"
    elif target == "postgres":
        assert result["success"], result
        with pytest.raises(EngineError, match="division by zero"):
            engine_servers.get(target).database("call_forms").run(result["transpiled_sql"][0])
    else:
        words = f"{refused} by zero that fails in the source"
        assert result == {**result, "success": False, "error": f"Unsupported: {words} is not supported in {target}"}


# Trino's, Presto's and Athena's quotient of integers or decimals by zero fails, as does their remainder (only their
# doubles divide to an infinity; written by hand from their documentation, no engine here): a zero the text shows
# under a number it shows to be no double is refused by name where the target gives NULL, fails on PostgreSQL; one
# no row reaches keeps translating.
TRINO_EXACT_QUOTIENTS_BY_ZERO = [
    ("SELECT 1 / 0", "a division", None),
    ("SELECT -5 / 0", "a division", None),
    ("SELECT 0 / 0", "a division", None),
    ("SELECT (1 + 1) / (1 - 1)", "a division", None),
    ("SELECT 2.5 / 0", "a division", None),
    ("SELECT CAST(3 AS INTEGER) / 0", "a division", None),
    ("SELECT 7 % 0", "a remainder", None),
    ("SELECT mod(7, 0)", "a remainder", None),
    ("SELECT CASE WHEN 1 = 0 THEN 1 / 0 ELSE 2 END", None, [(2,)]),
    ("SELECT NULL / 0", None, [(None,)]),
    # A simple CASE reaches no branch whose WHEN value the text shows apart from its operand, and none after one
    # it shows equal.
    ("SELECT CASE 1 WHEN 2 THEN 7 % 0 ELSE 3 END", None, [(3,)]),
    ("SELECT CASE 1 WHEN 1 THEN 3 WHEN 2 THEN 1 / 0 ELSE mod(7, 0) END", None, [(3,)]),
    ("SELECT CASE 2 WHEN 2 THEN 7 % 0 ELSE 3 END", "a remainder", None),
    ("SELECT CASE 1 WHEN 2 THEN 3 ELSE 1 / 0 END", "a division", None),
]


@pytest.mark.parametrize("sql, refused, want, source, target", [
    pytest.param(s, r, w, src, t, id=f"{s}:{src}->{t}") for s, r, w in TRINO_EXACT_QUOTIENTS_BY_ZERO
    for src in ("trino", "presto", "athena") for t in ENGINES])
def test_a_trino_exact_quotient_by_zero_fails_or_is_refused(engine_servers, sql, refused, want, source, target):
    result = q.transpile(sql, source, target)
    if not refused:
        assert result["success"], result
        got = engine_servers.get(target).database("call_forms").run(result["transpiled_sql"][0])
        assert as_numbers(got) == as_numbers(want), f"{result['transpiled_sql'][0]}: {got!r}"
    elif target == "postgres":
        assert result["success"], result
        with pytest.raises(EngineError, match="division by zero"):
            engine_servers.get(target).database("call_forms").run(result["transpiled_sql"][0])
    else:
        words = f"{refused} by zero that fails in the source"
        assert result == {**result, "success": False, "error": f"Unsupported: {words} is not supported in {target}"}


# Trino's try() gives NULL where its argument fails, so a quotient by zero under it fails in no row; a double's is an
# infinity there, which try() keeps. Values by hand from Trino's documentation (no engine here runs it). DuckDB has
# the call; the other engines lack it and refuse it by name.
TRINO_TRIED_QUOTIENTS = [
    ("SELECT try(1 / 0)", [(None,)]),
    ("SELECT coalesce(try(7 % 0), -1), try(mod(7, 0)) IS NULL", [(-1, True)]),
    ("SELECT try(2.5 / 0), try(10 / 4)", [(None, 2)]),
    ("SELECT try(1e0 / 0) > 1e308", [(True,)]),
]


@pytest.mark.parametrize("sql, want, source, target", [
    pytest.param(s, w, src, t, id=f"{s}:{src}->{t}") for s, w in TRINO_TRIED_QUOTIENTS
    for src in ("trino", "presto", "athena") for t in ENGINES])
def test_a_trino_quotient_by_zero_under_try_gives_null(engine_servers, sql, want, source, target):
    result = q.transpile(sql, source, target)
    if target != "duckdb":
        # Refused by name: the call, or (into MariaDB) the infinity it cannot write.
        assert not result["success"] and re.fullmatch(
            r"Unsupported: (TRY|a division by zero giving an infinity) is not supported in \w+", result["error"]), result
        return
    assert result["success"], result
    got = engine_servers.get(target).database("call_forms").run(result["transpiled_sql"][0])
    assert as_numbers(got) == as_numbers(want), f"{result['transpiled_sql'][0]}: {got!r}"


# TRY gives its argument's value where that does not fail, of the argument's type: a quotient of integers beside one
# truncates in Trino, and a zero divisor outside it fails there as it does bare. No engine here runs Trino: the values
# are written by hand from what it documents (integer / integer truncates toward zero).
TRINO_TRIED_OPERANDS = [
    ("SELECT try(7) / 2, 7 / try(2), -7 / try(2)", [(3, 3, -3)]),
    ("SELECT try(7 / 2) / 2, coalesce(try(7 / 2), 0) / 2, 9 / coalesce(try(2), 1)", [(1, 1, 4)]),
    ("SELECT try(abs(-7)) / 2, try(7) % 4, try(7.0) / 2", [(3, 3, 3.5)]),
    ("CREATE TABLE t (a INTEGER, b INTEGER); INSERT INTO t VALUES (7, 2), (-7, 0), (NULL, 3); "
     "SELECT try(a) / 2, coalesce(try(a / b), 0) / 2, a / try(b + 0 * a) FROM t WHERE b <> 0 ORDER BY b", [(3, 1, 3), (None, 0, None)]),
]
# A cast that gives NULL where it fails has the type it casts to, and a choice by a condition is whole where both its
# values are: a quotient of either by an integer truncates in Trino. Values by hand from what Trino documents.
TRINO_WHOLE_CHOICES = (
    "CREATE TABLE t (id INTEGER, a INTEGER, s VARCHAR); "
    "INSERT INTO t VALUES (1, 7, '7'), (2, -7, '-9'), (3, 5, 'x'), (4, NULL, NULL); "
    "SELECT id, try_cast(s AS integer) / 2, coalesce(try_cast(s AS integer), 1) / 2, if(a > 0, a, 1) / 2, "
    "if(a > 0, a, NULL) / 2, 9 / if(a > 0, a, -2) FROM t ORDER BY id",
    [(1, 3, 3, 3, 3, 1), (2, -4, -4, 0, None, -4), (3, None, 0, 2, 2, 1), (4, None, 0, 0, None, -4)])


@pytest.mark.parametrize("source, target", [pytest.param(s, t, id=f"{s}->{t}")
                                            for s in ("trino", "presto") for t in ("duckdb", "mysql")])
def test_a_trino_quotient_of_a_null_on_failure_cast_or_a_choice_truncates(scratch_engine, source, target):
    sql, want = TRINO_WHOLE_CHOICES
    result = q.transpile(sql, source, target)
    assert result["success"], result
    db = scratch_engine(target, "trino_whole_choices")
    *before, last = result["transpiled_sql"]
    db.script(";\n".join(before))
    got = db.run(last)
    assert as_numbers(got) == as_numbers(want), f"{last}: {got!r}"


TRINO_TRIED_ZERO_DIVISORS = ["SELECT 1 / try(0)", "SELECT try(7) / 0", "SELECT 7 % try(0)", "SELECT try(7) / (1 - 1)"]


@pytest.mark.parametrize("sql, want, source", [
    pytest.param(s, w, src, id=f"{s}:{src}") for s, w in TRINO_TRIED_OPERANDS for src in ("trino", "presto", "athena")])
def test_a_trino_quotient_beside_try_divides_as_its_operands_types(engine_servers, scratch_engine, sql, want, source):
    result = q.transpile(sql, source, "duckdb")
    assert result["success"], result
    db = scratch_engine("duckdb", "call_forms_tried")
    *before, last = result["transpiled_sql"]
    if before:
        db.script(";\n".join(before))
    got = db.run(last)
    assert as_numbers(got) == as_numbers(want), f"{last}: {got!r}"


@pytest.mark.parametrize("sql, source", [
    pytest.param(s, src, id=f"{s}:{src}") for s in TRINO_TRIED_ZERO_DIVISORS for src in ("trino", "presto")])
def test_a_zero_divisor_outside_try_fails_as_it_does_bare(sql, source):
    result = q.transpile(sql, source, "duckdb")
    assert not result["success"] and re.fullmatch(
        r"Unsupported: a (division|remainder) by zero that fails in the source is not supported in duckdb",
        result["error"]), result


# Snowflake's DIV0 and DIV0NULL define the quotient by zero (0; DIV0NULL for a NULL divisor too), so a
# zero the text shows fails in no row. No engine here runs Snowflake: the values are written by hand from
# what it documents.
ZERO_DEFINED_CALLS = [
    ("SELECT DIV0(5, 0)", [(0,)]),
    ("SELECT k, DIV0(a, 0) FROM {T} ORDER BY k", [(1, 0), (2, None), (3, 0)]),
    ("SELECT k, DIV0NULL(a, 0), DIV0NULL(a, NULL) FROM {T} ORDER BY k", [(1, 0, 0), (2, 0, 0), (3, 0, 0)]),
    ("SELECT k, DIV0(a, (0)) + DIV0NULL(a, -0) FROM {T} ORDER BY k", [(1, 0), (2, None), (3, 0)]),
]


@pytest.mark.parametrize("sql, want, target", [
    pytest.param(s, w, t, id=f"{s}->{t}") for s, w in ZERO_DEFINED_CALLS for t in ENGINES])
def test_a_call_that_defines_the_zero_case_gives_it(engine_servers, sql, want, target):
    result = q.transpile(sql.format(T=ZERO_ROWS), "snowflake", target)
    assert result["success"], result
    got = engine_servers.get(target).database("call_forms").run(result["transpiled_sql"][0])
    assert as_numbers(got) == as_numbers(want), f"{result['transpiled_sql'][0]}: {got!r}"


def sense_probes(source):
    """(row, expression, value) of every call_senses.def row of the source, for the sources whose list has it."""
    listed = VOCABULARIES.get(source, {})
    return [(row, probe_sql(row.name, args), value) for row in SENSES if source in row.sources
            and row.name.upper() in listed for args, value in SENSE_PROBES[row.key]]


SENSE_SOURCES = sorted({s for row in SENSES for s in row.sources if sense_probes(s)})


def test_every_sense_row_has_probes_and_names_dialects():
    assert {row.key for row in SENSES} == set(SENSE_PROBES)
    unknown = {d for row in SENSES for d in row.sources + row.alike if d not in VOCABULARIES}
    assert not unknown, f"not dialect names: {unknown}"
    for row in SENSES:
        assert any(row.name.upper() in VOCABULARIES[s] for s in row.sources), f"{row}: no source lists {row.name}"
        assert all(row.fewest <= len(args) <= row.most for args, _ in SENSE_PROBES[row.key]), row


@pytest.mark.parametrize("source", [s for s in SENSE_SOURCES if s in ENGINES])
def test_the_sense_values_are_the_source_engines(engine_servers, source):
    cases = sense_probes(source)
    values = run_batch(engine_servers.get(source).database("call_forms"), [sql for _, sql, _ in cases])
    wrong = [f"{sql}: {value!r}, written {expected!r}" for (_, sql, expected), value in zip(cases, values)
             if not same(value, expected)]
    assert not wrong, "\n".join(wrong)


@pytest.mark.parametrize("target", ENGINES)
@pytest.mark.parametrize("source", SENSE_SOURCES)
def test_a_call_read_otherwise_is_refused_by_name(engine_servers, source, target):
    """Into a target that reads the name otherwise the call takes the form of a call_forms.def row of the source,
    or else is refused by name; into one alike it gives the source's value; a target that lacks the name is the
    absent calls' check."""
    if source == target:
        pytest.skip("a dialect's own calls written back into it")
    failures, ran = [], []
    for row, sql, expected in sense_probes(source):
        if row.name.upper() not in VOCABULARIES[target]:
            continue
        status, text = translated_expression(q, f"SELECT {sql} AS p", source, target)
        formed = any(row.name.upper() in (n.upper() for n in r.names) and (not r.sources or source in r.sources)
                     and target not in REFUSED.get(r.name, ()) for r in ROWS)
        if row.reads_otherwise(target, VOCABULARIES[target]) and not formed:
            if not (status == "refused" and text.upper().startswith(f"UNSUPPORTED: {row.name.upper()} ")):
                failures.append(f"{sql}: refused by name on {target}, which reads it otherwise; given {status}: {text}")
        elif status == "ok":
            ran.append((sql, text, expected))
        else:
            failures.append(f"{sql}: {text}")
    values = run_batch(engine_servers.get(target).database("call_forms"), [text for _, text, _ in ran])
    for (sql, text, expected), value in zip(ran, values):
        if not same(value, expected):
            failures.append(f"{sql} -> {text}: {value!r}, the source's {expected!r}")
    assert not failures, "\n".join(failures)


# The sets of the C++ sources, and those of the dialect facts as "fact=value".
SETS = dialect_sets()
for _dialect, _facts in load_facts().items():
    for _fact in ("trim_removes",):
        SETS.setdefault(f"{_fact}={_facts.get(_fact)}", []).append(_dialect)


def semantic_probes(source):
    return [(family, sql, value) for family, (_, by_source) in SEMANTICS.items() for sql, value in by_source.get(source, ())]


def test_every_member_of_a_familys_sets_has_probes():
    for family, (names, by_source) in SEMANTICS.items():
        for name in names:
            assert name in SETS, f"{family}: no set {name}"
            missing = set(SETS[name]) - set(by_source)
            assert not missing, f"{family}: {name} has {missing}, which have no probes"


@pytest.mark.parametrize("source", sorted({s for _, (_, by) in SEMANTICS.items() for s in by if s in ENGINES}))
def test_the_semantic_values_are_the_source_engines(engine_servers, source):
    cases = semantic_probes(source)
    values = run_batch(engine_servers.get(source).database("call_forms"), [sql for _, sql, _ in cases])
    wrong = [f"{sql}: {value!r}, written {expected!r}" for (_, sql, expected), value in zip(cases, values)
             if not same(value, expected)]
    assert not wrong, "\n".join(wrong)


@pytest.mark.parametrize("target", ENGINES)
@pytest.mark.parametrize("source", sorted({s for _, (_, by) in SEMANTICS.items() for s in by}))
def test_a_setting_of_call_semantics_gives_the_sources_value(engine_servers, source, target):
    """Each probe of a family, from its source into every engine target: the source's value or a refusal by name."""
    if source == target:
        pytest.skip("a dialect's own calls written back into it")
    failures, ran = [], []
    for family, sql, expected in semantic_probes(source):
        status, text = translated_expression(q, f"SELECT {sql} AS p", source, target)
        if status == "ok":
            ran.append((family, sql, text, expected))
        elif status != "refused":
            failures.append(f"{family}: {sql}: {text}")
    values = run_batch(engine_servers.get(target).database("call_forms"), [text for _, _, text, _ in ran])
    for (family, sql, text, expected), value in zip(ran, values):
        if not same(value, expected):
            failures.append(f"{family}: {sql} -> {text}: {value!r}, the source's {expected!r}")
    assert not failures, "\n".join(failures)


def test_ilike_reaches_only_the_targets_that_have_the_operator():
    """The `ilike_operator` fact decides: a target without the operator compares the lower-cased texts
    (Drill's writer spells its own ILIKE function)."""
    wrong = []
    for target, facts in sorted(load_facts().items()):
        if target in ("generic", "drill"):
            continue
        r = q.transpile("SELECT a ILIKE 'x%' FROM t", "postgres", target)
        text = r["transpiled_sql"][0].upper() if r["success"] else r.get("error", "")
        kept, lowered = "ILIKE" in text, "LOWER(A) LIKE LOWER('X%')" in text
        if (kept, lowered) != ((True, False) if facts.get("ilike_operator") == "true" else (False, True)):
            wrong.append(f"{target} (ilike_operator = {facts.get('ilike_operator')}): {text}")
    assert not wrong, "\n".join(wrong)


# PostgreSQL's TO_HEX of an INTEGER column writes its 32 bits, of a BIGINT its 64: (column value, hex).
NARROW_HEX = [("-1", "ffffffff"), ("-256", "ffffff00"), ("255", "ff"), ("CAST(-1 AS BIGINT)", "ffffffffffffffff"),
              ("CAST(NULL AS INT)", None)]
_WIDTH_UNASKED = pytest.mark.xfail(strict=True, reason="issue 88: MariaDB and SQLite hold every integer in 64 bits; "
                                                     "the column's width is not asked there")


@pytest.mark.parametrize("target", [pytest.param(t, marks=_WIDTH_UNASKED) if t in ("mysql", "sqlite") else t
                                    for t in ENGINES if t != "postgres"])
def test_postgres_to_hex_keeps_an_integer_columns_width(engine_servers, target):
    probes = [(f"(SELECT to_hex(x) FROM (SELECT {v} AS x) AS v)", hex_) for v, hex_ in NARROW_HEX]
    source = run_batch(engine_servers.get("postgres").database("call_forms"), [sql for sql, _ in probes])
    assert [v for v in source] == [h for _, h in probes]
    texts = [translated_expression(q, f"SELECT {sql} AS p", "postgres", target) for sql, _ in probes]
    assert all(status == "ok" for status, _ in texts), texts
    values = run_batch(engine_servers.get(target).database("call_forms"), [t for _, t in texts])
    wrong = [f"{sql} -> {t}: {v!r}, PostgreSQL's {h!r}" for (sql, h), (_, t), v in zip(probes, texts, values) if v != h]
    assert not wrong, "\n".join(wrong)


# Calls of a column whose type the text does not show, here a double: PostgreSQL's ROUND and TRUNC to places and
# its LOG of a base take no double, so the value is cast to an exact number there, in a form's output as in
# the call as written. (source, the column's type as the source writes it, the values, the call of c, the
# values the source gives in the order of the values), written by hand from each dialect's documentation.
DOUBLE_COLUMNS = [
    ("bigquery", "FLOAT64", ["2.25", "-7.875", "NULL"], "TRUNC(c, 1)", [2.2, -7.8, None]),
    ("bigquery", "FLOAT64", ["2.125", "NULL"], "ROUND(c, 1)", [2.1, None]),
    ("spark", "DOUBLE", ["8.0", "0.5", "0.0", "NULL"], "log2(c)", [3.0, -1.0, None, None]),
    ("hive", "DOUBLE", ["1024.0"], "log2(c)", [10.0]),
    ("spark", "DOUBLE", ["8.0", "NULL"], "LOG(2, c)", [3.0, None]),
    ("tsql", "FLOAT", ["2.375", "-2.375"], "ROUND(c, 2, 1)", [2.37, -2.37]),
    ("clickhouse", "Float64", ["2.5", "0.25"], "roundBankers(c, 0)", [2.0, 0.0]),
]


@pytest.mark.parametrize("source, type_text, values, call, expected, target", [
    pytest.param(*case, target, id=f"{case[0]}:{case[3]}->{target}") for case in DOUBLE_COLUMNS for target in ENGINES])
def test_a_call_of_a_double_column(scratch_engine, source, type_text, values, call, expected, target):
    inserts = "; ".join(f"INSERT INTO t_dbl (id, c) VALUES ({i}, {v})" for i, v in enumerate(values))
    script = f"CREATE TABLE t_dbl (id INT, c {type_text}); {inserts}; SELECT {call} AS p FROM t_dbl ORDER BY id"
    result = q.transpile(script, source, target)
    assert result["success"], result
    *setup, query = result["transpiled_sql"]
    engine = scratch_engine(target, "double_columns")
    engine.script("; ".join(setup))
    got = [r[0] for r in engine.run(query)]
    assert len(got) == len(expected) and all(same(a, b) for a, b in zip(got, expected)), \
        f"{query}: {got!r}, the source gives {expected!r}"


# Trino's, Presto's and Athena's doubles divide by zero to an infinity of the dividend's sign (NaN for 0 / 0), where
# their integers and decimals fail; a number written with an exponent is a double. No engine here runs them: the
# values are their documentation's. A target whose doubles hold no such value refuses by name.
TRINO_DOUBLE_QUOTIENTS = [
    ("1e0 / 0e0", math.inf),
    ("-1e0 / 0e0", -math.inf),
    ("0e0 / 0e0", "nan"),
    ("2.5e0 / -0e0", -math.inf),
    ("CAST(3 AS DOUBLE) / 0e0", math.inf),
    ("1e0 / CAST(0 AS DOUBLE)", math.inf),
    ("1e0 / (0e0 * 2)", math.inf),
    ("1e0 / 4e0", 0.25),
    ("is_finite(1e0 / 0e0)", False),
    ("is_finite(0e0 / 0e0)", False),
    ("is_infinite(-1e0 / 0e0)", True),
    ("is_nan(0e0 / 0e0)", True),
]


@pytest.mark.parametrize("expr, value, source, target", [
    pytest.param(e, v, s, t, id=f"{e}:{s}->{t}")
    for e, v in TRINO_DOUBLE_QUOTIENTS for s in ("trino", "presto", "athena") for t in ENGINES])
def test_a_trino_double_quotient_by_zero_is_an_infinity_or_nan(engine_servers, expr, value, source, target):
    result = q.transpile(f"SELECT {expr}", source, target)
    if not result["success"]:
        # Only where the target's doubles hold no infinity or NaN, or it has no test of one.
        assert not HOLDS_SPECIALS[target] >= {"nan", "inf"}, result
        assert result["error"].startswith("Unsupported: ") and result["error"].endswith(f"not supported in {target}")
        return
    [[got]] = engine_servers.get(target).database("call_forms").run(result["transpiled_sql"][0])
    assert specials_of([(got,)]) == specials_of([(value,)]), f"{expr} -> {result['transpiled_sql'][0]}: {got!r}"


# A test of a double for an infinity or NaN asks what the source's arithmetic gave: past the largest double a
# Trino double is an infinity (inf - inf NaN), where PostgreSQL's arithmetic fails, so there the test of a computed
# value is refused by name and that of a stored one kept. Trino's values by its documentation.
OVERFLOW_ROWS = ("(SELECT 1 AS id, CAST(1.5 AS DOUBLE) AS x UNION ALL SELECT 2, CAST(1e308 AS DOUBLE) "
                 "UNION ALL SELECT 3, CAST(NULL AS DOUBLE)) AS f")
DOUBLE_OVERFLOWS = [
    ("is_finite(x * 10)", [True, False, None]),
    ("is_infinite(x + x)", [False, True, None]),
    ("is_nan(x * 10 - x * 10)", [False, True, None]),
    ("is_finite(power(x, 2))", [True, False, None]),
    ("is_finite(x)", [True, True, None]),
    ("is_infinite(-x)", [False, False, None]),
]


@pytest.mark.parametrize("expr, want, target", [
    pytest.param(e, w, t, id=f"{e}->{t}") for e, w in DOUBLE_OVERFLOWS for t in ("postgres", "duckdb")])
def test_a_trino_test_of_an_overflowed_double(engine_servers, expr, want, target):
    result = q.transpile(f"SELECT {expr} FROM {OVERFLOW_ROWS} ORDER BY id", "trino", target)
    computed = any(op in expr for op in ("*", "+", "power"))
    if target == "postgres" and computed:
        assert result == {**result, "success": False}, result
        assert "of arithmetic that may overflow to an infinity is not supported in postgres" in result["error"]
        return
    assert result["success"], result
    got = [r[0] for r in engine_servers.get(target).database("call_forms").run(result["transpiled_sql"][0])]
    assert [None if v is None else bool(v) for v in got] == want, f"{result['transpiled_sql'][0]}: {got!r}"


# Where the target's TRUNC is a date's alone, a number cut to places has no call there and is refused by name;
# cut to a whole number, it is the cast. A remainder where the target has no MOD is its operator, which keeps
# the dividend's sign as every dialect's MOD does (T-SQL's %, by its documentation). No engine here runs these
# targets. (source, call, target, the refusal's words or the text written.)
TRUNC_ELSEWHERE = [
    ("bigquery", "TRUNC(c, 1)", "spark", "Unsupported: TRUNC to places"),
    ("oracle", "TRUNC(c, 2)", "databricks", "Unsupported: TRUNC to places"),
    ("bigquery", "TRUNC(c)", "spark", "SELECT CAST(c AS BIGINT) FROM t"),
    ("bigquery", "TRUNC(c, 1)", "mysql", "SELECT TRUNCATE(c, 1) FROM t"),
    ("bigquery", "TRUNC(c, 1)", "trino", "SELECT TRUNCATE(c, 1) FROM t"),
    ("bigquery", "MOD(c, 2)", "tsql", "SELECT c % 2 FROM t"),
    ("postgres", "MOD(c + 1, -3)", "fabric", "SELECT (c + 1) % -3 FROM t"),
]


@pytest.mark.parametrize("source, call, target, expected", TRUNC_ELSEWHERE)
def test_a_number_cut_to_places_or_a_remainder_elsewhere(source, call, target, expected):
    result = q.transpile(f"SELECT {call} FROM t", source, target)
    got = result["transpiled_sql"][0] if result["success"] else result["error"]
    assert got.startswith(expected), got



# Every operator level an argument of MOD can hold, on either side, where the target writes the
# remainder as an operator: the text read back by the target's reader and run on PostgreSQL gives
# the source's rows, so an operand that binds as loosely as % (or looser) keeps its brackets.
# No engine here runs T-SQL; its reader follows T-SQL's documented precedence (% beside * and /,
# to the left; the signs tighter), which the text checks below pin by hand.
MOD_OPERANDS = ["b * 2", "b / 2", "b % 4", "b + 1", "b - 1", "-b", "b & 6", "b | 1", "b"]
MOD_ROWS = "(VALUES (-7, 6), (9, 5), (13, 3)) AS t(a, b)"


@pytest.mark.parametrize("target", ["tsql", "fabric"])
def test_a_remainder_as_an_operator_keeps_its_operands(postgres_engine, target):
    wrong = []
    for operand in MOD_OPERANDS:
        for call in (f"MOD(a, {operand})", f"MOD({operand}, a)", f"MOD(a, {operand}) * 3"):
            source = f"SELECT {call} FROM {MOD_ROWS}"
            there = q.transpile(f"SELECT {call} FROM t", "postgres", target)
            assert there["success"], there
            back = q.transpile(there["transpiled_sql"][0], target, "postgres")
            assert back["success"], back
            read_back = back["transpiled_sql"][0].replace(" FROM t", f" FROM {MOD_ROWS}")
            if postgres_engine.run(source) != postgres_engine.run(read_back):
                wrong.append((call, there["transpiled_sql"][0]))
    assert not wrong


# A remainder of a float where T-SQL's % takes none (it takes integers and exact decimals): the dividend less
# the divisor times the quotient cut toward zero. No engine here runs T-SQL: the text read back by its reader
# into DuckDB must give the source's rows on the source's engine, a zero divisor NULL, and leave no float under %.
FLOAT_REMAINDERS = [
    ("mysql", "MOD(CAST(a AS DOUBLE), b)"),
    ("mysql", "CAST(a AS DOUBLE) % b"),
    ("mysql", "MOD(a, 2.5e0)"),
    ("mysql", "MOD(-a * 1e0, b + 0.5e0)"),
    ("duckdb", "CAST(a AS DOUBLE) % b"),
    ("duckdb", "MOD(CAST(a AS REAL), b)"),
]
FLOAT_ROWS = "(SELECT -7.5 AS a, 2 AS b UNION ALL SELECT 9.25, -4 UNION ALL SELECT 3, 0 UNION ALL SELECT NULL, 1) AS t"


@pytest.mark.parametrize("target", ["tsql", "fabric"])
@pytest.mark.parametrize("source, call", FLOAT_REMAINDERS)
def test_a_remainder_of_a_float_where_percent_takes_none(engine_servers, source, call, target):
    there = q.transpile(f"SELECT {call} AS r FROM t", source, target)
    assert there["success"], there
    text = there["transpiled_sql"][0]
    assert "%" not in text, text
    back = q.transpile(text, target, "duckdb")
    assert back["success"], back
    want = engine_servers.get(source).database("float_remainders").run(f"SELECT {call} AS r FROM {FLOAT_ROWS} ORDER BY a IS NULL, a")
    got = engine_servers.get("duckdb").database("float_remainders").run(
        back["transpiled_sql"][0].replace(" FROM t", f" FROM {FLOAT_ROWS} ORDER BY a IS NULL, a"))
    # MariaDB answers a double's remainder by zero with not-a-number, where the others' is NULL.
    want = [(None,) if w[0] is not None and w[0] != w[0] else w for w in want]
    assert len(got) == len(want) and all(
        (w[0] is None and g[0] is None) or (g[0] is not None and float(g[0]) == pytest.approx(float(w[0])))
        for w, g in zip(want, got)), f"{text}: {got} where the source gives {want}"


def test_a_remainder_of_a_computed_float_is_refused_in_tsql():
    r = q.transpile("SELECT MOD(CAST(a AS DOUBLE), ABS(b)) FROM t", "mysql", "tsql")
    assert not r["success"] and r["error"] == "Unsupported: MOD of a computed float is not supported in tsql", r


@pytest.mark.parametrize("call, expected", [
    ("MOD(a, b * 2)", "SELECT a % (b * 2) FROM t"),
    ("MOD(a, b / 2)", "SELECT a % (b / 2) FROM t"),
    ("MOD(-a, b * 2)", "SELECT -a % (b * 2) FROM t"),
    ("MOD(a * 2, b)", "SELECT a * 2 % b FROM t"),
    ("MOD(a, MOD(b, 3))", "SELECT a % (b % 3) FROM t"),
    ("MOD(a, b) * 2", "SELECT a % b * 2 FROM t"),
])
def test_a_remainder_in_tsql_text(call, expected):
    result = q.transpile(f"SELECT {call} FROM t", "postgres", "tsql")
    assert result["transpiled_sql"] == [expected], result


# A remainder of operands of every type into a target whose own refuses a double (PostgreSQL) or cuts
# its operands to whole numbers (SQLite): the rows are the source engine's, on a table whose columns
# the text does not type. T-SQL and Fabric run on no engine here: their rows are written by hand from
# their documentation (% keeps an exact decimal's fraction).
REMAINDER_EXPRESSIONS = ["MOD(x, 2)", "x % 2", "MOD(-x, 3)", "n % 3", "MOD(n, -3)", "x % 0.3", "MOD(n, x)"]
REMAINDER_TABLE = ("CREATE TABLE rem (id INT, x DOUBLE PRECISION, n INT)",
                   "INSERT INTO rem VALUES (1, 0.5, 7), (2, -7.5, -7), (3, 100, 10), (4, NULL, NULL)")
HAND_REMAINDERS = [
    (source, "SELECT CAST(12.75 AS NUMERIC(6,2)) % CAST(5 AS INT)", [(2.75,)]) for source in ("tsql", "fabric")
] + [(source, "SELECT -CAST(7.5 AS DECIMAL(4,1)) % 2", [(-1.5,)]) for source in ("tsql", "fabric")]


def _same_numbers(got, want):
    return len(got) == len(want) and all(
        len(g) == len(w) and all((a is None and b is None) or (a is not None and b is not None and
                                                               float(a) == pytest.approx(float(b), abs=1e-9))
                                 for a, b in zip(g, w)) for g, w in zip(got, want))


@pytest.mark.parametrize("target", ["postgres", "sqlite"])
@pytest.mark.parametrize("source", ["mysql", "duckdb"])
def test_a_remainder_of_any_operand_type_gives_the_source_rows(scratch_engine, source, target):
    reference, there = scratch_engine(source, "remainders"), scratch_engine(target, "remainders")
    for engine, dialect in ((reference, source), (there, target)):
        for statement in REMAINDER_TABLE:
            r = q.transpile(statement, "postgres", dialect)
            assert r["success"], r
            engine.run(r["transpiled_sql"][0])
    wrong = []
    for e in REMAINDER_EXPRESSIONS:
        sql = f"SELECT id, {e} AS r FROM rem ORDER BY id"
        r = q.transpile(sql, source, target)
        assert r["success"], r
        if not _same_numbers(there.run(r["transpiled_sql"][0]), reference.run(sql)):
            wrong.append((e, r["transpiled_sql"][0]))
    assert not wrong


@pytest.mark.parametrize("source, sql, want", HAND_REMAINDERS)
@pytest.mark.parametrize("target", ["postgres", "sqlite", "duckdb", "mysql"])
def test_a_remainder_of_an_exact_decimal_keeps_its_fraction(scratch_engine, source, sql, want, target):
    r = q.transpile(sql, source, target)
    assert r["success"], r
    assert _same_numbers(scratch_engine(target).run(r["transpiled_sql"][0]), want), r


_GROUPS = "(SELECT 1 AS g, 'a' AS s UNION ALL SELECT 1, NULL UNION ALL SELECT 2, NULL) t"
EMPTY_COLLECTIONS = [
    (f"SELECT g, size(collect_set(s)) FROM {_GROUPS} GROUP BY g ORDER BY g", [(1, 1), (2, 0)]),
    (f"SELECT g, size(collect_list(s)) FROM {_GROUPS} GROUP BY g ORDER BY g", [(1, 1), (2, 0)]),
    (f"SELECT size(collect_set(s)) FROM {_GROUPS} WHERE 1 = 0", [(0,)]),
    (f"SELECT g FROM {_GROUPS} GROUP BY g HAVING size(collect_list(s)) = 0", [(2,)]),
    (f"SELECT g, array_contains(collect_set(s), 'a') FROM {_GROUPS} GROUP BY g ORDER BY g", [(1, 1), (2, 0)]),
    # Under a window the empty default goes around the window.
    (f"SELECT g, size(collect_set(s) OVER (PARTITION BY g)) FROM {_GROUPS} ORDER BY g, 2",
     [(1, 1), (1, 1), (2, 0)]),
    # Spark sorts NULL first: the NULL row's running frame holds no value yet.
    (f"SELECT g, size(collect_list(s) OVER (PARTITION BY g ORDER BY s)) FROM {_GROUPS} ORDER BY g, 2",
     [(1, 0), (1, 1), (2, 0)]),
]


# Spark's, Databricks' and Hive's COLLECT_SET and COLLECT_LIST skip NULLs, and a group with no value that is not
# NULL gives an empty array, not NULL. No engine here runs them: the values are written by hand from what they
# document.
@pytest.mark.parametrize("sql, want, source", [
    pytest.param(s, w, src, id=f"{s}:{src}") for s, w in EMPTY_COLLECTIONS for src in ("spark", "databricks", "hive")])
def test_a_collection_of_no_value_is_empty(engine_servers, sql, want, source):
    result = q.transpile(sql, source, "duckdb")
    assert result["success"], result
    got = engine_servers.get("duckdb").database("call_forms").run(result["transpiled_sql"][0])
    assert as_numbers(got) == as_numbers(want), f"{result['transpiled_sql'][0]}: {got!r}"


# A row whose call is an aggregate (its probes run it over rows), under a window: the form's own aggregates
# take the window, so each row gets the call's value over its frame.
WINDOWS = ["", "ORDER BY id", "PARTITION BY g", "PARTITION BY g ORDER BY id ROWS BETWEEN 1 PRECEDING AND CURRENT ROW"]
WINDOWED_TABLE = ("CREATE TABLE w (id INT, g INT, x DOUBLE PRECISION)",
                  "INSERT INTO w (id, g, x) VALUES (1, 1, 1.5), (2, 1, NULL), (3, 2, -2.25), (4, 2, 4), (5, 3, NULL)")


def windowed_cases():
    for row in ROWS:
        if not any(callable(args) for args, _ in PROBES[row.key]):
            continue
        for source in ENGINES:
            if row.sources and source not in row.sources:
                continue
            for name in spellings(row, source):
                for window in WINDOWS:
                    for target in ENGINES:
                        if target != source:
                            yield pytest.param(name, window, source, target, id=f"{name} OVER ({window}):{source}->{target}")


@pytest.mark.parametrize("name, window, source, target", list(windowed_cases()))
def test_an_aggregate_call_under_a_window_takes_the_window_onto_its_form(engine_servers, name, window, source, target):
    databases = {}
    for engine in (source, target):
        db = engine_servers.get(engine).database("windowed_forms")
        db.reset()
        for statement in WINDOWED_TABLE:
            made = q.transpile(statement, source, engine)
            assert made["success"], made
            db.script(";\n".join(made["transpiled_sql"]))
        databases[engine] = db
    statement = f"SELECT id, {name}(x) OVER ({window}) FROM w ORDER BY id"
    expected = databases[source].run(statement)
    result = q.transpile(statement, source, target)
    if not result["success"]:
        # A form of distinct values: the target has no such aggregate over a window.
        assert re.search(r"DISTINCT values over a window is not supported", result["error"]), result
        return
    written = result["transpiled_sql"][-1]
    got = databases[target].run(written)
    assert len(got) == len(expected) and all(same(g[1], e[1]) for g, e in zip(got, expected)), \
        f"{statement}\n-> {written}\n{got}\n{expected}"
