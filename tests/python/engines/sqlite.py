"""SQLite through Python's sqlite3: each named database is its own in-memory database."""
import re
import sqlite3

from .base import Engine, EngineError, Server


def _regexp(pattern, text):
    if pattern is None or text is None:
        return None
    return 1 if re.search(str(pattern), str(text)) else 0


def _statements(sql):
    """The script's statements as SQLite splits them (a trigger body's semicolons stay inside)."""
    statement = ""
    for piece in sql.split(";"):
        statement += piece + ";"
        if sqlite3.complete_statement(statement):
            if statement.strip(" \t\r\n;"):
                yield statement
            statement = ""
    rest = statement[:-1]
    if rest.strip():
        yield rest


class SQLiteEngine(Engine):
    dialect = "sqlite"

    def __init__(self, name):
        self.name = name
        self.label = f"SQLite {sqlite3.sqlite_version}"
        self.con = self._connect()

    @staticmethod
    def _connect():
        # Autocommit: each statement stands alone, as on the server engines.
        con = sqlite3.connect(":memory:", isolation_level=None)
        # SQLite reads `x REGEXP p` as regexp(p, x) and leaves that function to the application;
        # this is the one an application typically registers.
        con.create_function("regexp", 2, _regexp, deterministic=True)
        return con

    def run(self, sql):
        try:
            cur = self.con.execute(sql)
            return [tuple(r) for r in cur.fetchall()]
        except (sqlite3.Error, sqlite3.Warning, OverflowError) as e:
            raise EngineError(self.label, str(e), sql) from None

    def script(self, sql):
        # One statement at a time: executescript commits an open transaction before it starts, so a
        # script's own BEGIN ... ROLLBACK would never take effect.
        for statement in _statements(sql):
            try:
                try:
                    self.con.execute(statement)
                except sqlite3.ProgrammingError as e:
                    # A parameter ($a, ?) the script leaves unbound is NULL to SQLite, as a script
                    # runs it; execute asks for a value for each, and says how many there are.
                    unbound = re.search(r"statement uses (\d+)", str(e))
                    if not unbound:
                        raise
                    self.con.execute(statement, (None,) * int(unbound.group(1)))
            except (sqlite3.Error, sqlite3.Warning, OverflowError) as e:
                raise EngineError(self.label, str(e), statement) from None

    def reset(self):
        self.con.close()
        self.con = self._connect()

    def close(self):
        self.con.close()


class SQLiteServer(Server):
    dialect = "sqlite"

    def __init__(self):
        self.label = f"SQLite {sqlite3.sqlite_version}"
        self.databases = {}

    def database(self, name):
        if name not in self.databases:
            self.databases[name] = SQLiteEngine(name)
        return self.databases[name]

    def stop(self):
        for e in self.databases.values():
            e.close()
        self.databases.clear()
