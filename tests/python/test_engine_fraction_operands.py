"""Operands that hold a fraction in a column the text declares (a DOUBLE PRECISION x, a DECIMAL(10, 2) d), where the
engines read them apart:
- SQLite's `%` cuts both operands to whole numbers first (7.5 % 2 is 1), the other engines' keep the fraction;
- SQLite stores a whole value of a DECIMAL column as an integer (7.00 is 7), so a quotient of it truncates there;
- PostgreSQL and MariaDB round a double half-way between two whole numbers to the even one, SQLite and DuckDB away
  from zero.
Each form is generated: the calls of src/sql/result_types.def over the column, and the forms that give one of their
values (sign, arithmetic, choices, windows) around it. Each runs on the source engine, is translated with the
CREATE TABLE before it, and runs on each other engine; the rows must agree, or the translation is refused by name."""
import os
import re

import pytest

import quorlane_core as q
from engines.rows import compare, format_rows

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TABLE = os.path.join(ROOT, "src", "sql", "result_types.def")
ENGINES = ("postgres", "mysql", "sqlite", "duckdb")
DIALECT = {"postgres": "postgresql"}

CREATE = "CREATE TABLE f (id INT, a INT, x DOUBLE PRECISION, d DECIMAL(10, 2))"
ROWS = ("INSERT INTO f (id, a, x, d) VALUES (1, 3, 2.5, 3.75), (2, 7, -1.5, 2.00), (3, -5, 0.5, -1.25), "
        "(4, 0, NULL, 0.00), (5, NULL, 3.7, 10.50), (6, 10, -2.2, NULL), (7, -8, 4.0, 7.00), (8, 4, -0.5, -3.00)")


def read_table():
    pattern = re.compile(r'^QL_RESULT_TYPE\("(\w+)",\s*(\w+),\s*(\w+),\s*(\w+),\s*(\w+)\)')
    rows = {}
    with open(TABLE, encoding="utf-8") as f:
        for line in f:
            m = pattern.match(line.strip())
            if m:
                rows[m.group(1)] = dict(zip(ENGINES, m.groups()[1:]))
    return rows


RESULTS = read_table()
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
