"""Family tables: the engine cases of constructs whose meaning differs between dialects, built from the
dialect facts rather than written one by one. Each family names the dialects that have its construct (from
the generator's facts dump in tests/cpp/generator/settings/, or a list below where no fact says) and gives
one case per dialect and construct form; every engine is a target.

Where the source dialect runs on an engine here, that engine's rows are the reference. For every other
source the reference is written by hand in PostgreSQL from what the dialect documents (the tables below
say so row by row); those references do not read the facts the translation reads, so a wrong fact shows as a
failing case."""
import os

from .cases import ENGINES, Case

HERE = os.path.dirname(os.path.abspath(__file__))
SETTINGS_DIR = os.path.join(os.path.dirname(os.path.dirname(HERE)), "cpp", "generator", "settings")

# The settings files name dialects as the module writes them; the cases name them as transpile reads them.
_CASE_NAMES = {"postgresql": "postgres"}


def load_facts(settings_dir=SETTINGS_DIR):
    """{dialect: {setting or fact: value text}} of every dialect's facts dump."""
    out = {}
    for name in sorted(os.listdir(settings_dir)):
        if not name.endswith(".txt"):
            continue
        values = {}
        with open(os.path.join(settings_dir, name), encoding="utf-8") as f:
            for line in f:
                if line.startswith("#") or " = " not in line:
                    continue
                key, value = line.rstrip("\n").split(" = ", 1)
                values[key] = value
        dialect = name[:-4]
        out[_CASE_NAMES.get(dialect, dialect)] = values
    return out


def case(family, form, source, sql, reference=None, agree=None, ordered=None, targets=ENGINES):
    """One case of a family: `reference` is a PostgreSQL query giving the source's rows, for sources that run
    on no engine here; a source that is an engine is its own reference."""
    from .rows import orders_rows
    if source in ENGINES and reference is None:
        refs = {"agree": (source,)}
    elif agree:
        refs = {"agree": tuple(agree)}
    else:
        refs = {"same_as": (("postgres", reference),)}
    return Case(id=f"{family}.{form}.{source}", source=source, sql=sql, targets=tuple(targets),
                ordered=orders_rows(sql) if ordered is None else ordered, origin=f"families.py ({family})",
                **refs)


# ---------------------------------------------------------------- default NULL placement

# Where each dialect sorts NULLs when ORDER BY says nothing, as its documentation has it: "small" (first
# ascending, last descending), "large" (last ascending, first descending) or "last" (last both ways). The
# engine dialects are checked against their engines; the generic dialect runs on none and is left out.
DOCUMENTED_NULLS = {
    "athena": "last", "bigquery": "small", "clickhouse": "last", "cockroachdb": "small", "databricks": "small",
    "datafusion": "large", "doris": "small", "dremio": "last", "drill": "last", "druid": "small", "duckdb": "last",
    "dune": "last", "exasol": "last", "fabric": "small", "hive": "small", "materialize": "large", "mysql": "small",
    "oracle": "large", "postgres": "large", "presto": "last", "redshift": "large", "risingwave": "large",
    "singlestore": "small", "solr": "small", "spark": "small", "sqlite": "small", "starrocks": "small",
    "tableau": "small", "teradata": "small", "tidb": "small", "trino": "last", "tsql": "small",
    "snowflake": "large",
}

# The dialects whose SQL has DISTINCT ON, and QUALIFY.
DISTINCT_ON = ("postgres", "duckdb", "cockroachdb", "materialize", "risingwave")
QUALIFY = ("snowflake", "bigquery", "databricks", "duckdb", "teradata", "clickhouse", "exasol")


def _nulls(placement, desc):
    first = {"small": not desc, "large": desc, "last": False}[placement]
    return "NULLS FIRST" if first else "NULLS LAST"


def null_placement_cases(facts):
    out = []
    for source in sorted(facts):
        if source == "generic":
            continue
        placement = DOCUMENTED_NULLS[source]
        for desc in (False, True):
            word = " DESC" if desc else ""
            nulls = _nulls(placement, desc)
            form = "desc" if desc else "asc"
            out.append(case("nulls", f"order-{form}", source, f"SELECT id, added FROM items ORDER BY added{word}, id",
                            f"SELECT id, added FROM items ORDER BY added{word} {nulls}, id"))
            out.append(case("nulls", f"window-{form}", source,
                            f"SELECT id, ROW_NUMBER() OVER (ORDER BY added{word}, id) AS n FROM items",
                            f"SELECT id, ROW_NUMBER() OVER (ORDER BY added{word} {nulls}, id) AS n FROM items"))
            if source in DISTINCT_ON:
                out.append(case("nulls", f"distinct-on-{form}", source,
                                f"SELECT DISTINCT ON (shop_id) shop_id, id FROM items ORDER BY shop_id, added{word}",
                                f"SELECT DISTINCT ON (shop_id) shop_id, id FROM items "
                                f"ORDER BY shop_id {_nulls(placement, False)}, added{word} {nulls}"))
            if source in QUALIFY:
                out.append(case("nulls", f"qualify-{form}", source,
                                "SELECT shop_id, id FROM items "
                                f"QUALIFY ROW_NUMBER() OVER (PARTITION BY shop_id ORDER BY added{word}) = 1",
                                "SELECT shop_id, id FROM (SELECT shop_id, id, ROW_NUMBER() OVER (PARTITION BY shop_id "
                                f"ORDER BY added{word} {nulls}) AS n FROM items) AS t WHERE n = 1"))
    return out


# ---------------------------------------------------------------- precedence of built expressions

# Operands of every operator class, as (class, type, text): each rule below builds an expression around its
# operand, and the written text must keep the operand whole on every target.
OPERANDS = (
    ("comparison", "bool", "qty > 3"),
    ("is", "bool", "added IS NULL"),
    ("like", "bool", "name LIKE 'p%'"),
    ("in", "bool", "qty IN (1, 2, 3)"),
    ("between", "bool", "qty BETWEEN 2 AND 10"),
    ("not", "bool", "NOT qty > 3"),
    ("arithmetic", "num", "qty - 1"),
    ("concat", "text", "name || 'x'"),
    ("arrow", "text", "CAST('{\"k\": \"p\"}' AS JSON) ->> 'k'"),
)
# A value of each type that some rows' operands equal.
VALUES = {"bool": "TRUE", "num": "2", "text": "'figx'"}
# Where a dialect spells an operand otherwise, or has no such operand.
OPERAND_SPELLINGS = {
    ("concat", "tsql"): "name + 'x'", ("concat", "fabric"): "name + 'x'",
    ("arrow", "sqlite"): "'{\"k\": \"p\"}' ->> 'k'",
}
NO_OPERAND = {"concat": ("mysql", "tidb", "singlestore", "doris", "starrocks")}
ARROW_SOURCES = ("postgres", "duckdb", "sqlite")

# Rules that build an expression around an operand: (name, operand types, source template, PostgreSQL
# reference template written by hand from the documented meaning, sources). {o} is the operand, {v} a value of
# its type. The operands hold no NULL, so DECODE's and NVL2's NULL matching plays no part.
WRAPPING_RULES = (
    ("decode", ("bool", "num", "text"), "DECODE({o}, {v}, 'y', 'n')", "CASE WHEN ({o}) = {v} THEN 'y' ELSE 'n' END",
     ("oracle", "snowflake", "redshift", "exasol", "teradata", "spark", "databricks")),
    ("simple-case", ("bool", "num", "text"), "CASE {o} WHEN {v} THEN 'y' ELSE 'n' END",
     "CASE WHEN ({o}) = {v} THEN 'y' ELSE 'n' END",
     ("oracle", "snowflake", "bigquery", "postgres", "mysql", "sqlite", "duckdb", "spark", "trino", "clickhouse")),
    ("iif", ("bool",), "IIF({o}, 'y', 'n')", "CASE WHEN {o} THEN 'y' ELSE 'n' END", ("tsql", "fabric", "sqlite")),
    ("iff", ("bool",), "IFF({o}, 'y', 'n')", "CASE WHEN {o} THEN 'y' ELSE 'n' END", ("snowflake", "databricks")),
    ("if", ("bool",), "IF({o}, 'y', 'n')", "CASE WHEN {o} THEN 'y' ELSE 'n' END",
     ("mysql", "bigquery", "spark", "databricks", "hive", "clickhouse", "doris", "starrocks", "tidb", "singlestore",
      "trino", "presto", "athena", "duckdb")),
    ("nvl2", ("bool", "num", "text"), "NVL2({o}, 'y', 'n')", "CASE WHEN ({o}) IS NOT NULL THEN 'y' ELSE 'n' END",
     ("oracle", "snowflake", "redshift", "spark", "databricks", "teradata", "exasol")),
    ("equal-null", ("bool", "num", "text"), "EQUAL_NULL({o}, {v})", "({o}) IS NOT DISTINCT FROM {v}", ("snowflake",)),
    ("isnull-call", ("bool", "num", "text"), "ISNULL({o})", "({o}) IS NULL", ("mysql", "tidb", "singlestore")),
    ("nvl", ("num", "text"), "NVL({o}, {v})", "COALESCE({o}, {v})",
     ("oracle", "snowflake", "redshift", "spark", "databricks", "hive", "teradata", "exasol")),
    ("ifnull", ("num", "text"), "IFNULL({o}, {v})", "COALESCE({o}, {v})",
     ("mysql", "sqlite", "bigquery", "snowflake", "spark", "databricks", "duckdb", "clickhouse")),
    ("zeroifnull", ("num",), "ZEROIFNULL({o})", "COALESCE({o}, 0)", ("snowflake", "teradata")),
    ("mod-call", ("num",), "MOD({o}, 3)", "({o}) % 3",
     ("oracle", "snowflake", "mysql", "postgres", "duckdb", "bigquery", "spark", "trino", "redshift")),
    ("concat-call", ("num", "text"), "CONCAT({o}, 'z')", "CONCAT({o}, 'z')",
     ("mysql", "postgres", "bigquery", "snowflake", "spark", "tsql", "oracle", "duckdb", "trino", "sqlite")),
    ("square", ("num",), "SQUARE({o})", "({o}) * ({o})", ("tsql", "snowflake")),
    ("negative", ("num",), "NEGATIVE({o})", "-({o})", ("spark", "databricks")),
    ("dateadd", ("num",), "DATEADD(day, {o}, added)", "added + ({o})", ("tsql", "fabric", "snowflake", "redshift")),
    ("date-add", ("num",), "DATE_ADD(added, {o})", "added + ({o})", ("spark", "databricks", "hive")),
    ("date-add-interval", ("num",), "DATE_ADD(added, INTERVAL {o} DAY)", "added + ({o})", ("mysql", "bigquery")),
)


def _operands(source, types):
    for name, kind, text in OPERANDS:
        if kind not in types or source in NO_OPERAND.get(name, ()):
            continue
        if name == "arrow" and source not in ARROW_SOURCES:
            continue
        yield name, kind, OPERAND_SPELLINGS.get((name, source), text), text


def precedence_cases(facts):
    out = []
    for rule, types, template, reference, sources in WRAPPING_RULES:
        for source in sources:
            items, refs = [], []
            for name, kind, spelled, plain in _operands(source, types):
                items.append(f"{template.format(o=spelled, v=VALUES[kind])} AS {name.replace('-', '_')}")
                refs.append(f"{reference.format(o=plain, v=VALUES[kind])} AS {name.replace('-', '_')}")
            out.append(case("precedence", rule, source, f"SELECT id, {', '.join(items)} FROM items",
                            f"SELECT id, {', '.join(refs)} FROM items"))
    return out


# ---------------------------------------------------------------- outer joins, ROWNUM and DUAL

# The dialects that read (+) besides those whose writer keeps it (the outer_join_marker setting).
READS_JOIN_MARKS = ("snowflake",)
JOIN_MARK_FORMS = (
    ("left", "SELECT i.id, s.city FROM items i, shops s WHERE i.shop_id = s.id(+)",
     "SELECT i.id, s.city FROM items i LEFT JOIN shops s ON i.shop_id = s.id"),
    ("right", "SELECT i.id, s.city FROM items i, shops s WHERE i.shop_id(+) = s.id AND i.qty(+) > 20",
     "SELECT i.id, s.city FROM items i RIGHT JOIN shops s ON i.shop_id = s.id AND i.qty > 20"),
    ("right-star", "SELECT * FROM shops s, orders o WHERE s.id(+) = o.amount",
     "SELECT * FROM shops s RIGHT JOIN orders o ON s.id = o.amount"),
    ("filters", "SELECT i.id, s.city FROM items i, shops s WHERE i.shop_id = s.id(+) AND s.city(+) <> 'Oslo' "
     "AND i.qty > 2",
     "SELECT i.id, s.city FROM items i LEFT JOIN shops s ON i.shop_id = s.id AND s.city <> 'Oslo' WHERE i.qty > 2"),
    ("chain", "SELECT i.id, s.city, o.id AS order_id FROM items i, shops s, orders o "
     "WHERE i.shop_id = s.id(+) AND o.item_id(+) = i.id AND o.amount(+) > 2",
     "SELECT i.id, s.city, o.id AS order_id FROM items i LEFT JOIN shops s ON i.shop_id = s.id "
     "LEFT JOIN orders o ON o.item_id = i.id AND o.amount > 2"),
    ("inner-beside", "SELECT o.id, i.name, s.city FROM orders o, items i, shops s "
     "WHERE o.item_id = i.id AND s.id(+) = i.shop_id",
     "SELECT o.id, i.name, s.city FROM orders o JOIN items i ON o.item_id = i.id LEFT JOIN shops s ON s.id = i.shop_id"),
    ("nested", "SELECT name FROM items WHERE id IN (SELECT i.id FROM items i, shops s "
     "WHERE i.shop_id = s.id(+) AND s.id IS NULL)",
     "SELECT name FROM items WHERE shop_id IS NULL"),
)
ROWNUM_FORMS = (
    ("top-n", "SELECT * FROM (SELECT id, name FROM items ORDER BY price DESC, id) WHERE ROWNUM <= 3",
     "SELECT id, name FROM items ORDER BY price DESC, id LIMIT 3"),
    ("below", "SELECT id FROM (SELECT id FROM items ORDER BY added NULLS FIRST, id) WHERE ROWNUM < 4",
     "SELECT id FROM items ORDER BY added NULLS FIRST, id LIMIT 3"),
    ("first", "SELECT id FROM (SELECT id FROM items ORDER BY qty DESC) WHERE ROWNUM = 1",
     "SELECT id FROM items ORDER BY qty DESC LIMIT 1"),
    ("count", "SELECT COUNT(*) FROM (SELECT id FROM items WHERE ROWNUM <= 4)", "SELECT 4"),
)
DUAL_FORMS = (
    ("values", "SELECT 1 AS one, 'x' AS x FROM DUAL", "SELECT 1, 'x'"),
    ("where", "SELECT 2 AS two FROM DUAL WHERE 1 = 1", "SELECT 2"),
    ("nested", "SELECT name FROM items WHERE id = (SELECT 3 FROM DUAL)", "SELECT name FROM items WHERE id = 3"),
)


# The dialects with an aggregate's KEEP (DENSE_RANK ...) (the keep_dense_rank fact); no engine has it.
KEEP_SOURCES = tuple(sorted(d for d, v in load_facts().items() if v.get("keep_dense_rank") == "true"))

# What the translations refuse, by name, for every engine target: (family, sources, text, name in the error).
OLD_FORM_REFUSALS = (
    ("join-marks", ("oracle",), "SELECT i.id FROM items i, shops s WHERE i.shop_id = s.id(+) OR s.id(+) = 1", "OR"),
    ("join-marks", ("oracle",), "SELECT i.id FROM items i, shops s WHERE i.shop_id(+) = s.id AND s.id(+) = i.qty",
     "each to the other"),
    ("join-marks", ("oracle",), "SELECT * FROM items i, shops s, orders o WHERE i.id(+) = o.item_id", "SELECT *"),
    ("rownum", ("oracle", "exasol"), "SELECT id FROM items WHERE ROWNUM <= 3 ORDER BY id", "ROWNUM"),
    ("rownum", ("oracle", "exasol"), "SELECT COUNT(*) FROM items WHERE ROWNUM <= 3", "ROWNUM"),
    ("rownum", ("oracle", "exasol"), "SELECT ROWNUM, id FROM items", "ROWNUM"),
    ("keep", KEEP_SOURCES, "SELECT MIN(id) KEEP (DENSE_RANK FIRST ORDER BY qty DESC) AS m FROM items", "KEEP (DENSE_RANK"),
    ("keep", KEEP_SOURCES, "SELECT shop_id, MAX(name) KEEP (DENSE_RANK LAST ORDER BY price) AS m FROM items "
     "GROUP BY shop_id", "KEEP (DENSE_RANK"),
)


def old_form_cases(facts):
    out = []
    markers = sorted(d for d, f in facts.items() if f.get("outer_join_marker") == "true") + list(READS_JOIN_MARKS)
    for source in markers:
        for form, sql, reference in JOIN_MARK_FORMS:
            out.append(case("join-marks", form, source, sql, reference))
    for source in sorted(d for d, f in facts.items() if f.get("rownum_pseudocolumn") == "true"):
        for form, sql, reference in ROWNUM_FORMS:
            out.append(case("rownum", form, source, sql, reference))
    for source in sorted(d for d, f in facts.items() if f.get("dual_table") == "true"):
        for form, sql, reference in DUAL_FORMS:
            out.append(case("dual", form, source, sql, reference))
    return out


# ---------------------------------------------------------------- concatenation and NULL

# The dialects whose || reads a NULL operand as '' (elsewhere || gives NULL), and how each dialect that has
# CONCAT_WS treats a NULL value to join, as documented: "skip" leaves it out with its separator, "null"
# makes the result NULL. SQLite's CONCAT_WS is newer than the engine here, so SQLite is left out.
PIPES_READ_NULL_AS_EMPTY = ("oracle",)
CONCAT_WS_NULLS = {
    "snowflake": "null", "clickhouse": "null", "mysql": "skip", "postgres": "skip", "duckdb": "skip",
    "tsql": "skip", "fabric": "skip", "spark": "skip", "databricks": "skip", "hive": "skip", "trino": "skip",
    "presto": "skip", "athena": "skip", "tidb": "skip", "singlestore": "skip", "doris": "skip", "starrocks": "skip",
}


def concatenation_cases(facts):
    out = []
    for source in sorted(d for d, f in facts.items() if f.get("dpipe_form") == "Pipes" and d != "generic"):
        empty = source in PIPES_READ_NULL_AS_EMPTY
        out.append(case("concat", "pipes-null", source, "SELECT id, note || '-' || 'x' AS t FROM orders",
                        "SELECT id, CONCAT(note, '-', 'x') FROM orders" if empty
                        else "SELECT id, note || '-' || 'x' FROM orders"))
        # Two NULLs join to NULL even where || reads one NULL as ''.
        out.append(case("concat", "pipes-null-both", source, "SELECT id, note || note AS t FROM orders",
                        "SELECT id, note || note FROM orders"))
    for source, nulls in sorted(CONCAT_WS_NULLS.items()):
        for form, args in (("one", "note, 'x'"), ("inner", "'a', note, 'b'")):
            sql = f"SELECT id, CONCAT_WS('-', {args}) AS t FROM orders"
            reference = (f"SELECT id, CASE WHEN note IS NULL THEN NULL ELSE CONCAT_WS('-', {args}) END FROM orders"
                         if nulls == "null" else sql)
            out.append(case("concat", f"concat-ws-{form}", source, sql, reference))
    for source in sorted(d for d, f in facts.items() if f.get("dpipe_form") == "PlusOperator"):
        out.append(case("concat", "plus-text", source, "SELECT id, note + '!' AS t, 'n:' + note AS u FROM orders",
                        "SELECT id, note || '!', 'n:' || note FROM orders"))
        out.append(case("concat", "plus-literals", source, "SELECT 'a' + 'b' AS ab, 'a' + NULL AS an",
                        "SELECT 'ab', CAST(NULL AS TEXT)"))
    for source in sorted(d for d, f in facts.items() if f.get("empty_text_is_null") == "true"):
        for form, sql, reference in (
                ("compared", "SELECT id FROM orders WHERE note = '' OR note IS NULL",
                 "SELECT id FROM orders WHERE note IS NULL"),
                ("fallback", "SELECT id, NVL(note, '') AS n FROM orders", "SELECT id, note FROM orders"),
                ("tested", "SELECT CASE WHEN '' IS NULL THEN 1 ELSE 0 END AS e, LENGTH('') AS l FROM DUAL",
                 "SELECT 1, CAST(NULL AS INTEGER)"),
                ("removed", "SELECT id, REPLACE(note, 'i', '') AS r FROM orders",
                 "SELECT id, REPLACE(note, 'i', '') FROM orders"),
                ("joined", "SELECT id, note || '' || 'x' AS j FROM orders", "SELECT id, CONCAT(note, 'x') FROM orders"),
        ):
            out.append(case("empty-text", form, source, sql, reference))
    return out


# ---------------------------------------------------------------- star modifiers

# Each modifier of a star as (form, fact, source text, PostgreSQL reference): {kw} is the source's word for
# EXCEPT. A target whose facts lack the modifier refuses it by name, since without the schema no target could
# know the columns the star stands for; the engine targets that have it run it.
STAR_FORMS = (
    ("except", "star_except", "SELECT * {kw} (name, price, added) FROM items",
     "SELECT id, qty, shop_id, in_stock FROM items"),
    ("except-qualified", "star_except", "SELECT i.* {kw} (name, price, added), s.city FROM items i "
     "JOIN shops s ON s.id = i.shop_id", "SELECT i.id, i.qty, i.shop_id, i.in_stock, s.city FROM items i "
     "JOIN shops s ON s.id = i.shop_id"),
    ("replace", "star_replace", "SELECT * REPLACE (qty * 2 AS qty, UPPER(name) AS name) FROM items",
     "SELECT id, UPPER(name), price, qty * 2, shop_id, in_stock, added FROM items"),
    ("rename", "star_rename", "SELECT * RENAME (qty AS n) FROM items",
     "SELECT id, name, price, qty AS n, shop_id, in_stock, added FROM items"),
)
STAR_NAMES = {"star_except": "SELECT * {kw}", "star_replace": "SELECT * REPLACE", "star_rename": "SELECT * RENAME"}


def _star_texts(facts):
    """(form, fact, source, text) of every star modifier of every dialect that has it."""
    for form, fact, sql, reference in STAR_FORMS:
        for source in sorted(d for d, f in facts.items() if f.get(fact) == "true" and d != "generic"):
            kw = facts[source]["star_except_keyword"].strip('"')
            yield form, fact, source, sql.format(kw=kw), reference, kw


def star_cases(facts):
    out = []
    for form, fact, source, sql, reference, _ in _star_texts(facts):
        targets = [t for t in ENGINES if facts[t].get(fact) == "true"]
        out.append(case("star", form, source, sql, reference, targets=targets))
    return out


def star_refusals(facts):
    """(source, target, text, name in the error) of every star modifier a target lacks."""
    return [(source, target, sql, STAR_NAMES[fact].format(kw=kw))
            for form, fact, source, sql, _, kw in _star_texts(facts)
            for target in ENGINES if facts[target].get(fact) != "true"]


# ---------------------------------------------------------------- casts that answer NULL

# The dialects with each cast that answers NULL for a text it cannot read, as documented; the Hive family's
# plain CAST is one too (the failed_number_cast fact). {x} is the operand, {t} the type.
SAFE_CASTS = (
    ("try-cast", "TRY_CAST({x} AS {t})",
     ("tsql", "fabric", "snowflake", "duckdb", "trino", "presto", "athena", "spark", "databricks")),
    ("try-convert", "TRY_CONVERT({t}, {x})", ("tsql", "fabric")),
    ("safe-cast", "SAFE_CAST({x} AS {t})", ("bigquery",)),
)
_TEXT_TYPE = {"bigquery": "STRING", "spark": "STRING", "databricks": "STRING", "hive": "STRING"}
_TYPE_NAMES = {
    ("int", "bigquery"): "INT64", ("decimal", "bigquery"): "NUMERIC", ("double", "bigquery"): "FLOAT64",
    ("double", "tsql"): "FLOAT", ("double", "fabric"): "FLOAT", ("bool", "bigquery"): "BOOL",
}
_TYPES = {"int": "INT", "decimal": "DECIMAL(10,2)", "double": "DOUBLE", "date": "DATE"}
# (type, operand with {text} the source's text type, PostgreSQL reference of the cast): every note is a word,
# so the operand is text that reads as the type exactly where note is NULL.
SAFE_CAST_OPERANDS = (
    ("int", "COALESCE(note, CAST(amount AS {text}))", "CASE WHEN note IS NULL THEN amount END"),
    ("decimal", "COALESCE(note, CAST(amount * 1.25 AS {text}))", "CASE WHEN note IS NULL THEN amount * 1.25 END"),
    ("double", "COALESCE(note, CAST(amount * 1.25 AS {text}))", "CASE WHEN note IS NULL THEN amount * 1.25 END"),
    ("date", "COALESCE(note, CAST(placed AS {text}))", "CASE WHEN note IS NULL THEN placed END"),
)


def _safe_cast_texts(facts):
    """(form, type, source, text, reference) of every cast that answers NULL, in each dialect that has it."""
    plain = sorted(d for d, f in facts.items() if f.get("failed_number_cast") == "Null")
    for form, template, sources in SAFE_CASTS + (("cast", "CAST({x} AS {t})", plain),):
        for source in sources:
            for kind, operand, reference in SAFE_CAST_OPERANDS:
                if form == "cast" and kind == "date":
                    continue  # only casts to a number are bridged: a date text has no test on the targets
                x = operand.format(text=_TEXT_TYPE.get(source, "VARCHAR(10)"))
                cast = template.format(x=x, t=_TYPE_NAMES.get((kind, source), _TYPES[kind]))
                yield (form, kind, source, f"SELECT id, {cast} AS v FROM orders",
                       f"SELECT id, {reference} FROM orders")
                if kind != "date":
                    # The literal texts take the computed text's path.
                    t = _TYPE_NAMES.get((kind, source), _TYPES[kind])
                    literals = ", ".join(template.format(x=x, t=t) for x in ("'abc'", "'12'", "' 7 '"))
                    yield (form, f"{kind}-literal", source, f"SELECT {literals}", "SELECT NULL, 12, 7")


