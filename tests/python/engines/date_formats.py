"""The format-pattern matrix, generated from the element table src/sql/time_formats.def: every element in each
notation's spellings, in a format call of a dialect that writes that notation, over edge timestamps, to each
engine target. The reference is the source engine where the dialect has one here; for the others it is the
element's value as the dialect documents it, computed below from the timestamp (`element_text`)."""
import calendar
import datetime
import os
import re

from .probes import Probe

HERE = os.path.dirname(os.path.abspath(__file__))
TABLE = os.path.join(HERE, "..", "..", "..", "src", "sql", "time_formats.def")
NOTATIONS = ("strftime", "sqlite", "mysql", "postgres", "oracle", "snowflake", "java", "dotnet", "bigquery",
             "clickhouse")
ENGINE_TARGETS = ("postgres", "mysql", "sqlite", "duckdb")

_STRING = re.compile(r'"((?:[^"\\]|\\.)*)"')


def read_table(path=TABLE):
    """{element: {notation: [spellings]}} of the table's element rows."""
    tokens = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            if not line.startswith("QL_TIME_TOKEN("):
                continue
            ident = line[len("QL_TIME_TOKEN("):].split(",", 1)[0].strip()
            cells = _STRING.findall(line)[1:]
            assert len(cells) == len(NOTATIONS), line
            tokens[ident] = {n: [s for s in c.split("|") if s] for n, c in zip(NOTATIONS, cells)}
    return tokens


# The dialects whose format call writes each notation: the call with {v} for the value and {p} for the
# pattern, and the dialect's timestamp literal ({t}) and typed NULL.
SOURCES = {
    "strftime": [("duckdb", "STRFTIME({v}, {p})")],
    "sqlite": [("sqlite", "STRFTIME({p}, {v})")],
    "mysql": [("mysql", "DATE_FORMAT({v}, {p})"), ("trino", "DATE_FORMAT({v}, {p})")],
    "postgres": [("postgres", "TO_CHAR({v}, {p})"), ("redshift", "TO_CHAR({v}, {p})")],
    "oracle": [("oracle", "TO_CHAR({v}, {p})")],
    "snowflake": [("snowflake", "TO_CHAR({v}, {p})")],
    "java": [("spark", "DATE_FORMAT({v}, {p})"), ("databricks", "DATE_FORMAT({v}, {p})"),
             ("hive", "DATE_FORMAT({v}, {p})")],
    "dotnet": [("tsql", "FORMAT({v}, {p})")],
    "bigquery": [("bigquery", "FORMAT_DATETIME({p}, {v})")],
    "clickhouse": [("clickhouse", "formatDateTime({v}, {p})")],
}
TIMESTAMP_LITERAL = {
    "mysql": "CAST('{t}' AS DATETIME(6))",
    "sqlite": "'{t}'",
    "snowflake": "CAST('{t}' AS TIMESTAMP_NTZ)",
    "tsql": "CAST('{t}' AS DATETIME2)",
    "bigquery": "DATETIME '{t}'",
    "clickhouse": "CAST('{t}' AS DateTime64(6))",
}
NULL_LITERAL = {
    "mysql": "CAST(NULL AS DATETIME)",
    "sqlite": "NULL",
    "snowflake": "CAST(NULL AS TIMESTAMP_NTZ)",
    "tsql": "CAST(NULL AS DATETIME2)",
    "bigquery": "CAST(NULL AS DATETIME)",
    "clickhouse": "NULL",
}


def timestamp_literal(dialect, text):
    if text is None:
        return NULL_LITERAL.get(dialect, "CAST(NULL AS TIMESTAMP)")
    return TIMESTAMP_LITERAL.get(dialect, "TIMESTAMP '{t}'").format(t=text)


def string_literal(text):
    return "'" + text.replace("'", "''") + "'"


# Sunday and Monday, month and year ends, 29 February and 28 February of a common year, midnight, noon and
# the last millisecond and microsecond of a day (whose fraction's digits are cut, never rounded into the next
# day), a fraction with a zero after the point, ISO weeks that belong to the year before and after, and NULL.
VALUES = (
    "2024-01-07 15:04:05.123456",
    "2023-12-31 00:00:00",
    "2024-02-29 23:59:59.999",
    "2021-01-01 12:00:00",
    "2024-12-30 09:05:07",
    "2023-02-28 00:30:00",
    "2024-01-01 00:00:00",
    "2023-12-31 23:59:59.999999",
    "2024-03-31 08:00:00.05",
    None,
)

