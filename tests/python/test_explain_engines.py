"""explain's joins against PostgreSQL's plan of the same query: for the 22 TPC-H queries and a corpus of joins of
every kind, the tables scanned, the kinds of the joins, which tables are joined and on which columns agree with
EXPLAIN (VERBOSE, COSTS OFF). The optimiser's join order is not compared: columns joined by equalities are taken
as equivalence classes on both sides, so a planner that joins a to c where the query wrote a = b AND b = c agrees."""
import contextlib
import json
import pathlib
import re

import pytest
import quorlane_core as q
from engines.base import EngineError

BENCH = pathlib.Path(__file__).resolve().parents[2] / "bench" / "corpus"
SCHEMA_TEXT = (BENCH / "tpch_schema.yaml").read_text()
SCHEMA = q.Schema.from_yaml(SCHEMA_TEXT)
TPCH = sorted((BENCH / "tpch").glob("q*.sql"))

JOINS = {
    "inner": "SELECT o.o_orderkey, c.c_name FROM orders o JOIN customer c ON o.o_custkey = c.c_custkey",
    "inner_reversed": "SELECT o.o_orderkey FROM orders o INNER JOIN customer c ON c.c_custkey = o.o_custkey",
    "left": "SELECT c.c_name, o.o_orderkey FROM customer c LEFT JOIN orders o ON c.c_custkey = o.o_custkey",
    "right": "SELECT c.c_name, o.o_orderkey FROM customer c RIGHT JOIN orders o ON c.c_custkey = o.o_custkey",
    "full": "SELECT c.c_name, o.o_orderkey FROM customer c FULL OUTER JOIN orders o ON c.c_custkey = o.o_custkey",
    "cross": "SELECT n.n_name, r.r_name FROM nation n CROSS JOIN region r",
    "comma_where": "SELECT n_name, r_name FROM nation, region WHERE n_regionkey = r_regionkey",
    "two_keys": "SELECT l.l_orderkey FROM lineitem l JOIN partsupp ps "
                "ON l.l_partkey = ps.ps_partkey AND l.l_suppkey = ps.ps_suppkey",
    "self_join": "SELECT a.n_name, b.n_name FROM nation a JOIN nation b ON a.n_regionkey = b.n_regionkey",
    "chain": "SELECT c.c_name FROM customer c JOIN orders o ON c.c_custkey = o.o_custkey "
             "JOIN lineitem l ON l.l_orderkey = o.o_orderkey LEFT JOIN supplier s ON s.s_suppkey = l.l_suppkey",
    "mixed_outer": "SELECT n.n_name FROM region r LEFT JOIN nation n ON n.n_regionkey = r.r_regionkey "
                   "FULL JOIN supplier s ON s.s_nationkey = n.n_nationkey",
    "using": "SELECT a.n_name FROM nation a JOIN nation b USING (n_regionkey)",
    "derived": "SELECT t.n_name FROM (SELECT n.n_name, r.r_name FROM nation n JOIN region r "
               "ON n.n_regionkey = r.r_regionkey) t",
    "join_filter": "SELECT o.o_orderkey FROM orders o JOIN customer c ON o.o_custkey = c.c_custkey "
                   "AND c.c_acctbal > 0",
    # An outer join whose WHERE takes out the rows it adds is planned as the join that remains.
    "left_rejected": "SELECT c.c_name, o.o_orderkey FROM customer c LEFT JOIN orders o ON c.c_custkey = o.o_custkey "
                     "WHERE o.o_orderstatus = 'F'",
    "left_rejected_by_arithmetic": "SELECT c.c_name FROM customer c LEFT JOIN orders o ON c.c_custkey = o.o_custkey "
                                   "WHERE o.o_totalprice * 2 > 100 AND c.c_acctbal > 0",
    "left_rejected_by_function": "SELECT c.c_name FROM customer c LEFT JOIN orders o ON c.c_custkey = o.o_custkey "
                                 "WHERE upper(o.o_orderstatus) = 'F' AND round(o.o_totalprice) > 1",
    "left_kept_by_concat": "SELECT c.c_name FROM customer c LEFT JOIN orders o ON c.c_custkey = o.o_custkey "
                           "WHERE concat(o.o_orderstatus, 'x') = 'x'",
    "left_kept_by_or": "SELECT c.c_name FROM customer c LEFT JOIN orders o ON c.c_custkey = o.o_custkey "
                       "WHERE o.o_orderstatus = 'F' OR o.o_orderstatus IS NULL",
    "right_rejected": "SELECT c.c_name FROM customer c RIGHT JOIN orders o ON c.c_custkey = o.o_custkey "
                      "WHERE c.c_acctbal > 0",
    "full_rejected_one_side": "SELECT c.c_name FROM customer c FULL JOIN orders o ON c.c_custkey = o.o_custkey "
                              "WHERE c.c_acctbal > 0",
    "left_chain_rejected": "SELECT c.c_name FROM customer c LEFT JOIN orders o ON c.c_custkey = o.o_custkey "
                           "LEFT JOIN lineitem l ON l.l_orderkey = o.o_orderkey WHERE l.l_quantity > 5",
    # A subquery over the NULL-filled side's column, a later inner join on it.
    "left_rejected_by_in": "SELECT c.c_name FROM customer c LEFT JOIN orders o ON c.c_custkey = o.o_custkey "
                           "WHERE o.o_orderkey IN (SELECT l_orderkey FROM lineitem)",
    "left_rejected_by_any": "SELECT c.c_name FROM customer c LEFT JOIN orders o ON c.c_custkey = o.o_custkey "
                            "WHERE o.o_orderkey = ANY (SELECT l_orderkey FROM lineitem)",
    "left_rejected_by_exists": "SELECT c.c_name FROM customer c LEFT JOIN orders o ON c.c_custkey = o.o_custkey "
                               "WHERE EXISTS (SELECT 1 FROM lineitem l WHERE l.l_orderkey = o.o_orderkey)",
    "left_kept_by_not_exists": "SELECT c.c_name FROM customer c LEFT JOIN orders o ON c.c_custkey = o.o_custkey "
                               "WHERE NOT EXISTS (SELECT 1 FROM lineitem l WHERE l.l_orderkey = o.o_orderkey)",
    "left_kept_by_not_in": "SELECT c.c_name FROM customer c LEFT JOIN orders o ON c.c_custkey = o.o_custkey "
                           "WHERE o.o_orderkey NOT IN (SELECT l_orderkey FROM lineitem)",
    "left_rejected_by_later_join": "SELECT c.c_name FROM customer c LEFT JOIN orders o ON c.c_custkey = o.o_custkey "
                                   "JOIN lineitem l ON l.l_orderkey = o.o_orderkey",
    # PostgreSQL keeps the outer join under a default the condition fails: only a strict condition makes it inner.
    "left_planned_outer_through_coalesce": "SELECT c.c_name FROM customer c LEFT JOIN orders o ON c.c_custkey = o.o_custkey "
                                 "WHERE COALESCE(o.o_totalprice, 0) > 0",
    "left_kept_by_coalesce": "SELECT c.c_name FROM customer c LEFT JOIN orders o ON c.c_custkey = o.o_custkey "
                             "WHERE COALESCE(o.o_totalprice, 0) < 10",
}

