"""analyze_migration against PostgreSQL, MariaDB, SQLite and DuckDB: each script runs over seeded rows, then its undo script, and
the catalogue after the undo is compared with the catalogue before the script.

A case states what the engine does with the seeded rows (it keeps them, loses some, or rejects the script) and
whether the undo brings the catalogue back. The rating must follow: a script the engine rejects or that loses
data is rated at least dangerous and not safe."""
import json

import pytest

import quorlane_core as q
from engines.base import EngineError

RISKS = ("safe", "caution", "dangerous", "destructive")

# ---------------------------------------------------------------- the seeded schema, per engine

SEED = {
    "postgres": """
CREATE TABLE parent (id INT PRIMARY KEY, name VARCHAR(20));
CREATE TABLE t (id INT PRIMARY KEY, qty INT, name VARCHAR(100), note TEXT, created TIMESTAMP,
                parent_id INT REFERENCES parent (id), code CHAR(3) NOT NULL, price DECIMAL(10,2));
CREATE TABLE plain (a INT, b INT);
CREATE SCHEMA s;
CREATE TABLE s.u (a INT, b TEXT);
""",
    "mysql": """
CREATE TABLE parent (id INT PRIMARY KEY, name VARCHAR(20));
CREATE TABLE t (id INT PRIMARY KEY, qty INT, name VARCHAR(100), note TEXT, created DATETIME,
                parent_id INT, code CHAR(3) NOT NULL, price DECIMAL(10,2),
                CONSTRAINT t_parent FOREIGN KEY (parent_id) REFERENCES parent (id));
CREATE TABLE plain (a INT, b INT);
CREATE TABLE u (a INT, b TEXT);
""",
}
# SQLite and DuckDB alter tables less: the same tables, without the other schema.
SEED["sqlite"] = SEED["duckdb"] = SEED["postgres"].replace("CREATE SCHEMA s;\nCREATE TABLE s.u", "CREATE TABLE u")

ROWS = """
INSERT INTO parent VALUES (1, 'a'), (2, 'b');
INSERT INTO t VALUES (1, 100000, 'long name', 'keep me', '2024-05-06 07:08:09', 1, 'EUR', 12.5),
                     (2, NULL, 'short', NULL, '2024-01-01 00:00:00', 2, 'USD', NULL),
                     (3, 5, 'short', 'dup', '2024-01-01 00:00:00', NULL, 'EUR', 3.25);
INSERT INTO plain VALUES (1, 1), (1, 2);
INSERT INTO {u} VALUES (1, 'x');
"""
# The table in another schema, as each engine names it.
OTHER = {"postgres": "s.u", "mysql": "u", "sqlite": "u", "duckdb": "u"}

# The schema as the engine's catalogue describes it, as an introspected schema would.
_PG_COLUMNS = """
SELECT c.relname, a.attname, format_type(a.atttypid, a.atttypmod), NOT a.attnotnull FROM pg_attribute a
JOIN pg_class c ON c.oid = a.attrelid JOIN pg_namespace n ON n.oid = c.relnamespace
WHERE n.nspname IN ('public', 's') AND c.relkind = 'r' AND a.attnum > 0 AND NOT a.attisdropped ORDER BY c.relname, a.attnum
"""
_MYSQL_COLUMNS = """
SELECT table_name, column_name, column_type, is_nullable = 'YES' FROM information_schema.columns
WHERE table_schema = DATABASE() ORDER BY table_name, ordinal_position
"""
_KEYS = {
    "postgres": """
SELECT c.relname, con.contype::text, a.attname, f.relname, fa.attname FROM pg_constraint con
JOIN pg_class c ON c.oid = con.conrelid JOIN pg_namespace n ON n.oid = c.relnamespace CROSS JOIN LATERAL unnest(con.conkey, con.confkey) WITH ORDINALITY AS k(col, fcol, i)
JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum = k.col
LEFT JOIN pg_class f ON f.oid = con.confrelid LEFT JOIN pg_attribute fa ON fa.attrelid = f.oid AND fa.attnum = k.fcol
WHERE con.contype IN ('p', 'f') AND n.nspname IN ('public', 's') ORDER BY c.relname, con.conname, k.i
""",
    "mysql": """
SELECT k.table_name, IF(k.constraint_name = 'PRIMARY', 'p', 'f'), k.column_name, k.referenced_table_name,
       k.referenced_column_name FROM information_schema.key_column_usage k
WHERE k.table_schema = DATABASE() AND (k.constraint_name = 'PRIMARY' OR k.referenced_table_name IS NOT NULL)
ORDER BY k.table_name, k.constraint_name, k.ordinal_position
""",
}


