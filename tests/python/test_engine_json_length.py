"""MySQL's JSON_LENGTH translated into each engine: the count of an array's elements, of an object's keys,
1 for a scalar (JSON null too) and NULL for SQL NULL. The reference is MariaDB's own JSON_LENGTH of each
document; the other sources of the same call document the same counts. Each translation gives the
reference on the engine or is refused by the name JSON_LENGTH."""
import pytest

import quorlane_core as q
from engines import ENGINES
from engines.base import EngineError
from engines.functions import vocabularies

# The documents, as MySQL text literals (NULL the SQL NULL).
DOCUMENTS = ["'[1, 2, 3]'", "'[]'", "'[[1, 2], {\"a\": 1}]'", "'{\"a\": 1, \"b\": [1, 2]}'", "'{}'", "'7'",
             "'\"text\"'", "'true'", "'null'", "NULL"]
SOURCES = sorted(d for d, v in vocabularies().items() if "JSON_LENGTH" in v and d in ("mysql", "tidb"))
CASES = [(source, doc) for source in SOURCES for doc in DOCUMENTS]


@pytest.fixture(scope="module")
def reference(engine_servers):
    engine = engine_servers.get("mysql").database("json_length")
    return {doc: engine.run(f"SELECT JSON_LENGTH({doc}) AS n")[0][0] for doc in DOCUMENTS}


def check_count(engine_servers, sql, source, target, want):
    """The translation's one value on the target is the count `want`, or it is refused by the name JSON_LENGTH."""
    r = q.transpile(sql, source, target)
    if not r["success"]:
        assert r["error"].startswith("Unsupported: ") and "JSON_LENGTH" in r["error"], r["error"]
        return
    text = ";\n".join(r["transpiled_sql"])
    [(value,)] = engine_servers.get(target).database("json_length").run(text)
    assert (None if value is None else int(value)) == (None if want is None else int(want)), f"{sql}\n-> {text}"


@pytest.mark.parametrize("target", ENGINES)
@pytest.mark.parametrize("source, doc", CASES, ids=[f"{s}:{d}" for s, d in CASES])
def test_json_length(engine_servers, reference, source, doc, target):
    check_count(engine_servers, f"SELECT JSON_LENGTH({doc}) AS n", source, target, reference[doc])


# A path naming one value: its length, NULL where the path names none (and for a NULL document).
PATH_DOCUMENT = "'{\"a\": [1, 2, 3], \"b\": {\"c\": 1, \"d\": 2}, \"e\": \"x\", \"n\": null}'"
PATHS = ["'$.a'", "'$.b'", "'$.e'", "'$.n'", "'$.missing'", "'$.a[1]'", "'$'", "NULL"]
PATH_CASES = [(source, doc, path) for source in SOURCES for doc in (PATH_DOCUMENT, "NULL") for path in PATHS]


@pytest.mark.parametrize("target", ENGINES)
@pytest.mark.parametrize("source, doc, path", PATH_CASES, ids=[f"{s}:{d[:6]}:{p}" for s, d, p in PATH_CASES])
def test_json_length_at_a_path(engine_servers, source, doc, path, target):
    sql = f"SELECT JSON_LENGTH({doc}, {path}) AS n"
    [(want,)] = engine_servers.get("mysql").database("json_length").run(sql)
    check_count(engine_servers, sql, source, target, want)


# The documents as a column of rows: the form reads the column once per kind it tells apart.
@pytest.mark.parametrize("target", ENGINES)
def test_json_length_of_a_column(engine_servers, reference, target):
    rows = " UNION ALL ".join(f"SELECT {i} AS k, {d} AS d" for i, d in enumerate(DOCUMENTS))
    sql = f"SELECT k, JSON_LENGTH(d) AS n FROM ({rows}) AS t ORDER BY k"
    r = q.transpile(sql, "mysql", target)
    if not r["success"]:
        assert r["error"].startswith("Unsupported: ") and "JSON_LENGTH" in r["error"], r["error"]
        return
    got = engine_servers.get(target).database("json_length").run(";\n".join(r["transpiled_sql"]))
    want = [reference[d] for d in DOCUMENTS]
    assert [None if n is None else int(n) for _, n in got] == [None if n is None else int(n) for n in want], \
        r["transpiled_sql"]


# JSON_ARRAY_LENGTH from the engine dialects that have it, into each engine: the reference is the
# source's own engine (0 for a document that is no array in SQLite and DuckDB; PostgreSQL refuses such a
# document, so it has no reference there).
ARRAY_LENGTH_SOURCES = ("postgres", "sqlite", "duckdb")
ARRAY_CASES = [(source, doc) for source in ARRAY_LENGTH_SOURCES for doc in DOCUMENTS]


def source_value(engine_servers, source, doc):
    try:
        [(value,)] = engine_servers.get(source).database("json_length").run(f"SELECT json_array_length({doc}) AS n")
    except EngineError:
        return "refused"
    return None if value is None else int(value)


@pytest.mark.parametrize("target", ENGINES)
@pytest.mark.parametrize("source, doc", ARRAY_CASES, ids=[f"{s}:{d}" for s, d in ARRAY_CASES])
def test_json_array_length(engine_servers, source, doc, target):
    want = source_value(engine_servers, source, doc)
    if want == "refused" or source == target:
        return
    sql = f"SELECT json_array_length({doc}) AS n"
    r = q.transpile(sql, source, target)
    if not r["success"]:
        assert r["error"].startswith("Unsupported: ") and "JSON_ARRAY_LENGTH" in r["error"], r["error"]
        return
    text = ";\n".join(r["transpiled_sql"])
    [(value,)] = engine_servers.get(target).database("json_length").run(text)
    assert (None if value is None else int(value)) == want, f"{sql}\n-> {text}"


# The element count of a JSON document in the dialects that have no engine here and count NULL for a
# document that is no array (by their documentation): the Trino and Spark families' JSON_ARRAY_LENGTH and
# Snowflake's ARRAY_SIZE of the parsed document, read from a text column as their callers hold JSON.
NULL_OTHERWISE = {"'[1, 2, 3]'": 3, "'[]'": 0, "'[[1, 2], {\"a\": 1}]'": 2}
COUNTS = [(d, "json_array_length(d)") for d in sorted(vocabularies()) if "JSON_ARRAY_LENGTH" in vocabularies()[d]
          and d in ("trino", "presto", "athena", "spark", "databricks")] + [("snowflake", "ARRAY_SIZE(PARSE_JSON(d))")]


COUNT_CASES = [(s, c, t) for s, c in COUNTS for t in ENGINES]


@pytest.mark.parametrize("source, count, target", COUNT_CASES)
def test_json_array_count_null_for_other_documents(engine_servers, source, count, target):
    rows = " UNION ALL ".join(f"SELECT {i} AS k, {d} AS d" for i, d in enumerate(DOCUMENTS))
    sql = f"SELECT k, {count} AS n FROM ({rows}) AS t ORDER BY k"
    r = q.transpile(sql, source, target)
    if not r["success"]:
        assert r["error"].startswith("Unsupported: ") and count.split("(")[0].upper() in r["error"], r["error"]
        return
    got = engine_servers.get(target).database("json_length").run(";\n".join(r["transpiled_sql"]))
    assert [None if n is None else int(n) for _, n in got] == [NULL_OTHERWISE.get(d) for d in DOCUMENTS], \
        r["transpiled_sql"]
