"""Table definitions proved by the catalogue: each [[catalogue]] case of cases/*.toml runs CREATE TABLE statements
on the source dialect's engine as written and on each target's engine as transpiled, then reads back what the
engines made of the named tables: the columns in order, each with its kind of type, nullability and default, and
the primary key. The two readings must be the same.

    [[catalogue]]
    id = "keys-and-defaults"               # unique; the test id is "keys-and-defaults->sqlite"
    source = "postgres"                    # postgres, mysql or sqlite
    sql = "CREATE TABLE t (id INT PRIMARY KEY, name TEXT NOT NULL DEFAULT 'x')"   # semicolon-separated
    tables = ["t"]
    targets = ["mysql", "sqlite"]          # default: the other two

Types compare by kind (integer, text, decimal, real, date, timestamp, boolean, binary), since each engine names
its own; defaults compare as their literal value, without the casts and quotes an engine adds. What fails today
is recorded in cases/expected_catalogues.tsv by `manage.py refresh`.

The same readers give the schema-wide catalogue of the [[ddl]] cases (`read_catalog`, on DuckDB as well) and the
object catalogue of tables, views, columns and indexes (`catalogue`).
"""
import dataclasses
import os
import re

from .base import EngineError
from .cases import CASES_DIR, ENGINES, CaseError, load_blocks, load_reasons, write_reasons
from .harness import CheckFailure, reason_for_transpile_error

CATALOGUE_ENGINES = ("postgres", "mysql", "sqlite")
EXPECTED_CATALOGUES = os.path.join(CASES_DIR, "expected_catalogues.tsv")
DATABASE = "catalogues"
_KEYS = {"id", "source", "sql", "tables", "targets"}


@dataclasses.dataclass(frozen=True)
class CatalogueCase:
    id: str
    source: str
    target: str
    sql: str
    tables: tuple
    origin: str

    @property
    def test_id(self):
        return f"{self.id}->{self.target}"


@dataclasses.dataclass(frozen=True)
class Column:
    name: str
    kind: str
    nullable: bool
    default: object


@dataclasses.dataclass(frozen=True)
class Table:
    columns: tuple
    primary_key: tuple


def _from_table(entry, origin):
    where = f"{origin}: catalogue {entry.get('id', '?')!r}"
    unknown = set(entry) - _KEYS
    if unknown:
        raise CaseError(f"{where}: unknown key(s) {', '.join(sorted(unknown))}")
    for key in ("id", "source", "sql"):
        if not isinstance(entry.get(key), str) or not entry[key].strip():
            raise CaseError(f"{where}: {key} must be a non-empty text")
    source = entry["source"]
    if source not in CATALOGUE_ENGINES:
        raise CaseError(f"{where}: source must be one of {', '.join(CATALOGUE_ENGINES)}")
    tables = entry.get("tables")
    if not isinstance(tables, list) or not tables or not all(isinstance(t, str) for t in tables):
        raise CaseError(f"{where}: tables must list the tables to read")
    targets = entry.get("targets", [e for e in CATALOGUE_ENGINES if e != source])
    if not isinstance(targets, list) or not targets or not all(t in CATALOGUE_ENGINES for t in targets):
        raise CaseError(f"{where}: targets must list engines among {', '.join(CATALOGUE_ENGINES)}")
    return [CatalogueCase(id=entry["id"], source=source, target=t, sql=entry["sql"], tables=tuple(tables),
                          origin=origin) for t in targets]


def load_catalogue_cases(cases_dir=CASES_DIR):
    return load_blocks("catalogue", _from_table, "catalogue", cases_dir)


HEADER = ("# Catalogue cases that fail today, with what they wait for: test id, reason (tab-separated).\n"
          "# Written by `manage.py refresh`; a case that starts to pass fails as XPASS until it is refreshed.\n")


def load_expected_catalogues(path=EXPECTED_CATALOGUES):
    """{test id: reason}"""
    return load_reasons(path, "expected_catalogues.tsv")


