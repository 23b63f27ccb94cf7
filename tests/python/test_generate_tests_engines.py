"""generate_tests against the engines: every case of a table of queries is applied to the rows it describes and the
query run; the engine must return rows exactly when the case says so, and must store each proposed value as
written.

A case stands for one row in each table the query reads (none in the table an empty-table case empties, two
matching rows on the second table for join_multiple_matches). The row holds the case's inputs; the rows of joined
tables agree on the columns an equi-join compares (disagree for join_no_matching_rows); every other column may hold
any value, so each case runs twice: with those columns NULL where they may be, and with another value in them."""
import decimal
import json

import pytest

import quorlane_core as q
from engines.base import EngineError

TABLES = {
    "t": [("id", "INT", False), ("qty", "BIGINT", True), ("price", "DECIMAL(10,2)", True),
          ("name", "VARCHAR(20)", True), ("code", "CHAR(3)", True), ("ts", "TIMESTAMP", True), ("d", "DATE", True),
          ("flag", "BOOLEAN", True), ("age", "SMALLINT", True), ("score", "REAL", True)],
    "u": [("id", "INT", False), ("t_id", "INT", True), ("kind", "VARCHAR(10)", True)],
}
ENGINES = ["postgres", "mysql", "duckdb", "sqlite"]


def schema_for(dialect):
    """The tables as the engine's dialect declares them, so the values must fit that dialect's types."""
    return q.Schema.from_json(json.dumps({"dialect": dialect, "tables": {
        name: {"columns": [{"name": c, "type": ty, "nullable": n} for c, ty, n in cols]}
        for name, cols in TABLES.items()}}))

# Another value for a column a case leaves open.
OTHER = {"INT": "7", "BIGINT": "7", "DECIMAL(10,2)": "3.50", "VARCHAR(20)": "'q'", "CHAR(3)": "'qqq'",
         "TIMESTAMP": "'2020-02-02 02:02:02'", "DATE": "'2020-02-02'", "BOOLEAN": "FALSE", "SMALLINT": "7",
         "REAL": "7", "VARCHAR(10)": "'q'"}

# (query, the equi-join pairs its rows agree on: (table.column, table.column))
QUERIES = [
    ("SELECT id, qty, price, name FROM t WHERE age > 18", []),
    ("SELECT * FROM t WHERE price BETWEEN 10 AND 50", []),
    ("SELECT * FROM t WHERE price > 100", []),
    ("SELECT * FROM t WHERE qty > 100 OR name = 'x'", []),
    ("SELECT * FROM t WHERE NOT (age >= 30) AND flag", []),
    ("SELECT * FROM t WHERE code <> 'EUR' AND name > 'm'", []),
    ("SELECT * FROM t WHERE code = 'EUR'", []),
    ("SELECT * FROM t WHERE d >= '2024-01-01' AND ts < '2024-06-01 12:00:00'", []),
    ("SELECT * FROM t WHERE name IS NULL OR age IS NOT NULL AND price <= 9.99", []),
    ("SELECT * FROM t WHERE age BETWEEN 1 AND 10 AND qty NOT BETWEEN 5 AND 6", []),
    ("SELECT * FROM t WHERE score < 2.5 AND qty IN (1, 2, 3)", []),
    ("SELECT * FROM t WHERE 100 < qty", []),
    ("SELECT id FROM t WHERE score >= 0.1 AND score <= 0.3 OR score = 0.5", []),
    ("SELECT COUNT(*) FROM t WHERE age > 18", []),
    ("SELECT name, COUNT(*) FROM t WHERE qty IN (1, 2, 3) GROUP BY name", []),
    ("SELECT * FROM t WHERE price = 0.5 LIMIT 0", []),
    ("SELECT t.id, u.kind FROM t JOIN u ON u.t_id = t.id WHERE u.kind = 'a'", [("u.t_id", "t.id")]),
    ("SELECT t.id, u.kind FROM t LEFT JOIN u ON u.t_id = t.id WHERE t.qty <> 5", [("u.t_id", "t.id")]),
    ("SELECT t.id FROM t LEFT JOIN u ON u.t_id = t.id WHERE u.kind IS NULL", [("u.t_id", "t.id")]),
    ("SELECT t.id FROM t RIGHT JOIN u ON u.t_id = t.id WHERE u.kind <> 'z'", [("u.t_id", "t.id")]),
    ("SELECT t.id FROM t FULL JOIN u ON u.t_id = t.id AND u.kind = 'k' WHERE t.age > 3", [("u.t_id", "t.id")]),
    ("SELECT name FROM t WHERE name = 'Bob' OR code < 'B'", []),
    ("SELECT * FROM t WHERE ts > '2037-12-31 23:59:59' AND price <> 1", []),
    ("SELECT t.name FROM t, u WHERE t.id = u.t_id AND u.kind <> 'z'", [("u.t_id", "t.id")]),
]


