#!/usr/bin/env python3
"""Runs bench_app_text_growth and fails when a row of it grows faster than
N log N.

Google Benchmark's order label (the _BigO row) is a least-squares fit over
every size: one disturbed size on a busy machine turns N into N^2 or N^3.
This check judges each row by the ratio of its least times across a span of
eight times the size, against a bound midway (geometrically) between what
N log N and N^2 give over that span (about 25 for 32 to 256 KiB). A row
fails only when every such span of its sizes passes the bound, and then
only if it does so again when run once more on its own: a step that reads
its text again for each piece of it does so every time, a disturbance does
not.

Usage: judge_text_growth.py BENCH_BINARY [--max-kib N] [--min-time S]
"""

import argparse
import json
import math
import os
import re
import subprocess
import sys
import tempfile

SPAN = 8


def bound(small, large):
    """The ratio midway between N log N and N^2 from `small` to `large`."""
    n_log_n = (large / small) * math.log2(large) / math.log2(small)
    square = (large / small) ** 2
    return math.sqrt(n_log_n * square)


def run(binary, max_kib, min_time, pattern=None):
    env = dict(os.environ, TESSIK_TEXT_GROWTH_MAX_KIB=str(max_kib), TESSIK_TEXT_GROWTH_MIN_TIME=str(min_time))
    env.setdefault("QT_QPA_PLATFORM", "offscreen")
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        args = [binary, "--benchmark_out_format=json", "--benchmark_out=" + out.name]
        if pattern:
            args.append("--benchmark_filter=" + pattern)
        done = subprocess.run(args, env=env, stdout=subprocess.DEVNULL)
        if done.returncode != 0:
            sys.exit(f"{binary} ended with {done.returncode}")
        return json.load(open(out.name))


def rows(report):
    """Each row's least time by size."""
    times = {}
    for b in report["benchmarks"]:
        if b.get("run_type") != "iteration" or b.get("error_occurred"):
            continue
        # "Entry/shape/16384/min_time:…/manual_time"
        parts = b["name"].split("/")
        row, size = "/".join(parts[:2]), int(parts[2])
        times.setdefault(row, {})[size] = b["real_time"]
    return times


def verdict(sizes):
    """The spans of SPAN times the size, each (small, large, ratio, bound), and
    whether every one of them passes its bound."""
    spans = []
    for small in sorted(sizes):
        large = small * SPAN
        if large in sizes:
            ratio = sizes[large] / max(sizes[small], 1e-9)
            spans.append((small, large, ratio, bound(small, large)))
    grows = bool(spans) and all(ratio > limit for _, _, ratio, limit in spans)
    return spans, grows


def describe(row, spans):
    return row + ": " + ", ".join(f"{s // 1024}->{l // 1024} KiB x{r:.1f} (bound {b:.0f})" for s, l, r, b in spans)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("--max-kib", type=int, default=int(os.environ.get("TESSIK_TEXT_GROWTH_MAX_KIB", "256")))
    parser.add_argument("--min-time", type=float, default=0.02)
    parser.add_argument("--filter", default=None)
    args = parser.parse_args()
    if args.max_kib < 16 * SPAN:
        sys.exit(f"--max-kib must be at least {16 * SPAN}: the check compares sizes {SPAN} times apart")

    times = rows(run(args.binary, args.max_kib, args.min_time, args.filter))
    if not times:
        sys.exit("the benchmark reported no rows")
    failed = []
    for row, sizes in sorted(times.items()):
        spans, grows = verdict(sizes)
        if not spans:
            sys.exit(f"{row}: no sizes {SPAN} times apart")
        if not grows:
            continue
        print("again: " + describe(row, spans), flush=True)
        again = rows(run(args.binary, args.max_kib, args.min_time, "^" + re.escape(row) + "/")).get(row, {})
        spans, grows = verdict(again)
        if grows:
            failed.append(describe(row, spans))
    print(f"{len(times)} rows judged up to {args.max_kib} KiB")
    for line in failed:
        print("grows faster than N log N: " + line)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
