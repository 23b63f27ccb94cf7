"""transpile keeps what a word written alone reads as: each engine reads some words without parentheses as calls
(PostgreSQL's USER, MariaDB's UTC_DATE, SQLite's CURRENT_TIME) and every other word as a column's name (SQLite's
CURRENT_USER, MariaDB's SESSION_USER). A table has a text column named after every word of the measured rows
(src/sql/bare_calls.def), each holding 'COLVAL', and another has none of them; the source engine's value says whether
it read the column or the call, and the transpiled text must make the target engine read the same, or transpile must
refuse the construct by name. A dialect into itself, and format_sql of it, read as the source does."""
import re

import pytest

import quorlane_core as q
from engines import EngineError
from engines.keyword_rows import def_rows

ENGINES = ["postgres", "mysql", "sqlite", "duckdb"]
ROW = {"postgres": "Postgres", "mysql": "MySql", "sqlite": "Sqlite", "duckdb": "DuckDb"}
CALLS = {m: def_rows(m) for m in ("QL_BARE_CALLS", "QL_COLUMN_FIRST_CALLS")}
WORDS = sorted({w for rows in CALLS.values() for words in rows.values() for w in words})
FORMS = ["SELECT {0} FROM {1}", "SELECT a.{0} FROM {1} a", "SELECT {0} FROM {1} GROUP BY {0} ORDER BY {0}",
         "SELECT x FROM (SELECT {0} AS x FROM {1}) AS d"]
# acc has a column of every word's name; plain has none.
TABLES = ["acc", "plain"]
QUOTE = {"mysql": "`{}`"}

# DuckDB reads these words as the column where a FROM item has one, else as the call. Without a schema transpile
# reads DuckDB's word as the call, where the table's column of the name wins.
COLUMN_FIRST = CALLS["QL_COLUMN_FIRST_CALLS"]["DuckDb"]
CALLED_AS = dict(w.split("=") for w in def_rows("QL_CALLED_WITH_PARENTHESES")["DuckDb"])
WAITS = ("DuckDB reads a bare call word as the column of a FROM item of its name, which transpile, "
         "without a schema, cannot tell from the call")


def column_first_case(source, target, form, word, theirs):
    return (source == "duckdb" and target != source and theirs == "column" and "a.{0}" not in form
            and word in COLUMN_FIRST)


@pytest.fixture(scope="module")
def acc(engine_servers):
    out = {}
    for name in ENGINES:
        engine = engine_servers.get(name).database("bare_calls")
        engine.reset()
        cols = ", ".join(QUOTE.get(name, '"{}"').format(w) + " VARCHAR(20)" for w in WORDS)
        engine.script(f"CREATE TABLE acc (id INT, {cols})")
        engine.script(f"INSERT INTO acc VALUES (1, {', '.join(repr('COLVAL') for _ in WORDS)})")
        engine.script("CREATE TABLE plain (id INT)")
        engine.script("INSERT INTO plain VALUES (1)")
        out[name] = engine
    return out


def reading(engine, sql):
    try:
        rows = engine.run(sql)
    except EngineError:
        return "refused"
    return "column" if rows[0][0] == "COLVAL" else "call"


def rewritings(sql, source, target):
    """(how, result of transpile) for the source into the target, and format_sql where they are one dialect."""
    out = [("transpile", q.transpile(sql, source, target))]
    if source == target:
        f = q.format_sql(sql, source)
        out.append(("format_sql", {"success": f["success"], "transpiled_sql": [f.get("formatted_sql")],
                                   "error": str(f.get("error"))}))
    return out


@pytest.mark.parametrize("table", TABLES)
@pytest.mark.parametrize("source,target", [(s, t) for s in ENGINES for t in ENGINES])
def test_transpile_keeps_a_bare_word_call_or_column(acc, source, target, table):
    differ, waiting = [], set()
    for word in WORDS:
        for form in FORMS:
            sql = form.format(word, table)
            theirs = reading(acc[source], sql)
            if theirs == "refused":
                continue
            for how, r in rewritings(sql, source, target):
                if not r["success"]:
                    # A refusal must name the word it cannot write.
                    if word not in r["error"].lower():
                        differ.append((sql, how, "refused without naming it", r["error"]))
                    continue
                ours = reading(acc[target], r["transpiled_sql"][0])
                if ours != theirs:
                    differ.append((sql, how, r["transpiled_sql"][0], f"{source} reads the {theirs}, {target} the {ours}"))
                if column_first_case(source, target, form, word, theirs):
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


