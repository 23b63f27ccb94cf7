"""check_equivalence on seeded random pairs, proven on PostgreSQL and DuckDB over the seeded data of
test_equivalence_engines.py: AND/OR chains of predicates over one table; two-table joins whose
predicates are split between ON and WHERE under inner, cross, left and right joins; and the shapes
where two FROM items read one table or an order picks the rows: self-joins, a dimension joined twice,
a CTE used twice, DISTINCT ON, LIMIT in a subquery, window frames and FETCH ... WITH TIES against its
RANK() filter and LIMIT (on PostgreSQL), each with either side selected, either order direction and
with or without a tie-breaker (keys after it, NULLS FIRST or LAST on it); and shapes that say one thing
in several ways (OR against UNION and UNION ALL, IN and EXISTS against joins with and without DISTINCT,
ROLLUP, CUBE and GROUPING SETS against each other, a join to the table's own grouping against a window, a
scalar aggregate subquery per row against the LEFT JOIN grouped by the row). Half of those pairs are a
rewrite of one query (aliases renamed or swapped, a comma join for JOIN ... ON), half two independent
draws. Every pair called equivalent must give equal row multisets on every database."""
import os
import random
import re

import pytest

import quorlane_core as q
from test_equivalence_engines import SCHEMA, load, multiset, planner_internals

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


def renamed(text, names):
    """`text` with each alias of `names` (old -> new, applied at once) renamed: a true rewrite."""
    out = text
    for i, old in enumerate(names):
        out = re.sub(rf"\b{old}\b", f"@{i}@", out)
    for i, new in enumerate(names.values()):
        out = out.replace(f"@{i}@", new)
    return out


def rewrite_or_draw(rng, make, aliases):
    """A query and either a rewrite of it (aliases renamed or swapped) or an independent draw."""
    a = make(rng)
    if rng.random() < 0.5:
        return a, make(rng)
    names = list(aliases)
    if rng.random() < 0.5:
        return a, renamed(a, dict(zip(names, names[1:] + names[:1])))
    return a, renamed(a, {n: n + "x" for n in names})


def self_join(rng):
    side = rng.choice(["a", "b"])
    cols = rng.choice([f"{side}.id", "a.id, b.id", f"{side}.amount", f"b.id, a.amount"])
    key = rng.choice(["b.id", "b.customer_id"])
    where = rng.choice(["", f" WHERE {rng.choice('ab')}.amount > 5", f" WHERE {rng.choice('ab')}.status = 'open'"])
    if rng.random() < 0.5:
        return f"SELECT {cols} FROM orders a JOIN orders b ON a.customer_id = {key}{where}"
    where = where.replace(" WHERE ", " AND ")
    return f"SELECT {cols} FROM orders a, orders b WHERE a.customer_id = {key}{where}"


def role_playing(rng):
    side = rng.choice(["d1", "d2"])
    group = rng.choice([f"{side}.month", f"{side}.year", f"{side}.month, {rng.choice(['d1', 'd2'])}.year"])
    agg = rng.choice(["count(*)", "sum(s.amount)", "count(s.id)"])
    kind = rng.choice(["JOIN", "LEFT JOIN"])
    return (f"SELECT {group}, {agg} FROM sales s {kind} days d1 ON s.sold_day = d1.id "
            f"{kind} days d2 ON s.returned_day = d2.id GROUP BY {group}")


def cte_twice(rng):
    body = rng.choice(["SELECT id, customer_id, amount FROM orders",
                       "SELECT id, customer_id, amount FROM orders WHERE amount > 1"])
    side = rng.choice(["p", "q"])
    cols = rng.choice([f"{side}.id", f"{side}.amount", "p.id, q.id"])
    key = rng.choice(["q.id", "q.customer_id"])
    return f"WITH x AS ({body}) SELECT {cols} FROM x p JOIN x q ON p.customer_id = {key}"


