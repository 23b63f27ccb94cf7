"""validate's verdicts against real databases: the binder's differential corpus (tests/fixtures/binder), valid
queries and their single-fault mutants, validated in the generic dialect and in each engine's own, must be accepted
or refused as PostgreSQL, DuckDB, SQLite and MariaDB accept or refuse them, for the same class of fault. The corpus,
the tables and the engines' classes are those of test_binder_engines.py."""
import json

import pytest
import yaml

import quorlane_core as q
from test_binder_engines import (BY_ID, CASES, ENGINES, EXPECTED_DIFFERENCES, FIXTURES, NAME_FAULTS,  # noqa: F401
                                 NAME_ONLY_ENGINES, databases, engine_verdict)

CLASS_OF_CODE = {"E000": "syntax", "E001": "table", "E002": "column", "E004": "ambiguous", "E099": "other"}
DOCUMENT = yaml.safe_load((FIXTURES / "schema.yaml").read_text())


def schema_in(dialect):
    return q.Schema.from_json(json.dumps({**DOCUMENT, "dialect": dialect}))


SCHEMAS = {}


def validate_class(sql, dialect):
    if dialect not in SCHEMAS:
        SCHEMAS[dialect] = schema_in(dialect)
    result = q.validate(sql, SCHEMAS[dialect])
    return "ok" if result["valid"] else CLASS_OF_CODE[result["errors"][0]["code"]], result["errors"]


# Cases that wait on another open issue, by the text they hold and the dialect they are validated in.
OPEN_ISSUES = []


def cases():
    for c in CASES:
        for engine in c["engines"]:
            if engine in NAME_ONLY_ENGINES and c["kind"] not in NAME_FAULTS | {None}:
                continue
            for dialect in ("generic", ENGINES[engine][0]):
                reason = EXPECTED_DIFFERENCES.get((c["id"], engine))
                reason = reason or next((why for text, d, why in OPEN_ISSUES if text in c["sql"] and d == dialect), None)
                yield pytest.param(c["id"], engine, dialect, id=f"{c['id']}-{engine}-{dialect}",
                                   marks=[pytest.mark.xfail(strict=True, reason=reason)] if reason else [])


@pytest.mark.parametrize("case_id,engine,dialect", cases())
def test_validate_agrees_with_engine(databases, case_id, engine, dialect):
    c = BY_ID[case_id]
    theirs, detail = engine_verdict(databases, engine, c["sql"])
    ours, errors = validate_class(c["sql"], dialect)
    assert ours == theirs, f"{c['sql']}\nours: {errors}\n{engine}: {detail}"