# Statements that write a table: they read their source, their FROM and their subqueries as a query does.
WRITES = {
    "insert_select": "INSERT INTO region (r_regionkey, r_name) SELECT n_nationkey, n_name FROM nation",
    "insert_select_subquery": "INSERT INTO region (r_regionkey, r_name) SELECT n_nationkey, n_name FROM nation "
                              "WHERE n_regionkey IN (SELECT r_regionkey FROM region WHERE r_name = 'ASIA')",
    "insert_values": "INSERT INTO region (r_regionkey, r_name) VALUES (9, 'MOON')",
    "insert_values_scalar": "INSERT INTO region (r_regionkey, r_name) VALUES ((SELECT MAX(n_nationkey) FROM nation), 'x')",
    "update": "UPDATE orders SET o_comment = 'x' WHERE o_totalprice > 10",
    "update_from": "UPDATE orders SET o_totalprice = c.c_acctbal FROM customer c WHERE c.c_custkey = orders.o_custkey",
    "update_set_subquery": "UPDATE orders SET o_totalprice = (SELECT MAX(l_extendedprice) FROM lineitem "
                           "WHERE l_orderkey = orders.o_orderkey)",
    "update_where_exists": "UPDATE orders o SET o_comment = 'late' WHERE EXISTS "
                           "(SELECT 1 FROM lineitem l WHERE l.l_orderkey = o.o_orderkey AND l.l_shipdate > l.l_commitdate)",
    "delete_in": "DELETE FROM orders WHERE o_custkey IN (SELECT c_custkey FROM customer WHERE c_acctbal < 0)",
}
# Writes whose RETURNING lists columns of the rows written: those are read of them.
RETURNING_READS = {
    "delete_returning": "DELETE FROM orders WHERE o_totalprice < 0 RETURNING o_orderkey, o_custkey * 2",
    "insert_returning": "INSERT INTO region (r_regionkey, r_name) VALUES (9, 'MOON') RETURNING r_regionkey, r_comment",
    "update_returning": "UPDATE orders SET o_comment = 'x' WHERE o_totalprice > 10 RETURNING o_orderkey, o_comment",
}
# Writes whose tables and output are compared with PostgreSQL's plan (not the columns they read).
OTHER_WRITES = {
    "delete_using": "DELETE FROM orders USING customer c WHERE c.c_custkey = orders.o_custkey AND c.c_acctbal < 0",
    "merge": "MERGE INTO region r USING nation n ON r.r_regionkey = n.n_nationkey "
             "WHEN MATCHED THEN UPDATE SET r_name = n.n_name",
    "with_delete": "WITH poor AS (SELECT c_custkey FROM customer WHERE c_acctbal < 0) "
                   "DELETE FROM orders WHERE o_custkey IN (SELECT c_custkey FROM poor)",
    "with_update": "WITH big AS (SELECT c_custkey FROM customer WHERE c_acctbal > 0) "
                   "UPDATE orders SET o_comment = 'big' WHERE o_custkey IN (SELECT c_custkey FROM big)",
    "with_insert": "WITH asia AS (SELECT n_nationkey, n_name FROM nation WHERE n_regionkey = 2) "
                   "INSERT INTO region (r_regionkey, r_name) SELECT n_nationkey, n_name FROM asia",
}
# ------------------------------------------------------------------ PostgreSQL's plan

