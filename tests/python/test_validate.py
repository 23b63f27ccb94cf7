"""validate(sql, schema): the verdict, the error codes and messages, the suggestions, and the shape of the dict."""
import json

import pytest

import quorlane_core as q

SHOP = q.Schema.from_yaml("""
tables:
  orders:
    columns:
      - {name: id, type: INT}
      - {name: customer_id, type: INT}
      - {name: amount, type: "DECIMAL(10,2)"}
      - {name: status, type: VARCHAR}
  customers:
    columns:
      - {name: id, type: INT}
      - {name: name, type: VARCHAR}
""")


@pytest.mark.parametrize("sql, code, message", [
    ("SELECT id, amount FROM orders WHERE status = 'open'", None, None),
    ("SELECT o.id, c.name FROM orders o JOIN customers c ON o.customer_id = c.id", None, None),
    ("", "E000", "Empty SQL statement"),
    ("/* nothing */ -- at all", "E000", "Empty SQL statement"),
    ("SELECT FROM WHERE", "E000", "Syntax error: "),
    ("SELECT id FROM ordrs", "E001", "Table 'ordrs' not found"),
    ("SELECT amout FROM orders", "E002", "Column 'amout' not found"),
    ("SELECT o.amout FROM orders o", "E002", "Column 'amout' not found in table 'o'"),
    ("SELECT id FROM orders o JOIN customers c ON o.customer_id = c.id", "E004",
     "Ambiguous reference to unqualified field 'id'"),
    ("SELECT status, amount FROM orders GROUP BY status", "E099", "Error during planning: "),
])
def test_verdict_code_and_message(sql, code, message):
    result = q.validate(sql, SHOP)
    assert result["warnings"] == []
    if code is None:
        assert result["valid"] is True and result["errors"] == [], result["errors"]
        return
    assert result["valid"] is False
    [error] = result["errors"]
    assert error["code"] == code
    assert error["message"].startswith(message), error["message"]
    assert error["location"] is None
    assert result["metadata"] == {"tables_referenced": [], "join_count": 0, "has_aggregation": False,
                                  "has_subquery": False, "complexity": "low"}


# A table not found is named by its own part whole, dots and all, in whichever dialect and placement.
DOTTED_MISSING = [
    ("postgres", 'CREATE SCHEMA fin; CREATE TABLE fin."fy.2024" (amt INT)', 'SELECT amt FROM "fy.2024"', "fy.2024"),
    ("postgres", 'CREATE SCHEMA fin; CREATE TABLE fin."fy.2024" (amt INT)', 'SELECT amt FROM fin."fy.2025"', "fy.2025"),
    ("duckdb", 'CREATE TABLE "fy.2024" (amt INT)', 'SELECT amt FROM "fy.2025"', "fy.2025"),
    ("mysql", "CREATE TABLE fin.`fy.2024` (amt INT)", "SELECT amt FROM `fy.2024`", "fy.2024"),
    ("postgres", "CREATE TABLE ledger (amt INT)", "SELECT amt FROM fin.ledger", "ledger"),
]


@pytest.mark.parametrize("dialect,ddl,sql,table", DOTTED_MISSING)
def test_missing_table_named_whole(dialect, ddl, sql, table):
    [error] = q.validate(sql, q.Schema.from_ddl(ddl, dialect))["errors"]
    assert (error["code"], error["message"], error["kind"]["table"]) == ("E001", f"Table '{table}' not found", table)


# MariaDB's db.t is table t of database db, and MariaDB refuses a database it lacks. A document that names its
# database (`database`, or `schema_name`, which MariaDB's DDL fills) names the current one, so only that name, or a
# database the document holds, qualifies a table; without a name the current database may be called anything.
# The reference is MariaDB's documented reading of db.t (the engine cases cannot name the document's database).
CURRENT_DATABASE = [
    ({"database": "shop"}, "SELECT id FROM shop.customers", True),
    ({"database": "shop"}, "SELECT id FROM SHOP.customers", True),
    ({"database": "shop"}, "SELECT id FROM nodb.customers", False),
    ({"database": "shop"}, "SELECT c.id FROM customers c JOIN nodb.customers d ON d.id = c.id", False),
    ({"schema_name": "shop"}, "SELECT id FROM shop.customers", True),
    ({"schema_name": "shop"}, "SELECT id FROM nodb.customers", False),
    ({}, "SELECT id FROM shop.customers", True),
    ({}, "SELECT id FROM nodb.customers", True),
    ({"database": "shop"}, "SELECT id FROM shop.nothing", False),
]


