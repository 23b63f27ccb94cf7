"""What every engine offers the tests, and the plumbing the server-backed ones share."""
import atexit
import ctypes
import os
import pwd
import shutil
import signal
import subprocess
import tempfile
import time
import weakref


class EngineError(Exception):
    """A statement the engine refused, or an engine that would not start."""

    def __init__(self, label, message, sql=None):
        self.label = label
        self.message = message
        self.sql = sql
        super().__init__(f"{label}: {message}")


class Engine:
    """One database on one engine.

    `dialect` is the transpile dialect the engine speaks, `label` names the engine and its version.
    `run(sql)` runs one statement and returns its rows as a list of tuples of the driver's Python values
    (an empty list for a statement without rows); `script(sql)` runs statements separated by semicolons;
    `reset()` drops everything the database holds, so the next test starts from an empty schema.
    Every refusal raises EngineError.
    """

    dialect = None
    label = None

    def run(self, sql):
        raise NotImplementedError

    def script(self, sql):
        raise NotImplementedError

    def reset(self):
        raise NotImplementedError

    def quote(self, name):
        """The identifier as this engine reads it, whatever characters it holds."""
        return '"' + name.replace('"', '""') + '"'

    def close(self):
        pass

    def __repr__(self):
        return f"<{type(self).__name__} {self.label}>"


class Server:
    """An engine process (or library) that holds named databases. `database(name)` gives an Engine on the
    database of that name, created empty on first use; `stop()` ends the process and removes its files."""

    dialect = None

    def database(self, name):
        raise NotImplementedError

    def stop(self):
        pass



class ProcessServer(Server):
    """A server run as a throwaway process and reached through an admin connection. `_launch` starts the
    process (and stops what has started when that fails); `stop()` closes every database, then the admin
    connection, then the process."""

    def __init__(self):
        self.proc = None
        self.admin = None
        self.databases = {}

    def _launch(self, label, user_name, start):
        self.proc = ServerProcess(label, user_name)
        try:
            start()
        except BaseException:
            self.stop()
            raise

    def stop(self):
        for e in self.databases.values():
            e.close()
        self.databases.clear()
        if self.admin:
            self.admin.close()
            self.admin = None
        if self.proc:
            self.proc.stop()
            self.proc = None

def _unprivileged_user(name):
    """Servers refuse to run as root, and CI runs as root: there they run as their own system user."""
    if os.geteuid() != 0:
        return None
    try:
        return pwd.getpwnam(name)
    except KeyError as e:
        raise EngineError(name, f"running as root needs the system user {name!r}, which the server's package "
                                "creates") from e


_PR_SET_PDEATHSIG = 1


def _die_with_parent():
    # A test run that is killed must not leave servers behind. Set after the user switch, which clears it.
    try:
        ctypes.CDLL(None, use_errno=True).prctl(_PR_SET_PDEATHSIG, signal.SIGTERM)
    except (OSError, AttributeError):
        pass


# The servers of this run, stopped (and their directories removed) when the run ends, however it ends.
_LIVE = weakref.WeakSet()
_OWNER = "owner.pid"
# A directory of no run younger than this may be one that a run is still setting up.
_STALE_AFTER = 600.0


def _stop_live():
    for server in list(_LIVE):
        server.stop()


def _on_signal(signum, frame):
    # The servers go first, then the run ends by the signal as it would have.
    _stop_live()
    signal.signal(signum, signal.SIG_DFL)
    os.kill(os.getpid(), signum)


def _hold_signals():
    for signum in (signal.SIGTERM, signal.SIGHUP):
        try:
            if signal.getsignal(signum) == signal.SIG_DFL:
                signal.signal(signum, _on_signal)
        except ValueError:  # not the main thread: the exit hook and the next run's sweep still clean
            pass


def _alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        return True
    return True


def _in_use(path):
    """Whether a live process works in `path` (every server runs there)."""
    real = os.path.realpath(path)
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            cwd = os.readlink(f"/proc/{pid}/cwd")
        except OSError:
            continue
        if cwd == real or cwd.startswith(real + os.sep):
            return True
    return False


