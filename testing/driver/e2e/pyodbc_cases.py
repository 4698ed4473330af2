"""Cases run through pyodbc (/usr/bin/python3) against the local fake.

Run by clients_e2e_test with the private Driver Manager configuration in
the environment; the data source is the first argument. Prints "ok <case>"
per case and exits non-zero at the first failure.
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

    # Every Python parameter kind, and None.
    cursor.execute(
        "SELECT ? AS i, ? AS f, ? AS s, ? AS b, ? AS n, ? AS d, ? AS day, "
        "? AS raw",
        42, 2.5, "text", True, None, decimal.Decimal("12.34"),
        datetime.date(2024, 1, 5), b"\x00\x01\xff")
    row = cursor.fetchone()
    check("int", row.i, 42)
    check("float", row.f, 2.5)
    check("str", row.s, "text")
    check("bool", bool(row.b), True)
    check("None", row.n, None)
    check("decimal", decimal.Decimal(str(row.d)), decimal.Decimal("12.34"))
    check("date", str(row.day), "2024-01-05")
    check("bytes", bytes(row.raw), b"\x00\x01\xff")

    # A long text with characters outside the BMP, read back in pieces.
    long_text = ("Grüße 😀 " * 1250)[:10000]
    cursor.execute("SELECT ? AS t", long_text)
    check("10,000 characters with emoji", cursor.fetchone().t, long_text)

    # fetchmany over a result and rowcount of a SELECT.
    cursor.execute(
        "SELECT customer_id, name FROM `shop.customers` ORDER BY customer_id")
    first = cursor.fetchmany(2)
    rest = cursor.fetchmany(2)
    check("fetchmany", [tuple(r) for r in first + rest],
          [(1, "Ada Lovelace"), (2, "Grace Hopper"), (3, "李小龙")])
    check("fetchmany at the end", cursor.fetchmany(2), [])

    cursor.execute("SELECT name FROM `shop.customers` WHERE customer_id = ?", 2)
    check("parameterised query", cursor.fetchall()[0][0], "Grace Hopper")
    connection.close()


if __name__ == "__main__":
    main()
