"""Which table column lineage names as a column's source, where several tables share a name (in other schemas, or
differing in letter case), checked against the table the engine reads. Each table's `val` holds its own
`schema.table`, so `SELECT val FROM <name>` tells which table the engine takes for a name; PostgreSQL's
information_schema.view_column_usage of a view of the query also says which columns it reads.

Each read stands in every place a query can stand (alone, in a CTE, a derived table, both branches of a UNION, a
scalar subquery), and the schema document gives its tables in three ways: every key qualified, the home schema's
tables under bare keys, or bare keys with their schema given beside them."""
import json
import re

import pytest

import quorlane_core as q

HOME = {"postgres": "public", "duckdb": "main"}
COLUMNS = {"orders": ("id", "m1"), "Orders": ("id", "m1", "m5"), "order items": ("id", "m1"), "salaries": ("id", "marker")}
# (schema, table) of each engine's world. DuckDB folds quoted names too, so it cannot hold "Orders" beside orders.
TABLES = {
    "postgres": [("public", "orders"), ("public", "Orders"), ("sales", "orders"), ("sales", "order items"),
                 ("public", "salaries"), ("hr", "salaries")],
    "duckdb": [("main", "orders"), ("sales", "orders"), ("sales", "order items"), ("main", "salaries"),
               ("hr", "salaries")],
}
# (name as the query writes it, a column of it); each engine runs those whose tables it holds.
READS = [
    ("orders", "m1"), ("ORDERS", "m1"), ('"Orders"', "m5"), ("sales.orders", "m1"), ("SALES.Orders", "m1"),
    ('sales."order items"', "m1"), ("salaries", "marker"), ("hr.salaries", "marker"), ('"hr"."salaries"', "marker"),
]
PLACES = {
    "alone": "SELECT {c} FROM {t}",
    "cte": "WITH w AS (SELECT {c} FROM {t}) SELECT {c} FROM w",
    "derived": "SELECT d.{c} FROM (SELECT {c} FROM {t}) AS d",
    "union": "SELECT {c} FROM {t} UNION ALL SELECT {c} FROM {t}",
    "scalar": "SELECT (SELECT MAX({c}) FROM {t}) AS {c}",
}
KEYS = ["qualified", "home-bare", "schema-beside"]


def quote(part):
    return '"' + part.replace('"', '""') + '"'


def world(scratch_engine, dialect):
    engine = scratch_engine(dialect, "lineage_names")
    for s in sorted({s for s, _ in TABLES[dialect]} - {HOME[dialect]}):
        engine.script(f"CREATE SCHEMA {s}")
    for s, t in TABLES[dialect]:
        cols = ", ".join(f"{c} INT" for c in COLUMNS[t])
        engine.script(f"CREATE TABLE {quote(s)}.{quote(t)} ({cols}, val VARCHAR(40))")
        engine.run(f"INSERT INTO {quote(s)}.{quote(t)} VALUES ({', '.join('1' for _ in COLUMNS[t])}, '{s}.{t}')")
    return engine


def keyed(dialect, style):
    """{key: ((schema, table), table document)}: qualified: `schema.table` keys; home-bare: the home schema's
    tables under bare keys, the others qualified; schema-beside: the other schemas' tables under bare keys with
    their schema beside them, the home's qualified."""
    home = HOME[dialect]
    tables = {}
    for s, t in TABLES[dialect]:
        columns = [{"name": c, "type": "INT"} for c in COLUMNS[t] + ("val",)]
        bare = (s == home) if style == "home-bare" else (s != home) if style == "schema-beside" else False
        if not bare:
            # A key is a name as text: a part that is not all lower case is quoted, so that it keeps its case.
            tables[f"{s}.{t if t == t.lower() and ' ' not in t else quote(t)}"] = ((s, t), {"columns": columns})
        elif style == "home-bare":
            tables[t] = ((s, t), {"columns": columns})
        else:
            tables[t] = ((s, t), {"schema": s, "columns": columns})
    return tables


def schema_of(dialect, style):
    tables = {k: doc for k, (_, doc) in keyed(dialect, style).items()}
    return q.Schema.from_json(json.dumps({"dialect": dialect, "tables": tables}))


PART = re.compile(r'"((?:[^"]|"")*)"|([^."]+)')