# Elements no zone-less value can show the same way everywhere: the zone's name.
NOT_IN_MATRIX = {"TimeZone"}


def _mysql_week_mode1(d):
    """MySQL's WEEK(d, 1) (%u): weeks from Monday; week 1 holds 1 January when four or more of its days are in
    the year, else it starts on the first Monday; the days before it are week 0."""
    jan1 = datetime.date(d.year, 1, 1)
    if jan1.weekday() <= 3:
        week1 = jan1 - datetime.timedelta(days=jan1.weekday())
    else:
        week1 = jan1 + datetime.timedelta(days=7 - jan1.weekday())
    return 0 if d < week1 else (d - week1).days // 7 + 1


def _ordinal(n):
    suffix = "th" if n % 100 in (11, 12, 13) else {1: "st", 2: "nd", 3: "rd"}.get(n % 10, "th")
    return f"{n}{suffix}"


def element_text(element, ts):
    """The text each element writes of a timestamp, as the dialects document it."""
    d = ts.date()
    iso = d.isocalendar()
    h12 = (ts.hour + 11) % 12 + 1
    sun0 = d.isoweekday() % 7
    values = {
        "Year": f"{ts.year:04d}",
        "Year2": f"{ts.year % 100:02d}",
        "IsoYear": f"{iso[0]:04d}",
        "Quarter": str((ts.month - 1) // 3 + 1),
        "Month": f"{ts.month:02d}",
        "MonthNoPad": str(ts.month),
        "MonthShort": calendar.month_abbr[ts.month],
        "MonthLong": calendar.month_name[ts.month],
        "MonthLongPadded": calendar.month_name[ts.month].ljust(9),
        "Day": f"{ts.day:02d}",
        "DayNoPad": str(ts.day),
        "DaySpace": f"{ts.day:2d}",
        "DayOrdinal": _ordinal(ts.day),
        "DayOfYear": f"{d.timetuple().tm_yday:03d}",
        "WeekdayIso": str(d.isoweekday()),
        "WeekdaySun0": str(sun0),
        "WeekdaySun1": str(sun0 + 1),
        "WeekdayShort": calendar.day_abbr[d.weekday()],
        "WeekdayLong": calendar.day_name[d.weekday()],
        "WeekdayLongPadded": calendar.day_name[d.weekday()].ljust(9),
        "IsoWeek": f"{iso[1]:02d}",
        "WeekSunday": ts.strftime("%U"),
        "WeekMonday": ts.strftime("%W"),
        "WeekMondayFour": f"{_mysql_week_mode1(d):02d}",
        "WeekOfYear": f"{(d.timetuple().tm_yday - 1) // 7 + 1:02d}",
        "Hour24": f"{ts.hour:02d}",
        "Hour24NoPad": str(ts.hour),
        "Hour24Space": f"{ts.hour:2d}",
        "Hour12": f"{h12:02d}",
        "Hour12NoPad": str(h12),
        "Hour12Space": f"{h12:2d}",
        "Minute": f"{ts.minute:02d}",
        "MinuteNoPad": str(ts.minute),
        "Second": f"{ts.second:02d}",
        "SecondNoPad": str(ts.second),
        "Fraction1": f"{ts.microsecond:06d}"[:1],
        "Fraction2": f"{ts.microsecond:06d}"[:2],
        "Millisecond": f"{ts.microsecond // 1000:03d}",
        "Fraction4": f"{ts.microsecond:06d}"[:4],
        "Fraction5": f"{ts.microsecond:06d}"[:5],
        "Microsecond": f"{ts.microsecond:06d}",
        "Fraction7": f"{ts.microsecond:06d}0",
        "Fraction8": f"{ts.microsecond:06d}00",
        "Nanosecond": f"{ts.microsecond:06d}000",
        "AmPm": "AM" if ts.hour < 12 else "PM",
        "EpochSeconds": str(int((ts - datetime.datetime(1970, 1, 1)).total_seconds() // 1)),
    }
    return values[element]


# The names whose case a template word chooses, and the case each writes where nothing says.
NAMES = {"MonthShort", "MonthLong", "MonthLongPadded", "WeekdayShort", "WeekdayLong", "WeekdayLongPadded",
         "AmPm", "DayOrdinal"}
CASE_KEEPING = ("postgres", "oracle")


def _cased(spelling, case):
    """A template word in upper or lower case, its FM and TM prefixes as they stand."""
    m = re.match(r"((?:FM|TM)*)(.*)", spelling)
    word = m.group(2)
    return m.group(1) + (word.upper() if case == "upper" else word.lower())


def spelled(notation, element):
    """Each spelling of the element, with the case it writes (None: the element's own)."""
    out = []
    for s in read_table()[element][notation]:
        if notation == "dotnet" and len(s) == 1:
            s = "%" + s  # one letter alone names a standard pattern
        out.append((s, None))
        if element in NAMES and notation in CASE_KEEPING:
            for case in ("upper", "lower"):
                c = _cased(s, case)
                if c != s:
                    out.append((c, case))
    return out


def _apply_case(text, case):
    if case == "upper":
        return text.upper()
    if case == "lower":
        return text.lower()
    return text


# Patterns with literal text between the elements, as each notation quotes it: "<date> at <time>".
LITERAL_PATTERNS = {
    "strftime": "%Y-%m-%d at %H:%M, 100%%",
    "sqlite": "%Y-%m-%d at %H:%M, 100%%",
    "mysql": "%Y-%m-%d at %H:%i, 100%%",
    "postgres": 'YYYY-MM-DD "at" HH24:MI, 100%',
    "oracle": 'YYYY-MM-DD "at" HH24:MI, 100%',
    "snowflake": 'YYYY-MM-DD "at" HH24:MI, 100%',
    "java": "yyyy-MM-dd 'at' HH:mm, 100%",
    "dotnet": "yyyy-MM-dd 'at' HH:mm, 100\\%",
    "bigquery": "%Y-%m-%d at %H:%M, 100%%",
    "clickhouse": "%Y-%m-%d at %H:%i, 100%%",
}


def _literal_pattern_text(ts):
    return ts.strftime("%Y-%m-%d at %H:%M") + ", 100%"


# Oracle's FM turns fill mode on for every element after it, and a second FM turns it off again.
FILL_MODE_PATTERNS = {
    "oracle": [("fill mode", "fmMonth DD, YYYY", lambda ts: f"{ts:%B} {ts.day}, {ts:%Y}"),
               ("fill mode off again", "fmDD-MM fmYYYY-MM", lambda ts: f"{ts.day}-{ts.month} {ts:%Y-%m}"),
               ("fill mode of a time", "fmHH24:MI:SS", lambda ts: f"{ts.hour}:{ts.minute}:{ts.second}")],
}


def _finer_than_milliseconds(value):
    """A time SQLite does not hold as written: its date functions round it to the millisecond where they count
    days or seconds, and cut it where they write its fields, so it is no source value of SQLite's."""
    return value is not None and "." in value and len(value.split(".")[1]) > 3


def probes():
    """Every probe of the matrix: one per element spelling, source dialect and value."""
    tokens = read_table()
    out = []
    for notation in NOTATIONS:
        for dialect, call in SOURCES[notation]:
            hand = dialect not in ENGINE_TARGETS
            targets = tuple(t for t in ENGINE_TARGETS if t != dialect)
            cases = []
            for element in tokens:
                if element in NOT_IN_MATRIX:
                    continue
                for spelling, case in spelled(notation, element):
                    cases.append((f"{element}:{spelling}", spelling,
                                  lambda ts, e=element, c=case: _apply_case(element_text(e, ts), c)))
            cases.append(("literal text", LITERAL_PATTERNS[notation], _literal_pattern_text))
            cases += FILL_MODE_PATTERNS.get(notation, [])
            for name, pattern, text in cases:
                for k, value in enumerate(VALUES):
                    if dialect == "sqlite" and _finer_than_milliseconds(value):
                        continue
                    expr = call.format(v=timestamp_literal(dialect, value), p=string_literal(pattern))
                    kwargs = {}
                    if hand:
                        kwargs["value"] = None if value is None else text(datetime.datetime.fromisoformat(value))
                    out.append(Probe(id=f"{dialect}:{name}#{k}", source=dialect, expr=expr, targets=targets,
                                     **kwargs))
    return out


def first_spelling(notation, element):
    return read_table()[element][notation][0]


def elements_of(pattern):
    """The elements and literal text of a pattern written as {Element} and text."""
    return re.findall(r"\{(\w+)\}|([^{]+)", pattern)


def spell_pattern(notation, pattern):
    """A pattern of elements in a notation, or None where the notation lacks one of them."""
    out = []
    for element, text in elements_of(pattern):
        if element:
            spellings = read_table()[element][notation]
            if not spellings:
                return None
            out.append(spellings[0])
        else:
            out.append(text)
    return "".join(out)


def pattern_text(pattern, ts):
    return "".join(element_text(e, ts) if e else t for e, t in elements_of(pattern))


# The calls that read text by a pattern: the call with {s} for the text and {p} for the pattern, and what it
# gives: a date, a timestamp, or a date where the pattern names no time of day (by pattern).
PARSERS = {
    "postgres": [("postgres", "TO_DATE({s}, {p})", "date"),
                 ("postgres", "CAST(TO_TIMESTAMP({s}, {p}) AS TIMESTAMP)", "timestamp")],
    "mysql": [("mysql", "STR_TO_DATE({s}, {p})", "by pattern"), ("trino", "DATE_PARSE({s}, {p})", "timestamp")],
    "strftime": [("duckdb", "STRPTIME({s}, {p})", "timestamp"), ("duckdb", "TRY_STRPTIME({s}, {p})", "safe timestamp")],
    "oracle": [("oracle", "TO_DATE({s}, {p})", "by pattern"), ("oracle", "TO_TIMESTAMP({s}, {p})", "timestamp")],
    "snowflake": [("snowflake", "TO_DATE({s}, {p})", "date"), ("snowflake", "TO_TIMESTAMP({s}, {p})", "timestamp"),
                  ("snowflake", "TRY_TO_DATE({s}, {p})", "safe date")],
    "java": [("spark", "TO_DATE({s}, {p})", "date"), ("spark", "TO_TIMESTAMP({s}, {p})", "timestamp")],
    "bigquery": [("bigquery", "PARSE_DATE({p}, {s})", "date"), ("bigquery", "PARSE_DATETIME({p}, {s})", "timestamp")],
}
PARSE_PATTERNS = (
    "{Year}-{Month}-{Day}",
    "{Day}/{Month}/{Year}",
    "{Month}{Day}{Year}",
    "{Day}-{MonthShort}-{Year}",
    "{Year}-{Month}-{Day} {Hour24}:{Minute}:{Second}",
    "{Month}/{Day}/{Year} {Hour12}:{Minute} {AmPm}",
)
TIME_ELEMENTS = {"Hour24", "Hour12", "Minute", "Second", "AmPm"}
# Texts the patterns do not read as dates: a safe reader gives NULL for them.
INVALID_TEXTS = {"{Year}-{Month}-{Day}": ("2024-02-30", "2023-02-29", "2024-13-01")}


def parse_probes():
    """Each pattern read from a literal text (which the translation may read itself) and from a computed one
    (TRIM of it, which the target's reader reads); the safe readers over texts that are no dates too."""
    out = []
    for notation, calls in PARSERS.items():
        for dialect, call, gives in calls:
            hand = dialect not in ENGINE_TARGETS
            targets = tuple(t for t in ENGINE_TARGETS if t != dialect)
            safe = gives.startswith("safe ")
            for pattern in PARSE_PATTERNS:
                spelled_pattern = spell_pattern(notation, pattern)
                if spelled_pattern is None:
                    continue
                with_time = any(e in TIME_ELEMENTS for e, _ in elements_of(pattern))
                if gives.endswith("date") and with_time:
                    continue
                inputs = []
                for value in VALUES:
                    ts = None if value is None else datetime.datetime.fromisoformat(value)
                    text = None if ts is None else pattern_text(pattern, ts)
                    want = None
                    if text is not None:
                        parsed = datetime.datetime.strptime(text, _strptime(pattern))
                        want = parsed.date() if gives.endswith("date") or not with_time else parsed
                    inputs.append((text, want))
                if safe:
                    inputs += [(t, None) for t in INVALID_TEXTS.get(pattern, ())]
                for k, (text, want) in enumerate(inputs):
                    for computed in ((False,) if text is None else (False, True)):
                        lit = "NULL" if text is None else string_literal(text)
                        if computed:
                            lit = f"TRIM({lit})"
                        kwargs = {"value": want} if hand else {}
                        expr = call.format(s=lit, p=string_literal(spelled_pattern))
                        tag = "null" if text is None else f"{k}{'c' if computed else ''}"
                        out.append(Probe(id=f"{dialect}:parse {pattern} {gives}#{tag}", source=dialect, expr=expr,
                                         targets=targets, **kwargs))
    return out


def _strptime(pattern):
    codes = {"Year": "%Y", "Month": "%m", "Day": "%d", "MonthShort": "%b", "Hour24": "%H", "Hour12": "%I",
             "Minute": "%M", "Second": "%S", "AmPm": "%p"}
    return "".join(codes[e] if e else t for e, t in elements_of(pattern))


def read_styles(path=TABLE):
    """{style: (elements, elements of a DATE)} of the T-SQL CONVERT rows."""
    styles = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("QL_TSQL_STYLE("):
                number = int(line[len("QL_TSQL_STYLE("):].split(",", 1)[0])
                elements, date_elements = _STRING.findall(line)
                styles[number] = (elements, date_elements or elements)
    return styles


# The ISO 8601 styles write a fraction of a second only where it is not zero: a timestamp's text of more than 19
# characters is refused by name.
FRACTION_WHEN_NOT_ZERO = (126, 127)


def style_refused(probe_id):
    """Whether a style probe is one the translation refuses: a timestamp by a style above, longer than 19."""
    m = re.match(r"tsql:style (\d+) (\w+) varchar\((\d+)\)#", probe_id)
    return bool(m) and int(m[1]) in FRACTION_WHEN_NOT_ZERO and m[2] != "DATE" and int(m[3]) > 19


# DATETIME holds a second in steps of 1/300: values whose fractions it keeps as written.
STYLE_VALUES = ("2024-01-07 15:04:05.123", "2023-12-31 00:00:00", "2024-02-29 09:05:07", "2021-01-01 12:00:00",
                None)


def style_probes():
    """T-SQL's CONVERT of a DATETIME, a DATETIME2 and a DATE to text by each style, cut to the type's length; and
    of text to a date by the numeric date styles. The reference is the style's layout as T-SQL documents it."""
    out = []
    targets = ENGINE_TARGETS
    for style, (elements, date_elements) in sorted(read_styles().items()):
        for k, value in enumerate(STYLE_VALUES):
            ts = None if value is None else datetime.datetime.fromisoformat(value)
            for type_name, pattern, literal in (
                    ("DATETIME", elements, value),
                    ("DATETIME2", elements.replace("{Millisecond}", "{Microsecond}0"), value),
                    ("DATE", date_elements, value and value[:10])):
                if type_name == "DATE" and any(e in TIME_ELEMENTS or e in ("Millisecond", "Hour12Space")
                                               for e, _ in elements_of(pattern)):
                    continue
                lit = "NULL" if literal is None else string_literal(literal)
                # 19 characters: a timestamp's text to its whole seconds.
                for length in (30, 19, 10):
                    expr = f"CONVERT(varchar({length}), CAST({lit} AS {type_name}), {style})"
                    want = None if ts is None else pattern_text(pattern, ts)[:length]
                    out.append(Probe(id=f"tsql:style {style} {type_name} varchar({length})#{k}", source="tsql",
                                     expr=expr, targets=targets, value=want))
    for style in (101, 102, 103, 104, 105, 110, 111, 112, 23, 120):
        elements, _ = read_styles()[style]
        with_time = any(e in TIME_ELEMENTS for e, _ in elements_of(elements))
        for k, value in enumerate(STYLE_VALUES):
            ts = None if value is None else datetime.datetime.fromisoformat(value).replace(microsecond=0)
            text = "NULL" if ts is None else string_literal(pattern_text(elements, ts))
            type_name = "DATETIME2" if with_time else "DATE"
            want = None if ts is None else (ts if with_time else ts.date())
            out.append(Probe(id=f"tsql:read style {style}#{k}", source="tsql",
                             expr=f"CONVERT({type_name}, {text}, {style})", targets=targets, value=want))
    return out