# The sources whose reading of a date's text is known to the translation, so that a target with no test of one
# gets the text checked in the form both read alike (any other text NULL).
DATE_TEXTS_READ = ("duckdb",)


def _refuses_untestable(facts, target, source=None):
    # A target with no TRY_CAST whose CAST fails on text it cannot read has no test of a date's text.
    return facts[target].get("try_cast_form") == "Cast" and facts[target].get("failed_number_cast") == "Error" \
        and source not in DATE_TEXTS_READ


def safe_cast_cases(facts):
    out = []
    for form, kind, source, sql, reference in _safe_cast_texts(facts):
        targets = [t for t in ENGINES if kind != "date" or not _refuses_untestable(facts, t, source)]
        out.append(case("safe-cast", f"{form}-{kind}", source, sql, reference, targets=targets))
    return out


# How each dialect's cast that answers NULL reads a text as an integer, as documented (DuckDB runs): "whole"
# takes a whole number alone (a fraction or an exponent gives NULL), "away" rounds the number the text
# holds half away from zero, "cut" drops its fraction and reads no exponent; the facts must name the same.
# SQL Server reads a text of blanks as 0.
DOCUMENTED_TRY_INTEGER = {**{d: "whole" for d in ("tsql", "fabric", "bigquery", "trino", "presto", "athena")},
                          "spark": "cut", "databricks": "cut", "duckdb": "away", "snowflake": "away"}
DOCUMENTED_BLANK_ZERO = ("fabric", "tsql")
_TRY_INTEGER_FACT = {"Refused": "whole", "Rounded": "away", "Truncated": "cut"}
# The texts as a computed CASE (each id one text) and as literals; the reference gives each reading's value.
_TRY_TEXT_IDS = {1: "-2.5", 2: "", 3: "x", 4: " 7 ", 5: "+12", 6: "2.5", 7: "3.7", 8: "1e3"}
_TRY_TEXTS = "CASE id " + " ".join(f"WHEN {k} THEN '{v}'" for k, v in _TRY_TEXT_IDS.items()) + " END"
_TRY_LITERAL_IDS = (1, 2, 4, 7, 8)
_TRY_VALUES = {"whole": {4: 7, 5: 12}, "away": {1: -3, 4: 7, 5: 12, 6: 3, 7: 4, 8: 1000},
               "cut": {1: -2, 4: 7, 5: 12, 6: 2, 7: 3}}


def try_integer_readings(facts):
    return {d: _TRY_INTEGER_FACT[v["try_text_integer_cast"]] for d, v in facts.items()
            if v.get("try_text_integer_cast") in _TRY_INTEGER_FACT}


def _try_integer_reference(reading, blank):
    values = dict(_TRY_VALUES[reading])
    if blank:
        values[2] = 0
    computed = "CASE id " + " ".join(f"WHEN {k} THEN {v}" for k, v in sorted(values.items())) + " END"
    lits = ", ".join("CAST(NULL AS INT)" if values.get(k) is None else str(values[k]) for k in _TRY_LITERAL_IDS)
    return f"SELECT id, {computed}, {lits} FROM items WHERE id < 10"


def try_integer_cases(facts):
    readings = try_integer_readings(facts)
    out = []
    for form, template, sources in SAFE_CASTS:
        for source in sources:
            t = _TYPE_NAMES.get(("int", source), "INT")
            cast = lambda x: template.format(x=x, t=t)
            sql = (f"SELECT id, {cast(_TRY_TEXTS)} AS v, " + ", ".join(f"{cast(_sq(_TRY_TEXT_IDS[k]))} AS l{k}"
                   for k in _TRY_LITERAL_IDS) + " FROM items WHERE id < 10")
            reference = _try_integer_reference(DOCUMENTED_TRY_INTEGER[source], source in DOCUMENTED_BLANK_ZERO)
            out.append(case("try-integer", form, source, sql, None if source in ENGINES else reference))
    return out


# The same casts of columns, whose type no text shows: a text column and a number column (a derived table's, and
# the decimal price: its 0.50 and 1.50 are ties). A source that takes whole numbers alone from a text still converts
# a number, as its cast of an exact number does (DOCUMENTED_DECIMAL_CAST): each value is read by its own type.
_TRY_COLUMN_SQL = ("SELECT id, {v} AS v, {p} AS p, {n} AS n FROM (SELECT id, price, {texts} AS s, "
                   "CASE id WHEN 1 THEN -2.5 WHEN 2 THEN 3.7 END AS n FROM items) AS d WHERE id < 10")
_TRY_COLUMN_NUMBERS = {"cut": ("TRUNC(price)", "CASE id WHEN 1 THEN -2 WHEN 2 THEN 3 END"),
                       "away": ("ROUND(price)", "CASE id WHEN 1 THEN -3 WHEN 2 THEN 4 END")}


def try_integer_column_cases(facts):
    out = []
    for form, template, sources in SAFE_CASTS:
        for source in sources:
            if DOCUMENTED_TRY_INTEGER[source] != "whole":
                continue
            t = _TYPE_NAMES.get(("int", source), "INT")
            cast = lambda x: template.format(x=x, t=t)
            sql = _TRY_COLUMN_SQL.format(v=cast("s"), p=cast("price"), n=cast("n"), texts=_TRY_TEXTS)
            values = dict(_TRY_VALUES["whole"])
            if source in DOCUMENTED_BLANK_ZERO:
                values[2] = 0
            computed = "CASE id " + " ".join(f"WHEN {k} THEN {v}" for k, v in sorted(values.items())) + " END"
            price, numbers = _TRY_COLUMN_NUMBERS[DOCUMENTED_DECIMAL_CAST[source]]
            out.append(case("try-integer", form + "-column", source, sql,
                            f"SELECT id, {computed}, {price}, {numbers} FROM items WHERE id < 10"))
    return out


# A safe cast past the bounds of its type gives NULL: a number column (the derived table's, whose type no text
# shows) and texts at and past each bound. Every number is whole, so rounding and cutting agree; 99.96 rounds
# past DECIMAL(3, 1).
TRY_RANGE_KINDS = (
    ("int", "price * 1000000000", ("2147483647", "2147483648", "-2147483649", "-2147483648"),
     "CASE WHEN price * 1000000000 <= 2147483647 THEN CAST(price * 1000000000 AS INT) END, "
     "CASE id WHEN 1 THEN 2147483647 WHEN 4 THEN -2147483648 END"),
    ("bigint", "price * 1000000000000000000", ("9223372036854775807", "9223372036854775808", "-9223372036854775809",
                                               "-9223372036854775808"),
     "CASE WHEN price < 9 THEN CAST(price * 1000000000000000000 AS BIGINT) END, "
     "CASE id WHEN 1 THEN 9223372036854775807 WHEN 4 THEN -9223372036854775808 END"),
    ("decimal(3, 1)", "price * 20", ("99.9", "99.96", "-99.94", "100"),
     "CASE WHEN price * 20 < 99.95 THEN CAST(price * 20 AS DECIMAL(3, 1)) END, "
     "CASE id WHEN 1 THEN 99.9 WHEN 3 THEN -99.9 END"),
)


def try_range_cases(facts):
    out = []
    for form, template, sources in SAFE_CASTS:
        for source in sources:
            for kind, number, texts, reference in TRY_RANGE_KINDS:
                # BigQuery's one integer is 64 bits wide.
                if kind == "int" and source == "bigquery":
                    continue
                # Snowflake's INT is its one wide number: past 32 bits it holds the value.
                if kind == "int" and source in WIDE_WHOLE_SOURCES:
                    reference = ("CAST(price * 1000000000 AS BIGINT), " + "CASE id " +
                                 " ".join(f"WHEN {i} THEN {v}" for i, v in enumerate(texts, 1)) + " END")
                t = (_TYPE_NAMES.get(("int", source), "BIGINT") if kind == "bigint" else kind.upper() if kind == "int"
                     else _TYPE_NAMES.get(("decimal", source), "DECIMAL") + kind[len("decimal"):])
                cast = lambda x: template.format(x=x, t=t)
                computed = "CASE id " + " ".join(f"WHEN {i} THEN '{v}'" for i, v in enumerate(texts, 1)) + " END"
                sql = (f"SELECT id, {cast('p')} AS p, {cast('s')} AS s FROM (SELECT id, {number} AS p, {computed} AS s "
                       "FROM items) AS d WHERE id < 10")
                out.append(case("try-range", f"{form}-{kind.split('(')[0]}", source, sql,
                                None if source in ENGINES else f"SELECT id, {reference} FROM items WHERE id < 10"))
    return out


# A safe cast to a one-byte integer, and to DuckDB's unsigned types, past their bounds gives NULL: texts and a
# computed number at and past each bound. TINYINT's range is the source's (the tinyint_unsigned fact: SQL Server's
# holds 0 to 255, the others' -128 to 127); every value is whole, so rounding, cutting and whole-only readings agree.
_WIDTH_VALUES = (0, 127, 128, 255, 256, -1, -128, -129)
_WIDTH_SQL = ("SELECT id, {s} AS s, {p} AS p FROM (SELECT id, {texts} AS s, {numbers} AS p FROM items) AS d "
              "WHERE id < 9")
_UNSIGNED_HIGH = {"UTINYINT": 255, "USMALLINT": 65535, "UINTEGER": 4294967295, "UBIGINT": 18446744073709551615}
# SQLite holds no number past the signed 64-bit range: it refuses UBIGINT by name.
_UNSIGNED_TARGETS = {"UBIGINT": tuple(t for t in ENGINES if t != "sqlite")}


def _width_reference(low, high, values=_WIDTH_VALUES):
    kept = " ".join(f"WHEN {i} THEN {v}" for i, v in enumerate(values, 1) if low <= v <= high)
    return f"SELECT id, CASE id {kept} END, CASE id {kept} END FROM items WHERE id < 9"


def _width_sql(cast, values=_WIDTH_VALUES):
    texts = "CASE id " + " ".join(f"WHEN {i} THEN '{v}'" for i, v in enumerate(values, 1)) + " END"
    numbers = "CASE id " + " ".join(f"WHEN {i} THEN {v}" for i, v in enumerate(values, 1)) + " END"
    return _WIDTH_SQL.format(s=cast("s"), p=cast("p"), texts=texts, numbers=numbers)


# The dialects whose TINYINT, SMALLINT and INT all name one wide number (Snowflake's NUMBER(38, 0), as documented):
# a safe cast to them keeps every value a BIGINT holds.
WIDE_WHOLE_SOURCES = ("snowflake",)


def try_width_cases(facts):
    out = []
    for source in WIDE_WHOLE_SOURCES:
        for name in ("TINYINT", "SMALLINT", "INT"):
            values = _WIDTH_VALUES + (40000, -3000000000)
            sql = _width_sql(lambda x: f"TRY_CAST({x} AS {name})", values).replace("id < 9", "id < 11")
            out.append(case("try-width", f"wide-{name.lower()}", source, sql,
                            _width_reference(-2 ** 63, 2 ** 63 - 1, values).replace("id < 9", "id < 11")))
        # A plain cast of a number keeps it the same way.
        numbers = (40000, -3000000000, 300, -129)
        out.append(case("try-width", "wide-cast", source,
                        "SELECT " + ", ".join(f"CAST({v} AS {t}) AS c{i}" for i, (v, t) in
                                              enumerate(zip(numbers, ("SMALLINT", "INT", "TINYINT", "TINYINT")))),
                        "SELECT " + ", ".join(str(v) for v in numbers)))
    for form, template, sources in SAFE_CASTS:
        for source in sources:
            if source in ("bigquery", "snowflake", "fabric"):
                continue  # BigQuery's and Snowflake's TINYINT name their one wide integer; Fabric has none
            low, high = (0, 255) if facts[source].get("tinyint_unsigned") == "true" else (-128, 127)
            sql = _width_sql(lambda x: template.format(x=x, t="TINYINT"))
            out.append(case("try-width", f"{form}-tinyint", source, sql,
                            None if source in ENGINES else _width_reference(low, high)))
    for name, high in _UNSIGNED_HIGH.items():
        values = _WIDTH_VALUES + (high, high + 1)
        sql = _width_sql(lambda x: f"TRY_CAST({x} AS {name})", values).replace("id < 9", "id < 11")
        targets = _UNSIGNED_TARGETS.get(name, ENGINES)
        out.append(case("try-width", f"try-cast-{name.lower()}", "duckdb", sql, targets=targets))
        # A plain cast within the bounds is the target's type that holds them.
        sql = _width_sql(lambda x: f"CAST({x} AS {name})", (0, 1, 127, high)).replace("id < 9", "id < 5")
        out.append(case("try-width", f"cast-{name.lower()}", "duckdb", sql, targets=targets))
    # A plain cast that answers NULL for a text it cannot read answers NULL for one past the bounds too (a number
    # past them wraps there, which no target does: texts alone). A literal text takes the computed text's path.
    for source in sorted(d for d, f in facts.items() if f.get("failed_number_cast") == "Null"):
        texts = "CASE id " + " ".join(f"WHEN {i} THEN '{v}'" for i, v in enumerate(_WIDTH_VALUES, 1)) + " END"
        kept = " ".join(f"WHEN {i} THEN {v}" for i, v in enumerate(_WIDTH_VALUES, 1) if -128 <= v <= 127)
        out.append(case("try-width", "cast-tinyint", source,
                        f"SELECT id, CAST(s AS TINYINT) FROM (SELECT id, {texts} AS s FROM items) AS d WHERE id < 9",
                        f"SELECT id, CASE id {kept} END FROM items WHERE id < 9"))
        literals = ", ".join(f"CAST('{v}' AS TINYINT)" for v in _WIDTH_VALUES)
        out.append(case("try-width", "cast-tinyint-literal", source, f"SELECT {literals}",
                        "SELECT " + ", ".join(str(v) if -128 <= v <= 127 else "NULL" for v in _WIDTH_VALUES)))
    return out


# A safe cast of a literal, a text or a number, past the type's bounds gives NULL as a column's does: the literal
# takes the column's path (a literal text read before its guard is refused by PostgreSQL as it reads the query).
_LITERAL_BOUNDS = (
    ("smallint", "SMALLINT", "", -32768, 32767, (32767, 32768, -32769)),
    ("decimal", "DECIMAL", "(5,2)", -999.99, 999.99, (999.99, 1234.5, -1000)),
)


def _literal_sql(cast, values):
    return "SELECT " + ", ".join(f"{cast(repr(str(v)))}, {cast(v)}" for v in values)


def _literal_reference(values, low, high):
    return "SELECT " + ", ".join(f"{v if low <= v <= high else 'NULL'}, {v if low <= v <= high else 'NULL'}"
                                 for v in values)


_FRACTION_LITERALS = ("2.5", "0.5", "-2.5", "3.7")
_FRACTION_WHOLE = {"cut": "SELECT 2, 0, -2, 3", "away": "SELECT 3, 1, -3, 4"}


def try_literal_cases(facts):
    out = []
    for form, template, sources in SAFE_CASTS:
        for source in sources:
            # BigQuery's and Snowflake's narrow integers name their one wide integer; Fabric has no TINYINT.
            narrow = source not in ("bigquery", "snowflake")
            kinds = [k for k in _LITERAL_BOUNDS if narrow or k[0] != "smallint"]
            if narrow and source != "fabric":
                low, high = (0, 255) if facts[source].get("tinyint_unsigned") == "true" else (-128, 127)
                kinds.append(("tinyint", "TINYINT", "", low, high, _WIDTH_VALUES))
            for kind, t, size, low, high, values in kinds:
                t = _TYPE_NAMES.get((kind, source), t) + size
                sql = _literal_sql(lambda x: template.format(x=x, t=t), values)
                out.append(case("try-literal", f"{form}-{kind}", source, sql,
                                None if source in ENGINES else _literal_reference(values, low, high)))
    # A number literal with a fraction is an exact number: the safe cast takes its whole number as the
    # dialect's cast of one does (DOCUMENTED_DECIMAL_CAST).
    for form, template, sources in SAFE_CASTS:
        for source in sources:
            t = _INT_TYPES.get(source, "INT")
            sql = "SELECT " + ", ".join(f"{template.format(x=v, t=t)} AS c{i}" for i, v in enumerate(_FRACTION_LITERALS))
            out.append(case("try-literal", f"{form}-fraction", source, sql,
                            None if source in ENGINES else _FRACTION_WHOLE[DOCUMENTED_DECIMAL_CAST[source]]))
    for name, high in _UNSIGNED_HIGH.items():
        out.append(case("try-literal", f"try-cast-{name.lower()}", "duckdb",
                        _literal_sql(lambda x: f"TRY_CAST({x} AS {name})", (0, high, high + 1, -1)),
                        targets=_UNSIGNED_TARGETS.get(name, ENGINES)))
    return out


# A safe cast of a text to a decimal where the source's decimals read no exponent (decimal_text_exponent): '1e3'
# gives NULL there, and a plain number its value.
_DECIMAL_TEXTS = "CASE id WHEN 1 THEN '1e3' WHEN 2 THEN '2.5' WHEN 3 THEN ' -12 ' WHEN 4 THEN '2.5E-1' WHEN 5 THEN 'x' END"


def try_decimal_exponent_cases(facts):
    out = []
    for form, template, sources in SAFE_CASTS:
        for source in sources:
            if facts[source].get("decimal_text_exponent") != "false":
                continue
            cast = template.format(x="s", t="DECIMAL(10,2)")
            sql = f"SELECT id, {cast} AS v FROM (SELECT id, {_DECIMAL_TEXTS} AS s FROM items) AS d WHERE id < 7"
            out.append(case("try-decimal-exponent", form, source, sql,
                            "SELECT id, CASE id WHEN 2 THEN 2.50 WHEN 3 THEN -12.00 END FROM items WHERE id < 7"))
    return out


def safe_cast_refusals(facts):
    """(source, target, text, name in the error) of every cast that answers NULL that a target cannot test."""
    return [(source, target, sql, f"{'SAFE_CAST' if form == 'safe-cast' else 'TRY_CAST'} to DATE")
            for form, kind, source, sql, _ in _safe_cast_texts(facts) if kind == "date"
            for target in ENGINES if _refuses_untestable(facts, target, source)]


# A safe cast of a text to a double or a decimal, as literals (exponents, a word) and as a computed text: each
# source with the cast; the texts are numbers (or not) alike in every dialect.
_TRY_NUMBER_TEXTS = "CASE id WHEN 1 THEN '12' WHEN 2 THEN 'abc' WHEN 3 THEN '-2.5' WHEN 4 THEN 'x1' WHEN 5 THEN '+8'{more} END"
# A double reads exponents in computed texts as well ('1e3', '2.5E-1'), and not a malformed one ('1e').
TRY_NUMBER_KINDS = (
    ("double", ("'1e3'", "'-2.5e-1'", "'abc'"),
     " WHEN 6 THEN '1e3' WHEN 7 THEN '2.5E-1' WHEN 8 THEN '1e'",
     "CASE id WHEN 1 THEN 12 WHEN 3 THEN -2.5 WHEN 5 THEN 8 WHEN 6 THEN 1000 WHEN 7 THEN 0.25 END, 1000, -0.25, "
     "CAST(NULL AS INT)"),
    ("decimal", ("'3.75'", "'abc'", "'-0.5'"), "",
     "CASE id WHEN 1 THEN 12 WHEN 3 THEN -2.5 WHEN 5 THEN 8 END, 3.75, CAST(NULL AS INT), -0.5"),
)


def try_number_cases(facts):
    out = []
    for form, template, sources in SAFE_CASTS:
        for source in sources:
            for kind, literals, more, reference in TRY_NUMBER_KINDS:
                t = _TYPE_NAMES.get((kind, source), _TYPES[kind])
                cast = lambda x: template.format(x=x, t=t)
                sql = (f"SELECT id, {cast(_TRY_NUMBER_TEXTS.format(more=more))} AS v, " +
                       ", ".join(f"{cast(x)} AS l{i}" for i, x in enumerate(literals)) + " FROM items WHERE id < 10")
                out.append(case("try-number", f"{form}-{kind}", source, sql,
                                None if source in ENGINES else f"SELECT id, {reference} FROM items WHERE id < 10"))
    # Snowflake's TRY_TO_NUMBER is NUMBER(38, 0) by default: a fraction rounds half away from zero.
    out.append(case("try-number", "try-to-number", "snowflake",
                    f"SELECT id, TRY_TO_NUMBER({_TRY_NUMBER_TEXTS.format(more='')}) AS v, TRY_TO_NUMBER('abc') AS a, "
                    "TRY_TO_NUMBER('3.5') AS b, TRY_TO_NUMBER(price) AS p FROM items",
                    "SELECT id, CASE id WHEN 1 THEN 12 WHEN 3 THEN -3 WHEN 5 THEN 8 END, CAST(NULL AS INT), 4, "
                    "ROUND(price) FROM items"))
    return out


# A safe cast of a text to BOOLEAN, from each source with one whose cast reads words (text_boolean_cast): the
# words it reads, and one it does not, which gives NULL; literals and a computed text.
def try_boolean_cases(facts):
    out = []
    for form, template, sources in SAFE_CASTS:
        for source in sources:
            words = BOOLEAN_WORDS.get(facts[source].get("text_boolean_cast"))
            if not words:
                continue
            t = _TYPE_NAMES.get(("bool", source), "BOOLEAN")
            cast = lambda x: template.format(x=x, t=t)
            listed = words + (("maybe", None),)
            sql = "SELECT " + ", ".join(f"{cast(_sq(w))} AS w{i}" for i, (w, _) in enumerate(listed))
            reference = "SELECT " + ", ".join({True: "TRUE", False: "FALSE", None: "CAST(NULL AS BOOLEAN)"}[v]
                                              for _, v in listed)
            out.append(case("try-boolean", f"{form}-literals", source, sql, None if source in ENGINES else reference))
            true_word = next(w for w, v in words if v)
            false_word = next(w for w, v in words if v is False)
            computed = f"CASE WHEN qty > 5 THEN '{true_word}' WHEN qty > 2 THEN 'maybe' ELSE '{false_word}' END"
            out.append(case("try-boolean", f"{form}-computed", source,
                            f"SELECT id, {cast(computed)} AS b FROM items",
                            None if source in ENGINES else
                            "SELECT id, CASE WHEN qty > 5 THEN TRUE WHEN qty > 2 THEN NULL ELSE FALSE END FROM items"))
    return out


# ---------------------------------------------------------------- casts of a fraction to an integer

# What CAST of an exact number with a fraction to an integer type gives, as each dialect documents it:
# "away" rounds half away from zero, "cut" drops the fraction; the facts must name the same. {t} is the
# dialect's integer type.
DOCUMENTED_DECIMAL_CAST = {
    "postgres": "away", "redshift": "away", "mysql": "away", "duckdb": "away", "oracle": "away", "snowflake": "away",
    "bigquery": "away", "trino": "away", "presto": "away", "athena": "away",
    "tsql": "cut", "fabric": "cut", "spark": "cut", "databricks": "cut", "hive": "cut", "sqlite": "cut",
    "clickhouse": "cut",
}
_INT_TYPES = {"mysql": "SIGNED", "bigquery": "INT64"}
# (form, source text, reference where the cast rounds, where it cuts).
INTEGER_CAST_FORMS = (
    ("literals", "SELECT id, CAST(0.5 AS {t}) AS h, CAST(-2.5 AS {t}) AS m, CAST(2.4 AS {t}) AS l FROM items WHERE id < 3",
     "SELECT id, 1, -3, 2 FROM items WHERE id < 3", "SELECT id, 0, -2, 2 FROM items WHERE id < 3"),
    ("arithmetic", "SELECT id, CAST(price * 1 AS {t}) AS p, CAST(0 - price AS {t}) AS n FROM items",
     "SELECT id, ROUND(price), ROUND(-price) FROM items", "SELECT id, TRUNC(price), TRUNC(-price) FROM items"),
    ("column", "SELECT id, CAST(price AS {t}) AS p FROM items",
     "SELECT id, ROUND(price) FROM items", "SELECT id, TRUNC(price) FROM items"),
)


# T-SQL's CONVERT to an integer type reads as its CAST does.
CONVERT_SOURCES = ("tsql", "fabric")
CONVERT_FORM = ("convert", "SELECT id, CONVERT(INT, 2.7) AS a, CONVERT(INT, -2.5) AS b, CONVERT(INT, price) AS p FROM items",
                "SELECT id, 2, -2, TRUNC(price) FROM items")


def integer_cast_cases(facts):
    out = []
    for source, ties in sorted(documented_ties(facts, "decimal_integer_cast").items()):
        rounds = DOCUMENTED_DECIMAL_CAST[source] == "away"
        for form, sql, rounded, cut in INTEGER_CAST_FORMS:
            out.append(case("integer-cast", form, source, sql.format(t=_INT_TYPES.get(source, "INT")),
                            rounded if rounds else cut))
    for source in CONVERT_SOURCES:
        out.append(case("integer-cast", CONVERT_FORM[0], source, CONVERT_FORM[1], CONVERT_FORM[2]))
    # The integer types under the dialect's own names cast as its INT does.
    for source, names in sorted(_INT_SPELLINGS.items()):
        rounds = DOCUMENTED_DECIMAL_CAST[source] == "away"
        for name in names:
            for form, sql, rounded, cut in INTEGER_CAST_FORMS[1:]:
                out.append(case("integer-cast", f"{form}-{name.lower()}", source, sql.format(t=name),
                                rounded if rounds else cut))
    return out


_INT_SPELLINGS = {"clickhouse": ("Int16", "Int32", "Int64", "Nullable(Int32)")}


# What CAST of a text holding a number with a fraction to an integer type gives, as each dialect documents
# it (the engine dialects run): "cut" drops the fraction, "away" rounds half away from zero; the others
# refuse the text. The facts must name the same.
DOCUMENTED_TEXT_INTEGER = {"spark": "cut", "databricks": "cut", "hive": "cut", "sqlite": "cut", "mysql": "cut",
                           "duckdb": "away", "snowflake": "away", "oracle": "away"}