def parts(text):
    return [m.group(1).replace('""', '"') if m.group(1) is not None else m.group(2) for m in PART.finditer(text)]


def where(dialect, key_parts):
    """(schema, table) of a lineage table name: the home schema's for a bare name."""
    return (HOME[dialect], key_parts[-1]) if len(key_parts) == 1 else (key_parts[-2], key_parts[-1])


def engine_reads(engine, name):
    rows = engine.run(f"SELECT val FROM {name}")
    return tuple(rows[0][0].split(".", 1))


def view_reads(engine, sql, what):
    """What PostgreSQL's catalogue says a view of the query reads: {(schema, table)} for "table", {(schema, table,
    column)} for "column"."""
    engine.script(f"DROP VIEW IF EXISTS probe; CREATE VIEW probe AS {sql}")
    column = ", column_name" if what == "column" else ""
    return {tuple(u) for u in engine.run(f"SELECT table_schema, table_name{column} "
                                         f"FROM information_schema.view_{what}_usage WHERE view_name = 'probe'")}


def lineage_reads(r):
    """{(schema, table, column)} of every source of a PostgreSQL lineage."""
    return {where("postgres", parts(s)[:-1]) + (parts(s)[-1],) for v in r["column_dict"].values() for s in v}


def lineage_cases():
    for dialect in HOME:
        held = {t for _, t in TABLES[dialect]}
        for name, column in READS:
            last = parts(name)[-1]
            if last not in held and (name.endswith('"') or last.lower() not in held):
                continue
            for place in PLACES:
                for style in KEYS:
                    yield pytest.param(dialect, name, column, place, style, id=f"{dialect}-{name}-{place}-{style}")


@pytest.mark.parametrize("dialect,name,column,place,style", list(lineage_cases()))
def test_lineage_names_the_table_the_engine_reads(scratch_engine, dialect, name, column, place, style):
    engine = world(scratch_engine, dialect)
    read = engine_reads(engine, name)
    sql = PLACES[place].format(c=column, t=name)
    engine.run(sql)  # the engine accepts the query as written
    r = q.column_lineage(sql, dialect=dialect, schema=schema_of(dialect, style))
    sources = r["column_dict"].get(column)
    assert sources, (sql, r["column_dict"])
    assert [where(dialect, parts(s)[:-1]) + (parts(s)[-1],) for s in sources] == [read + (column,)], sources
    assert [where(dialect, parts(t)) for t in r["source_tables"]] == [read], r["source_tables"]


# A table written with its schema, its columns qualified by its last part, in each place a query can stand; a
# bare key of that last part names another table.
LAST_PART_QUALIFIED = [
    "SELECT orders.m1, orders.val FROM sales.orders",
    "SELECT orders.m1 FROM sales.orders WHERE orders.id > 0",
    "SELECT d.m1 FROM (SELECT orders.m1 FROM sales.orders) AS d",
    "WITH w AS (SELECT orders.m1, orders.val FROM sales.orders) SELECT m1, val FROM w",
    "SELECT salaries.marker, orders.m1 FROM hr.salaries JOIN sales.orders ON orders.id = salaries.id",
]


@pytest.mark.parametrize("sql", LAST_PART_QUALIFIED)
def test_a_qualifier_names_the_from_table_before_a_schema_key_of_its_name(postgres_engine, sql):
    """`orders.m1` in `FROM sales.orders` is sales.orders' column, though the schema holds a bare orders too; PostgreSQL's
    view_column_usage says which columns a view of the query reads."""
    engine = world(lambda d, n: postgres_engine, "postgres")
    used = view_reads(engine, sql, "column")
    for style in KEYS:
        r = q.column_lineage(sql, dialect="postgres", schema=schema_of("postgres", style))
        assert lineage_reads(r) <= used and lineage_reads(r), (style, r["column_dict"])
        assert {where("postgres", parts(t)) for t in r["source_tables"]} == {u[:2] for u in used}, r["source_tables"]


