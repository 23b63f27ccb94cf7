"""T-SQL's binary constants where a number is read: in arithmetic, as the code of NCHAR and CHAR, cast or
converted to an integer type, compared with or chosen beside an integer, 0x263A is the number 9786. No T-SQL engine
runs here: the values are written by hand from its documentation (a binary value converted to an integer is its
rightmost bytes of the type's width, read as a signed integer but for TINYINT's one byte; beside an integer it
converts to the integer's type; + of two binary values joins their bytes)."""
import pytest

import quorlane_core as q
from engines import ENGINES

CASES = [
    ("NCHAR(0x263A)", "\u263a"),
    ("CHAR(0x41)", "A"),
    ("0x263A + 1", 9787),
    ("0x10 * 2", 32),
    ("100 - 0x0A", 90),
    ("CAST(0x263A AS INT)", 9786),
    ("CAST(0x7FFF AS SMALLINT)", 32767),
    ("CAST(0xFF AS TINYINT)", 255),
    ("CAST(0x0102030405 AS BIGINT)", 4328719365),
    ("CONVERT(INT, 0x1F)", 31),
    ("CONVERT(BIGINT, 0x00000001) * 1000", 1000),
    # the sign bit set: two's complement of the type's width
    ("CAST(0xFFFFFFFF AS INT)", -1),
    ("CAST(0x8000 AS SMALLINT)", -32768),
    ("CAST(0xFFFE AS SMALLINT) + 1", -1),
    ("CAST(0xFFFFFFFFFFFFFFFF AS BIGINT)", -1),
    ("CAST(0x8000000000000000 AS BIGINT)", -9223372036854775808),
    ("0xFFFFFFFF + 0", -1),
    ("10 - 0xFFFFFFFF", 11),
    # wider than the type: its rightmost bytes; an odd count of digits has a zero in front
    ("CAST(0x00FF AS TINYINT)", 255),
    ("CAST(0x1FF AS TINYINT)", 255),
    ("CAST(0x0102030405 AS INT)", 33752069),
    # compared with, or chosen beside, an integer
    ("COALESCE(NULL, 0x0F) + 1", 16),
    ("COALESCE(NULL, 0x10, 1)", 16),
    ("ISNULL(NULL, 0x0F) * 2", 30),
    ("IIF(1 = 1, 0x0F, 0)", 15),
    ("CASE WHEN 1 = 0x01 THEN 1 ELSE 0 END", 1),
    ("CASE WHEN 0xFFFFFFFF < 0 THEN 1 ELSE 0 END", 1),
    ("CASE WHEN 2 IN (0x01, 0x02) THEN 1 ELSE 0 END", 1),
    ("CASE WHEN 5 BETWEEN 0x01 AND 0x0A THEN 1 ELSE 0 END", 1),
    ("CASE 3 WHEN 0x03 THEN 1 ELSE 0 END", 1),
    ("6 & 0x03", 2),
    ("0x01 | 4", 5),
    # + of two binary values joins their bytes; of two texts joins the texts
    ("CAST(0x41 + 0x42 AS INT)", 16706),
    ("CHAR(0x7A) + CHAR(0x7A)", "zz"),
    ("NCHAR(0x41) + N'b'", "Ab"),
    # beside a call whose result is an integer, or arithmetic of an integer
    ("CASE WHEN LEN('abcd') = 0x04 THEN 1 ELSE 0 END", 1),
    ("CASE WHEN CHARINDEX('c', 'abc') = 0x03 THEN 1 ELSE 0 END", 1),
    ("CASE WHEN DATEPART(month, CAST('2024-03-05' AS DATE)) IN (0x03, 0x0C) THEN 1 ELSE 0 END", 1),
    ("COALESCE(LEN(CAST(NULL AS VARCHAR(5))), 0x00)", 0),
    ("CASE WHEN ABS(-5) > 0x04 THEN 1 ELSE 0 END", 1),
    ("CASE WHEN 250 + 6 = 0x100 THEN 1 ELSE 0 END", 1),
    # a call's count or position
    ("SUBSTRING('abcdef', 0x02, 0x03)", "bcd"),
    ("LEFT('abcdef', 0x03)", "abc"),
    ("RIGHT('abcdef', 0x02)", "ef"),
    ("REPLICATE('ab', 0x03)", "ababab"),
    ("DATEPART(day, DATEADD(day, 0x05, CAST('2024-01-01' AS DATE)))", 6),
    # + beside a text call joins texts
    ("LEFT('Robert', 1) + RIGHT('Smith', 2)", "Rth"),
    ("UPPER('a') + LEFT('bc', 1)", "Ab"),
    # converted to a character type: VARCHAR and CHAR read each byte as a character of code page 1252,
    # NVARCHAR and NCHAR each two bytes, low first, as UTF-16
    ("CAST(0xE9 AS VARCHAR(5))", "\u00e9"),
    ("CONVERT(VARCHAR(5), 0x41E9)", "A\u00e9"),
    ("CAST(0x80 AS VARCHAR(5)) + CAST(0x9F AS CHAR(1))", "\u20ac\u0178"),
    ("CAST(0x41 AS VARCHAR(5))", "A"),
    ("CAST(0x41004200 AS NVARCHAR(5))", "AB"),
    ("CONVERT(NVARCHAR(5), 0xAC20)", "\u20ac"),
    # an odd count of digits has a zero in front
    ("CASE WHEN 0x100 = 0x0100 THEN 1 ELSE 0 END", 1),
    ("CASE WHEN 0x1 = 0x01 THEN 1 ELSE 0 END", 1),
]


