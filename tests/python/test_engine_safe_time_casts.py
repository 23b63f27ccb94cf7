"""Safe casts of a text to a date or time type (TRY_CAST, TRY_CONVERT, SAFE_CAST), proved on the engines:
every cast type of each source that has one, over texts that name a moment, texts that name none (a day the
calendar lacks, hour 24, minute or second 60) and texts at the edges of what a type holds (the digits of a
second it rounds, DATETIME's ticks, SMALLDATETIME's minutes, the first and last days of its range). Each
target gives the source's value, NULL where the source gives NULL, or refuses the translation by the cast's
name; never another value.

References: DuckDB's are its own engine's answers. T-SQL and BigQuery run on no engine here: their values are
written by hand below from what they document (T-SQL rounds to the type's digits half up, DATETIME to ticks
of .000, .003 and .007, SMALLDATETIME to the minute from 29.999 seconds up, and TRY_ gives NULL for a text that
is no moment of the type's range, hour 24 among them; BigQuery's DATETIME holds six digits and its DATE and
TIME read no text of the other kind). Spark and Databricks run on no engine here either: their values are written
by hand from Spark's documented string reading (blanks trimmed, a year of four digits, month and day of one or
two, a year or a month alone is its first day, DATE reads the date and no further, hour 24 is no time). T-SQL
reads an empty text as 1900-01-01 and YYYYMMDD as a date; its seven digits of a second, of which the targets
hold six, are rounded to six within the day.) Snowflake runs on no engine here either: its values are written by
hand from its documented reading (its times run from 00:00:00 to 23:59:59.999999999, its DATE takes a timestamp's
text and drops the time, digits alone are seconds from the epoch); the forms its input formats decide are left out."""
import datetime
import decimal
import re

import pytest

import quorlane_core as q
from engines.cases import ENGINES

TEXTS = (
    "2024-02-29", "2023-02-29", "2024-02-30", "2024-13-01", "2024-04-31",
    "2024-02-29 12:00:00", "2024-02-29T10:30:00", "2024-02-29 10:30",
    "2024-02-29 24:00:00", "2024-02-29 24:00:01", "2024-02-29 23:60:00", "2024-02-29 23:59:60",
    "2024-02-29 23:59:59.999", "2024-02-29 23:59:59.998", "2024-02-29 23:59:59.995", "2024-02-29 23:59:59.994",
    "2024-02-29 12:00:00.001", "2024-02-29 12:00:00.002", "2024-02-29 12:00:00.005", "2024-02-29 12:00:00.125",
    "2024-02-29 23:59:29.998", "2024-02-29 23:59:29.999", "2024-02-29 23:58:29.998",
    "2024-02-29 23:59:59.9996", "2024-02-29 23:59:59.9999995", "2024-02-29 23:59:59.9999994",
    "2024-02-29 23:59:59.1234565", "2024-02-29 23:59:59.9999999",
    "1752-12-31 12:00:00", "1753-01-01 00:00:00", "2079-06-06 23:59:29.998", "2079-06-06 23:59:29.999",
    "9999-12-31 23:59:59.999", "9999-12-31 23:59:59.997", "0001-01-01 00:00:00",
    "12:34:56.7891", "23:59:59.9999", "24:00:00", "12:60:00", "23:59:59.9999999",
    # forms the dialects read unlike each other: blanks around, fields of one digit, short years, a year or a
    # month alone, a date without dashes, an empty text, more digits than DATETIME reads
    "", "   ", "  2024-02-29  ", " 12:00:00", "2024-2-9", "2024-2-9 9:05:03", "9:5:3", "24-02-29", "0-1-1",
    "2024", "2024-02", "2024-2", "20240229", "20240229 10:30:00", "20230229", "2024-02-29 12:00:00.1234",
    # digits alone (YYMMDD, which T-SQL reads to 2049, and counts no date form has), offsets after the time of
    # day, nine digits of a second
    "240229", "500101", "230229", "24010", "2460000", "202402291",
    "2024-02-29 12:00:00+02", "2024-02-29 01:30:00+02:30", "2024-02-29 23:30:00-0100", "2024-02-29 12:00:00 UTC",
    "2024-02-29 12:00:00Z", "0001-01-01 01:00:00+02", "12:00:00+02", "2024-02-29 12:00:00.123456789", "no date",
    # blanks on one side only (DuckDB's TIMESTAMP reads them before the text and after a time of day, not after a
    # date alone), dates between slashes, years before 1
    " 2024-02-29", "2024-02-29 ", "2024-02-29 12:00:00 ", "12:00:00 ", "2024/02/29", "2024/2/9 10:30", "2024-02/29",
    "-0044-03-15", "0044-03-15 (BC)", "-0043-02-29 10:00:00", "0045-02-29 (BC)",
)

# Texts only DuckDB's table reads (its engine is the reference): an offset after a blank, which its TIMESTAMP (and
# its TIME of a dated text) reads as no value, while its DATE reads the date and its TIME of a time alone the time.
DUCKDB_TEXTS = ("2024-02-29 10:30:00 +05:30", "2024-02-29 10:30:00 -08", "2024-02-29T10:30:00 +05:30", "10:30:00 +05:30",
                "10:30:00 -08")

D = decimal.Decimal


class Unread(Exception):
    """A text the reference does not decide: the case is not part of the table."""


def parse(text):
    """The day and the time of day a text writes, and the marks of its form (which each source reads or not)."""
    marks = set()
    if text.strip(" ") != text:
        marks.add("padded")
    text = text.strip(" ")
    if not text:
        return None, None, marks | {"empty"}
    if not re.search(r"\d", text):
        return None, None, marks | {"no digit"}
    offset = None
    m = re.fullmatch(r"(.*:\d+(?:\.\d+)?)(?:(Z| UTC)|([+-])(\d\d)(?::?(\d\d))?)", text)
    if m:
        text, zulu, west, oh, om = m.groups()
        offset = 0 if zulu else (-1 if west == "-" else 1) * (int(oh) * 60 + int(om or 0))
        marks.add("offset")
    m = re.fullmatch(r"(\d{4}|\d\d)(\d\d)(\d\d)(?: (.*))?", text)
    if m:
        marks.add("unseparated" if len(m.group(1)) == 4 else "six digits")
        y, mo, d, rest = m.groups()
        if len(y) == 2:
            y = str(int(y) + (2000 if int(y) <= 49 else 1900))  # T-SQL's years of two digits run to 2049
    elif re.fullmatch(r"\d{5,}", text):
        return None, None, marks | {"number"}
    elif re.fullmatch(r"\d{5,}-\d\d-\d\d", text):
        return "invalid", None, marks | {"long year"}  # past 9999-12-31
    else:
        m = re.fullmatch(r"(?:(\d{1,4})(?:-(\d{1,2})(?:-(\d{1,2}))?)?(?=$|[ T]))?(?:^|[ T])?(.*)", text)
        y, mo, d, rest = m.groups()
        if y and (mo is None or d is None):
            marks.add("partial" if mo else "year alone")
            if rest:
                raise Unread(text)
        if y and len(y) < 4:
            marks.add("short year")
        if any(f and len(f) == 1 for f in (mo, d)):
            marks.add("short fields")
    clock = None
    if rest:
        t = re.fullmatch(r"(\d{1,2}):(\d{1,2})(?::(\d{1,2})(?:\.(\d+))?)?", rest)
        if not t:
            raise Unread(text)
        h, mi, sec, f = t.groups()
        if any(len(v) == 1 for v in (h, mi, sec or "00")):
            marks.add("short fields")
        clock = (int(h), int(mi), int(sec or 0), D("0." + f) if f else D(0), len(f or ""), offset or 0)
    day = None
    if y:
        try:
            day = datetime.date(int(y), int(mo or 1), int(d or 1))
        except ValueError:
            day = "invalid"
    return day, clock, marks


def moment(day, h, mi, s, frac):
    return datetime.datetime.combine(day, datetime.time()) + datetime.timedelta(hours=h, minutes=mi, seconds=s) \
        + datetime.timedelta(microseconds=int(frac * 1000000))


