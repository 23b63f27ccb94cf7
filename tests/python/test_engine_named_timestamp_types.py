"""Casts to another engine's named timestamp and time types, with and without the digits of a second they
name, proved on the engines: each target gives the moment the source's type holds, or refuses the translation
by the type's name; never a name the target refuses, nor SQLite's number read from the text's first digits.

References by hand: Snowflake and Spark run on no engine here. Snowflake's TIMESTAMP_NTZ(n) and TIMESTAMP_LTZ(n)
(also written without the underscore) hold n digits of a second, nine when none is named; Spark's TIMESTAMP_NTZ
and TIMESTAMP_LTZ hold six; the zoned types of Snowflake (TIMESTAMP_TZ), DuckDB (TIMESTAMPTZ) and T-SQL
(DATETIMEOFFSET) hold nine, six and seven, and SQLite, which has no zoned type, refuses them. The text's fraction is chosen so that rounding and cutting to those digits agree, and
the engines here run in UTC, so a zoned moment of a text without an offset is that text. DuckDB's TIME_NS is its
own engine's answer: its nanoseconds no other target keeps, so elsewhere it is refused."""
import datetime

import pytest

import quorlane_core as q

TEXT = "2024-01-05 10:11:12.125"
TARGETS = ("postgres", "mysql", "sqlite", "duckdb")


def moment(digits):
    whole = "2024-01-05 10:11:12"
    return whole if digits == 0 else whole + ".125"


def timestamp_cases():
    for source, names, bare_digits, sizes in (
        ("snowflake", ("TIMESTAMP_NTZ", "TIMESTAMPNTZ", "TIMESTAMP_LTZ", "TIMESTAMPLTZ"), 9, (0, 3, 6, 9)),
        ("spark", ("TIMESTAMP_NTZ", "TIMESTAMP_LTZ"), 6, ()),
        ("snowflake", ("TIMESTAMP_TZ",), 9, (3,)),
        ("duckdb", ("TIMESTAMPTZ",), 6, ()),
        ("tsql", ("DATETIMEOFFSET",), 7, (3,)),
    ):
        call = "SAFE_CAST" if source == "bigquery" else "TRY_CAST"
        for name in names:
            for size in (None, *sizes):
                written = name if size is None else f"{name}({size})"
                digits = bare_digits if size is None else size
                zoned = "NTZ" not in name and ("TZ" in name or "OFFSET" in name)
                for fn in ("CAST", call):
                    for target in TARGETS:
                        if target == source:
                            continue
                        marks = ()
                        if "LTZ" in name and size is None and target == "mysql" and (fn == "CAST" or source != "snowflake"):
                            marks = pytest.mark.xfail(strict=True, reason="issue 89: a zoned cast into MariaDB "
                                                      "is written as TIMESTAMP(x), which keeps no digit of a second")
                        elif zoned and size == 0 and target == "duckdb":
                            marks = pytest.mark.xfail(strict=True, reason="issue 89: DuckDB's TIMESTAMPTZ takes no "
                                                      "digits, so a zoned type of none keeps the fraction")
                        yield pytest.param(source, f"{fn}(s AS {written})", target, moment(digits), marks=marks,
                                           id=f"{source}-{fn}-{written}->{target}")


def text_of(value):
    """The moment a target returned, as a text of the digits it holds (no zone: the engines run in UTC)."""
    if isinstance(value, datetime.datetime):
        value = value.replace(tzinfo=None).isoformat(sep=" ")
    if isinstance(value, datetime.time):
        value = value.isoformat()
    text = str(value)
    for zone in ("+00:00", "+00"):
        if text.endswith(zone):
            text = text[: -len(zone)]
    if "." in text:
        text = text.rstrip("0").rstrip(".")
    return text


def run_cast(scratch_engine, source, call, target):
    r = q.transpile(f"SELECT {call} AS v FROM (SELECT '{TEXT}' AS s) AS t", source, target)
    if not r["success"]:
        return None, r
    rows = scratch_engine(target, "named_types").run(r["transpiled_sql"][-1])
    return text_of(rows[0][0]), r


@pytest.mark.parametrize("source, call, target, want", list(timestamp_cases()))
def test_named_timestamp_types_give_the_moment_or_a_refusal(scratch_engine, source, call, target, want):
    got, r = run_cast(scratch_engine, source, call, target)
    if got is None:
        # A refusal names the cast's call or its type.
        # A zoned one may name what no type of the target holds.
        named = (call.split("(")[0], call.split(" AS ")[1].rstrip(")").split("(")[0].replace("_", ""))
        error = str(r.get("error")).upper()
        zoned = "NTZ" not in named[1] and ("TZ" in named[1] or "OFFSET" in named[1])
        assert named[0] in error or named[1] in error.replace("_", "") or (zoned and "TIME ZONE" in error), r
        return
    assert got == want.rstrip("0").rstrip("."), (r["transpiled_sql"], got)


@pytest.mark.parametrize("fn", ["CAST", "TRY_CAST"])
@pytest.mark.parametrize("target", TARGETS)
def test_time_of_nanoseconds_is_refused_where_the_target_lacks_it(scratch_engine, fn, target):
    r = q.transpile(f"SELECT {fn}(s AS TIME_NS) AS v FROM (SELECT '10:11:12.125' AS s) AS t", "duckdb", target)
    if target == "duckdb":
        assert text_of(scratch_engine(target, "named_types").run(r["transpiled_sql"][-1])[0][0]) == "10:11:12.125"
        return
    assert not r["success"] and "TIME_NS" in str(r.get("error")), r