def write_expected_catalogues(failures, path=EXPECTED_CATALOGUES):
    write_reasons(failures, path, HEADER)


# ---------------------------------------------------------------- [[ddl]] cases
# Each block's statements, as written for each engine in `written` (or one `sql` for all), must give every engine
# the same catalogue (`read_catalog`), and so must their translations from each written form to every other engine.
# `engines` limits the engines, `pending` names the work a translation waits for, `failing` lists the translations
# that wait (all of them, without it). `written` may also hold texts of dialects without an engine here
# (TRANSLATED_ONLY), which are only translated. `insert` (statements run after the schema on every engine, as
# written) and `check` (a query) prove what the catalogue cannot show, such as identity columns numbering rows:
# the check's rows must be the reference engine's. `refused` maps a translation ("source->target") the module
# refuses by name to the words its error must hold: the engines would keep other rows.
_DDL_KEYS = {"id", "sql", "written", "engines", "pending", "failing", "insert", "check", "refused"}
TRANSLATED_ONLY = ("tsql", "snowflake")


@dataclasses.dataclass(frozen=True)
class DdlCase:
    id: str
    engines: tuple
    written: dict
    pending: str
    failing: tuple
    origin: str
    insert: str = None
    check: str = None
    refused: dict = dataclasses.field(default_factory=dict)

    @property
    def test_id(self):
        return self.id

    def waits(self, source, target):
        """Whether the translation from source to target is expected to fail."""
        return bool(self.pending) and (self.failing is None or f"{source}->{target}" in self.failing)


def _ddl_from_table(entry, origin):
    where = f"{origin} [[ddl]] {entry.get('id', '?')}"
    unknown = set(entry) - _DDL_KEYS
    if unknown:
        raise CaseError(f"{where}: unknown key(s) {sorted(unknown)}")
    if ("sql" in entry) == ("written" in entry):
        raise CaseError(f"{where}: give either sql or written")
    engines = tuple(entry.get("engines", ENGINES))
    written = entry.get("written") or {e: entry["sql"] for e in engines}
    if not set(written) <= set(engines) | set(TRANSLATED_ONLY):
        raise CaseError(f"{where}: written for an engine outside engines")
    if not set(written) & set(engines):
        raise CaseError(f"{where}: written for no engine, so nothing gives the reference")
    if ("insert" in entry) != ("check" in entry):
        raise CaseError(f"{where}: give insert and check together")
    failing = entry.get("failing")
    return [DdlCase(id=entry["id"], engines=engines, written=written, pending=entry.get("pending"),
                    failing=None if failing is None else tuple(failing), origin=origin, insert=entry.get("insert"),
                    check=entry.get("check"), refused=dict(entry.get("refused", {})))]


def load_ddl_cases(cases_dir=CASES_DIR):
    return load_blocks("ddl", _ddl_from_table, "ddl case", cases_dir)


# ---------------------------------------------------------------- reading the catalogue

_KINDS = (
    ("boolean", r"^(bool|boolean|tinyint\(1\))$"),
    ("integer", r"int|^serial|^bigserial"),
    ("decimal", r"^(decimal|numeric)"),
    ("real", r"^(real|float|double)"),
    ("timestamp", r"^(timestamp|datetime)"),
    ("date", r"^date$"),
    ("binary", r"^(bytea|(tiny|medium|long)?blob|binary|varbinary)"),
    ("text", r"char|text|clob|string"),
)


def type_kind(declared):
    """The kind of an engine's type name: integer, text, decimal, real, date, timestamp, boolean or binary."""
    t = declared.strip().lower()
    for kind, pattern in _KINDS:
        if re.search(pattern, t):
            return kind
    return t


def default_value(text):
    """An engine's default as its literal value: casts, outer parentheses and quotes taken off; None for none."""
    if text is None:
        return None
    t = str(text).strip()
    if t.upper() == "NULL":
        return None
    t = re.sub(r"::[a-z ]+(\([0-9, ]*\))?$", "", t, flags=re.I)
    while t.startswith("(") and t.endswith(")"):
        t = t[1:-1].strip()
    if len(t) >= 2 and t[0] == t[-1] == "'":
        return t[1:-1].replace("''", "'")
    try:
        return float(t) if re.fullmatch(r"-?[0-9]+(\.[0-9]+)?", t) else t.lower()
    except ValueError:
        return t.lower()