@pytest.mark.parametrize("named,sql,valid", CURRENT_DATABASE)
def test_a_named_database_is_the_current_one(named, sql, valid):
    document = {"dialect": "mysql", **named, "tables": {"customers": {"columns": [{"name": "id", "type": "int"}]}}}
    result = q.validate(sql, q.Schema.from_json(json.dumps(document)))
    assert result["valid"] == valid, result["errors"]


def test_did_you_mean_and_error_shape():
    [table] = q.validate("SELECT id FROM ordrs", SHOP)["errors"]
    assert table["kind"] == {"type": "TableNotFound", "table": "ordrs"}
    assert table["suggestions"][0]["kind"] == {"type": "DidYouMean", "name": "orders"}
    assert table["suggestions"][0]["message"] == 'Did you mean "orders"?'
    assert 0.7 <= table["suggestions"][0]["confidence"] <= 1.0
    [column] = q.validate("SELECT amout FROM orders", SHOP)["errors"]
    assert column["kind"] == {"type": "ColumnNotFound", "table": None, "column": "amout"}
    assert column["suggestions"][0]["kind"]["name"] == "orders.amount"
    [other] = q.validate("SELECT status, amount FROM orders GROUP BY status", SHOP)["errors"]
    assert other["kind"]["type"] == "Other" and other["kind"]["detail"] == other["message"]
    assert other["suggestions"] == []


def test_ambiguous_column_names_its_candidates():
    [error] = q.validate("SELECT id FROM orders o JOIN customers c ON o.customer_id = c.id", SHOP)["errors"]
    assert error["kind"] == {"type": "AmbiguousColumn", "column": "id", "candidates": ["c.id", "o.id"]}
    assert [s["kind"] for s in error["suggestions"]] == [{"type": "AddQualification", "qualified": "c.id"},
                                                         {"type": "AddQualification", "qualified": "o.id"}]
    assert error["suggestions"][0]["message"] == "Qualify 'id' as 'c.id'"
    assert error["suggestions"][0]["confidence"] == 1.0


def test_metadata_of_a_valid_query():
    result = q.validate("SELECT c.name, count(*) FROM customers c JOIN orders o ON o.customer_id = c.id "
                        "WHERE o.amount > (SELECT avg(amount) FROM orders) GROUP BY c.name", SHOP)
    assert result["valid"], result["errors"]
    assert result["metadata"] == {"tables_referenced": ["customers", "orders"], "join_count": 1,
                                  "has_aggregation": True, "has_subquery": True, "complexity": "high"}


def test_hostile_input_gives_a_result():
    deep = "SELECT " + "(" * 100_000 + "1" + ")" * 100_000
    assert q.validate(deep, SHOP)["errors"][0]["code"] == "E000"
    assert q.validate("SELECT id FROM orders;\n" * 400_000, SHOP)["valid"]
    with pytest.raises(UnicodeEncodeError):
        q.validate("SELECT '\udc80'", SHOP)


def test_each_schema_object_gets_its_own_verdict():
    # Schemas made and dropped in turn, several alike in shape, often at a freed one's address:
    # a verdict never comes from another schema.
    import gc
    for i in range(40):
        column = f"c{i % 3}"
        schema = q.Schema.from_json('{"tables": {"t": {"columns": [{"name": "%s", "type": "INT"}]}}}' % column)
        for j in range(3):
            assert q.validate(f"SELECT c{j} FROM t", schema)["valid"] is (j == i % 3), (i, j)
        del schema
        gc.collect()
    renamed = q.Schema.from_json('{"tables": {"orders": {"columns": [{"name": "total", "type": "INT"}]}}}')
    assert q.validate("SELECT id FROM orders", SHOP)["valid"]
    assert q.validate("SELECT id FROM orders", renamed)["errors"][0]["code"] == "E002"
    assert q.validate("SELECT id FROM orders", SHOP)["valid"]