_TEXT_INTEGER_FACT = {"Truncated": "cut", "Rounded": "away"}
TEXT_INTEGER_SQL = ("SELECT id, CAST('2.5' AS {t}) AS a, CAST('-2.5' AS {t}) AS b, CAST('7.49' AS {t}) AS c, "
                    "CAST('12' AS {t}) + qty AS d FROM items WHERE id < 4")
TEXT_INTEGER_REFERENCE = {"cut": "SELECT id, 2, -2, 7, 12 + qty FROM items WHERE id < 4",
                          "away": "SELECT id, 3, -3, 7, 12 + qty FROM items WHERE id < 4"}


def text_integer_readings(facts):
    return {d: _TEXT_INTEGER_FACT[v["text_integer_cast"]] for d, v in facts.items()
            if v.get("text_integer_cast") in _TEXT_INTEGER_FACT}


def text_integer_cases(facts):
    return [case("text-integer", "fraction", source, TEXT_INTEGER_SQL.format(t=_INT_TYPES.get(source, "INT")),
                 TEXT_INTEGER_REFERENCE[DOCUMENTED_TEXT_INTEGER[source]])
            for source in sorted(text_integer_readings(facts))]


# The words a cast to BOOLEAN reads, as each dialect documents them (the engine dialects run); the facts
# must name the same. Each source casts words it reads, as literals and as computed texts; the
# reference gives the truth of each.
DOCUMENTED_TEXT_BOOLEAN = {
    "postgres": "Prefixes", "redshift": "Prefixes", "cockroachdb": "Prefixes", "materialize": "Prefixes",
    "risingwave": "Prefixes", "duckdb": "Letters", "spark": "Letters", "databricks": "Letters", "hive": "Letters",
    "snowflake": "LettersOnOff", "mysql": "Number", "sqlite": "Number", "bigquery": "Words",
}
BOOLEAN_WORDS = {
    "Prefixes": (("yes", True), ("On", True), ("t", True), ("1", True), ("off", False), ("N", False),
                 ("tru", True), (" false ", False), ("of", False)),
    "Letters": (("yes", True), ("t", True), ("Y", True), ("0", False), ("no", False), ("FALSE", False)),
    "LettersOnOff": (("on", True), ("OFF", False), ("yes", True), ("f", False), ("y", True)),
    "Words": (("true", True), ("FALSE", False), ("True", True)),
}
# A computed text: {w} and {v} a word read as true and one read as false.
BOOLEAN_COMPUTED = ("SELECT id, CAST(CASE WHEN qty > 3 THEN '{w}' ELSE '{v}' END AS BOOLEAN) AS b, "
                    "CAST(CAST(qty % 2 AS {text}) AS BOOLEAN) AS z FROM items")
BOOLEAN_COMPUTED_REFERENCE = "SELECT id, qty > 3, qty % 2 <> 0 FROM items"
# A reading of words alone refuses the digits: its computed text is the words'.
BOOLEAN_COMPUTED_WORDS = "SELECT id, CAST(CASE WHEN qty > 3 THEN '{w}' ELSE '{v}' END AS BOOLEAN) AS b FROM items"
BOOLEAN_COMPUTED_WORDS_REFERENCE = "SELECT id, qty > 3 FROM items"


def text_boolean_cases(facts):
    out = []
    for source, reading in sorted((d, v["text_boolean_cast"]) for d, v in facts.items()
                                  if v.get("text_boolean_cast") in BOOLEAN_WORDS):
        words = BOOLEAN_WORDS[reading]
        sql = "SELECT " + ", ".join(f"CAST({_sq(w)} AS BOOLEAN) AS w{i}" for i, (w, _) in enumerate(words))
        reference = "SELECT " + ", ".join("TRUE" if v else "FALSE" for _, v in words)
        out.append(case("text-boolean", "literals", source, sql, reference))
        true_word = next(w for w, v in words if v)
        false_word = next(w for w, v in words if not v)
        digits = reading != "Words"
        out.append(case("text-boolean", "computed", source,
                        (BOOLEAN_COMPUTED if digits else BOOLEAN_COMPUTED_WORDS).format(
                            w=true_word, v=false_word, text=_TEXT_TYPE.get(source, "VARCHAR(10)")),
                        BOOLEAN_COMPUTED_REFERENCE if digits else BOOLEAN_COMPUTED_WORDS_REFERENCE))
    return out


# A cast to BOOLEAN of columns, whose type the text does not show: a derived table's column of the source's
# words, and an integer column; a safe cast gives NULL for a text that is no word ('maybe').
_COLUMN_WORDS = ("(SELECT id, qty, CASE WHEN qty > 5 THEN '{w}' WHEN qty > 2 THEN {other} ELSE '{v}' END AS w "
                 "FROM items) AS d")


def column_boolean_cases(facts):
    out = []
    safe = {source: template for _, template, sources in SAFE_CASTS for source in sources}
    for source, reading in sorted((d, v["text_boolean_cast"]) for d, v in facts.items()
                                  if v.get("text_boolean_cast") in BOOLEAN_WORDS):
        words = BOOLEAN_WORDS[reading]
        w = next(x for x, v in words if v)
        v = next(x for x, t in words if t is False)
        t = _TYPE_NAMES.get(("bool", source), "BOOLEAN")
        out.append(case("column-boolean", "cast", source,
                        f"SELECT id, CAST(w AS {t}) AS b, CAST(qty - 3 AS {t}) AS q FROM "
                        + _COLUMN_WORDS.format(w=w, v=v, other=_sq(w)),
                        "SELECT id, qty > 2, qty - 3 <> 0 FROM items"))
        if source in safe:
            out.append(case("column-boolean", "safe-cast", source,
                            f"SELECT id, {safe[source].format(x='w', t=t)} AS b FROM "
                            + _COLUMN_WORDS.format(w=w, v=v, other="'maybe'"),
                            "SELECT id, CASE WHEN qty > 5 THEN TRUE WHEN qty > 2 THEN NULL ELSE FALSE END FROM items"))
    return out

# A condition made text, as each dialect writes it (the engine dialects run): its words where conditions are
# booleans, the 1 or 0 it is where they are numbers (conditions_are_numbers); a NULL stays NULL. {t} is a text type.
CONDITION_TEXT_TYPES = {"postgres": ("TEXT", "VARCHAR(5)"), "duckdb": ("TEXT", "VARCHAR"), "mysql": ("CHAR",),
                        "sqlite": ("TEXT",), "bigquery": ("STRING",), "snowflake": ("VARCHAR", "TEXT"),
                        "spark": ("STRING",), "databricks": ("STRING",)}
# Joined to a text: CONCAT, or ||, which PostgreSQL's CONCAT writes by its initial (concat_condition_initial)
# where its || writes the word.
_CONDITION_JOINS = {"mysql": ("CONCAT('v=', {c})",), "sqlite": ("'v=' || ({c})",),
                    "postgres": ("CONCAT('v=', {c})", "'v=' || ({c})", "CONCAT_WS('-', 'v', {c})"),
                    "duckdb": ("CONCAT('v=', {c})", "'v=' || ({c})")}


def condition_text_cases(facts):
    out = []
    conditions = ("qty > 3", "shop_id > 1")
    for source, types in CONDITION_TEXT_TYPES.items():
        numbers = facts[source].get("conditions_are_numbers") is True
        true_text, false_text = ("1", "0") if numbers else ("true", "false")
        texts = [f"CASE WHEN {c} THEN '{true_text}' WHEN NOT ({c}) THEN '{false_text}' END" for c in conditions]
        for t in types:
            sql = "SELECT id, " + ", ".join(f"CAST({c} AS {t}) AS c{i}" for i, c in enumerate(conditions)) + " FROM items"
            reference = "SELECT id, " + ", ".join(texts) + " FROM items"
            if t == "VARCHAR(5)":
                reference = "SELECT id, " + ", ".join(f"SUBSTR({x}, 1, 5)" for x in texts) + " FROM items"
            out.append(case("condition-text", t.split("(")[0].lower(), source, sql,
                            None if source in ENGINES else reference))
        for n, join in enumerate(_CONDITION_JOINS.get(source, ())):
            out.append(case("condition-text", "joined" if n == 0 else f"joined{n + 1}", source,
                            "SELECT id, " + ", ".join(join.format(c=c) + f" AS j{i}" for i, c in enumerate(conditions))
                            + " FROM items"))
    return out


# What a cast of a number to the truth type gives, as each dialect documents it (the engine dialects run); the
# facts must name the same. Every source whose cast gives a truth value casts 0, 1, 2, -7 and NULL, a
# difference and a nullable column; T-SQL's BIT is a number, 1 or 0, and adds as one.
DOCUMENTED_NUMBER_TRUTH = {
    **{d: "Boolean" for d in ("postgres", "redshift", "cockroachdb", "materialize", "risingwave", "duckdb",
                              "snowflake", "bigquery", "trino", "presto", "athena", "spark", "databricks", "hive")},
    "tsql": "Bit", "fabric": "Bit", "mysql": "Kept", "sqlite": "Kept",
}
_TRUTH_TYPES = {"bigquery": "BOOL", "tsql": "BIT", "fabric": "BIT"}
_TRUTH_VALUES = "CASE id WHEN 1 THEN 0 WHEN 2 THEN 1 WHEN 3 THEN 2 WHEN 4 THEN -7 END"
NUMBER_TRUTH_SQL = (f"SELECT id, CAST({_TRUTH_VALUES} AS {{t}}) AS v, CAST(qty - 3 AS {{t}}) AS q, "
                    "CAST(shop_id - 1 AS {t}) AS s{extra} FROM items WHERE id < 8")
NUMBER_TRUTH_FORMS = {
    "Boolean": ("", f"SELECT id, {_TRUTH_VALUES} <> 0, qty - 3 <> 0, shop_id - 1 <> 0 FROM items WHERE id < 8"),
    # A literal text reads as TRUE, FALSE or a whole number.
    "Bit": (", CAST(qty AS {t}) + 1 AS n, CAST('true' AS {t}) AS w, CAST(' FALSE ' AS {t}) AS f, CAST('7' AS {t}) AS d",
            f"SELECT id, CAST({_TRUTH_VALUES} <> 0 AS INT), CAST(qty - 3 <> 0 AS INT), CAST(shop_id - 1 <> 0 AS INT), "
            "CAST(qty <> 0 AS INT) + 1, 1, 0, 1 FROM items WHERE id < 8"),
}


def number_truth_cases(facts):
    out = []
    for source, reading in sorted((d, v.get("number_truth_cast")) for d, v in facts.items()):
        if reading not in NUMBER_TRUTH_FORMS:
            continue
        t = _TRUTH_TYPES.get(source, "BOOLEAN")
        extra, reference = NUMBER_TRUTH_FORMS[reading]
        sql = NUMBER_TRUTH_SQL.format(t=t, extra=extra.format(t=t))
        out.append(case("number-truth", "casts", source, sql, None if source in ENGINES else reference))
    return out

# The same casts to BIT of a derived table's columns, whose type no text shows, and of a computed text: a text
# reads as TRUE or FALSE in any case or a whole number, a number is 1 where it is not 0 (0.25 too). TRY_CAST
# answers NULL for any other text, which CAST refuses.
_BIT_TEXTS = {1: "true", 2: " FALSE ", 3: "True", 4: "1", 5: "0", 6: " -3 ", 7: "2.5", 8: "abc"}
_BIT_NUMBERS = {1: 0, 2: 2, 3: -0.25, 4: 1, 5: 0.0}
_BIT_READ = {1: 1, 2: 0, 3: 1, 4: 1, 5: 0, 6: 1}
BIT_VALUE_SQL = ("SELECT id, {s} AS s, {n} AS n, {c} AS c "
                 "FROM (SELECT id, {texts} AS s, {numbers} AS n FROM items) AS d WHERE id < {last}")
# The casts to BIT, CONVERT's type-first form read as CAST; the safe ones over every text, the others over those
# the source reads.
_BIT_CASTS = (("cast", "CAST({x} AS BIT)", 7), ("try-cast", "TRY_CAST({x} AS BIT)", 10),
              ("convert", "CONVERT(BIT, {x})", 7), ("try-convert", "TRY_CONVERT(BIT, {x})", 10))


def bit_value_cases(facts):
    out = []
    texts = "CASE id " + " ".join(f"WHEN {k} THEN '{v}'" for k, v in _BIT_TEXTS.items()) + " END"
    numbers = "CASE id " + " ".join(f"WHEN {k} THEN {v}" for k, v in _BIT_NUMBERS.items()) + " END"
    read = "CASE id " + " ".join(f"WHEN {k} THEN {v}" for k, v in _BIT_READ.items()) + " END"
    number_read = "CASE id " + " ".join(f"WHEN {k} THEN {int(v != 0)}" for k, v in _BIT_NUMBERS.items()) + " END"
    for source in sorted(d for d, v in facts.items() if v.get("number_truth_cast") == "Bit"):
        for form, cast, last in _BIT_CASTS:
            sql = BIT_VALUE_SQL.format(s=cast.format(x="s"), n=cast.format(x="n"), c=cast.format(x="CONCAT(s, '')"),
                                       texts=texts, numbers=numbers, last=last)
            out.append(case("bit-values", form, source, sql,
                            f"SELECT id, {read}, {number_read}, {read} FROM items WHERE id < {last}"))
    return out


# The float texts of the infinities, in the dialects that read them (as documented; the engine dialects run):
# SQLite computes them as an overflow, MariaDB has none and refuses them by name, as both refuse NaN.
FLOAT_TEXT_SOURCES = ("postgres", "duckdb", "snowflake", "bigquery", "trino", "spark", "databricks")
_DOUBLE_TYPES = {"postgres": "DOUBLE PRECISION", "bigquery": "FLOAT64"}
INFINITY_SQL = ("SELECT CAST('Infinity' AS {t}) > 1e300 AS i, CAST('-Infinity' AS {t}) < -1e300 AS n, "
                "CAST(' inf ' AS {t}) > 1e300 AS s")
NAN_SQL = "SELECT CAST('NaN' AS {t}) AS n"


def float_text_cases(facts):
    return [case("float-text", "infinities", source, INFINITY_SQL.format(t=_DOUBLE_TYPES.get(source, "DOUBLE")),
                 "SELECT TRUE, TRUE, TRUE", targets=tuple(t for t in ENGINES if t != "mysql"))
            for source in FLOAT_TEXT_SOURCES]


def float_text_refusals(facts):
    """(source, target, text, name in the error) of the float texts a target has no value for."""
    out = []
    for source in FLOAT_TEXT_SOURCES:
        t = _DOUBLE_TYPES.get(source, "DOUBLE")
        out.append((source, "mysql", INFINITY_SQL.format(t=t), "an infinite float"))
        out += [(source, target, NAN_SQL.format(t=t), "a NaN float") for target in ("mysql", "sqlite")]
    return out


# ---------------------------------------------------------------- whole numbers of a double

# Which whole number a double halfway between two becomes, by ROUND and by a cast to an integer type,
# as each dialect documents it ("even", "away" from zero, or "cut" for a cast that drops the
# fraction); the engine dialects are their own references, and the facts must name the same.
DOCUMENTED_DOUBLE_ROUND = {
    "postgres": "even", "mysql": "even", "clickhouse": "even", "cockroachdb": "even",
    "sqlite": "away", "duckdb": "away", "spark": "away", "databricks": "away", "hive": "away",
    "bigquery": "away", "snowflake": "away", "trino": "away", "presto": "away", "athena": "away",
    "tsql": "away", "fabric": "away", "oracle": "even",
}
DOCUMENTED_DOUBLE_CAST = {
    "postgres": "even", "mysql": "even", "duckdb": "even", "bigquery": "away", "trino": "away", "presto": "away",
    "athena": "away", "snowflake": "away", "oracle": "away", "sqlite": "cut", "spark": "cut", "databricks": "cut",
    "hive": "cut", "tsql": "cut", "fabric": "cut", "clickhouse": "cut",
}
_FACT_TIES = {"ToEven": "even", "AwayFromZero": "away", "TowardZero": "cut"}
_DOUBLE_SPELLING = {"postgres": "DOUBLE PRECISION", "oracle": "DOUBLE PRECISION", "sqlite": "REAL", "bigquery": "FLOAT64", "clickhouse": "Float64",
                    "cockroachdb": "FLOAT8", "tsql": "FLOAT", "fabric": "FLOAT"}
# The double a ROUND takes, where the dialect's DOUBLE PRECISION is an exact number (Oracle's FLOAT(126)).
_ROUND_DOUBLE_SPELLING = {"oracle": "BINARY_DOUBLE"}


def _rounded_double(source):
    return _ROUND_DOUBLE_SPELLING.get(source) or _DOUBLE_SPELLING.get(source, "DOUBLE")


# Prices 0.50 and 1.50 are ties themselves, 1.50 + 1 and its negation too; the other prices are none.
_TIE_REFERENCE = {
    "even": "SELECT id, ROUND(CAST(price AS DOUBLE PRECISION)), ROUND(-CAST(price AS DOUBLE PRECISION)), "
            "ROUND(CAST(price AS DOUBLE PRECISION) + 1) FROM items",
    "away": "SELECT id, ROUND(price), ROUND(-price), ROUND(price + 1) FROM items",
    "cut": "SELECT id, TRUNC(price), TRUNC(-price), TRUNC(price + 1) FROM items",
}
DOUBLE_ROUND_SQL = ("SELECT id, ROUND(CAST(price AS {d}){z}) AS r, ROUND(-CAST(price AS {d}){z}) AS n, "
                    "ROUND(CAST(price AS {d}) + 1{z}) AS p FROM items")
# SQL Server's ROUND takes its digits.
_ROUND_DIGITS = {"tsql": ", 0", "fabric": ", 0"}
DOUBLE_CAST_SQL = ("SELECT id, CAST(CAST(price AS {d}) AS {i}) AS c, CAST(-CAST(price AS {d}) AS {i}) AS n, "
                   "CAST(CAST(price AS {d}) + 1 AS {i}) AS p FROM items")


# ROUND of a double to one place, whose ties (2.25, 5.25 and their negations; 0.75 goes up either way) fall as the
# same rule puts them; PostgreSQL's ROUND takes no double with places, so its family is left out.
DOUBLE_PLACES_SQL = "SELECT id, ROUND(CAST(price AS {d}), 1) AS r, ROUND(-CAST(price AS {d}), 1) AS n FROM items"
_PLACES_REFERENCE = {
    "even": "SELECT id, CASE id WHEN 2 THEN 2.2 WHEN 8 THEN 5.2 ELSE ROUND(price, 1) END, "
            "CASE id WHEN 2 THEN -2.2 WHEN 8 THEN -5.2 ELSE ROUND(-price, 1) END FROM items",
    "away": "SELECT id, ROUND(price, 1), ROUND(-price, 1) FROM items",
}
_NO_DOUBLE_PLACES = ("postgres", "cockroachdb")


# Nested ROUNDs whose outer call meets the ties 0.5 and 1.5 (and 2.5 = 1.5 + 1) that the inner ones keep.
DOUBLE_NESTED_SQL = ("SELECT id, ROUND(ROUND(CAST(price AS {d}) * 10) / 10) AS r, "
                     "ROUND(-ROUND(ROUND(CAST(price AS {d}) * 10) / 10)) AS n, "
                     "ROUND(ROUND(CAST(price AS {d}) * 100) / 100 + 1) AS p FROM items")
# A double that reaches ROUND as a column of a derived table, whose type its text does not show: where the
# source and the target break ties otherwise, this waits on the rules reading a derived table's column types.
DOUBLE_DERIVED_SQL = ("SELECT id, ROUND(v) AS r, ROUND(-v) AS n, ROUND(v / 2) AS h "
                      "FROM (SELECT id, CAST(price AS {d}) AS v FROM items) AS d")
DOUBLE_NESTED_PLACES_SQL = ("SELECT id, ROUND(ROUND(CAST(price AS {d}), 1)) AS r, "
                            "ROUND(ROUND(ROUND(-CAST(price AS {d}), 2), 1)) AS n FROM items")


def documented_ties(facts, fact):
    """{dialect: its ties} as the facts state them."""
    return {d: _FACT_TIES[v[fact]] for d, v in facts.items() if v.get(fact, "Unstated") in _FACT_TIES}


# ROUND of what a math function gives, from each engine dialect whose math_results fact says its type: a double
# there (POWER and EXP of integers, DEGREES) or, in PostgreSQL, the exact number SQRT gives of one; each engine is
# its own reference.
DOUBLE_MATH_SQL = ("SELECT id, ROUND(POWER(2, -1)) AS a, ROUND(-POWER(2, -1)) AS b, ROUND(SQRT(6.25)) AS c, "
                   "ROUND(EXP(0) * 2.5) AS e, ROUND(DEGREES(0) + 0.5) AS g FROM items WHERE id < 3")


def double_whole_number_cases(facts):
    out = []
    for form, fact, documented, sql in (("round", "double_round_ties", DOCUMENTED_DOUBLE_ROUND, DOUBLE_ROUND_SQL),
                                        ("cast", "double_integer_cast", DOCUMENTED_DOUBLE_CAST, DOUBLE_CAST_SQL)):
        for source in sorted(documented_ties(facts, fact)):
            text = sql.format(d=_rounded_double(source) if form == "round" else _DOUBLE_SPELLING.get(source, "DOUBLE"),
                              i=_INT_TYPES.get(source, "INT"), z=_ROUND_DIGITS.get(source, ""))
            out.append(case("double-ties", form, source, text, _TIE_REFERENCE[documented[source]]))
    out += [case("double-ties", "places", source, DOUBLE_PLACES_SQL.format(d=_rounded_double(source)),
                 None if source in ENGINES else _PLACES_REFERENCE[DOCUMENTED_DOUBLE_ROUND[source]])
            for source in sorted(documented_ties(facts, "double_round_ties")) if source not in _NO_DOUBLE_PLACES]
    # ROUND(x, 0) of a double breaks its ties as ROUND(x) does.
    out += [case("double-ties", "round-zero", source,
                 DOUBLE_ROUND_SQL.format(d=_rounded_double(source), z=", 0"),
                 _TIE_REFERENCE[DOCUMENTED_DOUBLE_ROUND[source]])
            for source in sorted(documented_ties(facts, "double_round_ties")) if source not in _NO_DOUBLE_PLACES]
    # A ROUND of a ROUND of a double is a double too: the outer one breaks its ties the source's way as well.
    out += [case("double-ties", "nested", source, DOUBLE_NESTED_SQL.format(d=_rounded_double(source))) for source in ENGINES
            if source in documented_ties(facts, "double_round_ties")]
    out += [case("double-ties", "nested-places", source, DOUBLE_NESTED_PLACES_SQL.format(d=_rounded_double(source)))
            for source in ENGINES if source in documented_ties(facts, "double_round_ties") and source not in _NO_DOUBLE_PLACES]
    out += [case("double-ties", "derived", source, DOUBLE_DERIVED_SQL.format(d=_rounded_double(source))) for source in ENGINES
            if source in documented_ties(facts, "double_round_ties")]
    out += [case("double-ties", "math", source, DOUBLE_MATH_SQL) for source in ENGINES
            if facts[source].get("math_results", "Unstated") != "Unstated"]
    # A cast that answers NULL takes a double's whole number as the dialect's plain cast does.
    cast_ties = documented_ties(facts, "double_integer_cast")
    for form, template, sources in SAFE_CASTS:
        for source in sources:
            if source not in cast_ties:
                continue
            d, i = _DOUBLE_SPELLING.get(source, "DOUBLE"), _INT_TYPES.get(source, "INT")
            x = f"CAST(price AS {d})"
            text = ", ".join(f"{template.format(x=v, t=i)} AS {n}" for v, n in ((x, "c"), (f"-{x}", "n"), (f"{x} + 1", "p")))
            out.append(case("double-ties", f"{form}", source, f"SELECT id, {text} FROM items",
                            _TIE_REFERENCE[DOCUMENTED_DOUBLE_CAST[source]]))
    # ClickHouse's conversion calls to a double, with and without the digits.
    out += [case("double-ties", f"conversion{'-zero' if z else ''}", "clickhouse",
                 f"SELECT id, round(toFloat64(price){z}) AS r, round(-toFloat64(price){z}) AS n, "
                 f"round(toFloat32(price) + 1{z}) AS p FROM items", _TIE_REFERENCE[DOCUMENTED_DOUBLE_ROUND["clickhouse"]])
            for z in ("", ", 0")]
    return out


# ROUND of a double to digits, which PostgreSQL has only for NUMERIC: a double the text shows, and a column of a
# derived table whose type the text does not show. No value is a tie at the digits kept.
ROUND_DIGITS_SOURCES = ("duckdb", "mysql", "sqlite", "tsql", "snowflake", "bigquery", "spark")
ROUND_DIGITS_SQL = ("SELECT id, ROUND(v, 2) AS r, ROUND(CAST(price AS {d}) / 7, 3) AS s "
                    "FROM (SELECT id, price, CAST(price AS {d}) / 7 AS v FROM items) AS d")
ROUND_DIGITS_REFERENCE = "SELECT id, ROUND(price / 7, 2), ROUND(price / 7, 3) FROM items"


# Arithmetic over a column whose type the text does not show is a double there too.
ROUND_ARITHMETIC_SQL = ("SELECT id, ROUND(v / 10, 2) AS r, ROUND(-v * 10, 1) AS s "
                        "FROM (SELECT id, CAST(price AS {d}) / 7 AS v FROM items) AS d")
ROUND_ARITHMETIC_REFERENCE = "SELECT id, ROUND(price / 70, 2), ROUND(-price * 10 / 7, 1) FROM items"


# SQLite reads negative digits of ROUND as none (ROUND(1234.5, -2) is 1235.0); a double among them meets its ties.
SQLITE_NEGATIVE_DIGITS_SQL = ("SELECT id, ROUND(price, -1) AS r, ROUND(CAST(price AS REAL), -2) AS s, "
                              "ROUND(-CAST(price AS REAL) + 1234, -2) AS t, ROUND(1234.567, -2) AS u, "
                              "ROUND(-1250, (-2)) AS v, ROUND(2.5, -1) AS w FROM items")


