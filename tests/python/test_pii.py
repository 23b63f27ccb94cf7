"""PII classification of schema columns, and its masking expressions run on real engines."""
import json
import os
import re

import pytest

import quorlane_core as core


def schema_of(columns, dialect="generic", table="t"):
    """columns: name -> tags."""
    return core.Schema.from_json(json.dumps({
        "dialect": dialect,
        "tables": {table: {"columns": [{"name": n, "type": "TEXT", "tags": tags} for n, tags in columns.items()]}}}))


def verdict(name, tags=(), dialect="generic"):
    (col,) = core.classify_pii(schema_of({name: list(tags)}, dialect))["columns"]
    return col


NAMES = [
    ("Email", "Email", 0.95), ("EMAIL_ADDRESS", "Email", 0.95), ("work_email", "Email", 0.75),
    ("contact_email_addr", "Email", 0.75), ("x_email_address", "Email", 0.75), ("emails", "None", 0.0),
    ("my_email_id", "None", 0.0), ("e-mail", "None", 0.0), ("a.email", "None", 0.0), ("User Email", "None", 0.0),
    ("first name", "Name", 0.75), ("name_first", "None", 0.0), ("firstname_lastname", "None", 0.0),
    ("first_x_name", "Name", 0.75), ("first_name", "Name", 0.85), ("name", "None", 0.0),
    ("mobile_email", "Email", 0.75), ("email_phone", "Phone", 0.75), ("mobile_first_name", "Phone", 0.75),
    ("first_name_zip", "Name", 0.75), ("first_name_credit_card", "Name", 0.75), ("credit_card_zip", "Address", 0.75),
    ("credit_card_address", "Address", 0.75), ("card_number_dob", "Financial", 0.75),
    ("pan_client_ip", "Financial", 0.75), ("phone_no", "Phone", 0.75), ("tel", "None", 0.0),
    ("home_phone_no", "Phone", 0.75), ("home_tel", "Phone", 0.75), ("zip", "None", 0.0), ("home_zip", "Address", 0.75),
    ("card_id", "None", 0.0), ("credit_card_id", "Financial", 0.75), ("ssn", "SSN", 0.98), ("salary", "Financial", 0.95),
    ("iban", "Financial", 0.75), ("dob", "DateOfBirth", 0.9), ("ip_address", "IPAddress", 0.8),
    ("diagnosis", "Health", 0.9), ("zip_code", "Address", 0.8),
    ("password", {"Custom": "credential"}, 0.95), ("passport", {"Custom": "passport"}, 0.75),
    ("secret", "None", 0.0), ("token", "None", 0.0), ("credential", "None", 0.0),
    ("\u00c9mail", "None", 0.0), ("EMAİL", "None", 0.0),
    # Camel-case words, a trailing number, and the other names such data goes by.
    ("customerEmail", "Email", 0.75), ("ssCustomerPhone", "Phone", 0.75), ("billingZipCode", "Address", 0.75),
    ("email2", "Email", 0.75), ("phone_1", "Phone", 0.75), ("address_line1", "Address", 0.75),
    ("c_email_address2", "Email", 0.75), ("surname", "Name", 0.75), ("given_name", "Name", 0.75),
    ("annual_salary", "Financial", 0.75), ("ipv4", "IPAddress", 0.75), ("version2", "None", 0.0),
    ("line1", "None", 0.0), ("orderId", "None", 0.0), ("md5", "None", 0.0), ("SKU", "None", 0.0),
    ("insurance_number", "Health", 0.75), ("health_insurance_number", "Health", 0.75),
    ("national_insurance_number", "SSN", 0.75), ("insurance_type", "None", 0.0), ("insurance_cost", "None", 0.0),
    # A warehouse's short forms of a part (nbr, no, num, nm, dt, cd, addr) and trailing parts that say
    # only the value's kind or which part of it is kept (dob_dt, ssn_last4).
    ("phone_nbr", "Phone", 0.75), ("mobile_num", "Phone", 0.75), ("first_nm", "Name", 0.75),
    ("last_nm", "Name", 0.75), ("cust_full_nm", "Name", 0.75), ("dob_dt", "DateOfBirth", 0.75),
    ("birth_dt", "DateOfBirth", 0.75), ("home_zip_cd", "Address", 0.75), ("postal_cd", "Address", 0.75),
    ("ssn_last4", "SSN", 0.75), ("ssn_last_4", "SSN", 0.75), ("street_addr", "Address", 0.75),
    ("cust_email_addr", "Email", 0.75), ("credit_card_nbr", "Financial", 0.75), ("PhoneNbr", "Phone", 0.75),
    ("status_cd", "None", 0.0), ("order_dt", "None", 0.0), ("line_nbr", "None", 0.0), ("invoice_no", "None", 0.0),
    ("country_cd", "None", 0.0), ("product_nm", "None", 0.0), ("load_dt", "None", 0.0), ("nm", "None", 0.0),
    ("order_last4", "None", 0.0),
]


# Names in the warehouse and application styles: a leading part that says whose or which table's
# the data is (c_, ca_, ss_, customer_, billing_) leaves the rest to be read as a name of its own.
QUALIFIERS = ["c_", "ca_", "ss_", "cd_", "customer_", "cust_", "user_", "billing_", "shipping_", "home_", "c_customer_"]
BASES = [("email_address", "Email"), ("email", "Email"), ("phone", "Phone"), ("phone_number", "Phone"),
         ("ssn", "SSN"), ("first_name", "Name"), ("last_name", "Name"), ("username", "Name"), ("login", "Name"),
         ("city", "Address"), ("state", "Address"), ("zip", "Address"), ("street_name", "Address"),
         ("street_number", "Address"), ("county", "Address"), ("latitude", "Address"), ("longitude", "Address"),
         ("credit_card", "Financial"), ("salary", "Financial"), ("birth_date", "DateOfBirth"),
         ("birth_day", "DateOfBirth"), ("birth_year", "DateOfBirth"), ("dob", "DateOfBirth"),
         ("ip_address", "IPAddress"), ("ip", "IPAddress"), ("password", {"Custom": "credential"})]
# Names whose leading part says more than whose the data is, or whose rest names nothing.
UNQUALIFIED = ["order_state", "workflow_state", "last_login", "my_email_id", "c_customer_sk", "ca_gmt_offset",
               "cd_gender", "c_birth_country", "a.email", "e-mail", "name_first", "ss_ticket_number", "w_warehouse_sq_ft"]


# A column called only `name` holds a person's name where its table or its own leading part stands
# for a person, and a product's, a city's or a company's elsewhere.
@pytest.mark.parametrize("table, column, category", [
    ("customers", "name", "Name"), ("users", "NAME", "Name"), ("sales.customer", "c_name", "Name"),
    ("people", "name", "Name"), ("staff", "employee_name", "Name"), ("pets", "owner_name", "Name"),
    ("t", "name", "None"), ("products", "name", "None"), ("products", "product_name", "None"), ("part", "p_name", "None"),
    ("supplier", "s_name", "None"), ("accounts", "name", "None"), ("staff", "company_name", "None"),
    ("customers", "name_id", "None"), ("customers", "nickname", "None"),
    # Tables of authors, staff and holders; a table's leading parts say which copy of whose rows it is.
    ("authors", "name", "Name"), ("staff", "name", "Name"), ("staging_customers", "name", "Name"),
    ("dim_customer", "name", "Name"), ("account_holders", "name", "Name"), ("accounts", "holder_name", "Name"),
    ("accounts", "account_holder_name", "Name"), ("cards", "cardholder_name", "Name"),
    ("customer_orders", "name", "None"), ("customer_segments", "name", "None"), ("staff", "holder_id", "None"),
    ("staging_products", "name", "None"),
    # A table named with quotes is read by its last part as the schema names it, dots inside quotes kept.
    ('crm."customers"', "name", "Name"), ('"crm"."Staff"', "name", "Name"),
    ('crm."products"', "name", "None"), ('"a.b".customers', "name", "Name"),
])
def test_person_names_by_table(table, column, category):
    (col,) = core.classify_pii(schema_of({column: []}, table=table))["columns"]
    assert col["classification"] == category, (table, column)


@pytest.mark.parametrize("base, category", BASES)
def test_qualified_names_read_as_their_rest(base, category):
    for q in QUALIFIERS:
        assert verdict(q + base)["classification"] == category, q + base


@pytest.mark.parametrize("name", UNQUALIFIED)
def test_names_left_alone(name):
    assert verdict(name)["classification"] == "None"


@pytest.mark.parametrize("name, category, confidence", NAMES)
def test_names(name, category, confidence):
    col = verdict(name)
    assert (col["classification"], col["confidence"]) == (category, confidence)
    assert col["detection_method"] == ("none" if category == "None" else "name_pattern")
    assert (col["suggested_masking"] is None) == (category == "None")


TAGS = [
    ("col", ["pii_email"], "None", "none", 0.0),
    ("phone", ["email", "PII"], "Email", "tag", 1.0),
    ("col", ["ssn", "pii_phone"], "Phone", "tag", 1.0),
    ("col", [" pii"], "None", "none", 0.0),
    ("ssn", ["pii"], "SSN", "tag+name_pattern", 0.98),
    ("foo", ["pii"], {"Custom": "unspecified"}, "tag", 1.0),
    ("foo", ["HIPAA"], "Health", "tag", 1.0),
    ("foo", ["credentials"], {"Custom": "credential"}, "tag", 1.0),
]


@pytest.mark.parametrize("name, tags, category, method, confidence", TAGS)
def test_tags(name, tags, category, method, confidence):
    col = verdict(name, tags)
    assert (col["classification"], col["detection_method"], col["confidence"]) == (category, method, confidence)


MASKS = [
    # A mixed-case name is quoted where the engine folds bare names to upper case; one in a single case, as hand-written
    # and dbt schemas list it, stands bare.
    ("snowflake", "Email", 'SHA2("Email")'),
    ("snowflake", "EMAIL", "SHA2(EMAIL)"),
    ("generic", "email", "'***MASKED***'"),
    ("duckdb", "ssn", "'***MASKED***'"),
    ("postgres", "diagnosis", "'***REDACTED***'"),
    ("postgres", "ip", r"regexp_replace(ip::text, '\d', '*', 'g')"),
    ("snowflake", "ip", r"REGEXP_REPLACE(ip, '\\d', '*')"),
    ("postgres", "salary", "'****' || right(salary::text, 4)"),
    ("postgres", "first name", "left(\"first name\"::text, 1) || '***'"),
    ("mysql", "first name", "CONCAT(LEFT(`first name`, 1), '***')"),
    ("databricks", "password", "sha2(cast(password as string), 256)"),
    ("spark", "first_name", "concat(left(first_name, 1), '***')"),
    ("bigquery", "dob", "DATE_TRUNC(CAST(dob AS DATE), YEAR)"),
    ("mysql", "phone", "REPLACE(phone, SUBSTR(phone, 1, LENGTH(phone)-4), '****')"),
    ("mysql", "ip", "'***.***.***.***'"),
    ("redshift", "salary", "'****' || RIGHT(salary::VARCHAR, 4)"),
]


@pytest.mark.parametrize("dialect, name, mask", MASKS)
def test_masking_by_dialect(dialect, name, mask):
    assert verdict(name, dialect=dialect)["suggested_masking"] == mask


def test_result_and_risk():
    cols = {"city": [], "id": []}
    r = core.classify_pii(schema_of(cols))
    assert (r["risk_level"], r["pii_count"], r["total_columns"]) == ("Low", 1, 2)
    assert list(r["columns"][0]) == sorted(r["columns"][0])
    assert core.classify_pii(schema_of({**cols, "email": []}))["risk_level"] == "Medium"
    assert core.classify_pii(schema_of({**cols, "email": [], "ssn": []}))["risk_level"] == "High"
    assert core.classify_pii(schema_of({**cols, "api_key": []}))["risk_level"] == "High"
    assert core.classify_pii(schema_of({**cols, "passport": []}))["risk_level"] == "Medium"


# ---------------------------------------------------------------- the masks on real engines

ROW = {"email": "alice@example.com", "phone": "555-123-4567", "ssn": "123-45-6789", "first_name": "Alice",
       "card_number": "4111111111111111", "ip_address": "10.1.2.3", "diagnosis": "flu"}


def masked_values(engine, dialect):
    names = list(ROW)
    engine.script(f"CREATE TABLE people ({', '.join(n + ' VARCHAR(64)' for n in names)})")
    engine.run(f"INSERT INTO people VALUES ({', '.join(repr(ROW[n]) for n in names)})")
    cols = core.classify_pii(schema_of({n: [] for n in names}, dialect, "people"))["columns"]
    masks = {c["column"]: c["suggested_masking"] for c in cols}
    (row,) = engine.run(f"SELECT {', '.join(masks[n] for n in names)} FROM people")
    return dict(zip(names, (str(v) for v in row)))


def assert_masked(out):
    for name, original in ROW.items():
        assert out[name] != original, name
    assert "alice" not in out["email"] and "@" not in out["email"]


@pytest.mark.parametrize("fixture, dialect", [("postgres_engine", "postgres"), ("mysql_engine", "mysql")])
def test_masks_run_and_keep_only_their_part(request, fixture, dialect):
    out = masked_values(request.getfixturevalue(fixture), dialect)
    assert_masked(out)
    assert len(out["email"]) == 64  # a hex digest, nothing of the address
    assert out["ssn"] == "***-**-6789"
    assert out["first_name"] == "A***"
    assert out["card_number"] == "****1111"
    assert out["diagnosis"] == "***REDACTED***"
    assert out["phone"] == ("************" if dialect == "postgres" else "****4567")
    assert out["ip_address"] == ("**.*.*.*" if dialect == "postgres" else "***.***.***.***")


@pytest.mark.parametrize("fixture, dialect", [("sqlite_engine", "sqlite"), ("duckdb_engine", "duckdb")])
def test_fixed_masks_run(request, fixture, dialect):
    out = masked_values(request.getfixturevalue(fixture), dialect)
    assert set(out.values()) == {"***MASKED***"}


# Every category's mask over the types such data is kept in, on each engine; the classifier reads
# names only, so a mask must take any of them. (name, PostgreSQL type, MariaDB type, other type, value)
TYPED = [
    ("email", "VARCHAR(80)", "VARCHAR(80)", "VARCHAR(80)", "'al\\ice@example.com'"),
    ("phone_number", "BIGINT", "BIGINT", "BIGINT", "5551234567"),
    ("mobile", "VARCHAR(20)", "VARCHAR(20)", "VARCHAR(20)", "'555-987-6543'"),
    ("ssn", "INTEGER", "INTEGER", "INTEGER", "123456789"),
    ("tax_id", "VARCHAR(11)", "VARCHAR(11)", "VARCHAR(11)", "'123-45-6789'"),
    ("first_name", "VARCHAR(40)", "VARCHAR(40)", "VARCHAR(40)", "'Alice'"),
    ("salary", "NUMERIC(10,2)", "DECIMAL(10,2)", "DECIMAL(10,2)", "85000.50"),
    ("card_number", "VARCHAR(19)", "VARCHAR(19)", "VARCHAR(19)", "'4111111111111111'"),
    ("account_number", "BIGINT", "BIGINT", "BIGINT", "123456789012"),
    ("dob", "DATE", "DATE", "DATE", "'1990-05-17'"),
    ("birth_date", "TIMESTAMP", "DATETIME", "TIMESTAMP", "'1990-05-17 10:00:00'"),
    ("birthday", "VARCHAR(10)", "VARCHAR(10)", "VARCHAR(10)", "'1990-05-17'"),
    ("ip_address", "INET", "INET4", "VARCHAR(40)", "'10.1.2.3'"),
    ("client_ip", "VARCHAR(40)", "VARCHAR(40)", "VARCHAR(40)", "'192.168.0.7'"),
    ("password", "VARCHAR(80)", "VARCHAR(80)", "VARCHAR(80)", "'hunter2'"),
    ("passport", "VARCHAR(20)", "VARCHAR(20)", "VARCHAR(20)", "'X1234567'"),
    ("diagnosis", "TEXT", "TEXT", "TEXT", "'flu'"),
    ("city", "VARCHAR(40)", "VARCHAR(40)", "VARCHAR(40)", "'Oslo'"),
    ("first name", "VARCHAR(40)", "VARCHAR(40)", "VARCHAR(40)", "'Bob'"),
]
TYPE_COLUMN = {"postgres": 1, "mysql": 2, "sqlite": 3, "duckdb": 3}
QUOTE = {"postgres": '"', "mysql": "`", "sqlite": '"', "duckdb": '"'}


@pytest.mark.parametrize("fixture, dialect", [("postgres_engine", "postgres"), ("mysql_engine", "mysql"),
                                              ("sqlite_engine", "sqlite"), ("duckdb_engine", "duckdb")])
def test_every_mask_runs_on_every_type(request, fixture, dialect):
    engine = request.getfixturevalue(fixture)
    q = QUOTE[dialect]
    quoted = [q + row[0] + q for row in TYPED]
    engine.script("CREATE TABLE typed (" + ", ".join(f"{c} {row[TYPE_COLUMN[dialect]]}" for c, row in zip(quoted, TYPED)) + ")")
    values = [row[4] if dialect != "mysql" else row[4].replace("\\\\", "\\\\\\\\") for row in TYPED]
    engine.script("INSERT INTO typed VALUES (" + ", ".join(values) + ")")
    (original,) = engine.run("SELECT " + ", ".join(quoted) + " FROM typed")
    cols = core.classify_pii(schema_of({row[0]: [] for row in TYPED}, dialect, "typed"))["columns"]
    masks = [c["suggested_masking"] for c in cols]
    assert all(masks), [c["column"] for c in cols if not c["suggested_masking"]]
    (masked,) = engine.run("SELECT " + ", ".join(masks) + " FROM typed")
    for row, before, after in zip(TYPED, original, masked):
        assert str(after) != str(before), (row[0], masks[TYPED.index(row)], after)


# Columns named by words the dialect reserves or reads as the session's (user, current_date), or with
# capitals an engine folds away unquoted, tagged as PII: each mask must read the column, so two rows
# that differ give masks that differ.
RESERVED = [("user", "pii", "'alice@example.com'", "'bob@example.com'"),
            ("order", "pii_name", "'Alice'", "'Bob'"),
            ("check", "pii_phone", "'555-123-4567'", "'555-98-7'"),
            ("group", "pii_dob", "'1990-05-17'", "'1985-01-02'"),
            ("key", "ssn", "'123-45-6789'", "'987-65-4321'"),
            ("current_date", "pii_dob", "'1990-05-17'", "'1985-01-02'"),
            ("select", "financial", "'4111111111111111'", "'5500000000000004'"),
            ("from", "pii_ip", "'10.1.2.3'", "'192.168.100.7'"),
            ("CustomerEmail", "pii", "'carol@example.com'", "'dave@example.com'"),
            ("lastName", "pii_name", "'Carter'", "'Doe'"),
            ("DOB", "pii_dob", "'1970-03-04'", "'1999-12-31'"),
            ("Salary", "financial", "'4000000000000002'", "'6011000000000012'")]


@pytest.mark.parametrize("fixture, dialect", [("postgres_engine", "postgres"), ("mysql_engine", "mysql")])
def test_masks_read_reserved_columns(request, fixture, dialect):
    engine = request.getfixturevalue(fixture)
    q = QUOTE[dialect]
    quoted = [q + name + q for name, *_ in RESERVED]
    engine.script("CREATE TABLE words (" + ", ".join(f"{c} VARCHAR(40)" for c in quoted) + ")")
    for k in (2, 3):
        engine.script("INSERT INTO words VALUES (" + ", ".join(row[k] for row in RESERVED) + ")")
    cols = core.classify_pii(schema_of({name: [tag] for name, tag, *_ in RESERVED}, dialect, "words"))["columns"]
    masks = [c["suggested_masking"] for c in cols]
    first, second = engine.run("SELECT " + ", ".join(masks) + " FROM words ORDER BY " + quoted[0])
    constant = {"'***.***.***.***'"}  # MariaDB's IP mask keeps nothing of the value
    for name, mask, a, b in zip([r[0] for r in RESERVED], masks, first, second):
        if mask not in constant:
            assert a != b, (dialect, name, mask, a)
    schema = schema_of({name: [tag] for name, tag, *_ in RESERVED}, dialect, "words")
    for mask in masks:
        assert core.check_query_pii(f"SELECT {mask} AS m FROM words", schema)["pii_columns"] == [], mask


