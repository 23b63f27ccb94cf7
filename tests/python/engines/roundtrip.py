"""Texts the module writes read back: every case of the engine corpus, transpiled to every dialect, must
read back in that dialect and format to itself. What fails today is recorded in
cases/expected_roundtrip.tsv by `manage.py refresh`, one line per case and dialect with its reason."""
import os
import re

from .cases import CASES_DIR, load_reasons_by_pair, write_reasons_by_pair

# Every dialect the module reads and writes.
DIALECTS = ("generic", "snowflake", "postgres", "bigquery", "databricks", "duckdb", "athena", "clickhouse",
            "cockroachdb", "datafusion", "doris", "dremio", "drill", "druid", "dune", "exasol", "fabric", "hive",
            "materialize", "mysql", "oracle", "presto", "redshift", "risingwave", "singlestore", "solr", "spark",
            "sqlite", "starrocks", "tableau", "teradata", "tidb", "trino", "tsql")

EXPECTED_ROUNDTRIP = os.path.join(CASES_DIR, "expected_roundtrip.tsv")
HEADER = ("# Transpiled texts that do not read back in their dialect, or format otherwise: case id, dialect, reason\n"
          "# (tab-separated). Written by `manage.py refresh`; a text that starts to read back fails the run until\n"
          "# it is refreshed.\n")

_POSITION = re.compile(r" at line \d+, column \d+")
_NEAR = re.compile(r" near \[.*$")


def reason(case, dialect, q):
    """Why the case's text written for `dialect` does not hold, or None when it does (or is no text)."""
    r = q.transpile(case.sql, case.source, dialect)
    if not r.get("success"):
        return None
    for text in r["transpiled_sql"]:
        f = q.format_sql(text, dialect)
        if not f.get("success"):
            error = _NEAR.sub("", _POSITION.sub("", f.get("error") or "no error given"))
            return f"does not read back: {error.splitlines()[0]}"
        if f["formatted_sql"] != text:
            return "formats otherwise"
    return None


def failures(cases, dialect, q):
    """{case id: reason} of the cases whose text for `dialect` does not hold."""
    out = {}
    for case in cases:
        why = reason(case, dialect, q)
        if why:
            out[case.id] = why
    return out


def load_expected(path=EXPECTED_ROUNDTRIP):
    """{(case id, dialect): reason}"""
    return load_reasons_by_pair(path, "expected_roundtrip.tsv")


def write_expected(found, path=EXPECTED_ROUNDTRIP):
    write_reasons_by_pair(found, path, HEADER)
