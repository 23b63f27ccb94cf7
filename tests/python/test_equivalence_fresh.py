"""check_equivalence on warehouse pairs written from a user's side (fixtures/equivalence_fresh.toml), proven
on PostgreSQL and DuckDB over seeded data sets: empty tables, dimensions without facts, and random states
with NULLs, duplicates and ties, every foreign key held (the engines enforce them). A pair whose rows
differ on an engine's data set must never be called equivalent in that engine's dialect, either way round; a
true rewrite should be recognised in every dialect it runs in. Rows compare as multisets (EXCEPT ALL both
ways, many pairs to a statement). Each label is checked against the rows on every engine, so the data sets
are strong enough to tell every lookalike apart."""
import collections
import datetime
import json
import pathlib
import random
import re
import tomllib

import pytest

import quorlane_core as q
from test_equivalence_engines import planner_internals

FIXTURE = pathlib.Path(__file__).parent / "fixtures/equivalence_fresh.toml"
PAIRS = tomllib.loads(FIXTURE.read_text())["pair"]

# Orders that pick rows, each over every construct that picks by an order: keys after a run that already
# tells every row apart (a primary key of each FROM item) never decide, nor does NULLS FIRST or LAST on a
# key that is never NULL; the lookalikes change a key that does decide. (id, order a, order b, same rows)
ORDERS = [
    ("pk-then-column", "order_id", "order_id, status", True),
    ("pk-desc-then-columns", "order_id DESC", "order_id DESC, order_date DESC, channel", True),
    ("column-pk-then-column", "order_date, order_id", "order_date, order_id, channel DESC", True),
    ("nulls-first-on-pk", "order_id NULLS FIRST", "order_id", True),
    ("nulls-last-on-not-null-column", "order_date DESC NULLS LAST, order_id", "order_date DESC, order_id", True),
    ("pk-direction", "order_id", "order_id DESC", False),
    ("nulls-on-nullable-column", "discount NULLS FIRST, order_id", "discount NULLS LAST, order_id", False),
    ("column-before-pk", "order_id, order_date", "order_date, order_id", False),
]
# id -> the query over an order ({o}), each a construct whose rows the order picks
PICKING = {
    "limit": "SELECT order_id, status FROM orders ORDER BY {o} LIMIT 3",
    "limit-in-subquery": "SELECT t.order_id FROM (SELECT order_id, channel FROM orders ORDER BY {o} LIMIT 4) t",
    "limit-offset": "SELECT order_id FROM orders ORDER BY {o} LIMIT 2 OFFSET 2",
    "fetch-first": "SELECT order_id, discount FROM orders ORDER BY {o} FETCH FIRST 3 ROWS ONLY",
    "distinct-on": "SELECT DISTINCT ON (customer_id) customer_id, order_id FROM orders ORDER BY customer_id, {o}",
}
PAIRS += [{"id": f"order-{construct}-{oid}", "family": "rewrite" if same else "lookalike", "same": same,
           "a": text.format(o=a), "b": text.format(o=b)}
          for oid, a, b, same in ORDERS for construct, text in PICKING.items()]
ENGINES = ("postgres", "duckdb")
# A strict bound moves to the step past it only where the value keeps the steps of its scale on every engine.
# An average, a percentile or a quotient has digits each engine picks (DuckDB divides decimals as doubles), so a
# bound one step of the planner's scale past it is another bound; a column, a sum, a product and an extreme
# keep their steps. Rows built in, each near a bound: (id, value, bound, stepped bound, engines, same rows)
ENGINES_BOTH = list(ENGINES)
STEPPED_ROWS = ("(VALUES (1, 5.00, 2), (1, 5.00, 2), (1, 5.01, 2), (2, 5.00, 2), (2, 5.01, 2), (3, 0.01, 7000), "
                "(4, 9.98, 2), (5, 5.00, 2), (5, 5.00, 2)) t(k, amount, n)")
STEPPED = [
    ("average", "AVG(t.amount)", "5.003333", "5.003334", ENGINES_BOTH, False),
    ("percentile", "percentile_cont(0.5) WITHIN GROUP (ORDER BY t.amount)", "5.00", "5.01", ["postgres"], False),
    ("sum-over-count", "SUM(t.amount) / COUNT(*)", "5.00", "5.0000000000000000000001", ["duckdb"], False),
    ("half-of-sum", "SUM(t.amount) / 2", "5.00", "5.0000000000000000000001", ["duckdb"], False),
    ("sum", "SUM(t.amount)", "10.00", "10.01", ENGINES_BOTH, True),
    ("greatest", "MAX(t.amount)", "5.00", "5.01", ENGINES_BOTH, True),
    ("sum-of-product", "SUM(t.amount * 1.5)", "15.000", "15.001", ENGINES_BOTH, True),
]
PAIRS += [{"id": f"grouped-{vid}-above-vs-step-past", "family": "rewrite" if same else "lookalike", "same": same,
           "engines": engines, "a": f"SELECT t.k FROM {STEPPED_ROWS} GROUP BY t.k HAVING {value} > {bound}",
           "b": f"SELECT t.k FROM {STEPPED_ROWS} GROUP BY t.k HAVING {value} >= {stepped}"}
          for vid, value, bound, stepped, engines, same in STEPPED]
# The same per row: a window's average, and quotients by a number, a decimal and a column.
STEPPED_PER_ROW = [
    ("window-average", "AVG(t.amount) OVER (PARTITION BY t.k)", "5.003333", "5.003334", ENGINES_BOTH, False),
    ("half", "t.amount / 2", "2.5", "2.5000000000000000000001", ["duckdb"], False),
    ("half-by-decimal", "t.amount / 2.0", "2.5", "2.5000000000000000000001", ["duckdb"], False),
    ("quotient-of-columns", "t.amount / t.n", "0.0000014285714285714285", "0.0000014285714285714286", ["postgres"],
     False),
    ("column", "t.amount", "5.00", "5.01", ENGINES_BOTH, True),
    ("product", "t.amount * 1.5", "7.500", "7.501", ENGINES_BOTH, True),
]
PAIRS += [{"id": f"row-{vid}-above-vs-step-past", "family": "rewrite" if same else "lookalike", "same": same,
           "engines": engines,
           "a": f"SELECT u.k FROM (SELECT t.k, {value} AS v FROM {STEPPED_ROWS}) u WHERE u.v > {bound}",
           "b": f"SELECT u.k FROM (SELECT t.k, {value} AS v FROM {STEPPED_ROWS}) u WHERE u.v >= {stepped}"}
          for vid, value, bound, stepped, engines, same in STEPPED_PER_ROW]