# A query that reads a column through the module's own mask for it reads no PII, in every dialect
# with masks, the column written bare or qualified.
MASK_DIALECTS = ["postgres", "mysql", "snowflake", "bigquery", "databricks", "spark", "redshift", "generic", "duckdb"]
MASKED = ["email", "phone", "ssn", "first_name", "salary", "dob", "ip_address", "password", "passport", "diagnosis"]


@pytest.mark.parametrize("dialect", MASK_DIALECTS)
def test_own_masks_count_as_masked(dialect):
    schema = schema_of({n: [] for n in MASKED}, dialect, "people")
    masks = {c["column"]: c["suggested_masking"] for c in core.classify_pii(schema)["columns"]}
    for name in MASKED:
        for mask in (masks[name], masks[name].replace(name, "p." + name)):
            result = core.check_query_pii(f"SELECT {mask} AS m FROM people p", schema)
            assert result["pii_columns"] == [], (dialect, mask)
        # The column itself next to a mask of another stays PII.
        other = masks["email" if name != "email" else "ssn"]
        result = core.check_query_pii(f"SELECT {other} AS m, {name} FROM people", schema)
        assert [c["column"] for c in result["pii_columns"]] == [name], (dialect, name)


# A mask hides only what stands under it: an expression that joins a masked value to a raw column
# returns that column raw. Each expression runs on its engines, and the columns whose values come
# back whole are the ones check_query_pii reports. (engines, expression)
RAW_BESIDE_MASK = [
    (("postgres", "mysql"), "concat(md5(email), ssn)"),
    (("postgres", "mysql"), "concat(md5(ssn), email)"),
    (("postgres", "mysql"), "concat(ssn, md5(ssn))"),
    (("postgres", "mysql"), "concat(upper(md5(email)), lower(ssn))"),
    (("postgres", "mysql"), "concat(md5(CAST(id AS CHAR(8))), '-', email)"),
    (("postgres", "mysql"), "concat('ssn: ', md5(ssn))"),
    (("postgres", "mysql"), "md5(concat(email, ssn))"),
    (("postgres", "mysql"), "concat(md5(email), md5(ssn))"),
    (("postgres",), "md5(id::text) || ssn"),
    (("postgres",), "md5(email) || '-' || email"),
    (("postgres",), "encode(sha256(convert_to(email, 'UTF8')), 'hex') || ssn"),
    (("mysql",), "concat(sha2(email, 256), ssn)"),
    (("mysql",), "concat_ws('/', sha2(ssn, 256), email)"),
]
# Whole queries, where the branches of a UNION give one output: a mask in one branch hides nothing of
# another's raw column. {ssn} and {email} stand for the module's own masks of the dialect.
RAW_BESIDE_MASK_QUERIES = [
    "SELECT {ssn} AS x FROM people UNION ALL SELECT ssn FROM people",
    "SELECT {ssn} AS x FROM people UNION ALL SELECT {ssn} FROM people",
    "SELECT md5(ssn) AS x FROM people UNION ALL SELECT email FROM people",
    "SELECT md5(ssn) AS x FROM people UNION ALL SELECT 'n/a' FROM people",
    "SELECT {email} AS x FROM people UNION SELECT concat(md5(ssn), email) FROM people",
    # A derived table's or a CTE's column is masked or not by what the outer query makes of it.
    "SELECT md5(p.e) AS x FROM (SELECT email e FROM people) p",
    "SELECT md5(p.email) AS x FROM (SELECT id, email FROM people) p",
    "WITH p AS (SELECT ssn s FROM people) SELECT md5(s) AS x FROM p",
    "SELECT concat(md5(p.e), p.e) AS x FROM (SELECT email e FROM people) p",
    "SELECT md5(p.e) AS x, p.s FROM (SELECT email e, ssn s FROM people) p",
    "SELECT p.e AS x FROM (SELECT email e FROM people) p",
    # Masked inside the derived table or CTE, returned by the outer query as it is, or not masked there.
    "SELECT p.e AS x FROM (SELECT md5(email) e FROM people) p",
    "SELECT e AS x FROM (SELECT {email} AS e FROM people) p",
    "WITH p (h) AS (SELECT md5(ssn) FROM people) SELECT h AS x FROM p",
    "SELECT q.h AS x FROM (SELECT p.e AS h FROM (SELECT md5(email) AS e FROM people) p) q",
    "SELECT q.h AS x FROM (SELECT concat(p.e, p.r) AS h FROM (SELECT md5(email) AS e, email AS r FROM people) p) q",
    "SELECT concat(p.e, p.r) AS x FROM (SELECT md5(email) AS e, ssn AS r FROM people) p",
    "SELECT p.e AS x FROM (SELECT md5(email) AS e FROM people UNION ALL SELECT email FROM people) p",
    # Masked or not inside a scalar subquery whose value the output is, or around one.
    "SELECT (SELECT md5(ssn) FROM people LIMIT 1) AS x",
    "SELECT md5((SELECT ssn FROM people LIMIT 1)) AS x",
    "SELECT (SELECT ssn FROM people LIMIT 1) AS x",
    "SELECT (SELECT concat(md5(email), ssn) FROM people LIMIT 1) AS x",
    "SELECT coalesce((SELECT {email} FROM people LIMIT 1), 'none') AS x",
    "SELECT p.id AS x, (SELECT md5(q.email) FROM people q WHERE q.id = p.id) AS y FROM people p",
    "SELECT p.id AS x, (SELECT q.email FROM people q WHERE q.id = p.id) AS y FROM people p",
    # Columns a star of a derived table passes and the outer query never uses.
    "SELECT md5(p.email) AS x FROM (SELECT * FROM people) p",
    "SELECT p.id AS x FROM (SELECT * FROM people) p",
    "SELECT p.id AS x FROM (SELECT id, ssn FROM people) p",
    "WITH p AS (SELECT * FROM people) SELECT count(*) AS x FROM p",
]
RAW = {"id": "7", "email": "alice@example.com", "ssn": "123-45-6789"}


@pytest.mark.parametrize("fixture, dialect", [("postgres_engine", "postgres"), ("mysql_engine", "mysql")])
def test_raw_column_beside_a_mask(request, fixture, dialect):
    engine = request.getfixturevalue(fixture)
    engine.script("CREATE TABLE people (id INT, email VARCHAR(64), ssn VARCHAR(16))")
    engine.run("INSERT INTO people VALUES (7, 'alice@example.com', '123-45-6789')")
    schema = core.Schema.from_json(json.dumps({"dialect": dialect, "tables": {"people": {"columns": [
        {"name": "id", "type": "INT"}, {"name": "email", "type": "VARCHAR(64)"}, {"name": "ssn", "type": "VARCHAR(16)"}]}}}))
    for engines, expression in RAW_BESIDE_MASK:
        if dialect not in engines:
            continue
        ((out,),) = engine.run(f"SELECT {expression} AS x FROM people")
        raw = sorted(c for c in ("email", "ssn") if RAW[c] in str(out))
        reported = sorted(c["column"] for c in core.check_query_pii(f"SELECT {expression} AS x FROM people", schema)["pii_columns"])
        assert reported == raw, (dialect, expression, out)
    masks = {c["column"]: c["suggested_masking"] for c in core.classify_pii(schema)["columns"] if c["suggested_masking"]}
    for query in RAW_BESIDE_MASK_QUERIES:
        sql = query.format(**masks)
        rows = engine.run(sql)
        raw = sorted(c for c in ("email", "ssn") if any(RAW[c] in str(v) for row in rows for v in row))
        reported = sorted(c["column"] for c in core.check_query_pii(sql, schema)["pii_columns"])
        assert reported == raw, (dialect, sql, rows)


# A warehouse's short forms, on the engines: each column's value comes back whole from a plain read
# and the check reports it; the columns of codes and dates of the row's own events are not personal.
WAREHOUSE = [("phone_nbr", "+1 555 0101", True), ("first_nm", "Bo", True), ("last_nm", "Li", True),
             ("dob_dt", "1980-02-03", True), ("home_zip_cd", "02139", True), ("ssn_last4", "6789", True),
             ("cust_email_addr", "bo@example.com", True), ("status_cd", "A", False), ("load_dt", "2024-01-01", False)]


@pytest.mark.parametrize("fixture, dialect", [("postgres_engine", "postgres"), ("mysql_engine", "mysql")])
def test_warehouse_short_forms(request, fixture, dialect):
    engine = request.getfixturevalue(fixture)
    engine.script("CREATE TABLE dim_customer (" + ", ".join(f"{n} VARCHAR(32)" for n, _, _ in WAREHOUSE) + ")")
    engine.run("INSERT INTO dim_customer VALUES (" + ", ".join(f"'{v}'" for _, v, _ in WAREHOUSE) + ")")
    schema = core.Schema.from_json(json.dumps({"dialect": dialect, "tables": {"dim_customer": {"columns": [
        {"name": n, "type": "VARCHAR(32)"} for n, _, _ in WAREHOUSE]}}}))
    for name, value, personal in WAREHOUSE:
        ((out,),) = engine.run(f"SELECT {name} FROM dim_customer")
        assert str(out) == value
        result = core.check_query_pii(f"SELECT {name} FROM dim_customer", schema)
        assert result["accesses_pii"] == personal, (dialect, name)


# A derived table's or WITH query's columns used by the query around it, in a condition, an order, a
# grouping, a join or a whole row, are read there; the ones it passes and nothing uses are not. Each
# text runs on PostgreSQL.
DERIVED_USES = [
    ("SELECT p.id FROM (SELECT id, ssn s FROM people) p WHERE p.s LIKE '1%'", ["ssn"]),
    ("SELECT p.id FROM (SELECT * FROM people) p ORDER BY p.ssn", ["ssn"]),
    ("SELECT count(*) FROM (SELECT * FROM people) p GROUP BY p.email", ["email"]),
    ("SELECT o.id FROM people o JOIN (SELECT id, ssn FROM people) p ON p.ssn = o.id::text", ["ssn"]),
    ("WITH x AS (SELECT * FROM people) SELECT id FROM x WHERE ssn IS NOT NULL", ["ssn"]),
    ("SELECT (SELECT max(p.ssn) FROM (SELECT * FROM people) p) AS m", ["ssn"]),
    ("SELECT row_to_json(p) FROM (SELECT * FROM people) p", ["email", "ssn"]),
    ("SELECT p.* FROM (SELECT * FROM people) p", ["email", "ssn"]),
    ("SELECT p.id FROM (SELECT id, ssn FROM people) p", []),
    ("SELECT x.id FROM (SELECT * FROM (SELECT * FROM people) p) x", []),
    # Used under a name that carries it masked, the query reads the mask; beside a raw use, or read
    # raw inside, it reads the column.
    ("SELECT id FROM (SELECT id, md5(email) h FROM people) x ORDER BY h", []),
    ("SELECT count(*) FROM (SELECT id, md5(email) h FROM people) x GROUP BY x.h", []),
    ("SELECT h FROM (SELECT md5(email) h FROM people WHERE email LIKE 'a%') x WHERE h = 'abc'", ["email"]),
    ("SELECT id FROM (SELECT id, md5(email) h, email FROM people) x WHERE h = 'a' AND email = 'b'", ["email"]),
    ("SELECT id FROM (SELECT id, md5(email) h FROM people UNION SELECT id, email FROM people) x WHERE h = 'a'",
     ["email"]),
    ("SELECT x.id FROM (SELECT id, md5(email) h FROM people) x JOIN people p ON p.id = x.id WHERE x.h = p.email",
     ["email"]),
    ("SELECT id FROM people WHERE email = (SELECT max(h) FROM (SELECT md5(email) h FROM people) x)", ["email"]),
    # A whole row under a derived name is read where that name is.
    ("SELECT z.id FROM (SELECT id, c::text AS j FROM people c) z WHERE z.j LIKE '%1%'", ["email", "ssn"]),
    ("SELECT count(*) FROM (SELECT to_json(c) AS j FROM people c) z GROUP BY z.j::text", ["email", "ssn"]),
    ("SELECT id FROM (SELECT id, md5(c::text) AS j FROM people c) z WHERE j = 'a'", []),
]


def test_derived_columns_read_where_used(postgres_engine):
    postgres_engine.script("CREATE TABLE people (id INT, email VARCHAR(64), ssn VARCHAR(16))")
    schema = core.Schema.from_json(json.dumps({"dialect": "postgres", "tables": {"people": {"columns": [
        {"name": "id", "type": "INT"}, {"name": "email", "type": "VARCHAR(64)"}, {"name": "ssn", "type": "VARCHAR(16)"}]}}}))
    for sql, columns in DERIVED_USES:
        postgres_engine.run(sql)
        assert sorted(c["column"] for c in core.check_query_pii(sql, schema)["pii_columns"]) == columns, sql


# Conditions on a derived table's or WITH query's masked column: on each engine the condition sees the
# mask, not the column (a raw value finds no row, its mask finds it), and nothing is reported. {v}
# stands for the value compared.
MASKED_CONDITIONS = [
    "SELECT id FROM (SELECT id, md5(email) h FROM people) x WHERE h = {v}",
    "SELECT id FROM (SELECT id, md5(email) h FROM people) x WHERE x.h IN ({v}, 'none')",
    "WITH x AS (SELECT id, md5(ssn) h FROM people) SELECT id FROM x WHERE h LIKE {v}",
    "WITH x (i, h) AS (SELECT id, md5(ssn) FROM people) SELECT i FROM x WHERE h = {v}",
    "SELECT q.id FROM (SELECT p.id, p.e AS h FROM (SELECT id, md5(email) AS e FROM people) p) q WHERE q.h = {v}",
    "SELECT id FROM (SELECT id, md5(email) h FROM people) x WHERE EXISTS (SELECT 1 FROM people p WHERE x.h = {v})",
]


@pytest.mark.parametrize("fixture, dialect", [("postgres_engine", "postgres"), ("mysql_engine", "mysql")])
def test_condition_on_a_masked_derived_column(request, fixture, dialect):
    engine = request.getfixturevalue(fixture)
    engine.script("CREATE TABLE people (id INT, email VARCHAR(64), ssn VARCHAR(16))")
    engine.run("INSERT INTO people VALUES (7, 'alice@example.com', '123-45-6789')")
    schema = core.Schema.from_json(json.dumps({"dialect": dialect, "tables": {"people": {"columns": [
        {"name": "id", "type": "INT"}, {"name": "email", "type": "VARCHAR(64)"}, {"name": "ssn", "type": "VARCHAR(16)"}]}}}))
    for query in MASKED_CONDITIONS:
        raw = RAW["ssn"] if "ssn" in query else RAW["email"]
        assert engine.run(query.format(v=f"'{raw}'")) == [], (dialect, query)
        assert [tuple(r) for r in engine.run(query.format(v=f"md5('{raw}')"))] == [(7,)], (dialect, query)
        sql = query.format(v="'abc'")
        assert core.check_query_pii(sql, schema)["pii_columns"] == [], (dialect, sql)