NODE = re.compile(r"^(?P<indent>\s*)(?:->\s+)?(?P<text>\S.*)$")
SCAN = re.compile(r"(?:Seq Scan|Index Scan|Index Only Scan|Bitmap Heap Scan|Tid Scan) (?:Backward )?(?:using \S+ )?"
                  r"on (?:\w+\.)?(?P<table>\w+)(?: (?P<alias>\w+))?")
KINDS = r"(?: (?P<kind>Left|Right|Full|Semi|Anti|Right Semi|Right Anti))?"
JOIN = re.compile(rf"^(?:(?:Hash|Merge){KINDS} Join|Nested Loop(?:{KINDS.replace('kind', 'nl_kind')} Join)?)$")
CONDITION = re.compile(r"^(?:Hash Cond|Merge Cond|Join Filter|Index Cond|Filter): (?P<expr>.*)$")
EQUALITY = re.compile(r"\(?\(?(?P<la>\w+)\.(?P<lc>\w+)\)? = \(?(?P<ra>\w+)\.(?P<rc>\w+)\)?")


def pg_joins(lines):
    """(tables, kinds, column equalities) of the plan outside SubPlans and InitPlans, whose joins belong to
    expression subqueries; semi and anti joins are the planner's form of IN and EXISTS and are left out too."""
    tables, kinds, equalities = set(), [], []
    stack = []  # (indent, kind of node: "join" with its kind, "sub", or "other")
    for line in lines:
        m = NODE.match(line)
        if not m:
            continue
        indent, text = len(m["indent"]), m["text"]
        is_node = line.lstrip().startswith("->") or not stack
        is_sub = re.match(r"^(SubPlan|InitPlan)\b", text) is not None
        if is_node or is_sub:
            while stack and stack[-1][0] >= indent:
                stack.pop()
            inside_sub = any(kind == "sub" for _, kind in stack)
            scan = SCAN.search(text)
            if scan:
                tables.add(scan["table"])
            join = JOIN.match(re.sub(r"\s+\(.*\)$", "", text))
            kind = "sub" if is_sub else "other"
            if join and not inside_sub:
                jk = (join["kind"] or join["nl_kind"] or "Inner").lower()
                if jk in ("inner", "left", "right", "full"):
                    kind = ("join", jk)
                    kinds.append("outer" if jk in ("left", "right") else jk)
            stack.append((indent, kind))
            continue
        cond = CONDITION.match(text)
        if cond and stack and isinstance(stack[-1][1], tuple):
            for e in EQUALITY.finditer(cond["expr"]):
                if e["la"] != e["ra"]:
                    equalities.append((f"{e['la']}.{e['lc']}", f"{e['ra']}.{e['rc']}"))
    return tables, kinds, equalities


