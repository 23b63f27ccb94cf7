"""The date value matrix: every row of the table below is one date or time form as a dialect writes it (days
added and taken, a date less a date, the time of day under day and month steps, differences by unit and by
counting rule, month steps that clamp or keep the month end, month ends, truncation with each dialect's week
start, part numbering, names, texts read as dates, construction and safe casts), run over edge values to each engine target.

The reference is the source engine where the dialect has one here. For the others it is the value the dialect
documents, computed below from the edge value by the family's rule (boundaries crossed or whole units
elapsed, clamping or keeping the month end, weeks from Sunday or Monday): these functions do not read what
the translation reads, so a wrong fact shows as a failing probe."""
import calendar
import datetime
import os
import re

from .date_formats import ENGINE_TARGETS, string_literal, timestamp_literal
from .probes import Probe

HERE = os.path.dirname(os.path.abspath(__file__))
D = datetime.date
T = datetime.datetime

# Month ends (31 January, 29 February of a leap year, 28 February of a common year, 31 December), a Sunday and
# a Monday, and NULL.
DATES = ("2024-01-31", "2024-02-29", "2023-02-28", "2023-12-31", "2024-01-07", "2024-01-08", None)
# Midnight and the last millisecond of a day, at month and year ends, and a Sunday afternoon.
TIMESTAMPS = ("2024-01-31 23:59:59.999", "2024-02-29 00:00:00", "2023-12-31 23:59:59.999",
              "2024-01-07 12:34:56", None)
# Month ends with a time of day, from which a month step that only clamps stops short of the next month's end.
MONTH_END_TIMESTAMPS = ("2024-02-29 12:00:00", "2023-04-30 23:59:59.999", "2023-02-28 06:30:00", None)
# Timestamp pairs (from, to) for differences: a second across an hour, a leap day crossed late at night, the
# last millisecond of a year to the next midnight, backwards across months, and NULL.
# Date pairs for week differences: across a year end from a Sunday, a month from a Wednesday, a Sunday to the
# Monday after and back, and NULL.
DATE_PAIRS = (("2023-12-31", "2024-03-01"), ("2024-01-31", "2024-03-01"), ("2024-01-07", "2024-01-08"),
              ("2024-01-08", "2024-01-07"), (None, "2024-01-01"))
PAIRS = (("2024-01-01 10:59:59", "2024-01-01 11:00:01"), ("2024-02-28 23:30:00", "2024-03-01 00:10:00"),
         ("2023-12-31 23:59:59.999", "2024-01-01 00:00:00"), ("2024-01-31 12:00:00", "2023-11-30 06:00:00"),
         (None, "2024-01-01 00:00:00"))
# Days whose ISO week and ISO year are not their calendar year's: a Sunday in week 53 of the year
# before, the last Thursday of a 53-week year, a Monday in week 1 of the year after, a Sunday in the
# last week of the year before, a leap day, and NULL.
WEEK_DATES = ("2021-01-03", "2020-12-31", "2024-12-30", "2023-01-01", "2024-02-29", None)
# Every day from 28 December to 7 January into years that start on each day of the week (2020 a leap year), where
# the week rules differ on the first week and on the year a week belongs to.
YEAR_END_RUN = tuple((D(y, 1, 1) + datetime.timedelta(days=k)).isoformat()
                     for y in (2017, 2018, 2019, 2020, 2015, 2021, 2022) for k in range(-4, 7)) + (None,)
# Date pairs across ISO year ends: a Sunday in the year before's week 53 to the next Monday, across a 53-week year,
# a leap day to the first day of an ISO year that starts in December, and back.
WEEK_DATE_PAIRS = (("2021-01-03", "2021-01-04"), ("2020-12-31", "2021-01-03"), ("2024-02-29", "2024-12-30"),
                   ("2023-01-01", "2020-12-31"), ("2019-12-30", "2026-01-01"), (None, "2024-01-01"))
# Date pairs for months between: both month ends, the same day, ends of months of other lengths, a day more or
# less than the month's, backwards, and NULL.
MONTH_PAIRS = (("2024-02-29", "2024-01-31"), ("2024-03-31", "2024-02-29"), ("2024-03-30", "2024-02-29"),
               ("2024-03-15", "2023-12-15"), ("2024-01-01", "2024-03-31"), ("2023-02-28", "2024-02-29"),
               ("2024-07-31", "2024-06-30"), (None, "2024-01-01"))
# MySQL's MAKEDATE: a leap year's day 60 and 366, a common year's 366 (the next year's first), a day past the
# year, day 0 (NULL), a two-digit year, and NULL.
YEAR_DAYS = (("2024", "60", D(2024, 2, 29)), ("2024", "366", D(2024, 12, 31)), ("2023", "366", D(2024, 1, 1)),
             ("2024", "400", D(2025, 2, 3)), ("2024", "0", None), ("2023", "59", D(2023, 2, 28)), ("NULL", "1", None))
# Fields of a time of day: midnight, the last second, a fraction of a second, and NULL.
# Parts of a time within and past their ranges, with nanoseconds, and NULL.
CARRIED_TIME_FIELDS = (("13", "5", "9", "0"), ("0", "100", "0", "0"), ("12", "34", "5678", "0"), ("0", "0", "1", "500000000"),
                       ("23", "59", "59", "999999000"), ("NULL", "0", "0", "0"))
TIME_FIELDS = (("12", "30", "15"), ("0", "0", "0"), ("23", "59", "59"), ("1", "2", "3.5"), ("NULL", "0", "0"))
# Periods, YYYYMM and YYMM (years 70 to 99 in the 1900s), with counts of months across year ends.
PERIODS = (("202401", "13"), ("202412", "-12"), ("2401", "1"), ("9912", "1"), ("202412", "1"), ("202401", "-1"),
           ("NULL", "1"))
PERIOD_PAIRS = (("202403", "202301"), ("2403", "202301"), ("202301", "202403"), ("9912", "200001"),
                ("202401", "NULL"))
# Times of day: an afternoon, late evening and just after midnight, across which steps wrap, and NULL.
TIMES = ("13:45:30", "23:50:00", "00:05:00", None)
# Pairs of times of day: forward, backward across midnight's side, equal, with a fraction, and NULL.
TIME_PAIRS = (("00:15:00", "13:45:30"), ("23:50:00", "00:05:00"), ("12:00:00", "12:00:00"), ("10:00:00.25", "09:59:59.5"),
              ("13:45:30", None))
# Texts a safe cast to a timestamp reads, and texts that are no timestamps (a month 13, an hour 25, a word).
TIMESTAMP_TEXTS = ("2024-02-29 13:45:30", "2023-12-31 23:59:59", "2024-13-01 00:00:00", "2024-01-01 25:00:00", "x",
                   None)
# Texts a safe cast reads, and texts that are no dates.
CAST_TEXTS = ("2024-02-29", "2023-02-28", "2024-02-30", "2023-02-29", "2024-13-01", "2024-1-x")

DATE_LITERAL = {
    "sqlite": "'{x}'",
    "tsql": "CAST('{x}' AS DATE)",
    "clickhouse": "toDate('{x}')",
}
DATE_NULL = {"sqlite": "NULL", "tsql": "CAST(NULL AS DATE)"}


def date_literal(dialect, text):
    if text is None:
        return DATE_NULL.get(dialect, "CAST(NULL AS DATE)")
    return DATE_LITERAL.get(dialect, "DATE '{x}'").format(x=text)


# ---------------------------------------------------------------- the rules the references follow

def add_months(d, n, keep_end=False):
    """d moved by n months, its day clamped to the new month's end; with keep_end a month's last day gives the
    new month's last day."""
    months = d.year * 12 + d.month - 1 + n
    y, m = divmod(months, 12)
    last = calendar.monthrange(y, m + 1)[1]
    day = d.day
    if keep_end and d.day == calendar.monthrange(d.year, d.month)[1]:
        day = last
    out = D(y, m + 1, min(day, last))
    return T.combine(out, d.time()) if isinstance(d, T) else out


def month_end(d, n=0):
    y, m = divmod(d.year * 12 + d.month - 1 + n, 12)
    return D(y, m + 1, calendar.monthrange(y, m + 1)[1])


