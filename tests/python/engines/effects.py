"""Statements proved by what they do: each [[effect]] case of cases/*.toml runs statements that change data on a
fresh copy of the seeded schema, once as written and once as format_sql writes them back in the same dialect; the
rows a check query reads afterwards must be the same.

    [[effect]]
    id = "update-where"                   # unique among the effect cases; the test id is "update-where->sqlite"
    dialects = ["postgres", "sqlite"]     # the engines to run it on, each in its own dialect
    sql = "UPDATE items SET qty = qty - 1 WHERE shop_id = 1"   # statements separated by semicolons
    check = "SELECT * FROM items ORDER BY id"                  # run as written, never formatted

A case with a `source` dialect is a translation instead: its statements run as written on the source's engine,
and as `transpile` writes them for each of its `targets` (all four engines when it names none) on that target's
engine; the test id is "insert-upsert:sqlite->mysql". A source that runs on no engine here gives a `reference`:
PostgreSQL statements that do what the source's do, as its documentation has it.

What fails today is recorded in cases/expected_effects.tsv by `manage.py refresh`, with the reason.
"""
import dataclasses
import os

from . import schema
from .base import EngineError
from .cases import CASES_DIR, CaseError, load_blocks, load_reasons, write_reasons
from .harness import CheckFailure, reason_for_transpile_error
from .rows import compare, format_rows, orders_rows

EFFECT_ENGINES = ("postgres", "sqlite")
TRANSLATION_ENGINES = ("postgres", "sqlite", "duckdb", "mysql")
EXPECTED_EFFECTS = os.path.join(CASES_DIR, "expected_effects.tsv")
DATABASE = "effects"
_KEYS = {"id", "dialects", "sql", "check", "source", "targets", "reference"}


@dataclasses.dataclass(frozen=True)
class EffectCase:
    id: str
    dialect: str
    sql: str
    check: str
    ordered: bool
    origin: str
    # The dialect the statements are written in, when `dialect` is the target of a translation.
    source: str = None
    # PostgreSQL statements leaving the source's rows, for a source that runs on no engine.
    reference: str = None

    @property
    def test_id(self):
        if self.source:
            return f"{self.id}:{self.source}->{self.dialect}"
        return f"{self.id}->{self.dialect}"


def _text(entry, key, where):
    value = entry.get(key)
    if not isinstance(value, str) or not value.strip():
        raise CaseError(f"{where}: {key} must be a non-empty text")
    return value


def _from_table(entry, origin):
    where = f"{origin}: effect {entry.get('id', '?')!r}"
    unknown = set(entry) - _KEYS
    if unknown:
        raise CaseError(f"{where}: unknown key(s) {', '.join(sorted(unknown))}")
    case_id, sql, check = _text(entry, "id", where), _text(entry, "sql", where), _text(entry, "check", where)
    if "source" in entry:
        source = entry["source"]
        if "dialects" in entry:
            raise CaseError(f"{where}: a translation names its targets, not dialects")
        reference = entry.get("reference")
        if source in TRANSLATION_ENGINES and reference is not None:
            raise CaseError(f"{where}: a source engine is its own reference")
        if source not in TRANSLATION_ENGINES and reference is None:
            raise CaseError(f"{where}: source must be an engine among {', '.join(TRANSLATION_ENGINES)}, "
                            "or give a reference")
        if reference is not None:
            reference = _text(entry, "reference", where)
        targets = entry.get("targets", list(TRANSLATION_ENGINES))
        if not isinstance(targets, list) or not targets or not all(t in TRANSLATION_ENGINES for t in targets):
            raise CaseError(f"{where}: targets must list engines among {', '.join(TRANSLATION_ENGINES)}")
        return [EffectCase(id=case_id, dialect=t, sql=sql, check=check, ordered=orders_rows(check), origin=origin,
                           source=source, reference=reference) for t in targets]
    if "targets" in entry:
        raise CaseError(f"{where}: targets need a source")
    if "reference" in entry:
        raise CaseError(f"{where}: a reference needs a source")
    dialects = entry.get("dialects", list(EFFECT_ENGINES))
    if not isinstance(dialects, list) or not dialects or not all(d in EFFECT_ENGINES for d in dialects):
        raise CaseError(f"{where}: dialects must list engines among {', '.join(EFFECT_ENGINES)}")
    return [EffectCase(id=case_id, dialect=d, sql=sql, check=check, ordered=orders_rows(check), origin=origin)
            for d in dialects]


