"""fix on real data: each TPC-H query with one table or column name misspelt by rule must come back as a text
that PostgreSQL runs and that returns the original query's rows. Most, not all: a misspelling may be closer to
another real name, and then the fix is a different, wrong query."""
import datetime
import json
import pathlib
import re

import pytest
import yaml

import quorlane_core as q
from engines.base import EngineError

ROOT = pathlib.Path(__file__).parents[2]
# A type with a comma inside a flow mapping would be cut at the comma: quote any left unquoted.
SCHEMA_TEXT = re.sub(r"type: ([A-Z]+\([^)]*\))", r"type: '\1'",
                     (ROOT / "bench" / "corpus" / "tpch_schema.yaml").read_text())
TABLES = yaml.safe_load(SCHEMA_TEXT)["tables"]
QUERIES = {p.stem: p.read_text() for p in sorted((ROOT / "bench" / "corpus" / "tpch").glob("q*.sql"))}
SCHEMA = q.Schema.from_json(json.dumps({"dialect": "postgres", "tables": TABLES}))
NAMES = set(TABLES) | {c["name"] for t in TABLES.values() for c in t["columns"]}
LITERALS = sorted({m for text in QUERIES.values() for m in re.findall(r"'([^']*)'", text)})
ROWS_PER_TABLE = 30


def _value(kind, i, k):
    kind = kind.upper()
    if kind.startswith("INT"):
        return str(i % 7 + 1)
    if kind.startswith("DECIMAL"):
        return f"{(i * 37 + k * 11) % 1000 / 100:.2f}"
    if kind == "DATE":
        return "DATE '" + (datetime.date(1993, 1, 1) + datetime.timedelta(days=73 * i + k)).isoformat() + "'"
    size = int(re.search(r"\((\d+)\)", kind).group(1))
    text = LITERALS[(i + k) % len(LITERALS)].replace("%", "x")[:size]
    return "'" + text.replace("'", "''") + "'"


@pytest.fixture(scope="module")
def tpch(engine_servers):
    db = engine_servers.get("postgres").database("tpch_fix")
    db.reset()
    for name, table in TABLES.items():
        cols = table["columns"]
        db.run(f"CREATE TABLE {name} (" + ", ".join(f"{c['name']} {c['type']}" for c in cols) + ")")
        rows = ["(" + ", ".join(_value(c["type"], i, k) for k, c in enumerate(cols)) + ")" for i in range(ROWS_PER_TABLE)]
        db.run(f"INSERT INTO {name} VALUES " + ", ".join(rows))
    return db


def _code_spans(text):
    """Start and end of each single-quoted literal, which no misspelling may touch."""
    return [m.span() for m in re.finditer(r"'(?:[^']|'')*'", text)]


def _variants(text):
    """For every schema name the query uses, the query with its first use misspelt: the middle letter dropped."""
    literals = _code_spans(text)
    seen = set()
    for m in re.finditer(r"\b[a-z_]+\b", text):
        name = m.group(0)
        if name not in NAMES or name in seen or any(a <= m.start() < b for a, b in literals):
            continue
        seen.add(name)
        cut = len(name) // 2
        wrong = name[:cut] + name[cut + 1:]
        if wrong in NAMES:
            continue
        yield name, text[:m.start()] + wrong + text[m.end():]


def _rows(db, sql):
    return sorted(map(repr, db.run(sql)))


def test_fix_restores_misspelt_tpch_queries(tpch):
    outcomes = []
    for qid, text in QUERIES.items():
        try:
            want = _rows(tpch, text)
        except EngineError:
            continue
        for name, variant in _variants(text):
            r = q.fix(variant, SCHEMA)
            ok = False
            if r["fixed"]:
                try:
                    ok = _rows(tpch, r["fixed_sql"]) == want
                except EngineError:
                    ok = False
            outcomes.append((qid, name, ok))
    failed = [(qid, name) for qid, name, ok in outcomes if not ok]
    share = 1 - len(failed) / len(outcomes)
    print(f"\nfix restored {len(outcomes) - len(failed)} of {len(outcomes)} misspelt TPC-H queries ({share:.0%});"
          f" not restored: {failed}")
    assert len(outcomes) > 100
    assert share >= 0.9