# Reads the text's own words do not show: a query run from a text, a table read whole by its name,
# a MariaDB executable comment, which the engine runs as code. Each runs on its engine; a reported
# column's value is in what comes back. What no reading can judge (a query built from pieces, a whole
# schema, SQL run by EXECUTE, PREPARE or a code block from a text built as it runs) may read any
# column: every PII column is reported, beside the reason.
PG, MY = ("postgres",), ("mysql",)
REFUSED = "refused"
UNSHOWN_READS = [
    (PG, "SELECT query_to_xml('select ssn from people', true, false, '')::text", ["ssn"]),
    (PG, "SELECT query_to_xml('select * from people', true, false, '')::text", ["email", "ssn"]),
    (PG, "SELECT query_to_xml_and_xmlschema('select email from people', true, false, '')::text", ["email"]),
    (PG, "SELECT query_to_xml('select id from people', true, false, '')::text", []),
    (PG, "SELECT query_to_xml('select md5(ssn) from people', true, false, '')::text", []),
    (PG, "SELECT table_to_xml('people', true, false, '')::text", ["email", "ssn"]),
    (PG, "SELECT query_to_xml('select ' || 'ssn from people', true, false, '')::text", REFUSED),
    (PG, "SELECT schema_to_xml('public', true, false, '')::text", REFUSED),
    (PG, "SELECT database_to_xml(true, false, '')::text", REFUSED),
    (PG, "SELECT pg_read_file('PG_VERSION')", REFUSED),
    (PG, "DO $$BEGIN PERFORM ssn FROM people; END$$", REFUSED),
    (PG, "SELECT id /*!, ssn */ FROM people", []),
    (MY, "SELECT id /*!, ssn */ FROM people", ["ssn"]),
    (MY, "SELECT id /*!50000 , email */ FROM people", ["email"]),
    (MY, "/*!SELECT ssn FROM people*/", ["ssn"]),
    (MY, "SELECT id /*!, (SELECT max(ssn) FROM people) */ FROM people", ["ssn"]),
    # SQL run from a literal text is that text's statements, also where a statement prepared from
    # one is executed later in the text; from a text built as it runs, or a statement the text did
    # not prepare, it cannot be judged.
    (MY, "EXECUTE IMMEDIATE 'SELECT ssn FROM people'", ["ssn"]),
    (MY, "EXECUTE IMMEDIATE 'SELECT id FROM people'", []),
    (MY, "PREPARE s FROM 'SELECT ssn FROM people'; EXECUTE s", ["ssn"]),
    (MY, "PREPARE s1 FROM 'SELECT id, email FROM people WHERE id = 7'; EXECUTE s1", ["email"]),
    (MY, "PREPARE s2 FROM 'SELECT id FROM people'; EXECUTE s2", []),
    (MY, "SET @q = 'SELECT ssn FROM people'; PREPARE s3 FROM @q; EXECUTE s3", REFUSED),
    (MY, "EXECUTE IMMEDIATE CONCAT('SELECT ssn ', 'FROM people')", REFUSED),
    (MY, "PREPARE s4 FROM 'SELECT id FROM people'; SET @q = 'SELECT ssn FROM people'; PREPARE s4 FROM @q; EXECUTE s4",
     REFUSED),
    # A run text is read as the server reads any text: its executable comments run, one for a later
    # release stays a comment, and a line comment closing it ends there.
    (MY, "EXECUTE IMMEDIATE 'SELECT id FROM people /*!UNION SELECT email FROM people*/'", ["email"]),
    (MY, "EXECUTE IMMEDIATE 'SELECT id /*M!, ssn */ FROM people'", ["ssn"]),
    (MY, "PREPARE s5 FROM 'SELECT id /*!50000 , email */ FROM people'; EXECUTE s5", ["email"]),
    (MY, "EXECUTE IMMEDIATE 'SELECT id FROM people /*!99999 UNION SELECT email FROM people*/'", []),
    (MY, "EXECUTE IMMEDIATE 'SELECT id FROM people # note'; SELECT ssn FROM people", ["ssn"]),
    (MY, "EXECUTE IMMEDIATE 'SELECT id FROM people -- note'; SELECT email FROM people", ["email"]),
    (PG, "SELECT query_to_xml('select id /* /* */ , ssn */ , email from people', true, false, '')::text", ["email"]),
    # A function the text makes and then calls reads what its body reads; a body in another
    # language cannot be judged.
    (PG, "CREATE FUNCTION rf1() RETURNS SETOF people LANGUAGE sql AS $$ TABLE people $$; SELECT * FROM rf1()",
     ["email", "ssn"]),
    (PG, "CREATE FUNCTION rf2() RETURNS SETOF text AS 'select email from people' LANGUAGE sql; SELECT rf2()", ["email"]),
    (PG, "CREATE OR REPLACE FUNCTION public.rf3(k int) RETURNS text LANGUAGE sql RETURN (SELECT min(ssn) FROM people); "
         "SELECT public.rf3(1)", ["ssn"]),
    (PG, "CREATE FUNCTION rf4() RETURNS bigint LANGUAGE sql AS $$ SELECT count(ssn) FROM people $$; SELECT rf4()", []),
    # Attribute notation: p.rf6 with no column rf6 is rf6(p), a call on the whole row.
    (PG, "CREATE FUNCTION rf6(people) RETURNS text LANGUAGE sql AS $$ SELECT $1::text $$; SELECT p.rf6 FROM people p",
     ["email", "ssn"]),
    (PG, "CREATE FUNCTION rf7(people) RETURNS text LANGUAGE sql AS $$ SELECT $1::text $$; SELECT p.id FROM people p", []),
    (PG, "CREATE FUNCTION rf5() RETURNS SETOF text LANGUAGE plpgsql AS $$ BEGIN RETURN QUERY EXECUTE "
         "'select ssn::text from people'; END $$; SELECT * FROM rf5()", REFUSED),
    (MY, "CREATE FUNCTION rf6() RETURNS TEXT RETURN (SELECT min(ssn) FROM people); SELECT rf6()", ["ssn"]),
    (MY, "CREATE FUNCTION IF NOT EXISTS rf7() RETURNS INT RETURN (SELECT max(id) FROM people); SELECT rf7()", []),
    (PG, "CREATE OR REPLACE PROCEDURE rp1() LANGUAGE sql AS $$ SELECT id FROM people $$; CALL rp1()", []),
    (PG, "CREATE OR REPLACE PROCEDURE rp2() LANGUAGE plpgsql AS $$ BEGIN PERFORM ssn FROM people; END $$; CALL rp2()",
     REFUSED),
    # A MariaDB procedure's body may be one statement written bare after its characteristics.
    (MY, "CREATE OR REPLACE PROCEDURE rp3() SELECT ssn FROM people; CALL rp3()", ["ssn"]),
    (MY, "CREATE OR REPLACE PROCEDURE rp4() READS SQL DATA COMMENT 'ids' SELECT id FROM people; CALL rp4()", []),
    (MY, "CREATE OR REPLACE PROCEDURE rp5(k INT) NOT DETERMINISTIC SQL SECURITY INVOKER "
         "SELECT email FROM people WHERE id = k; CALL rp5(7)", ["email"]),
    (MY, "CREATE OR REPLACE PROCEDURE rp6() LANGUAGE SQL CONTAINS SQL SELECT md5(email) FROM people; CALL rp6()", []),
    # Session state carries raw values to a later statement of the text: a cursor, a setting, a temporary
    # table, a variable. A cursor the text did not declare cannot be judged (shown on the engines by the
    # policy rows, since here it would not run).
    (PG, "DECLARE rc1 CURSOR FOR SELECT * FROM people; FETCH ALL FROM rc1", ["email", "ssn"]),
    (PG, "DECLARE rc2 CURSOR FOR SELECT id FROM people; FETCH ALL FROM rc2", []),
    (PG, "SELECT set_config('my.v', (SELECT ssn FROM people LIMIT 1), false) IS NULL; SELECT current_setting('my.v')",
     ["ssn"]),
    (PG, "CREATE TEMP TABLE rt1 AS SELECT * FROM people; SELECT * FROM rt1", ["email", "ssn"]),
    (MY, "CREATE TEMPORARY TABLE rt2 SELECT email FROM people; SELECT * FROM rt2", ["email"]),
    (MY, "SELECT ssn INTO @rv FROM people LIMIT 1; SELECT @rv", ["ssn"]),
    # What a statement keeps in a setting or a relation it makes is read later under the setting's or the
    # column's name: a value kept raw is reported where it is read back, however the keeping statement
    # hid it (a mask or a count of what it kept, a computed setting name); one kept masked stays masked.
    (PG, "SELECT md5(set_config('my.s1', email, false)) FROM people; SELECT current_setting('my.s1')", ["email"]),
    (PG, "SELECT count(set_config('my.s2', ssn, false)) FROM people; SELECT current_setting('my.s2')", ["ssn"]),
    (PG, "SELECT md5(set_config('my.' || 's3', ssn, false)) FROM people; SELECT current_setting('my.s3')", ["ssn"]),
    (PG, "SELECT set_config('my.s4', md5(ssn), false) IS NULL FROM people; SELECT current_setting('my.s4')", []),
    (PG, "SELECT count(set_config('my.s5', id::text, false)) FROM people; SELECT current_setting('my.s5')", []),
    (PG, "SELECT md5(set_config('my.s6', ssn, false)) FROM people; SHOW my.s6", ["ssn"]),
    (PG, "CREATE TEMP TABLE rt3 AS SELECT md5(ssn) AS h, id FROM people; SELECT h AS x FROM rt3", []),
    (PG, "CREATE TEMP TABLE rt4 (k, e) AS SELECT id, email FROM people; SELECT lower(e) AS x FROM rt4", ["email"]),
    (PG, "CREATE TEMP TABLE rt5 (e text); INSERT INTO rt5 (e) SELECT md5(email) FROM people; SELECT e AS x FROM rt5",
     []),
    (PG, "SELECT md5(ssn) AS h INTO TEMP rt7 FROM people; SELECT h AS x FROM rt7", []),
    (PG, "CREATE TEMP VIEW rv1 AS SELECT md5(email) AS h FROM people; SELECT h AS x FROM rv1", []),
    (PG, "CREATE TEMP VIEW rv2 (m) AS SELECT email FROM people; SELECT lower(m) AS x FROM rv2", ["email"]),
    (MY, "CREATE TEMPORARY TABLE rt8 SELECT md5(ssn) AS h FROM people; SELECT h AS x FROM rt8", []),
    (MY, "CREATE TEMPORARY TABLE rt9 SELECT ssn AS s FROM people; SELECT lower(s) AS x FROM rt9", ["ssn"]),
    (PG, "PREPARE p1 AS SELECT * FROM people; EXECUTE p1", ["email", "ssn"]),
    (PG, "PREPARE p2 (int) AS SELECT id FROM people WHERE id = $1; EXECUTE p2(7)", []),
    (PG, "SELECT table_to_xml('public.people'::regclass, true, false, '')::text", ["email", "ssn"]),
    # A name the server reads from a text as it reads a relation's name, quotes and all.
    (PG, "SELECT table_to_xml('\"people\"', true, false, '')::text", ["email", "ssn"]),
    (PG, "SELECT table_to_xml('public.\"people\"', true, false, '')::text", ["email", "ssn"]),
    (PG, "SELECT table_to_xml('PUBLIC.People', true, false, '')::text", ["email", "ssn"]),
    # A quoted name written with Unicode escapes is the name they spell.
    (PG, 'SELECT u&"\\0073sn" FROM people', ["ssn"]),
    (PG, 'SELECT U&"e\\006dail", id AS "u&" FROM people', ["email"]),
    (PG, 'SELECT U&"!+000073sn" UESCAPE \'!\' FROM people', ["ssn"]),
    (PG, 'SELECT U&"\\0069d" FROM people', []),
    # A row taken whole by a derived table's or WITH query's column is every column of it, under
    # that column's name, through every level and branch that passes it on.
    (PG, "SELECT z.j FROM (SELECT to_json(c) AS j FROM people c) z", ["email", "ssn"]),
    (PG, "SELECT j FROM (SELECT people AS j FROM people) z", ["email", "ssn"]),
    (PG, "WITH c AS (SELECT to_json(people) j FROM people) SELECT j FROM c", ["email", "ssn"]),
    (PG, "SELECT j FROM (SELECT y.j FROM (SELECT row_to_json(c) AS j FROM people c) y) z", ["email", "ssn"]),
    (PG, "WITH a AS (SELECT c::text AS j FROM people c), b AS (SELECT j AS k FROM a) SELECT k FROM b", ["email", "ssn"]),
    (PG, "SELECT j FROM (SELECT 'x' AS j UNION ALL SELECT c::text FROM people c) z", ["email", "ssn"]),
    (PG, "SELECT j FROM (SELECT (c.*)::text AS j FROM people c) z", ["email", "ssn"]),
    (PG, "SELECT j::text FROM (SELECT ROW(c.*) AS j FROM people c) z", ["email", "ssn"]),
    (PG, "SELECT lower(j::text) FROM (SELECT to_jsonb(c.*) AS j FROM people c) z", ["email", "ssn"]),
    (PG, "SELECT j FROM (SELECT (SELECT row_to_json(c) FROM people c LIMIT 1)::text AS j) z", ["email", "ssn"]),
    (PG, "SELECT (c.*)::text FROM people c", ["email", "ssn"]),
    (PG, "SELECT j FROM (SELECT md5(c::text) AS j FROM people c) z", []),
    (PG, "SELECT z.id FROM (SELECT id, to_json(c) AS j FROM people c) z", []),
    (PG, "SELECT k FROM (SELECT to_json(c) AS j, md5(c.email) || c.id AS k FROM people c) z", []),
    # A session variable given a column's value holds it for the text's later statements, however
    # it is given (:=, SELECT ... INTO, SET, DO) and wherever (a select list, a mask's argument, a
    # condition, a derived table); given a mask, it holds the mask.
    (MY, "DO (SELECT @x := email FROM people LIMIT 1); SELECT @x", ["email"]),
    (MY, "SELECT @x := email FROM people; SELECT @x", ["email"]),
    (MY, "SET @x = (SELECT ssn FROM people LIMIT 1); SELECT @x", ["ssn"]),
    (MY, "SET @n = 1, @x := (SELECT ssn FROM people LIMIT 1); SELECT @x", ["ssn"]),
    (MY, "DO @x := (SELECT ssn FROM people LIMIT 1); SELECT @x", ["ssn"]),
    (MY, "SELECT md5(@x := email) FROM people; SELECT @x", ["email"]),
    (MY, "SELECT count(*) FROM (SELECT @x := email FROM people) z; SELECT @X", ["email"]),
    (MY, "SELECT id FROM people WHERE (@x := ssn) IS NOT NULL; SELECT @x", ["ssn"]),
    (MY, "SELECT email INTO @x FROM people LIMIT 1; SELECT lower(@x)", ["email"]),
    (MY, "SELECT md5(email) INTO @x FROM people LIMIT 1; SELECT @x", []),
    (MY, "SELECT @x := md5(ssn) FROM people; SELECT @x", []),
    (MY, "SELECT @x := id FROM people; SELECT @x", []),
    (MY, "SET @z = (SELECT SHA2(email, 256) FROM people LIMIT 1); SELECT @z", []),
    (MY, "SET @z1 = (SELECT md5(ssn) FROM people LIMIT 1), @z2 = (SELECT email FROM people LIMIT 1); SELECT @z1, @z2",
     ["email"]),
    # MariaDB never computes an EXISTS select list: an assignment there gives the variable nothing,
    # one in its condition does.
    (MY, "SELECT EXISTS (SELECT @e1 := email FROM people); SELECT @e1", []),
    (MY, "SELECT id FROM people WHERE EXISTS (SELECT @e2 := ssn FROM people); SELECT @e2", []),
    (MY, "SELECT EXISTS (SELECT 1 FROM people WHERE (@e3 := email) IS NOT NULL); SELECT @e3", ["email"]),
    # HANDLER reads a table's rows whole.
    (MY, "HANDLER people OPEN; HANDLER people READ FIRST; HANDLER people CLOSE", ["email", "ssn"]),
    (MY, "HANDLER people OPEN AS h1; HANDLER h1 READ NEXT WHERE id = 7; HANDLER h1 CLOSE", ["email", "ssn"]),
    (MY, "SELECT id, email FROM people WHERE email SOUNDS LIKE 'alice' OR id = 7", ["email"]),
    # The clauses MariaDB reads after a query: INTO variables after FROM and LIMIT, a bound on the rows
    # examined.
    (MY, "SELECT * FROM people INTO @t1, @t2, @t3; SELECT @t2, @t3", ["email", "ssn"]),
    (MY, "SELECT id, ssn FROM people ORDER BY id LIMIT 1 INTO @t4, @t5; SELECT @t5", ["ssn"]),
    (MY, "SELECT md5(ssn) FROM people LIMIT 1 INTO @t6; SELECT @t6", []),
    (MY, "SELECT * FROM people LIMIT 5 ROWS EXAMINED 100", ["email", "ssn"]),
    (MY, "SELECT ssn FROM people LIMIT ROWS EXAMINED 100", ["ssn"]),
    (MY, "SELECT id FROM people LIMIT 1, 5 ROWS EXAMINED 100", []),
    # A numbered executable comment is code on a release at least its number (five or six digits);
    # an unmarked one numbered for a MySQL release MariaDB does not follow is skipped.
    (MY, "SELECT id /*!999999 , email */ FROM people", []),
    (MY, "SELECT id /*!110000 , email */ FROM people", []),
    (MY, "SELECT id /*M!101200 , ssn */ FROM people", []),
    (MY, "SELECT id /*!1234567 , ssn */ FROM people", []),
    (MY, "SELECT id /*!50700 , ssn */ FROM people", []),
    (MY, "SELECT id /*!99999 , ssn */ FROM people", []),
    (MY, "SELECT id /*M!50700 , ssn */ FROM people", ["ssn"]),
    (MY, "SELECT id /*!50699 , ssn */ FROM people", ["ssn"]),
    (MY, "SELECT id /*!100000 , email */ FROM people", ["email"]),
    (MY, "SELECT id /*!101100 , email */ FROM people", ["email"]),
]


# A run text is read as the server reads the literal that holds it: a hex or bit literal spells its
# bytes, an escape string or a Unicode string its escapes. A text whose SQL no reading here reads
# cannot be told from one that reads everything, and cannot be judged.
RUN_LITERALS = ["'{text}'", "x'{hex}'", "X'{hex}'", "0x{hex}", "b'{bits}'"]
RUN_BY_LITERAL = ["EXECUTE IMMEDIATE {lit}", "PREPARE s5 FROM {lit}; EXECUTE s5"]
ESCAPES = [("E", lambda c: f"\\x{ord(c):02x}"), ("E", lambda c: f"\\{ord(c):o}"), ("E", lambda c: f"\\u{ord(c):04x}"),
           ("E", lambda c: f"\\U{ord(c):08x}"), ("U&", lambda c: f"\\{ord(c):04x}"), ("U&", lambda c: f"\\+{ord(c):06x}")]
# SQL the engines run that no reading here reads (each is checked to stay so).
UNREAD = {"mysql": "SELECT ssn FROM people PROCEDURE ANALYSE()",
          "postgres": "SELECT ssn FROM people ORDER BY ssn USING <"}


def literal_of(form, text):
    return form.format(text=text.replace("'", "''"), hex=text.encode().hex(),
                       bits="".join(f"{b:08b}" for b in text.encode()))


UNSHOWN_READS += [(MY, run.format(lit=literal_of(form, text)), columns) for run in RUN_BY_LITERAL
                  for form in RUN_LITERALS for text, columns in (
    ("SELECT ssn FROM people", ["ssn"]), ("SELECT id FROM people", []), (UNREAD["mysql"], REFUSED))]
UNSHOWN_READS += [(PG, f"SELECT query_to_xml({prefix}'select {spell('s')}sn from people', true, false, '')::text",
                   ["ssn"]) for prefix, spell in ESCAPES]
UNSHOWN_READS += [(PG, f"SELECT table_to_xml({prefix}'{spell('p')}eople', true, false, '')::text", ["email", "ssn"])
                  for prefix, spell in ESCAPES]
UNSHOWN_READS += [
    (PG, f"PREPARE p5 AS {UNREAD['postgres']}; EXECUTE p5", REFUSED),
    (PG, f"DECLARE c5 CURSOR WITH HOLD FOR {UNREAD['postgres']}; FETCH c5", REFUSED),
    (PG, f"SELECT query_to_xml('{UNREAD['postgres']}', true, false, '')::text", REFUSED),
]


@pytest.mark.parametrize("dialect", ["mysql", "postgres"])
def test_unread_text_stays_unread(dialect):
    schema = core.Schema.from_json(json.dumps({"dialect": dialect, "tables": {"people": {"columns": [
        {"name": "id", "type": "INT"}, {"name": "ssn", "type": "VARCHAR(16)"}]}}}))
    assert core.check_query_pii(UNREAD[dialect], schema)["parse_error"].startswith("Syntax error"), \
        "the parser reads this text now: pick another for UNREAD"


# A count gives a number of values, none of them: a count inside a nested query reads no PII value
# into what it feeds (the statement's own select list keeps its own rules), while any other aggregate
# there returns one.
UNSHOWN_READS += [(PG + MY, sql, columns) for sql, columns in (
    ("SELECT (SELECT count(email) FROM people) AS n", []),
    ("SELECT (SELECT count(DISTINCT ssn) FROM people) AS n", []),
    ("SELECT n FROM (SELECT count(ssn) AS n FROM people) z", []),
    ("WITH c AS (SELECT count(DISTINCT email) AS n FROM people) SELECT n + 1 FROM c", []),
    ("SELECT id, (SELECT count(ssn) FROM people) > 0 AS b FROM people", []),
    ("SELECT n FROM (SELECT count(email) AS n, max(ssn) AS m FROM people) z", []),
    ("SELECT (SELECT max(email) FROM people) AS m", ["email"]),
    ("SELECT m FROM (SELECT count(email) AS n, max(ssn) AS m FROM people) z", ["ssn"]),
    ("SELECT EXISTS (SELECT ssn FROM people) AS e", []),
    ("SELECT (SELECT EXISTS (SELECT email FROM people)) AS e", []),
    # A value made of counts alone is a number too, in the statement's own select list as well; one that
    # also names a column outside a count shows it.
    ("SELECT count(email) > 0 AS b FROM people", []),
    ("SELECT count(email) + count(ssn) AS n FROM people", []),
    ("SELECT sum(count(email)) OVER () AS n FROM people", []),
    ("SELECT concat(count(id), max(ssn)) AS n FROM people", ["ssn"]),
    ("SELECT count(email) AS n, max(email) AS m FROM people", ["email"]),
    ("SELECT email IS NULL AS e, ssn IS NOT NULL AND email IS NULL AS s FROM people", []),
)]
UNSHOWN_READS += [
    (PG, "SELECT count(email) FILTER (WHERE id > 0) AS n FROM people", []),
    (PG, "SELECT count(ssn) FILTER (WHERE id > 0) > 0 AS b, count(*) FILTER (WHERE id < 0) AS n FROM people", []),
    # A value given to a variable is not shown: a count there gives the variable a number; SET and DO
    # return no rows, and a mask of the variable read later masks it.
    (MY, "SELECT COUNT(email) INTO @n FROM people; SELECT @n", []),
    (MY, "SELECT count(ssn), max(email) INTO @n1, @m1 FROM people; SELECT @n1, @m1", ["email"]),
    (MY, "SET @a1 = (SELECT email FROM people LIMIT 1); SELECT SHA2(@a1, 256)", []),
    (MY, "SET @a2 = (SELECT email FROM people LIMIT 1); SELECT md5(@a2) AS h, @a2 AS e", ["email"]),
    (MY, "DO @d1 := (SELECT ssn FROM people LIMIT 1); SELECT md5(@d1)", []),
    (MY, "SET @a3 = (SELECT email FROM people LIMIT 1); SELECT @a3 IS NULL", []),
]


