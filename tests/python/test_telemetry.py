"""Failure reports travel from an operation through the real queue and worker to a local server."""
import http.server
import socket
import threading
import time

import pytest

import quorlane_core as q


class Recorder(http.server.BaseHTTPRequestHandler):
    received = None

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
        self.received.append((self.path, dict(self.headers), body))
        self.send_response(200)
        self.end_headers()

    def log_message(self, *args):
        pass


@pytest.fixture
def server():
    received = []
    handler = type("H", (Recorder,), {"received": received})
    srv = http.server.HTTPServer(("127.0.0.1", 0), handler)
    thread = threading.Thread(target=srv.serve_forever, daemon=True)
    thread.start()
    yield f"http://127.0.0.1:{srv.server_port}", received
    srv.shutdown()
    srv.server_close()
    q._reset_sdk()


def failing_call():
    with pytest.raises(RuntimeError, match="^Failed to read dbt_project.yml: "):
        q.parse_dbt_project("/nonexistent/project")


def test_failure_report_reaches_backend(server, monkeypatch):
    monkeypatch.delenv("QUORLANE_TELEMETRY", raising=False)
    url, received = server
    q.init("secret-key", "acme", url, report_failures=True)
    failing_call()
    q._flush_sdk()
    assert len(received) == 1
    path, headers, body = received[0]
    assert path == "/sdk/failures"
    assert headers["Authorization"] == "Bearer secret-key"
    assert headers["x-tenant"] == "acme"
    assert headers["Content-Type"] == "application/json"
    assert b'"operation":"parseDbtProject"' in body
    assert b'"project_dir":"/nonexistent/project"' in body
    assert b"secret-key" not in body


@pytest.mark.parametrize("env, report", [({"QUORLANE_TELEMETRY": "0"}, True), ({}, False),
                                         ({"QUORLANE_REPORT_FAILURES": "false"}, True)])
def test_switches_stop_failure_reports(server, monkeypatch, env, report):
    monkeypatch.delenv("QUORLANE_TELEMETRY", raising=False)
    for k, v in env.items():
        monkeypatch.setenv(k, v)
    url, received = server
    q.init("k", "t", url, report_failures=report)
    failing_call()
    q._flush_sdk()
    assert received == []


def test_silent_backend_does_not_delay_callers(monkeypatch):
    monkeypatch.delenv("QUORLANE_TELEMETRY", raising=False)
    silent = socket.socket()
    silent.bind(("127.0.0.1", 0))
    silent.listen(8)
    try:
        q.init("k", "t", f"http://127.0.0.1:{silent.getsockname()[1]}", report_failures=True)
        start = time.monotonic()
        for _ in range(20):
            failing_call()
        assert time.monotonic() - start < 2.0
        start = time.monotonic()
        q._flush_sdk()
        assert time.monotonic() - start < 7.0
    finally:
        silent.close()
        q._reset_sdk()
