"""The forms of MERGE's WHEN clauses some dialects have and others lack, translated into each engine with MERGE
and run over the seeded rows: an action's own WHERE, UPDATE's DELETE WHERE (judged on the updated values),
target columns of SET written with the target's qualifier, and WHEN NOT MATCHED BY SOURCE. The reference is a
script of plain UPDATE, DELETE and INSERT statements on PostgreSQL, written by hand from what the source
documents. A target whose MERGE lacks a clause refuses it by name; one without MERGE refuses the statement.

The source rows are the items shifted by 5 onto the order ids: orders 6..12 are matched by items 1..7, whose
quantities are 10, 0, 3, 25, 7, 1, 40; items 8..10 (quantities 2, 5, 12) match no order."""
import pytest

import quorlane_core as q
from engines import ENGINES
from engines.effects import EffectHarness
from engines.families import load_facts
from engines.rows import compare, format_rows

SHIFTED = "(SELECT id + 5 AS id, qty, name FROM items)"
CHECK = "SELECT id, item_id, placed, amount, note FROM orders ORDER BY id"

# (form, sources, statement, PostgreSQL reference script)
CASES = [
    ("action-where", ("oracle",),
     f"MERGE INTO orders t USING {SHIFTED} s ON (t.id = s.id) "
     "WHEN MATCHED THEN UPDATE SET t.amount = s.qty WHERE s.qty > 2 "
     "WHEN NOT MATCHED THEN INSERT (id, item_id, placed, amount) VALUES (s.id, 0, DATE '2025-01-01', s.qty) "
     "WHERE s.qty > 3",
     f"UPDATE orders t SET amount = s.qty FROM {SHIFTED} s WHERE t.id = s.id AND s.qty > 2; "
     f"INSERT INTO orders (id, item_id, placed, amount) SELECT s.id, 0, DATE '2025-01-01', s.qty FROM {SHIFTED} s "
     "WHERE s.id > 12 AND s.qty > 3"),
    # The deleted rows are those whose updated amount passes: orders 9 and 12, whose amounts before were 1.
    ("update-delete-where", ("oracle",),
     f"MERGE INTO orders t USING {SHIFTED} s ON (t.id = s.id) "
     "WHEN MATCHED THEN UPDATE SET t.amount = s.qty, t.note = 'set' WHERE s.qty > 2 DELETE WHERE t.amount > 20",
     f"UPDATE orders t SET amount = s.qty, note = 'set' FROM {SHIFTED} s WHERE t.id = s.id AND s.qty > 2; "
     f"DELETE FROM orders t USING {SHIFTED} s WHERE t.id = s.id AND s.qty > 2 AND t.amount > 20"),
    ("update-delete-where-unqualified", ("oracle",),
     f"MERGE INTO orders t USING {SHIFTED} s ON (t.id = s.id) "
     "WHEN MATCHED THEN UPDATE SET amount = s.qty * 2 DELETE WHERE amount < 5 OR note = 'gift'",
     f"UPDATE orders t SET amount = s.qty * 2 FROM {SHIFTED} s WHERE t.id = s.id; "
     f"DELETE FROM orders t USING {SHIFTED} s WHERE t.id = s.id AND (t.amount < 5 OR t.note = 'gift')"),
    ("qualified-set", ("oracle", "snowflake", "tsql", "bigquery", "spark", "databricks"),
     f"MERGE INTO orders t USING {SHIFTED} s ON (t.id = s.id) "
     "WHEN MATCHED AND s.qty > 5 THEN UPDATE SET t.amount = s.qty, t.note = s.name",
     f"UPDATE orders t SET amount = s.qty, note = s.name FROM {SHIFTED} s WHERE t.id = s.id AND s.qty > 5"),
    ("not-matched-by-source", ("tsql", "bigquery", "databricks"),
     f"MERGE INTO orders t USING {SHIFTED} s ON t.id = s.id "
     "WHEN MATCHED THEN UPDATE SET amount = s.qty "
     "WHEN NOT MATCHED BY SOURCE AND t.id < 4 THEN DELETE",
     f"UPDATE orders t SET amount = s.qty FROM {SHIFTED} s WHERE t.id = s.id; DELETE FROM orders WHERE id < 4"),
]

FACTS = load_facts()


def lacks(target, form):
    """The clause of the form a target's MERGE cannot hold, by the writer's facts; None when it holds them all."""
    facts = FACTS[target]
    if facts.get("merge_statement") == "false":
        return "MERGE "
    if form == "not-matched-by-source" and facts["merge_not_matched_by_source"] == "false":
        return "WHEN NOT MATCHED BY SOURCE"
    return None


@pytest.fixture(scope="module")
def references(engine_servers):
    harness = EffectHarness(engine_servers)
    return {form: harness._rows_after("postgres", script, CHECK)[1] for form, _, _, script in CASES}


def test_each_reference_differs_from_the_seeded_rows(engine_servers, references):
    """A translation that dropped a clause would leave other rows: each reference changes the table."""
    _, seeded = EffectHarness(engine_servers)._rows_after("postgres", "SELECT 1", CHECK)
    for form, rows in references.items():
        assert rows != seeded, form
    by_id = {r[0]: r for r in references["update-delete-where"]}
    assert 9 not in by_id and 12 not in by_id and by_id[10][3] == 7


@pytest.mark.parametrize("target", ENGINES)
@pytest.mark.parametrize("form, source, sql", [(f, s, sql) for f, sources, sql, _ in CASES for s in sources],
                         ids=[f"{f}.{s}" for f, sources, _, _ in CASES for s in sources])
def test_merge_form(engine_servers, references, form, source, sql, target):
    r = q.transpile(sql, source, target)
    missing = lacks(target, form)
    if missing:
        assert not r["success"] and r["error"].startswith(f"Unsupported: {missing}"), r
        return
    assert r["success"], f"{sql}\n{r.get('error')}"
    text = ";\n".join(r["transpiled_sql"])
    _, rows = EffectHarness(engine_servers)._rows_after(target, text, CHECK)
    diff = compare(references[form], rows, True)
    assert not diff, f"{sql}\n-> {text}\n{format_rows(rows)}\n{diff}"


# Every dialect whose MERGE lacks WHEN NOT MATCHED BY SOURCE, by the writer's facts: the clause is refused by
# name, never written as a NOT MATCHED clause of the other side.
NO_BY_SOURCE = sorted(d for d, f in FACTS.items()
                      if f.get("merge_statement") == "true" and f.get("merge_not_matched_by_source") == "false")


@pytest.mark.parametrize("target", NO_BY_SOURCE)
def test_not_matched_by_source_refused_by_name(target):
    sql = [c for c in CASES if c[0] == "not-matched-by-source"][0][2]
    r = q.transpile(sql, "tsql", target)
    assert not r["success"] and r["error"].startswith("Unsupported: WHEN NOT MATCHED BY SOURCE"), r