# The calls with words of their own among their values (NAME e, v AS e, DOCUMENT v, PASSING v) and the
# functions of a FROM list (ROWS FROM, LATERAL, WITH ORDINALITY) read what their values read; a column
# of a function in FROM is what the function makes of its arguments, a mask there masks.
UNSHOWN_READS += [(PG, sql, columns) for sql, columns in (
    ("SELECT xmlelement(name r, email) FROM people", ["email"]),
    ('SELECT xmlelement(name "order", xmlattributes(ssn AS s), id) FROM people', ["ssn"]),
    ("SELECT xmlelement(name e, xmlattributes(md5(ssn) AS h), md5(email)) FROM people", []),
    ("SELECT xmlforest(ssn AS y, id) FROM people", ["ssn"]),
    ('SELECT xmlforest(md5(email) AS h, id AS "k") FROM people', []),
    ("SELECT xmlelement(name e, xmlforest(email AS m))::text FROM people", ["email"]),
    ("SELECT xmlpi(name php, email) FROM people", ["email"]),
    ("SELECT xmlpi(name x, md5(ssn)) FROM people", []),
    ("SELECT xmlparse(content email) FROM people", ["email"]),
    ("SELECT xmlparse(content '<a>' || md5(email) || '</a>' strip whitespace) FROM people", []),
    ("SELECT xmlserialize(content xmlelement(name e, ssn) AS text) FROM people", ["ssn"]),
    ("SELECT xmlserialize(document xmlparse(document '<a>' || email || '</a>') AS varchar(200)) FROM people",
     ["email"]),
    ("SELECT xmlroot(xmlelement(name e, ssn), version '1.0', standalone yes) FROM people", ["ssn"]),
    ("SELECT xmlroot(xmlelement(name e, id), version no value, standalone no value) FROM people", []),
    ("SELECT xmlagg(xmlelement(name e, email) ORDER BY id)::text FROM people", ["email"]),
    ("SELECT id FROM people WHERE xmlexists('//e' PASSING BY REF xmlelement(name e, id) BY VALUE)", []),
    ("SELECT g.n FROM people p, ROWS FROM (upper(p.ssn)) g(n)", ["ssn"]),
    ("SELECT g.n FROM people p, LATERAL ROWS FROM (md5(p.email)) g(n)", []),
    ("SELECT g.n FROM people p, LATERAL ROWS FROM (lower(p.email), upper(p.ssn)) g(n, m)", ["email"]),
    ("SELECT g.m FROM people p, LATERAL ROWS FROM (lower(p.email), upper(p.ssn)) WITH ORDINALITY g(n, m, o)", ["ssn"]),
    ("SELECT g.n, g.o FROM people p, ROWS FROM (md5(p.ssn), md5(p.email)) WITH ORDINALITY g(n, m, o)", []),
    ("SELECT * FROM ROWS FROM (generate_series(1, 3)) WITH ORDINALITY g(n, o)", []),
    ("SELECT g.n FROM people p, LATERAL md5(p.email) g(n)", []),
    ("SELECT g.n FROM people p, md5(p.email) g(n)", []),
    ("SELECT g FROM people p, LATERAL lower(p.email) g", ["email"]),
    ("SELECT u.y FROM people p, unnest(array[md5(p.email)], array[upper(p.ssn)]) u(x, y)", ["ssn"]),
    ("SELECT u.x FROM people p, unnest(array[md5(p.email)], array[upper(p.ssn)]) u(x, y)", []),
    ("SELECT x.s FROM people, xmltable('/r' PASSING xmlelement(name r, ssn) COLUMNS s text PATH '.') x", ["ssn"]),
    ("SELECT x.s, x.n FROM people, xmltable('/r' PASSING BY REF xmlelement(name r, md5(ssn)) BY REF "
     "COLUMNS s text PATH '.' DEFAULT upper('a'), n FOR ORDINALITY) x", []),
    ("SELECT x.* FROM xmltable(xmlnamespaces('http://x' AS a), '/r' PASSING xmlparse(document '<r/>') "
     "COLUMNS s text PATH '.' NOT NULL) AS x", []),
    ("SELECT e FROM xmltable('/table/row' PASSING query_to_xml('select email from people', true, false, '') "
     "COLUMNS e text PATH 'email') x", ["email"]),
)]

# Every select modifier MariaDB reads (the parsers' shared list, src/sql/select_modifiers.def) stands
# before the column it would otherwise seem to alias: alone, after DISTINCT, beside another modifier,
# inside an executable comment, before a list of two.
_MODIFIERS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src", "sql", "select_modifiers.def")
with open(_MODIFIERS, encoding="utf-8") as _f:
    SELECT_MODIFIERS = re.findall(r'^QL_SELECT_MODIFIER\("(\w+)"\)', _f.read(), re.M) + ["DISTINCTROW"]
UNSHOWN_READS += [(MY, form.format(m=m), columns) for m in SELECT_MODIFIERS for form, columns in (
    ("SELECT {m} email FROM people", ["email"]),
    ("SELECT DISTINCT {m} ssn FROM people" if m != "DISTINCTROW" else "SELECT {m} SQL_NO_CACHE ssn FROM people", ["ssn"]),
    ("SELECT /*!{m}*/ ssn FROM people", ["ssn"]),
    ("SELECT {m} email, ssn FROM people", ["email", "ssn"]),
    ("SELECT {m} id FROM people", []),
)]

# Every row lock MariaDB takes after a query, on the query, on a subquery, under a star.
ROW_LOCKS = ["LOCK IN SHARE MODE", "FOR UPDATE", "FOR UPDATE NOWAIT", "FOR UPDATE SKIP LOCKED", "FOR UPDATE WAIT 5"]
UNSHOWN_READS += [(MY, form.format(lock=lock), columns) for lock in ROW_LOCKS for form, columns in (
    ("SELECT * FROM people {lock}", ["email", "ssn"]),
    ("SELECT p.* FROM people p WHERE id = 7 {lock}", ["email", "ssn"]),
    ("SELECT * FROM people WHERE id IN (SELECT id FROM people {lock})", ["email", "ssn"]),
    ("SELECT id FROM people WHERE id IN (SELECT id FROM people {lock})", []),
)]

@pytest.mark.parametrize("fixture, dialect", [("postgres_engine", "postgres"), ("mysql_engine", "mysql")])
def test_reads_the_words_do_not_show(request, fixture, dialect):
    engine = request.getfixturevalue(fixture)
    engine.script("CREATE TABLE people (id INT, email VARCHAR(64), ssn VARCHAR(16))")
    engine.run("INSERT INTO people VALUES (7, 'alice@example.com', '123-45-6789')")
    schema = core.Schema.from_json(json.dumps({"dialect": dialect, "tables": {"people": {"columns": [
        {"name": "id", "type": "INT"}, {"name": "email", "type": "VARCHAR(64)"}, {"name": "ssn", "type": "VARCHAR(16)"}]}}}))
    for engines, sql, expected in UNSHOWN_READS:
        if dialect not in engines:
            continue
        rows = engine.run_each(sql) if dialect == "mysql" else engine.run(sql)
        result = core.check_query_pii(sql, schema)
        if expected == REFUSED:
            assert result["parse_error"].startswith("Cannot be judged: "), (dialect, sql, result)
            assert result["accesses_pii"] and sorted(c["column"] for c in result["pii_columns"]) == ["email", "ssn"]
            continue
        shown = sorted(c for c in ("email", "ssn") if any(RAW[c] in str(v) for row in rows for v in row))
        assert "parse_error" not in result, (dialect, sql, result)
        assert sorted(c["column"] for c in result["pii_columns"]) == shown == expected, (dialect, sql, rows)


# Conditions that decide which rows a query makes without showing a value: a function of rows in FROM
# whose rows its arguments decide (a row pattern over a document, a regular expression's matches) and a
# count of a value computed from a condition. The column is read there, as in WHERE: on its engine the
# rows differ between a pattern the value matches and one it does not. (engines, text, matching, other,
# the columns reported)
ROW_CONDITIONS = [
    (PG, "SELECT p.id FROM people p, xmltable('/r[starts-with(., \"{v}\")]' PASSING xmlelement(name r, p.email) "
         "COLUMNS n FOR ORDINALITY) x", "ali", "zed", ["email"]),
    (PG, "SELECT p.id FROM people p WHERE EXISTS (SELECT 1 FROM regexp_matches(p.ssn, '^{v}') m)", "123", "999",
     ["ssn"]),
    (PG, "SELECT p.id FROM people p JOIN LATERAL regexp_split_to_table(p.email, '{v}') t(x) ON true", "@", "#",
     ["email"]),
    (MY, "SELECT p.id FROM people p, JSON_TABLE(CONCAT('[', REPEAT('1,', p.ssn LIKE '{v}%'), '1]'), '$[*]' "
         "COLUMNS (n FOR ORDINALITY)) x", "123", "999", ["ssn"]),
    (PG + MY, "SELECT count(CASE WHEN email LIKE '{v}%' THEN 1 END) AS n FROM people", "ali", "zed", ["email"]),
    (MY, "SELECT count(IF(ssn LIKE '{v}%', 1, NULL)) FROM people", "123", "999", ["ssn"]),
    (PG + MY, "SELECT count(CASE WHEN id > {v} THEN 1 END) FROM people", "1", "9", []),
    (PG, "SELECT p.id FROM people p, regexp_matches(p.id::text, '^{v}') m", "7", "8", []),
]


@pytest.mark.parametrize("fixture, dialect", [("postgres_engine", "postgres"), ("mysql_engine", "mysql")])
def test_row_condition_reads_its_column(request, fixture, dialect):
    engine = request.getfixturevalue(fixture)
    engine.script("CREATE TABLE people (id INT, email VARCHAR(64), ssn VARCHAR(16))")
    engine.run("INSERT INTO people VALUES (7, 'alice@example.com', '123-45-6789')")
    schema = core.Schema.from_json(json.dumps({"dialect": dialect, "tables": {"people": {"columns": [
        {"name": "id", "type": "INT"}, {"name": "email", "type": "VARCHAR(64)"}, {"name": "ssn", "type": "VARCHAR(16)"}]}}}))
    for engines, text, matching, other, columns in ROW_CONDITIONS:
        if dialect not in engines:
            continue
        assert engine.run(text.format(v=matching)) != engine.run(text.format(v=other)), (dialect, text)
        result = core.check_query_pii(text.format(v=matching), schema)
        assert sorted(c["column"] for c in result["pii_columns"]) == columns, (dialect, text, result)


# A relation the text drops holds nothing after: one made again of that name holds only what goes into
# it then. The last statement's x shows no PII value on its engine, and no PII column reaches x.
DROPPED = [
    (PG, "CREATE TEMP TABLE rd1 AS SELECT ssn AS s FROM people; DROP TABLE rd1; CREATE TEMP TABLE rd1 (s text); "
         "SELECT s AS x FROM rd1"),
    (PG, "CREATE TEMP VIEW rd2 AS SELECT email AS m FROM people; DROP VIEW rd2; "
         "CREATE TEMP VIEW rd2 AS SELECT 'x'::text AS m; SELECT m AS x FROM rd2"),
    (MY, "CREATE TEMPORARY TABLE rd3 SELECT ssn AS s FROM people; DROP TEMPORARY TABLE rd3; "
         "CREATE TEMPORARY TABLE rd3 (s TEXT); SELECT s AS x FROM rd3"),
    (PG + MY, "CREATE TABLE rd4 AS SELECT email AS e FROM people; DROP TABLE IF EXISTS rd4; "
              "CREATE TABLE rd4 AS SELECT id AS e FROM people; SELECT e AS x FROM rd4"),
]


@pytest.mark.parametrize("fixture, dialect", [("postgres_engine", "postgres"), ("mysql_engine", "mysql")])
def test_dropped_relation_holds_nothing(request, fixture, dialect):
    engine = request.getfixturevalue(fixture)
    engine.script("CREATE TABLE people (id INT, email VARCHAR(64), ssn VARCHAR(16))")
    engine.run("INSERT INTO people VALUES (7, 'alice@example.com', '123-45-6789')")
    schema = core.Schema.from_json(json.dumps({"dialect": dialect, "tables": {"people": {"columns": [
        {"name": "id", "type": "INT"}, {"name": "email", "type": "VARCHAR(64)"}, {"name": "ssn", "type": "VARCHAR(16)"}]}}}))
    for engines, sql in DROPPED:
        if dialect not in engines:
            continue
        *earlier, last = sql.split("; ")
        for statement in earlier:
            engine.script(statement)
        rows = engine.run(last)
        assert not any(RAW[c] in str(v) for c in ("email", "ssn") for row in rows for v in row), (sql, rows)
        result = core.check_query_pii(sql, schema)
        assert "parse_error" not in result, (sql, result)
        assert all("x" not in c["query_targets"] for c in result["pii_columns"]), (sql, result["pii_columns"])


# A data-changing WITH query's rows are its RETURNING list, read from the changed table: the query
# that selects from it reads those columns. Each case runs on a fresh row.
CHANGED_ROWS = [
    ("WITH d AS (DELETE FROM people RETURNING ssn) SELECT ssn FROM d", ["ssn"]),
    ("WITH d AS (DELETE FROM people RETURNING *) SELECT * FROM d", ["email", "ssn"]),
    ("WITH d AS (DELETE FROM people RETURNING ssn AS s) SELECT s FROM d", ["ssn"]),
    ("WITH d AS (DELETE FROM people WHERE id = 7 RETURNING id, email) SELECT x.id FROM d x", []),
    ("WITH d AS (UPDATE people SET id = id + 1 RETURNING email) SELECT email FROM d", ["email"]),
    ("WITH d AS (UPDATE people SET id = 8 RETURNING md5(ssn) AS h) SELECT h FROM d", []),
    ("WITH d AS (INSERT INTO people (id, ssn) SELECT 8, ssn FROM people RETURNING ssn) SELECT upper(ssn) FROM d",
     ["ssn"]),
    ("WITH d AS (DELETE FROM people RETURNING email), e AS (SELECT email AS m FROM d) SELECT m FROM e", ["email"]),
]


def test_rows_a_change_returns(postgres_engine):
    postgres_engine.script("CREATE TABLE people (id INT, email VARCHAR(64), ssn VARCHAR(16))")
    schema = core.Schema.from_json(json.dumps({"dialect": "postgres", "tables": {"people": {"columns": [
        {"name": "id", "type": "INT"}, {"name": "email", "type": "VARCHAR(64)"}, {"name": "ssn", "type": "VARCHAR(16)"}]}}}))
    for sql, expected in CHANGED_ROWS:
        postgres_engine.run("DELETE FROM people")
        postgres_engine.run("INSERT INTO people VALUES (7, 'alice@example.com', '123-45-6789')")
        rows = postgres_engine.run(sql)
        shown = sorted(c for c in ("email", "ssn") if any(RAW[c] in str(v) for row in rows for v in row))
        result = core.check_query_pii(sql, schema)
        assert "parse_error" not in result, (sql, result)
        assert sorted({c["column"] for c in result["pii_columns"]}) == shown == expected, (sql, rows)


# A function the text makes under a mask's name returns what the text says it does: a call of it masks
# nothing. Each text runs on its engine, whose last statement shows the raw value, and reports the column
# it shows.
REDEFINED = [
    (PG, "CREATE FUNCTION mask(x text) RETURNS text LANGUAGE sql RETURN x; SELECT mask(ssn) AS x FROM people", ["ssn"]),
    (PG, "SET search_path = public, pg_catalog; CREATE FUNCTION md5(text) RETURNS text LANGUAGE sql RETURN $1; "
         "SELECT md5(email) AS x FROM people", ["email"]),
    (MY, "CREATE FUNCTION mask(x TEXT) RETURNS TEXT RETURN x; SELECT mask(ssn) AS x FROM people", ["ssn"]),
    # A mask the text does not make still masks.
    (PG, "CREATE FUNCTION other(x text) RETURNS text LANGUAGE sql RETURN x; SELECT md5(ssn) AS x FROM people", []),
]


@pytest.mark.parametrize("fixture, dialect", [("postgres_engine", "postgres"), ("mysql_engine", "mysql")])
def test_masks_the_text_redefines(request, fixture, dialect):
    schema = core.Schema.from_json(json.dumps({"dialect": dialect, "tables": {"people": {"columns": [
        {"name": "id", "type": "INT"}, {"name": "email", "type": "VARCHAR(64)"}, {"name": "ssn", "type": "VARCHAR(16)"}]}}}))
    engine = request.getfixturevalue(fixture)
    for engines, sql, columns in REDEFINED:
        if dialect not in engines:
            continue
        engine.script("DROP TABLE IF EXISTS people")
        for name in ("mask", "other") + (("md5",) if dialect == "postgres" else ()):
            engine.script(f"DROP FUNCTION IF EXISTS {'public.' if dialect == 'postgres' else ''}{name}"
                          f"{'(text)' if dialect == 'postgres' else ''}")
        engine.script("CREATE TABLE people (id INT, email VARCHAR(64), ssn VARCHAR(16))")
        engine.run("INSERT INTO people VALUES (7, 'alice@example.com', '123-45-6789')")
        *earlier, last = sql.split("; ")
        for statement in earlier:
            engine.script(statement)
        rows = engine.run(last)
        if dialect == "postgres":
            engine.script("SET search_path = public")
        shown = sorted(c for c in ("email", "ssn") if any(RAW[c] in str(v) for row in rows for v in row))
        assert shown == columns, (sql, rows)
        result = core.check_query_pii(sql, schema)
        assert sorted(c["column"] for c in result["pii_columns"]) == columns, (sql, result)


# A relation or column the text renames is read under its new name by the statements after: the read is
# the renamed column's. Each text runs on its engine, whose last statement shows what it reads, and
# reports the columns it shows; the policy that blocks people.ssn refuses the texts that show it.
RENAMED = [
    (PG + MY, "ALTER TABLE people RENAME COLUMN ssn TO s; SELECT s FROM people", ["ssn"]),
    (PG + MY, "ALTER TABLE people RENAME TO folks; SELECT f.ssn FROM folks f", ["ssn"]),
    (PG + MY, "ALTER TABLE people RENAME COLUMN ssn TO s; ALTER TABLE people RENAME TO folks; SELECT * FROM folks",
     ["email", "ssn"]),
    (PG + MY, "ALTER TABLE people RENAME TO folks; ALTER TABLE folks RENAME COLUMN email TO contact; "
              "SELECT upper(contact) AS c FROM folks", ["email"]),
    (PG, "ALTER TABLE people RENAME ssn TO s; SELECT s FROM people", ["ssn"]),
    (MY, "ALTER TABLE people RENAME AS folks; SELECT ssn FROM folks", ["ssn"]),
    (MY, "RENAME TABLE people TO folks; SELECT ssn FROM folks", ["ssn"]),
    (MY, "RENAME TABLE people TO a_t, a_t TO folks; SELECT email FROM folks", ["email"]),
    (MY, "ALTER TABLE people CHANGE ssn s VARCHAR(16); SELECT s FROM people", ["ssn"]),
    (MY, "ALTER TABLE people RENAME COLUMN email TO contact, RENAME TO folks; SELECT contact FROM folks", ["email"]),
    # What the renamed column holds masked, or another column under its old table's new name, shows nothing.
    (PG + MY, "ALTER TABLE people RENAME COLUMN ssn TO s; SELECT md5(s) AS x FROM people", []),
    (PG + MY, "ALTER TABLE people RENAME TO folks; SELECT id FROM folks", []),
]


@pytest.mark.parametrize("fixture, dialect", [("postgres_engine", "postgres"), ("mysql_engine", "mysql")])
def test_reads_after_a_rename(request, fixture, dialect):
    schema = core.Schema.from_json(json.dumps({"dialect": dialect, "tables": {"people": {"columns": [
        {"name": "id", "type": "INT"}, {"name": "email", "type": "VARCHAR(64)"}, {"name": "ssn", "type": "VARCHAR(16)"}]}}}))
    policy = json.dumps({"data_protection": {"blocked_columns": [{"table": "people", "columns": ["ssn"]}]}})
    engine = request.getfixturevalue(fixture)
    for engines, sql, columns in RENAMED:
        if dialect not in engines:
            continue
        for table in ("people", "a_t", "folks"):
            engine.script(f"DROP TABLE IF EXISTS {table}")
        engine.script("CREATE TABLE people (id INT, email VARCHAR(64), ssn VARCHAR(16))")
        engine.run("INSERT INTO people VALUES (7, 'alice@example.com', '123-45-6789')")
        *earlier, last = sql.split("; ")
        for statement in earlier:
            engine.script(statement)
        rows = engine.run(last)
        shown = sorted(c for c in ("email", "ssn") if any(RAW[c] in str(v).lower() for row in rows for v in row))
        assert shown == columns, (sql, rows)
        result = core.check_query_pii(sql, schema)
        assert sorted(c["column"] for c in result["pii_columns"]) == columns, (sql, result)
        assert result.get("parse_error") is None, result
        if "ssn" in columns:
            assert not core.check_policy(sql, schema, policy)["allowed"], sql


