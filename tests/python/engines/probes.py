"""Many small probes, each one value from one expression, run on the engines in few statements: a probe's
reference comes from its source engine (its expression run as written) or is a value written by hand, and its
translation to each target must give that value on the target's engine or be refused by name.

Starting statements, not computing them, is what costs: the expressions of many probes go into the select
list of one statement per engine; a statement an engine refuses is run again one probe at a time, so that
the refusal is the probe's alone."""
import dataclasses

from .base import EngineError
from .rows import same_value

BATCH = 400
SOURCE_ENGINE = object()  # the reference of a probe: its expression run on its source engine


@dataclasses.dataclass(frozen=True)
class Probe:
    id: str
    source: str
    expr: str  # one scalar expression in the source dialect, read as SELECT expr
    value: object = SOURCE_ENGINE  # else the value written by hand
    targets: tuple = ()


@dataclasses.dataclass
class Outcome:
    probe: Probe
    target: str
    status: str  # passed, refused, error, wrong, reference
    detail: str = ""
    sql: str = ""
    value: object = None  # what the target gave, and the reference it was compared with
    reference: object = None


def _select_list(sql):
    """The expression of a statement `SELECT expr` as the transpiler wrote it; None for any other shape."""
    head = "SELECT "
    if not sql.startswith(head):
        return None
    rest = sql[len(head):]
    depth, quote = 0, None
    for i, c in enumerate(rest):
        if quote:
            if c == quote:
                quote = None
            continue
        if c in "'\"`":
            quote = c
        elif c == "(":
            depth += 1
        elif c == ")":
            depth -= 1
        elif depth == 0 and rest.startswith((" FROM ", " WHERE "), i):
            return None
    return rest


def run_expressions(engine, exprs):
    """Each expression's value on the engine, or the EngineError of running it alone."""
    out = [None] * len(exprs)
    for start in range(0, len(exprs), BATCH):
        chunk = exprs[start:start + BATCH]
        sql = "SELECT " + ", ".join(f"{e} AS c{i}" for i, e in enumerate(chunk))
        try:
            row = engine.run(sql)[0]
            out[start:start + len(chunk)] = list(row)
            continue
        except EngineError:
            pass
        for i, e in enumerate(chunk):
            try:
                out[start + i] = engine.run(f"SELECT {e} AS c0")[0][0]
            except EngineError as err:
                out[start + i] = err
    return out


def evaluate(database, transpile, probes):
    """The outcome of every probe on each of its targets. `database(dialect)` gives an engine."""
    references = {}
    by_source = {}
    for p in probes:
        if p.value is SOURCE_ENGINE:
            by_source.setdefault(p.source, []).append(p)
        else:
            references[p.id] = p.value
    failed_references = {}
    for source, ps in by_source.items():
        values = run_expressions(database(source), [p.expr for p in ps])
        for p, v in zip(ps, values):
            if isinstance(v, EngineError):
                failed_references[p.id] = v.message.strip().splitlines()[0]
            else:
                references[p.id] = v
    outcomes = []
    pending = {}
    for p in probes:
        for t in p.targets:
            if p.id in failed_references:
                outcomes.append(Outcome(p, t, "reference", failed_references[p.id]))
                continue
            r = transpile(f"SELECT {p.expr}", p.source, t)
            if not r.get("success"):
                outcomes.append(Outcome(p, t, "refused", r.get("error") or ""))
                continue
            text = r["transpiled_sql"][0] if len(r["transpiled_sql"]) == 1 else None
            expr = _select_list(text) if text else None
            if expr is None:
                outcomes.append(Outcome(p, t, "error", f"not one select-list value: {r['transpiled_sql']!r}"))
                continue
            pending.setdefault(t, []).append((p, expr))
    for t, items in pending.items():
        values = run_expressions(database(t), [e for _, e in items])
        for (p, expr), v in zip(items, values):
            if isinstance(v, EngineError):
                outcomes.append(Outcome(p, t, "error", v.message.strip().splitlines()[0], expr))
            elif same_value(references[p.id], v):
                outcomes.append(Outcome(p, t, "passed", "", expr, v, references[p.id]))
            else:
                outcomes.append(Outcome(p, t, "wrong", f"gives {v!r}, the source {references[p.id]!r}", expr))
    return outcomes


def describe(outcome):
    p = outcome.probe
    where = f"{p.id}: {p.source} -> {outcome.target}\n    source: SELECT {p.expr}"
    if outcome.sql:
        where += f"\n    target: SELECT {outcome.sql}"
    return f"{where}\n    {outcome.status}: {outcome.detail}"
