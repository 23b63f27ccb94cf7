"""Comments as each engine reads them: every text below is run on each engine, and its translation from that
engine's dialect to every engine's runs there to the same rows. A text that reads "--" before a digit as a
comment where the engine takes two minus signs (or the other way), or that ends a line comment at a carriage
return where the engine does not, translates to other rows."""
import pytest

import quorlane_core as q
from engines.base import EngineError

ENGINES = ("postgres", "mysql", "sqlite", "duckdb")

# Each decides a number by where the engine ends a comment, or whether it opens one.
TEXTS = [
    "SELECT 5 --1\n",
    "SELECT 5 --1",
    "SELECT 5 --(1)",
    "SELECT 5 --\t1\n",
    "SELECT 5 --",
    "SELECT 5 --x\r- 1",
    "SELECT 5 -- x\r\n- 1",
    "SELECT 5 ---1\n",
]


@pytest.fixture(scope="module")
def engines(engine_servers):
    out = {d: engine_servers.get(d).database("comments") for d in ENGINES}
    for e in out.values():
        e.reset()
    return out


@pytest.mark.parametrize("source", ENGINES)
@pytest.mark.parametrize("sql", TEXTS)
def test_translation_reads_comments_as_the_engine(engines, source, sql):
    try:
        rows = engines[source].run(sql)
    except EngineError:
        pytest.skip(f"{source} does not run the text")
    assert rows, f"{sql!r} gives no rows on {source}"
    for target in ENGINES:
        r = q.transpile(sql, source, target)
        assert r["success"], (target, r)
        assert [engines[target].run(t) for t in r["transpiled_sql"]] == [rows], (target, r["transpiled_sql"])
