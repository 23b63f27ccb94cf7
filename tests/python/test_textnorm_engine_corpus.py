"""The validation normaliser's engine corpus (tests/cpp/textnorm/engine-corpus.json): every query runs on its own
engine and every fault is refused there, so the corpus stays true to the engines; `validate` must then agree with
the engine on each. The C++ corpus test checks the same texts normalise into what the validator's parser reads."""
import json
import pathlib

import pytest

import quorlane_core as q
from engines import schema
from engines.base import EngineError

CORPUS = json.loads((pathlib.Path(__file__).parents[1] / "cpp" / "textnorm" / "engine-corpus.json").read_text())
SCHEMA = {table: {name: schema.SQL_TYPES[kind] for name, kind, _ in columns} for table, columns in schema.TABLES.items()}


def _texts():
    for query in CORPUS["queries"]:
        yield pytest.param(query["dialect"], query["sql"], True, id=query["id"])
        for fault, sql in query["faults"].items():
            yield pytest.param(query["dialect"], sql, False, id=f"{query['id']}-{fault}")


@pytest.mark.parametrize("dialect,sql,valid", list(_texts()))
def test_engine_agrees_with_corpus(engine_harness, dialect, sql, valid):
    engine = engine_harness.corpus(dialect)
    if valid:
        engine.run(sql)
    else:
        with pytest.raises(EngineError):
            engine.run(sql)


@pytest.mark.xfail(strict=True, reason="issue 48: validate does not take a dialect or bind names yet")
@pytest.mark.parametrize("dialect,sql,valid", list(_texts()))
def test_validate_agrees_with_engine(dialect, sql, valid):
    assert q.validate(sql, SCHEMA, dialect=dialect)["valid"] is valid