# SQLite reads the digits as a whole number from 0 to 30 however they are written: a constant computed, in a
# text, cast, or with a fraction (cut toward zero). Each form of the digits is one column.
SQLITE_DIGIT_FORMS = ("-(2)", "0 - 2", "'-2'", "CAST(-2 AS INTEGER)", "2 * -1", "1.9", "-2.7", "' 1.9'", "+(-1)", "40")
SQLITE_COMPUTED_DIGITS_SQL = ("SELECT id, " + ", ".join(f"ROUND(CAST(price AS REAL) * 1.37, {f}) AS c{i}"
                                                       for i, f in enumerate(SQLITE_DIGIT_FORMS)) + " FROM items")
# Digits that vary by row would need SQLite's reading on each row: refused by name, into each other engine.
SQLITE_ROW_DIGITS = ("SELECT id, ROUND(price, qty) FROM items", "SELECT id, ROUND(price, qty - 3) FROM items")


def round_digit_refusals(facts):
    return [("sqlite", t, sql, "ROUND to digits that are no constant") for t in ENGINES if t != "sqlite"
            for sql in SQLITE_ROW_DIGITS]


def round_digits_cases(facts):
    return [case("round-digits", "negative", "sqlite", SQLITE_NEGATIVE_DIGITS_SQL),
            case("round-digits", "computed", "sqlite", SQLITE_COMPUTED_DIGITS_SQL)] + [case("round-digits", form, source, sql.format(d=_DOUBLE_SPELLING.get(source, "DOUBLE")),
                 None if source in ENGINES else reference)
            for form, sql, reference in (("double", ROUND_DIGITS_SQL, ROUND_DIGITS_REFERENCE),
                                         ("arithmetic", ROUND_ARITHMETIC_SQL, ROUND_ARITHMETIC_REFERENCE))
            for source in ROUND_DIGITS_SOURCES]


# DISTINCT ON and QUALIFY rebuilt over a derived table: the outer query reads each computed value of the
# projection by a name, its own text naming columns the derived table does not have.
_DERIVED_KEY = "CASE WHEN qty > 5 THEN 1 ELSE 0 END"
DERIVED_DISTINCT_SQL = f"SELECT DISTINCT ON ({_DERIVED_KEY}) {_DERIVED_KEY}, price * 2, id FROM items ORDER BY {_DERIVED_KEY}, id"
DERIVED_QUALIFY_SQL = (f"SELECT {_DERIVED_KEY}, price * 2, id FROM items "
                       f"QUALIFY ROW_NUMBER() OVER (PARTITION BY {_DERIVED_KEY} ORDER BY id) = 1")


def derived_value_cases(facts):
    out = [case("derived-values", "distinct-on", source, DERIVED_DISTINCT_SQL,
                None if source in ENGINES else DERIVED_DISTINCT_SQL) for source in DISTINCT_ON]
    out += [case("derived-values", "qualify", source, DERIVED_QUALIFY_SQL,
                 None if source in ENGINES else DERIVED_DISTINCT_SQL) for source in QUALIFY]
    return out


# A bare FLOAT where the dialect documents it as a double (FLOAT(53)): 2^24 + 1 is a double exactly and no
# single-precision value. The reference is each odd and even quantity kept whole.
FLOAT_IS_DOUBLE = ("cockroachdb", "fabric", "materialize", "postgres", "redshift", "risingwave", "snowflake", "sqlite",
                   "tsql")
FLOAT_WIDTH_SQL = "SELECT id, CAST(qty + 16777217 AS FLOAT) - 16777216 AS d FROM items"
# FLOAT(p) where the dialect counts p in bits (float_precision_in_bits): a single float up to 24, which
# rounds 2^24 + an odd number to even, and a double above. SQLite has no single float: its REAL is a
# double, so the narrow form is proven on the other engines. MariaDB runs no CAST to FLOAT(p), so its
# reference is written by hand.
FLOAT_PRECISION_IN_BITS = ("cockroachdb", "duckdb", "fabric", "materialize", "mysql", "postgres", "redshift",
                           "risingwave", "singlestore", "tidb", "tsql")
FLOAT_PRECISION_FORMS = (
    ("single", "SELECT id, CAST(qty + 16777217 AS FLOAT(24)) - 16777216 AS s, CAST(qty + 16777217 AS FLOAT(10)) "
               "- 16777216 AS t FROM items",
     "SELECT id, CAST(qty + 16777217 AS REAL) - 16777216, CAST(qty + 16777217 AS REAL) - 16777216 FROM items",
     ("postgres", "mysql", "duckdb")),
    ("double", "SELECT id, CAST(qty + 16777217 AS FLOAT(25)) - 16777216 AS d, CAST(qty + 16777217 AS FLOAT(53)) "
               "- 16777216 AS e FROM items", "SELECT id, qty + 1, qty + 1 FROM items", ENGINES),
)


def float_width_cases(facts):
    out = [case("float-width", "bare", source, FLOAT_WIDTH_SQL, None if source in ENGINES else
                "SELECT id, qty + 1 FROM items")
           for source in sorted(d for d, v in facts.items() if v.get("bare_float_is_double") == "true")]
    for source in sorted(d for d, v in facts.items() if v.get("float_precision_in_bits") == "true"):
        for form, sql, reference, targets in FLOAT_PRECISION_FORMS:
            out.append(case("float-width", form, source, sql,
                            None if source in ENGINES and source != "mysql" else reference, targets=targets))
    return out


# BigQuery's BIGNUMERIC holds 76 digits, 38 after the point: the targets whose decimals hold as many (or that
# keep no size) get it, the others refuse it by name.
BIGNUMERIC_TARGETS = ("postgres", "sqlite")
BIGNUMERIC_SQL = ("SELECT id, CAST(price AS BIGNUMERIC) / 3 > 0.5 AS a, CAST(-1 AS BIGNUMERIC) / 3 < 0 AS b, "
                  "CAST(CAST(qty AS BIGNUMERIC) * 2 AS INT64) AS c FROM items")


def bignumeric_cases(facts):
    return [case("bignumeric", "values", "bigquery", BIGNUMERIC_SQL,
                 "SELECT id, price / 3 > 0.5, TRUE, qty * 2 FROM items", targets=BIGNUMERIC_TARGETS)]


def bignumeric_refusals(facts):
    return [("bigquery", target, BIGNUMERIC_SQL, "BIGNUMERIC") for target in ENGINES if target not in BIGNUMERIC_TARGETS]


# ---------------------------------------------------------------- FULL OUTER JOIN ordered

# A FULL OUTER JOIN whose ORDER BY names the joined tables' columns, as the select list shows them (plain and
# aliased, in a computed key too), from the engine dialects that have the join; MariaDB, which has none,
# gets a union whose ordering must name the result's columns. A column the list does not show is refused
# there by name.
FULL_JOIN_SOURCES = ("duckdb", "postgres", "sqlite")
FULL_JOIN_ORDER_FORMS = (
    ("plain", "SELECT o.id, i.name FROM orders AS o FULL OUTER JOIN items AS i ON o.item_id = i.id "
     "ORDER BY o.id, i.name"),
    ("aliased", "SELECT o.id AS oid, i.name AS n, i.price FROM orders AS o FULL OUTER JOIN items AS i "
     "ON o.item_id = i.id ORDER BY o.id DESC, i.name, i.price + 1"),
)
FULL_JOIN_UNSELECTED = ("SELECT o.id, i.name FROM orders AS o FULL OUTER JOIN items AS i ON o.item_id = i.id "
                        "ORDER BY o.amount, o.id, i.name")


def full_join_order_cases(facts):
    return [case("full-join-order", form, source, sql) for source in FULL_JOIN_SOURCES
            for form, sql in FULL_JOIN_ORDER_FORMS]


def full_join_order_refusals(facts):
    return [(source, "mysql", FULL_JOIN_UNSELECTED, "FULL OUTER JOIN ordered by a column it does not select")
            for source in FULL_JOIN_SOURCES]


# ---------------------------------------------------------------- conditions as numbers

# Where the conditions_are_numbers fact holds, a condition is 1 or 0 (NULL where unknown) to arithmetic and
# SUM, as those dialects document it; each condition form stands as an operand and as an aggregate's argument.
CONDITION_NUMBER_FORMS = (
    ("aggregates", "SELECT item_id, SUM(amount > 2) AS s, AVG(note = 'gift') AS g, SUM(note IS NULL) AS n FROM orders "
     "GROUP BY item_id",
     "SELECT item_id, SUM(CAST(amount > 2 AS INT)), AVG(CAST(note = 'gift' AS INT)), SUM(CAST(note IS NULL AS INT)) "
     "FROM orders GROUP BY item_id"),
    ("arithmetic", "SELECT id, (amount > 2) + (note IS NULL) AS t, (amount BETWEEN 2 AND 4) * 10 AS m, "
     "-(item_id IN (1, 7)) AS n, 5 - (note LIKE 'g%' OR amount = 1) AS o FROM orders",
     "SELECT id, CAST(amount > 2 AS INT) + CAST(note IS NULL AS INT), CAST(amount BETWEEN 2 AND 4 AS INT) * 10, "
     "-CAST(item_id IN (1, 7) AS INT), 5 - CAST(note LIKE 'g%' OR amount = 1 AS INT) FROM orders"),
)


# The other way: a number (or a text, by the number it begins with) standing where a condition is read
# is true where it is not 0, in the same dialects (as documented; the engine dialects run). ClickHouse's
# conditions take 8-bit numbers alone and no text, so it reads none of these.
NUMBER_CONDITION_FORMS = (
    ("operators", "SELECT id, NOT (qty - 3) AS a, NOT 0 AS b, (qty - 3) AND 1 AS c, 0 OR qty * 0 AS d, "
     "NOT '0x' AS e, '7up' AND qty > 2 AS f FROM items",
     "SELECT id, NOT (qty - 3 <> 0), TRUE, qty - 3 <> 0, FALSE, TRUE, qty > 2 FROM items"),
    ("filter", "SELECT id FROM items WHERE qty - 3 AND NOT price * 0",
     "SELECT id FROM items WHERE qty <> 3"),
    ("case", "SELECT id, CASE WHEN qty % 2 THEN 'odd' ELSE 'even' END AS p FROM items",
     "SELECT id, CASE WHEN qty % 2 <> 0 THEN 'odd' ELSE 'even' END FROM items"),
    # Every place a condition stands: a join's ON, and calls whose value is a number whatever their arguments.
    ("join", "SELECT i.id, o.id AS o FROM items i JOIN orders o ON o.item_id = i.id AND o.amount - 2 "
     "LEFT JOIN shops s ON i.shop_id - 1 WHERE s.id IS NULL OR ABS(o.amount - 3)",
     "SELECT i.id, o.id FROM items i JOIN orders o ON o.item_id = i.id AND o.amount <> 2 "
     "LEFT JOIN shops s ON i.shop_id <> 1 WHERE s.id IS NULL OR o.amount <> 3"),
    ("calls", "SELECT id, CASE WHEN LENGTH(name) - 4 THEN 'n' ELSE '4' END AS l, NOT ROUND(price * 0) AS r, "
     "FLOOR(qty / 10) OR SIGN(qty - 3) AS f FROM items WHERE ABS(qty - 3) AND NOT CEIL(price - price)",
     "SELECT id, CASE WHEN LENGTH(name) <> 4 THEN 'n' ELSE '4' END, TRUE, FLOOR(qty / 10.0) <> 0 OR qty <> 3 "
     "FROM items WHERE qty <> 3"),
    # A number call, a constant or a text that is the whole of a WHERE, HAVING or ON, and the operands of
    # IS TRUE / IS FALSE, in a subquery too; a COALESCE or CASE with a number among its values is a number.
    ("whole", "SELECT i.id, o.id AS o FROM items i JOIN orders o ON ABS(o.item_id - i.id) = 0 AND 1 "
     "WHERE FLOOR(qty / 10) AND i.id IN (SELECT item_id FROM orders WHERE ROUND(amount)) AND 0.5",
     "SELECT i.id, o.id FROM items i JOIN orders o ON o.item_id = i.id "
     "WHERE FLOOR(qty / 10.0) <> 0 AND i.id IN (SELECT item_id FROM orders WHERE ROUND(amount) <> 0)"),
    ("whole-call", "SELECT id FROM items WHERE ABS(qty - 3)",
     "SELECT id FROM items WHERE qty <> 3"),
    ("whole-constants", "SELECT (SELECT COUNT(*) FROM items WHERE 1) AS a, (SELECT COUNT(*) FROM items WHERE 0) AS b, "
     "(SELECT COUNT(*) FROM items WHERE '1') AS c, (SELECT COUNT(*) FROM items WHERE 'abc') AS d, "
     "(SELECT COUNT(*) FROM items WHERE '0.5') AS e, (SELECT COUNT(*) FROM items HAVING 0) AS f",
     "SELECT (SELECT COUNT(*) FROM items), 0, (SELECT COUNT(*) FROM items), 0, (SELECT COUNT(*) FROM items), "
     "(SELECT COUNT(*) FROM items WHERE FALSE HAVING FALSE)"),
    ("whole-having", "SELECT item_id, COUNT(*) AS n FROM orders GROUP BY item_id HAVING MAX(amount) - MIN(amount) "
     "OR COALESCE(SUM(amount), 0) - 4 = 0",
     "SELECT item_id, COUNT(*) FROM orders GROUP BY item_id HAVING MAX(amount) <> MIN(amount) OR SUM(amount) = 4"),
    ("tests", "SELECT id, (qty % 2) IS TRUE AS o, (qty - 3) IS NOT FALSE AS t, ROUND(price) IS FALSE AS z FROM items",
     "SELECT id, (qty % 2 <> 0) IS TRUE, (qty <> 3) IS NOT FALSE, (ROUND(price) <> 0) IS FALSE FROM items"),
    ("coalesce", "SELECT id FROM items WHERE COALESCE(shop_id, 0) AND CASE WHEN qty > 5 THEN qty - 5 ELSE NULL END",
     "SELECT id FROM items WHERE COALESCE(shop_id, 0) <> 0 AND qty > 5"),
    # A condition or TRUE beside a number is the number.
    ("compared", "SELECT id, (qty > 3) = 1 AS c, TRUE + 1 AS t, 0 < (price > 2) AS p FROM items",
     "SELECT id, qty > 3, 2, price > 2 FROM items"),
)
NO_NUMBER_CONDITIONS = ("clickhouse",)
EXCLAMATION_NOT_SOURCES = ("mysql", "tidb", "singlestore", "doris", "starrocks")
EXCLAMATION_NOT_SQL = "SELECT id, !(qty - 3) AS a, !(qty - 3) + 1 AS b FROM items WHERE !(price * 0)"
EXCLAMATION_NOT_REFERENCE = "SELECT id, qty = 3, CASE WHEN qty = 3 THEN 2 ELSE 1 END FROM items"
AGGREGATE_FILTER_SQL = ("SELECT item_id, COUNT(*) FILTER (WHERE amount % 2) AS o, SUM(amount) FILTER (WHERE 1) AS s, "
                        "MAX(id) FILTER (WHERE LENGTH(note) - 4) AS m FROM orders GROUP BY item_id")
# Where || is OR (the pipes_concatenate fact) among those dialects, it is OR of conditions on every target.
PIPES_AS_OR_SQL = "SELECT id, 'a' || 'b' AS t, qty > 20 || price > 5 AS o, 0 || qty - 3 AS n FROM items"
PIPES_AS_OR_REFERENCE = "SELECT id, FALSE, qty > 20 OR price > 5, qty <> 3 FROM items"


def condition_number_cases(facts):
    sources = sorted(d for d, v in facts.items() if v.get("conditions_are_numbers") == "true")
    out = [case("condition-numbers", form, source, sql, reference)
           for source in sources for form, sql, reference in CONDITION_NUMBER_FORMS]
    out += [case("number-conditions", form, source, sql, reference)
            for source in sources if source not in NO_NUMBER_CONDITIONS
            for form, sql, reference in NUMBER_CONDITION_FORMS]
    # ! as NOT, bound tighter than arithmetic, where the source reads it so.
    out += [case("number-conditions", "exclamation", source, EXCLAMATION_NOT_SQL, EXCLAMATION_NOT_REFERENCE)
            for source in EXCLAMATION_NOT_SOURCES if source in sources]
    # FILTER (WHERE ...) of an aggregate, where the source reads it.
    out += [case("number-conditions", "aggregate-filter", "sqlite", AGGREGATE_FILTER_SQL)]
    out += [case("number-conditions", "pipes-or", source, PIPES_AS_OR_SQL, PIPES_AS_OR_REFERENCE)
            for source in sources if facts[source].get("pipes_concatenate") == "false"]
    return out


# ---------------------------------------------------------------- row limits inside subqueries

# A subquery of IN, NOT IN, ANY and ALL that limits its rows, from each engine dialect that reads it; a
# target that refuses the limit there (the limit_in_quantified_subquery setting) reads it from a
# derived table. SQLite has no ANY or ALL.
LIMITED_SUBQUERY_SOURCES = ("postgres", "duckdb", "sqlite", "snowflake", "bigquery", "trino", "spark")
LIMITED_SUBQUERY_FORMS = (
    ("in", "SELECT id FROM items WHERE id IN (SELECT item_id FROM orders ORDER BY amount DESC, id LIMIT 3)",
     "SELECT id FROM items WHERE id IN (4, 7, 10)"),
    ("not-in", "SELECT id FROM items WHERE id NOT IN (SELECT item_id FROM orders ORDER BY amount DESC, id LIMIT 3) "
     "AND id < 6", "SELECT id FROM items WHERE id IN (1, 2, 3, 5)"),
    ("offset", "SELECT id FROM items WHERE id IN (SELECT id FROM items ORDER BY id LIMIT 2 OFFSET 1)",
     "SELECT id FROM items WHERE id IN (2, 3)"),
    ("any", "SELECT id FROM items WHERE qty = ANY (SELECT amount FROM orders ORDER BY amount DESC, id LIMIT 2)",
     "SELECT id FROM items WHERE qty IN (10, 6)"),
    ("all", "SELECT id FROM items WHERE qty > ALL (SELECT amount FROM orders ORDER BY amount DESC, id LIMIT 2)",
     "SELECT id FROM items WHERE qty > 10"),
)
NO_QUANTIFIED = ("sqlite", "spark")


# A number written with an exponent, from every engine dialect whose fact says how it reads one (a double
# or an exact number, the exponent_literal fact), and Oracle, whose literal is exact as PostgreSQL's is (a
# reference written by hand: the same query on PostgreSQL). Casts to an integer, ROUND, a quotient and a sign
# give the source's answers on every target: a double breaks the tie of 2.5 otherwise than an exact number.
EXPONENT_LITERAL_SQL = ("SELECT id, CAST(2.5e0 AS {t}) AS a, CAST(-3.5e0 AS {t}) AS b, CAST(25E-1 AS {t}) AS c, "
                        "ROUND(2.5e0) AS r, ROUND(-0.5e0) AS s, 2.5e0 / 3 AS q, -3.5e0 AS n, qty * 1.5e0 AS p "
                        "FROM items WHERE id < 4")
EXPONENT_LITERAL_HAND = {"oracle": EXPONENT_LITERAL_SQL.format(t="INT")}


def exponent_literal_cases(facts):
    sources = [d for d in ENGINES if facts[d].get("exponent_literal", "Unstated") != "Unstated"]
    out = [case("exponent-literal", "casts", source, EXPONENT_LITERAL_SQL.format(t=_INT_TYPES.get(source, "INT")))
           for source in sources]
    out += [case("exponent-literal", "casts", source, EXPONENT_LITERAL_SQL.format(t=_INT_TYPES.get(source, "INT")),
                 reference) for source, reference in sorted(EXPONENT_LITERAL_HAND.items())]
    return out


# A text cast to an integer, from the dialects that read it by the number it begins with ('12abc' is 12, a
# text of no number 0: the failed_number_cast fact), where the text shows the operand to be text: literals and
# computed texts (a concatenation, a CASE of strings).
LEADING_NUMBER_SQL = ("SELECT id, CAST({a} AS {t}) AS a, CAST({b} AS {t}) AS b, CAST({c} AS {t}) AS c, "
                      "CAST({d} AS {t}) AS d, CAST(CASE WHEN qty > 5 THEN '12abc' ELSE 'x' END AS {t}) AS e, "
                      "CAST(CASE WHEN added IS NULL THEN NULL ELSE {f} END AS {t}) AS f, "
                      "CAST('12abc' AS {t}) AS g, CAST(' -3.7x' AS {t}) AS h, CAST('abc' AS {t}) AS i FROM items")
LEADING_NUMBER_PARTS = {"a": ("qty", "'abc'"), "b": ("' '", "qty", "'.7x'"), "c": ("'-'", "qty"), "d": ("name", "qty"),
                        "f": ("qty", "'k'")}
# How each source joins texts: SQLite has no CONCAT, MySQL's || is OR.
_JOIN_TEXTS = {"sqlite": lambda parts: " || ".join(parts)}


def leading_number_cases(facts):
    out = []
    for source in sorted(d for d in ENGINES if facts[d].get("failed_number_cast") == "LeadingNumber"):
        join = _JOIN_TEXTS.get(source, lambda parts: f"CONCAT({', '.join(parts)})")
        texts = {k: join(v) for k, v in LEADING_NUMBER_PARTS.items()}
        out.append(case("leading-number", "texts", source,
                        LEADING_NUMBER_SQL.format(t=_INT_TYPES.get(source, "INT"), **texts)))
        out.append(case("leading-number", "columns", source, LEADING_NUMBER_COLUMNS_SQL.format(t=_INT_TYPES.get(source, "INT"))))
        # A fraction type reads the fraction and the exponent the text begins with as well.
        for kind, t in (("double", _LEADING_DOUBLE.get(source, "DOUBLE")), ("decimal", "DECIMAL(10,2)")):
            sql = LEADING_NUMBER_SQL.format(t=t, **texts).replace(
                " FROM items", f", CAST(' -.5e1z' AS {t}) AS j, CAST('2.5E-1' AS {t}) AS k, CAST('7.' AS {t}) AS l FROM items")
            out.append(case("leading-number", f"texts-{kind}", source, sql))
            out.append(case("leading-number", f"columns-{kind}", source, LEADING_NUMBER_COLUMNS_SQL.format(t=t)))
    return out


_LEADING_DOUBLE = {"sqlite": "REAL"}


# The same casts of a derived table's columns, whose type no text shows: a text column read by the number it
# begins with, and number columns read as numbers.
LEADING_NUMBER_COLUMNS_SQL = ("SELECT id, CAST(s AS {t}) AS s, CAST(n AS {t}) AS n, CAST(p AS {t}) AS p FROM (SELECT id, "
                              "CASE id WHEN 1 THEN 'abc' WHEN 2 THEN ' 12x' WHEN 3 THEN '-3.7' WHEN 4 THEN '1e3' "
                              "WHEN 5 THEN '' END AS s, qty AS n, price AS p FROM items) AS d")


# MySQL's UNSIGNED of a text that begins with a negative whole number wraps it modulo 2 to the 64th (MariaDB
# runs): a target with a type that holds the value gives it, one with none (SQLite's integers stop at the
# signed range) refuses it by name.
UNSIGNED_TEXT_SQL = ("SELECT id, CAST('-2.5' AS UNSIGNED) AS a, CAST(' -7x' AS UNSIGNED) AS b, "
                     "CAST('-0.4' AS UNSIGNED) AS c, CAST('3.9' AS UNSIGNED) AS d FROM items WHERE id < 3")
UNSIGNED_TEXT_REFUSED = ("sqlite",)


# The same cast of a value that is no text: a negative whole number wraps modulo 2 to the 64th.
UNSIGNED_VALUE_SQL = "SELECT id, CAST(qty - 5 AS UNSIGNED) AS a, CAST(-qty AS UNSIGNED) AS b, CAST(qty AS UNSIGNED) AS c FROM items"
# The same cast of an exact number or a double: below zero it is 0, whatever its fraction (-2.5, -3.0).
UNSIGNED_FRACTION_SQL = ("SELECT id, CAST(CAST(price AS DECIMAL(8, 2)) - 2 AS UNSIGNED) AS a, CAST(-2.5 AS UNSIGNED) AS b, "
                         "CAST(CAST(qty - 5 AS DECIMAL(6, 1)) AS UNSIGNED) AS c, CAST(-CAST(qty AS DOUBLE) AS UNSIGNED) AS d, "
                         "CAST(price + 1 AS UNSIGNED) AS e FROM items")
# A cast to DECIMAL(p, s) where the source applies no size (the decimal_size_ignored fact): SQLite runs.
DECIMAL_SIZE_SQL = ("SELECT id, CAST(price AS DECIMAL(10,0)) AS a, CAST(price * 3 AS NUMERIC(6,1)) AS b, "
                    "CAST(price AS DECIMAL) AS c, CAST(qty AS DECIMAL(4,2)) + 0.5 AS d FROM items")


# DuckDB's cast of a value that is no text to JSON (the number or truth value as JSON), on the targets with a
# JSON type that prints it back.
JSON_VALUE_CAST_SQL = ("SELECT id, CAST(CAST(qty AS JSON) AS VARCHAR) AS q, CAST(CAST(qty > 3 AS JSON) AS VARCHAR) AS b, "
                       "CAST(CAST(qty - 1 AS JSON) AS VARCHAR) AS d FROM items")


def json_value_cast_cases(facts):
    return [case("json-value-cast", "values", "duckdb", JSON_VALUE_CAST_SQL, targets=("postgres", "duckdb"))]


def decimal_size_cases(facts):
    return [case("decimal-size", "sizes", source, DECIMAL_SIZE_SQL) for source in ENGINES
            if facts[source].get("decimal_size_ignored") == "true"]


# A cast to a DECIMAL written without its size, in each dialect that gives it one (the bare_decimal_size fact):
# the value rounds, half away from zero, to the size's scale (SQL Server's 2.50 is 3, DuckDB's 1.5004 is 1.500).
DOCUMENTED_BARE_DECIMAL = {**{d: "18,0" for d in ("tsql", "redshift", "exasol")},
                           **{d: "10,0" for d in ("mysql", "tidb", "spark", "databricks", "hive")},
                           "snowflake": "38,0", "duckdb": "18,3"}
