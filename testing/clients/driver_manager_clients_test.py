#!/usr/bin/env python3
"""Loads the driver through the unixODBC Driver Manager from the two ordinary
clients, isql and pyodbc, with a private odbcinst.ini/odbc.ini, and checks
that the driver's own diagnostic comes back to them.

Usage: driver_manager_clients_test.py /path/to/libtarnwellodbc.so
"""
import os
import re
import stat
import shutil
import subprocess
import sys
import tempfile
import unittest

DRIVER_PREFIX = "[Korvel][ODBC Tarnwell Driver]"
LIBRARY = None


def write_config(directory, driver_keys=""):
    with open(os.path.join(directory, "odbcinst.ini"), "w") as f:
        f.write("[Tarnwell]\nDescription=ODBC driver for Tarnwell\n"
                "Driver=%s\n%s" % (LIBRARY, driver_keys))
    with open(os.path.join(directory, "odbc.ini"), "w") as f:
        f.write("[TarnwellDemo]\nDriver=Tarnwell\nCatalog=demo-project\n")


class DriverManagerClients(unittest.TestCase):

    def setUp(self):
        self.conf = tempfile.mkdtemp(prefix="tw-dm-")
        write_config(self.conf)
        self.env = dict(os.environ)
        self.env.update(ODBCSYSINI=self.conf, ODBCINSTINI="odbcinst.ini",
                        ODBCINI=os.path.join(self.conf, "odbc.ini"),
                        HOME=self.conf)

    def tearDown(self):
        shutil.rmtree(self.conf, ignore_errors=True)

    def test_isql_reports_driver_diagnostic(self):
        isql = shutil.which("isql")
        if isql is None:
            self.skipTest("isql is not installed")
        run = subprocess.run([isql, "-v", "TarnwellDemo"], input="",
                             capture_output=True, text=True, env=self.env,
                             timeout=60)
        output = run.stdout + run.stderr
        self.assertIn(DRIVER_PREFIX, output)
        self.assertNotIn("Can't open lib", output)

    def test_driver_section_logging_writes_log_file(self):
        isql = shutil.which("isql")
        if isql is None:
            self.skipTest("isql is not installed")
        logs = os.path.join(self.conf, "logs")
        os.mkdir(logs)
        write_config(self.conf, "LogLevel=3\nLogPath=%s\n" % logs)
        subprocess.run([isql, "-v", "TarnwellDemo"], input="",
                       capture_output=True, text=True, env=self.env,
                       timeout=60)
        path = os.path.join(logs, "odbcdriverfortarnwell_0.log")
        self.assertTrue(os.path.isfile(path), os.listdir(logs))
        self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), 0o600)
        with open(path) as f:
            lines = f.read().splitlines()
        line_format = re.compile(
            r"^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] "
            r"\[(INFO|WARNING|ERROR|FATAL)\] \[[^/\]]+:\d+\] .*$")
        self.assertTrue(lines)
        for line in lines:
            self.assertRegex(line, line_format)
        # The DSN names no key file: the connect fails on that.
        self.assertTrue(any("KeyFilePath is empty" in line
                            for line in lines))

    def test_pyodbc_reports_driver_diagnostic(self):
        script = (
            "import pyodbc, sys\n"
            "try:\n"
            "    pyodbc.connect('DSN=TarnwellDemo', autocommit=True)\n"
            "except pyodbc.Error as e:\n"
            "    print(repr(e.args))\n"
            "    sys.exit(0)\n"
            "sys.exit(3)\n")
        run = subprocess.run(["/usr/bin/python3", "-c", script],
                             capture_output=True, text=True, env=self.env,
                             timeout=60)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertIn(DRIVER_PREFIX, run.stdout)


if __name__ == "__main__":
    LIBRARY = os.path.abspath(sys.argv.pop(1))
    unittest.main()
