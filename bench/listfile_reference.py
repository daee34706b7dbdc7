#!/usr/bin/env python3
"""Reference figures for the list-file benchmark: the same file read and
written through Python's csv module, with the same delimiter, quoting
character and line ends. Prints the best of N runs in seconds, as
"read <s>" and "write <s>"; Python's start-up is not counted.
With "--read-only" first: the file read through the csv module and through
pandas (every cell as text, as the program keeps it), as "csv <s>" and
"pandas <s>"."""
import csv
import sys
import time


def read(path):
    with open(path, newline="", encoding="utf-8") as f:
        return list(csv.reader(f, delimiter=";", quotechar='"'))


def write(rows, path):
    with open(path, "w", newline="", encoding="utf-8") as f:
        writer = csv.writer(f, delimiter=";", quotechar='"', lineterminator="\r\n",
                            quoting=csv.QUOTE_ALL)
        writer.writerows(rows)


def best(runs, action):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        action()
        times.append(time.perf_counter() - start)
    return min(times)


def read_pandas(path):
    import pandas
    return pandas.read_csv(path, sep=";", quotechar='"', dtype=str, keep_default_na=False,
                           encoding="utf-8")


def main():
    if sys.argv[1] == "--read-only":
        path, runs = sys.argv[2], int(sys.argv[3])
        print("csv", best(runs, lambda: read(path)))
        print("pandas", best(runs, lambda: read_pandas(path)))
        return
    path, out, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
    rows = read(path)
    print("records", len(rows) - 1)
    print("read", best(runs, lambda: read(path)))
    print("write", best(runs, lambda: write(rows, out)))


if __name__ == "__main__":
    main()