BARE_DECIMAL_SQL = ("SELECT id, CAST(price + 0.0004 AS DECIMAL) AS a, CAST(-price AS {numeric}) AS b, "
                    "CAST(price AS DECIMAL) / 4 AS c FROM items")
# CONVERT's type-first form (and TRY_CONVERT's), where the source has it, is the cast too.
BARE_DECIMAL_CONVERT_SQL = ("SELECT id, CONVERT(DECIMAL, price + 0.0004) AS a, TRY_CONVERT({numeric}, -price) AS b, "
                            "CONVERT(DECIMAL, price) / 4 AS c FROM items")
_CONVERT_TYPE_FIRST = ("tsql", "fabric")
_NUMERIC_NAME = {d: "DECIMAL" for d in ("hive", "spark", "databricks", "mysql", "tidb")}


def bare_decimal_sizes(facts):
    return {d: v["bare_decimal_size"].strip('"') for d, v in facts.items() if v.get("bare_decimal_size", '""') != '""'}


def bare_decimal_cases(facts):
    out = []
    for source, size in sorted(bare_decimal_sizes(facts).items()):
        scale = int(size.split(",")[1])
        sql = BARE_DECIMAL_SQL.format(numeric=_NUMERIC_NAME.get(source, "NUMERIC"))
        # The quotient of an exact number is exact in every source here (its scale grows).
        reference = (f"SELECT id, ROUND(price + 0.0004, {scale}), ROUND(-price, {scale}), ROUND(price, {scale}) / 4 "
                     "FROM items")
        out.append(case("bare-decimal", "casts", source, sql, None if source in ENGINES else reference))
        if source in _CONVERT_TYPE_FIRST:
            out.append(case("bare-decimal", "convert", source, BARE_DECIMAL_CONVERT_SQL.format(numeric="NUMERIC"),
                            reference))
    return out


def unsigned_text_cases(facts):
    targets = [t for t in ENGINES if t not in UNSIGNED_TEXT_REFUSED]
    return [case("unsigned-text", "negative", "mysql", UNSIGNED_TEXT_SQL, targets=targets),
            case("unsigned-text", "values", "mysql", UNSIGNED_VALUE_SQL, targets=targets),
            case("unsigned-text", "fractions", "mysql", UNSIGNED_FRACTION_SQL, targets=targets)]


def unsigned_text_refusals(facts):
    return [("mysql", t, sql, "UNSIGNED") for t in UNSIGNED_TEXT_REFUSED
            for sql in (UNSIGNED_TEXT_SQL, UNSIGNED_VALUE_SQL, UNSIGNED_FRACTION_SQL)]


# A row limit of a percentage of the rows, from each dialect that has one (the percent_rows fact): DuckDB's
# LIMIT n PERCENT runs and rounds down; the TOP and FETCH of the others round up, as documented, with a
# hand-written reference. A target that has no such limit counts the rows where its LIMIT takes a query and
# refuses the limit by name elsewhere. 25 percent of the 10 items is 2.5 rows, of the 7 with qty > 2 1.75.
PERCENT_SOURCE_FORMS = {
    "top": "SELECT TOP 25 PERCENT id, qty FROM items{w} ORDER BY id",
    "fetch": "SELECT id, qty FROM items{w} ORDER BY id FETCH FIRST 25 PERCENT ROWS ONLY",
    "limit": "SELECT id, qty FROM items{w} ORDER BY id LIMIT 25 PERCENT",
}
PERCENT_FORM_OF = {"oracle": "fetch", "tsql": "top", "fabric": "top", "teradata": "top", "duckdb": "limit"}
# (form, WHERE of the query, rows kept rounding up, rounding down, shape around the query)
PERCENT_SHAPES = (("all", "", 3, 2, "{q}"), ("filtered", " WHERE qty > 2", 2, 1, "{q}"),
                  ("nested", "", 3, 2, "SELECT t.id FROM ({q}) AS t"))


def _percent_sources(facts):
    return sorted(d for d, v in facts.items() if v.get("percent_rows", "Absent") != "Absent")


def percent_limit_cases(facts):
    out = []
    for source in _percent_sources(facts):
        targets = [t for t in ENGINES if facts[t].get("percent_rows") == facts[source]["percent_rows"] or
                   facts[t].get("limit_takes_query") == "true"]
        up = facts[source]["percent_rows"] == "Ceiling"
        for form, where, ceiling, floor, shape in PERCENT_SHAPES:
            sql = shape.format(q=PERCENT_SOURCE_FORMS[PERCENT_FORM_OF[source]].format(w=where))
            ref = shape.format(q=f"SELECT id, qty FROM items{where} ORDER BY id LIMIT {ceiling if up else floor}")
            out.append(case("percent-limit", form, source, sql, None if source in ENGINES else ref,
                            ordered=shape == "{q}", targets=targets))
    return out


def percent_limit_refusals(facts):
    return [(source, target, PERCENT_SOURCE_FORMS[PERCENT_FORM_OF[source]].format(w=""), "PERCENT")
            for source in _percent_sources(facts) for target in ENGINES
            if facts[target].get("percent_rows") != facts[source]["percent_rows"] and
            facts[target].get("limit_takes_query") != "true"]


# FETCH FIRST, TOP or LIMIT ... WITH TIES, from the dialects that read it (as documented; PostgreSQL runs): the targets
# whose setting has the modifier run it, the others refuse it by name.
WITH_TIES_SQL = "SELECT id, qty FROM items ORDER BY qty % 5 FETCH FIRST 2 ROWS WITH TIES"
WITH_TIES_SOURCES = {"postgres": WITH_TIES_SQL, "oracle": WITH_TIES_SQL, "trino": WITH_TIES_SQL,
                     "tsql": "SELECT TOP 2 WITH TIES id, qty FROM items ORDER BY qty % 5",
                     "clickhouse": "SELECT id, qty FROM items ORDER BY qty % 5 LIMIT 2 WITH TIES"}
WITH_TIES_REFERENCE = "SELECT id, qty FROM items WHERE qty % 5 = 0"


# Each form holds the limited query as written ({q}): alone, and as a derived table.
WITH_TIES_FORMS = (("fetch", "{q}"), ("nested", "SELECT t.id, t.qty FROM ({q}) AS t"))


# The same after an offset that skips the first group of ties (qty % 5 = 3, one row): the next group whole.
WITH_TIES_OFFSET_SOURCES = (
    ("postgres", "SELECT id, qty FROM items ORDER BY qty % 5 DESC OFFSET 1 FETCH FIRST 2 ROWS WITH TIES"),
    ("clickhouse", "SELECT id, qty FROM items ORDER BY qty % 5 DESC LIMIT 2 OFFSET 1 WITH TIES"),
    ("clickhouse", "SELECT id, qty FROM items ORDER BY qty % 5 DESC LIMIT 1, 2 WITH TIES"),
)
WITH_TIES_OFFSET_REFERENCE = "SELECT id, qty FROM items WHERE qty % 5 = 2"


def _with_ties_texts():
    for source, sql in sorted(WITH_TIES_SOURCES.items()):
        for form, shape in WITH_TIES_FORMS:
            yield form, source, shape.format(q=sql), WITH_TIES_REFERENCE
    for i, (source, sql) in enumerate(WITH_TIES_OFFSET_SOURCES):
        yield f"offset-{i}", source, sql, WITH_TIES_OFFSET_REFERENCE


def with_ties_cases(facts):
    targets = [t for t in ENGINES if facts[t].get("fetch_modifiers") == "true"]
    return [case("with-ties", form, source, sql, None if source in ENGINES else reference, ordered=False,
                 targets=targets)
            for form, source, sql, reference in _with_ties_texts()]


# An aggregate of DISTINCT values over a window, in the dialects that document one: DuckDB runs it, the targets
# that take no DISTINCT there (as PostgreSQL, MariaDB and SQLite refuse it) refuse it by name.
WINDOW_DISTINCT_SOURCES = ("snowflake", "duckdb", "bigquery", "oracle")
WINDOW_DISTINCT_TARGETS = ("duckdb",)
WINDOW_DISTINCT_FORMS = (
    ("count", "SELECT id, COUNT(DISTINCT item_id) OVER (PARTITION BY CASE WHEN note IS NULL THEN 1 ELSE 0 END) AS n "
     "FROM orders",
     "SELECT o.id, (SELECT COUNT(DISTINCT item_id) FROM orders p WHERE (p.note IS NULL) = (o.note IS NULL)) FROM orders o"),
    ("sum", "SELECT id, SUM(DISTINCT amount) OVER () AS n FROM orders",
     "SELECT id, (SELECT SUM(DISTINCT amount) FROM orders) FROM orders"),
)


def window_distinct_cases(facts):
    return [case("window-distinct", form, source, sql, None if source in ENGINES else reference,
                 targets=WINDOW_DISTINCT_TARGETS)
            for source in WINDOW_DISTINCT_SOURCES for form, sql, reference in WINDOW_DISTINCT_FORMS]


def window_distinct_refusals(facts):
    return [(source, target, sql, "DISTINCT values over a window") for source in WINDOW_DISTINCT_SOURCES
            for _, sql, _ in WINDOW_DISTINCT_FORMS for target in ENGINES
            if target not in WINDOW_DISTINCT_TARGETS and target != source]


def with_ties_refusals(facts):
    return [(source, target, sql, "WITH TIES") for _, source, sql, _ in _with_ties_texts()
            for target in ENGINES if facts[target].get("fetch_modifiers") != "true"]


# Row locks as each source reads them: every target runs the lock it has, or none where it has no row locks, and
# reads the source's rows. A target without a form writes a stronger lock of the same rows (MariaDB: FOR UPDATE for
# FOR NO KEY UPDATE, LOCK IN SHARE MODE for the share locks, every table for an OF list).
LOCK_SOURCES = {
    "postgres": ("FOR UPDATE", "FOR SHARE", "FOR NO KEY UPDATE", "FOR KEY SHARE", "FOR UPDATE OF items",
                 "FOR SHARE OF items NOWAIT", "FOR UPDATE SKIP LOCKED", "FOR SHARE SKIP LOCKED"),
    "mysql": ("FOR UPDATE", "LOCK IN SHARE MODE", "LOCK IN SHARE MODE SKIP LOCKED", "FOR UPDATE NOWAIT",
              "FOR UPDATE WAIT 5", "FOR UPDATE WAIT 0", "LOCK IN SHARE MODE WAIT 2", "FOR UPDATE SKIP LOCKED"),
}
LOCK_SQL = "SELECT id, qty FROM items WHERE qty > 2 {lock}"


def lock_cases(facts):
    return [case("lock", lock.lower().replace(" ", "-"), source, LOCK_SQL.format(lock=lock), ordered=False)
            for source, locks in sorted(LOCK_SOURCES.items()) for lock in locks]


# A comparison with ANY or ALL of an array written out, from the PostgreSQL family (PostgreSQL runs; the
# others read it as it does, as documented, so PostgreSQL's rows are their reference): a target
# without arrays (the array_values setting) gets the list's comparisons.
QUANTIFIED_ARRAY_SOURCES = ("postgres", "cockroachdb", "materialize")
QUANTIFIED_ARRAY_FORMS = (
    ("eq-any", "SELECT id FROM items WHERE qty = ANY(ARRAY[1, 3, 10])"),
    ("neq-all", "SELECT id FROM items WHERE qty <> ALL(ARRAY[1, 3, 10])"),
    ("ordered", "SELECT id, qty > ANY(ARRAY[5, 20]) AS g, qty <= ALL(ARRAY[5, 20]) AS l FROM items"),
    ("null-item", "SELECT id, qty = ANY(ARRAY[1, NULL]) AS e, qty <> ALL(ARRAY[0, NULL]) AS n FROM items"),
)


def quantified_array_cases(facts):
    return [case("quantified-array", form, source, sql, sql)
            for source in QUANTIFIED_ARRAY_SOURCES for form, sql in QUANTIFIED_ARRAY_FORMS]


# jsonb's key tests, from the dialects that have them (the jsonb_key_operators setting): a key of an object,
# a string of an array, and any or all of several keys. A target without them refuses them by name, since
# its path tests read an object's keys alone.
JSON_KEY_SQL = ("SELECT CAST('{\"a\": 1, \"b\": null}' AS JSONB) ? 'b' AS b, CAST('[\"x\", 2]' AS JSONB) ? 'x' AS x, "
                "CAST('{\"a\": 1}' AS JSONB) ?| ARRAY['q', 'a'] AS o, CAST('{\"a\": 1}' AS JSONB) ?& ARRAY['q', 'a'] AS l")
JSON_KEY_REFERENCE = "SELECT TRUE, TRUE, TRUE, FALSE"


def _json_key_sources(facts):
    return sorted(d for d, f in facts.items() if f.get("jsonb_key_operators") == "true" and d != "generic")


def json_key_cases(facts):
    targets = [t for t in ENGINES if facts[t].get("jsonb_key_operators") == "true"]
    return [case("json-key", "tests", source, JSON_KEY_SQL, JSON_KEY_REFERENCE, targets=targets)
            for source in _json_key_sources(facts)]


def json_key_refusals(facts):
    return [(source, target, f"SELECT {item} AS t", "the JSON key test")
            for source in _json_key_sources(facts) for target in ENGINES
            if facts[target].get("jsonb_key_operators") != "true"
            for item in ("CAST('{\"a\": 1}' AS JSONB) ? 'a'", "CAST('{\"a\": 1}' AS JSONB) ?| ARRAY['a']")]


def limited_subquery_cases(facts):
    return [case("limited-subquery", form, source, sql, None if source in ENGINES else reference)
            for source in LIMITED_SUBQUERY_SOURCES for form, sql, reference in LIMITED_SUBQUERY_FORMS
            if form not in ("any", "all") or source not in NO_QUANTIFIED]


# AVG of whole numbers is a whole number, its fraction cut, in T-SQL and Fabric (as documented); elsewhere it
# keeps the fraction. The argument's type must show in the text: a column's keeps the target's reading.
INTEGER_AVERAGE_SOURCES = ("tsql", "fabric")
INTEGER_AVERAGE_FORMS = (
    ("cast", "SELECT item_id, AVG(CAST(amount AS INT)) AS a, AVG(-CAST(amount AS INT)) AS n FROM orders GROUP BY item_id",
     "SELECT item_id, TRUNC(AVG(amount)), TRUNC(AVG(-amount)) FROM orders GROUP BY item_id"),
    ("length", "SELECT shop_id, AVG(LEN(name)) AS l FROM items GROUP BY shop_id",
     "SELECT shop_id, TRUNC(AVG(LENGTH(name))) FROM items GROUP BY shop_id"),
)


def integer_average_cases(facts):
    return [case("integer-average", form, source, sql, reference)
            for source in INTEGER_AVERAGE_SOURCES for form, sql, reference in INTEGER_AVERAGE_FORMS]


# ---------------------------------------------------------------- text widths

# A text cast to VARCHAR(n) or CHAR(n): cut to n characters in the dialects that document the cut (PostgreSQL,
# MariaDB and T-SQL; MySQL spells both CHAR(n)), kept whole where the length is ignored (DuckDB, SQLite). The
# names are all 3 characters or more, so no CHAR pads.
TEXT_WIDTH_SPELLINGS = {
    "postgres": ("VARCHAR(3)", "CHAR(3)"), "tsql": ("VARCHAR(3)", "CHAR(3)"), "mysql": ("CHAR(3)", "CHAR(2)"),
    "duckdb": ("VARCHAR(3)", "CHAR(3)"), "sqlite": ("VARCHAR(3)", "CHAR(3)"),
}
TEXT_WIDTH_CUT = {"postgres": True, "tsql": True, "mysql": True, "duckdb": False, "sqlite": False}


# A text type written without a length in a cast holds 30 characters in T-SQL and Fabric (as documented).
_LONG_TEXT = "abcdefghij" * 4
TEXT_DEFAULT_WIDTH_SQL = f"SELECT CAST('{_LONG_TEXT}' AS VARCHAR) AS a, TRY_CAST('{_LONG_TEXT}' AS VARCHAR) AS c"


# Every spelling of such a cast: the conversion calls, CHAR (the text is longer than 30, so it pads nothing) and
# the national types, which Fabric's warehouse lacks.
_DEFAULT_WIDTH_SPELLINGS = ("CONVERT(VARCHAR, '{t}')", "TRY_CONVERT(VARCHAR, '{t}')", "CAST('{t}' AS CHAR)",
                            "CONVERT(CHAR, '{t}')")
_DEFAULT_WIDTH_NATIONAL = ("CAST('{t}' AS NVARCHAR)", "CONVERT(NVARCHAR, '{t}')", "CAST('{t}' AS NCHAR)",
                           "TRY_CAST('{t}' AS NVARCHAR)")
TEXT_DEFAULT_WIDTH_SPELLINGS = {"tsql": _DEFAULT_WIDTH_SPELLINGS + _DEFAULT_WIDTH_NATIONAL,
                                "fabric": _DEFAULT_WIDTH_SPELLINGS}


def text_default_width_cases(facts):
    out = [case("text-width", "no-length", source, TEXT_DEFAULT_WIDTH_SQL,
                "SELECT " + ", ".join([f"'{_LONG_TEXT[:30]}'"] * 2)) for source in ("fabric", "tsql")]
    for source, spellings in sorted(TEXT_DEFAULT_WIDTH_SPELLINGS.items()):
        calls = [f"{s.format(t=_LONG_TEXT)} AS c{i}" for i, s in enumerate(spellings)]
        out.append(case("text-width", "no-length-spellings", source, "SELECT " + ", ".join(calls),
                        "SELECT " + ", ".join([f"'{_LONG_TEXT[:30]}'"] * len(calls))))
    return out


def text_width_cases(facts):
    out = []
    for source, (a, b) in sorted(TEXT_WIDTH_SPELLINGS.items()):
        sql = f"SELECT id, CAST(name AS {a}) AS a, CAST(name AS {b}) AS b FROM items"
        n = int(b[b.index("(") + 1:-1])
        reference = f"SELECT id, SUBSTR(name, 1, 3), SUBSTR(name, 1, {n}) FROM items"
        assert TEXT_WIDTH_CUT[source] or source in ENGINES
        out.append(case("text-width", "cast", source, sql, None if source in ENGINES else reference))
    # The other spellings of that cast in the dialects that have them: the conversion calls, the safe
    # casts (a cast to text cannot fail) and the national types, each cut alike.
    for source, spellings in sorted(TEXT_WIDTH_OTHER_SPELLINGS.items()):
        for form, sql in spellings:
            out.append(case("text-width", form, source, sql,
                            None if source in ENGINES else "SELECT id, SUBSTR(name, 1, 3), SUBSTR(name, 1, 2) FROM items"))
    return out


# (form, text giving the name cut to 3 and to 2 characters) of the cast's other spellings.
_TSQL_WIDTH_SPELLINGS = (
    ("convert", "SELECT id, CONVERT(VARCHAR(3), name) AS a, CONVERT(CHAR(2), name) AS b FROM items"),
    ("convert-national", "SELECT id, CONVERT(NVARCHAR(3), name) AS a, CONVERT(NCHAR(2), name) AS b FROM items"),
    ("national", "SELECT id, CAST(name AS NVARCHAR(3)) AS a, CAST(name AS NCHAR(2)) AS b FROM items"),
    ("try-cast", "SELECT id, TRY_CAST(name AS VARCHAR(3)) AS a, TRY_CAST(name AS NCHAR(2)) AS b FROM items"),
    ("try-convert", "SELECT id, TRY_CONVERT(VARCHAR(3), name) AS a, TRY_CONVERT(NVARCHAR(2), name) AS b FROM items"),
)
# Fabric's warehouse has no national types.
TEXT_WIDTH_OTHER_SPELLINGS = {
    "tsql": _TSQL_WIDTH_SPELLINGS,
    "fabric": (_TSQL_WIDTH_SPELLINGS[0],
               ("try-cast", "SELECT id, TRY_CAST(name AS VARCHAR(3)) AS a, TRY_CONVERT(CHAR(2), name) AS b FROM items")),
}


# ---------------------------------------------------------------- division

# Each form divides numbers the text shows to be whole (literals, casts to INT, counts, lengths, sums and
# choices among them); a column alone keeps the target's reading. Where the source's
# integer_division fact is "Exact" its quotient keeps the fraction, where it is "Truncating" it is cut toward
# zero: the PostgreSQL references are written for each, from what the dialects document.
DIVISION_FORMS = (
    ("literals", "SELECT id, 7 / 2 AS q, -7 / 2 AS n, 1 / 4 AS f FROM orders WHERE id < 3",
     "SELECT id, 3.5, -3.5, 0.25 FROM orders WHERE id < 3", "SELECT id, 3, -3, 0 FROM orders WHERE id < 3"),
    ("cast", "SELECT id, CAST(amount AS INT) / 4 AS q FROM orders",
     "SELECT id, amount / 4.0 FROM orders", "SELECT id, amount / 4 FROM orders"),
    ("count", "SELECT item_id, COUNT(*) / 2 AS q FROM orders GROUP BY item_id",
     "SELECT item_id, COUNT(*) / 2.0 FROM orders GROUP BY item_id",
     "SELECT item_id, COUNT(*) / 2 FROM orders GROUP BY item_id"),
    ("length", "SELECT id, LENGTH(name) / 4 AS q FROM items",
     "SELECT id, LENGTH(name) / 4.0 FROM items", "SELECT id, LENGTH(name) / 4 FROM items"),
    ("sum", "SELECT item_id, SUM(CAST(amount AS INT)) / 4 AS q, MAX(CAST(amount AS INT)) / 4 AS m FROM orders "
     "GROUP BY item_id",
     "SELECT item_id, SUM(amount) / 4.0, MAX(amount) / 4.0 FROM orders GROUP BY item_id",
     "SELECT item_id, SUM(amount) / 4, MAX(amount) / 4 FROM orders GROUP BY item_id"),
    ("case", "SELECT id, CASE WHEN amount > 2 THEN 7 ELSE 3 END / 2 AS q, COALESCE(NULL, 5) / 2 AS c FROM orders",
     "SELECT id, CASE WHEN amount > 2 THEN 3.5 ELSE 1.5 END, 2.5 FROM orders",
     "SELECT id, CASE WHEN amount > 2 THEN 3 ELSE 1 END, 2 FROM orders"),
    # Nested: the inner quotient's kind decides the outer one's.
    ("nested", "SELECT id, 9 / 2 / 2 AS l, (7 + 2) / 2 AS p FROM orders WHERE id < 3",
     "SELECT id, 2.25, 4.5 FROM orders WHERE id < 3", "SELECT id, 2, 4 FROM orders WHERE id < 3"),
    # A decimal keeps the fraction in both kinds of source (but SQLite's, whose DECIMAL is an affinity that
    # keeps an integer whole: its engine is its reference).
    ("decimal-cast", "SELECT id, CAST(amount AS DECIMAL(10, 2)) / 4 AS q FROM orders",
     "SELECT id, amount / 4.0 FROM orders", "SELECT id, amount / 4.0 FROM orders"),
    # A window keeps its call's type, and a scalar subquery its value's.
    ("window", "SELECT id, COUNT(*) OVER () / 5 AS q, ROW_NUMBER() OVER (ORDER BY id) / 4 AS r FROM orders",
     "SELECT id, 2.4, ROW_NUMBER() OVER (ORDER BY id) / 4.0 FROM orders",
     "SELECT id, 2, ROW_NUMBER() OVER (ORDER BY id) / 4 FROM orders"),
    ("subquery", "SELECT id, (SELECT COUNT(*) FROM items) / 4 AS q FROM orders WHERE (SELECT COUNT(*) FROM orders) / 5 = 2",
     "SELECT id, 2.5 FROM orders WHERE false", "SELECT id, 2 FROM orders"),
    # A derived table's column whose select list shows it whole, plain and qualified.
    ("derived", "SELECT id, q / 4 AS a, d.c / 5 AS b FROM (SELECT id, CAST(amount AS INT) AS q, COUNT(*) OVER () AS c "
     "FROM orders) d WHERE q / 2 >= 1",
     "SELECT id, amount / 4.0, 2.4 FROM orders WHERE amount / 2.0 >= 1",
     "SELECT id, amount / 4, 2 FROM orders WHERE amount / 2 >= 1"),
)
# A whole column read from a query in every place one can stand: a named query, one with a column list, a
# derived table inside another, a column list on a derived table, a member of UNION ALL, and the clauses
# of the query reading it (GROUP BY, ORDER BY, a join's ON, a subquery of WHERE reading a named query).
DERIVED_PLACE_FORMS = (
    ("derived-cte", "WITH d AS (SELECT item_id, COUNT(*) AS c FROM orders GROUP BY item_id) SELECT item_id, c / 2 AS q FROM d",
     "SELECT item_id, COUNT(*) / 2.0 FROM orders GROUP BY item_id",
     "SELECT item_id, COUNT(*) / 2 FROM orders GROUP BY item_id"),
    ("derived-nested", "SELECT i, c / 2 AS q FROM (SELECT i, c FROM (SELECT item_id AS i, COUNT(*) AS c FROM orders "
     "GROUP BY item_id) x) y",
     "SELECT item_id, COUNT(*) / 2.0 FROM orders GROUP BY item_id",
     "SELECT item_id, COUNT(*) / 2 FROM orders GROUP BY item_id"),
    ("derived-union", "SELECT c / 5 AS q FROM (SELECT COUNT(*) AS c FROM orders UNION ALL SELECT 7 AS c) d",
     "SELECT 2.4 UNION ALL SELECT 1.4", "SELECT 2 UNION ALL SELECT 1"),
    ("derived-group-by", "SELECT q / 5 AS k, COUNT(*) AS n FROM (SELECT CAST(id AS INT) AS q FROM orders) d "
     "GROUP BY q / 5",
     "SELECT id / 5.0, 1 FROM orders", "SELECT id / 5, COUNT(*) FROM orders GROUP BY id / 5"),
    ("derived-clauses", "WITH d AS (SELECT item_id, COUNT(*) AS c FROM orders GROUP BY item_id) SELECT items.id FROM d "
     "JOIN items ON d.c / 2 + 3 = items.id WHERE items.id IN (SELECT c / 2 + 3 FROM d) ORDER BY d.c / 2, items.id",
     "SELECT id FROM (VALUES (4), (4), (4), (4)) v(id)",
     "SELECT id FROM (VALUES (3), (3), (3), (3), (4), (4), (4), (4)) v(id) ORDER BY id"),
)
# A named query counts only where it is in view: one defined inside a subquery (of the select list, EXISTS,
# IN) leaves the outer query reading the table of that name, and an inner one of the same name shadows the
# outer, whole or not. In the dialects whose subqueries take WITH (as documented).
SCOPED_CTE_FORMS = (
    ("cte-out-of-view-scalar", "SELECT id, (WITH items AS (SELECT 7 AS price) SELECT price FROM items) AS s, "
     "price / 2 AS h FROM items", "SELECT id, 7, price / 2 FROM items", "SELECT id, 7, price / 2 FROM items"),
    ("cte-out-of-view-exists", "SELECT id, price / 2 AS h FROM items WHERE EXISTS (WITH items AS (SELECT 1 AS price) "
     "SELECT price / 2 FROM items)", "SELECT id, price / 2 FROM items", "SELECT id, price / 2 FROM items"),
    ("cte-out-of-view-in", "SELECT id, price / 2 AS h FROM items WHERE id IN (WITH items AS (SELECT 3 AS id) "
     "SELECT id FROM items)", "SELECT id, price / 2 FROM items WHERE id = 3",
     "SELECT id, price / 2 FROM items WHERE id = 3"),
    ("cte-shadowed-by-fraction", "WITH d AS (SELECT COUNT(*) AS c FROM orders) SELECT id, (WITH d AS (SELECT 7.5 AS c) "
     "SELECT c / 2 FROM d) AS s FROM items WHERE id < 3", "SELECT id, 3.75 FROM items WHERE id < 3",
     "SELECT id, 3.75 FROM items WHERE id < 3"),
    ("cte-shadowed-by-whole", "WITH d AS (SELECT 7.5 AS c) SELECT (WITH d AS (SELECT 7 AS c) SELECT c / 2 FROM d) AS s, "
     "c / 2 AS t FROM d", "SELECT 3.5, 3.75", "SELECT 3, 3.75"),
)
NESTED_WITH_SOURCES = frozenset({"athena", "bigquery", "clickhouse", "databricks", "doris", "duckdb", "hive", "mysql",
                                 "oracle", "postgres", "presto", "redshift", "singlestore", "snowflake", "spark",
                                 "sqlite", "starrocks", "tidb", "trino"})