# Queries an engine cannot run at all, whatever the rows: nothing of generate_tests to check there.
UNSUPPORTED = {("mysql", "FULL JOIN")}


def ddl(engine, dialect):
    # MariaDB gives a TIMESTAMP column NOT NULL and a default unless it is declared NULL.
    nullable = " NULL" if dialect == "mysql" else ""
    for name, cols in TABLES.items():
        engine.script(f"CREATE TABLE {name} ({', '.join(c + ' ' + ty + (nullable if n else ' NOT NULL') for c, ty, n in cols)})")


def table_of(column):
    """The table of an input's column: the one table that has it (the queries are written so)."""
    found = [t for t, cols in TABLES.items() if any(c == column for c, _, _ in cols)]
    assert len(found) == 1 or column == "id", column
    return found


def rows_for(case, joins, fill, sql):
    """{table: [row as {column: SQL literal}]} as the case describes its rows."""
    inputs = {i["column"]: i["value"] for i in case["inputs"]}
    rows = {}
    for table, cols in TABLES.items():
        row = {}
        for c, ty, nullable in cols:
            row[c] = "NULL" if fill == "null" and nullable else OTHER[ty]
        rows[table] = row
    for column, value in inputs.items():
        tables = table_of(column)
        if column == "id":  # both tables have it: the queries that set it read t
            tables = ["t"]
        rows[tables[0]][column] = value
    matching = case["name"] != "join_no_matching_rows"
    for a, b in joins:
        (ta, ca), (tb, cb) = a.split("."), b.split(".")
        set_a, set_b = ca in inputs, cb in inputs
        if matching:
            # A NULL agrees with nothing: the other side keeps a value of its own.
            if set_a and not set_b:
                rows[tb][cb] = rows[ta][ca] if rows[ta][ca] != "NULL" else "1"
            elif not set_a:
                rows[ta][ca] = rows[tb][cb] if set_b and rows[tb][cb] != "NULL" else "1"
                if not set_b:
                    rows[tb][cb] = "1"
        else:
            base = rows[ta][ca] if set_a else ("1" if not set_b else rows[tb][cb])
            rows[ta][ca] = base
            if not set_b:
                rows[tb][cb] = "2" if base != "2" else "3"
    out = {t: [r] for t, r in rows.items()}
    if case["name"].startswith("empty_table_"):
        out[case["name"][len("empty_table_"):]] = []
    if case["name"] == "join_multiple_matches":
        out["u"] = out["u"] * 2
    # A table the query does not read holds no rows.
    for t in TABLES:
        if f" {t} " not in f" {sql} ".replace(",", " "):
            out[t] = []
    return out


def stored(pg, table, column, literal):
    """Whether the column stores the literal as written: no rounding and no cutting."""
    if literal == "NULL":
        return True
    got = pg.run(f"SELECT {column} = {literal} FROM {table} LIMIT 1")
    return bool(got and got[0][0])


@pytest.mark.parametrize("dialect", ENGINES)
@pytest.mark.parametrize("sql, joins", QUERIES, ids=[s for s, _ in QUERIES])
def test_generated_cases_hold_on_the_engines(scratch_engine, dialect, sql, joins):
    if any(d == dialect and word in sql for d, word in UNSUPPORTED):
        pytest.skip(f"{dialect} has no {sql}")
    pg = scratch_engine(dialect)
    ddl(pg, dialect)
    cases = q.generate_tests(sql, schema_for(dialect))["test_cases"]
    assert cases
    for case in cases:
        for fill in ("null", "other"):
            rows = rows_for(case, joins, fill, sql)
            pg.script("DELETE FROM t; DELETE FROM u")
            for table, table_rows in rows.items():
                for row in table_rows:
                    try:
                        pg.script(f"INSERT INTO {table} ({', '.join(row)}) VALUES ({', '.join(row.values())})")
                    except EngineError as e:
                        pytest.fail(f"{case['name']}: the engine refuses the row {row}: {e.message}")
            for i in case["inputs"]:
                table = "t" if i["column"] == "id" else table_of(i["column"])[0]
                if rows[table]:
                    assert stored(pg, table, i["column"], i["value"]), (case["name"], i)
            got = bool(pg.run(f"SELECT EXISTS ({sql})")[0][0])
            assert got == (case["expected"] == "returns_rows"), (case, fill, rows)


