#!/usr/bin/env python3
"""The bench table read by pages and through the storage read service, side
by side against one fake.

    bench/storage_side_by_side.py --fake build/testing/tarnwell_fake \\
        --bench build/bench/odbc_storage_bench --driver LIB \\
        [--rows 1000000] [--data /var/tmp/bench-1m.sqlite] [--runs 3] \\
        [--streams 1,2,4,8]

Starts `tarnwell_fake --seed bench:<rows>` once, then per run reads the
whole table (`SELECT *`, column-wise arrays of 1,000 rows) by pages and
through the storage path with each stream count, each in a fresh process
(peak RSS is the process's), in an order that alternates between runs so
drift of the machine falls on all alike. Prints the median rows/s end to
end, client CPU per row and peak RSS of each, and the ratio of each storage
figure to the paged one. Every run must read --rows rows and the same cells
as the paged path (the sum of one checksum per rowset); otherwise it stops
without printing a ratio. The SQLite file of --data keeps the seeded rows
between invocations.
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile


def start_fake(fake, rows, data, pki_dir):
    args = [fake, "--seed", "bench:%d" % rows, "--pki-dir", pki_dir]
    if data:
        args += ["--data", data]
    proc = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            text=True)
    line = proc.stdout.readline()
    if not line:
        sys.exit("storage_side_by_side: the fake printed nothing")
    return proc, json.loads(line)


def measure(bench, driver, endpoints, streams):
    args = [bench, "--driver", driver, "--https", endpoints["https"],
            "--grpcs", endpoints["grpcs"], "--ca", endpoints["ca"],
            "--key", endpoints["sa_key"], "--streams", str(streams)]
    out = subprocess.run(args, capture_output=True, text=True, check=False)
    if out.returncode != 0:
        sys.exit("storage_side_by_side: %s failed: %s" % (" ".join(args), out.stderr))
    figures = dict(p.split("=", 1) for p in out.stdout.split())
    return {k: (v if k == "checksum" else float(v)) for k, v in figures.items()}


def check_results(figures, rows):
    """Stops unless every run read --rows rows, and the cells of every
    storage run sum to the paged path's checksum: a path that drops or
    changes rows would otherwise print a rate for less work."""
    paged = {f["checksum"] for f in figures[0]}
    for mode, runs in figures.items():
        name = "paged" if mode == 0 else "storage x%d" % mode
        for f in runs:
            if int(f["rows"]) != rows:
                sys.exit("storage_side_by_side: %s read %d rows, not %d" %
                         (name, int(f["rows"]), rows))
            if len(paged) != 1 or f["checksum"] not in paged:
                sys.exit("storage_side_by_side: %s read other cells than the "
                         "paged path (checksum %s, paged %s)" %
                         (name, f["checksum"], ", ".join(sorted(paged))))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--fake", required=True)
    parser.add_argument("--bench", required=True)
    parser.add_argument("--driver", required=True)
    parser.add_argument("--rows", type=int, default=1000000)
    parser.add_argument("--data")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--streams", default="1,2,4,8")
    args = parser.parse_args()
    modes = [0] + [int(s) for s in args.streams.split(",")]
    with tempfile.TemporaryDirectory() as pki:
        proc, endpoints = start_fake(args.fake, args.rows, args.data, pki)
        try:
            figures = {m: [] for m in modes}
            for run in range(args.runs):
                order = modes if run % 2 == 0 else list(reversed(modes))
                for m in order:
                    figures[m].append(measure(args.bench, args.driver, endpoints, m))
        finally:
            proc.stdin.close()
            proc.wait()
    check_results(figures, args.rows)
    def median(m, key):
        return statistics.median(f[key] for f in figures[m])
    paged = median(0, "e2e_rows_per_s")
    print("%d rows, %d runs, medians" % (args.rows, args.runs))
    print("%-12s %14s %8s %12s %14s" % ("path", "rows/s", "ratio", "cpu us/row", "peak RSS MiB"))
    for m in modes:
        rate = median(m, "e2e_rows_per_s")
        print("%-12s %14.0f %8.2f %12.3f %14.1f" % (
            "paged" if m == 0 else "storage x%d" % m, rate, rate / paged,
            median(m, "cpu_us_per_row"), median(m, "peak_rss_kib") / 1024))


if __name__ == "__main__":
    main()
