"""The engine harness itself: the engines' common interface, the row comparison, the case files, the
generator's determinism, and what a failed check reports."""
import datetime
import decimal
import itertools
import json

import pytest

from engines import EngineError, Servers
from engines import cases as cases_mod
from engines.cases import ENGINES, Case, CaseError, load_generated, load_toml
from engines.generator import Generator
from engines.harness import CheckFailure, reason_for_transpile_error
from engines.rows import compare, orders_rows

D = decimal.Decimal


# ---------------------------------------------------------------- the engines

@pytest.mark.parametrize("dialect", ENGINES)
def test_engine_runs_scripts_and_statements_and_resets(scratch_engine, dialect):
    e = scratch_engine(dialect)
    assert e.dialect == dialect and e.label
    t = e.quote('odd "name`s')
    e.script(f"CREATE TABLE {t} (k INTEGER, v VARCHAR(10)); INSERT INTO {t} VALUES (1, 'a'), (2, NULL)")
    assert sorted(e.run(f"SELECT k, v FROM {t}")) == [(1, "a"), (2, None)]
    assert e.run(f"DELETE FROM {t} WHERE k = 2") == []
    with pytest.raises(EngineError) as err:
        e.run("SELECT no_such_column FROM " + t)
    assert err.value.label == e.label and err.value.message
    # A refused statement leaves the connection usable.
    assert e.run(f"SELECT COUNT(*) FROM {t}") == [(1,)]
    with pytest.raises(EngineError):
        e.script(f"INSERT INTO {t} VALUES (3, 'c'); SELEC 1")
    e.reset()
    with pytest.raises(EngineError):
        e.run(f"SELECT k FROM {t}")
    assert e.run("SELECT 1") == [(1,)]


def test_postgres_reset_drops_every_schema(postgres_engine):
    postgres_engine.script("CREATE SCHEMA extra; CREATE TABLE extra.t (a INTEGER); CREATE TABLE t (a INTEGER)")
    postgres_engine.reset()
    assert postgres_engine.run("SELECT table_schema, table_name FROM information_schema.tables "
                               "WHERE table_schema NOT IN ('pg_catalog', 'information_schema')") == []
    postgres_engine.script("CREATE TABLE t (a INTEGER)")


def test_scratch_databases_are_separate(scratch_engine):
    a = scratch_engine("postgres", "scratch_a")
    b = scratch_engine("postgres", "scratch_b")
    a.script("CREATE TABLE t (x INTEGER); INSERT INTO t VALUES (1)")
    b.script("CREATE TABLE t (x INTEGER); INSERT INTO t VALUES (2)")
    assert a.run("SELECT x FROM t") == [(1,)] and b.run("SELECT x FROM t") == [(2,)]


def test_seeded_values_compare_equal_on_every_engine(engine_harness):
    # Booleans, decimals, dates, NULLs and non-ASCII text come back in each driver's own types.
    sql = ("SELECT i.id, i.price, i.in_stock, i.added, i.shop_id, s.city FROM items i LEFT JOIN shops s "
           "ON i.shop_id = s.id WHERE i.id IN (1, 3, 5, 6) ORDER BY i.id")
    rows = {d: engine_harness.corpus(d).run(sql) for d in ENGINES}
    assert rows["postgres"][0] == (1, D("1.50"), True, datetime.date(2024, 1, 5), 1, "Oslo")
    assert rows["postgres"][2][-1] == "Tromsø"
    for d in ENGINES:
        assert compare(rows["postgres"], rows[d], ordered=True) is None, (d, rows[d])


def test_a_failed_start_is_remembered(monkeypatch):
    import engines
    calls = []

    def failing(dialect):
        calls.append(dialect)
        raise EngineError("PostgreSQL", "initdb failed")
    monkeypatch.setattr(engines, "start_server", failing)
    servers = Servers()
    for _ in range(2):
        with pytest.raises(EngineError, match="initdb failed"):
            servers.get("postgres")
    assert calls == ["postgres"]