SINGLESTORE = q.Schema.from_yaml("dialect: singlestore\n" + """
tables:
  orders:
    columns:
      - {name: id, type: INT}
      - {name: amount, type: "DECIMAL(10,2)"}
      - {name: placed, type: VARCHAR}
""")


@pytest.mark.parametrize("sql, code", [
    ("SELECT id :> BIGINT, amount :> TEXT AS a FROM orders WHERE placed :> DATE > '2024-01-01' :> DATE", None),
    ("SELECT id !:> BIGINT FROM orders WHERE ':>' <> `placed`", None),
    ("SELECT (id + 1) :> BIGINT :> TEXT FROM orders", None),
    ("SELECT idd :> BIGINT FROM orders", "E002"),
    ("SELECT id :> , amount FROM orders", "E000"),
])
def test_singlestore_cast_operators(sql, code):
    result = q.validate(sql, SINGLESTORE)
    assert result["valid"] is (code is None), result["errors"]
    assert [e["code"] for e in result["errors"]] == ([code] if code else [])


# An aggregate FILTER is planned whether or not the text also holds a cast only SingleStore
# reads: each query is judged as its twin without the cast, a column the table lacks in the
# FILTER included.
@pytest.mark.parametrize("sql, code", [
    ("SELECT count(*) FILTER (WHERE nope > 0), id :> TEXT FROM orders GROUP BY id", "E002"),
    ("SELECT sum(amount) FILTER (WHERE placed :> DATE > '2024-01-01') FROM orders", None),
    ("SELECT count(*) FILTER (WHERE id > 0), idd :> BIGINT FROM orders GROUP BY idd", "E002"),
    ("SELECT count(*) FILTER (WHERE id > 0), id :> , amount FROM orders", "E000"),
])
def test_singlestore_filter_with_cast_operator(sql, code):
    twin = sql.replace(" :> TEXT", "").replace(" :> DATE", "").replace(" :> BIGINT", "")
    for text in (sql, twin) if code != "E000" else (sql,):
        result = q.validate(text, SINGLESTORE)
        assert [e["code"] for e in result["errors"]] == ([code] if code else []), (text, result["errors"])


def test_singlestore_cast_operators_reach_every_query_reader():
    sql = "SELECT id :> BIGINT AS n, amount FROM orders"
    assert q.extract_output_columns(sql, "singlestore") == ["n", "amount"]
    lineage = q.column_lineage(sql, dialect="singlestore")
    assert lineage["errors"] == [] and lineage["column_dict"] == {"n": ['"orders"."id"'],
                                                                   "amount": ['"orders"."amount"']}, lineage
    pii = q.check_query_pii(sql, SINGLESTORE)
    assert "parse_error" not in pii, pii
    # MySQL has no such operator.
    mysql = q.Schema.from_yaml("dialect: mysql\ntables:\n  orders:\n    columns:\n      - {name: id, type: INT}\n")
    assert q.validate("SELECT id :> BIGINT FROM orders", mysql)["errors"][0]["code"] == "E000"


# Dialects no engine here runs, with the verdict their documentation gives: T-SQL's XML methods
# chain on any receiver; BigQuery and Snowflake read a SELECT without FROM like any other; Snowflake,
# Databricks and Spark let a later select item use an earlier alias (Snowflake WHERE too, BigQuery
# QUALIFY); a CREATE VIEW's columns each need a name of their own.
SHOP_IN = {d: q.Schema.from_yaml("dialect: " + d + """
tables:
  orders:
    columns:
      - {name: id, type: INT}
      - {name: customer_id, type: INT}
      - {name: amount, type: "DECIMAL(10,2)"}
      - {name: status, type: VARCHAR}
      - {name: doc, type: VARCHAR}
  customers:
    columns:
      - {name: id, type: INT}
      - {name: name, type: VARCHAR}
""") for d in ("tsql", "bigquery", "snowflake", "databricks", "spark", "postgres")}