def check(engine_servers, target, cases):
    sql = "SELECT " + ", ".join(f"{expr} AS p{i}" for i, (expr, _) in enumerate(cases))
    r = q.transpile(sql, "tsql", target)
    assert r["success"], r["error"]
    [got] = engine_servers.get(target).database("binary_constants").run(r["transpiled_sql"][0])
    bad = [(expr, g, want) for (expr, want), g in zip(cases, got)
           if (g if isinstance(want, str) else int(g)) != want]
    assert not bad, f"{r['transpiled_sql'][0]}: {bad}"


@pytest.mark.parametrize("target", ENGINES)
def test_a_binary_constant_read_as_a_number_is_its_value(engine_servers, target):
    check(engine_servers, target, CASES)


ROWS = "CREATE TABLE t (id INT, n INT, s VARCHAR(10))"
FILL = "INSERT INTO t VALUES (1, 16, 'alpha'), (2, 7, 'beta'), (3, 254, NULL), (4, 0, 'delta')"

# (T-SQL query over t, the rows T-SQL gives): aggregates, row counts and the rows of an integer expression.
QUERIES = [
    ("SELECT COUNT(*) FROM t HAVING COUNT(*) > 0x02", [(4,)]),
    ("SELECT SUM(n) FROM t HAVING SUM(n) > 0x0100", [(277,)]),
    ("SELECT SUM(n) FROM t HAVING SUM(n) > 0x100", [(277,)]),
    ("SELECT id FROM t WHERE n + 0 = 0x10", [(1,)]),
    ("SELECT id FROM t WHERE LEN(s) = 0x04 ORDER BY id", [(2,)]),
    ("SELECT id, CASE WHEN LEN(s) > 0x04 THEN 'long' ELSE 'short' END FROM t ORDER BY id",
     [(1, "long"), (2, "short"), (3, "short"), (4, "long")]),
    ("SELECT TOP (0x02) id FROM t ORDER BY id", [(1,), (2,)]),
    ("SELECT id FROM t ORDER BY id OFFSET 0x03 ROWS", [(4,)]),
    ("SELECT id FROM t ORDER BY id OFFSET 0x01 ROWS FETCH NEXT 0x02 ROWS ONLY", [(2,), (3,)]),
    ("SELECT id FROM t ORDER BY id OFFSET 0 ROWS FETCH FIRST 0x1 ROW ONLY", [(1,)]),
    ("SELECT LEFT(s, 2) + RIGHT(s, 1) FROM t ORDER BY id", [("ala",), ("bea",), (None,), ("dea",)]),
]


