#!/usr/bin/env python3
"""Peak memory of one large value through pyodbc and the driver.

    bench/big_values_memory.py --fake build/testing/tarnwell_fake \\
        [--param-mb 100] [--row-mb 50] \\
        [--c-probe build/bench/odbc_big_values_bench] DRIVER.so [DRIVER.so ...]

Starts `tarnwell_fake --seed demo`, then for each library runs, each in a
fresh /usr/bin/python3 process: a string parameter of --param-mb million
characters (`SELECT LENGTH(?)`), and a row of one --row-mb million
character cell fetched whole. Prints the peak RSS of the process above
what it held once connected, in MB. The figures include pyodbc's own
copies of the value (the Python string and its wide-character buffer).
With --c-probe, the same two values go through the C program as well
(libodbc alone, the value bound as SQL_C_CHAR): the driver's part alone.
"""

import argparse
import json
import subprocess
import sys
import tempfile

PROBE = r"""
import resource, sys, pyodbc
connection, mode, n = sys.argv[1], sys.argv[2], int(sys.argv[3])
conn = pyodbc.connect(connection, autocommit=True)
cur = conn.cursor()
cur.execute("SELECT 1")
cur.fetchall()
base = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
if mode == "param":
    value = "x" * n
    cur.execute("SELECT LENGTH(?) AS n", value)
    got = cur.fetchone()[0]
else:
    cur.execute("SELECT printf('%.*c', {}, 'x') AS s".format(n))
    got = len(cur.fetchone()[0])
if got != n:
    sys.exit("the value came back as {} characters, not {}".format(got, n))
peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
print((peak - base) / 1024.0)
"""


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--fake", required=True)
    parser.add_argument("--param-mb", type=int, default=100)
    parser.add_argument("--row-mb", type=int, default=50)
    parser.add_argument("--c-probe")
    parser.add_argument("libraries", nargs="+")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as pki_dir:
        fake = subprocess.Popen(
            [args.fake, "--seed", "demo", "--pki-dir", pki_dir],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        try:
            endpoints = json.loads(fake.stdout.readline())
            columns = ["param peak MB", "row peak MB"]
            if args.c_probe:
                columns += ["C param MB", "C row MB"]
            print("{:40}".format("library") +
                  "".join(" {:>16}".format(c) for c in columns))
            for library in args.libraries:
                connection = (
                    "Driver={};OAuthMechanism=0;KeyFilePath={};"
                    "PrivateEndpointLinkUris=TARNWELL={};TrustedCerts={};"
                    "Catalog=demo-project;").format(
                        library, endpoints["sa_key"], endpoints["https"],
                        endpoints["ca"])
                figures = []
                for mode, mb in (("param", args.param_mb), ("row", args.row_mb)):
                    out = subprocess.run(
                        ["/usr/bin/python3", "-c", PROBE, connection, mode,
                         str(mb * 1000 * 1000)],
                        check=True, capture_output=True, text=True)
                    figures.append(float(out.stdout.strip()))
                if args.c_probe:
                    for mode, mb in (("param", args.param_mb),
                                     ("row", args.row_mb)):
                        out = subprocess.run(
                            [args.c_probe, connection, mode,
                             str(mb * 1000 * 1000)],
                            check=True, capture_output=True, text=True)
                        figures.append(float(out.stdout.strip()))
                print("{:40}".format(library) +
                      "".join(" {:>16.0f}".format(f) for f in figures))
        finally:
            fake.stdin.close()
            fake.wait()


if __name__ == "__main__":
    sys.exit(main())