@pytest.mark.parametrize("dialect, sql, code", [
    ("tsql", "SELECT o.doc.query('/a').query('/b').query('/c').value('.', 'int') AS v FROM orders o", None),
    ("tsql", "SELECT doc.query('/a').value('.', 'int') AS a, doc.value('(/b)[1]', 'int') AS b, "
             "doc.query('/c').value('.', 'int') AS c FROM orders", None),
    ("tsql", "SELECT o.nope.query('/a').value('.', 'int') AS v FROM orders o", "E002"),
    ("bigquery", "SELECT nope", "E002"),
    ("bigquery", "SELECT o.id, (SELECT o.amount * 2) AS twice FROM orders o", None),
    ("bigquery", "SELECT customer_id, SUM(amount) AS revenue FROM orders GROUP BY customer_id "
                 "QUALIFY ROW_NUMBER() OVER (ORDER BY revenue DESC) <= 3", None),
    ("bigquery", "SELECT (x).TRIM().UPPER().LOWER() AS s FROM (SELECT status AS x FROM orders)", None),
    ("snowflake", "SELECT amount * 2 AS twice, twice + 1 AS more FROM orders WHERE twice > 10", None),
    ("databricks", "SELECT amount * 2 AS twice, twice + 1 AS more FROM orders", None),
    ("spark", "SELECT amount * 2 AS twice, twice + 1 AS more FROM orders", None),
    ("databricks", "SELECT amount * 2 AS twice FROM orders WHERE twice > 10", "E002"),
    ("postgres", "CREATE VIEW v AS SELECT o.id, c.id FROM orders o JOIN customers c ON o.customer_id = c.id", "E099"),
])
def test_documented_dialects(dialect, sql, code):
    result = q.validate(sql, SHOP_IN[dialect])
    assert [e["code"] for e in result["errors"]] == ([code] if code else []), result["errors"]


# T-SQL, by its documentation: rows are counted by TOP or by OFFSET ... FETCH after an ORDER BY, rows locked by table
# hints; the other dialects' LIMIT, ILIKE, QUALIFY, ::, ON CONFLICT, DISTINCT ON and FOR UPDATE are syntax errors.
@pytest.mark.parametrize("sql, shown", [
    ("SELECT id FROM orders LIMIT 5", "LIMIT"),
    ("SELECT id FROM orders WHERE status ILIKE 'a%'", "ILIKE"),
    ("SELECT id FROM orders QUALIFY ROW_NUMBER() OVER (ORDER BY id) = 1", "QUALIFY"),
    ("SELECT id::int FROM orders", "the :: cast"),
    ("INSERT INTO orders (id) VALUES (1) ON CONFLICT DO NOTHING", "ON CONFLICT"),
    ("SELECT DISTINCT ON (status) id FROM orders", "DISTINCT ON"),
    ("SELECT id FROM orders FOR UPDATE", "FOR UPDATE or FOR SHARE"),
    ("SELECT id FROM orders FETCH FIRST 5 ROWS ONLY", "FETCH without ORDER BY and OFFSET"),
    ("SELECT id FROM orders ORDER BY id FETCH FIRST 5 ROWS ONLY", "FETCH without ORDER BY and OFFSET"),
    ("SELECT TOP 5 id FROM orders ORDER BY id", None),
    ("SELECT TOP (10) PERCENT id FROM orders ORDER BY id", None),
    ("SELECT id FROM orders ORDER BY id OFFSET 10 ROWS FETCH NEXT 5 ROWS ONLY", None),
    ("SELECT id FROM orders ORDER BY id OFFSET 10 ROWS", None),
    ("SELECT id FROM orders WITH (UPDLOCK) WHERE id = 1", None),
    ("SELECT id FROM orders FOR XML PATH('r')", None),
    ("SELECT CAST(id AS int) FROM orders WHERE status LIKE 'a%'", None),
])
def test_tsql_refuses_other_dialects_syntax(sql, shown):
    errors = q.validate(sql, SHOP_IN["tsql"])["errors"]
    if shown is None:
        assert errors == []
        return
    assert [(e["code"], e["message"]) for e in errors] == [("E000", f"Syntax error: {shown} is not tsql syntax")]


