"""Function calls probed on the engines in batches: many probes in one query per engine, since starting
statements, not computing them, is what costs.

`run_batch(engine, exprs)` runs `SELECT e1 AS p0, e2 AS p1, ...` and, where the engine refuses the whole,
splits the batch until each refusal stands alone: every expression comes back with its value or its
EngineError. `missing_call(dialect, message)` tells an engine's refusal of a call it lacks (unknown name,
wrong argument count) from its other errors (types, values, context): a call that exists but dislikes its
NULL arguments is no missing call."""
import os
import re
import sys

from .base import EngineError

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
sys.path.insert(0, os.path.join(ROOT, "tools", "vocabulary"))
import vocabgen  # noqa: E402

# Columns per query: SQLite takes 2000, and a refused batch is split in halves.
BATCH = 400

_MISSING = {
    "postgres": re.compile(r"function .* does not exist|syntax error at or near \"\(\""),
    "duckdb": re.compile(r"Catalog Error: (Scalar|Aggregate|Table)? ?Function with name .* does not exist|"
                         r"No function matches the given name and argument types|"
                         r"Catalog Error: Table Function with name .* does not exist|"
                         r"needs \d+ parameters?, got|Incorrect number of parameters"),
    "sqlite": re.compile(r"no such function|wrong number of arguments to function"),
    "mysql": re.compile(r"ERROR (1305|1582|1630):"),
}


_PG_CALL = re.compile(r"function ([\w.]+)\((.*?)\) does not exist")


def missing_call(dialect, message, vocabulary=None):
    """Whether the engine refused a call it has not got. PostgreSQL says the same of a call it has with
    arguments of other types: with `vocabulary` (its list), a name it takes with that many arguments is
    no missing call."""
    if not _MISSING[dialect].search(message):
        return False
    m = _PG_CALL.search(message) if dialect == "postgres" and vocabulary else None
    if m:
        entry = vocabulary.get(m.group(1).upper())
        n = 0 if not m.group(2).strip() else m.group(2).count(",") + 1
        if entry and entry[1] <= n and (entry[2] is None or n <= entry[2]):
            return False
    return True


def vocabularies():
    """Every dialect's list as the build reads it: {engine name: {upper name: (name, lo, hi, kinds)}}."""
    catalogue = os.path.join(ROOT, "src", "sql", "dialect_catalogue.def")
    lists = vocabgen.read_lists(os.path.join(ROOT, "src", "sql", "vocabulary"), vocabgen.read_catalogue(catalogue))
    out = {}
    for dialect, v in lists.items():
        out[dialect] = {}
        for key, (name, mask, bits, _) in v.entries.items():
            kinds = "".join(k for k, b in vocabgen.KIND_BITS.items() if bits & b)
            lo, hi = vocabgen.bounds(mask)
            out[dialect][key] = (name, lo, None if hi == vocabgen.UNBOUNDED else hi, kinds)
    return out


# Builtins whose NULL arguments make no call of them at all.
UNPROBED = {("clickhouse", "values"): "its first argument is the structure of the rows it makes"}


# The standard's calls written without parentheses.
NILADIC = {"current_date", "current_time", "current_timestamp", "localtime", "localtimestamp", "current_user",
           "session_user", "system_user", "user", "current_role", "current_catalog", "current_schema", "sysdate",
           "systimestamp", "current_path"}
# Aggregates of the ordered-set form: a fraction, then WITHIN GROUP.
ORDERED_SET = {"percentile_cont", "percentile_disc", "mode"}


def bare_calls(source):
    """The words the source's engine reads as calls without parentheses: its measured rows where it has them
    (MariaDB's SYSDATE is a column's name written alone), else NILADIC."""
    from .keyword_rows import ENGINE_ROWS, def_rows
    row = ENGINE_ROWS.get(source)
    rows = [def_rows(m).get(row) for m in ("QL_BARE_CALLS", "QL_COLUMN_FIRST_CALLS")] if row else []
    return set().union(*[r for r in rows if r]) or NILADIC


def probe_text(name, lo, hi, kinds, bare=NILADIC):
    """The probe of one builtin as an expression of a SELECT list: a call with `lo` NULL arguments (one for an
    aggregate of any count) in the form the call takes; a word of `bare` alone."""
    n = lo if lo > 0 or "a" not in kinds or hi == 0 else 1
    if name.lower() in bare and lo == 0:
        return name
    if name.lower() in ORDERED_SET and (lo == 0 or name.lower() != "mode"):
        within = f"{name}({'0.5' if lo else ''}) WITHIN GROUP (ORDER BY NULL)"
        return within if "a" in kinds else f"{within} OVER ()"
    call = f"{name}({', '.join(['NULL'] * n)})"
    if kinds == "t":
        return f"(SELECT COUNT(*) FROM {call} AS f)"
    if "w" in kinds and "s" not in kinds:
        return f"{call} OVER ()"
    return call


def probes(vocabularies, source):
    """(name, `SELECT <probe> AS p`) of every builtin of the source's list that a probe can call."""
    bare = bare_calls(source)
    for key, (name, lo, hi, kinds) in sorted(vocabularies[source].items()):
        if "$" in name or (source, name.lower()) in UNPROBED:
            continue
        yield name, f"SELECT {probe_text(name, lo, hi, kinds, bare)} AS p"


def _select_list_item(text):
    """The expression of a translated `SELECT <expr> AS p`, or None when the text is more than that."""
    m = re.fullmatch(r"(?is)SELECT (.*) AS [\"`\[]?p[\"`\]]?", text.strip())
    return m.group(1) if m else None


def translated_expression(q, sql, source, target):
    """('ok', expr), ('refused', message) or ('error', message) for the translation of `SELECT <probe> AS p`."""
    r = q.transpile(sql, source, target)
    if not r.get("success"):
        error = r.get("error") or ""
        return ("refused" if error.startswith("Unsupported: ") else "error"), error
    texts = r["transpiled_sql"]
    expr = _select_list_item(texts[0]) if len(texts) == 1 else None
    if expr is None:
        return "error", f"not one select item: {texts}"
    return "ok", expr


_WHAT = re.compile(r"Unsupported: (.*) is not supported in \w+$", re.S)
_CALLED = re.compile(r"([A-Za-z_][A-Za-z0-9_]*)\s*\(|^SELECT ([A-Za-z_][A-Za-z0-9_]*) AS p$")


def names_a_call_of(message, sql):
    """Whether a refusal's words name a call the text makes (a word of the text before a parenthesis)."""
    m = _WHAT.match(message)
    if not m:
        return True
    called = {w.upper() for pair in _CALLED.findall(sql) for w in pair if w}
    return any(w.upper() in called for w in re.findall(r"[A-Za-z_][A-Za-z0-9_]*", m.group(1)))


def run_batch(engine, exprs):
    """Each expression's value or EngineError, in order."""
    out = [None] * len(exprs)

    def run(lo, hi):
        if lo >= hi:
            return
        sql = "SELECT " + ", ".join(f"{exprs[i]} AS p{i - lo}" for i in range(lo, hi))
        try:
            rows = engine.run(sql)
        except EngineError as e:
            rows = e
        if isinstance(rows, list) and rows:
            for i in range(lo, hi):
                out[i] = rows[0][i - lo]
            return
        if hi - lo == 1:
            # A set-returning call in the list gives no row for a NULL argument: it ran.
            out[lo] = rows if isinstance(rows, EngineError) else None
            return
        mid = (lo + hi) // 2
        run(lo, mid)
        run(mid, hi)

    for start in range(0, len(exprs), BATCH):
        run(start, min(start + BATCH, len(exprs)))
    return out
