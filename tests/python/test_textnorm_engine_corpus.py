"""The validation normaliser's engine corpus (tests/cpp/textnorm/engine-corpus.json): every query runs on its own
engine and every fault is refused there, so the corpus stays true to the engines; `validate` must then agree with
the engine on each. The C++ corpus test checks the same texts normalise into what the validator's parser reads."""
import json
import pathlib

import pytest

import quorlane_core as q
from engines import schema
from engines.base import EngineError
from test_textnorm_corpus import DIALECTS as CORPUS_DIALECTS
from test_transpile import ALL_DIALECTS

CORPUS = json.loads((pathlib.Path(__file__).parents[1] / "cpp" / "textnorm" / "engine-corpus.json").read_text())
SCHEMA = {table: {name: schema.SQL_TYPES[kind] for name, kind, _ in columns} for table, columns in schema.TABLES.items()}


def _texts():
    for query in CORPUS["queries"]:
        yield pytest.param(query["dialect"], query["sql"], None, id=query["id"])
        for fault, sql in query["faults"].items():
            yield pytest.param(query["dialect"], sql, fault, id=f"{query['id']}-{fault}")


@pytest.mark.parametrize("dialect,sql,fault", list(_texts()))
def test_engine_agrees_with_corpus(engine_harness, dialect, sql, fault):
    engine = engine_harness.corpus(dialect)
    if fault is None:
        engine.run(sql)
    else:
        with pytest.raises(EngineError):
            engine.run(sql)


VALIDATE_GAPS = {}
# The error each kind of fault must give: the engine refuses it for the same reason.
FAULT_CODE = {"table": "E001", "column": "E002", "ambiguous": "E004"}


def schema_in(dialect, tables):
    doc = {t: {"columns": [{"name": c, "type": kind} for c, kind in cols.items()]} for t, cols in tables.items()}
    return q.Schema.from_json(json.dumps({"dialect": dialect, "tables": doc}))


def _validate_texts():
    for p in _texts():
        gap = VALIDATE_GAPS.get(p.id)
        yield pytest.param(*p.values, id=p.id, marks=[pytest.mark.xfail(strict=True, reason=gap)] if gap else [])


@pytest.mark.parametrize("dialect,sql,fault", list(_validate_texts()))
def test_validate_agrees_with_engine(dialect, sql, fault):
    result = q.validate(sql, schema_in(dialect, SCHEMA))
    assert result["valid"] is (fault is None), result["errors"]
    if fault:
        assert [e["code"] for e in result["errors"]] == [FAULT_CODE[fault]], result["errors"]


