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

    # Every Python parameter kind, and None: each finds row 1 of the
    # types table through a comparison with its column.
    kinds = [
        ("int", "t_int64", -9223372036854775808),
        ("float", "t_float64", 0.1),
        ("str", "id", "1"),
        ("bool", "t_bool", True),
        ("decimal", "t_numeric", decimal.Decimal("12345678.91")),
        ("date", "t_date", datetime.date(2024, 2, 29)),
        ("bytes", "t_bytes", b"\x00\xff\x10"),
    ]
    for name, column, value in kinds:
        cursor.execute(
            "SELECT id FROM `types.all_types` WHERE %s = ? ORDER BY id" % column,
            value)
        check("parameter " + name, [r[0] for r in cursor.fetchall()], [1])
    cursor.execute("SELECT COUNT(*) FROM `types.all_types` WHERE ? IS NULL", None)
    check("parameter None", int(cursor.fetchone()[0]), 4)

    # The values come back as their Python types.
    cursor.execute(
        "SELECT t_int64, t_float64, t_bool, t_numeric, t_date, t_bytes, "
        "t_string FROM `types.all_types` WHERE id = 1")
    row = cursor.fetchone()
    check("int value", row[0], -9223372036854775808)
    check("float value", row[1], 0.1)
    check("bool value", row[2], True)
    check("decimal value", decimal.Decimal(str(row[3])),
          decimal.Decimal("12345678.91"))
    check("date value", row[4], datetime.date(2024, 2, 29))
    check("bytes value", bytes(row[5]), b"\x00\xff\x10")
    check("str value", row[6], "héllo 数据 😀 e\u0301")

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
