"""What a database holds after DDL, comparable across PostgreSQL and SQLite: a sorted list of
(kind, owner, name) rows, where kind is "table" or "view" (one row per column, owner being the table
or view), or "index" (owner being the table). Column types are left out, since the two engines name
them differently; the indexes that back primary keys are left out, since each engine names its own."""

CATALOGUE_ENGINES = ("postgres", "sqlite")

_POSTGRES = """
SELECT CASE t.table_type WHEN 'VIEW' THEN 'view' ELSE 'table' END, c.table_name, c.column_name
FROM information_schema.columns c
JOIN information_schema.tables t ON t.table_schema = c.table_schema AND t.table_name = c.table_name
WHERE c.table_schema = current_schema()
UNION ALL
SELECT 'index', tablename, indexname FROM pg_indexes
WHERE schemaname = current_schema() AND indexname NOT LIKE '%\\_pkey'
"""

_SQLITE = """
SELECT m.type, m.name, p.name FROM sqlite_master AS m JOIN pragma_table_info(m.name) AS p
WHERE m.type IN ('table', 'view')
UNION ALL
SELECT 'index', tbl_name, name FROM sqlite_master WHERE type = 'index' AND name NOT LIKE 'sqlite\\_autoindex\\_%' ESCAPE '\\'
"""


def catalogue(engine):
    """The sorted (kind, owner, name) rows of `engine`'s database, a PostgreSQL or SQLite engine."""
    if engine.dialect not in CATALOGUE_ENGINES:
        raise ValueError(f"no catalogue query for {engine.dialect}")
    query = _POSTGRES if engine.dialect == "postgres" else _SQLITE
    return sorted(tuple(str(v) for v in row) for row in engine.run(query))
