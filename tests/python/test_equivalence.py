"""check_equivalence(sql_a, sql_b, schema, dialect=None): the dict, the refusals, the dialect hint."""
import pytest

import quorlane_core as q

SHOP = q.Schema.from_yaml("""
tables:
  orders:
    primary_key: [id]
    columns:
      - {name: id, type: INT, nullable: false}
      - {name: amount, type: INT}
      - {name: status, type: VARCHAR}
""")


def test_identical_queries():
    r = q.check_equivalence("SELECT id FROM orders", "SELECT id FROM orders", SHOP)
    assert r == {"equivalent": True, "confidence": 0.95, "differences": [], "output_compatible": True,
                 "decidable": True, "validation_errors": []}


def test_differences_carry_aspect_description_and_severity():
    r = q.check_equivalence("SELECT id FROM orders ORDER BY id LIMIT 10", "SELECT id FROM orders ORDER BY id LIMIT 20",
                            SHOP)
    assert not r["equivalent"] and r["confidence"] == 0.75
    [d] = r["differences"]
    assert d["aspect"] == "limit" and d["severity"] == "semantic"
    assert d["description"] == ("LIMIT/OFFSET differs (value, or which rows/branch it caps): A: LIMIT 10 over orders; "
                                "B: LIMIT 20 over orders")


def test_column_count_is_not_output_compatible():
    r = q.check_equivalence("SELECT id FROM orders", "SELECT id, amount FROM orders", SHOP)
    assert not r["output_compatible"] and not r["equivalent"]
    assert r["differences"][0] == {"aspect": "columns", "severity": "structural",
                                   "description": "Different number of output columns: 1 vs 2"}


def test_refusals():
    r = q.check_equivalence("SELECT id FROM orders", "SELECT nope FROM orders", SHOP)
    assert (r["decidable"], r["equivalent"], r["confidence"], r["output_compatible"]) == (False, False, 0.0, False)
    assert [e.split(":")[0] for e in r["validation_errors"]] == ["Query B failed validation"]
    r = q.check_equivalence("SELECT nope FROM orders", "SELECT nope FROM orders", SHOP)
    assert len(r["validation_errors"]) == 2 and r["validation_errors"][0].startswith("Query A failed validation: ")


@pytest.mark.parametrize("dialect, decidable", [("postgres", False), ("duckdb", False), ("sqlite", True),
                                                ("mysql", True)])
def test_unary_plus_on_text_is_what_the_engine_makes_of_it(dialect, decidable):
    # PostgreSQL and DuckDB have no + for text, so the query fails there; SQLite and MariaDB read no operator.
    for b in ("SELECT id, +status FROM orders", "SELECT id, status FROM orders WHERE status = +'a'"):
        a = b.replace("+", "")
        r = q.check_equivalence(a, b, SHOP, dialect)
        assert (r["decidable"], r["equivalent"]) == (decidable, decidable), r["validation_errors"]
    assert q.check_equivalence("SELECT +amount FROM orders", "SELECT amount FROM orders", SHOP, dialect)["equivalent"]


def test_dialect_hint():
    text = "SELECT * EXCLUDE (status) FROM orders"
    assert q.check_equivalence(text, text, SHOP, dialect="duckdb")["equivalent"]
    with pytest.raises(ValueError, match=r"^unknown dialect 'nosuch'\. Supported: "):
        q.check_equivalence("SELECT 1", "SELECT 1", SHOP, dialect="nosuch")


def test_deep_and_long_input_gives_a_result():
    chain = "SELECT id FROM orders WHERE " + " OR ".join(f"amount = {k}" for k in range(3000))
    assert q.check_equivalence(chain, chain, SHOP)["equivalent"]
    nested = "SELECT id FROM orders WHERE " + "(" * 400 + "amount = 1" + ")" * 400
    assert q.check_equivalence(nested, "SELECT id FROM orders", SHOP)["equivalent"] is False


# A comparison with ANY or ALL is IN only for = ANY and NOT IN only for <> ALL; SOME is ANY.
SUB = "(SELECT amount FROM orders WHERE status = 'x')"


@pytest.mark.parametrize("a, b, equivalent", [
    (f"amount > ANY {SUB}", f"amount IN {SUB}", False),
    (f"amount < ALL {SUB}", f"amount NOT IN {SUB}", False),
    (f"amount > ANY {SUB}", f"amount >= ANY {SUB}", False),
    (f"amount > ANY {SUB}", f"amount > ALL {SUB}", False),
    (f"amount = ANY {SUB}", f"amount IN {SUB}", True),
    (f"amount > ANY {SUB}", f"amount > SOME {SUB}", True),
])
def test_quantified_comparisons(a, b, equivalent):
    r = q.check_equivalence(f"SELECT id FROM orders WHERE {a}", f"SELECT id FROM orders WHERE {b}", SHOP)
    assert r["equivalent"] is equivalent, r


# A nested subquery is told inside the condition that holds it: its tables never join the FROM of the subquery
# above it. (a, b, the difference texts)
NESTED_SUBQUERY_TEXTS = [
    ("SELECT c.id FROM cust c WHERE EXISTS (SELECT 1 FROM ord o WHERE o.cust_id = c.id AND EXISTS "
     "(SELECT 1 FROM item i WHERE i.ord_id = o.id))",
     "SELECT c.id FROM cust c WHERE EXISTS (SELECT 1 FROM ord o WHERE o.cust_id = c.id AND EXISTS "
     "(SELECT 1 FROM item i WHERE i.ord_id = o.id AND i.qty > 1))",
     ["Filters only in query A: EXISTS (SELECT 1 FROM ord o WHERE o.cust_id = c.id AND EXISTS "
      "(SELECT 1 FROM item i WHERE i.ord_id = o.id))",
      "Filters only in query B: EXISTS (SELECT 1 FROM ord o WHERE o.cust_id = c.id AND EXISTS "
      "(SELECT 1 FROM item i WHERE i.ord_id = o.id AND i.qty > 1))"]),
    ("SELECT id FROM ord WHERE cust_id IN (SELECT cust_id FROM ord WHERE cust_id IN "
     "(SELECT cust_id FROM ord WHERE amount > 0))",
     "SELECT id FROM ord WHERE cust_id IN (SELECT cust_id FROM ord WHERE amount > 0)",
     ["Table 'ord' scanned 3 time(s) in A vs 2 in B",
      "Filters only in query A: ord.cust_id IN (SELECT ord.cust_id FROM ord WHERE ord.cust_id IN "
      "(SELECT ord.cust_id FROM ord WHERE ord.amount > 0))",
      "Filters only in query B: ord.cust_id IN (SELECT ord.cust_id FROM ord WHERE ord.amount > 0)"]),
]


@pytest.mark.parametrize("a,b,told", NESTED_SUBQUERY_TEXTS)
def test_nested_subquery_told_in_its_condition(a, b, told):
    schema = q.Schema.from_ddl("CREATE TABLE cust (id INT PRIMARY KEY, country TEXT); CREATE TABLE ord (id INT PRIMARY "
                               "KEY, cust_id INT, amount INT); CREATE TABLE item (id INT PRIMARY KEY, ord_id INT, qty INT);",
                               "postgres")
    v = q.check_equivalence(a, b, schema, "postgres")
    assert not v["equivalent"] and [d["description"] for d in v["differences"]] == told