# Date parts and truncations read as the bounds on the instant they cut, wherever a condition stands: a WHERE, the
# ON of a LEFT JOIN (whose padded rows tell a dropped match), an aggregate's FILTER. The lookalikes move one bound
# past an instant the data sets hold, or leave one open where an infinite instant's part is NULL while the bound
# keeps it. (id, condition a over {x}, condition b, engines, same rows: True, False or the engines they differ on)
NO_YEAR_OF_INFINITY = ("duckdb",)  # where an infinite day or instant has no year, only NULL
PART_BOUNDS = [
    ("year-between-vs-year-list", "EXTRACT(YEAR FROM {x}) BETWEEN 2023 AND 2024", "EXTRACT(YEAR FROM {x}) IN (2023, 2024)",
     ENGINES_BOTH, True),
    ("year-between-vs-range", "EXTRACT(YEAR FROM {x}) BETWEEN 2023 AND 2024",
     "{x} >= TIMESTAMP '2023-01-01' AND {x} < TIMESTAMP '2025-01-01'", ENGINES_BOTH, True),
    ("year-not-between-vs-outside-range", "EXTRACT(YEAR FROM {x}) NOT BETWEEN 2024 AND 2025",
     "{x} < TIMESTAMP '2024-01-01' OR {x} >= TIMESTAMP '2026-01-01'", ENGINES_BOTH, NO_YEAR_OF_INFINITY),
    ("year-between-one-year-vs-list", "EXTRACT(YEAR FROM {x}) BETWEEN 2024 AND 2024",
     "EXTRACT(YEAR FROM {x}) IN (2023, 2024)", ENGINES_BOTH, False),
    ("year-vs-range", "EXTRACT(YEAR FROM {x}) = 2024", "{x} >= TIMESTAMP '2024-01-01' AND {x} < TIMESTAMP '2025-01-01'",
     ENGINES_BOTH, True),
    ("month-cut-between-vs-range", "date_trunc('month', {x}) BETWEEN TIMESTAMP '2024-01-01' AND TIMESTAMP '2024-06-01'",
     "{x} >= TIMESTAMP '2024-01-01' AND {x} < TIMESTAMP '2024-07-01'", ENGINES_BOTH, True),
    ("month-cut-not-between-vs-outside", "date_trunc('month', {x}) NOT BETWEEN TIMESTAMP '2024-01-01' AND TIMESTAMP '2024-06-01'",
     "{x} < TIMESTAMP '2024-01-01' OR {x} >= TIMESTAMP '2024-07-01'", ENGINES_BOTH, True),
    ("month-cut-between-vs-between", "date_trunc('month', {x}) BETWEEN TIMESTAMP '2024-01-01' AND TIMESTAMP '2024-06-01'",
     "{x} BETWEEN TIMESTAMP '2024-01-01' AND TIMESTAMP '2024-06-01'", ENGINES_BOTH, False),
    ("year-call-vs-range", "year({x}) = 2024", "{x} >= TIMESTAMP '2024-01-01' AND {x} < TIMESTAMP '2025-01-01'",
     ["duckdb"], True),
    ("year-and-month-calls-vs-range", "year({x}) = 2024 AND month({x}) = 6",
     "{x} >= TIMESTAMP '2024-06-01' AND {x} < TIMESTAMP '2024-07-01'", ["duckdb"], True),
    ("year-call-between-vs-extract", "year({x}) BETWEEN 2023 AND 2024", "EXTRACT(YEAR FROM {x}) IN (2023, 2024)",
     ["duckdb"], True),
    ("year-call-vs-at-least", "year({x}) = 2024", "year({x}) >= 2024", ["duckdb"], False),
    ("datepart-call-vs-range", "datepart('year', {x}) = 2024",
     "{x} >= TIMESTAMP '2024-01-01' AND {x} < TIMESTAMP '2025-01-01'", ["duckdb"], True),
    ("year-and-later-months-vs-range", "EXTRACT(YEAR FROM {x}) = 2024 AND EXTRACT(MONTH FROM {x}) > 2",
     "{x} >= TIMESTAMP '2024-03-01' AND {x} < TIMESTAMP '2025-01-01'", ENGINES_BOTH, True),
    ("year-and-months-not-listed-vs-range", "EXTRACT(YEAR FROM {x}) = 2024 AND EXTRACT(MONTH FROM {x}) NOT IN (1, 2)",
     "{x} >= TIMESTAMP '2024-03-01' AND {x} < TIMESTAMP '2025-01-01'", ENGINES_BOTH, True),
    ("year-month-and-day-vs-day-range",
     "EXTRACT(DAY FROM {x}) = 31 AND EXTRACT(YEAR FROM {x}) = 2024 AND EXTRACT(MONTH FROM {x}) = 12",
     "{x} >= TIMESTAMP '2024-12-31' AND {x} < TIMESTAMP '2025-01-01'", ENGINES_BOTH, True),
    ("year-month-and-later-days-vs-range",
     "EXTRACT(YEAR FROM {x}) = 2024 AND EXTRACT(MONTH FROM {x}) = 6 AND EXTRACT(DAY FROM {x}) BETWEEN 15 AND 31",
     "{x} >= TIMESTAMP '2024-06-15' AND {x} < TIMESTAMP '2024-07-01'", ENGINES_BOTH, True),
    ("year-and-months-from-june-vs-from-july", "EXTRACT(YEAR FROM {x}) = 2024 AND EXTRACT(MONTH FROM {x}) >= 6",
     "{x} >= TIMESTAMP '2024-07-01' AND {x} < TIMESTAMP '2025-01-01'", ENGINES_BOTH, False),
    ("year-month-and-days-after-vs-day-after", "EXTRACT(YEAR FROM {x}) = 2024 AND EXTRACT(MONTH FROM {x}) = 6 AND "
     "EXTRACT(DAY FROM {x}) > 14", "{x} >= TIMESTAMP '2024-06-16' AND {x} < TIMESTAMP '2024-07-01'", ENGINES_BOTH, False),
    ("year-month-and-day-calls-vs-range", "year({x}) = 2024 AND month({x}) = 12 AND day({x}) = 31",
     "{x} >= TIMESTAMP '2024-12-31' AND {x} < TIMESTAMP '2025-01-01'", ["duckdb"], True),
    ("month-number-vs-month-range", "EXTRACT(YEAR FROM {x}) * 100 + EXTRACT(MONTH FROM {x}) = 202412",
     "{x} >= TIMESTAMP '2024-12-01' AND {x} < TIMESTAMP '2025-01-01'", ENGINES_BOTH, True),
    ("month-number-below-vs-before-month", "100 * EXTRACT(YEAR FROM {x}) + EXTRACT(MONTH FROM {x}) < 202412",
     "{x} < TIMESTAMP '2024-12-01'", ENGINES_BOTH, False),
    ("month-number-at-most-vs-before-month", "EXTRACT(MONTH FROM {x}) + EXTRACT(YEAR FROM {x}) * 100 <= 202412",
     "{x} < TIMESTAMP '2024-12-01'", ENGINES_BOTH, False),
    ("year-and-day-of-year-vs-day-range", "EXTRACT(YEAR FROM {x}) = 2024 AND EXTRACT(DOY FROM {x}) >= 366",
     "{x} >= TIMESTAMP '2024-12-31' AND {x} < TIMESTAMP '2025-01-01'", ENGINES_BOTH, True),
]
# Conditions on a date, whose days are whole: one day against its range, a list of days against their runs, the year
# with its day of the year or with its month as one number. (id, condition a over {x}, condition b, engines, same)
DAY_RANGES = [
    ("day-vs-day-range", "{x} = DATE '2024-12-31'", "{x} >= DATE '2024-12-31' AND {x} < DATE '2025-01-01'",
     ENGINES_BOTH, True),
    ("not-day-vs-outside-day", "{x} <> DATE '2024-12-31'", "{x} < DATE '2024-12-31' OR {x} > DATE '2024-12-31'",
     ENGINES_BOTH, True),
    ("day-vs-two-day-range", "{x} = DATE '2024-12-31'", "{x} BETWEEN DATE '2024-12-31' AND DATE '2025-01-01'",
     ENGINES_BOTH, False),
    ("days-following-listed-vs-between", "{x} IN (DATE '2025-01-01', DATE '2024-12-31')",
     "{x} BETWEEN DATE '2024-12-31' AND DATE '2025-01-01'", ENGINES_BOTH, True),
    ("days-apart-listed-vs-between", "{x} IN (DATE '2023-12-31', DATE '2024-01-20')",
     "{x} BETWEEN DATE '2023-12-31' AND DATE '2024-01-20'", ENGINES_BOTH, False),
    ("days-not-listed-vs-outside", "{x} NOT IN (DATE '2024-03-31', DATE '2024-04-01')",
     "{x} < DATE '2024-03-31' OR {x} >= DATE '2024-04-02'", ENGINES_BOTH, True),
    ("leap-day-of-year-vs-day", "EXTRACT(YEAR FROM {x}) = 2024 AND EXTRACT(DOY FROM {x}) = 60", "{x} = DATE '2024-02-29'",
     ENGINES_BOTH, True),
    ("day-of-year-vs-next-day", "EXTRACT(YEAR FROM {x}) = 2024 AND EXTRACT(DOY FROM {x}) = 91", "{x} = DATE '2024-04-01'",
     ENGINES_BOTH, False),
    ("day-of-year-calls-vs-range", "year({x}) = 2024 AND dayofyear({x}) > 59",
     "{x} >= DATE '2024-02-29' AND {x} < DATE '2025-01-01'", ["duckdb"], True),
    ("month-number-past-year-vs-next-year", "EXTRACT(YEAR FROM {x}) * 100 + EXTRACT(MONTH FROM {x}) >= 202413",
     "{x} >= DATE '2025-01-01'", ENGINES_BOTH, False),
    ("month-number-above-vs-after-month", "EXTRACT(YEAR FROM {x}) * 100 + EXTRACT(MONTH FROM {x}) > 202403",
     "{x} >= DATE '2024-04-01'", ENGINES_BOTH, False),
    ("month-number-vs-month-end", "EXTRACT(YEAR FROM {x}) * 100 + EXTRACT(MONTH FROM {x}) = 202403",
     "{x} >= DATE '2024-03-01' AND {x} < DATE '2024-03-31'", ENGINES_BOTH, False),
    ("month-number-calls-vs-range", "year({x}) * 100 + month({x}) = 202412",
     "{x} >= DATE '2024-12-01' AND {x} < DATE '2025-01-01'", ["duckdb"], True),
]
DAY_PLACES = {
    "where": ("SELECT date_key FROM date_dim WHERE {p}", "full_date"),
    "left-join-on": ("SELECT s.sale_id, d.date_key FROM fact_sales s LEFT JOIN date_dim d "
                     "ON d.date_key = s.sold_date_key AND ({p})", "d.full_date"),
    "count-filter": ("SELECT is_holiday, COUNT(*) FILTER (WHERE {p}) AS n FROM date_dim GROUP BY is_holiday",
                     "full_date"),
}
# place -> the query holding a condition over {x}
PART_PLACES = {
    "where": ("SELECT sale_id FROM fact_sales WHERE {p}", "sold_at"),
    "left-join-on": ("SELECT c.customer_id, s.sale_id FROM customers c LEFT JOIN fact_sales s "
                     "ON s.customer_id = c.customer_id AND ({p})", "s.sold_at"),
    "count-filter": ("SELECT customer_id, COUNT(*) FILTER (WHERE {p}) AS n FROM fact_sales GROUP BY customer_id",
                     "sold_at"),
}
PART_BOUNDS_BY_PLACE = [(PART_BOUNDS, PART_PLACES), (DAY_RANGES, DAY_PLACES)]
PAIRS += [{"id": f"{pid}-in-{place}", "family": "rewrite" if same else "lookalike", "same": same is not False,
           "differs_on": list(same) if isinstance(same, tuple) else [], "engines": engines,
           "a": text.format(p=a.format(x=x)), "b": text.format(p=b.format(x=x))}
          for bounds, places in PART_BOUNDS_BY_PLACE
          for pid, a, b, engines, same in bounds for place, (text, x) in places.items()]
# A part NULL where the range it is read as is FALSE (an infinite instant's, where it has no such part) differs from
# that range only where a NULL does not drop the row as FALSE does: an output, under NOT; not in a WHEN.
# condition -> (a over {x}, b over {x}); place -> query over {p}; rows (condition, place, same as in PART_BOUNDS)
NULL_PART_CONDITIONS = {
    "year": ("EXTRACT(YEAR FROM {x}) = 2024", "{x} >= TIMESTAMP '2024-01-01' AND {x} < TIMESTAMP '2025-01-01'"),
    "year-and-month": ("EXTRACT(YEAR FROM {x}) = 2024 AND EXTRACT(MONTH FROM {x}) = 6",
                       "{x} >= TIMESTAMP '2024-06-01' AND {x} < TIMESTAMP '2024-07-01'"),
    "month-number": ("EXTRACT(YEAR FROM {x}) * 100 + EXTRACT(MONTH FROM {x}) = 202412",
                     "{x} >= TIMESTAMP '2024-12-01' AND {x} < TIMESTAMP '2025-01-01'"),
}
NULL_PART_PLACES = {
    "output": "SELECT sale_id, {p} AS hit FROM fact_sales",
    "not": "SELECT sale_id FROM fact_sales WHERE NOT ({p})",
    "when": "SELECT sale_id, CASE WHEN {p} THEN 1 ELSE 0 END AS hit FROM fact_sales",
}
NULL_PARTS = [("year", "output", NO_YEAR_OF_INFINITY), ("year", "not", NO_YEAR_OF_INFINITY), ("year", "when", True),
              ("year-and-month", "output", NO_YEAR_OF_INFINITY), ("year-and-month", "when", True),
              ("month-number", "output", False), ("month-number", "not", False), ("month-number", "when", True)]
PAIRS += [{"id": f"{cond}-vs-range-as-{place}", "family": "rewrite" if same else "lookalike", "same": same is not False,
           "differs_on": list(same) if isinstance(same, tuple) else [], "engines": ENGINES_BOTH,
           "a": NULL_PART_PLACES[place].format(p=NULL_PART_CONDITIONS[cond][0].format(x="sold_at")),
           "b": NULL_PART_PLACES[place].format(p=NULL_PART_CONDITIONS[cond][1].format(x="sold_at"))}
          for cond, place, same in NULL_PARTS]
# An integer's strict bound keeps the rows of the inclusive one at the next integer, in each place a condition
# stands; a quotient DuckDB computes as a double is no integer. (id, condition a over {x}, condition b, engines, same)
INTEGER_BOUNDS = [
    ("open-bounds-vs-between", "{x} > 2 AND {x} < 7", "{x} BETWEEN 3 AND 6", ENGINES_BOTH, True),
    ("above-vs-at-least-next", "{x} > 3", "{x} >= 4", ENGINES_BOTH, True),
    ("below-vs-at-most-previous", "{x} < 5", "{x} <= 4", ENGINES_BOTH, True),
    ("not-at-most-vs-at-least-next", "NOT ({x} <= 3)", "{x} >= 4", ENGINES_BOTH, True),
    ("not-between-vs-outside-steps", "{x} NOT BETWEEN 3 AND 6", "{x} <= 2 OR {x} >= 7", ENGINES_BOTH, True),
    ("above-vs-at-least", "{x} > 3", "{x} >= 3", ENGINES_BOTH, False),
    ("open-bounds-vs-wider-between", "{x} > 2 AND {x} < 7", "{x} BETWEEN 3 AND 7", ENGINES_BOTH, False),
    ("below-vs-at-most", "{x} < 3", "{x} <= 3", ENGINES_BOTH, False),
    ("double-quotient-above-vs-at-least-next", "{x} / 2 > 1", "{x} / 2 >= 2", ["duckdb"], False),
]
PAIRS += [{"id": f"integer-{pid}-in-{place}", "family": "rewrite" if same else "lookalike", "same": same,
           "engines": engines, "a": text.format(p=a.format(x=x.replace("sold_at", "returned_date_key"))),
           "b": text.format(p=b.format(x=x.replace("sold_at", "returned_date_key")))}
          for pid, a, b, engines, same in INTEGER_BOUNDS for place, (text, x) in PART_PLACES.items()]
