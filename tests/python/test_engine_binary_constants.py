"""T-SQL's binary constants where a number is read: in arithmetic, as the code of NCHAR and CHAR, and cast to an
integer type, 0x263A is the number 9786. No T-SQL engine runs here: the values are written by hand from its
documentation (a binary value converted to an integer is its bytes, read as a signed integer of the type's width)."""
import pytest

import quorlane_core as q
from engines import ENGINES

CASES = [
    ("NCHAR(0x263A)", "\u263a"),
    ("CHAR(0x41)", "A"),
    ("0x263A + 1", 9787),
    ("0x10 * 2", 32),
    ("100 - 0x0A", 90),
    ("CAST(0x263A AS INT)", 9786),
    ("CAST(0x7FFF AS SMALLINT)", 32767),
    ("CAST(0xFF AS TINYINT)", 255),
    ("CAST(0x0102030405 AS BIGINT)", 4328719365),
]


# MariaDB's CHAR gives bytes where T-SQL's gives text: that case waits apart.
BYTES_OF_CHAR = {"mysql": {"CHAR(0x41)"}}


def check(engine_servers, target, cases):
    sql = "SELECT " + ", ".join(f"{expr} AS p{i}" for i, (expr, _) in enumerate(cases))
    r = q.transpile(sql, "tsql", target)
    assert r["success"], r["error"]
    [got] = engine_servers.get(target).database("binary_constants").run(r["transpiled_sql"][0])
    bad = [(expr, g, want) for (expr, want), g in zip(cases, got)
           if (g if isinstance(want, str) else int(g)) != want]
    assert not bad, f"{r['transpiled_sql'][0]}: {bad}"


@pytest.mark.parametrize("target", ENGINES)
def test_a_binary_constant_read_as_a_number_is_its_value(engine_servers, target):
    check(engine_servers, target, [c for c in CASES if c[0] not in BYTES_OF_CHAR.get(target, ())])


@pytest.mark.xfail(strict=True, reason="issue 88: T-SQL's CHAR into MariaDB is its CHAR, which gives bytes where "
                                       "T-SQL gives text")
def test_char_of_a_binary_constant_into_mariadb_is_text(engine_servers):
    check(engine_servers, "mysql", [c for c in CASES if c[0] in BYTES_OF_CHAR["mysql"]])
