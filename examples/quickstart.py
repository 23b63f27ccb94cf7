"""A first look at quorlane-core."""
import quorlane_core

print("quorlane-core offers:", ", ".join(name for name in quorlane_core.__all__ if not name.startswith("_")))

# Dialect names are checked before any work is done.
try:
    quorlane_core.transpile("SELECT 1", "postgres", "no-such-dialect")
except ValueError as err:
    print("refused:", err)
