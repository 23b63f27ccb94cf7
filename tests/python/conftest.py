import os

# Nothing a test does may leave the machine.
os.environ.setdefault("QUORLANE_TELEMETRY", "0")
