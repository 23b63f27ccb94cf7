"""A SET list whose values read the columns it sets. MySQL assigns one table's UPDATE SET and ON DUPLICATE KEY
UPDATE left to right, each value reading the columns set before it as they now are (MariaDB runs it); PostgreSQL,
SQLite and DuckDB read the row as it was in every value. Each form runs from each engine's dialect into every
other engine, and the rows must be the source's: from MySQL a read of an earlier item becomes that item's value,
into MySQL the items are written so each reads before the column it reads is set, and items that read each other's
columns (a swap) have no such order and are refused by name. A later item reads an earlier one's value as the column
stores it (a DECIMAL's scale, an integer's whole number, DEFAULT as the declared default); one column set twice is
set in turn on MySQL, to its last value on SQLite, and refused by PostgreSQL and DuckDB, so it is written once."""
import pytest

import quorlane_core as q
from engines.rows import compare, format_rows

ENGINES = ("postgres", "mysql", "sqlite", "duckdb")
DIALECT = {"postgres": "postgresql"}
TABLE = ("CREATE TABLE acct (id INT PRIMARY KEY, bal INT, prev INT, n INT, amt DECIMAL(5,1), lvl INT DEFAULT 7, "
         "tag VARCHAR(8) DEFAULT 'new')")
ROWS = "INSERT INTO acct VALUES (1, 100, 0, 1, 2.5, 3, 'a'), (2, 50, 7, 2, -4.5, 4, 'b')"
CHECK = "SELECT id, bal, prev, n, amt, lvl, tag FROM acct ORDER BY id"

# (form, statement, the sources it is written in)
_ALL = ENGINES
_CONFLICT = ("postgres", "sqlite", "duckdb")
FORMS = [
    ("read-after-set", "UPDATE acct SET bal = bal + 10, prev = bal WHERE id = 1", _ALL),
    ("chain", "UPDATE acct SET prev = id * 3, n = prev + 1, bal = n * 2", _ALL),
    ("ring-swap", "UPDATE acct SET prev = bal, bal = prev + bal, n = bal - prev * 2", _ALL),
    ("qualified", "UPDATE acct SET bal = acct.bal * 3, n = acct.bal + acct.n WHERE acct.id = 2", _ALL),
    # Targets naming the table or its alias, which MySQL's one-table UPDATE takes.
    ("qualified-target", "UPDATE acct SET acct.bal = acct.bal + 1 WHERE acct.id = 1", ("mysql",)),
    ("aliased-target", "UPDATE acct AS t SET t.bal = t.bal * 3, t.n = t.bal + t.n", ("mysql",)),
    ("alias-without-as", "UPDATE acct a SET a.prev = a.bal, a.bal = a.prev + 1 WHERE a.id = 2", ("mysql",)),
    ("read-in-call", "UPDATE acct SET n = n + 5, bal = COALESCE(NULLIF(n, 6), bal) + 1", _ALL),
    ("read-in-query", "UPDATE acct SET bal = bal + 1, prev = (SELECT 2) * bal", ("mysql",)),
    ("swap", "UPDATE acct SET bal = prev, prev = bal", _ALL),
    ("upsert", "INSERT INTO acct (id, bal) VALUES (1, 5) ON DUPLICATE KEY UPDATE bal = bal + 1, prev = bal * 2",
     ("mysql",)),
    ("upsert-inserted", "INSERT INTO acct (id, bal) VALUES (2, 5) "
     "ON DUPLICATE KEY UPDATE n = bal, bal = VALUES(bal) + n", ("mysql",)),
    ("conflict", "INSERT INTO acct (id, bal) VALUES (1, 5) "
     "ON CONFLICT (id) DO UPDATE SET bal = acct.bal + excluded.bal, prev = acct.bal, n = acct.prev", _CONFLICT),
    ("conflict-swap", "INSERT INTO acct (id, bal) VALUES (1, 5) "
     "ON CONFLICT (id) DO UPDATE SET bal = acct.prev, prev = acct.bal", _CONFLICT),
    # A later item reads the value as stored: rounded to the DECIMAL's scale or to a whole number.
    ("stored-decimal", "UPDATE acct SET amt = amt + 0.25, n = amt * 100, bal = -amt * 10", ("mysql",)),
    ("stored-given-decimal", "UPDATE acct SET amt = 1.25, n = amt * 100 WHERE id = 1", ("mysql",)),
    ("stored-whole", "UPDATE acct SET n = 2.5, bal = n * 10, prev = n / 4", ("mysql",)),
    ("stored-quotient", "UPDATE acct SET prev = bal / 3, n = prev * 3", ("mysql",)),
    ("upsert-stored", "INSERT INTO acct (id, bal) VALUES (2, 5) "
     "ON DUPLICATE KEY UPDATE amt = amt / 4, n = amt * 1000", ("mysql",)),
    # DEFAULT read by a later item: the declared default, NULL where none is declared.
    ("default-read", "UPDATE acct SET lvl = DEFAULT, n = lvl + 1, tag = DEFAULT, prev = LENGTH(tag)", ("mysql",)),
    ("default-null-read", "UPDATE acct SET prev = DEFAULT, n = COALESCE(prev, -1) WHERE id = 2", ("mysql",)),
    ("upsert-default-read", "INSERT INTO acct (id, bal) VALUES (1, 5) "
     "ON DUPLICATE KEY UPDATE lvl = DEFAULT, bal = lvl * 2", ("mysql",)),
    # DEFAULT where the target's SET takes none (SQLite's UPDATE, SQLite's and DuckDB's upsert): the declared default.
    ("set-default", "UPDATE acct SET lvl = DEFAULT, tag = DEFAULT, prev = DEFAULT WHERE id = 1",
     ("mysql", "postgres", "duckdb")),
    ("upsert-set-default", "INSERT INTO acct (id, bal) VALUES (2, 5) "
     "ON DUPLICATE KEY UPDATE lvl = DEFAULT, tag = DEFAULT, bal = 9", ("mysql",)),
    ("conflict-set-default", "INSERT INTO acct (id, bal) VALUES (2, 5) "
     "ON CONFLICT (id) DO UPDATE SET lvl = DEFAULT, prev = DEFAULT", ("postgres",)),
    # One column set twice.
    ("set-twice", "UPDATE acct SET bal = bal + 1, bal = bal * 10", ("mysql", "sqlite")),
    ("set-twice-read-between", "UPDATE acct SET bal = bal + 1, prev = bal, bal = bal * 10, n = bal",
     ("mysql", "sqlite")),
    ("set-twice-of-three", "UPDATE acct SET n = 5, bal = n, n = n + bal, n = n * 2 WHERE id = 1", ("mysql", "sqlite")),
    ("upsert-set-twice", "INSERT INTO acct (id, bal) VALUES (1, 5) "
     "ON DUPLICATE KEY UPDATE bal = bal + 1, prev = bal, bal = bal * 2", ("mysql",)),
    ("conflict-set-twice", "INSERT INTO acct (id, bal) VALUES (1, 5) "
     "ON CONFLICT (id) DO UPDATE SET bal = acct.bal + 1, bal = excluded.bal * 3, n = acct.bal", ("sqlite",)),
]
CASES = [pytest.param(form, sql, source, target, id=f"{form}:{source}->{target}")
         for form, sql, sources in FORMS for source in sources for target in ENGINES if target != source]


