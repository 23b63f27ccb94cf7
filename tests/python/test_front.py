"""The module's Python surface: registration, argument binding, conversions and name checks."""
import importlib
import sys
import threading

import pytest

import quorlane_core
from quorlane_core import _core as core

EXPECTED_ALL = [
    "Schema", "DataParitySession", "validate", "explain", "fix", "check_policy", "transpile", "format_sql",
    "extract_metadata", "extract_output_columns", "compare_queries", "lint", "scan_sql", "is_safe",
    "classify_pii", "check_query_pii", "check_semantics", "resolve_term", "analyze_tags", "column_lineage",
    "track_lineage", "diff_lineage", "check_equivalence", "correct", "evaluate", "complete", "rewrite",
    "generate_tests", "analyze_migration", "parse_dbt_project", "optimize_context", "optimize_for_query",
    "prune_schema", "diff_schemas", "import_ddl", "export_ddl", "schema_fingerprint", "introspection_sql",
    "_init_sdk", "_reset_sdk", "_flush_sdk",
]


def test_registration_order_and_all():
    assert core.__all__ == EXPECTED_ALL
    for name in EXPECTED_ALL:
        assert getattr(quorlane_core, name) is getattr(core, name)
    assert callable(quorlane_core.init)


def test_module_doc():
    assert core.__doc__ == "quorlane-core Python module \u2014 type-check your SQL, no database required."


@pytest.mark.parametrize("fn, signature, doc_start", [
    ("validate", "(sql, schema)", "Validate SQL against a schema. Returns a dict with `valid`, `errors`, `warnings`."),
    ("fix", "(sql, schema, max_iterations=5)", "Auto-fix SQL errors"),
    ("format_sql", '(sql, dialect="generic")', "Format / pretty-print SQL for a dialect."),
    ("analyze_tags", '(sql, dialect="snowflake", skip_tags=None)', "Analyze SQL for anti-patterns"),
    ("column_lineage", '(sql, *, dialect="generic", schema=None, default_database=None, default_schema=None, '
                       'depth="full")', "Compute column-level lineage for a SQL query.\n\nReturns a dict"),
    ("track_lineage", '(queries, schema, *, depth="full")', "Track column-level lineage across multiple queries."),
    ("_init_sdk", "(api_key, tenant, backend_url, report_failures, telemetry=True)",
     "Initialize the SDK with credentials. Called by Python `quorlane_core.init()`."),
    ("_reset_sdk", "()", "Reset SDK state. Exposed for test teardown only."),
])
def test_signatures_and_docstrings(fn, signature, doc_start):
    f = getattr(core, fn)
    assert f.__text_signature__ == signature
    assert f.__doc__.startswith(doc_start)
    assert f.__module__ == "quorlane_core._core"
    assert f.__self__ is core


def test_column_lineage_doc_lists_depths():
    assert core.column_lineage.__doc__.endswith(
        '- `"basic"`: direct source\u2192target edges only\n'
        '- `"deep"`: includes transformation metadata (lens_type, lens_code)\n'
        '- `"full"` (default): everything including indirect edges')
    assert core.track_lineage.__doc__.endswith(
        'The `depth` parameter mirrors `column_lineage`: `"basic"`, `"deep"`, or `"full"` (default).')


def test_classes():
    assert core.Schema.__doc__ is None
    assert core.Schema.__name__ == "Schema" and core.Schema.__module__ == "builtins"
    assert core.DataParitySession.__text_signature__ == "(spec_json)"
    assert core.DataParitySession.__doc__.startswith("A DataParity session that compares two database tables.")
    assert core.DataParitySession.start.__text_signature__ == "($self)"
    assert core.DataParitySession.step.__doc__.endswith('[{"id": "fp1_1", "rows": [["100", "98765"]]}]')
    with pytest.raises(TypeError, match="^No constructor defined for Schema$"):
        core.Schema()
    for cls in (core.Schema, core.DataParitySession):
        with pytest.raises(TypeError):
            type("Sub", (cls,), {})


