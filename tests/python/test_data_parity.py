"""DataParitySession from Python: construction errors, the action dicts, unreadable responses
and use from another thread."""
import json
import threading

import pytest

import quorlane_core as q


def spec(**config):
    return json.dumps({
        "table1": {"table": "src"}, "table2": {"table": "dst"},
        "dialect1": "postgres", "dialect2": config.pop("dialect2", "postgres"),
        "config": {"key_columns": ["id"], "extra_columns": ["name"], **config},
    })


@pytest.mark.parametrize("text, message", [
    ("not json", "invalid session spec: expected ident at line 1 column 2"),
    ('{"table1": {"table": "a"}}', "invalid session spec: missing field `table2` at line 1 column 26"),
    (spec(algorithm="HashDiff"), "invalid session spec: unknown variant `HashDiff`, expected one of `auto`, "
                                 "`hashdiff`, `joindiff`, `profile`, `recon`, `cascade` at line 1 column 189"),
    (spec(where_clause_table2="a = 1; DROP TABLE dst"),
     "invalid session config: WHERE clause must not contain semicolons"),
    (spec(where_clause="x UNION SELECT 1", where_clause_table1="(("),
     "invalid session config: WHERE clause must not contain UNION"),
])
def test_construction_errors(text, message):
    with pytest.raises(ValueError) as info:
        q.DataParitySession(text)
    assert str(info.value) == message


def test_arguments_are_checked():
    with pytest.raises(TypeError):
        q.DataParitySession(5)
    s = q.DataParitySession(spec())
    with pytest.raises(TypeError, match="responses_json"):
        s.step(responses_json=None)


def test_a_join_diff_round_trip():
    s = q.DataParitySession(spec())
    first = s.start()
    assert list(first) == ["tasks", "type"] and first["type"] == "ExecuteSql"
    assert [t["id"] for t in first["tasks"]] == ["vk1_1", "vk2_2", "cnt1_3", "cnt2_4"]
    assert all(list(t) == ["expected_shape", "id", "sql", "table_side"] for t in first["tasks"])
    assert [t["table_side"] for t in first["tasks"]] == ["Table1", "Table2", "Table1", "Table2"]
    join = s.step(json.dumps([{"id": "vk1_1", "rows": []}, {"id": "vk2_2", "rows": []},
                              {"id": "cnt1_3", "rows": [["3"]]}, {"id": "cnt2_4", "rows": [["3"]]},
                              {"id": "unasked", "rows": []}]))
    assert [t["id"] for t in join["tasks"]] == ["jd_5"]
    done = s.step(json.dumps([{"id": "jd_5", "rows": [["2", "b", "B", "!"], ["4", None, "d", "+"],
                                                      ["5", None, "", "!"]]}]))
    assert done["type"] == "Done"
    outcome = done["outcome"]
    assert outcome["mode"] == "diff"
    # An SQL NULL comes out as None, never as the empty text it differs from.
    assert outcome["diff_rows"] == [{"sign": "-", "values": ["2", "b"]}, {"sign": "+", "values": ["2", "B"]},
                                    {"sign": "+", "values": ["4", "d"]},
                                    {"sign": "-", "values": ["5", None]}, {"sign": "+", "values": ["5", ""]}]
    stats = outcome["stats"]
    assert list(stats) == sorted(stats)
    # Table 2's three rows: one only there, two updated.
    assert (stats["rows_table1"], stats["exclusive_table2"], stats["updated"], stats["unchanged"]) == (3, 1, 2, 0)
    assert stats["diff_percent"] == pytest.approx(1)
    assert stats["column_match_rates"] == [{"column": "name", "matched": 0, "match_percent": 0.0, "total": 2}]
    assert {"category": "null_in_source", "key_values": ["5"], "value_table1": None,
            "value_table2": ""} in stats["mismatch_samples"]


def test_unreadable_responses_leave_the_session_as_it_was():
    s = q.DataParitySession(spec())
    s.start()
    for bad, message in [("[", "invalid responses: EOF while parsing a list at line 1 column 1"),
                         ('[{"id": "vk1_1"}]', "invalid responses: missing field `rows` at line 1 column 16"),
                         ('[{"id": "vk1_1", "rows": [[1]]}]',
                          "invalid responses: invalid type: integer `1`, expected a string at line 1 column 28"),
                         ("[] []", "invalid responses: trailing characters at line 1 column 4")]:
        with pytest.raises(ValueError) as info:
            s.step(bad)
        assert str(info.value) == message
    answers = [{"id": "vk1_1", "rows": []}, {"id": "vk2_2", "rows": []}, {"id": "cnt1_3", "rows": [["2"]]},
               {"id": "cnt2_4", "rows": [["2"]]}]
    # Two answers to one task, a count that does not read, a task left unanswered: refused the same way.
    for bad, message in [(answers + [answers[0]], "invalid responses: duplicate response id `vk1_1` at line 1 column 156"),
                         (answers[:2] + [{"id": "cnt1_3", "rows": [["1000.5"]]}] + answers[3:],
                          'invalid responses: response `cnt1_3` row 1 cell 1: "1000.5" is not a row count'),
                         (answers[1:], "invalid responses: no response for task `vk1_1`")]:
        with pytest.raises(ValueError) as info:
            s.step(json.dumps(bad))
        assert str(info.value) == message
    with pytest.raises(ValueError) as info:
        s.step('[["vk1_1", [[1' + "0" * 10000 + ']]]]')
    assert str(info.value) == "invalid responses: number out of range at line 1 column 10014"
    assert [t["id"] for t in s.step(json.dumps(answers))["tasks"]] == ["jd_5"]


