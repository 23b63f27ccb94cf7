"""The corpus: hand-written cases in cases/*.toml, the generated ones in cases/generated.jsonl, the family
tables built from the dialect facts (families.py), the expected failures in cases/expected_failures.tsv and the deliberate differences in cases/allowed.toml."""
import dataclasses
import json
import os
import tomllib

from .rows import orders_rows

ENGINES = ("postgres", "mysql", "sqlite", "duckdb")
HERE = os.path.dirname(os.path.abspath(__file__))
CASES_DIR = os.path.join(HERE, "cases")
GENERATED = os.path.join(CASES_DIR, "generated.jsonl")
EXPECTED_FAILURES = os.path.join(CASES_DIR, "expected_failures.tsv")
ALLOWED = os.path.join(CASES_DIR, "allowed.toml")


class CaseError(Exception):
    """A case file that cannot be read as written."""


@dataclasses.dataclass(frozen=True)
class Case:
    id: str
    source: str
    sql: str
    targets: tuple
    # The reference rows: `sql` as written on each engine of `agree`, and each (engine, query) of `same_as`.
    # All of them must give the same rows.
    agree: tuple = ()
    same_as: tuple = ()
    ordered: bool = False
    origin: str = ""
    features: tuple = ()

    def reference_queries(self):
        return tuple((e, self.sql) for e in self.agree) + self.same_as


_CASE_KEYS = {"id", "source", "sources", "sql", "targets", "agree", "same_as", "ordered"}


def _strings(value, what, where):
    if isinstance(value, str):
        value = [value]
    if not isinstance(value, list) or not all(isinstance(v, str) for v in value) or not value:
        raise CaseError(f"{where}: {what} must be a name or a list of names")
    return tuple(value)


def _engines(names, what, where):
    for n in names:
        if n not in ENGINES:
            raise CaseError(f"{where}: {what} names {n!r}, which has no engine here (engines: {', '.join(ENGINES)})")
    return names


def _from_table(entry, origin):
    where = f"{origin}: case {entry.get('id', '?')!r}"
    unknown = set(entry) - _CASE_KEYS
    if unknown:
        raise CaseError(f"{where}: unknown key(s) {', '.join(sorted(unknown))}")
    for key in ("id", "sql"):
        if not isinstance(entry.get(key), str) or not entry[key].strip():
            raise CaseError(f"{where}: {key} must be a non-empty text")
    if ("source" in entry) == ("sources" in entry):
        raise CaseError(f"{where}: give either source or sources")
    sources = _strings(entry.get("source", entry.get("sources")), "source", where)
    targets = _engines(_strings(entry.get("targets", list(ENGINES)), "targets", where), "targets", where)
    same_as = entry.get("same_as", {})
    if not isinstance(same_as, dict) or not all(isinstance(v, str) for v in same_as.values()):
        raise CaseError(f"{where}: same_as must map engine names to queries")
    same_as = tuple((e, same_as[e]) for e in _engines(tuple(same_as), "same_as", where))
    ordered = entry.get("ordered", orders_rows(entry["sql"]))
    if not isinstance(ordered, bool):
        raise CaseError(f"{where}: ordered must be true or false")
    out = []
    for source in sources:
        if "agree" in entry:
            agree = _engines(_strings(entry["agree"], "agree", where), "agree", where)
        elif same_as:
            agree = ()
        elif source in ENGINES:
            agree = (source,)
        else:
            raise CaseError(f"{where}: {source} has no engine here, so the case needs same_as (an equivalent "
                            "query on an engine) or agree (engines that run it as written)")
        case_id = entry["id"] if len(sources) == 1 else f"{entry['id']}.{source}"
        out.append(Case(id=case_id, source=source, sql=entry["sql"], targets=targets, agree=agree,
                        same_as=same_as, ordered=ordered, origin=origin))
    return out


def load_toml(path):
    origin = os.path.relpath(path, CASES_DIR)
    try:
        with open(path, "rb") as f:
            data = tomllib.load(f)
    except tomllib.TOMLDecodeError as e:
        raise CaseError(f"{origin}: {e}") from None
    # [[effect]] blocks are the statement cases of effects.py, [[catalogue]] and [[ddl]] blocks the DDL cases of
    # catalogue.py and of the catalogue test.
    unknown = set(data) - {"case", "effect", "catalogue", "ddl"}
    if unknown:
        raise CaseError(f"{origin}: unknown table(s) {', '.join(sorted(unknown))}; cases are [[case]] blocks")
    out = []
    for entry in data.get("case", []):
        out.extend(_from_table(entry, origin))
    return out