def order_items(rng, tie_breaker_chance=0.5):
    keys = [rng.choice(["amount", "status", "customer_id"]) + rng.choice(["", " DESC", " ASC"])]
    if rng.random() < tie_breaker_chance:
        keys.append("id" + rng.choice(["", " DESC", " NULLS FIRST", " DESC NULLS LAST"]))
        if rng.random() < 0.4:  # keys after the primary key, which decide nothing
            keys.append(rng.choice(["amount", "status DESC", "customer_id NULLS FIRST"]))
    return ", ".join(keys)


def distinct_on(rng):
    return (f"SELECT DISTINCT ON (o.customer_id) o.customer_id, o.id, o.amount FROM orders o "
            f"ORDER BY o.customer_id, {order_items(rng).replace('amount', 'o.amount')}")


def limit_in_subquery(rng):
    inner = f"SELECT id, amount, customer_id FROM orders ORDER BY {order_items(rng, 0.6)} LIMIT {rng.choice([2, 3])}"
    where = rng.choice(["", " WHERE t.amount > 1", " WHERE t.customer_id IS NOT NULL"])
    return f"SELECT t.id FROM ({inner}) t{where}"


def window_frame(rng):
    fn = rng.choice(["row_number()", "sum(w.amount)", "first_value(w.id)", "count(*)", "max(w.amount)"])
    frame = rng.choice(["", " ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW",
                        " ROWS BETWEEN 1 PRECEDING AND CURRENT ROW", " RANGE BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW"])
    if fn == "row_number()":
        frame = ""
    order = order_items(rng).replace("amount", "w.amount")
    return f"SELECT w.id, {fn} OVER (PARTITION BY w.customer_id ORDER BY {order}{frame}) AS v FROM orders w"


def ties_query(rng, keys, n):
    """The first n rows by `keys` and every row tied with the last of them, or a lookalike: LIMIT n."""
    form = rng.choice(["ties", "rank", "limit"])
    if form == "ties":
        return f"SELECT id, amount FROM orders ORDER BY {keys} FETCH FIRST {n} ROWS WITH TIES"
    if form == "rank":
        return (f"SELECT t.id, t.amount FROM (SELECT id, amount, RANK() OVER (ORDER BY {keys}) AS r FROM orders) t "
                f"WHERE t.r <= {n}")
    return f"SELECT id, amount FROM orders ORDER BY {keys} LIMIT {n}"


def ties_pair(rng):
    keys, n = order_items(rng), rng.choice([1, 2, 3])
    a = ties_query(rng, keys, n)
    if rng.random() < 0.4:
        keys, n = order_items(rng), rng.choice([1, 2, 3])
    return a, ties_query(rng, keys, n)


FAMILIES = {
    "self_join": (self_join, ["a", "b"]),
    "role_playing": (role_playing, ["d1", "d2"]),
    "cte_twice": (cte_twice, ["p", "q"]),
    "distinct_on": (distinct_on, ["o"]),
    "limit_in_subquery": (limit_in_subquery, ["t"]),
    "window_frame": (window_frame, ["w"]),
}


# Shapes that say one thing in several ways, each a function of drawn parameters: a pair is two shapes
# over the same parameters (a rewrite where the shapes agree, a lookalike where they do not) or over
# parameters drawn again.
def union_or_or(p):
    out, x, y = p
    return [f"SELECT {out} FROM orders WHERE {x} OR {y}",
            f"SELECT {out} FROM orders WHERE {x} UNION SELECT {out} FROM orders WHERE {y}",
            f"SELECT DISTINCT {out} FROM orders WHERE {y} OR {x}",
            f"SELECT {out} FROM orders WHERE {x} UNION ALL SELECT {out} FROM orders WHERE {y}"]