# The sources whose nested WITH is moved to the statement's front refuse by name a nested name that is used
# elsewhere in the statement.
HOISTED_WITH_SOURCES = ("databricks", "hive", "spark")
HOISTED_WITH_REFUSED = ("cte-out-of-view-scalar", "cte-shadowed-by-fraction", "cte-shadowed-by-whole")
HOISTED_WITH_REFUSALS = tuple(("division", HOISTED_WITH_SOURCES, sql, "nested WITH name")
                              for form, sql, _, _ in SCOPED_CTE_FORMS if form in HOISTED_WITH_REFUSED)


def scoped_cte_forms(source):
    if source not in NESTED_WITH_SOURCES:
        return ()
    return tuple(f for f in SCOPED_CTE_FORMS if source not in HOISTED_WITH_SOURCES or f[0] not in HOISTED_WITH_REFUSED)

# A named query that reads its own name is recursive where the dialect's fact says so without the RECURSIVE word
# (with_recurses_unmarked); the targets need the word. The dialect's query of one row, where it is not SELECT 2.
RECURSIVE_WITHOUT_WORD_ONE_ROW = {"oracle": "SELECT 2 FROM dual"}
RECURSIVE_WITHOUT_WORD_FORMS = (
    ("self-reading", "WITH r (n) AS ({one} UNION ALL SELECT n + 1 FROM r WHERE n < 5) SELECT n, n / 2 AS h FROM r ORDER BY n"),
    ("after-another", "WITH a (k) AS ({one}), r (n) AS (SELECT k FROM a UNION ALL SELECT n + 1 FROM r WHERE n < 5) "
     "SELECT n, n / 2 AS h FROM r ORDER BY n"),
)


# ClickHouse's integer types by their width in bits (as documented), cast to within their bounds; INT8 names
# another type elsewhere.
CLICKHOUSE_INTEGER_SQL = ("SELECT CAST(-128 AS Int8) AS a, CAST(127 AS Int8) AS b, CAST(32767 AS Int16) AS c, "
                          "CAST(2147483647 AS Int32) AS d, CAST(9223372036854775807 AS Int64) AS e, CAST(255 AS UInt8) AS f, "
                          "CAST(65535 AS UInt16) AS g, CAST(4294967295 AS UInt32) AS h, "
                          "CAST(18446744073709551615 AS UInt64) AS i, CAST(-5 AS Nullable(Int8)) AS j")
CLICKHOUSE_INTEGER_REFERENCE = ("SELECT -128, 127, 32767, 2147483647, 9223372036854775807, 255, 65535, 4294967295, "
                                "18446744073709551615, -5")


def integer_width_cases(facts):
    return [case("integer-width", "clickhouse", "clickhouse", CLICKHOUSE_INTEGER_SQL, CLICKHOUSE_INTEGER_REFERENCE)]


# A cast to a sized integer type of a whole number outside its range keeps its low bits where the dialect's
# integer_casts_wrap fact says so (ClickHouse, as documented: CAST(-1 AS UInt8) is 255). The references are
# the wrapped values, worked out here from the widths, not from the translation's rule.
WRAPPED_WIDTHS = {"Int8": (8, True), "Int16": (16, True), "Int32": (32, True), "UInt8": (8, False),
                  "UInt16": (16, False), "UInt32": (32, False), "TINYINT": (8, True), "SMALLINT": (16, True),
                  "INT": (32, True), "Nullable(UInt8)": (8, False)}
WRAPPED_LITERALS = (("UInt8", -1), ("UInt8", 300), ("Int8", 200), ("Int8", -129), ("UInt16", 70000),
                    ("Int16", -40000), ("UInt32", -1), ("Int32", 3000000000), ("TINYINT", 130), ("SMALLINT", 32768),
                    ("INT", -2147483649), ("Nullable(UInt8)", -5), ("UInt8", 255), ("Int8", -128))
# Operands the text shows whole (a bare column's type is not known), over the items' name lengths (3 to 5),
# reaching past each bound.
WRAPPED_COLUMNS = (("UInt8", "LENGTH(name) * 100 - 400"), ("Int8", "LENGTH(name) * 40"), ("UInt16", "LENGTH(name) - 20"),
                   ("Int16", "LENGTH(name) * 8000"), ("UInt32", "LENGTH(name) - 6"))


def _wrapped(type_name, value):
    bits, signed = WRAPPED_WIDTHS[type_name]
    m = 1 << bits
    v = value % m
    return v - m if signed and v >= m // 2 else v


def wrapped_integer_cast_cases(facts):
    from .schema import ROWS
    sources = sorted(d for d, f in facts.items() if f.get("integer_casts_wrap") == "true")
    literal_sql = "SELECT " + ", ".join(f"CAST({v} AS {t}) AS c{i}" for i, (t, v) in enumerate(WRAPPED_LITERALS))
    literal_ref = "SELECT " + ", ".join(str(_wrapped(t, v)) for t, v in WRAPPED_LITERALS)
    column_sql = ("SELECT id, " + ", ".join(f"CAST({x} AS {t}) AS c{i}" for i, (t, x) in enumerate(WRAPPED_COLUMNS))
                  + " FROM items ORDER BY id")
    rows = []
    for (id_, name, *_rest) in ROWS["items"]:
        n = len(name)
        values = {"LENGTH(name) * 100 - 400": n * 100 - 400, "LENGTH(name) * 40": n * 40, "LENGTH(name) - 20": n - 20,
                  "LENGTH(name) * 8000": n * 8000, "LENGTH(name) - 6": n - 6}
        rows.append("(" + ", ".join([str(id_)] + [str(_wrapped(t, values[x])) for t, x in WRAPPED_COLUMNS]) + ")")
    column_ref = (f"SELECT * FROM (VALUES {', '.join(rows)}) AS v (id, {', '.join(f'c{i}' for i in range(len(WRAPPED_COLUMNS)))}) "
                  "ORDER BY id")
    # The 64-bit unsigned type lifts a negative value by 2^64; SQLite has no type that holds it (refused).
    unsigned_sql = "SELECT CAST(-1 AS UInt64) AS a, CAST(-5 * 2 AS UInt64) AS b, CAST(7 AS UInt64) AS c"
    unsigned_ref = f"SELECT {2 ** 64 - 1}, {2 ** 64 - 10}, 7"
    wide = [t for t in ENGINES if t != "sqlite"]
    return [c for source in sources for c in (
        case("wrapped-integer-cast", "literals", source, literal_sql, literal_ref),
        case("wrapped-integer-cast", "whole-operands", source, column_sql, column_ref),
        case("wrapped-integer-cast", "unsigned-64", source, unsigned_sql, unsigned_ref, targets=wide))]


# Aggregates each dialect spells under a name of its own, over each distinct value once: (source, calls of
# {x}, PostgreSQL's reference as documented, or None for an engine). The quantities repeat, so a call that
# forgets DISTINCT reads other numbers.
DISTINCT_COUNTS = (
    ("tsql", "COUNT_BIG(DISTINCT {x}), COUNT_BIG(DISTINCT {x}) / 2", "COUNT(DISTINCT {x}), COUNT(DISTINCT {x}) / 2"),
    ("fabric", "COUNT_BIG(DISTINCT {x})", "COUNT(DISTINCT {x})"),
    # BigQuery's COUNTIF(DISTINCT c) counts the distinct true values of c: 1 where any is true, else 0.
    ("bigquery", "COUNTIF(DISTINCT {x} > 2), COUNTIF({x} > 2)",
     "COUNT(DISTINCT CASE WHEN {x} > 2 THEN TRUE END), COUNT(CASE WHEN {x} > 2 THEN 1 END)"),
)
DISTINCT_STATISTICS = (
    ("snowflake", "VARIANCE_POP(DISTINCT {x}), STDDEV(DISTINCT {x}), VARIANCE(DISTINCT {x})",
     "VAR_POP(DISTINCT {x}), STDDEV_SAMP(DISTINCT {x}), VAR_SAMP(DISTINCT {x})"),
    ("spark", "STD(DISTINCT {x}), VARIANCE(DISTINCT {x})", "STDDEV_SAMP(DISTINCT {x}), VAR_SAMP(DISTINCT {x})"),
    ("oracle", "STDDEV(DISTINCT {x}), VARIANCE(DISTINCT {x})", "STDDEV_SAMP(DISTINCT {x}), VAR_SAMP(DISTINCT {x})"),
    ("duckdb", "STDDEV(DISTINCT {x}), VARIANCE(DISTINCT {x}), VAR_POP(DISTINCT {x})", None),
    ("postgres", "STDDEV_POP(DISTINCT {x}), VAR_SAMP(DISTINCT {x})", None),
    ("tsql", "STDEV(DISTINCT {x}), STDEVP(DISTINCT {x}), VAR(DISTINCT {x}), VARP(DISTINCT {x})",
     "STDDEV_SAMP(DISTINCT {x}), STDDEV_POP(DISTINCT {x}), VAR_SAMP(DISTINCT {x}), VAR_POP(DISTINCT {x})"),
)
# The deviations and variances a dialect names on its own, over every row, which every engine target computes
# (SQLite from sums): (source, calls of {x}, PostgreSQL's reference as documented).
NAMED_STATISTICS = (
    ("tsql", "STDEV({x}), STDEVP({x}), VAR({x}), VARP({x} * 2)",
     "STDDEV_SAMP({x}), STDDEV_POP({x}), VAR_SAMP({x}), VAR_POP({x} * 2)"),
    ("fabric", "STDEV({x}), VARP({x})", "STDDEV_SAMP({x}), VAR_POP({x})"),
)
# ALL before an aggregate's argument takes every value, as no word does.
ALL_STATISTICS = (
    ("tsql", "STDEV(ALL {x}), STDEVP(ALL {x}), VAR(ALL {x}), VARP(ALL {x}), SUM(ALL {x})",
     "STDDEV_SAMP({x}), STDDEV_POP({x}), VAR_SAMP({x}), VAR_POP({x}), SUM({x})"),
    ("postgres", "STDDEV_SAMP(ALL {x}), VAR_POP(ALL {x}), AVG(ALL {x}), SUM(ALL {x})", None),
)
# ALL in a text aggregate is every value, as without DISTINCT. The length of the joined text does not depend on the
# order where the source gives none. The Oracle reference is written by hand from its documentation of LISTAGG.
# SQLite here orders no GROUP_CONCAT, so the ordered forms are refused there by name.
ORDERED_TEXT_TARGETS = ("postgres", "mysql", "duckdb")
ALL_TEXT_AGGREGATES = (
    ("postgres", "ordered", "STRING_AGG(ALL CAST({x} AS TEXT), ',' ORDER BY {x})", None, ORDERED_TEXT_TARGETS),
    ("postgres", "length", "LENGTH(STRING_AGG(ALL CAST({x} AS TEXT), '-'))", None, ENGINES),
    ("duckdb", "length", "LENGTH(STRING_AGG(ALL CAST({x} AS VARCHAR), ','))", None, ENGINES),
    ("sqlite", "length", "LENGTH(GROUP_CONCAT(ALL {x})), LENGTH(GROUP_CONCAT(ALL {x}, '--'))", None, ENGINES),
    ("oracle", "ordered", "LISTAGG(ALL {x}, ',') WITHIN GROUP (ORDER BY {x})",
     "STRING_AGG(CAST({x} AS TEXT), ',' ORDER BY {x})", ORDERED_TEXT_TARGETS),
)
# The engine targets whose variances and deviations take DISTINCT (as documented: MariaDB's take none, and
# SQLite's are written out of sums, which cannot count a value once).
STATISTICS_DISTINCT_TARGETS = ("postgres", "duckdb")


def _distinct_select(text):
    return (f"SELECT shop_id, {text.format(x='qty')} FROM items WHERE shop_id IS NOT NULL GROUP BY shop_id "
            "ORDER BY shop_id")


def distinct_aggregate_cases(facts):
    out = [case("distinct-aggregate", "count", source, _distinct_select(calls), _distinct_select(reference))
           for source, calls, reference in DISTINCT_COUNTS]
    out += [case("distinct-aggregate", "statistics", source, _distinct_select(calls),
                 None if reference is None else _distinct_select(reference), targets=STATISTICS_DISTINCT_TARGETS)
            for source, calls, reference in DISTINCT_STATISTICS]
    out += [case("distinct-aggregate", "named-statistics", source, _distinct_select(calls), _distinct_select(reference))
            for source, calls, reference in NAMED_STATISTICS]
    out += [case("distinct-aggregate", "all-statistics", source, _distinct_select(calls),
                 None if reference is None else _distinct_select(reference))
            for source, calls, reference in ALL_STATISTICS]
    out += [case("distinct-aggregate", f"all-text-{form}", source, _distinct_select(calls),
                 None if reference is None else _distinct_select(reference), targets=targets)
            for source, form, calls, reference, targets in ALL_TEXT_AGGREGATES]
    return out


def distinct_aggregate_refusals(facts):
    return [(source, target, _distinct_select(calls), "DISTINCT") for source, calls, _ in DISTINCT_STATISTICS
            for target in ENGINES if target not in STATISTICS_DISTINCT_TARGETS and target != source]


def recursive_with_cases(facts):
    """The quotient is whole where the dialect's integer_division fact says it truncates."""
    def reference(source):
        divisor = "2" if facts[source].get("integer_division") == "Truncating" else "2.0"
        return f"SELECT n, n / {divisor} FROM (VALUES (2), (3), (4), (5)) v(n) ORDER BY n"
    sources = sorted(d for d, f in facts.items() if f.get("with_recurses_unmarked") == "true")
    return [case("recursive-with", form, source, sql.format(one=RECURSIVE_WITHOUT_WORD_ONE_ROW.get(source, "SELECT 2")),
                 None if source in ENGINES else reference(source))
            for source in sources for form, sql in RECURSIVE_WITHOUT_WORD_FORMS]


# A NULL member takes the other members' type: a column whole in every other row stays whole.
NULL_MEMBER_FORMS = (
    ("derived-null-union", "SELECT c / 5 AS q FROM (SELECT COUNT(*) AS c FROM orders UNION ALL SELECT NULL) d",
     "SELECT 2.4 UNION ALL SELECT NULL", "SELECT 2 UNION ALL SELECT NULL"),
)
COLUMN_LIST_NULL_FORMS = (
    ("derived-null-values", "SELECT x / 2 AS q FROM (VALUES (7), (-7), (NULL)) AS v (x)",
     "SELECT 3.5 UNION ALL SELECT -3.5 UNION ALL SELECT NULL", "SELECT 3 UNION ALL SELECT -3 UNION ALL SELECT NULL"),
)
# A recursive query's column is whole where its first member gives a whole number and each later row is built
# from whole numbers of the rows before; a column that gains a fraction stays exact. In the dialects that write
# WITH RECURSIVE (as documented).
RECURSIVE_WITH_SOURCES = ("athena", "bigquery", "duckdb", "mysql", "postgres", "presto", "redshift", "snowflake",
                          "sqlite", "trino")
RECURSIVE_FORM = (
    "derived-recursive", "WITH RECURSIVE r AS (SELECT 1 AS n, 0.5 AS f UNION ALL SELECT n + 1, f + 1 FROM r WHERE n < 5) "
    "SELECT n, n / 2 AS h, f / 2 AS g FROM r ORDER BY n",
    "SELECT n, n / 2.0, (n - 0.5) / 2 FROM (VALUES (1), (2), (3), (4), (5)) v(n) ORDER BY n",
    "SELECT n, n / 2, (n - 0.5) / 2 FROM (VALUES (1), (2), (3), (4), (5)) v(n) ORDER BY n")
# The same through column lists, in the dialects that write them (as documented).
COLUMN_LIST_PLACE_FORMS = (
    ("derived-cte-columns", "WITH d (i, c) AS (SELECT item_id, COUNT(*) FROM orders GROUP BY item_id) "
     "SELECT i, c / 2 AS q FROM d",
     "SELECT item_id, COUNT(*) / 2.0 FROM orders GROUP BY item_id",
     "SELECT item_id, COUNT(*) / 2 FROM orders GROUP BY item_id"),
    ("derived-columns", "SELECT i, c / 2 AS q FROM (SELECT item_id, COUNT(*) FROM orders GROUP BY item_id) AS d (i, c)",
     "SELECT item_id, COUNT(*) / 2.0 FROM orders GROUP BY item_id",
     "SELECT item_id, COUNT(*) / 2 FROM orders GROUP BY item_id"),
    ("derived-values", "SELECT x / 2 AS q FROM (VALUES (7), (9)) AS v (x)",
     "SELECT 3.5 UNION ALL SELECT 4.5", "SELECT 3 UNION ALL SELECT 4"),
)
COLUMN_LIST_SOURCES = ("postgres", "duckdb", "trino", "presto", "athena", "tsql", "snowflake", "spark", "databricks",
                       "redshift")
# The same over a derived table without a name, in the dialects that allow one (as documented; the engine
# dialects run).
UNNAMED_DERIVED_SOURCES = ("trino", "presto", "athena", "sqlite", "duckdb", "snowflake", "spark", "databricks")
UNNAMED_DERIVED_FORM = ("unnamed-derived", "SELECT q / 4 AS a, q / 5 AS b FROM (SELECT COUNT(*) AS q FROM orders)",
                        "SELECT COUNT(*) / 4.0, COUNT(*) / 5.0 FROM orders", "SELECT COUNT(*) / 4, COUNT(*) / 5 FROM orders")
# A difference of dates counts days, a whole number, in the dialects whose date less a date is one (as
# documented): it divides as integers do.
DATE_DIFFERENCE_SOURCES = ("postgres", "redshift", "duckdb", "snowflake", "oracle")
DATE_DIFFERENCE_FORM = (
    "date-difference", "SELECT id, (placed - DATE '2024-01-01') / 7 AS w, (DATE '2024-12-31' - placed) / 10 AS r FROM orders",
    "SELECT id, (placed - DATE '2024-01-01') / 7.0, (DATE '2024-12-31' - placed) / 10.0 FROM orders",
    "SELECT id, (placed - DATE '2024-01-01') / 7, (DATE '2024-12-31' - placed) / 10 FROM orders")
# A count spelt as a call of its own (as documented), divided.
COUNT_CALLS = {"tsql": "COUNT_BIG(*)", "fabric": "COUNT_BIG(*)"}
COUNT_CALL_FORM = ("SELECT item_id, {c} / 2 AS q FROM orders GROUP BY item_id",
                   "SELECT item_id, COUNT(*) / 2.0 FROM orders GROUP BY item_id",
                   "SELECT item_id, COUNT(*) / 2 FROM orders GROUP BY item_id")
# The date difference calls divided, in each dialect's spelling ({d} the days of placed since 2024-01-01).
DATE_DIFFERENCE_CALLS = {
    "mysql": "DATEDIFF(placed, DATE '2024-01-01')", "snowflake": "DATEDIFF(day, DATE '2024-01-01', placed)",
    "tsql": "DATEDIFF(day, '2024-01-01', placed)", "duckdb": "DATE_DIFF('day', DATE '2024-01-01', placed)",
    "bigquery": "DATE_DIFF(placed, DATE '2024-01-01', DAY)", "spark": "DATEDIFF(placed, DATE '2024-01-01')",
}
DATE_DIFFERENCE_CALL_FORM = ("SELECT id, {d} / 7 AS w FROM orders",
                             "SELECT id, (placed - DATE '2024-01-01') / 7.0 FROM orders",
                             "SELECT id, (placed - DATE '2024-01-01') / 7 FROM orders")
# Where the source's `/` keeps the fraction whatever the operands, a quotient of columns keeps it too, in
# every clause; a decimal column stays exact. (A truncating source's column quotient keeps the target's
# reading: the column's type is not in the text.)
EXACT_COLUMN_FORMS = (
    ("columns", "SELECT id, amount / item_id AS q FROM orders WHERE amount / 4 >= 1",
     "SELECT id, CAST(amount AS NUMERIC) / item_id FROM orders WHERE amount >= 4"),
    ("column-aggregates", "SELECT item_id, SUM(amount) / COUNT(*) AS q FROM orders GROUP BY item_id "
     "HAVING SUM(amount) / COUNT(*) > 2",
     "SELECT item_id, CAST(SUM(amount) AS NUMERIC) / COUNT(*) FROM orders GROUP BY item_id "
     "HAVING CAST(SUM(amount) AS NUMERIC) / COUNT(*) > 2"),
    ("decimal-column", "SELECT id, price / qty AS q FROM items WHERE qty > 0", "SELECT id, price / qty FROM items WHERE qty > 0"),
)
# A zero divisor where the source's division_by_zero fact is "Null": NULL on every target. A source whose
# division fails has no rows to keep; one that gives an infinity is below.
ZERO_DIVISION_FORMS = (
    ("zero-literal", "SELECT id, amount / 0 AS z FROM orders", "SELECT id, CAST(NULL AS NUMERIC) FROM orders"),
    ("zero-column", "SELECT id, 10 / (amount - amount) AS z FROM orders",
     "SELECT id, CAST(NULL AS NUMERIC) FROM orders"),
    # A remainder by zero follows the division.
    ("zero-remainder", "SELECT id, CAST(amount AS INT) % 0 AS z FROM orders", "SELECT id, CAST(NULL AS INT) FROM orders"),
    ("zero-remainder-column", "SELECT id, 10 % (id - id) AS z FROM orders", "SELECT id, CAST(NULL AS INT) FROM orders"),
)
# The whole quotient's own spelling, where a source of that fact has one.
ZERO_QUOTIENTS = {"mysql": "DIV", "tidb": "DIV", "singlestore": "DIV", "doris": "DIV", "starrocks": "DIV", "hive": "DIV",
                  "spark": "DIV"}


# A zero divisor where the division_by_zero fact is "Infinite": DuckDB's and ClickHouse's `/` give an
# infinity of the dividend's sign, and NaN for 0 / 0 (both document it; DuckDB's engine shows it, ClickHouse
# runs on no engine here). The references are PostgreSQL's float infinities. The rows hold as multisets.
INFINITE_DIVISION_FORMS = (
    ("infinity-literal", "SELECT id, amount / 0 AS z, -amount / 0 AS n FROM orders",
     "SELECT id, CAST('Infinity' AS DOUBLE PRECISION), CAST('-Infinity' AS DOUBLE PRECISION) FROM orders"),
    ("infinity-column", "SELECT id, 10 / (amount - amount) AS z, (amount - amount) / (amount - amount) AS nan "
     "FROM orders", "SELECT id, CAST('Infinity' AS DOUBLE PRECISION), CAST('NaN' AS DOUBLE PRECISION) FROM orders"),
)


# Where the remainder_by_zero_is_dividend fact holds (Oracle's MOD), a remainder by zero is the dividend on
# every target; a divisor too costly to write twice is refused by name.
DIVIDEND_REMAINDER_FORMS = (
    ("zero-remainder-dividend", "SELECT id, MOD(amount, id - id) AS z, MOD(7, 0) AS k, MOD(amount, 4) AS m FROM orders",
     "SELECT id, amount, 7, amount % 4 FROM orders"),
)
DIVIDEND_REMAINDER_REFUSED = "SELECT MOD(amount, (SELECT MIN(id) - 1 FROM items)) FROM orders"


# A whole quotient of numbers with a fraction: cut toward zero where the whole_quotient_divides_fractions
# fact is false (MySQL's DIV, as its documentation has it), divided exactly where it is true (DuckDB's //).
WHOLE_QUOTIENT_OF_FRACTIONS = {
    "mysql": "DIV", "tidb": "DIV", "singlestore": "DIV", "doris": "DIV", "starrocks": "DIV", "duckdb": "//",
}


