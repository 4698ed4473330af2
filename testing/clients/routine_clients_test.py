#!/usr/bin/env python3
"""SQLProcedures, SQLProcedureColumns and SQLForeignKeys from pyodbc (wide
entry points) through the unixODBC Driver Manager, against the local service
fake started as a process with its "catalog" seed (data source catalog
"cat-alpha").

Usage: routine_clients_test.py /path/to/libtarnwellodbc.so /path/to/tarnwell_fake
"""
import json
import os
import shutil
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

    def knobs(self, body):
        request = urllib.request.Request(
            self.endpoints["http"] + "/_fake/knobs",
            data=json.dumps(body).encode(),
            headers={"content-type": "application/json"}, method="POST")
        with urllib.request.urlopen(request, timeout=30) as reply:
            return reply.status


class RoutineClients(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.conf = tempfile.mkdtemp(prefix="tw-routines-")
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
        os.environ.update(ODBCSYSINI=cls.conf, ODBCINSTINI="odbcinst.ini",
                          ODBCINI=os.path.join(cls.conf, "odbc.ini"),
                          HOME=cls.conf)
        import pyodbc  # after the environment points at the private files
        cls.connection = pyodbc.connect("DSN=TarnwellCatalog", autocommit=True)

    @classmethod
    def tearDownClass(cls):
        cls.connection.close()
        cls.fake.stop()
        shutil.rmtree(cls.conf, ignore_errors=True)

    def procedures(self, **names):
        return [(r.procedure_schem, r.procedure_name, r.num_input_params,
                 r.num_output_params, r.num_result_sets, r.procedure_type)
                for r in self.connection.cursor().procedures(**names)]

    def parameters(self, **names):
        return [(r.procedure_name, r.column_name, r.column_type, r.type_name,
                 r.ordinal_position)
                for r in self.connection.cursor().procedureColumns(**names)]

    def test_procedures_with_counts_and_types(self):
        self.assertEqual(self.procedures(schema="sales", procedure="%"), [
            ("sales", "refresh_totals", 2, 2, -1, 1),
            ("sales", "net_price", 1, 0, -1, 2),
            ("sales", "top_items", 1, 0, -1, 0),
            ("sales", "ping", 0, 0, -1, 1),
            ("sales", "abc", 1, 0, -1, 1),
            ("sales", "a_c", 1, 0, -1, 1),
            ("sales", "CamelProc", 1, 0, -1, 1),
        ])

    def test_no_arguments_list_every_routine_and_skip_locked(self):
        rows = self.procedures()
        self.assertEqual(len(rows), 8)
        self.assertEqual(rows[-1][:2], ("sales_eu", "eu_refresh"))
        self.assertEqual(len(self.parameters()), 10)

    def test_procedure_columns(self):
        self.assertEqual(self.parameters(schema="sales", procedure="%")[:5], [
            ("refresh_totals", "since", 1, "DATE", 1),
            ("refresh_totals", "row_count", 4, "INT64", 2),
            ("refresh_totals", "cursor_text", 2, "STRING", 3),
            ("net_price", None, 1, "NUMERIC", 0),
            ("net_price", "price", 1, "NUMERIC", 1),
        ])

    def test_foreign_keys_by_query(self):
        rows = self.connection.cursor().foreignKeys(table="orders",
                                                    schema="sales").fetchall()
        self.assertEqual(
            [(r.pktable_name, r.pkcolumn_name, r.fktable_name,
              r.fkcolumn_name, r.key_seq, r.fk_name, r.pk_name,
              r.update_rule, r.deferrability) for r in rows],
            [("orders", "id", "order_items", "order_id", 1, "fk_items_order",
              "orders.pk$", None, 2)])

    def test_foreign_keys_by_table_metadata(self):
        rows = self.connection.cursor().foreignKeys(
            foreignTable="order_items", foreignSchema="sales").fetchall()
        self.assertEqual(
            [(r.pktable_cat, r.pktable_name, r.pkcolumn_name, r.fkcolumn_name,
              r.fk_name, r.pk_name) for r in rows],
            [("cat-beta", "currencies", "code", "currency",
              "order_items.fk_items_currency", "currencies.pk$"),
             ("cat-alpha", "orders", "id", "order_id",
              "order_items.fk_items_order", "orders.pk$"),
             ("cat-alpha", "products", "sku", "sku", "order_items.fk$3",
              "products.pk$")])

    def test_small_pages_of_running_jobs_arrive_whole(self):
        self.fake.knobs({"page_size": 2, "incomplete_polls": 2})
        try:
            routines = self.procedures(schema="sales", procedure="refresh%")
            parameters = self.parameters(schema="sales", procedure="refresh%")
            keys = self.connection.cursor().foreignKeys(
                table="%", schema="sales").fetchall()
        finally:
            self.fake.knobs({"page_size": 10000, "incomplete_polls": 0})
        self.assertEqual(routines, [("sales", "refresh_totals", 2, 2, -1, 1)])
        self.assertEqual([p[1] for p in parameters],
                         ["since", "row_count", "cursor_text"])
        self.assertEqual(sorted(k.fk_name for k in keys),
                         ["fk_items_order", "order_items.fk$3"])


if __name__ == "__main__":
    LIBRARY, FAKE = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
