"""Measures on the engines which keywords each one refuses as a bare name where an expression starts, and prints
them as the QL_RESERVED_EXPRESSION_NAMES rows of src/engine/gsp/alias_words.def:

    PYTHONPATH=tests/python /usr/bin/python3 -m engines.keyword_rows

A word is in an engine's row when the engine takes it after AS as a select item's alias but refuses it alone in
each of REFERENCE_FORMS, and the parser's keyword list does not already refuse it as a bare alias (a word the
parser refuses there starts no name unless another row says so).
"""
import pathlib
import re

from .base import EngineError

SOURCES = pathlib.Path(__file__).resolve().parents[3] / "src" / "engine" / "gsp"
# engine name, dialect row of the def file
ENGINE_ROWS = {"postgres": "Postgres", "mysql": "MySql", "sqlite": "Sqlite", "duckdb": "DuckDb"}
AS_FORM = "SELECT id AS {0} FROM orders"
# No column of orders has the word's name: an engine that takes the word here reads a value by it (CURRENT_DATE).
VALUE_FORM = "SELECT {0} FROM orders"
REFERENCE_FORMS = ["SELECT id AS {0} FROM orders ORDER BY {0}", "SELECT id AS {0} FROM orders GROUP BY {0}",
                   "SELECT {0} + 1 FROM (SELECT id AS {0} FROM orders) s WHERE {0} > 0 ORDER BY {0}"]
NAME = re.compile(r"[A-Za-z_][A-Za-z_0-9]*")
PLANNED = {"postgres": "EXPLAIN (COSTS OFF) ", "duckdb": "DESCRIBE ", "sqlite": "EXPLAIN ", "mysql": "EXPLAIN "}


def parser_keywords():
    """The parser's keywords, lower case: word -> whether it refuses the word as a column's bare alias."""
    rows = re.findall(r'^QL_KW\(\w+, "(\w+)", [01], ([01])\)', (SOURCES / "keywords.def").read_text(), re.M)
    return {w.lower(): flag == "1" for w, flag in rows}


def def_rows(macro):
    """dialect row -> set of words of one macro of alias_words.def."""
    text = (SOURCES / "alias_words.def").read_text()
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
        out[row] = {w for w in words
                    if (not parser.get(w, False) or w in named.get(row, ()))
                    and accepts(engine, dialect, AS_FORM.format(w))
                    and not any(accepts(engine, dialect, f.format(w)) for f in REFERENCE_FORMS)}
    return out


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
        words = engine_words(engines)
        print(def_text("QL_EXPRESSION_NAMES", expression_names(engines, words)))
        print(def_text("QL_RESERVED_EXPRESSION_NAMES", refused_expression_names(engines, words)))
    finally:
        servers.stop_all()


if __name__ == "__main__":
    main()