_DUCKDB_COLUMNS = """
SELECT table_name, column_name, data_type, is_nullable = 'YES' FROM information_schema.columns
WHERE table_schema = current_schema() ORDER BY table_name, ordinal_position
"""
_KEYS["duckdb"] = """
SELECT table_name, CASE constraint_type WHEN 'PRIMARY KEY' THEN 'p' ELSE 'f' END, unnest(constraint_column_names),
       referenced_table, unnest(referenced_column_names)
FROM duckdb_constraints() WHERE schema_name = current_schema() AND constraint_type IN ('PRIMARY KEY', 'FOREIGN KEY')
ORDER BY table_name, constraint_index
"""


def _sqlite_tables(engine):
    return [n for (n,) in engine.run("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                                     "ORDER BY name")]


def _columns_and_keys(engine):
    """(columns as (table, column, type, nullable), keys as (table, 'p' or 'f', column, table, column))"""
    if engine.dialect == "sqlite":
        columns, keys = [], []
        for table in _sqlite_tables(engine):
            info = engine.run(f"SELECT name, type, \"notnull\", pk FROM pragma_table_info('{table}') ORDER BY cid")
            columns += [(table, c, t, not notnull) for c, t, notnull, pk in info]
            keys += [(table, "p", c, None, None) for c, _, _, pk in sorted(info, key=lambda r: r[3]) if pk]
            keys += [(table, "f", c, ref, rc) for ref, c, rc in
                     engine.run(f"SELECT \"table\", \"from\", \"to\" FROM pragma_foreign_key_list('{table}') "
                                "ORDER BY id, seq")]
        return columns, keys
    query = {"postgres": _PG_COLUMNS, "mysql": _MYSQL_COLUMNS, "duckdb": _DUCKDB_COLUMNS}[engine.dialect]
    return engine.run(query), engine.run(_KEYS[engine.dialect])


def schema_from(engine):
    tables = {}
    columns, key_rows = _columns_and_keys(engine)
    for table, column, type_text, nullable in columns:
        tables.setdefault(table, {"columns": []})["columns"].append(
            {"name": column, "type": type_text, "nullable": bool(nullable)})
    keys = {}
    for table, kind, column, ref_table, ref_column in key_rows:
        if kind == "p":
            tables[table].setdefault("primary_key", []).append(column)
        else:
            fk = keys.setdefault((table, ref_table), {"columns": [], "references": {"table": ref_table, "columns": []}})
            fk["columns"].append(column)
            fk["references"]["columns"].append(ref_column)
    for (table, _), fk in keys.items():
        tables[table].setdefault("foreign_keys", []).append(fk)
    return q.Schema.from_json(json.dumps({"dialect": engine.dialect, "tables": tables}))


# ---------------------------------------------------------------- the catalogue

_PG_CATALOGUE = """
SELECT 'column', c.table_schema || '.' || c.table_name, c.column_name,
       c.data_type || coalesce('(' || c.character_maximum_length || ')', '')
                   || coalesce('(' || c.numeric_precision || ',' || c.numeric_scale || ')', ''),
       c.is_nullable, coalesce(c.column_default, '')
FROM information_schema.columns c WHERE c.table_schema NOT IN ('pg_catalog', 'information_schema')
UNION ALL
SELECT 'constraint', n.nspname || '.' || r.relname, con.contype::text, pg_get_constraintdef(con.oid), '', ''
FROM pg_constraint con JOIN pg_class r ON r.oid = con.conrelid JOIN pg_namespace n ON n.oid = r.relnamespace
WHERE n.nspname NOT IN ('pg_catalog', 'information_schema')
UNION ALL
SELECT 'index', schemaname || '.' || tablename, indexname, indexdef, '', '' FROM pg_indexes
WHERE schemaname NOT IN ('pg_catalog', 'information_schema') AND indexname NOT IN (SELECT conname FROM pg_constraint)
"""

# Columns in their order; keys and indexes by their columns (the engine names an unnamed one).
_MYSQL_CATALOGUE = """
SELECT 'column', table_name, column_name, column_type, is_nullable, coalesce(column_default, ''), ordinal_position
FROM information_schema.columns WHERE table_schema = DATABASE()
UNION ALL
SELECT 'index', table_name, index_name, group_concat(column_name ORDER BY seq_in_index), non_unique, '', 0
FROM information_schema.statistics WHERE table_schema = DATABASE() GROUP BY table_name, index_name, non_unique
UNION ALL
SELECT 'foreign key', table_name, group_concat(column_name ORDER BY ordinal_position),
       max(referenced_table_name), group_concat(referenced_column_name ORDER BY ordinal_position), '', 0
FROM information_schema.key_column_usage WHERE table_schema = DATABASE() AND referenced_table_name IS NOT NULL
GROUP BY table_name, constraint_name
UNION ALL
SELECT 'check', table_name, check_clause, '', '', '', 0 FROM information_schema.check_constraints
WHERE constraint_schema = DATABASE()
"""


_DUCKDB_CATALOGUE = """
SELECT 'column', table_name, column_name, data_type, is_nullable, coalesce(column_default, ''), 0
FROM information_schema.columns WHERE table_schema = current_schema()
UNION ALL
SELECT 'constraint', table_name, constraint_type, array_to_string(constraint_column_names, ','),
       coalesce(referenced_table, ''), coalesce(array_to_string(referenced_column_names, ','), ''), 0
FROM duckdb_constraints() WHERE schema_name = current_schema() AND constraint_type <> 'NOT NULL'
UNION ALL
SELECT 'index', table_name, index_name, sql, is_unique::VARCHAR, '', 0 FROM duckdb_indexes()
WHERE schema_name = current_schema()
"""


def _sqlite_catalogue(engine):
    rows = []
    for table in _sqlite_tables(engine):
        rows += [("column", table, c, t, str(notnull), str(default), str(pk)) for c, t, notnull, default, pk in
                 engine.run(f"SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info('{table}')")]
        rows += [("index", table, name, str(unique), origin, "", "") for name, unique, origin in
                 engine.run(f"SELECT name, \"unique\", origin FROM pragma_index_list('{table}')")]
        rows += [("foreign key", table, c, ref, rc, "", "") for ref, c, rc in
                 engine.run(f"SELECT \"table\", \"from\", \"to\" FROM pragma_foreign_key_list('{table}')")]
    return rows


def catalogue(engine):
    if engine.dialect == "sqlite":
        return sorted(_sqlite_catalogue(engine))
    query = {"postgres": _PG_CATALOGUE, "mysql": _MYSQL_CATALOGUE, "duckdb": _DUCKDB_CATALOGUE}[engine.dialect]
    rows = [tuple("" if v is None else str(v) for v in row) for row in engine.run(query)]
    # MariaDB names the index behind a foreign key after the key, and the schema holds no key names.
    keyed = {(r[1], r[2]) for r in rows if r[0] == "foreign key"}
    return sorted(r[:2] + ("(key's index)",) + r[3:] if r[0] == "index" and (r[1], r[3]) in keyed else r for r in rows)


def without_nullability(rows, table, column):
    """The rows with the nullability of one column, and the NULL default a nullable column shows, left out."""
    return [r[:4] + ("?", "?") + r[6:] if r[0] == "column" and r[1].endswith(table) and r[2] == column else r
            for r in rows]


def both(sql):
    return {"postgres": sql, "mysql": sql}


def every(sql):
    return {"postgres": sql, "mysql": sql, "sqlite": sql, "duckdb": sql}


# ---------------------------------------------------------------- the cases

# (id, {engine: script}, outcome, undo[, renamed tables]): outcome is what the engine does with the seeded rows: "keeps" them,
# "loses" some, or "rejects" the script; undo is True when the undo script brings the catalogue back, or the column
# "table.column" whose values it brings back nullable: a NOT NULL column comes back without its values.
CASES = [
    # Constraints that check the rows already stored.
    ("unique-fails", both("ALTER TABLE t ADD CONSTRAINT one_name UNIQUE (name)"), "rejects", True),
    ("check-fails", both("ALTER TABLE t ADD CONSTRAINT big CHECK (qty > 10)"), "rejects", True),
    ("foreign-key-fails", both("ALTER TABLE t ADD CONSTRAINT qty_parent FOREIGN KEY (qty) REFERENCES parent (id)"),
     "rejects", True),
    ("unique-index-fails", every("CREATE UNIQUE INDEX one_code ON t (code)"), "rejects", True),
    ("primary-key-fails", both("ALTER TABLE plain ADD PRIMARY KEY (a)"), "rejects", True),
    ("unique-column-fails", both("ALTER TABLE plain ADD COLUMN c INT DEFAULT 3 UNIQUE"), "rejects", True),
    ("unique-holds", both("ALTER TABLE t ADD CONSTRAINT id_qty UNIQUE (id, qty)"), "keeps", True),
    ("check-holds", both("ALTER TABLE t ADD CONSTRAINT positive CHECK (id > 0)"), "keeps", True),
    ("unique-index-holds", every("CREATE UNIQUE INDEX id_code ON t (id, code)"), "keeps", True),
    ("primary-key-holds", both("ALTER TABLE plain ADD PRIMARY KEY (a, b)"), "keeps", True),
    # Data changes.
    ("delete-where", every("DELETE FROM t WHERE id = 2"), "loses", True),
    ("update-all", every("UPDATE t SET qty = 0"), "loses", True),
    ("update-where", both("UPDATE t SET note = 'x' WHERE id = 1"), "loses", True),
    ("upsert", {"postgres": "INSERT INTO parent VALUES (1, 'z') ON CONFLICT (id) DO UPDATE SET name = 'z'",
                "mysql": "INSERT INTO parent VALUES (1, 'z') ON DUPLICATE KEY UPDATE name = 'z'"}, "loses", True),
    ("merge", {"postgres": "MERGE INTO t USING parent p ON t.id = p.id WHEN MATCHED THEN UPDATE SET qty = 7"},
     "loses", True),
    # Dropped columns and tables come back as the schema defines them.
    # DuckDB drops no column that an index's column follows.
    ("drop-column", dict(every("ALTER TABLE t DROP COLUMN note"), duckdb="ALTER TABLE t DROP COLUMN price"), "loses",
     True),
    ("drop-two-columns", dict(both("ALTER TABLE t DROP COLUMN price, DROP COLUMN name"),
                              sqlite="ALTER TABLE t DROP COLUMN price; ALTER TABLE t DROP COLUMN name"),
     "loses", True),
    ("drop-not-null-column", every("ALTER TABLE t DROP COLUMN code"), "loses", "t.code"),
    ("drop-keyed-column", {"postgres": "ALTER TABLE t DROP COLUMN parent_id"}, "loses", True),
    ("drop-table", every("DROP TABLE t"), "loses", True),
    ("drop-tables", every("DROP TABLE t; DROP TABLE parent"), "loses", True),
    ("drop-referenced-table", both("DROP TABLE parent"), "rejects", True),
    ("drop-schema-table", {"postgres": "DROP TABLE s.u"}, "loses", True),
    # Type, name and nullability changes.
    ("widen", {"postgres": "ALTER TABLE t ALTER COLUMN qty TYPE BIGINT",
               "mysql": "ALTER TABLE t MODIFY COLUMN qty BIGINT"}, "keeps", True),
    ("widen-not-null", {"postgres": "ALTER TABLE t ALTER COLUMN code TYPE VARCHAR(5)",
                        "mysql": "ALTER TABLE t MODIFY COLUMN code VARCHAR(5) NOT NULL"}, "keeps", True),
    ("narrow", {"postgres": "ALTER TABLE t ALTER COLUMN name TYPE VARCHAR(5)",
                "mysql": "ALTER TABLE t MODIFY COLUMN name VARCHAR(5)"}, "rejects", True),
    ("change-column", {"mysql": "ALTER TABLE t CHANGE COLUMN qty amount BIGINT"}, "keeps", True),
    ("rename-column", every("ALTER TABLE t RENAME COLUMN name TO title"), "keeps", True),
    ("rename-table", every("ALTER TABLE plain RENAME TO plain2"), "keeps", True, {"plain": "plain2"}),
    ("rename-qualified", {"postgres": "ALTER TABLE s.u RENAME TO u2", "mysql": "ALTER TABLE {db}.u RENAME TO u2"},
     "keeps", True, {"s.u": "s.u2", "u": "u2"}),
    ("drop-not-null", {"postgres": "ALTER TABLE t ALTER COLUMN code DROP NOT NULL",
                       "mysql": "ALTER TABLE t MODIFY COLUMN code CHAR(3) NULL"}, "keeps", True),
    ("set-not-null", {"postgres": "ALTER TABLE t ALTER COLUMN qty SET NOT NULL",
                      "mysql": "ALTER TABLE t MODIFY COLUMN qty INT NOT NULL"}, "rejects", True),
    ("set-default", both("ALTER TABLE t ALTER COLUMN qty SET DEFAULT 4"), "keeps", True),
    ("drop-primary-key", {"mysql": "ALTER TABLE plain ADD PRIMARY KEY (a, b); ALTER TABLE plain DROP PRIMARY KEY"},
     "keeps", True),
    ("indexes-plain", {"sqlite": "CREATE INDEX by_qty ON t (qty)", "duckdb": "CREATE INDEX by_qty ON t (qty)"},
     "keeps", True),
    ("duckdb-columns", {"duckdb": "ALTER TABLE plain ALTER COLUMN a TYPE BIGINT; ALTER TABLE plain ALTER COLUMN b "
                                  "SET NOT NULL; ALTER TABLE plain ALTER COLUMN a SET DEFAULT 3"}, "keeps", True),
    ("indexes", {"postgres": "CREATE INDEX by_qty ON t (qty); CREATE INDEX by_a ON s.u (a)",
                 "mysql": "CREATE INDEX by_qty ON t (qty); CREATE INDEX by_a ON {db}.u (a)"}, "keeps", True),
    # A script whose later statements change what earlier ones made.
    ("chain", {"postgres": "ALTER TABLE t ADD COLUMN c INT; ALTER TABLE t ALTER COLUMN c TYPE BIGINT; "
                           "ALTER TABLE t RENAME COLUMN c TO d; CREATE TABLE n (a INT PRIMARY KEY, b TEXT); "
                           "ALTER TABLE n ADD COLUMN z INT; ALTER TABLE t RENAME TO t2; ALTER TABLE t2 DROP COLUMN note",
               "mysql": "ALTER TABLE t ADD COLUMN c INT; ALTER TABLE t MODIFY COLUMN c BIGINT; "
                        "ALTER TABLE t RENAME COLUMN c TO d; CREATE TABLE n (a INT PRIMARY KEY, b TEXT); "
                        "ALTER TABLE n ADD COLUMN z INT; ALTER TABLE t RENAME TO t2; ALTER TABLE t2 DROP COLUMN note"},
     "loses", True),
    ("misspelled", every("DROP TABEL t"), "rejects", True),
]

PARAMS = [(engine, case[0], case[1][engine], case[2], case[3], case[4] if len(case) > 4 else {})
          for case in CASES for engine in ("postgres", "mysql", "sqlite", "duckdb") if engine in case[1]]


def rows(engine, renamed=None):
    tables = ("parent", "t", "plain", OTHER[engine.dialect])
    return {table: sorted(map(repr, engine.run(f"SELECT * FROM {(renamed or {}).get(table, table)}")))
            for table in tables}


@pytest.mark.parametrize("dialect, case_id, script, outcome, undo, renamed", PARAMS,
                         ids=[f"{p[1]}-{p[0]}" for p in PARAMS])
def test_migration_and_its_undo_on_the_engine(scratch_engine, dialect, case_id, script, outcome, undo, renamed):
    engine = scratch_engine(dialect)
    script = script.replace("{db}", getattr(engine, "name", ""))
    engine.script(SEED[dialect] + ROWS.replace("{u}", OTHER[dialect]))
    before, data = catalogue(engine), rows(engine)
    result = q.analyze_migration(script, schema_from(engine))
    worst = RISKS.index(result["overall_risk"])
    try:
        # MariaDB commits each DDL statement on its own: a script it rejects is stopped at that statement.
        engine.script(script)
        try:
            happened = "keeps" if rows(engine, renamed) == data else "loses"
        except EngineError:
            happened = "loses"  # a table the script dropped or renamed
    except EngineError:
        happened = "rejects"
    assert happened == outcome, (script, result["findings"])
    if outcome != "keeps":
        assert worst >= RISKS.index("dangerous") and result["safe"] is False, result["findings"]
    if happened == "rejects":
        return
    undo_sql = result.get("rollback_sql")
    if undo_sql:
        # The drivers refuse a text of comments alone.
        engine.script(undo_sql + "\nSELECT 1")
    after = catalogue(engine)
    if undo is True:
        assert after == before, f"undo:\n{undo_sql}"
    else:
        table, column = undo.split(".")
        assert after != before
        assert without_nullability(after, table, column) == without_nullability(before, table, column), undo_sql