def _floor(t, unit):
    t = t if isinstance(t, T) else T.combine(t, datetime.time())
    if unit == "millisecond":
        return t.replace(microsecond=t.microsecond // 1000 * 1000)
    if unit == "second":
        return t.replace(microsecond=0)
    if unit == "minute":
        return t.replace(second=0, microsecond=0)
    if unit == "hour":
        return t.replace(minute=0, second=0, microsecond=0)
    return t.replace(hour=0, minute=0, second=0, microsecond=0)


_SECONDS = {"millisecond": 0.001, "second": 1, "minute": 60, "hour": 3600, "day": 86400}


def boundaries(unit, a, b):
    """The unit boundaries crossed from a to b (negative backwards)."""
    if unit in ("month", "quarter", "year"):
        per = {"month": 1, "quarter": 3, "year": 12}[unit]
        return (b.year * 12 + b.month - 1) // per - (a.year * 12 + a.month - 1) // per
    return round((_floor(b, unit) - _floor(a, unit)).total_seconds() / _SECONDS[unit])


def week_boundaries(first):
    """The week starts (0 Monday .. 6 Sunday) crossed from a to b."""
    def rule(a, b):
        day = lambda x: x.date() if isinstance(x, T) else x
        return (week_start(day(b), first) - week_start(day(a), first)).days // 7
    return rule


def elapsed(unit, a, b):
    """The whole units elapsed from a to b, truncated toward zero; a month elapses when the day and time of day
    come round again."""
    if unit in ("month", "quarter", "year"):
        per = {"month": 1, "quarter": 3, "year": 12}[unit]
        months = (b.year * 12 + b.month) - (a.year * 12 + a.month)
        rest_a, rest_b = (a.day, a.time()), (b.day, b.time())
        if months > 0 and rest_b < rest_a:
            months -= 1
        elif months < 0 and rest_b > rest_a:
            months += 1
        return int(months / per)
    return int((b - a) / datetime.timedelta(seconds=_SECONDS[unit]))


def week_start(d, first):
    """The start of d's week, weeks from `first` (0 Monday .. 6 Sunday)."""
    return d - datetime.timedelta(days=(d.weekday() - first) % 7)


def truncated(unit, v):
    """v truncated to the unit: a date of a date, a timestamp of a timestamp."""
    if unit in ("second", "minute", "hour", "day"):
        out = _floor(v, unit)
        return out if isinstance(v, T) else out.date()
    day = v.date() if isinstance(v, T) else v
    if unit == "week":
        out = week_start(day, 0)
    elif unit == "month":
        out = day.replace(day=1)
    elif unit == "quarter":
        out = D(day.year, (day.month - 1) // 3 * 3 + 1, 1)
    else:
        out = D(day.year, 1, 1)
    return T.combine(out, datetime.time()) if isinstance(v, T) else out


def weekday(d, first, base):
    """d's number in a week from `first` (0 Monday .. 6 Sunday) counted from `base`."""
    return (d.weekday() - first) % 7 + base


def days(n):
    return lambda v: v + datetime.timedelta(days=n)


# ---------------------------------------------------------------- the rows

# (family, form, dialect, template, value kind, reference rule). The template takes {v} for the edge value,
# {a} and {b} for a pair, {y} {m} {d} for a date's fields and {s} for a text; the kind picks the edge values:
# date, timestamp, pair, fields or text. The rule computes the documented value for dialects without an engine
# here; engine dialects are their own reference, so their rule is None.
ROWS = []


def row(family, form, dialect, template, kind, rule=None):
    ROWS.append((family, form, dialect, template, kind, rule))


# A date plus or less a number of days, in each dialect's own spelling.
for dialect, plus, minus in (
        ("postgres", "{v} + 7", "{v} - 1"),
        ("duckdb", "{v} + 7", "{v} - 1"),
        ("mysql", "{v} + INTERVAL 7 DAY", "DATE_SUB({v}, INTERVAL 1 DAY)"),
        ("sqlite", "DATE({v}, '+7 days')", "DATE({v}, '-1 days')"),
        ("oracle", "{v} + 7", "{v} - 1"),
        ("snowflake", "DATEADD(day, 7, {v})", "{v} - 1"),
        ("redshift", "{v} + 7", "DATEADD(day, -1, {v})"),
        ("tsql", "DATEADD(day, 7, {v})", "DATEADD(dd, -1, {v})"),
        ("bigquery", "DATE_ADD({v}, INTERVAL 7 DAY)", "DATE_SUB({v}, INTERVAL 1 DAY)"),
        ("spark", "DATE_ADD({v}, 7)", "DATE_SUB({v}, 1)"),
        ("teradata", "{v} + 7", "{v} - 1"),
        ("exasol", "{v} + 7", "{v} - 1"),
        ("cockroachdb", "{v} + 7", "{v} - 1"),
        ("clickhouse", "{v} + 7", "{v} - 1")):
    row("days", "plus", dialect, plus, "date", days(7))
    row("days", "minus", dialect, minus, "date", days(-1))

# A date a COALESCE or IFNULL gives, plus or less days: its first value not NULL is a date.
for dialect, template, n in (("postgres", "COALESCE(NULL, {v}) + 7", 7), ("duckdb", "COALESCE(NULL, NULL, {v}) - 1", -1),
                             ("oracle", "NVL(NULL, {v}) + 7", 7), ("snowflake", "IFNULL({v}, NULL) - 1", -1)):
    row("days", template.format(v="x"), dialect, template, "date", days(n))
# The days between a date a COALESCE gives and another.
row("days", "COALESCE(NULL, x) - DATE", "postgres", "COALESCE(NULL, {v}) - DATE '2024-01-01'", "date",
    lambda v: (v - datetime.date(2024, 1, 1)).days)

# Quarters, three months each, from a month's end.
for template in ("DATE_ADD({v}, INTERVAL 1 QUARTER)", "DATE_SUB({v}, INTERVAL 2 QUARTER)"):
    n = 3 if "ADD" in template else -6
    row("months", template.format(v="x"), "bigquery", template, "date", lambda v, n=n: add_months(v, n))
row("months", "DATEADD(quarter, 1, x)", "tsql", "DATEADD(quarter, 1, {v})", "date", lambda v: add_months(v, 3))
# T-SQL's DATEADD of the day of the year or the weekday steps days.
for unit, n in (("weekday", 1), ("dw", -1), ("dayofyear", 1), ("y", 7)):
    row("days", f"DATEADD({unit})", "tsql", f"DATEADD({unit}, {n}, {{v}})", "date", days(n))
# The day of a timestamp (Oracle's and Redshift's TRUNC alone) plus days.
for dialect in ("oracle", "redshift"):
    row("days", "day of a timestamp plus", dialect, "TRUNC({v}) + 7", "timestamp", lambda v: v.date() + datetime.timedelta(days=7))

# A date some call gives, plus or less days, as each source reads its sum: the call's result is a date however
# the target writes the call (the sum is seen after the call is).
def then(rule, n):
    return lambda v: None if rule(v) is None else rule(v) + datetime.timedelta(days=n)


for dialect, call, rule in (
        ("oracle", "TRUNC({v}, 'MM')", lambda v: truncated("month", v)),
        ("oracle", "LAST_DAY({v})", month_end),
        ("oracle", "ADD_MONTHS({v}, 1)", lambda v: add_months(v, 1, keep_end=True)),
        ("snowflake", "DATE_TRUNC('month', {v})", lambda v: truncated("month", v)),
        ("snowflake", "LAST_DAY({v})", month_end),
        ("snowflake", "ADD_MONTHS({v}, 1)", lambda v: add_months(v, 1, keep_end=True)),
        ("snowflake", "DATEADD(month, 1, {v})", lambda v: add_months(v, 1)),
        ("snowflake", "DATEADD(day, 1, {v})", days(1)),
        ("duckdb", "LAST_DAY({v})", None),
        ("postgres", "({v} + 1)", None),
        ("clickhouse", "toStartOfMonth({v})", lambda v: truncated("month", v)),
        ("clickhouse", "toMonday({v})", lambda v: week_start(v, 0))):
    row("days", "plus after " + call.format(v="x"), dialect, call + " + 7", "date", rule and then(rule, 7))
    row("days", "minus after " + call.format(v="x"), dialect, call + " - 1", "date", rule and then(rule, -1))
# A month-end call, a truncation or a month step given another such call or a day step: the call inside is
# written for the target as it is anywhere else, whatever call it stands in.
for dialect, outer, inner in (
        ("oracle", (("LAST_DAY({x})", month_end), ("TRUNC({x}, 'MM')", lambda v: truncated("month", v)),
                    ("ADD_MONTHS({x}, 1)", lambda v: add_months(v, 1, keep_end=True))),
         (("ADD_MONTHS({v}, 1)", lambda v: add_months(v, 1, keep_end=True)),
          ("TRUNC({v}, 'MM')", lambda v: truncated("month", v)), ("LAST_DAY({v})", month_end), ("{v} + 1", days(1)))),
        ("clickhouse", (("toLastDayOfMonth({x})", month_end), ("toStartOfMonth({x})", lambda v: truncated("month", v))),
         (("addMonths({v}, 1)", lambda v: add_months(v, 1)), ("toStartOfMonth({v})", lambda v: truncated("month", v)),
          ("toLastDayOfMonth({v})", month_end), ("subtractDays({v}, 3)", days(-3))))):
    for call, of_call in outer:
        for argument, of_argument in inner:
            template = call.replace("{x}", argument)
            rule = (lambda v, f=of_call, g=of_argument: None if v is None else f(g(v)))
            row("nested", template.format(v="x"), dialect, template, "date", rule)
# Oracle's LAST_DAY keeps the time of day of the DATE it is given, which ADD_MONTHS of a timestamp gives.
for template, rule in (("LAST_DAY(ADD_MONTHS({v}, 1))",
                        lambda v: T.combine(month_end(add_months(whole_seconds(v), 1, keep_end=True)), whole_seconds(v).time())),
                       ("LAST_DAY(TRUNC({v}, 'MM'))", month_end)):
    row("nested", template.format(v="x") + " of a timestamp", "oracle", template, "timestamp", rule)
# The days between such a date and the date it came from.
for dialect, call, rule in (("oracle", "LAST_DAY({v})", month_end), ("snowflake", "LAST_DAY({v})", month_end),
                            ("duckdb", "LAST_DAY({v})", None),
                            ("clickhouse", "toStartOfMonth({v})", lambda v: truncated("month", v))):
    row("date-less-date", "after " + call.format(v="x"), dialect, call + " - {v}", "date",
        rule and (lambda v, r=rule: (r(v) - v).days))

# The Hive family's DATE_ADD and DATE_SUB of a timestamp give a date.
row("days", "plus of a timestamp", "spark", "DATE_ADD({v}, 7)", "timestamp", lambda v: v.date() + datetime.timedelta(days=7))
row("days", "minus of a timestamp", "spark", "DATE_SUB({v}, 1)", "timestamp", lambda v: v.date() - datetime.timedelta(days=1))
# And of a text: read as a timestamp or a date, the date it holds moved.
for dialect in ("spark", "hive"):
    for kind in ("date text", "whole timestamp text"):
        row("days", "plus of a text", dialect, "DATE_ADD({v}, 7)", kind,
            lambda v: (v.date() if isinstance(v, T) else v) + datetime.timedelta(days=7))
        row("days", "minus of a text", dialect, "DATE_SUB({v}, 1)", kind,
            lambda v: (v.date() if isinstance(v, T) else v) - datetime.timedelta(days=1))

# A date less a number the text shows to be whole (a cast, a scalar subquery or arithmetic of one) is the date
# moved back, not a count of days.
for dialect in ("postgres", "duckdb"):
    for count in ("CAST(2 AS INTEGER)", "(SELECT CAST(2 AS INTEGER))", "-CAST(-2 AS SMALLINT)", "CAST(1 AS INT) * 2"):
        row("days", "minus " + count, dialect, "{v} - " + count, "date")
    # A scalar subquery of a date (its least or greatest too) is a date.
    for date in ("(SELECT MAX({v}))", "(SELECT MIN({v}) AS m)"):
        row("days", "plus after " + date.format(v="x"), dialect, date + " + 7", "date")
        row("days", "minus after " + date.format(v="x"), dialect, date + " - 1", "date")

# A day count that is a BIGINT on DuckDB (a length, a difference of dates, a count), which DuckDB adds to a date
# only as an INTEGER.
for template in ("{v} - LENGTH('ab')", "{v} - (DATE '2024-01-03' - DATE '2024-01-01')",
                 "CURRENT_DATE - CURRENT_DATE + {v}"):
    row("days", template.format(v="x"), "postgres", template, "date")
# MySQL's other spellings of a date's step: a day count, a unit first, a negative interval taken away.
for family, template in (("days", "ADDDATE({v}, 7)"), ("days", "SUBDATE({v}, 10)"),
                         ("months", "TIMESTAMPADD(MONTH, 1, {v})"), ("months", "DATE_SUB({v}, INTERVAL -3 MONTH)"),
                         ("months", "{v} - INTERVAL 1 YEAR")):
    row(family, template.format(v="x"), "mysql", template, "date")

# An interval whose count is computed (positive, negative, NULL, arithmetic) in every unit, on either side of a
# sum and taken away: targets that read only a literal count get the count times one unit.
for dialect, counts in (("mysql", ("CAST(2 AS SIGNED)", "-CAST(3 AS SIGNED)", "-3", "CAST(NULL AS SIGNED)",
                                   "1 + 1")),
                        ("duckdb", ("(CAST(2 AS INTEGER))", "(-CAST(3 AS INTEGER))", "(CAST(NULL AS INTEGER))",
                                    "(1 + 1)"))):
    for unit, kind in (("DAY", "date"), ("WEEK", "date"), ("MONTH", "date"), ("QUARTER", "date"), ("YEAR", "date"),
                       ("HOUR", "timestamp"), ("MINUTE", "timestamp"), ("SECOND", "timestamp")):
        for count in counts:
            for form in ("{v} + INTERVAL %s %s", "INTERVAL %s %s + {v}", "{v} - INTERVAL %s %s"):
                template = form % (count, unit)
                row("intervals", template.format(v="x"), dialect, template, kind)

# A date less a date counts days.
for dialect, template in (
        ("postgres", "{v} - DATE '2024-01-01'"),
        ("duckdb", "{v} - DATE '2024-01-01'"),
        ("mysql", "DATEDIFF({v}, DATE '2024-01-01')"),
        ("sqlite", "CAST(JULIANDAY({v}) - JULIANDAY('2024-01-01') AS INTEGER)"),
        ("clickhouse", "{v} - toDate('2024-01-01')"),
        ("oracle", "{v} - DATE '2024-01-01'"),
        ("teradata", "{v} - DATE '2024-01-01'"),
        ("exasol", "{v} - DATE '2024-01-01'"),
        ("cockroachdb", "{v} - DATE '2024-01-01'"),
        ("snowflake", "{v} - DATE '2024-01-01'"),
        ("tsql", "DATEDIFF(day, CAST('2024-01-01' AS DATE), {v})"),
        ("bigquery", "DATE_DIFF({v}, DATE '2024-01-01', DAY)"),
        ("spark", "DATEDIFF({v}, DATE '2024-01-01')")):
    row("date-less-date", "days", dialect, template, "date", lambda v: (v - D(2024, 1, 1)).days)
# Oracle's DATE keeps the time of day a cast to it is given: the difference is days with a fraction.
row("date-less-date", "days with a time of day", "oracle", "CAST({v} AS DATE) - DATE '2024-01-01'", "whole timestamp",
    lambda v: (v - T(2024, 1, 1)) / datetime.timedelta(days=1))
row("date-less-date", "days between times of day", "oracle", "CAST({b} AS DATE) - CAST({a} AS DATE)", "pair",
    lambda a, b: (whole_seconds(b) - whole_seconds(a)) / datetime.timedelta(days=1))

# A timestamp moved by days, months and hours keeps its time of day.
for dialect, by_days, by_months, by_hours in (
        ("postgres", "{v} + INTERVAL '7 days'", "{v} + INTERVAL '1 month'", "{v} - INTERVAL '5 hours'"),
        ("duckdb", "{v} + INTERVAL 7 DAY", "{v} + INTERVAL 1 MONTH", "{v} - INTERVAL 5 HOUR"),
        ("mysql", "DATE_ADD({v}, INTERVAL 7 DAY)", "DATE_ADD({v}, INTERVAL 1 MONTH)", "{v} - INTERVAL 5 HOUR"),
        ("snowflake", "DATEADD(day, 7, {v})", "DATEADD(month, 1, {v})", "DATEADD(hour, -5, {v})"),
        ("tsql", "DATEADD(day, 7, {v})", "DATEADD(month, 1, {v})", "DATEADD(hour, -5, {v})"),
        ("bigquery", "DATETIME_ADD({v}, INTERVAL 7 DAY)", "DATETIME_ADD({v}, INTERVAL 1 MONTH)",
         "DATETIME_SUB({v}, INTERVAL 5 HOUR)"),
        ("oracle", "{v} + INTERVAL '7' DAY", None, "{v} - INTERVAL '5' HOUR")):
    row("time-of-day", "days", dialect, by_days, "timestamp", days(7))
    if by_months:
        row("time-of-day", "months", dialect, by_months, "timestamp", lambda v: add_months(v, 1))
    row("time-of-day", "hours", dialect, by_hours, "timestamp", lambda v: v - datetime.timedelta(hours=5))
# A timestamp plus or less a number of days, a fraction of a day included (Oracle's and Exasol's sums); Oracle's
# sum is a DATE, whole seconds.
def whole_seconds(v):
    return v.replace(microsecond=0)


for dialect, cut in (("oracle", whole_seconds), ("exasol", lambda v: v)):
    row("time-of-day", "number of days", dialect, "{v} + 1", "timestamp", lambda v, c=cut: days(1)(c(v)))
    row("time-of-day", "fraction of a day", dialect, "{v} - 0.25", "timestamp",
        lambda v, c=cut: c(v) - datetime.timedelta(hours=6))
# Oracle's date plus a quotient, a fraction of a day: the time of day it reaches, whole seconds.
row("time-of-day", "a date plus a quotient", "oracle", "{v} + 1/24", "date",
    lambda v: T.combine(v, datetime.time(1)))
row("time-of-day", "a date less a quotient", "oracle", "{v} - 90/1440", "date",
    lambda v: T.combine(v, datetime.time()) - datetime.timedelta(minutes=90))
row("time-of-day", "a timestamp plus a quotient", "oracle", "{v} + 5/24", "timestamp",
    lambda v: whole_seconds(v) + datetime.timedelta(hours=5))
# The same of a date or timestamp a format call reads from a text.
for call in ("TO_DATE", "TO_TIMESTAMP"):
    template = call + "({v}, 'YYYY-MM-DD HH24:MI:SS') + 1/24"
    row("time-of-day", "a read text plus a quotient " + call, "oracle", template, "whole timestamp text",
        lambda v: v + datetime.timedelta(hours=1))
# An interval text of several parts: the months first (a year is twelve), then the days, then the time of day.
for dialect in ("postgres", "duckdb"):
    for text in ("1 year 1 month", "-1 month -1 day", "1 day 2 hours", "2 weeks 3 days 4 minutes"):
        for kind in ("timestamp", "month-end timestamp"):
            row("time-of-day", f"interval '{text}'", dialect, f"{{v}} + INTERVAL '{text}'", kind)
# A millisecond step, across the last millisecond of a day.
ms = datetime.timedelta(milliseconds=1)
row("time-of-day", "milliseconds", "postgres", "{v} + INTERVAL '1 millisecond'", "timestamp")
row("time-of-day", "milliseconds", "duckdb", "{v} - INTERVAL 1 MILLISECOND", "timestamp")
row("time-of-day", "milliseconds", "snowflake", "DATEADD(millisecond, 1, {v})", "timestamp", lambda v: v + ms)
row("time-of-day", "milliseconds", "tsql", "DATEADD(millisecond, -1, {v})", "timestamp", lambda v: v - ms)
# A bare NULL where a step reads its date is a NULL date.
for family, dialect, template in (("months", "oracle", "ADD_MONTHS(NULL, 1)"),
                                  ("month-end", "mysql", "LAST_DAY(NULL)"),
                                  ("time-of-day", "mysql", "DATE_ADD(NULL, INTERVAL 1 DAY)"),
                                  ("time-of-day", "postgres", "NULL + INTERVAL '1 day'")):
    row(family, "bare NULL", dialect, template, "bare null", lambda: None)
# SQLite's steps of a timestamp text: its whole seconds only, since DATETIME writes no fraction.
row("time-of-day", "days", "sqlite", "DATETIME({v}, '+7 days')", "whole timestamp")
row("time-of-day", "hours", "sqlite", "DATETIME({v}, '-5 hours')", "whole timestamp")
row("time-of-day", "months", "sqlite", "DATETIME({v}, '+1 months')", "whole timestamp")
# SQLite's month and year steps move a day the new month lacks on into the month after (31 January and a month is
# 2 March); its weekday modifier moves on to the next such day (Sunday 0), or stays; a modifier may be computed.
for family, template, kind in (
        ("months", "DATE({v}, '+1 month')", "date"), ("months", "DATE({v}, '-1 months')", "date"),
        ("months", "DATE({v}, '+1 year')", "date"), ("months", "DATETIME({v}, '-13 months')", "whole timestamp"),
        ("months", "DATE({v}, '-' || 2 || ' months')", "date"),
        ("days", "DATE({v}, 'weekday 0')", "date"), ("days", "DATE({v}, 'weekday 1')", "date"),
        ("days", "DATE({v}, 'start of month', 'weekday 1')", "date"), ("days", "DATE({v}, (1 + 1) || ' days')", "date"),
        ("time-of-day", "DATETIME({v}, 'weekday 4')", "whole timestamp"),
        ("time-of-day", "DATETIME({v}, '+' || 5 || ' hours')", "whole timestamp"),
        ("time-of-day", "DATETIME({v}, '+' || -5 || ' hours')", "whole timestamp"),
        ("time-of-day", "DATETIME({v}, 1.5 || ' hours')", "whole timestamp")):
    row(family, template, "sqlite", template, kind)

# SQLite's TIME of a value and its modifiers is the time of day of the stepped value; a time of day alone is one
# on 2000-01-01, so that its steps run past midnight.
for template, kind in (("TIME({v}, '+45 minutes')", "time text"), ("TIME({v}, '-2 hours', '+30 seconds')", "time text"),
                       ("TIME({v}, '+1 days')", "time text"), ("DATETIME({v}, '+15 minutes')", "time text"),
                       ("TIME({v}, '+' || 90 || ' minutes')", "whole timestamp text"),
                       ("TIME({v}, 'start of day', '+5 hours')", "whole timestamp text"),
                       ("DATETIME({v})", "time text"), ("DATE({v})", "time text"), ("JULIANDAY({v})", "time text"),
                       ("STRFTIME('%Y-%m-%d %H:%M', {v})", "time text"), ("TIME(CAST({v} AS TEXT), '+45 minutes')", "time text")):
    row("time-of-day", template, "sqlite", template, kind)

# A time of day less another is the interval between them, forward or back, as a value and as a step.
for template in ("{b} - {a}", "CAST({b} AS TIME) - {a}", "TIMESTAMP '2024-01-01 00:00:00' + ({b} - {a})"):
    row("time-of-day", "difference " + template.format(a="a", b="b"), "postgres", template, "time pair")
# Differences by unit of two times of day, which the targets without a time of day's difference take on one day.
for dialect, template in (("duckdb", "DATE_DIFF('minute', {a}, {b})"), ("duckdb", "DATE_DIFF('hour', {a}, {b})"),
                          ("mysql", "TIMESTAMPDIFF(MINUTE, {a}, {b})"),
                          ("mysql", "TIMESTAMPDIFF(SECOND, {a}, {b})")):
    row("time-of-day", "units " + template.format(a="a", b="b"), dialect, template, "time pair")

# Differences by unit: boundaries crossed (DATEDIFF of Snowflake, T-SQL, Redshift; DuckDB's DATE_DIFF) or
# whole units elapsed (MySQL's TIMESTAMPDIFF, DuckDB's DATE_SUB, Spark's TIMESTAMPDIFF).
for unit in ("second", "minute", "hour", "day", "month", "year"):
    crossed = lambda a, b, u=unit: boundaries(u, a, b)
    whole = lambda a, b, u=unit: elapsed(u, a, b)
    row("difference", f"{unit} crossed", "duckdb", f"DATE_DIFF('{unit}', {{a}}, {{b}})", "pair")
    row("difference", f"{unit} whole", "duckdb", f"DATE_SUB('{unit}', {{a}}, {{b}})", "pair")
    row("difference", f"{unit} whole", "mysql", f"TIMESTAMPDIFF({unit.upper()}, {{a}}, {{b}})", "pair")
    row("difference", f"{unit} crossed", "snowflake", f"DATEDIFF({unit}, {{a}}, {{b}})", "pair", crossed)
    row("difference", f"{unit} crossed", "tsql", f"DATEDIFF({unit}, {{a}}, {{b}})", "pair", crossed)
    row("difference", f"{unit} crossed", "redshift", f"DATEDIFF({unit}, {{a}}, {{b}})", "pair", crossed)
    row("difference", f"{unit} whole", "spark", f"TIMESTAMPDIFF({unit.upper()}, {{a}}, {{b}})", "pair", whole)
    row("difference", f"{unit} whole", "trino", f"DATE_DIFF('{unit}', {{a}}, {{b}})", "pair", whole)

# The same counts from sources without an engine: ClickHouse's dateDiff counts boundaries, Databricks' DATEDIFF of a
# unit is its TIMESTAMPDIFF (whole units), BigQuery's DATETIME_DIFF counts the boundaries of days and longer
# units and the whole finer units.
for unit in ("second", "minute", "hour", "day", "month", "year"):
    crossed = lambda a, b, u=unit: boundaries(u, a, b)
    whole = lambda a, b, u=unit: elapsed(u, a, b)
    row("difference", f"{unit} crossed", "clickhouse", f"dateDiff('{unit}', {{a}}, {{b}})", "pair", crossed)
    row("difference", f"{unit} whole", "databricks", f"DATEDIFF({unit.upper()}, {{a}}, {{b}})", "pair", whole)
    calendar_unit = unit in ("day", "month", "year")
    row("difference", f"{unit} {'crossed' if calendar_unit else 'whole'}", "bigquery",
        f"DATETIME_DIFF({{b}}, {{a}}, {unit.upper()})", "pair", crossed if calendar_unit else whole)
# Milliseconds crossed, across the last millisecond of a year.
for dialect in ("tsql", "snowflake"):
    row("difference", "millisecond crossed", dialect, "DATEDIFF(millisecond, {a}, {b})", "pair",
        lambda a, b: boundaries("millisecond", a, b))
# Weeks crossed, from each dialect's week start: T-SQL's Sunday, Snowflake's and ClickHouse's Monday, BigQuery's
# WEEK from Sunday and ISOWEEK from Monday, DuckDB's Monday.
for dialect, template, first in (
        ("duckdb", "DATE_DIFF('week', {a}, {b})", None),
        ("tsql", "DATEDIFF(week, {a}, {b})", 6),
        ("snowflake", "DATEDIFF(week, {a}, {b})", 0),
        ("clickhouse", "dateDiff('week', {a}, {b})", 0),
        ("bigquery", "DATE_DIFF({b}, {a}, WEEK)", 6),
        ("bigquery", "DATE_DIFF({b}, {a}, ISOWEEK)", 0),
        ("bigquery", "DATETIME_DIFF({b}, {a}, ISOWEEK)", 0)):
    kind = "pair" if "DATETIME" in template or dialect == "duckdb" else "date pair"
    row("difference", "weeks crossed " + template.format(a="a", b="b"), dialect, template, kind,
        None if first is None else week_boundaries(first))

# DuckDB counts whole weeks of the days between, under either spelling of its difference: Sunday to Monday is none.
for template in ("DATEDIFF('week', {a}, {b})", "DATE_DIFF('week', {a}, {b})", "datediff('weeks', {a}, {b})"):
    row("difference", "weeks whole " + template.format(a="a", b="b"), "duckdb", template, "date pair")

# Month steps: interval and DATEADD steps clamp to the month's end; ADD_MONTHS of Oracle, Snowflake and Redshift
# keeps a month's last day at the new month's end, Spark's clamps.
for n in (1, -1, 12):
    clamp = lambda v, n=n: add_months(v, n)
    keep = lambda v, n=n: add_months(v, n, keep_end=True)
    row("months", f"clamp {n}", "postgres", f"CAST({{v}} + INTERVAL '{n} month' AS DATE)", "date")
    row("months", f"clamp {n}", "duckdb", f"CAST({{v}} + INTERVAL ({n}) MONTH AS DATE)", "date")
    row("months", f"clamp {n}", "mysql", f"DATE_ADD({{v}}, INTERVAL {n} MONTH)", "date")
    row("months", f"clamp {n}", "tsql", f"DATEADD(month, {n}, {{v}})", "date", clamp)
    row("months", f"clamp {n}", "snowflake", f"DATEADD(month, {n}, {{v}})", "date", clamp)
    row("months", f"clamp {n}", "bigquery", f"DATE_ADD({{v}}, INTERVAL {n} MONTH)", "date", clamp)
    row("months", f"clamp {n}", "spark", f"ADD_MONTHS({{v}}, {n})", "date", clamp)
    row("months", f"keep end {n}", "oracle", f"ADD_MONTHS({{v}}, {n})", "date", keep)
    row("months", f"keep end {n}", "snowflake", f"ADD_MONTHS({{v}}, {n})", "date", keep)
    row("months", f"keep end {n}", "redshift", f"ADD_MONTHS({{v}}, {n})", "date", keep)

# The month's last day.
for dialect, template in (("mysql", "LAST_DAY({v})"), ("duckdb", "LAST_DAY({v})"), ("oracle", "LAST_DAY({v})"),
                          ("snowflake", "LAST_DAY({v})"), ("spark", "LAST_DAY({v})"), ("bigquery", "LAST_DAY({v})"),
                          ("tsql", "EOMONTH({v})")):
    row("month-end", "this", dialect, template, "date", month_end)
# The month's last day of a timestamp: a date everywhere but Oracle, which keeps the time of day.
for dialect in ("mysql", "duckdb", "snowflake", "spark", "bigquery"):
    row("month-end", "of a timestamp", dialect, "LAST_DAY({v})", "timestamp", month_end)
row("month-end", "of a timestamp", "oracle", "LAST_DAY({v})", "timestamp",
    lambda v: T.combine(month_end(v), whole_seconds(v).time()))
# ADD_MONTHS of a timestamp keeps its time of day, and a month's last day stays the last day.
for dialect, cut in (("oracle", whole_seconds), ("snowflake", lambda v: v), ("redshift", lambda v: v)):
    row("months", "keep end of a timestamp", dialect, "ADD_MONTHS({v}, 1)", "timestamp",
        lambda v, c=cut: add_months(c(v), 1, keep_end=True))
    row("months", "keep end of a month-end timestamp", dialect, "ADD_MONTHS({v}, 1)", "month-end timestamp",
        lambda v, c=cut: add_months(c(v), 1, keep_end=True))
# The seconds of a difference of two times, an interval, fraction kept.
for dialect in ("postgres", "duckdb"):
    row("difference", "epoch of an interval", dialect, "EXTRACT(EPOCH FROM {b} - {a})", "pair")
# The day, hour, minute and second parts of a difference of two times (an interval of days and a time of day,
# the difference's sign on both); PostgreSQL's second keeps its fraction, DuckDB's is whole.
for dialect in ("postgres", "duckdb"):
    for part in ("DAY", "HOUR", "MINUTE", "SECOND"):
        row("difference", f"{part.lower()} part of an interval", dialect, f"EXTRACT({part} FROM {{b}} - {{a}})", "pair")
    row("difference", "hour part of an interval by DATE_PART", dialect, "DATE_PART('hour', {b} - {a})", "pair")
# The same interval compared with an interval of days and times, on either side, and read from a timestamp less a
# date; the interval itself, which MySQL and SQLite hold no value of, is refused there by name.
for dialect in ("postgres", "duckdb"):
    for template in ("{b} - {a} > INTERVAL '1 hour'", "{b} - {a} <= INTERVAL '1 day 2 hours'",
                     "INTERVAL '30 minutes' < ({b} - {a})", "{b} - {a} = INTERVAL '2 seconds'",
                     "EXTRACT(HOUR FROM {b} - CAST({a} AS DATE))", "EXTRACT(EPOCH FROM CAST({b} AS DATE) - {a})",
                     "{b} - {a}", "CASE WHEN {a} IS NULL THEN NULL ELSE {b} - {a} END"):
        row("difference", "interval between times: " + template, dialect, template, "pair")
# Spark's ADD_MONTHS gives a date, a timestamp's time of day dropped.
row("months", "of a timestamp", "spark", "ADD_MONTHS({v}, 1)", "timestamp", lambda v: add_months(v.date(), 1))
# The last day of a week, quarter or year: Snowflake's weeks from Monday, BigQuery's WEEK from Sunday,
# WEEK(day) from that day and ISOWEEK from Monday; a date, also of a timestamp.
def period_end(unit, first=0):
    def rule(v):
        day = v.date() if isinstance(v, T) else v
        if unit == "week":
            return week_start(day, first) + datetime.timedelta(days=6)
        last_month = 12 if unit == "year" else (day.month - 1) // 3 * 3 + 3
        return month_end(D(day.year, last_month, 1))
    return rule


for dialect, unit, rule in (("snowflake", "WEEK", period_end("week")), ("snowflake", "QUARTER", period_end("quarter")),
                            ("snowflake", "YEAR", period_end("year")), ("bigquery", "WEEK", period_end("week", 6)),
                            ("bigquery", "WEEK(WEDNESDAY)", period_end("week", 2)),
                            ("bigquery", "ISOWEEK", period_end("week")), ("bigquery", "QUARTER", period_end("quarter")),
                            ("bigquery", "YEAR", period_end("year"))):
    for kind in ("date", "timestamp"):
        row("month-end", f"last day of a {unit}", dialect, f"LAST_DAY({{v}}, {unit})", kind, rule)
row("month-end", "this", "sqlite", "DATE({v}, 'start of month', '+1 months', '-1 days')", "date")
row("month-end", "next", "tsql", "EOMONTH({v}, 1)", "date", lambda v: month_end(v, 1))
row("month-end", "before", "tsql", "EOMONTH({v}, -1)", "date", lambda v: month_end(v, -1))

# Truncation: PostgreSQL's and DuckDB's units, weeks from Monday; BigQuery's WEEK from Sunday and ISOWEEK from
# Monday; Oracle's and Redshift's TRUNC of a timestamp to its day, and Oracle's format units.
for unit in ("year", "quarter", "month", "week", "day", "hour"):
    row("truncation", unit, "postgres", f"DATE_TRUNC('{unit}', {{v}})", "timestamp")
    row("truncation", unit, "duckdb", f"DATE_TRUNC('{unit}', {{v}})", "timestamp")
    row("truncation", unit, "snowflake", f"DATE_TRUNC('{unit}', {{v}})", "timestamp",
        lambda v, u=unit: truncated(u, v))
for unit in ("year", "month", "week", "day"):
    row("truncation", unit, "duckdb", f"DATE_TRUNC('{unit}', {{v}})", "date")
    row("truncation", unit, "snowflake", f"DATE_TRUNC('{unit}', {{v}})", "date", lambda v, u=unit: truncated(u, v))
    row("truncation", unit, "redshift", f"DATE_TRUNC('{unit}', {{v}})", "timestamp",
        lambda v, u=unit: truncated(u, v))
for unit in ("YEAR", "QUARTER", "MONTH", "ISOWEEK", "DAY"):
    u = "week" if unit == "ISOWEEK" else unit.lower()
    row("truncation", unit, "bigquery", f"DATE_TRUNC({{v}}, {unit})", "date", lambda v, u=u: truncated(u, v))
row("truncation", "WEEK", "bigquery", "DATE_TRUNC({v}, WEEK)", "date", lambda v: week_start(v, 6))
row("truncation", "WEEK(MONDAY)", "bigquery", "DATE_TRUNC({v}, WEEK(MONDAY))", "date", lambda v: week_start(v, 0))
row("truncation", "day", "oracle", "TRUNC({v})", "timestamp", lambda v: v.date())
row("truncation", "day", "redshift", "TRUNC({v})", "timestamp", lambda v: v.date())
for fmt, unit in (("MM", "month"), ("IW", "week"), ("Q", "quarter"), ("YYYY", "year")):
    row("truncation", fmt, "oracle", f"TRUNC({{v}}, '{fmt}')", "date", lambda v, u=unit: truncated(u, v))
# T-SQL's week starts on Sunday under its default DATEFIRST.
row("truncation", "week", "tsql", "DATETRUNC(week, {v})", "date", lambda v: week_start(v, 6))
row("truncation", "week", "tsql", "DATETRUNC(week, {v})", "timestamp",
    lambda v: T.combine(week_start(v.date(), 6), datetime.time()))
row("truncation", "month", "sqlite", "DATE({v}, 'start of month')", "date")
row("truncation", "year", "sqlite", "DATE({v}, 'start of year')", "date")
row("truncation", "month idiom", "tsql", "DATEADD(month, DATEDIFF(month, 0, {v}), 0)", "timestamp",
    lambda v: truncated("month", v))
row("truncation", "day idiom", "tsql", "DATEADD(day, DATEDIFF(day, 0, {v}), 0)", "timestamp",
    lambda v: T.combine(v.date(), datetime.time()))

# The day of the week as each dialect numbers it: from Sunday or Monday, from 0 or 1.
for dialect, template, first, base in (
        ("postgres", "EXTRACT(DOW FROM {v})", 6, 0),
        ("postgres", "EXTRACT(ISODOW FROM {v})", 0, 1),
        ("duckdb", "DAYOFWEEK({v})", 6, 0),
        ("duckdb", "ISODOW({v})", 0, 1),
        ("mysql", "DAYOFWEEK({v})", 6, 1),
        ("mysql", "WEEKDAY({v})", 0, 0),
        ("sqlite", "CAST(STRFTIME('%w', {v}) AS INTEGER)", 6, 0),
        ("spark", "WEEKDAY({v})", 0, 0),
        ("spark", "DAYOFWEEK({v})", 6, 1),
        ("snowflake", "DAYOFWEEKISO({v})", 0, 1),
        ("tsql", "DATEPART(weekday, {v})", 6, 1),
        ("bigquery", "EXTRACT(DAYOFWEEK FROM {v})", 6, 1)):
    row("weekday", template.format(v="x"), dialect, template, "date", lambda v, f=first, b=base: weekday(v, f, b))

# The other parts of a date.
for dialect, doy, quarter, isoweek in (
        ("postgres", "EXTRACT(DOY FROM {v})", "EXTRACT(QUARTER FROM {v})", "EXTRACT(WEEK FROM {v})"),
        ("duckdb", "DAYOFYEAR({v})", "QUARTER({v})", "WEEKOFYEAR({v})"),
        ("mysql", "DAYOFYEAR({v})", "QUARTER({v})", "WEEK({v}, 3)"),
        ("snowflake", "DAYOFYEAR({v})", "QUARTER({v})", "WEEKISO({v})"),
        ("tsql", "DATEPART(dayofyear, {v})", "DATEPART(quarter, {v})", "DATEPART(iso_week, {v})"),
        ("bigquery", "EXTRACT(DAYOFYEAR FROM {v})", "EXTRACT(QUARTER FROM {v})", "EXTRACT(ISOWEEK FROM {v})"),
        ("spark", "DAYOFYEAR({v})", "QUARTER({v})", "WEEKOFYEAR({v})")):
    row("parts", "day of year", dialect, doy, "date", lambda v: v.timetuple().tm_yday)
    row("parts", "quarter", dialect, quarter, "date", lambda v: (v.month - 1) // 3 + 1)
    row("parts", "iso week", dialect, isoweek, "date", lambda v: v.isocalendar()[1])
    row("parts", "iso week at year ends", dialect, isoweek, "week date", lambda v: v.isocalendar()[1])
# Weeks of the year from Sunday: MySQL's WEEK and BigQuery's WEEK part from the year's first Sunday (the days
# before it are week 0), T-SQL's week part from 1 January (week 1 ends on the first Saturday); Snowflake's
# WEEKOFYEAR is the ISO week.
def sunday_week(v):
    return (v.timetuple().tm_yday + 6 - weekday(v, 6, 0)) // 7


def tsql_week(v):
    return (v.timetuple().tm_yday - 1 + weekday(D(v.year, 1, 1), 6, 0)) // 7 + 1


for dialect, template, rule in (("mysql", "WEEK({v})", None), ("mysql", "EXTRACT(WEEK FROM {v})", None),
                                ("bigquery", "EXTRACT(WEEK FROM {v})", sunday_week),
                                ("tsql", "DATEPART(week, {v})", tsql_week), ("tsql", "DATEPART(wk, {v})", tsql_week),
                                ("snowflake", "WEEKOFYEAR({v})", lambda v: v.isocalendar()[1])):
    for kind in ("date", "week date"):
        row("parts", "week " + template.format(v="x"), dialect, template, kind, rule)
# The ISO year, the year of the week's Thursday, and the ISO week under other names.
for dialect, template, part in (("postgres", "EXTRACT(ISOYEAR FROM {v})", 0), ("duckdb", "ISOYEAR({v})", 0),
                                ("mysql", "YEARWEEK({v}, 3) DIV 100", 0), ("bigquery", "EXTRACT(ISOYEAR FROM {v})", 0),
                                ("snowflake", "YEAROFWEEKISO({v})", 0), ("tsql", "DATEPART(isowk, {v})", 1)):
    row("parts", ("iso year " if part == 0 else "iso week ") + template.format(v="x"), dialect, template, "week date",
        lambda v, i=part: v.isocalendar()[i])

# The year and week together: MySQL's YEARWEEK in each week mode (weeks from Sunday or Monday, a week in the year
# of its first day or of its fourth), DuckDB's the ISO year and week.
for template in ["YEARWEEK({v})"] + [f"YEARWEEK({{v}}, {m})" for m in range(8)]:
    for kind in ("date", "week date", "year-end run"):
        row("parts", "year and week " + template.format(v="x"), "mysql", template, kind)
for kind in ("date", "week date"):
    row("parts", "year and week YEARWEEK(x)", "duckdb", "YEARWEEK({v})", kind)
# Parts some dialects alone name: Snowflake's seconds and milliseconds since 1970 (whole), nanoseconds within the
# second and year of the week (the ISO year under the default week policy); BigQuery's DATE of a DATETIME and
# WEEK(MONDAY), weeks from the year's first Monday.
EPOCH = T(1970, 1, 1)
for dialect, template, kind, rule in (
        ("snowflake", "DATE_PART(epoch_second, {v})", "timestamp", lambda v: int((v - EPOCH).total_seconds() // 1)),
        ("snowflake", "DATE_PART(epoch_millisecond, {v})", "timestamp",
         lambda v: (v - EPOCH) // datetime.timedelta(milliseconds=1)),
        ("snowflake", "DATE_PART(nanosecond, {v})", "timestamp", lambda v: v.microsecond * 1000),
        ("snowflake", "DATE_PART(yearofweek, {v})", "week date", lambda v: v.isocalendar()[0]),
        ("bigquery", "EXTRACT(DATE FROM {v})", "timestamp", lambda v: v.date()),
        ("bigquery", "EXTRACT(WEEK(MONDAY) FROM {v})", "week date",
         lambda v: (v.timetuple().tm_yday + 6 - weekday(v, 0, 0)) // 7)):
    row("parts", "own part " + template.format(v="x"), dialect, template, kind, rule)
# DuckDB's EPOCH_MS of a time counts its milliseconds since 1970.
row("parts", "milliseconds since 1970", "duckdb", "EPOCH_MS({v})", "timestamp")

# The parts of a time of day: a second is whole except where the dialect's EXTRACT keeps its fraction.
for dialect, hour, second in (
        ("postgres", "EXTRACT(HOUR FROM {v})", "EXTRACT(SECOND FROM {v})"),
        ("duckdb", "HOUR({v})", "SECOND({v})"),
        ("mysql", "HOUR({v})", "SECOND({v})"),
        ("snowflake", "HOUR({v})", "SECOND({v})"),
        ("tsql", "DATEPART(hour, {v})", "DATEPART(second, {v})"),
        ("bigquery", "EXTRACT(HOUR FROM {v})", "EXTRACT(SECOND FROM {v})")):
    row("parts", "hour", dialect, hour, "timestamp", lambda v: v.hour)
    row("parts", "second", dialect, second, "timestamp", lambda v: v.second)

# Milliseconds and microseconds counted within the second (MySQL, T-SQL, BigQuery) or within the minute, the
# seconds included (PostgreSQL, DuckDB).
def in_second(micro):
    return lambda v: v.microsecond if micro else v.microsecond // 1000


for dialect, template, rule in (
        ("mysql", "MICROSECOND({v})", None), ("mysql", "EXTRACT(MICROSECOND FROM {v})", None),
        ("duckdb", "MICROSECOND({v})", None), ("duckdb", "MILLISECOND({v})", None),
        ("duckdb", "EXTRACT(millisecond FROM {v})", None), ("duckdb", "extract('microsecond' FROM {v})", None),
        ("postgres", "EXTRACT(MILLISECONDS FROM {v})", None), ("postgres", "EXTRACT(MICROSECONDS FROM {v})", None),
        ("tsql", "DATEPART(millisecond, {v})", in_second(False)), ("tsql", "DATEPART(ms, {v})", in_second(False)),
        ("tsql", "DATEPART(microsecond, {v})", in_second(True)),
        ("bigquery", "EXTRACT(MILLISECOND FROM {v})", in_second(False))):
    row("parts", "sub-second " + template.format(v="x"), dialect, template, "timestamp", rule)

# Names of days and months, short or long as each dialect writes them.
for dialect, day_name, month_name, short in (
        ("mysql", "DAYNAME({v})", "MONTHNAME({v})", False),
        ("duckdb", "DAYNAME({v})", "MONTHNAME({v})", False),
        ("snowflake", "DAYNAME({v})", "MONTHNAME({v})", True),
        ("tsql", "DATENAME(weekday, {v})", "DATENAME(month, {v})", False)):
    row("names", "day", dialect, day_name, "date",
        lambda v, s=short: (calendar.day_abbr if s else calendar.day_name)[v.weekday()])
    row("names", "month", dialect, month_name, "date",
        lambda v, s=short: (calendar.month_abbr if s else calendar.month_name)[v.month])

# MySQL's date calls read a text as a date or a timestamp by its shape.
for template in ("DAYNAME({v})", "DAYOFWEEK({v})", "WEEKDAY({v})", "QUARTER({v})", "LAST_DAY({v})", "MONTH({v})",
                 "DATE_ADD({v}, INTERVAL 1 YEAR)", "DATE_SUB({v}, INTERVAL 1 MONTH)", "DATEDIFF({v}, '2024-01-01')"):
    row("texts", template.format(v="x"), "mysql", template, "date text")
for template in ("HOUR({v})", "DATE_ADD({v}, INTERVAL 1 DAY)", "EXTRACT(MINUTE FROM {v})"):
    row("texts", template.format(v="x"), "mysql", template, "whole timestamp text")
# Spark's too (its session's time zone taken as UTC).
row("texts", "DATEDIFF(x, y)", "spark", "DATEDIFF({v}, '2024-01-01')", "date text", lambda v: (v - D(2024, 1, 1)).days)
row("texts", "DAYOFWEEK(x)", "spark", "DAYOFWEEK({v})", "date text", lambda v: weekday(v, 6, 1))
row("texts", "UNIX_TIMESTAMP(x)", "spark", "UNIX_TIMESTAMP({v})", "whole timestamp text",
    lambda v: int((v - T(1970, 1, 1)).total_seconds()))

# T-SQL's and Snowflake's date calls read a text as the date or timestamp it shows: a text's date parts, steps,
# differences, truncation and month ends are the date's.
def day_of(v):
    return v.date() if isinstance(v, T) else v


for dialect, template, rule in (
        ("tsql", "DATEPART(year, {v})", lambda v: v.year),
        ("tsql", "DATEPART(weekday, {v})", lambda v: weekday(day_of(v), 6, 1)),
        ("tsql", "DATEPART(dayofyear, {v})", lambda v: v.timetuple().tm_yday),
        ("tsql", "YEAR({v})", lambda v: v.year),
        ("tsql", "MONTH({v})", lambda v: v.month),
        ("tsql", "DAY({v})", lambda v: v.day),
        ("tsql", "DATEADD(day, 1, {v})", days(1)),
        ("tsql", "DATEADD(month, 1, {v})", lambda v: add_months(v, 1)),
        ("tsql", "DATEDIFF(day, {v}, '2024-03-01')", lambda v: (D(2024, 3, 1) - day_of(v)).days),
        ("tsql", "EOMONTH({v})", lambda v: month_end(v)),
        ("snowflake", "DATE_TRUNC('month', {v})", lambda v: truncated("month", v)),
        ("snowflake", "EXTRACT(year FROM {v})", lambda v: v.year),
        ("snowflake", "YEAR({v})", lambda v: v.year),
        ("snowflake", "DAYOFWEEKISO({v})", lambda v: weekday(day_of(v), 0, 1)),
        ("snowflake", "DATEADD(day, 7, {v})", days(7)),
        ("snowflake", "DATEDIFF(day, {v}, '2024-03-01')", lambda v: (D(2024, 3, 1) - day_of(v)).days),
        ("snowflake", "LAST_DAY({v})", lambda v: month_end(v))):
    row("texts", template.format(v="x"), dialect, template, "date text", rule)
for dialect, template, rule in (("tsql", "DATEPART(hour, {v})", lambda v: v.hour),
                                ("tsql", "DATEADD(minute, 30, {v})", lambda v: v + datetime.timedelta(minutes=30)),
                                ("snowflake", "HOUR({v})", lambda v: v.hour),
                                ("snowflake", "DATE_TRUNC('hour', {v})", lambda v: truncated("hour", v))):
    row("texts", template.format(v="x"), dialect, template, "whole timestamp text", rule)
# A text an interval moves is the date or timestamp it shows, on either side of a sum.
for template in ("{v} + INTERVAL 1 YEAR", "{v} - INTERVAL 1 DAY", "INTERVAL 1 MONTH + {v}", "{v} + INTERVAL 2 HOUR"):
    for kind in ("date text", "whole timestamp text"):
        row("texts", template.format(v="x"), "mysql", template, kind)

# A step of a step keeps the time of day, however the steps nest.
for dialect, template in (
        ("postgres", "{v} + INTERVAL '1 month' + INTERVAL '1 day'"),
        ("duckdb", "{v} + INTERVAL 1 MONTH - INTERVAL 2 HOUR"),
        ("mysql", "DATE_ADD(DATE_ADD({v}, INTERVAL 1 MONTH), INTERVAL 1 DAY)"),
        ("mysql", "{v} + INTERVAL 1 DAY + INTERVAL 1 MONTH"),
        ("snowflake", "DATEADD(day, 1, DATEADD(month, 1, {v}))"),
        ("tsql", "DATEADD(day, 1, DATEADD(month, 1, {v}))"),
        ("bigquery", "DATETIME_ADD(DATETIME_ADD({v}, INTERVAL 1 MONTH), INTERVAL 1 DAY)")):
    rule = None if dialect in ENGINE_TARGETS else (lambda v: add_months(v, 1) + datetime.timedelta(days=1))
    row("time-of-day", "step of a step " + template.format(v="x"), dialect, template, "timestamp", rule)

# The generic DATE_ADD and DATE_SUB given an interval for their count: the date stepped by that interval (a month
# step clamps at the month's end), the time of day kept.
for template, kind, rule in (
        ("DATE_ADD({v}, INTERVAL '1' MONTH)", "date", lambda v: add_months(v, 1)),
        ("DATE_ADD({v}, INTERVAL 1 MONTH)", "month-end timestamp", lambda v: add_months(v, 1)),
        ("DATE_SUB({v}, INTERVAL '2' DAY)", "timestamp", days(-2))):
    row("interval", "interval count " + template.format(v="x"), "generic", template, kind, rule)

# A column of a CTE shows the type of what it selects: a timestamp stays one under steps.
for dialect, template, rule in (
        ("snowflake", "(WITH c AS (SELECT {v} AS t) SELECT DATEADD(day, 1, t) FROM c)", days(1)),
        ("snowflake", "(WITH c AS (SELECT {v} AS t) SELECT DATEADD(month, 1, t) FROM c)", lambda v: add_months(v, 1)),
        ("mysql", "(WITH c AS (SELECT {v} AS t) SELECT DATE_ADD(t, INTERVAL 1 DAY) FROM c)", None),
        ("postgres", "(WITH c AS (SELECT {v} AS t) SELECT t + INTERVAL '1 month' FROM c)", None)):
    row("columns", "of a CTE " + template.format(v="x"), dialect, template, "timestamp", rule)
# A date column of a CTE plus or less days, and less a date.
for dialect, template, rule in (
        ("postgres", "(WITH c AS (SELECT {v} AS d) SELECT d + 7 FROM c)", None),
        ("oracle", "(WITH c AS (SELECT {v} AS d FROM DUAL) SELECT d - 1 FROM c)", days(-1)),
        ("postgres", "(WITH c AS (SELECT {v} AS d) SELECT d - DATE '2024-01-01' FROM c)", None),
        ("duckdb", "(WITH a AS (SELECT {v} AS d), b AS (SELECT d FROM a) SELECT d - 3 FROM b)", None),
        ("postgres", "(WITH c (d) AS (SELECT {v}) SELECT 30 + c.d FROM c)", None)):
    row("columns", "of a CTE " + template.format(v="x"), dialect, template, "date", rule)
# A date column of a CTE heading a set operation, which both of its queries read (the lower of the two values and
# the higher), and one a scalar subquery reads from the query around it.
for dialect, template, rule in (
        ("postgres", "(SELECT MIN(e) FROM (WITH c AS (SELECT {v} AS d) SELECT d + 7 AS e FROM c UNION ALL "
                     "SELECT d - 1 FROM c) AS u)", None),
        ("postgres", "(SELECT MAX(e) FROM (WITH c AS (SELECT {v} AS d) SELECT d + 7 AS e FROM c UNION ALL "
                     "SELECT d - 1 FROM c) AS u)", None),
        ("postgres", "(WITH c AS (SELECT {v} AS d) SELECT (SELECT d + 1) FROM c)", None),
        ("oracle", "(SELECT (SELECT q.d - 1 FROM DUAL) FROM (SELECT {v} AS d FROM DUAL) q)", days(-1))):
    row("columns", "read across queries " + template.format(v="x"), dialect, template, "date", rule)
# A date column of a derived table, by its bare or qualified name.
for dialect, template, rule in (
        ("postgres", "(SELECT q.d + 7 FROM (SELECT {v} AS d) AS q)", None),
        ("snowflake", "(SELECT d - 1 FROM (SELECT {v} AS d) AS q)", days(-1))):
    row("columns", "of a derived table " + template.format(v="x"), dialect, template, "date", rule)

# BigQuery's counts since 1970: whole seconds, milliseconds and microseconds of a timestamp, days of a date.
EPOCH_DAY = D(1970, 1, 1)
for template, kind, rule in (
        ("UNIX_SECONDS({v})", "timestamp", lambda v: int((v - T(1970, 1, 1)).total_seconds() // 1)),
        ("UNIX_MILLIS({v})", "timestamp", lambda v: (v - T(1970, 1, 1)) // datetime.timedelta(milliseconds=1)),
        ("UNIX_MICROS({v})", "timestamp", lambda v: (v - T(1970, 1, 1)) // datetime.timedelta(microseconds=1)),
        ("UNIX_DATE({v})", "date", lambda v: (v - EPOCH_DAY).days)):
    row("parts", "since 1970 " + template.format(v="x"), "bigquery", template, kind, rule)

# Weeks of the year by each dialect's week rule: MySQL's eight WEEK modes (weeks from Sunday or Monday, the first
# week the one with the year's first such day or with four days of the year, numbered 0-53 or 1-53 with the days
# before in the year before's last week; mode 3 is the ISO week above), WEEKOFYEAR the ISO week, and DuckDB's,
# Snowflake's and Spark's WEEK.
for template in [f"WEEK({{v}}, {m})" for m in range(8) if m != 3] + ["WEEKOFYEAR({v})"]:
    for kind in ("date", "week date", "year-end run"):
        row("parts", "week rule " + template.format(v="x"), "mysql", template, kind)
for dialect, template, rule in (("duckdb", "WEEK({v})", None), ("snowflake", "WEEK({v})", lambda v: v.isocalendar()[1]),
                                ("spark", "EXTRACT(WEEK FROM {v})", lambda v: v.isocalendar()[1])):
    for kind in ("date", "week date"):
        row("parts", "week rule " + template.format(v="x"), dialect, template, kind, rule)

# BigQuery's truncation of a timestamp and a datetime: weeks from Sunday, WEEK(day) from that day, ISO weeks from
# Monday; the time of day cut at each unit.
def truncated_at(unit, first=0):
    def rule(v):
        if unit == "week":
            return T.combine(week_start(v.date(), first), datetime.time())
        out = truncated(unit, v)
        return out if isinstance(out, T) else T.combine(out, datetime.time())
    return rule


for call in ("TIMESTAMP_TRUNC", "DATETIME_TRUNC"):
    for unit, rule in (("YEAR", truncated_at("year")), ("QUARTER", truncated_at("quarter")),
                       ("MONTH", truncated_at("month")), ("WEEK", truncated_at("week", 6)),
                       ("WEEK(MONDAY)", truncated_at("week", 0)), ("ISOWEEK", truncated_at("week", 0)),
                       ("DAY", truncated_at("day")), ("HOUR", truncated_at("hour")), ("MINUTE", truncated_at("minute"))):
        row("truncation", f"{call} {unit}", "bigquery", f"{call}({{v}}, {unit})", "timestamp", rule)

# Casts to fewer digits of a second, which round (MariaDB's cut: the MySQL dialect's follow MySQL, whose round,
# and are cases of their own with a reference written by hand).
# Texts of milliseconds on either side of T-SQL's DATETIME ticks, and a year's last millisecond.
TICK_TEXTS = ("2024-01-01 10:00:00.999", "2023-12-31 23:59:59.999", "2024-02-29 12:00:00.001", "2024-02-29 12:00:00.002",
              "2024-02-29 12:00:00.004", "2024-02-29 12:00:00.005", "2024-02-29 12:00:00.008", "2024-02-29 12:00:00.009",
              "2024-02-29 12:00:00.126", "2024-02-29 12:00:00.997", "2024-02-29 12:00:00.5", "2024-02-29 12:00:00", None)
PRECISION_TIMESTAMPS = ("2024-01-31 23:59:59.999999", "2024-02-29 12:00:00.5", "2023-12-31 10:00:00.125",
                        "2024-01-07 12:34:56.994999", None)
for dialect, template in (
        ("postgres", "CAST({v} AS TIMESTAMP(0))"), ("postgres", "CAST({v} AS TIMESTAMP(2))"),
        ("postgres", "CAST({v} AS TIMESTAMP(3))"), ("duckdb", "CAST({v} AS TIMESTAMP_S)"),
        ("duckdb", "CAST({v} AS TIMESTAMP_MS)"), ("duckdb", "CAST({v} AS TIMESTAMP_NS)")):
    row("precision", template.format(v="x"), dialect, template, "precise timestamp")
# The time of day of the same timestamps as a TIME of some digits of a second: DuckDB's TIME takes none and
# holds six, and refuses fewer by name.
for template in ("CAST(CAST({v} AS TIMESTAMP) AS TIME(6))", "CAST(CAST({v} AS TIMESTAMP) AS TIME(3))",
                 "CAST(CAST({v} AS TIMESTAMP) AS TIME(0))"):
    row("precision", template.format(v="x"), "postgres", template, "precise timestamp")

# A date built from its fields.
for dialect, template in (("postgres", "MAKE_DATE({y}, {m}, {d})"), ("duckdb", "MAKE_DATE({y}, {m}, {d})"),
                          ("snowflake", "DATE_FROM_PARTS({y}, {m}, {d})"), ("tsql", "DATEFROMPARTS({y}, {m}, {d})"),
                          ("bigquery", "DATE({y}, {m}, {d})"), ("spark", "MAKE_DATE({y}, {m}, {d})")):
    row("construction", "fields", dialect, template, "fields", lambda v: v)

# A safe cast of a text gives NULL for a text that is no date.
for dialect, template in (("duckdb", "TRY_CAST({s} AS DATE)"), ("snowflake", "TRY_CAST({s} AS DATE)"),
                          ("snowflake", "TRY_TO_DATE({s})"), ("tsql", "TRY_CAST({s} AS DATE)"),
                          ("tsql", "TRY_CONVERT(DATE, {s})"), ("bigquery", "SAFE_CAST({s} AS DATE)")):
    row("safe-cast", template.format(s="x"), dialect, template, "text", lambda v: v)


# Casts to fewer digits of a second as T-SQL's DATETIME2 and Oracle's TIMESTAMP take them: both round half up,
# across the end of a day.
def rounded(digits):
    def rule(v):
        step = 10 ** (6 - digits)
        micro = (v.microsecond + step // 2) // step * step
        return v.replace(microsecond=0) + datetime.timedelta(microseconds=micro)
    return rule


for digits in (0, 2, 3, 6, 7):
    row("precision", f"CAST(x AS DATETIME2({digits}))", "tsql", f"CAST({{v}} AS DATETIME2({digits}))",
        "precise timestamp", rounded(min(digits, 6)))
for digits in (0, 3, 6):
    row("precision", f"CAST(x AS TIMESTAMP({digits}))", "oracle", f"CAST({{v}} AS TIMESTAMP({digits}))",
        "precise timestamp", rounded(digits))
# A safe cast keeps the digits of a second a cast keeps (MySQL's bare DATETIME would cut them all).
row("precision", "TRY_CAST(x AS TIMESTAMP)", "duckdb", "TRY_CAST({v} AS TIMESTAMP)", "precise timestamp")
for template, digits in (("TRY_CAST({v} AS DATETIME2(6))", 6), ("TRY_CONVERT(DATETIME2(6), {v})", 6),
                         ("TRY_CAST({v} AS DATETIME2(3))", 3), ("TRY_CAST({v} AS DATETIME2)", 6)):
    row("precision", template.format(v="x"), "tsql", template, "precise timestamp", rounded(digits))
# Trino's MILLISECOND counts within the second; its SECOND is whole.
row("precision", "MILLISECOND(x)", "trino", "MILLISECOND({v})", "precise timestamp", lambda v: v.microsecond // 1000)
row("precision", "SECOND(x)", "trino", "SECOND({v})", "precise timestamp", lambda v: v.second)

# Differences by every part BigQuery's and Snowflake's differences take: BigQuery counts the boundaries of each
# part (weeks from Sunday, or from the day WEEK names; ISO weeks from Monday; ISO years), Snowflake's weeks start
# on Monday.
def iso_years(a, b):
    return b.isocalendar()[0] - a.isocalendar()[0]


def quarters(a, b):
    return boundaries("quarter", a, b)


WEEK_DAYS = {"MONDAY": 0, "TUESDAY": 1, "WEDNESDAY": 2, "THURSDAY": 3, "FRIDAY": 4, "SATURDAY": 5, "SUNDAY": 6}
for kind in ("date pair", "week date pair"):
    for part, rule in (("DAY", lambda a, b: (b - a).days), ("WEEK", week_boundaries(6)), ("ISOWEEK", week_boundaries(0)),
                       ("MONTH", lambda a, b: boundaries("month", a, b)), ("QUARTER", quarters),
                       ("YEAR", lambda a, b: boundaries("year", a, b)), ("ISOYEAR", iso_years),
                       ("WEEK(MONDAY)", week_boundaries(0)), ("WEEK(SATURDAY)", week_boundaries(5))):
        row("difference", f"{part} of dates", "bigquery", f"DATE_DIFF({{b}}, {{a}}, {part})", kind, rule)
    for part, rule in (("quarter", quarters), ("week", week_boundaries(0)), ("year", lambda a, b: boundaries("year", a, b))):
        row("difference", f"{part} of dates", "snowflake", f"DATEDIFF({part}, {{a}}, {{b}})", kind, rule)
for part, rule in (("QUARTER", quarters), ("ISOYEAR", iso_years), ("WEEK", week_boundaries(6)),
                   ("MILLISECOND", lambda a, b: int((b - a) / datetime.timedelta(milliseconds=1))),
                   ("MICROSECOND", lambda a, b: (b - a) // datetime.timedelta(microseconds=1))):
    row("difference", f"{part} of timestamps", "bigquery", f"DATETIME_DIFF({{b}}, {{a}}, {part})", "pair", rule)
row("difference", "quarter of timestamps", "snowflake", "DATEDIFF(quarter, {a}, {b})", "pair", quarters)
row("difference", "microsecond of timestamps", "snowflake", "DATEDIFF(microsecond, {a}, {b})", "pair",
    lambda a, b: (b - a) // datetime.timedelta(microseconds=1))
row("difference", "quarter of timestamps", "tsql", "DATEDIFF(quarter, {a}, {b})", "pair", quarters)

# MySQL's day steps under their other names, by an interval or by a number of days; its dates from a year and a
# day of the year, times from their fields, and months counted in YYYYMM or YYMM periods.
for template in ("ADDDATE({v}, 7)", "SUBDATE({v}, 1)", "ADDDATE({v}, -1)", "ADDDATE({v}, INTERVAL 1 MONTH)",
                 "SUBDATE({v}, INTERVAL 1 YEAR)", "ADDDATE({v}, INTERVAL 2 WEEK)"):
    for kind in ("date", "timestamp"):
        row("days", template.format(v="x"), "mysql", template, kind)
row("days", "SUBDATE(x, INTERVAL 5 HOUR)", "mysql", "SUBDATE({v}, INTERVAL 5 HOUR)", "timestamp")
row("construction", "MAKEDATE(y, n)", "mysql", "MAKEDATE({y}, {n})", "year and day")
row("construction", "MAKETIME(h, m, s)", "mysql", "MAKETIME({h}, {m}, {s})", "time fields")
row("construction", "PERIOD_ADD(p, n)", "mysql", "PERIOD_ADD({p}, {n})", "period and count")
row("difference", "PERIOD_DIFF(p, q)", "mysql", "PERIOD_DIFF({p}, {q})", "period pair")
row("construction", "MAKE_TIME(h, m, s)", "postgres", "MAKE_TIME({h}, {m}, {s})", "time fields")
row("construction", "MAKE_TIME(h, m, s)", "duckdb", "MAKE_TIME({h}, {m}, {s})", "time fields")


# Months between two dates: whole where both are the same day of their months or both their months' last days,
# else the days' difference over 31 added; Oracle's and Spark's count the time of day too, Spark rounds to 8
# places.
def months_between(a, b, with_time=False, places=None):
    whole = (a.year * 12 + a.month) - (b.year * 12 + b.month)
    last = lambda x: x.day == calendar.monthrange(x.year, x.month)[1]
    if a.day == b.day or (last(a) and last(b)):
        return whole
    seconds = lambda x: (x.hour * 3600 + x.minute * 60 + x.second) if with_time and isinstance(x, T) else 0
    out = whole + ((a.day - b.day) + (seconds(a) - seconds(b)) / 86400) / 31
    return round(out, places) if places else out


for dialect, with_time, places in (("oracle", True, None), ("snowflake", False, None), ("spark", True, 8),
                                   ("redshift", False, None)):
    row("months", "MONTHS_BETWEEN of dates", dialect, "MONTHS_BETWEEN({a}, {b})", "month pair",
        lambda a, b, w=with_time, p=places: months_between(a, b, w, p))

# The first named weekday after a date (never the date itself), by each dialect's spellings of the day.
for dialect, names in (("oracle", ("MONDAY", "SUN", "Fri")), ("snowflake", ("Monday", "su", "FRIDAY")),
                       ("spark", ("MON", "SUNDAY", "fr")), ("redshift", ("Monday", "sun", "FR"))):
    for name in names:
        first = next(n for n, i in WEEK_DAYS.items() if n.startswith(name.upper()))
        row("names", f"NEXT_DAY(x, '{name}')", dialect, f"NEXT_DAY({{v}}, '{name}')", "date",
            lambda v, k=WEEK_DAYS[first]: v + datetime.timedelta(days=(k - v.weekday() - 1) % 7 + 1))

# BigQuery's DATETIME and TIME of their fields (SQLite's calls of those names read a time and its modifiers).
row("construction", "DATETIME of fields", "bigquery", "DATETIME({y}, {m}, {d}, {h}, {mi}, {s})", "timestamp fields",
    lambda v: v)
row("construction", "TIME of fields", "bigquery", "TIME({h}, {m}, {s})", "time fields",
    lambda h, m, sec: datetime.time(int(h), int(m), int(float(sec)), int(round(float(sec) % 1 * 1000000))))
# Snowflake's TIME_FROM_PARTS carries parts past their ranges into the next (written by hand from its documented
# examples: 100 minutes is 01:40:00, 5678 seconds after 12:34 is 14:08:38), nanoseconds as a fourth part.
def carried_time(h, m, sec, ns="0"):
    total = int(h) * 3600 + int(m) * 60 + int(sec)
    return (T(2000, 1, 1) + datetime.timedelta(seconds=total % 86400, microseconds=int(ns) // 1000)).time()


row("construction", "TIME_FROM_PARTS(h, m, s)", "snowflake", "TIME_FROM_PARTS({h}, {m}, {s})", "carried time fields",
    lambda h, m, sec, ns: carried_time(h, m, sec))
row("construction", "TIME_FROM_PARTS(h, m, s, ns)", "snowflake", "TIME_FROM_PARTS({h}, {m}, {s}, {ns})", "carried time fields",
    carried_time)
# A date or time built from parts another call gives (EXTRACT's number, which PostgreSQL's constructors take only
# as an integer).
for template, kind in (("make_time(EXTRACT(hour FROM {v}), EXTRACT(minute FROM {v}), 0)", "timestamp"),
                       ("make_date(EXTRACT(year FROM {v}), EXTRACT(month FROM {v}), 1)", "date"),
                       ("make_timestamp(EXTRACT(year FROM {v}), EXTRACT(month FROM {v}), EXTRACT(day FROM {v}), "
                        "EXTRACT(hour FROM {v}), 0, 0)", "timestamp")):
    row("construction", template.format(v="x"), "duckdb", template, kind)
row("construction", "TIME of extracted fields", "bigquery", "TIME(EXTRACT(HOUR FROM {v}), EXTRACT(MINUTE FROM {v}), 0)",
    "timestamp", lambda v: datetime.time(v.hour, v.minute))
# BigQuery's steps of a time of day wrap past midnight and give a time.
row("time-of-day", "TIME_ADD", "bigquery", "TIME_ADD({v}, INTERVAL 20 MINUTE)", "time",
    lambda v: (T.combine(D(2000, 1, 1), v) + datetime.timedelta(minutes=20)).time())
row("time-of-day", "TIME_SUB", "bigquery", "TIME_SUB({v}, INTERVAL 2 HOUR)", "time",
    lambda v: (T.combine(D(2000, 1, 1), v) - datetime.timedelta(hours=2)).time())
# Every source's step of a time of day wraps past midnight and gives a time, however the step is spelled.
def time_step(**delta):
    return lambda v: (T.combine(D(2000, 1, 1), v) + datetime.timedelta(**delta)).time()


for dialect, template, rule in (
        ("postgres", "{v} + INTERVAL '20 minutes'", None), ("postgres", "{v} - INTERVAL '2 hours'", None),
        ("duckdb", "{v} + INTERVAL 20 MINUTE", None), ("duckdb", "{v} - INTERVAL (2) HOUR", None),
        ("postgres", "CAST({v} AS TIME) + INTERVAL '90 seconds'", None),
        # MySQL's TIME runs on past midnight and below zero.
        ("mysql", "{v} + INTERVAL 20 MINUTE", None), ("mysql", "INTERVAL 1 HOUR + {v}", None), ("mysql", "{v} - INTERVAL 2 HOUR", None),
        ("tsql", "DATEADD(minute, 20, {v})", time_step(minutes=20)), ("tsql", "DATEADD(hour, -2, {v})", time_step(hours=-2)),
        ("snowflake", "DATEADD(second, 3600, {v})", time_step(hours=1))):
    row("time-of-day", "time " + template.format(v="x"), dialect, template, "time", rule)
# A safe cast of a text to a timestamp gives NULL for a text that is no timestamp.
row("safe-cast", "TRY_TO_TIMESTAMP(x)", "snowflake", "TRY_TO_TIMESTAMP({s})", "timestamp text", lambda v: v)
row("safe-cast", "TRY_CAST(x AS TIMESTAMP)", "duckdb", "TRY_CAST({s} AS TIMESTAMP)", "timestamp text")

# A part of an interval literal: its months, days and time of day as the text gives them, each part from its own
# field (a year holds twelve months, an hour sixty minutes; days never become months).
INTERVAL_TEXTS = ("3 days 4 hours 5 minutes 6.5 seconds", "14 months", "-3 days -4 hours", "1 year 2 months 3 days",
                  "90 minutes", "36 hours")
for dialect in ("postgres", "duckdb"):
    for part in ("YEAR", "MONTH", "DAY", "HOUR", "MINUTE", "SECOND"):
        row("interval-parts", part, dialect, f"EXTRACT({part} FROM INTERVAL {{s}})", "interval text")
    row("interval-parts", "EPOCH", dialect, "EXTRACT(EPOCH FROM INTERVAL {s})", "interval text")


# The seconds since 1970 with their fraction; MySQL's time of day of a value, with its digits of a second, and its
# whole second.
for dialect, template in (("postgres", "EXTRACT(EPOCH FROM {v})"), ("duckdb", "EXTRACT(epoch FROM {v})"),
                          ("mysql", "TIME({v})"), ("mysql", "SECOND({v})")):
    row("parts", template.format(v="x"), dialect, template, "timestamp")
# A part only MySQL reads: the year and month as one number.
row("parts", "EXTRACT(YEAR_MONTH FROM x)", "mysql", "EXTRACT(YEAR_MONTH FROM {v})", "date")
# SQLite's TIME and DATETIME of a value alone are its texts in their fixed formats.
for template, kind in (("TIME({v})", "whole timestamp"), ("TIME({v})", "date"), ("DATETIME({v})", "whole timestamp"),
                       ("DATETIME({v})", "date")):
    row("parts", template, "sqlite", template, kind)
# SQLite's calls read 'now' as the current time: facts of it that hold on any day after 2024.
for template in ("CASE WHEN DATE('now') > DATE('2024-01-01') THEN 1 ELSE 0 END",
                 "CASE WHEN JULIANDAY('now') > 2460311 THEN 1 ELSE 0 END",
                 "CASE WHEN CAST(STRFTIME('%Y', 'now') AS INTEGER) >= 2024 THEN 1 ELSE 0 END",
                 "CASE WHEN DATE('now', '-1 days') < DATE('now') THEN 1 ELSE 0 END",
                 "LENGTH(DATETIME('now'))"):
    row("parts", template, "sqlite", template, "bare null")
# MySQL reads a date in arithmetic with a number as its digits, YYYYMMDD.
for template in ("{v} + 0", "{v} - 1", "CAST({v} AS DATE) + 1", "10 + {v}", "LAST_DAY({v}) + 0"):
    row("parts", "digits " + template.format(v="x"), "mysql", template, "date")
# And a timestamp as YYYYMMDDhhmmss, a time of day as hhmmss; a fraction of a second is refused.
for template, kind in (("{v} + 0", "whole timestamp"), ("{v} - 1", "whole timestamp"), ("100 + {v}", "timestamp"),
                       ("CAST({v} AS DATETIME) + 0", "date"), ("{v} + 0", "time"), ("{v} - 10", "time"),
                       ("CAST({v} AS DATETIME) - 1", "whole timestamp text")):
    row("parts", f"digits {template.format(v='x')} of a {kind}", "mysql", template, kind)
# A format call's text in arithmetic, which SQLite and MySQL read as the number its digits write: each numeric
# element of the date and of the time of day under each operator, and a pattern with other text, which only a
# prefix of it reads as a number.
for dialect, call, of_date, of_time in (
        ("sqlite", "STRFTIME('{p}', {v})", ("%Y", "%m", "%d", "%j", "%w", "%s", "%Y-%m"), ("%H", "%M", "%S", "%f")),
        ("mysql", "DATE_FORMAT({v}, '{p}')", ("%Y", "%m", "%d", "%j", "%w", "%Y-%m"), ("%H", "%i", "%s", "%f"))):
    operators = ("{x} + 1", "{x} * 2", "{x} / 7", "-{x}", "10 - {x}", "{x} % 7")
    for k, element in enumerate(of_date + of_time):
        x = call.replace("{p}", element)
        kind = "date" if element in of_date else "timestamp"
        for op in (operators if element == "%m" else (operators[k % len(operators)],)):
            template = op.replace("{x}", x)
            row("format-arithmetic", template.format(v="x"), dialect, template, kind)
row("format-arithmetic", "x DIV 7", "mysql", "DATE_FORMAT({v}, '%j') DIV 7", "date")
# The same text where a number is compared with it or a call reads a number: MySQL compares it as the number it
# writes, SQLite puts any number below any text (which only a refusal keeps), and both read it as a number in the
# calls. A pattern with other text compares by a prefix, which is refused.
for dialect, call in (("mysql", "DATE_FORMAT({v}, '{p}')"), ("sqlite", "STRFTIME('{p}', {v})")):
    m, d, j = (call.replace("{p}", p) for p in ("%m", "%d", "%j"))
    templates = [f"ABS({d})", f"SUM({m})", f"AVG({d})", f"ROUND({d} / 7)", f"FLOOR({j} / 7)", f"POWER({m}, 2)"]
    if dialect == "mysql":
        templates += [f"MOD({j}, 7)"]
    for condition in (f"{m} = 2", f"{d} < 15", f"{m} BETWEEN 1 AND 2", f"{m} IN (1, 12)", f"{d} <> 31",
                      f"{call.replace('{p}', '%Y-%m')} > 2023"):
        templates.append(f"CASE WHEN {condition} THEN 1 ELSE 0 END")
    templates.append(f"CASE {m} WHEN 2 THEN 'feb' WHEN 1 THEN 'jan' ELSE 'other' END")
    # The greatest or least of the text and numbers: compared as numbers (MySQL), or the text above any number.
    greatest, least = ("GREATEST", "LEAST") if dialect == "mysql" else ("MAX", "MIN")
    templates += [f"{greatest}({m}, 3)", f"{least}(15, {d})", f"{greatest}({j}, 10, 100)"]
    for template in templates:
        row("format-arithmetic", template.format(v="x"), dialect, template, "date")
    hour = call.replace("{p}", "%H")
    row("format-arithmetic", f"{hour} >= 12", dialect, f"CASE WHEN {hour} >= 12 THEN 1 ELSE 0 END", "timestamp")

# Oracle's GREATEST and LEAST compare as the type of their first argument: after a format call's text, the
# numbers are compared as the texts they write.
for template, rule in (("GREATEST(TO_CHAR({v}, 'DD'), 9)", lambda v: max(f"{v.day:02d}", "9")),
                       ("LEAST(TO_CHAR({v}, 'MM'), 10, 2)", lambda v: min(f"{v.month:02d}", "10", "2")),
                       ("GREATEST(TO_CHAR({v}, 'YYYY'), 2023)", lambda v: max(f"{v.year}", "2023"))):
    row("format-arithmetic", template.format(v="x"), "oracle", template, "date", rule)

# PostgreSQL's interval text with signs apart from their counts.
for template in ("CAST({v} + INTERVAL '1 month - 1 day' AS DATE)", "{v} + INTERVAL '1 year - 2 months + 3 days'"):
    row("days", template.format(v="x"), "postgres", template, "date")


# Columns, whose type no text shows: the value is read from a table of the edge values (a DATE column and a
# timestamp column of each engine's own type, SQLite's texts), one probe per row of it. A step of days or months
# keeps the timestamp's time of day and the date's shape; a weekday and an epoch are the value's. The third
# column holds times finer than SQLite's milliseconds, late on days whose weekday and day of the year they keep.
COLUMN_TABLE = "dv_columns"
COLUMN_ROWS = (("2024-01-31", "2024-01-31 23:59:59.999", "2024-12-31 23:59:59.999999"),
               ("2024-02-29", "2024-02-29 00:00:00", "2023-12-31 23:59:59.9999"),
               ("2023-02-28", "2023-12-31 23:59:59.999", "2024-01-06 23:59:59.99995"),
               ("2023-12-31", "2024-01-07 12:34:56", "2024-02-29 23:59:59.999999"),
               ("2024-01-07", "2024-02-29 12:00:00", "2024-03-01 00:00:00.000001"),
               ("2024-01-08", "2023-04-30 23:59:59.5", None), (None, None, None))
COLUMN_KINDS = ("date column", "timestamp column", "precise timestamp column")
COLUMN_TYPES = {"postgres": ("DATE", "TIMESTAMP(6)"), "mysql": ("DATE", "DATETIME(6)"), "sqlite": ("TEXT", "TEXT"),
                "duckdb": ("DATE", "TIMESTAMP")}


def fill_columns(engine, dialect):
    """The table of edge values the column probes read, on one engine."""
    date_type, timestamp_type = COLUMN_TYPES[dialect]
    engine.run(f"CREATE TABLE {COLUMN_TABLE} (id INTEGER, d {date_type}, ts {timestamp_type}, pts {timestamp_type})")
    values = ", ".join("(" + ", ".join([str(k)] + [string_literal(v) if v else "NULL" for v in r]) + ")"
                       for k, r in enumerate(COLUMN_ROWS))
    engine.run(f"INSERT INTO {COLUMN_TABLE} VALUES {values}")


for dialect, template, kind, rule in (
        ("postgres", "ts - INTERVAL '1 day'", "timestamp column", None),
        ("postgres", "ts + INTERVAL '1 month'", "timestamp column", None),
        ("postgres", "ts + INTERVAL '1 second'", "timestamp column", None),
        ("postgres", "ts - INTERVAL '1 month - 1 day'", "timestamp column", None),
        ("postgres", "d - INTERVAL '1 day'", "date column", None),
        ("postgres", "d + INTERVAL '1 month'", "date column", None),
        ("postgres", "EXTRACT(DOW FROM ts)", "timestamp column", None),
        ("postgres", "EXTRACT(EPOCH FROM ts)", "timestamp column", None),
        ("postgres", "CAST(ts AS TIME)", "timestamp column", None),
        ("mysql", "DATE_ADD(ts, INTERVAL 1 DAY)", "timestamp column", None),
        ("mysql", "DATE_SUB(ts, INTERVAL 1 MONTH)", "timestamp column", None),
        ("mysql", "ts + INTERVAL 1 DAY", "timestamp column", None),
        ("mysql", "ADDDATE(ts, 1)", "timestamp column", None),
        ("mysql", "DATE_ADD(d, INTERVAL 1 DAY)", "date column", None),
        ("mysql", "DATE_SUB(d, INTERVAL 1 MONTH)", "date column", None),
        ("mysql", "TIME(ts)", "timestamp column", None),
        ("mysql", "DAYOFWEEK(ts)", "timestamp column", None),
        ("duckdb", "ts + INTERVAL 1 DAY", "timestamp column", None),
        ("duckdb", "ts - INTERVAL 1 MONTH", "timestamp column", None),
        ("duckdb", "dayofweek(ts)", "timestamp column", None),
        ("snowflake", "DATEADD(day, 1, ts)", "timestamp column", days(1)),
        ("snowflake", "DATEADD(day, -1, d)", "date column", days(-1)),
        ("tsql", "DATEADD(day, 1, ts)", "timestamp column", days(1)),
        ("tsql", "DATEADD(month, 1, ts)", "timestamp column", lambda v: add_months(v, 1)),
        ("bigquery", "DATETIME_ADD(ts, INTERVAL 1 DAY)", "timestamp column", days(1)),
        ("postgres", "EXTRACT(DOW FROM pts)", "precise timestamp column", None),
        ("postgres", "EXTRACT(DOY FROM pts)", "precise timestamp column", None),
        ("mysql", "DAYOFWEEK(pts)", "precise timestamp column", None),
        ("mysql", "DAYNAME(pts)", "precise timestamp column", None),
        ("duckdb", "dayofweek(pts)", "precise timestamp column", None),
        ("spark", "dayofweek(pts)", "precise timestamp column", lambda v: weekday(v, 6, 1)),
        ("spark", "unix_timestamp(ts)", "timestamp column", lambda v: int((v - T(1970, 1, 1)).total_seconds() // 1)),
        # A month's last day stays the last day whatever the time of day, which is kept.
        ("snowflake", "ADD_MONTHS(ts, 1)", "timestamp column", lambda v: add_months(v, 1, keep_end=True)),
        ("redshift", "ADD_MONTHS(ts, -1)", "timestamp column", lambda v: add_months(v, -1, keep_end=True)),
        ("snowflake", "ADD_MONTHS(d, 1)", "date column", lambda v: add_months(v, 1, keep_end=True)),
        ("oracle", "ADD_MONTHS(d, -1)", "date column", lambda v: add_months(v, -1, keep_end=True)),
        # The Hive family's day steps give a date, whatever the column holds; Oracle's LAST_DAY keeps the time
        # of day (whole seconds: its result is a DATE).
        ("spark", "DATE_ADD(ts, 1)", "timestamp column", lambda v: v.date() + datetime.timedelta(days=1)),
        ("spark", "DATE_SUB(pts, 1)", "precise timestamp column", lambda v: v.date() - datetime.timedelta(days=1)),
        ("hive", "DATE_ADD(d, 7)", "date column", days(7)),
        ("oracle", "LAST_DAY(ts)", "timestamp column", lambda v: T.combine(month_end(v), whole_seconds(v).time())),
        ("oracle", "LAST_DAY(d)", "date column", month_end),
        # Compared with the column it came from, as a filter of month ends would.
        ("oracle", "CASE WHEN LAST_DAY(d) = d THEN 1 WHEN LAST_DAY(d) <> d THEN 0 END", "date column",
         lambda v: int(month_end(v) == v)),
        ("oracle", "CASE WHEN LAST_DAY(ts) = ts THEN 1 WHEN LAST_DAY(ts) <> ts THEN 0 END", "timestamp column",
         lambda v: int(T.combine(month_end(v), whole_seconds(v).time()) == v)),
        # A computed count of months or years keeps the time of day as a literal count does.
        ("snowflake", "ADD_MONTHS(ts, 2 - 3)", "timestamp column", lambda v: add_months(v, -1, keep_end=True)),
        ("mysql", "DATE_ADD(ts, INTERVAL 2 * 3 MONTH)", "timestamp column", None),
        ("duckdb", "ts + INTERVAL (id - 4) MONTH", "timestamp column", None),
        ("duckdb", "ts - INTERVAL (-id) YEAR", "timestamp column", None),
        ("postgres", "ts + (1 + id) * INTERVAL '1 month'", "timestamp column", None)):
    row("columns", template, dialect, template, kind, rule)

# A text cast to an interval, with and without its fields, as a step of a column: the probe's query goes on
# with FROM after the cast, which the type must not take for a field of its own. Fields are PostgreSQL's.
for dialect, text, fields in (("postgres", "1 day", ""), ("duckdb", "1 day", ""), ("postgres", "2 hours", ""),
                              ("duckdb", "1 month", ""), ("postgres", "1 month", ""), ("postgres", "3", " DAY"),
                              ("postgres", "90", " MINUTE"), ("postgres", "1:30", " HOUR TO MINUTE"),
                              ("postgres", "1-2", " YEAR TO MONTH"), ("postgres", "1 day 2 hours", ""),
                              # Spans whose text fills other fields: a day and a clock, a lone count of the
                              # last field, a field finer than the last (dropped), minutes and seconds, a
                              # fraction of a second, and a sign, which no target without spans reads alike.
                              ("postgres", "1 2:03", " DAY TO MINUTE"), ("postgres", "5", " HOUR TO MINUTE"),
                              ("postgres", "1:30:45", " HOUR TO MINUTE"), ("postgres", "1:30", " MINUTE TO SECOND"),
                              ("postgres", "1:30:45.5", " HOUR TO SECOND"), ("postgres", "-1:30", " HOUR TO MINUTE"),
                              ("postgres", "3 4", " DAY TO HOUR"), ("postgres", "14", " YEAR TO MONTH")):
    for spelling in ("'{t}'::INTERVAL{f}", "CAST('{t}' AS INTERVAL{f})"):
        cast = spelling.format(t=text, f=fields)
        for template, kind in ((f"ts + {cast}", "timestamp column"), (f"d - {cast}", "date column")):
            row("interval-casts", template, dialect, template, kind)
# DuckDB's intervals of a count of one unit (to_days is no count of days since year 0), as steps of a column and
# by a computed count, across a month's end and a year's; the longer units count years.
for builder, kind in (("to_days(3)", "date column"), ("to_hours(id)", "timestamp column"), ("to_minutes(90)", "timestamp column"),
                      ("to_seconds(1.5)", "timestamp column"), ("to_milliseconds(id)", "timestamp column"),
                      ("to_microseconds(250)", "timestamp column"), ("to_weeks(id - 1)", "date column"),
                      ("to_months(id)", "date column"), ("to_quarters(1)", "timestamp column"), ("to_years(2)", "date column"),
                      ("to_decades(1)", "date column"), ("to_centuries(1)", "timestamp column"), ("to_millennia(1)", "date column")):
    column = "d" if kind == "date column" else "ts"
    for template in (f"{column} + {builder}", f"{column} - {builder}"):
        row("intervals", template, "duckdb", template, kind)
# The same builders at the other places a step stands: before the date, as DATE_ADD's step, in brackets, and
# inside a larger expression; apart from a step MySQL and SQLite refuse them by their own names.
for template, kind in (("to_days(id) + d", "date column"), ("to_hours(2) + ts", "timestamp column"),
                       ("DATE_ADD(ts, to_minutes(id * 45))", "timestamp column"), ("DATE_ADD(d, to_months(1))", "date column"),
                       ("ts - (to_seconds(90))", "timestamp column"), ("d + (to_weeks(1))", "date column"),
                       ("CAST(d + to_days(1) AS DATE) - to_months(id)", "date column"),
                       ("COALESCE(ts + to_hours(id), ts)", "timestamp column")):
    row("intervals", template, "duckdb", template, kind)
# A step whose count is a column: DuckDB reads a computed count before the unit only in brackets.
for template, kind in (("DATE_ADD(ts, INTERVAL id DAY)", "timestamp column"), ("DATE_SUB(d, INTERVAL id MONTH)", "date column"),
                       ("ts + INTERVAL id - 3 HOUR", "timestamp column")):
    row("columns", "count of a column " + template, "mysql", template, kind)
# An interval that is no step of a date: a value of its own, a branch's value, a cast's operand. Targets whose
# intervals are steps only (MySQL) or that have none (SQLite) refuse it by name; where it stands as a step
# inside another expression, or in brackets, the step's value is the source's.
for dialect, template, kind in (("duckdb", "to_days(3)", "bare null"), ("duckdb", "to_hours(2) + to_minutes(30)", "bare null"),
                                ("duckdb", "(to_weeks(1))", "bare null"),
                                ("postgres", "INTERVAL '1 day 2 hours'", "bare null"), ("postgres", "-INTERVAL '3 days'", "bare null"),
                                ("postgres", "{v} + CASE WHEN {v} IS NULL THEN NULL ELSE INTERVAL '1 day' END", "timestamp"),
                                ("duckdb", "{v} - COALESCE(NULL, INTERVAL 2 HOUR)", "timestamp"),
                                ("postgres", "{v} - (INTERVAL '2 hours')", "timestamp"), ("postgres", "(INTERVAL '1 day') + {v}", "date"),
                                ("duckdb", "(INTERVAL 2 HOUR) + {v}", "timestamp"), ("postgres", "{v} + ((INTERVAL '1 month'))", "date"),
                                ("duckdb", "{v} - (INTERVAL '1 year')", "date"),
                                ("postgres", "CAST(INTERVAL '90 minutes' AS TEXT)", "bare null"),
                                ("postgres", "EXTRACT(EPOCH FROM INTERVAL '1 day 2 hours')", "bare null")):
    row("interval-values", template.format(v="x"), dialect, template, kind)
# A date or timestamp plus a time of day is the timestamp that time later, on either side of the sum.
for dialect, template, kind in (("postgres", "{v} + TIME '12:30:15'", "timestamp"), ("postgres", "TIME '23:59:59.5' + {v}", "date"),
                                ("postgres", "{v} + CAST('00:00:01' AS TIME)", "timestamp"), ("duckdb", "{v} + TIME '23:30:00'", "date"),
                                ("duckdb", "TIME '00:00:00' + {v}", "date")):
    row("time-of-day", "time added: " + template, dialect, template, kind)
# A time of day built from its fields, added to a date.
for dialect, template, kind in (("duckdb", "{v} + make_time(6, 0, 1.5)", "date"), ("postgres", "MAKE_TIME(23, 59, 59.5) + {v}", "date")):
    row("time-of-day", "time added: " + template, dialect, template, kind)
# The seconds of a time of day count from its midnight, with their fraction.
for dialect, template, kind in (("postgres", "EXTRACT(EPOCH FROM {v})", "time"), ("duckdb", "EXTRACT(epoch FROM {v})", "time"),
                                ("postgres", "EXTRACT(EPOCH FROM CAST({v} AS TIME))", "timestamp")):
    row("time-of-day", "seconds of " + template, dialect, template, kind)
# The seconds since 1970 keep their fraction where the source's part does, and are whole where it counts them so.
for dialect, template, kind, rule in (
        ("postgres", "date_part('epoch', {v})", "timestamp", None), ("duckdb", "date_part('epoch', {v})", "timestamp", None),
        ("duckdb", "epoch({v})", "timestamp", None), ("postgres", "date_part('epoch', {b} - {a})", "pair", None),
        ("snowflake", "DATE_PART(epoch_second, {v})", "timestamp", lambda v: (v - T(1970, 1, 1)) // datetime.timedelta(seconds=1)),
        ("snowflake", "DATE_PART(epoch, {v})", "timestamp", lambda v: (v - T(1970, 1, 1)) // datetime.timedelta(seconds=1))):
    row("parts", "epoch " + template, dialect, template, kind, rule)
# A step of a value picked from timestamps (the first not NULL, the greatest, a branch beside a date) keeps its
# time of day; a difference of two columns is read for its parts as the time between them.
for dialect, template in (("postgres", "COALESCE(CAST(ts AS TIMESTAMP), TIMESTAMP '2000-01-01 00:00:00') + INTERVAL '1 day'"),
                          ("duckdb", "COALESCE(CAST(ts AS TIMESTAMP), TIMESTAMP '2000-01-01 00:00:00') + to_days(1)"),
                          ("postgres", "GREATEST(CAST(ts AS TIMESTAMP), CAST(d AS TIMESTAMP)) + INTERVAL '2 days'"),
                          ("postgres", "CASE WHEN id > 2 THEN CAST(ts AS TIMESTAMP) ELSE DATE '2000-01-01' END + INTERVAL '1 day'"),
                          ("postgres", "NULLIF(CAST(ts AS TIMESTAMP), TIMESTAMP '2024-02-29 00:00:00') - INTERVAL '1 day'"),
                          ("postgres", "EXTRACT(HOUR FROM ts - d)"), ("postgres", "EXTRACT(MINUTE FROM ts - d)"),
                          ("postgres", "EXTRACT(SECOND FROM ts - d)"), ("duckdb", "EXTRACT(minute FROM ts - d)"),
                          ("postgres", "date_part('hour', ts - d)")):
    row("columns", template, dialect, template, "timestamp column")
# Oracle's timestamp less a timestamp is an interval of days and a time of day, each of the difference's sign.
def interval_field(unit):
    def rule(a, b):
        us = (b - a) // datetime.timedelta(microseconds=1)
        sign, us = (-1 if us < 0 else 1), abs(us)
        day, rest = divmod(us, 86400000000)
        value = {"DAY": day, "HOUR": rest // 3600000000, "MINUTE": rest // 60000000 % 60,
                 "SECOND": rest % 60000000 / 1000000}[unit]
        return sign * value
    return rule


for unit in ("DAY", "HOUR", "MINUTE", "SECOND"):
    row("difference", f"{unit} of an interval", "oracle", f"EXTRACT({unit} FROM ({{b}} - {{a}}))", "pair", interval_field(unit))
# A frame of a span of time over the table's timestamps, in a window's own clause and a named window: MariaDB and
# SQLite read only a number as a RANGE frame's offset and refuse it by name.
_FRAMED = "(SELECT SUM(c) FROM (SELECT COUNT(*) OVER {w} AS c FROM " + COLUMN_TABLE + "{named}) f)"
for dialect, offset in (("postgres", "INTERVAL '1 day'"), ("duckdb", "INTERVAL 1 DAY"), ("duckdb", "INTERVAL '12 hours'")):
    for frame in (f"RANGE BETWEEN {offset} PRECEDING AND CURRENT ROW", f"RANGE BETWEEN CURRENT ROW AND {offset} FOLLOWING"):
        for template in (_FRAMED.format(w=f"(ORDER BY ts {frame})", named=""),
                         _FRAMED.format(w="w", named=f" WINDOW w AS (ORDER BY ts {frame})")):
            row("interval-frames", template, dialect, template, "bare null")
# A computed text cast to an interval, which a target without the type refuses by name.
for dialect, template in (("postgres", "ts + CAST(id || ' days' AS INTERVAL)"), ("duckdb", "ts - CAST(id || ' days' AS INTERVAL)"),
                          ("postgres", "ts + (id || ' hours')::INTERVAL")):
    row("interval-casts", template, dialect, template, "timestamp column")


# A timestamp built from a date or timestamp and a time of day: MySQL's TIMESTAMP, whose time may run past a day or
# below zero and keeps its digits of a second, and BigQuery's DATETIME of a date and a time (a literal, a cast, TIME
# of fields), which MySQL and SQLite would read as arithmetic of digits or of years.
for template, kind in (("TIMESTAMP({v}, '25:30:00')", "timestamp"), ("TIMESTAMP({v}, '-00:00:00.5')", "timestamp"),
                       ("TIMESTAMP({v}, TIME '23:59:59.5')", "date"), ("TIMESTAMP({v})", "timestamp"),
                       ("TIMESTAMP({v}, CAST('06:30' AS TIME))", "date text")):
    row("construction", template.format(v="x"), "mysql", template, kind)
for template, at in (("DATETIME({v}, TIME '23:59:59.5')", datetime.time(23, 59, 59, 500000)),
                     ("DATETIME({v}, CAST('00:00:01' AS TIME))", datetime.time(0, 0, 1)),
                     ("DATETIME({v}, TIME(6, 30, 15))", datetime.time(6, 30, 15))):
    row("construction", template.format(v="x"), "bigquery", template, "date", lambda v, t=at: T.combine(v, t))
# T-SQL's DATETIME plus or less a DATETIME, both counted from its day 0, 1900-01-01: a DATETIME either way (whole
# seconds and milliseconds T-SQL's DATETIME holds as they are).
DAY_ZERO = T(1900, 1, 1)
row("time-of-day", "datetime less a datetime", "tsql", "CAST({b} AS DATETIME) - CAST({a} AS DATETIME)", "whole pair text",
    lambda a, b: DAY_ZERO + (b - a))
row("time-of-day", "datetime plus a datetime", "tsql", "CAST({v} AS DATETIME) + CAST('1900-01-02 06:00:00.5' AS DATETIME)",
    "whole timestamp text", lambda v: v + datetime.timedelta(days=1, hours=6, milliseconds=500))
# Its DATETIME plus or less a number moves it by that many days, a fraction of a day kept; a TIME cast to DATETIME
# is that time on day 0, so the sum of a date's and a time's DATETIME is the date at that time.
for template, rule in (("CAST({v} AS DATETIME) + 1", days(1)), ("CAST({v} AS DATETIME) - 0.5", lambda v: v - datetime.timedelta(hours=12)),
                       ("CAST({v} AS DATETIME) + 1.25", lambda v: v + datetime.timedelta(days=1, hours=6))):
    row("time-of-day", "datetime and days: " + template, "tsql", template, "whole timestamp text", rule)
for clock in ("13:45:30", "23:59:59.5", "00:00:00"):
    row("time-of-day", "date and time as datetimes " + clock, "tsql",
        f"CAST(CAST({{v}} AS DATE) AS DATETIME) + CAST(CAST('{clock}' AS TIME) AS DATETIME)", "date text",
        lambda v, clock=clock: T.combine(v, datetime.time.fromisoformat(clock)))
# Its SMALLDATETIME rounds to the minute: 29.998 seconds or less down, more up (into the next day and year).
def to_minute(v):
    return _floor(v + datetime.timedelta(seconds=30, milliseconds=1), "minute")


for template, rule in (("CAST({v} AS SMALLDATETIME)", to_minute),
                       ("CAST(DATEADD(second, -30, CAST({v} AS DATETIME2)) AS SMALLDATETIME)",
                        lambda v: to_minute(v - datetime.timedelta(seconds=30))),
                       ("CAST(DATEADD(millisecond, -29001, CAST({v} AS DATETIME2)) AS SMALLDATETIME)",
                        lambda v: to_minute(v - datetime.timedelta(seconds=29, milliseconds=1))),
                       ("CAST(DATEADD(millisecond, -29002, CAST({v} AS DATETIME2)) AS SMALLDATETIME)",
                        lambda v: to_minute(v - datetime.timedelta(seconds=29, milliseconds=2)))):
    row("time-of-day", "smalldatetime " + template, "tsql", template, "whole timestamp text", rule)
# Its DATETIME holds ticks of 1/300 s, shown as milliseconds ending in 0, 3 or 7: a value cast or converted to it
# is the nearest tick, a half tick up, into the next second, day and year (written by hand from T-SQL's documented
# rounding: .999 is the next second, .995 to .998 are .997, .992 to .994 are .993, .990 and .991 are .990).
def to_tick(v):
    ticks = (v.microsecond * 3 + 5000) // 10000
    return v.replace(microsecond=0) + datetime.timedelta(milliseconds=(ticks * 10 + 1) // 3)


for template, rule in (("CAST({v} AS DATETIME)", to_tick), ("CONVERT(DATETIME, {v})", to_tick),
                       ("CAST({v} AS DATETIME) + 1", lambda v: to_tick(v) + datetime.timedelta(days=1)),
                       ("CAST(CAST({v} AS DATETIME) AS DATETIME)", to_tick),
                       ("CAST(DATEADD(millisecond, 2, CAST({v} AS DATETIME2(3))) AS DATETIME)",
                        lambda v: to_tick(v + datetime.timedelta(milliseconds=2)))):
    row("time-of-day", "datetime ticks " + template, "tsql", template, "tick text", rule)


# A DATETIME moved by milliseconds or by a fraction of a day is a DATETIME again, rounded to the tick once more
# (DATEADD(ms, -1, d) leaves a whole second as it is), and so is one read by TRY_CAST, TRY_CONVERT or CONVERT with a
# style (written by hand from T-SQL's documented rounding, as above).
def moved_tick(**step):
    return lambda v: to_tick(to_tick(v) + datetime.timedelta(**step))


for template, rule in (("DATEADD(ms, -1, CAST({v} AS DATETIME))", moved_tick(milliseconds=-1)),
                       ("DATEADD(millisecond, 2, CAST({v} AS DATETIME))", moved_tick(milliseconds=2)),
                       ("DATEADD(ms, 5, DATEADD(ms, 5, CONVERT(DATETIME, {v})))",
                        lambda v: moved_tick(milliseconds=5)(moved_tick(milliseconds=5)(v))),
                       ("CAST({v} AS DATETIME) + 0.00000002", moved_tick(microseconds=1728)),
                       ("CAST({v} AS DATETIME) - 0.00000002", moved_tick(microseconds=-1728)),
                       ("TRY_CAST({v} AS DATETIME)", to_tick), ("TRY_CONVERT(DATETIME, {v})", to_tick),
                       ("CONVERT(DATETIME, {v}, 121)", to_tick)):
    row("time-of-day", "datetime ticks " + template, "tsql", template, "tick text", rule)
# Oracle's (a - b) DAY TO SECOND: the time between two timestamps, or two dates, as days and a time of day.
row("difference", "DAY TO SECOND of timestamps", "oracle", "({b} - {a}) DAY TO SECOND", "pair", lambda a, b: b - a)
row("difference", "DAY(9) TO SECOND of dates", "oracle", "({b} - {a}) DAY(9) TO SECOND", "date pair", lambda a, b: b - a)
row("difference", "DAY TO SECOND(6) of timestamps", "oracle", "({b} - {a}) DAY TO SECOND(6)", "pair", lambda a, b: b - a)


# A time of day cast to fewer digits of a second rounds them, into the next second and past midnight to 00:00:00
# (where MariaDB's cast cuts them and runs on to 24:00:00), of a text, a timestamp's time of day and NULL.
for template in ("CAST('10:00:00.123456' AS TIME(3))", "CAST('23:59:59.9999' AS TIME(0))", "CAST('10:20:30.15' AS TIME(1))",
                 "CAST('00:00:00.00049' AS TIME(3))", "CAST(TIMESTAMP '2024-02-29 12:34:56.789' AS TIME(2))",
                 "CAST('13:45:30.99995' AS TIME(4))", "CAST(CAST(NULL AS TEXT) AS TIME(3))"):
    row("time-of-day", "digits " + template, "postgres", template, "bare null")


# A date or timestamp moved by the interval between two times, forward and back and on either side of the sum: on
# the targets without interval values, by its seconds; a date so moved is a timestamp.
for dialect in ("postgres", "duckdb"):
    for template in ("DATE '2024-02-29' + ({b} - {a})", "TIMESTAMP '2024-01-31 23:59:59.5' - ({b} - {a})",
                     "({b} - {a}) + DATE '2023-12-31'", "{b} + ({b} - {a})"):
        row("difference", "a step of the interval between times: " + template, dialect, template, "pair")


# The same where only a timestamp less a timestamp is an interval (Oracle's DATE less a DATE counts days), written
# by hand from each dialect's documented rule: a timestamp moved by that interval, before or after it, and the
# interval alone (refused by name where no target value holds it).
SPAN_START = T(2024, 1, 31, 23, 59, 59, 500000)
for dialect in ("oracle", "trino", "spark"):
    for template, rule in (("TIMESTAMP '2024-01-31 23:59:59.5' - ({b} - {a})", lambda a, b: SPAN_START - (b - a)),
                           ("({b} - {a}) + TIMESTAMP '2024-01-31 23:59:59.5'", lambda a, b: SPAN_START + (b - a)),
                           ("{b} + ({b} - {a})", lambda a, b: b + (b - a)),
                           ("{b} - {a}", lambda a, b: b - a)):
        row("difference", "a step of the interval between timestamps: " + template, dialect, template, "pair", rule)


# A time of day formatted: DuckDB's STRFTIME reads none, so it formats the time on a day.
for template in ("DATE_FORMAT({v}, '%H:%i:%s')", "DATE_FORMAT({v}, '%k.%i')"):
    row("time-of-day", "format " + template, "mysql", template, "time")


# ---------------------------------------------------------------- probes

def _parse(text):
    if text is None:
        return None
    return T.fromisoformat(text) if " " in text else D.fromisoformat(text)


def _text_value(text):
    try:
        return D.fromisoformat(text)
    except ValueError:
        return None


def _timestamp_text_value(text):
    try:
        return T.fromisoformat(text) if text else None
    except ValueError:
        return None


def _inputs(dialect, kind):
    """(expression fields, the value the rule reads) for each edge value of a kind."""
    if kind == "date":
        return [({"v": date_literal(dialect, x)}, (_parse(x),)) for x in DATES]
    if kind == "timestamp":
        return [({"v": timestamp_literal(dialect, x)}, (_parse(x),)) for x in TIMESTAMPS]
    if kind == "month-end timestamp":
        return [({"v": timestamp_literal(dialect, x)}, (_parse(x),)) for x in MONTH_END_TIMESTAMPS]
    if kind == "precise timestamp":
        return [({"v": timestamp_literal(dialect, x)}, (_parse(x),)) for x in PRECISION_TIMESTAMPS]
    if kind == "whole timestamp":
        return [({"v": timestamp_literal(dialect, x and x.split(".")[0])}, (_parse(x and x.split(".")[0]),))
                for x in TIMESTAMPS]
    if kind == "week date":
        return [({"v": date_literal(dialect, x)}, (_parse(x),)) for x in WEEK_DATES]
    if kind == "year-end run":
        return [({"v": date_literal(dialect, x)}, (_parse(x),)) for x in YEAR_END_RUN]
    if kind == "bare null":
        return [({}, (None,))]
    if kind == "tick text":
        return [({"v": string_literal(x) if x else "NULL"}, (_parse(x),)) for x in TICK_TEXTS]
    if kind == "date text":
        return [({"v": string_literal(x) if x else "NULL"}, (_parse(x),)) for x in DATES]
    if kind == "whole timestamp text":
        return [({"v": string_literal(x.split(".")[0]) if x else "NULL"}, (_parse(x and x.split(".")[0]),))
                for x in TIMESTAMPS]
    if kind == "pair":
        return [({"a": timestamp_literal(dialect, a), "b": timestamp_literal(dialect, b)}, (_parse(a), _parse(b)))
                for a, b in PAIRS]
    if kind == "whole pair text":
        cut = lambda x: x and x.split(".")[0]
        text = lambda x: string_literal(x) if x else "NULL"
        return [({"a": text(cut(a)), "b": text(cut(b))}, (_parse(cut(a)), _parse(cut(b)))) for a, b in PAIRS]
    if kind == "date pair":
        return [({"a": date_literal(dialect, a), "b": date_literal(dialect, b)}, (_parse(a), _parse(b)))
                for a, b in DATE_PAIRS]
    if kind == "fields":
        out = []
        for x in DATES:
            if x is None:
                out.append(({"y": "NULL", "m": "1", "d": "1"}, (None,)))
            else:
                v = D.fromisoformat(x)
                out.append(({"y": str(v.year), "m": str(v.month), "d": str(v.day)}, (v,)))
        return out
    if kind == "week date pair":
        return [({"a": date_literal(dialect, a), "b": date_literal(dialect, b)}, (_parse(a), _parse(b)))
                for a, b in WEEK_DATE_PAIRS]
    if kind == "month pair":
        return [({"a": date_literal(dialect, a), "b": date_literal(dialect, b)}, (_parse(a), _parse(b)))
                for a, b in MONTH_PAIRS]
    if kind == "year and day":
        return [({"y": y, "n": n}, (v,)) for y, n, v in YEAR_DAYS]
    if kind == "carried time fields":
        return [({"h": h, "m": m, "s": sec, "ns": ns}, (None,) if "NULL" in (h, m) else (h, m, sec, ns))
                for h, m, sec, ns in CARRIED_TIME_FIELDS]
    if kind == "time fields":
        return [({"h": h, "m": m, "s": sec}, (None,) if h == "NULL" else (h, m, sec)) for h, m, sec in TIME_FIELDS]
    if kind == "timestamp fields":
        out = []
        for x in TIMESTAMPS:
            if x is None:
                out.append(({"y": "NULL", "m": "1", "d": "1", "h": "0", "mi": "0", "s": "0"}, (None,)))
                continue
            v = _parse(x.split(".")[0])
            out.append(({"y": v.year, "m": v.month, "d": v.day, "h": v.hour, "mi": v.minute, "s": v.second}, (v,)))
        return out
    if kind == "time":
        return [({"v": "CAST(NULL AS TIME)" if x is None else f"TIME '{x}'"}, (x and datetime.time.fromisoformat(x),))
                for x in TIMES]
    if kind == "time pair":
        lit = lambda x: "CAST(NULL AS TIME)" if x is None else f"TIME '{x}'"
        return [({"a": lit(a), "b": lit(b)}, ()) for a, b in TIME_PAIRS]
    if kind == "time text":
        return [({"v": string_literal(x) if x else "NULL"}, (x and datetime.time.fromisoformat(x),)) for x in TIMES]
    if kind == "timestamp text":
        return [({"s": string_literal(x) if x else "NULL"}, (_timestamp_text_value(x),)) for x in TIMESTAMP_TEXTS]
    if kind == "period and count":
        return [({"p": p, "n": n}, ()) for p, n in PERIODS]
    if kind == "period pair":
        return [({"p": p, "q": q}, ()) for p, q in PERIOD_PAIRS]
    if kind == "interval text":
        return [({"s": string_literal(x)}, ()) for x in INTERVAL_TEXTS]
    if kind in COLUMN_KINDS:
        return [({}, (_parse(r[COLUMN_KINDS.index(kind)]),)) for r in COLUMN_ROWS]
    assert kind == "text", kind
    return [({"s": string_literal(x)}, (_text_value(x),)) for x in CAST_TEXTS] + [({"s": "NULL"}, (None,))]


# Sources that write a derived table of VALUES with a column list. Each of their probes runs again as the value
# of a VALUES row, which must get the target's rules as a select item does (SQLite and MariaDB read it as a
# SELECT of a UNION ALL chain, the others as VALUES).
VALUES_SOURCES = ("postgres", "duckdb", "tsql", "snowflake", "spark", "databricks", "redshift")


def in_values_row(expr):
    return f"(SELECT v.c FROM (VALUES (0, {expr})) AS v(k, c))"


def probes():
    """One probe per row and edge value, to every engine target but the row's own dialect; a literal probe of a
    source in VALUES_SOURCES once more as the value of a VALUES row."""
    out = []
    for family, form, dialect, template, kind, rule in ROWS:
        hand = dialect not in ENGINE_TARGETS
        assert hand == (rule is not None) or not hand, (family, form, dialect)
        targets = tuple(t for t in ENGINE_TARGETS if t != dialect)
        for k, (fields, values) in enumerate(_inputs(dialect, kind)):
            kwargs = {}
            if hand:
                kwargs["value"] = None if None in values else rule(*values)
            expr = template.format(**fields)
            if kind in COLUMN_KINDS:
                expr = f"(SELECT {expr} FROM {COLUMN_TABLE} WHERE id = {k})"
            out.append(Probe(id=f"{family}:{form}:{dialect}#{kind}{k}", source=dialect,
                             expr=expr, targets=targets, **kwargs))
            if dialect in VALUES_SOURCES and kind not in COLUMN_KINDS:
                out.append(Probe(id=f"{family}:{form}:{dialect}#values-{kind}{k}", source=dialect,
                                 expr=in_values_row(expr), targets=targets, **kwargs))
    return out


# ---------------------------------------------------------------- the faults that wait

PENDING = os.path.join(HERE, "cases", "date_values_pending.tsv")


def group_of(outcome):
    """A probe's row and target: the probes of one row differ only in their edge values."""
    return outcome.probe.id.split("#")[0], outcome.target


def is_named_refusal(outcome):
    return outcome.status == "refused" and outcome.detail.startswith("Unsupported: ")


# The rows whose source gives a date where the target gives a midnight timestamp, values alike.
TYPE_PENDING = os.path.join(HERE, "cases", "date_types_pending.tsv")
# Sources whose step of a date is a timestamp, their values written here as dates: Oracle's DATE holds a time of
# day, Redshift's DATEADD and ADD_MONTHS give a TIMESTAMP, and the generic dialect runs on no engine of its own.
DATES_WITH_TIME = ("oracle", "redshift", "generic")
_DATE_TEXT = re.compile(r"\d{4}-\d{2}-\d{2}")


def widened(outcome):
    """Whether a probe whose source gives a date (a date's text from SQLite) gives a timestamp on its target
    (SQLite's text of one): the values compare alike, the types do not."""
    ref, got = outcome.reference, outcome.value
    if outcome.status != "passed" or outcome.probe.source in DATES_WITH_TIME:
        return False
    is_date = type(ref) is D or (isinstance(ref, str) and _DATE_TEXT.fullmatch(ref))
    return bool(is_date) and (isinstance(got, T) or (isinstance(got, str) and len(got) > 10))


def read_pending(path=PENDING):
    """{(row, target): reason} of the rows whose translation still gives other values on a target."""
    out = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            row_id, target, reason = line.rstrip("\n").split("\t", 2)
            out[(row_id, target)] = reason
    return out


def write_pending(outcomes, path=PENDING):
    """The pending table from a run: every row and target with a probe that neither passes nor is refused by
    name, with its first fault."""
    faults = {}
    for o in outcomes:
        if o.status != "passed" and not is_named_refusal(o):
            faults.setdefault(group_of(o), f"{o.status}: {o.detail}".replace("\t", " ").replace("\n", " ")[:160])
    return _write(faults, path, "give other values on a target today")


def write_type_pending(outcomes, path=TYPE_PENDING):
    """The rows and targets of a run that give a timestamp for the source's date."""
    faults = {}
    for o in outcomes:
        if widened(o):
            faults.setdefault(group_of(o), f"gives {o.value!r} for the date {o.reference!r}")
    return _write(faults, path, "give a timestamp for the source's date")


def _write(faults, path, what):
    with open(path, "w", encoding="utf-8") as f:
        f.write(f"# Date value rows that {what} (issue 89): row, target, first fault.\n"
                "# Written by `python3 -m engines.date_values` from tests/python; a row that starts to pass fails\n"
                "# until it is written again.\n")
        for (row_id, target), reason in sorted(faults.items()):
            f.write(f"{row_id}\t{target}\t{reason}\n")
    return faults


if __name__ == "__main__":
    import quorlane_core as q

    from . import Servers
    from .probes import evaluate

    servers = Servers()
    databases = {}

    def database(dialect):
        if dialect not in databases:
            databases[dialect] = servers.get(dialect).database("date_values")
            databases[dialect].reset()
            fill_columns(databases[dialect], dialect)
        return databases[dialect]

    try:
        results = evaluate(database, q.transpile, probes())
    finally:
        servers.stop_all()
    written = write_pending(results)
    print(f"{len(results)} probe outcomes, {len(written)} pending rows and targets written to {PENDING}")
    written = write_type_pending(results)
    print(f"{len(written)} rows and targets that widen a date written to {TYPE_PENDING}")