# Each engine's reader gives the columns of one table (or of every table, with `table` None) as rows of (table,
# column, declared type, base type, nullable, default) in column order, and the primary keys as {table: [columns]}.
# The declared type is the type as the table states it (MySQL: int(11), tinyint(1)); the base type is the engine's
# plain name for it (MySQL: int, tinyint); the other engines have one name for both.

def _where_table(table, column="table_name"):
    return "" if table is None else f" AND {column} = '{table}'"


def _grouped(rows):
    out = {}
    for table, *rest in rows:
        out.setdefault(table.lower(), []).append(rest[0] if len(rest) == 1 else tuple(rest))
    return out


def _information_schema(engine, schema, table, declared="data_type"):
    return engine.run(f"SELECT table_name, column_name, {declared}, data_type, is_nullable = 'YES', column_default "
                      f"FROM information_schema.columns WHERE table_schema = {schema}{_where_table(table)} "
                      "ORDER BY table_name, ordinal_position")


def _postgres(engine, table):
    cols = _information_schema(engine, "current_schema()", table)
    keys = engine.run("SELECT c.table_name, k.column_name FROM information_schema.table_constraints c "
                      "JOIN information_schema.key_column_usage k ON k.constraint_name = c.constraint_name "
                      "AND k.table_schema = c.table_schema AND k.table_name = c.table_name "
                      "WHERE c.constraint_type = 'PRIMARY KEY' AND c.table_schema = current_schema()"
                      f"{_where_table(table, 'c.table_name')} ORDER BY c.table_name, k.ordinal_position")
    return cols, _grouped(keys)


def _mysql(engine, table):
    cols = _information_schema(engine, "DATABASE()", table, declared="column_type")
    keys = engine.run("SELECT table_name, column_name FROM information_schema.key_column_usage "
                      f"WHERE table_schema = DATABASE() AND constraint_name = 'PRIMARY'{_where_table(table)} "
                      "ORDER BY table_name, ordinal_position")
    return cols, _grouped(keys)


def _sqlite(engine, table):
    names = [table] if table is not None else [n for (n,) in engine.run(
        "SELECT name FROM sqlite_master WHERE type IN ('table', 'view') AND name NOT LIKE 'sqlite_%'")]
    cols, keys = [], {}
    for name in names:
        info = engine.run(f"SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info('{name}') "
                          "ORDER BY cid")
        cols += [(name, c, declared, declared, not notnull, default) for c, declared, notnull, default, _ in info]
        key = [c for c, _, _, _, pk in sorted(info, key=lambda r: r[4]) if pk]
        if key:
            keys[name.lower()] = key
    return cols, keys


def _duckdb(engine, table):
    cols = _information_schema(engine, "current_schema()", table)
    keys = {t.lower(): list(names) for t, names in engine.run(
        "SELECT table_name, constraint_column_names FROM duckdb_constraints() "
        f"WHERE constraint_type = 'PRIMARY KEY' AND schema_name = current_schema(){_where_table(table)}")}
    return cols, keys


_READERS = {"postgres": _postgres, "mysql": _mysql, "sqlite": _sqlite, "duckdb": _duckdb}


def read_table(engine, dialect, table):
    """The table as the engine's catalogue describes it; None when the engine has no such table."""
    cols, keys = _READERS[dialect](engine, table)
    if not cols:
        return None
    # A key column is never null, whether or not NOT NULL was written.
    key = keys.get(table.lower(), [])
    return Table(columns=tuple(Column(name=c, kind=type_kind(declared), nullable=bool(nullable) and c not in key,
                                      default=default_value(default)) for _, c, declared, _, nullable, default in cols),
                 primary_key=tuple(key))