# An aggregate of each row's matches, in a scalar subquery per outer row against the LEFT JOIN grouped by the outer
# row's key. A customer with no order is one padded row in the join: COUNT(*) counts it as 1, COUNT of a column no
# match leaves NULL (the key, a join key) as 0 like the subquery; an aggregate that skips NULLs gives NULL both ways,
# but not over an argument that is not NULL with its column. (id, aggregate in the subquery, in the join, same rows)
PER_ROW_AGGREGATES = [
    ("count-star-vs-count-of-key", "COUNT(*)", "COUNT(o.order_id)", True),
    ("count-one-vs-count-of-join-key", "COUNT(1)", "COUNT(o.customer_id)", True),
    ("count-star-vs-count-star", "COUNT(*)", "COUNT(*)", False),
    ("count-star-vs-count-of-nullable", "COUNT(*)", "COUNT(o.discount)", False),
    ("count-of-nullable", "COUNT(o.discount)", "COUNT(o.discount)", True),
    ("count-distinct", "COUNT(DISTINCT o.channel)", "COUNT(DISTINCT o.channel)", True),
    ("sum", "SUM(o.discount)", "SUM(o.discount)", True),
    ("coalesced-sum", "COALESCE(SUM(o.discount), 0)", "COALESCE(SUM(o.discount), 0)", True),
    ("sum-of-coalesced", "SUM(COALESCE(o.discount, 0))", "SUM(COALESCE(o.discount, 0))", False),
    ("latest", "MAX(o.order_date)", "MAX(o.order_date)", True),
    ("latest-vs-earliest", "MAX(o.order_date)", "MIN(o.order_date)", False),
    ("count-and-sum", "COUNT(*) + SUM(o.discount)", "COUNT(o.order_id) + SUM(o.discount)", True),
]
# Where the subquery stands and what the join groups by: (id, query a over {a}, query b over {b}, same rows)
PER_ROW_SHAPES = [
    ("per-customer", "SELECT c.customer_id, (SELECT {a} FROM orders o WHERE o.customer_id = c.customer_id) AS v "
     "FROM customers c",
     "SELECT c.customer_id, {b} AS v FROM customers c LEFT JOIN orders o ON o.customer_id = c.customer_id "
     "GROUP BY c.customer_id", True),
    ("matches-filtered-in-on", "SELECT c.customer_id, (SELECT {a} FROM orders o WHERE o.customer_id = c.customer_id "
     "AND o.status = 'paid') AS v FROM customers c",
     "SELECT c.customer_id, {b} AS v FROM customers c LEFT JOIN orders o ON o.customer_id = c.customer_id "
     "AND o.status = 'paid' GROUP BY c.customer_id", True),
    ("matches-filtered-in-where", "SELECT c.customer_id, (SELECT {a} FROM orders o WHERE o.customer_id = c.customer_id "
     "AND o.status = 'paid') AS v FROM customers c",
     "SELECT c.customer_id, {b} AS v FROM customers c LEFT JOIN orders o ON o.customer_id = c.customer_id "
     "WHERE o.status = 'paid' GROUP BY c.customer_id", False),
    ("filtered-customers-with-name", "SELECT c.customer_id, c.name, (SELECT {a} FROM orders o "
     "WHERE o.customer_id = c.customer_id) AS v FROM customers c WHERE c.country = 'US'",
     "SELECT c.customer_id, c.name, {b} AS v FROM customers c LEFT JOIN orders o ON o.customer_id = c.customer_id "
     "WHERE c.country = 'US' GROUP BY c.customer_id, c.name", True),
    ("grouped-by-country", "SELECT c.country, (SELECT {a} FROM orders o WHERE o.customer_id = c.customer_id) AS v "
     "FROM customers c",
     "SELECT c.country, {b} AS v FROM customers c LEFT JOIN orders o ON o.customer_id = c.customer_id "
     "GROUP BY c.country", False),
    # Outer rows that repeat a value: the grouping makes one row of each.
    ("outer-rows-repeat", "SELECT p.customer_id, (SELECT {a} FROM orders o WHERE o.customer_id = p.customer_id) AS v "
     "FROM orders p",
     "SELECT p.customer_id, {b} AS v FROM orders p LEFT JOIN orders o ON o.customer_id = p.customer_id "
     "GROUP BY p.customer_id", False),
]
PAIRS += [{"id": f"per-row-{aid}-{sid}", "family": "rewrite" if a_same and s_same else "lookalike",
           "same": a_same and s_same, "a": sa.format(a=a), "b": sb.format(b=b)}
          for aid, a, b, a_same in PER_ROW_AGGREGATES for sid, sa, sb, s_same in PER_ROW_SHAPES]
# The same against a LEFT JOIN to the grouping of the orders by customer: a customer with no order reads the
# grouping's columns as NULL, which a SUM or MAX over no rows gives too, but not a COUNT (0). An inner join drops
# that customer. (id, aggregate in the subquery, in the grouping, the join's output over m.v, join, same rows)
PER_ROW_GROUPINGS = [
    ("latest", "MAX(o.order_date)", "MAX(o.order_date)", "m.v", "LEFT JOIN", True),
    ("sum", "SUM(o.discount)", "SUM(o.discount)", "m.v", "LEFT JOIN", True),
    ("coalesced-sum", "COALESCE(SUM(o.discount), 0)", "SUM(o.discount)", "COALESCE(m.v, 0)", "LEFT JOIN", True),
    ("coalesced-vs-bare-sum", "COALESCE(SUM(o.discount), 0)", "SUM(o.discount)", "m.v", "LEFT JOIN", False),
    ("earliest-vs-latest", "MIN(o.order_date)", "MAX(o.order_date)", "m.v", "LEFT JOIN", False),
    ("count-vs-grouped-count", "COUNT(*)", "COUNT(*)", "m.v", "LEFT JOIN", False),
    ("latest-inner-join", "MAX(o.order_date)", "MAX(o.order_date)", "m.v", "JOIN", False),
]
PAIRS += [{"id": f"per-row-{gid}-vs-joined-grouping", "family": "rewrite" if same else "lookalike", "same": same,
           "a": f"SELECT c.customer_id, c.name, (SELECT {a} FROM orders o WHERE o.customer_id = c.customer_id) AS v "
                "FROM customers c",
           "b": f"SELECT c.customer_id, c.name, {outer} AS v FROM customers c {join} (SELECT o.customer_id, {b} AS v "
                "FROM orders o GROUP BY o.customer_id) m ON m.customer_id = c.customer_id"}
          for gid, a, b, outer, join, same in PER_ROW_GROUPINGS]
# COUNT over no rows is 0 where the grouping gives NULL: COALESCE(m.n, 0) is the count, which the LEFT JOIN
# grouped by the customer gives as COUNT of an order's column, never as COUNT(*) (1 for a customer without orders).
COALESCED_COUNT = ("SELECT c.customer_id, COALESCE(m.n, 0) AS n FROM customers c LEFT JOIN (SELECT o.customer_id, "
                   "COUNT(*) AS n FROM orders o GROUP BY o.customer_id) m ON m.customer_id = c.customer_id")
PAIRS += [{"id": f"{pid}-vs-coalesced-grouped-count", "family": "rewrite" if same else "lookalike", "same": same,
           "a": a, "b": COALESCED_COUNT} for pid, a, same in [
    ("per-row-count", "SELECT c.customer_id, (SELECT COUNT(*) FROM orders o WHERE o.customer_id = c.customer_id) AS n "
                      "FROM customers c", True),
    ("grouped-join-count-of-key", "SELECT c.customer_id, COUNT(o.order_id) AS n FROM customers c LEFT JOIN orders o "
                                  "ON o.customer_id = c.customer_id GROUP BY c.customer_id", True),
    ("grouped-join-count-star", "SELECT c.customer_id, COUNT(*) AS n FROM customers c LEFT JOIN orders o "
                                "ON o.customer_id = c.customer_id GROUP BY c.customer_id", False)]]
# A value read at a time zone is another instant per zone, and a cast to an instant reads the session's zone: the
# zone decides the rows wherever the value stands. The same zone over the same column, however qualified, is alike.
ZONED_PLACES = {"output": "SELECT f.sale_id, {e} AS t FROM fact_sales f",
                "filter": "SELECT f.sale_id FROM fact_sales f WHERE {e} > TIMESTAMPTZ '2024-01-01 00:00:00+00'"}
ZONED = [
    ("zone-vs-other-zone", "f.sold_at AT TIME ZONE 'America/New_York'", "f.sold_at AT TIME ZONE 'UTC'",
     ("output", "filter"), False),
    ("zone-vs-session-cast", "f.sold_at AT TIME ZONE 'America/New_York'", "CAST(f.sold_at AS TIMESTAMPTZ)",
     ("output", "filter"), False),
    ("hour-at-zone-vs-other-zone", "EXTRACT(HOUR FROM f.sold_at AT TIME ZONE 'Asia/Tokyo')",
     "EXTRACT(HOUR FROM f.sold_at AT TIME ZONE 'UTC')", ("output",), False),
    ("day-at-zone-vs-other-zone", "date_trunc('day', f.sold_at AT TIME ZONE 'Asia/Tokyo')",
     "date_trunc('day', f.sold_at AT TIME ZONE 'UTC')", ("output",), False),
    ("zone-vs-same-zone-unqualified", "f.sold_at AT TIME ZONE 'Asia/Tokyo'", "sold_at AT TIME ZONE 'Asia/Tokyo'",
     ("output", "filter"), True),
]
PAIRS += [{"id": f"{zid}-in-{place}", "family": "rewrite" if same else "lookalike", "same": same,
           "a": ZONED_PLACES[place].format(e=a), "b": ZONED_PLACES[place].format(e=b)}
          for zid, a, b, places, same in ZONED for place in places]
# The zone stays with the value it reads: swapped between two columns, read off each side of a self-join, or read
# twice (an instant at a zone is a wall clock, which reads at a zone as an instant again).
ZONE_SHAPES = [
    ("zones-swapped-between-columns",
     "SELECT f.sale_id, f.sold_at AT TIME ZONE 'UTC' AS u, f.sold_at AT TIME ZONE 'Asia/Tokyo' AS k FROM fact_sales f",
     "SELECT f.sale_id, f.sold_at AT TIME ZONE 'Asia/Tokyo' AS u, f.sold_at AT TIME ZONE 'UTC' AS k FROM fact_sales f",
     False),
    ("zones-kept-between-columns-unqualified",
     "SELECT f.sale_id, f.sold_at AT TIME ZONE 'UTC' AS u, f.sold_at AT TIME ZONE 'Asia/Tokyo' AS k FROM fact_sales f",
     "SELECT sale_id, sold_at AT TIME ZONE 'UTC' AS u, sold_at AT TIME ZONE 'Asia/Tokyo' AS k FROM fact_sales",
     True),
    ("self-join-side-read-at-zone",
     "SELECT a.sale_id, b.sale_id AS other, a.sold_at AT TIME ZONE 'UTC' AS t FROM fact_sales a "
     "JOIN fact_sales b ON a.customer_id = b.customer_id",
     "SELECT a.sale_id, b.sale_id AS other, b.sold_at AT TIME ZONE 'UTC' AS t FROM fact_sales a "
     "JOIN fact_sales b ON a.customer_id = b.customer_id", False),
    ("wall-clock-read-at-second-zone",
     "SELECT f.sale_id, EXTRACT(HOUR FROM (f.sold_at AT TIME ZONE 'UTC') AT TIME ZONE 'Asia/Tokyo') AS h FROM fact_sales f",
     "SELECT f.sale_id, EXTRACT(HOUR FROM f.sold_at AT TIME ZONE 'UTC') AS h FROM fact_sales f", False),
    ("wall-clock-at-other-zones",
     "SELECT f.sale_id FROM fact_sales f WHERE (f.sold_at AT TIME ZONE 'UTC') AT TIME ZONE 'Asia/Tokyo' "
     "< TIMESTAMP '2024-06-15 12:00:00'",
     "SELECT f.sale_id FROM fact_sales f WHERE (f.sold_at AT TIME ZONE 'UTC') AT TIME ZONE 'America/New_York' "
     "< TIMESTAMP '2024-06-15 12:00:00'", False),
]
PAIRS += [{"id": zid, "family": "rewrite" if same else "lookalike", "same": same, "a": a, "b": b}
          for zid, a, b, same in ZONE_SHAPES]
# A date read at a zone: PostgreSQL reads it as an instant in the session's zone (a wall clock results), DuckDB as
# a wall clock (an instant results). Each spelt-out cast agrees with one engine only.
DAY_AT_ZONE = "SELECT f.sale_id, {d} AT TIME ZONE 'Asia/Tokyo' AS t FROM fact_sales f"
PAIRS += [{"id": f"day-at-zone-vs-{name}", "family": "rewrite", "same": True, "differs_on": [differs],
           "a": DAY_AT_ZONE.format(d="CAST(f.sold_at AS DATE)"), "b": DAY_AT_ZONE.format(d=f"CAST(CAST(f.sold_at AS DATE) AS {to})")}
          for name, to, differs in [("instant", "TIMESTAMPTZ", "duckdb"), ("wall-clock", "TIMESTAMP", "postgres")]]
# Against a constant, IS DISTINCT FROM is <> or NULL and IS NOT DISTINCT FROM is = and not NULL, as values; a filter
# drops a NULL as FALSE, so there = alone stands for IS NOT DISTINCT FROM. Same rows per place: (where, output).
DISTINCT_PLACES = {"where": "SELECT c.customer_id FROM customers c WHERE {p}",
                   "output": "SELECT c.customer_id, {p} AS x FROM customers c"}
