"""Transactions through pyodbc (/usr/bin/python3) against the local fake in
its default mode, which refuses transaction statements outside sessions as
the service does.

Run by transactions_e2e_test with the private Driver Manager configuration
in the environment; the data source is the first argument, the fake's plain
HTTP address the second. Prints "ok <case>" per case and exits non-zero at
the first failure.
"""
import pyodbc

from pyodbc_fake import DSN, check, fake_post, fake_requests

WORDS = ("BEGIN", "COMMIT", "ROLLBACK")


def sent():
    """The query and insert calls the fake received since the last reset:
    (first word of the text, whether it asked for a new session, the
    session id it carried)."""
    requests = fake_requests()
    return [(r["query"].split()[0].upper(), r["createSession"], r["sessionId"])
            for r in requests
            if r["endpoint"] in ("jobs.query", "jobs.insert") and r["query"]]


def transaction_words():
    return [word for word, _, _ in sent() if word in WORDS]


def count(customer_id):
    """The committed rows with `customer_id`, read on a connection of its
    own in autocommit mode."""
    other = pyodbc.connect("DSN=" + DSN, autocommit=True)
    try:
        return int(other.cursor().execute(
            "SELECT COUNT(*) FROM `shop.customers` WHERE customer_id = %d"
            % customer_id).fetchone()[0])
    finally:
        other.close()


def insert(cursor, customer_id):
    cursor.execute("INSERT INTO `shop.customers` VALUES (%d, 'Pending', NULL, "
                   "NULL)" % customer_id)


def remove(customer_id):
    other = pyodbc.connect("DSN=" + DSN, autocommit=True)
    other.cursor().execute(
        "DELETE FROM `shop.customers` WHERE customer_id = %d" % customer_id)
    other.close()


def default_mode():
    """pyodbc's default is autocommit off: the first statement's BEGIN opens
    a session, and everything after it runs there."""
    fake_post("/_fake/reset", {})
    connection = pyodbc.connect("DSN=" + DSN)
    cursor = connection.cursor()
    check("SELECT", cursor.execute(
        "SELECT name FROM `shop.customers` WHERE customer_id = ?", 2
    ).fetchone()[0], "Grace Hopper")
    calls = sent()
    check("the BEGIN asks for a session", calls[0][:2], ("BEGIN", True))
    session = calls[1][2]
    check("the later calls carry it",
          [(c[1], bool(c[2])) for c in calls[1:]], [(False, True)] * (len(calls) - 1))

    insert(cursor, 8101)
    check("the session sees its own row", int(cursor.execute(
        "SELECT COUNT(*) FROM `shop.customers` WHERE customer_id = 8101"
    ).fetchone()[0]), 1)
    check("another connection does not", count(8101), 0)
    connection.rollback()
    check("rolled back", count(8101), 0)

    insert(cursor, 8102)
    connection.commit()
    check("committed", count(8102), 1)
    insert(cursor, 8103)
    connection.commit()
    check("a second transaction after a commit", count(8103), 1)
    check("the transaction statements, all in the one session",
          [c for c in sent() if c[0] in WORDS],
          [("BEGIN", True, ""), ("ROLLBACK", False, session),
           ("BEGIN", False, session), ("COMMIT", False, session),
           ("BEGIN", False, session), ("COMMIT", False, session)])

    insert(cursor, 8104)
    connection.autocommit = True
    check("autocommit on commits the open transaction", count(8104), 1)
    check("with a COMMIT", transaction_words()[-1:], ["COMMIT"])
    insert(cursor, 8105)
    check("autocommit on: the statement commits itself", count(8105), 1)
    connection.autocommit = False
    insert(cursor, 8106)
    before = len(transaction_words())
    connection.close()
    check("close with a transaction open commits nothing", count(8106), 0)
    check("pyodbc rolls back before it disconnects",
          transaction_words()[before:], ["ROLLBACK"])
    for customer_id in (8102, 8103, 8104, 8105):
        remove(customer_id)


def two_transactions():
    """Two connections' transactions: neither sees the other's uncommitted
    row, and the second one's write waits for the first one's lock, then
    fails."""
    first = pyodbc.connect("DSN=" + DSN)
    second = pyodbc.connect("DSN=" + DSN)
    insert(first.cursor(), 8201)
    cursor = second.cursor()
    try:
        insert(cursor, 8202)
        raise SystemExit("the second write did not fail")
    except pyodbc.Error as error:
        check("the second write fails while the first transaction holds the lock",
              "locked by another session's open transaction" in str(error), True)
    check("the other transaction does not see the row", int(cursor.execute(
        "SELECT COUNT(*) FROM `shop.customers` WHERE customer_id = 8201"
    ).fetchone()[0]), 0)
    second.rollback()
    first.commit()
    check("the first transaction's row after its commit", count(8201), 1)
    check("the second's write never landed", count(8202), 0)
    first.close()
    second.close()
    remove(8201)


def without_transactions():
    """IgnoreTransactions=1 and autocommit mode send no transaction
    statement and open no session: every statement commits at once."""
    for name, connect in (
            ("IgnoreTransactions=1", lambda: pyodbc.connect(
                "DSN=" + DSN + ";IgnoreTransactions=1")),
            ("autocommit", lambda: pyodbc.connect("DSN=" + DSN, autocommit=True))):
        fake_post("/_fake/reset", {})
        connection = connect()
        cursor = connection.cursor()
        insert(cursor, 8301)
        cursor.execute("SELECT name FROM `shop.customers` WHERE customer_id = ?",
                       8301).fetchall()
        connection.rollback()
        connection.commit()
        connection.close()
        check(name + ": no transaction statement, no session",
              [(c[1], c[2]) for c in sent() if c[0] in WORDS or c[1] or c[2]], [])
        check(name + ": the row stays", count(8301), 1)
        remove(8301)


def main():
    default_mode()
    two_transactions()
    without_transactions()


if __name__ == "__main__":
    main()