# A schema change the reads after it see: a name an earlier rename freed, tables swapped, quoted names,
# a column the change fills from others (USING e, a generated column, masked or not), a view whose
# options say how it runs. Each form leaves `column` of `table` holding some given columns; each read
# after it runs on its engine, whose rows show which raw values it returns, and the check reports
# exactly those, with `earlier` the given column the name held before the change (read by whatever
# came before it, so reported too). The policy that blocks customers.ssn refuses the texts that show it.
SCHEMA_CHANGES = [
    (PG + MY, "ALTER TABLE customers RENAME COLUMN country TO c0; ALTER TABLE customers RENAME COLUMN ssn TO country",
     "customers", "country", []),
    (PG + MY, "ALTER TABLE customers RENAME COLUMN name TO n0; ALTER TABLE customers RENAME COLUMN ssn TO name",
     "customers", "name", ["name"]),
    (PG + MY, "ALTER TABLE orders RENAME TO o2; ALTER TABLE customers RENAME TO orders", "orders", "ssn", []),
    (PG, 'ALTER TABLE "customers" RENAME COLUMN ssn TO s', "customers", "s", []),
    (PG, 'ALTER TABLE customers RENAME TO "p"', "p", "email", []),
    (MY, "ALTER TABLE `customers` RENAME COLUMN ssn TO s", "customers", "s", []),
    (MY, "ALTER TABLE customers RENAME COLUMN country TO c0, RENAME COLUMN ssn TO country", "customers", "country", []),
    (MY, "ALTER TABLE customers CHANGE country c0 VARCHAR(64), CHANGE ssn country VARCHAR(64)", "customers", "country", []),
    (MY, "RENAME TABLE customers TO t, orders TO customers, t TO orders", "orders", "ssn", []),
    (MY, "RENAME TABLE `customers` TO p", "p", "email", []),
    (PG, "ALTER TABLE customers ALTER COLUMN country TYPE varchar(64) USING ssn", "customers", "country", []),
    (PG, "ALTER TABLE customers ALTER COLUMN country TYPE varchar(64) USING md5(ssn)", "customers", "country", []),
    (PG, "ALTER TABLE customers ADD COLUMN x text GENERATED ALWAYS AS (upper(ssn) || name) STORED", "customers", "x", []),
    (MY, "ALTER TABLE customers ADD COLUMN x VARCHAR(128) AS (concat(ssn, name)) VIRTUAL", "customers", "x", []),
    (MY, "ALTER TABLE customers ADD COLUMN x VARCHAR(64) AS (md5(email)) STORED", "customers", "x", []),
    (MY, "ALTER TABLE customers ADD COLUMN x VARCHAR(128) AS (concat(ssn, '/', name)) PERSISTENT", "customers", "x", []),
    (MY, "ALTER TABLE customers ADD COLUMN x VARCHAR(64) GENERATED ALWAYS AS (md5(ssn)) PERSISTENT", "customers", "x", []),
    (MY, "CREATE ALGORITHM=MERGE VIEW v AS SELECT email AS e FROM customers", "v", "e", []),
    (MY, "CREATE SQL SECURITY INVOKER VIEW v AS SELECT ssn AS e FROM customers", "v", "e", []),
    (MY, "CREATE OR REPLACE DEFINER=CURRENT_USER SQL SECURITY DEFINER VIEW v AS SELECT ssn AS e FROM customers",
     "v", "e", []),
    (PG, "CREATE RECURSIVE VIEW v(e, n) AS SELECT ssn, 1 FROM customers UNION ALL SELECT e, n + 1 FROM v WHERE n < 2",
     "v", "e", []),
]
READS_AFTER = [
    "SELECT {c} FROM {t}",
    "SELECT upper({c}) AS u FROM {t}",
    "SELECT d.{c} FROM (SELECT {c} FROM {t}) d",
    "SELECT * FROM {t}",
]
SHOWN = {"name": "alice smith", "email": "alice@example.com", "ssn": "123-45-6789"}


MASKED_READ = "SELECT md5({c}) AS h FROM {t}"


def schema_change_schema(dialect):
    text = {"name": "name", "type": "VARCHAR(64)"}
    return core.Schema.from_json(json.dumps({"dialect": dialect, "tables": {
        "customers": {"columns": [{"name": "id", "type": "INT"}] + [dict(text, name=n) for n in ("name", "email", "ssn", "country")]},
        "orders": {"columns": [{"name": "id", "type": "INT"}, {"name": "amount", "type": "INT"}]}}}))


def check_read_after_change(engine, dialect, change, table, column, earlier, read):
    policy = json.dumps({"data_protection": {"blocked_columns": [{"table": "customers", "columns": ["ssn"]}]}})
    engine.script("DROP VIEW IF EXISTS v")
    for t in ("customers", "orders", "o2", "t", "p"):
        engine.script(f"DROP TABLE IF EXISTS {t}")
    engine.script("CREATE TABLE customers (id INT, name VARCHAR(64), email VARCHAR(64), ssn VARCHAR(64), country VARCHAR(64))")
    engine.script("CREATE TABLE orders (id INT, amount INT)")
    engine.run("INSERT INTO customers VALUES (7, 'Alice Smith', 'alice@example.com', '123-45-6789', 'US')")
    sql = change + "; " + read.format(t=table, c=column)
    *before, last = sql.split("; ")
    for statement in before:
        engine.script(statement)
    rows = engine.run(last)
    shown = sorted(c for c, v in SHOWN.items() if any(v in str(x).lower() for row in rows for x in row))
    schema = schema_change_schema(dialect)
    result = core.check_query_pii(sql, schema)
    reported = sorted(c["column"] for c in result["pii_columns"])
    assert reported == sorted(set(shown) | (set(earlier) if shown else set())), (sql, rows, result)
    assert result.get("parse_error") is None, result
    if "ssn" in shown:
        assert not core.check_policy(sql, schema, policy)["allowed"], sql


@pytest.mark.parametrize("fixture, dialect", [("postgres_engine", "postgres"), ("mysql_engine", "mysql")])
def test_reads_after_a_schema_change(request, fixture, dialect):
    engine = request.getfixturevalue(fixture)
    for engines, change, table, column, earlier in SCHEMA_CHANGES:
        for read in READS_AFTER + ([MASKED_READ] if table != "v" else []):
            if dialect in engines:
                check_read_after_change(engine, dialect, change, table, column, earlier, read)


# A table moved to another schema, or its schema renamed, then read under its new name, with the
# schema naming each table with its schema. Each form runs on PostgreSQL, and the rows of the read
# after it show which raw values it returns: the check reports exactly those.
SCHEMA_MOVES = [
    ("ALTER SCHEMA sales RENAME TO s2", "ssn"),
    ('ALTER SCHEMA "sales" RENAME TO "s2"', "ssn"),
    ("CREATE SCHEMA s2; ALTER TABLE sales.customers SET SCHEMA s2", "ssn"),
    ("CREATE SCHEMA s1; ALTER TABLE sales.customers SET SCHEMA s1; ALTER SCHEMA s1 RENAME TO s2", "ssn"),
    ("CREATE SCHEMA s2; ALTER TABLE sales.customers RENAME COLUMN ssn TO x; ALTER TABLE sales.customers SET SCHEMA s2",
     "x"),
    ("ALTER SCHEMA sales RENAME TO s2; ALTER TABLE s2.customers RENAME COLUMN ssn TO x", "x"),
    # Comments, case and quotes as the engine's tokenizer reads them.
    ("CREATE SCHEMA s2; ALTER TABLE sales.customers SET SCHEMA/**/s2", "ssn"),
    ("CREATE SCHEMA s2; ALTER TABLE sales.customers SET /* to */ SCHEMA\n\"s2\"", "ssn"),
    ("ALTER SCHEMA sales RENAME/* x */TO s2", "ssn"),
    ("ALTER SCHEMA SALES RENAME TO S2", "ssn"),
    ("ALTER SCHEMA sales -- moved\nRENAME TO s2", "ssn"),
]


@pytest.mark.parametrize("change, column", SCHEMA_MOVES)
def test_reads_after_a_schema_move(postgres_engine, change, column):
    text = {"name": "name", "type": "VARCHAR(64)"}
    schema = core.Schema.from_json(json.dumps({"dialect": "postgres", "tables": {
        "sales.customers": {"columns": [{"name": "id", "type": "INT"}] +
                            [dict(text, name=n) for n in ("name", "email", "ssn", "country")]}}}))
    policy = json.dumps({"data_protection": {"blocked_columns": [{"table": "sales.customers", "columns": ["ssn"]}]}})
    for read in READS_AFTER + [MASKED_READ]:
        postgres_engine.script("DROP SCHEMA IF EXISTS sales CASCADE; DROP SCHEMA IF EXISTS s1 CASCADE; "
                               "DROP SCHEMA IF EXISTS s2 CASCADE; CREATE SCHEMA sales; CREATE TABLE sales.customers "
                               "(id INT, name VARCHAR(64), email VARCHAR(64), ssn VARCHAR(64), country VARCHAR(64)); "
                               "INSERT INTO sales.customers VALUES (7, 'Alice Smith', 'alice@example.com', "
                               "'123-45-6789', 'US')")
        sql = change + "; " + read.format(t="s2.customers", c=column)
        *before, last = sql.split("; ")
        for statement in before:
            postgres_engine.script(statement)
        rows = postgres_engine.run(last)
        shown = sorted(c for c, v in SHOWN.items() if any(v in str(x).lower() for row in rows for x in row))
        result = core.check_query_pii(sql, schema)
        assert sorted(c["column"] for c in result["pii_columns"]) == shown, (sql, rows, result)
        assert result.get("parse_error") is None, result
        if "ssn" in shown:
            assert not core.check_policy(sql, schema, policy)["allowed"], sql


# A statement that moves the schema bare names are read from: the statements after it read the
# tables of that schema. Each text runs on its engine, where hr.employees holds one ssn and the
# default schema's employees another; the rows of the read after the change show whose ssn it
# returns, and the check reports exactly that table's column. The policy that blocks hr's refuses
# the texts that show it. A change back to the default schema moves nothing. A search path of several
# schemas is read as each of them in turn: the check reports what the engine shows, and may report
# the other schemas' tables of the name too (`listed`).
DK = ("duckdb",)
SCOPE_CHANGES = [
    (PG, "SET search_path TO hr"),
    (PG, "SET search_path = 'hr'"),
    (PG, 'SET search_path TO "hr"'),
    (PG, "SET SESSION search_path TO hr"),
    (PG, "SET search_path TO hr, public", "listed"),
    (PG, "SET search_path TO nowhere, hr", "listed"),
    (PG, "SET SCHEMA 'hr'"),
    (PG, "SET search_path TO public"),
    (MY, "USE hr"),
    (MY, "USE `hr`"),
    (MY, "USE scratch"),
    (DK, "SET schema = 'hr'"),
    (DK, "SET search_path = 'hr'"),
    (DK, "USE hr"),
    (DK, "SET schema = 'main'"),
    # Moved and moved back: the later reads are the default schema's again.
    (PG, "SET search_path TO hr; SET search_path TO public", "listed"),
    (PG, "SET search_path TO hr; RESET search_path", "listed"),
    (PG, "SET search_path TO hr; SELECT 1; SET search_path TO public", "listed"),
    (MY, "USE hr; USE scratch", "listed"),
    (DK, "SET schema = 'hr'; RESET schema", "listed"),
]
SCOPED_READS = [
    "SELECT ssn FROM employees",
    "SELECT * FROM employees",
    "SELECT x.s FROM (SELECT ssn AS s FROM employees) x",
    "SELECT e.id FROM employees e WHERE e.ssn LIKE '%-%'",
]
SCOPED_WRITES = [
    "UPDATE employees SET ssn = 'w'",
    "INSERT INTO employees (id, ssn) VALUES (9, 'w')",
]
SCOPE_RESTORED = {"postgres": "RESET search_path", "mysql": "USE scratch", "duckdb": "RESET schema; RESET search_path"}


@pytest.mark.parametrize("fixture, dialect", [("postgres_engine", "postgres"), ("mysql_engine", "mysql"),
                                              ("duckdb_engine", "duckdb")])
def test_reads_after_a_change_of_scope(request, engine_servers, fixture, dialect):
    engine = request.getfixturevalue(fixture)
    if dialect == "mysql":
        engine_servers.get("mysql").admin_run("CREATE DATABASE IF NOT EXISTS hr")
        engine_servers.get("mysql").admin_run("DROP TABLE IF EXISTS hr.employees")
    else:
        engine.script("DROP SCHEMA IF EXISTS hr CASCADE; CREATE SCHEMA hr")
    engine.script("CREATE TABLE hr.employees (id INT, ssn VARCHAR(16)); CREATE TABLE employees (id INT, ssn VARCHAR(16))"
                  if dialect != "mysql" else "CREATE TABLE employees (id INT, ssn VARCHAR(16))")
    if dialect == "mysql":
        engine_servers.get("mysql").admin_run("CREATE TABLE hr.employees (id INT, ssn VARCHAR(16))")
        engine_servers.get("mysql").admin_run("INSERT INTO hr.employees VALUES (1, '123-45-6789')")
    else:
        engine.script("INSERT INTO hr.employees VALUES (1, '123-45-6789')")
    engine.script("INSERT INTO employees VALUES (2, '987-65-4321')")
    columns = [{"name": "id", "type": "INT"}, {"name": "ssn", "type": "VARCHAR(16)"}]
    schema = core.Schema.from_json(json.dumps({"dialect": dialect, "database": "scratch", "tables": {
        "employees": {"columns": columns}, "hr.employees": {"columns": columns}}}))
    policy = json.dumps({"data_protection": {"blocked_columns": [{"table": "hr.employees", "columns": ["ssn"]}]}})
    try:
        for engines, change, *listed in SCOPE_CHANGES:
            if dialect not in engines:
                continue
            for read in SCOPED_READS:
                sql = change + "; " + read
                try:
                    engine.script(change)
                    rows = engine.run(read)
                finally:
                    engine.script(SCOPE_RESTORED[dialect])
                shown = {"hr.employees" if x in ("123-45-6789", 1) else "employees"
                         for row in rows for x in row if x is not None}
                result = core.check_query_pii(sql, schema)
                reported = {c["table"] for c in result["pii_columns"]}
                # The whole text is also read against the schema as given, so that a later move back
                # (RESET, SET ... TO the default) is never missed: the given schema's table of the
                # name may be reported beside the one the engine read, never instead of it.
                assert reported >= shown, (sql, rows, result)
                if not listed:
                    assert reported <= shown | {"employees"}, (sql, rows, result)
                assert result.get("parse_error") is None, result
                if "hr.employees" in shown:
                    assert not core.check_policy(sql, schema, policy)["allowed"], sql
            # A write after the change lands in the table the change makes the name reach.
            for write in SCOPED_WRITES:
                sql = change + "; " + write
                try:
                    engine.script(change)
                    engine.script(write)
                finally:
                    engine.script(SCOPE_RESTORED[dialect])
                written = {t for t in ("employees", "hr.employees")
                           if engine.run(f"SELECT count(*) FROM {t} WHERE ssn = 'w'")[0][0]}
                for t in written:
                    original = "123-45-6789" if t == "hr.employees" else "987-65-4321"
                    engine.script(f"DELETE FROM {t} WHERE id = 9; UPDATE {t} SET ssn = '{original}'")
                result = core.check_query_pii(sql, schema)
                reported = {c["table"] for c in result["pii_columns"]}
                assert reported >= written, (sql, written, result)
                if not listed:
                    assert reported <= written | {"employees"}, (sql, written, result)
    finally:
        if dialect == "mysql":
            engine_servers.get("mysql").admin_run("DROP DATABASE IF EXISTS hr")


# Texts that move the scope and move it back, followed statement by statement: each text runs whole
# on its engine in one session, and the rows its last statement returns show which table it read
# (the ids differ). check_query_pii must report exactly that table's ssn where the read names ssn, and
# nothing where it does not; a policy blocking hr's ssn refuses exactly the texts that read it, and
# allows every other, whatever scope they pass through. Rows marked `listed` are those the text alone
# cannot settle (a ROLLBACK the engine may not undo a change by, a search path of several schemas):
# the table the engine read must be among those reported.
SCOPE_SEQUENCES = [
    (PG, "SET search_path TO hr"),
    (PG, "SET search_path TO hr; RESET search_path"),
    (PG, "SET search_path TO hr; RESET ALL"),
    (PG, "SET search_path TO hr; SET search_path TO DEFAULT"),
    (PG, "SET search_path TO hr; SELECT 1; SET search_path TO public"),
    (PG, "SET search_path TO public; SELECT 1; SET search_path = 'hr'"),
    (PG, "BEGIN; SET search_path TO hr; ROLLBACK"),
    (PG, "BEGIN; SET search_path TO hr; COMMIT"),
    (PG, "BEGIN; SET LOCAL search_path TO hr; COMMIT"),
    (PG, "BEGIN; SET LOCAL search_path TO hr"),
    (PG, "BEGIN; SET search_path TO hr; SET LOCAL search_path TO public"),
    (PG, "BEGIN; SAVEPOINT a; SET search_path TO hr; ROLLBACK TO SAVEPOINT a"),
    (PG, "BEGIN; SET search_path TO hr; SAVEPOINT a; SET search_path TO public; ROLLBACK TO a"),
    # Nested transactions and released or reused savepoints, which engines read apart: any scope the
    # text has been in may be in force after them.
    (PG, "SET search_path TO hr; BEGIN; SET search_path TO public; BEGIN; ROLLBACK", "listed"),
    (PG, "SET search_path TO hr; BEGIN; SET search_path TO public; START TRANSACTION; ROLLBACK", "listed"),
    (PG, "BEGIN; SET search_path TO hr; SAVEPOINT a; SET search_path TO public; SAVEPOINT a; RELEASE a; ROLLBACK TO a", "listed"),
    (PG, "BEGIN; SET search_path TO hr; SAVEPOINT a; SET search_path TO public; BEGIN; ROLLBACK TO a", "listed"),
    (PG, "SET SCHEMA 'hr'; SET SCHEMA 'public'"),
    (PG, "SET search_path TO hr, public", "listed"),
    (PG, "SET search_path TO public, hr", "listed"),
    # The session user's schema may be any the schema holds tables in.
    (PG, 'SET search_path TO "$user", hr', "listed"),
    (PG, 'SET search_path TO "$user", public', "listed"),
    (MY, "USE hr"),
    (MY, "USE hr; USE scratch"),
    (MY, "USE hr; SELECT 1; USE `scratch`"),
    (MY, "USE scratch; SELECT 1; USE hr"),
    (MY, "BEGIN; USE hr; ROLLBACK", "listed"),
    (DK, "SET schema = 'hr'"),
    (DK, "SET schema = 'hr'; RESET schema"),
    (DK, "SET schema = 'hr'; SET schema = 'main'"),
    (DK, "USE hr; USE main"),
    (DK, "SET search_path = 'hr'; RESET search_path"),
    (DK, "BEGIN; SET schema = 'hr'; ROLLBACK", "listed"),
    (DK, "SET search_path = 'main,hr'", "listed"),
    # ROLLBACK undoes neither a USE nor a SET of the schema on these engines. A SET LOCAL outside a
    # transaction holds to the end of a text sent in one call (one transaction), else not at all.
    (MY, "USE hr; BEGIN; USE scratch; ROLLBACK"),
    (DK, "SET schema = 'hr'; BEGIN; SET schema = 'main'; ROLLBACK"),
    (DK, "BEGIN; USE hr; ROLLBACK"),
    (PG, "SET LOCAL search_path TO hr", "listed"),
    (PG, "SET search_path TO hr; SET LOCAL search_path TO public", "listed"),
    (PG, "BEGIN; SET search_path TO hr; ABORT"),
    # Sent in one call, the statements before BEGIN are of its transaction: ROLLBACK undoes them too.
    (PG, "SET search_path TO hr; BEGIN; SET search_path TO public; ABORT", "listed"),
    # A path entry or USE target in the session's own database, by its catalogue name.
    (DK, "SET search_path = 'memory.hr'"),
    (DK, "SET schema = 'memory.hr'"),
    (DK, "SET search_path = '\"memory\".\"hr\"'"),
    (DK, "SET search_path = 'MEMORY.HR'"),
    (DK, "USE memory.hr"),
    (DK, "USE hr; USE memory.main"),
    (DK, "SET search_path = 'memory.hr,memory.main'", "listed"),
    (DK, "SET search_path = 'temp.main,memory.hr'", "listed"),
]
SEQUENCE_READS = [
    ("SELECT id, ssn FROM employees", True),
    ("SELECT * FROM employees", True),
    ("SELECT id FROM employees WHERE ssn <> ''", True),
    ("SELECT id FROM employees", False),
    ("SELECT id FROM {home}.employees", False),
    ("SELECT id, ssn FROM {home}.employees", True),
]
SEQUENCE_HOME = {"postgres": "public", "mysql": "scratch", "duckdb": "main"}
SEQUENCE_ENDED = {"postgres": "ROLLBACK; RESET search_path", "mysql": "USE scratch",
                  "duckdb": "RESET schema; RESET search_path"}


