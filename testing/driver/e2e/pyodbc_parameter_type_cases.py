"""Python values as parameters through pyodbc (/usr/bin/python3).

Run by parameter_types_e2e_test with the private Driver Manager
configuration in the environment; the data source is the first argument,
the fake's plain HTTP address the second. `SELECT ?` gives each value back
with the type pyodbc declared for it. Prints "ok <case>" per case, "ok all"
at the end, and exits non-zero at the first failure.
"""
import datetime
import decimal

import pyodbc

from pyodbc_fake import DSN, check, fake_post, fake_requests


def sent_parameter_types():
    requests = fake_requests()
    return [r.get("parameterTypes", []) for r in requests
            if r.get("query") and not r.get("dryRun")]


CASES = [
    # name, value, service type sent, Python type read back
    ("date", datetime.date(2024, 1, 31), "DATE", datetime.date),
    ("datetime", datetime.datetime(2024, 1, 31, 10, 20, 30), "TIMESTAMP",
     datetime.datetime),
    ("datetime with microseconds",
     datetime.datetime(2024, 1, 31, 10, 20, 30, 250000), "TIMESTAMP",
     datetime.datetime),
    ("decimal", decimal.Decimal("12345.67"), "NUMERIC", decimal.Decimal),
    ("decimal with ten fraction digits", decimal.Decimal("1.0123456789"),
     "BIGNUMERIC", decimal.Decimal),
    ("int", 42, "INT64", int),
    ("float", 0.5, "FLOAT64", float),
    ("bool", True, "BOOL", bool),
    ("bytes", b"\x00\xffABC", "BYTES", bytes),
    ("str", "héllo", "STRING", str),
]


def main():
    connection = pyodbc.connect("DSN=" + DSN, autocommit=True)
    cursor = connection.cursor()
    for name, value, service_type, python_type in CASES:
        fake_post("/_fake/reset", {})
        row = cursor.execute("SELECT ? AS v", value).fetchone()
        check(name + " sent as " + service_type, sent_parameter_types(),
              [[service_type]])
        check(name + " read back as " + python_type.__name__,
              type(row[0]), python_type)
        check(name + " read back unchanged", row[0], value)
    # A Python value compared with a column is sent as the column's type.
    fake_post("/_fake/reset", {})
    count = cursor.execute(
        "SELECT COUNT(*) FROM `types.all_types` WHERE t_numeric > ?",
        2).fetchone()[0]
    check("numeric column compared with an int", count, 1)
    check("the int sent as the column's type", sent_parameter_types(),
          [["NUMERIC"]])
    connection.close()
    print("ok all")


if __name__ == "__main__":
    main()