def whole_quotient_cases(facts):
    out = []
    for source, op in sorted(WHOLE_QUOTIENT_OF_FRACTIONS.items()):
        exact = facts[source].get("whole_quotient_divides_fractions") == "true"
        sql = f"SELECT id, 7 {op} 2.5 AS q, 7.5 {op} 2 AS r, -7.5 {op} 2 AS n FROM orders WHERE id < 3"
        reference = ("SELECT id, 2.8, 3.75, -3.75 FROM orders WHERE id < 3" if exact
                     else "SELECT id, 2, 3, -3 FROM orders WHERE id < 3")
        out.append(case("division", "whole-quotient-fraction", source, sql,
                        None if source in ENGINES else reference))
    return out


# The whole quotient as a call, DIV(a, b), cut toward zero, in the dialects that read it as a call (as
# documented; PostgreSQL's runs; Spark's DIV is an operator); PostgreSQL's takes fractions too.
DIV_CALL_SOURCES = ("postgres", "bigquery")
DIV_CALL_SQL = "SELECT id, DIV(-7, 2) AS q, DIV(amount, 4) AS a, DIV(-amount, 4) AS n FROM orders"
DIV_CALL_REFERENCE = "SELECT id, -3, amount / 4, -amount / 4 FROM orders"


def div_call_cases(facts):
    out = [case("division", "div-call", source, DIV_CALL_SQL, None if source in ENGINES else DIV_CALL_REFERENCE)
           for source in DIV_CALL_SOURCES]
    out.append(case("division", "div-call-fraction", "postgres",
                    "SELECT id, DIV(7.5, 2) AS q, DIV(-7.5, 2) AS n FROM orders WHERE id < 3"))
    return out


# A remainder by % of numbers with a fraction: of their whole parts where the remainder_cuts_operands fact
# holds (SQLite, as its documentation has it: its MOD() keeps the fraction), of the values elsewhere (the
# others document % of decimals). The integer column stays as it is written.
REMAINDER_OPERATOR = ("duckdb", "mysql", "postgres", "redshift", "snowflake", "spark", "sqlite", "trino", "tsql")


def remainder_of_fractions_cases(facts):
    out = []
    for source in REMAINDER_OPERATOR:
        cut = facts[source].get("remainder_cuts_operands") == "true"
        sql = "SELECT id, 7.5 % 2 AS r, -7.5 % 2 AS n, 7 % 2.5 AS k, 7.9 % 3 AS m, id % 2 AS i FROM orders WHERE id < 4"
        reference = ("SELECT id, 1, -1, 1, 1, id % 2 FROM orders WHERE id < 4" if cut
                     else "SELECT id, 1.5, -1.5, 2.0, 1.9, id % 2 FROM orders WHERE id < 4")
        out.append(case("division", "remainder-fraction", source, sql, None if source in ENGINES else reference))
    return out


# Operations PostgreSQL has for exact numbers alone (its remainder, ROUND and TRUNC to places, LOG to a
# base), on values the text shows or cannot rule out to be doubles: a cast, an exponent literal, a call
# that gives a double of a double (SQRT, a statistic, ROUND of one) or a scalar subquery. Each engine
# source is its own reference; T-SQL's is written by hand (its STDEV and float casts are doubles).
DOUBLE_OPERAND_FORMS = (
    ("round-places", "SELECT id, ROUND(SQRT(amount), 2) AS r, ROUND(amount / 3e0, 1) AS t, "
     "ROUND((SELECT MAX(CAST(amount AS DOUBLE)) FROM orders) / 7, 3) AS q FROM orders", None),
    ("remainder", "SELECT id, CAST(amount AS DOUBLE) % 4 AS m, ROUND(amount * 1.0e0) % 3 AS h, "
     "SQRT(amount * amount) % 2 AS s FROM orders", None),
    ("remainder-condition", "SELECT id FROM orders WHERE ROUND(amount * 1e0) % 2 = 1", None),
    ("statistics", "SELECT item_id, ROUND(STDDEV_SAMP(CAST(amount AS DOUBLE)), 3) AS s, "
     "ROUND(AVG(CAST(amount AS DOUBLE)), 2) AS a, COUNT(*) % 2 AS n FROM orders GROUP BY item_id", None),
)
DOUBLE_OPERAND_SOURCES = ("mysql", "duckdb", "sqlite")
DOUBLE_OPERAND_TSQL = (
    ("statistics", "SELECT item_id, ROUND(STDEV(amount), 2) AS s, ROUND(VARP(CAST(amount AS FLOAT)), 3) AS v "
     "FROM orders GROUP BY item_id",
     "SELECT item_id, ROUND(STDDEV_SAMP(amount), 2), ROUND(VAR_POP(amount), 3) FROM orders GROUP BY item_id"),
    ("remainder", "SELECT id, CAST(amount AS FLOAT) % 4 AS m, ROUND(CAST(amount AS FLOAT) * 2, 0) % 3 AS h FROM orders",
     "SELECT id, amount % 4, amount * 2 % 3 FROM orders"),
)


def double_operand_cases(facts):
    # SQLite has no deviations of its own to start from.
    out = [case("double-operands", form, source, sql)
           for form, sql, _ in DOUBLE_OPERAND_FORMS for source in DOUBLE_OPERAND_SOURCES
           if not (form == "statistics" and source == "sqlite")]
    # MySQL's LOG to a base, of a double.
    out.append(case("double-operands", "log-base", "mysql",
                    "SELECT id, ROUND(LOG(2, CAST(amount AS DOUBLE)), 4) AS l, LOG(2, amount * 1e0) > 1 AS g FROM orders"))
    out += [case("double-operands", form, "tsql", sql, reference) for form, sql, reference in DOUBLE_OPERAND_TSQL]
    return out


def dividend_remainder_refusals(facts):
    """(source, target, text, name in the error) of a remainder whose divisor cannot be tested twice."""
    return [(source, target, DIVIDEND_REMAINDER_REFUSED, "MOD by a computed divisor")
            for source in sorted(facts) if facts[source].get("remainder_by_zero_is_dividend") == "true"
            for target in ENGINES if facts[target].get("remainder_by_zero_is_dividend") != "true"]


def division_cases(facts):
    """An engine source is its own reference, which holds its facts to the engine."""
    out = []

    def case_of(form, source, sql, reference):
        out.append(case("division", form, source, sql, None if source in ENGINES else reference))

    for source in sorted(d for d in facts if d != "generic"):
        how = facts[source].get("integer_division")
        if how in ("Exact", "Truncating"):
            for form, sql, exact, truncating in (DIVISION_FORMS + DERIVED_PLACE_FORMS + NULL_MEMBER_FORMS +
                                                 scoped_cte_forms(source) +
                                                 (COLUMN_LIST_PLACE_FORMS + COLUMN_LIST_NULL_FORMS
                                                  if source in COLUMN_LIST_SOURCES else ()) +
                                                 ((DATE_DIFFERENCE_FORM,) if source in DATE_DIFFERENCE_SOURCES else ()) +
                                                 ((RECURSIVE_FORM,) if source in RECURSIVE_WITH_SOURCES else ()) +
                                                 ((UNNAMED_DERIVED_FORM,) if source in UNNAMED_DERIVED_SOURCES else ())):
                case_of(form, source, sql, exact if how == "Exact" else truncating)
        if how in ("Exact", "Truncating") and source in COUNT_CALLS:
            sql, exact, truncating = COUNT_CALL_FORM
            case_of("count-call", source, sql.format(c=COUNT_CALLS[source]), exact if how == "Exact" else truncating)
        if how in ("Exact", "Truncating") and source in DATE_DIFFERENCE_CALLS:
            sql, exact, truncating = DATE_DIFFERENCE_CALL_FORM
            case_of("date-difference-call", source, sql.format(d=DATE_DIFFERENCE_CALLS[source]),
                    exact if how == "Exact" else truncating)
        if how == "Exact":
            for form, sql, reference in EXACT_COLUMN_FORMS:
                case_of(form, source, sql, reference)
        if facts[source].get("division_by_zero") == "Null":
            for form, sql, reference in ZERO_DIVISION_FORMS:
                case_of(form, source, sql, reference)
            if source in ZERO_QUOTIENTS:
                case_of("zero-quotient", source, f"SELECT id, 10 {ZERO_QUOTIENTS[source]} (id - id) AS z FROM orders",
                        "SELECT id, CAST(NULL AS INT) FROM orders")
        if facts[source].get("remainder_by_zero_is_dividend") == "true":
            for form, sql, reference in DIVIDEND_REMAINDER_FORMS:
                case_of(form, source, sql, reference)
        if facts[source].get("division_by_zero") == "Infinite":
            for form, sql, reference in INFINITE_DIVISION_FORMS:
                case_of(form, source, sql, reference)
    return out


# ---------------------------------------------------------------- empty strings and empty matches

# Each dialect's spelling of a split at a plain separator and of an array's element count, for the dialects
# whose split_of_empty fact is stated; {x} is the text, {a} the array.
SPLIT_SPELLINGS = {
    "postgres": ("STRING_TO_ARRAY({x}, ',')", "CARDINALITY({a})"),
    "duckdb": ("STRING_SPLIT({x}, ',')", "LEN({a})"),
    "spark": ("SPLIT({x}, ',')", "SIZE({a})"), "databricks": ("SPLIT({x}, ',')", "SIZE({a})"),
    "hive": ("SPLIT({x}, ',')", "SIZE({a})"),
    "snowflake": ("SPLIT({x}, ',')", "ARRAY_SIZE({a})"), "bigquery": ("SPLIT({x}, ',')", "ARRAY_LENGTH({a})"),
    "trino": ("SPLIT({x}, ',')", "CARDINALITY({a})"), "presto": ("SPLIT({x}, ',')", "CARDINALITY({a})"),
    "athena": ("SPLIT({x}, ',')", "CARDINALITY({a})"),
}
# Texts to split, with the element count every dialect agrees on, and whether the text is ''.
NOTE_OR_EMPTY = "COALESCE(note, '')"
SPLIT_TEXTS = (("''", None), ("'a,b'", 2), ("','", 2), (NOTE_OR_EMPTY, None))
# Each dialect's spelling of an empty array of integers and of one of two.
EMPTY_ARRAYS = {
    "postgres": ("CAST(ARRAY[] AS INT[])", "ARRAY[1, 2]"), "duckdb": ("CAST([] AS INT[])", "[1, 2]"),
    "spark": ("ARRAY()", "ARRAY(1, 2)"), "databricks": ("ARRAY()", "ARRAY(1, 2)"), "hive": ("ARRAY()", "ARRAY(1, 2)"),
    "snowflake": ("ARRAY_CONSTRUCT()", "ARRAY_CONSTRUCT(1, 2)"), "bigquery": ("ARRAY<INT64>[]", "[1, 2]"),
    "trino": ("ARRAY[]", "ARRAY[1, 2]"), "presto": ("ARRAY[]", "ARRAY[1, 2]"), "athena": ("ARRAY[]", "ARRAY[1, 2]"),
}
# Where '' is found in a text: each dialect's spellings ({h} the text, {n} what is sought). The position of
# anything in a NULL text is NULL.
POSITION_SPELLINGS = {
    "postgres": ("POSITION({n} IN {h})", "STRPOS({h}, {n})"), "redshift": ("POSITION({n} IN {h})", "STRPOS({h}, {n})"),
    "mysql": ("INSTR({h}, {n})", "LOCATE({n}, {h})"), "tidb": ("INSTR({h}, {n})", "LOCATE({n}, {h})"),
    "singlestore": ("INSTR({h}, {n})", "LOCATE({n}, {h})"), "sqlite": ("INSTR({h}, {n})",),
    "duckdb": ("STRPOS({h}, {n})", "INSTR({h}, {n})", "POSITION({n} IN {h})"),
    "spark": ("INSTR({h}, {n})", "LOCATE({n}, {h})"), "databricks": ("INSTR({h}, {n})", "LOCATE({n}, {h})"),
    "hive": ("INSTR({h}, {n})", "LOCATE({n}, {h})"),
    "trino": ("STRPOS({h}, {n})",), "presto": ("STRPOS({h}, {n})",), "athena": ("STRPOS({h}, {n})",),
    "tsql": ("CHARINDEX({n}, {h})",), "fabric": ("CHARINDEX({n}, {h})",),
}
# The dialects with LPAD and RPAD, which all cut a longer text to the length asked for; and those whose
# REPLACE of '' leaves the text as it is (the Trino family's puts the replacement between every letter, and
# was not checked).
PAD_DIALECTS = ("postgres", "mysql", "duckdb", "oracle", "spark", "databricks", "hive", "snowflake", "bigquery",
                "trino", "presto", "athena", "redshift", "tidb", "singlestore", "teradata", "exasol")
REPLACE_EMPTY_KEEPS = ("postgres", "mysql", "sqlite", "duckdb", "spark", "databricks", "snowflake", "bigquery",
                       "tsql", "redshift")
# Where the source's '' is NULL, so is every text a call makes empty.
EMPTY_RESULT_FORMS = (
    ("trimmed", "SELECT id, TRIM(SUBSTR(note, 5)) AS t, LENGTH(TRIM('  ')) AS l FROM orders",
     "SELECT id, NULLIF(TRIM(SUBSTR(note, 5)), ''), CAST(NULL AS INT) FROM orders"),
    ("replaced", "SELECT id, REPLACE(note, note, '') AS r, NVL(RTRIM(note, 't'), '?') AS t FROM orders",
     "SELECT id, CAST(NULL AS TEXT), COALESCE(NULLIF(RTRIM(note, 't'), ''), '?') FROM orders"),
    ("padded", "SELECT id, LPAD(note, 0, 'x') AS p FROM orders", "SELECT id, CAST(NULL AS TEXT) FROM orders"),
    # Inside a call of three operands too.
    ("nvl2", "SELECT id, NVL2(REPLACE(note, 'gift', ''), 'kept', 'empty') AS k FROM orders",
     "SELECT id, CASE WHEN note IS NULL OR note = 'gift' THEN 'empty' ELSE 'kept' END FROM orders"),
    ("joined-nulls", "SELECT id, note || note AS j, CASE WHEN note || NULL IS NULL THEN 1 ELSE 0 END AS n FROM orders",
     "SELECT id, note || note, CASE WHEN note IS NULL THEN 1 ELSE 0 END FROM orders"),
)
# The targets that have arrays (the array_values setting; SQLite's are JSON arrays, and it has no split);
# the others refuse an array by name.
def _array_targets(facts):
    return [t for t in ENGINES if facts[t].get("array_values") == "true" or t == "sqlite"]


def _split_targets(facts):
    return [t for t in ENGINES if facts[t].get("array_values") == "true"]


def _split_reference(how, x, count):
    if count is not None:
        return str(count)
    empty = "0" if how == "NoElement" else "1"
    return empty if x == "''" else f"CASE WHEN note IS NULL THEN {empty} ELSE 1 END"


def empty_match_cases(facts):
    out = []
    arrays = _array_targets(facts)
    for source in sorted(d for d, f in facts.items() if f.get("split_of_empty") not in (None, "Unstated")):
        how = facts[source]["split_of_empty"]
        split, size = SPLIT_SPELLINGS[source]
        items = [f"{size.format(a=split.format(x=x))} AS n{i}" for i, (x, _) in enumerate(SPLIT_TEXTS)]
        refs = [f"{_split_reference(how, x, n)} AS n{i}" for i, (x, n) in enumerate(SPLIT_TEXTS)]
        out.append(case("empty-match", "split-size", source, f"SELECT id, {', '.join(items)} FROM orders",
                        f"SELECT id, {', '.join(refs)} FROM orders", targets=_split_targets(facts)))
        empty, two = EMPTY_ARRAYS[source]
        null_length = facts[source].get("array_length_empty_is_null") == "true"
        out.append(case("empty-match", "array-size", source,
                        f"SELECT {size.format(a=empty)} AS e, {size.format(a=two)} AS t",
                        "SELECT 0, 2", targets=arrays))
        if null_length:
            out.append(case("empty-match", "dimension-length", source,
                            f"SELECT id, ARRAY_LENGTH({split.format(x=NOTE_OR_EMPTY)}, 1) AS n, "
                            f"ARRAY_LENGTH({empty}, 1) AS e FROM orders",
                            "SELECT id, CASE WHEN note IS NULL THEN NULL ELSE 1 END, CAST(NULL AS INT) FROM orders",
                            targets=_split_targets(facts)))
    for source, spellings in sorted(POSITION_SPELLINGS.items()):
        at = {"First": "1", "NotFound": "0"}[facts[source]["position_of_empty"]]
        items = [f"{s.format(h=h, n=n)} AS p{i}_{j}" for i, s in enumerate(spellings)
                 for j, (h, n) in enumerate((("note", "''"), ("name", "''"), ("'abc'", "'b'")))]
        refs = [f"{r} AS p{i}_{j}" for i, _ in enumerate(spellings)
                for j, r in enumerate((f"CASE WHEN note IS NULL THEN NULL ELSE {at} END", at, "2"))]
        out.append(case("empty-match", "position", source,
                        f"SELECT o.id, {', '.join(items)} FROM orders o JOIN items i ON i.id = o.item_id",
                        f"SELECT o.id, {', '.join(refs)} FROM orders o JOIN items i ON i.id = o.item_id"))
    for source in PAD_DIALECTS:
        out.append(case("empty-match", "pad-shorter", source,
                        "SELECT id, LPAD(name, 3, 'x') AS l, RPAD(name, 2, 'x') AS r, LPAD(name, 6, 'xy') AS w "
                        "FROM items",
                        "SELECT id, LEFT(name, 3), LEFT(name, 2), "
                        "CASE WHEN LENGTH(name) >= 6 THEN LEFT(name, 6) ELSE LPAD(name, 6, 'xy') END FROM items"))
    for source in REPLACE_EMPTY_KEEPS:
        out.append(case("empty-match", "replace-empty", source,
                        "SELECT id, REPLACE(name, '', 'x') AS r, LENGTH(REPLACE(name, 'p', '')) AS l FROM items",
                        "SELECT id, name, LENGTH(name) - (LENGTH(name) - LENGTH(REPLACE(name, 'p', ''))) FROM items"))
    for source in sorted(d for d, f in facts.items() if f.get("empty_text_is_null") == "true"):
        for form, sql, reference in EMPTY_RESULT_FORMS:
            out.append(case("empty-text", form, source, sql, reference))
    return out


# The dialects whose RTRIM takes the characters after the text.
RTRIM_OF_CHARACTERS = ("postgres", "redshift", "cockroachdb", "materialize", "risingwave", "duckdb", "sqlite",
                       "oracle", "snowflake", "bigquery")


def empty_match_refusals(facts):
    """(source, target, text, name in the error): an array reaching a target without arrays, a split one
    without a split, and the characters of a trim where the target reads them otherwise (a set against a
    text taken off whole)."""
    out = []
    for source, (empty, two) in sorted(EMPTY_ARRAYS.items()):
        split, size = SPLIT_SPELLINGS[source]
        for target in ENGINES:
            if target not in _array_targets(facts):
                out.append((source, target, f"SELECT {two} AS a", "ARRAY"))
            if target not in _split_targets(facts):
                out.append((source, target, f"SELECT {size.format(a=split.format(x='note'))} AS n FROM orders",
                            "SPLIT"))
    for source in sorted(d for d, f in facts.items() if f.get("trim_removes") not in (None, "Unstated")):
        for target in ENGINES:
            if facts[target]["trim_removes"] != facts[source]["trim_removes"]:
                whole = facts[source]["trim_removes"] == "TheWhole"
                sql = ("SELECT RTRIM(note, 'ab') FROM orders" if source in RTRIM_OF_CHARACTERS
                       else "SELECT TRIM(TRAILING 'ab' FROM note) FROM orders")
                name = "text of several characters" if whole else "set of characters"
                # BigQuery's RTRIM stays a call, refused as a call of more arguments than the target's.
                out.append((source, target, sql, "RTRIM with 2 arguments" if source == "bigquery" else name))
    return out


# ---------------------------------------------------------------- JSON values

# One document, and what each key of it is: a text, a text inside an object, the second element of an
# array, a JSON null, a key it lacks, and a number.
JSON_DOC = '{"s": "p", "o": {"k": "v w"}, "a": [10, "x"], "z": null, "n": 3}'
JSON_KEYS = (
    # (column, $-path, keys one by one, PostgreSQL value of the text extracted)
    ("s", "$.s", ("s",), "'p'"),
    ("k", "$.o.k", ("o", "k"), "'v w'"),
    ("a1", "$.a[1]", ("a", "1"), "'x'"),
    ("z", "$.z", ("z",), "CAST(NULL AS TEXT)"),
    ("m", "$.m", ("m",), "CAST(NULL AS TEXT)"),
    ("n", "$.n", ("n",), "'3'"),
)


def _sq(text):
    return "'" + text.replace("'", "''") + "'"


def _dotted(keys):
    """Snowflake's and Databricks' path: members after dots, indexes in brackets."""
    out = ""
    for k in keys:
        out += f"[{k}]" if k.isdigit() else (("." if out else "") + k)
    return out


def _arrows(keys, last):
    return "".join(f" -> {k if k.isdigit() else _sq(k)}" for k in keys[:-1]) + \
        f" {last} {keys[-1] if keys[-1].isdigit() else _sq(keys[-1])}"


# Each source's spellings of a scalar's text taken out of a JSON document: {d} is the document as a text
# literal, {p} the $-path, {k} the keys as a list of texts, {a} PostgreSQL's arrow chain, {t} Snowflake's
# dotted path. Keys a form reads otherwise are left out of its case (`skip`), and where the source's value
# differs from the text (SQLite answers a number as a number; MariaDB, for MySQL, quotes JSON null as
# 'null'), the override gives its PostgreSQL spelling.
JSON_TEXT_FORMS = (
    # (source, form, template, skip, {column: PostgreSQL value})
    ("postgres", "arrow", "CAST({d} AS JSON){a}", (), {}),
    ("postgres", "path-text", "JSON_EXTRACT_PATH_TEXT(CAST({d} AS JSON), {k})", (), {}),
    ("postgres", "path-operator", "CAST({d} AS JSONB) #>> '{{{c}}}'", (), {}),
    ("cockroachdb", "arrow", "CAST({d} AS JSONB){a}", (), {}),
    ("materialize", "arrow", "CAST({d} AS JSONB){a}", (), {}),
    ("risingwave", "arrow", "CAST({d} AS JSONB){a}", (), {}),
    ("duckdb", "arrow", "CAST({d} AS JSON) ->> {p}", (), {}),
    ("duckdb", "extract-string", "JSON_EXTRACT_STRING({d}, {p})", (), {}),
    ("sqlite", "arrow", "{d} ->> {p}", (), {"n": "3"}),
    ("sqlite", "extract", "JSON_EXTRACT({d}, {p})", (), {"n": "3"}),
    ("mysql", "unquote", "JSON_UNQUOTE(JSON_EXTRACT({d}, {p}))", (), {"z": "'null'"}),
    ("mysql", "arrow", "{d} ->> {p}", (), {"z": "'null'"}),
    ("tidb", "arrow", "{d} ->> {p}", (), {"z": "'null'"}),
    ("singlestore", "unquote", "JSON_UNQUOTE(JSON_EXTRACT({d}, {p}))", (), {"z": "'null'"}),
    ("spark", "get-json-object", "GET_JSON_OBJECT({d}, {p})", (), {}),
    ("databricks", "get-json-object", "GET_JSON_OBJECT({d}, {p})", (), {}),
    ("databricks", "colon", "{d}:{t}", (), {}),
    ("hive", "get-json-object", "GET_JSON_OBJECT({d}, {p})", (), {}),
    ("snowflake", "path-text", "JSON_EXTRACT_PATH_TEXT({d}, {ts})", (), {}),
    ("snowflake", "colon", "CAST(PARSE_JSON({d}):{t} AS VARCHAR)", (), {}),
    ("bigquery", "json-value", "JSON_VALUE({d}, {p})", (), {}),
    ("bigquery", "extract-scalar", "JSON_EXTRACT_SCALAR({d}, {p})", (), {}),
    ("trino", "extract-scalar", "JSON_EXTRACT_SCALAR({d}, {p})", (), {}),
    ("presto", "extract-scalar", "JSON_EXTRACT_SCALAR({d}, {p})", (), {}),
    ("athena", "extract-scalar", "JSON_EXTRACT_SCALAR({d}, {p})", (), {}),
    ("tsql", "json-value", "JSON_VALUE({d}, {p})", (), {}),
    ("fabric", "json-value", "JSON_VALUE({d}, {p})", (), {}),
    ("oracle", "json-value", "JSON_VALUE({d}, {p})", (), {}),
    # Redshift's path text names members only; its absent members are documented as ''.
    ("redshift", "path-text", "JSON_EXTRACT_PATH_TEXT({d}, {k})", ("a1", "z", "m"), {}),
)


def _json_form(template, path, keys):
    clickhouse_keys = ", ".join(str(int(k) + 1) if k.isdigit() else _sq(k) for k in keys)
    return template.format(d=_sq(JSON_DOC), p=_sq(path), k=", ".join(_sq(k) for k in keys), a=_arrows(keys, "->>"),
                           c=",".join(keys), t=_dotted(keys), ts=_sq(_dotted(keys)), kc=clickhouse_keys)


# Spellings whose value no engine target computes alike, refused by name: ClickHouse answers '' for
# what is not a text.
JSON_REFUSED_FORMS = (("clickhouse", "JSONExtractString({d}, {kc})", "JSONExtractString"),)


def json_refusals(facts):
    return [(source, target, f"SELECT {_json_form(template, '$.s', ('s',))} AS s", name)
            for source, template, name in JSON_REFUSED_FORMS for target in ENGINES]


def json_cases(facts):
    out = []
    for source, form, template, skip, values in JSON_TEXT_FORMS:
        for column, path, keys, value in JSON_KEYS:
            if column in skip:
                continue
            sql = f"SELECT {_json_form(template, path, keys)} AS {column}"
            reference = f"SELECT {values.get(column, value)} AS {column}"
            if source == "mysql":
                # MariaDB has no ->>: the source's value is its JSON_UNQUOTE of JSON_EXTRACT, and MySQL's
                # own ->> reaches it unchanged.
                targets = tuple(t for t in ENGINES if t != "mysql" or form != "arrow")
                out.append(Case(id=f"json.{form}-{column}.{source}", source=source, sql=sql, targets=targets,
                                same_as=(("mysql", f"SELECT JSON_UNQUOTE(JSON_EXTRACT({_sq(JSON_DOC)}, {_sq(path)}))"
                                                   f" AS {column}"),), origin="families.py (json)"))
            elif source == "sqlite" and column == "n":
                out.append(case("json", f"{form}-{column}", source, sql))
            else:
                out.append(case("json", f"{form}-{column}", source, sql,
                                None if source in ENGINES else reference))
    return out


