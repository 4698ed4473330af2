#!/usr/bin/env python3
"""The catalog functions from pyodbc (wide entry points) and isql through the
unixODBC Driver Manager, against the local service fake started as a process
with its "catalog" seed (data source catalog "cat-alpha").

Usage: catalog_clients_test.py /path/to/libtarnwellodbc.so /path/to/tarnwell_fake
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import urllib.request

from fake_process import FakeProcess

LIBRARY = None
FAKE = None


class FakeService(FakeProcess):
    """tarnwell_fake --seed catalog; stopped by closing its standard input."""

    def __init__(self, directory):
        super().__init__(FAKE, "catalog", directory)

    def knob(self, path, body):
        request = urllib.request.Request(
            self.endpoints["http"] + path, data=json.dumps(body).encode(),
            headers={"content-type": "application/json"}, method="POST")
        with urllib.request.urlopen(request, timeout=30) as reply:
            return reply.status

    def table_reads(self):
        with urllib.request.urlopen(self.endpoints["http"] + "/_fake/requests",
                                    timeout=30) as reply:
            record = json.loads(reply.read())
        return sum(1 for r in record["requests"]
                   if r["endpoint"] == "tables.get")


class CatalogClients(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.conf = tempfile.mkdtemp(prefix="tw-catalog-")
        cls.fake = FakeService(cls.conf)
        e = cls.fake.endpoints
        with open(os.path.join(cls.conf, "odbcinst.ini"), "w") as f:
            f.write("[Tarnwell]\nDescription=ODBC driver for Tarnwell\n"
                    "Driver=%s\n" % LIBRARY)
        with open(os.path.join(cls.conf, "odbc.ini"), "w") as f:
            f.write("[TarnwellCatalog]\nDriver=Tarnwell\nOAuthMechanism=0\n"
                    "KeyFilePath=%s\nPrivateEndpointLinkUris=TARNWELL=%s\n"
                    "TrustedCerts=%s\nCatalog=cat-alpha\n"
                    % (e["sa_key"], e["https"], e["ca"]))
        cls.env = dict(os.environ)
        cls.env.update(ODBCSYSINI=cls.conf, ODBCINSTINI="odbcinst.ini",
                       ODBCINI=os.path.join(cls.conf, "odbc.ini"),
                       HOME=cls.conf)
        os.environ.update(cls.env)
        import pyodbc  # after the environment points at the private files
        cls.pyodbc = pyodbc
        cls.connection = pyodbc.connect("DSN=TarnwellCatalog", autocommit=True)
        # pyodbc hands an empty name over with length 0, which takes the
        # current catalog; the schema and table-type lists need a
        # connection without one.
        cls.bare = pyodbc.connect(
            "Driver=Tarnwell;OAuthMechanism=0;KeyFilePath=%s;"
            "PrivateEndpointLinkUris=TARNWELL=%s;TrustedCerts=%s"
            % (e["sa_key"], e["https"], e["ca"]), autocommit=True)

    @classmethod
    def tearDownClass(cls):
        cls.connection.close()
        cls.bare.close()
        cls.fake.stop()
        shutil.rmtree(cls.conf, ignore_errors=True)

    def cursor(self):
        return self.connection.cursor()

    def test_tables(self):
        c = self.cursor()
        catalogs = [r.table_cat for r in c.tables(catalog="%", schema="",
                                                   table="")]
        self.assertEqual(catalogs, ["cat-alpha", "cat-beta",
                                    "example.com:corp", "exampleXcom:corp"])
        bare = self.bare.cursor()
        schemas = [(r.table_cat, r.table_schem) for r in bare.tables(
            catalog="", schema="%", table="")]
        self.assertEqual(schemas[:6], [(None, "sales"), (None, "sales_eu"),
                                       (None, "salesXeu"), (None, "locked"),
                                       (None, "gone"), (None, "wide")])
        types = [r.table_type for r in bare.tables(catalog="", schema="",
                                                    table="", tableType="%")]
        self.assertEqual(types, ["TABLE", "VIEW", "EXTERNAL",
                                 "MATERIALIZED VIEW", "SNAPSHOT"])
        views = [r.table_name for r in c.tables(
            catalog="cat-alpha", schema="sales", table="%", tableType="VIEW")]
        self.assertEqual(views, ["big_orders"])
        # "locked" answers 403 and "gone" 404: both are skipped.
        rows = c.tables(catalog="cat-alpha", schema="%", table="%").fetchall()
        self.assertNotIn("locked", {r.table_schem for r in rows})
        self.assertIn("commandes_été", {r.table_name for r in rows})

    def test_wide_dataset_in_pages(self):
        self.assertEqual(self.fake.knob("/_fake/list_page_size",
                                        {"size": 100}), 200)
        try:
            names = [r.table_name for r in self.cursor().tables(
                catalog="cat-alpha", schema="wide", table="%")]
        finally:
            self.fake.knob("/_fake/list_page_size", {"size": 0})
        self.assertEqual(len(names), 250)
        self.assertEqual((names[0], names[-1]), ("w000", "w249"))

    def test_columns(self):
        c = self.cursor()
        reads = self.fake.table_reads()
        rows = c.columns(table="orders", catalog="cat-alpha",
                         schema="sales").fetchall()
        self.assertEqual(self.fake.table_reads(), reads + 1)
        self.assertEqual([r.column_name for r in rows],
                         ["id", "customer", "amount", "ordered_at", "tags"])
        self.assertEqual([r.type_name for r in rows],
                         ["INT64", "STRING", "NUMERIC", "TIMESTAMP", "ARRAY"])
        self.assertEqual(rows[1].column_size, 50)
        self.assertEqual(rows[1].column_def, "'anonymous'")
        self.assertEqual(rows[0].is_nullable, "NO")
        tables = {r.table_name for r in c.columns(
            table="order%", catalog="cat-alpha", schema="sales")}
        self.assertEqual(tables, {"orders", "order_items", "orders_snapshot",
                                  "orders_clone"})
        names = [r.column_name for r in c.columns(
            table="commandes_été", catalog="cat-alpha", schema="sales")]
        self.assertEqual(names, ["numéro", "client"])

    def test_keys_statistics_row_ids_and_types(self):
        c = self.cursor()
        keys = [(r.column_name, r.key_seq) for r in c.primaryKeys(
            "order_items", catalog="cat-alpha", schema="sales")]
        self.assertEqual(keys, [("order_id", 1), ("line", 2)])
        view = c.statistics("big_orders", catalog="cat-alpha",
                            schema="sales").fetchall()
        self.assertEqual(len(view), 1)
        self.assertIsNone(view[0].cardinality)
        table = c.statistics("orders", catalog="cat-alpha",
                             schema="sales").fetchall()
        self.assertEqual(table[0].cardinality, 3)
        self.assertEqual(c.rowIdColumns("orders", catalog="cat-alpha",
                                        schema="sales").fetchall(), [])
        types = c.getTypeInfo().fetchall()
        self.assertEqual(len(types), 17)
        self.assertEqual(len(c.description), 19)

    def test_server_failure_raises(self):
        self.assertEqual(self.fake.knob(
            "/_fake/object_status",
            {"project": "cat-beta", "dataset": "ref", "status": 501}), 200)
        try:
            with self.assertRaises(self.pyodbc.Error) as raised:
                self.cursor().tables(catalog="cat-beta", schema="%",
                                     table="%").fetchall()
        finally:
            self.fake.knob("/_fake/object_status",
                           {"project": "cat-beta", "dataset": "ref",
                            "status": None})
        self.assertEqual(raised.exception.args[0], "HY000")

    def test_isql_help(self):
        isql = shutil.which("isql")
        if isql is None:
            self.skipTest("isql is not installed")
        run = subprocess.run([isql, "-v", "TarnwellCatalog"],
                             input="help\nhelp orders\n", capture_output=True,
                             text=True, env=self.env, timeout=60)
        output = run.stdout + run.stderr
        self.assertIn("big_orders", output)
        self.assertIn("customer", output)
        self.assertIn("ordered_at", output)


if __name__ == "__main__":
    LIBRARY = os.path.abspath(sys.argv.pop(1))
    FAKE = os.path.abspath(sys.argv.pop(1))
    unittest.main()
