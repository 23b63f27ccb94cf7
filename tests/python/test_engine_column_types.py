"""A column of a source's type, created and filled on each engine target: the rows read back in order are the
source's, or the translation is refused and names the type. Where the source is an engine here, its own rows
are the reference; the others are written by hand from the dialect's documentation."""
from decimal import Decimal

import pytest

import quorlane_core as q
from engines import ENGINES
from engines.base import EngineError
from engines.rows import canon, same_value

# (source, the column's type as the source writes it, the values inserted (SQL literals), the rows read back
# ordered by the column as the source gives them (None: from the source engine), the targets that must refuse).
COLUMN_TYPES = [
    # A year of four digits, ordered as a number.
    ("mysql", "YEAR", ["2024", "'1999'", "2155", "NULL"], None, ()),
    ("mysql", "YEAR(4)", ["1901", "2000"], None, ()),
    # A list of texts orders by the place in the list, not by the text: only DuckDB has such a type.
    ("mysql", "ENUM('small', 'medium', 'large')", ["'medium'", "'large'", "'small'", "NULL"], None,
     ("postgres", "sqlite")),
    # A set of the list's texts: no target has one.
    ("mysql", "SET('red', 'green', 'blue')", ["'red,blue'", "'green'"], None, ("postgres", "sqlite", "duckdb")),
    # 128-bit integers at their ends: an exact decimal of 39 digits holds them; SQLite's integers stop at 64 bits.
    ("duckdb", "HUGEINT", ["170141183460469231731687303715884105727", "-170141183460469231731687303715884105727", "0",
                           "NULL"], None, ("sqlite",)),
    ("duckdb", "UHUGEINT", ["340282366920938463463374607431768211455", "1", "NULL"], None, ("sqlite",)),
    # Exact decimals past DuckDB's 38 digits.
    ("mysql", "DECIMAL(65, 30)", ["12.5", "-0.000000000000000000000000000001", "NULL"], None, ("duckdb",)),
    ("postgres", "NUMERIC(50, 2)", ["123456789012345678901234567890123456789012.25", "NULL"], None, ("duckdb",)),
    ("mysql", "DECIMAL(38, 10)", ["1234567890123456789012345678.0123456789"], None, ()),
    # By hand from the dialects' documentation: the Hive family's LONG is a 64-bit integer, Oracle's a text of
    # up to 2 GB (past the 65535 bytes of MariaDB's TEXT).
    ("hive", "LONG", ["9223372036854775807", "-5", "NULL"], [-5, 9223372036854775807, None], ()),
    ("spark", "LONG", ["-9223372036854775807", "7"], [-9223372036854775807, 7], ()),
    ("oracle", "LONG", ["'abc'", "'" + "x" * 70000 + "'", "NULL"], ["abc", "x" * 70000, None], ()),
    # Spark's BYTE and SHORT are its 8- and 16-bit integers, at their ends.
    ("spark", "BYTE", ["127", "-128", "NULL"], [-128, 127, None], ()),
    ("databricks", "SHORT", ["32767", "-32768"], [-32768, 32767], ()),
    # ClickHouse's DecimalNN(s) holds as many digits as NN bits do (9, 18, 38, 76), s of them after the point;
    # MariaDB's decimals stop at 65 digits, DuckDB's at 38.
    ("clickhouse", "Decimal32(4)", ["12345.6789", "-0.0001", "NULL"],
     [Decimal("-0.0001"), Decimal("12345.6789"), None], ()),
    ("clickhouse", "Decimal64(2)", ["9999999999999999.99", "0.5"], [Decimal("0.5"), Decimal("9999999999999999.99")], ()),
    ("clickhouse", "Decimal128(10)", ["1234567890123456789012345678.0123456789"],
     [Decimal("1234567890123456789012345678.0123456789")], ()),
    ("clickhouse", "Decimal256(4)", ["123456789012345678901234567890123456789012.5", "NULL"],
     [Decimal("123456789012345678901234567890123456789012.5"), None], ("duckdb", "mysql")),
    # Oracle's binary float and double are IEEE floats (its FLOAT and REAL are decimals), by hand from its
    # documentation.
    ("oracle", "BINARY_FLOAT", ["2.5", "-1.25", "NULL"], [-1.25, 2.5, None], ()),
    ("oracle", "BINARY_DOUBLE", ["0.1", "-3.5"], [-3.5, 0.1], ()),
    # T-SQL's BIT is the number 0 or 1 (elsewhere a BIT is a string of bits).
    ("tsql", "BIT", ["1", "0", "NULL"], [0, 1, None], ()),
    # A column's character set is its encoding, which the other targets' one encoding holds; a binary collation
    # orders by the characters' codes everywhere (capitals first); one that ignores letter case has no
    # counterpart by name in PostgreSQL, SQLite or DuckDB.
    ("mysql", "VARCHAR(10) CHARACTER SET latin1", ["'b'", "'caf\u00e9'", "'a'", "NULL"], None, ()),
    ("mysql", "VARCHAR(10) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin", ["'b'", "'B'", "'a'", "'A'"], None, ()),
    ("mysql", "VARCHAR(3) CHARSET utf8mb4 COLLATE utf8mb4_bin", ["'b'", "'B'", "'a'"], None, ()),
    ("mysql", "TEXT COLLATE utf8mb4_general_ci", ["'b'", "'A'"], None, ("postgres", "sqlite", "duckdb")),
    ("postgres", 'TEXT COLLATE "C"', ["'b'", "'B'", "'a'"], None, ()),
    ("duckdb", "VARCHAR COLLATE NOCASE", ["'b'", "'A'"], None, ("postgres", "mysql", "sqlite")),
    # FLOAT(M, D) and DOUBLE(M, D) count digits: each value is stored rounded to D places, as the decimal of
    # that size stores it elsewhere.
    ("mysql", "FLOAT(8, 3)", ["1.5", "-2.25", "3.125", "NULL"], None, ()),
    ("mysql", "DOUBLE(10, 2)", ["1.5", "-2.25", "NULL"], None, ()),
    ("mysql", "FLOAT(7, 2)", ["12.346", "-3.14159", "2.004", "NULL"], None, ()),
    ("mysql", "DOUBLE(10, 3)", ["3.14159", "-0.0004", "1234567.8915"], None, ()),
    ("mysql", "FLOAT(5, 1) UNSIGNED", ["1.46", "0.04"], None, ()),
    ("mysql", "DOUBLE PRECISION(6, 2)", ["12.346", "-1.999"], None, ()),
    ("mysql", "REAL(6, 2)", ["12.346", "0.001"], None, ()),
]