def text_of(value):
    if value is None:
        return None
    if isinstance(value, datetime.datetime):
        out = "%04d-%02d-%02d " % (value.year, value.month, value.day) + value.strftime("%H:%M:%S")
        if value.microsecond:
            out += (".%06d" % value.microsecond).rstrip("0")
        return out
    if isinstance(value, datetime.date):
        return "%04d-%02d-%02d" % (value.year, value.month, value.day)
    if isinstance(value, datetime.time):
        out = value.strftime("%H:%M:%S")
        return out + (".%06d" % value.microsecond).rstrip("0") if value.microsecond else out
    if isinstance(value, datetime.timedelta):
        whole = int(value.total_seconds())
        out = "%02d:%02d:%02d" % (whole // 3600, whole % 3600 // 60, whole % 60)
        return out + (".%06d" % value.microseconds).rstrip("0") if value.microseconds else out
    text = str(value)
    # a zone of +00 is the same moment: Spark's TIMESTAMP reaches DuckDB as TIMESTAMPTZ, read in UTC
    m = re.fullmatch(r"(\d{4}-\d\d-\d\d)(?:[ T](\d\d:\d\d:\d\d)(\.\d+)?)?(?:\+00)?", text)
    if m:
        out = m.group(1) + " " + (m.group(2) or "00:00:00")
        frac = (m.group(3) or "").rstrip("0").rstrip(".")
        return out + frac if m.group(2) or frac else m.group(1) + " 00:00:00"
    m = re.fullmatch(r"(\d\d:\d\d:\d\d)(\.\d+)?", text)
    if m:
        return m.group(1) + (m.group(2) or "").rstrip("0").rstrip(".")
    return text


def rounded(frac, digits):
    step = D(1).scaleb(-digits)
    return (frac / step).to_integral_value(rounding=decimal.ROUND_HALF_UP) * step


# T-SQL's DATETIME ticks by the last digit of the milliseconds: 0 and 1 down to 0, 2 to 4 to 3, 5 to 8 to 7,
# 9 up to the next 0.
TICK = {0: 0, 1: -1, 2: 1, 3: 0, 4: -1, 5: 2, 6: 1, 7: 0, 8: -1, 9: 1}


def tsql(text, kind, digits=None):
    try:
        return tsql_value(text, kind, digits)
    except OverflowError:
        return None  # rounded past 9999-12-31


def tsql_value(text, kind, digits):
    day, clock, marks = parse(text)
    if marks & {"number", "no digit"}:
        return None  # T-SQL reads digits alone of four, six or eight
    if marks - {"padded", "unseparated", "empty", "short fields", "year alone", "six digits", "long year"}:
        raise Unread(text)  # T-SQL's reading of these hangs on its settings (DATEFORMAT, the language)
    if day is None:
        day = datetime.date(1900, 1, 1)  # a time of day alone is put on T-SQL's day 0
    if day == "invalid":
        return None
    if clock:
        h, mi, s, frac, written, _ = clock
        if h > 23 or mi > 59 or s > 59:
            return None
    if clock and clock[4] > 7:
        return None  # more digits of a second than any T-SQL type reads: no value
    if kind == "date":
        return text_of(day)
    if kind == "time":
        if clock is None:
            return "00:00:00"
        if written > 7:
            raise Unread(text)
        value = moment(datetime.date(2000, 1, 1), h, mi, s, rounded(rounded(frac, digits), min(digits, 6)))
        if value.day > 1 and digits > 6:  # seven digits, of which the targets hold six: the last of them is the nearest
            value = moment(datetime.date(2000, 1, 1), 23, 59, 59, D("0.999999"))
        return text_of(value.time())
    h, mi, s, frac, written, _ = clock or (0, 0, 0, D(0), 0, 0)
    first, last = datetime.date(1, 1, 1), datetime.date(9999, 12, 31)
    if kind == "datetime":
        if written > 3:
            return None  # DATETIME reads three digits of a second at most
        first = datetime.date(1753, 1, 1)
        ms = int(frac * 1000)
        value = moment(day, h, mi, s, D(0)) + datetime.timedelta(milliseconds=ms + TICK[ms % 10])
    elif kind == "smalldatetime":
        if written > 3:
            return None
        first, last = datetime.date(1900, 1, 1), datetime.date(2079, 6, 6)
        value = moment(day, h, mi, 0, D(0)) + datetime.timedelta(minutes=1 if s + frac >= D("29.999") else 0)
    else:
        if written > 7 or (digits == 7 and written == 7):
            raise Unread(text)  # seven digits, which no target holds
        value = moment(day, h, mi, s, D(0)) + datetime.timedelta(microseconds=int(rounded(frac, min(digits, 6)) * 1000000))
    return text_of(value) if first <= value.date() <= last else None


def bigquery(text, kind):
    day, clock, marks = parse(text)
    if marks & {"padded", "short year"}:
        raise Unread(text)
    if marks & {"partial", "year alone", "unseparated", "six digits", "number", "no digit", "empty"}:
        return None  # BigQuery's canonical forms have every part of a date, with dashes
    if "offset" in marks and kind != "timestamp":
        return None  # its DATE, DATETIME and TIME hold no zone
    if day == "invalid":
        return None
    if kind == "date":
        return None if clock or day is None else text_of(day)
    if clock:
        h, mi, s, frac, written, _ = clock
        if written > 6:
            raise Unread(text)
        if h > 23 or mi > 59 or s > 59:
            return None
    if kind == "time":
        if day is not None:
            return None  # BigQuery's TIME reads no text with a date
        return text_of(moment(datetime.date(2000, 1, 1), h, mi, s, frac).time())
    if day is None:
        return None  # BigQuery's DATETIME reads no time of day alone
    h, mi, s, frac, _, offset = clock or (0, 0, 0, D(0), 0, 0)
    # its TIMESTAMP is an instant, written as its UTC time
    try:
        return text_of(moment(day, h, mi, s, frac) - datetime.timedelta(minutes=offset))
    except OverflowError:
        return None  # before 0001-01-01


def spark(text, kind):
    day, clock, marks = parse(text)
    if marks & {"six digits", "number", "offset", "no digit", "long year"}:
        raise Unread(text)  # a year of five to seven digits, a time moved into the session's zone, named moments
    if marks & {"short year", "unseparated", "empty"}:
        return None  # Spark's year has four digits or more, and its parts are separated
    if day is None:
        raise Unread(text)  # a time of day alone is that time today
    if day == "invalid":
        return None
    if kind == "date":
        return text_of(day)  # the date, whatever follows it
    h, mi, s, frac, written, _ = clock or (0, 0, 0, D(0), 0, 0)
    if written > 9:
        raise Unread(text)
    if h > 23 or mi > 59 or s > 59:
        return None
    return text_of(moment(day, h, mi, s, frac.quantize(D("0.000001"), rounding=decimal.ROUND_DOWN)))


def snowflake(text, kind):
    if text.isascii() and text.isdigit():
        # a count from 1970-01-01 UTC: of seconds, or from 31536000000 on of milliseconds, then of microseconds,
        # then of nanoseconds
        count, scale = int(text), 0
        while scale < 9 and count >= 31536000000 * 10 ** scale:
            scale += 3
        at = datetime.datetime(1970, 1, 1) + datetime.timedelta(microseconds=count * 10 ** 6 // 10 ** scale)
        return text_of(at.date() if kind == "date" else at.time() if kind == "time" else at)
    day, clock, marks = parse(text)
    if marks & {"empty", "no digit"}:
        return None
    if marks:
        raise Unread(text)  # digits alone are seconds from the epoch; the other forms hang on its input formats
    if day == "invalid" and text.startswith("0000-"):
        raise Unread(text)  # its first year is not documented
    if day == "invalid":
        return None
    if (day is None) != (kind == "time"):
        raise Unread(text)  # a time alone as a date, a date as a time: not documented
    h, mi, s, frac, written, _ = clock or (0, 0, 0, D(0), 0, 0)
    if written > 6:
        raise Unread(text)  # its nine digits, which no target holds
    if h > 23 or mi > 59 or s > 59:
        return None  # its times run to 23:59:59.999999999, and a date is taken only of a timestamp's text
    if kind == "date":
        return text_of(day)
    if kind == "time":
        return text_of(moment(datetime.date(2000, 1, 1), h, mi, s, frac).time())
    return text_of(moment(day, h, mi, s, frac))


TSQL_TYPES = (
    ("DATE", "date", None), ("DATETIME", "datetime", None), ("SMALLDATETIME", "smalldatetime", None),
    ("DATETIME2", "datetime2", 7), ("DATETIME2(0)", "datetime2", 0), ("DATETIME2(2)", "datetime2", 2),
    ("DATETIME2(3)", "datetime2", 3), ("DATETIME2(6)", "datetime2", 6),
    ("TIME", "time", 7), ("TIME(2)", "time", 2), ("TIME(3)", "time", 3),
)
TSQL_FORMS = ("TRY_CAST('{v}' AS {t})", "TRY_CONVERT({t}, '{v}')", "TRY_CONVERT({t}, '{v}', 121)")
# Fabric reads texts as T-SQL does, with at most six digits of a second: its types reach the targets by their
# own names there (TIME(n) once came out as Fabric spells it, which DuckDB refuses and SQLite reads as a number).
FABRIC_TYPES = (
    ("DATE", "date", None), ("DATETIME2(0)", "datetime2", 0), ("DATETIME2(3)", "datetime2", 3),
    ("DATETIME2(6)", "datetime2", 6), ("TIME(0)", "time", 0), ("TIME(3)", "time", 3), ("TIME(6)", "time", 6),
)
DUCKDB_TYPES = ("DATE", "TIMESTAMP", "TIMESTAMP_S", "TIMESTAMP_MS", "TIME", "TIMESTAMPTZ")
BIGQUERY_TYPES = (("DATE", "date"), ("DATETIME", "datetime"), ("TIME", "time"), ("TIMESTAMP", "timestamp"))
SPARK_TYPES = (("DATE", "date"), ("TIMESTAMP", "timestamp"))
# (Its DATETIME is its TIMESTAMP_NTZ, of nine digits; its TIMESTAMP_LTZ an instant, read here in UTC.)
SNOWFLAKE_TYPES = (("DATE", "date"), ("TIMESTAMP", "timestamp"), ("TIMESTAMP_NTZ", "timestamp"), ("TIME", "time"),
                   ("DATETIME", "timestamp"), ("DATETIME(9)", "timestamp"), ("TIMESTAMP_LTZ", "timestamp"))


def decided(model, *args):
    """The texts of the table a source's reference decides, with its value."""
    for text in TEXTS:
        try:
            yield text, model(text, *args)
        except Unread:
            continue


def cases():
    for name, kind, digits in TSQL_TYPES:
        for form in TSQL_FORMS:
            if form.endswith("121)") and kind == "time":
                continue
            for text in TEXTS:
                try:
                    want = tsql(text, kind, digits)
                except Unread:
                    continue
                yield "tsql", form.format(v=text, t=name), want
    for name, kind, digits in FABRIC_TYPES:
        for text, want in decided(tsql, kind, digits):
            yield "fabric", f"TRY_CAST('{text}' AS {name})", want
    for name, kind in BIGQUERY_TYPES:
        for text, want in decided(bigquery, kind):
            yield "bigquery", f"SAFE_CAST('{text}' AS {name})", want
    for source in ("spark", "databricks"):
        for name, kind in SPARK_TYPES:
            for text, want in decided(spark, kind):
                yield source, f"TRY_CAST('{text}' AS {name})", want
    for name, kind in SNOWFLAKE_TYPES:
        for text, want in decided(snowflake, kind):
            yield "snowflake", f"TRY_CAST('{text}' AS {name})", want
    for name in DUCKDB_TYPES:
        for text in TEXTS + DUCKDB_TEXTS:
            yield "duckdb", f"TRY_CAST('{text}' AS {name})", "ENGINE"


CASES = list(cases())


def literal_pending(source, target, call):
    """The literal casts still wrong, each a family of its own."""
    if source == "snowflake" and target == "duckdb" and "(9))" in call and re.search(r"'(0001|9999)-", call):
        return ("Snowflake's nine-digit types reach DuckDB as TIMESTAMP(9), its timestamp of nanoseconds, whose years "
                "run from 1677 to 2262")
    return None


def params():
    for target in ENGINES:
        for source, call, want in CASES:
            if source != target:
                reason = literal_pending(source, target, call)
                marks = pytest.mark.xfail(strict=True, reason=reason) if reason else ()
                yield pytest.param(source, target, call, want, marks=marks, id=f"{source}-{target}-{call}")


def engine_value(engine, sql):
    (row,) = engine.run(sql)
    return text_of(row[0])


def assert_source_value(scratch_engine, source, target, sql, want):
    """The target runs the translation of `sql` to the source's value (its own engine's where `want` says
    ENGINE), or the translation is refused by the cast's name."""
    if want == "ENGINE":
        try:
            want = engine_value(scratch_engine(source, "safe_casts"), sql)
        except Exception:  # noqa: BLE001 - a text the source's own cast stops on is not a case
            pytest.skip("the source refuses the text")
        if source == "duckdb" and want is not None and want.startswith("24:"):
            pytest.skip("DuckDB's TIME holds 24:00:00, which no other target's does alike")
    r = q.transpile(sql, source, target)
    if not r["success"]:
        # (or the zoned type, where the target holds none and the text is not read here)
        assert re.search(r"TRY_CAST|SAFE_CAST|TRY_CONVERT|a timestamp with a time zone", r["error"]), r["error"]
        return
    text = r["transpiled_sql"][-1]
    got = engine_value(scratch_engine(target, "safe_casts"), text)
    if want is not None and got is not None and len(want) == 10 and got.endswith(" 00:00:00"):
        got = got[:10]  # a DATE that the target writes as a midnight (SQLite's date text, MariaDB's)
    assert got == want, f"{sql} -> {text} gives {got!r}, the source {want!r}"


@pytest.mark.parametrize("source, target, call, want", params())
def test_safe_casts_of_texts_give_the_source_value(scratch_engine, source, target, call, want):
    assert_source_value(scratch_engine, source, target, f"SELECT {call} AS v", want)


# The same casts of a text the query computes: a column of a derived table. The translation cannot read
# the value; the target's form of the cast must still give the source's value, NULL, or a refusal by name.
# TRY_CONVERT with a style reads every form of a date, where each target's reader of the style's one pattern
# stops the statement (PostgreSQL's TO_TIMESTAMP, DuckDB's STRPTIME) or gives NULL for another form.
COLUMN_FORMS = ("TRY_CAST(t.s AS {t})", "TRY_CONVERT({t}, t.s)", "TRY_CONVERT({t}, t.s, 121)")


def column_cases():
    for name, kind, digits in TSQL_TYPES:
        if kind not in ("datetime2",) or digits == 7:
            continue
        for form in COLUMN_FORMS:
            for text in TEXTS:
                try:
                    want = tsql(text, kind, digits)
                except Unread:
                    continue
                if want is None or not text[:1].isdigit() or ":" in text[:3] or parse(text)[2]:
                    continue  # the texts that name no moment, times of day alone and the forms read unalike
                yield form.format(t=name), text, want


def pending(target, call, text):
    """The computed casts still wrong: the targets cut a seventh digit T-SQL rounds."""
    fraction = text.partition(".")[2]
    if "(6)" not in call:
        return None
    if target in ("mysql", "duckdb", "sqlite") and len(fraction) == 7 and fraction[6] >= "5":
        return "issue 89: a computed text of seven digits of a second is cut to six, where T-SQL rounds it"
    return None


def column_params():
    for target in ENGINES:
        for call, text, want in column_cases():
            reason = pending(target, call, text)
            marks = pytest.mark.xfail(strict=True, reason=reason) if reason else ()
            yield pytest.param(target, call, text, want, marks=marks, id=f"{target}-{call}-{text}")


@pytest.mark.parametrize("target, call, text, want", column_params())
def test_safe_casts_of_computed_texts_round_as_the_source(scratch_engine, target, call, text, want):
    sql = f"SELECT {call} AS v FROM (SELECT '{text}' AS s) AS t"
    r = q.transpile(sql, "tsql", target)
    if not r["success"]:
        assert re.search(r"TRY_CAST|SAFE_CAST|TRY_CONVERT", r["error"]), r["error"]
        return
    out = r["transpiled_sql"][-1]
    got = engine_value(scratch_engine(target, "safe_casts"), out)
    assert got == want, f"{sql} -> {out} gives {got!r}, the source {want!r}"


# T-SQL reads no text of more than seven digits of a second (its types hold seven at most): a computed text of
# eight or more is NULL, where each target's own cast would cut or round it to a value. One query per place over
# texts of 0 to 10 digits, their ends, a 'T' between date and time and blanks before (past 30 characters, which
# T-SQL's VARCHAR holds unnamed); the reference is T-SQL's documented reading (above), no engine running it here.
LONG_FRACTION_TEXTS = tuple(
    base + fraction
    for base in ("2024-02-29 10:30:00", "2024-12-31T23:59:59", "    2024-02-29 10:30:00", " " * 35 + "2024-02-29 10:30:00")
    for fraction in ("", ".1", ".5", ".995", ".123456", ".1234564", ".12345678", ".123456789", ".00000000",
                     ".99999999", ".1234567890", ".000000000")) + (
    # (what lies past the thirtieth character is read too: a moment, hour 24, a time alone on day 0)
    " " * 40 + "2024-02-29", " " * 28 + "2024-02-29 24:00:00", " " * 20 + "2024-02-29T24:00:00", " " * 30 + "10:30:00",
    " " * 31 + "23:59:59.125")
LONG_FRACTION_TYPES = (("DATE", "date", None), ("DATETIME2", "datetime2", 7), ("DATETIME2(6)", "datetime2", 6),
                       ("DATETIME2(3)", "datetime2", 3), ("DATETIME2(2)", "datetime2", 2), ("DATETIME2(0)", "datetime2", 0),
                       ("TIME", "time", 7), ("TIME(6)", "time", 6), ("TIME(3)", "time", 3),
                       # (a moment and its offset: of a text with none, the moment as written, as DATETIME2 reads it)
                       ("DATETIMEOFFSET", "datetime2", 7), ("DATETIMEOFFSET(2)", "datetime2", 2))
# Where the text is computed (a column, a join of texts, a choice, T-SQL's IIF), and where the cast stands (its
# value, a test of it, a cast of it to a date).
LONG_FRACTION_OPERANDS = ("t.s", "CONCAT(t.s, '')", "CASE WHEN t.id > 0 THEN t.s END", "IIF(t.id > 0, t.s, NULL)",
                          "COALESCE(t.s, t.s)", "(SELECT t.s)", "(SELECT t.s WHERE t.id > 0)")
LONG_FRACTION_PLACES = {
    "value": ("SELECT t.id, {c} AS v FROM ({rows}) AS t ORDER BY t.id", lambda want: want),
    "is-null": ("SELECT t.id, IIF({c} IS NULL, 0, 1) AS v FROM ({rows}) AS t ORDER BY t.id",
                lambda want: 0 if want is None else 1),
    "where": ("SELECT t.id FROM ({rows}) AS t WHERE {c} IS NULL ORDER BY t.id", None),
}


# The refusals by name that stand for a value: PostgreSQL's cast stops on a text no form of which T-SQL's reading
# is known to share, SQLite holds no moment with an offset; and every target's zoned cast holds six digits, so one
# of fewer (DATETIMEOFFSET(2)) of a computed text is refused.
LONG_FRACTION_REFUSALS = {("postgres", "TRY_CAST"): "TRY_CAST", ("postgres", "TRY_CONVERT"): "TRY_C(AST|ONVERT)",
                          ("sqlite", "TRY_CAST"): "time zone", ("sqlite", "TRY_CONVERT"): "time zone"}


def long_fraction_params():
    for target in ENGINES:
        for name, kind, digits in LONG_FRACTION_TYPES:
            for form in ("TRY_CAST({x} AS {t})", "TRY_CONVERT({t}, {x}, 121)", "TRY_CONVERT({t}, {x}, 127)"):
                if kind == "time" and "121" in form:
                    continue
                for operand in LONG_FRACTION_OPERANDS:
                    for place in LONG_FRACTION_PLACES:
                        if place != "value" and operand != "t.s":
                            continue
                        call = form.format(x=operand, t=name)
                        marks = ()
                        if target == "sqlite" and "TIME(3)" in call:
                            marks = pytest.mark.xfail(strict=True, reason="SQLite's TIME of fewer digits than "
                                                      "six is refused, and the refusal names no safe cast")
                        if target == "sqlite" and "CONCAT(" in call and "DATETIME2" in call:
                            marks = pytest.mark.xfail(strict=True, reason="SQLite refuses T-SQL's CONCAT as a "
                                                      "time of day put on day 0, naming CONCAT")
                        yield pytest.param(target, call, kind, digits, place, marks=marks,
                                           id=f"{target}-{call}-{place}")


@pytest.mark.parametrize("target, call, kind, digits, place", long_fraction_params())
def test_tsql_computed_texts_past_seven_digits_are_null(scratch_engine, target, call, kind, digits, place):
    texts = [x for x in LONG_FRACTION_TEXTS if not (digits == 7 and len(x.partition(".")[2]) == 7)]
    if "DATETIMEOFFSET" in call:  # (a time alone on day 0 is the offset test's, below)
        texts = [x for x in texts if "-" in x]
    rows = " UNION ALL ".join(f"SELECT {i + 1} AS id, '{x}' AS s" for i, x in enumerate(texts))
    form, of = LONG_FRACTION_PLACES[place]
    wants = [tsql(x.replace("T", " "), kind, digits) for x in texts]
    if of is None:
        want = [str(i + 1) for i, w in enumerate(wants) if w is None]
    else:
        want = [(str(i + 1), text_of(of(w))) for i, w in enumerate(wants)]
    if kind == "date":  # a DATE that the target writes as a midnight (SQLite's date text, MariaDB's)
        want = [(i, v[:10] if v and v.endswith(" 00:00:00") else v) for i, v in want] if of else want
    sql = form.format(c=call, rows=rows)
    r = q.transpile(sql, "tsql", target)
    if not r["success"]:
        assert re.search(LONG_FRACTION_REFUSALS.get((target, call.partition("(")[0]), r"\b\B")
                         if "DATETIMEOFFSET(" not in call else r"offset of \d digits", r["error"]), r["error"]
        return
    out = r["transpiled_sql"][-1]
    got = scratch_engine(target, "safe_casts").run(out)
    if of is None:
        got = [text_of(row[0]) for row in got]
    else:
        got = [(text_of(i), text_of(v)) for i, v in got]
        if kind == "date":
            got = [(i, v[:10] if v and v.endswith(" 00:00:00") else v) for i, v in got]
    assert got == want, f"{sql} -> {out}"


# The same reading of a literal moment with an offset: more than seven digits of a second is NULL; a type of fewer
# digits than six keeps a text of no more than it names, and one of more is rounded to them here (the targets'
# zoned casts round to six).
ZONED_LITERALS = (("DATETIMEOFFSET", "2024-02-29 10:30:00.12345678+05:30", None),
                  ("DATETIMEOFFSET", "2024-02-29 10:30:00.123456789 -08:00", None),
                  ("DATETIMEOFFSET(2)", "2024-12-31T23:59:59.1234567890+00:00", None),
                  ("DATETIMEOFFSET(2)", "2024-02-29 10:30:00.12", "2024-02-29 10:30:00.12"),
                  # (more digits than named are rounded as T-SQL rounds them, half up; a carry into the second is
                  # refused, not worked out)
                  ("DATETIMEOFFSET(2)", "2024-02-29 10:30:00.125", "2024-02-29 10:30:00.13"),
                  ("DATETIMEOFFSET(0)", "2024-02-29 10:30:00.4999", "2024-02-29 10:30:00"),
                  ("DATETIMEOFFSET(2)", "2024-02-29 10:30:00.995", "REFUSED"))


@pytest.mark.parametrize("target", ENGINES)
@pytest.mark.parametrize("form", ("TRY_CAST('{v}' AS {t})", "TRY_CONVERT({t}, '{v}', 121)"))
@pytest.mark.parametrize("name, text, want", ZONED_LITERALS)
def test_tsql_zoned_literals_past_their_digits(scratch_engine, target, form, name, text, want):
    sql = "SELECT " + form.format(v=text, t=name) + " AS v"
    r = q.transpile(sql, "tsql", target)
    if want == "REFUSED" or not r["success"]:
        assert not r["success"] and re.search(r"offset of 2 digits" if want == "REFUSED" else r"TRY_C|time zone", r["error"]), r
        return
    assert engine_value(scratch_engine(target, "safe_casts"), r["transpiled_sql"][-1]) == text_of(want), r["transpiled_sql"]


# T-SQL's moments with an offset, written with a blank before it as T-SQL writes them, or none, or Z: each is the
# moment in UTC (DuckDB's zoned cast reads no blank there, so the blank is taken out for it). The reference is
# T-SQL's documented reading (no engine runs it here): the time less its offset; more than seven digits is NULL.
OFFSET_TEXTS = (("2024-02-29 10:30:00 +05:30", "2024-02-29 05:00:00"), ("2024-02-29 10:30:00.123456 +05:30", "2024-02-29 05:00:00.123456"),
                ("2024-02-29T10:30:00 -08:00", "2024-02-29 18:30:00"), ("2024-12-31 23:30:00   -01:00", "2025-01-01 00:30:00"),
                ("2024-02-29 10:30:00+05:30", "2024-02-29 05:00:00"), ("2024-02-29 10:30:00 +14:00", "2024-02-28 20:30:00"),
                ("2024-02-29 10:30:00Z", "2024-02-29 10:30:00"), ("2024-02-29 10:30:00", "2024-02-29 10:30:00"),
                ("2024-02-29 10:30:00.12345678 +05:30", None), ("2024-02-29 24:00:00 +05:30", None), ("2023-02-29 10:30:00 +05:30", None),
                # (offsets past T-SQL's range, 14:00 either way, are no moment, with a blank before them or none)
                ("2024-02-29 10:30:00 +14:01", None), ("2024-02-29 10:30:00 -14:30", None), ("2024-02-29 10:30:00+15:00", None),
                ("2024-02-29 10:30:00.5 -14:00", "2024-03-01 00:30:00.5"), (None, None))
OFFSET_CASTS = ("TRY_CAST({x} AS DATETIMEOFFSET)", "TRY_CAST({x} AS DATETIMEOFFSET(7))", "TRY_CONVERT(DATETIMEOFFSET, {x}, 127)",
                "TRY_CONVERT(DATETIMEOFFSET(6), {x}, 121)")
OFFSET_OPERANDS = ("t.s", "CONCAT(t.s, '')", "(SELECT t.s)", "literal")
# (as text in UTC: DuckDB's zoned value in its session's zone, UTC here; MariaDB's DATETIME)
OFFSET_AS_TEXT = {"duckdb": "CAST(q.v AT TIME ZONE 'UTC' AS VARCHAR)", "postgres": "CAST(q.v AT TIME ZONE 'UTC' AS TEXT)",
                  "mysql": "CAST(q.v AS CHAR)"}


def offset_params():
    for target in ENGINES:
        for cast in OFFSET_CASTS:
            for operand in OFFSET_OPERANDS:
                marks = ()
                if target == "mysql":
                    marks = pytest.mark.xfail(strict=True, reason="MariaDB's DATETIME holds no offset: the time is kept "
                                              "as written, not moved to UTC")
                yield pytest.param(target, cast, operand, marks=marks, id=f"{target}-{cast.format(x=operand)}")


@pytest.mark.parametrize("target, cast, operand", offset_params())
def test_tsql_offsets_after_a_blank_give_the_moment(scratch_engine, target, cast, operand):
    if operand == "literal":
        sql = " UNION ALL ".join(f"SELECT {i} AS id, {cast.format(x='NULL' if x is None else repr(x))} AS v"
                                 for i, (x, _) in enumerate(OFFSET_TEXTS))
    else:
        rows = " UNION ALL ".join(f"SELECT {i} AS id, {'NULL' if x is None else repr(x)} AS s" for i, (x, _) in enumerate(OFFSET_TEXTS))
        sql = f"SELECT t.id, {cast.format(x=operand)} AS v FROM ({rows}) AS t"
    r = q.transpile(sql, "tsql", target)
    if not r["success"]:  # PostgreSQL's cast stops on what T-SQL's reading is not known to share; SQLite holds no offset
        assert target in ("postgres", "sqlite") and re.search(r"TRY_C|time zone", r["error"]), r["error"]
        return
    out = r["transpiled_sql"][-1]
    got = scratch_engine(target, "safe_casts").run(f"SELECT q.id, {OFFSET_AS_TEXT[target]} FROM ({out}) AS q ORDER BY q.id")
    got = [(int(i), None if v is None else text_of(re.sub(r"[+]00(:00)?$", "", str(v)))) for i, v in got]
    assert got == [(i, want) for i, (_, want) in enumerate(OFFSET_TEXTS)], out


# A safe cast inside a statement that changes data: MariaDB's CAST of a text that is no date gives NULL in a
# query but stops an INSERT, UPDATE or DELETE (strict mode), so a safe cast written as that CAST there is no
# translation. The number casts are written guarded, which reads only texts that convert, and run.
CHANGE_TEXTS = ((1, "2024-02-29"), (2, "2023-02-29"), (3, "not a date"), (4, "12"))
CHANGE_TYPES = {  # the source's name of the type per source, the target's column, the source's value per row
    "date": ({"tsql": "DATE", "duckdb": "DATE", "bigquery": "DATE"}, "DATE", {1: "2024-02-29"}),
    "int": ({"tsql": "INT", "duckdb": "INTEGER", "bigquery": "INT64"}, "INT", {4: "12"}),
}
CHANGE_FORMS = {
    "insert": ("", "INSERT INTO sink (id, s, v) SELECT id, s, {cast} FROM t"),
    "update": ("INSERT INTO sink (id, s) SELECT id, s FROM t", "UPDATE sink SET v = {cast}"),
    "delete": ("INSERT INTO sink (id, s) SELECT id, s FROM t", "DELETE FROM sink WHERE {cast} IS NULL"),
}


def change_params():
    for target in ENGINES:
        for source in ("tsql", "duckdb", "bigquery"):
            for kind in CHANGE_TYPES:
                for form in CHANGE_FORMS:
                    yield pytest.param(target, source, kind, form, id=f"{source}-{target}-{kind}-{form}")


@pytest.mark.parametrize("target, source, kind, form", change_params())
def test_safe_casts_in_changes_give_the_source_rows(scratch_engine, target, source, kind, form):
    names, column, values = CHANGE_TYPES[kind]
    safe = "SAFE_CAST" if source == "bigquery" else "TRY_CAST"
    cast = f"{safe}(s AS {names[source]})"
    fill, statement = CHANGE_FORMS[form]
    sql = statement.format(cast=cast)
    r = q.transpile(sql, source, target)
    if not r["success"]:
        assert re.search(r"TRY_CAST|SAFE_CAST", r["error"]), r["error"]
        return
    engine = scratch_engine(target, "safe_changes")
    engine.script(f"CREATE TABLE t (id INT, s VARCHAR(40)); CREATE TABLE sink (id INT, s VARCHAR(40), v {column})")
    engine.script("INSERT INTO t (id, s) VALUES " + ", ".join(f"({i}, '{s}')" for i, s in CHANGE_TEXTS))
    if fill:
        engine.script(fill)
    for text in r["transpiled_sql"]:
        engine.run(text)
    got = [(row[0], text_of(row[1])) for row in engine.run("SELECT id, v FROM sink ORDER BY id")]
    # a DATE that the target writes as a midnight (SQLite's date text)
    got = [(i, v[:10] if column == "DATE" and v and v.endswith(" 00:00:00") else v) for i, v in got]
    ids = [i for i, _ in CHANGE_TEXTS if form != "delete" or i in values]
    want = [(i, values.get(i) if form != "delete" else None) for i in ids]
    assert got == want, f"{sql} -> {r['transpiled_sql']} gives {got!r}, the source {want!r}"


# Computed texts that no source's safe cast reads: a day the calendar lacks, for every date and time type of each
# source (SQLite's STRFTIME and DATETIME kept '2023-02-29' as written or moved it on to 1 March, its millisecond
# form too), and a number (SQLite's date calls read it as a Julian day: '12' gave -4713-12-06).
INVALID_DAYS = ("2023-02-29", "2024-04-31 10:30:00", "2024-13-01")
NUMBER_TEXTS = ("12", "-12", "2460000.5", "1e3", " 7 ", "0", "2460000", "12345")
NULL_TEXT_CASTS = (
    [("tsql", f"TRY_CAST(t.s AS {name})") for name in
     ("DATE", "DATETIME", "SMALLDATETIME", "DATETIME2(0)", "DATETIME2(3)", "DATETIME2", "TIME")]
    + [("duckdb", f"TRY_CAST(t.s AS {name})") for name in ("DATE", "TIMESTAMP", "TIMESTAMP_S", "TIMESTAMP_MS", "TIME")]
    + [("snowflake", f"TRY_CAST(t.s AS {name})") for name in ("DATE", "TIMESTAMP", "TIMESTAMP_NTZ", "TIME")]
    + [("bigquery", "SAFE_CAST(t.s AS DATE)"), ("bigquery", "SAFE_CAST(t.s AS DATETIME)"),
       ("databricks", "TRY_CAST(t.s AS TIMESTAMP)"), ("spark", "TRY_CAST(t.s AS DATE)"), ("tsql", "TRY_CONVERT(DATE, t.s)")]
)


def null_text_params():
    for target in ENGINES:
        for source, call in NULL_TEXT_CASTS:
            if source == target:
                continue
            # Snowflake reads digits alone as seconds from the epoch
            texts = INVALID_DAYS if source == "snowflake" else INVALID_DAYS + NUMBER_TEXTS
            yield pytest.param(source, call, target, texts, id=f"{source}-{target}-{call}")


@pytest.mark.parametrize("source, call, target, texts", null_text_params())
def test_safe_casts_of_computed_texts_no_source_reads_are_null(scratch_engine, source, call, target, texts):
    rows = " UNION ALL ".join(f"SELECT '{text}' AS s" for text in texts)
    sql = f"SELECT {call} AS v FROM ({rows}) AS t"
    r = q.transpile(sql, source, target)
    if not r["success"]:
        assert re.search(r"TRY_CAST|SAFE_CAST|TRY_CONVERT", r["error"]), r["error"]
        return
    got = [text_of(row[0]) for row in scratch_engine(target, "safe_casts").run(r["transpiled_sql"][-1])]
    assert got == [None] * len(texts), f"{sql} -> {r['transpiled_sql']} gives {got!r}"


# The same sources' safe casts of a computed text, for the texts whose reading the target's cast does not share:
# hour 24, an empty text (T-SQL's day 0), a time alone where the type needs a day, a date where BigQuery's TIME
# takes none, a time where its DATE takes none, more digits than DATETIME and SMALLDATETIME read, the edges of
# their ranges, SMALLDATETIME's minutes, T-SQL's time alone on its day 0, and common texts beside them. The references are the models above
# (written by hand from each source's documentation) and DuckDB's own engine.
COMPUTED_TEXTS = (
    "2024-02-29", "2024-02-29 12:00:00", "2024-02-29 13:45:31", "2024-02-29 23:59:29.998", "2024-02-29 23:59:29.999",
    "2024-02-29 24:00:00", "24:00:00", "12:34:56", "23:59:59.999", "25:00:00", "", "   ", "2023-02-29", "2024-02-29 12:00:00.1234",
    "1752-12-31 12:00:00", "1752-12-31 23:59:59.998", "1752-12-31 23:59:59.999", "1753-01-01 00:00:00",
    "1899-12-31 23:59:29.998", "1899-12-31 23:59:29.999", "2079-06-06 23:59:29.998", "2079-06-06 23:59:29.999",
)
# Years at the ends of the calendar, which T-SQL's and BigQuery's dates do not pass (the targets read some of them).
YEAR_EDGE_TEXTS = ("0000-01-01", "0000-01-01 10:00:00", "10000-01-01", "0001-01-01", "9999-12-31")
# Digits alone, which DuckDB and BigQuery read as no value, and MariaDB reads as a date.
FORM_TEXTS = ("20240229", "240229", "20240229 10:30:00")
# Forms DuckDB reads unlike MariaDB or SQLite: blanks on one side, an offset after a blank or none, hour 24 and
# a moment past it, dates between slashes, fields of one digit, the last moment it holds, six digits of a second.
DUCKDB_FORM_TEXTS = (
    " 2024-02-29", "2024-02-29 ", "2024-02-29 12:00:00 ", "2024-02-29 12:00:00 +05:30", "2024-02-29 02:00:00+05:30",
    "2024-02-29T24:00:00", "2024-02-29 24:00:01", "2024-02-29 24:30:00", "2024/02/29", "2024-2-9",
    "9999-12-31 23:59:59.999999", "2024-02-29 12:00:00.123456",
)
COMPUTED_TSQL_TYPES = ("DATE", "DATETIME", "SMALLDATETIME", "DATETIME2(3)", "TIME", "TIME(2)")


def computed_cases():
    for name, kind, digits in TSQL_TYPES:
        if name in COMPUTED_TSQL_TYPES:
            for form in ("TRY_CAST(t.s AS {t})", "TRY_CONVERT({t}, t.s, 121)"):
                if kind == "time" and "121" in form:
                    continue
                for text in COMPUTED_TEXTS + YEAR_EDGE_TEXTS:
                    try:
                        yield "tsql", form.format(t=name), text, tsql(text, kind, digits)
                    except Unread:
                        continue
    for name, kind in BIGQUERY_TYPES[:3]:
        for text in COMPUTED_TEXTS + YEAR_EDGE_TEXTS + FORM_TEXTS:
            try:
                yield "bigquery", f"SAFE_CAST(t.s AS {name})", text, bigquery(text, kind)
            except Unread:
                continue
    for name, kind in SNOWFLAKE_TYPES:
        for text in COMPUTED_TEXTS:
            try:
                yield "snowflake", f"TRY_CAST(t.s AS {name})", text, snowflake(text, kind)
            except Unread:
                continue
    # (Snowflake's safe-cast calls of one text are its TRY_CAST to the call's type.)
    for name, kind in (("TRY_TO_DATE", "date"), ("TRY_TO_TIMESTAMP", "timestamp"), ("TRY_TO_TIME", "time")):
        for text in COMPUTED_TEXTS:
            try:
                yield "snowflake", f"{name}(t.s)", text, snowflake(text, kind)
            except Unread:
                continue
    for name in ("DATE", "TIMESTAMP", "TIME"):
        for text in COMPUTED_TEXTS + FORM_TEXTS + DUCKDB_FORM_TEXTS + DUCKDB_TEXTS:
            yield "duckdb", f"TRY_CAST(t.s AS {name})", text, "ENGINE"


def computed_pending(source, target, call, text, want):
    """The computed casts still wrong, each a family of its own."""
    clock = not call.endswith("DATE)") and "DATE," not in call
    if target == "postgres":
        return None  # DuckDB's are read as its own (see below); the other sources' are refused by name
    if source == "duckdb" and target == "sqlite" and re.match(r"\d{4}(/|-\d-)", text):
        return "SQLite reads no date between slashes or of one-digit fields, which DuckDB reads"
    if source == "duckdb" and target == "sqlite" and clock and re.search(r"\d[+-]\d\d:?\d\d$", text):
        return "SQLite moves a time by its offset, which DuckDB's TIMESTAMP and TIME drop"
    if source == "duckdb" and call.endswith("AS TIME)") and re.match(r"\d\d:\d\d:\d\d [+-]", text) and (target == "sqlite" or " -" in text):
        return "a time alone, a blank and an offset: SQLite reads no value, MariaDB none where the offset is west; DuckDB's TIME drops the offset"
    if target == "sqlite" and source == "tsql" and "CONCAT(" in call and "DATETIME" in call:
        return "issue 89: SQLite refuses T-SQL's CONCAT as a time of day put on day 0, naming CONCAT"
    if target == "sqlite" and "TIME(2)" in call:
        return "issue 89: SQLite's TIME of fewer digits than six is refused, and the refusal names no safe cast"
    # (T-SQL's ISNULL reaches SQLite as a call whose ticks are rounded.)
    if target == "sqlite" and source == "tsql" and re.search(r"[ (]DATETIME[),]", call) and want is not None \
            and "ISNULL(" not in call \
            and re.search(r"\.\d\d[^037]$", text):
        return "issue 89: a computed DATETIME is not rounded to its ticks on SQLite"
    return None


# Texts a row computes, each of the same value as the column: a concatenation of its two halves, a choice, a
# COALESCE and a cut. The column and the concatenation meet every text; the others take turns over the texts,
# so each meets every source, type and target.
COMPUTED_OPERANDS = ("CASE WHEN t.a IS NOT NULL THEN t.s END", "COALESCE(t.s, t.b)", "SUBSTRING(t.s, 1, 40)")
# Calls and choices the sources write by name, and a choice of joined cuts past the size a bare operand may
# repeat at ({j} is the source's join of texts); these too take turns over the texts.
NAMED_OPERANDS = ("NULLIF(t.s, '~')", "REPLACE(t.s, '~', '-')", "RTRIM(t.s, '~')", "LTRIM(t.s, '~')",
                  "CASE WHEN t.a = '~' THEN SUBSTRING(t.s, 1, 4){j}'-'{j}SUBSTRING(t.s, 5, 2){j}'-'{j}SUBSTRING(t.s, 7, 2) "
                  "WHEN t.b = '~' THEN NULL ELSE t.s END")
# The calls whose arguments differ by source: T-SQL's trims take no characters, and its ISNULL is a choice.
# Spark's trims of other characters are written otherwise, and BigQuery's reach MariaDB refused by name.
NAMED_BY_SOURCE = {"tsql": {"RTRIM(t.s, '~')": "ISNULL(t.s, '~')", "LTRIM(t.s, '~')": "LEFT(t.s, 40)"},
                   "spark": {"RTRIM(t.s, '~')": "RIGHT(t.s, 40)", "LTRIM(t.s, '~')": "LEFT(t.s, 40)"},
                   "bigquery": {"RTRIM(t.s, '~')": "NULLIF(t.s, '~~')", "LTRIM(t.s, '~')": "REPLACE(t.s, '~~', '-')"}}


def computed_params():
    for target in ENGINES:
        for n, (source, call, text, want) in enumerate(computed_cases()):
            if source == target:
                continue
            # T-SQL's + joins texts
            joined = ("t.a + '' + t.b",) if source == "tsql" else ()
            named = NAMED_OPERANDS[n % len(NAMED_OPERANDS)]
            named = NAMED_BY_SOURCE.get(source, {}).get(named, named).replace("{j}", " + " if source == "tsql" else " || ")
            for operand in ("t.s", "CONCAT(t.a, t.b)", COMPUTED_OPERANDS[n % len(COMPUTED_OPERANDS)], named, *joined):
                computed = call.replace("t.s", operand)
                reason = computed_pending(source, target, computed, text, want)
                marks = pytest.mark.xfail(strict=True, reason=reason) if reason else ()
                yield pytest.param(source, target, computed, text, want, marks=marks, id=f"{source}-{target}-{computed}-{text}")


@pytest.mark.parametrize("source, target, call, text, want", computed_params())
def test_safe_casts_of_computed_texts_read_as_the_source(scratch_engine, source, target, call, text, want):
    half = len(text) // 2
    rows = f"SELECT '{text}' AS s, '{text[:half]}' AS a, '{text[half:]}' AS b"
    assert_source_value(scratch_engine, source, target, f"SELECT {call} AS v FROM ({rows}) AS t", want)


# A safe cast of a value the text shows holds a date or a time (a typed literal, a cast, a column of a derived
# table, a WITH query or a table the text creates) casts that value: it is no text, so no check of a text's
# form applies (BigQuery's DATE of a DATETIME is its date, though its DATE of a text with a time is NULL). Each
# source's own types; the references are the value's date, moment and time of day, as every source documents.
TYPED_SOURCES = {
    "tsql": ("TRY_CAST({x} AS {t})", {"date": "DATE", "timestamp": "DATETIME2", "time": "TIME"}, "CAST('{v}' AS {t})"),
    "tsql-ticks": ("TRY_CAST({x} AS {t})", {"date": "DATE", "timestamp": "DATETIME", "time": "TIME"}, "CAST('{v}' AS {t})"),
    "bigquery": ("SAFE_CAST({x} AS {t})", {"date": "DATE", "timestamp": "DATETIME", "time": "TIME"}, "{t} '{v}'"),
    "duckdb": ("TRY_CAST({x} AS {t})", {"date": "DATE", "timestamp": "TIMESTAMP", "time": "TIME"}, "{t} '{v}'"),
    "spark": ("TRY_CAST({x} AS {t})", {"date": "DATE", "timestamp": "TIMESTAMP"}, "{t} '{v}'"),
}
TYPED_VALUES = {"date": "2024-01-05", "timestamp": "2024-01-05 10:20:30"}
# What a cast to each type makes of a value of each type; a pair not listed is no cast every source has.
TYPED_RESULTS = {
    ("timestamp", "date"): "2024-01-05", ("timestamp", "timestamp"): "2024-01-05 10:20:30",
    ("timestamp", "time"): "10:20:30", ("date", "date"): "2024-01-05", ("date", "timestamp"): "2024-01-05 00:00:00",
}
TYPED_OPERANDS = {
    "literal": ("", "SELECT {cast} AS v", "{lit}"),
    "cast": ("", "SELECT {cast} AS v FROM (SELECT '{v}' AS s) AS u", "CAST(u.s AS {t})"),
    "derived": ("", "SELECT {cast} AS v FROM (SELECT {lit} AS d) AS u", "u.d"),
    "derived-cast": ("", "SELECT {cast} AS v FROM (SELECT CAST(s AS {t}) AS d FROM (SELECT '{v}' AS s) AS w) AS u", "d"),
    "with": ("", "WITH c AS (SELECT {lit} AS d) SELECT {cast} AS v FROM c", "d"),
    "created": ("CREATE TABLE typed_values (id INT, d {t}); ", "SELECT {cast} AS v FROM typed_values", "d"),
}


def typed_pending(source, target, kind, held, to):
    return ()


def typed_params():
    for target in ENGINES:
        for source, (cast, types, literal) in TYPED_SOURCES.items():
            if source.split("-")[0] == target:
                continue
            for (held, to), want in TYPED_RESULTS.items():
                if to not in types:
                    continue
                for kind in TYPED_OPERANDS:
                    yield pytest.param(source, target, kind, held, to, want, id=f"{source}-{target}-{kind}-{held}-{to}",
                                       marks=typed_pending(source, target, kind, held, to))


@pytest.mark.parametrize("source, target, kind, held, to, want", typed_params())
def test_safe_casts_of_typed_values_give_their_value(scratch_engine, source, target, kind, held, to, want):
    cast, types, literal = TYPED_SOURCES[source]
    create, query, operand = TYPED_OPERANDS[kind]
    t, v = types[held], TYPED_VALUES[held]
    x = operand.format(lit=literal.format(t=t, v=v), t=t, v=v)
    sql = create.format(t=t) + query.format(cast=cast.format(x=x, t=types[to]), v=v, lit=literal.format(t=t, v=v), t=t)
    r = q.transpile(sql, source.split("-")[0], target)
    if not r["success"]:
        assert re.search(r"TRY_CAST|SAFE_CAST", r["error"]), r["error"]
        return
    engine = scratch_engine(target, "typed_casts")
    if create:
        engine.script("DROP TABLE IF EXISTS typed_values")
        engine.run(r["transpiled_sql"][0])
        engine.run(f"INSERT INTO typed_values (id, d) VALUES (1, '{v}')")
    got = engine_value(engine, r["transpiled_sql"][-1])
    if got is not None and len(want) == 10 and got.endswith(" 00:00:00"):
        got = got[:10]  # a DATE that the target writes as a midnight (SQLite's date text, MariaDB's)
    assert got == want, f"{sql} -> {r['transpiled_sql']} gives {got!r}"


# A text each row computes that is too large to repeat in the checks of the source's reading, or that differs at
# each reading, cannot be checked on the target: the target's own cast would read it otherwise ('2024-02-29 24:00:00'
# as NULL on MariaDB where T-SQL gives NULL and DuckDB the next day, '20240229' as a date), so the translation is
# refused by the cast's name. Nesting far past the bound is refused the same way.
def _wide_choice(n):
    return "CASE " + " ".join(f"WHEN t.a = '{i}' THEN SUBSTRING(t.s, 1, {i + 10})" for i in range(n)) + " ELSE t.s END"


UNCHECKABLE_TEXTS = {
    "wide": _wide_choice(20),
    "deep": "UPPER(" * 200 + "t.s" + ")" * 200,
    "volatile": "CASE WHEN RANDOM() > 2 THEN 'x' ELSE t.s END",
}
UNCHECKABLE_CASTS = {"tsql": "TRY_CAST({x} AS DATETIME2(3))", "duckdb": "TRY_CAST({x} AS TIMESTAMP)",
                     "bigquery": "SAFE_CAST({x} AS DATE)", "snowflake": "TRY_CAST({x} AS TIMESTAMP)"}


def uncheckable_params():
    for source in sorted(UNCHECKABLE_CASTS):
        for target in ("mysql", "sqlite", "duckdb"):
            for shape in sorted(UNCHECKABLE_TEXTS):
                # RANDOM() as DuckDB spells it
                if source != target and (shape != "volatile" or source == "duckdb"):
                    yield pytest.param(source, target, shape, id=f"{source}-{target}-{shape}")


@pytest.mark.parametrize("source, target, shape", uncheckable_params())
def test_safe_casts_of_texts_too_large_to_check_are_refused_by_name(source, target, shape):
    cast = UNCHECKABLE_CASTS[source].format(x=UNCHECKABLE_TEXTS[shape])
    r = q.transpile(f"SELECT {cast} AS v FROM (SELECT 'x' AS a, '2024-02-29 24:00:00' AS s) AS t", source, target)
    assert not r["success"], r["transpiled_sql"]
    assert re.search(r"TRY_CAST|SAFE_CAST", r["error"]), r["error"]


# A text a row computes with more digits of a second than SQLite holds (it keeps milliseconds, and its STRFTIME
# cuts the rest) keeps them, to the six every engine holds, whichever source casts it to a timestamp or a time of
# day. The values are the texts' own, as every source documents its reading of these forms; where the source is an
# engine here it is run too and must agree.
FINE_TEXTS = {
    "2024-02-29 12:34:56.123456": ("2024-02-29 12:34:56.123456", "12:34:56.123456"),
    "2024-02-29T23:59:59.000001": ("2024-02-29 23:59:59.000001", None),
    "2024-02-29 00:00:00.1234": ("2024-02-29 00:00:00.1234", "00:00:00.1234"),
    "12:34:56.654321": (None, "12:34:56.654321"),
}
FINE_CASTS = (
    ("postgres", "CAST(t.s AS TIMESTAMP)", 0), ("postgres", "CAST(t.s AS TIME)", 1),
    ("mysql", "CAST(t.s AS DATETIME(6))", 0), ("mysql", "CAST(t.s AS TIME(6))", 1),
    ("duckdb", "TRY_CAST(t.s AS TIMESTAMP)", 0), ("duckdb", "CAST(t.s AS TIME)", 1),
    ("tsql", "TRY_CAST(t.s AS DATETIME2(6))", 0), ("tsql", "TRY_CONVERT(TIME(6), t.s)", 1),
    ("bigquery", "SAFE_CAST(t.s AS DATETIME)", 0), ("snowflake", "TRY_CAST(t.s AS TIMESTAMP)", 0),
    ("spark", "TRY_CAST(t.s AS TIMESTAMP)", 0),
)


def fine_params():
    for source, cast, kind in FINE_CASTS:
        for text, values in FINE_TEXTS.items():
            if values[kind] is not None:
                yield pytest.param(source, cast, text, values[kind], id=f"{source}-{cast}-{text}")


@pytest.mark.parametrize("source, cast, text, want", fine_params())
def test_computed_texts_keep_their_microseconds_on_sqlite(scratch_engine, source, cast, text, want):
    sql = f"SELECT {cast} AS v FROM (SELECT '{text}' AS s) AS t"
    if source in ENGINES:
        assert engine_value(scratch_engine(source, "fine_seconds"), sql) == want
    r = q.transpile(sql, source, "sqlite")
    assert r["success"], r["error"]
    got = engine_value(scratch_engine("sqlite", "fine_seconds"), r["transpiled_sql"][-1])
    assert got == want, f"{sql} -> {r['transpiled_sql'][-1]} gives {got!r}"


# Past six digits of a second the sources part: PostgreSQL rounds to microseconds, which may carry into the
# seconds, DuckDB and MariaDB cut. Where a seventh digit below 5 makes both the same, SQLite keeps six; else it
# reads the text as before, to milliseconds, which is the source's value only where that is the text rounded to
# milliseconds. A safe cast of a source that cuts is cut to six before SQLite reads it, wherever it stands.
# The references are written from each source's reading and its engine runs too and must agree.
SEVEN_DIGIT_TEXTS = ("2024-02-29 10:30:00.9999996", "2024-02-29 10:30:00.1234567", "2024-02-29 10:30:00.12345678",
                     "2024-02-29 23:59:59.9999999", "2024-02-29 23:59:59.9999994", "2024-02-29 10:30:00.12345649")
SEVEN_DIGIT_CASTS = (
    ("postgres", "CAST(t.s AS TIMESTAMP)", decimal.ROUND_HALF_EVEN), ("postgres", "CAST(t.s AS TIME)", decimal.ROUND_HALF_EVEN),
    ("duckdb", "TRY_CAST(t.s AS TIMESTAMP)", decimal.ROUND_DOWN), ("duckdb", "CAST(t.s AS TIME)", decimal.ROUND_DOWN),
    ("mysql", "CAST(t.s AS DATETIME(6))", decimal.ROUND_DOWN), ("mysql", "CAST(t.s AS TIME(6))", decimal.ROUND_DOWN),
    ("duckdb", "TRY_CAST(t.s AS TIME)", decimal.ROUND_DOWN), ("duckdb", "MAX(TRY_CAST(t.s AS TIMESTAMP))", decimal.ROUND_DOWN),
    ("duckdb", "COALESCE(TRY_CAST(t.s AS TIMESTAMP), TRY_CAST(t.s || 'x' AS TIMESTAMP))", decimal.ROUND_DOWN),
    ("duckdb", "CASE WHEN t.s > 'a' THEN NULL ELSE TRY_CAST(TRY_CAST(t.s AS VARCHAR) AS TIME) END", decimal.ROUND_DOWN),
)
# The casts whose translation cuts the text at six digits, as the source reads it, before SQLite does.
SEVEN_DIGIT_CUT_FIRST = {("duckdb", cast) for source, cast, _ in SEVEN_DIGIT_CASTS if source == "duckdb" and "TRY_CAST" in cast}


def to_digits(text, cast, digits, rounding):
    """The text's moment to `digits` digits of a second, written as the engines write it (a TIME its time of
    day). SQLite's own reading (3 digits, rounded) keeps a second it would round into the next at .999."""
    day, clock = text.split(" ")
    whole, fraction = clock.split(".")
    unit = D(10) ** -digits
    kept = D("0." + fraction).quantize(unit, rounding=rounding)
    if digits == 3 and kept == 1 and whole.endswith(":59"):
        kept = D("0.999")
    moment = datetime.datetime.fromisoformat(f"{day} {whole}") + datetime.timedelta(microseconds=int(kept * 1000000))
    written = moment.isoformat(" ", timespec="microseconds").rstrip("0").rstrip(".")
    return written[11:] if "TIME" in cast and "TIMESTAMP" not in cast and "DATETIME" not in cast else written


def seven_digit_params():
    for source, cast, rounding in SEVEN_DIGIT_CASTS:
        for text in SEVEN_DIGIT_TEXTS:
            want = to_digits(text, cast, 6, rounding)
            seventh = text.partition(".")[2][6]
            cut = seventh < "5" or (source, cast) in SEVEN_DIGIT_CUT_FIRST
            on_sqlite = to_digits(text, cast, 6, decimal.ROUND_DOWN) if cut else to_digits(text, cast, 3, decimal.ROUND_HALF_UP)
            marks = ()
            if want != on_sqlite:
                marks = pytest.mark.xfail(strict=True, reason="SQLite reads a text whose seventh digit of a second is 5 "
                                          "or more to milliseconds: the source's rounding or cut to six is not written")
            sql = f"SELECT {cast} AS v FROM (SELECT '{text}' AS s) AS t"
            yield pytest.param(source, sql, want, marks=marks, id=f"{source}-{cast}-{text}")


@pytest.mark.parametrize("source, sql, want", seven_digit_params())
def test_computed_texts_of_more_than_six_digits_keep_the_source_value_on_sqlite(scratch_engine, source, sql, want):
    assert engine_value(scratch_engine(source, "fine_seconds"), sql) == want
    r = q.transpile(sql, source, "sqlite")
    assert r["success"], r["error"]
    got = engine_value(scratch_engine("sqlite", "fine_seconds"), r["transpiled_sql"][-1])
    assert got == want, f"{sql} -> {r['transpiled_sql'][-1]} gives {got!r}"


# A safe cast whose operand holds another: the inner one's checks make the outer operand large as it stands,
# though it is small as written. Read as written (a safe cast read inside counts as its value), the outer one
# translates: the text of a date or a timestamp is read by each target as the source reads it, a choice of such a
# text and another is the choice of their safe casts, and nesting far past the bound is refused by name. The
# references are DuckDB's engine for DuckDB, and for T-SQL the reading of each text written above from what T-SQL
# documents (its text of a DATE or a DATETIME2 is the ISO form).
NESTED_TEXTS = ("2024-02-29", "2024-04-31", "2023-02-29 10:00:00", "2024-02-29 10:30:00", "2024-02-29 10:30:00.123456",
                "2024-02-29T23:59:59", "10:30:00", "20240229", "x", " 2024-03-01", "2024-02-29 24:00:00")
# (T-SQL's reading of digits alone in a text a row computes is not written here: see the column cases above.)
NESTED_SOURCE_TEXTS = {"duckdb": NESTED_TEXTS, "tsql": tuple(t for t in NESTED_TEXTS if not t.isdigit())}


def nested_from(texts):
    return " FROM (" + " UNION ALL ".join(f"SELECT {i + 1} AS id, '{t}' AS s" for i, t in enumerate(texts)) + ") AS t ORDER BY t.id"


NESTED_FROM = nested_from(NESTED_TEXTS)


def _chain(cast, depth):
    """A COALESCE of the text and the safe cast's text of the one before, `depth` deep."""
    x = "t.s"
    for _ in range(depth):
        x = "COALESCE(CAST(" + cast.replace("{x}", x) + " AS VARCHAR(40)), t.s)"
    return x


NESTED_SHAPES = {
    # inner clock, outer clock: (shape with {inner} and {outer} type names)
    "date-date": "TRY_CAST(CAST(TRY_CAST(t.s AS {d}) AS VARCHAR(40)) AS {d})",
    "date-timestamp": "TRY_CAST(CAST(TRY_CAST(t.s AS {d}) AS VARCHAR(40)) AS {ts})",
    "timestamp-date": "TRY_CAST(CAST(TRY_CAST(t.s AS {ts}) AS VARCHAR(40)) AS {d})",
    "timestamp-timestamp": "TRY_CAST(CAST(TRY_CAST(t.s AS {ts}) AS VARCHAR(40)) AS {ts})",
    "text-date": "TRY_CAST(TRY_CAST(t.s AS VARCHAR(40)) AS {d})",
    "text-timestamp": "TRY_CAST(TRY_CAST(t.s AS VARCHAR(40)) AS {ts})",
    "date-int": "TRY_CAST(CAST(TRY_CAST(t.s AS {d}) AS VARCHAR(40)) AS INT)",
    "year-int": "TRY_CAST(SUBSTRING(CAST(TRY_CAST(t.s AS {d}) AS VARCHAR(40)), 1, 4) AS INT)",
    "upper-date": "TRY_CAST(UPPER(CAST(TRY_CAST(t.s AS {d}) AS VARCHAR(40))) AS {d})",
    "case-timestamp": "TRY_CAST(CASE WHEN t.id > 3 THEN CAST(TRY_CAST(t.s AS {ts}) AS VARCHAR(40)) ELSE t.s END AS {ts})",
    "chain-1": "TRY_CAST(" + _chain("TRY_CAST({x} AS {d})", 1) + " AS {d})",
    "chain-3": "TRY_CAST(" + _chain("TRY_CAST({x} AS {d})", 3) + " AS {d})",
    "chain-5": "TRY_CAST(" + _chain("TRY_CAST({x} AS {ts})", 5) + " AS {ts})",
}
NESTED_TYPES = {"duckdb": {"d": "DATE", "ts": "TIMESTAMP"}, "tsql": {"d": "DATE", "ts": "DATETIME2(6)"}}


def tsql_nested(shape, text):
    """T-SQL's value of a nested shape for one text, from its reading of each text in turn."""
    def cast(value, kind):
        if value is None:
            return None
        if kind == "int":
            return value if re.fullmatch(r"\s*[-+]?\d+\s*", value) else None
        return tsql(value, *(("date", None) if kind == "d" else ("datetime2", 6)))
    def chain(depth, kind):
        x = text
        for _ in range(depth):
            inner = cast(x, kind)
            x = inner if inner is not None else text
        return x
    inner_kind, _, outer_kind = shape.partition("-")
    kinds = {"date": "d", "timestamp": "ts", "int": "int"}
    if shape.startswith("chain"):
        kind = "ts" if shape == "chain-5" else "d"
        return cast(chain(int(shape[-1]), kind), kind)
    if shape == "year-int":
        inner = cast(text, "d")
        return None if inner is None else inner[:4].lstrip("0")
    if shape == "upper-date":
        return cast(cast(text, "d"), "d")
    if shape == "case-timestamp":
        return None  # written per row below
    inner = text if inner_kind == "text" else cast(text, kinds[inner_kind])
    return cast(inner, kinds[outer_kind])


def nested_params():
    for source in sorted(NESTED_TYPES):
        for shape in NESTED_SHAPES:
            if source == "tsql" and shape == "case-timestamp":
                continue
            for target in ("mysql", "sqlite", "duckdb"):
                if source != target:
                    yield pytest.param(source, target, shape, id=f"{source}-{target}-{shape}")


def _same_moment(value):
    return value[:-9] if value is not None and value.endswith(" 00:00:00") else value


@pytest.mark.parametrize("source, target, shape", nested_params())
def test_nested_safe_casts_give_the_source_value(scratch_engine, source, target, shape):
    texts = NESTED_SOURCE_TEXTS[source]
    sql = "SELECT t.id, " + NESTED_SHAPES[shape].format(**NESTED_TYPES[source]) + " AS v" + nested_from(texts)
    if source == "duckdb":
        want = [_same_moment(text_of(v)) for _, v in scratch_engine("duckdb", "safe_casts").run(sql)]
    else:
        want = [_same_moment(tsql_nested(shape, text)) for text in texts]
    r = q.transpile(sql, source, target)
    assert r["success"], r["error"]
    got = [_same_moment(text_of(v)) for _, v in scratch_engine(target, "safe_casts").run(r["transpiled_sql"][-1])]
    assert got == want, f"{sql} -> {r['transpiled_sql'][-1]}"


# A fallback chain nested deep, as a user writes one: the text of a date read by the next safe cast is that date,
# so each level takes it first as COALESCE does, and the translation grows by the same amount at each level (it
# doubled per level, and was refused from a depth of 7). Every depth runs with DuckDB's rows, never a crash or a
# text past the targets' parsers.
@pytest.mark.parametrize("depth", (7, 8, 12, 20, 40, 50))
@pytest.mark.parametrize("target", ("postgres", "mysql", "sqlite"))
def test_safe_casts_nested_deep_run_with_the_source_rows(scratch_engine, target, depth):
    sql = "SELECT t.id, " + _chain("TRY_CAST({x} AS DATE)", depth) + " AS v" + NESTED_FROM
    r = q.transpile(sql, "duckdb", target)
    assert r["success"], r["error"]
    assert len(r["transpiled_sql"][-1]) < 8000 * depth, len(r["transpiled_sql"][-1])
    want = [_same_moment(text_of(v)) for _, v in scratch_engine("duckdb", "safe_casts").run(sql)]
    got = [_same_moment(text_of(v)) for _, v in scratch_engine(target, "safe_casts").run(r["transpiled_sql"][-1])]
    assert got == want


# A choice of safe casts nested in choices, each cast whole (not nested in another): the text is translated or
# refused by name, and a translation runs on the target.
def _choice_chain(depth):
    x = "TRY_CAST(t.s AS DATE)"
    for _ in range(depth - 1):
        x = f"COALESCE(TRY_CAST(t.s AS DATE), {x})"
    return x


def choice_chain_params():
    for depth in (4, 9, 12, 40):
        for target in ("mysql", "sqlite"):
            marks = ()
            if target == "sqlite" and depth >= 12:
                marks = pytest.mark.xfail(strict=True, reason="a choice of safe casts this deep is written whole, past "
                                          "SQLite's parser stack, where it should be refused by name")
            yield pytest.param(target, depth, marks=marks, id=f"{target}-{depth}")


@pytest.mark.parametrize("target, depth", choice_chain_params())
def test_choices_of_safe_casts_nested_deep_run_or_are_refused_by_name(scratch_engine, target, depth):
    sql = "SELECT t.id, " + _choice_chain(depth) + " AS v" + NESTED_FROM
    r = q.transpile(sql, "duckdb", target)
    if not r["success"]:
        assert re.search(r"TRY_CAST|nested so deeply", r["error"]), r["error"]
        return
    want = [_same_moment(text_of(v)) for _, v in scratch_engine("duckdb", "safe_casts").run(sql)]
    got = [_same_moment(text_of(v)) for _, v in scratch_engine(target, "safe_casts").run(r["transpiled_sql"][-1])]
    assert got == want


# Snowflake's safe-cast calls of one text are its TRY_CAST: a text MariaDB's CAST reads as a value where Snowflake
# has none (a month or day 0) is NULL there too. The reference is written by hand from Snowflake's reading.
SNOWFLAKE_SAFE_CALLS = (("TRY_CAST('2024-00-10' AS DATE)", None), ("TRY_TO_DATE('2024-00-10')", None),
                        ("TRY_TO_DATE('0000-00-00')", None), ("TRY_TO_DATE('2024-02-29')", "2024-02-29"),
                        # (digits alone count from 1970-01-01: seconds, from 31536000000 on milliseconds)
                        ("TRY_TO_DATE('20240229')", "1970-08-23"), ("TRY_TO_TIMESTAMP('1700000000')", "2023-11-14 22:13:20"),
                        ("TRY_TO_TIMESTAMP('1700000000123')", "2023-11-14 22:13:20.123"),
                        ("TRY_TO_TIME('1700000000')", "22:13:20"))


@pytest.mark.parametrize("call, want", [pytest.param(c, w, id=c) for c, w in SNOWFLAKE_SAFE_CALLS])
def test_snowflake_safe_cast_calls_of_a_literal_into_mariadb(scratch_engine, call, want):
    r = q.transpile(f"SELECT {call} AS v", "snowflake", "mysql")
    assert r["success"], r["error"]
    assert engine_value(scratch_engine("mysql", "safe_casts"), r["transpiled_sql"][-1]) == want, r["transpiled_sql"][-1]


# A safe cast wherever a value can stand: compared, tested for NULL, aggregated, sorted, grouped, joined on, in a
# CASE's condition, read from a derived table. MariaDB's CAST, which the safe cast is written as, gives NULL for a
# day the calendar lacks only where its value is sent as a row's; elsewhere it reads '2024-04-31' as that day (a
# WHERE keeps the row, MIN gives 0000-00-00). The references are DuckDB's engine, and for T-SQL its reading of each
# text (written above), put through the query by hand.
PLACED_TEXTS = ("2024-02-29", "2024-04-31", "2023-02-29 10:00:00", "2100-02-29", "x", None, "2024-03-01 10:30:00",
                "10:61:00", "10:30:00", "2024-00-10", "0000-00-00")
PLACED_TYPES = {  # source: (type, its lowest value of the tests, T-SQL's reading kind and digits)
    "duckdb": (("DATE", "2024-01-01", None), ("TIMESTAMP", "2024-01-01 00:00:00", None), ("TIME", "00:00:00", None)),
    "tsql": (("DATE", "2024-01-01", ("date", None)), ("DATETIME2(6)", "2024-01-01 00:00:00", ("datetime2", 6)),
             ("TIME(6)", "00:00:00", ("time", 6))),
}


def _placed_from(alias="t"):
    rows = " UNION ALL ".join(f"SELECT {i + 1} AS id, " + ("NULL" if s is None else f"'{s}'") + " AS s"
                              for i, s in enumerate(PLACED_TEXTS))
    return f"({rows}) AS {alias}"


PLACES = {  # name: (query, with {c} the cast of t.s, {ca}/{cb} of a.s/b.s, {lo} the lowest value; T-SQL's rows)
    "where-compare": ("SELECT t.id FROM {f} WHERE {c} >= CAST('{lo}' AS {T}) ORDER BY t.id",
                      lambda v, lo: [(i,) for i, x in v if x is not None and x >= lo]),
    "where-null": ("SELECT t.id FROM {f} WHERE {c} IS NULL ORDER BY t.id", lambda v, lo: [(i,) for i, x in v if x is None]),
    "min-max": ("SELECT MIN({c}), MAX({c}) FROM {f}",
                lambda v, lo: [(min(x for _, x in v if x is not None), max(x for _, x in v if x is not None))]),
    "case-condition": ("SELECT t.id, CASE WHEN {c} >= CAST('{lo}' AS {T}) THEN 1 ELSE 0 END FROM {f} ORDER BY t.id",
                       lambda v, lo: [(i, "1" if x is not None and x >= lo else "0") for i, x in v]),
    "derived-table": ("SELECT d.id FROM (SELECT t.id, {c} AS v FROM {f}) AS d WHERE d.v >= CAST('{lo}' AS {T}) ORDER BY d.id",
                      lambda v, lo: [(i,) for i, x in v if x is not None and x >= lo]),
    "join-on": ("SELECT a.id, b.id FROM {fa} JOIN {fb} ON {ca} = {cb} AND a.id < b.id ORDER BY a.id, b.id",
                lambda v, lo: [(i, j) for i, x in v for j, y in v if x is not None and x == y and i < j]),
    "count-distinct": ("SELECT COUNT(DISTINCT {c}) FROM {f}", lambda v, lo: [(str(len({x for _, x in v if x is not None})),)]),
    "having": ("SELECT COUNT(*) FROM {f} GROUP BY t.id HAVING MAX({c}) >= CAST('{lo}' AS {T})",
               lambda v, lo: [("1",)] * sum(1 for _, x in v if x is not None and x >= lo)),
    "sent-item": ("SELECT t.id, {c} AS v FROM {f} ORDER BY t.id", lambda v, lo: [(i, x) for i, x in v]),
    "order-by": ("SELECT t.id FROM {f} ORDER BY CASE WHEN {c} IS NULL THEN 0 ELSE 1 END, {c}, t.id",
                 lambda v, lo: [(i,) for i, _ in sorted(v, key=lambda p: (p[1] is not None, p[1] or "", int(p[0])))]),
    "group-by": ("SELECT {c} AS v, COUNT(*) FROM {f} GROUP BY {c} ORDER BY CASE WHEN {c} IS NULL THEN 0 ELSE 1 END, 1",
                 lambda v, lo: sorted({(x, str(sum(1 for _, y in v if y == x))) for _, x in v},
                                      key=lambda p: (p[0] is not None, p[0] or ""))),
}


def placed_params():
    for source, types in PLACED_TYPES.items():
        for t, lo, _ in types:
            for place in PLACES:
                for target in ("mysql", "sqlite"):
                    yield pytest.param(source, target, t, place, id=f"{source}-{target}-{t}-{place}")


def _cells(rows):
    return [tuple(_same_moment(text_of(c)) if c is not None else None for c in row) for row in rows]


@pytest.mark.parametrize("source, target, t, place", placed_params())
def test_safe_casts_keep_the_source_value_wherever_they_stand(scratch_engine, source, target, t, place):
    lo, reading = next((lo, reading) for name, lo, reading in PLACED_TYPES[source] if name == t)
    query, by_hand = PLACES[place]
    cast = "TRY_CAST({x} AS " + t + ")"
    sql = query.format(f=_placed_from(), fa=_placed_from("a"), fb=_placed_from("b"), c=cast.format(x="t.s"),
                       ca=cast.format(x="a.s"), cb=cast.format(x="b.s"), lo=lo, T=t)
    if source == "duckdb":
        want = _cells(scratch_engine("duckdb", "safe_casts").run(sql))
    else:
        values = [(str(i + 1), None if s is None else _same_moment(tsql(s, *reading))) for i, s in enumerate(PLACED_TEXTS)]
        want = [tuple(_same_moment(c) for c in row) for row in by_hand(values, _same_moment(lo))]
        want = [tuple(int(c) if isinstance(c, str) and c.isdigit() and len(c) < 4 else c for c in row) for row in want]
        want = _cells(want)
    r = q.transpile(sql, source, target)
    assert r["success"], r["error"]
    got = _cells(scratch_engine(target, "safe_casts").run(r["transpiled_sql"][-1]))
    assert got == want, f"{sql} -> {r['transpiled_sql'][-1]}"


# Tabs, line feeds and carriage returns around a text a row computes, as DuckDB reads them (measured on its engine,
# the reference here): before the text as a blank; after it only by its DATE (its TIMESTAMP and TIME read a blank
# after a time of day, but no such character). The texts are built with CHR so that every engine gets the character.
CONTROL_TEXTS = {
    "tab-before": "CHR(9) || '2024-02-29'", "line-feed-before-time": "CHR(10) || '10:30:00'",
    "line-feed-after": "'2024-02-29' || CHR(10)", "tab-after-time": "'2024-02-29 10:30:00' || CHR(9)",
    "return-after": "'2024-02-29 10:30:00' || CHR(13)", "tab-between": "'2024-02-29' || CHR(9) || '10:30:00'",
    "tab-after-time-alone": "'10:30:00' || CHR(9)", "line-feed-after-time-alone": "'10:30:00.5' || CHR(10)",
    "return-after-time-alone": "'23:59:59' || CHR(13)",
}


def control_params():
    for name in sorted(CONTROL_TEXTS):
        for t in ("DATE", "TIMESTAMP", "TIME"):
            for target in ("mysql", "sqlite"):
                marks = ()
                if name == "line-feed-before-time" and t != "TIME" and target == "sqlite":
                    marks = pytest.mark.xfail(strict=True, reason="the checks of a time of day alone trim blanks only: "
                                              "SQLite puts the time on 2000-01-01, where DuckDB reads no date")
                yield pytest.param(name, t, target, marks=marks, id=f"{name}-{t}-{target}")


@pytest.mark.parametrize("name, t, target", control_params())
def test_duckdb_control_characters_around_a_computed_text(scratch_engine, target, t, name):
    sql = f"SELECT TRY_CAST(x.s AS {t}) AS v FROM (SELECT {CONTROL_TEXTS[name]} AS s) AS x"
    want = engine_value(scratch_engine("duckdb", "safe_casts"), sql)
    r = q.transpile(sql, "duckdb", target)
    assert r["success"], r["error"]
    got = engine_value(scratch_engine(target, "safe_casts"), r["transpiled_sql"][-1])
    if want is not None and got is not None and len(want) == 10 and got.endswith(" 00:00:00"):
        got = got[:10]
    assert got == want, f"{sql} -> {r['transpiled_sql'][-1]} gives {got!r}"


# DuckDB's TIME holds the end of a day, 24:00:00, as a value; a later time of hour 24 is none. The texts are
# computed, in the select list and where a choice compares them; DuckDB's engine is the reference.
HOUR_24_TIMES = ("24:00:00", "24:00:00.000", "24:00:00.5", "24:00:01", "23:59:59.999999", "2024-02-29 24:00:00", "25:00:00")
HOUR_24_SHAPES = ("SELECT TRY_CAST(x.s AS TIME) AS v FROM (SELECT '{t}' || '' AS s) AS x",
                  "SELECT MAX(TRY_CAST(x.s AS TIME)) AS v FROM (SELECT '{t}' || '' AS s UNION ALL SELECT '10:00:00') AS x")


def hour_24_params():
    for text in HOUR_24_TIMES:
        for shape, name in zip(HOUR_24_SHAPES, ("select", "max")):
            for target in ("mysql", "sqlite"):
                marks = ()
                if target == "sqlite" and text in ("24:00:00.5", "24:00:01"):
                    marks = pytest.mark.xfail(strict=True, reason="SQLite's reading keeps a time of hour 24 past its "
                                              "first moment, where DuckDB's TIME gives none")
                yield pytest.param(target, shape, text, marks=marks, id=f"{text}-{name}-{target}")


@pytest.mark.parametrize("target, shape, text", hour_24_params())
def test_duckdb_time_of_hour_24_keeps_the_end_of_the_day(scratch_engine, target, shape, text):
    sql = shape.format(t=text)
    want = engine_value(scratch_engine("duckdb", "safe_casts"), sql)
    r = q.transpile(sql, "duckdb", target)
    assert r["success"], r["error"]
    got = engine_value(scratch_engine(target, "safe_casts"), r["transpiled_sql"][-1])
    assert got == want, f"{sql} -> {r['transpiled_sql'][-1]} gives {got!r}"


# DuckDB's TIMESTAMPTZ is an instant: a text's offset moves it to UTC, the zone the targets hold it in, and its
# other forms read as its TIMESTAMP's do (the literal texts are in the tables above). A text a row computes with an
# offset is not moved on MariaDB, which drops the offset.
ZONED_COMPUTED = ("2024-02-29 10:30:00", "2024-02-29 ", "2024-02-29 24:00:00", "24:00:00", "2024-04-31 10:00:00",
                  "2024-02-29 10:30:00+05:30")


def zoned_params():
    for text in ZONED_COMPUTED:
        marks = pytest.mark.xfail(strict=True, reason="MariaDB's CAST drops an offset a row's text carries: the "
                                  "instant is not moved to UTC") if text.endswith("+05:30") else ()
        yield pytest.param(text, marks=marks, id=text)


@pytest.mark.parametrize("text", zoned_params())
def test_duckdb_zoned_safe_casts_of_computed_texts_into_mariadb(scratch_engine, text):
    sql = f"SELECT TRY_CAST(x.s AS TIMESTAMPTZ) AS v FROM (SELECT '{text}' AS s) AS x"
    duck = scratch_engine("duckdb", "safe_casts")
    duck.run("SET TimeZone = 'UTC'")
    want = engine_value(duck, sql)
    r = q.transpile(sql, "duckdb", "mysql")
    assert r["success"], r["error"]
    got = engine_value(scratch_engine("mysql", "safe_casts"), r["transpiled_sql"][-1])
    assert got == want, f"{sql} -> {r['transpiled_sql'][-1]} gives {got!r}"


# DuckDB's safe casts of texts each row computes reach PostgreSQL, whose CAST stops on a text that is no
# value, as the cast of a text of a form both read alike (any other text NULL). One query per type and place
# over every text; DuckDB's own engine is the reference.
POSTGRES_TEXTS = tuple(dict.fromkeys(
    TEXTS + DUCKDB_TEXTS + DUCKDB_FORM_TEXTS + COMPUTED_TEXTS + YEAR_EDGE_TEXTS + FORM_TEXTS
    + ("2024-02-29T10:30:00Z", "2024-02-29\t10:30:00", "\t2024-02-29", "2024-02-29\n", "2024-02-29 10:30:00.",
       "2024-02-29 10:30:00.1234567", "2024-12-31 23:59:59.9999999", "10:30:00\t", "\n10:30:00", "2024-00-10",
       "0000-00-00", "abc", "2024-02-29 10:30:00+05:30", "2024-02-29 10:30:00 +05:30", "2024-03-01 00:00:00")
    # (a fraction of any length before an offset, offsets of every width and range, zone letters and words)
    + tuple(f"2024-02-29 10:30:00{fraction}{offset}" for fraction in (".", ".5", ".12", ".1234", ".12345", ".1234567")
            for offset in ("+05:30", "-08:00", "+0530", "+05", "-1", "+5:30", "+99:00", "+05:99", "+15:59", "+16:00",
                           "+05:30:00", "Z", "z", " Z", " UTC", " utc", "UTC", "+053"))
    + ("2024/2/9 1:2:3.1234567", "2024/2/9 1:2:3.1234567+05:30", "10:30:00.5+05:30", "10:30:00.1234567-08", "10:30:00Z",
       "10:30:00 utc", "2024-02-29 10:30+05:30", "2024-02-29 10:30Z", "10:30+05:30", "2024-02-29 1:2:3+05:30",
       "2024-02-29 24:00:00+05:30", "2024-02-29t10:30:00", "2024-02-29x", "2024-02-29-10", "2024-02-290",
       "+infinity", "epoch", "\tEpoch ", "EPOCH\n", "epochs", "infinite")
    # (offsets past what PostgreSQL holds, of every width, and of minutes and seconds past 59)
    + tuple(f"{when}{offset}" for when in ("2024-02-29 10:30:00", "2024-02-29T10:30:00.25", "2023-12-31 23:00:00", "0001-01-01 23:00:00")
            for offset in ("+99", "-99", "+9959", "-99:59", "+16:00:30", "+05:30:99", "-00:99", "+23:59:59", " +99:00"))
    # (hour 24 with zero digits of a second and with offsets, the end of a year and of February among the days)
    + tuple(f"{day}{sep}24:00:00{fraction}{offset}" for day in ("2024-02-29", "2023-12-31") for sep in (" ", "T")
            for fraction in ("", ".000", ".", ".001")
            for offset in ("", "+05:30", "-08", "+99:00", "-0530", "+05:30:15", "Z", " UTC", " +05:30", "+5"))
    # (zeros before a year of four digits)
    + ("02024-02-29", "002024-02-29 10:30:00", "02024-02-29 10:30:00+05:30", "0002024-02-29", "02024/02/29",
       " 02024-02-29", "00024-02-29", "02023-02-29", "02024-02-29T10:30:00.1234567")
    # (years of one to three digits: leap years and centuries among them)
    + ("1-1-1", "4-2-29", "5-2-29", "024-02-29", "99-12-31 10:30:00", "24/02/29", " 24-02-29", "10-01-01T10:00:00+05:30",
       "100-02-29", "400-02-29", "7-12-31 23:59:59.1234567", "12-2-9 1:2:3")
    # (hour 24 next to those forms, after a time alone and after days the calendar lacks, which stop no query)
    + ("2024-02-30 24:00:00", "2023-02-29T24:00:00+05:30", "2024-13-01 24:00:00", "24:00:00+05:30", "24:00:00Z",
       "24:00:00.000-08", "24:00+05:30", "24:00:00+99", "02024-02-29 24:00:00", "02024-02-29 24:00:00-08",
       "24-02-29 24:00:00", "4-2-29 24:00:00Z", "2024-2-9 24:00:00", "2023-12-31T24:00:00.000+99:00")))
# Texts whose DuckDB value PostgreSQL's cast is not given yet (NULL there): a year of other than four digits,
# and years before the common era.
POSTGRES_LEFT = {"0-1-1": "year 0", "00-01-01": "year 0",
                 "-0044-03-15": "a year before 1", "0044-03-15 (BC)": "a year before 1",
                 "0045-02-29 (BC)": "a year before 1",
                 "0000-01-01": "year 0", "0000-01-01 10:00:00": "year 0",
                 # (by the offset before 0001-01-01 in UTC: PostgreSQL's is a day before the common era)
                 **{f"0001-01-01 {when}": ("a moment before 0001-01-01 in UTC", ("TIMESTAMPTZ",))
                    for when in ("01:00:00+02", "23:00:00+99", "23:00:00+9959", "23:00:00+23:59:59")}}
POSTGRES_PLACES = {
    "select": "SELECT t.id, {c} AS v FROM ({rows}) AS t ORDER BY t.id",
    "where": "SELECT t.id FROM ({rows}) AS t WHERE {c} IS NULL ORDER BY t.id",
    "nested": "SELECT t.id, TRY_CAST(TRY_CAST(t.s AS VARCHAR) AS {t}) AS v FROM ({rows}) AS t ORDER BY t.id",
    "choice": "SELECT t.id, COALESCE({c}, TRY_CAST(TRIM(t.s) AS {t})) AS v FROM ({rows}) AS t ORDER BY t.id",
    # (a choice of a text and a call's text under one cast: the seven digits are cut in both)
    "choice-of-call": "SELECT t.id, TRY_CAST(CASE WHEN t.id % 2 = 0 THEN t.s ELSE UPPER(t.s) END AS {t}) AS v "
                      "FROM ({rows}) AS t ORDER BY t.id",
}


def postgres_params():
    # (DATETIME is DuckDB's name of its TIMESTAMP)
    for name in DUCKDB_TYPES + ("DATETIME",):
        for place in POSTGRES_PLACES:
            # (PostgreSQL's driver hands no year past 9999: DuckDB's and PostgreSQL's seconds and milliseconds both
            # round the last moments of 9999 into the year 10000.)
            left = {t for t, v in POSTGRES_LEFT.items() if not isinstance(v, tuple) or name in v[1]}
            past = ("10000",) + (("9999-12-31 23:59:59.9",) if name in ("TIMESTAMP_S", "TIMESTAMP_MS") else ())
            texts = tuple(t for t in POSTGRES_TEXTS if t not in left and not t.startswith(past))
            yield pytest.param(name, place, texts, id=f"{name}-{place}")
        for text, left in POSTGRES_LEFT.items():
            reason, types = left if isinstance(left, tuple) else (f"{left}: PostgreSQL gives NULL", None)
            if types is None or name in types:
                yield pytest.param(name, "select", (text,), id=f"{name}-left-{text}",
                                   marks=pytest.mark.xfail(strict=True, reason=reason))


# The instants of texts with an offset are one moment whatever the session's zone: a moment built from the text
# (hour 24 as the next midnight, an offset PostgreSQL holds none for) is built at its offset, not read in the
# session's zone. Both engines in the same zone; compared in UTC, and as the day of the session's zone.
ZONED_TEXTS = tuple(t for t in POSTGRES_TEXTS
                    if re.search(r"[0-9]:[0-9]{2}([.][0-9]*)? ?([+-][0-9:]+|[Zz]|[Uu][Tt][Cc])$", t)
                    and t not in POSTGRES_LEFT)
# (an offset after hours and minutes alone, which DuckDB reads as no value)
MINUTE_OFFSET_TEXTS = tuple(f"{when}{offset}" for when in ("2024-02-29 10:30", "2024-02-29T23:59", "10:30")
                            for offset in ("+05:30", "+16", "+16:00", "-16:00", "+1600", "+00", "Z", " UTC", "-08"))
ZONED_TEXTS += MINUTE_OFFSET_TEXTS
SESSION_ZONES = ("America/New_York", "Asia/Kolkata", "Pacific/Chatham")
ZONED_PLACES = {
    "select": "SELECT t.id, {c} AS v FROM ({rows}) AS t ORDER BY t.id",
    "date": "SELECT t.id, CAST({c} AS DATE) AS v FROM ({rows}) AS t ORDER BY t.id",
    "computed": "SELECT t.id, TRY_CAST(CONCAT(t.s, '') AS TIMESTAMPTZ) + INTERVAL 1 DAY AS v FROM ({rows}) AS t ORDER BY t.id",
    "literal": None,
}


def utc_text_of(value):
    if isinstance(value, datetime.datetime) and value.tzinfo is not None:
        value = value.astimezone(datetime.timezone.utc)
    return text_of(value)


@pytest.mark.parametrize("zone", SESSION_ZONES)
@pytest.mark.parametrize("place", ZONED_PLACES)
def test_duckdb_instants_of_offset_texts_hold_in_any_session_zone(scratch_engine, zone, place):
    rows = " UNION ALL ".join(f"SELECT {n} AS id, '{text}' AS s" for n, text in enumerate(ZONED_TEXTS))
    if place == "literal":
        sql = " UNION ALL ".join(f"SELECT {n} AS id, TRY_CAST('{text}' AS TIMESTAMPTZ) AS v"
                                 for n, text in enumerate(ZONED_TEXTS)) + " ORDER BY id"
    else:
        sql = ZONED_PLACES[place].format(c="TRY_CAST(t.s AS TIMESTAMPTZ)", rows=rows)
    duck, pg = scratch_engine("duckdb", "safe_casts"), scratch_engine("postgres", "safe_casts")
    try:
        duck.run(f"SET TimeZone = '{zone}'")
        pg.run(f"SET TimeZone = '{zone}'")
        want = [[utc_text_of(v) for v in row] for row in duck.run(sql)]
        r = q.transpile(sql, "duckdb", "postgres")
        assert r["success"], r["error"]
        got = [[utc_text_of(v) for v in row] for row in pg.run(r["transpiled_sql"][-1])]
    finally:
        duck.run("SET TimeZone = 'UTC'")
        pg.run("RESET TimeZone")
    diff = [(ZONED_TEXTS[int(w[0])], w[1:], g[1:]) for w, g in zip(want, got) if w != g]
    assert got == want, diff


# Years of five digits, which every type of both holds (the drivers hand none past 9999: compared as texts), and
# offsets after hours and minutes alone.
LONG_YEAR_TEXTS = MINUTE_OFFSET_TEXTS + ("12345-06-07", "99999-12-31", "10000-02-29", "12400-02-29", "12300-02-29", "12345-02-29", "10004-02-29",
                   "010000-01-01", "0012345-06-07", "12345-06-07 10:30:00", "12345-06-07T10:30:00.1234567+05:30",
                   "12345/6/7 1:2:3", "99999-12-31 23:59:59.999999-08", "12345-06-07 24:00:00", "12345-06-07T24:00:00+05:30", "12345-06-31", "12345-13-01", "2024-02-29")
LONG_YEAR_PLACES = {
    "select": "SELECT t.id, CAST({c} AS VARCHAR) AS v FROM ({rows}) AS t ORDER BY t.id",
    "where": "SELECT t.id FROM ({rows}) AS t WHERE {c} IS NULL ORDER BY t.id",
    "max": "SELECT CAST(MAX({c}) AS VARCHAR), COUNT({c}) FROM ({rows}) AS t",
    "computed": "SELECT t.id, CAST(TRY_CAST(CONCAT(t.s, '') AS {t}) AS VARCHAR) AS v FROM ({rows}) AS t ORDER BY t.id",
}
# Years of six and seven digits, which both hold as a DATE to PostgreSQL's last, 5874897 (their timestamps end at
# other moments of year 294247): leap years by the 4, 100 and 400 rule, zeros before the year, a time after the date.
SIX_DIGIT_YEAR_TEXTS = ("100000-01-01", "0123456-06-07", "100004-02-29", "100100-02-29", "120000-02-29", "999999-12-31",
                        "123456-06-31", "123456-06-07 10:30:00", "2024-02-29", "1234567-01-01", "5874897-12-31",
                        "5874896-02-29", "5874895-02-29", "1000400-02-29", "1000100-02-29", "01000000-01-01")
LONG_YEAR_LEFT = ("100000-01-01", "123456-06-07 10:30:00")
# (DuckDB's DATE runs past PostgreSQL's last and reads a year before 1 written ' (BC)' after the date.)
LONG_DATE_LEFT = {"5874898-01-01": "a DATE past PostgreSQL's last year, 5874897: NULL there, a value on DuckDB",
                  "4714-01-01 (BC)": "a DATE before PostgreSQL's first year, 4713 BC: NULL there, a value on DuckDB"}
# Years before 1, which DuckDB writes ' (BC)' after the date (Y BC is leap where Y - 1 is); compared as a count of
# days, which the two write alike. A text of another form is read as a year of the common era, or none.
BEFORE_COMMON_ERA_TEXTS = ("2024-01-01 (BC)", "0001-01-01 (BC)", "2021-02-29 (BC)", "2024-02-29 (BC)", "0001-02-29 (BC)",
                           "0101-02-29 (BC)", "0401-02-29 (BC)", "4713-01-01 (BC)", "2024-1-5 (bc)", "2024-04-31 (BC)",
                           "2024-01-01 BC", "2024-01-01  (BC)  ", "2024-01-01 (AD)", "2024-01-01", "0000-01-01 (BC)")


def long_year_params():
    for name in ("DATE", "TIMESTAMP", "TIMESTAMPTZ", "TIME"):
        for place in (*LONG_YEAR_PLACES, "literal"):
            yield pytest.param(name, place, LONG_YEAR_TEXTS, id=f"{name}-{place}")
    for place in (*LONG_YEAR_PLACES, "literal"):
        yield pytest.param("DATE", place, SIX_DIGIT_YEAR_TEXTS, id=f"DATE-six-digit-years-{place}")
    # (a literal of a year before 1 is refused by name: the drivers hand no such day to compare)
    for place in ("select", "where"):
        yield pytest.param("DATE", "days-" + place, BEFORE_COMMON_ERA_TEXTS, id=f"DATE-before-common-era-{place}")
    for text, reason in LONG_DATE_LEFT.items():
        yield pytest.param("DATE", "select", (text,), id=f"DATE-left-{text}", marks=pytest.mark.xfail(strict=True, reason=reason))
    for text in LONG_YEAR_LEFT:
        yield pytest.param("TIMESTAMP", "select", (text,), id=f"TIMESTAMP-left-{text}", marks=pytest.mark.xfail(
            strict=True, reason="a year of six digits as a TIMESTAMP: PostgreSQL gives NULL (its guard reads "
                                "five, short of the two engines' different ends of year 294247)"))


@pytest.mark.parametrize("name, place, texts", long_year_params())
def test_duckdb_safe_casts_of_long_years_and_minute_offsets_run_on_postgres(scratch_engine, name, place, texts):
    rows = " UNION ALL ".join(f"SELECT {n} AS id, '{text}' AS s" for n, text in enumerate(texts))
    if place.startswith("days-"):  # (a count of days from 2000-01-01)
        place = place[len("days-"):]
        sql = LONG_YEAR_PLACES[place].format(c="(TRY_CAST(t.s AS DATE) - DATE '2000-01-01')", t=name, rows=rows)
    elif place == "literal":
        sql = " UNION ALL ".join(f"SELECT {n} AS id, CAST(TRY_CAST('{text}' AS {name}) AS VARCHAR) AS v"
                                 for n, text in enumerate(texts)) + " ORDER BY id"
    else:
        sql = LONG_YEAR_PLACES[place].format(c=f"TRY_CAST(t.s AS {name})", t=name, rows=rows)
    want = [list(row) for row in scratch_engine("duckdb", "safe_casts").run(sql)]
    r = q.transpile(sql, "duckdb", "postgres")
    assert r["success"], r["error"]
    got = [list(row) for row in scratch_engine("postgres", "safe_casts").run(r["transpiled_sql"][-1])]
    assert got == want


# DuckDB DATE texts of a year past PostgreSQL's last (5874897): a value on DuckDB, none PostgreSQL holds, so NULL on
# each row there; the query runs on (the other rows keep DuckDB's values).
PAST_LAST_YEAR_TEXTS = (("5874898-01-01", None), ("5874898-01-01 10:30:00", None), ("  05880000-06-07", None),
                        ("5874897-12-31", "5874897-12-31"), ("2024-02-29", "2024-02-29"))
PAST_LAST_YEAR_PLACES = ("CAST(TRY_CAST({x} AS DATE) AS VARCHAR)", "CAST(TRY_CAST({x} AS DATE) - DATE '2000-01-01' AS VARCHAR)",
                         "CAST(TRY_CAST(TRY_CAST({x} AS DATE) AS VARCHAR) AS VARCHAR)")


@pytest.mark.parametrize("operand", ("t.s", "literal"))
@pytest.mark.parametrize("place", PAST_LAST_YEAR_PLACES)
def test_duckdb_dates_past_postgres_last_year_are_null_per_row(scratch_engine, place, operand):
    if operand == "literal":
        sql = " UNION ALL ".join(f"SELECT {i} AS id, {place.format(x=repr(x))} AS v" for i, (x, _) in enumerate(PAST_LAST_YEAR_TEXTS))
    else:
        rows = " UNION ALL ".join(f"SELECT {i} AS id, {x!r} AS s" for i, (x, _) in enumerate(PAST_LAST_YEAR_TEXTS))
        sql = f"SELECT t.id, {place.format(x='t.s')} AS v FROM ({rows}) AS t"
    sql = f"SELECT q.id, q.v FROM ({sql}) AS q ORDER BY q.id"
    duck = [(int(i), v) for i, v in scratch_engine("duckdb", "safe_casts").run(sql)]
    r = q.transpile(sql, "duckdb", "postgres")
    assert r["success"], r["error"]
    got = [(int(i), v) for i, v in scratch_engine("postgres", "safe_casts").run(r["transpiled_sql"][-1])]
    assert got == [(i, None if want is None else duck[i][1]) for i, (_, want) in enumerate(PAST_LAST_YEAR_TEXTS)], r["transpiled_sql"][-1]
    assert all(duck[i][1] is not None for i in range(len(PAST_LAST_YEAR_TEXTS)))


# A day count added to a safe cast, or one safe cast less another, is date arithmetic wherever the cast is read
# (MariaDB and SQLite compute + on a date as a number). DuckDB is the reference.
SAFE_ARITH_TEXTS = ("2024-02-29", "2024-12-31", "2023-02-29", "2024-01-31 10:30:00", "x", None)
SAFE_ARITH = ("TRY_CAST(t.s AS DATE) + 1", "TRY_CAST(t.s AS DATE) - 1", "31 + TRY_CAST(t.s AS DATE)",
              "TRY_CAST(t.s AS DATE) - TRY_CAST('2024-01-01' AS DATE)", "TRY_CAST(t.s AS DATE) + INTERVAL 1 MONTH",
              "TRY_CAST(t.s AS TIMESTAMP) + INTERVAL 1 DAY", "TRY_CAST(t.s AS TIMESTAMP) - INTERVAL 36 HOUR")


@pytest.mark.parametrize("target", ENGINES)
@pytest.mark.parametrize("expr", SAFE_ARITH)
def test_duckdb_arithmetic_on_safe_casts_stays_date_arithmetic(scratch_engine, target, expr):
    rows = " UNION ALL ".join(f"SELECT {i} AS id, {'NULL' if x is None else repr(x)} AS s" for i, x in enumerate(SAFE_ARITH_TEXTS))
    sql = f"SELECT t.id, CAST({expr} AS VARCHAR) AS v FROM ({rows}) AS t ORDER BY t.id"
    want = [(int(i), text_of(v)) for i, v in scratch_engine("duckdb", "safe_casts").run(sql)]
    r = q.transpile(sql, "duckdb", target)
    if not r["success"]:  # (SQLite's month step of a date it computes is refused by name)
        assert target == "sqlite" and "MONTH" in expr and "interval step" in r["error"], r["error"]
        return
    got = [(int(i), text_of(v)) for i, v in scratch_engine(target, "safe_casts").run(r["transpiled_sql"][-1])]
    assert got == want, r["transpiled_sql"][-1]


# A literal day of a year past 9999, which DuckDB holds and MariaDB and SQLite do not: refused by name, not NULL;
# a text that names no day is NULL there as on DuckDB.
@pytest.mark.parametrize("target", ("mysql", "sqlite"))
@pytest.mark.parametrize("text, want", (("100000-01-01", "REFUSED"), ("0123456-06-07", "REFUSED"), ("5874897-12-31", "REFUSED"),
                                        ("100100-02-29", None), ("123456-06-31", None), ("10000-01-01", "REFUSED")))
def test_duckdb_days_past_9999_are_refused_where_dates_end_there(scratch_engine, target, text, want):
    sql = f"SELECT TRY_CAST('{text}' AS DATE) AS v"
    assert text_of(engine_value(scratch_engine("duckdb", "safe_casts"), sql)) is not None or want is None
    r = q.transpile(sql, "duckdb", target)
    if want == "REFUSED":
        assert not r["success"] and "past 9999-12-31" in r["error"], r
        return
    assert engine_value(scratch_engine(target, "safe_casts"), r["transpiled_sql"][-1]) is None, r["transpiled_sql"]


# DuckDB's words for the moments past every day, read as their text (the drivers hand neither engine's as it is).
INFINITE_TEXTS = ("infinity", "-infinity", "Infinity", " INFINITY ", "\t-Infinity\n", "+infinity", "infinite")


@pytest.mark.parametrize("name", DUCKDB_TYPES)
def test_duckdb_safe_casts_of_infinite_words_run_on_postgres(scratch_engine, name):
    rows = " UNION ALL ".join(f"SELECT {n} AS id, '{text}' AS s" for n, text in enumerate(INFINITE_TEXTS))
    sql = (f"SELECT t.id, CAST(TRY_CAST(t.s AS {name}) AS VARCHAR) AS v, TRY_CAST(CONCAT(t.s, '') AS {name}) IS NULL AS n "
           f"FROM ({rows}) AS t ORDER BY t.id")
    want = scratch_engine("duckdb", "safe_casts").run(sql)
    r = q.transpile(sql, "duckdb", "postgres")
    assert r["success"], r["error"]
    got = scratch_engine("postgres", "safe_casts").run(r["transpiled_sql"][-1])
    assert [list(row) for row in got] == [list(row) for row in want]


@pytest.mark.parametrize("name, place, texts", postgres_params())
def test_duckdb_safe_casts_of_computed_texts_run_on_postgres(scratch_engine, name, place, texts):
    rows = " UNION ALL ".join(f"SELECT {n} AS id, '{text}' AS s" for n, text in enumerate(texts))
    sql = POSTGRES_PLACES[place].format(c=f"TRY_CAST(t.s AS {name})", t=name, rows=rows)
    want = [[text_of(v) for v in row] for row in scratch_engine("duckdb", "safe_casts").run(sql)]
    r = q.transpile(sql, "duckdb", "postgres")
    assert r["success"], r["error"]
    got = [[text_of(v) for v in row] for row in scratch_engine("postgres", "safe_casts").run(r["transpiled_sql"][-1])]
    # (The drivers hand DuckDB's 24:00:00 as a text and PostgreSQL's as midnight.)
    got = [[w if w == "24:00:00" and g == "00:00:00" else g for g, w in zip(grow, wrow)] for grow, wrow in zip(got, want)]
    diff = [(texts[int(w[0])], w[1:], g[1:]) for w, g in zip(want, got) if w != g]
    assert got == want, diff or [(texts[int(i)],) for i in {row[0] for row in want} ^ {row[0] for row in got}]


# A literal moment of a year the source holds and the target does not: refused by name (MariaDB and SQLite give
# NULL for it, PostgreSQL and DuckDB stop the query); one the target holds keeps its value. DuckDB and PostgreSQL
# are their own references; each literal is checked to be a value on its source.
LITERAL_YEARS = (
    # source, literal, whether it is past the last year of each target
    ("duckdb", "DATE '10000-01-01'", {"mysql", "sqlite"}),
    ("duckdb", "CAST('10000-01-01' AS DATE)", {"mysql", "sqlite"}),
    ("duckdb", "TIMESTAMP '10000-01-01 00:00:00'", {"mysql", "sqlite"}),
    ("duckdb", "CAST('12345-06-07 10:30:00' AS TIMESTAMP)", {"mysql", "sqlite"}),
    ("duckdb", "DATE '10000-01-01' - INTERVAL 1 DAY", {"mysql", "sqlite"}),
    ("duckdb", "DATE '5874898-01-01'", {"mysql", "sqlite", "postgres"}),
    ("duckdb", "DATE '5874897-12-31'", {"mysql", "sqlite"}),
    ("duckdb", "DATE '9999-12-31'", set()),
    ("duckdb", "TIMESTAMP '9999-12-31 23:59:59'", set()),
    ("postgres", "DATE '10000-01-01'", {"mysql", "sqlite"}),
    ("postgres", "'12345-06-07'::DATE", {"mysql", "sqlite"}),
    ("postgres", "TIMESTAMP '294270-01-01 00:00:00'", {"mysql", "sqlite", "duckdb"}),
    ("postgres", "TIMESTAMP '200000-01-01 00:00:00'", {"mysql", "sqlite"}),
    # a year before 1: MariaDB and SQLite hold none, DuckDB reads only ' (BC)' as one (' BC' is of the common era)
    ("postgres", "DATE '0044-03-15 BC'", {"mysql", "sqlite", "duckdb"}),
    ("postgres", "DATE '0044-03-15 (BC)'", {"mysql", "sqlite"}),
    ("duckdb", "DATE '0044-03-15 (BC)'", {"mysql", "sqlite"}),
    ("duckdb", "DATE '0044-03-15 BC'", {"postgres"}),
)


def literal_year_params():
    for source, literal, past in LITERAL_YEARS:
        for target in ENGINES:
            if target != source:
                yield pytest.param(source, literal, target, target in past, id=f"{source}-{target}-{literal}")


@pytest.mark.parametrize("source, literal, target, past", literal_year_params())
def test_literal_moments_past_a_target_last_year_are_refused_by_name(scratch_engine, source, literal, target, past):
    sql = f"SELECT CAST({literal} AS VARCHAR) AS v, CASE WHEN {literal} < DATE '2024-01-01' THEN 'before' ELSE 'after' END AS w"
    want = scratch_engine(source, "safe_casts").run(sql)
    assert want[0][0] is not None
    r = q.transpile(sql, source, target)
    if past:
        assert not r["success"] and re.search(r"of the year|before the year 1|marked BC", r["error"]), r
        return
    assert r["success"], r["error"]
    assert scratch_engine(target, "safe_casts").run(r["transpiled_sql"][-1])[0][1] == want[0][1], r["transpiled_sql"]



# One safe cast to a timestamp less another moment is an interval on DuckDB, which MariaDB and SQLite have no
# value for: refused by name as a difference of plain casts is, while a part read of it (its seconds) is
# computed. DuckDB is the reference.
DIFFERENCE_ROWS = (("2024-02-29 10:00:00", "2024-02-28 09:00:00"), ("2024-03-01", "2024-02-28 23:59:59.5"), ("x", "2024-01-01"),
                   (None, "2024-01-01"))
DIFFERENCES = (("TRY_CAST(t.s AS TIMESTAMP) - TRY_CAST(t.u AS TIMESTAMP)", "REFUSED"),
               ("TRY_CAST(t.s AS TIMESTAMP) - TIMESTAMP '2024-01-01 00:00:00'", "REFUSED"),
               ("TRY_CAST(t.s AS DATE) - TRY_CAST(t.u AS TIMESTAMP)", "REFUSED"),
               ("TRY_CAST(t.s AS TIME) - TRY_CAST(t.u AS TIME)", "REFUSED"),
               ("EXTRACT(EPOCH FROM TRY_CAST(t.s AS TIMESTAMP) - TRY_CAST(t.u AS TIMESTAMP))", "ROWS"),
               ("TRY_CAST(t.s AS DATE) - TRY_CAST(t.u AS DATE)", "ROWS"))


@pytest.mark.parametrize("target", ("mysql", "sqlite"))
@pytest.mark.parametrize("expr, want", DIFFERENCES)
def test_duckdb_differences_of_safe_casts_to_times_are_refused_or_computed(scratch_engine, target, expr, want):
    rows = " UNION ALL ".join(f"SELECT {i} AS id, {'NULL' if s is None else repr(s)} AS s, {u!r} AS u"
                              for i, (s, u) in enumerate(DIFFERENCE_ROWS))
    sql = f"SELECT t.id, CAST({expr} AS VARCHAR) AS v FROM ({rows}) AS t ORDER BY t.id"
    r = q.transpile(sql, "duckdb", target)
    if want == "REFUSED":
        assert not r["success"] and "an interval between two times" in r["error"], r
        return
    assert r["success"], r["error"]
    duck = [(int(i), v) for i, v in scratch_engine("duckdb", "safe_casts").run(sql)]
    got = [(int(i), v) for i, v in scratch_engine(target, "safe_casts").run(r["transpiled_sql"][-1])]
    assert [(i, None if v is None else float(v)) for i, v in got] == [(i, None if v is None else float(v)) for i, v in duck]
