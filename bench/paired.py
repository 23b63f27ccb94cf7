"""Ratios of calls to a base call (transpile roads to format_sql) measured in paired, interleaved
rounds: each round times the base, then every road with the base again after it, so that a road's
round is read against the two base rounds around it. One slow spell then moves the rounds it falls
in, not every ratio at once, as a best base figure against a best road figure does; the median of
the paired ratios is what is reported, with its quartiles as the spread.
"""
import statistics
import time


def pass_seconds(fn, texts, passes):
    """CPU seconds of this thread for `passes` passes of fn over every text."""
    start = time.thread_time()
    for _ in range(passes):
        for t in texts:
            fn(t)
    return time.thread_time() - start


def passes_for(fn, texts, least_s=5e-3):
    """A number of passes over the texts that takes at least least_s (one pass at the least)."""
    passes = 1
    while pass_seconds(fn, texts, passes) < least_s and passes < 1 << 16:
        passes *= 2
    return passes


def spread(values):
    """Median and quartiles of the values."""
    if len(values) < 2:
        return values[0], values[0], values[0]
    q1, median, q3 = statistics.quantiles(values, n=4, method="inclusive")
    return median, q1, q3


def paired_ratios(base, roads, texts, budget_s, least_rounds=5, most_rounds=200):
    """For each road (a name to a call of one text), the median and quartiles of road ÷ base over
    interleaved rounds, each road's round against the mean of the base rounds before and after it,
    and the median seconds per text of the base and of each road. Rounds run until budget_s of
    measuring is spent, at least least_rounds of them."""
    passes = passes_for(base, texts)
    ratios = {name: [] for name in roads}
    seconds = {name: [] for name in roads}
    base_seconds = []
    spent, rounds = 0.0, 0
    while rounds < least_rounds or (spent < budget_s and rounds < most_rounds):
        before = pass_seconds(base, texts, passes)
        base_seconds.append(before)
        spent += before
        for name, fn in roads.items():
            road = pass_seconds(fn, texts, passes)
            after = pass_seconds(base, texts, passes)
            base_seconds.append(after)
            ratios[name].append(road / ((before + after) / 2))
            seconds[name].append(road)
            spent += road + after
            before = after
        rounds += 1
    per_text = passes * len(texts)
    out = {"rounds": rounds, "base_s": statistics.median(base_seconds) / per_text, "roads": {}}
    for name in roads:
        median, q1, q3 = spread(ratios[name])
        out["roads"][name] = {"ratio": median, "q1": q1, "q3": q3, "s": statistics.median(seconds[name]) / per_text}
    return out