# A JSON document held in a text column, read with each source's arrows: a string, a string inside an
# object, an array's element, a JSON null, a key the document lacks, a number used as one, and what an
# arrow that keeps JSON answers. The second row holds another value at each place. The sources run here,
# each its own reference.
JSON_COLUMN_ROWS = ("SELECT 1 AS id, '{\"s\": \"p\", \"o\": {\"k\": \"v w\"}, \"a\": [10, \"x\"], \"z\": null, \"n\": 3}' AS doc "
                    "UNION ALL SELECT 2, '{\"s\": \"q r\", \"o\": {\"k\": null}, \"a\": [1], \"z\": 0, \"n\": -2.5}'")
JSON_COLUMN_FORMS = {
    # {j} is the document as the source's JSON; (column, expression).
    "postgres": ("CAST(doc AS JSON)", (
        ("s", "{j} ->> 's'"), ("k", "{j} -> 'o' ->> 'k'"), ("a1", "{j} -> 'a' ->> 1"), ("z", "{j} ->> 'z'"),
        ("m", "{j} ->> 'm'"), ("path", "{j} #>> '{{o,k}}'"), ("n", "CAST({j} ->> 'n' AS DECIMAL(5, 2)) + 1"),
        ("null-kept", "CASE WHEN {j} -> 'z' IS NULL THEN 'sql' ELSE 'json' END"),
        ("missing-kept", "CASE WHEN {j} -> 'm' IS NULL THEN 'sql' ELSE 'json' END"),
        ("path-kept", "CASE WHEN {j} #> '{{o,k}}' IS NULL THEN 'sql' ELSE 'json' END"),
    )),
    "postgres-jsonb": ("CAST(doc AS JSONB)", (
        ("s", "{j} ->> 's'"), ("k", "{j} -> 'o' ->> 'k'"), ("z", "{j} ->> 'z'"), ("path", "{j} #>> '{{a,0}}'"),
        ("n", "CAST({j} ->> 'n' AS DECIMAL(5, 2)) * 2"),
        ("null-kept", "CASE WHEN {j} -> 'z' IS NULL THEN 'sql' ELSE 'json' END"),
    )),
    "sqlite": ("doc", (
        ("s", "{j} ->> '$.s'"), ("k", "{j} -> '$.o' ->> '$.k'"), ("a1", "{j} ->> '$.a[1]'"), ("z", "{j} ->> '$.z'"),
        ("m", "{j} ->> '$.m'"), ("n", "({j} ->> '$.n') + 1"),
        ("null-kept", "CASE WHEN {j} -> '$.z' IS NULL THEN 'sql' ELSE 'json' END"),
        ("missing-kept", "CASE WHEN {j} -> '$.m' IS NULL THEN 'sql' ELSE 'json' END"),
    )),
    "duckdb-text": ("doc", (
        ("s", "{j} ->> '$.s'"), ("k", "{j} ->> '$.o.k'"), ("z", "{j} ->> '$.z'"), ("n", "CAST({j} ->> '$.n' AS DOUBLE) + 1"),
        ("null-kept", "CASE WHEN ({j} -> '$.z') IS NULL THEN 'sql' ELSE 'json' END"),
    )),
    "mysql": ("doc", (
        ("s", "JSON_UNQUOTE(JSON_EXTRACT({j}, '$.s'))"), ("k", "JSON_UNQUOTE(JSON_EXTRACT({j}, '$.o.k'))"),
        ("a1", "JSON_UNQUOTE(JSON_EXTRACT({j}, '$.a[1]'))"), ("z", "JSON_UNQUOTE(JSON_EXTRACT({j}, '$.z'))"),
        ("m", "JSON_UNQUOTE(JSON_EXTRACT({j}, '$.m'))"), ("n", "JSON_EXTRACT({j}, '$.n') + 1"),
        ("null-kept", "CASE WHEN JSON_EXTRACT({j}, '$.z') IS NULL THEN 'sql' ELSE 'json' END"),
        ("missing-kept", "CASE WHEN JSON_EXTRACT({j}, '$.m') IS NULL THEN 'sql' ELSE 'json' END"),
    )),
    "duckdb": ("CAST(doc AS JSON)", (
        ("s", "{j} ->> '$.s'"), ("k", "{j} -> 'o' ->> 'k'"), ("a1", "{j} ->> '$.a[1]'"), ("z", "{j} ->> 'z'"),
        ("m", "{j} ->> 'm'"), ("n", "CAST({j} ->> 'n' AS DECIMAL(5, 2)) + 1"),
        ("null-kept", "CASE WHEN ({j} -> 'z') IS NULL THEN 'sql' ELSE 'json' END"),
        ("missing-kept", "CASE WHEN ({j} -> 'm') IS NULL THEN 'sql' ELSE 'json' END"),
    )),
}


def json_column_cases(facts):
    out = []
    for key, (j, forms) in sorted(JSON_COLUMN_FORMS.items()):
        source = key.split("-")[0]
        for column, template in forms:
            sql = f"SELECT id, {template.format(j=j)} AS v FROM ({JSON_COLUMN_ROWS}) AS t"
            out.append(Case(id=f"json-column.{key}-{column}", source=source, sql=sql, targets=ENGINES,
                            agree=(source,), origin="families.py (json-column)"))
    return out


# The same text column read with the scalar extraction calls of the sources that run on no engine here (each
# takes a text document, as documented): a string, and a string or JSON null inside an object. References by
# hand.
JSON_TEXT_CALLS = {
    "tsql": ("JSON_VALUE({j}, '$.s')", "JSON_VALUE({j}, '$.o.k')"),
    "fabric": ("JSON_VALUE({j}, '$.s')", "JSON_VALUE({j}, '$.o.k')"),
    "bigquery": ("JSON_VALUE({j}, '$.s')", "JSON_EXTRACT_SCALAR({j}, '$.o.k')"),
    "spark": ("GET_JSON_OBJECT({j}, '$.s')", "GET_JSON_OBJECT({j}, '$.o.k')"),
    "databricks": ("GET_JSON_OBJECT({j}, '$.s')", "GET_JSON_OBJECT({j}, '$.o.k')"),
    "hive": ("GET_JSON_OBJECT({j}, '$.s')", "GET_JSON_OBJECT({j}, '$.o.k')"),
    "trino": ("JSON_EXTRACT_SCALAR({j}, '$.s')", "JSON_EXTRACT_SCALAR({j}, '$.o.k')"),
    "snowflake": ("JSON_EXTRACT_PATH_TEXT({j}, 's')", "JSON_EXTRACT_PATH_TEXT({j}, 'o.k')"),
}
JSON_TEXT_CALL_REFERENCES = ("SELECT 1, 'p' UNION ALL SELECT 2, 'q r'", "SELECT 1, 'v w' UNION ALL SELECT 2, NULL")


# The lax JSON_VALUE answers NULL for an object or an array it finds (T-SQL's, as documented).
JSON_VALUE_OF_CONTAINERS = ("tsql", "fabric")


def json_text_call_cases(facts):
    out = [case("json-column", f"call-{column}", source,
                f"SELECT id, {template.format(j='doc')} AS v FROM ({JSON_COLUMN_ROWS}) AS t", reference)
           for source, templates in sorted(JSON_TEXT_CALLS.items())
           for column, template, reference in zip(("s", "k"), templates, JSON_TEXT_CALL_REFERENCES)]
    out += [case("json-column", "call-containers", source,
                 f"SELECT id, JSON_VALUE(doc, '$.a') AS a, JSON_VALUE(doc, '$.o') AS o, JSON_VALUE(doc, '$.a[0]') AS e "
                 f"FROM ({JSON_COLUMN_ROWS}) AS t",
                 "SELECT 1, CAST(NULL AS TEXT), CAST(NULL AS TEXT), '10' UNION ALL SELECT 2, NULL, NULL, '1'")
            for source in JSON_VALUE_OF_CONTAINERS]
    return out


# A JSON true, false and the string "true" taken out as text: the words, in every dialect that has a scalar
# extraction (the engine sources are their own references; the others documented, by hand).
JSON_BOOLEAN_ROWS = ("SELECT 1 AS id, '{\"b\": true, \"f\": false, \"s\": \"true\"}' AS doc "
                     "UNION ALL SELECT 2, '{\"b\": false, \"f\": null, \"s\": \"no\"}'")
JSON_BOOLEAN_CALLS = {
    "postgres": "CAST(doc AS JSON) ->> '{k}'", "duckdb": "CAST(doc AS JSON) ->> '{k}'",
    "mysql": "JSON_UNQUOTE(JSON_EXTRACT(doc, '$.{k}'))", "tsql": "JSON_VALUE(doc, '$.{k}')",
    "bigquery": "JSON_VALUE(doc, '$.{k}')", "spark": "GET_JSON_OBJECT(doc, '$.{k}')",
}
JSON_BOOLEAN_REFERENCE = "SELECT 1, 'true', 'false', 'true' UNION ALL SELECT 2, 'false', NULL, 'no'"


def json_boolean_cases(facts):
    out = []
    for source, template in sorted(JSON_BOOLEAN_CALLS.items()):
        values = ", ".join(f"{template.format(k=k)} AS {k}" for k in ("b", "f", "s"))
        out.append(case("json-boolean", "text", source, f"SELECT id, {values} FROM ({JSON_BOOLEAN_ROWS}) AS t",
                        None if source in ENGINES else JSON_BOOLEAN_REFERENCE))
    return out


# ---------------------------------------------------------------- arrays as text

# An aggregated array joined into one text, in each source's spellings; the targets are those that
# write it (the others refuse the array by name).
ARRAY_GROUPS = "FROM items WHERE shop_id IS NOT NULL GROUP BY shop_id"
ARRAY_JOIN_FORMS = (
    ("postgres", "ARRAY_TO_STRING(ARRAY_AGG(name ORDER BY name), ',')", ("mysql", "duckdb")),
    ("duckdb", "ARRAY_TO_STRING(ARRAY_AGG(name ORDER BY name), ',')", ("postgres", "duckdb")),
    ("bigquery", "ARRAY_TO_STRING(ARRAY_AGG(name ORDER BY name), ',')", ("postgres", "mysql", "duckdb")),
    ("snowflake", "ARRAY_TO_STRING(ARRAY_AGG(name) WITHIN GROUP (ORDER BY name), ',')", ("postgres", "duckdb")),
    ("spark", "CONCAT_WS(',', SORT_ARRAY(COLLECT_LIST(name)))", ("duckdb",)),
    ("databricks", "CONCAT_WS(',', SORT_ARRAY(COLLECT_LIST(name)))", ("duckdb",)),
    ("hive", "CONCAT_WS(',', SORT_ARRAY(COLLECT_LIST(name)))", ("duckdb",)),
)
# The same array cast to text, in the form the array_text fact names; {a,b} quotes no element here.
ARRAY_CASTS = {
    "postgres": "CAST(ARRAY_AGG(name ORDER BY name) AS TEXT)",
    "cockroachdb": "CAST(ARRAY_AGG(name ORDER BY name) AS TEXT)",
    "materialize": "CAST(ARRAY_AGG(name ORDER BY name) AS TEXT)",
    "risingwave": "CAST(ARRAY_AGG(name ORDER BY name) AS TEXT)",
    "duckdb": "CAST(ARRAY_AGG(name ORDER BY name) AS VARCHAR)",
    "spark": "CAST(SORT_ARRAY(COLLECT_LIST(name)) AS STRING)",
    "databricks": "CAST(SORT_ARRAY(COLLECT_LIST(name)) AS STRING)",
    "snowflake": "CAST(ARRAY_AGG(name) WITHIN GROUP (ORDER BY name) AS VARCHAR)",
}
ARRAY_TEXT_REFERENCE = {
    "Braces": "'{' || STRING_AGG(name, ',' ORDER BY name) || '}'",
    "Brackets": "'[' || STRING_AGG(name, ', ' ORDER BY name) || ']'",
    "Json": "'[\"' || STRING_AGG(name, '\",\"' ORDER BY name) || '\"]'",
}


def array_text_cases(facts):
    out = []
    for i, (source, text, targets) in enumerate(ARRAY_JOIN_FORMS):
        out.append(case("array-text", f"joined-{i}", source, f"SELECT shop_id, {text} AS j {ARRAY_GROUPS}",
                        f"SELECT shop_id, STRING_AGG(name, ',' ORDER BY name) AS j {ARRAY_GROUPS}", targets=targets))
    assert set(ARRAY_CASTS) == {d for d, f in facts.items() if f.get("array_text") not in (None, "Unstated")}
    for source, text in sorted(ARRAY_CASTS.items()):
        form = facts[source]["array_text"]
        same = tuple(t for t in ENGINES if t != source and facts[t]["array_text"] == form)
        if same:
            out.append(case("array-text", "cast", source, f"SELECT shop_id, {text} AS j {ARRAY_GROUPS}",
                            f"SELECT shop_id, {ARRAY_TEXT_REFERENCE[form]} AS j {ARRAY_GROUPS}", targets=same))
    return out


# Arrays written out, cast to text, in the dialects whose array_text fact says how they print.
ARRAY_LITERAL_CASTS = {"postgres": "CAST(ARRAY[qty, 2] AS TEXT)", "duckdb": "CAST([qty, 2] AS VARCHAR)",
                       "spark": "CAST(ARRAY(qty, 2) AS STRING)", "snowflake": "CAST(ARRAY_CONSTRUCT(qty, 2) AS VARCHAR)"}


def array_text_refusals(facts):
    """An array cast to text reaching a target that writes arrays otherwise, or has none."""
    texts = [(source, f"SELECT shop_id, {text} AS j {ARRAY_GROUPS}") for source, text in sorted(ARRAY_CASTS.items())]
    texts += [(source, f"SELECT id, {text} AS j FROM items") for source, text in sorted(ARRAY_LITERAL_CASTS.items())]
    return [(source, target, sql, "an array cast to text") for source, sql in texts for target in ENGINES
            if target != source and facts[target]["array_text"] != facts[source]["array_text"]]


# ---------------------------------------------------------------- LIKE

# Letters against their other case, in every dialect: where the like_ignores_case fact holds, the
# source's LIKE matches them (its reference is PostgreSQL's ILIKE), elsewhere it does not. '_' stands for a
# letter outside ASCII once (Bodø, Tromsø).
LIKE_CASE_FORMS = (
    ("case-ends", "SELECT id FROM shops WHERE city LIKE 'b%' OR city LIKE '%SLO'"),
    ("case-not", "SELECT id FROM shops WHERE city NOT LIKE 'BERGEN' AND city NOT LIKE 'oslo'"),
    ("case-one", "SELECT id FROM shops WHERE city LIKE 'BOD_' OR city LIKE 't_OMS_'"),
    ("case-value", "SELECT id, CASE WHEN city LIKE 'o%' THEN 1 ELSE 0 END AS o FROM shops"),
    ("case-joined", "SELECT s.id, i.id AS item FROM shops s JOIN items i ON i.shop_id = s.id "
     "WHERE i.name LIKE 'P%' AND s.city LIKE '%N'"),
    ("case-escape", "SELECT id FROM shops WHERE city LIKE 'o%' ESCAPE '!' OR city LIKE '!B%' ESCAPE '!'"),
)

# Where a LIKE with no ESCAPE reads a backslash as its escape, as documented, and where a backslash is a
# plain character; the dialects whose string literals read a backslash before % or _ otherwise are left
# out (Redshift's literal reads '\%' as '%': its patterns escape with two). MySQL's literals keep the
# backslash of \% and \_.
LIKE_BACKSLASH_ESCAPES = ("mysql", "tidb", "singlestore", "doris", "starrocks", "postgres")
LIKE_PLAIN_BACKSLASH = ("sqlite", "duckdb", "tsql", "fabric", "oracle", "trino", "presto", "athena")
LIKE_ESCAPED = ("SELECT '100%' LIKE '100\\%' AS a, '1000' LIKE '100\\%' AS b, 'a_b' LIKE 'a\\_b' AS c, "
                "'axb' LIKE 'a\\_b' AS d")
LIKE_PLAIN = ("SELECT 'c:\\dir' LIKE 'c:\\d%' AS a, 'c:dir' LIKE 'c:\\d%' AS b, 'x\\_y' LIKE 'x\\_%' AS c, "
              "'x_y' LIKE 'x\\_%' AS d")


def like_cases(facts):
    out = []
    for source in sorted(d for d in facts if d != "generic"):
        ignores = facts[source].get("like_ignores_case") == "true"
        for form, sql in LIKE_CASE_FORMS:
            out.append(case("like", form, source, sql, sql.replace(" LIKE ", " ILIKE ") if ignores else sql))
    for source in LIKE_BACKSLASH_ESCAPES:
        out.append(case("like", "escape-default", source, LIKE_ESCAPED, "SELECT TRUE, FALSE, TRUE, FALSE"))
        if source == "postgres":
            out.append(case("like", "escape-letter", source, LIKE_PLAIN, "SELECT FALSE, TRUE, FALSE, TRUE"))
    for source in LIKE_PLAIN_BACKSLASH:
        out.append(case("like", "escape-default", source, LIKE_ESCAPED, "SELECT FALSE, FALSE, FALSE, FALSE"))
        out.append(case("like", "escape-letter", source, LIKE_PLAIN, "SELECT TRUE, FALSE, TRUE, FALSE"))
    return out


# ---------------------------------------------------------------- statements a target may lack

# PIVOT over a derived table, in every dialect whose pivot fact holds: a target with PIVOT runs it, the others
# refuse it by name (without the columns of the table it follows, none of their queries can stand for it).
# UNPIVOT is refused alike; its values are column names, whose case the dialects write otherwise.
PIVOT_SQL = "SELECT * FROM (SELECT shop_id, qty, name FROM items) AS s PIVOT (SUM(qty) FOR name IN ('fig', 'kiwi')) AS p"
PIVOT_REFERENCE = ("SELECT shop_id, SUM(CASE WHEN name = 'fig' THEN qty END), SUM(CASE WHEN name = 'kiwi' THEN qty END) "
                   "FROM items GROUP BY shop_id")
UNPIVOT_SQL = "SELECT * FROM (SELECT id, qty, shop_id FROM items) AS s UNPIVOT (v FOR k IN (qty, shop_id)) AS u"
# The spelling of PIVOT's alias where a dialect writes it otherwise.
PIVOT_SPELLINGS = {"oracle": PIVOT_SQL.replace(" AS s ", " s ").replace(" AS p", " p")}
# A MERGE of each dialect whose merge_statement setting holds; the targets without it refuse it by name.
MERGE_SQL = ("MERGE INTO items t USING (SELECT item_id, SUM(amount) AS n FROM orders GROUP BY item_id) o "
             "ON t.id = o.item_id WHEN MATCHED THEN UPDATE SET qty = o.n")


# A VALUES list standing as a table with named columns, in the dialects that write one so (as documented):
# the targets without column names on a derived table get the rows as a union of selects.
VALUES_TABLE_SOURCES = ("postgres", "duckdb", "snowflake", "trino", "presto", "athena", "spark", "databricks", "tsql",
                        "fabric", "redshift")
VALUES_TABLE_FORMS = (
    ("filtered", "SELECT x, y FROM (VALUES (1, 'a'), (2, 'b')) AS t(x, y) WHERE x > 1", "SELECT 2, 'b'"),
    ("joined", "SELECT i.name, v.n FROM items i JOIN (VALUES (1, 'a'), (3, 'c')) AS v(k, n) ON v.k = i.id",
     "SELECT name, CASE id WHEN 1 THEN 'a' ELSE 'c' END FROM items WHERE id IN (1, 3)"),
    ("counted", "SELECT COUNT(*) AS n, MAX(k) AS m FROM (VALUES (1), (5), (3)) AS v(k)", "SELECT 3, 5"),
)


def values_table_cases(facts):
    return [case("values-table", form, source, sql, reference)
            for source in VALUES_TABLE_SOURCES for form, sql, reference in VALUES_TABLE_FORMS]


def _pivots(facts):
    return sorted(d for d, f in facts.items() if f.get("pivot") == "true")


def pivot_cases(facts):
    targets = [t for t in ENGINES if facts[t].get("pivot") == "true"]
    return [case("pivot", "in-list", source, PIVOT_SPELLINGS.get(source, PIVOT_SQL), PIVOT_REFERENCE, targets=targets)
            for source in _pivots(facts)]


def reach_refusals(facts):
    """(source, target, text, name in the error) of PIVOT, UNPIVOT and MERGE where a target lacks them."""
    out = []
    for source in _pivots(facts):
        for target in ENGINES:
            if facts[target].get("pivot") != "true":
                out.append((source, target, PIVOT_SPELLINGS.get(source, PIVOT_SQL), "PIVOT"))
                out.append((source, target, UNPIVOT_SQL, "UNPIVOT"))
    for source in sorted(d for d, f in facts.items() if f.get("merge_statement") == "true" and d != "generic"):
        for target in ENGINES:
            if facts[target].get("merge_statement") != "true":
                out.append((source, target, MERGE_SQL, "MERGE"))
    return out


FAMILIES = {
    "nulls": null_placement_cases,
    "precedence": precedence_cases,
    "old-forms": old_form_cases,
    "concatenation": concatenation_cases,
    "star": star_cases,
    "safe-cast": safe_cast_cases,
    "division": division_cases,
    "whole-quotient": whole_quotient_cases,
    "div-call": div_call_cases,
    "remainder-fraction": remainder_of_fractions_cases,
    "double-operands": double_operand_cases,
    "empty-match": empty_match_cases,
    "json": json_cases,
    "array-text": array_text_cases,
    "like": like_cases,
    "json-column": json_column_cases,
    "json-text-calls": json_text_call_cases,
    "json-boolean": json_boolean_cases,
    "pivot": pivot_cases,
    "integer-cast": integer_cast_cases,
    "text-integer": text_integer_cases,
    "text-boolean": text_boolean_cases,
    "number-truth": number_truth_cases,
    "bit-values": bit_value_cases,
    "limited-subquery": limited_subquery_cases,
    "with-ties": with_ties_cases,
    "window-distinct": window_distinct_cases,
    "text-width": text_width_cases,
    "text-default-width": text_default_width_cases,
    "recursive-with": recursive_with_cases,
    "distinct-aggregate": distinct_aggregate_cases,
    "integer-width": integer_width_cases,
    "wrapped-integer-cast": wrapped_integer_cast_cases,
    "lock": lock_cases,
    "exponent-literal": exponent_literal_cases,
    "leading-number": leading_number_cases,
    "unsigned-text": unsigned_text_cases,
    "decimal-size": decimal_size_cases,
    "bare-decimal": bare_decimal_cases,
    "json-value-cast": json_value_cast_cases,
    "try-integer": try_integer_cases,
    "try-integer-column": try_integer_column_cases,
    "try-number": try_number_cases,
    "try-range": try_range_cases,
    "try-width": try_width_cases,
    "try-literal": try_literal_cases,
    "try-decimal-exponent": try_decimal_exponent_cases,
    "column-boolean": column_boolean_cases,
    "condition-text": condition_text_cases,
    "try-boolean": try_boolean_cases,
    "round-digits": round_digits_cases,
    "derived-values": derived_value_cases,
    "float-width": float_width_cases,
    "bignumeric": bignumeric_cases,
    "percent-limit": percent_limit_cases,
    "quantified-array": quantified_array_cases,
    "json-key": json_key_cases,
    "double-ties": double_whole_number_cases,
    "condition-numbers": condition_number_cases,
    "full-join-order": full_join_order_cases,
    "float-text": float_text_cases,
    "integer-average": integer_average_cases,
    "values-table": values_table_cases,
}


# A T-SQL UPDATE target that names two FROM items is ambiguous there: refused by name, never one of them.
UPDATE_TARGET_REFUSALS = (
    ("update-target", ("tsql", "fabric"), "UPDATE orders SET amount = 0 FROM orders AS a JOIN orders AS b ON b.id = a.id",
     "more than one FROM item"),
    ("update-target", ("tsql", "fabric"), "UPDATE orders SET amount = 0 FROM dbo.orders JOIN archive.orders ON 1 = 1",
     "more than one FROM item"),
)
REFUSALS = OLD_FORM_REFUSALS + HOISTED_WITH_REFUSALS + UPDATE_TARGET_REFUSALS
# What a WITH in front of UPDATE or DELETE says that the derived tables of a target whose changes take no
# WITH cannot: (source, text, name in the error).
CHANGE_WITH_REFUSED = (
    ("postgres", "WITH RECURSIVE r AS (SELECT 1 AS id UNION ALL SELECT id + 1 FROM r WHERE id < 3) "
     "DELETE FROM orders WHERE id IN (SELECT id FROM r)", "WITH RECURSIVE"),
    ("postgres", "WITH r (id) AS (SELECT 1) DELETE FROM orders WHERE id IN (SELECT id FROM r)", "column list"),
    ("postgres", "WITH r AS (SELECT 1 AS id) DELETE FROM orders USING orders, r WHERE r.id = orders.id",
     "among the tables"),
    ("postgres", "WITH r AS (SELECT 1 AS id) DELETE FROM orders WHERE id IN (WITH r AS (SELECT 2 AS id) SELECT id FROM r)",
     "defined again"),
    ("postgres", 'WITH "R" AS (SELECT 1 AS id) UPDATE orders SET amount = 0 WHERE id IN (SELECT id FROM r)', "other quotes"),
)


def change_with_refusals(facts):
    return [(source, "mysql", sql, name) for source, sql, name in CHANGE_WITH_REFUSED]


def load_family_cases(facts=None):
    facts = load_facts() if facts is None else facts
    out = []
    for build in FAMILIES.values():
        out.extend(build(facts))
    return out
