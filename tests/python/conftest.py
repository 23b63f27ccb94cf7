import os
import re

import pytest

# Nothing a test does may leave the machine.
os.environ.setdefault("QUORLANE_TELEMETRY", "0")

from engines import Servers  # noqa: E402
from engines.harness import Harness  # noqa: E402


# ---------------------------------------------------------------- real engines

@pytest.fixture(scope="session")
def engine_servers():
    """PostgreSQL, MariaDB (for mysql), SQLite and DuckDB, each started on first use and stopped at the end."""
    servers = Servers()
    yield servers
    servers.stop_all()


@pytest.fixture(scope="session")
def engine_harness(engine_servers):
    """The engine corpus's checker over databases holding the seeded schema."""
    return Harness(engine_servers)


@pytest.fixture
def scratch_engine(engine_servers):
    """scratch_engine(dialect, name="scratch") gives that engine's database of that name, emptied for this test."""
    def make(dialect, name="scratch"):
        engine = engine_servers.get(dialect).database(name)
        engine.reset()
        return engine
    return make


@pytest.fixture
def postgres_engine(scratch_engine):
    return scratch_engine("postgres")


@pytest.fixture
def mysql_engine(scratch_engine):
    return scratch_engine("mysql")


@pytest.fixture
def sqlite_engine(scratch_engine):
    return scratch_engine("sqlite")


@pytest.fixture
def duckdb_engine(scratch_engine):
    return scratch_engine("duckdb")


# ---------------------------------------------------------------- the pass rate of the translations

_TRANSLATION = re.compile(r"::test_translation\[(?P<case>.+)->(?P<target>[a-z]+)\]$")
_outcomes = {}


def pytest_runtest_logreport(report):
    m = _TRANSLATION.search(report.nodeid)
    if not m:
        return
    key = (m["case"], m["target"])
    if report.when == "setup" and report.skipped:
        _outcomes[key] = "allowed"
    elif report.failed and report.when in ("setup", "call"):
        _outcomes[key] = "failed"
    elif report.when == "call":
        _outcomes[key] = "expected failure" if hasattr(report, "wasxfail") else "passed"


def pytest_terminal_summary(terminalreporter):
    if not _outcomes:
        return
    from engines.cases import ENGINES

    def line(keys):
        n = len(keys)
        ok = sum(1 for k in keys if _outcomes[k] == "passed")
        return f"{ok}/{n} ({100.0 * ok / n:.1f}%)" if n else "0/0"
    keys = list(_outcomes)
    tr = terminalreporter
    tr.section("engine translations")
    tr.write_line(f"translations that give the reference rows: {line(keys)}")
    tr.write_line("by target: " + ", ".join(f"{t} {line([k for k in keys if k[1] == t])}" for t in ENGINES))
    generated = [k for k in keys if re.fullmatch(r"g\d+", k[0])]
    tr.write_line(f"generated cases: {line(generated)}; dialect cases: {line([k for k in keys if k not in generated])}")
    counts = {o: sum(1 for v in _outcomes.values() if v == o) for o in ("expected failure", "allowed", "failed")}
    tr.write_line(", ".join(f"{o}: {n}" for o, n in counts.items()))