DISTINCT_TESTS = [
    ("distinct-from-vs-not-equal-or-null", "c.segment IS DISTINCT FROM 'smb'", "c.segment <> 'smb' OR c.segment IS NULL",
     (True, True)),
    ("distinct-from-vs-null-or-not-equal", "'smb' IS DISTINCT FROM c.segment", "c.segment IS NULL OR 'smb' <> c.segment",
     (True, True)),
    ("not-distinct-from-vs-equal", "c.segment IS NOT DISTINCT FROM 'smb'", "c.segment = 'smb'", (True, False)),
    ("not-not-distinct-from-vs-distinct-from", "NOT (c.segment IS NOT DISTINCT FROM 'smb')",
     "c.segment IS DISTINCT FROM 'smb'", (True, True)),
    ("distinct-from-vs-not-equal", "c.segment IS DISTINCT FROM 'smb'", "c.segment <> 'smb'", (False, False)),
    ("not-distinct-from-vs-equal-or-null", "c.segment IS NOT DISTINCT FROM 'smb'",
     "c.segment = 'smb' OR c.segment IS NULL", (False, False)),
    ("not-not-distinct-from-vs-not-equal", "NOT (c.segment IS NOT DISTINCT FROM 'smb')", "c.segment <> 'smb'",
     (False, False)),
]
PAIRS += [{"id": f"{did}-in-{place}", "family": "rewrite" if same else "lookalike", "same": same,
           "a": text.format(p=a), "b": text.format(p=b)}
          for did, a, b, sames in DISTINCT_TESTS for (place, text), same in zip(DISTINCT_PLACES.items(), sames)]
# A value never NULL (a NOT NULL column, arithmetic of them) meets its NULL tests as a filter:
# x = x keeps every row, IS [NOT] DISTINCT FROM is = or <>; a nullable one keeps them apart.
NOT_NULL_TESTS = [
    ("not-null-distinct-from-vs-not-equal", "c.country IS DISTINCT FROM 'US'", "c.country <> 'US'", True),
    ("not-null-not-distinct-from-vs-equal", "'US' IS NOT DISTINCT FROM c.country", "c.country = 'US'", True),
    ("not-null-values-not-distinct-vs-equal", "c.customer_id IS NOT DISTINCT FROM c.customer_id + 0",
     "c.customer_id = c.customer_id + 0", True),
    ("not-null-self-equal-vs-no-filter", "c.country = c.country", "1 = 1", True),
    ("not-null-self-equal-vs-not-null", "c.customer_id = c.customer_id", "c.country IS NOT NULL", True),
    ("nullable-self-equal-vs-no-filter", "c.segment = c.segment", "1 = 1", False),
    ("nullable-distinct-from-vs-not-equal", "c.customer_id IS DISTINCT FROM c.referred_by",
     "c.customer_id <> c.referred_by", False),
    ("not-null-distinct-from-null-vs-not-equal", "c.country IS DISTINCT FROM NULL", "c.country <> NULL", False),
]
# The same tests give the same values wherever a value stands: an output, a CASE's condition.
NOT_NULL_PLACES = dict(DISTINCT_PLACES, case="SELECT c.customer_id, CASE WHEN {p} THEN 1 ELSE 0 END AS x FROM customers c")
PAIRS += [{"id": f"{nid}-in-{place}", "family": "rewrite" if same else "lookalike", "same": same,
           "a": NOT_NULL_PLACES[place].format(p=a), "b": NOT_NULL_PLACES[place].format(p=b)}
          for nid, a, b, same in NOT_NULL_TESTS for place in NOT_NULL_PLACES]
# A star is its item's columns in their order, beside a per-row subquery as anywhere else.
PER_ROW_COUNT = "(SELECT COUNT(*) FROM orders o WHERE o.customer_id = c.customer_id) AS n"
CUSTOMER_COLUMNS = "c.customer_id, c.name, c.segment, c.country, c.referred_by"
PAIRS += [{"id": f"star-per-row-count-vs-{sid}", "family": "rewrite" if same else "lookalike", "same": same,
           "a": f"SELECT c.*, {PER_ROW_COUNT} FROM customers c", "b": b} for sid, b, same in [
    ("grouped-count", f"SELECT c.*, COALESCE(m.n, 0) AS n FROM customers c LEFT JOIN (SELECT o.customer_id, "
                      "COUNT(*) AS n FROM orders o GROUP BY o.customer_id) m ON m.customer_id = c.customer_id", True),
    ("spelt-out", f"SELECT {CUSTOMER_COLUMNS}, {PER_ROW_COUNT} FROM customers c", True),
    ("grouped-join", f"SELECT {CUSTOMER_COLUMNS}, COUNT(o.order_id) AS n FROM customers c LEFT JOIN orders o "
                     f"ON o.customer_id = c.customer_id GROUP BY {CUSTOMER_COLUMNS}", True),
    ("columns-reordered", f"SELECT c.customer_id, c.segment, c.name, c.country, c.referred_by, {PER_ROW_COUNT} "
                          "FROM customers c", False),
    ("grouped-join-count-star", f"SELECT {CUSTOMER_COLUMNS}, COUNT(*) AS n FROM customers c LEFT JOIN orders o "
                                f"ON o.customer_id = c.customer_id GROUP BY {CUSTOMER_COLUMNS}", False)]]

# COUNT(*) of the rows a value is not NULL on is COUNT of the value, over no grouping.
COUNT_OF_VALUE = "SELECT COUNT(o.discount) AS n FROM orders o"
PAIRS += [{"id": f"{cid}-vs-count-of-value", "family": "rewrite" if same else "lookalike", "same": same, "a": a,
           "b": COUNT_OF_VALUE} for cid, a, same in [
    ("count-where-not-null", "SELECT COUNT(*) AS n FROM orders o WHERE o.discount IS NOT NULL", True),
    ("count-one-where-not-null", "SELECT COUNT(1) AS n FROM orders WHERE discount IS NOT NULL", True),
    ("count-where-null", "SELECT COUNT(*) AS n FROM orders o WHERE o.discount IS NULL", False),
    ("count-where-other-not-null", "SELECT COUNT(*) AS n FROM orders o WHERE o.status IS NOT NULL", False)]]

SEEDS = range(6)
BATCH = 20  # pairs per statement: far longer statements plan slower than they save
# Compiling a long batch costs PostgreSQL seconds; one DuckDB thread keeps the order of a LIMIT without ORDER BY
# that of the rows as loaded, as in PostgreSQL.
SESSION = {"postgres": "SET jit = off", "duckdb": "SET threads = 1"}

# name -> (columns as (name, type, nullable), primary key, foreign keys as (columns, table, columns))
TABLES = {
    "date_dim": ([("date_key", "INTEGER", False), ("full_date", "DATE", False), ("year", "INTEGER", False),
                  ("month", "INTEGER", False), ("quarter", "INTEGER", False), ("is_holiday", "BOOLEAN", True)],
                 ["date_key"], []),
    "customers": ([("customer_id", "INTEGER", False), ("name", "VARCHAR(30)", True), ("segment", "VARCHAR(20)", True),
                   ("country", "VARCHAR(2)", False), ("referred_by", "INTEGER", True)],
                  ["customer_id"], []),
    "products": ([("product_id", "INTEGER", False), ("category", "VARCHAR(20)", True),
                  ("list_price", "DECIMAL(10,2)", False)],
                 ["product_id"], []),
    "orders": ([("order_id", "INTEGER", False), ("customer_id", "INTEGER", False), ("order_date", "DATE", False),
                ("ship_date_key", "INTEGER", True), ("status", "VARCHAR(10)", True), ("channel", "VARCHAR(10)", False),
                ("discount", "INTEGER", True)],
               ["order_id"], [(["customer_id"], "customers", ["customer_id"]),
                              (["ship_date_key"], "date_dim", ["date_key"])]),
    "order_items": ([("order_id", "INTEGER", False), ("line_no", "INTEGER", False), ("product_id", "INTEGER", False),
                     ("quantity", "INTEGER", False), ("unit_price", "DECIMAL(10,2)", True)],
                    ["order_id", "line_no"], [(["order_id"], "orders", ["order_id"]),
                                              (["product_id"], "products", ["product_id"])]),
    "fact_sales": ([("sale_id", "INTEGER", False), ("sold_date_key", "INTEGER", False),
                    ("returned_date_key", "INTEGER", True), ("customer_id", "INTEGER", True),
                    ("product_id", "INTEGER", False), ("sold_at", "TIMESTAMP", True), ("amount", "DECIMAL(10,2)", True),
                    ("qty", "INTEGER", False)],
                   ["sale_id"], [(["sold_date_key"], "date_dim", ["date_key"]),
                                 (["returned_date_key"], "date_dim", ["date_key"]),
                                 (["customer_id"], "customers", ["customer_id"]),
                                 (["product_id"], "products", ["product_id"])]),
}

SCHEMA = q.Schema.from_json(json.dumps({"dialect": "postgres", "tables": {
    name: {"primary_key": pk,
           "columns": [{"name": c, "type": t, "nullable": n} for c, t, n in cols],
           "foreign_keys": [{"columns": fc, "references": {"table": rt, "columns": rc}} for fc, rt, rc in fks]}
    for name, (cols, pk, fks) in TABLES.items()}}))


def create_statements():
    for name, (cols, pk, fks) in TABLES.items():
        parts = [f"{c} {t}" + ("" if n else " NOT NULL") for c, t, n in cols]
        parts.append(f"PRIMARY KEY ({', '.join(pk)})")
        parts += [f"FOREIGN KEY ({', '.join(fc)}) REFERENCES {rt} ({', '.join(rc)})" for fc, rt, rc in fks]
        yield f"CREATE TABLE {name} ({', '.join(parts)})"


class Raw(str):
    """SQL text put into a VALUES row as it stands."""


def literal(v):
    if v is None:
        return "NULL"
    if isinstance(v, Raw):
        return str(v)
    if isinstance(v, bool):
        return "TRUE" if v else "FALSE"
    return f"'{v}'" if isinstance(v, str) else str(v)


DAYS = ["2023-12-31", "2024-01-15", "2024-01-20", "2024-02-29", "2024-03-31", "2024-04-01", "2024-06-15",
        "2024-07-04", "2024-12-31", "2025-01-01"]
ORDER_DATES = ["2023-12-30", "2024-01-15", "2024-01-15", "2024-06-01", "2024-06-01", "2024-12-31", "2025-01-02"]
SOLD_AT = [None, "2023-12-31 23:59:59", "2024-01-01 00:00:00", "2024-06-15 12:30:00", "2024-12-31 00:00:00",
           "2024-12-31 10:00:00", "2025-01-01 00:00:00"]
PRICES = ["5.00", "12.50", "20.00"]
INFINITE_DAYS = {3: ("infinity", "-infinity"), 5: ("-infinity",)}  # data set -> its infinite days