# ------------------------------------------------------------------ explain's side

def walk_steps(steps):
    for s in steps:
        yield s
        if s["operation"]["type"] == "subquery":
            yield from walk_steps(s["operation"]["inner_steps"])


def our_joins(sql):
    r = q.explain(sql, SCHEMA)
    assert r["valid"], r["validation"]["errors"]
    e = r["explanation"]
    tables = {s["operation"]["table"] for s in walk_steps(e["plan_steps"]) if s["operation"]["type"] == "table_scan"}
    kinds, equalities, names = [], [], set()
    for edge in e["lineage"]["join_graph"]:
        kind = edge["join_type"]
        kinds.append("outer" if kind in ("left", "right") else kind)
        names |= {edge["left_table"], edge["right_table"]}
        equalities += [tuple(pair) for pair in edge["on_columns"]]
    return tables, kinds, equalities, names, e


def classes(equalities, keep):
    """The equivalence classes of the equated columns, as sets of alias.column, over the aliases in `keep`."""
    parent = {}

    def find(x):
        while parent.setdefault(x, x) != x:
            x = parent[x]
        return x

    for a, b in equalities:
        if a.rsplit(".", 1)[0] in keep and b.rsplit(".", 1)[0] in keep:
            parent[find(a)] = find(b)
    groups = {}
    for x in parent:
        groups.setdefault(find(x), set()).add(x)
    return {frozenset(g) for g in groups.values() if len(g) > 1}


def joined_pairs(column_classes):
    return {frozenset((a.rsplit(".", 1)[0], b.rsplit(".", 1)[0]))
            for c in column_classes for a in c for b in c if a.rsplit(".", 1)[0] != b.rsplit(".", 1)[0]}


@pytest.fixture(scope="module")
def tpch_pg(engine_servers):
    engine = engine_servers.get("postgres").database("explain")
    engine.reset()
    # Read by line, the types as written (DECIMAL(15, 2) is quoted so that YAML keeps its comma).
    tables = {}
    for line in SCHEMA_TEXT.splitlines():
        if m := re.match(r"^  (\w+):$", line):
            tables[m[1]] = []
        elif m := re.match(r"^\s+- \{name: (\w+), type: (.+)\}$", line):
            tables[list(tables)[-1]].append(f"{m[1]} {m[2].strip(chr(34))}")
    for name, columns in tables.items():
        engine.script(f"CREATE TABLE {name} ({', '.join(columns)})")
    return engine


DIFFERENCES = {
    "q19": "an equality under OR links no tables; PostgreSQL factors p_partkey = l_partkey out of the three ORed "
           "conjunctions and hash-joins on it",
}
CASES = [pytest.param(p.read_text(), id=p.stem,
                      marks=[pytest.mark.xfail(strict=True, reason=DIFFERENCES[p.stem])] if p.stem in DIFFERENCES else [])
         for p in TPCH] + [pytest.param(sql, id=k) for k, sql in {**JOINS, **WRITES}.items()]


@pytest.mark.parametrize("sql", CASES)
def test_joins_agree_with_postgres(tpch_pg, sql):
    lines = [row[0] for row in tpch_pg.run("EXPLAIN (VERBOSE, COSTS OFF) " + sql)]
    plan = "\n".join(lines)
    pg_tables, pg_kinds, pg_equalities = pg_joins(lines)
    tables, kinds, equalities, names, e = our_joins(sql)
    assert tables == pg_tables, plan
    # The aliases of the outer query: a table PostgreSQL pulled up from an IN or EXISTS is not joined in ours.
    keep = names | {s["operation"]["table"] for s in e["plan_steps"] if s["operation"]["type"] == "table_scan"}
    ours, theirs = classes(equalities, keep), classes(pg_equalities, keep)
    assert ours == theirs, f"ours {ours}\nPostgreSQL {theirs}\n{plan}"
    assert joined_pairs(ours) == joined_pairs(theirs)
    # PostgreSQL turns a LEFT join into a RIGHT one by swapping its inputs; a cross join is a nested loop
    # without condition, and an inner join linked only in WHERE is an inner join to it.
    # Kinds are compared as sets: one join of ours may link several table pairs, and a join of the written
    # order that no equality links yet is a cross join in ours and a nested loop or a reordered join there.
    assert {"inner" if k == "cross" else k for k in kinds} == set(pg_kinds), f"ours {kinds}, PostgreSQL {pg_kinds}\n{plan}"


