"""Operands that hold a fraction in a column the text declares (a DOUBLE PRECISION x, a DECIMAL(10, 2) d), where the
engines read them apart:
- SQLite's `%` cuts both operands to whole numbers first (7.5 % 2 is 1), the other engines' keep the fraction;
- SQLite stores a whole value of a DECIMAL column as an integer (7.00 is 7), so a quotient of it truncates there;
- PostgreSQL and MariaDB round a double half-way between two whole numbers to the even one, SQLite and DuckDB away
  from zero.
Each form is generated: the calls of src/sql/result_types.def over the column, and the forms that give one of their
values (sign, arithmetic, choices, windows) around it. Each runs on the source engine, is translated with the
CREATE TABLE before it, and runs on each other engine; the rows must agree, or the translation is refused by name."""
import re

import pytest

import quorlane_core as q
from engines.result_types import read_result_types
from engines.rows import compare, format_rows

ENGINES = ("postgres", "mysql", "sqlite", "duckdb")
DIALECT = {"postgres": "postgresql"}

CREATE = "CREATE TABLE f (id INT, a INT, x DOUBLE PRECISION, d DECIMAL(10, 2))"
ROWS = ("INSERT INTO f (id, a, x, d) VALUES (1, 3, 2.5, 3.75), (2, 7, -1.5, 2.00), (3, -5, 0.5, -1.25), "
        "(4, 0, NULL, 0.00), (5, NULL, 3.7, 10.50), (6, 10, -2.2, NULL), (7, -8, 4.0, 7.00), (8, 4, -0.5, -3.00)")


RESULTS = read_result_types()
# Arguments inside each call's domain; the value a call takes is the fractional column.
ARGUMENTS = {"mod": "{v}, 4", "power": "{v}, 2", "pow": "{v}, 2", "ln": "ABS({v}) + 1", "log10": "ABS({v}) + 1",
             "sqrt": "ABS({v}) + 1", "exp": "{v}", "truncate": "{v}, 0", "div": "{v}, 4", "greatest": "{v}, 1",
             "least": "{v}, 1"}


def calls_of(engine, value):
    """Every call of the table the engine has, over the value."""
    return [f"{name.upper()}({ARGUMENTS.get(name, '{v}').format(v=value)})"
            for name, row in sorted(RESULTS.items()) if row[engine] != "None"]


def choices_of(engine, value):
    pick = "MAX({v}, 2)" if engine == "sqlite" else "GREATEST({v}, 2)"
    return ["-{v}", "({v} + 1)", "{v} * 2", "COALESCE({v}, 1.5)", "CASE WHEN id > 2 THEN {v} ELSE 0 END",
            "NULLIF({v}, 0)", "CAST({v} AS DECIMAL(10, 2))", "ROUND({v}, 1)", pick,
            "LAG({v}) OVER (ORDER BY id)"]


def forms(engine, value):
    return [value] + calls_of(engine, value) + [c.format(v=value) for c in choices_of(engine, value)]


@pytest.fixture(scope="module")
def sources(engine_servers):
    databases = {}
    for engine in ENGINES:
        db = engine_servers.get(engine).database("fraction_operands")
        db.reset()
        db.script(CREATE)
        db.script(ROWS)
        databases[engine] = db
    return databases


@pytest.fixture(scope="module")
def targets(engine_servers):
    """The target's table as the translated CREATE TABLE makes it, one per pair."""
    made = {}

    def get(source, target):
        if (source, target) not in made:
            result = q.transpile(CREATE, DIALECT.get(source, source), DIALECT.get(target, target))
            assert result["success"], result
            db = engine_servers.get(target).database(f"fraction_{source}_{target}")
            db.reset()
            db.script(";\n".join(result["transpiled_sql"]))
            db.script(ROWS)
            made[(source, target)] = db
        return made[(source, target)]
    return get


def made_tables(engine_servers, name, create, rows, source, engines):
    """One database per engine holding `create` as translated from `source` for it, filled with `rows`."""
    databases = {}
    for engine in engines:
        ddl = q.transpile(create, source, DIALECT.get(engine, engine))
        assert ddl["success"], ddl
        db = engine_servers.get(engine).database(name)
        db.reset()
        db.script(";\n".join(ddl["transpiled_sql"]))
        db.script(rows)
        databases[engine] = db
    return databases


def run_pair(sources, targets, statement, source, target, refusal):
    expected = sources[source].run(statement)
    result = q.transpile(f"{CREATE}; {statement}", DIALECT.get(source, source), DIALECT.get(target, target))
    if not result["success"]:
        assert refusal and re.search(refusal, result["error"]), result
        return
    written = result["transpiled_sql"][-1]
    got = targets(source, target).run(written)
    diff = compare(expected, got, True)
    assert not diff, f"{statement}\n-> {written}\ngiven:\n{format_rows(got)}\nexpected:\n{format_rows(expected)}\n{diff}"


def _cases(source, values, operator, targets_=ENGINES):
    for value in values:
        for form in forms(source, value):
            for target in targets_:
                if target != source:
                    yield pytest.param(form, source, target, id=f"{form} {operator}:{source}->{target}")