def describe(table):
    if table is None:
        return "    (no such table)"
    lines = [f"    {c.name} {c.kind}{'' if c.nullable else ' NOT NULL'}"
             f"{'' if c.default is None else f' DEFAULT {c.default!r}'}" for c in table.columns]
    return "\n".join(lines + [f"    PRIMARY KEY ({', '.join(table.primary_key)})"])


class CatalogueHarness:
    def __init__(self, servers):
        self.servers = servers

    def tables_after(self, dialect, sql, tables):
        engine = self.servers.get(dialect).database(DATABASE)
        engine.reset()
        engine.script(sql)
        return {t: read_table(engine, dialect, t) for t in tables}

    def check(self, case, transpile):
        """Passes quietly or raises CheckFailure. `transpile` is the module's transpile function."""
        head = f"catalogue {case.id} ({case.origin}): {case.source} -> {case.target}\nsource:\n    {case.sql}"
        try:
            expected = self.tables_after(case.source, case.sql, case.tables)
        except EngineError as e:
            raise CheckFailure("reference", f"the statements as written fail on {case.source}",
                               f"{head}\nerror: {e.message}") from None
        r = transpile(case.sql, case.source, case.target)
        if not r.get("success"):
            error = r.get("error") or "no error given"
            raise CheckFailure("transpile", reason_for_transpile_error(error), f"{head}\nerror: {error}")
        text = ";\n".join(r["transpiled_sql"])
        head += f"\ntranspiled:\n    {text}"
        try:
            got = self.tables_after(case.target, text, case.tables)
        except EngineError as e:
            first_line = e.message.strip().splitlines()[0] if e.message.strip() else e.message
            raise CheckFailure("run", f"the {case.target} engine refuses the translation: {first_line}",
                               f"{head}\nerror: {e.message}") from None
        for table in case.tables:
            if expected[table] != got[table]:
                raise CheckFailure("catalogue", f"the translation to {case.target} defines other tables",
                                   f"{head}\n{table} on {case.source}:\n{describe(expected[table])}\n"
                                   f"{table} on {case.target}:\n{describe(got[table])}")


# ---------------------------------------------------------------- the objects a database holds
# What a database holds after DDL, comparable across PostgreSQL and SQLite: a sorted list of (kind, owner, name)
# rows, where kind is "table" or "view" (one row per column, owner being the table or view), or "index" (owner
# being the table). Column types are left out, since the two engines name them differently; the indexes that back
# primary keys are left out, since each engine names its own.
OBJECT_CATALOGUE_ENGINES = ("postgres", "sqlite")

_POSTGRES_OBJECTS = """
SELECT CASE t.table_type WHEN 'VIEW' THEN 'view' ELSE 'table' END, c.table_name, c.column_name
FROM information_schema.columns c
JOIN information_schema.tables t ON t.table_schema = c.table_schema AND t.table_name = c.table_name
WHERE c.table_schema = current_schema()
UNION ALL
SELECT 'index', tablename, indexname FROM pg_indexes
WHERE schemaname = current_schema() AND indexname NOT LIKE '%\\_pkey'
"""

_SQLITE_OBJECTS = """
SELECT m.type, m.name, p.name FROM sqlite_master AS m JOIN pragma_table_info(m.name) AS p
WHERE m.type IN ('table', 'view')
UNION ALL
SELECT 'index', tbl_name, name FROM sqlite_master WHERE type = 'index' AND name NOT LIKE 'sqlite\\_autoindex\\_%' ESCAPE '\\'
"""


def catalogue(engine):
    """The sorted (kind, owner, name) rows of `engine`'s database, a PostgreSQL or SQLite engine."""
    if engine.dialect not in OBJECT_CATALOGUE_ENGINES:
        raise ValueError(f"no catalogue query for {engine.dialect}")
    query = _POSTGRES_OBJECTS if engine.dialect == "postgres" else _SQLITE_OBJECTS
    return sorted(tuple(str(v) for v in row) for row in engine.run(query))