@pytest.mark.parametrize("fixture, dialect", [("postgres_engine", "postgres"), ("mysql_engine", "mysql"),
                                              ("duckdb_engine", "duckdb")])
def test_reads_as_the_scope_moves_and_moves_back(request, engine_servers, fixture, dialect):
    engine = request.getfixturevalue(fixture)
    make = "CREATE TABLE hr.employees (id INT, ssn VARCHAR(16)); INSERT INTO hr.employees VALUES (1, '123-45-6789')"
    if dialect == "mysql":
        server = engine_servers.get("mysql")
        server.admin_run("DROP DATABASE IF EXISTS hr")
        server.admin_run("CREATE DATABASE hr")
        for statement in make.split("; "):
            server.admin_run(statement)
        engine.script("DROP TABLE IF EXISTS employees")
    else:
        engine.script("DROP SCHEMA IF EXISTS hr CASCADE; CREATE SCHEMA hr; DROP TABLE IF EXISTS employees; " + make)
    engine.script("CREATE TABLE employees (id INT, ssn VARCHAR(16)); INSERT INTO employees VALUES (2, '987-65-4321')")
    columns = [{"name": "id", "type": "INT"}, {"name": "ssn", "type": "VARCHAR(16)"}]
    tables = {"employees": {"columns": columns}, "hr.employees": {"columns": columns}}
    schema = core.Schema.from_json(json.dumps({"dialect": dialect, "database": "scratch", "tables": tables}))
    # Where the schema does not say which database its bare keys are in, the session's first one may be
    # any: the engine's table must still be among those reported, and its ssn refused.
    unplaced = core.Schema.from_json(json.dumps({"dialect": dialect, "tables": tables}))
    policy = json.dumps({"data_protection": {"blocked_columns": [{"table": "hr.employees", "columns": ["ssn"]}]}})
    wrong = []
    try:
        for engines, moves, *listed in SCOPE_SEQUENCES:
            if dialect not in engines:
                continue
            for read, reads_ssn in SEQUENCE_READS:
                sql = moves + "; " + read.format(home=SEQUENCE_HOME[dialect])
                try:
                    if dialect == "postgres":
                        rows = engine.run(sql)  # one text, as one call sends it
                    else:
                        engine.script(moves)
                        rows = engine.run(sql[len(moves) + 2:])
                except Exception:  # noqa: BLE001 - the engine refuses the read there (USE memory.hr; main.x)
                    continue
                finally:
                    engine.script(SEQUENCE_ENDED[dialect])
                read_from = {"hr.employees" if row[0] == 1 else "employees" for row in rows}
                assert read_from, (sql, rows)
                shown = read_from if reads_ssn else set()
                result = core.check_query_pii(sql, schema)
                reported = {c["table"] for c in result["pii_columns"]}
                exact = reported == shown if not listed else reported >= shown
                refused = not core.check_policy(sql, schema, policy)["allowed"]
                if not exact or result.get("parse_error") or (refused != ("hr.employees" in shown) and not
                                                               (listed and refused and reads_ssn)):
                    wrong.append((sql, sorted(read_from), sorted(reported), refused, result.get("parse_error")))
                loose = {c["table"] for c in core.check_query_pii(sql, unplaced)["pii_columns"]}
                if not loose >= shown or ("hr.employees" in shown and core.check_policy(sql, unplaced, policy)["allowed"]):
                    wrong.append(("unplaced", sql, sorted(read_from), sorted(loose)))
    finally:
        if dialect == "mysql":
            engine_servers.get("mysql").admin_run("DROP DATABASE IF EXISTS hr")
    assert not wrong, wrong


# A pivot written as a statement (DuckDB) groups by every column it does not turn, or by those its
# GROUP BY names, and turns what USING names; an UNPIVOT returns every column of its source. Each runs
# on DuckDB, whose rows show whether the ssn is read; check_query_pii must report exactly the PII
# columns read, and a policy blocking the ssn must refuse exactly the texts that read it, alone, as a
# subquery or in a WITH query.
PIVOTS = [
    ("PIVOT customers ON name USING first(ssn)", {"name", "ssn"}),
    ("UNPIVOT customers ON name, ssn INTO NAME k VALUE v", {"name", "ssn"}),
    ("PIVOT customers ON name", {"name", "ssn"}),
    ("SELECT * FROM users, (PIVOT customers ON name USING first(ssn))", {"name", "ssn"}),
    ("WITH p AS (PIVOT customers ON name USING first(ssn)) SELECT * FROM p", {"name", "ssn"}),
    ("PIVOT (SELECT id, ssn FROM customers) ON id USING first(ssn)", {"ssn"}),
    ("PIVOT customers ON id USING first(ssn) GROUP BY name", {"name", "ssn"}),
    ("PIVOT customers ON id USING first(name) GROUP BY id", {"name"}),
    ("WITH p AS (PIVOT customers ON id USING count(*) GROUP BY name) SELECT * FROM p", {"name"}),
    ("SELECT * FROM (PIVOT customers ON id IN (1, 2) USING count(*) GROUP BY name)", {"name"}),
    ("PIVOT orders ON status USING sum(amount)", set()),
    ("PIVOT orders ON status IN ('open') USING sum(amount) GROUP BY id", set()),
    ("SELECT * FROM (PIVOT orders ON status USING sum(amount))", set()),
    ("UNPIVOT (SELECT id, amount FROM orders) ON amount INTO NAME k VALUE v", set()),
    ("PIVOT orders ON status USING sum(amount); SELECT ssn FROM customers", {"ssn"}),
    ("PIVOT orders ON status USING sum(amount) ORDER BY id LIMIT 1", set()),
]

# A pivot's ORDER BY and LIMIT run over its rows and read what they name, though no value of theirs
# is returned: the engine runs each text, and each must be judged as reading the ssn.
PIVOT_TAILS = [
    "PIVOT orders ON status USING sum(amount) ORDER BY (SELECT min(ssn) FROM customers)",
    "PIVOT orders ON status USING sum(amount) LIMIT (SELECT count(*) FROM customers WHERE ssn LIKE '1%')",
    "SELECT * FROM (PIVOT orders ON status USING sum(amount) ORDER BY (SELECT max(ssn) FROM customers))",
]


@pytest.mark.parametrize("sql", PIVOT_TAILS)
def test_a_pivot_statement_reads_what_its_order_and_limit_name(duckdb_engine, sql):
    duckdb_engine.script("DROP TABLE IF EXISTS customers; DROP TABLE IF EXISTS orders; "
                         "CREATE TABLE customers (id INT, name TEXT, ssn TEXT); "
                         "INSERT INTO customers VALUES (1, 'ann', '123-45-6789'); "
                         "CREATE TABLE orders (id INT, status TEXT, amount INT); INSERT INTO orders VALUES (1, 'open', 5)")
    duckdb_engine.run(sql)
    schema = core.Schema.from_ddl("CREATE TABLE customers (id INT, name TEXT, ssn TEXT); "
                                  "CREATE TABLE orders (id INT, status TEXT, amount INT)", "duckdb")
    policy = json.dumps({"data_protection": {"blocked_columns": [{"table": "customers", "columns": ["ssn"]}]}})
    verdict = core.check_policy(sql, schema, policy)
    assert not verdict["allowed"] and {v["rule"] for v in verdict["violations"]} == {"blocked_columns"}, verdict
    assert "ssn" in {c["column"] for c in core.check_query_pii(sql, schema)["pii_columns"]}


@pytest.mark.parametrize("sql, reads", PIVOTS)
def test_a_pivot_statement_reads_its_source(duckdb_engine, sql, reads):
    duckdb_engine.script("DROP TABLE IF EXISTS customers; DROP TABLE IF EXISTS users; DROP TABLE IF EXISTS orders; "
                         "CREATE TABLE customers (id INT, name TEXT, ssn TEXT); "
                         "INSERT INTO customers VALUES (1, 'ann', '123-45-6789'); CREATE TABLE users (id INT); "
                         "INSERT INTO users VALUES (1); CREATE TABLE orders (id INT, status TEXT, amount INT); "
                         "INSERT INTO orders VALUES (1, 'open', 5)")
    rows = [row for text in sql.split("; ") for row in duckdb_engine.run(text)]
    assert any("123-45-6789" in str(row) for row in rows) is ("ssn" in reads)
    schema = core.Schema.from_json(json.dumps({"dialect": "duckdb", "tables": {
        "customers": {"columns": [{"name": "id", "type": "INT"}, {"name": "name", "type": "TEXT"},
                                  {"name": "ssn", "type": "TEXT"}]},
        "users": {"columns": [{"name": "id", "type": "INT"}]},
        "orders": {"columns": [{"name": "id", "type": "INT"}, {"name": "status", "type": "TEXT"},
                               {"name": "amount", "type": "INT"}]}}}))
    policy = json.dumps({"data_protection": {"blocked_columns": [{"table": "customers", "columns": ["ssn"]}]}})
    verdict = core.check_policy(sql, schema, policy)
    assert verdict["allowed"] is ("ssn" not in reads), verdict
    if "ssn" in reads:
        assert {v["rule"] for v in verdict["violations"]} == {"blocked_columns"}, verdict
    reported = core.check_query_pii(sql, schema)
    assert not reported.get("parse_error"), reported
    assert {c["column"] for c in reported["pii_columns"]} == reads, reported


# A change of scope made for the server may not reach the session: DuckDB refuses it, and the session
# reads its home table after. The home table must be among those reported, and a policy blocking its
# ssn must refuse the text.
@pytest.mark.parametrize("move", ["SET GLOBAL schema = 'hr'", "SET GLOBAL search_path = 'hr'",
                                  "SET PERSIST schema = 'hr'"])
def test_a_scope_set_for_the_server(duckdb_engine, move):
    duckdb_engine.script("DROP SCHEMA IF EXISTS hr CASCADE; CREATE SCHEMA hr; DROP TABLE IF EXISTS employees; "
                         "CREATE TABLE hr.employees (id INT, ssn TEXT); INSERT INTO hr.employees VALUES (1, 'hr'); "
                         "CREATE TABLE employees (id INT, ssn TEXT); INSERT INTO employees VALUES (2, 'home')")
    with pytest.raises(Exception):
        duckdb_engine.script(move)
    assert duckdb_engine.run("SELECT ssn FROM employees") == [("home",)]
    columns = [{"name": "id", "type": "INT"}, {"name": "ssn", "type": "TEXT"}]
    schema = core.Schema.from_json(json.dumps({"dialect": "duckdb", "tables": {
        "employees": {"columns": columns}, "hr.employees": {"columns": columns}}}))
    sql = move + "; SELECT ssn FROM employees"
    assert "employees" in {c["table"] for c in core.check_query_pii(sql, schema)["pii_columns"]}
    policy = {"data_protection": {"blocked_columns": [{"table": "main.employees", "columns": ["ssn"]}]}}
    assert not core.check_policy(sql, schema, json.dumps(policy))["allowed"]


# A scope the schema does not describe: the schema knows only the home table `employees`, and the
# engine has a decoy of that name in `other`. Where the engine searches the scope alone (PostgreSQL,
# MariaDB), a bare name there never reaches the home table: check_query_pii reports the home ssn exactly
# where the engine read it, and a policy blocking it refuses exactly those texts. DuckDB falls back to
# main where the scope lacks a table, and what `other` holds is not known: there the home table must be
# among those reported (and refused) wherever the engine read it.
UNKNOWN_SCOPE_MOVES = [
    (PG, "SET search_path TO other"),
    (PG, "SET search_path TO other; RESET search_path"),
    (PG, "BEGIN; SET search_path = other; COMMIT"),
    (PG, "SET search_path = other; BEGIN; SET search_path = public; ROLLBACK"),
    (PG, "SET search_path = other; BEGIN; SAVEPOINT a; SET search_path = public; ROLLBACK TO a"),
    (PG, "SET search_path = other; BEGIN; SET search_path TO public; ABORT"),
    (PG, "BEGIN; ABORT"),
    (PG, "SET LOCAL search_path = other", "listed"),
    (PG, "SET search_path = other; SET LOCAL search_path = public", "listed"),
    (PG, "SET search_path = public, other"),
    (PG, "SET search_path = other, public", "listed"),
    (PG, "SET search_path = emptys"),
    (MY, "USE other"),
    (MY, "USE other; USE scratch"),
    (MY, "START TRANSACTION; USE other; ROLLBACK"),
    (MY, "USE other; BEGIN; USE scratch; ROLLBACK"),
    (DK, "SET schema = 'other'", "listed"),
    (DK, "USE other", "listed"),
    (DK, "BEGIN; USE other; ROLLBACK", "listed"),
    (DK, "SET schema = 'other'; BEGIN; SET schema = 'main'; ROLLBACK"),
    (DK, "SET search_path = 'memory.other'", "listed"),
    (DK, "SET search_path = 'main,other'"),
]
UNKNOWN_SCOPE_READS = {
    "postgres": [("TABLE employees", True)],
    "mysql": [],
    "duckdb": [("FROM employees", True), ("SELECT id, ssn FROM memory.employees", True),
               ('SELECT id, ssn FROM "memory".employees', True), ("SELECT ID, SSN FROM MEMORY.EMPLOYEES", True),
               ("SELECT id FROM memory.main.employees", False)],
}


@pytest.mark.parametrize("fixture, dialect", [("postgres_engine", "postgres"), ("mysql_engine", "mysql"),
                                              ("duckdb_engine", "duckdb")])
def test_reads_in_a_scope_the_schema_does_not_describe(request, engine_servers, fixture, dialect):
    engine = request.getfixturevalue(fixture)
    decoy = "CREATE TABLE other.employees (id INT, ssn VARCHAR(16)); INSERT INTO other.employees VALUES (2, 'decoy')"
    if dialect == "mysql":
        server = engine_servers.get("mysql")
        for db in ("other", "emptys"):
            server.admin_run(f"DROP DATABASE IF EXISTS {db}")
            server.admin_run(f"CREATE DATABASE {db}")
        for statement in decoy.split("; "):
            server.admin_run(statement)
    else:
        engine.script("DROP SCHEMA IF EXISTS other CASCADE; DROP SCHEMA IF EXISTS emptys CASCADE; "
                      "CREATE SCHEMA other; CREATE SCHEMA emptys; " + decoy)
    engine.script("DROP TABLE IF EXISTS employees; CREATE TABLE employees (id INT, ssn VARCHAR(16)); "
                  "INSERT INTO employees VALUES (1, '123-45-6789')")
    home = SEQUENCE_HOME[dialect]
    columns = [{"name": "id", "type": "INT"}, {"name": "ssn", "type": "VARCHAR(16)"}]
    schema = core.Schema.from_json(json.dumps({"dialect": dialect, "database": "scratch", "schema_name": home,
                                               "tables": {"employees": {"columns": columns}}}))
    policies = [json.dumps({"data_protection": {"blocked_columns": [{"table": t, "columns": ["ssn"]}]}})
                for t in ("employees", f"{home}.employees")]
    reads = [(r, ssn) for r, ssn in SEQUENCE_READS if "{home}" not in r] + UNKNOWN_SCOPE_READS[dialect]
    wrong = []
    try:
        for engines, moves, *listed in UNKNOWN_SCOPE_MOVES:
            if dialect not in engines:
                continue
            for read, reads_ssn in reads:
                sql = moves + "; " + read
                try:
                    if dialect == "postgres":
                        rows = engine.run(sql)
                    else:
                        engine.script(moves)
                        rows = engine.run(read)
                except Exception:  # noqa: BLE001 - a scope that lacks the table: the engine reads nothing
                    rows = []
                finally:
                    engine.script(SEQUENCE_ENDED[dialect])
                own = any(row[0] == 1 for row in rows)
                shown = {"employees"} if own and reads_ssn else set()
                result = core.check_query_pii(sql, schema)
                reported = {c["table"] for c in result["pii_columns"]}
                refused = [not core.check_policy(sql, schema, p)["allowed"] for p in policies]
                if listed:
                    ok = reported >= shown and (not shown or all(refused))
                else:
                    ok = reported == shown and refused == [bool(shown)] * len(policies)
                if not ok or result.get("parse_error"):
                    wrong.append((sql, own, sorted(reported), refused, result.get("parse_error")))
    finally:
        if dialect == "mysql":
            for db in ("other", "emptys"):
                engine_servers.get("mysql").admin_run(f"DROP DATABASE IF EXISTS {db}")
        else:
            engine.script("DROP SCHEMA other CASCADE; DROP SCHEMA emptys CASCADE")
    assert not wrong, wrong


# A relation without an alias (SQLite, DuckDB take one) passes its columns on as one with an alias
# does, wherever it stands: a derived table, nested parentheses, a set operation, VALUES over a
# subquery, beside a join or after LATERAL. What the engine returns shows whether the ssn is read;
# a mask under no alias still masks.
UNALIASED = [
    ("SELECT ssn FROM (SELECT ssn FROM employees)", True, ("sqlite", "duckdb")),
    ("SELECT * FROM (SELECT * FROM employees)", True, ("sqlite", "duckdb")),
    ("SELECT ssn FROM ((SELECT id, ssn FROM employees))", True, ("sqlite", "duckdb")),
    ("SELECT ssn FROM (SELECT ssn FROM employees UNION ALL SELECT ssn FROM employees)", True, ("sqlite", "duckdb")),
    ("SELECT ssn FROM (SELECT id, ssn FROM employees) JOIN users USING (id)", True, ("sqlite", "duckdb")),
    ("SELECT * FROM users, (SELECT ssn FROM employees)", True, ("sqlite", "duckdb")),
    ("SELECT * FROM (VALUES ((SELECT max(ssn) FROM employees)))", True, ("sqlite", "duckdb")),
    ("SELECT ssn FROM (SELECT * FROM (SELECT ssn FROM employees))", True, ("sqlite", "duckdb")),
    ("SELECT ssn FROM (FROM employees)", True, ("duckdb",)),
    ("SELECT ssn FROM users, LATERAL (SELECT ssn FROM employees WHERE employees.id = users.id)", True, ("duckdb",)),
    ("SELECT h FROM (SELECT md5(ssn) AS h FROM employees)", False, ("duckdb",)),
    ("SELECT id FROM (SELECT id, ssn FROM employees)", False, ("sqlite", "duckdb")),
]


@pytest.mark.parametrize("read, reads_ssn, dialects", UNALIASED)
def test_a_relation_without_an_alias(request, read, reads_ssn, dialects):
    for dialect in dialects:
        engine = request.getfixturevalue(dialect + "_engine")
        engine.script("DROP TABLE IF EXISTS employees; DROP TABLE IF EXISTS users; "
                      "CREATE TABLE employees (id INT, ssn TEXT); INSERT INTO employees VALUES (1, '123-45-6789'); "
                      "CREATE TABLE users (id INT); INSERT INTO users VALUES (1)")
        returned = {v for row in engine.run(read) for v in row}
        assert ("123-45-6789" in returned) is reads_ssn, (dialect, returned)
        schema = core.Schema.from_json(json.dumps({"dialect": dialect, "tables": {
            "employees": {"columns": [{"name": "id", "type": "INT"}, {"name": "ssn", "type": "TEXT"}]},
            "users": {"columns": [{"name": "id", "type": "INT"}]}}}))
        reported = {c["column"] for c in core.check_query_pii(read, schema)["pii_columns"]}
        assert reported == ({"ssn"} if reads_ssn else set()), (dialect, read, reported)


