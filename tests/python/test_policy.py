"""The policy document of check_policy: read first, its errors as ValueError with their position."""
import pytest

import quorlane_core as core


@pytest.fixture(scope="module")
def schema():
    return core.Schema.from_json('{"tables": {"t": {"columns": [{"name": "a", "type": "INT"}]}}}')


@pytest.mark.parametrize("policy, message", [
    ("", "EOF while parsing a value at line 1 column 0"),
    ("null", "invalid type: null, expected struct PolicyConfig at line 1 column 1"),
    ('{"tag_rules": null}', "invalid type: null, expected a sequence at line 1 column 15"),
    ('{"tag_rules": [{"tag": "x", "action": "Block"}]}',
     "unknown variant `Block`, expected `block` or `warn` at line 1 column 39"),
    ('{"cost_control": {"max_joins": -1}}', "invalid value: integer `-1`, expected u64 at line 1 column 32"),
    ('{"tag_rules": [["x"]]}', "invalid length 1, expected struct TagRuleConfig with 4 elements at line 1 column 20"),
    ('{}\n x', "trailing characters at line 2 column 2"),
    ('{"a": "\0"}', "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 8"),
])
def test_unreadable_policy_is_a_value_error(schema, policy, message):
    with pytest.raises(ValueError) as e:
        core.check_policy("SELECT 1", schema, policy)
    assert str(e.value) == "invalid policy JSON: " + message


@pytest.mark.xfail(strict=True, raises=NotImplementedError,
                   reason="issue 57: the guardrails wait on explain (issue 60) and validation (issue 48)")
def test_readable_policy_gives_a_result(schema):
    assert core.check_policy("SELECT a FROM t", schema, "{}")["allowed"]
