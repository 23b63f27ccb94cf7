"""The catalogue checker itself: what it reads of each engine's catalogue, how it compares kinds of type and
defaults, and what it reports for a translation that defines another table, that the engine refuses and that
transpile cannot write."""
import pytest

from engines.catalogue import (CatalogueCase, CatalogueHarness, Column, Table, default_value, read_table,
                               type_kind)
from engines.harness import CheckFailure

# The same table written for each engine by hand.
WRITTEN = {
    "postgres": "CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(5) NOT NULL DEFAULT 'x', amount NUMERIC(4, 1))",
    "mysql": "CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(5) NOT NULL DEFAULT 'x', amount DECIMAL(4, 1))",
    "sqlite": "CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(5) NOT NULL DEFAULT 'x', amount NUMERIC(4, 1))",
}
TABLE = Table(columns=(Column("id", "integer", False, None), Column("name", "text", False, "x"),
                       Column("amount", "decimal", True, None)), primary_key=("id",))


@pytest.fixture
def harness(engine_servers):
    return CatalogueHarness(engine_servers)


@pytest.mark.parametrize("dialect", sorted(WRITTEN))
def test_each_engine_reads_back_the_same_table(harness, dialect):
    assert harness.tables_after(dialect, WRITTEN[dialect], ["t"]) == {"t": TABLE}


def test_a_missing_table_reads_as_none(harness):
    assert harness.tables_after("sqlite", "CREATE TABLE u (a INT)", ["t"]) == {"t": None}


def test_kinds_and_defaults_ignore_each_engines_spelling():
    assert [type_kind(t) for t in ("int(11)", "BIGINT", "character varying", "varchar(5)", "tinyint(1)", "double",
                                   "timestamp without time zone", "datetime", "numeric(4,1)")] == [
        "integer", "integer", "text", "text", "boolean", "real", "timestamp", "timestamp", "decimal"]
    assert [default_value(d) for d in ("'x'::character varying", "'it''s'", "0", "(1)", "NULL", None)] == [
        "x", "it's", 0.0, 1.0, None, None]


def transpiler(text=None, error=None):
    def transpile(sql, source, target):
        if error:
            return {"success": False, "error": error}
        return {"success": True, "transpiled_sql": [text or WRITTEN[target]]}
    return transpile


CASE = CatalogueCase(id="t", source="postgres", target="sqlite", sql=WRITTEN["postgres"], tables=("t",),
                     origin="test")


def test_an_equal_translation_passes(harness):
    harness.check(CASE, transpiler())


def test_a_translation_that_drops_not_null_fails_on_the_catalogue(harness):
    with pytest.raises(CheckFailure) as e:
        harness.check(CASE, transpiler("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(5) DEFAULT 'x', "
                                       "amount NUMERIC(4, 1))"))
    assert e.value.stage == "catalogue"
    assert "name text DEFAULT 'x'" in str(e.value)


def test_a_refused_translation_fails_on_its_run(harness):
    with pytest.raises(CheckFailure) as e:
        harness.check(CASE, transpiler("CREATE TABLE t (id INTEGER PRIMARY KEY"))
    assert e.value.stage == "run"


def test_a_transpile_error_is_reported_with_its_reason(harness):
    with pytest.raises(CheckFailure) as e:
        harness.check(CASE, transpiler(error="Generation error: generating CreateTable is not supported yet"))
    assert e.value.stage == "transpile"