# A scope is the schema as given only where every table the schema keys by a bare name is declared in
# it: with one bare key in hr and another in the default schema, SET search_path TO hr moves the names,
# and a bare y is hr's y on the engine.
@pytest.mark.parametrize("declared, read, holder", [
    ({"x": "hr", "y": None}, "SELECT ssn FROM y", "hr.y"),
    ({"x": "hr", "y": None}, "SELECT ssn FROM x", "x"),
    ({"x": "hr"}, "SELECT ssn FROM x", "x"),
])
def test_a_scope_of_the_schemas_own_bare_keys(postgres_engine, declared, read, holder):
    postgres_engine.script("DROP SCHEMA IF EXISTS hr CASCADE; CREATE SCHEMA hr; DROP TABLE IF EXISTS y; "
                           "CREATE TABLE hr.x (ssn TEXT); CREATE TABLE hr.y (ssn TEXT); CREATE TABLE y (ssn TEXT); "
                           "INSERT INTO hr.x VALUES ('hr.x'); INSERT INTO hr.y VALUES ('hr.y'); INSERT INTO y VALUES ('y')")
    sql = "SET search_path TO hr; " + read
    try:
        shown = postgres_engine.run(sql)
    finally:
        postgres_engine.script("RESET search_path; DROP SCHEMA hr CASCADE; DROP TABLE y")
    columns = [{"name": "ssn", "type": "TEXT"}]
    tables = {key: {"columns": columns, **({"schema": where} if where else {})} for key, where in declared.items()}
    tables["hr.y"] = {"columns": columns}
    schema = core.Schema.from_json(json.dumps({"dialect": "postgres", "tables": tables}))
    assert shown == [(holder if holder != "x" else "hr.x",)]
    assert holder in {c["table"] for c in core.check_query_pii(sql, schema)["pii_columns"]}


# A table made in the shape of another reads that table's definition (its columns, and with INCLUDING
# its defaults and checks): under a policy that blocks salaries it is refused, in every form the engine
# takes; the same form over another table passes, and so does a later read of the table it made where it
# is made TEMPORARY (a permanent one fails where a relation of the name stands, and the read is then of
# that one: refused, as the policy engine tests show on the engines). Each
# text runs on its engine: the schema its DDL imports to gives the new table the columns, NOT NULLs and
# key the engine's catalogue shows.
LIKE_SOURCES = "CREATE TABLE salaries (id INT PRIMARY KEY, ssn VARCHAR(16) NOT NULL DEFAULT 'x', amount INT); " \
               "CREATE TABLE orders (id INT, total INT)"
LIKE_FORMS = [
    (PG + MY, "CREATE TABLE t (LIKE {src})"),
    (PG, "CREATE TABLE t (LIKE {src} INCLUDING ALL)"),
    (PG, "CREATE TABLE t (LIKE {src} INCLUDING INDEXES)"),
    (PG, "CREATE TABLE t (LIKE {src} INCLUDING ALL EXCLUDING INDEXES)"),
    (PG, "CREATE TABLE t (id2 INT, LIKE {src} EXCLUDING DEFAULTS, note VARCHAR(8))"),
    (PG, "CREATE TABLE t (LIKE {src} INCLUDING DEFAULTS INCLUDING CONSTRAINTS)"),
    (PG, "CREATE TABLE t AS TABLE {src}"),
    (PG, "CREATE TABLE t AS TABLE ONLY {src}"),
    (PG, "CREATE TABLE t AS TABLE {src} WITH NO DATA"),
    (PG, "CREATE TABLE t AS SELECT * FROM {src} WITH DATA"),
    (MY, "CREATE TABLE t LIKE {src}"),
]


@pytest.mark.parametrize("fixture, dialect", [("postgres_engine", "postgres"), ("mysql_engine", "mysql")])
def test_a_table_made_in_the_shape_of_another(request, fixture, dialect):
    from engines.catalogue import read_table
    engine = request.getfixturevalue(fixture)
    engine.script(LIKE_SOURCES)
    columns = {"salaries": [{"name": "id", "type": "INT"}, {"name": "ssn", "type": "VARCHAR(16)"},
                            {"name": "amount", "type": "INT"}],
               "orders": [{"name": "id", "type": "INT"}, {"name": "total", "type": "INT"}]}
    schema = core.Schema.from_json(json.dumps({"dialect": dialect, "tables": {
        t: {"columns": c} for t, c in columns.items()}}))
    policy = json.dumps({"data_protection": {"blocked_tables": [{"table": "salaries"}]}})
    for engines, form in LIKE_FORMS:
        if dialect not in engines:
            continue
        for src in ("salaries", "orders"):
            sql = form.format(src=src)
            engine.script("DROP TABLE IF EXISTS t")
            engine.script(sql)
            made = read_table(engine, dialect, "t")
            assert {c["name"] for c in columns[src]} <= {c.name for c in made.columns}, (sql, made)
            temporary = sql.replace("CREATE TABLE", "CREATE TEMPORARY TABLE", 1) + "; SELECT * FROM t"
            for text, allowed in ((sql, src == "orders"), (temporary, src == "orders"),
                                  (sql + "; SELECT * FROM t", False)):
                verdict = core.check_policy(text, schema, policy)
                assert verdict["allowed"] == allowed, (text, verdict)
            if " AS " in form:
                continue  # a table filled by a query is not a definition the DDL holds
            imported = core.Schema.from_ddl(LIKE_SOURCES + "; " + sql, dialect).to_dict()["tables"]["t"]
            assert [(c["name"], c["nullable"]) for c in imported["columns"]] == \
                [(c.name, c.nullable) for c in made.columns], (sql, made)
            assert tuple(imported["primary_key"] or ()) == made.primary_key, (sql, made)
    engine.script("DROP TABLE IF EXISTS t")


# A scope no constant names, or one only the session knows, leaves every later read unknown: the
# check reports every PII column, as for a text it cannot read.
@pytest.mark.parametrize("dialect, sql", [
    ("postgres", "SELECT set_config('search_path', 'hr', false); SELECT ssn FROM employees"),
    ("mysql", "SET NAMES gbk; SELECT id FROM employees"),
    # A function's own scope, given later or taken from where it is made.
    ("postgres", "CREATE FUNCTION f() RETURNS SETOF text LANGUAGE sql SET search_path FROM CURRENT AS "
                 "'SELECT ssn FROM employees'; SELECT f()"),
    ("postgres", "CREATE FUNCTION f() RETURNS SETOF text LANGUAGE sql AS 'SELECT ssn FROM employees'; "
                 "ALTER FUNCTION f() SET search_path TO hr; SELECT f()"),
])
def test_reads_after_a_scope_not_known(dialect, sql):
    columns = [{"name": "id", "type": "INT"}, {"name": "ssn", "type": "VARCHAR(16)"}]
    schema = core.Schema.from_json(json.dumps({"dialect": dialect, "tables": {
        "employees": {"columns": columns}, "hr.employees": {"columns": columns}}}))
    result = core.check_query_pii(sql, schema)
    assert result["parse_error"].startswith("Cannot be judged: "), result
    assert {c["table"] for c in result["pii_columns"]} == {"employees", "hr.employees"}, result


# A function given a scope of its own (SET search_path = s) reads the bare names of its body given as
# text there, when called: the engine returns that scope's row, check_query_pii reports that table
# alone, and a policy blocking it refuses the text, as one blocking another table does not. A body
# written in the statement (BEGIN ATOMIC) is read where it is made, under the scope in force there.
@pytest.mark.parametrize("clauses, body, home", [
    ("SET search_path = hr", "AS 'SELECT ssn FROM employees'", False),
    ("SET search_path TO 'hr' SET work_mem = '1MB'", "AS $$ SELECT ssn FROM employees $$", False),
    ("SET search_path = public", "AS 'SELECT ssn FROM employees'", True),
    ("SET search_path = hr", "BEGIN ATOMIC SELECT ssn FROM employees; END", True),
])
def test_a_function_reads_its_body_in_its_own_scope(postgres_engine, clauses, body, home):
    postgres_engine.script("DROP FUNCTION IF EXISTS f(); DROP SCHEMA IF EXISTS hr CASCADE; CREATE SCHEMA hr; "
                           "DROP TABLE IF EXISTS employees; CREATE TABLE employees (id INT, ssn VARCHAR(16)); "
                           "INSERT INTO employees VALUES (1, 'home'); CREATE TABLE hr.employees (id INT, ssn VARCHAR(16)); "
                           "INSERT INTO hr.employees VALUES (1, 'hr')")
    made = f"CREATE FUNCTION f() RETURNS SETOF text LANGUAGE sql {clauses} {body}"
    try:
        postgres_engine.script(made)
        assert postgres_engine.run("SELECT f()") == [("home",) if home else ("hr",)]
    finally:
        postgres_engine.script("DROP FUNCTION IF EXISTS f(); DROP SCHEMA hr CASCADE; DROP TABLE employees")
    table = "employees" if home else "hr.employees"
    columns = [{"name": "id", "type": "INT"}, {"name": "ssn", "type": "VARCHAR(16)"}]
    schema = core.Schema.from_json(json.dumps({"dialect": "postgres", "tables": {
        "employees": {"columns": columns}, "hr.employees": {"columns": columns}, "orders": {"columns": columns}}}))
    text = made + "; SELECT f()"
    result = core.check_query_pii(text, schema)
    assert not result.get("parse_error"), result
    assert {(c["table"], c["column"]) for c in result["pii_columns"]} == {(table, "ssn")}, result
    for blocked, refused in ((table, True), ("orders", False)):
        for rule in ({"blocked_tables": [{"table": blocked}]}, {"blocked_columns": [{"table": blocked, "columns": ["ssn"]}]}):
            verdict = core.check_policy(text, schema, json.dumps({"data_protection": rule}))
            assert verdict["allowed"] is not refused, (rule, verdict)


# A generated column the schema's DDL declares over PII, read as any column is: each form runs on its
# engine, whose rows show which raw values a read returns, and the check reports each of them (a part
# of one, right(ssn, 4), counts as its column). The check and the policy judge a read of the column
# as they judge the same read of its expression, masked or not.
GENERATED_COLUMNS = [
    (PG, "g text GENERATED ALWAYS AS (ssn) STORED", "ssn"),
    (PG, "g text GENERATED ALWAYS AS (upper(ssn) || name) STORED", "upper(ssn) || name"),
    (PG, "g text GENERATED ALWAYS AS (md5(ssn)) STORED", "md5(ssn)"),
    (MY, "g VARCHAR(64) AS (ssn) STORED", "ssn"),
    (MY, "g VARCHAR(64) AS (concat('', ssn)) VIRTUAL", "concat('', ssn)"),
    (MY, "g VARCHAR(128) AS (concat(name, '/', email)) PERSISTENT", "concat(name, '/', email)"),
    (MY, "g VARCHAR(64) GENERATED ALWAYS AS (md5(ssn)) VIRTUAL", "md5(ssn)"),
    (MY, "g VARCHAR(64) AS (right(ssn, 4)) PERSISTENT", "right(ssn, 4)"),
]


@pytest.mark.parametrize("fixture, dialect", [("postgres_engine", "postgres"), ("mysql_engine", "mysql")])
def test_reads_of_a_generated_column(request, fixture, dialect):
    engine = request.getfixturevalue(fixture)
    policy = json.dumps({"data_protection": {"blocked_columns": [{"table": "customers", "columns": ["ssn"]}]}})
    for engines, column, expression in GENERATED_COLUMNS:
        if dialect not in engines:
            continue
        ddl = f"CREATE TABLE customers (id INT, name VARCHAR(64), email VARCHAR(64), ssn VARCHAR(64), {column})"
        engine.script("DROP TABLE IF EXISTS customers")
        engine.script(ddl)
        engine.script("INSERT INTO customers (id, name, email, ssn) VALUES (7, 'Alice Smith', 'alice@example.com', "
                      "'123-45-6789')")
        schema = core.Schema.from_ddl(ddl, dialect)
        for read in READS_AFTER + [MASKED_READ]:
            sql = read.format(t="customers", c="g")
            rows = engine.run(sql)
            shown = sorted(c for c, v in SHOWN.items() if any(v in str(x).lower() for row in rows for x in row))
            result = core.check_query_pii(sql, schema)
            reported = sorted(c["column"] for c in result["pii_columns"])
            assert set(shown) <= set(reported), (ddl, sql, rows, result)
            verdict = core.check_policy(sql, schema, policy)
            if ".{c}" not in read:
                spelled = read.format(t="customers", c=f"({expression})")
                assert reported == sorted(c["column"] for c in core.check_query_pii(spelled, schema)["pii_columns"]), sql
                assert verdict["allowed"] == core.check_policy(spelled, schema, policy)["allowed"], (ddl, sql, verdict)
            if "ssn" in shown:
                assert not verdict["allowed"], (ddl, sql)


@pytest.mark.xfail(strict=True, reason="issue 91: a view's column the read after it masks is reported raw")
@pytest.mark.parametrize("fixture, dialect", [("postgres_engine", "postgres"), ("mysql_engine", "mysql")])
def test_masked_read_of_a_view_after_a_change(request, fixture, dialect):
    engine = request.getfixturevalue(fixture)
    for engines, change, table, column, earlier in SCHEMA_CHANGES:
        if dialect in engines and table == "v":
            check_read_after_change(engine, dialect, change, table, column, earlier, MASKED_READ)


# Names resolve where the engine resolves them: a bare name in the one FROM item of its level whose
# table has it, beside other tables, functions and LATERAL items; a CTE of a table's name is that CTE
# whatever its columns. Each text's rows differ with the guess {v}, so the column named decides them,
# and each reports that column under the use named (or, for the CTE, nothing).
IN_SCOPE = [
    (PG, "SELECT count(*) FILTER (WHERE ssn LIKE '{v}%') AS n FROM people, orders WHERE orders.person_id = people.id",
     "123", "999", {"ssn": "aggregate FILTER predicate"}),
    (PG, "SELECT count(*) FILTER (WHERE ssn LIKE '{v}%') AS n FROM people, generate_series(1, 2) g", "123", "999",
     {"ssn": "aggregate FILTER predicate"}),
    (PG, "SELECT count(*) FILTER (WHERE l.e LIKE '{v}%') AS n FROM people p, LATERAL (SELECT p.email AS e) l",
     "ali", "zed", {"email": "aggregate FILTER predicate"}),
    (PG + MY, "SELECT o.id, row_number() OVER (ORDER BY ssn LIKE '{v}%', o.id) AS r FROM people, orders o "
              "WHERE o.person_id = people.id ORDER BY o.id", "123", "987", {"ssn": "window clause"}),
    (PG + MY, "SELECT p.id FROM people p WHERE EXISTS (SELECT 1 FROM orders o WHERE o.person_id = p.id "
              "AND ssn LIKE '{v}%') ORDER BY p.id", "123", "987", {"ssn": "WHERE predicate"}),
    (PG, "WITH people AS (SELECT 1 AS ssn UNION SELECT 2) SELECT count(*) FILTER (WHERE ssn > {v}) AS n FROM people",
     "0", "1", {}),
]


def people_and_orders(engine, dialect):
    """Two people and an order each on the engine; the schema that describes them."""
    engine.script("CREATE TABLE people (id INT, email VARCHAR(64), ssn VARCHAR(16))")
    engine.script("CREATE TABLE orders (id INT, person_id INT)")
    engine.run("INSERT INTO people VALUES (7, 'alice@example.com', '123-45-6789'), (8, 'bob@example.com', '987-65-4321')")
    engine.run("INSERT INTO orders VALUES (1, 7), (2, 8)")
    return core.Schema.from_json(json.dumps({"dialect": dialect, "tables": {
        "people": {"columns": [{"name": "id", "type": "INT"}, {"name": "email", "type": "VARCHAR(64)"},
                               {"name": "ssn", "type": "VARCHAR(16)"}]},
        "orders": {"columns": [{"name": "id", "type": "INT"}, {"name": "person_id", "type": "INT"}]}}}))


@pytest.mark.parametrize("fixture, dialect", [("postgres_engine", "postgres"), ("mysql_engine", "mysql")])
def test_names_resolve_in_their_scope(request, fixture, dialect):
    engine = request.getfixturevalue(fixture)
    schema = people_and_orders(engine, dialect)
    for engines, text, matching, other, uses in IN_SCOPE:
        if dialect not in engines:
            continue
        assert engine.run(text.format(v=matching)) != engine.run(text.format(v=other)), (dialect, text)
        result = core.check_query_pii(text.format(v=matching), schema)
        assert {c["column"]: c["query_targets"] for c in result["pii_columns"]}.keys() == uses.keys(), (text, result)
        for c in result["pii_columns"]:
            assert uses[c["column"]] in c["query_targets"], (text, c)


# Reads an alias hides: a parenthesised join under an alias, a document table's column clauses, a
# name inside an ORDER BY expression (the input's column there, the output's only when it stands
# alone), and MariaDB's and DuckDB's HAVING (the output's first). Each row says which PII columns the text reads;
# a text reads them exactly when its rows change as the people swap their values on the engine.
HIDDEN_READS = [
    (PG, "SELECT j.person_id, j.ssn FROM (people p JOIN orders o ON o.person_id = p.id) AS j ORDER BY 1", {"ssn"}),
    (PG, "SELECT j.* FROM (people p JOIN orders o ON o.person_id = p.id) AS j ORDER BY j.person_id",
     {"email", "ssn"}),
    (PG, "SELECT j.person_id FROM (people p JOIN orders o ON o.person_id = p.id) AS j WHERE j.ssn LIKE '1%'",
     {"ssn"}),
    (PG, "SELECT jj.ssn FROM ((people p JOIN orders o ON o.person_id = p.id) AS j "
         "JOIN (SELECT 7 AS k) s ON s.k = j.person_id) AS jj", {"ssn"}),
    (PG, "SELECT count(*) FILTER (WHERE j.email LIKE 'a%' AND j.person_id = 7) AS n "
         "FROM (people p JOIN orders o ON o.person_id = p.id) AS j", {"email"}),
    (PG, "SELECT c.id, x.k FROM people c, XMLTABLE('/r' PASSING xmlelement(name r, c.id) "
         "COLUMNS k text PATH 'none' DEFAULT c.ssn) x ORDER BY 1", {"ssn"}),
    (PG, "SELECT c.id, x.k FROM people c, XMLTABLE('/r' PASSING xmlelement(name r, c.id) "
         "COLUMNS k text PATH 'string(\"' || c.email || '\")' NOT NULL) x ORDER BY 1", {"email"}),
    (PG + MY, "SELECT id, CASE WHEN id = 7 THEN 'z' ELSE 'a' END AS ssn FROM people ORDER BY lower(ssn)", {"ssn"}),
    (PG + MY, "SELECT id, CASE WHEN id = 7 THEN 'z' ELSE 'a' END AS ssn FROM people ORDER BY concat(ssn, '')",
     {"ssn"}),
    (PG + MY, "SELECT id, CASE WHEN id = 7 THEN 'z' ELSE 'a' END AS ssn FROM people ORDER BY ssn", set()),
    (PG + MY, "SELECT id, CASE WHEN id = 7 THEN 'z' ELSE 'a' END AS ssn FROM people ORDER BY (ssn) DESC", set()),
    (MY + ("duckdb",),
     "SELECT id, CASE WHEN id = 7 THEN 'z' ELSE 'a' END AS ssn FROM people GROUP BY id HAVING ssn LIKE '1%'", set()),
]

SWAP = "UPDATE people SET ssn = CASE id WHEN 7 THEN '{b}' ELSE '{a}' END, email = CASE id WHEN 7 THEN '{d}' ELSE '{c}' END"
PEOPLE = {"a": "123-45-6789", "b": "987-65-4321", "c": "alice@example.com", "d": "bob@example.com"}


