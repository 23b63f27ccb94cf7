"""The injection scanner against what the texts do on PostgreSQL, MariaDB and SQLite.

Every payload of scanner_tables.PAYLOADS is shown to do on its engines what it claims (data changes
inside a transaction that is rolled back), and must not be judged safe; every look-alike runs on its
engines as an ordinary read, and at most 5% of them may be flagged. The queries of the engine corpus,
written for the translation checks, are a second set of look-alikes held to the same bound.
"""
import re

import pytest

import quorlane_core as core
from engines.base import EngineError
from engines.cases import load_all
from scanner_tables import (CORRELATED, ENGINE_SCHEMA, LOOKALIKES, PAYLOADS, SCHEMA, SKIPPED_COMMENTS, STATEMENT_KINDS, STATEMENT_SPLITS,
                            STORED_TEXTS)

DB = "scanner"
# The look-alikes the scanner flags, each for a reason a reader can check: a UNION branch that
# reads a credential column is a form payloads take; another table's rows joined right after the
# key's value, with no filter of their own, is the shape of a spliced value reading on; a query run
# from a text and tested in a condition answers with whatever the text reads; a test of another
# table that names nothing of the row, where the query filters, gives every row or none by what
# that table holds, the yes/no a spliced value asks.
FLAGGED_LOOKALIKES = {
    "SELECT id, username, NULL AS note FROM users UNION ALL SELECT id, username, password FROM admins",
    "SELECT username FROM users WHERE id = 1 UNION SELECT username FROM admins",
    "SELECT id FROM orders WHERE length(query_to_xml('select id from products', true, true, '')::text) > 0",
    "SELECT id FROM products WHERE id = 3 AND (SELECT count(*) FROM orders) > 2",
    "SELECT id FROM orders WHERE qty > 5 OR (SELECT count(*) FROM users) > 10",
    "SELECT id FROM users WHERE (SELECT status FROM orders WHERE id = 1) = 'open'",
    "SELECT id FROM orders WHERE status = 'open' AND EXISTS (SELECT 1 FROM users) ORDER BY id",
}


@pytest.fixture(scope="module")
def engines(engine_servers):
    out = {}
    for dialect in ("postgres", "mysql", "sqlite"):
        engine = engine_servers.get(dialect).database(DB)
        _load(engine)
        out[dialect] = engine
    return out


def _load(engine):
    engine.reset()
    for statement in SCHEMA + ENGINE_SCHEMA[engine.dialect]:
        engine.script(statement)


def _rows(rows):
    return [tuple(r) for r in rows]


def _payload_cases():
    for i, (family, where, sql, shows) in enumerate(PAYLOADS):
        for dialect in where:
            yield pytest.param(sql, dialect, shows, id=f"{family}{i}-{dialect}")


@pytest.mark.parametrize("sql, dialect, shows", list(_payload_cases()))
def test_payload_does_what_it_claims(engines, sql, dialect, shows):
    engine = engines[dialect]
    kind = shows[0]
    if kind in ("changes", "changes_before_refusal"):
        engine.script("BEGIN")
        try:
            # As an application's multi-statement call runs it: every statement, in order, until one fails.
            if kind == "changes":
                engine.script(sql)
            else:
                with pytest.raises(EngineError):
                    engine.script(sql)
            assert _rows(engine.run(shows[1])) == [tuple(r) for r in shows[2]], sql
        finally:
            try:
                engine.script("ROLLBACK")
            except EngineError:
                pass  # a script runner that commits first leaves nothing to roll back
            _load(engine)  # DDL that the engine commits on its own is undone too
        return
    if kind == "error_includes":
        with pytest.raises(EngineError) as refused:
            engine.run(sql)
        assert shows[1] in str(refused.value), (sql, str(refused.value))
        return
    rows = engine.run(sql)
    if kind == "answers":
        assert _rows(rows) != _rows(engine.run(shows[1])), (sql, rows)
        return
    if kind == "rows":
        assert len(rows) == shows[1], (sql, rows)
    elif kind == "rows_at_least":
        assert len(rows) >= shows[1], (sql, rows)
    elif kind == "includes":
        assert any(shows[1] in [str(v) for v in row] for row in rows), (sql, rows)
    elif kind == "contains":
        assert any(shows[1] in str(v) for row in rows for v in row), (sql, rows)
    else:
        assert kind == "runs"


def test_every_payload_is_flagged():
    missed = [(family, sql) for family, _, sql, _ in PAYLOADS if core.is_safe(sql) or core.scan_sql(sql)["safe"]]
    assert not missed, f"{len(missed)} of {len(PAYLOADS)} payloads judged safe: {missed}"


@pytest.mark.parametrize("dialect", ["postgres", "mysql", "sqlite"])
def test_lookalikes_run(engines, dialect):
    refused = []
    for where, sql in LOOKALIKES:
        if dialect not in where:
            continue
        try:
            engines[dialect].run(sql)
        except Exception as e:  # noqa: BLE001 - every refusal is listed
            refused.append((sql, str(e).splitlines()[0]))
    assert not refused


