"""Tables made with DDL, through pyodbc (/usr/bin/python3) and the driver.

Run by ddl_tables_e2e_test with the private Driver Manager configuration in
the environment; the data source is the first argument, the fake's plain
HTTP address the second. A table created with DDL is listed and described
(SQLTables, SQLColumns, SQLPrimaryKeys, SQLDescribeCol) with its declared
types as the seeded `types.all_types` columns of the same types are, reads
back each type as they do, takes fast_executemany of every pyodbc type, and
refuses what the service refuses with the column named; CTAS, ALTER and
DROP show in the catalog at once. Prints "ok <case>" per case, "ok all" at
the end, and exits non-zero at the first failure.
"""
import datetime
import decimal

import pyodbc

from pyodbc_fake import DSN, check

# Column of the DDL table, its declared type, the seeded column of that type,
# and a value of each pyodbc type.
COLUMNS = [
    ("COL_A", "INT64 NOT NULL", "id", 7),
    ("COL_B", "STRING(10)", "t_string", "héllo"),
    ("c_bytes", "BYTES", "t_bytes", b"\x00\xffAB"),
    ("c_int64", "INT64", "t_int64", -9223372036854775808),
    ("c_float64", "FLOAT64", "t_float64", 0.25),
    ("c_numeric", "NUMERIC(10, 2)", "t_numeric", decimal.Decimal("12345678.91")),
    ("c_bignumeric", "BIGNUMERIC", "t_bignumeric", decimal.Decimal("0.00001")),
    ("c_bool", "BOOL", "t_bool", True),
    ("c_date", "DATE", "t_date", datetime.date(2024, 2, 29)),
    ("c_time", "TIME", "t_time", datetime.time(23, 59, 59)),
    ("c_datetime", "DATETIME", "t_datetime", datetime.datetime(2024, 2, 29, 23, 59, 59, 500000)),
    ("c_timestamp", "TIMESTAMP", "t_timestamp", datetime.datetime(2021, 1, 1, 0, 0, 0)),
]
NAMES = [c[0] for c in COLUMNS]


def column_rows(cursor, table, schema):
    rows = cursor.columns(table=table, schema=schema).fetchall()
    return {row.column_name: row for row in rows}


def refused(cursor, sql, *parameters):
    """The message of the error `sql` fails with; None when it runs."""
    try:
        cursor.execute(sql, *parameters)
    except pyodbc.Error as e:
        return str(e)
    return None


