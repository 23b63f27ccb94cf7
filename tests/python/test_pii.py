"""PII classification of schema columns, and its masking expressions run on real engines."""
import json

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
    ("contact_email_addr", "Email", 0.75), ("x_email_address", "None", 0.0), ("emails", "None", 0.0),
    ("my_email_id", "None", 0.0), ("e-mail", "None", 0.0), ("a.email", "None", 0.0), ("User Email", "None", 0.0),
    ("first name", "Name", 0.75), ("name_first", "None", 0.0), ("firstname_lastname", "None", 0.0),
    ("first_x_name", "Name", 0.75), ("first_name", "Name", 0.85), ("name", "None", 0.0),
    ("mobile_email", "Email", 0.75), ("email_phone", "Phone", 0.75), ("mobile_first_name", "Phone", 0.75),
    ("first_name_zip", "Name", 0.75), ("first_name_credit_card", "Name", 0.75), ("credit_card_zip", "Address", 0.75),
    ("credit_card_address", "Address", 0.75), ("card_number_dob", "Financial", 0.75),
    ("pan_client_ip", "Financial", 0.75), ("phone_no", "None", 0.0), ("tel", "None", 0.0),
    ("home_phone_no", "Phone", 0.75), ("home_tel", "Phone", 0.75), ("zip", "None", 0.0), ("home_zip", "Address", 0.75),
    ("card_id", "None", 0.0), ("credit_card_id", "Financial", 0.75), ("ssn", "SSN", 0.98), ("salary", "Financial", 0.95),
    ("iban", "Financial", 0.75), ("dob", "DateOfBirth", 0.9), ("ip_address", "IPAddress", 0.8),
    ("diagnosis", "Health", 0.9), ("zip_code", "Address", 0.8),
    ("password", {"Custom": "credential"}, 0.95), ("passport", {"Custom": "passport"}, 0.75),
    ("secret", "None", 0.0), ("token", "None", 0.0), ("credential", "None", 0.0),
    ("\u00c9mail", "None", 0.0), ("EMAİL", "None", 0.0),
]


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
    ("snowflake", "Email", "SHA2(Email)"),
    ("generic", "email", "'***MASKED***'"),
    ("duckdb", "ssn", "'***MASKED***'"),
    ("postgres", "diagnosis", "'***REDACTED***'"),
    ("postgres", "ip", r"regexp_replace(ip, '\d', '*', 'g')"),
    ("snowflake", "ip", r"REGEXP_REPLACE(ip, '\\d', '*')"),
    ("databricks", "password", "sha2(password, 256)"),
    ("spark", "first_name", "concat(left(first_name, 1), '***')"),
    ("bigquery", "dob", "DATE_TRUNC(dob, YEAR)"),
    ("mysql", "phone", "REPLACE(phone, SUBSTR(phone, 1, LENGTH(phone)-4), '****')"),
    ("mysql", "ip", "'***.***.***.***'"),
    ("redshift", "salary", "'****' || RIGHT(salary, 4)"),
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
