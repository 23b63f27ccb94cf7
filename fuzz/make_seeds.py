#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets from the test fixtures and the benchmark corpus:
make_seeds.py SOURCE_ROOT OUT_DIR. Each target gets OUT_DIR/<target>/, holding its inputs in the
target's own layout (the dialect bytes first, then the text)."""
import hashlib
import os
import shutil
import sys

# The engines' dialect order: a byte selects the dialect at its position.
DIALECTS = ["generic", "snowflake", "postgres", "bigquery", "databricks", "duckdb", "athena", "clickhouse",
            "cockroachdb", "datafusion", "doris", "dremio", "drill", "druid", "dune", "exasol", "fabric",
            "hive", "materialize", "mysql", "oracle", "presto", "redshift", "risingwave", "singlestore",
            "solr", "spark", "sqlite", "starrocks", "tableau", "teradata", "tidb", "trino", "tsql"]
ALIASES = {"postgresql": "postgres"}


def dialect_byte(name):
    name = ALIASES.get(name, name)
    return DIALECTS.index(name) if name in DIALECTS else 0


def fixture_cases(path):
    """(dialects, sql) of every case of a fixture file."""
    lines = open(path, encoding="utf-8").read().split("\n")
    i = 0
    while i < len(lines):
        if not lines[i].startswith("case "):
            i += 1
            continue
        i += 1
        if i < len(lines) and lines[i].startswith("pending "):
            i += 1
        if i >= len(lines):
            break
        op = lines[i].split()
        i += 1
        body = []
        while i < len(lines) and lines[i] != "----":
            body.append(lines[i])
            i += 1
        yield [dialect_byte(w) for w in op[1:3]] or [0], "\n".join(body)


def sql_inputs(root):
    for area in ("parse", "format", "transpile", "errors", "passes"):
        base = os.path.join(root, "tests", "fixtures", area)
        for dirpath, _, files in os.walk(base):
            for f in sorted(files):
                if f.endswith(".test"):
                    yield from fixture_cases(os.path.join(dirpath, f))
    for base in (os.path.join(root, "bench", "corpus"), os.path.join(root, "tests", "fixtures", "ddl")):
        for dirpath, _, files in os.walk(base):
            for f in sorted(files):
                if f.endswith(".sql"):
                    yield [0], open(os.path.join(dirpath, f), encoding="utf-8").read()


def textnorm_inputs(root):
    """(dialect, text) of every case of the normaliser's case files."""
    base = os.path.join(root, "tests", "cpp", "textnorm")
    for f in sorted(os.listdir(base)):
        if f.endswith(".cases"):
            for dialects, sql in fixture_cases(os.path.join(base, f)):
                yield dialects[0], sql


def dbt_inputs(root):
    project = os.path.join(root, "tests", "python", "fixtures", "dbt_project")
    pieces = [open(os.path.join(project, "dbt_project.yml"), "rb").read()]
    for dirpath, _, files in os.walk(project):
        for f in sorted(files):
            full = os.path.join(dirpath, f)
            rel = os.path.relpath(full, project)
            if rel != "dbt_project.yml":
                pieces += [rel.encode(), open(full, "rb").read()]
    yield b"\0".join(pieces)


def write(out, target, data):
    d = os.path.join(out, target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, hashlib.sha1(data).hexdigest()), "wb") as f:
        f.write(data)


def main():
    root, out = sys.argv[1], sys.argv[2]
    shutil.rmtree(out, ignore_errors=True)
    for dialects, sql in sql_inputs(root):
        text = sql.encode("utf-8")
        src = dialects[0]
        dst = dialects[1] if len(dialects) > 1 else src
        for target in ("tokenize", "parse", "format", "roundtrip"):
            write(out, target, bytes([src]) + text)
        write(out, "transpile", bytes([src, dst]) + text)
        if b"CREATE" in text.upper():
            write(out, "ddl", bytes([src]) + text)
        write(out, "textnorm", bytes([src]) + text)
    for dialect, sql in textnorm_inputs(root):
        write(out, "textnorm", bytes([dialect]) + sql.encode("utf-8"))
    for data in dbt_inputs(root):
        write(out, "dbt", data)


if __name__ == "__main__":
    main()