# ---------------------------------------------------------------- values as each dialect's types hold them
#
# Every column type below is a row of what the engine keeps: the digits of a second of a timestamp or time (None:
# every digit as written), the range of an integer. The queries are generated from those rows: for each type, the
# literals just past what it keeps (the next digit, and digits that carry into the next second or day), the literal
# it keeps exactly, each comparison and BETWEEN, alone and beside a condition on another column that an AND must
# keep true or an OR false. Each case is one row of `tt`, twice: its other columns NULL, and holding other values.
# A case must set only columns the table has, every value must read back as written, the engine must return the
# row exactly when the case says so, and a case named for a matching (non-matching) value must make its own
# condition TRUE (not TRUE) and decide the query with it.

HELD = {
    "postgres": [("timestamp(0)", "ts", 0), ("timestamp(3)", "ts", 3), ("timestamp", "ts", 6),
                 ("time(0)", "time", 0), ("time", "time", 6),
                 ("smallint", "int", (-32768, 32767)), ("bigint", "int", (-2**63, 2**63 - 1))],
    "mysql": [("DATETIME", "ts", 0), ("DATETIME(3)", "ts", 3), ("DATETIME(6)", "ts", 6), ("TIMESTAMP", "ts", 0),
              ("TIMESTAMP(2)", "ts", 2), ("TIME", "time", 0), ("TIME(3)", "time", 3),
              ("YEAR", "int", (1901, 2155)), ("TINYINT UNSIGNED", "int", (0, 255))],
    "duckdb": [("TIMESTAMP_S", "ts", 0), ("TIMESTAMP_MS", "ts", 3), ("TIMESTAMP", "ts", 6), ("TIMESTAMP_NS", "ts", 9),
               ("TIME", "time", 6), ("UTINYINT", "int", (0, 255)), ("HUGEINT", "int", (-2**127, 2**127 - 1)),
               ("UBIGINT", "int", (0, 2**64 - 1))],
    "sqlite": [("DATETIME", "ts", None), ("TIME", "time", None), ("INTEGER", "int", (-2**63, 2**63 - 1))],
}
# Whether the dialect reads "x" as a string (else as a name).
DOUBLE_QUOTED_STRING = {"postgres": False, "mysql": True, "duckdb": False, "sqlite": False}
OPS = [">", ">=", "<", "<=", "=", "<>"]
# A condition on another column beside the one probed: (how it joins, its text, the open value for it).
BESIDE = [None, ("AND", "n NOT IN (1, 2)"), ("OR", "n = 5"), ("AND", "b = FALSE")]


def fraction_literals(digits):
    """Fractions of a second: past what the column keeps (one that carries), and one it keeps (None: any)."""
    if digits is None:
        return ["1234", ""]
    out = ["9" * (digits + 1), "1" * digits + "4"]
    if digits:
        out.append("5" * digits)
    return out


def held_queries(engine):
    """(column, its type, the WHERE text, {column: its one condition}) for each generated query."""
    out = []
    for k, (ty, kind, held) in enumerate(HELD[engine]):
        col = f"c{k}"
        if kind == "int":
            lo, hi = held
            literals = [str(lo + 10), str(hi - 10)]
        else:
            date = "" if kind == "time" else "2024-02-29 "
            literals = [f"'{date}23:59:59{'.' + f if f else ''}'" if i == 0 else f"'{date}10:00:00{'.' + f if f else ''}'"
                        for i, f in enumerate(fraction_literals(held))]
        for i, lit in enumerate(literals):
            conds = [f"{col} {op} {lit}" for op in OPS]
            if kind != "int":
                low = lit.replace("23:59:59", "00:00:00").replace("10:00:00", "00:00:00")
                conds.append(f"{col} BETWEEN {low} AND {lit}")
            for j, cond in enumerate(conds):
                beside = BESIDE[(i + j) % len(BESIDE)]
                where = cond if beside is None else f"{cond} {beside[0]} {beside[1]}"
                out.append((col, ty, where, {col: cond}))
    # Text in double quotes: a string where the dialect says so, else the name of another column.
    quoted = ['country = "US"', 'country IN ("US", "CA") AND n > 1', '"US" <> country OR n = 5']
    for cond in (quoted if DOUBLE_QUOTED_STRING[engine] else []) + ['country = "code"', 'country <> "code" AND n = 3']:
        out.append(("country", "VARCHAR(10)", cond, {}))
    # Two conditions on one column in each branch of an OR: the case's other value picks its branch.
    out.append(("n", "INT", "(b = TRUE AND n >= 3) OR (b = FALSE AND n >= 5)", {}))
    return out