# ---------------------------------------------------------------- comparing rows

SAME, DIFFERENT = True, False
COMPARISONS = [
    # (expected, given, ordered, same)
    ([(1, "a"), (2, "b")], [(2, "b"), (1, "a")], False, SAME),
    ([(1, "a"), (2, "b")], [(2, "b"), (1, "a")], True, DIFFERENT),
    ([(1,), (1,), (2,)], [(1,), (2,), (2,)], False, DIFFERENT),       # multisets count duplicates
    ([(1,), (1,)], [(1,)], False, DIFFERENT),
    ([(D("3.333333333333"),)], [(10 / 3,)], True, SAME),             # within the relative tolerance
    ([(D("3.3333"),)], [(10 / 3,)], True, DIFFERENT),                # four decimals are not enough
    ([(0.0,)], [(1e-12,)], True, SAME),
    ([(D("2.50"),)], [(2.5,)], True, SAME),
    ([(2,)], [(D("2.000"),)], True, SAME),
    ([(True, False)], [(1, 0)], True, SAME),                         # SQLite and MySQL booleans
    ([(None,)], [(0,)], True, DIFFERENT),
    ([(None,)], [("",)], True, DIFFERENT),
    ([(datetime.date(2024, 3, 1),)], [("2024-03-01",)], True, SAME),  # SQLite keeps dates as text
    ([(datetime.date(2024, 3, 1),)], [(datetime.datetime(2024, 3, 1),)], True, SAME),
    ([(datetime.date(2024, 3, 1),)], [(datetime.datetime(2024, 3, 1, 0, 0, 1),)], True, DIFFERENT),
    # SQLite's timestamp text: at midnight it is the date, and its fraction has no trailing zeros.
    ([(datetime.date(2024, 3, 1),)], [("2024-03-01 00:00:00",)], True, SAME),
    ([(datetime.datetime(2024, 3, 1),)], [("2024-03-01 00:00:00",)], True, SAME),
    ([(datetime.date(2024, 3, 1),)], [("2024-03-01 00:00:01",)], True, DIFFERENT),
    ([(datetime.datetime(2024, 3, 1, 10, 20, 30, 200000),)], [("2024-03-01 10:20:30.2",)], True, SAME),
    ([(datetime.datetime(2024, 3, 1, 10, 20, 30, 200000),)], [("2024-03-01 10:20:30.25",)], True, DIFFERENT),
    ([(datetime.datetime(2024, 3, 1, 10, 20, 30, 200000), 1), (datetime.date(2024, 1, 1), 2)],
     [("2024-01-01 00:00:00", 2), ("2024-03-01 10:20:30.2", 1)], False, SAME),
    # Only a timestamp's text, and only beside a date or timestamp.
    ([(datetime.date(2024, 3, 1),)], [("20240301",)], True, DIFFERENT),
    ([(datetime.date(2024, 3, 1),)], [("2024-03-01T00:00:00",)], True, DIFFERENT),
    ([("2024-03-01",)], [("2024-03-01 00:00:00",)], True, DIFFERENT),
    ([("1",)], [(1,)], True, DIFFERENT),
    ([(b"ab",)], [("ab",)], True, SAME),
    ([(1, 2)], [(1,)], True, DIFFERENT),
    ([], [], True, SAME),
    ([(float("nan"),)], [(float("nan"),)], True, SAME),
    # Rows that sort apart on a tolerated difference still pair up.
    ([(1.0, "b"), (1.0 + 1e-12, "a")], [(1.0 + 1e-12, "b"), (1.0, "a")], False, SAME),
]


@pytest.mark.parametrize("expected, given, ordered, same", COMPARISONS)
def test_row_comparison(expected, given, ordered, same):
    diff = compare(expected, given, ordered)
    assert (diff is None) == same, diff


