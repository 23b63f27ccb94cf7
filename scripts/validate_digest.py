"""What validate answers on a fixed body of texts, against three schemas in ten dialects: run it
before and after a change to the planner, the binder, the validator or the general parser that
must not change any verdict, and compare the two.

    PYTHONPATH=build/python /usr/bin/python3 scripts/validate_digest.py --out FILE [--against OLD]

The texts: the TPC-H queries, the engine case files, the SQL literals of the validation, explain,
semantics, equivalence and extraction tests (Python) and of the planner, validator and parser tests
(C++), and the binder corpus with each of its single-fault mutants. The schemas: TPC-H, the
binder's and the engines' fixed one. Each line of FILE is keyed by the text's own hash, so a test
added between the two runs adds lines without moving the others; --against reports every key
whose answer differs from OLD's and every key OLD has that this run lacks.
"""
import argparse
import ast
import hashlib
import json
import pathlib
import re
import sys
import tomllib

import quorlane_core as q

ROOT = pathlib.Path(__file__).resolve().parent.parent
DIALECTS = ["generic", "postgres", "mysql", "sqlite", "duckdb", "bigquery", "snowflake", "tsql", "clickhouse", "oracle"]
SQLISH = re.compile(r"^\s*(select|with|insert|update|delete|values|\(|create|explain|merge)\b", re.I)
PY_TESTS = ["test_validate.py", "test_explain.py", "test_semantics.py", "test_equivalence.py", "test_extract.py",
            "test_validate_engines.py", "test_explain_engines.py", "test_equivalence_engines.py"]
CPP_TESTS = ["planner", "validate", "gsp"]
MARK = re.compile(r"\{\{([^:}]+):([^|}]*)(?:\|([^}]*))?\}\}")


def corpus_texts(line):
    """A binder corpus query with its marks at their valid text, then one mutant per mark (the
    mark's fault, or its name without its second character)."""
    sql = line.split("|", 1)[1].strip()
    marks = list(MARK.finditer(sql))
    out = [MARK.sub(lambda m: m.group(2), sql)]
    for i in range(len(marks)):
        seen = iter(range(len(marks)))

        def one(m, i=i, seen=seen):
            if next(seen) != i:
                return m.group(2)
            v = m.group(2)
            return m.group(3) if m.group(3) is not None else (v[0] + v[2:] if len(v) > 2 else v + "x")
        out.append(MARK.sub(one, sql))
    return out


def texts():
    out = [p.read_text() for p in sorted((ROOT / "bench/corpus/tpch").glob("*.sql"))]
    for p in sorted((ROOT / "tests/python/engines/cases").glob("*.toml")):
        out += [c["sql"] for c in tomllib.loads(p.read_text()).get("case", []) if isinstance(c.get("sql"), str)]
    for name in PY_TESTS:
        p = ROOT / "tests/python" / name
        if p.exists():
            out += [n.value for n in ast.walk(ast.parse(p.read_text()))
                    if isinstance(n, ast.Constant) and isinstance(n.value, str) and SQLISH.match(n.value)]
    for d in CPP_TESTS:
        for p in sorted((ROOT / "tests/cpp" / d).glob("*.cpp")):
            for m in re.finditer(r'"((?:[^"\\\n]|\\.)*)"', p.read_text()):
                if SQLISH.match(m.group(1)):
                    t = m.group(1)
                    out.append(t.encode().decode("unicode_escape", errors="replace") if "\\" in t else t)
    for line in (ROOT / "tests/fixtures/binder/corpus.txt").read_text().splitlines():
        if line.strip() and not line.startswith("#") and "|" in line:
            out += corpus_texts(line)
    return list(dict.fromkeys(out))


def schemas():
    sys.path.insert(0, str(ROOT / "tests/python/engines"))
    import schema as engine
    types = {"int": "INT", "text": "VARCHAR", "dec": "DECIMAL(10,2)", "dec1": "DECIMAL(3,1)", "date": "DATE",
             "bool": "BOOLEAN"}
    fixed = "tables:\n" + "".join(
        f"  {table}:\n    columns:\n" + "".join(
            f'      - {{name: "{c}", type: "{types[t]}", nullable: {str(n).lower()}}}\n' for c, t, n in cols)
        for table, cols in engine.TABLES.items())
    return {"tpch": (ROOT / "bench/corpus/tpch_schema.yaml").read_text(),
            "binder": (ROOT / "tests/fixtures/binder/schema.yaml").read_text(), "engine": fixed}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", type=pathlib.Path, required=True)
    ap.add_argument("--against", type=pathlib.Path)
    args = ap.parse_args()
    body = texts()
    lines = {}
    for schema_name, yaml in schemas().items():
        for dialect in DIALECTS:
            schema = q.Schema.from_yaml(f"dialect: {dialect}\n" + yaml)
            for t in body:
                try:
                    r = q.validate(t, schema)
                except Exception as e:  # an exception is an answer too
                    r = {"raised": type(e).__name__, "message": str(e)}
                # A lone surrogate (a test of bad input) is hashed as it stands.
                own = hashlib.sha256(t.encode(errors="surrogatepass")).hexdigest()[:16]
                key = f"{schema_name}\t{dialect}\t{own}"
                lines[key] = hashlib.sha256(json.dumps(r, sort_keys=True).encode()).hexdigest()[:16]
    args.out.write_text("".join(f"{k}\t{v}\n" for k, v in sorted(lines.items())))
    print(f"{len(body)} texts, {len(lines)} answers")
    if args.against:
        old = dict(line.rsplit("\t", 1) for line in args.against.read_text().splitlines())
        changed = [k for k, v in old.items() if k in lines and lines[k] != v]
        missing = [k for k in old if k not in lines]
        for k in changed:
            print("changed\t" + k)
        for k in missing:
            print("missing\t" + k)
        print(f"{len(old.keys() & lines.keys())} answers in both: {len(changed)} changed, {len(missing)} missing")
        sys.exit(1 if changed or missing else 0)


if __name__ == "__main__":
    main()
