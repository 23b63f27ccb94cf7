#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets from the test fixtures and the benchmark corpus:
make_seeds.py SOURCE_ROOT OUT_DIR. Each target gets OUT_DIR/<target>/, holding its inputs in the
target's own layout (the dialect bytes first, then the text)."""
import hashlib
import os
import re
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


def cases_of(path):
    """(operation words, input) of every case of a case file."""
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
        yield op, "\n".join(body)


def fixture_cases(path):
    """(dialects, sql) of every case of a fixture file."""
    for op, sql in cases_of(path):
        yield [dialect_byte(w) for w in op[1:3]] or [0], sql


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


# The tag engine's dialects, in the order the tags target takes them.
TAG_DIALECTS = ["generic", "postgres", "mysql", "bigquery", "snowflake", "duckdb", "sqlite", "hive", "spark", "trino",
                "presto", "redshift", "tsql", "oracle", "clickhouse", "databricks", "athena"]


def rule_cases(root):
    """(dialect name, sql) of the rule fixtures' cases and of the lint corpus."""
    base = os.path.join(root, "tests", "cpp", "rules")
    for name in ("lint.cases", "tags.cases"):
        for op, sql in cases_of(os.path.join(base, name)):
            yield op[0], sql.replace("\\n", "\n")
    corpus = os.path.join(root, "tests", "fixtures", "lint")
    for f in sorted(os.listdir(corpus)) if os.path.isdir(corpus) else []:
        if f.endswith(".sql"):
            yield "generic", open(os.path.join(corpus, f), encoding="utf-8").read()


def lineage_inputs(root):
    """The hand-checked lineage cases, in their dialects."""
    names = ["generic", "snowflake", "postgres", "bigquery", "databricks", "duckdb"]
    path = os.path.join(root, "tests", "cpp", "lineage", "fixtures", "feature_lineage.cases")
    for op, text in cases_of(path):
        dialect = names.index(op[0]) if op[0] in names else 0
        # The first line is the case's schema.
        yield dialect, text.split("\n", 1)[1] if "\n" in text else ""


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


def fixture_texts(path):
    """The inputs of a case file's cases, those with text."""
    for _, sql in cases_of(path):
        if sql:
            yield sql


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
        for target in ("tokenize", "parse", "format", "roundtrip", "bind", "validate", "semantics", "rewrite", "explain"):
            write(out, target, bytes([src]) + text)
        write(out, "equivalence", bytes([src]) + text)
        write(out, "transpile", bytes([src, dst]) + text)
        if b"CREATE" in text.upper():
            write(out, "ddl", bytes([src]) + text)
        write(out, "lint", bytes([src, 0]) + text)
        write(out, "tags", bytes([4, 0]) + text)
        write(out, "textnorm", bytes([src]) + text)
        if b"SELECT" in text.upper():
            write(out, "lineage", bytes([src, 7]) + text)
            write(out, "access", bytes([src]) + text)
            write(out, "context", bytes([src, 3 + 5 * 50]) + text)  # level 3, a 200-token budget
            write(out, "guardrails", bytes([src, len(text) % 4]) + text)
            write(out, "pii_query", bytes([src]) + text)
        write(out, "scan_sql", text)
        # The cursor at the end of the text (little endian), and every fourth seed also fixed.
        write(out, "complete", len(text).to_bytes(4, "little") + bytes([len(text) % 4]) + text)
        if b"SELECT" in text.upper():
            write(out, "testgen", text)
        write(out, "migration", bytes([src]) + text)
    for head, sql in rule_cases(root):
        text = sql.encode("utf-8")
        tag = ALIASES.get(head, head)
        tag = tag if tag in TAG_DIALECTS else "snowflake"
        # The lint rules' cases also run every rule alone (second byte odd).
        write(out, "lint", bytes([dialect_byte(head) if head in DIALECTS else 0, 1]) + text)
        write(out, "tags", bytes([TAG_DIALECTS.index(tag), 0]) + text)
    for sql in lineage_inputs(root):
        write(out, "lineage", bytes([sql[0], 7]) + sql[1].encode("utf-8"))
    for dialect, sql in textnorm_inputs(root):
        write(out, "textnorm", bytes([dialect]) + sql.encode("utf-8"))
    for data in dbt_inputs(root):
        write(out, "dbt", data)
    for name, cases, dialect in (("testgen", "generate_tests", None), ("migration", "analyze_migration", 2)):
        for sql in fixture_texts(os.path.join(root, "tests", "cpp", name, cases + ".cases")):
            text = sql.encode("utf-8")
            write(out, name, text if dialect is None else bytes([dialect]) + text)
    for notation, pattern in time_patterns(root):
        write(out, "time_pattern", bytes([notation]) + pattern.encode("utf-8"))


def time_patterns(root):
    """Each notation's spellings of the date elements (src/sql/time_formats.def), one seed per notation and
    the spellings joined by literal text."""
    spellings = [[] for _ in range(10)]
    with open(os.path.join(root, "src", "sql", "time_formats.def"), encoding="utf-8") as f:
        for line in f:
            if line.startswith("QL_TIME_TOKEN("):
                cells = re.findall(r'"((?:[^"\\]|\\.)*)"', line)[1:]
                for n, cell in enumerate(cells):
                    spellings[n].extend(s for s in cell.split("|") if s)
    for n, words in enumerate(spellings):
        yield n, " x ".join(words)


if __name__ == "__main__":
    main()
