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
"""
import dataclasses
import os
import re
import tomllib

from .base import EngineError
from .cases import ALLOWED, CASES_DIR, CaseError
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
    out, seen = [], {}
    for name in sorted(os.listdir(cases_dir)):
        if not name.endswith(".toml") or name == os.path.basename(ALLOWED):
            continue
        with open(os.path.join(cases_dir, name), "rb") as f:
            try:
                data = tomllib.load(f)
            except tomllib.TOMLDecodeError as e:
                raise CaseError(f"{name}: {e}") from None
        for entry in data.get("catalogue", []):
            for case in _from_table(entry, name):
                if case.test_id in seen:
                    raise CaseError(f"catalogue {case.id!r} is defined in {seen[case.test_id]} and in {name}")
                seen[case.test_id] = name
                out.append(case)
    return out


HEADER = ("# Catalogue cases that fail today, with what they wait for: test id, reason (tab-separated).\n"
          "# Written by `manage.py refresh`; a case that starts to pass fails as XPASS until it is refreshed.\n")


def load_expected_catalogues(path=EXPECTED_CATALOGUES):
    """{test id: reason}"""
    out = {}
    if not os.path.exists(path):
        return out
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            parts = line.split("\t")
            if len(parts) != 2 or not all(parts):
                raise CaseError(f"expected_catalogues.tsv line {n}: want test id and reason, tab-separated")
            out[parts[0]] = parts[1]
    return out


def write_expected_catalogues(failures, path=EXPECTED_CATALOGUES):
    with open(path, "w", encoding="utf-8") as f:
        f.write(HEADER)
        for test_id, reason in sorted(failures.items()):
            f.write(f"{test_id}\t{reason}\n")


# ---------------------------------------------------------------- reading the catalogue

_KINDS = (
    ("boolean", r"^(bool|boolean|tinyint\(1\))$"),
    ("integer", r"int|^serial|^bigserial"),
    ("decimal", r"^(decimal|numeric)"),
    ("real", r"^(real|float|double)"),
    ("timestamp", r"^(timestamp|datetime)"),
    ("date", r"^date$"),
    ("binary", r"^(bytea|blob|binary|varbinary)"),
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


def _postgres(engine, table):
    cols = engine.run("SELECT column_name, data_type, is_nullable, column_default FROM information_schema.columns "
                      f"WHERE table_schema = current_schema() AND table_name = '{table}' ORDER BY ordinal_position")
    key = engine.run("SELECT k.column_name FROM information_schema.table_constraints c "
                     "JOIN information_schema.key_column_usage k ON k.constraint_name = c.constraint_name "
                     "AND k.table_schema = c.table_schema AND k.table_name = c.table_name "
                     f"WHERE c.constraint_type = 'PRIMARY KEY' AND c.table_schema = current_schema() "
                     f"AND c.table_name = '{table}' ORDER BY k.ordinal_position")
    return cols, key


def _mysql(engine, table):
    cols = engine.run("SELECT column_name, column_type, is_nullable, column_default FROM information_schema.columns "
                      f"WHERE table_schema = DATABASE() AND table_name = '{table}' ORDER BY ordinal_position")
    key = engine.run("SELECT column_name FROM information_schema.key_column_usage WHERE table_schema = DATABASE() "
                     f"AND table_name = '{table}' AND constraint_name = 'PRIMARY' ORDER BY ordinal_position")
    return cols, key


def _sqlite(engine, table):
    info = engine.run(f"SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info('{table}') ORDER BY cid")
    cols = [(name, declared, "NO" if notnull or pk else "YES", default) for name, declared, notnull, default, pk in info]
    key = [(name,) for name, _, _, _, pk in sorted(info, key=lambda r: r[4]) if pk]
    return cols, key


_READERS = {"postgres": _postgres, "mysql": _mysql, "sqlite": _sqlite}


def read_table(engine, dialect, table):
    """The table as the engine's catalogue describes it; None when the engine has no such table."""
    cols, key = _READERS[dialect](engine, table)
    if not cols:
        return None
    # A key column is never null, whether or not NOT NULL was written.
    keyed = {k[0] for k in key}
    return Table(columns=tuple(Column(name=c[0], kind=type_kind(c[1]), nullable=c[2] == "YES" and c[0] not in keyed,
                                      default=default_value(c[3])) for c in cols),
                 primary_key=tuple(k[0] for k in key))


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