@pytest.mark.parametrize("form, source, target", list(_cases("sqlite", ("x", "d"), "%")))
def test_a_sqlite_remainder_cuts_each_fractional_operand(sources, targets, form, source, target):
    statement = f"SELECT id, {form} % 3, 7 % {form} FROM f ORDER BY id"
    run_pair(sources, targets, statement, source, target, None)


# A whole value of a DECIMAL column is an integer in SQLite, whose quotient truncates: from SQLite the quotient of
# such a value is written per row or refused by name; into SQLite the value is made a fraction first.
DECIMAL_REFUSAL = r"Unsupported: .*DECIMAL.* is not supported in \w+"


@pytest.mark.parametrize("form, source, target", list(_cases("postgres", ("d",), "/", ("sqlite",)))
                         + list(_cases("sqlite", ("d",), "/")))
def test_a_quotient_of_a_decimal_column_divides_as_the_source_holds_it(sources, targets, form, source, target):
    statement = f"SELECT id, {form} / 2, 9 / 2 + 0 * {form} FROM f ORDER BY id"
    run_pair(sources, targets, statement, source, target, DECIMAL_REFUSAL if source == "sqlite" else None)


ROUNDINGS = ["ROUND(x)", "ROUND(-x)", "ROUND(x) / 2", "ROUND(x * 3)", "ROUND(x / 2)", "SUM(ROUND(x)) OVER ()"]


@pytest.mark.parametrize("form, source, target", [
    pytest.param(form, source, target, id=f"{form}:{source}->{target}") for form in ROUNDINGS
    for source in ("postgres", "mysql") for target in ("sqlite", "duckdb")])
def test_a_declared_double_rounds_its_ties_as_the_source_does(sources, targets, form, source, target):
    run_pair(sources, targets, f"SELECT id, {form} FROM f ORDER BY id", source, target, None)


# SQLite's % cuts a double beyond the 64-bit range to the range's end (1e20 % 3 is 9223372036854775807 % 3); the
# other engines' casts fail there.
BIG = "CREATE TABLE g (id INT, a INT, b DOUBLE PRECISION)"
BIG_ROWS = "INSERT INTO g (id, a, b) VALUES (1, 7, 1e20), (2, -7, -1e20), (3, 5, 2.5), (4, NULL, NULL), (5, 9, 1e19)"
BEYOND = ["b % 3", "-b % 7", "a % b", "(b * 10) % 7", "1e20 % 7", "-1e20 % 7", "b % 2.5", "COALESCE(b, 1e30) % 9"]


@pytest.mark.parametrize("form, target", [pytest.param(form, target, id=f"{form}:sqlite->{target}")
                                          for form in BEYOND for target in ("postgres", "mysql", "duckdb")])
def test_a_sqlite_remainder_of_a_double_beyond_bigint_cuts_to_the_range(engine_servers, form, target):
    databases = made_tables(engine_servers, "beyond_bigint", BIG, BIG_ROWS, "sqlite", ("sqlite", target))
    for statement in (f"SELECT id, {form} FROM g ORDER BY id", f"SELECT id FROM g WHERE {form} = 1 ORDER BY id"):
        expected = databases["sqlite"].run(statement)
        result = q.transpile(f"{BIG}; {statement}", "sqlite", DIALECT.get(target, target))
        assert result["success"], result
        written = result["transpiled_sql"][-1]
        got = databases[target].run(written)
        diff = compare(expected, got, True)
        assert not diff, f"{statement}\n-> {written}\ngiven:\n{format_rows(got)}\nexpected:\n{format_rows(expected)}\n{diff}"


# The values that are one of their operands' (result type First or All in the table, and the choices, picks and
# windows of one): a double's tie is broken as the source breaks it, wherever the ROUND stands.
WRAPPERS = sorted({f"{name.upper()}({{v}})" for name, row in RESULTS.items()
                   if name in ("abs", "floor", "ceil") and "None" not in row.values()}
                  | {"COALESCE({v}, 0)", "COALESCE(NULL, {v})", "NULLIF({v}, 0)", "GREATEST({v}, 0)", "LEAST({v}, 1)",
                     "ABS({v}) * -1", "FLOOR({v}) + 0.5", "LAG({v}) OVER (ORDER BY id)", "LEAD({v}) OVER (ORDER BY id)",
                     "FIRST_VALUE({v}) OVER (ORDER BY id DESC)", "MAX({v}) OVER (ORDER BY id)",
                     "SUM({v}) OVER (PARTITION BY id)", "AVG({v}) OVER (PARTITION BY id)"})
PLACES = ["SELECT id, {r} FROM f ORDER BY id", "SELECT id FROM f WHERE {r} = 2 OR {r} = 0 ORDER BY id",
          "SELECT id FROM f ORDER BY {r}, id", "SELECT id, RANK() OVER (ORDER BY {r}) FROM f ORDER BY id"]
PAIRS = [(s, t) for s in ENGINES for t in ENGINES if s != t]