# The columns whose values the source rounds to their places as it stores them, which SQLite's decimal of any
# size does not (nor for a DECIMAL(M, D) column of the source).
ROUNDED_AS_STORED = {"FLOAT(7, 2)", "DOUBLE(10, 3)", "FLOAT(5, 1) UNSIGNED", "DOUBLE PRECISION(6, 2)", "REAL(6, 2)"}
SQLITE_KEEPS_DIGITS = pytest.mark.xfail(strict=True, reason="issue 88: SQLite's decimal column keeps every digit given it")

CASES = [pytest.param(*case, target, id=f"{case[0]}:{case[1][:40]}->{target}",
                      marks=[SQLITE_KEEPS_DIGITS] if target == "sqlite" and case[1] in ROUNDED_AS_STORED else [])
         for case in COLUMN_TYPES for target in ENGINES]


def _script(type_text, values):
    inserts = "; ".join(f"INSERT INTO t_col (id, c) VALUES ({i}, {v})" for i, v in enumerate(values))
    return f"CREATE TABLE t_col (id INT, c {type_text}); {inserts}"


CHECK = "SELECT c FROM t_col ORDER BY c IS NULL, c"


@pytest.mark.parametrize("source, type_text, values, expected, refused, target", CASES)
def test_a_column_type_keeps_its_values_or_is_refused_by_name(scratch_engine, source, type_text, values, expected,
                                                                refused, target):
    script = _script(type_text, values)
    if expected is None:
        engine = scratch_engine(source, "column_types_source")
        engine.script(script)
        expected = [canon(r[0]) for r in engine.run(CHECK)]
    result = q.transpile(script, source, target)
    word = type_text.split("(", 1)[0].upper()
    # NUMERIC and DECIMAL are one type, which a refusal names by its standard word, as it does ClickHouse's
    # decimals by their width.
    word = "DECIMAL" if word == "NUMERIC" or word.startswith("DECIMAL") else word
    # A collation is refused by its clause.
    word = "COLLATE" if " COLLATE " in type_text.upper() else word
    if target in refused:
        assert not result["success"], result["transpiled_sql"]
        assert result["error"].startswith("Unsupported: ") and word in result["error"].upper(), result["error"]
        return
    assert result["success"], result
    engine = scratch_engine(target, "column_types")
    engine.script("; ".join(result["transpiled_sql"]))
    got = [canon(r[0]) for r in engine.run(CHECK)]
    assert len(got) == len(expected) and all(same_value(a, b) for a, b in zip(got, expected)), \
        f"{result['transpiled_sql']}: {got!r}, the source gives {expected!r}"