def _after(scratch_engine, engine, tables, statement):
    db = scratch_engine(engine, "set_order")
    db.script(tables)
    db.script(ROWS)
    db.script(statement)
    return db.run(CHECK)


@pytest.mark.parametrize("form,sql,source,target", CASES)
def test_a_set_list_gives_the_sources_rows(scratch_engine, form, sql, source, target):
    result = q.transpile(f"{TABLE}; {sql}", DIALECT.get(source, source), DIALECT.get(target, target))
    if not result["success"]:
        # Only items reading each other's columns have no order that the target reads as the source.
        assert "swap" in form and target == "mysql" and "read each other's columns" in result["error"], result
        return
    *tables, written = result["transpiled_sql"]
    expected = _after(scratch_engine, source, TABLE, sql)
    rows = _after(scratch_engine, target, ";\n".join(tables), written)
    diff = compare(expected, rows, True)
    assert not diff, f"{written}\nleft:\n{format_rows(rows)}\nexpected:\n{format_rows(expected)}\n{diff}"


def test_a_set_list_whose_values_read_no_column_it_sets_is_written_as_it_stands():
    for source, target in (("mysql", "postgresql"), ("postgresql", "mysql")):
        result = q.transpile("UPDATE acct SET bal = bal + 1, prev = n * 2, n = 3", source, target)
        assert result["success"], result
        assert result["transpiled_sql"] == ["UPDATE acct SET bal = bal + 1, prev = n * 2, n = 3"]


# DEFAULT read by a later item where the text shows no constant it gives: the table is not created in the text, its
# default is computed, or its column takes no NULL and declares no default.
REFUSED_DEFAULTS = [
    ("UPDATE acct SET lvl = DEFAULT, n = lvl + 1", ""),
    ("UPDATE acct SET ts = DEFAULT, n = YEAR(ts)", "CREATE TABLE acct (n INT, ts TIMESTAMP DEFAULT CURRENT_TIMESTAMP)"),
    ("UPDATE acct SET k = DEFAULT, n = k", "CREATE TABLE acct (n INT, k INT NOT NULL)"),
    ("UPDATE acct SET id = DEFAULT, n = id", "CREATE TABLE acct (id INT AUTO_INCREMENT PRIMARY KEY, n INT)"),
]


@pytest.mark.parametrize("sql,table", REFUSED_DEFAULTS)
@pytest.mark.parametrize("target", ("postgresql", "sqlite", "duckdb"))
def test_a_default_read_by_a_later_item_without_a_constant_is_refused_by_name(sql, table, target):
    text = f"{table}; {sql}" if table else sql
    result = q.transpile(text, "mysql", target)
    assert not result["success"], result
    # A numbered id set again is refused first where the target cannot move its numbering (DuckDB): also by name.
    assert "DEFAULT" in result["error"] or "numbered column id" in result["error"], result


# DEFAULT set where the target's SET takes none (SQLite's UPDATE, SQLite's and DuckDB's upsert) and the text shows no
# constant it gives: refused by name, never written.
@pytest.mark.parametrize("text,target", [
    ("UPDATE acct SET lvl = DEFAULT", "sqlite"),
    ("CREATE TABLE acct (n INT, ts TIMESTAMP DEFAULT CURRENT_TIMESTAMP); UPDATE acct SET ts = DEFAULT", "sqlite"),
    ("CREATE TABLE acct (n INT, k INT NOT NULL); UPDATE acct SET k = DEFAULT", "sqlite"),
    ("CREATE TABLE acct (id INT PRIMARY KEY, k INT NOT NULL); INSERT INTO acct VALUES (1, 2) "
     "ON DUPLICATE KEY UPDATE k = DEFAULT", "duckdb"),
])
def test_a_default_set_without_a_constant_is_refused_by_name(text, target):
    result = q.transpile(text, "mysql", target)
    assert not result["success"] and "DEFAULT in " in result["error"], result