ORDERINGS = [
    ("SELECT a FROM t ORDER BY a", True),
    ("select a from t order\n by a desc limit 3", True),
    ("SELECT a FROM t", False),
    ("SELECT a, ROW_NUMBER() OVER (ORDER BY a) FROM t", False),
    ("SELECT a FROM (SELECT a FROM t ORDER BY a LIMIT 2) AS d", False),
    ("SELECT 'order by' FROM t", False),
    ('SELECT "order by" FROM t -- order by', False),
    ("SELECT a FROM t UNION SELECT b FROM u ORDER BY 1", True),
    ("SELECT TOP 3 [order by] FROM t ORDER BY [x]", True),
    ("SELECT a FROM t /* ORDER BY a */", False),
]


@pytest.mark.parametrize("sql, ordered", ORDERINGS)
def test_orders_rows_sees_only_the_outer_order_by(sql, ordered):
    assert orders_rows(sql) is ordered


# ---------------------------------------------------------------- case files

def write(tmp_path, text):
    p = tmp_path / "cases.toml"
    p.write_text(text, encoding="utf-8")
    return str(p)


def test_case_block_defaults_and_expansion(tmp_path):
    cases = load_toml(write(tmp_path, """
[[case]]
id = "pg"
source = "postgres"
sql = "SELECT a FROM t ORDER BY a"

[[case]]
id = "many"
sources = ["mysql", "tsql"]
sql = "SELECT a FROM t"
same_as = { sqlite = "SELECT a FROM t" }
targets = ["sqlite", "duckdb"]
"""))
    pg, many_mysql, many_tsql = cases
    assert (pg.id, pg.agree, pg.targets, pg.ordered) == ("pg", ("postgres",), ENGINES, True)
    assert [c.id for c in (many_mysql, many_tsql)] == ["many.mysql", "many.tsql"]
    assert many_tsql.agree == () and many_tsql.same_as == (("sqlite", "SELECT a FROM t"),)
    assert many_tsql.targets == ("sqlite", "duckdb") and many_tsql.ordered is False


@pytest.mark.parametrize("body, message", [
    ('id = "x"\nsource = "tsql"\nsql = "SELECT 1"', "needs same_as"),
    ('id = "x"\nsource = "postgres"\nsql = "SELECT 1"\ntargets = ["oracle"]', "has no engine here"),
    ('id = "x"\nsource = "postgres"\nsql = "SELECT 1"\nexpected = 1', "unknown key"),
    ('id = "x"\nsource = "postgres"\nsql = ""', "sql must be a non-empty text"),
    ('id = "x"\nsql = "SELECT 1"', "either source or sources"),
    ('id = "x"\nsource = "postgres"\nsql = "SELECT 1"\nordered = "yes"', "ordered must be true or false"),
    ('id = "x"\nsource = "postgres"\nsql = "SELECT 1"\nsame_as = { oracle = "SELECT 1" }', "has no engine here"),
])
def test_case_block_errors(tmp_path, body, message):
    with pytest.raises(CaseError, match=message):
        load_toml(write(tmp_path, "[[case]]\n" + body + "\n"))


def test_duplicate_case_ids_are_refused(tmp_path, monkeypatch):
    block = '[[case]]\nid = "same"\nsource = "postgres"\nsql = "SELECT 1"\n'
    (tmp_path / "a.toml").write_text(block)
    (tmp_path / "b.toml").write_text(block)
    monkeypatch.setattr(cases_mod, "CASES_DIR", str(tmp_path))
    monkeypatch.setattr(cases_mod, "GENERATED", str(tmp_path / "none.jsonl"))
    with pytest.raises(CaseError, match="'same' is used in a.toml and in b.toml"):
        cases_mod.load_all()


