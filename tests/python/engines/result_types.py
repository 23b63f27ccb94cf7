"""The calls' result-type table (src/sql/result_types.def) as the engine tests read it: per call, the type each of
the four engines gives it."""
import os
import re

ENGINES = ("postgres", "mysql", "sqlite", "duckdb")
TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "src", "sql", "result_types.def")
_ROW = re.compile(r'^QL_RESULT_TYPE\("(\w+)",\s*(\w+),\s*(\w+),\s*(\w+),\s*(\w+)\)')


def read_result_types():
    rows = {}
    with open(TABLE, encoding="utf-8") as f:
        for line in f:
            m = _ROW.match(line.strip())
            if m:
                rows[m.group(1)] = dict(zip(ENGINES, m.groups()[1:]))
    return rows