def held_other(ty, kind, held):
    """A value the column holds, for an open column."""
    if kind == "int":
        return str(held[0] + 3)
    return "'04:05:06'" if kind == "time" else "'2001-02-03 04:05:06'"


@pytest.mark.parametrize("engine", ENGINES)
def test_values_fit_the_dialects_types_and_cases_say_what_they_test(scratch_engine, engine):
    db = scratch_engine(engine)
    columns = [(f"c{k}", ty, held_other(ty, kind, held)) for k, (ty, kind, held) in enumerate(HELD[engine])]
    columns += [("n", "INT", "7"), ("b", "BOOLEAN", "TRUE"), ("country", "VARCHAR(10)", "'q'"),
                ("code", "VARCHAR(10)", "'r'")]
    null = " NULL" if engine == "mysql" else ""
    db.script(f"CREATE TABLE tt (id INT NOT NULL, {', '.join(c + ' ' + ty + null for c, ty, _ in columns)})")
    schema = q.Schema.from_json(json.dumps({"dialect": engine, "tables": {"tt": {"columns": [
        {"name": "id", "type": "INT", "nullable": False}] + [{"name": c, "type": ty} for c, ty, _ in columns]}}}))
    names = {c for c, _, _ in columns} | {"id"}
    rows, checks, where_cases = [], [], 0
    for col, ty, where, atoms in held_queries(engine):
        sql = f"SELECT id FROM tt WHERE {where}"
        cases = q.generate_tests(sql, schema)["test_cases"]
        assert cases, sql
        for case in cases:
            inputs = {i["column"]: i["value"] for i in case["inputs"]}
            assert set(inputs) <= names, (sql, case)
            if case["category"] != "where_clause" and case["name"] != f"null_{col}" and col not in inputs:
                continue  # the per-column cases of other columns are the first test's
            where_cases += case["category"] == "where_clause"
            ids = []
            for fill in ("null", "other"):
                ids.append(len(rows))
                rows.append(["NULL" if fill == "null" else other for _, _, other in columns])
                for c, value in inputs.items():
                    if c != "id":
                        rows[-1][[n for n, _, _ in columns].index(c)] = value
            want = case["expected"] == "returns_rows"
            checks.append((f"WHERE {where}", ids, want, (sql, case)))
            for c, value in inputs.items():
                if value != "NULL" and c != "id":
                    checks.append((f"WHERE NOT ({c} = {value})", ids, False, ("stored", sql, case)))
            for c, cond in atoms.items():
                name = case["name"]
                if name in (f"where_{c}_match", f"where_{c}_no_match"):
                    matching = name.endswith("_match") and not name.endswith("_no_match")
                    checks.append((f"WHERE {cond}", ids, matching, ("own condition", sql, case)))
                    assert want == matching, (sql, case)
    assert where_cases
    for at in range(0, len(rows), 200):
        db.script(f"INSERT INTO tt (id, {', '.join(c for c, _, _ in columns)}) VALUES " + ", ".join(
            f"({at + i}, {', '.join(r)})" for i, r in enumerate(rows[at:at + 200])))
    # One statement for many checks: each arm gives the rows that meet its condition.
    got = set()
    for at in range(0, len(checks), 300):
        arms = [f"SELECT {at + k} AS k, id FROM tt {cond} AND id IN ({', '.join(map(str, ids))})"
                for k, (cond, ids, _, _) in enumerate(checks[at:at + 300])]
        got |= {(k, i) for k, i in db.run(" UNION ALL ".join(arms))}
    wrong = [(why, ids, [(k, i) in got for i in ids]) for k, (_, ids, want, why) in enumerate(checks)
             if any(((k, i) in got) != want for i in ids)]
    assert not wrong, wrong[:5]
