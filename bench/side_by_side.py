#!/usr/bin/env python3
"""Compares two builds of the driver side by side against one fake.

    bench/side_by_side.py --fake build/testing/tarnwell_fake \\
        --figures build/bench/odbc_figures_bench \\
        [--data /var/tmp/bench.sqlite] [--runs 5] [--connects 50] \\
        [--delays 0,20] BASELINE.so CANDIDATE.so

Starts `tarnwell_fake --seed bench,demo` once, then alternates the two
libraries over the runs (A B, then B A, ...) so drift of the machine falls on
both alike. Each run measures, per library:
  - the 1M-row fetch (column-wise arrays of 1,000 rows): rows/s after
    SQLExecDirect returns, rows/s end to end, client CPU per row, peak RSS,
    page faults, SQLExecDirect time and the first SQLFetch after it;
  - connect + disconnect, `--connects` times (the median of the warm ones
    after the first is the figure, with its client CPU; the first connect
    of the process is a figure of its own);
  - SQLExecDirect of a one-row SELECT (median of 10);
  - pyodbc fetchmany(10000) over the 1M rows (with /usr/bin/python3).
With --delays, every REST answer of the fake (the token endpoint's
included) waits that many milliseconds (its "*" delay knob), and the fetch
and statement figures are taken at each delay, named "<figure>@<N>ms"; the
connect figures are taken at the first delay only. The statement figures
also give the first execution on the fresh connection and the median of
the warm ones after it, and the client CPU of each (execution and fetch).
Every fetch reports its row count and a checksum of the cells (the C
program's and the pyodbc step's each); the script stops when the two
libraries' differ, since their timings would not compare the same work. It
refuses the same library given twice before it starts anything.
Prints min/median/max per library and the ratio of the medians
(candidate / baseline). The SQLite file of --data keeps the seeded rows
between invocations; seeding a million rows takes a while the first time.
"""

import argparse
import hashlib
import json
import os
import statistics
import subprocess
import sys
import tempfile
import urllib.request

PYODBC_FETCH = r"""
import hashlib, sys, time, pyodbc
conn = pyodbc.connect(sys.argv[1], autocommit=True)
cur = conn.cursor()
start = time.monotonic()
cur.execute("SELECT * FROM `demo-project.bench.rows`")
rows = 0
checksum = 0
# Only the execute and the fetches are timed; the checksum (the sum of one
# hash per row, so independent of the order) is taken between them.
elapsed = time.monotonic() - start
while True:
    start = time.monotonic()
    chunk = cur.fetchmany(10000)
    elapsed += time.monotonic() - start
    if not chunk:
        break
    rows += len(chunk)
    for row in chunk:
        digest = hashlib.blake2b(repr(tuple(row)).encode(), digest_size=8)
        checksum = (checksum + int.from_bytes(digest.digest(), "little")) % (1 << 64)
print(rows / elapsed, rows, "%016x" % checksum)
"""


def start_fake(fake, data, pki_dir):
    args = [fake, "--seed", "bench,demo", "--pki-dir", pki_dir]
    if data:
        args += ["--data", data]
    proc = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            text=True)
    line = proc.stdout.readline()
    if not line:
        sys.exit("side_by_side: the fake printed nothing")
    return proc, json.loads(line)


def figures_line(figures, library, endpoints, mode, *extra):
    args = [figures, "--driver", library, "--https", endpoints["https"],
            "--ca", endpoints["ca"], "--key", endpoints["sa_key"],
            "--mode", mode, *extra]
    out = subprocess.run(args, check=True, capture_output=True, text=True)
    return dict(pair.split("=", 1) for pair in out.stdout.split())


def set_every_answer_delay(endpoints, delay_ms):
    request = urllib.request.Request(
        endpoints["http"] + "/_fake/knobs",
        data=json.dumps({"endpoint": "*", "delay_ms": delay_ms}).encode(),
        headers={"Content-Type": "application/json"}, method="POST")
    with urllib.request.urlopen(request) as answer:
        answer.read()


def measure_at_delays(figures, library, endpoints, connects, delays):
    result = {}
    for index, delay in enumerate(delays):
        set_every_answer_delay(endpoints, delay)
        figures_at = measure(figures, library, endpoints,
                             connects if index == 0 else 0)
        for key, value in figures_at.items():
            result[key if len(delays) == 1 else
                   "{}@{}ms".format(key, delay)] = value
    return result


