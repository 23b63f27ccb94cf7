"""The effect checker itself: its case files, and what it reports for a written text that passes, that leaves
other rows, that the engine refuses, and that format_sql cannot write. Runs on SQLite, which needs no server."""
import pytest

from engines.cases import CaseError
from engines.effects import EffectCase, EffectHarness, load_effects, load_expected_effects, write_expected_effects
from engines.harness import CheckFailure

SQL = "UPDATE items SET qty = qty + 1 WHERE id = 1"
CHECK = "SELECT id, qty FROM items ORDER BY id"
CASE = EffectCase(id="bump", dialect="sqlite", sql=SQL, check=CHECK, ordered=True, origin="test")


def writer(text=None, error=None):
    def format_sql(sql, dialect):
        assert dialect == "sqlite"
        if error:
            return {"success": False, "error": error}
        return {"success": True, "formatted_sql": sql if text is None else text}
    return format_sql


@pytest.fixture
def harness(engine_servers):
    return EffectHarness(engine_servers)


def test_the_same_text_passes(harness):
    harness.check(CASE, writer())


def test_a_text_with_another_effect_fails_on_its_rows(harness):
    with pytest.raises(CheckFailure) as e:
        harness.check(CASE, writer("UPDATE items SET qty = qty + 2 WHERE id = 1"))
    assert e.value.stage == "rows"
    assert e.value.reason == "the written statements leave other rows"


def test_each_side_starts_from_the_seeded_rows(harness):
    # The written text runs on a fresh copy: running the same update twice in a row would differ.
    harness.check(CASE, writer())
    harness.check(CASE, writer())


def test_a_refused_text_names_the_engine_error(harness):
    with pytest.raises(CheckFailure) as e:
        harness.check(CASE, writer("UPDATE nowhere SET x = 1"))
    assert e.value.stage == "run"
    assert e.value.reason.startswith("the sqlite engine refuses the written statements: no such table: nowhere")


def test_a_text_that_is_not_written_gives_what_it_waits_for(harness):
    with pytest.raises(CheckFailure) as e:
        harness.check(CASE, writer(error="Generation error: Generation error: generating Update is not supported yet"))
    assert e.value.stage == "format"
    assert e.value.reason == "the generator does not write update yet"


def test_a_broken_case_fails_as_a_reference(harness):
    broken = EffectCase(id="b", dialect="sqlite", sql="UPDATE nowhere SET x = 1", check=CHECK, ordered=True, origin="t")
    with pytest.raises(CheckFailure) as e:
        harness.check(broken, writer())
    assert e.value.stage == "reference"


@pytest.mark.parametrize("body, message", [
    ('[[effect]]\nid = "a"\nsql = "DELETE FROM t"\n', "check must be a non-empty text"),
    ('[[effect]]\nid = "a"\nsql = "x"\ncheck = "y"\ndialects = ["mysql"]\n', "dialects must list engines"),
    ('[[effect]]\nid = "a"\nsql = "x"\ncheck = "y"\nwhere = 1\n', "unknown key(s) where"),
    ('[[effect]]\nid = "a"\nsql = "x"\ncheck = "y"\n[[effect]]\nid = "a"\nsql = "x"\ncheck = "y"\n', "is defined in"),
    ('[[effect]]\nid = "a"\nsql = "x"\ncheck = "y"\nsource = "oracle"\n', "source must be an engine"),
    ('[[effect]]\nid = "a"\nsql = "x"\ncheck = "y"\nsource = "mysql"\ntargets = ["tsql"]\n', "targets must list engines"),
    ('[[effect]]\nid = "a"\nsql = "x"\ncheck = "y"\nsource = "mysql"\ndialects = ["sqlite"]\n', "names its targets"),
    ('[[effect]]\nid = "a"\nsql = "x"\ncheck = "y"\ntargets = ["sqlite"]\n', "targets need a source"),
    ('[[effect]]\nid = "a"\nsql = "x"\ncheck = "y"\nreference = "z"\n', "a reference needs a source"),
    ('[[effect]]\nid = "a"\nsql = "x"\ncheck = "y"\nsource = "mysql"\nreference = "z"\n', "is its own reference"),
])
def test_case_files_are_checked(tmp_path, body, message):
    (tmp_path / "one.toml").write_text(body)
    with pytest.raises(CaseError, match=message.replace("(", r"\(").replace(")", r"\)")):
        load_effects(str(tmp_path))


