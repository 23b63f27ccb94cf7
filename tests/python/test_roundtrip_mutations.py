"""Every input of the fixture files, with its strings, quoted names or numbers swapped for harder
ones, must come out of transpile (a dialect into itself) as texts that format to themselves: a
text the module writes reads back the same. Texts kept from the tokens (partition clauses, stage
and table options, ALTER actions, type arguments) once wrote a string's value without its escapes,
a quoted name without its quotes or a prefixed string as its bare text."""
import pathlib
import re

import pytest

import quorlane_core as q

FIXTURES = pathlib.Path(__file__).resolve().parents[1] / "fixtures"
HEAD = re.compile(r"^(?:transpile|format|parse|error) (\S+)")
PLAIN_STRING = re.compile(r"(?<![\w'])'([^'\\\n]*)'")
NUMBER = re.compile(r"(?<![\w.'\"])(\d+)(?![\w.'\"])")


def fixture_inputs():
    """(case id, dialect, input) of every case in the fixture files."""
    for path in sorted(FIXTURES.rglob("*.test")):
        lines = path.read_text().split("\n")
        for i, line in enumerate(lines):
            m = HEAD.match(line)
            if not m or i == 0 or not lines[i - 1].startswith("case "):
                continue
            body = []
            for rest in lines[i + 1:]:
                if rest == "----":
                    break
                body.append(rest)
            yield lines[i - 1][5:], m.group(1), "\n".join(body)


def quoted_names(quote, name):
    pattern = re.compile(re.escape(quote) + r"[A-Za-z_][A-Za-z_0-9]*" + re.escape(quote))
    return lambda sql: pattern.sub(lambda _: quote + name.replace(quote, quote * 2) + quote, sql)


MUTATIONS = {
    "string-quote-and-backslash": lambda sql: PLAIN_STRING.sub(lambda _: "'q''u\\\\b'", sql),
    "string-comment-marks": lambda sql: PLAIN_STRING.sub(lambda _: "'x;--y/*z'", sql),
    "string-line-break-and-tab": lambda sql: PLAIN_STRING.sub(lambda _: "'x\n\ty'", sql),
    "escape-string": lambda sql: PLAIN_STRING.sub(lambda m: "E'" + m.group(1) + "\\\\t'", sql),
    "national-string": lambda sql: PLAIN_STRING.sub(lambda m: "N'" + m.group(1) + "'", sql),
    "dollar-string": lambda sql: PLAIN_STRING.sub(lambda m: "$$" + m.group(1) + "'$$", sql),
    "double-quoted-name": quoted_names('"', 'a"b c'),
    "backquoted-name": quoted_names("`", "a`b c"),
    "hex-number": lambda sql: NUMBER.sub("0x1F", sql),
    "negative-number": lambda sql: NUMBER.sub(lambda m: "-" + m.group(1), sql),
    "fraction": lambda sql: NUMBER.sub(lambda m: m.group(1) + ".50", sql),
    "placeholder": lambda sql: NUMBER.sub("?", sql, count=2),
    "comment-after-comma": lambda sql: sql.replace(", ", ", /* c */ ", 3),
}


@pytest.mark.parametrize("mutation", sorted(MUTATIONS))
def test_mutated_fixture_inputs_read_back(mutation):
    mutate = MUTATIONS[mutation]
    tried, failures = 0, []
    for case, dialect, sql in fixture_inputs():
        text = mutate(sql)
        if text == sql:
            continue
        result = q.transpile(text, dialect, dialect)
        if not result["success"]:
            continue
        tried += 1
        for written in result["transpiled_sql"]:
            again = q.format_sql(written, dialect)
            if not again["success"] or again["formatted_sql"] != written:
                failures.append(f"{case} ({dialect}): {text!r}\n  wrote {written!r}\n  then {again.get('formatted_sql') or again['error']!r}")
                break
    assert tried > 0
    assert not failures, "\n".join(failures)