# Every place a query can read a table: lineage.tables (which the policy rules read too) must name each table
# PostgreSQL scans, in SubPlans and InitPlans as well as in the joins it pulls IN and EXISTS up into.
READS = {
    "in": "SELECT o_orderkey FROM orders WHERE o_custkey IN (SELECT c_custkey FROM customer WHERE c_acctbal > 0)",
    "not_in": "SELECT o_orderkey FROM orders WHERE o_custkey NOT IN (SELECT c_custkey FROM customer)",
    "exists": "SELECT c_name FROM customer c WHERE EXISTS (SELECT 1 FROM orders o WHERE o.o_custkey = c.c_custkey)",
    "not_exists": "SELECT c_name FROM customer c WHERE NOT EXISTS "
                  "(SELECT 1 FROM orders o WHERE o.o_custkey = c.c_custkey)",
    "scalar_in_select": "SELECT c_name, (SELECT COUNT(*) FROM orders o WHERE o.o_custkey = c.c_custkey) FROM customer c",
    "scalar_in_where": "SELECT o_orderkey FROM orders WHERE o_totalprice > (SELECT AVG(l_extendedprice) FROM lineitem)",
    "scalar_in_having": "SELECT o_custkey, SUM(o_totalprice) FROM orders GROUP BY o_custkey "
                        "HAVING SUM(o_totalprice) > (SELECT AVG(c_acctbal) FROM customer)",
    "in_case": "SELECT CASE WHEN n_regionkey IN (SELECT r_regionkey FROM region WHERE r_name = 'ASIA') "
               "THEN 1 ELSE 0 END FROM nation",
    "exists_in_on": "SELECT n.n_name FROM nation n JOIN region r ON n.n_regionkey = r.r_regionkey "
                    "AND EXISTS (SELECT 1 FROM supplier s WHERE s.s_nationkey = n.n_nationkey)",
    "in_order_by": "SELECT n_name FROM nation ORDER BY (SELECT MAX(r_name) FROM region WHERE r_regionkey = n_regionkey)",
    "nested": "SELECT p_name FROM part WHERE p_partkey IN (SELECT ps_partkey FROM partsupp WHERE ps_suppkey IN "
              "(SELECT s_suppkey FROM supplier WHERE s_nationkey IN (SELECT n_nationkey FROM nation)))",
    "in_derived_table": "SELECT t.n FROM (SELECT n_name AS n FROM nation WHERE n_regionkey IN "
                        "(SELECT r_regionkey FROM region)) t",
    "in_cte": "WITH big AS (SELECT o_custkey FROM orders WHERE o_totalprice > (SELECT AVG(o_totalprice) FROM orders)) "
              "SELECT c_name FROM customer WHERE c_custkey IN (SELECT o_custkey FROM big)",
    "in_union_branch": "SELECT n_name FROM nation UNION SELECT r_name FROM region WHERE EXISTS "
                       "(SELECT 1 FROM supplier WHERE s_nationkey = r_regionkey)",
    "any": "SELECT s_name FROM supplier WHERE s_acctbal > ALL (SELECT c_acctbal FROM customer WHERE c_nationkey = 1)",
}


@pytest.mark.parametrize("sql", [pytest.param(p.read_text(), id=p.stem) for p in TPCH] +
                         [pytest.param(sql, id=k) for k, sql in READS.items()])
def test_tables_read_agree_with_postgres(tpch_pg, sql):
    lines = [row[0] for row in tpch_pg.run("EXPLAIN (VERBOSE, COSTS OFF) " + sql)]
    pg_tables = pg_joins(lines)[0]
    tables, _, _, _, e = our_joins(sql)
    assert set(e["lineage"]["tables"]) == pg_tables, "\n".join(lines)
    assert tables == pg_tables, "\n".join(lines)