# The type as written where the target reads it as the source does. (source, column, target, the column written.)
KEPT = [
    ("mysql", "b FLOAT(8, 3)", "mysql", "b FLOAT(8, 3)"),
    ("mysql", "b DOUBLE(10, 2) NOT NULL", "mysql", "b DOUBLE(10, 2) NOT NULL"),
    ("mysql", "b FLOAT(30, 2)", "postgres", "b DECIMAL(30, 2)"),
    ("mysql", "b DOUBLE(10, 3) UNSIGNED", "duckdb", "b DECIMAL(10, 3) CHECK (b >= 0)"),
    ("mysql", "b VARCHAR(5) CHARACTER SET latin1 COLLATE latin1_bin", "mysql", "b VARCHAR(5) CHARACTER SET latin1 COLLATE latin1_bin"),
    ("mysql", "b VARCHAR(5) CHARACTER SET latin1 COLLATE latin1_bin", "duckdb", "b TEXT(5)"),
    ("mysql", "b VARCHAR(5) COLLATE utf8mb4_bin", "postgres", 'b VARCHAR(5) COLLATE "C"'),
    ("postgres", 'b TEXT COLLATE "C"', "sqlite", "b TEXT COLLATE BINARY"),
    ("teradata", "b VARCHAR(5) CHARACTER SET LATIN", "teradata", "b VARCHAR(5) CHARACTER SET LATIN"),
    ("teradata", "b VARCHAR(5) CHARACTER SET LATIN", "mysql", "b VARCHAR(5)"),
]


@pytest.mark.parametrize("source, column, target, written", KEPT)
def test_a_column_type_as_written(source, column, target, written):
    result = q.transpile(f"CREATE TABLE t ({column})", source, target)
    assert result["success"], result
    assert result["transpiled_sql"] == [f"CREATE TABLE t ({written})"]


# An unsigned column holds no number below zero: the source refuses one, and so must the column its translation
# creates where the target has no unsigned types (a wider type, or a decimal, with a check). MariaDB, the
# source, runs every case as the reference.
UNSIGNED_TYPES = ["TINYINT", "SMALLINT", "MEDIUMINT", "INT", "BIGINT", "DECIMAL(6, 2)", "FLOAT(6, 2)", "DOUBLE(8, 3)",
                  "FLOAT", "DOUBLE", "TINYINT ZEROFILL"]


def unsigned_tables(scratch_engine, column, target, database):
    """The table t_uns of one column, created by MariaDB from the source text, then by the target from its
    translation: (dialect, the text that created it, its engine)."""
    script = f"CREATE TABLE t_uns (c {column})"
    for dialect, text in (("mysql", script), (target, None)):
        if text is None:
            result = q.transpile(script, "mysql", target)
            assert result["success"], result
            text = "; ".join(result["transpiled_sql"])
        engine = scratch_engine(dialect, database)
        engine.script(text)
        yield dialect, text, engine


