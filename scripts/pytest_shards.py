"""Runs the Python tests as several pytest processes at once, each over a share of the test files.

Usage: python3 scripts/pytest_shards.py SHARDS TESTS_DIR [PYTEST_ARGS...]

One pytest process runs on one core while the suite's time is spent in Python, so a single process
sets the run's length whatever the machine has. Each shard starts its own engines (every server
lives in a throwaway directory of its own), so shards share nothing but the machine. Files are
dealt to the shards by the seconds each took in a measured run (TESTS_DIR/file_seconds.tsv); a file
not listed there counts as the median. Each shard's output is printed whole, in shard order, once
all have ended; the status is the first failing shard's, else 0.
"""
import os
import statistics
import subprocess
import sys
import tempfile


def weights(tests_dir):
    known = {}
    try:
        with open(os.path.join(tests_dir, "file_seconds.tsv")) as f:
            for line in f:
                name, _, seconds = line.rstrip("\n").partition("\t")
                if name and not name.startswith("#"):
                    known[name] = float(seconds)
    except (OSError, ValueError):
        known = {}
    files = sorted(n for n in os.listdir(tests_dir) if n.startswith("test_") and n.endswith(".py"))
    fallback = statistics.median(known.values()) if known else 1.0
    return {n: known.get(n, fallback) for n in files}


def deal(file_weights, shards):
    # Heaviest first onto the lightest shard: within a file's weight of the best split.
    loads = [[0.0, i, []] for i in range(shards)]
    for name, w in sorted(file_weights.items(), key=lambda kv: (-kv[1], kv[0])):
        lightest = min(loads)
        lightest[0] += w
        lightest[2].append(name)
    return [sorted(files) for _, _, files in sorted(loads, key=lambda l: l[1]) if files]


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    shards = max(1, int(argv[1]))
    tests_dir = argv[2]
    extra = argv[3:]
    groups = deal(weights(tests_dir), shards)
    runs = []
    for files in groups:
        out = tempfile.TemporaryFile()
        # The cache plugin writes one file per run; shards writing it at once would race.
        cmd = [sys.executable, "-m", "pytest", "-q", "-p", "no:cacheprovider", *extra,
               *(os.path.join(tests_dir, f) for f in files)]
        runs.append((files, out, subprocess.Popen(cmd, stdout=out, stderr=subprocess.STDOUT)))
    status = 0
    for i, (files, out, proc) in enumerate(runs, 1):
        rc = proc.wait()
        out.seek(0)
        sys.stdout.write(f"== pytest shard {i}/{len(runs)} ({len(files)} files): exit {rc}\n")
        sys.stdout.flush()
        sys.stdout.buffer.write(out.read())
        sys.stdout.flush()
        if rc != 0 and status == 0:
            status = rc
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
