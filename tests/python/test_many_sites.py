"""A long script validates as its statements do one by one: a rewrite that the validator needs
before it parses reaches every statement, not only the first few."""
import pathlib

import pytest

import quorlane_core as q

ROOT = pathlib.Path(__file__).resolve().parents[2]
TPCH_YAML = (ROOT / "tests" / "cpp" / "textnorm" / "corpus" / "tpch.yaml").read_text()

STATEMENTS = [
    ("bigquery", "SELECT (n_name).UPPER() FROM nation"),
    ("sqlite", "SELECT ~n_nationkey FROM nation"),
    ("generic", "SELECT ~n_nationkey FROM nation"),
    ("generic", "SELECT n_name FROM (nation, region)"),
    ("generic", "SELECT JSON_QUERY(n_comment, '$.a' WITH CONDITIONAL ARRAY WRAPPER) FROM nation"),
]


@pytest.mark.parametrize("dialect,statement", STATEMENTS)
def test_long_script_validates_like_its_statements(dialect, statement):
    schema = q.Schema.from_yaml(f"dialect: {dialect}\n" + TPCH_YAML)
    assert q.validate(statement, schema)["valid"]
    script = ";\n".join([statement] * 40)
    result = q.validate(script, schema)
    assert result["valid"], result["errors"][:3]