@pytest.mark.parametrize("target", [t for t in ENGINES if t != "mysql"])
@pytest.mark.parametrize("type_text", UNSIGNED_TYPES)
def test_an_unsigned_column_refuses_a_number_below_zero(scratch_engine, type_text, target):
    column = type_text if "ZEROFILL" in type_text else f"{type_text} UNSIGNED"
    for dialect, text, engine in unsigned_tables(scratch_engine, column, target, "unsigned_columns"):
        engine.script("INSERT INTO t_uns (c) VALUES (0); INSERT INTO t_uns (c) VALUES (1)")
        with pytest.raises(EngineError):
            engine.script("INSERT INTO t_uns (c) VALUES (-1)")
        assert [float(r[0]) for r in engine.run("SELECT c FROM t_uns ORDER BY c")] == [0.0, 1.0], f"{dialect}: {text}"


# Nor does it hold one above the source type's largest: the wider type takes it, so the translation checks it.
UNSIGNED_MAXIMA = [("TINYINT UNSIGNED", 255), ("TINYINT ZEROFILL", 255), ("SMALLINT UNSIGNED", 65535),
                   ("MEDIUMINT UNSIGNED", 16777215), ("MEDIUMINT(8) UNSIGNED", 16777215),
                   ("INT UNSIGNED", 4294967295), ("BIGINT UNSIGNED", 18446744073709551615)]
# SQLite's decimals are doubles: near 2 to the 64th, the largest and the next read as one value.
SQLITE_DOUBLE_MAXIMUM = pytest.mark.xfail(strict=True, reason="issue 88: SQLite stores BIGINT UNSIGNED's largest "
                                                              "values as doubles")


@pytest.mark.parametrize("column, maximum, target", [
    pytest.param(c, m, t, marks=SQLITE_DOUBLE_MAXIMUM) if t == "sqlite" and m > 2 ** 63 else (c, m, t)
    for c, m in UNSIGNED_MAXIMA for t in ENGINES if t != "mysql"])
def test_an_unsigned_column_refuses_a_number_above_its_largest(scratch_engine, column, maximum, target):
    for dialect, text, engine in unsigned_tables(scratch_engine, column, target, "unsigned_maxima"):
        engine.script(f"INSERT INTO t_uns (c) VALUES ({maximum})")
        with pytest.raises(EngineError):
            engine.script(f"INSERT INTO t_uns (c) VALUES ({maximum + 1})")
        assert [int(r[0]) for r in engine.run("SELECT c FROM t_uns")] == [maximum], f"{dialect}: {text}"


# A signed TINYINT or MEDIUMINT holds one byte's or three bytes' numbers: the column its translation creates holds
# the same ones where the target's type holds more (a check), or holds no negative number (a wider type). The
# source engine runs every case as the reference.
SIGNED_RANGES = [("mysql", "TINYINT", -128, 127), ("mysql", "TINYINT(4)", -128, 127),
                 ("mysql", "MEDIUMINT", -8388608, 8388607), ("mysql", "MEDIUMINT(9)", -8388608, 8388607),
                 ("duckdb", "TINYINT", -128, 127)]


@pytest.mark.parametrize("source, column, smallest, largest, target", [
    (s, c, lo, hi, t) for s, c, lo, hi in SIGNED_RANGES for t in ENGINES if t != s])
def test_a_signed_narrow_integer_column_holds_its_range_alone(scratch_engine, source, column, smallest, largest,
                                                              target):
    script = f"CREATE TABLE t_sgn (c {column})"
    result = q.transpile(script, source, target)
    assert result["success"], result
    for dialect, text in ((source, script), (target, "; ".join(result["transpiled_sql"]))):
        engine = scratch_engine(dialect, "signed_ranges")
        engine.script(text)
        engine.script(f"INSERT INTO t_sgn (c) VALUES ({smallest}); INSERT INTO t_sgn (c) VALUES ({largest})")
        for outside in (smallest - 1, largest + 1):
            with pytest.raises(EngineError):
                engine.script(f"INSERT INTO t_sgn (c) VALUES ({outside})")
        assert sorted(int(r[0]) for r in engine.run("SELECT c FROM t_sgn")) == [smallest, largest], f"{dialect}: {text}"
