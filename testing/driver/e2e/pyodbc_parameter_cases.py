"""Statement texts and parameters through pyodbc (/usr/bin/python3).

Run by parameters_e2e_test with the private Driver Manager configuration in
the environment; the data source is the first argument, the fake's plain
HTTP address the second. Prints "ok <case>" per case, "ok all" at the end,
and exits non-zero at the first failure.
"""
import pyodbc

from pyodbc_fake import DSN, check, fake_post, fake_requests


def received_queries():
    requests = fake_requests()
    return [r["query"] for r in requests if r.get("query")]


def main():
    connection = pyodbc.connect("DSN=" + DSN, autocommit=True)
    cursor = connection.cursor()
    count = "SELECT COUNT(*) FROM `shop.orders`"
    before = cursor.execute(count).fetchone()[0]

    # pyodbc passes the text with its length: all of it reaches the service,
    # which refuses a text holding a zero character; no row is deleted.
    text = "DELETE FROM `demo-project.shop.orders`\x00 WHERE order_id = 102"
    fake_post("/_fake/reset", {})
    try:
        cursor.execute(text)
        failed = None
    except pyodbc.Error as error:
        failed = error.args[0]
    check("text with a zero character refused", failed, "42000")
    check("the whole text was sent", set(received_queries()), {text})
    check("no row deleted", cursor.execute(count).fetchone()[0], before)

    # An empty text parameter is the empty string.
    cursor.execute("SELECT ? AS v", "")
    check("empty string parameter", cursor.fetchone()[0], "")
    cursor.execute("SELECT LENGTH(?) AS n", "")
    check("empty string has length 0", int(cursor.fetchone()[0]), 0)
    connection.close()
    print("ok all")


if __name__ == "__main__":
    main()