def test_reimport_yields_same_module():
    first = sys.modules.pop("quorlane_core._core")
    try:
        again = importlib.import_module("quorlane_core._core")
        assert again is first
    finally:
        sys.modules["quorlane_core._core"] = first


@pytest.mark.parametrize("call, message", [
    (lambda: core.column_lineage("a", "b"), "column_lineage() takes 1 positional arguments but 2 were given"),
    (lambda: core.validate("a", "b", "c"), "validate() takes 2 positional arguments but 3 were given"),
    (lambda: core.format_sql("a", "b", "c"), "format_sql() takes from 1 to 2 positional arguments but 3 were given"),
    (lambda: core.scan_sql("a", "b"), "scan_sql() takes 1 positional arguments but 2 were given"),
    (lambda: core.format_sql("x", sql="y"), "format_sql() got multiple values for argument 'sql'"),
    (lambda: core.format_sql("x", bogus="y"), "format_sql() got an unexpected keyword argument 'bogus'"),
    (lambda: core.validate("x"), "validate() missing 1 required positional argument: 'schema'"),
    (lambda: core.diff_schemas(), "diff_schemas() missing 2 required positional arguments: 'old_schema' and 'new_schema'"),
    (lambda: core.transpile(), "transpile() missing 3 required positional arguments: 'sql', 'source', and 'target'"),
    (lambda: core.transpile(target="x"), "transpile() missing 2 required positional arguments: 'sql' and 'source'"),
])
def test_binding_errors(call, message):
    with pytest.raises(TypeError) as info:
        call()
    assert str(info.value) == message


@pytest.mark.parametrize("call, message", [
    (lambda: core.lint(1, None), "argument 'sql': 'int' object cannot be converted to 'PyString'"),
    (lambda: core.validate("x", {}), "argument 'schema': 'dict' object cannot be converted to 'Schema'"),
    (lambda: core.format_sql("x", dialect=None), "argument 'dialect': 'NoneType' object cannot be converted to 'PyString'"),
    (lambda: core.format_sql(None), "argument 'sql': 'NoneType' object cannot be converted to 'PyString'"),
    (lambda: core.track_lineage(["a", 1], None), "argument 'queries': 'int' object cannot be converted to 'PyString'"),
    (lambda: core.track_lineage({"a"}, None), "argument 'queries': 'set' object cannot be converted to 'Sequence'"),
    (lambda: core.track_lineage(iter(["a"]), None),
     "argument 'queries': 'list_iterator' object cannot be converted to 'Sequence'"),
    (lambda: core.complete("x", 2.0, None), "argument 'cursor_pos': 'float' object cannot be interpreted as an integer"),
    (lambda: core.complete("x", None, None), "argument 'cursor_pos': 'NoneType' object cannot be interpreted as an integer"),
    (lambda: core._init_sdk("k", "t", "u", 1), "argument 'report_failures': 'int' object cannot be converted to 'PyBool'"),
])
def test_conversion_errors(call, message):
    with pytest.raises(TypeError) as info:
        call()
    assert str(info.value) == message


def test_str_is_not_a_list_of_queries():
    with pytest.raises(TypeError, match="^argument 'queries': "):
        core.track_lineage("SELECT 1", None)


@pytest.mark.parametrize("queries", [("a", "b"), ["a"], []])
def test_sequences_of_str_are_accepted(queries):
    # Conversion moves on to the next parameter, so the list was taken.
    with pytest.raises(TypeError, match="^argument 'schema': "):
        core.track_lineage(queries, None)


