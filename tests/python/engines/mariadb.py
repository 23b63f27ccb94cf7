"""MariaDB 10.11, the engine of the `mysql` dialect: a throwaway data directory, socket only, no networking."""
from .base import Engine, EngineError, ProcessServer, find_program

SBIN = ("/usr/sbin", "/usr/bin")


class MariaDBEngine(Engine):
    dialect = "mysql"

    def __init__(self, server, name):
        import pymysql
        self._pymysql = pymysql
        self.server = server
        self.name = name
        self.label = server.label
        self.con = server.connect(name)

    def quote(self, name):
        return "`" + name.replace("`", "``") + "`"

    def _execute(self, sql):
        cur = self.con.cursor()
        try:
            cur.execute(sql)
        except self._pymysql.MySQLError as e:
            cur.close()
            raise self._error(e, sql) from None
        return cur

    def _error(self, e, sql):
        message = e.args[1] if len(e.args) > 1 else str(e)
        code = f"ERROR {e.args[0]}: " if e.args and isinstance(e.args[0], int) else ""
        return EngineError(self.label, code + str(message), sql)

    def run(self, sql):
        cur = self._execute(sql)
        try:
            return [tuple(r) for r in cur.fetchall()] if cur.description else []
        finally:
            while cur.nextset():
                pass
            cur.close()

    def run_each(self, sql):
        """The rows of every statement of the text, in order: what the session shows, not only the first."""
        cur = self._execute(sql)
        rows = []
        try:
            while True:
                if cur.description:
                    rows += [tuple(r) for r in cur.fetchall()]
                if not cur.nextset():
                    return rows
        except self._pymysql.MySQLError as e:
            raise self._error(e, sql) from None
        finally:
            cur.close()

    def script(self, sql):
        cur = self._execute(sql)
        try:
            while cur.nextset():
                pass
        except self._pymysql.MySQLError as e:
            raise self._error(e, sql) from None
        finally:
            cur.close()

    def reset(self):
        q = self.quote(self.name)
        # A dump's header turns the session's key checks off and sets NO_AUTO_VALUE_ON_ZERO; the next test's tables
        # check their keys and number a 0 again.
        self.script(f"DROP DATABASE IF EXISTS {q}; CREATE DATABASE {q}; USE {q}; "
                    "SET SESSION foreign_key_checks = DEFAULT, unique_checks = DEFAULT, sql_mode = DEFAULT")

    def close(self):
        self.con.close()


class MariaDBServer(ProcessServer):
    dialect = "mysql"

    def __init__(self):
        super().__init__()
        install = find_program("mariadb-install-db", *SBIN)
        server = find_program("mariadbd", *SBIN)
        if not install or not server:
            raise EngineError("MariaDB", "mariadb-install-db and mariadbd are not installed (Debian package "
                                         "mariadb-server; bash scripts/setup.sh --tests installs it)")
        self.label = "MariaDB"
        self._launch("MariaDB", "mysql", lambda: self._start(install, server))

    def _start(self, install, server):
        p = self.proc
        data = p.mkdir("data")
        self.socket = p.path("mysqld.sock")
        # The server's temporary tables live beside its data: a machine's /tmp may be swept under it.
        tmp = p.mkdir("tmp")
        # --no-defaults: nothing of the machine's own server configuration may leak into the tests.
        common = ["--no-defaults", f"--datadir={data}"]
        p.call([install, *common, "--auth-root-authentication-method=normal", "--skip-test-db",
                "--skip-name-resolve"], "mariadb-install-db")
        p.start([server, *common, f"--socket={self.socket}", "--skip-networking", f"--pid-file={p.path('pid')}",
                 f"--tmpdir={tmp}",
                 f"--log-error={p.log_path}", "--skip-log-bin", "--innodb-buffer-pool-size=32M",
                 "--innodb-use-native-aio=0", "--innodb-flush-log-at-trx-commit=0", "--skip-name-resolve",
                 # The server's own default is latin1; a MySQL installation today speaks utf8mb4.
                 "--character-set-server=utf8mb4", "--collation-server=utf8mb4_general_ci",
                 # Quotients and averages keep 4 decimals by default, coarser than the row comparison's
                 # tolerance; the number of decimals is the server's setting, not the query's meaning.
                 "--div-precision-increment=12"])
        self.admin = p.wait_until(lambda: self.connect(None), "connection")
        version = self.admin_run("SELECT VERSION()")[0][0]
        self.label = "MariaDB " + version.split("-")[0]
        p.label = self.label

    def connect(self, database):
        import pymysql
        import pymysql.constants.CLIENT as CLIENT
        return pymysql.connect(unix_socket=self.socket, user="root", password="", database=database,
                               charset="utf8mb4", autocommit=True, client_flag=CLIENT.MULTI_STATEMENTS,
                               connect_timeout=5)

    def admin_run(self, sql):
        with self.admin.cursor() as cur:
            cur.execute(sql)
            return cur.fetchall()

    def database(self, name):
        if name not in self.databases:
            self.admin_run("CREATE DATABASE IF NOT EXISTS `" + name.replace("`", "``") + "`")
            self.databases[name] = MariaDBEngine(self, name)
        return self.databases[name]
