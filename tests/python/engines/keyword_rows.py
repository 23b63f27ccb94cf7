"""Measures on the engines how each one reads a keyword where an expression starts, and prints the rows of
src/engine/gsp/alias_words.def that say so (QL_EXPRESSION_NAMES, QL_RESERVED_EXPRESSION_NAMES and, in
src/sql/bare_calls.def, the bare calls' QL_BARE_CALLS, QL_COLUMN_FIRST_CALLS, QL_CALLS_WITHOUT_PARENTHESES and
QL_TYPED_CALLS), after a qualifier (QL_RESERVED_QUALIFIED_NAMES) and, for a row the parser shares with dialects no engine here runs, as a bare
column's name (QL_RESERVED_COLUMN_NAMES):

    PYTHONPATH=tests/python /usr/bin/python3 -m engines.keyword_rows

A word is in an engine's row when the engine takes it after AS as a select item's alias but refuses it alone in
each of REFERENCE_FORMS, and the parser's keyword list does not already refuse it as a bare alias (a word the
parser refuses there starts no name unless another row says so).
"""
import pathlib
import re

from .base import EngineError

SOURCES = pathlib.Path(__file__).resolve().parents[3] / "src" / "engine" / "gsp"
# The bare calls' rows, which the SQL engine's parser and writer read too.
BARE_CALLS_DEF = SOURCES.parents[1] / "sql" / "bare_calls.def"
# engine name, dialect row of the def file
ENGINE_ROWS = {"postgres": "Postgres", "mysql": "MySql", "sqlite": "Sqlite", "duckdb": "DuckDb"}
AS_FORM = "SELECT id AS {0} FROM orders"
# No column of orders has the word's name: an engine that takes the word here reads a value by it (CURRENT_DATE).
VALUE_FORM = "SELECT {0} FROM orders"
REFERENCE_FORMS = ["SELECT id AS {0} FROM orders ORDER BY {0}", "SELECT id AS {0} FROM orders GROUP BY {0}",
                   "SELECT {0} + 1 FROM (SELECT id AS {0} FROM orders) s WHERE {0} > 0 ORDER BY {0}"]
NAME = re.compile(r"[A-Za-z_][A-Za-z_0-9]*")
# The same references of a derived table's column whose name is quoted where it is defined, so that a word the engine
# refuses after AS is measured too (MariaDB's KEY and ROWS).
# The word never stands first in the select list, where MariaDB reads SQL_CACHE as an option of the query.
QUOTED_REFERENCE_FORMS = ["SELECT 0, {0} FROM (SELECT 1 AS {1}) s", "SELECT 0 FROM (SELECT 1 AS {1}) s WHERE {0} > 0",
                          "SELECT 0 FROM (SELECT 1 AS {1}) s ORDER BY {0}"]
# The parser rows that dialects no engine here runs share (StarRocks, Doris and TiDB read as MariaDB): only a word the
# engine also refuses after AS widens them, as their engines' own lists may take the others bare.
SHARED_ROWS = {"MySql"}
QUOTES = {"postgres": '"{}"', "mysql": "`{}`", "sqlite": '"{}"', "duckdb": '"{}"'}
# A derived table's column of the word's name, named after the table's alias.
QUALIFIED_FORMS = ["SELECT s.{0} FROM (SELECT 1 AS {1}) s", "SELECT 0 FROM (SELECT 1 AS {1}) s WHERE s.{0} > 0"]
# A word read as a value where no column has its name, and beside a column of its name whose value is 7.
CALL_VALUE_FORM = "SELECT {0} FROM (SELECT 1 AS x) s"
CALL_COLUMN_FORM = "SELECT {0} FROM (SELECT 7 AS {1}) s"
# The name of the type of a bare call's value; MariaDB's is that of the column a table made of it has.
TYPE_OF = {"postgres": "SELECT pg_typeof({0})::text", "duckdb": "SELECT typeof({0})", "sqlite": "SELECT typeof({0})"}
# The planner's family of each type name the engines give a bare call's value.
FAMILIES = {"name": "Text", "text": "Text", "character varying": "Text", "varchar": "Text", "date": "Date",
            "time": "Time", "time without time zone": "Time", "time with time zone": "Time",
            "timestamp": "Timestamp", "timestamp without time zone": "Timestamp", "timestamp with time zone": "Timestamp",
            "datetime": "Timestamp"}
PLANNED = {"postgres": "EXPLAIN (COSTS OFF) ", "duckdb": "DESCRIBE ", "sqlite": "EXPLAIN ", "mysql": "EXPLAIN "}


