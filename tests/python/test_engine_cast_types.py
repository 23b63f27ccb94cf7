"""Casts to the type names of other engines, on the four engine targets: every source type of the table below,
cast from a literal and translated into each engine, is either accepted by that engine and gives the value the
source's cast gives, or refused by the translator with the type's name in the message (success false). A type
written through that the target rejects, or reads with another meaning (SQLite's NUMERIC affinity turning
'abc' into 0, MariaDB's CHAR turning a number into text), fails here."""
import ipaddress

import pytest

import quorlane_core as q
from engines import ENGINES
from engines.rows import canon, same_value

# (source dialect, type as the source writes it, the literal cast, the value the source's cast gives).
SOURCE_TYPES = [
    ("clickhouse", "Int16", "'-12'", -12),
    ("clickhouse", "Int32", "'-70000'", -70000),
    ("clickhouse", "UInt8", "'200'", 200),
    ("clickhouse", "UInt16", "'60000'", 60000),
    ("clickhouse", "UInt32", "'4000000000'", 4000000000),
    ("clickhouse", "UInt64", "'18446744073709551615'", 18446744073709551615),
    # Its sized integers convert as fixed-width integers do, by hand from its documented conversions (no
    # engine here runs it): a computed value's fraction cut toward zero, a value outside the range wrapped.
    ("clickhouse", "UInt8", "30 * 10", 44),
    ("clickhouse", "UInt8", "-1", 255),
    ("clickhouse", "UInt8", "2.7 * 1", 2),
    ("clickhouse", "Int8", "100 + 100", -56),
    ("clickhouse", "Int16", "4000 * 10", -25536),
    ("clickhouse", "Int32", "-2.9 * 1", -2),
    ("clickhouse", "Int32", "2147483648", -2147483648),
    ("clickhouse", "UInt16", "0 - 2", 65534),
    ("clickhouse", "UInt32", "0 - 1", 4294967295),
    ("clickhouse", "UInt64", "0 - 1", 18446744073709551615),
    ("clickhouse", "Int128", "'170141183460469231731687303715884105727'", 170141183460469231731687303715884105727),
    ("clickhouse", "Float32", "'1.5'", 1.5),
    ("clickhouse", "Nullable(Int32)", "'7'", 7),
    ("clickhouse", "Nullable(String)", "'abc'", "abc"),
    ("clickhouse", "LowCardinality(String)", "'abc'", "abc"),
    ("clickhouse", "LowCardinality(Nullable(String))", "'abc'", "abc"),
    ("clickhouse", "LowCardinality(Nullable(Int32))", "'42'", 42),
    ("clickhouse", "IPv4", "'1.2.3.4'", "1.2.3.4"),
    ("clickhouse", "IPv6", "'::1'", "::1"),
    ("clickhouse", "Date32", "'2024-01-05'", "2024-01-05"),
    ("clickhouse", "FixedString(4)", "'ab'", None),
    ("clickhouse", "Enum8('a' = 1, 'b' = 2)", "'a'", None),
    ("snowflake", "GEOGRAPHY", "'POINT(1 2)'", None),
    ("snowflake", "VARIANT", "'abc'", "abc"),
    ("snowflake", "OBJECT", "'{\"a\": 1}'", {"a": 1}),
    ("snowflake", "ARRAY", "'[1]'", [1]),
    ("redshift", "SUPER", "'abc'", "abc"),
    ("redshift", "HLLSKETCH", "'{}'", None),
    ("tsql", "SQL_VARIANT", "'abc'", "abc"),
    ("tsql", "XML", "'<a>1</a>'", "<a>1</a>"),
    ("tsql", "HIERARCHYID", "'/1/'", None),
]

CASES = [pytest.param(source, type_text, literal, value, target, id=f"{source}:{type_text}->{target}")
         for source, type_text, literal, value in SOURCE_TYPES for target in ENGINES]


def type_word(type_text):
    """The name a refusal must give: the innermost type under the wrappers, as the source names it."""
    word = type_text
    while "(" in word and word.split("(", 1)[0].upper() in ("NULLABLE", "LOWCARDINALITY"):
        word = word.split("(", 1)[1][:-1]
    return word.split("(", 1)[0].upper()


def as_plain(value):
    """An engine's value in the source's terms: an address or a document read back as its text."""
    if isinstance(value, (ipaddress.IPv4Address, ipaddress.IPv6Address, ipaddress.IPv4Interface,
                          ipaddress.IPv6Interface)):
        return str(value).split("/")[0]
    return canon(value)


@pytest.mark.parametrize("source, type_text, literal, value, target", CASES)
def test_cast_to_a_source_type_is_its_value_or_a_named_refusal(engine_servers, source, type_text, literal, value,
                                                                  target):
    result = q.transpile(f"SELECT CAST({literal} AS {type_text})", source, target)
    if not result["success"]:
        assert type_word(type_text) in str(result.get("error", "")).upper(), result
        return
    sql = result["transpiled_sql"][0]
    assert value is not None, f"{sql}: the source has no value to compare, so the target must refuse"
    rows = engine_servers.get(target).database("cast_types").run(sql)
    got = as_plain(rows[0][0])
    assert same_value(got, value), f"{sql}: {got!r}, the source gives {value!r}"


# Casts to structured types from the dialects that have them: MariaDB's CAST has no such target, and the text
# of a list or a struct it would cast to is another value, so each is refused by name.
STRUCTURED_CASTS = [
    ("duckdb", "SELECT CAST(x AS INT[]) FROM t", "array"),
    ("duckdb", "SELECT CAST(x AS STRUCT(a INT)) FROM t", "struct"),
    ("duckdb", "SELECT CAST(x AS MAP(VARCHAR, INT)) FROM t", "map"),
    ("spark", "SELECT CAST(x AS ARRAY<INT>) FROM t", "array"),
    ("spark", "SELECT CAST(x AS STRUCT<a: INT>) FROM t", "struct"),
    ("bigquery", "SELECT CAST(x AS ARRAY<INT64>) FROM t", "array"),
]


@pytest.mark.parametrize("source, sql, word", STRUCTURED_CASTS, ids=[f"{c[0]}:{c[2]}" for c in STRUCTURED_CASTS])
def test_a_cast_to_a_structured_type_is_refused_by_mariadb_by_name(source, sql, word):
    result = q.transpile(sql, source, "mysql")
    assert not result["success"], result
    assert word in result["error"], result
