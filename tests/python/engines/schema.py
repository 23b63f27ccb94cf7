"""The small fixed schema every corpus query reads, with its rows, loaded alike into every engine.

Item names are lower case ASCII, so that case-insensitive collations and byte order agree on them; one
holds a quote. Cities start with a capital and two hold a non-ASCII letter, and every nullable column holds
some NULLs. Changing a row changes the reference rows of every case at once: the corpus then needs
`manage.py generate` and `manage.py refresh`.
"""
import datetime
import decimal

D = decimal.Decimal
day = datetime.date.fromisoformat

# (name, logical type, nullable); the first column is the key.
TABLES = {
    "shops": [("id", "int", False), ("city", "text", False), ("open hours", "text", True), ("opened", "date", False),
              ("rating", "dec1", True)],
    "items": [("id", "int", False), ("name", "text", False), ("price", "dec", False), ("qty", "int", False),
              ("shop_id", "int", True), ("in_stock", "bool", False), ("added", "date", True)],
    "orders": [("id", "int", False), ("item_id", "int", False), ("placed", "date", False), ("amount", "int", False),
               ("note", "text", True)],
}

ROWS = {
    "shops": [
        (1, "Oslo", "9-17", day("2019-03-01"), D("4.5")),
        (2, "Bergen", "10-18", day("2020-06-15"), D("3.9")),
        (3, "Tromsø", None, day("2021-11-30"), None),
        (4, "Bodø", "8-16", day("2023-01-09"), D("4.1")),
    ],
    "items": [
        (1, "apple", D("1.50"), 10, 1, True, day("2024-01-05")),
        (2, "pear", D("2.25"), 0, 1, False, day("2024-02-10")),
        (3, "fig", D("4.00"), 3, 2, True, None),
        (4, "kiwi", D("0.75"), 25, 2, True, day("2024-02-29")),
        (5, "plum", D("3.10"), 7, 3, True, day("2023-12-31")),
        (6, "it's", D("9.99"), 1, None, False, day("2024-03-15")),
        (7, "lime", D("0.50"), 40, 3, True, day("2024-01-05")),
        (8, "date", D("5.25"), 2, 1, False, None),
        (9, "melon", D("3.10"), 5, None, False, day("2024-04-01")),
        (10, "grape", D("2.40"), 12, 4, True, day("2023-07-19")),
    ],
    "orders": [
        (1, 1, day("2024-03-01"), 3, "first"),
        (2, 1, day("2024-03-02"), 1, None),
        (3, 2, day("2024-03-02"), 2, "gift"),
        (4, 4, day("2024-03-05"), 10, None),
        (5, 5, day("2024-04-11"), 1, "rush"),
        (6, 7, day("2024-04-11"), 6, None),
        (7, 7, day("2024-05-20"), 4, "gift"),
        (8, 10, day("2024-05-21"), 2, None),
        (9, 3, day("2024-06-30"), 1, "late"),
        (10, 10, day("2024-07-01"), 5, "gift"),
        (11, 4, day("2024-07-01"), 3, None),
        (12, 9, day("2024-12-31"), 1, "last"),
    ],
}

SQL_TYPES = {"int": "INTEGER", "text": "VARCHAR(40)", "dec": "DECIMAL(10,2)", "dec1": "DECIMAL(3,1)", "date": "DATE",
             "bool": "BOOLEAN"}


def literal(value):
    if value is None:
        return "NULL"
    if isinstance(value, bool):
        return "TRUE" if value else "FALSE"
    if isinstance(value, (int, decimal.Decimal)):
        return str(value)
    if isinstance(value, datetime.date):
        return f"'{value.isoformat()}'"
    return "'" + str(value).replace("'", "''") + "'"


def load_script(engine):
    """The statements that create and fill the tables on `engine`, in its identifier quoting."""
    q = engine.quote
    out = []
    for table, columns in TABLES.items():
        cols = ", ".join(f"{q(name)} {SQL_TYPES[kind]}{'' if nullable else ' NOT NULL'}"
                         for name, kind, nullable in columns)
        out.append(f"CREATE TABLE {q(table)} ({cols}, PRIMARY KEY ({q(columns[0][0])}))")
        values = ", ".join("(" + ", ".join(literal(v) for v in row) + ")" for row in ROWS[table])
        out.append(f"INSERT INTO {q(table)} VALUES {values}")
    return ";\n".join(out)


def load(engine):
    engine.script(load_script(engine))
