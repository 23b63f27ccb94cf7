"""transpile keeps what a word written alone reads as: each engine reads some words without parentheses as calls
(PostgreSQL's USER, MariaDB's UTC_DATE, SQLite's CURRENT_TIME) and every other word as a column's name (SQLite's
CURRENT_USER, MariaDB's SESSION_USER). A table has a text column named after every word of the measured rows
(src/sql/bare_calls.def), each holding 'COLVAL'; the source engine's value says whether it read the column or the
call, and the transpiled text must make the target engine read the same, or transpile must refuse the construct by
name."""
import pytest

import quorlane_core as q
from engines import EngineError
from engines.keyword_rows import def_rows

ENGINES = ["postgres", "mysql", "sqlite", "duckdb"]
ROW = {"postgres": "Postgres", "mysql": "MySql", "sqlite": "Sqlite", "duckdb": "DuckDb"}
CALLS = {m: def_rows(m) for m in ("QL_BARE_CALLS", "QL_COLUMN_FIRST_CALLS")}
WORDS = sorted({w for rows in CALLS.values() for words in rows.values() for w in words})
FORMS = ["SELECT {0} FROM acc", "SELECT a.{0} FROM acc a", "SELECT {0} FROM acc GROUP BY {0} ORDER BY {0}",
         "SELECT x FROM (SELECT {0} AS x FROM acc) AS d"]
QUOTE = {"mysql": "`{}`"}

# DuckDB reads these words as the column where a FROM item has one, else as the call. Without a schema transpile
# reads DuckDB's word as the call, where the table's column of the name wins.
COLUMN_FIRST = CALLS["QL_COLUMN_FIRST_CALLS"]["DuckDb"]
CALLED_AS = dict(w.split("=") for w in def_rows("QL_CALLED_WITH_PARENTHESES")["DuckDb"])
WAITS = ("issue 93: DuckDB reads a bare call word as the column of a FROM item of its name, which transpile, "
         "without a schema, cannot tell from the call")


def column_first_case(source, form, word, theirs):
    return source == "duckdb" and theirs == "column" and "a.{0}" not in form and word in COLUMN_FIRST


@pytest.fixture(scope="module")
def acc(engine_servers):
    out = {}
    for name in ENGINES:
        engine = engine_servers.get(name).database("bare_calls")
        engine.reset()
        cols = ", ".join(QUOTE.get(name, '"{}"').format(w) + " VARCHAR(20)" for w in WORDS)
        engine.script(f"CREATE TABLE acc (id INT, {cols})")
        engine.script(f"INSERT INTO acc VALUES (1, {', '.join(repr('COLVAL') for _ in WORDS)})")
        out[name] = engine
    return out


def reading(engine, sql):
    try:
        rows = engine.run(sql)
    except EngineError:
        return "refused"
    return "column" if rows[0][0] == "COLVAL" else "call"


@pytest.mark.parametrize("source,target", [(s, t) for s in ENGINES for t in ENGINES if s != t])
def test_transpile_keeps_a_bare_word_call_or_column(acc, source, target):
    differ, waiting = [], set()
    for word in WORDS:
        for form in FORMS:
            sql = form.format(word)
            theirs = reading(acc[source], sql)
            if theirs == "refused":
                continue
            r = q.transpile(sql, source, target)
            if not r["success"]:
                # A refusal must name the word it cannot write.
                if word not in r["error"].lower():
                    differ.append((sql, "refused without naming it", r["error"]))
                continue
            ours = reading(acc[target], r["transpiled_sql"][0])
            if ours != theirs:
                differ.append((sql, r["transpiled_sql"][0], f"{source} reads the {theirs}, {target} the {ours}"))
            if column_first_case(source, form, word, theirs):
                waiting.add(sql)
    assert {d[0] for d in differ} <= waiting, "\n".join(map(str, (d for d in differ if d[0] not in waiting)))
    # The cases that wait on the schema still differ: once one reads alike, it leaves the list.
    assert {d[0] for d in differ} == waiting, (WAITS, sorted(waiting - {d[0] for d in differ}))


def test_duckdb_calls_a_column_first_word_with_parentheses_beside_its_column(acc):
    # The writer calls each such word so in DuckDB: beside a column of the word's name it must give the type, and
    # outside the clock the value, of the word read alone where no column has its name.
    engine = acc["duckdb"]
    differ = []
    for word in sorted(COLUMN_FIRST):
        call = CALLED_AS.get(word, word) + "()"
        (alone_value, alone_type), = engine.run(f"SELECT {word}, typeof({word})")
        (value, kind), = engine.run(f"SELECT {call}, typeof({call}) FROM acc")
        clock = kind.startswith(("TIME", "DATE"))
        if kind != alone_type or (not clock and value != alone_value) or value == "COLVAL":
            differ.append((word, call, (alone_value, alone_type), (value, kind)))
    assert not differ