def test_cases_run_on_each_named_engine(tmp_path):
    (tmp_path / "one.toml").write_text('[[effect]]\nid = "a"\nsql = "x"\ncheck = "SELECT 1"\n'
                                       '[[case]]\nid = "c"\nsource = "sqlite"\nsql = "SELECT 1"\n')
    assert [c.test_id for c in load_effects(str(tmp_path))] == ["a->postgres", "a->sqlite"]


def test_expected_failures_round_trip(tmp_path):
    path = str(tmp_path / "expected.tsv")
    write_expected_effects({"b->sqlite": "why", "a->postgres": "because"}, path)
    assert load_expected_effects(path) == {"a->postgres": "because", "b->sqlite": "why"}


# A translation: the statements as written run on the source's engine, their translation on the target's.
TRANSLATION = EffectCase(id="bump", dialect="sqlite", sql=SQL, check=CHECK, ordered=True, origin="test",
                         source="sqlite")


def translator(text=None, error=None):
    def transpile(sql, read, write):
        assert (read, write) == ("sqlite", "sqlite")
        if error:
            return {"success": False, "error": error}
        return {"success": True, "transpiled_sql": [sql] if text is None else text}
    return transpile


def unused_format_sql(sql, dialect):
    raise AssertionError("a translation is not formatted")


def test_a_translation_runs_what_transpile_writes(harness):
    harness.check(TRANSLATION, unused_format_sql, translator())
    # Several statements are run in their order.
    harness.check(TRANSLATION, unused_format_sql,
                  translator(["UPDATE items SET qty = qty + 2 WHERE id = 1", "UPDATE items SET qty = qty - 1 WHERE id = 1"]))
    with pytest.raises(CheckFailure) as e:
        harness.check(TRANSLATION, unused_format_sql, translator(["UPDATE items SET qty = 0"]))
    assert e.value.stage == "rows"
    with pytest.raises(CheckFailure) as e:
        harness.check(TRANSLATION, unused_format_sql,
                      translator(error="Generation error: generating Merge is not supported yet"))
    assert (e.value.stage, e.value.reason) == ("transpile", "the generator does not write merge yet")


def test_translations_run_on_each_target(tmp_path):
    (tmp_path / "one.toml").write_text('[[effect]]\nid = "a"\nsql = "x"\ncheck = "SELECT 1"\nsource = "mysql"\n'
                                       '[[effect]]\nid = "b"\nsql = "x"\ncheck = "SELECT 1"\nsource = "sqlite"\n'
                                       'targets = ["duckdb"]\n')
    assert [c.test_id for c in load_effects(str(tmp_path))] == [
        "a:mysql->postgres", "a:mysql->sqlite", "a:mysql->duckdb", "a:mysql->mysql", "b:sqlite->duckdb"]


def test_a_source_on_no_engine_is_held_to_its_reference(harness):
    # The reference runs on PostgreSQL; the translation on its target.
    case = EffectCase(id="bump", dialect="sqlite", sql="UPDATE t SET x = 1", check=CHECK, ordered=True, origin="test",
                      source="tsql", reference=SQL)

    def transpile(text):
        return lambda sql, read, write: {"success": True, "transpiled_sql": [text]}
    harness.check(case, unused_format_sql, transpile(SQL))
    with pytest.raises(CheckFailure) as e:
        harness.check(case, unused_format_sql, transpile("UPDATE items SET qty = qty + 1"))
    assert e.value.stage == "rows"