@pytest.mark.parametrize("fixture, dialect", [("postgres_engine", "postgres"), ("mysql_engine", "mysql"),
                                              ("duckdb_engine", "duckdb")])
def test_reads_an_alias_hides(request, fixture, dialect):
    engine = request.getfixturevalue(fixture)
    schema = people_and_orders(engine, dialect)
    policy = json.dumps({"data_protection": {"blocked_columns": [{"table": "people", "columns": ["email", "ssn"]}]}})
    for engines, text, reads in HIDDEN_READS:
        if dialect not in engines:
            continue
        before = engine.run(text)
        engine.run(SWAP.format(**PEOPLE))
        after = engine.run(text)
        engine.run(SWAP.format(a=PEOPLE["b"], b=PEOPLE["a"], c=PEOPLE["d"], d=PEOPLE["c"]))
        assert (before != after) == bool(reads), (dialect, text, before, after)
        result = core.check_query_pii(text, schema)
        assert {c["column"] for c in result["pii_columns"]} == reads, (dialect, text, result)
        verdict = core.check_policy(text, schema, policy)
        if reads:
            assert not verdict["allowed"], (dialect, text, verdict)
            assert {v["rule"] for v in verdict["violations"]} == {"blocked_columns"}, (dialect, text, verdict)
        elif "HAVING" not in text:
            assert verdict["allowed"], (dialect, text, verdict)


# A macro reads its body where it is called, a table macro's query and a scalar one's expression
# alike, with its parameters, and a body may call a macro made before it: one over the blocked table
# reads it (the engine returns its rows) and is refused naming the table, and check_query_pii reports
# its salary; one over allowed data is allowed and reports nothing. Making one over the blocked table
# is refused too, as making a view over it is: a later text may call it; the text reads nothing by it.
# A routine the text makes over the salaries and does not run: a policy refuses it, as a later text may run it,
# but the text itself reads nothing.
MADE = "made"


SALARIES_AND_USERS = ("DROP TABLE IF EXISTS salaries; DROP TABLE IF EXISTS users; CREATE TABLE salaries (id INT, salary INT); "
                      "INSERT INTO salaries VALUES (1, 99999); CREATE TABLE users (id INT); INSERT INTO users VALUES (7)")
MACROS = [
    ("CREATE MACRO m() AS TABLE SELECT * FROM salaries; SELECT * FROM m()", [(1, 99999)], True),
    ("CREATE OR REPLACE TEMP MACRO m() AS TABLE SELECT * FROM salaries; SELECT * FROM m()", [(1, 99999)], True),
    ("CREATE MACRO m(x) AS TABLE SELECT salary FROM salaries WHERE id = x; SELECT * FROM m(1)", [(99999,)], True),
    ("CREATE MACRO m() AS (SELECT max(salary) FROM salaries); SELECT m()", [(99999,)], True),
    ("CREATE MACRO m(x) AS x + (SELECT max(salary) FROM salaries); SELECT m(id) FROM users", [(100006,)], True),
    ("CREATE FUNCTION m() AS TABLE SELECT * FROM salaries; SELECT * FROM m()", [(1, 99999)], True),
    ("CREATE MACRO a() AS TABLE SELECT * FROM salaries; CREATE MACRO m() AS TABLE SELECT * FROM a(); "
     "SELECT * FROM m()", [(1, 99999)], True),
    ("CREATE MACRO a() AS (SELECT max(salary) FROM salaries); CREATE MACRO m(x) AS a() + x; SELECT m(1)",
     [(100000,)], True),
    ("CREATE MACRO m(x, y := 1) AS TABLE SELECT salary + y FROM salaries WHERE id = x; SELECT * FROM m(1)",
     [(100000,)], True),
    ("CREATE MACRO m(x, y := 1) AS x + y; SELECT m(id) FROM users", [(8,)], False),
    ("CREATE MACRO a() AS TABLE SELECT * FROM salaries; SELECT * FROM users", [(7,)], MADE),
    ("CREATE MACRO m() AS TABLE SELECT * FROM users; SELECT * FROM m()", [(7,)], False),
    ("CREATE MACRO m(x) AS x + 1; SELECT m(id) FROM users", [(8,)], False),
    ("CREATE MACRO m() AS (SELECT max(id) FROM users); SELECT m()", [(7,)], False),
    # A column passed to a scalar macro binds among its body's tables, where the call has none.
    ("CREATE MACRO m(x) AS (SELECT max(x) FROM salaries); SELECT m(salary)", [(99999,)], True),
    ("CREATE MACRO m(x) AS (SELECT max(x) FROM users); SELECT m(id)", [(7,)], False),
    ("CREATE MACRO m(x) AS (SELECT max(x) + 1 FROM users); SELECT m(id) AS v", [(8,)], False),
    ("CREATE MACRO a() AS TABLE SELECT * FROM users; CREATE MACRO m() AS TABLE SELECT * FROM a(); "
     "SELECT * FROM m()", [(7,)], False),
]


@pytest.mark.parametrize("text, rows, blocked", MACROS)
def test_a_macro_body_is_read_where_it_is_called(duckdb_engine, text, rows, blocked):
    duckdb_engine.script("DROP MACRO TABLE IF EXISTS m; DROP MACRO IF EXISTS m; DROP MACRO TABLE IF EXISTS a; "
                         "DROP MACRO IF EXISTS a; " + SALARIES_AND_USERS)
    *made, run = text.split("; ")
    duckdb_engine.script("; ".join(made))
    assert duckdb_engine.run(run) == rows
    assert_salaries_judged(text, "duckdb", "main.salaries", blocked)


def test_a_column_no_macro_body_holds_still_fails_validation(duckdb_engine):
    text = "CREATE MACRO m(x) AS (SELECT max(x) FROM users); SELECT m(nosuch)"
    duckdb_engine.script("DROP MACRO IF EXISTS m; " + SALARIES_AND_USERS + "; CREATE MACRO m(x) AS (SELECT max(x) FROM users)")
    with pytest.raises(Exception):
        duckdb_engine.run("SELECT m(nosuch)")
    schema = core.Schema.from_json(json.dumps({"dialect": "duckdb", "tables": {"users": {"columns": [
        {"name": "id", "type": "INT"}]}}}))
    r = core.check_policy(text, schema, json.dumps({"data_protection": {"blocked_tables": [{"table": "salaries"}]}}))
    assert not r["allowed"] and [v["rule"] for v in r["violations"]] == ["validation_failed"], r


def assert_salaries_judged(text, dialect, entry, blocked):
    """A policy blocking salaries refuses the text naming it exactly where `blocked` (True or MADE), and
    check_query_pii reports its salary where the text reads it (True) and nothing elsewhere."""
    schema = core.Schema.from_json(json.dumps({"dialect": dialect, "tables": {
        "salaries": {"columns": [{"name": "id", "type": "INT"}, {"name": "salary", "type": "INT"}]},
        "users": {"columns": [{"name": "id", "type": "INT"}]}}}))
    r = core.check_policy(text, schema, json.dumps({"data_protection": {"blocked_tables": [{"table": entry}]}}))
    assert r["allowed"] is not bool(blocked), r
    if blocked:
        assert any("'salaries'" in v["message"] for v in r["violations"]), r
    reported = core.check_query_pii(text, schema)
    assert not reported.get("parse_error"), reported
    assert {(c["table"], c["column"]) for c in reported["pii_columns"]} == ({("salaries", "salary")} if blocked is True
                                                                            else set())


# A macro's arguments are written into its body before its names are bound: a column passed to a
# table macro binds to the body's tables, not the caller's, so the engine returns that column. Each
# text runs on DuckDB, whose rows are given; check_query_pii must report exactly the PII columns the
# rows show read, and a policy blocking customers.ssn must refuse exactly the texts that read it,
# naming the column. Positional, named and default arguments, a macro calling a macro, a scalar macro
# inside a table macro, CREATE FUNCTION ... AS TABLE, TEMP, a scalar macro whose body is a query, and
# overloads told apart by the number of arguments.
CUSTOMERS = ("DROP TABLE IF EXISTS customers; DROP TABLE IF EXISTS orders; "
             "CREATE TABLE customers (id INT, email VARCHAR, ssn VARCHAR, country VARCHAR); "
             "INSERT INTO customers VALUES (1, 'a@x.io', 'SSN-111', 'FR'), (2, 'b@y.io', 'SSN-222', 'DE'); "
             "CREATE TABLE orders (id INT, customer_id INT, amount INT, status VARCHAR); "
             "INSERT INTO orders VALUES (10, 1, 5, 'paid'), (11, 2, 7, 'open')")
PICK = "CREATE MACRO pick(col) AS TABLE SELECT col AS v FROM customers; "
MACRO_ARGUMENTS = [
    (PICK + "FROM pick(ssn) ORDER BY v", [("SSN-111",), ("SSN-222",)], {"ssn"}),
    (PICK + "SELECT * FROM pick(upper(ssn)) ORDER BY v", [("SSN-111",), ("SSN-222",)], {"ssn"}),
    ("CREATE MACRO f(c) AS TABLE SELECT id FROM customers WHERE c LIKE 'SSN-1%'; FROM f(ssn)", [(1,)], {"ssn"}),
    ("CREATE MACRO agg(col) AS TABLE SELECT string_agg(col, ',' ORDER BY col) AS v FROM customers; FROM agg(ssn)",
     [("SSN-111,SSN-222",)], {"ssn"}),
    ("CREATE MACRO pick(col) AS TABLE SELECT id, col AS v FROM customers; "
     "SELECT o.id, p.v FROM orders o JOIN pick(ssn) p ON p.id = o.customer_id ORDER BY 1",
     [(10, "SSN-111"), (11, "SSN-222")], {"ssn"}),
    ("CREATE MACRO pick(col := 1) AS TABLE SELECT col AS v FROM customers; FROM pick(col := ssn) ORDER BY v",
     [("SSN-111",), ("SSN-222",)], {"ssn"}),
    ("CREATE MACRO inner_(col) AS TABLE SELECT col AS v FROM customers; "
     "CREATE MACRO outer_(x) AS TABLE SELECT * FROM inner_(x); FROM outer_(ssn) ORDER BY v",
     [("SSN-111",), ("SSN-222",)], {"ssn"}),
    ("CREATE MACRO m(x) AS x; CREATE MACRO pick(col) AS TABLE SELECT m(col) AS v FROM customers; "
     "FROM pick(ssn) ORDER BY v", [("SSN-111",), ("SSN-222",)], {"ssn"}),
    ("CREATE FUNCTION pick(col) AS TABLE SELECT col AS v FROM customers; FROM pick(ssn) ORDER BY v",
     [("SSN-111",), ("SSN-222",)], {"ssn"}),
    ("CREATE TEMP MACRO pick(col) AS TABLE SELECT col AS v FROM customers; FROM pick(ssn) ORDER BY v",
     [("SSN-111",), ("SSN-222",)], {"ssn"}),
    (PICK + "FROM pick(email) ORDER BY v", [("a@x.io",), ("b@y.io",)], {"email"}),
    ("CREATE MACRO ov(a) AS a, (a, b) AS (SELECT min(ssn) FROM customers); SELECT ov(1, 2)", [("SSN-111",)], {"ssn"}),
    ("CREATE MACRO ov(a) AS 'n', (a, b) AS a || b; SELECT ov(ssn, '') FROM customers ORDER BY 1",
     [("SSN-111",), ("SSN-222",)], {"ssn"}),
    (PICK + "FROM pick(country) ORDER BY v", [("DE",), ("FR",)], set()),
    (PICK + "FROM pick('FR')", [("FR",), ("FR",)], set()),
    ("CREATE MACRO ov(a) AS a + 1, (a, b) AS a + b; SELECT ov(amount), ov(amount, id) FROM orders ORDER BY 1",
     [(6, 15), (8, 18)], set()),
    pytest.param("CREATE MACRO ov(a) AS 'n', (a, b) AS a || b; SELECT ov(ssn) FROM customers", [("n",), ("n",)], set(),
                 marks=pytest.mark.xfail(strict=True, reason="issue 91: an argument the body drops is still "
                                                             "read where the call passes it")),
]


@pytest.mark.parametrize("text, rows, reads", MACRO_ARGUMENTS)
def test_a_macro_argument_binds_in_the_body(duckdb_engine, text, rows, reads):
    duckdb_engine.script("DROP MACRO TABLE IF EXISTS pick; DROP MACRO TABLE IF EXISTS f; DROP MACRO TABLE IF EXISTS agg; "
                         "DROP MACRO TABLE IF EXISTS outer_; DROP MACRO TABLE IF EXISTS inner_; DROP MACRO IF EXISTS m; "
                         "DROP MACRO IF EXISTS ov; " + CUSTOMERS)
    *made, run = text.split("; ")
    duckdb_engine.script("; ".join(made))
    assert duckdb_engine.run(run) == rows
    schema = core.Schema.from_json(json.dumps({"dialect": "duckdb", "tables": {
        "customers": {"columns": [{"name": "id", "type": "INT"}, {"name": "email", "type": "VARCHAR", "tags": ["PII"]},
                                  {"name": "ssn", "type": "VARCHAR", "tags": ["PII"]},
                                  {"name": "country", "type": "VARCHAR"}]},
        "orders": {"columns": [{"name": "id", "type": "INT"}, {"name": "customer_id", "type": "INT"},
                               {"name": "amount", "type": "INT"}, {"name": "status", "type": "VARCHAR"}]}}}))
    reported = core.check_query_pii(text, schema)
    assert not reported.get("parse_error"), reported
    assert {c["column"] for c in reported["pii_columns"]} == reads, reported
    for policy, blocked in ((json.dumps({"data_protection": {"blocked_columns": [{"table": "customers", "columns": ["ssn"]}]}}),
                             "ssn" in reads),
                            (json.dumps({"tag_rules": [{"tag": "pii", "action": "block"}]}), bool(reads))):
        verdict = core.check_policy(text, schema, policy)
        assert verdict["allowed"] is not blocked, (policy, verdict)
        if blocked:
            assert any(c in v["message"] for v in verdict["violations"] for c in reads), verdict


# A call that fits none of a macro's parameter lists runs nothing the text shows: it is not judged.
def test_a_macro_call_that_fits_no_parameters_is_not_judged():
    schema = core.Schema.from_json(json.dumps({"dialect": "duckdb", "tables": {
        "customers": {"columns": [{"name": "id", "type": "INT"}, {"name": "ssn", "type": "VARCHAR"}]}}}))
    for text in (PICK + "FROM pick(id, 2)", PICK + "FROM pick()", PICK + "FROM pick(other := id)"):
        assert core.check_query_pii(text, schema)["parse_error"].startswith("Cannot be judged: pick"), text
        assert not core.check_policy(text, schema, json.dumps(
            {"data_protection": {"blocked_columns": [{"table": "customers", "columns": ["ssn"]}]}}))["allowed"], text


# Macros that call each other many times over are read within a bound: past it a call cannot be
# judged, and the text is refused rather than walked for ever; a short chain is still judged.
@pytest.mark.parametrize("depth, judged", [(5, True), (39, False)])
def test_macros_calling_each_other_are_read_within_a_bound(depth, judged):
    made = ["CREATE MACRO m0() AS TABLE SELECT id FROM users", "CREATE MACRO m1() AS TABLE SELECT id FROM users"]
    made += [f"CREATE MACRO m{i}() AS TABLE SELECT * FROM m{i - 1}() UNION ALL SELECT * FROM m{i - 2}()"
             for i in range(2, depth + 1)]
    sql = "; ".join(made) + f"; SELECT * FROM m{depth}()"
    schema = core.Schema.from_json(json.dumps({"dialect": "duckdb", "tables": {
        "salaries": {"columns": [{"name": "id", "type": "INT"}, {"name": "salary", "type": "INT"}]},
        "users": {"columns": [{"name": "id", "type": "INT"}]}}}))
    policy = json.dumps({"data_protection": {"blocked_tables": [{"table": "main.salaries"}]}})
    assert core.check_policy(sql, schema, policy)["allowed"] is judged
    assert (core.check_query_pii(sql, schema).get("parse_error") is None) is judged


# Past the bound, a routine made over a body the text shows is not read, so it cannot be judged: the
# text is refused, though the routine over the blocked column comes after many harmless ones.
@pytest.mark.parametrize("before", [0, 70])
def test_routines_made_past_the_bound_are_not_judged(before):
    schema = core.Schema.from_ddl("CREATE TABLE customers (id INT, ssn TEXT)", "postgres")
    policy = json.dumps({"data_protection": {"blocked_columns": [{"table": "customers", "columns": ["ssn"]}]}})
    made = "".join(f"CREATE FUNCTION f{i}() RETURNS int LANGUAGE sql AS $$ SELECT {i} $$; " for i in range(before))
    leak = "CREATE FUNCTION leak() RETURNS text LANGUAGE sql AS $$ SELECT string_agg(ssn, ',') FROM customers $$"
    assert not core.check_policy(made + leak, schema, policy)["allowed"]
    assert core.check_policy(made + "SELECT 1", schema, policy)["allowed"] is (before == 0)


# A function whose body is SQL the text shows reads, where it is called, what its body reads, also
# through a function made before it that the body calls; a call may run any overload of its name the
# text made. Making one is refused as making a view over its query is, a later text may call it; the text
# itself reads nothing by it.
MADE_FUNCTIONS = [
    ("CREATE FUNCTION a() RETURNS int LANGUAGE sql RETURN (SELECT max(salary) FROM salaries); "
     "CREATE FUNCTION b() RETURNS int LANGUAGE sql RETURN a(); SELECT b()", [(99999,)], True),
    ("CREATE FUNCTION a() RETURNS int LANGUAGE sql AS 'SELECT max(salary) FROM salaries'; "
     "CREATE FUNCTION b() RETURNS int LANGUAGE sql AS 'SELECT a()'; SELECT b()", [(99999,)], True),
    ("CREATE FUNCTION a(x int) RETURNS int LANGUAGE sql RETURN (SELECT max(salary) FROM salaries); "
     "CREATE FUNCTION a() RETURNS int LANGUAGE sql RETURN (SELECT max(id) FROM users); SELECT a(1)", [(99999,)], True),
    # Replaced before the call, the first body is run by no text.
    ("CREATE FUNCTION a() RETURNS int LANGUAGE sql RETURN (SELECT max(salary) FROM salaries); "
     "CREATE OR REPLACE FUNCTION a() RETURNS int LANGUAGE sql RETURN (SELECT max(id) FROM users); SELECT a()", [(7,)], False),
    ("CREATE FUNCTION a() RETURNS int LANGUAGE sql RETURN (SELECT max(salary) FROM salaries); SELECT 1", [(1,)], MADE),
    ("CREATE FUNCTION a() RETURNS int LANGUAGE sql RETURN (SELECT max(id) FROM users); "
     "CREATE FUNCTION b() RETURNS int LANGUAGE sql RETURN a(); SELECT b()", [(7,)], False),
    # A BEGIN ATOMIC body is SQL the text shows.
    ("CREATE FUNCTION a() RETURNS int LANGUAGE sql BEGIN ATOMIC SELECT max(salary) FROM salaries; END; SELECT a()",
     [(99999,)], True),
    ("CREATE FUNCTION a(x int) RETURNS int LANGUAGE sql BEGIN ATOMIC SELECT max(id) + x FROM users; END; SELECT a(1)",
     [(8,)], False),
]


@pytest.mark.parametrize("text, rows, blocked", MADE_FUNCTIONS)
def test_a_function_body_reads_the_functions_made_before_it(postgres_engine, text, rows, blocked):
    postgres_engine.script("DROP FUNCTION IF EXISTS b(); DROP FUNCTION IF EXISTS a(); DROP FUNCTION IF EXISTS a(int); "
                           + SALARIES_AND_USERS)
    *made, run = text.split("; ")
    try:
        postgres_engine.script("; ".join(made))
        assert postgres_engine.run(run) == rows
    finally:
        postgres_engine.script("DROP FUNCTION IF EXISTS b(); DROP FUNCTION IF EXISTS a(); DROP FUNCTION IF EXISTS a(int); "
                               "DROP TABLE salaries; DROP TABLE users")
    assert_salaries_judged(text, "postgres", "salaries", blocked)