# The joins of a derived table or a parenthesised group standing after JOIN are its own: the generic dialect reads
# them as every named dialect does. It also reads a chain of joins with their conditions after them (a JOIN b JOIN c
# ON x ON y), there and inside the derived table.
JOINED_RELATIONS = [
    ("SELECT o.id, d.name FROM orders o JOIN (SELECT c.id, c.name FROM customers c JOIN orders x ON x.customer_id = c.id "
     "JOIN customers e ON e.id = c.id) d ON d.id = o.customer_id", None, ("generic", "postgres")),
    ("SELECT o.id FROM orders o JOIN (customers c JOIN orders x ON x.customer_id = c.id JOIN customers e "
     "ON e.id = c.id) ON c.id = o.customer_id", None, ("generic", "postgres")),
    ("SELECT o.id FROM orders o JOIN (SELECT c.id FROM customers c JOIN orders x ON x.customer_id = c.nope "
     "JOIN customers e ON e.id = c.id) d ON d.id = o.customer_id", "E002", ("generic", "postgres")),
    ("SELECT o.id FROM orders o JOIN (SELECT c.id FROM customers c JOIN customers e JOIN orders x "
     "ON x.customer_id = e.id ON e.id = c.id) d ON d.id = o.customer_id", None, ("generic",)),
    ("SELECT o.id FROM orders o JOIN customers c JOIN orders x ON x.customer_id = c.id ON c.id = o.customer_id", None,
     ("generic",)),
]


@pytest.mark.parametrize("dialect, sql, code", [(d, sql, code) for sql, code, ds in JOINED_RELATIONS for d in ds])
def test_joins_inside_a_joined_relation(dialect, sql, code):
    result = q.validate(sql, SHOP if dialect == "generic" else SHOP_IN[dialect])
    assert [e["code"] for e in result["errors"]] == ([code] if code else []), result["errors"]


# T-SQL names a select item by `name = expr`: validate binds the alias (ORDER BY reaches it, a fault names the
# value's column), and the output names and the lineage carry it. A variable's assignment and a comparison elsewhere
# are no alias; the generic dialect reads the same text as a comparison.
@pytest.mark.parametrize("dialect, sql, missing, names", [
    ("tsql", "SELECT total = amount + 1, id FROM orders ORDER BY total", None, ["total", "id"]),
    ("tsql", "SELECT [the total] = amount * 2 FROM orders WHERE status = 'x'", None, ["the total"]),
    ("tsql", "SELECT id FROM orders o WHERE EXISTS (SELECT n = c.id FROM customers c WHERE c.id = o.customer_id)",
     None, ["id"]),
    ("tsql", "SELECT s.total FROM (SELECT total = SUM(amount) FROM orders GROUP BY customer_id) s", None, ["total"]),
    ("tsql", "SELECT total = nope + 1 FROM orders", "nope", None),
    ("tsql", "SELECT total = amount FROM orders ORDER BY nope", "nope", None),
    ("postgres", "SELECT total = amount + 1 FROM orders", "total", None),
])
def test_equals_alias(dialect, sql, missing, names):
    result = q.validate(sql, SHOP_IN[dialect])
    assert [e["message"] for e in result["errors"]] == ([f"Column '{missing}' not found"] if missing else [])
    if names:
        assert q.extract_output_columns(sql, dialect) == names
        assert sorted(q.column_lineage(sql, dialect=dialect)["column_dict"]) == sorted(names)


# A table declared in mixed case is found by its quoted name as declared in every dialect, and by the bare name, which folds: on PostgreSQL to lower case and on Snowflake to upper case, so
# there the schema's "UserEvents" (a name only a quoted declaration stores) is missing, with its spelling suggested.
MIXED_CASE_QUOTES = {
    "generic": '"', "snowflake": '"', "postgres": '"', "bigquery": "`", "duckdb": '"', "mysql": "`", "hive": "`",
    "redshift": '"', "sqlite": '"', "tsql": "[]", "clickhouse": '"', "databricks": "`", "singlestore": "`",
}


