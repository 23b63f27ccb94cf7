"""Keeps the engine corpus up to date; starts the engines itself.

    PYTHONPATH=build/python /usr/bin/python3 tests/python/engines/manage.py generate
        Regenerates cases/generated.jsonl from the generator's seed: each query runs as written on every
        engine, and it is kept when at least three engines run it and all that run it give the same rows.
    PYTHONPATH=build/python /usr/bin/python3 tests/python/engines/manage.py refresh
        Runs every case against every target and rewrites cases/expected_failures.tsv with the failures of
        today's build and their reasons, and every effect case (engines/effects.py) into
        cases/expected_effects.tsv, and the texts of every case in every dialect that do not read back
        (engines/roundtrip.py) into cases/expected_roundtrip.tsv. Reference failures are printed, never
        recorded: fix the case.
    PYTHONPATH=build/python /usr/bin/python3 tests/python/engines/manage.py vocabulary
        Rewrites the builtin-function lists of the engine dialects (src/sql/vocabulary/postgres.txt, duckdb.txt,
        sqlite.txt, mysql.txt) from the engines themselves (engines/vocabulary.py); run it after a change to
        any other list, whose names are MariaDB's candidates.
    PYTHONPATH=build/python /usr/bin/python3 tests/python/engines/manage.py show CASE_ID [TARGET...]
        Prints one case's reference and its translations, as a failing test would.
"""
import collections
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from engines import Servers  # noqa: E402
from engines.base import EngineError  # noqa: E402
from engines.cases import ENGINES, GENERATED, load_all, load_allowed, write_expected_failures  # noqa: E402
from engines.catalogue import CatalogueHarness, load_catalogue_cases, write_expected_catalogues  # noqa: E402
from engines.effects import EffectHarness, load_effects, write_expected_effects  # noqa: E402
from engines.generator import COUNT, MAX_ROWS, MIN_ENGINES, Generator  # noqa: E402
from engines.harness import CheckFailure, Harness  # noqa: E402
from engines import roundtrip  # noqa: E402
from engines.rows import compare, orders_rows  # noqa: E402


def keep(sql, results):
    """The engines whose rows are the reference, or None when the query does not join the corpus."""
    ran = [d for d in ENGINES if not isinstance(results[d], EngineError)]
    if len(ran) < MIN_ENGINES:
        return None
    first = results[ran[0]]
    if not first or len(first) > MAX_ROWS:
        return None
    ordered = orders_rows(sql)
    if any(compare(first, results[d], ordered) for d in ran[1:]):
        return None
    return ran


def generate(harness):
    gen = Generator()
    kept, seen = [], set()
    tried = 0
    dropped = collections.Counter()
    while len(kept) < COUNT and tried < COUNT * 20:
        sql, features = gen.next()
        tried += 1
        if sql in seen:
            continue
        seen.add(sql)
        results = {}
        for d in ENGINES:
            try:
                results[d] = harness.corpus(d).run(sql)
            except EngineError as e:
                results[d] = e
        agree = keep(sql, results)
        if agree is None:
            dropped[features[0]] += 1
            continue
        kept.append({"id": f"g{len(kept) + 1:03d}", "sql": sql, "agree": agree, "features": list(features)})
    with open(GENERATED, "w", encoding="utf-8") as f:
        for g in kept:
            f.write(json.dumps(g, ensure_ascii=False) + "\n")
    by_feature = collections.Counter(x for g in kept for x in g["features"])
    print(f"kept {len(kept)} of {tried} generated queries in {os.path.relpath(GENERATED)}")
    print("features:", ", ".join(f"{k} {v}" for k, v in by_feature.most_common()))
    print("dropped by shape:", ", ".join(f"{k} {v}" for k, v in dropped.most_common()))
    return 0 if len(kept) >= COUNT else 1


