#!/usr/bin/env python3
"""Large results through the storage read service from pyodbc, through the
unixODBC Driver Manager, against the local service fake started as a process
(seeds "demo" and a 200,000-row bench table): the storage path and the paged
path give the same rows, in order under ORDER BY; the fake's request record
shows which path ran; stream faults resume or end the read; a result without
a destination table falls back to pages.

Usage: storage_read_clients_test.py /path/to/libtarnwellodbc.so /path/to/tarnwell_fake
"""
import hashlib
import json
import os
import shutil
import sys
import tempfile
import threading
import unittest
import urllib.request

from fake_process import FakeProcess

LIBRARY = None
FAKE = None
BENCH_ROWS = 200000


class FakeService(FakeProcess):
    """tarnwell_fake; stopped by closing its standard input."""

    def __init__(self, directory):
        super().__init__(FAKE, "demo,bench:%d" % BENCH_ROWS, directory)

    def post(self, path, body):
        request = urllib.request.Request(
            self.endpoints["http"] + path, data=json.dumps(body).encode(),
            headers={"content-type": "application/json"}, method="POST")
        with urllib.request.urlopen(request, timeout=30) as reply:
            return json.loads(reply.read() or b"{}")

    def requests(self):
        with urllib.request.urlopen(self.endpoints["http"] + "/_fake/requests",
                                    timeout=30) as reply:
            return json.loads(reply.read())["requests"]

    def reset(self):
        self.post("/_fake/reset", {})


def checksum(rows):
    """The row count and a digest of every cell, in order."""
    digest = hashlib.sha256()
    count = 0
    for row in rows:
        count += 1
        digest.update(repr(tuple(row)).encode())
    return count, digest.hexdigest()