def test_expected_failures_file_round_trips(tmp_path):
    path = str(tmp_path / "f.tsv")
    failures = {("g010", "mysql"): "the parser does not read CASE yet", ("a-case", "sqlite"): "x"}
    cases_mod.write_expected_failures(failures, path)
    assert cases_mod.load_expected_failures(path) == failures
    lines = open(path, encoding="utf-8").read().splitlines()
    assert lines[-2:] == ["a-case\tsqlite\tx", "g010\tmysql\tthe parser does not read CASE yet"]


# ---------------------------------------------------------------- the generator

def test_generator_is_deterministic():
    a, b = Generator(), Generator()
    assert [a.next() for _ in range(200)] == [b.next() for _ in range(200)]
    c, d = Generator(seed=7), Generator()
    assert [c.next() for _ in range(20)] != [d.next() for _ in range(20)]


def test_generated_corpus_comes_from_the_seeded_generator():
    # Each checked-in query is the generator's output, in order, so `manage.py generate` rebuilds the file.
    fixture = load_generated()
    assert len(fixture) >= 300
    stream = Generator()
    produced = (stream.next()[0] for _ in itertools.count())
    for n, case in enumerate(fixture):
        for _ in range(100):
            if next(produced) == case.sql:
                break
        else:
            pytest.fail(f"{case.id} is not the generator's next output: regenerate with manage.py generate")
        assert case.id == f"g{n + 1:03d}" and len(case.agree) >= 3


def test_generated_corpus_covers_the_constructs():
    features = {f for c in load_generated() for f in c.features}
    assert {"join", "outer join", "subquery", "derived table", "cte", "set operation", "case", "cast", "in",
            "between", "like", "aggregate", "group by", "having", "window", "string function", "date function",
            "order", "limit", "distinct"} <= features


def test_generated_corpus_lines_are_complete():
    with open(cases_mod.GENERATED, encoding="utf-8") as f:
        for line in f:
            g = json.loads(line)
            assert set(g) == {"id", "sql", "agree", "features"}
            assert set(g["agree"]) <= set(ENGINES)


# ---------------------------------------------------------------- what a failed check says

@pytest.mark.parametrize("error, reason", [
    ("Parse error at line 1, column 14: The function call COUNT is not supported yet",
     "the parser does not read function calls yet"),
    ("Parse error at line 1, column 27: IS is not supported yet", "the parser does not read IS yet"),
    ("Parse error at line 1, column 5: A WITH clause is not supported yet",
     "the parser does not read a WITH clause yet"),
    ("Generation error: generating Union is not supported yet", "the generator does not write union yet"),
    ("Unsupported: FULL OUTER JOIN is not supported in the transpile pipeline yet",
     "the transpile pipeline does not handle FULL OUTER JOIN yet"),
    ("Parse error at line 1, column 18: Unexpected token: Slash",
     "transpiling fails: Parse error at line 1, column 18: Unexpected token: Slash"),
])
def test_reason_of_a_transpile_error(error, reason):
    assert reason_for_transpile_error(error) == reason


SOURCE = "SELECT name FROM items WHERE id < 3"


def fake(text=None, error=None):
    def transpile(sql, source, target):
        if error:
            return {"success": False, "transpiled_sql": [], "error": error}
        return {"success": True, "transpiled_sql": [text]}
    return transpile


@pytest.mark.parametrize("transpile, stage, shows", [
    (fake("SELECT name FROM items WHERE id < 3"), None, []),
    (fake("SELECT name FROM items WHERE id < 4"), "rows",
     ["source:\n    " + SOURCE, "transpiled:\n    SELECT name FROM items WHERE id < 4", "('apple',)", "('fig',)",
      "SQLite", "unexpected ('fig',)"]),
    (fake("SELECT nam FROM items"), "run", ["transpiled:\n    SELECT nam FROM items", "no such column: nam",
                                            "('pear',)"]),
    (fake(error="Parse error at line 1, column 8: CASE is not supported yet"), "transpile",
     ["source:\n    " + SOURCE, "error: Parse error at line 1, column 8: CASE is not supported yet"]),
])
def test_a_failed_check_shows_source_translation_rows_and_error(engine_harness, transpile, stage, shows):
    case = Case(id="c", source="generic", sql=SOURCE, targets=("sqlite",), agree=("postgres",))
    if stage is None:
        engine_harness.check(case, "sqlite", transpile)
        return
    with pytest.raises(CheckFailure) as e:
        engine_harness.check(case, "sqlite", transpile)
    assert e.value.stage == stage
    for text in shows:
        assert text in str(e.value)