def _stale(path):
    """A directory left by a run that died: its owner is gone, or, written before runs named their owner,
    it is old and no process works in it."""
    try:
        with open(os.path.join(path, _OWNER)) as f:
            return not _alive(int(f.read().strip()))
    except (OSError, ValueError):
        pass
    try:
        age = time.time() - os.stat(path).st_mtime
    except OSError:
        return False
    return age > _STALE_AFTER and not _in_use(path)


_swept = set()


def sweep_stale(prefix, root=None):
    """Removes the directories `prefix`* of dead runs under the temporary root, once per run and prefix."""
    root = root or tempfile.gettempdir()
    if (root, prefix) in _swept:
        return
    _swept.add((root, prefix))
    try:
        names = os.listdir(root)
    except OSError:
        return
    for name in names:
        path = os.path.join(root, name)
        if name.startswith(prefix) and os.path.isdir(path) and not os.path.islink(path) and _stale(path):
            shutil.rmtree(path, ignore_errors=True)


atexit.register(_stop_live)


class ServerProcess:
    """A server process in a throwaway directory, as the server's own user when the tests run as root."""

    def __init__(self, label, user_name):
        self.label = label
        self.user = _unprivileged_user(user_name)
        prefix = f"ql-{user_name}-"
        sweep_stale(prefix)
        _hold_signals()
        # Short and directly under the temporary root: socket paths are limited to about 100 bytes, and the
        # server's user must be able to reach it.
        self.dir = tempfile.mkdtemp(prefix=prefix)
        with open(os.path.join(self.dir, _OWNER), "w") as f:
            f.write(str(os.getpid()))
        _LIVE.add(self)
        if self.user:
            os.chown(self.dir, self.user.pw_uid, self.user.pw_gid)
        self.proc = None
        self.log_path = os.path.join(self.dir, "server.log")

    def _as_user(self):
        if not self.user:
            return {}
        return {"user": self.user.pw_uid, "group": self.user.pw_gid, "extra_groups": []}

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def mkdir(self, name):
        p = self.path(name)
        os.mkdir(p, 0o700)
        if self.user:
            os.chown(p, self.user.pw_uid, self.user.pw_gid)
        return p

    def call(self, argv, what):
        """Runs a setup command to its end; its output goes into the failure when it fails."""
        try:
            r = subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                               cwd=self.dir, timeout=120, **self._as_user())
        except (OSError, subprocess.TimeoutExpired) as e:
            raise EngineError(self.label, f"{what} failed: {e}") from e
        if r.returncode != 0:
            raise EngineError(self.label, f"{what} failed with exit code {r.returncode}:\n"
                                          + r.stdout.decode(errors="replace")[-4000:])

    def start(self, argv):
        log = open(self.log_path, "ab")
        if self.user:
            os.chown(self.log_path, self.user.pw_uid, self.user.pw_gid)
        try:
            self.proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=log, stderr=log, cwd=self.dir,
                                         preexec_fn=_die_with_parent, **self._as_user())
        except OSError as e:
            raise EngineError(self.label, f"cannot start {argv[0]}: {e}") from e
        finally:
            log.close()

    def log_tail(self):
        try:
            with open(self.log_path, "rb") as f:
                return f.read()[-4000:].decode(errors="replace")
        except OSError:
            return ""

    def wait_until(self, ready, what, timeout=60.0):
        """Polls `ready()` until it returns a true value, failing early when the server exits."""
        deadline = time.monotonic() + timeout
        last = None
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                raise EngineError(self.label, f"the server exited with code {self.proc.returncode} before "
                                              f"{what}:\n{self.log_tail()}")
            try:
                value = ready()
                if value:
                    return value
            except Exception as e:  # the drivers' connection errors have no common base
                last = e
            time.sleep(0.05)
        raise EngineError(self.label, f"no {what} after {timeout:.0f} s (last error: {last}):\n{self.log_tail()}")

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.proc = None
        shutil.rmtree(self.dir, ignore_errors=True)
        _LIVE.discard(self)


def find_program(name, *dirs):
    """The program in one of `dirs` (the server packages keep them off PATH), or on PATH."""
    for d in dirs:
        p = os.path.join(d, name)
        if os.access(p, os.X_OK):
            return p
    return shutil.which(name)