# Every place a query reads a column, the wildcards among them: columns_read must name exactly the columns the
# query needs. On PostgreSQL the query plans over copies of its tables holding only those columns, and fails (or
# outputs other columns) over copies lacking any one of them.
COLUMN_READS = {
    "wildcard": "SELECT * FROM nation",
    "qualified_wildcard": "SELECT n.*, r.r_name FROM nation n JOIN region r ON n.n_regionkey = r.r_regionkey",
    "count_star": "SELECT COUNT(*) FROM orders",
    "derived_unused_column": "SELECT t.n FROM (SELECT n_name AS n, n_comment FROM nation) t",
    "order_by_alias": "SELECT n_name AS n FROM nation ORDER BY n",
    "group_having": "SELECT o_custkey, COUNT(*) FROM orders GROUP BY o_custkey HAVING MAX(o_totalprice) > 5",
    "window": "SELECT o_orderkey, RANK() OVER (PARTITION BY o_custkey ORDER BY o_orderdate) FROM orders",
    "self_join": "SELECT a.n_name FROM nation a JOIN nation b ON a.n_regionkey = b.n_nationkey",
    "same_alias_in_subquery": "SELECT n.n_name FROM nation n WHERE EXISTS "
                              "(SELECT 1 FROM region n WHERE n.r_regionkey = 1)",
    "union": "SELECT n_name FROM nation UNION ALL SELECT r_comment FROM region",
    "ordered_set": "SELECT o_orderstatus, PERCENTILE_CONT(0.5) WITHIN GROUP (ORDER BY o_totalprice) FROM orders "
                   "GROUP BY o_orderstatus",
}


@contextlib.contextmanager
def narrowed(engine, reads, drop=None):
    """The search path set to copies of the tables holding only the columns of `reads` (less `drop`)."""
    engine.script("DROP SCHEMA IF EXISTS narrow CASCADE; CREATE SCHEMA narrow")
    for table, columns in reads.items():
        keep = ", ".join(c for c in columns if (table, c) != drop)
        engine.script(f"CREATE TABLE narrow.{table} AS SELECT {keep} FROM public.{table}")
    engine.script("SET search_path TO narrow")
    try:
        yield
    finally:
        engine.script("SET search_path TO public; DROP SCHEMA narrow CASCADE")


def narrow_output(engine, sql, reads, drop=None):
    """The output columns PostgreSQL gives `sql` over copies of the tables holding only the columns of `reads`
    (less `drop`), or None where it refuses the query."""
    with narrowed(engine, reads, drop):
        try:
            engine.script(f"CREATE VIEW narrow.probe AS {sql}")
            return engine.run("SELECT attname FROM pg_attribute WHERE attrelid = 'narrow.probe'::regclass "
                              "AND attnum > 0 ORDER BY attnum")
        except EngineError:
            return None


@pytest.mark.parametrize("sql", [pytest.param(p.read_text(), id=p.stem) for p in TPCH] +
                         [pytest.param(sql, id=k) for k, sql in {**READS, **JOINS, **COLUMN_READS}.items()])
def test_columns_read_agree_with_postgres(tpch_pg, sql):
    e = our_joins(sql)[4]
    reads = {t: [] for t in e["lineage"]["tables"]}
    for c in e["lineage"]["columns_read"]:
        reads[c["table"]].append(c["column"])
    # Each scan's step lists what the query reads of that table.
    by_steps = {}
    for s in walk_steps(e["plan_steps"]):
        if s["operation"]["type"] == "table_scan":
            by_steps.setdefault(s["operation"]["table"], set()).update(s["operation"]["columns_read"])
    assert by_steps == {t: set(c) for t, c in reads.items()}
    whole = narrow_output(tpch_pg, sql, {t: ["*"] for t in reads})
    assert whole and narrow_output(tpch_pg, sql, reads) == whole
    for table, columns in reads.items():
        for column in columns:
            assert narrow_output(tpch_pg, sql, reads, (table, column)) != whole, \
                f"{table}.{column} is listed as read, yet the query runs without it"


