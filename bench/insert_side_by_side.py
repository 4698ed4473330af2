#!/usr/bin/env python3
"""Compares executemany with two builds of the driver against one fake.

    bench/insert_side_by_side.py --fake build/testing/tarnwell_fake \\
        --insert build/bench/odbc_insert_bench [--runs 3] \\
        [--rows 1000,10000] BASELINE.so CANDIDATE.so

Alternates the two libraries over the runs (A B, then B A, ...) so drift
of the machine falls on both alike, and starts a fresh `tarnwell_fake
--seed demo` for every load: the fake keeps every job it ran and each write
gets slower with them, which would favour whichever load came first. Each
run loads, per library and per row count, four-column rows into
`shop.orders`:
  - odbc_insert_bench --form plain: SQLPrepare, one SQLExecute per row;
  - odbc_insert_bench --form array: the rows as parameter arrays, one
    SQLExecute;
  - pyodbc executemany, plain and with fast_executemany (/usr/bin/python3).
For each it records rows/s and the executions sent (jobs.query calls
carrying the driver's parameter-set request ids, from the fake's request
record), and prints min/median/max per library with the ratio of the
medians (candidate / baseline) and the requests per 10,000 parameters.
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import urllib.request

PARAMETERS_PER_ROW = 4

PYODBC_LOAD = r"""
import datetime, decimal, sys, time, pyodbc
connection, rows, first, fast = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4] == "1"
conn = pyodbc.connect(connection, autocommit=True)
cur = conn.cursor()
# Literal ids: only the load itself sends parameters.
cur.execute("DELETE FROM `shop.orders` WHERE order_id >= %d" % first)
data = [(first + i, 1 + i % 3, decimal.Decimal("%d.%02d" % (i % 10000, i % 100)),
         datetime.date(2024, 1 + i % 12, 1 + i % 28)) for i in range(rows)]
cur.fast_executemany = fast
start = time.monotonic()
cur.executemany("INSERT INTO `shop.orders` (order_id, customer_id, amount, ordered_on) "
                "VALUES (?, ?, ?, ?)", data)
seconds = time.monotonic() - start
stored = cur.execute("SELECT COUNT(*) FROM `shop.orders` WHERE order_id >= %d" % first).fetchone()[0]
if stored != rows:
    sys.exit("stored %d rows of %d" % (stored, rows))
print("rows=%d seconds=%.4f rows_per_s=%.1f" % (rows, seconds, rows / seconds))
"""

FIRST_ID = 1000000


def start_fake(fake, pki_dir):
    proc = subprocess.Popen([fake, "--seed", "demo", "--pki-dir", pki_dir],
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            text=True)
    line = proc.stdout.readline()
    if not line:
        sys.exit("insert_side_by_side: the fake printed nothing")
    return proc, json.loads(line)


def fake_call(endpoints, route, body=None):
    data = None if body is None else json.dumps(body).encode()
    request = urllib.request.Request(endpoints["http"] + route, data=data,
                                     method="GET" if body is None else "POST")
    with urllib.request.urlopen(request, timeout=60) as answer:
        return json.load(answer)


def executions(endpoints):
    record = fake_call(endpoints, "/_fake/requests")
    return sum(1 for r in record["requests"]
               if r["endpoint"] == "jobs.query"
               and r.get("requestId", "").startswith("odbc_batch_"))


def parse(line):
    return dict(pair.split("=", 1) for pair in line.split())


def load(args, library, endpoints, form, rows):
    if form.startswith("pyodbc"):
        connection = ("Driver={};OAuthMechanism=0;KeyFilePath={};"
                      "PrivateEndpointLinkUris=TARNWELL={};TrustedCerts={};"
                      "Catalog=demo-project;").format(
                          library, endpoints["sa_key"], endpoints["https"],
                          endpoints["ca"])
        command = ["/usr/bin/python3", "-c", PYODBC_LOAD, connection,
                   str(rows), str(FIRST_ID),
                   "1" if form == "pyodbc_fast" else "0"]
    else:
        command = [args.insert, "--driver", library, "--https",
                   endpoints["https"], "--ca", endpoints["ca"], "--key",
                   endpoints["sa_key"], "--rows", str(rows), "--form", form,
                   "--first-id", str(FIRST_ID)]
    fake_call(endpoints, "/_fake/reset", {})
    out = subprocess.run(command, check=True, capture_output=True, text=True)
    figures = parse(out.stdout)
    return float(figures["rows_per_s"]), executions(endpoints)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--fake", required=True)
    parser.add_argument("--insert", required=True)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--rows", default="1000,10000")
    parser.add_argument("--forms", default="plain,array,pyodbc_plain,pyodbc_fast")
    parser.add_argument("baseline")
    parser.add_argument("candidate")
    args = parser.parse_args()
    libraries = [os.path.abspath(args.baseline),
                 os.path.abspath(args.candidate)]
    cases = [(form, int(rows)) for rows in args.rows.split(",")
             for form in args.forms.split(",")]
    samples = {(lib, case): [] for lib in libraries for case in cases}
    requests = {}
    for run in range(args.runs):
        order = libraries if run % 2 == 0 else libraries[::-1]
        for lib in order:
            for case in cases:
                with tempfile.TemporaryDirectory() as pki_dir:
                    proc, endpoints = start_fake(args.fake, pki_dir)
                    try:
                        rate, sent = load(args, lib, endpoints, *case)
                    finally:
                        proc.stdin.close()
                        proc.wait()
                print("  {} {} {}: {:.4g} rows/s, {} requests".format(
                    "baseline" if lib == libraries[0] else "candidate",
                    *case, rate, sent), file=sys.stderr)
                samples[(lib, case)].append(rate)
                requests[(lib, case)] = sent
        print("run {} of {} done".format(run + 1, args.runs),
              file=sys.stderr)
    print("{:22} {:>26} {:>26} {:>8} {:>16}".format(
        "rows/s", "baseline min/median/max", "candidate min/median/max",
        "ratio", "req/10k params"))
    for case in cases:
        cells, medians = [], []
        for lib in libraries:
            values = samples[(lib, case)]
            medians.append(statistics.median(values))
            cells.append("{:.4g}/{:.4g}/{:.4g}".format(
                min(values), medians[-1], max(values)))
        parameters = case[1] * PARAMETERS_PER_ROW
        per_10k = "{:.4g} -> {:.4g}".format(
            *(requests[(lib, case)] * 10000 / parameters for lib in libraries))
        ratio = medians[1] / medians[0] if medians[0] else float("nan")
        print("{:22} {:>26} {:>26} {:>8.2f} {:>16}".format(
            "{} {}".format(case[0], case[1]), cells[0], cells[1], ratio,
            per_10k))


if __name__ == "__main__":
    main()