def load_effects(cases_dir=CASES_DIR):
    return load_blocks("effect", _from_table, "effect", cases_dir)


HEADER = ("# Effect cases that fail today, with what they wait for: test id, reason (tab-separated).\n"
          "# Written by `manage.py refresh`; a case that starts to pass fails as XPASS until it is refreshed.\n")


def load_expected_effects(path=EXPECTED_EFFECTS):
    """{test id: reason}"""
    return load_reasons(path, "expected_effects.tsv")


def write_expected_effects(failures, path=EXPECTED_EFFECTS):
    write_reasons(failures, path, HEADER)


def _error_text(error):
    # format_sql reports an engine error behind its own kind ("Parse error: Parse error at ..."): the inner one
    # is the engine's.
    for kind in ("Parse error: ", "Generation error: "):
        if error.startswith(kind + kind.rstrip(": ")):
            return error[len(kind):]
    return error


class EffectHarness:
    def __init__(self, servers):
        self.servers = servers

    def _fresh(self, dialect):
        engine = self.servers.get(dialect).database(DATABASE)
        engine.reset()
        schema.load(engine)
        return engine

    def _rows_after(self, dialect, sql, check):
        engine = self._fresh(dialect)
        engine.script(sql)
        return engine, engine.run(check)

    def check(self, case, format_sql, transpile=None):
        """Passes quietly or raises CheckFailure. `format_sql` and `transpile` are the module's functions; a
        translation case needs `transpile`."""
        written_in = "postgres" if case.reference else case.source or case.dialect
        head = f"effect {case.id} ({case.origin}) on {case.dialect}\nstatements:\n    {case.sql}\ncheck:\n    {case.check}"
        if case.source:
            head = f"effect {case.id} ({case.origin}): {case.source} -> {case.dialect}" + head[head.index("\n"):]
        try:
            engine, expected = self._rows_after(written_in, case.reference or case.sql, case.check)
        except EngineError as e:
            raise CheckFailure("reference", f"the statements as written fail on {written_in}",
                               f"{head}\nerror: {e.message}") from None
        if case.source:
            r = transpile(case.sql, case.source, case.dialect)
            if not r.get("success"):
                error = _error_text(r.get("error") or "no error given")
                raise CheckFailure("transpile", reason_for_transpile_error(error), f"{head}\nerror: {error}")
            text = ";\n".join(r["transpiled_sql"])
        else:
            r = format_sql(case.sql, case.dialect)
            if not r.get("success"):
                error = _error_text(r.get("error") or "no error given")
                raise CheckFailure("format", reason_for_transpile_error(error), f"{head}\nerror: {error}")
            text = r["formatted_sql"]
        head += f"\nwritten:\n    {text}"
        ref = f"rows after the statements as written:\n{format_rows(expected)}"
        try:
            _, rows = self._rows_after(case.dialect, text, case.check)
        except EngineError as e:
            first_line = e.message.strip().splitlines()[0] if e.message.strip() else e.message
            raise CheckFailure("run", f"the {case.dialect} engine refuses the written statements: {first_line}",
                               f"{head}\n{ref}\nerror: {e.message}") from None
        diff = compare(expected, rows, case.ordered)
        if diff:
            raise CheckFailure("rows", "the written statements leave other rows",
                               f"{head}\n{ref}\n{engine.label} rows after the written statements:\n"
                               f"{format_rows(rows)}\n{diff}")