# Where bare names are stored in capitals (Snowflake, Oracle), a quoted name is as written: "ORDERS" is the bare
# orders, "orders" another name, and "Amt" and AMT two columns. No engine of these dialects runs here: the verdicts
# are written by hand from the rules both document.
UPPER_FOLD_DDL = 'CREATE TABLE orders (id INT); CREATE TABLE "Mixed" ("Amt" INT, amt INT); CREATE TABLE "lower_q" ("v" INT)'
UPPER_FOLD_WAIT = pytest.mark.xfail(strict=True, reason="issue 93: the planner reads a quoted name in lower case as "
                                    "the bare word where bare names are stored in capitals")
UPPER_FOLD_CASES = [
    ("SELECT id FROM orders", True), ("SELECT id FROM ORDERS", True), ('SELECT "ID" FROM "ORDERS"', True),
    ('SELECT "Amt", amt FROM "Mixed"', True), ('SELECT "AMT", "Amt" FROM "Mixed"', True), ("SELECT amt FROM Mixed", False),
    ('SELECT "v" FROM "lower_q"', True), pytest.param('SELECT "amt" FROM "Mixed"', False, marks=UPPER_FOLD_WAIT),
    pytest.param('SELECT id FROM "orders"', False, marks=UPPER_FOLD_WAIT),
    pytest.param('SELECT "id" FROM orders', False, marks=UPPER_FOLD_WAIT),
    pytest.param('SELECT v FROM "lower_q"', False, marks=UPPER_FOLD_WAIT),
    pytest.param('SELECT "v" FROM lower_q', False, marks=UPPER_FOLD_WAIT),
]


@pytest.mark.parametrize("dialect", ["snowflake", "oracle"])
@pytest.mark.parametrize("sql,valid", UPPER_FOLD_CASES)
def test_quoted_names_where_bare_names_are_capitals(dialect, sql, valid):
    result = q.validate(sql, q.Schema.from_ddl(UPPER_FOLD_DDL, dialect))
    assert result["valid"] is valid, result["errors"]


@pytest.mark.parametrize("dialect", sorted(MIXED_CASE_QUOTES))
@pytest.mark.parametrize("written", ["{o}UserEvents{c}", "UserEvents", "{o}UserEvents{c} e"])
def test_mixed_case_table_found_in_every_dialect(dialect, written):
    quote = MIXED_CASE_QUOTES[dialect]
    schema = q.Schema.from_yaml(f"dialect: {dialect}\ntables:\n  UserEvents:\n    columns:\n      - {{name: id, type: INT}}\n")
    sql = "SELECT id FROM " + written.format(o=quote[0], c=quote[-1])
    result = q.validate(sql, schema)
    if dialect in ("postgres", "snowflake") and written == "UserEvents":
        assert [(e["code"], [x["message"] for x in e["suggestions"]]) for e in result["errors"]] == [
            ("E001", ['Did you mean "UserEvents"?'])], result["errors"]
        return
    assert result["valid"] is True, (sql, result["errors"])


# Two schemas that differ in one field the catalogue reads get their own verdicts, in whichever order they are
# validated: a session kept for one is never served to the other.
def _one_table(**table):
    return json.dumps({"dialect": "postgres", "tables": {"fy.2024": {"columns": [{"name": "amt", "type": "INT"}], **table}}})


APART_SESSIONS = [
    ('SELECT amt FROM "fy.2024"', _one_table(quoted=True), True, _one_table(), False),
    ('SELECT amt FROM fy."2024"', _one_table(), True, _one_table(quoted=True), False),
    ('SELECT amt FROM fin."fy.2024"', _one_table(schema="fin"), True, _one_table(quoted=True), False),
]


@pytest.mark.parametrize("sql,first,first_valid,second,second_valid", APART_SESSIONS)
@pytest.mark.parametrize("order", ["first then second", "second then first"])
def test_schemas_apart_in_one_field_keep_their_verdicts(sql, first, first_valid, second, second_valid, order):
    pairs = [(first, first_valid), (second, second_valid)]
    if order == "second then first":
        pairs.reverse()
    for document, valid in pairs + pairs:
        assert q.validate(sql, q.Schema.from_json(document))["valid"] is valid, (order, document)