@pytest.mark.parametrize("name,column", [(n, c) for n, c in READS])
def test_lineage_reads_the_columns_the_catalogue_says_a_view_reads(postgres_engine, name, column):
    engine = world(lambda d, n: postgres_engine, "postgres")
    engine.script(f"CREATE VIEW probe AS SELECT {column} FROM {name}")
    used = engine.run("SELECT table_schema, table_name, column_name FROM information_schema.view_column_usage "
                      "WHERE view_name = 'probe'")
    for style in KEYS:
        r = q.column_lineage(f"SELECT {column} FROM {name}", dialect="postgres", schema=schema_of("postgres", style))
        got = [where("postgres", parts(s)[:-1]) + (parts(s)[-1],) for s in r["column_dict"].get(column, [])]
        assert got == [tuple(u) for u in used], (style, r["column_dict"])


def test_the_output_of_a_using_join_comes_from_the_side_it_names(scratch_engine):
    """`o.id` of a USING join is the right-hand table's column, and `s.marker` the left's, in another schema."""
    for dialect in HOME:
        engine = world(scratch_engine, dialect)
        sql = "SELECT s.marker, o.id, o.val FROM hr.salaries s JOIN salaries o USING (id)"
        assert engine.run(sql) == [(1, 1, f"{HOME[dialect]}.salaries")]
        for style in KEYS:
            r = q.column_lineage(sql, dialect=dialect, schema=schema_of(dialect, style))
            got = {c: [where(dialect, parts(s)[:-1]) for s in v] for c, v in r["column_dict"].items()}
            assert got == {"marker": [("hr", "salaries")], "id": [(HOME[dialect], "salaries")],
                           "val": [(HOME[dialect], "salaries")]}, (dialect, style, r["column_dict"])


# (name, a column, the schema a caller says bare names are read from); a qualified name keeps its schema.
DEFAULTED = [("orders", "m1", "sales"), ("salaries", "marker", "hr"), ("ORDERS", "m1", "sales"),
             ("{home}.orders", "m1", "sales"), ("{home}.salaries", "marker", "hr")]


@pytest.mark.parametrize("dialect,name,column,default,place,style", [
    pytest.param(d, n, c, s, p, k, id=f"{d}-{n}-{s}-{p}-{k}")
    for d in HOME for n, c, s in DEFAULTED for p in PLACES for k in KEYS])
def test_a_default_schema_given_by_the_caller_wins_over_the_home_schema(scratch_engine, dialect, name, column,
                                                                        default, place, style):
    """A bare name read with the caller's default schema is that schema's table, as an engine whose search path
    is that schema reads it (the engine is asked for the qualified name, which is what such a session reads)."""
    engine = world(scratch_engine, dialect)
    name = name.format(home=HOME[dialect])
    read = engine_reads(engine, name if "." in name else f"{default}.{name}")
    sql = PLACES[place].format(c=column, t=name)
    r = q.column_lineage(sql, dialect=dialect, schema=schema_of(dialect, style), default_schema=default)
    sources = r["column_dict"].get(column)
    assert sources, (sql, r["column_dict"])
    assert [where(dialect, parts(s)[:-1]) + (parts(s)[-1],) for s in sources] == [read + (column,)], sources


# Names of tables no engine world here holds, each beside tables that share its last part or hold its column: a
# name qualified by a schema that lacks the table (a bare key of its name is the home schema's), and a bare name
# whose only table is in another schema (a bare name is the home schema's).
# (query, the name it reads that no table has, the tables it reads that exist)
ABSENT = [("SELECT marker FROM sales.salaries", "sales.salaries", []),
          ("SELECT m1 FROM hr.orders", "hr.orders", []),
          ("SELECT o.m1, s.marker FROM orders o JOIN sales.salaries s USING (id)", "sales.salaries",
           [("{home}", "orders")]),
          ("SELECT m1 FROM orders WHERE id IN (SELECT id FROM hr.orders)", "hr.orders", [("{home}", "orders")]),
          ("WITH w AS (SELECT marker FROM sales.salaries) SELECT marker FROM w", "sales.salaries", []),
          ('SELECT m1 FROM "order items"', '"order items"', []),
          ('SELECT s.marker FROM salaries s WHERE s.id IN (SELECT id FROM "order items")', '"order items"',
           [("{home}", "salaries")]),
          ('SELECT d.m1 FROM (SELECT m1 FROM "order items") AS d', '"order items"', [])]


@pytest.mark.parametrize("dialect,sql,absent,present", [
    pytest.param(d, s, a, p, id=f"{d}-{s}") for d in HOME for s, a, p in ABSENT])