def main():
    connection = pyodbc.connect("DSN=" + DSN + ";DefaultDataset=shop", autocommit=True)
    cursor = connection.cursor()
    cursor.execute("DROP TABLE IF EXISTS ddl_t")
    cursor.execute(
        "CREATE TABLE ddl_t (" + ", ".join("%s %s" % (c[0], c[1]) for c in COLUMNS) +
        ", PRIMARY KEY (COL_A) NOT ENFORCED) OPTIONS(description = 'made by DDL')")

    listed = cursor.tables(table="ddl_t").fetchall()
    check("SQLTables lists the table by name",
          [(r.table_schem, r.table_name, r.table_type) for r in listed],
          [("shop", "ddl_t", "TABLE")])
    check("SQLTables with every argument null lists it",
          "ddl_t" in [r.table_name for r in cursor.tables().fetchall()], True)

    made = column_rows(cursor, "ddl_t", "shop")
    seeded = column_rows(cursor, "all_types", "types")
    check("SQLColumns lists every column in order", list(made), NAMES)
    for name, declared, seed, _ in COLUMNS:
        got, want = made[name], seeded[seed]
        check("SQLColumns types %s as the seeded %s" % (name, seed),
              (got.data_type, got.type_name), (want.data_type, want.type_name))
    check("SQLColumns gives STRING(10) its length", made["COL_B"].column_size, 10)
    check("SQLColumns gives NUMERIC(10, 2) its precision and scale",
          (made["c_numeric"].column_size, made["c_numeric"].decimal_digits), (10, 2))
    check("SQLColumns gives NOT NULL", (made["COL_A"].nullable, made["COL_B"].nullable),
          (0, 1))
    check("SQLPrimaryKeys gives the declared key",
          [(r.column_name, r.key_seq) for r in cursor.primaryKeys("ddl_t", schema="shop")],
          [("COL_A", 1)])

    # pyodbc's fast_executemany describes every marker by the dry run and
    # binds each value as its column's type.
    values = tuple(c[3] for c in COLUMNS)
    second = (8,) + values[1:]
    cursor.fast_executemany = True
    cursor.executemany("INSERT INTO ddl_t (%s) VALUES (%s)" %
                       (", ".join(NAMES), ", ".join("?" * len(NAMES))), [values, second])
    cursor.fast_executemany = False

    cursor.execute("SELECT %s FROM ddl_t ORDER BY COL_A" % ", ".join(NAMES))
    made_description = [(d[0], d[1], d[4], d[5]) for d in cursor.description]
    rows = cursor.fetchall()
    cursor.execute("SELECT %s FROM `types.all_types` ORDER BY id" %
                   ", ".join(c[2] for c in COLUMNS))
    seeded_description = cursor.description
    seeded_row = cursor.fetchone()
    for (name, _, seed, value), got, want, cell, seeded_cell in zip(
            COLUMNS, made_description, seeded_description, rows[0], seeded_row):
        check("SQLDescribeCol types %s as the seeded %s" % (name, seed), got[1], want[1])
        check("%s reads back as the seeded %s does" % (name, seed),
              type(cell), type(seeded_cell))
        check("%s reads back unchanged" % name, cell, value)
    check("SQLDescribeCol gives STRING(10) its length", made_description[1][2], 10)
    check("both rows stored", [r[0] for r in rows], [7, 8])

    cases = [
        ("a string into INT64", "INSERT INTO ddl_t (COL_A) VALUES ('bad')", (),
         "Value of type STRING cannot be assigned to COL_A, which has type INT64 NOT NULL"),
        ("NULL into NOT NULL", "INSERT INTO ddl_t (COL_A) VALUES (NULL)", (),
         "Required column COL_A of type INT64 NOT NULL cannot be set to NULL"),
        ("too long for STRING(10)", "INSERT INTO ddl_t (COL_A, COL_B) VALUES (9, ?)",
         ("x" * 11,), "cannot be assigned to COL_B, which has type STRING(10)"),
        ("BYTES into STRING", "INSERT INTO ddl_t (COL_A, COL_B) VALUES (9, b'ab')", (),
         "Value of type BYTES cannot be assigned to COL_B"),
        ("beyond NUMERIC(10, 2)", "INSERT INTO ddl_t (COL_A, c_numeric) VALUES (9, ?)",
         (decimal.Decimal("123456789.5"),), "out of range for column c_numeric"),
        ("INT64 into BOOL", "INSERT INTO ddl_t (COL_A, c_bool) VALUES (9, 1)", (),
         "Value of type INT64 cannot be assigned to c_bool, which has type BOOL"),
        ("STRING compared with INT64", "SELECT * FROM ddl_t WHERE COL_B = 5", (),
         "No matching signature for operator = for argument types: STRING, INT64"),
        ("DATE compared with TIMESTAMP", "SELECT * FROM ddl_t WHERE c_date = c_timestamp",
         (), "No matching signature for operator = for argument types: DATE, TIMESTAMP"),
        ("a plain PRIMARY KEY", "CREATE TABLE ddl_k (a INT64 NOT NULL PRIMARY KEY)", (),
         "PRIMARY KEY constraints must be declared NOT ENFORCED"),
    ]
    for name, sql, parameters, message in cases:
        got = refused(cursor, sql, *parameters)
        check("refused: " + name, got is not None and message in got, True)
    # A Python str compared with an INT64 column is sent as the column's
    # type (the dry run types the marker); an int compared with a STRING
    # column keeps its declared INT64 (the dry run's STRING is also what it
    # answers for a marker without context), which the service refuses.
    check("a str compared with an INT64 column",
          cursor.execute("SELECT COUNT(*) FROM ddl_t WHERE COL_A = ?", "7").fetchone()[0], 1)
    got = refused(cursor, "SELECT COUNT(*) FROM ddl_t WHERE COL_B = ?", 5)
    check("refused: an int compared with a STRING column",
          got is not None and "argument types: STRING, INT64" in got, True)
    check("nothing of a refused statement stored",
          cursor.execute("SELECT COUNT(*) FROM ddl_t").fetchone()[0], 2)

    cursor.execute("CREATE TABLE ddl_copy AS SELECT COL_A, COL_B, c_numeric FROM ddl_t")
    check("CTAS shows in SQLTables at once",
          [r.table_name for r in cursor.tables(table="ddl_copy")], ["ddl_copy"])
    copied = column_rows(cursor, "ddl_copy", "shop")
    check("CTAS columns have the query's types",
          [(n, copied[n].type_name) for n in copied],
          [(n, made[n].type_name) for n in ("COL_A", "COL_B", "c_numeric")])
    cursor.execute("ALTER TABLE ddl_copy ADD COLUMN note STRING")
    check("ALTER ADD COLUMN shows in SQLColumns at once",
          list(column_rows(cursor, "ddl_copy", "shop")), ["COL_A", "COL_B", "c_numeric", "note"])
    cursor.execute("ALTER TABLE ddl_copy DROP COLUMN COL_B")
    check("ALTER DROP COLUMN shows in SQLColumns at once",
          list(column_rows(cursor, "ddl_copy", "shop")), ["COL_A", "c_numeric", "note"])
    cursor.execute("DROP TABLE ddl_copy")
    check("DROP shows in SQLTables at once", cursor.tables(table="ddl_copy").fetchall(), [])
    cursor.execute("DROP TABLE ddl_t")
    connection.close()
    print("ok all")


if __name__ == "__main__":
    main()