def seeded_rows(seed):
    """Rows per table: seed 0 leaves every table empty, seed 1 fills only the dimensions."""
    rng = random.Random(seed)
    rows = {name: [] for name in TABLES}
    if seed == 0:
        return rows
    days = rng.sample(DAYS, rng.randint(6, len(DAYS)))
    for key, day in enumerate(days, 1):
        d = datetime.date.fromisoformat(day)
        rows["date_dim"].append((key, Raw(f"DATE '{day}'"), d.year, d.month, (d.month + 2) // 3,
                                 rng.choice([True, False, None])))
    customers = range(1, rng.randint(4, 8))
    for cid in customers:
        rows["customers"].append((cid, rng.choice(["ann", "bob", "cy", "ann", None]), rng.choice(["smb", "ent", None]),
                                  rng.choice(["US", "DE", "FR"]), rng.choice([None, None, 99, *customers])))
    products = range(1, rng.randint(3, 5))
    prices = {}
    for pid in products:
        prices[pid] = rng.choice(PRICES)
        rows["products"].append((pid, rng.choice(["toys", "books", None]), prices[pid]))
    if seed == 1:
        return rows
    buyers = rng.sample(list(customers), max(1, len(customers) - 2))  # some customers never order
    for oid in range(1, rng.randint(8, 18)):
        rows["orders"].append((oid, rng.choice(buyers), Raw(f"DATE '{rng.choice(ORDER_DATES)}'"),
                               rng.choice([None, rng.randint(1, len(days))]),
                               rng.choice(["paid", "open", "void", None]), rng.choice(["web", "store"]),
                               rng.choice([None, None, 0, 2, 5, 8, 10, 12])))
        for line in range(1, rng.randint(1, 4)):
            pid = rng.choice(list(products)[:-1])  # the last product is never ordered
            rows["order_items"].append((oid, line, pid, rng.randint(1, 3), rng.choice([None, prices[pid]])))
    for sid in range(1, rng.randint(6, 16)):
        sold_at = rng.choice(SOLD_AT)
        rows["fact_sales"].append((sid, rng.randint(1, len(days)), rng.choice([None, rng.randint(1, len(days))]),
                                   rng.choice([None, *customers]), rng.choice(list(products)),
                                   Raw(f"TIMESTAMP '{sold_at}'") if sold_at else None,
                                   rng.choice([None, *PRICES]), rng.randint(1, 3)))
    for table in rows.values():
        rng.shuffle(table)  # a physical order that is not the key's
    # The infinite days and instants both engines hold, past every other, whose parts they give as NULL or as that
    # infinity: each with a day of the dimension, an order and a sale. Added after the draws, which stay as they were.
    for k, day in enumerate(INFINITE_DAYS.get(seed, ()), len(days) + 1):
        rows["date_dim"].append((k, Raw(f"DATE '{day}'"), 0, 0, 0, None))
        rows["orders"].append((len(rows["orders"]) + 1, buyers[-1], Raw(f"DATE '{day}'"), k, "paid", "web", None))
        rows["fact_sales"].append((len(rows["fact_sales"]) + 1, k, None, buyers[0], 1, Raw(f"TIMESTAMP '{day}'"),
                                   PRICES[0], 1))
    return rows


def load(engine, seed):
    for statement in create_statements():
        engine.script(statement)
    for table, rows in seeded_rows(seed).items():  # parents before children
        if rows:
            engine.script(f"INSERT INTO {table} VALUES " +
                          ", ".join("(" + ", ".join(literal(v) for v in r) + ")" for r in rows))


def probe(pair):
    """One row for the pair: its id, how many rows the two multisets do not share, and how many rows they give."""
    return (f"SELECT '{pair['id']}' AS k, * FROM (WITH pair_a AS ({pair['a']}), pair_b AS ({pair['b']}) SELECT "
            "(SELECT COUNT(*) FROM ((SELECT * FROM pair_a EXCEPT ALL SELECT * FROM pair_b) UNION ALL "
            "(SELECT * FROM pair_b EXCEPT ALL SELECT * FROM pair_a)) d) AS unshared, "
            "(SELECT COUNT(*) FROM (SELECT * FROM pair_a UNION ALL SELECT * FROM pair_b) n) AS n) r")


def same_on(pair, dialect):
    """Whether the pair's rows agree on that engine (a rewrite may differ on some, as `differs_on` names)."""
    return pair["same"] and dialect not in pair.get("differs_on", ())


def engines_of(pair):
    return pair.get("engines", list(ENGINES))


@pytest.fixture(scope="module")
def rows(engine_servers):
    """Per pair and engine: the seeds whose rows differ, and whether the pair gives rows on any seed."""
    differ, nonempty = collections.defaultdict(list), set()
    for dialect in ENGINES:
        pairs = [p for p in PAIRS if dialect in engines_of(p)]
        for seed in SEEDS:
            engine = engine_servers.get(dialect).database(f"fresh{seed}")
            engine.reset()
            load(engine, seed)
            if dialect in SESSION:
                engine.script(SESSION[dialect])
            answers = []
            for i in range(0, len(pairs), BATCH):
                batch = pairs[i:i + BATCH]
                try:
                    answers += engine.run(" UNION ALL ".join(probe(p) for p in batch))
                except Exception:
                    for p in batch:  # name the pair the engine refuses
                        engine.run(probe(p))
                    raise
            for k, unshared, n in answers:
                if unshared:
                    differ[k, dialect].append(seed)
                if n:
                    nonempty.add((k, dialect))
    return differ, nonempty


def verdicts(pair):
    """The verdicts in each dialect the pair runs in, both ways round."""
    return {(d, order): q.check_equivalence(x, y, SCHEMA, d)
            for d in engines_of(pair) for order, (x, y) in (("a,b", (pair["a"], pair["b"])),
                                                            ("b,a", (pair["b"], pair["a"])))}


VERDICTS = {p["id"]: verdicts(p) for p in PAIRS}


def waits(pair, what):
    marks = [pytest.mark.xfail(strict=True, reason=f"issue {pair['awaits']}: {what}")] if "awaits" in pair else []
    return pytest.param(pair, id=pair["id"], marks=marks)


def wrongly_equivalent(pair, differ):
    """The verdicts that say equivalent in a dialect whose engine gives other rows."""
    return [f"{d} ({o}): rows differ on seeds {differ[pair['id'], d]}"
            for (d, o), v in VERDICTS[pair["id"]].items() if v["equivalent"] and differ[pair["id"], d]]


@pytest.mark.parametrize("pair", PAIRS, ids=[p["id"] for p in PAIRS])
def test_label_matches_rows(rows, pair):
    differ, nonempty = rows
    for d in engines_of(pair):
        assert (pair["id"], d) in nonempty, f"no rows on any {d} data set: the pair proves nothing"
        assert (not differ[pair["id"], d]) == same_on(pair, d), f"{d}: rows differ on seeds {differ[pair['id'], d]}"


@pytest.mark.parametrize("pair", [waits(p, "called equivalent although rows differ")
                                  for p in PAIRS if not p["same"] or p.get("differs_on")])
def test_never_equivalent_when_rows_differ(rows, pair):
    differ, _ = rows
    assert not wrongly_equivalent(pair, differ)


@pytest.mark.parametrize("pair", [waits(p, "a true rewrite not yet recognised") for p in PAIRS if p["same"]])
def test_true_rewrite_recognised(pair):
    missed = {f"{d} ({o})": v["validation_errors"] or [x["description"] for x in v["differences"]]
              for (d, o), v in VERDICTS[pair["id"]].items() if not v["equivalent"] and same_on(pair, d)}
    assert not missed


def test_differences_read_as_sql():
    unreadable = {f"{p['id']} {d} ({o})": planner_internals(v)
                  for p in PAIRS for (d, o), v in VERDICTS[p["id"]].items() if planner_internals(v)}
    assert not unreadable


SIDES = re.compile(r"only in A: (.*); only in B: (.*)$")


def sides_told_alike(verdict):
    """The differences whose two sides read as the same SQL, which tells the reader nothing."""
    out = []
    descriptions = [d["description"] for d in verdict["differences"]]
    for text in descriptions:
        if (m := SIDES.search(text)) and m.group(1) == m.group(2):
            out.append(text)
    only_a = {t.removeprefix("Filters only in query A: ") for t in descriptions if t.startswith("Filters only in query A: ")}
    only_b = {t.removeprefix("Filters only in query B: ") for t in descriptions if t.startswith("Filters only in query B: ")}
    return out + sorted(only_a & only_b)


# Two readings of one table (or two derived tables over it) without aliases both write the table's name.
SIDES_WAIT = {"except-of-one-table-branches-swapped": "two unaliased readings of one table are written alike",
              "two-derived-tables-filters-swapped": "two unaliased readings of one table are written alike"}


@pytest.mark.parametrize("pair", [
    pytest.param(p, id=p["id"], marks=[pytest.mark.xfail(strict=True, reason=f"issue 92: {SIDES_WAIT[p['id']]}")]
                 if p["id"] in SIDES_WAIT else []) for p in PAIRS])
def test_difference_sides_read_apart(pair):
    alike = {f"{d} ({o})": sides_told_alike(v) for (d, o), v in VERDICTS[pair["id"]].items() if sides_told_alike(v)}
    assert not alike