# A count out of range is a wrong value of that argument, named in the message, as any refused input is.
@pytest.mark.parametrize("cursor", [-1, -(2**70), 2**64, 2**100])
def test_counts_out_of_range(cursor):
    with pytest.raises(ValueError, match="^argument 'cursor_pos': must be an integer from 0 to 18446744073709551615"):
        core.complete("x", cursor, None)
    with pytest.raises(ValueError, match="^argument 'max_iterations': "):
        core.fix("x", core.Schema.from_json('{"tables": {"t": {"columns": [{"name": "a", "type": "INT"}]}}}'), cursor)


@pytest.mark.parametrize("cursor", [True, 0, 2**64 - 1])
def test_counts_in_range_are_accepted(cursor):
    with pytest.raises(TypeError, match="^argument 'schema': "):
        core.complete("x", cursor, None)


def test_lone_surrogate_is_an_encoding_error():
    with pytest.raises(UnicodeEncodeError):
        core.scan_sql("\udc80")


UNKNOWN = "'. Supported: generic, snowflake, postgres, bigquery, databricks, duckdb, mysql, redshift, athena, " \
          "clickhouse, spark, trino, tsql, ..."


@pytest.mark.parametrize("call, message", [
    (lambda: core.format_sql("x", "snow"), "unknown dialect 'snow" + UNKNOWN),
    (lambda: core.format_sql("x", " postgres"), "unknown dialect ' postgres" + UNKNOWN),
    (lambda: core.transpile("x", "postgres", "nope"), "unknown dialect 'nope" + UNKNOWN),
    (lambda: core.transpile("x", "bad", "nope"), "unknown dialect 'bad" + UNKNOWN),
    (lambda: core.extract_metadata("x", "İ"), "unknown dialect 'İ" + UNKNOWN),
    (lambda: core.analyze_tags("x", "doris"),
     "unknown dialect 'doris' for analyze_tags. Supported: snowflake, postgres, bigquery, databricks, duckdb, "
     "mysql, redshift, hive, spark, sqlite, trino, presto, clickhouse, oracle, tsql, athena, generic"),
    (lambda: core.introspection_sql("sqlite", "db"),
     "unsupported db type: 'sqlite'. Supported: postgres, snowflake, bigquery, mysql, redshift"),
    (lambda: core.column_lineage("x", depth="Full"),
     "invalid lineage depth 'Full': expected one of 'basic', 'deep', 'full'"),
    (lambda: core.diff_lineage("x", "y", depth="all"),
     "invalid lineage depth 'all': expected one of 'basic', 'deep', 'full'"),
    (lambda: core.column_lineage("x", dialect="nope", depth="Full"), "unknown dialect 'nope" + UNKNOWN),
    (lambda: core.import_ddl("CREATE TABLE t (a INT)", "snow"), "unknown dialect 'snow" + UNKNOWN),
])
def test_name_refusals(call, message):
    with pytest.raises(ValueError) as info:
        call()
    assert str(info.value) == message


@pytest.mark.parametrize("name", ["PostgreSQL", "POSTGRES", "postgresql", "MsSql", "SQLSERVER", "doris",
                                  "spar\u212a", "TSQL"])
def test_accepted_dialect_names(name):
    # Accepted names get past the check; the engine behind it decides the rest.
    assert core.format_sql("SELECT 1", name)["original_sql"] == "SELECT 1"


def test_sdk_control_functions():
    assert core._init_sdk("key", "tenant", "https://example.invalid", False) is None
    assert core._init_sdk(api_key="k2", tenant="t2", backend_url="https://example.invalid", report_failures=True,
                          telemetry=False) is None
    assert core._flush_sdk() is None
    assert core._reset_sdk() is None
    with pytest.raises(TypeError):
        core._reset_sdk(1)
    with pytest.raises(TypeError):
        core._flush_sdk(x=1)


def test_calls_from_several_threads():
    errors = []

    def work():
        for _ in range(200):
            try:
                core.format_sql("x", "nope")
            except ValueError:
                pass
            except BaseException as e:  # pragma: no cover
                errors.append(e)

    threads = [threading.Thread(target=work) for _ in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert errors == []
