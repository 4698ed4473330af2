"""Values read through pyodbc (/usr/bin/python3) from the local fake.

Run by values_e2e_test with the private Driver Manager configuration in the
environment; the data source is the first argument. Prints "ok <case>" per
case, "ok all cases" at the end, and exits non-zero at the first failure.
"""
import datetime
import decimal
import sys

import pyodbc

DSN = sys.argv[1]


def check(name, got, expected):
    if got != expected:
        raise SystemExit("%s: got %r, expected %r" % (name, got, expected))
    print("ok", name)


def main():
    connection = pyodbc.connect("DSN=" + DSN, autocommit=True)
    cursor = connection.cursor()

    cursor.execute("SELECT * FROM `types.all_types` ORDER BY id")
    names = [column[0] for column in cursor.description]
    rows = [dict(zip(names, row)) for row in cursor.fetchall()]
    check("every row", [row["id"] for row in rows], [1, 2, 3, 4])
    first, second, third = rows[0], rows[1], rows[2]
    check("interval of both halves", first["t_interval"], "1-2 3 4:5:6.5")
    check("zero interval", third["t_interval"], "0-0 0 0:0:0")
    check("null interval", second["t_interval"], None)
    # pyodbc reads times as SQL_TIME_STRUCT, which has no fraction.
    check("time", first["t_time"], datetime.time(23, 59, 59))
    check("whole-second time", third["t_time"], datetime.time(0, 0, 0))
    check("numeric", first["t_numeric"], decimal.Decimal("12345678.91"))
    check("bignumerics", [row["t_bignumeric"] for row in rows],
          [decimal.Decimal("-1e-36"), None, decimal.Decimal(0),
           decimal.Decimal("0.00001")])
    check("values after the interval", (first["t_geography"], first["t_json"]),
          ("POINT(1 2)", '{"a":[1,2]}'))

    connection.close()
    print("ok all cases")


if __name__ == "__main__":
    main()
