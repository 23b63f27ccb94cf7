"""check_equivalence on seeded random pairs, proven on PostgreSQL and DuckDB over the seeded data of
test_equivalence_engines.py: AND/OR chains of predicates over one table, and two-table joins whose
predicates are split between ON and WHERE under inner, cross, left and right joins. Every pair called
equivalent must give equal row multisets on every database."""
import random

import pytest

import quorlane_core as q
from test_equivalence_engines import SCHEMA, load, multiset

ATOMS = ["amount = 1", "amount = 5", "1 = amount", "amount IN (1, 10)", "amount IS NULL", "amount IS NOT NULL",
         "customer_id = 1", "customer_id = 2", "customer_id IN (2, 3)", "status = 'open'", "status IS NULL",
         "status IS NOT NULL", "TRUE", "FALSE", "amount > 5", "5 < amount", "customer_id = amount",
         "NOT (amount = 1)", "amount <> 1", "customer_id IS NULL", "customer_id IS NOT NULL"]
JOIN_PREDICATES = ["o.customer_id = c.id", "c.id = o.customer_id", "o.amount > 5", "c.region = 'eu'",
                   "c.region IS NULL", "o.id = c.id", "o.amount = c.id", "o.status IS NOT NULL", "c.name = 'ann'",
                   "o.customer_id = c.id OR c.region IS NULL"]
JOIN_OUTPUTS = ["o.id", "o.id, c.name", "c.id, o.amount", "o.id, c.id AS cid"]


def predicate(rng, depth=0):
    if depth > 2 or rng.random() < 0.3:
        return rng.choice(ATOMS)
    parts = [predicate(rng, depth + 1) for _ in range(rng.randint(2, 5))]
    text = "(" + rng.choice([" AND ", " OR "]).join(parts) + ")"
    return "NOT " + text if rng.random() < 0.15 else text


def chain_pair(rng):
    a = predicate(rng)
    if rng.random() < 0.7:
        b = predicate(rng)
    else:  # the same terms in another order
        b = a
        for op in (" AND ", " OR "):
            if a.startswith("(") and a.count("(") == 1 and op in a:
                parts = a[1:-1].split(op)
                rng.shuffle(parts)
                b = "(" + op.join(parts) + ")"
    return f"SELECT id FROM orders WHERE {a}", f"SELECT id FROM orders WHERE {b}"


def join_query(rng, output):
    preds = rng.sample(JOIN_PREDICATES, rng.randint(1, 3))
    kind = rng.choice(["JOIN", "CROSS", "LEFT", "RIGHT", "COMMA"])
    left, right = ("orders o", "customers c") if rng.random() < 0.5 else ("customers c", "orders o")
    if kind in ("CROSS", "COMMA"):
        source, where = (f"{left} CROSS JOIN {right}" if kind == "CROSS" else f"{left}, {right}"), preds
    else:
        k = rng.randint(1, len(preds))
        word = "JOIN" if kind == "JOIN" else kind + " JOIN"
        source, where = f"{left} {word} {right} ON " + " AND ".join(preds[:k]), preds[k:]
    return f"SELECT {output} FROM {source}" + (" WHERE " + " AND ".join(where) if where else "")


def join_pair(rng):
    output = rng.choice(JOIN_OUTPUTS)
    return join_query(rng, output), join_query(rng, output)


@pytest.fixture(scope="module")
def databases(engine_servers):
    out = []
    for dialect in ("postgres", "duckdb"):
        for seed in (1, 2, 3, 4):
            engine = engine_servers.get(dialect).database(f"equivrand{seed}")
            engine.reset()
            load(engine, seed)
            out.append(engine)
    return out


@pytest.mark.parametrize("make, seed, count", [(chain_pair, 7, 3000), (join_pair, 12, 8000)],
                         ids=["chains", "joins"])
def test_called_equivalent_means_equal_rows(databases, make, seed, count):
    rng = random.Random(seed)
    called, wrong = 0, []
    for _ in range(count):
        a, b = make(rng)
        if a == b or not q.check_equivalence(a, b, SCHEMA)["equivalent"]:
            continue
        called += 1
        if any(multiset(e.run(a)) != multiset(e.run(b)) for e in databases):
            wrong.append((a, b))
    assert not wrong
    assert called > 20  # the generator still reaches pairs the check calls equivalent