def test_a_table_the_schema_lacks_is_reported_as_validation_reports_it(scratch_engine, dialect, sql, absent, present):
    """The missing table is named in `errors`, and no other table that holds a column of its name stands in for it."""
    engine = world(scratch_engine, dialect)
    with pytest.raises(Exception, match="does not exist"):
        engine.run(sql)
    for style in KEYS:
        schema = schema_of(dialect, style)
        message = f"Table '{parts(absent)[-1]}' not found"
        said = [e["message"] for e in q.validate(sql, schema)["errors"]]
        r = q.column_lineage(sql, dialect=dialect, schema=schema)
        assert message in said and message in r["errors"], (style, said, r["errors"])
        # A source may name the missing table as written, never another.
        allowed = {(s.format(home=HOME[dialect]), t) for s, t in present} | {where(dialect, parts(absent))}
        for sources in r["column_dict"].values():
            assert {where(dialect, parts(k)[:-1]) for k in sources} <= allowed, (style, r["column_dict"])
        assert {where(dialect, parts(t)) for t in r["source_tables"]} <= allowed, (style, r["source_tables"])


# Star branches of a set operation, each table a qualified name whose last part another schema's table shares,
# and the query the values come from where a side only filters the rows (the right side of an EXCEPT).
STAR_UNIONS = [('SELECT * FROM sales."order items" UNION ALL SELECT * FROM sales.orders', None),
               ("SELECT * FROM sales.orders UNION ALL SELECT * FROM {home}.orders", None),
               ("SELECT * FROM hr.salaries UNION SELECT * FROM {home}.salaries", None),
               ('SELECT * FROM sales.orders EXCEPT SELECT * FROM sales."order items"', "SELECT * FROM sales.orders")]


@pytest.mark.parametrize("style", KEYS)
@pytest.mark.parametrize("sql, values", STAR_UNIONS)
def test_star_branches_read_the_tables_their_whole_names_name(postgres_engine, sql, values, style):
    """Each branch's columns come from the table its qualified name names, never from the home schema's table of
    its last part; PostgreSQL's view_column_usage says which columns a view of the query (of the query the values
    come from) reads, and its view_table_usage which tables it reads."""
    engine = world(lambda d, n: postgres_engine, "postgres")
    sql = sql.format(home="public")
    used = view_reads(engine, (values or sql).format(home="public"), "column")
    tables = view_reads(engine, sql, "table")
    r = q.column_lineage(sql, dialect="postgres", schema=schema_of("postgres", style))
    got = lineage_reads(r)
    assert got == used, (style, r["column_dict"])
    assert {where("postgres", parts(t)) for t in r["source_tables"]} == tables, r["source_tables"]


# Reads of tables that share their name with another schema's table, each written with its schema.
PRUNED = ["SELECT * FROM public.orders JOIN sales.orders USING (id, m1, val)",
          "SELECT hr.salaries.marker, public.salaries.val FROM hr.salaries, public.salaries",
          "SELECT s.marker FROM hr.salaries s WHERE s.id IN (SELECT id FROM public.salaries)",
          'SELECT m1 FROM sales."order items" UNION ALL SELECT m1 FROM public.orders',
          "SELECT m1 FROM sales.orders",
          "SELECT marker FROM hr.salaries"]


@pytest.mark.parametrize("style", KEYS)
@pytest.mark.parametrize("sql", PRUNED)
def test_pruning_keeps_each_table_the_query_reads(postgres_engine, sql, style):
    """prune_schema keeps every table a view of the query reads (PostgreSQL's view_table_usage), two schemas'
    tables of one name both, and the pruned schema still validates the query."""
    engine = world(lambda d, n: postgres_engine, "postgres")
    used = view_reads(engine, sql, "table")
    keys = keyed("postgres", style)
    r = q.prune_schema(sql, schema_of("postgres", style))
    assert {keys[k][0] for k in r["relevant_tables"]} == used, (style, r["relevant_tables"])
    pruned = q.Schema.from_yaml(r["pruned_schema_yaml"])
    assert q.validate(sql, pruned)["errors"] == [], style