# Where each output column comes from, through renames, derived tables and WITH queries: the column of a table
# PostgreSQL's plan outputs for it (EXPLAIN VERBOSE names it by the scan's alias), else a computed value.
OUTPUT_SOURCES = {
    "renamed": "SELECT n_name AS nation, n_regionkey AS region FROM nation",
    "aliased_table": "SELECT n.n_name AS nm, n.n_comment FROM nation n",
    "derived_rename": "SELECT t.n FROM (SELECT n_name AS n FROM nation) t",
    "derived_join": "SELECT t.n, t.r FROM (SELECT n.n_name AS n, r.r_name AS r FROM nation n JOIN region r "
                    "ON n.n_regionkey = r.r_regionkey) t",
    "nested_derived": "SELECT u.x FROM (SELECT t.n AS x FROM (SELECT n_name AS n FROM nation) t) u",
    "derived_star": "SELECT * FROM (SELECT n_name AS n, n_nationkey FROM nation) t",
    "derived_filtered": "SELECT t.k FROM (SELECT o_orderkey AS k FROM orders WHERE o_totalprice > 10) t WHERE t.k > 5",
    "derived_computed": "SELECT t.p FROM (SELECT o_totalprice * 2 AS p FROM orders) t",
    "cte": "WITH big AS (SELECT o_orderkey AS k, o_totalprice AS price FROM orders WHERE o_totalprice > 10) "
           "SELECT big.k, big.price FROM big",
    "cte_join": "WITH c AS (SELECT c_custkey AS id, c_name AS who FROM customer) "
                "SELECT c.who, o.o_orderkey FROM c JOIN orders o ON o.o_custkey = c.id",
    "grouped_derived": "SELECT d.k, d.total FROM (SELECT o_custkey AS k, SUM(o_totalprice) AS total FROM orders "
                       "GROUP BY o_custkey) d",
    "computed": "SELECT o_orderkey, o_totalprice * 2, o_totalprice + 1 AS more FROM orders",
    "grouped": "SELECT o_custkey, COUNT(*), MAX(o_totalprice) FROM orders GROUP BY o_custkey",
    "window": "SELECT o_orderkey, RANK() OVER (ORDER BY o_totalprice) FROM orders",
    "distinct_sorted": "SELECT DISTINCT n_regionkey AS r FROM nation ORDER BY r",
}
PLAIN_COLUMN = re.compile(r"^(?:(?P<table>\w+)\.)?(?P<column>\w+)$")


def scan_aliases(node):
    """The names PostgreSQL's plan gives its scans: the alias each column of it is qualified by."""
    own = {node["Alias"]} if "Relation Name" in node else set()
    return own.union(*[scan_aliases(child) for child in node.get("Plans", [])])


def pg_output(engine, sql):
    """The top node of PostgreSQL's plan of `sql`, and the aliases of its scans."""
    plan = engine.run("EXPLAIN (VERBOSE, COSTS OFF, FORMAT JSON) " + sql)[0][0]
    plan = json.loads(plan) if isinstance(plan, str) else plan
    return plan[0]["Plan"], scan_aliases(plan[0]["Plan"])


def assert_sources(ours, theirs, scans):
    # A plan of one table leaves its columns unqualified.
    for column, pg in zip(ours, theirs):
        source = column["source"]
        if m := PLAIN_COLUMN.match(pg):
            table = m["table"] or (next(iter(scans)) if len(scans) == 1 else None)
            assert source == {"type": "direct_ref", "table": table, "column": m["column"]}, (pg, ours)
        else:
            assert source["type"] == "expression", (pg, ours)


@pytest.mark.parametrize("sql", [pytest.param(sql, id=k) for k, sql in OUTPUT_SOURCES.items()])
def test_output_sources_agree_with_postgres(tpch_pg, sql):
    top, scans = pg_output(tpch_pg, sql)
    ours = our_joins(sql)[4]["lineage"]["columns_output"]
    assert len(top["Output"]) >= len(ours), top["Output"]
    assert_sources(ours, top["Output"], scans)


# A write uses its target as well as every table it reads: PostgreSQL's plan names the target (Insert on, Update
# on, Delete on) above the scans of its source, its FROM and its subqueries.
TARGET = re.compile(r"^\s*(?:->\s+)?(?:Insert|Update|Delete|Merge) on (?:\w+\.)?(?P<table>\w+)")


# A write outputs no rows (PostgreSQL's plan gives its top node no output) and is summarised as the write of its
# target, never as a query.
@pytest.mark.parametrize("sql", [pytest.param(sql, id=k) for k, sql in {**WRITES, **OTHER_WRITES}.items()])
def test_tables_of_a_write_agree_with_postgres(tpch_pg, sql):
    lines = [row[0] for row in tpch_pg.run("EXPLAIN (VERBOSE, COSTS OFF) " + sql)]
    targets = {m["table"] for line in lines if (m := TARGET.match(line))}
    pg_tables = pg_joins(lines)[0] | targets
    r = q.explain(sql, SCHEMA)
    assert r["valid"], r["validation"]["errors"]
    e = r["explanation"]
    tables = e["lineage"]["tables"]
    assert set(tables) == pg_tables and len(tables) == len(pg_tables), "\n".join(lines)
    assert e["lineage"]["columns_output"] == [] and not lines[1].lstrip().startswith("Output:"), lines
    (target,) = targets
    assert e["summary"].startswith(f"write to table '{target}'"), e["summary"]