def measure(figures, library, endpoints, connects):
    result = {}
    fetch = figures_line(figures, library, endpoints, "fetch")
    for key in ("fetch_rows_per_s", "e2e_rows_per_s", "cpu_us_per_row",
                "peak_rss_kib", "page_faults", "execute_s", "first_fetch_s"):
        result[key] = float(fetch[key])
    result["fetch_rows"] = int(fetch["rows"])
    result["fetch_checksum"] = fetch["checksum"]
    if connects:
        connect = figures_line(figures, library, endpoints, "connect",
                               "--count", str(connects))
        connects_ms = [float(v) for v in connect["connect_ms"].split(",")]
        result["connect_ms"] = statistics.median(connects_ms[1:] or connects_ms)
        # The first connect of the process pays the loader and set-up.
        result["first_connect_ms"] = connects_ms[0]
        cpu_ms = [float(v) for v in connect["connect_cpu_ms"].split(",")]
        result["connect_cpu_ms"] = statistics.median(cpu_ms[1:] or cpu_ms)
    first = figures_line(figures, library, endpoints, "first_row", "--count",
                         "10")
    executions = [float(v) for v in first["execute_ms"].split(",")]
    result["limit1_execute_ms"] = statistics.median(executions)
    result["first_statement_ms"] = executions[0]
    result["warm_statement_ms"] = statistics.median(executions[1:])
    statement_cpu = [float(v) for v in first["statement_cpu_ms"].split(",")]
    result["first_statement_cpu_ms"] = statement_cpu[0]
    result["warm_statement_cpu_ms"] = statistics.median(statement_cpu[1:])
    connection = ("Driver={};OAuthMechanism=0;KeyFilePath={};"
                  "PrivateEndpointLinkUris=TARNWELL={};TrustedCerts={};"
                  "Catalog=demo-project;").format(
                      library, endpoints["sa_key"], endpoints["https"],
                      endpoints["ca"])
    out = subprocess.run(["/usr/bin/python3", "-c", PYODBC_FETCH, connection],
                         check=True, capture_output=True, text=True)
    rate, rows, checksum = out.stdout.split()
    result["pyodbc_fetchmany_rows_per_s"] = float(rate)
    result["pyodbc_rows"] = int(rows)
    result["pyodbc_checksum"] = checksum
    return result


# The figures that say what was fetched, not how fast (named with their
# delay, "<figure>@<N>ms", when several delays are measured).
RESULT_KEYS = ("fetch_rows", "fetch_checksum", "pyodbc_rows",
               "pyodbc_checksum")


def is_result_key(key):
    return key.split("@", 1)[0] in RESULT_KEYS


def check_same_results(samples, libraries):
    """Stops unless every run of both libraries fetched the same rows."""
    seen = {}
    for lib in libraries:
        for sample in samples[lib]:
            for key, value in sample.items():
                if is_result_key(key):
                    seen.setdefault(key, {}).setdefault(value, set()).add(lib)
    for key, values in seen.items():
        if len(values) > 1:
            detail = "; ".join(
                "{} from {}".format(value, ", ".join(sorted(libs)))
                for value, libs in sorted(values.items(), key=str))
            sys.exit("side_by_side: the libraries returned different results "
                     "({}: {})".format(key, detail))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--fake", required=True)
    parser.add_argument("--figures", required=True)
    parser.add_argument("--data")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--connects", type=int, default=50)
    parser.add_argument("--delays", default="0",
                        help="milliseconds per REST answer, comma-separated")
    parser.add_argument("baseline")
    parser.add_argument("candidate")
    args = parser.parse_args()
    delays = [int(d) for d in args.delays.split(",")]
    libraries = [os.path.abspath(args.baseline),
                 os.path.abspath(args.candidate)]
    if os.path.realpath(libraries[0]) == os.path.realpath(libraries[1]):
        sys.exit("side_by_side: the baseline and the candidate are the same "
                 "path ({}): give two different builds".format(libraries[0]))
    samples = {lib: [] for lib in libraries}
    with tempfile.TemporaryDirectory() as pki_dir:
        proc, endpoints = start_fake(args.fake, args.data, pki_dir)
        try:
            for run in range(args.runs):
                order = libraries if run % 2 == 0 else libraries[::-1]
                for lib in order:
                    samples[lib].append(
                        measure_at_delays(args.figures, lib, endpoints,
                                          args.connects, delays))
                check_same_results(samples, libraries)
                print("run {} of {} done".format(run + 1, args.runs),
                      file=sys.stderr)
        finally:
            proc.stdin.close()
            proc.wait()
    for key, value in samples[libraries[0]][0].items():
        if is_result_key(key):
            print("{:30} {}".format(key, value))
    keys = [k for k in samples[libraries[0]][0] if not is_result_key(k)]
    print("{:30} {:>32} {:>32} {:>8}".format(
        "figure", "baseline min/median/max", "candidate min/median/max",
        "ratio"))
    for key in keys:
        cells = []
        medians = []
        for lib in libraries:
            values = [s[key] for s in samples[lib]]
            medians.append(statistics.median(values))
            cells.append("{:.4g}/{:.4g}/{:.4g}".format(
                min(values), medians[-1], max(values)))
        ratio = medians[1] / medians[0] if medians[0] else float("nan")
        print("{:30} {:>32} {:>32} {:>8.3f}".format(key, cells[0], cells[1],
                                                     ratio))


if __name__ == "__main__":
    main()