# Two schemas' tables of one name, neither aliased: the engine keeps them apart by their schemas.
UNALIASED_PAIRS = [
    "SELECT public.orders.m1, sales.orders.val FROM public.orders, sales.orders",
    "SELECT hr.salaries.marker, public.salaries.val FROM hr.salaries, public.salaries",
    # A star over both, the bare name first or last, in every place a query can stand.
    "SELECT * FROM public.orders JOIN sales.orders USING (id, m1, val)",
    "SELECT * FROM public.salaries NATURAL JOIN hr.salaries",
    "SELECT * FROM orders JOIN sales.orders USING (id, m1, val)",
    "SELECT * FROM sales.orders JOIN orders USING (id, m1, val)",
    "SELECT * FROM hr.salaries NATURAL JOIN salaries",
    "SELECT * FROM (SELECT * FROM sales.orders JOIN public.orders USING (id, m1, val)) AS d",
    "WITH w AS (SELECT * FROM public.salaries NATURAL JOIN hr.salaries) SELECT * FROM w",
    "SELECT * FROM orders JOIN sales.orders USING (id, m1, val) UNION ALL SELECT * FROM sales.orders",
]


@pytest.mark.parametrize("sql", UNALIASED_PAIRS)
def test_two_unaliased_tables_of_one_name_are_both_read(postgres_engine, sql):
    """Lineage reads the columns PostgreSQL's view_column_usage says a view of the query reads."""
    engine = world(lambda d, n: postgres_engine, "postgres")
    used = view_reads(engine, sql, "column")
    for style in KEYS:
        r = q.column_lineage(sql, dialect="postgres", schema=schema_of("postgres", style))
        got = lineage_reads(r)
        assert got == used, (style, r["column_dict"])


# Two schemas' customers holding different columns: a column the query leaves unqualified is the one table's that
# holds it, never the other's.
PAIR = {("public", "customers"): ("id", "name", "email"), ("hr", "customers"): ("id", "name", "vip")}
UNQUALIFIED = [
    "SELECT email, vip FROM public.customers, hr.customers",
    "SELECT vip, email FROM customers, hr.customers",
    "SELECT id, email, vip FROM hr.customers JOIN customers USING (id)",
    "SELECT id, name, email, vip FROM customers JOIN hr.customers USING (id, name)",
    "SELECT length(email) + vip AS n FROM public.customers CROSS JOIN hr.customers",
    "SELECT d.email, d.vip FROM (SELECT email, vip FROM customers, hr.customers) AS d",
    "WITH w AS (SELECT vip, email FROM hr.customers, public.customers) SELECT vip, email FROM w",
    "SELECT email, vip FROM public.customers, hr.customers UNION ALL SELECT email, vip FROM hr.customers, customers",
    "SELECT * FROM customers JOIN hr.customers USING (id, name)",
]


def pair_schema(style):
    """The pair as a schema document: every key qualified, the public one bare, or the hr one bare with its schema
    beside it."""
    tables = {}
    for (s, t), columns in PAIR.items():
        doc = {"columns": [{"name": c, "type": "TEXT" if c in ("name", "email") else "INT"} for c in columns]}
        if style == "home-bare" and s == "public":
            tables[t] = doc
        elif style == "schema-beside" and s != "public":
            tables[t] = dict(doc, schema=s)
        else:
            tables[f"{s}.{t}"] = doc
    return q.Schema.from_json(json.dumps({"dialect": "postgres", "tables": tables}))


@pytest.mark.parametrize("sql", UNQUALIFIED)
def test_an_unqualified_column_over_two_tables_of_one_name_is_the_holders(scratch_engine, sql):
    """Lineage reads the columns PostgreSQL's view_column_usage says a view of the query reads, and its source tables
    are the two the catalogue says it reads."""
    engine = scratch_engine("postgres", "lineage_pairs")
    engine.script("CREATE SCHEMA hr")
    for (s, t), columns in PAIR.items():
        engine.script(f"CREATE TABLE {s}.{t} ("
                      + ", ".join(f"{c} {'TEXT' if c in ('name', 'email') else 'INT'}" for c in columns) + ")")
    used = view_reads(engine, sql, "column")
    tables = view_reads(engine, sql, "table")
    for style in KEYS:
        r = q.column_lineage(sql, dialect="postgres", schema=pair_schema(style))
        assert lineage_reads(r) == used, (style, r["column_dict"])
        assert {where("postgres", parts(t)) for t in r["source_tables"]} == tables, (style, r["source_tables"])