# The TPC-H queries as the transpiler writes them for every dialect that test_textnorm_corpus.py leaves out: the
# C++ corpus test checks that they normalise into parsed text; against the TPC-H schema they must validate as valid.
TPCH_DIR = pathlib.Path(__file__).parents[2] / "bench" / "corpus" / "tpch"
TPCH_SCHEMA = {
    "region": {"r_regionkey": "INTEGER", "r_name": "CHAR(25)", "r_comment": "VARCHAR(152)"},
    "nation": {"n_nationkey": "INTEGER", "n_name": "CHAR(25)", "n_regionkey": "INTEGER", "n_comment": "VARCHAR(152)"},
    "part": {"p_partkey": "INTEGER", "p_name": "VARCHAR(55)", "p_mfgr": "CHAR(25)", "p_brand": "CHAR(10)",
             "p_type": "VARCHAR(25)", "p_size": "INTEGER", "p_container": "CHAR(10)", "p_retailprice": "DECIMAL(15,2)",
             "p_comment": "VARCHAR(23)"},
    "supplier": {"s_suppkey": "INTEGER", "s_name": "CHAR(25)", "s_address": "VARCHAR(40)", "s_nationkey": "INTEGER",
                 "s_phone": "CHAR(15)", "s_acctbal": "DECIMAL(15,2)", "s_comment": "VARCHAR(101)"},
    "partsupp": {"ps_partkey": "INTEGER", "ps_suppkey": "INTEGER", "ps_availqty": "INTEGER",
                 "ps_supplycost": "DECIMAL(15,2)", "ps_comment": "VARCHAR(199)"},
    "customer": {"c_custkey": "INTEGER", "c_name": "VARCHAR(25)", "c_address": "VARCHAR(40)", "c_nationkey": "INTEGER",
                 "c_phone": "CHAR(15)", "c_acctbal": "DECIMAL(15,2)", "c_mktsegment": "CHAR(10)",
                 "c_comment": "VARCHAR(117)"},
    "orders": {"o_orderkey": "INTEGER", "o_custkey": "INTEGER", "o_orderstatus": "CHAR(1)",
               "o_totalprice": "DECIMAL(15,2)", "o_orderdate": "DATE", "o_orderpriority": "CHAR(15)",
               "o_clerk": "CHAR(15)", "o_shippriority": "INTEGER", "o_comment": "VARCHAR(79)"},
    "lineitem": {"l_orderkey": "INTEGER", "l_partkey": "INTEGER", "l_suppkey": "INTEGER", "l_linenumber": "INTEGER",
                 "l_quantity": "DECIMAL(15,2)", "l_extendedprice": "DECIMAL(15,2)", "l_discount": "DECIMAL(15,2)",
                 "l_tax": "DECIMAL(15,2)", "l_returnflag": "CHAR(1)", "l_linestatus": "CHAR(1)",
                 "l_shipdate": "DATE", "l_commitdate": "DATE", "l_receiptdate": "DATE",
                 "l_shipinstruct": "CHAR(25)", "l_shipmode": "CHAR(10)", "l_comment": "VARCHAR(44)"},
}


@pytest.mark.parametrize("dialect", [d for d in ALL_DIALECTS if d not in CORPUS_DIALECTS])
def test_tpch_as_written_for_dialect_validates(dialect):
    schema = schema_in(dialect, TPCH_SCHEMA)
    for n in range(1, 23):
        written = q.transpile((TPCH_DIR / f"q{n:02d}.sql").read_text(), "generic", dialect)
        assert written["success"], (n, written.get("error"))
        for sql in written["transpiled_sql"]:
            result = q.validate(sql, schema)
            assert result["valid"], (n, sql, result["errors"])


# Vertica has no dialect of its own: its forms are read in the generic dialect. Each validates against the TPC-H
# schema, and the same text with its first named column misspelt is refused for that column.
VERTICA_FORMS = [
    ("SELECT c.c_name FROM customer c SEMIALL JOIN orders o ON o.o_custkey = c.c_custkey", "o_custkey"),
    ("SELECT c.c_name FROM customer c NULLAWARE ANTI JOIN orders o ON o.o_custkey = c.c_custkey", "o_custkey"),
    ("SELECT o_orderkey FROM orders WHERE o_comment ISNULL OR o_clerk NOTNULL", "o_comment"),
    ("SELECT o_custkey, o_orderdate FROM orders LIMIT 1 OVER (PARTITION BY o_custkey ORDER BY o_orderdate DESC)",
     "o_orderdate"),
    ("SELECT o_totalprice AS (total) FROM orders", "o_totalprice"),
    ("SELECT o_custkey FROM orders TIMESERIES slice_time AS '1 day' OVER (PARTITION BY o_custkey ORDER BY o_orderdate)",
     "o_custkey"),
]


@pytest.mark.parametrize("sql,column", VERTICA_FORMS)
def test_vertica_forms_validate_in_generic(sql, column):
    schema = schema_in("generic", TPCH_SCHEMA)
    result = q.validate(sql, schema)
    assert result["valid"], result["errors"]
    wrong = q.validate(sql.replace(column, column + "x", 1), schema)
    assert [e["code"] for e in wrong["errors"]] == ["E002"], wrong["errors"]
