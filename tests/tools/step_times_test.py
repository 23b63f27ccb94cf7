"""The step times the test command records (scripts/steps.sh) and their report (scripts/step_times.py)."""
import contextlib
import importlib.util
import io
import os
import subprocess
import tempfile
import textwrap
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SCRIPTS = os.path.join(ROOT, "scripts")

_spec = importlib.util.spec_from_file_location("step_times", os.path.join(SCRIPTS, "step_times.py"))
step_times = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(step_times)

HEADER = "run\tcommit\tcores\tstep\twall_s\tcpu_s\tstatus\n"


def report(text, *args):
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "times.tsv")
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        out, err = io.StringIO(), io.StringIO()
        with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
            rc = step_times.main([path, *args])
        return rc, out.getvalue(), err.getvalue()


def rows(out):
    """The table's cells by step name, the header row under "step"."""
    table = {}
    for line in out.splitlines()[1:]:
        cells = [c.strip() for c in line.split("  ") if c.strip()]
        table[cells[0]] = cells[1:]
    return table


class Report(unittest.TestCase):
    # Written out of order, with a layout change between the runs (a step dropped, one added)
    # and a failed last step.
    RUNS = HEADER + textwrap.dedent("""\
        2024-05-02T09:00:00Z\tbbb\t8\tsetup\t3.0\t1.5\tok
        2024-05-02T09:00:00Z\tbbb\t8\tbuild\t500.0\t6000.0\tok
        2024-05-02T09:00:00Z\tbbb\t8\tbuild-fuzz\t300.0\t2400.0\tok
        2024-05-02T09:00:00Z\tbbb\t8\tfuzz\t21.0\t200.0\tfailed
        2024-05-01T09:00:00Z\taaa\t15\tsetup\t2.0\t1.0\tok
        2024-05-01T09:00:00Z\taaa\t15\tbuild\t400.0\t5000.0\tok
        2024-05-01T09:00:00Z\taaa\t15\tbuild-asan\t350.0\t4000.0\tok
        """)

    def test_a_column_per_run_oldest_first_with_each_steps_growth(self):
        rc, out, _ = report(self.RUNS)
        self.assertEqual(rc, 0)
        table = rows(out)
        self.assertEqual(table["step"], ["2024-05-01T09:00:00Z aaa 15c", "2024-05-02T09:00:00Z bbb 8c",
                                         "CPU growth"])
        self.assertEqual(table["build"], ["400 / 5000", "500 / 6000", "+20%"])
        # A step one run lacks, and a failed one.
        self.assertEqual(table["build-asan"], ["350 / 4000", "-"])
        self.assertEqual(table["fuzz"], ["-", "21 / 200 !"])
        self.assertEqual(table["total"], ["752 / 9001", "824 / 8602 !", "-4%"])
        # The newest run's order, a step only older runs had after the step it followed there.
        self.assertEqual(list(table)[1:], ["setup", "build", "build-asan", "build-fuzz", "fuzz", "total"])

    def test_runs_keeps_the_newest(self):
        _, out, _ = report(self.RUNS, "--runs", "1")
        table = rows(out)
        self.assertEqual(table["step"], ["2024-05-02T09:00:00Z bbb 8c"])
        self.assertNotIn("build-asan", table)

    def test_damaged_lines_are_skipped(self):
        text = HEADER + "2024-05-01T09:00:00Z\taaa\t15\tbuild\t400.0\t5000.0\tok\n" \
            "2024-05-01T09:00:00Z\taaa\t15\tctest\tnan?\tx\tok\n" "2024-05-01T09:00:00Z\taaa\t15\tpyt"
        rc, out, _ = report(text)
        self.assertEqual(rc, 0)
        self.assertEqual(list(rows(out)), ["step", "build", "total"])

    def test_a_file_without_runs_fails(self):
        for text in ("", HEADER):
            rc, out, err = report(text)
            self.assertEqual((rc, out), (1, ""))
            self.assertIn("no step times in", err)
        out, err = io.StringIO(), io.StringIO()
        with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
            self.assertEqual(step_times.main([os.path.join(ROOT, "no-such-file.tsv")]), 1)
        self.assertIn("cannot read", err.getvalue())


def burner(seconds):
    """A command spending SECONDS of CPU in a grandchild, as a compiler under a build does."""
    code = f"import time\nt = time.process_time()\nwhile time.process_time() - t < {seconds}: pass"
    return f"bash -c 'python3 -c \"$1\"' - '{code}'"


def run_steps(body):
    """Runs BODY after sourcing steps.sh; the process and the recorded rows (header first)."""
    with tempfile.TemporaryDirectory() as tmp:
        times = os.path.join(tmp, "times.tsv")
        script = f"set -euo pipefail\ntimes_file={times}\nsource {SCRIPTS}/steps.sh\n" + textwrap.dedent(body)
        proc = subprocess.run(["bash", "-c", script], capture_output=True, text=True)
        with open(times, encoding="utf-8") as f:
            return proc, [line.rstrip("\n").split("\t") for line in f]


class Record(unittest.TestCase):
    def test_each_step_records_its_times_and_a_failure_ends_the_run(self):
        proc, lines = run_steps(f"""\
            step "busy step" {burner(0.4)}
            step broken bash -c 'exit 3'
            step never true
            """)
        self.assertEqual(proc.returncode, 3, proc.stderr)
        self.assertIn("== broken: ", proc.stdout)
        self.assertEqual(lines[0], HEADER.rstrip("\n").split("\t"))
        self.assertEqual([(r[3], r[6]) for r in lines[1:]], [("busy step", "ok"), ("broken", "failed")])
        self.assertEqual(len({r[0] for r in lines[1:]}), 1)  # one run
        busy = lines[1]
        self.assertGreaterEqual(float(busy[5]), 0.35)
        self.assertGreaterEqual(float(busy[4]), float(busy[5]) - 0.1)
        self.assertEqual(int(busy[2]), len(os.sched_getaffinity(0)))

    def test_a_step_beside_others_counts_only_its_own_time(self):
        # The background step ends while the foreground one still runs, so the shell reaps it
        # inside the foreground step's time; then a background step fails.
        proc, lines = run_steps(f"""\
            step_bg beside {burner(0.6)}
            step idle sleep 2
            step_wait beside
            step_bg doomed bash -c 'sleep 0.5; exit 4'
            step after true
            step_wait doomed
            step never true
            """)
        self.assertEqual(proc.returncode, 4, proc.stderr)
        # The held output comes out whole, after the foreground step's.
        self.assertLess(proc.stdout.index("== idle: "), proc.stdout.index("== beside: "))
        self.assertIn("== doomed: ", proc.stdout)
        rows_ = {r[3]: r for r in lines}
        self.assertEqual(sorted(rows_), ["after", "beside", "doomed", "idle", "step"])
        self.assertGreaterEqual(float(rows_["beside"][5]), 0.55)
        self.assertLess(float(rows_["idle"][5]), 0.3)
        self.assertGreaterEqual(float(rows_["idle"][4]), 1.9)
        self.assertEqual(rows_["doomed"][6], "failed")

if __name__ == "__main__":
    unittest.main()