def semi_joins(p):
    out, cond = p
    return [f"SELECT {out} FROM customers c WHERE c.id IN (SELECT o.customer_id FROM orders o WHERE {cond})",
            f"SELECT {out} FROM customers c WHERE EXISTS (SELECT 1 FROM orders o WHERE o.customer_id = c.id AND {cond})",
            f"SELECT DISTINCT {out} FROM customers c JOIN orders o ON o.customer_id = c.id WHERE {cond}",
            f"SELECT DISTINCT {out} FROM orders o JOIN customers c ON c.id = o.customer_id AND {cond}",
            f"SELECT {out} FROM customers c JOIN orders o ON o.customer_id = c.id WHERE {cond}",
            f"SELECT {out} FROM customers c WHERE c.id NOT IN (SELECT o.customer_id FROM orders o WHERE {cond})",
            f"SELECT {out} FROM customers c WHERE NOT EXISTS "
            f"(SELECT 1 FROM orders o WHERE o.customer_id = c.id AND {cond})"]


def grouping_sets(p):
    (k1, k2), agg = p
    return [f"SELECT {k1}, {k2}, {agg} AS v FROM orders GROUP BY ROLLUP ({k1}, {k2})",
            f"SELECT {k1}, {k2}, {agg} AS v FROM orders GROUP BY GROUPING SETS (({k2}, {k1}), ({k1}), ())",
            f"SELECT {k1}, {k2}, {agg} AS v FROM orders GROUP BY CUBE ({k1}, {k2})",
            f"SELECT {k1}, {k2}, {agg} AS v FROM orders GROUP BY GROUPING SETS ((), ({k2}), ({k1}, {k2}), ({k1}))",
            f"SELECT {k1}, {k2}, {agg} AS v FROM orders GROUP BY GROUPING SETS (({k1}, {k2}))",
            f"SELECT {k1}, {k2}, {agg} AS v FROM orders GROUP BY {k2}, {k1}",
            f"SELECT {k1}, {k2}, {agg} AS v FROM orders GROUP BY GROUPING SETS (({k1}, {k2}), ({k1}))"]


def grouped_joins(p):
    key, agg = p
    grouped = f"(SELECT {key}, {agg} AS v FROM orders GROUP BY {key}) t"
    return [f"SELECT o.id, t.v FROM orders o JOIN {grouped} ON t.{key} = o.{key}",
            f"SELECT id, {agg} OVER (PARTITION BY {key}) AS v FROM orders WHERE {key} IS NOT NULL",
            f"SELECT id, {agg} OVER (PARTITION BY {key}) AS v FROM orders",
            f"SELECT o.id, t.v FROM orders o LEFT JOIN {grouped} ON t.{key} = o.{key}",
            f"SELECT o.id, t.v FROM orders o CROSS JOIN (SELECT {agg} AS v FROM orders) t",
            f"SELECT id, {agg} OVER () AS v FROM orders"]


# An aggregate of each customer's orders: a scalar subquery per row against the LEFT JOIN grouped by the
# customer (with its key, or only by what is selected) or to the orders' grouping by customer, the subquery's
# condition in the ON or the WHERE. An
# aggregate is written as the subquery holds it and as the join does (COUNT(*) there counts a customer
# without orders as 1).
PER_ROW_AGGREGATES = [("count(*)", "count(o.id)"), ("count(*)", "count(*)"), ("count(1)", "count(o.customer_id)"),
                      ("count(o.amount)", "count(o.amount)"), ("count(*)", "count(o.amount)"),
                      ("sum(o.amount)", "sum(o.amount)"), ("coalesce(sum(o.amount), 0)", "coalesce(sum(o.amount), 0)"),
                      ("sum(coalesce(o.amount, 0))", "sum(coalesce(o.amount, 0))"), ("max(o.amount)", "max(o.amount)"),
                      ("min(o.status)", "min(o.status)"), ("count(DISTINCT o.status)", "count(DISTINCT o.status)")]