@pytest.mark.parametrize("target", ENGINES)
def test_a_binary_constant_beside_a_number_of_a_table_is_that_number(scratch_engine, target):
    db = scratch_engine(target, "binary_constant_rows")
    for sql in (ROWS, FILL):
        r = q.transpile(sql, "tsql", target)
        assert r["success"], r["error"]
        db.script(r["transpiled_sql"][0])
    bad = []
    for sql, want in QUERIES:
        r = q.transpile(sql, "tsql", target)
        assert r["success"], (sql, r["error"])
        got = [tuple(int(v) if isinstance(want[0][i], int) and v is not None else v for i, v in enumerate(row))
               for row in db.run(r["transpiled_sql"][0])]
        if got != want:
            bad.append((sql, r["transpiled_sql"][0], got))
    assert not bad


# An integer column's DEFAULT: (T-SQL column, the value T-SQL stores).
DEFAULTS = [
    ("f INT DEFAULT 0x10", 16),
    ("f BIGINT DEFAULT 0xFFFFFFFF", 4294967295),
    ("f SMALLINT DEFAULT 0x7FFF", 32767),
    ("f INT DEFAULT 0xFFFFFFFF", -1),
]


@pytest.mark.parametrize("target", ENGINES)
def test_an_integer_columns_binary_default_is_its_number(scratch_engine, target):
    db = scratch_engine(target, "binary_defaults")
    got = []
    for i, (column, _) in enumerate(DEFAULTS):
        for sql in (f"CREATE TABLE d{i} (id INT, {column})", f"INSERT INTO d{i} (id) VALUES (1)"):
            r = q.transpile(sql, "tsql", target)
            assert r["success"], r["error"]
            db.script(r["transpiled_sql"][0])
        [(value,)] = db.run(f"SELECT f FROM d{i}")
        got.append(int(value))
    assert got == [want for _, want in DEFAULTS]


# A value stored into an integer column an earlier statement of the text declares converts to the column's type:
# (the statements after the table's, the values T-SQL stores in v, s, t and b).
STORED_TABLE = "CREATE TABLE {t} (id INT, v INT, s SMALLINT, t TINYINT, b BIGINT)"
STORED = [
    ("INSERT INTO {t} VALUES (1, 0x7F, 0x7FFF, 0xFF, 0x0102030405)", [(127, 32767, 255, 4328719365)]),
    ("INSERT INTO {t} (b, v, id) VALUES (0xFFFFFFFF, 0xFFFFFFFF, 1)", [(-1, None, None, 4294967295)]),
    # wider than the column: its rightmost bytes
    ("INSERT INTO {t} (id, t, s) VALUES (1, 0xFFFF, 0xFFFF)", [(None, -1, 255, None)]),
    ("INSERT INTO {t} (id, v) VALUES (1, 0x10), (2, 0x100)", [(16, None, None, None), (256, None, None, None)]),
    ("INSERT INTO {t} (id, v) SELECT 1, 0x0102 UNION ALL SELECT 2, 0x03 AS v", [(258, None, None, None), (3, None, None, None)]),
    ("INSERT INTO {t} (id, v) VALUES (1, COALESCE(NULL, 0x0F))", [(15, None, None, None)]),
    ("INSERT INTO {t} (id, v) VALUES (1, 5); UPDATE {t} SET v = 0x0A, b = 0x8000 WHERE id = 1", [(10, None, None, 32768)]),
    ("INSERT INTO {t} (id) VALUES (1); UPDATE {t} SET s = CASE WHEN id = 1 THEN 0x8000 END", [(None, -32768, None, None)]),
]


@pytest.mark.parametrize("target", ENGINES)
def test_a_binary_constant_stored_into_a_declared_integer_column_is_its_number(scratch_engine, target):
    db = scratch_engine(target, "binary_stored")
    bad = []
    for i, (statements, want) in enumerate(STORED):
        table = f"st{i}"
        r = q.transpile(STORED_TABLE.format(t=table) + "; " + statements.format(t=table), "tsql", target)
        assert r["success"], (statements, r["error"])
        for sql in r["transpiled_sql"]:
            db.script(sql)
        got = [tuple(None if v is None else int(v) for v in row) for row in db.run(f"SELECT v, s, t, b FROM {table} ORDER BY id")]
        if got != want:
            bad.append((statements, r["transpiled_sql"], got))
    assert not bad
