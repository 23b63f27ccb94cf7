"""Comparing rows from different engines: each driver's values brought to one form, multisets unless the
query orders its rows, numbers within a small relative tolerance."""
import datetime
import decimal
import math
import re

REL_TOL = 1e-9
ABS_TOL = 1e-9


def canon(value):
    """One engine-neutral form of a cell: booleans as 0 and 1 (SQLite and MySQL have no other), dates and
    times as ISO text (SQLite keeps them as text), a timestamp at midnight as its date (engines differ on
    whether date arithmetic gives a date or a timestamp), bytes as text where they decode."""
    if isinstance(value, bool):
        return int(value)
    if isinstance(value, datetime.datetime):
        if value.tzinfo is None and value.time() == datetime.time():
            return value.date().isoformat()
        return value.isoformat(sep=" ")
    if isinstance(value, (datetime.date, datetime.time)):
        return value.isoformat()
    if isinstance(value, datetime.timedelta) and datetime.timedelta(0) <= value < datetime.timedelta(days=1):
        # MariaDB's driver gives a TIME as the time since midnight.
        return (datetime.datetime.min + value).time().isoformat()
    if isinstance(value, (bytes, bytearray, memoryview)):
        try:
            return bytes(value).decode()
        except UnicodeDecodeError:
            return bytes(value)
    return value


def _is_number(v):
    return isinstance(v, (int, float, decimal.Decimal)) and not isinstance(v, bool)


# SQLite's text of a date or timestamp; its fraction of a second has no trailing zeros.
_TIMESTAMP_TEXT = re.compile(r"\d{4}-\d{2}-\d{2}( \d{2}:\d{2}:\d{2}(\.\d{1,6})?)?")


_TIME_TEXT = re.compile(r"\d{2}:\d{2}:\d{2}(\.\d{1,6})?")


def _as_timestamp(typed, text):
    """A text beside a date, timestamp or time of day, read as the value SQLite means by it (so that its
    midnight timestamp is a date and its fraction a number of microseconds, as canon has them); else the
    text."""
    if isinstance(typed, (datetime.date, datetime.datetime)) and isinstance(text, str):
        if _TIMESTAMP_TEXT.fullmatch(text):
            try:
                return datetime.datetime.fromisoformat(text)
            except ValueError:  # a text of a timestamp's shape that is none (hour 24): the text
                return text
    if isinstance(typed, (datetime.time, datetime.timedelta)) and isinstance(text, str) and _TIME_TEXT.fullmatch(text):
        try:
            return datetime.time.fromisoformat(text)
        except ValueError:
            return text
    return text


def same_value(a, b):
    a, b = _as_timestamp(b, a), _as_timestamp(a, b)
    a, b = canon(a), canon(b)
    if _is_number(a) and _is_number(b):
        if a == b:
            return True
        fa, fb = float(a), float(b)
        if math.isnan(fa) or math.isnan(fb):
            return math.isnan(fa) and math.isnan(fb)
        return math.isclose(fa, fb, rel_tol=REL_TOL, abs_tol=ABS_TOL)
    return type(a) is type(b) and a == b


def same_row(a, b):
    return len(a) == len(b) and all(same_value(x, y) for x, y in zip(a, b))


def _key(value):
    v = canon(value)
    if v is None:
        return (0, 0.0, "")
    if _is_number(v):
        f = float(v)
        return (1, math.inf if math.isnan(f) else f, "")
    if isinstance(v, str):
        return (2, 0.0, v)
    return (3, 0.0, repr(v))


def row_key(row):
    return tuple(_key(v) for v in row)


def compare(expected, actual, ordered):
    """None when the row sets agree, else a short account of how they differ."""
    if len(expected) != len(actual):
        note = f"{len(expected)} rows expected, {len(actual)} given"
    else:
        note = None
    if ordered:
        if note is None:
            for i, (e, a) in enumerate(zip(expected, actual)):
                if not same_row(e, a):
                    return f"row {i + 1} differs: expected {e!r}, given {a!r}"
            return None
        return note
    es = sorted(expected, key=row_key)
    acts = sorted(actual, key=row_key)
    if note is None and all(same_row(e, a) for e, a in zip(es, acts)):
        return None
    # Sorting can part rows whose numbers differ within the tolerance: match what is left one by one.
    left = list(acts)
    missing = []
    for e in es:
        for i, a in enumerate(left):
            if same_row(e, a):
                del left[i]
                break
        else:
            missing.append(e)
    if not missing and not left:
        return None
    parts = [note] if note else []
    if missing:
        parts.append(f"missing {_few(missing)}")
    if left:
        parts.append(f"unexpected {_few(left)}")
    return "; ".join(parts)


def _few(rows, n=5):
    shown = ", ".join(repr(r) for r in rows[:n])
    return shown + (f" and {len(rows) - n} more" if len(rows) > n else "")


def format_rows(rows, limit=25):
    if rows is None:
        return "    (none)"
    lines = [f"    {r!r}" for r in rows[:limit]]
    if len(rows) > limit:
        lines.append(f"    ... {len(rows) - limit} more")
    return "\n".join(lines) if lines else "    (no rows)"


_SKIP = re.compile(r"""'(?:[^']|'')*'|"(?:[^"]|"")*"|`(?:[^`]|``)*`|--[^\n]*|/\*.*?\*/""", re.S)
_ORDER_BY = re.compile(r"\border\s+by\b", re.I)


def orders_rows(sql):
    """Whether the statement itself orders its rows: an ORDER BY outside every parenthesis (windows,
    subqueries and derived tables order nothing that reaches the caller)."""
    text = _SKIP.sub(" ", sql)
    top = []
    depth = 0
    for ch in text:
        if ch in "([":
            depth += 1
        elif ch in ")]":
            depth = max(depth - 1, 0)
        elif depth == 0:
            top.append(ch)
    return bool(_ORDER_BY.search("".join(top)))