# What the differences of a pair must say of its queries, and what they must never say (a pattern), in every
# dialect and either way round: a set operation as written, one cap for one OFFSET ... FETCH, the branches of a
# union each with their own filters, a subquery's condition only inside it, output names as SQL.
TEXTS = [
    ("limit-offset-vs-offset-fetch-other-count", "LIMIT 2 OFFSET 2 over orders", r"FETCH FIRST"),
    # A derived table keeps the names the outer query reads it by.
    ("per-row-latest-inner-join-vs-joined-grouping", "max(o.order_date) AS v FROM orders o GROUP BY",
     r"max\(o\.order_date\) FROM orders o GROUP BY"),
    ("union-all-of-filters-vs-or", "UNION ALL SELECT orders.status", r"UNION (?!ALL)"),
    ("or-vs-union-of-filters-on-non-key", "over orders WHERE orders.discount > 0 OR orders.channel = 'web'",
     r"orders, orders|discount > 0 AND"),
    ("not-in-subquery-filter-vs-outer-filter", "NOT IN (SELECT c.referred_by FROM customers c WHERE c.country = 'US')",
     r"\); c\.country = 'US'|; c\.country = 'US'$"),
    ("rollup-vs-union-all-of-filtered-total", "UNION ALL SELECT CAST(NULL AS VARCHAR), count(*)",
     r" AS NULL\b|UNION (?!ALL)"),
    ("self-join-filter-side", "Filters only in query A: c.country = 'US'", r"read otherwise"),
    ("self-join-sides-swapped-filter-side", "Filters only in query B: r.country = 'US'", r"join structure"),
    ("in-subquery-vs-distinct-join-other-side-filtered",
     "customers c WHERE EXISTS (SELECT 1 FROM orders o WHERE o.status = 'paid' AND c.customer_id = o.customer_id)",
     r"A: (.*)\. B: \1$"),
    # Two readings of one dimension, both joined in each text: what differs is the column read from it.
    ("role-playing-date-group", "sd.month in A and rd.month in B", r"IS NOT NULL|join structure|number of joins"),
    ("role-playing-date-filter", "Filters only in query A: sd.quarter = 1", r"IS NOT NULL|join structure|number of joins"),
    ("except-of-keys-vs-complement-filter",
     "SELECT orders.order_id FROM orders EXCEPT SELECT orders.order_id FROM orders WHERE orders.discount > 3",
     r"anti-join|EXCEPT ALL"),
    ("cross-join-derived-max-vs-min-subquery", "CROSS JOIN (SELECT max(fact_sales.qty) AS m FROM fact_sales) t",
     r"CROSS JOIN fact_sales\b"),
    # Casts the planner adds to make operands alike, which neither text wrote.
    ("timestamp-below-date-vs-below-later-instant", "fact_sales.sold_at < DATE '2024-12-31'",
     r"CAST\(fact_sales\.sold_at|CAST\(CAST\(|CAST\('"),
    ("year-of-instant-at-least-vs-after", "fact_sales.sold_at", r"CAST\(fact_sales\.sold_at"),
    ("amount-divided-by-other-integer", "fact_sales.amount / 3 in A", r"CAST\(3 AS"),
    # A rank read through the name its derived table gives it, without the cast the planner puts on it.
    ("fetch-with-ties-vs-limit", "rank() OVER (ORDER BY orders.order_date) <= 2", r"CAST\(rank|DECIMAL\(20, 0\)"),
    # A grouped derived table with its grouping.
    ("join-to-filtered-grouping-vs-window",
     "(SELECT orders.channel, count(*) AS n FROM orders WHERE orders.status = 'paid' GROUP BY orders.channel) t",
     r"'paid'\) t"),
    # What is missing is said so, not listed as an empty side or an order.
    ("limit-without-order-vs-ordered", "LIMIT without ORDER BY keeps rows of the engine's choice", r"ties of no"),
    ("unqualified-column-binds-inner", "Computed output expressions differ", r"nothing else"),
    # NULLs placed as the dialect places them unasked show no NULLS, those placed otherwise do.
    ("window-desc-vs-desc-nulls-first", "row_number() OVER (ORDER BY orders.discount DESC, orders.order_id) in A",
     r"DESC NULLS LAST"),
    ("window-desc-vs-desc-nulls-last", "row_number() OVER (ORDER BY orders.discount DESC, orders.order_id) in A",
     r"DESC NULLS FIRST"),
    # An aggregate over grouping sets, as the query computes it.
    ("rollup-sum-of-flags-vs-filtered-count", "column 2 is sum(CASE WHEN fact_sales.qty > 1 THEN 1 ELSE 0 END) in A",
     r"CAST\(fact_sales\.qty"),
    # A subquery's table and conditions stay inside the condition that holds it.
    ("except-vs-not-in-nullable-column",
     "B: DISTINCT referred_by over customers WHERE customers.referred_by NOT IN (SELECT orders.customer_id FROM orders",
     r"over customers, orders|AND orders\.channel"),
    # A condition read by its bounds to compare it shows as written: parts, strict bounds, whole numbers.
    ("year-and-months-from-june-vs-from-july-in-where",
     "Filters only in query A: EXTRACT(YEAR FROM fact_sales.sold_at) = 2024 AND EXTRACT(MONTH FROM fact_sales.sold_at) >= 6",
     r"TIMESTAMP '2024-06-01"),
    ("year-month-and-days-after-vs-day-after-in-where", "AND EXTRACT(DAY FROM fact_sales.sold_at) > 14",
     r"TIMESTAMP '2024-06-15"),
    ("day-of-year-vs-next-day-in-where", "EXTRACT(DOY FROM date_dim.full_date) = 91", r"2024-03-31"),
    ("integer-above-vs-at-least-in-where", "Filters only in query A: fact_sales.returned_date_key > 3", r">= 4"),
    ("integer-below-vs-at-most-in-where", "Filters only in query A: fact_sales.returned_date_key < 3", r"<= 2"),
    # A call read backwards to compare it shows as written.
    ("lead-reversed-in-filter-other-offset",
     "Filters only in query A: lead(orders.order_date, 2) OVER (PARTITION BY orders.customer_id ORDER BY orders.order_id)",
     r"lag\(orders\.order_date, 2\)|ORDER BY orders\.order_id DESC\) computed over orders; only in B: lag"),
    ("lag-vs-lead-same-order", "lead(orders.discount) OVER (PARTITION BY orders.customer_id ORDER BY orders.order_id)",
     r"lag\(orders\.discount\) OVER \(PARTITION BY orders\.customer_id ORDER BY orders\.order_id DESC"),
    # The cast the planner puts on a sum to meet COALESCE's other operand.
    ("coalesced-sum-having-vs-sum-having", "Filters only in query A: coalesce(sum(fact_sales.amount), 0)", r"CAST\(sum"),
    # A written cast that is the whole column is shown: the rows are the same ones, the values not.
    ("amount-cast-to-integer-vs-amount", "column 2 (amount) is CAST(fact_sales.amount AS INTEGER) in A",
     r"in both|only in A: fact_sales\.amount AS"),
    ("grouped-sum-cast-to-integer-vs-sum", "column 2 (total) is CAST(sum(fact_sales.amount) AS INTEGER) in A",
     r"in both|only in A: sum\(fact_sales\.amount\) AS"),
    # EXCEPT over rows a key tells apart, told as written; EXCEPT ALL over values that repeat stays ALL.
    ("except-of-keys-vs-not-exists-filtered",
     "A: SELECT customers.customer_id FROM customers EXCEPT SELECT orders.customer_id FROM orders", r"EXCEPT ALL"),
    ("except-all-of-repeating-values-vs-not-exists", "FROM customers EXCEPT ALL SELECT customers.country", r"^$"),
    # A subquery's aggregate is computed for each outer row it reads, without the planner's cast on its sum.
    ("correlated-coalesced-sum-vs-left-join-sum",
     "coalesce((SELECT sum(s.amount) FROM fact_sales s WHERE s.customer_id = c.customer_id), 0)",
     r"aggregates all rows|one row of aggregates|CAST\(\(SELECT|DECIMAL\(21"),
    ("per-row-count-star-vs-count-of-nullable-per-customer",
     "A aggregates, in a subquery, the rows of each outer row computing count(*)", r"aggregates all rows|one row of aggregates"),
    ("distinct-over-left-join-vs-left-join", "DISTINCT country over customers c LEFT JOIN orders o",
     r"customers c, orders o"),
    # One row per key: an order on the key leaves no ties, whether DISTINCT ON or ROW_NUMBER() = 1 keeps the row.
    ("distinct-on-limit-vs-first-row-per-partition-limit-other-direction", "ORDER BY differs under LIMIT",
     r"ties of|without ORDER BY"),
    # An ordered-set aggregate with the ordering it reads its values from.
    ("grouped-percentile-above-vs-step-past", "percentile_cont(0.5) WITHIN GROUP (ORDER BY t.amount) > 5",
     r"percentile_cont\(0\.5 ORDER BY"),
    # An aggregate FILTER as written, not as the CASE the plan holds.
    ("year-between-one-year-vs-list-in-count-filter", "count(*) FILTER (WHERE ", r"CASE WHEN"),
    ("month-cut-between-vs-between-in-count-filter", "count(*) FILTER (WHERE ", r"CASE WHEN"),
    # A UNION ALL as its branches, not one filter ORed.
    ("union-all-of-exclusive-ranges-vs-one-range", "UNION ALL SELECT fact_sales.sale_id", r" OR fact_sales\.amount"),
    # NOT EXISTS as written; a condition inside the subquery on one side and the NOT EXISTS on the other is held by both.
    ("not-in-nullable-vs-not-exists-filtered",
     "orders o WHERE NOT EXISTS (SELECT 1 FROM order_items i WHERE i.line_no > 1 AND o.discount = i.quantity)",
     r"Filters only in query B: i\.line_no > 1|anti-join"),
    ("window-count-filter-other-status", "count(*) FILTER (WHERE orders.status = 'paid') OVER (PARTITION BY",
     r"CASE WHEN"),
    ("repeated-output-name-vs-other-column", "Different output column names: 'order_id' vs 'customer_id'", r"dup"),
    ("avg-filter-vs-avg-case-else-zero", "avg(orders.discount) FILTER (WHERE orders.channel = 'web')", r"CAST\("),
    ("left-join-year-in-on-vs-range-in-where",
     "INNER JOIN orders o ON c.customer_id = o.customer_id WHERE o.order_date >= DATE '2024-01-01'",
     r"A (groups by .*); B \1$|A: (GROUP BY .*); B: \2$"),
    # A date part as the EXTRACT written, in every dialect: not the planner's call, nor the decimal PostgreSQL
    # returns it in, nor the whole number it is compared with as a double.
    ("defaulted-year-vs-other-year", "Filters only in query A: coalesce(EXTRACT(YEAR FROM orders.order_date), 2024) = 2024",
     r"date_part|2024\.0|2023\.0|DECIMAL\(38"),
    ("app-group-by-expression-and-its-column-vs-distinct",
     "GROUP BY EXTRACT(YEAR FROM orders.order_date), orders.order_date", r"date_part|DECIMAL\(38"),
    # A cast the query wrote, once: not over the planner's cast to the same type.
    ("bare-numeric-vs-numeric-of-scale", "column 2 (p) is CAST(products.list_price / 3 AS ", r"CAST\(CAST\("),
    # An instant with a time zone as that type, never the local TIMESTAMP.
    ("instant-with-time-zone-before-vs-local-before-next-day",
     "CAST(fact_sales.sold_at AS TIMESTAMP WITH TIME ZONE) < TIMESTAMP WITH TIME ZONE '2024-06-15 12:30:00+00'",
     r"AS TIMESTAMP\)"),
    ("per-row-sum-of-coalesced-per-customer", "only in A: (SELECT sum(coalesce(o.discount, 0))", r"only in A: sum\(coalesce"),
    ("not-in-nullable-vs-not-exists-filtered", "Different subquery tests", r"\b0 vs 1\b"),
    # A whole number compared with arithmetic over parts, without the fraction of the double it is read as.
    ("month-number-vs-range-as-output", "= 202412", r"202412\.0"),
    ("defaulted-year-vs-other-year", "orders.order_date), 2024)",
     r"CAST\(|DOUBLE PRECISION|\.0000"),
]


@pytest.mark.parametrize("pair_id, told, never", TEXTS, ids=[t[0] for t in TEXTS])
def test_difference_texts_follow_the_queries(pair_id, told, never):
    for (d, o), v in VERDICTS[pair_id].items():
        texts = [x["description"] for x in v["differences"]]
        assert any(told in t for t in texts) or o == "b,a", (d, texts)
        assert not [t for t in texts if re.search(never, t)], (d, o)


@pytest.mark.parametrize("pair", PAIRS, ids=[p["id"] for p in PAIRS])
def test_verdict_same_both_ways_round(pair):
    for d in engines_of(pair):
        ab, ba = VERDICTS[pair["id"]][d, "a,b"], VERDICTS[pair["id"]][d, "b,a"]
        assert (ab["equivalent"], ab["decidable"]) == (ba["equivalent"], ba["decidable"]), d


def test_verdict_counts(rows, capsys):
    differ, _ = rows
    lines = []
    for family in ("lookalike", "rewrite"):
        pairs = [p for p in PAIRS if p["family"] == family]
        equal = [p for p in pairs if not any(differ[p["id"], d] for d in engines_of(p))]
        called = [p for p in pairs if all(v["equivalent"] for v in VERDICTS[p["id"]].values())]
        refused = [p for p in pairs if any(not v["decidable"] for v in VERDICTS[p["id"]].values())]
        wrong = [p["id"] for p in pairs if wrongly_equivalent(p, differ)]
        lines.append(f"{family}: {len(pairs)} pairs, {len(equal)} equal on the engines, {len(called)} called "
                     f"equivalent, {len(refused)} undecidable, {len(wrong)} wrongly equivalent"
                     + (f" {wrong}" if wrong else ""))
    with capsys.disabled():
        print("\n" + "\n".join(lines))
    assert PAIRS


# Integer arithmetic fails at its operands' width on both engines, so an INTEGER expression that
# overflows is never the same query as the one with an operand cast wider first, the column or the literal
# (a literal that fits 32 bits is an INTEGER). (id, expression over {q} and its constant {k}, the constant);
# each stands in every place of PLACES, against the text with {q} or {k} cast to BIGINT in each spelling.
NARROW_ARITHMETIC = [
    ("sum", "{q} + {k}", "2147483647"),
    ("sum-literal-first", "{k} + {q}", "2147483647"),
    ("difference-chain", "{q} - {k} - 10", "2147483647"),
    ("product", "{q} * {k}", "1000000000"),
]
WIDENINGS = {"operand": ("CAST({} AS BIGINT)", "quantity"), "literal": ("CAST({} AS BIGINT)", "k"),
             "literal-colons": ("{}::BIGINT", "k")}
PLACES = {
    "select": "SELECT order_id, {e} AS v FROM order_items",
    "where": "SELECT order_id FROM order_items WHERE {e} <> 0",
    "aggregate": "SELECT SUM({e}) AS v FROM order_items",
}
# (engine, expression id, place) where the engine never computes the expression on a row, so that the
# narrow text does not fail there: DuckDB moves the constant of a comparison across it and takes a
# constant addend out of SUM. The verdict is still asked there; the proof is the other engine's.
UNCOMPUTED = {("duckdb", i, "where") for i, _, _ in NARROW_ARITHMETIC} | {
    ("duckdb", "sum", "aggregate"), ("duckdb", "sum-literal-first", "aggregate")}


def widened(expression, constant, side):
    spelling, what = WIDENINGS[side]
    q, k = "quantity", constant
    if what == "quantity":
        q = spelling.format(q)
    else:
        k = spelling.format(k)
    return expression.format(q=q, k=k)