def per_row_aggregates(p):
    out, (per_row, grouped), cond = p
    joined = f"FROM customers c LEFT JOIN orders o ON o.customer_id = c.id"
    return [f"SELECT {out}, (SELECT {per_row} FROM orders o WHERE o.customer_id = c.id AND {cond}) AS v FROM customers c",
            f"SELECT {out}, {grouped} AS v {joined} AND {cond} GROUP BY {out}",
            f"SELECT {out}, {grouped} AS v {joined} AND {cond} GROUP BY c.id, {out}",
            f"SELECT {out}, {grouped} AS v {joined} WHERE {cond} GROUP BY {out}",
            f"SELECT {out}, m.v FROM customers c LEFT JOIN (SELECT o.customer_id, {grouped} AS v FROM orders o "
            f"WHERE {cond} GROUP BY o.customer_id) m ON m.customer_id = c.id"]


SHAPES = {
    "union_or_or": (union_or_or, lambda rng: (rng.choice(["id", "id, status", "customer_id", "status, id"]),
                                              rng.choice(ATOMS), rng.choice(ATOMS))),
    "semi_joins": (semi_joins, lambda rng: (rng.choice(["c.id", "c.id, c.name", "c.name", "c.region, c.id"]),
                                            rng.choice(["o.amount > 5", "o.status = 'open'", "TRUE",
                                                        "o.customer_id IS NOT NULL", "o.amount IS NULL"]))),
    "grouping_sets": (grouping_sets, lambda rng: (rng.sample(["status", "customer_id", "amount"], 2),
                                                  rng.choice(["count(*)", "sum(amount)", "max(id)"]))),
    "grouped_joins": (grouped_joins, lambda rng: (rng.choice(["status", "customer_id"]),
                                                  rng.choice(["count(*)", "sum(amount)", "max(amount)",
                                                              "count(amount)"]))),
    "per_row_aggregates": (per_row_aggregates, lambda rng: (
        rng.choice(["c.id", "c.id, c.name", "c.region", "c.name, c.id"]), rng.choice(PER_ROW_AGGREGATES),
        rng.choice(["TRUE", "o.amount > 5", "o.status = 'open'", "o.status IS NULL"]))),
}


def shape_pair(name):
    shapes, draw = SHAPES[name]

    def make(rng):
        p = draw(rng)
        q_ = p if rng.random() < 0.6 else draw(rng)
        return rng.choice(shapes(p)), rng.choice(shapes(q_))
    return make


def family_pair(name):
    make, aliases = FAMILIES[name]
    return lambda rng: rewrite_or_draw(rng, make, aliases)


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


CASES = [(chain_pair, 7, 3000, 20), (join_pair, 12, 8000, 20)] + [
    (family_pair(name), 100 + i, 800, 5) for i, name in enumerate(FAMILIES)] + [(ties_pair, 120, 800, 5)] + [
    (shape_pair(name), 140 + i, 600, 5) for i, name in enumerate(SHAPES)]
# FETCH ... WITH TIES is PostgreSQL's: its pairs run on the PostgreSQL databases (the first of the list).
POSTGRES_ONLY = {ties_pair}


@pytest.mark.parametrize("make, seed, count, least", CASES, ids=["chains", "joins"] + list(FAMILIES) + ["with_ties"] + list(SHAPES))
def test_called_equivalent_means_equal_rows(databases, make, seed, count, least):
    if make in POSTGRES_ONLY:
        databases = databases[:4]
    rng = random.Random(int(os.environ.get("QL_EQUIV_SEED", seed)))
    count = int(os.environ.get("QL_EQUIV_PAIRS", count))
    called, wrong, unreadable = 0, [], []
    for _ in range(count):
        a, b = make(rng)
        if a == b:
            continue
        verdict = q.check_equivalence(a, b, SCHEMA)
        unreadable += planner_internals(verdict)
        if not verdict["equivalent"]:
            continue
        called += 1
        if any(multiset(e.run(a)) != multiset(e.run(b)) for e in databases):
            wrong.append((a, b))
    if os.environ.get("QL_EQUIV_SEED"):
        print(f"\n{count} pairs, {called} called equivalent, {len(wrong)} wrong")
    assert not wrong, wrong[:5]
    assert not unreadable, unreadable[:5]
    assert called > least  # the generator still reaches pairs the check calls equivalent
