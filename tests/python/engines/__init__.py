"""Real database engines for the tests, each a small object with a stable interface (see base.Engine):

    servers = Servers()
    pg = servers.get("postgres").database("scratch")   # an Engine: .dialect, .label, .run, .script, .reset
    pg.script("CREATE TABLE t (a INTEGER)")
    pg.run("SELECT a FROM t")                          # -> [(1,), ...]
    servers.stop_all()

Engines are named by the transpile dialect they speak; MariaDB serves `mysql`.
"""
from .base import Engine, EngineError, Server
from .cases import ENGINES


def start_server(dialect):
    if dialect == "postgres":
        from .postgres import PostgresServer
        return PostgresServer()
    if dialect == "mysql":
        from .mariadb import MariaDBServer
        return MariaDBServer()
    if dialect == "sqlite":
        from .sqlite import SQLiteServer
        return SQLiteServer()
    if dialect == "duckdb":
        from .duckdb import DuckDBServer
        return DuckDBServer()
    raise ValueError(f"no engine for {dialect!r}; engines: {', '.join(ENGINES)}")


class Servers:
    """Starts each engine on first use, once; a start that failed fails every later use the same way."""

    def __init__(self):
        self._servers = {}
        self._failures = {}

    def get(self, dialect):
        if dialect in self._failures:
            raise self._failures[dialect]
        if dialect not in self._servers:
            try:
                self._servers[dialect] = start_server(dialect)
            except EngineError as e:
                self._failures[dialect] = e
                raise
        return self._servers[dialect]

    def seeded(self, dialects, name, *scripts):
        """{dialect: that engine's database NAME}, each emptied and then given SCRIPTS in order."""
        dbs = {}
        for dialect in dialects:
            db = self.get(dialect).database(name)
            db.reset()
            for script in scripts:
                db.script(script)
            dbs[dialect] = db
        return dbs

    def started(self):
        return dict(self._servers)

    def stop_all(self):
        servers, self._servers = self._servers, {}
        for s in servers.values():
            s.stop()


__all__ = ["Engine", "EngineError", "Server", "Servers", "ENGINES", "start_server"]
