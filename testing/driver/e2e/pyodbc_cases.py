"""Cases run through pyodbc (/usr/bin/python3) against the local fake.

Run by clients_e2e_test with the private Driver Manager configuration in
the environment; the data source is the first argument, the fake's plain
HTTP address the second. Prints "ok <case>" per case and exits non-zero at
the first failure.
"""
import datetime
import decimal

import pyodbc

from pyodbc_fake import DSN, check, fake_post, fake_requests


def transaction_queries():
    """The BEGIN, COMMIT and ROLLBACK texts the fake received, in order."""
    requests = fake_requests()
    words = ("BEGIN", "COMMIT", "ROLLBACK")
    return [r["query"].split()[0].upper() for r in requests
            if r.get("query", "").split()[:1]
            and r["query"].split()[0].upper() in words]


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
        ("datetime", "t_timestamp", datetime.datetime(2021, 1, 1, 0, 0, 0)),
    ]
    for name, column, value in kinds:
        cursor.execute(
            "SELECT id FROM `types.all_types` WHERE %s = ? ORDER BY id" % column,
            value)
        check("parameter " + name, [r[0] for r in cursor.fetchall()], [1])
    # A time goes as its text (the fake compares texts, not times).
    cursor.execute("SELECT ? AS t", datetime.time(23, 59, 59))
    check("parameter time", str(cursor.fetchone()[0])[:8], "23:59:59")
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

    # rowcount of an UPDATE, and nextset() over a script's results.
    cursor.execute("UPDATE `shop.orders` SET amount = amount WHERE customer_id = 1")
    check("rowcount", cursor.rowcount, 2)
    cursor.execute("SELECT 1 AS a; SELECT 2 AS b")
    check("first set", cursor.fetchone()[0], 1)
    check("nextset", cursor.nextset(), True)
    check("second set", cursor.fetchone()[0], 2)
    check("no further set", cursor.nextset(), False)

    cursor.execute("SELECT name FROM `shop.customers` WHERE customer_id = ?", 2)
    check("parameterised query", cursor.fetchall()[0][0], "Grace Hopper")

    # A date filter built from the advertised scalar functions, and a
    # procedure call for a return value, which the driver refuses.
    cursor.execute(
        "SELECT id, {fn MONTHNAME(t_date)} FROM `types.all_types` WHERE "
        "{fn YEAR(t_date)} = 2024 AND {fn DAYOFMONTH(t_date)} = 29 AND "
        "{fn TIMESTAMPDIFF(SQL_TSI_DAY, t_date, {fn CURDATE()})} > 0")
    check("scalar functions in a filter", [tuple(r) for r in cursor.fetchall()],
          [(1, "February")])
    try:
        cursor.execute("{?=call shop.ping}")
    except pyodbc.Error as error:
        check("return value call refused", error.args[0], "HYC00")
    else:
        raise SystemExit("return value call: no error")

    # The schema list and the table types, though the data source names a
    # catalog: pyodbc passes the empty strings as given.
    rows = cursor.tables(catalog="", schema="%", table="").fetchall()
    check("schema list", sorted(r.table_schem for r in rows), ["shop", "types"])
    check("schema list has no catalog", {r.table_cat for r in rows}, {None})
    rows = cursor.tables(catalog="", schema="", table="", tableType="%").fetchall()
    check("table types", [r.table_type for r in rows],
          ["TABLE", "VIEW", "EXTERNAL", "MATERIALIZED VIEW", "SNAPSHOT"])
    # An absent catalog is the data source's.
    rows = cursor.tables(schema="shop", table="customers").fetchall()
    check("tables of the current catalog",
          [(r.table_cat, r.table_name) for r in rows],
          [("demo-project", "customers")])
    connection.close()

    # Autocommit on sends no transaction statement.
    fake_post("/_fake/reset", {})
    connection = pyodbc.connect("DSN=" + DSN, autocommit=True)
    connection.cursor().execute("SELECT 1").fetchall()
    connection.close()
    check("autocommit on: no transaction", transaction_queries(), [])

    # pyodbc's default is autocommit off: one BEGIN, commit() sends COMMIT.
    fake_post("/_fake/reset", {})
    connection = pyodbc.connect("DSN=" + DSN)
    cursor = connection.cursor()
    cursor.execute("SELECT 1").fetchall()
    cursor.execute("SELECT 2").fetchall()
    connection.commit()
    connection.close()
    check("autocommit off: BEGIN, COMMIT", transaction_queries(),
          ["BEGIN", "COMMIT"])

    # On a session, closing with work pending rolls it back: a second
    # connection does not see the row.
    connection = pyodbc.connect("DSN=" + DSN + ";EnableSession=1")
    connection.cursor().execute(
        "INSERT INTO `shop.customers` VALUES (8001, 'Pending', NULL, NULL)")
    connection.close()
    other = pyodbc.connect("DSN=" + DSN, autocommit=True)
    count = other.cursor().execute(
        "SELECT COUNT(*) FROM `shop.customers` WHERE customer_id = 8001"
    ).fetchone()[0]
    other.close()
    check("closing rolls back", int(count), 0)

    executed_columns()


def executed_columns():
    """A parameterised query is prepared, then executed: its values come as
    the type of the result returned, not the type the dry run described
    (the fake describes every column as STRING in its dry runs here)."""
    fake_post("/_fake/knobs", {"dry_run_column_type": "STRING"})
    try:
        connection = pyodbc.connect("DSN=" + DSN, autocommit=True)
        cursor = connection.cursor()
        for polls in (0, 2):
            fake_post("/_fake/knobs", {"incomplete_polls": polls})
            row = cursor.execute(
                "SELECT COUNT(*) AS n FROM `shop.orders` WHERE customer_id >= ?",
                0).fetchone()
            check("parameterised COUNT(*) as int, %d polls" % polls,
                  (type(row[0]), row[0]), (int, 3))
            check("its description, %d polls" % polls,
                  cursor.description[0][1], int)
        connection.close()
    finally:
        fake_post("/_fake/knobs", {"dry_run_column_type": "",
                                   "incomplete_polls": 0})


if __name__ == "__main__":
    main()
