"""pyodbc executemany into the fake through the driver (/usr/bin/python3).

Run by insert_batches_e2e_test with the private Driver Manager configuration
in the environment; the data source is the first argument, the fake's plain
HTTP address the second. With fast_executemany pyodbc binds parameter
arrays, which the driver sends as one INSERT per batch (a refused batch
again in halves, down to the refused rows); plain executemany stays one
statement per row. Prints "ok <case>" per case, "ok all" at the
end, and exits non-zero at the first failure.
"""
import datetime
import decimal

import pyodbc

from pyodbc_fake import DSN, check, fake_post, fake_requests


def executions():
    """The jobs.query calls of executions with parameters."""
    requests = fake_requests()
    return [r for r in requests
            if r["endpoint"] == "jobs.query"
            and r.get("requestId", "").startswith("odbc_batch_")]


INSERT = ("INSERT INTO `shop.orders` (order_id, customer_id, amount, ordered_on) "
          "VALUES (?, ?, ?, ?)")


def orders(first, count):
    rows = []
    for i in range(count):
        amount = None if i % 7 == 3 else decimal.Decimal("%d.%02d" % (i, i % 100))
        day = None if i % 5 == 1 else datetime.date(2024, 1, 1) + datetime.timedelta(i % 300)
        rows.append((first + i, 1 + i % 3, amount, day))
    return rows


def stored(cursor, first, count):
    cursor.execute("SELECT order_id, customer_id, amount, ordered_on FROM `shop.orders` "
                   "WHERE order_id BETWEEN ? AND ? ORDER BY order_id",
                   first, first + count - 1)
    return [tuple(row) for row in cursor.fetchall()]


def main():
    connection = pyodbc.connect("DSN=" + DSN, autocommit=True)
    cursor = connection.cursor()

    # fast_executemany: 3,000 rows of four parameters in batches of 2,500.
    rows = orders(400000, 3000)
    cursor.fast_executemany = True
    fake_post("/_fake/reset", {})
    cursor.executemany(INSERT, rows)
    sent = executions()
    check("fast_executemany sends one statement per batch", len(sent), 2)
    check("the batches carry the rows", sorted(len(r["query"].split("), (")) for r in sent),
          [500, 2500])
    check("fast_executemany stores every row", stored(cursor, 400000, 3000), rows)

    # Plain executemany stays one statement per row.
    rows = orders(410000, 3)
    cursor.fast_executemany = False
    fake_post("/_fake/reset", {})
    cursor.executemany(INSERT, rows)
    check("plain executemany sends one statement per row", len(executions()), 3)
    check("plain executemany stores every row", stored(cursor, 410000, 3), rows)

    # Every column type of `types.all_types` that takes a parameter, with a
    # row of NULLs.
    cursor.fast_executemany = True
    typed = [
        (1000, "tëxt", b"\x00\xff", 7, 2.5, decimal.Decimal("12.34"),
         decimal.Decimal("-0.5"), True, datetime.date(2024, 2, 29),
         datetime.time(23, 59, 58), datetime.datetime(2024, 1, 2, 10, 11, 12)),
        (1001, None, None, None, None, None, None, None, None, None, None),
        (1002, "", b"", -9, -1.0, decimal.Decimal("0"), decimal.Decimal("1"),
         False, datetime.date(1970, 1, 1), datetime.time(0, 0, 0),
         datetime.datetime(1999, 12, 31, 23, 59, 59)),
    ]
    fake_post("/_fake/reset", {})
    cursor.executemany(
        "INSERT INTO `types.all_types` (id, t_string, t_bytes, t_int64, t_float64, "
        "t_numeric, t_bignumeric, t_bool, t_date, t_time, t_datetime) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", typed)
    check("every type in one statement", len(executions()), 1)
    cursor.execute(
        "SELECT id, t_string, t_bytes, t_int64, t_float64, t_numeric, t_bignumeric, "
        "t_bool, t_date, t_time, t_datetime FROM `types.all_types` "
        "WHERE id >= 1000 ORDER BY id")
    got = [tuple(row) for row in cursor.fetchall()]
    check("every type stored", [tuple(str(v) for v in row) for row in got],
          [tuple(str(v) for v in row) for row in typed])

    # A row the table refuses (a NULL order id): fast_executemany binds no
    # status array, so the call raises, naming the row; the other rows of
    # its batch and of the others are stored, each once.
    rows = orders(420000, 6000)
    rows[5499] = (None,) + rows[5499][1:]
    cursor.fast_executemany = True
    fake_post("/_fake/reset", {})
    message = None
    try:
        cursor.executemany(INSERT, rows)
    except pyodbc.Error as error:
        message = str(error)
    check("fast_executemany raises for a refused row",
          message is not None and "row 5500 failed first" in message, True)
    kept = stored(cursor, 420000, 6000)
    check("the good rows are stored once", kept, rows[:5499] + rows[5500:])

    print("ok all")


if __name__ == "__main__":
    main()