def lineage_path(style, schema, table):
    """How lineage spells the table: its key, with the schema put before a bare key that has its schema beside."""
    key = next(k for k, (where_, _) in keyed("postgres", style).items() if where_ == (schema, table))
    return key if "." in key or style != "schema-beside" or schema == "public" else f"{schema}.{key}"


# Tables read only in a condition, a join's ON, a subquery of WHERE or HAVING, a CTE body, a LATERAL item, or
# read by no column at all; and stars, whose tables come from their columns' keys.
READ_ELSEWHERE = [
    "SELECT id FROM sales.orders WHERE m1 IN (SELECT id FROM public.orders)",
    "SELECT o.id FROM sales.orders o JOIN hr.salaries s ON s.id = o.id",
    "SELECT id FROM sales.orders o WHERE EXISTS (SELECT 1 FROM hr.salaries s WHERE s.id = o.id)",
    "SELECT m1, count(*) AS n FROM sales.orders GROUP BY m1 HAVING max(id) > (SELECT min(id) FROM salaries)",
    'SELECT 1 AS one FROM "Orders"',
    'SELECT count(*) AS n FROM sales."order items"',
    "WITH w AS (SELECT id FROM salaries WHERE id NOT IN (SELECT id FROM hr.salaries)) SELECT id FROM w",
    'SELECT d.id FROM (SELECT id FROM sales.orders WHERE m1 > (SELECT max(m1) FROM "Orders")) AS d',
    "SELECT id FROM orders UNION SELECT id FROM sales.orders WHERE id IN (SELECT id FROM salaries)",
    "SELECT o.id FROM orders o LEFT JOIN LATERAL (SELECT marker FROM hr.salaries s WHERE s.id = o.id) x ON true",
    "SELECT (SELECT max(m1) FROM sales.orders) AS top",
    "SELECT * FROM sales.orders",
    'SELECT * FROM sales."order items" WHERE id > 0',
    "WITH w AS (SELECT 1 AS k) SELECT * FROM w, sales.orders",
    "SELECT * FROM public.orders JOIN sales.orders USING (id, m1, val)",
    'SELECT p.m5, s.marker FROM "Orders" p, hr.salaries s',
    # A table read as a whole branch (TABLE name), a WITH query's name in its place.
    'SELECT * FROM sales.orders EXCEPT TABLE sales."order items"',
    "SELECT d.m1 FROM (SELECT * FROM sales.orders INTERSECT TABLE public.orders) AS d",
    "WITH w AS (SELECT * FROM public.orders) SELECT * FROM sales.orders EXCEPT TABLE w",
]


@pytest.mark.parametrize("style", KEYS)
@pytest.mark.parametrize("sql", READ_ELSEWHERE)
def test_source_tables_are_every_table_the_query_reads_each_spelled_once(postgres_engine, sql, style):
    """`source_tables` is what PostgreSQL's view_table_usage says a view of the query reads, wherever the query
    names the table, each table spelled as the schema document names it whatever path found it."""
    engine = world(lambda d, n: postgres_engine, "postgres")
    used = view_reads(engine, sql, "table")
    r = q.column_lineage(sql, dialect="postgres", schema=schema_of("postgres", style))
    assert r["errors"] == [], r["errors"]
    assert r["source_tables"] == sorted(lineage_path(style, s, t) for s, t in used), (style, r["source_tables"])


def test_an_insert_reads_the_tables_its_query_names_not_its_target():
    """No catalogue says what an INSERT reads; the reference is the tables its source query names."""
    sql = ("INSERT INTO public.orders (id, m1) SELECT o.id, o.m1 FROM sales.orders o "
           "WHERE o.id IN (SELECT id FROM hr.salaries) AND NOT EXISTS (SELECT 1 FROM public.orders p WHERE p.id = o.id)")
    for style in KEYS:
        r = q.column_lineage(sql, dialect="postgres", schema=schema_of("postgres", style))
        expected = [("hr", "salaries"), ("public", "orders"), ("sales", "orders")]
        assert r["source_tables"] == sorted(lineage_path(style, s, t) for s, t in expected), (style, r["source_tables"])