# A write's RETURNING list is its output: PostgreSQL's plan gives the write's node that list, each item the column
# of a table it returns or a value computed from the rows written.
RETURNING = {
    "insert_values": "INSERT INTO region (r_regionkey, r_name) VALUES (9, 'MOON') RETURNING r_regionkey, "
                     "r_name || '!' AS shout",
    "insert_select_star": "INSERT INTO region SELECT n_nationkey, n_name, n_comment FROM nation RETURNING *",
    "update": "UPDATE orders SET o_comment = 'x' WHERE o_totalprice > 10 RETURNING o_orderkey, o_totalprice * 2",
    "update_alias": "UPDATE orders o SET o_comment = 'late' RETURNING o.o_orderkey AS k, o.o_comment",
    "update_from": "UPDATE orders SET o_totalprice = c.c_acctbal FROM customer c WHERE c.c_custkey = orders.o_custkey "
                   "RETURNING orders.o_orderkey, c.c_name, orders.o_totalprice",
    "update_from_star": "UPDATE nation n SET n_comment = 'x' FROM region r WHERE r.r_regionkey = n.n_regionkey "
                        "RETURNING r.*",
    "delete": "DELETE FROM orders WHERE o_custkey IN (SELECT c_custkey FROM customer WHERE c_acctbal < 0) "
              "RETURNING o_orderkey, o_custkey",
    "delete_using": "DELETE FROM orders USING customer c WHERE c.c_custkey = orders.o_custkey AND c.c_acctbal < 0 "
                    "RETURNING orders.o_orderkey, c.c_name",
    "returned_subquery": "DELETE FROM orders o WHERE o.o_totalprice < 0 RETURNING o.o_orderkey, "
                         "(SELECT MAX(l.l_extendedprice) FROM lineitem l WHERE l.l_orderkey = o.o_orderkey)",
    "with_delete": "WITH poor AS (SELECT c_custkey FROM customer WHERE c_acctbal < 0) "
                   "DELETE FROM orders WHERE o_custkey IN (SELECT c_custkey FROM poor) RETURNING o_orderkey",
}


@pytest.mark.parametrize("sql", [pytest.param(sql, id=k) for k, sql in RETURNING.items()])
def test_returned_columns_agree_with_postgres(tpch_pg, sql):
    lines = [row[0] for row in tpch_pg.run("EXPLAIN (VERBOSE, COSTS OFF) " + sql)]
    targets = {m["table"] for line in lines if (m := TARGET.match(line))}
    top, scans = pg_output(tpch_pg, sql)
    r = q.explain(sql, SCHEMA)
    assert r["valid"], r["validation"]["errors"]
    lineage = r["explanation"]["lineage"]
    assert set(lineage["tables"]) == pg_joins(lines)[0] | targets, "\n".join(lines)
    ours = lineage["columns_output"]
    assert len(ours) == len(top["Output"]), (ours, top["Output"])
    assert_sources(ours, top["Output"], scans)


WRITTEN = [re.compile(r"INSERT INTO (?P<table>\w+) \((?P<columns>[^)]*)\)"),
           re.compile(r"UPDATE (?P<table>\w+)(?: \w+)? SET (?P<columns>\w+) =")]


def plans_over(engine, sql, columns, drop=None):
    """Whether PostgreSQL plans `sql` over copies of the tables holding only `columns` (less `drop`)."""
    with narrowed(engine, columns, drop):
        try:
            engine.run("EXPLAIN " + sql)
            return True
        except EngineError:
            return False


# What a write reads is what it needs beside the columns it writes: it plans over copies holding only those, and
# not without any one of them. An UPDATE writes back the columns it sets nothing into without reading them.
@pytest.mark.parametrize("sql", [pytest.param(sql, id=k) for k, sql in {**WRITES, **RETURNING_READS}.items()])
def test_columns_a_write_reads_agree_with_postgres(tpch_pg, sql):
    lineage = q.explain(sql, SCHEMA)["explanation"]["lineage"]
    reads = {t: [] for t in lineage["tables"]}
    for c in lineage["columns_read"]:
        reads[c["table"]].append(c["column"])
    needed = {t: list(c) for t, c in reads.items()}
    for pattern in WRITTEN:
        if m := pattern.match(sql):
            needed[m["table"]] += [c.strip() for c in m["columns"].split(",") if c.strip() not in needed[m["table"]]]
    assert plans_over(tpch_pg, sql, needed)
    for table, columns in reads.items():
        for column in columns:
            assert not plans_over(tpch_pg, sql, needed, (table, column)), \
                f"{table}.{column} is listed as read, yet the statement plans without it"