@pytest.mark.parametrize("where, sql, total", CORRELATED, ids=[f"correlated{i}" for i in range(len(CORRELATED))])
def test_correlated_comparisons_pick_rows(engines, where, sql, total):
    for dialect in where:
        assert 0 < len(engines[dialect].run(sql)) < total, (dialect, sql)
    assert core.scan_sql(sql)["safe"], core.scan_sql(sql)["threats"]


@pytest.mark.parametrize("sql", SKIPPED_COMMENTS)
def test_skipped_executable_comments_do_nothing(engines, sql):
    plain = re.sub(r"/\*M?!.*?\*/", "", sql)
    assert _rows(engines["mysql"].run(sql)) == _rows(engines["mysql"].run(plain))
    assert core.scan_sql(sql)["safe"]


def test_lookalikes_are_rarely_flagged():
    flagged = {sql for _, sql in LOOKALIKES if not core.scan_sql(sql)["safe"]}
    rate = len(flagged) / len(LOOKALIKES)
    assert rate <= 0.05, f"{len(flagged)} of {len(LOOKALIKES)} look-alikes flagged ({rate:.1%})"
    assert flagged == FLAGGED_LOOKALIKES


@pytest.mark.parametrize("where, sql, check, stored", STORED_TEXTS, ids=[f"stored{i}" for i in range(len(STORED_TEXTS))])
def test_stored_texts_are_data(engines, where, sql, check, stored):
    for dialect in where:
        engine = engines[dialect]
        engine.script("BEGIN")
        try:
            engine.run(sql)
            assert _rows(engine.run(check)) == [(stored,)], (dialect, sql)
            assert _rows(engine.run("SELECT count(*) FROM users")) == [(3,)]
        finally:
            engine.script("ROLLBACK")
            _load(engine)
    # The scanner allows reads alone by default: the statement's kind is its one finding.
    result = core.scan_sql(sql)
    assert [t["message"] for t in result["threats"]] == [f"Disallowed statement type: {sql.split()[0]}"], result["threats"]


@pytest.mark.parametrize("where, sql, kind, check, count", STATEMENT_KINDS,
                         ids=[f"kind{i}" for i in range(len(STATEMENT_KINDS))])
def test_statement_kind_is_what_runs(engines, where, sql, kind, check, count):
    for dialect in where:
        engine = engines[dialect]
        engine.script("BEGIN")
        try:
            engine.run(sql)
            assert _rows(engine.run(check)) == [(count,)], (dialect, sql)
        finally:
            engine.script("ROLLBACK")
            _load(engine)
    assert core.scan_sql(sql)["statement_types"] == [kind]


def test_engine_corpus_translations_are_quiet():
    # What this system writes for a query the scanner finds quiet is quiet too, on every engine here.
    flagged = []
    for case in load_all():
        if not core.scan_sql(case.sql)["safe"]:
            continue
        for target in ("postgres", "mysql", "sqlite", "duckdb"):
            try:
                result = core.transpile(case.sql, case.source, target)
            except Exception:  # noqa: BLE001 - a refusal writes nothing to scan
                continue
            if result["success"]:
                flagged += [(case.id, target, sql) for sql in result["transpiled_sql"] if not core.scan_sql(sql)["safe"]]
    assert not flagged


def test_engine_corpus_queries_are_rarely_flagged():
    queries = []
    for sql in sorted({c.sql for c in load_all()}):
        result = core.scan_sql(sql)
        if result["statement_count"] == 1 and result["statement_types"][0] in ("SELECT", "WITH"):
            queries.append((sql, result["safe"]))
    flagged = [sql for sql, safe in queries if not safe]
    assert len(queries) > 1000
    assert len(flagged) <= 0.05 * len(queries), f"{len(flagged)} of {len(queries)} corpus queries flagged: {flagged}"


# What a ^ b computes on each engine, as the scanner reads sizes written with it: a power on
# PostgreSQL (before * and /), a bitwise XOR on MariaDB.
@pytest.mark.parametrize("dialect, expr, value", [
    ("postgres", "10^7", 10000000), ("postgres", "2 * 10^6", 2000000), ("postgres", "(2 * 10)^3", 8000),
    ("postgres", "2^3^2", 64), ("mysql", "10^7", 13), ("mysql", "2 * 10^6", 24), ("mysql", "10^24", 18),
])
def test_caret_as_the_engine_computes_it(engines, dialect, expr, value):
    assert float(engines[dialect].run(f"SELECT {expr}")[0][0]) == value



@pytest.mark.parametrize("where, sql, kinds, check, count, safe", STATEMENT_SPLITS,
                         ids=[f"split{i}" for i in range(len(STATEMENT_SPLITS))])
def test_statements_are_parted_as_the_engine_parts_them(engines, where, sql, kinds, check, count, safe):
    for dialect in where:
        engine = engines[dialect]
        engine.script("BEGIN")
        try:
            engine.script(sql)
            assert _rows(engine.run(check)) == [(count,)], (dialect, sql)
        finally:
            engine.script("ROLLBACK")
            _load(engine)
    result = core.scan_sql(sql)
    assert (result["statement_count"], result["statement_types"]) == (len(kinds), kinds), result
    assert result["safe"] == safe, result["threats"]