def parser_keywords():
    """The parser's keywords, lower case: word -> whether it refuses the word as a column's bare alias."""
    rows = re.findall(r'^QL_KW\(\w+, "(\w+)", [01], ([01])\)', (SOURCES / "keywords.def").read_text(), re.M)
    return {w.lower(): flag == "1" for w, flag in rows}


def def_rows(macro):
    """dialect row -> set of words of one macro of alias_words.def or bare_calls.def."""
    text = (SOURCES / "alias_words.def").read_text() + BARE_CALLS_DEF.read_text()
    out = {}
    for dialect, body in re.findall(rf"^{macro}\((\w+),\s*((?:\"[^\"]*\"\s*)+)\)", text, re.M):
        out[dialect] = set("".join(re.findall(r'"([^"]*)"', body)).split(",")) - {""}
    return out


def engine_words(engines):
    """The words of MariaDB's, PostgreSQL's and DuckDB's keyword lists and of the parser's, lower case."""
    listed = [w for (w,) in engines["mysql"].run("SELECT WORD FROM information_schema.KEYWORDS")]
    listed += [w for (w,) in engines["postgres"].run("SELECT word FROM pg_get_keywords()")]
    listed += [w for (w,) in engines["duckdb"].run("SELECT keyword_name FROM duckdb_keywords()")]
    return {w.lower() for w in listed if NAME.fullmatch(w)} | set(parser_keywords())


def accepts(engine, dialect, sql):
    try:
        engine.run(PLANNED[dialect] + sql)
        return True
    except EngineError:
        return False


def niladic_words():
    """The words the parser reads as calls without parentheses, PRIOR, which it reads as an operator where an
    expression starts, and INTERVAL, which it reads as an interval there: lower case."""
    text = (SOURCES / "parse_expr.cpp").read_text()
    body = re.search(r"kNiladicCalls\[\] = \{(.*?)\};", text, re.S).group(1)
    return {w.lower() for w in re.findall(r'"(\w+)"', body)} | {"prior", "interval"}


def expression_names(engines, words):
    """dialect row -> the words the parser refuses or reads otherwise where an expression starts, which its engine
    takes there as the name of an alias: after AS and in each of REFERENCE_FORMS, and which it refuses where no
    column or alias has its name (a word the engine reads as a value is no name)."""
    parser = parser_keywords()
    special = niladic_words()
    out = {}
    for dialect, row in ENGINE_ROWS.items():
        engine = engines[dialect]
        out[row] = {w for w in words
                    if (parser.get(w, False) or w in special)
                    and accepts(engine, dialect, AS_FORM.format(w))
                    and all(accepts(engine, dialect, f.format(w)) for f in REFERENCE_FORMS)
                    and not accepts(engine, dialect, VALUE_FORM.format(w))}
    return out


def refused_expression_names(engines, words):
    """dialect row -> the words its engine refuses where an expression starts, as the module docstring says."""
    parser = parser_keywords()
    named = def_rows("QL_EXPRESSION_NAMES")
    out = {}
    for dialect, row in ENGINE_ROWS.items():
        engine = engines[dialect]
        quoted = QUOTES[dialect]
        out[row] = {w for w in words
                    if (not parser.get(w, False) or w in named.get(row, ()))
                    and ((accepts(engine, dialect, AS_FORM.format(w))
                          and not any(accepts(engine, dialect, f.format(w)) for f in REFERENCE_FORMS))
                         or (row not in SHARED_ROWS
                             and not any(accepts(engine, dialect, f.format(w, quoted.format(w)))
                                         for f in QUOTED_REFERENCE_FORMS)))}
    return out


def calls_without_parentheses(engines, calls, column_first):
    """dialect row -> the words of its bare-call rows its engine refuses with empty parentheses (PostgreSQL's
    CURRENT_DATE(), where CURRENT_SCHEMA() is a call)."""
    out = {}
    for dialect, row in ENGINE_ROWS.items():
        words = calls.get(row, set()) | column_first.get(row, set())
        out[row] = {w for w in words if not accepts(engines[dialect], dialect, f"SELECT {w}() FROM orders")}
    return out


def reserved_column_names(engines, words):
    """dialect row -> the words its engine refuses as a derived table's quoted column named bare, in every one of
    QUOTED_REFERENCE_FORMS, for the rows the parser shares (SHARED_ROWS): validate refuses them for that dialect
    alone."""
    out = {}
    for dialect, row in ENGINE_ROWS.items():
        if row not in SHARED_ROWS:
            continue
        engine = engines[dialect]
        quoted = QUOTES[dialect]
        out[row] = {w for w in words
                    if not any(accepts(engine, dialect, f.format(w, quoted.format(w))) for f in QUOTED_REFERENCE_FORMS)}
    return out


