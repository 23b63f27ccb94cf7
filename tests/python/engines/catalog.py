"""What a database's schema holds, read from the engine's own catalogue, in a form that compares
across engines: for each table and view its kind, its columns (name, type family, nullability) and
its primary key, and the indexes made with CREATE INDEX (name, table, uniqueness)."""

import re

# Type names by family; the first pattern that matches the lower-cased name wins.
_FAMILIES = [
    ("decimal", r"^(numeric|decimal)"),
    ("float", r"^(double|real|float)"),
    ("boolean", r"^bool"),
    ("timestamp", r"^(timestamp|datetime)"),
    ("date", r"^date$"),
    ("time", r"^time"),
    ("integer", r"^(tinyint|smallint|mediumint|int|integer|bigint|hugeint|int2|int4|int8|serial|bigserial)"),
    ("text", r"^(varchar|character varying|character|char|nvarchar|text|string|tinytext|mediumtext|longtext|clob)"),
    ("binary", r"^(blob|bytea|binary|varbinary)"),
]


def type_family(name):
    t = (name or "").strip().lower()
    for family, pattern in _FAMILIES:
        if re.match(pattern, t):
            return family
    return t or "none"


def _column(name, type_name, nullable):
    return (name.lower(), type_family(type_name), bool(nullable))


def _relation(kind, columns, primary_key):
    key = tuple(c.lower() for c in primary_key)
    # A key column never holds NULL, whether or not the engine says so (SQLite does not).
    cols = tuple((n, f, nullable and n not in key) for n, f, nullable in columns)
    return {"kind": kind, "columns": cols, "primary_key": key}


def read_catalog(engine):
    """The schema of the engine's database as {"relations": {name: relation}, "indexes": set}."""
    reader = {"postgres": _postgres, "mysql": _mysql, "sqlite": _sqlite, "duckdb": _duckdb}[engine.dialect]
    return reader(engine)


def _grouped(rows):
    out = {}
    for table, *rest in rows:
        out.setdefault(table.lower(), []).append(tuple(rest))
    return out


def _postgres(engine):
    kinds = dict(engine.run(
        "SELECT table_name, CASE table_type WHEN 'VIEW' THEN 'view' ELSE 'table' END "
        "FROM information_schema.tables WHERE table_schema = current_schema()"))
    cols = _grouped(engine.run(
        "SELECT table_name, column_name, data_type, is_nullable = 'YES' FROM information_schema.columns "
        "WHERE table_schema = current_schema() ORDER BY table_name, ordinal_position"))
    keys = _grouped(engine.run(
        "SELECT tc.table_name, k.column_name FROM information_schema.table_constraints tc "
        "JOIN information_schema.key_column_usage k ON k.constraint_name = tc.constraint_name "
        "AND k.table_schema = tc.table_schema "
        "WHERE tc.constraint_type = 'PRIMARY KEY' AND tc.table_schema = current_schema() "
        "ORDER BY tc.table_name, k.ordinal_position"))
    indexes = {(n.lower(), t.lower(), bool(u)) for n, t, u in engine.run(
        "SELECT i.relname, t.relname, x.indisunique FROM pg_index x "
        "JOIN pg_class i ON i.oid = x.indexrelid JOIN pg_class t ON t.oid = x.indrelid "
        "JOIN pg_namespace s ON s.oid = t.relnamespace "
        "WHERE s.nspname = current_schema() AND NOT EXISTS "
        "(SELECT 1 FROM pg_constraint c WHERE c.conindid = x.indexrelid)")}
    return _assemble(kinds, cols, keys, indexes)


def _mysql(engine):
    # MariaDB files a unique index as a UNIQUE constraint too, so only the indexes of foreign keys are left
    # out: a case compares UNIQUE only through CREATE UNIQUE INDEX.
    kinds = dict(engine.run(
        "SELECT table_name, CASE table_type WHEN 'VIEW' THEN 'view' ELSE 'table' END "
        "FROM information_schema.tables WHERE table_schema = database()"))
    cols = _grouped(engine.run(
        "SELECT table_name, column_name, data_type, is_nullable = 'YES' FROM information_schema.columns "
        "WHERE table_schema = database() ORDER BY table_name, ordinal_position"))
    keys = _grouped(engine.run(
        "SELECT table_name, column_name FROM information_schema.key_column_usage "
        "WHERE table_schema = database() AND constraint_name = 'PRIMARY' ORDER BY table_name, ordinal_position"))
    indexes = {(n.lower(), t.lower(), not bool(nu)) for n, t, nu in engine.run(
        "SELECT DISTINCT s.index_name, s.table_name, s.non_unique FROM information_schema.statistics s "
        "WHERE s.table_schema = database() AND s.index_name <> 'PRIMARY' AND NOT EXISTS "
        "(SELECT 1 FROM information_schema.table_constraints c WHERE c.table_schema = s.table_schema "
        "AND c.table_name = s.table_name AND c.constraint_name = s.index_name "
        "AND c.constraint_type = 'FOREIGN KEY')")}
    return _assemble(kinds, cols, keys, indexes)


def _sqlite(engine):
    kinds = {n: k for n, k in engine.run(
        "SELECT name, type FROM sqlite_master WHERE type IN ('table', 'view') AND name NOT LIKE 'sqlite_%'")}
    cols, keys, indexes = {}, {}, set()
    for name in kinds:
        info = engine.run(f"SELECT name, type, \"notnull\", pk FROM pragma_table_info('{name}') ORDER BY cid")
        cols[name.lower()] = [(c, t, not notnull) for c, t, notnull, _ in info]
        keys[name.lower()] = [(c,) for c, _, _, pk in sorted(info, key=lambda r: r[3]) if pk]
        for index, unique, origin in engine.run(
                f"SELECT name, \"unique\", origin FROM pragma_index_list('{name}')"):
            if origin == "c":
                indexes.add((index.lower(), name.lower(), bool(unique)))
    return _assemble(kinds, cols, keys, indexes)


def _duckdb(engine):
    kinds = dict(engine.run(
        "SELECT table_name, CASE table_type WHEN 'VIEW' THEN 'view' ELSE 'table' END "
        "FROM information_schema.tables WHERE table_schema = current_schema()"))
    cols = _grouped(engine.run(
        "SELECT table_name, column_name, data_type, is_nullable = 'YES' FROM information_schema.columns "
        "WHERE table_schema = current_schema() ORDER BY table_name, ordinal_position"))
    keys = {}
    for table, names in engine.run(
            "SELECT table_name, constraint_column_names FROM duckdb_constraints() "
            "WHERE constraint_type = 'PRIMARY KEY' AND schema_name = current_schema()"):
        keys[table.lower()] = [(n,) for n in names]
    indexes = {(n.lower(), t.lower(), bool(u)) for n, t, u in engine.run(
        "SELECT index_name, table_name, is_unique FROM duckdb_indexes() WHERE schema_name = current_schema()")}
    return _assemble(kinds, cols, keys, indexes)


def _assemble(kinds, cols, keys, indexes):
    relations = {}
    for name, kind in kinds.items():
        n = name.lower()
        relations[n] = _relation(kind, [_column(c, t, nl) for c, t, nl in cols.get(n, [])],
                                 [k[0] for k in keys.get(n, [])])
    return {"relations": relations, "indexes": indexes}
