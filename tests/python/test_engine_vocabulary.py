"""The builtin-function lists of the engine dialects (src/sql/vocabulary/) are what the engines have: each is
read again from its engine and must be the checked-in list, name by name, with the same argument counts and
kinds. `manage.py vocabulary` rewrites them."""
import pytest

from engines import vocabulary


@pytest.mark.parametrize("dialect", sorted(vocabulary.ENGINE_LISTS))
def test_list_is_what_the_engine_has(engine_servers, dialect):
    listed, _ = vocabulary.read_list(dialect)
    found = vocabulary.engine_vocabulary(engine_servers, dialect)
    diff = vocabulary.differences(listed, found)
    assert not diff, (f"src/sql/vocabulary/{dialect}.txt and {vocabulary.ENGINE_LISTS[dialect]} disagree "
                      "(- listed only, + engine only, ~ listed -> engine); `tests/python/engines/manage.py "
                      "vocabulary` rewrites the list:\n" + "\n".join(diff[:60]))



def test_postgres_reads_a_scalar_call_in_from_as_a_table(engine_servers):
    # The %scalar-from directive of postgres.txt; the other engine dialects have it not.
    listed = open(vocabulary.os.path.join(vocabulary.LISTS, "postgres.txt"), encoding="utf-8").read()
    assert "%scalar-from" in listed.splitlines()
    assert engine_servers.get("postgres").database("vocabulary").run("SELECT * FROM lower('A') AS f") == [("a",)]
    for dialect in ("duckdb", "sqlite", "mysql"):
        engine = engine_servers.get(dialect).database("vocabulary")
        with pytest.raises(vocabulary.EngineError):
            engine.run("SELECT * FROM lower('A') AS f")


# GROUPING is a form of the grammar over GROUP BY, not a catalogue's aggregate.
GRAMMAR_AGGREGATES = {"grouping"}


@pytest.mark.parametrize("dialect", sorted(vocabulary.ENGINE_LISTS))
def test_the_aggregate_table_agrees_with_the_engine_lists(dialect):
    # function_classes.def says which names aggregate for the readers that need no dialect; where an engine
    # has the name, its own list (read from its catalogue) must make it an aggregate or a window function
    # too, and the hypothetical-set column holds only names the engine never lists as a plain aggregate.
    rows = vocabulary.function_classes()
    assert len(rows) > 80
    listed, _ = vocabulary.read_list(dialect)
    wrong = [name for name, columns in rows.items()
             if columns["lineage"] and name in listed and name not in GRAMMAR_AGGREGATES
             and not set(listed[name].kinds) & {"a", "w"}]
    assert not wrong, f"aggregates by function_classes.def that {dialect} lists as neither: {wrong}"
    hypothetical = [name for name, columns in rows.items() if columns["hypothetical"]]
    assert hypothetical and all(name in vocabulary.WINDOW_ONLY for name in hypothetical)
