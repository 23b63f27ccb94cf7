"""PostgreSQL 15: a throwaway cluster reached over its Unix socket only."""
import glob
import re

from .base import Engine, EngineError, ProcessServer, find_program

SUPERUSER = "postgres"


def _bindirs():
    # Debian keeps the server programs in a versioned directory; 15 first, as the tests are written for it.
    dirs = ["/usr/lib/postgresql/15/bin"]
    dirs += sorted(set(glob.glob("/usr/lib/postgresql/*/bin")) - set(dirs), reverse=True)
    return dirs


_DOLLAR_TAG = re.compile(r"\$(?:[A-Za-z_][A-Za-z_0-9]*)?\$")


def _statements(sql):
    """The script's statements, split at semicolons outside quotes, dollar quotes and comments."""
    start, i, n, depth, parens, code = 0, 0, len(sql), 0, 0, False
    while i < n:
        c = sql[i]
        # A statement of comments alone is no query to the server.
        if not c.isspace() and c != ";" and not sql.startswith("--", i) and not sql.startswith("/*", i):
            code = True
        if c == "(":
            parens += 1
        elif c == ")":
            parens -= 1
        elif c in "'\"":
            escapes = c == "'" and i > 0 and sql[i - 1] in "eE"
            i += 1
            while i < n:
                if escapes and sql[i] == "\\":
                    i += 2
                    continue
                if sql[i] == c:
                    if i + 1 < n and sql[i + 1] == c:
                        i += 2
                        continue
                    break
                i += 1
        elif c == "-" and sql.startswith("--", i):
            end = sql.find("\n", i)
            i = n if end < 0 else end
        elif c == "/" and sql.startswith("/*", i):
            nested, i = 1, i + 2
            while i < n and nested:
                if sql.startswith("/*", i):
                    nested, i = nested + 1, i + 2
                elif sql.startswith("*/", i):
                    nested, i = nested - 1, i + 2
                else:
                    i += 1
            continue
        elif c == "$" and (m := _DOLLAR_TAG.match(sql, i)) and not (i > 0 and (sql[i - 1].isalnum() or sql[i - 1] == "_")):
            end = sql.find(m.group(0), m.end())
            i = n if end < 0 else end + len(m.group(0))
            continue
        elif c.isalpha() or c == "_":
            j = i
            while j < n and (sql[j].isalnum() or sql[j] in "_$"):
                j += 1
            word = sql[i:j].upper()
            # A BEGIN ATOMIC body's semicolons are its own, up to its END (CASE ... END nests inside).
            if word == "BEGIN" and re.match(r"\s+ATOMIC\b", sql[j:], re.IGNORECASE):
                depth += 1
            elif depth and word == "CASE":
                depth += 1
            elif depth and word == "END":
                depth -= 1
            i = j
            continue
        elif c == ";" and not depth and parens <= 0:
            if code:
                yield sql[start:i]
            start, code = i + 1, False
        i += 1
    if code:
        yield sql[start:]


class PostgresEngine(Engine):
    dialect = "postgres"

    def __init__(self, server, name):
        import psycopg2
        self._psycopg2 = psycopg2
        self.server = server
        self.name = name
        self.label = server.label
        self.con = psycopg2.connect(host=server.socket_dir, port=server.port, user=SUPERUSER, dbname=name)
        # Each statement on its own: a refused one must not poison the next.
        self.con.autocommit = True

    def _execute(self, sql):
        cur = self.con.cursor()
        try:
            cur.execute(sql)
        except self._psycopg2.Error as e:
            cur.close()
            raise EngineError(self.label, (e.pgerror or str(e)).strip(), sql) from None
        return cur

    def run(self, sql):
        cur = self._execute(sql)
        try:
            return [tuple(r) for r in cur.fetchall()] if cur.description else []
        finally:
            cur.close()

    def script(self, sql):
        # One statement at a time: sent as one string, the statements form one implicit transaction that a
        # BEGIN inside takes over, so its ROLLBACK would undo the statements before the BEGIN too.
        for statement in _statements(sql):
            self._execute(statement).close()

    def reset(self):
        schemas = [r[0] for r in self.run("SELECT nspname FROM pg_namespace WHERE nspname NOT LIKE 'pg\\_%' "
                                          "AND nspname <> 'information_schema'")]
        drops = "".join(f"DROP SCHEMA {self.quote(s)} CASCADE; " for s in schemas)
        # The session's temporary tables live in a pg_temp schema of their own, which outlives the drops.
        self.script("DISCARD TEMP; " + drops + "CREATE SCHEMA public")

    def close(self):
        self.con.close()


class PostgresServer(ProcessServer):
    dialect = "postgres"

    def __init__(self):
        super().__init__()
        bindirs = _bindirs()
        initdb = find_program("initdb", *bindirs)
        postgres = find_program("postgres", *bindirs)
        if not initdb or not postgres:
            raise EngineError("PostgreSQL", "initdb and postgres are not installed (Debian package postgresql-15; "
                                            "bash scripts/setup.sh --tests installs it)")
        self._launch("PostgreSQL", "postgres", lambda: self._start(initdb, postgres))

    def _start(self, initdb, postgres):
        p = self.proc
        data = p.path("data")
        self.socket_dir = p.dir
        self.port = 5432  # only names the socket file: nothing listens on TCP
        p.call([initdb, "-D", data, "-U", SUPERUSER, "-A", "trust", "-E", "UTF8", "--locale=C", "--no-sync",
                "--no-instructions"], "initdb")
        # Each test database keeps its connection for the whole run, and the suite holds more than
        # forty of them: a full server refuses the next one, failing every test that needs it.
        p.start([postgres, "-D", data, "-k", self.socket_dir, "-p", str(self.port), "-c", "listen_addresses=",
                 "-c", "fsync=off", "-c", "synchronous_commit=off", "-c", "full_page_writes=off",
                 "-c", "max_connections=200", "-c", "shared_buffers=32MB"])
        import psycopg2

        def connect():
            return psycopg2.connect(host=self.socket_dir, port=self.port, user=SUPERUSER, dbname="postgres",
                                    connect_timeout=5)
        admin = p.wait_until(connect, "connection")
        admin.autocommit = True
        self.admin = admin
        with admin.cursor() as cur:
            cur.execute("SELECT version()")
            version = cur.fetchone()[0].split()[1]
        self.label = f"PostgreSQL {version}"
        p.label = self.label

    def database(self, name):
        if name not in self.databases:
            with self.admin.cursor() as cur:
                cur.execute("SELECT 1 FROM pg_database WHERE datname = %s", (name,))
                if not cur.fetchone():
                    cur.execute('CREATE DATABASE "' + name.replace('"', '""') + '"')
            self.databases[name] = PostgresEngine(self, name)
        return self.databases[name]
