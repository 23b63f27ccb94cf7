"""DuckDB through the pinned npm package, driven by engines/duckdb/runner.mjs in one Node process."""
import datetime
import decimal
import json
import os
import shutil
import subprocess
import tempfile

from .base import Engine, EngineError, Server, _die_with_parent

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "duckdb")
RUNNER = os.path.join(HERE, "runner.mjs")
PACKAGE = os.path.join(HERE, "node_modules", "@duckdb", "node-api", "package.json")

_INTS = {"TINYINT", "SMALLINT", "INTEGER", "BIGINT", "HUGEINT", "UTINYINT", "USMALLINT", "UINTEGER", "UBIGINT",
         "UHUGEINT"}


def _value(type_name, cell):
    """A Python value of one cell in the library's JSON form, by its column type."""
    if cell is None:
        return None
    t = type_name.upper()
    try:
        if t in _INTS:
            return int(cell)
        if t in ("FLOAT", "DOUBLE"):
            return float(cell)
        if t.startswith("DECIMAL"):
            return decimal.Decimal(cell)
        if t == "DATE":
            return datetime.date.fromisoformat(cell)
        if t.startswith("TIMESTAMP") and "TIME ZONE" not in t:
            return datetime.datetime.fromisoformat(cell)
        if t == "TIME":
            return datetime.time.fromisoformat(cell)
    except (ValueError, TypeError, decimal.InvalidOperation):
        return cell  # infinities and other texts without a Python value stay as the engine wrote them
    if isinstance(cell, list):
        return tuple(cell)
    # An interval of no months is a span of time, as PostgreSQL's driver gives one.
    if t == "INTERVAL" and isinstance(cell, dict) and cell.get("months") == 0 and set(cell) == {"months", "days", "micros"}:
        return datetime.timedelta(days=cell["days"], microseconds=int(cell["micros"]))
    if isinstance(cell, dict):
        return tuple(sorted(cell.items()))
    return cell


class DuckDBEngine(Engine):
    dialect = "duckdb"

    def __init__(self, server, name):
        self.server = server
        self.name = name
        self.label = server.label

    def run(self, sql):
        reply = self.server.request({"op": "run", "db": self.name, "sql": sql}, sql)
        types = reply["types"]
        return [tuple(_value(t, c) for t, c in zip(types, row)) for row in reply["rows"]]

    def script(self, sql):
        self.server.request({"op": "script", "db": self.name, "sql": sql}, sql)

    def reset(self):
        self.server.request({"op": "reset", "db": self.name})


class DuckDBServer(Server):
    dialect = "duckdb"

    def __init__(self):
        self.label = "DuckDB"
        self.databases = {}
        node = shutil.which("node")
        if not node:
            raise EngineError(self.label, "node is not installed (bash scripts/setup.sh --tests installs it)")
        if not os.path.exists(PACKAGE):
            raise EngineError(self.label, f"@duckdb/node-api is not installed in {HERE} "
                                          "(bash scripts/setup.sh --tests installs it)")
        # A file, not a pipe, for what Node prints on stderr: a full pipe would stall the runner.
        self.stderr = tempfile.TemporaryFile()
        self.proc = subprocess.Popen([node, RUNNER], cwd=HERE, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=self.stderr, preexec_fn=_die_with_parent)
        try:
            version = self.request({"op": "version", "db": "_"})["rows"][0][0]
        except BaseException:
            self.stop()
            raise
        self.label = "DuckDB " + version.lstrip("v")

    def request(self, message, sql=None):
        try:
            self.proc.stdin.write(json.dumps(message).encode() + b"\n")
            self.proc.stdin.flush()
            line = self.proc.stdout.readline()
        except OSError as e:
            line = b""
            problem = str(e)
        else:
            problem = "no answer"
        if not line:
            try:
                self.proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                pass
            self.stderr.seek(0)
            err = self.stderr.read().decode(errors="replace")
            raise EngineError(self.label, f"the DuckDB runner stopped ({problem}, exit code "
                                          f"{self.proc.returncode}):\n{err[-4000:]}", sql)
        reply = json.loads(line)
        if not reply["ok"]:
            raise EngineError(self.label, reply["error"], sql)
        return reply

    def database(self, name):
        if name not in self.databases:
            self.databases[name] = DuckDBEngine(self, name)
        return self.databases[name]

    def stop(self):
        self.databases.clear()
        if self.proc and self.proc.poll() is None:
            self.proc.stdin.close()
            try:
                self.proc.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.proc = None
        self.stderr.close()
