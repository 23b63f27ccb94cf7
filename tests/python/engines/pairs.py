"""A table of forms checked between two engines: each form runs on the source engine and, translated, on the
target; the values must agree, or the translation must be refused. The engine pairs are parametrised here too,
with the pairs that wait on something marked as strict expected failures."""
import pytest

from .cases import ENGINES
from .base import EngineError


def pairs(same=True, waiting=None):
    """Every (source, target) of the engines, a dialect into itself too unless `same` is false; `waiting` maps a
    pair to what it waits on."""
    for s in ENGINES:
        for t in ENGINES:
            if s == t and not same:
                continue
            reason = (waiting or {}).get((s, t))
            marks = [pytest.mark.xfail(strict=True, reason=reason)] if reason else []
            yield pytest.param(s, t, marks=marks, id=f"{s}-{t}")


def transpiled(q, source, target):
    """The target's text of a form, or None where transpile refuses it."""
    def translate(sql):
        r = q.transpile(sql, source, target)
        return r["transpiled_sql"][0] if r["success"] else None
    return translate


def differing(forms, source_db, target_db, translate, read):
    """(how many forms ran, the forms whose translation gives other values or that the target refuses).
    A form the source engine refuses, or whose translation is refused, is left out."""
    differ = []
    ran = 0
    for sql in forms:
        try:
            theirs = read(source_db, sql)
        except EngineError:
            continue
        text = translate(sql)
        if text is None:
            continue
        ran += 1
        try:
            ours = read(target_db, text)
        except EngineError as e:
            differ.append((sql, text, str(e)[:120]))
            continue
        if ours != theirs:
            differ.append((sql, text, theirs, ours))
    return ran, differ