# ---------------------------------------------------------------- the schema-wide catalogue of [[ddl]] cases
# For each table and view its kind, its columns (name, type family, nullability) and its primary key, and the
# indexes made with CREATE INDEX (name, table, uniqueness), on PostgreSQL, MariaDB, SQLite and DuckDB.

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
    ("binary", r"^(blob|tinyblob|mediumblob|longblob|bytea|binary|varbinary)"),
]


def type_family(name):
    t = (name or "").strip().lower()
    for family, pattern in _FAMILIES:
        if re.match(pattern, t):
            return family
    return t or "none"


_KIND_QUERIES = {
    "postgres": "SELECT table_name, CASE table_type WHEN 'VIEW' THEN 'view' ELSE 'table' END "
                "FROM information_schema.tables WHERE table_schema = current_schema()",
    # MariaDB files a unique index as a UNIQUE constraint too, so only the indexes of foreign keys are left out: a
    # case compares UNIQUE only through CREATE UNIQUE INDEX.
    "mysql": "SELECT table_name, CASE table_type WHEN 'VIEW' THEN 'view' ELSE 'table' END "
             "FROM information_schema.tables WHERE table_schema = database()",
    "sqlite": "SELECT name, type FROM sqlite_master WHERE type IN ('table', 'view') AND name NOT LIKE 'sqlite_%'",
    "duckdb": "SELECT table_name, CASE table_type WHEN 'VIEW' THEN 'view' ELSE 'table' END "
              "FROM information_schema.tables WHERE table_schema = current_schema()",
}

_INDEX_QUERIES = {
    # (index, table, unique) of the indexes no constraint made.
    "postgres": "SELECT i.relname, t.relname, x.indisunique FROM pg_index x "
                "JOIN pg_class i ON i.oid = x.indexrelid JOIN pg_class t ON t.oid = x.indrelid "
                "JOIN pg_namespace s ON s.oid = t.relnamespace "
                "WHERE s.nspname = current_schema() AND NOT EXISTS "
                "(SELECT 1 FROM pg_constraint c WHERE c.conindid = x.indexrelid)",
    "mysql": "SELECT DISTINCT s.index_name, s.table_name, s.non_unique = 0 FROM information_schema.statistics s "
             "WHERE s.table_schema = database() AND s.index_name <> 'PRIMARY' AND NOT EXISTS "
             "(SELECT 1 FROM information_schema.table_constraints c WHERE c.table_schema = s.table_schema "
             "AND c.table_name = s.table_name AND c.constraint_name = s.index_name "
             "AND c.constraint_type = 'FOREIGN KEY')",
    "duckdb": "SELECT index_name, table_name, is_unique FROM duckdb_indexes() WHERE schema_name = current_schema()",
}


def _sqlite_indexes(engine, tables):
    out = set()
    for name in tables:
        for index, unique, origin in engine.run(f"SELECT name, \"unique\", origin FROM pragma_index_list('{name}')"):
            if origin == "c":
                out.add((index.lower(), name.lower(), bool(unique)))
    return out


def read_catalog(engine):
    """The schema of the engine's database as {"relations": {name: relation}, "indexes": set}."""
    dialect = engine.dialect
    kinds = dict(engine.run(_KIND_QUERIES[dialect]))
    cols, keys = _READERS[dialect](engine, None)
    if dialect == "sqlite":
        indexes = _sqlite_indexes(engine, kinds)
    else:
        indexes = {(n.lower(), t.lower(), bool(u)) for n, t, u in engine.run(_INDEX_QUERIES[dialect])}
    by_table = _grouped([(t, (c, base, nullable)) for t, c, _, base, nullable, _ in cols])
    relations = {}
    for name, kind in kinds.items():
        n = name.lower()
        key = tuple(k.lower() for k in keys.get(n, []))
        # A key column never holds NULL, whether or not the engine says so (SQLite does not).
        columns = tuple((c.lower(), type_family(base), bool(nullable) and c.lower() not in key)
                        for c, base, nullable in by_table.get(n, []))
        relations[n] = {"kind": kind, "columns": columns, "primary_key": key}
    return {"relations": relations, "indexes": indexes}