def test_reference_engines_that_disagree_fail_the_case(engine_harness):
    case = Case(id="c", source="generic", sql="SELECT 7 / 2", targets=("sqlite",), agree=("postgres", "duckdb"))
    with pytest.raises(CheckFailure, match="the reference engines disagree") as e:
        engine_harness.check(case, "sqlite", fake("SELECT 3"))
    assert e.value.stage == "reference" and "3.5" in str(e.value)


# ---------------------------------------------------------------- server directories

def test_a_run_sweeps_only_the_directories_of_dead_runs(tmp_path):
    """The servers' directories of a run that died (killed, out of disk) are removed by the next run; a live
    run's are kept, whether it names its owner or, started before owners were named, still works there."""
    import os
    import subprocess
    import time

    from engines import base

    dead = subprocess.Popen(["true"])
    dead.wait()
    old = time.time() - 2 * base._STALE_AFTER
    layout = {
        "ql-postgres-dead": (dead.pid, None, False),
        "ql-postgres-live": (os.getpid(), old, True),
        "ql-postgres-unowned-old": (None, old, False),
        "ql-postgres-unowned-new": (None, None, True),
        "ql-postgres-unowned-busy": (None, old, True),
        "ql-mysql-dead": (dead.pid, None, True),  # another prefix
        "other-dead": (dead.pid, None, True),
    }
    worker = None
    for name, (owner, mtime, _) in layout.items():
        d = tmp_path / name
        d.mkdir()
        (d / "server.log").write_text("x")
        if owner is not None:
            (d / base._OWNER).write_text(str(owner))
        if name.endswith("busy"):
            worker = subprocess.Popen(["sleep", "60"], cwd=d)
        if mtime is not None:
            os.utime(d, (mtime, mtime))
    try:
        base.sweep_stale("ql-postgres-", root=str(tmp_path))
    finally:
        worker.kill()
        worker.wait()
    kept = {name for name, (_, _, keep) in layout.items() if keep}
    assert {p.name for p in tmp_path.iterdir()} == kept


@pytest.mark.parametrize("signum", ["SIGTERM", "SIGHUP"])
def test_a_run_ended_by_a_signal_removes_its_server_directories(tmp_path, signum):
    import os
    import pathlib
    import signal
    import subprocess
    import sys

    engines_dir = pathlib.Path(__file__).resolve().parent
    script = (
        "import signal, sys, time\n"
        # A run started under nohup inherits an ignored SIGHUP, which the harness rightly leaves alone.
        "signal.signal(signal.SIGHUP, signal.SIG_DFL)\n"
        "from engines import base\n"
        "p = base.ServerProcess('probe', 'postgres')\n"
        "p.start(['sleep', '120'])\n"
        "print(p.dir, p.proc.pid, flush=True)\n"
        "time.sleep(120)\n"
    )
    run = subprocess.Popen([sys.executable, "-c", script], cwd=engines_dir, stdout=subprocess.PIPE, text=True,
                           env={**os.environ, "TMPDIR": str(tmp_path)})
    directory, server = run.stdout.readline().split()
    assert pathlib.Path(directory).is_dir()
    run.send_signal(getattr(signal, signum))
    assert run.wait(timeout=30) == -getattr(signal, signum)
    assert not pathlib.Path(directory).exists()
    with pytest.raises(ProcessLookupError):
        os.kill(int(server), 0)
