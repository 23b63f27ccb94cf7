"""The timing loop of the benches that grow one text: each size doubles the last, so the ratio of the
last two times says how a call grows (about 2 where it is linear in its text, about 4 where quadratic)."""
import time


def best_of(rounds, fn):
    """Seconds of the fastest of `rounds` calls of fn."""
    times = []
    for _ in range(rounds):
        start = time.perf_counter()
        fn()
        times.append(time.perf_counter() - start)
    return min(times)


def growth_row(label, sizes, rounds, call):
    """One printed row: the best time of call(n) at each size and the ratio of the last two."""
    secs = [best_of(rounds, lambda: call(n)) for n in sizes]
    ratio = secs[-1] / secs[-2] if len(secs) > 1 and secs[-2] > 0 else float("nan")
    print(label + " " + " ".join(f"{s:9.3f}" for s in secs) + f"  {ratio:5.1f}", flush=True)