@pytest.mark.parametrize("dialect, engine_name", [("Snowflake", "snowflake"), ("PostgreSQL", "postgres"),
                                                  ("postgresql", "postgres"), ("MSSQL", "tsql"), ("DuckDB", "duckdb")])
def test_dialects_are_spelled_as_for_transpile(dialect, engine_name):
    # The spellings transpile takes; the class docstring's example among them.
    assert q.transpile("SELECT 1", dialect, dialect) == q.transpile("SELECT 1", engine_name, engine_name)
    same = q.DataParitySession(json.dumps({
        "table1": {"table": "a"}, "table2": {"table": "b"}, "dialect1": dialect, "dialect2": engine_name,
        "config": {"key_columns": ["id"]}}))
    assert [t["id"] for t in same.start()["tasks"]][0] == "vk1_1"  # one dialect: a join


def test_the_documented_example_runs():
    doc = q.DataParitySession.__doc__
    example = doc[doc.index("json.dumps(") + len("json.dumps("):doc.index("}))") + 1]
    session = q.DataParitySession(json.dumps(eval(example)))  # the literal dict of the example
    assert session.start()["type"] == "ExecuteSql"


def test_stage_errors_are_actions():
    s = q.DataParitySession(spec(dialect2="sqlite"))
    assert [t["id"] for t in s.start()["tasks"]] == ["fp1_1", "fp2_2"]
    assert s.step("[]") == {"type": "Error", "message": "Missing fingerprint responses"}
    after = s.step("[]")
    assert after["type"] == "Done" and after["outcome"]["diff_rows"] == []


def test_other_outcomes():
    recon = q.DataParitySession(json.dumps({
        "table1": {"table": "a"}, "table2": {"table": "b"}, "dialect1": "sqlite", "dialect2": "sqlite",
        "config": {"key_columns": ["id"], "algorithm": "recon"},
        "recon_rules": [{"rule_type": "row_count_match"}, {"rule_type": "sum_match", "column": "amt"}]}))
    tasks = recon.start()["tasks"]
    assert [t["sql"] for t in tasks] == ['SELECT COUNT(*) FROM "a"', 'SELECT COUNT(*) FROM "b"',
                                         'SELECT SUM("amt") FROM "a"', 'SELECT SUM("amt") FROM "b"']
    with pytest.raises(ValueError, match="no response for task `recon_r0_t1_1`"):
        recon.step("[]")  # unanswered rules would pass as two NULLs
    done = recon.step(json.dumps([{"id": t["id"], "rows": [["7"]]} for t in tasks]))
    assert done["outcome"] == {"mode": "recon", "all_passed": True, "rules": [
        {"rule_type": "row_count_match", "value1": "7", "value2": "7", "passed": True, "message": "row_count: matched (7)"},
        {"rule_type": "sum_match", "column": "amt", "value1": "7", "value2": "7", "passed": True,
         "message": "sum(amt): matched (7)"}]}
    cascade = q.DataParitySession(spec(algorithm="cascade"))
    cascade.start()
    done = cascade.step(json.dumps([{"id": "casc_cnt1_1", "rows": [["5"]]}, {"id": "casc_cnt2_2", "rows": [["6"]]}]))
    assert done["outcome"] == {"mode": "cascade", "stopped_at": "count",
                               "count_result": {"count_table1": 5, "count_table2": 6, "match_": False}}
    assert cascade.step("[]") == {"type": "Error", "message": "CascadeSession in invalid state"}


def test_a_session_stays_on_its_thread():
    s = q.DataParitySession(spec())
    errors = []

    def use():
        try:
            s.start()
        except BaseException as e:  # the binding layer's panic is not an Exception subclass
            errors.append(e)

    t = threading.Thread(target=use)
    t.start()
    t.join()
    assert len(errors) == 1 and "unsendable" in str(errors[0])
    assert s.start()["type"] == "ExecuteSql"
