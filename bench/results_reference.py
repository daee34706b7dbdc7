#!/usr/bin/env python3
"""Reference figures for the results benchmark: a run log read by pandas
(read_csv with its defaults, as a statistics user reads it) and its times
per label worked out (count, mean, median, SD, min, max of reaction_ms over
the shown records answered by a press). Prints "read <s>" and "summary <s>",
the best of N runs; Python's start-up is not counted. Peak memory is taken
from outside (/usr/bin/time -v)."""
import sys
import time

import pandas as pd


def main():
    path = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    read = summary = float("inf")
    for _ in range(runs):
        start = time.perf_counter()
        df = pd.read_csv(path)
        middle = time.perf_counter()
        pressed = df[(df["shown"] == "yes") & (df["response"] == "press")]
        pressed.groupby("label", sort=False)["reaction_ms"].agg(["count", "mean", "median", "std", "min", "max"])
        end = time.perf_counter()
        read = min(read, middle - start)
        summary = min(summary, end - middle)
    print(f"read {read:.3f}")
    print(f"summary {summary:.3f}")


if __name__ == "__main__":
    main()
