"""Texts nested as deep as the engines run them: every analysis over the general parser answers them, and
past its depth limit each gives its error, never a crash. Engines run these shapes some hundreds of levels
deep (PostgreSQL some thousands, DuckDB a thousand)."""
import json

import pytest

import quorlane_core as q

SCHEMA = q.Schema.from_json(json.dumps({"dialect": "postgres", "tables": {
    "t": {"columns": [{"name": "a", "type": "INT"}, {"name": "b", "type": "TEXT", "tags": ["PII"]}]}}}))
POLICY = json.dumps({"data_protection": {"pii_columns": ["t.b"]}})

# Each shape nested n times; each level costs the parser one or two of its levels.
SHAPES = {
    "parentheses": lambda n: "SELECT " + "(" * n + "a + 0" + ")" * n + " AS x FROM t",
    "sums": lambda n: "SELECT " + "(" * n + "a" + " + 1)" * n + " AS x FROM t",
    "calls": lambda n: "SELECT " + "abs(" * n + "a" + ")" * n + " AS x FROM t",
    "cases": lambda n: "SELECT " + "CASE WHEN a > 0 THEN " * n + "a" + " END" * n + " AS x FROM t",
    "scalar subqueries": lambda n: "SELECT " + "(SELECT " * n + "a" + ")" * n + " AS x FROM t",
    "derived tables": lambda n: "SELECT x.a FROM " + "(SELECT a, b FROM " * n + "t" + ") x" * n,
    "filters": lambda n: "SELECT a FROM t WHERE " + "NOT " * (2 * (n // 2)) + "(a > 0)",
    "exists": lambda n: "SELECT a FROM t WHERE " + "EXISTS (SELECT 1 WHERE " * n + "a > 0" + ")" * n,
}

ANALYSES = {
    "validate": lambda s: q.validate(s, SCHEMA),
    "explain": lambda s: q.explain(s, SCHEMA),
    "evaluate": lambda s: q.evaluate(s, SCHEMA),
    "lint": lambda s: q.lint(s, SCHEMA),
    "check_semantics": lambda s: q.check_semantics(s, SCHEMA),
    "check_query_pii": lambda s: q.check_query_pii(s, SCHEMA),
    "check_policy": lambda s: q.check_policy(s, SCHEMA, POLICY),
    "check_equivalence": lambda s: q.check_equivalence(s, s, SCHEMA),
    "fix": lambda s: q.fix(s, SCHEMA),
    "correct": lambda s: q.correct(s, SCHEMA),
    "rewrite": lambda s: q.rewrite(s, SCHEMA),
    "complete": lambda s: q.complete(s, len(s), SCHEMA),
    "generate_tests": lambda s: q.generate_tests(s, SCHEMA),
    "optimize_for_query": lambda s: q.optimize_for_query(s, SCHEMA),
    "prune_schema": lambda s: q.prune_schema(s, SCHEMA),
    "scan_sql": q.scan_sql,
    "is_safe": q.is_safe,
    "column_lineage": lambda s: q.column_lineage(s, schema=SCHEMA),
    "track_lineage": lambda s: q.track_lineage([s], SCHEMA),
    "extract_metadata": q.extract_metadata,
    "extract_output_columns": q.extract_output_columns,
    "analyze_tags": q.analyze_tags,
}


@pytest.mark.parametrize("shape", SHAPES)
@pytest.mark.parametrize("analysis", ANALYSES)
def test_every_analysis_answers_deep_text(analysis, shape):
    for n in (300, 3000):
        try:
            ANALYSES[analysis](SHAPES[shape](n))
        except (ValueError, RuntimeError):  # the error a reader gives past its depth limit
            pass


@pytest.mark.parametrize("shape", ["parentheses", "sums", "calls", "derived tables", "filters"])
def test_validate_reads_deep_text_and_refuses_past_the_limit(shape):
    assert q.validate(SHAPES[shape](400), SCHEMA)["valid"], q.validate(SHAPES[shape](400), SCHEMA)["errors"]
    deep = q.validate(SHAPES[shape](3000), SCHEMA)
    assert not deep["valid"]
    assert "recursion limit exceeded" in deep["errors"][0]["message"] or "nests deeper" in deep["errors"][0]["message"]