WIDENED = [pytest.param(text.format(e=e.format(q="quantity", k=k)), text.format(e=widened(e, k, side)),
                        [d for d in ENGINES if (d, i, p) not in UNCOMPUTED], id=f"{i}-{side}-{p}")
           for i, e, k in NARROW_ARITHMETIC for side in WIDENINGS for p, text in PLACES.items()]


@pytest.mark.parametrize("narrow,wide,proven", WIDENED)
def test_overflowing_integer_arithmetic_never_its_widened_form(rows, engine_servers, narrow, wide, proven):
    for dialect in ENGINES:
        if dialect in proven:
            engine = engine_servers.get(dialect).database(f"fresh{SEEDS[-1]}")  # a seed with order items
            assert engine.run(wide), f"{dialect}: the widened text gives no rows"
            with pytest.raises(Exception, match="(?i)out of range|overflow"):
                engine.run(narrow)
        for x, y in ((narrow, wide), (wide, narrow)):
            assert not q.check_equivalence(x, y, SCHEMA, dialect)["equivalent"], dialect


# The same written widening on both sides, however spelled or placed, is still one query.
SAME_WIDENING = [
    ("SELECT CAST(quantity AS BIGINT) + 1 AS v FROM order_items", "SELECT 1 + CAST(quantity AS BIGINT) AS v FROM order_items"),
    ("SELECT CAST(quantity AS BIGINT) * 2 AS v FROM order_items", "SELECT quantity::BIGINT * 2 AS v FROM order_items"),
    ("SELECT quantity + CAST(1 AS BIGINT) AS v FROM order_items", "SELECT CAST(1 AS BIGINT) + quantity AS v FROM order_items"),
    ("SELECT quantity * 2::BIGINT AS v FROM order_items", "SELECT quantity * CAST(2 AS BIGINT) AS v FROM order_items"),
]


@pytest.mark.parametrize("a,b", SAME_WIDENING)
def test_same_widening_both_sides_equivalent(a, b):
    for dialect in ENGINES:
        assert q.check_equivalence(a, b, SCHEMA, dialect)["equivalent"], dialect


# Rows are compared as a multiset: an ORDER BY that no LIMIT, OFFSET or row-picking construct reads only
# orders the rows returned, so the pair is equivalent and the order is told as a minor difference, as SQL.
ROW_ORDER_ONLY = [
    ("reversed", "SELECT order_id, order_date FROM orders ORDER BY order_date, order_id",
     "SELECT order_id, order_date FROM orders ORDER BY order_date DESC, order_id DESC"),
    ("added", "SELECT order_id FROM orders", "SELECT order_id FROM orders ORDER BY order_id"),
    ("set-operation", "SELECT status FROM orders UNION SELECT segment FROM customers ORDER BY 1",
     "SELECT status FROM orders UNION SELECT segment FROM customers ORDER BY 1 DESC"),
]


@pytest.mark.parametrize("a,b", [r[1:] for r in ROW_ORDER_ONLY], ids=[r[0] for r in ROW_ORDER_ONLY])
def test_row_order_alone_is_a_minor_difference(a, b):
    for dialect in ENGINES:
        for x, y in ((a, b), (b, a)):
            v = q.check_equivalence(x, y, SCHEMA, dialect)
            told = [(d["aspect"], d["severity"]) for d in v["differences"]]
            assert v["equivalent"] and told and set(told) == {("ordering", "minor")}, (dialect, v)
            assert not planner_internals(v), v


# The ORDER BY inside a derived table orders nothing the query above reads, though the derived table keeps one row
# per key: a LIMIT over it keeps rows of the engine's choice, never those of the query's own ordered DISTINCT ON.
# Kept out of PAIRS: one DuckDB thread and PostgreSQL happen to keep the inner order on the data sets, and several
# DuckDB threads do not. (id, the query's own, over the derived table)
UNORDERED_OVER_DERIVED = [
    ("first-row-per-partition",
     "SELECT DISTINCT ON (customer_id) customer_id, order_id FROM orders ORDER BY customer_id, order_id DESC LIMIT 2",
     "SELECT customer_id, order_id FROM (SELECT customer_id, order_id, ROW_NUMBER() OVER (PARTITION BY customer_id "
     "ORDER BY order_id DESC) AS rn FROM orders) t WHERE rn = 1 LIMIT 2"),
    ("distinct-on",
     "SELECT DISTINCT ON (customer_id) customer_id, order_id FROM orders ORDER BY customer_id, order_id DESC LIMIT 2",
     "SELECT t.customer_id, t.order_id FROM (SELECT DISTINCT ON (customer_id) customer_id, order_id FROM orders "
     "ORDER BY customer_id, order_id DESC) t LIMIT 2"),
]


@pytest.mark.parametrize("a,b", [u[1:] for u in UNORDERED_OVER_DERIVED], ids=[u[0] for u in UNORDERED_OVER_DERIVED])
def test_limit_over_ordered_derived_table_is_unordered(a, b):
    for dialect in ENGINES:
        for x, y in ((a, b), (b, a)):
            v = q.check_equivalence(x, y, SCHEMA, dialect)
            assert not v["equivalent"], (dialect, x)
            assert [d for d in v["differences"] if d["description"].startswith("LIMIT without ORDER BY")], v


# Rows picked by an order over joins: the order tells every row apart when it holds a primary key of each FROM
# item or keys that follow from it, an item joined on its whole primary key to a known column being known (a LEFT
# JOIN carries that only from its kept side). Each join is written with its ON condition either way round, under each
# construct of PICKING_OVER_JOINS; the pair is equivalent exactly where the order tells the rows apart, else its rows
# are the engine's choice among ties. (id, FROM clause with {on} for its conditions, the conditions, order, apart)
KEYED_JOINS = [
    ("fact-to-dimension", "orders o JOIN customers c ON {on}", ["c.customer_id = o.customer_id"], "o.order_id", True),
    ("left-join-to-dimension", "fact_sales s LEFT JOIN date_dim d ON {on}", ["d.date_key = s.returned_date_key"],
     "s.sale_id", True),
    ("chain-of-keys", "order_items i JOIN orders o ON {on} JOIN customers c ON {on}",
     ["o.order_id = i.order_id", "c.customer_id = o.customer_id"], "i.order_id, i.line_no", True),
    ("key-in-where", "orders o JOIN customers c ON c.country = 'US' WHERE {on}", ["c.customer_id = o.customer_id"],
     "o.order_id", True),
    ("both-keys-over-left-join", "customers c LEFT JOIN orders o ON {on}", ["o.customer_id = c.customer_id"],
     "c.customer_id, o.order_id", True),
    ("part-of-a-composite-key", "orders o JOIN order_items i ON {on}", ["i.order_id = o.order_id"], "o.order_id", False),
    ("dimension-key-to-many-facts", "customers c JOIN orders o ON {on}", ["o.customer_id = c.customer_id"],
     "c.customer_id", False),
    ("kept-side-from-the-padded-side", "customers c LEFT JOIN orders o ON {on}", ["o.customer_id = c.customer_id"],
     "o.order_id", False),
    ("padded-dimension-key", "date_dim d LEFT JOIN fact_sales s ON {on}", ["s.sold_date_key = d.date_key"],
     "d.date_key", False),
    ("equality-on-no-key", "orders o JOIN customers c ON {on}", ["c.name = o.status"], "o.order_id", False),
]
PICKING_OVER_JOINS = {
    "limit": "SELECT * FROM {f} ORDER BY {o} LIMIT 3",
    "offset": "SELECT * FROM {f} ORDER BY {o} LIMIT 2 OFFSET 1",
    "row-number": "SELECT *, ROW_NUMBER() OVER (ORDER BY {o}) AS r FROM {f}",
}


def written(clause, conditions, swapped):
    for c in conditions:
        left, right = c.split(" = ")
        clause = clause.replace("{on}", f"{right} = {left}" if swapped else c, 1)
    return clause


@pytest.mark.parametrize("construct", PICKING_OVER_JOINS)
@pytest.mark.parametrize("clause, conditions, order, apart", [k[1:] for k in KEYED_JOINS], ids=[k[0] for k in KEYED_JOINS])
def test_order_over_keyed_joins_tells_rows_apart(construct, clause, conditions, order, apart):
    a, b = (PICKING_OVER_JOINS[construct].format(o=order, f=written(clause, conditions, s)) for s in (False, True))
    for dialect in ENGINES:
        v = q.check_equivalence(a, b, SCHEMA, dialect)
        assert v["decidable"] and v["equivalent"] == apart, (dialect, v["differences"])
        if not apart:
            assert any("engine's choice" in d["description"] for d in v["differences"]), v["differences"]


# A text value that spells a call the comparison texts respell (COUNT(1) as COUNT(*)) is still only that value,
# in an output and in a filter. Kept out of PAIRS: their difference texts quote the values, which read like the
# planner's spelling of a count. (a, b), each pair giving other rows on a seed with orders.
TEXT_VALUES = [
    ("SELECT customer_id, CASE WHEN name IS NULL THEN 'count(1)' ELSE name END AS t FROM customers",
     "SELECT customer_id, CASE WHEN name IS NULL THEN 'count(*)' ELSE name END AS t FROM customers"),
    ("SELECT customer_id FROM customers WHERE COALESCE(name, 'count(1)') <> 'count(*)'",
     "SELECT customer_id FROM customers WHERE COALESCE(name, 'count(*)') <> 'count(*)'"),
    ("SELECT order_id, 'count(int64(1))' AS t FROM orders", "SELECT order_id, 'count(*)' AS t FROM orders"),
]


@pytest.mark.parametrize("a,b", TEXT_VALUES)
def test_text_value_spelling_a_call_is_only_a_value(rows, engine_servers, a, b):
    differs = []
    for dialect in ENGINES:
        for seed in SEEDS:
            engine = engine_servers.get(dialect).database(f"fresh{seed}")
            differs.append(collections.Counter(map(tuple, engine.run(a))) != collections.Counter(map(tuple, engine.run(b))))
        for x, y in ((a, b), (b, a)):
            assert not q.check_equivalence(x, y, SCHEMA, dialect)["equivalent"], dialect
    assert any(differs), "the pair gives the same rows on every data set: it proves nothing"


# MariaDB writes a rollup as GROUP BY ... WITH ROLLUP; its super-aggregate rows hold NULL in the rolled-up keys
# there too, so a HAVING on such a key is never the WHERE of its text. (a, b), proven on the seeded customers.
ROLLUP_SUFFIX = [
    ("SELECT segment, COUNT(*) AS n FROM customers GROUP BY segment WITH ROLLUP HAVING segment = 'smb'",
     "SELECT segment, COUNT(*) AS n FROM customers WHERE segment = 'smb' GROUP BY segment WITH ROLLUP"),
    ("SELECT segment, country, COUNT(*) AS n FROM customers GROUP BY segment, country WITH ROLLUP HAVING country = 'US'",
     "SELECT segment, country, COUNT(*) AS n FROM customers WHERE country = 'US' GROUP BY segment, country WITH ROLLUP"),
]


@pytest.mark.parametrize("a,b", ROLLUP_SUFFIX)
def test_having_on_rolled_up_key_is_no_where_on_mariadb(engine_servers, a, b):
    engine = engine_servers.get("mysql").database("fresh_rollup")
    engine.reset()
    engine.script(next(s for s in create_statements() if s.startswith("CREATE TABLE customers ")))
    differs = []
    for seed in SEEDS[1:]:
        engine.script("DELETE FROM customers")
        engine.script("INSERT INTO customers VALUES " +
                      ", ".join("(" + ", ".join(literal(v) for v in r) + ")" for r in seeded_rows(seed)["customers"]))
        differs.append(collections.Counter(map(tuple, engine.run(a))) != collections.Counter(map(tuple, engine.run(b))))
    assert any(differs), "the pair gives the same rows on every data set: it proves nothing"
    for x, y in ((a, b), (b, a)):
        assert not q.check_equivalence(x, y, SCHEMA, "mysql")["equivalent"]


# A timestamp compared with DATE 'd' meets that day's midnight, as it meets the text of the day, on the engines
# whose dialects say so: MariaDB's DATETIME too. (comparison with {d} for the day, the day)
DAY_BOUNDS = [("sold_at >= {d}", "2024-12-31"), ("sold_at < {d}", "2024-06-15"), ("{d} = sold_at", "2024-12-31"),
              ("sold_at <> {d}", "2024-01-01"), ("{d} < sold_at", "2023-12-31")]