def reserved_qualified_names(engines, words):
    """dialect row -> the words its engine refuses after a qualifier, in each of QUALIFIED_FORMS."""
    out = {}
    for dialect, row in ENGINE_ROWS.items():
        engine, quoted = engines[dialect], QUOTES[dialect]
        out[row] = {w for w in words
                    if not any(accepts(engine, dialect, f.format(w, quoted.format(w))) for f in QUALIFIED_FORMS)}
    return out


def value_type(engine, dialect, word):
    """The lower-case name of the type the engine gives the word's value."""
    if dialect in TYPE_OF:
        return str(engine.run(TYPE_OF[dialect].format(word))[0][0]).lower()
    engine.script(f"DROP TABLE IF EXISTS call_type; CREATE TABLE call_type AS SELECT {word} AS v")
    try:
        return str(engine.run("SELECT DATA_TYPE FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() "
                              "AND TABLE_NAME = 'call_type'")[0][0]).lower()
    finally:
        engine.script("DROP TABLE call_type")


def bare_calls(engines, words):
    """Two maps of dialect row -> words, of the words the parser reads as names or as calls without parentheses
    (never a constant such as TRUE) that the engine reads as a value where no column has their name: those it reads
    as that value beside a column of their name and those it reads as the column there; and a map of (dialect row,
    family) -> the words of either whose value the engine types in that family."""
    parser = parser_keywords()
    special = niladic_words() - {"prior", "interval"}
    calls, column_first, text = {}, {}, {}
    for dialect, row in ENGINE_ROWS.items():
        engine = engines[dialect]
        calls[row], column_first[row] = set(), set()
        for w in words:
            if (parser.get(w, False) and w not in special) or not accepts(engine, dialect, CALL_VALUE_FORM.format(w)):
                continue
            try:
                beside = engine.run(CALL_COLUMN_FORM.format(w, QUOTES[dialect].format(w)))
            except EngineError:
                beside = None
            (column_first if beside and str(beside[0][0]) == "7" else calls)[row].add(w)
            family = FAMILIES.get(value_type(engine, dialect, w))
            if family:
                text.setdefault((row, family), set()).add(w)
    return calls, column_first, text


def def_text(macro, rows, width=118):
    """The rows as alias_words.def writes them: words sorted, comma separated, lines within the width."""
    out = []
    for dialect, words in rows.items():
        if not words:
            continue
        head = f"{macro}({dialect},"
        lead = " " * (len(macro) + 1)
        lines, line = [], ""
        for i, w in enumerate(sorted(words)):
            piece = ("," if i else "") + w
            if line and len(lead) + 2 + len(line) + len(piece) > width:
                lines.append(line)
                line = ""
            line += piece
        lines.append(line)
        body = ("\n" + lead).join(f'"{part}"' for part in lines)
        out.append(f"{head}\n{lead}{body})")
    return "\n".join(out)


def open_engines(servers):
    engines = {}
    for dialect in ENGINE_ROWS:
        engine = servers.get(dialect).database("keywords")
        engine.reset()
        engine.script("CREATE TABLE orders (id INTEGER)")
        engines[dialect] = engine
    return engines


def main():
    from . import Servers
    servers = Servers()
    try:
        engines = open_engines(servers)
        words = engine_words(engines) | niladic_words() | {"user", "system_user"}
        print(def_text("QL_EXPRESSION_NAMES", expression_names(engines, words)))
        print(def_text("QL_RESERVED_EXPRESSION_NAMES", refused_expression_names(engines, words)))
        print(def_text("QL_RESERVED_COLUMN_NAMES", reserved_column_names(engines, words)))
        print(def_text("QL_RESERVED_QUALIFIED_NAMES", reserved_qualified_names(engines, words)))
        calls, column_first, typed = bare_calls(engines, words)
        print(def_text("QL_BARE_CALLS", calls))
        print(def_text("QL_COLUMN_FIRST_CALLS", column_first))
        print(def_text("QL_CALLS_WITHOUT_PARENTHESES", calls_without_parentheses(engines, calls, column_first)))
        print(def_text("QL_TYPED_CALLS", {f"{row}, {family}": words for (row, family), words in sorted(typed.items())}))
    finally:
        servers.stop_all()


if __name__ == "__main__":
    main()