class StorageReadClients(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.conf = tempfile.mkdtemp(prefix="tw-storage-")
        cls.fake = FakeService(cls.conf)
        e = cls.fake.endpoints
        with open(os.path.join(cls.conf, "odbcinst.ini"), "w") as f:
            f.write("[Tarnwell]\nDescription=ODBC driver for Tarnwell\n"
                    "Driver=%s\n" % LIBRARY)
        base = ("Driver=Tarnwell;OAuthMechanism=0;KeyFilePath=%s;"
                "TrustedCerts=%s;Catalog=demo-project;" % (e["sa_key"], e["ca"]))
        endpoints = "PrivateEndpointLinkUris=TARNWELL=%s,READ_API=%s;" % (
            e["https"], e["grpcs"])
        cls.paged_dsn = base + endpoints
        cls.storage_dsn = base + endpoints + "AllowHtapiForLargeResults=1;MaxThreads=4"
        cls.no_read_api_dsn = (base + "PrivateEndpointLinkUris=TARNWELL=%s;"
                               "AllowHtapiForLargeResults=1" % e["https"])
        cls.env = dict(os.environ)
        cls.env.update(ODBCSYSINI=cls.conf, ODBCINSTINI="odbcinst.ini",
                       ODBCINI=os.path.join(cls.conf, "odbc.ini"),
                       HOME=cls.conf)
        os.environ.update(cls.env)
        open(os.path.join(cls.conf, "odbc.ini"), "w").close()
        import pyodbc  # after the environment points at the private files
        cls.pyodbc = pyodbc

    @classmethod
    def tearDownClass(cls):
        cls.fake.stop()
        shutil.rmtree(cls.conf, ignore_errors=True)

    def setUp(self):
        self.fake.reset()

    def read(self, dsn, sql, **kwargs):
        with self.pyodbc.connect(dsn, autocommit=True, **kwargs) as connection:
            cursor = connection.cursor()
            cursor.execute(sql)
            rows = []
            while True:
                chunk = cursor.fetchmany(5000)
                if not chunk:
                    break
                rows.extend(chunk)
            return rows

    def storage_calls(self):
        record = self.fake.requests()
        return ([r for r in record if r["endpoint"] == "storage.CreateReadSession"],
                [r for r in record if r["endpoint"] == "storage.ReadRows"])

    def test_bench_rows_are_the_same_both_ways(self):
        sql = "SELECT * FROM `demo-project.bench.rows`"
        paged = checksum(self.read(self.paged_dsn, sql))
        sessions, reads = self.storage_calls()
        self.assertEqual(sessions, [])
        self.fake.reset()
        stored = checksum(self.read(self.storage_dsn, sql))
        sessions, reads = self.storage_calls()
        self.assertEqual(len(sessions), 1)
        self.assertEqual(len(reads), 4)
        self.assertEqual(stored, paged)
        self.assertEqual(stored[0], BENCH_ROWS)

    def test_read_api_written_as_an_https_uri(self):
        dsn = self.storage_dsn.replace("READ_API=", "READ_API=https://")
        rows = self.read(dsn, "SELECT id FROM `demo-project.bench.rows`")
        self.assertEqual(len(rows), BENCH_ROWS)
        sessions, reads = self.storage_calls()
        self.assertEqual(len(sessions), 1)

    def test_order_by_is_kept_in_one_stream(self):
        sql = "SELECT id, label, amount FROM `demo-project.bench.rows` ORDER BY id DESC"
        rows = self.read(self.storage_dsn, sql)
        sessions, reads = self.storage_calls()
        self.assertEqual(len(sessions), 1)
        self.assertEqual(len(reads), 1)
        self.assertEqual([r[0] for r in rows], list(range(BENCH_ROWS, 0, -1)))
        self.fake.reset()
        self.assertEqual(checksum(rows), checksum(self.read(self.paged_dsn, sql)))

    def test_types_seed_is_the_same_both_ways(self):
        sql = "SELECT * FROM `demo-project.types.all_types` ORDER BY id"
        min_rows = ";LargeResultsMinRows=1"
        # The whole table fits one answer: a page of one row makes it large.
        self.fake.post("/_fake/knobs", {"page_size": 1})
        stored = self.read(self.storage_dsn + min_rows, sql)
        sessions, _ = self.storage_calls()
        self.assertEqual(len(sessions), 1)
        self.fake.reset()
        self.fake.post("/_fake/knobs", {"page_size": 1})
        paged = self.read(self.paged_dsn, sql)
        self.assertEqual(len(stored), 4)
        # repr: NaN is not equal to itself.
        self.assertEqual([repr(tuple(r)) for r in stored], [repr(tuple(r)) for r in paged])

    def test_min_rows_above_the_total_keeps_pages(self):
        rows = self.read(self.storage_dsn + ";LargeResultsMinRows=%d" % (BENCH_ROWS + 1),
                         "SELECT id FROM `demo-project.bench.rows`")
        self.assertEqual(len(rows), BENCH_ROWS)
        sessions, reads = self.storage_calls()
        self.assertEqual((sessions, reads), ([], []))

    def test_a_bad_min_rows_is_refused(self):
        with self.assertRaises(self.pyodbc.Error) as raised:
            self.pyodbc.connect(self.storage_dsn + ";LargeResultsMinRows=0")
        self.assertIn('Invalid value "0" for LargeResultsMinRows', str(raised.exception))

    def test_private_rest_endpoint_without_read_api_keeps_pages(self):
        rows = self.read(self.no_read_api_dsn, "SELECT id FROM `demo-project.bench.rows`")
        self.assertEqual(len(rows), BENCH_ROWS)
        self.assertEqual(self.storage_calls(), ([], []))

    def test_a_stream_that_fails_once_resumes(self):
        self.fake.post("/_fake/knobs", {"read_stream": {"fail_after_rows": 1000,
                                                        "code": "UNAVAILABLE"}})
        sql = "SELECT id FROM `demo-project.bench.rows` ORDER BY id"
        rows = self.read(self.storage_dsn, sql)
        self.assertEqual([r[0] for r in rows], list(range(1, BENCH_ROWS + 1)))
        _, reads = self.storage_calls()
        self.assertEqual([r["offset"] for r in reads], [0, 1000])

    def test_a_permanent_stream_error_ends_the_fetch(self):
        self.fake.post("/_fake/knobs", {"read_stream": {"fail_after_rows": 0,
                                                        "code": "PERMISSION_DENIED"}})
        with self.assertRaises(self.pyodbc.Error) as raised:
            self.read(self.storage_dsn, "SELECT id FROM `demo-project.bench.rows` ORDER BY id")
        self.assertIn("storage read service", str(raised.exception))

    def test_a_hanging_stream_ends_with_the_query_timeout(self):
        self.fake.post("/_fake/knobs", {"read_stream": {"hang_after_rows": 10}})
        with self.pyodbc.connect(self.storage_dsn, autocommit=True) as connection:
            connection.timeout = 1
            cursor = connection.cursor()
            cursor.execute("SELECT id FROM `demo-project.bench.rows` ORDER BY id")
            with self.assertRaises(self.pyodbc.Error) as raised:
                cursor.fetchall()
            self.assertIn("HYT00", str(raised.exception))
            # The statement is usable again at once.
            cursor.execute("SELECT 1")
            self.assertEqual(cursor.fetchone()[0], 1)

    def test_a_hanging_stream_ends_with_cancel(self):
        with self.pyodbc.connect(self.storage_dsn, autocommit=True) as connection:
            cursor = connection.cursor()
            # A cancel that lands before the fetch has begun closes the
            # cursor instead (the fetch then fails with a sequence error):
            # the case starts over until a cancel ends a waiting fetch.
            for _ in range(20):
                self.fake.post("/_fake/reset", {})
                self.fake.post("/_fake/knobs",
                               {"read_stream": {"hang_after_rows": 10}})
                cursor.execute(
                    "SELECT id FROM `demo-project.bench.rows` ORDER BY id")
                first = cursor.fetchmany(10)
                self.assertEqual([r[0] for r in first], list(range(1, 11)))
                failure = []

                def fetch_rest():
                    try:
                        cursor.fetchall()
                    except self.pyodbc.Error as e:
                        failure.append(str(e))

                fetcher = threading.Thread(target=fetch_rest)
                fetcher.start()
                # The fetch waits for the stalled stream until it is
                # cancelled; a cancel is repeated until the fetch ends.
                while fetcher.is_alive():
                    cursor.cancel()
                    fetcher.join(0.05)
                self.assertEqual(len(failure), 1)
                if "HY010" in failure[0] or "24000" in failure[0]:
                    continue
                self.assertIn("HY008", failure[0])
                break
            else:
                self.fail("no cancel reached a waiting fetch")
            cursor.execute("SELECT 1")
            self.assertEqual(cursor.fetchone()[0], 1)

    def test_a_dropped_destination_table_falls_back_to_pages(self):
        # A result the fake dropped answers jobs.get "not found": the path
        # cannot learn the table.
        self.fake.post("/_fake/knobs", {"endpoint": "jobs.get",
                                        "fail": {"count": 100, "status": 404}})
        rows = self.read(self.storage_dsn + ";MaxRetries=0",
                         "SELECT id FROM `demo-project.bench.rows`")
        self.assertEqual(len(rows), BENCH_ROWS)
        self.assertEqual(self.storage_calls(), ([], []))


if __name__ == "__main__":
    LIBRARY, FAKE = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