INSTANT_TYPES = {"postgres": "TIMESTAMP", "duckdb": "TIMESTAMP", "mysql": "DATETIME"}


@pytest.mark.parametrize("dialect", INSTANT_TYPES)
def test_date_meets_timestamp_at_midnight(scratch_engine, dialect):
    engine = scratch_engine(dialect, "fresh_instants")
    engine.script(f"CREATE TABLE fact_sales (sale_id INTEGER PRIMARY KEY, sold_at {INSTANT_TYPES[dialect]})")
    engine.script("INSERT INTO fact_sales VALUES " + ", ".join(
        f"({i}, {literal(t) if t else 'NULL'})" for i, t in enumerate(SOLD_AT, 1)))
    for comparison, day in DAY_BOUNDS:
        a, b, text = (f"SELECT sale_id FROM fact_sales WHERE {comparison.format(d=d)}"
                      for d in (f"DATE '{day}'", f"'{day}'", f"'{day} 00:00:00'"))
        assert sorted(engine.run(a)) == sorted(engine.run(b)) == sorted(engine.run(text)), comparison
        for x, y in ((a, b), (a, text), (text, a)):
            assert q.check_equivalence(x, y, SCHEMA, dialect)["equivalent"], (dialect, x, y)


# Calls and clauses the engines refuse before they run: a window's default of a type its value does not
# meet, or one that does not read as it; a DISTINCT ON whose ORDER BY does not begin with its keys. The
# binder refuses what the engine refuses and takes what it takes, so no verdict is decided on text the
# engine rejects. (table, key, value columns, defaults)
STAND_INS = [
    ("fact_sales", "sale_id", ["sold_at", "amount", "qty"],
     ["0", "NULL", "'none'", "'2020-01-01'", "'7'", "amount", "qty", "sold_at"]),
    ("orders", "order_id", ["order_date", "status", "discount"],
     ["0", "'none'", "'2020-01-01'", "status", "order_date", "discount"]),
]
DISTINCT_ON = [
    ("customer_id", "customer_id", ["order_id", "customer_id, order_id DESC", "1, order_id", "order_date, customer_id",
                                    "customer_id", None]),
    ("customer_id", "customer_id AS c", ["c, order_id", "order_id, c"]),
    ("customer_id, channel", "customer_id, channel", ["channel, customer_id, order_id", "channel, order_id", "channel",
                                                      "customer_id, customer_id, channel", "customer_id, order_id"]),
]
REFUSALS = ([f"SELECT {key}, {fn}({v}, 1, {d}) OVER (ORDER BY {key}) AS p FROM {table}"
             for table, key, values, defaults in STAND_INS for v in values for d in defaults for fn in ("lag", "lead")] +
            [f"SELECT DISTINCT ON ({on}) {items}, order_id FROM orders" + (f" ORDER BY {o}" if o else "")
             for on, items, orders in DISTINCT_ON for o in orders])


@pytest.fixture(scope="module")
def loaded(engine_servers):
    engines = {}
    for dialect in ENGINES:
        engine = engine_servers.get(dialect).database("fresh_refusals")
        engine.reset()
        load(engine, 2)  # facts too: a default is cast only where a row takes it
        engines[dialect] = engine
    return engines


@pytest.mark.parametrize("dialect", ENGINES)
@pytest.mark.parametrize("sql", REFUSALS)
def test_refused_where_the_engine_refuses(loaded, dialect, sql):
    try:
        loaded[dialect].run(sql)
        refused = None
    except Exception as e:  # the engine's own error
        refused = str(e).splitlines()[0]
    verdict = q.check_equivalence(sql, sql, SCHEMA, dialect)
    assert bool(verdict["validation_errors"]) == bool(refused), (refused, verdict["validation_errors"])
    if refused:
        assert not verdict["equivalent"] and verdict["confidence"] == 0.0


# An aggregate of only an outer query's columns belongs to that outer query, wherever its subquery stands: the
# engines refuse the text unless that query can be grouped there, and the plan would count it per subquery row.
# (place, query, whether the engines run it); each is refused, against itself and against the same text with the
# aggregate over the subquery's own rows: as invalid where the engines refuse it.
OUTER_AGGREGATES = [
    ("select-list", "SELECT c.customer_id, (SELECT COUNT(c.segment) FROM orders o "
                    "WHERE o.customer_id = c.customer_id) AS n FROM customers c", False),
    ("where", "SELECT c.customer_id FROM customers c WHERE (SELECT COUNT(c.segment) FROM orders o "
              "WHERE o.customer_id = c.customer_id) > 0", False),
    ("exists-having", "SELECT c.customer_id FROM customers c WHERE EXISTS (SELECT 1 FROM orders o "
                      "WHERE o.customer_id = c.customer_id HAVING MAX(c.referred_by) > 0)", False),
    ("in-subquery", "SELECT c.customer_id FROM customers c WHERE c.customer_id IN "
                    "(SELECT MAX(c.customer_id) FROM orders o)", False),
    ("join-on", "SELECT c.customer_id FROM customers c JOIN orders o ON o.customer_id = c.customer_id "
                "AND (SELECT COUNT(c.name) FROM orders o2) > 0", False),
    ("order-by", "SELECT c.customer_id FROM customers c ORDER BY (SELECT COUNT(c.segment) FROM orders o)", False),
    ("derived-in-subquery", "SELECT c.customer_id, (SELECT t.x FROM (SELECT COUNT(c.segment) AS x FROM orders o) t) "
                            "AS n FROM customers c", False),
    ("filter-only", "SELECT c.customer_id, (SELECT COUNT(*) FILTER (WHERE c.referred_by > 0) FROM orders o) AS n "
                    "FROM customers c", False),
    ("grouped-having", "SELECT c.segment FROM customers c GROUP BY c.segment HAVING (SELECT COUNT(c.name)) > 0", True),
    ("ungrouped-alone", "SELECT (SELECT SUM(c.referred_by) FROM orders o LIMIT 1) AS n FROM customers c", True),
]
OWN_ROWS = {"COUNT(c.segment)": "COUNT(o.status)", "MAX(c.referred_by)": "MAX(o.discount)",
            "MAX(c.customer_id)": "MAX(o.customer_id)", "COUNT(c.name)": "COUNT(*)",
            "SUM(c.referred_by)": "SUM(o.discount)", "c.referred_by > 0": "o.discount > 0"}


def own_rows(sql):
    for outer, own in OWN_ROWS.items():
        sql = sql.replace(outer, own)
    return sql


@pytest.mark.parametrize("place, sql, runs", OUTER_AGGREGATES, ids=[o[0] for o in OUTER_AGGREGATES])
def test_aggregate_of_outer_columns_is_refused(rows, engine_servers, place, sql, runs):
    for dialect in ENGINES:
        engine = engine_servers.get(dialect).database(f"fresh{SEEDS[-1]}")
        try:
            engine.run(sql)
            ran = True
        except Exception:
            ran = False
        assert ran == runs, f"{dialect} {'runs' if ran else 'refuses'} it"
        engine.run(own_rows(sql))  # the lookalike is valid SQL
        for x, y in ((sql, sql), (sql, own_rows(sql)), (own_rows(sql), sql)):
            v = q.check_equivalence(x, y, SCHEMA, dialect)
            assert not v["decidable"] and not v["equivalent"], (dialect, v)
            # Validation refuses what the engines refuse; what they run is still never decided.
            told = "only columns of an outer query" if runs else "failed validation"
            assert any(told in e for e in v["validation_errors"]), v
        assert q.check_equivalence(own_rows(sql), own_rows(sql), SCHEMA, dialect)["decidable"]


# Pairs whose rows hang on a setting or a collation the seeded engines do not vary: the session's zone (a cast to an
# instant reads it, a value read at a named zone does not) and the order a collation gives texts. The engines here run
# in one zone and one collation, so the references are what both dialects document.
SETTING_BOUND = [
    ("utc-vs-session-cast", "SELECT f.sale_id FROM fact_sales f WHERE f.sold_at AT TIME ZONE 'UTC' > "
                            "TIMESTAMPTZ '2024-01-01 00:00:00+00'",
     "SELECT f.sale_id FROM fact_sales f WHERE CAST(f.sold_at AS TIMESTAMPTZ) > TIMESTAMPTZ '2024-01-01 00:00:00+00'"),
    ("zones-swapped-between-columns", "SELECT f.sold_at AT TIME ZONE 'UTC' AS u, f.sold_at AT TIME ZONE 'Asia/Tokyo' AS "
                                      "k FROM fact_sales f",
     "SELECT f.sold_at AT TIME ZONE 'Asia/Tokyo' AS u, f.sold_at AT TIME ZONE 'UTC' AS k FROM fact_sales f"),
    ("zone-and-session-cast-swapped", "SELECT f.sold_at AT TIME ZONE 'UTC' AS u, CAST(f.sold_at AS TIMESTAMPTZ) AS k "
                                      "FROM fact_sales f",
     "SELECT CAST(f.sold_at AS TIMESTAMPTZ) AS u, f.sold_at AT TIME ZONE 'UTC' AS k FROM fact_sales f"),
    ("collated-vs-plain-order", "SELECT c.customer_id FROM customers c WHERE c.name COLLATE \"C\" < 'b'",
     "SELECT c.customer_id FROM customers c WHERE c.name < 'b'"),
]


@pytest.mark.parametrize("a, b", [(a, b) for _, a, b in SETTING_BOUND], ids=[i for i, _, _ in SETTING_BOUND])
def test_setting_bound_values_never_equivalent(a, b):
    for d in ENGINES:
        for x, y in ((a, b), (b, a)):
            v = q.check_equivalence(x, y, SCHEMA, d)
            assert not v["equivalent"], (d, x, y)


# A LIMIT over a whole set operation whose ORDER BY holds every column it returns: rows tied in that order are one
# row, so which of them it keeps gives the same rows; an order short of a column, or over a text (which may tie with
# another spelling), leaves the choice to the engine. (a, b, whether the pair is the same rows on every state)
SET_OPERATION_LIMITS = [
    ("SELECT customer_id FROM orders UNION ALL SELECT customer_id FROM customers ORDER BY 1 LIMIT 2",
     "SELECT customer_id FROM orders UNION ALL SELECT customer_id FROM customers ORDER BY 1 LIMIT 2", True),
    ("SELECT customer_id FROM orders UNION ALL SELECT customer_id FROM customers ORDER BY 1 LIMIT 2",
     "SELECT customer_id FROM orders UNION ALL SELECT customer_id FROM customers ORDER BY customer_id LIMIT 2", True),
    ("SELECT customer_id, order_id FROM orders UNION SELECT customer_id, 0 FROM customers ORDER BY 2 DESC, 1 LIMIT 3",
     "SELECT customer_id, order_id FROM orders UNION SELECT customer_id, 0 FROM customers ORDER BY 2 DESC, 1 LIMIT 3",
     True),
    ("SELECT customer_id, order_id FROM orders UNION ALL SELECT customer_id, 0 FROM customers ORDER BY 1 LIMIT 3",
     "SELECT customer_id, order_id FROM orders UNION ALL SELECT customer_id, 0 FROM customers ORDER BY 1 LIMIT 3",
     False),
]


@pytest.mark.parametrize("a,b,same", SET_OPERATION_LIMITS)
def test_limit_over_a_whole_set_operation_ordered_by_its_row(rows, engine_servers, a, b, same):
    for dialect in ENGINES:
        for seed in SEEDS:
            engine = engine_servers.get(dialect).database(f"fresh{seed}")
            if same:
                assert collections.Counter(map(tuple, engine.run(a))) == collections.Counter(map(tuple, engine.run(b)))
        for x, y in ((a, b), (b, a)):
            v = q.check_equivalence(x, y, SCHEMA, dialect)
            assert v["equivalent"] == same, (dialect, v["differences"])
            if not same:
                assert any("engine's choice" in d["description"] for d in v["differences"]), v["differences"]