def shape(value):
    """The family a moment's value shows: its text as the engine's driver gives it."""
    text = str(value)
    if re.match(r"\d{4}-\d\d-\d\d[ T]\d\d:\d\d", text):
        return "Timestamp"
    if re.fullmatch(r"\d{4}-\d\d-\d\d", text):
        return "Date"
    if re.match(r"-?\d{1,3}:\d\d:\d\d", text):
        return "Time"
    return None


@pytest.mark.parametrize("source,target", [(s, t) for s in ENGINES for t in ENGINES if s != t])
def test_transpile_keeps_the_family_of_a_moment_word(acc, source, target):
    # MariaDB's LOCALTIME is a timestamp, PostgreSQL's and DuckDB's a time of day: the target is given the word of
    # the family the source's value has, of the same clock.
    differ = []
    for word in WORDS:
        sql = f"SELECT {word} FROM plain"
        try:
            theirs = shape(acc[source].run(sql)[0][0])
        except EngineError:
            continue
        if theirs is None:
            continue
        r = q.transpile(sql, source, target)
        if not r["success"]:
            if word not in r["error"].lower():
                differ.append((sql, "refused without naming it", r["error"]))
            continue
        try:
            ours = shape(acc[target].run(r["transpiled_sql"][0])[0][0])
        except EngineError as e:
            ours = f"refused: {e.message}"
        if ours != theirs:
            differ.append((sql, r["transpiled_sql"][0], f"{source} gives a {theirs}, {target} {ours}"))
    assert not differ, "\n".join(map(str, differ))


DEFAULT_FORMS = ["CREATE TABLE dflt (id INT, v VARCHAR(40) DEFAULT {0})",
                 'CREATE TABLE dflt (id INT, v VARCHAR(40) DEFAULT "{0}")']


@pytest.mark.parametrize("target", ENGINES)
def test_sqlite_default_of_a_name_is_its_text(acc, target):
    # SQLite stores a name alone after DEFAULT as the name's text, a bare call word it does not call among them
    # (DEFAULT user is 'user'); its own calls (CURRENT_DATE) are the call's value.
    differ = []
    for word in WORDS:
        for form in DEFAULT_FORMS:
            create = form.format(word)
            rows = []
            for engine, text in ((acc["sqlite"], [create]), (acc[target], None)):
                if text is None:
                    r = q.transpile(create, "sqlite", target)
                    if not r["success"]:
                        differ.append((create, "refused", r["error"]))
                        break
                    text = r["transpiled_sql"]
                engine.script("DROP TABLE IF EXISTS dflt")
                for statement in text:
                    engine.script(statement)
                engine.script("INSERT INTO dflt (id) VALUES (1)")
                rows.append(engine.run("SELECT v FROM dflt")[0][0])
                engine.script("DROP TABLE dflt")
            if len(rows) == 2 and rows[0] != rows[1] and (shape(rows[0]) is None or shape(rows[0]) != shape(rows[1])):
                differ.append((create, text, rows))
    assert not differ, "\n".join(map(str, differ))


