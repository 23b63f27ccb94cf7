"""Queries written in Snowflake, BigQuery, Databricks, Spark, Hive, Teradata and Materialize
validate against the TPC-H schema once their dialect syntax is normalised away, and one
misspelt column in each is reported as the column it is.

The corpus is the one the C++ test textnorm/dialect_corpus_test.cpp parses: the TPC-H queries
as the transpiler writes them for the dialect, and tests/cpp/textnorm/corpus/<dialect>.sql.
"""
import pathlib
import re

import pytest

import quorlane_core as q

ROOT = pathlib.Path(__file__).resolve().parents[2]
CORPUS = ROOT / "tests" / "cpp" / "textnorm" / "corpus"
TPCH = ROOT / "bench" / "corpus" / "tpch"
DIALECTS = ["snowflake", "bigquery", "databricks", "spark", "hive", "teradata", "materialize"]

TPCH_YAML = (CORPUS / "tpch.yaml").read_text()
COLUMNS = re.findall(r"name: (\w+)", TPCH_YAML)


def corpus(dialect):
    """(name, sql, column to misspell) for each query of the dialect that a schema describes."""
    out = []
    for path in sorted(TPCH.glob("q*.sql")):
        written = q.transpile(path.read_text(), "generic", dialect)
        sql = ";\n".join(written["transpiled_sql"])
        first = min((m.start(), c) for c in COLUMNS for m in [re.search(rf"\b{c}\b", sql)] if m)
        out.append((path.stem, sql, first[1]))
    for block in re.split(r"^(?=-- query )", (CORPUS / f"{dialect}.sql").read_text(), flags=re.M):
        if not block.startswith("-- query "):
            continue
        head, _, sql = block.partition("\n")
        words = head.split()[2:]
        if "parse-only" in words:
            continue
        column = words[words.index("misspell") + 1] if "misspell" in words else None
        out.append((words[0], sql, column))
    return out


def misspelt(sql, column):
    return re.sub(rf"\b{column}\b", column + "x", sql, count=1)


BINDER_GAPS = {}


@pytest.mark.parametrize("dialect", [
    pytest.param(d, marks=pytest.mark.xfail(strict=True, reason=BINDER_GAPS[d])) if d in BINDER_GAPS else d
    for d in DIALECTS])
def test_dialect_corpus_validates_and_reports_a_misspelt_column(dialect):
    schema = q.Schema.from_yaml(f"dialect: {dialect}\n" + TPCH_YAML)
    for name, sql, column in corpus(dialect):
        result = q.validate(sql, schema)
        assert result["valid"], (name, result["errors"])
        if column is None:
            continue
        wrong = q.validate(misspelt(sql, column), schema)
        codes = [(e["code"], e["message"]) for e in wrong["errors"]]
        assert any(code == "E002" and column + "x" in message for code, message in codes), (name, codes)