def wrapped(source, form):
    # SQLite's two-argument MAX and MIN are its GREATEST and LEAST.
    if source == "sqlite":
        form = form.replace("GREATEST(", "MAX(").replace("LEAST(", "MIN(")
    return form


@pytest.mark.parametrize("form, place, source, target", [
    pytest.param(form, place, source, target, id=f"{form} @{n}:{source}->{target}")
    for form in WRAPPERS for n, place in enumerate(PLACES) for source, target in PAIRS
    # No engine takes a window inside WHERE or inside another window's ORDER BY.
    if not ("OVER" in form and n in (1, 3))])
def test_a_double_under_a_wrapper_rounds_its_ties_as_the_source_does(sources, targets, form, place, source, target):
    rounded = f"ROUND({wrapped(source, form).format(v='x')})"
    run_pair(sources, targets, place.format(r=rounded), source, target, None)


@pytest.mark.parametrize("aggregate, source, target", [
    pytest.param(a, s, t, id=f"{a}:{s}->{t}") for a in ("SUM(x)", "AVG(x)", "MAX(x)", "MIN(x)", "SUM(x) / COUNT(*)",
                                                        "SUM(x * 1)", "MAX(ABS(x))")
    for s, t in PAIRS])
def test_a_rounded_aggregate_of_a_double_breaks_its_ties_as_the_source_does(sources, targets, aggregate, source, target):
    run_pair(sources, targets, f"SELECT id, ROUND({aggregate}) FROM f GROUP BY id ORDER BY id", source, target, None)


# PostgreSQL's FLOAT8 and FLOAT4 are its doubles and reals.
NAMED = "CREATE TABLE h (id INT, v FLOAT8, w FLOAT4)"
NAMED_ROWS = "INSERT INTO h (id, v, w) VALUES (1, 2.5, 0.5), (2, -2.5, -1.5), (3, 0.5, 2.5), (4, NULL, NULL), (5, 3.5, 4.5)"


@pytest.mark.parametrize("form, target", [pytest.param(f, t, id=f"{f}:postgres->{t}")
                                          for f in ("ROUND(v)", "ROUND(w)", "ROUND(ABS(v))", "ROUND(v + w)")
                                          for t in ("mysql", "sqlite", "duckdb")])
def test_a_postgres_float8_column_rounds_as_a_double(engine_servers, form, target):
    databases = made_tables(engine_servers, "named_doubles", NAMED, NAMED_ROWS, "postgres", ("postgres", target))
    statement = f"SELECT id, {form} FROM h ORDER BY id"
    expected = databases["postgres"].run(statement)
    result = q.transpile(f"{NAMED}; {statement}", "postgresql", target)
    assert result["success"], result
    written = result["transpiled_sql"][-1]
    got = databases[target].run(written)
    diff = compare(expected, got, True)
    assert not diff, f"{statement}\n-> {written}\ngiven:\n{format_rows(got)}\nexpected:\n{format_rows(expected)}\n{diff}"


# SQLite applies no size to a DECIMAL column: under each spelling of one it keeps 3.75 and 1.23456 as given, and
# stores 7.00 as the integer 7. The translated column holds the same values, and each use of it gives SQLite's rows.
# (Under a stated scale the values keep within it: the translated column keeps the scale.)
SPELLINGS = ["NUMERIC", "DECIMAL", "DEC(10, 2)", "NUMERIC(5)", "DECIMAL(8)", "DEC"]
USES = ["v", "v / 2", "-v / 2", "v / c", "COALESCE(v, 0) / 2", "v / 4 * 4", "v % 2", "v * 100"]
SIZED_ROWS = "INSERT INTO s (id, v, c) VALUES (1, 7.00, 2), (2, -7.00, 2), (3, 3.75, 3), (4, NULL, 3), (5, 1.23456, -2)"


@pytest.mark.parametrize("spelling, use, target", [
    pytest.param(s, u, t, id=f"{s} {u}:sqlite->{t}") for s in SPELLINGS for u in USES
    for t in ("postgres", "mysql", "duckdb")])
def test_a_sqlite_decimal_column_of_any_spelling_keeps_its_values(engine_servers, spelling, use, target):
    create = f"CREATE TABLE s (id INT, v {spelling}, c INT)"
    databases = made_tables(engine_servers, "decimal_spellings", create, SIZED_ROWS if "," not in spelling else SIZED_ROWS.replace("1.23456", "1.25"), "sqlite", ("sqlite", target))
    statement = f"SELECT id, {use} FROM s ORDER BY id"
    expected = databases["sqlite"].run(statement)
    result = q.transpile(f"{create}; {statement}", "sqlite", DIALECT.get(target, target))
    if not result["success"]:
        assert re.search(DECIMAL_REFUSAL, result["error"]), result
        return
    written = result["transpiled_sql"][-1]
    got = databases[target].run(written)
    diff = compare(expected, got, True)
    assert not diff, f"{statement}\n-> {written}\ngiven:\n{format_rows(got)}\nexpected:\n{format_rows(expected)}\n{diff}"