# A column of such a word's name read from an inner query, in each place a subquery stands: the inner query's own
# FROM items show their columns (none of the name), so the source finds the name in the outer query's item, where
# DuckDB, looking no further than the inner level, reads the call, quoted or not. The word is spelled bare, bare in
# capitals and quoted; each text's reading is the value it gives ('COLVAL' when it read the column), or, for a change,
# whether it touched the row.
ONE = "(SELECT 1 AS k) one"
# The value compared as text: a clock's value meets no text that is not a moment in PostgreSQL and DuckDB.
IS_COLVAL = "CAST({c} AS CHAR(30)) = 'COLVAL'"
OUTER_PLACES = [
    "SELECT (SELECT {c}) FROM acc",
    "SELECT (SELECT (SELECT {c})) FROM acc",
    f"SELECT 'COLVAL' FROM acc WHERE (SELECT {IS_COLVAL})",
    f"SELECT 'COLVAL' FROM acc WHERE EXISTS (SELECT 1 FROM {ONE} WHERE {IS_COLVAL})",
    f"SELECT 'COLVAL' FROM acc WHERE id IN (SELECT k FROM {ONE} WHERE {IS_COLVAL})",
    f"SELECT 'COLVAL' FROM acc a JOIN plain p ON p.id = a.id AND EXISTS (SELECT 1 FROM {ONE} WHERE {IS_COLVAL})",
    f"SELECT 'COLVAL' FROM acc GROUP BY id, {{c}} HAVING (SELECT {IS_COLVAL})",
    "SELECT z.v FROM acc, LATERAL (SELECT {c} AS v) z",
    "SELECT (SELECT {c}) FROM (SELECT 'COLVAL' AS {q}) d",
    "WITH d AS (SELECT 'COLVAL' AS {q}) SELECT (SELECT {c}) FROM d",
    # The word's own level: a derived table's or WITH query's column of its name.
    "SELECT {c} FROM (SELECT 'COLVAL' AS {q}) d",
    "WITH d AS (SELECT 'COLVAL' AS {q}) SELECT {c} FROM d",
    "SELECT x FROM (SELECT {c} AS x FROM (SELECT 'COLVAL' AS {q}) d) e",
]
# MariaDB reads no LATERAL, which transpile writes into MySQL as the source has it, and SQLite's one-row form of it
# is refused for a subquery of one row and column: these wait on that.
LATERAL_WAITS = "a LATERAL subquery of one row and column into MariaDB and SQLite"
OUTER_CHANGES = [
    f"DELETE FROM acc2 WHERE EXISTS (SELECT 1 FROM {ONE} WHERE {IS_COLVAL})",
    f"UPDATE acc2 SET id = 2 WHERE (SELECT {IS_COLVAL})",
]


def spellings(engine, word):
    return [word, word.upper(), QUOTE.get(engine, '"{}"').format(word)]


def outer_reading(engine, sql):
    try:
        if not sql.startswith(("DELETE", "UPDATE")):
            rows = engine.run(sql)
            return "column" if rows and rows[0][0] == "COLVAL" else "call"
        engine.script("DROP TABLE IF EXISTS acc2")
        engine.script("CREATE TABLE acc2 AS SELECT * FROM acc")
        engine.script(sql)
        return "column" if not engine.run("SELECT id FROM acc2 WHERE id = 1") else "call"
    except EngineError:
        return "refused"


@pytest.mark.parametrize("source,target", [(s, t) for s in ENGINES for t in ENGINES])
def test_transpile_reads_a_word_where_the_source_finds_it(acc, source, target):
    differ, waiting = [], set()
    for word in WORDS:
        for form in OUTER_PLACES + OUTER_CHANGES:
            for spelled in spellings(source, word):
                sql = form.format(c=spelled, q=QUOTE.get(source, '"{}"').format(word))
                theirs = outer_reading(acc[source], sql)
                if theirs == "refused":
                    continue
                for how, r in rewritings(sql, source, target):
                    lateral = "LATERAL" in sql and target in ("mysql", "sqlite")
                    if not r["success"]:
                        if lateral and "LATERAL" in r["error"]:
                            waiting.add(sql)
                        elif word not in r["error"].lower():
                            differ.append((sql, how, "refused without naming it", r["error"]))
                        continue
                    ours = outer_reading(acc[target], r["transpiled_sql"][0])
                    if ours == "refused" and lateral:
                        waiting.add(sql)
                    elif ours != theirs:
                        differ.append((sql, how, r["transpiled_sql"][0], f"{source} reads the {theirs}, {target} {ours}"))
    assert not differ, "\n".join(map(str, differ))
    # Once those targets are given a form they read, the place joins the others.
    assert bool(waiting) == (source in ("postgres", "duckdb") and target in ("mysql", "sqlite")), (LATERAL_WAITS, waiting)


def test_duckdb_reads_a_call_as_its_word_alone(acc):
    # A call with empty parentheses that DuckDB reads as a word alone reads the column of the word's name beside one,
    # as the word does; transpile and format_sql keep that reading.
    rows = def_rows("QL_CALLS_READ_AS_WORDS")["DuckDb"]
    assert rows
    differ = []
    for name, word in (row.split("=") for row in sorted(rows)):
        sql = f"SELECT {name}() FROM (SELECT 'COLVAL' AS \"{word}\") d"
        if reading(acc["duckdb"], sql) != "column":
            differ.append((sql, "DuckDB reads the call"))
        for target in ENGINES:
            for how, r in rewritings(sql, "duckdb", target):
                ours = reading(acc[target], r["transpiled_sql"][0]) if r["success"] else r["error"]
                if ours != "column":
                    differ.append((sql, how, target, r.get("transpiled_sql"), ours))
    assert not differ, "\n".join(map(str, differ))