def load_blocks(block, from_table, what, cases_dir=CASES_DIR):
    """The cases of every [[<block>]] entry of the case files, each entry made into a list of cases by
    `from_table(entry, file name)`; two cases with one test id are an error (`what` names the kind)."""
    out, seen = [], {}
    for name in sorted(os.listdir(cases_dir)):
        if not name.endswith(".toml") or name == os.path.basename(ALLOWED):
            continue
        with open(os.path.join(cases_dir, name), "rb") as f:
            try:
                data = tomllib.load(f)
            except tomllib.TOMLDecodeError as e:
                raise CaseError(f"{name}: {e}") from None
        for entry in data.get(block, []):
            for case in from_table(entry, name):
                if case.test_id in seen:
                    raise CaseError(f"{what} {case.id!r} is defined in {seen[case.test_id]} and in {name}")
                seen[case.test_id] = name
                out.append(case)
    return out


def _recorded_rows(path, name, fields, want):
    """The rows of a tab-separated file of recorded failures, each a list of `fields` texts; [] when there is none."""
    rows = []
    if not os.path.exists(path):
        return rows
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            parts = line.split("\t")
            if len(parts) != fields or not all(parts):
                raise CaseError(f"{name} line {n}: want {want}, tab-separated")
            rows.append(parts)
    return rows


def load_reasons(path, name):
    """{test id: reason} of a tab-separated file of recorded failures; {} when there is none."""
    return {test_id: reason for test_id, reason in _recorded_rows(path, name, 2, "test id and reason")}


def write_reasons(failures, path, header):
    with open(path, "w", encoding="utf-8") as f:
        f.write(header)
        for test_id, reason in sorted(failures.items()):
            f.write(f"{test_id}\t{reason}\n")


def load_generated(path=GENERATED):
    out = []
    if not os.path.exists(path):
        return out
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            if not line.strip():
                continue
            g = json.loads(line)
            out.append(Case(id=g["id"], source="generic", sql=g["sql"], targets=ENGINES, agree=tuple(g["agree"]),
                            ordered=orders_rows(g["sql"]), origin="generated.jsonl",
                            features=tuple(g.get("features", ()))))
    return out


def load_all():
    cases = []
    for name in sorted(os.listdir(CASES_DIR)):
        if name.endswith(".toml") and name != os.path.basename(ALLOWED):
            cases.extend(load_toml(os.path.join(CASES_DIR, name)))
    cases.extend(load_generated())
    from .families import load_family_cases
    cases.extend(load_family_cases())
    seen = {}
    for c in cases:
        if c.id in seen:
            raise CaseError(f"case id {c.id!r} is used in {seen[c.id]} and in {c.origin}")
        seen[c.id] = c.origin
    return cases


def load_reasons_by_pair(path, name):
    """{(case id, target): reason} of a tab-separated file of recorded failures; {} when there is none."""
    rows = _recorded_rows(path, name, 3, "case id, target and reason")
    return {(case_id, target): reason for case_id, target, reason in rows}


def write_reasons_by_pair(failures, path, header):
    with open(path, "w", encoding="utf-8") as f:
        f.write(header)
        for (case_id, target), reason in sorted(failures.items(), key=lambda kv: (_id_order(kv[0][0]), kv[0][1])):
            f.write(f"{case_id}\t{target}\t{reason}\n")


def load_expected_failures(path=EXPECTED_FAILURES):
    """{(case id, target): reason}"""
    return load_reasons_by_pair(path, "expected_failures.tsv")


HEADER = ("# Translations that fail today, with what they wait for: case id, target, reason (tab-separated).\n"
          "# Written by `manage.py refresh`; a case that starts to pass fails as XPASS until it is refreshed.\n")


def write_expected_failures(failures, path=EXPECTED_FAILURES):
    write_reasons_by_pair(failures, path, HEADER)


def _id_order(case_id):
    # Generated ids after the hand-written ones, in number order.
    if case_id.startswith("g") and case_id[1:].isdigit():
        return (1, int(case_id[1:]), "")
    return (0, 0, case_id)


def load_allowed(path=ALLOWED):
    """{(case id, target): reason} of the translations that differ from the reference by design."""
    if not os.path.exists(path):
        return {}
    with open(path, "rb") as f:
        data = tomllib.load(f)
    out = {}
    for entry in data.get("allow", []):
        if set(entry) != {"case", "target", "reason"} or not all(isinstance(v, str) and v.strip()
                                                                   for v in entry.values()):
            raise CaseError(f"allowed.toml: each [[allow]] needs case, target and reason, and nothing else: {entry}")
        out[(entry["case"], entry["target"])] = entry["reason"]
    return out