def refresh(harness):
    import quorlane_core as q
    failures, broken = {}, []
    total = 0
    allowed = load_allowed()
    for case in load_all():
        for target in case.targets:
            # A deliberate difference is neither checked nor recorded as a failure.
            if (case.id, target) in allowed:
                continue
            total += 1
            try:
                harness.check(case, target, q.transpile)
            except CheckFailure as e:
                if e.stage == "reference":
                    broken.append((case.id, e))
                else:
                    failures[(case.id, target)] = e.reason
    write_expected_failures(failures)
    print(f"{total - len(failures) - len(broken)} of {total} translations give the reference rows; "
          f"{len(failures)} expected failures written")
    for reason, n in collections.Counter(failures.values()).most_common():
        print(f"  {n:5d}  {reason}")
    for case_id, e in dict(broken).items():
        print(f"\nreference of {case_id} fails:\n{e}", file=sys.stderr)
    effects_ok = refresh_effects(harness.servers)
    catalogues_ok = refresh_catalogues(harness.servers)
    refresh_roundtrip()
    return 1 if broken or not effects_ok or not catalogues_ok else 0


def refresh_roundtrip():
    """Rewrites cases/expected_roundtrip.tsv with the texts that do not read back in their dialect."""
    import quorlane_core as q
    cases = load_all()
    found = {}
    for dialect in roundtrip.DIALECTS:
        for case_id, why in roundtrip.failures(cases, dialect, q).items():
            found[(case_id, dialect)] = why
    roundtrip.write_expected(found)
    print(f"{len(found)} of {len(cases) * len(roundtrip.DIALECTS)} written texts do not read back or format "
          "otherwise; recorded")
    for why, n in collections.Counter(found.values()).most_common(10):
        print(f"  {n:5d}  {why}")


def refresh_effects(servers):
    """Rewrites cases/expected_effects.tsv; false when a case's statements fail as written."""
    import quorlane_core as q
    effects, failures, broken = EffectHarness(servers), {}, []
    cases = load_effects()
    for case in cases:
        try:
            effects.check(case, q.format_sql, q.transpile)
        except CheckFailure as e:
            if e.stage == "reference":
                broken.append(e)
            else:
                failures[case.test_id] = e.reason
    write_expected_effects(failures)
    print(f"{len(cases) - len(failures) - len(broken)} of {len(cases)} effect cases leave the same rows; "
          f"{len(failures)} expected failures written")
    for e in broken:
        print(f"\n{e}", file=sys.stderr)
    return not broken


def refresh_catalogues(servers):
    """Rewrites cases/expected_catalogues.tsv; false when a case's statements fail as written."""
    import quorlane_core as q
    checker, failures, broken = CatalogueHarness(servers), {}, []
    cases = load_catalogue_cases()
    for case in cases:
        try:
            checker.check(case, q.transpile)
        except CheckFailure as e:
            if e.stage == "reference":
                broken.append(e)
            else:
                failures[case.test_id] = e.reason
    write_expected_catalogues(failures)
    print(f"{len(cases) - len(failures) - len(broken)} of {len(cases)} catalogue cases define the same tables; "
          f"{len(failures)} expected failures written")
    for e in broken:
        print(f"\n{e}", file=sys.stderr)
    return not broken


def show(harness, case_id, targets):
    import quorlane_core as q
    cases = {c.id: c for c in load_all()}
    if case_id not in cases:
        print(f"no case {case_id!r}", file=sys.stderr)
        return 2
    case = cases[case_id]
    status = 0
    for target in targets or case.targets:
        try:
            harness.check(case, target, q.transpile)
            print(f"{case_id} -> {target}: passes")
        except CheckFailure as e:
            print(f"{case_id} -> {target}: {e}\n")
            status = 1
    return status


def refresh_vocabulary(servers):
    """Rewrites the engine dialects' function lists from the engines."""
    from engines import vocabulary
    for dialect in vocabulary.ENGINE_LISTS:
        entries = vocabulary.engine_vocabulary(servers, dialect)
        vocabulary.write_list(dialect, vocabulary.header_of(dialect, vocabulary.HOW[dialect]), entries,
                              vocabulary.DIRECTIVES[dialect])
        print(f"{dialect}: {len(entries)} functions")
    return 0


def main(argv):
    if not argv or argv[0] not in ("generate", "refresh", "show", "vocabulary"):
        print(__doc__, file=sys.stderr)
        return 2
    servers = Servers()
    try:
        harness = Harness(servers)
        if argv[0] == "generate":
            return generate(harness)
        if argv[0] == "refresh":
            return refresh(harness)
        if argv[0] == "vocabulary":
            return refresh_vocabulary(servers)
        if len(argv) < 2:
            print(__doc__, file=sys.stderr)
            return 2
        return show(harness, argv[1], argv[2:])
    finally:
        servers.stop_all()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
