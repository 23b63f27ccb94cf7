"""transpile and format_sql: their result records, translations between dialects, errors, and the
format round trip."""
import pytest

import quorlane_core as q

ALL_DIALECTS = [
    "generic", "snowflake", "postgres", "bigquery", "databricks", "duckdb", "athena", "clickhouse", "cockroachdb",
    "datafusion", "doris", "dremio", "drill", "druid", "dune", "exasol", "fabric", "hive", "materialize", "mysql",
    "oracle", "presto", "redshift", "risingwave", "singlestore", "solr", "spark", "sqlite", "starrocks", "tableau",
    "teradata", "tidb", "trino", "tsql",
]


def _parser_in_build():
    return q.format_sql("SELECT a FROM t")["success"]


PARSER = _parser_in_build()
needs_parser = pytest.mark.xfail(not PARSER, reason="the parser is not in this build yet", strict=True)


def pending(construct, *values):
    """A case that needs a construct the parser does not read yet."""
    return pytest.param(*values, marks=pytest.mark.xfail(reason=f"the parser does not read {construct} yet",
                                                         strict=True))


# ---------------------------------------------------------------- result records

def test_transpile_record_of_empty_text():
    r = q.transpile("", "postgres", "tsql")
    assert r == {"original_sql": "", "source_dialect": "postgres", "target_dialect": "tsql", "transpiled_sql": [],
                 "success": True}
    assert "error" not in r


@pytest.mark.parametrize("sql", ["", "   \n\t  ", "-- a comment only", "/* a block comment */"])
def test_blank_texts_give_no_statements(sql):
    t = q.transpile(sql, "mysql", "duckdb")
    assert t["success"] is True and t["transpiled_sql"] == [] and "error" not in t
    f = q.format_sql(sql, "mysql")
    assert f == {"original_sql": sql, "formatted_sql": "", "dialect": "mysql", "success": True}


@pytest.mark.parametrize("name, written", [("PostgreSQL", "postgres"), ("mssql", "tsql"), ("sqlserver", "tsql"),
                                           ("DuckDB", "duckdb")])
def test_records_name_dialects_by_their_engine_name(name, written):
    assert q.transpile("", name, name)["source_dialect"] == written
    assert q.format_sql("", name)["dialect"] == written


@needs_parser
def test_format_sql_joins_two_statements():
    r = q.format_sql("select a from t; select b from u;")
    assert r == {"original_sql": "select a from t; select b from u;", "formatted_sql": "SELECT a FROM t;\nSELECT b FROM u",
                 "dialect": "generic", "success": True}


@needs_parser
def test_transpile_gives_one_text_per_statement():
    r = q.transpile("select 1; select `a` from `t`", "mysql", "postgres")
    assert r["success"] is True, r
    assert r["transpiled_sql"] == ["SELECT 1", 'SELECT "a" FROM "t"']
    assert "error" not in r


UNPARSABLE = ["SELECT 'abc", "SELECT a FROM t WHERE", "SELECT (1"]


@pytest.mark.parametrize("sql", UNPARSABLE)
def test_unparsable_text_in_both_records(sql):
    t = q.transpile(sql, "generic", "mysql")
    f = q.format_sql(sql)
    assert t["success"] is False and f["success"] is False
    assert t["transpiled_sql"] == [] and f["formatted_sql"] == ""
    assert t["original_sql"] == sql and f["original_sql"] == sql
    # transpile reports the plain rendering; format_sql puts "Parse error: " in front of it.
    assert f["error"] == "Parse error: " + t["error"]
    if PARSER:
        assert t["error"].startswith(("Parse error at line", "Tokenization error at line")), t["error"]


def test_unterminated_string_is_a_tokenization_error():
    t = q.transpile("SELECT 'abc", "generic", "mysql")
    assert t["error"] == "Tokenization error at line 1, column 12: Unterminated string"


@pytest.mark.parametrize("dialect, sql, error", [
    # An opening dollar quote that never closes: refused, not read as words or closed at the end.
    ("postgres", "SELECT $tag$abc$ta", "Tokenization error at line 1, column 19: Unterminated dollar-quoted string"),
    ("postgres", "SELECT $$ open", "Tokenization error at line 1, column 15: Unterminated dollar-quoted string"),
    # A control character between words is shown escaped.
    ("postgres", "SELECT 1\vFROM t", "Tokenization error at line 1, column 10: Unexpected character: '\\v'"),
    ("generic", "SELECT a\fb", "Tokenization error at line 1, column 10: Unexpected character: '\\f'"),
])
def test_tokenizer_refusals_through_both_entries(dialect, sql, error):
    t = q.transpile(sql, dialect, dialect)
    f = q.format_sql(sql, dialect)
    assert t["success"] is False and t["error"] == error, t
    assert f["success"] is False and f["error"] == "Parse error: " + error, f


@needs_parser
def test_ten_thousand_nested_parentheses_give_the_nesting_error():
    sql = "SELECT " + "(" * 10000 + "1" + ")" * 10000
    t = q.transpile(sql, "generic", "postgres")
    f = q.format_sql(sql, "postgres")
    assert t["success"] is False and f["success"] is False
    assert t["error"].startswith("Parse error at line 1"), t["error"]
    assert t["error"].endswith("Maximum expression nesting depth (1004) exceeded"), t["error"]
    assert f["error"] == "Parse error: " + t["error"]


@needs_parser
def test_deep_brackets_the_parser_reads_as_text_are_kept_whole():
    # Read first only as deep as the parser could go, the text is read again whole when the
    # parser takes it without nesting operands: nothing of the shortened reading is kept.
    sql = "SELECT 1; EXEC f" + "(" * 2000 + ")" * 2000
    t = q.transpile(sql, "postgres", "postgres")
    f = q.format_sql(sql, "postgres")
    assert t["success"] and t["transpiled_sql"] == ["SELECT 1", "EXEC f" + "(" * 2000 + ")" * 2000], t.get("error")
    assert f["success"] and f["formatted_sql"] == ";\n".join(t["transpiled_sql"]), f.get("error")


@needs_parser
def test_nesting_error_comes_before_a_later_tokenizer_error():
    # Brackets nested far past the limit are refused where they are; what follows is not read.
    sql = "SELECT " + "(" * 5000 + "1 'open"
    assert q.transpile(sql, "generic", "postgres")["error"].endswith("nesting depth (1004) exceeded")


def test_deep_nesting_never_crashes():
    # Whatever the parser makes of it, the call comes back with a record.
    for sql in ["SELECT " + "(" * 50000, "SELECT " + "-" * 50000 + "1", "SELECT " + "1 + " * 20000 + "1"]:
        assert isinstance(q.transpile(sql, "generic", "duckdb")["success"], bool)
        assert isinstance(q.format_sql(sql)["success"], bool)


def test_nul_characters():
    # A NUL outside a literal is a character the tokenizer refuses; inside one it is kept.
    for sql in ["SELECT 1\x00", "\x00"]:
        t = q.transpile(sql, "generic", "postgres")
        assert t["original_sql"] == sql and t["success"] is False
        assert t["error"].startswith("Tokenization error at line 1"), t["error"]
    if PARSER:
        t = q.transpile("SELECT 'a\x00b'", "generic", "postgres")
        assert t["transpiled_sql"] == ["SELECT 'a\x00b'"], t


# Escapes that stand for bytes which are not UTF-8 text, in the dialects that read them.
NOT_TEXT_ESCAPES = ["SELECT b'\\xAB\\xCD'", "SELECT TO_HEX(b'\\xAB\\xCD')", "SELECT 'a\\xffb'",
                    "SELECT E'\\xff'", "SELECT _binary'\\xfe'", "SELECT x FROM t WHERE c = b'\\x80'"]


@pytest.mark.parametrize("sql", NOT_TEXT_ESCAPES)
def test_bytes_that_are_not_text_come_back_as_a_record(sql):
    # A str holds only text: such bytes are written in a form the target reads as bytes, or the
    # record says why not; the call itself never raises.
    for source in ALL_DIALECTS:
        formatted = q.format_sql(sql, source)
        assert isinstance(formatted["success"], bool)
        for target in ALL_DIALECTS:
            r = q.transpile(sql, source, target)
            if r["success"]:
                assert all(isinstance(t, str) and t.encode("utf-8") for t in r["transpiled_sql"]), r
            else:
                assert r["error"], r


def test_unknown_dialect_never_reaches_the_engine():
    with pytest.raises(ValueError, match="unknown dialect 'nope'"):
        q.transpile("SELECT 1", "nope", "postgres")
    with pytest.raises(ValueError, match="unknown dialect 'nope'"):
        q.format_sql("SELECT 1", "nope")


# ---------------------------------------------------------------- pgvector operators

PG_HAMMING = "Unsupported: PostgreSQL pgvector Hamming distance operator <~> is not supported in SQLite"
PG_COSINE = "Unsupported: PostgreSQL pgvector cosine distance operator <=> is not supported in SQLite"


@pytest.mark.parametrize("sql, error", [
    ("SELECT a <~> b FROM t", PG_HAMMING),
    ("SELECT a <=> b FROM t", PG_COSINE),
    # The pre-check runs before the parse: a later parse error does not hide it.
    ("SELECT a <~> b FROM t WHERE", PG_HAMMING),
    ("SELECT x FROM t ORDER BY a <=> b, c <~> d", PG_COSINE),
])
def test_pgvector_operators_postgres_to_sqlite(sql, error):
    r = q.transpile(sql, "postgres", "sqlite")
    assert r["success"] is False and r["error"] == error


@pytest.mark.parametrize("sql", ["SELECT '<=>' FROM t", "SELECT a FROM t -- a <=> b", "SELECT a /* <~> */ FROM t"])
def test_pgvector_operators_in_literals_and_comments_pass(sql):
    r = q.transpile(sql, "postgres", "sqlite")
    assert r.get("error") not in (PG_COSINE, PG_HAMMING)


def test_pgvector_check_only_for_postgres_to_sqlite():
    for source, target in [("postgres", "duckdb"), ("generic", "sqlite"), ("mysql", "sqlite")]:
        r = q.transpile("SELECT a <=> b FROM t", source, target)
        assert r.get("error") not in (PG_COSINE, PG_HAMMING), (source, target)


# ---------------------------------------------------------------- translations

TRANSLATIONS = [
    # (source, target, sql, expected text)
    ("generic", "generic", "select a, b as c from t where x = 1", "SELECT a, b AS c FROM t WHERE x = 1"),
    ("generic", "postgres", "SELECT * FROM t AS x WHERE x.a >= 2 AND NOT x.b < 3 OR x.c <> 4",
     "SELECT * FROM t AS x WHERE x.a >= 2 AND NOT x.b < 3 OR x.c <> 4"),
    ("generic", "duckdb", "SELECT a + b * 2 - c / 4 % 3 FROM t", "SELECT a + b * 2 - c / 4 % 3 FROM t"),
    ("generic", "mysql", "SELECT a, COUNT(*) AS n FROM t GROUP BY a HAVING COUNT(*) > 1 ORDER BY n DESC LIMIT 5",
     "SELECT a, COUNT(*) AS n FROM t GROUP BY a HAVING COUNT(*) > 1 ORDER BY n DESC LIMIT 5"),
    ("generic", "mysql", "SELECT a, b AS n FROM t GROUP BY a, b HAVING b > 1 ORDER BY n DESC LIMIT 5",
     "SELECT a, b AS n FROM t GROUP BY a, b HAVING b > 1 ORDER BY n DESC LIMIT 5"),
    ("generic", "sqlite", "SELECT a FROM t ORDER BY a LIMIT 10 OFFSET 20",
     "SELECT a FROM t ORDER BY a LIMIT 10 OFFSET 20"),
    ("generic", "oracle", "SELECT a FROM t LIMIT 10 OFFSET 5", "SELECT a FROM t OFFSET 5 ROWS FETCH FIRST 10 ROWS ONLY"),
    ("generic", "oracle", "SELECT a FROM t LIMIT 10", "SELECT a FROM t FETCH FIRST 10 ROWS ONLY"),
    ("generic", "tsql", "SELECT a FROM t LIMIT 10", "SELECT TOP 10 a FROM t"),
    ("tsql", "sqlite", "SELECT TOP 3 [a], [b c] FROM [dbo].[t]", 'SELECT "a", "b c" FROM "dbo"."t" LIMIT 3'),
    ("tsql", "sqlite", "SELECT [a], [b c] FROM [dbo].[t]", 'SELECT "a", "b c" FROM "dbo"."t"'),
    # ROWS after OFFSET is dropped for every target but T-SQL, Fabric and Oracle.
    ("tsql", "postgres", "SELECT [a] FROM [t] ORDER BY [a] OFFSET 5 ROWS FETCH NEXT 10 ROWS ONLY",
     'SELECT "a" FROM "t" ORDER BY "a" NULLS FIRST OFFSET 5 FETCH NEXT 10 ROWS ONLY'),
    ("tsql", "tsql", "SELECT [a] FROM [t] ORDER BY [a] OFFSET 5 ROWS FETCH NEXT 10 ROWS ONLY",
     "SELECT [a] FROM [t] ORDER BY [a] OFFSET 5 ROWS FETCH NEXT 10 ROWS ONLY"),
    ("mysql", "postgres", "SELECT `a` FROM `t` WHERE `b` = 'x' LIMIT 5", """SELECT "a" FROM "t" WHERE "b" = 'x' LIMIT 5"""),
    ("mysql", "tsql", "SELECT `a` FROM `t`", "SELECT [a] FROM [t]"),
    ("postgres", "mysql", 'SELECT "a" FROM "t"', "SELECT `a` FROM `t`"),
    ("postgres", "bigquery", 'SELECT "a b" FROM t', "SELECT `a b` FROM t"),
    ("bigquery", "duckdb", "SELECT `a` FROM `t`", 'SELECT "a" FROM "t"'),
    ("postgres", "mysql", """SELECT 'it''s' AS s""", "SELECT 'it''s' AS s"),
    ("postgres", "postgres", 'SELECT "we""ird" FROM t', 'SELECT "we""ird" FROM t'),
    ("mysql", "postgres", "SELECT `we``ird` FROM t", 'SELECT "we`ird" FROM t'),
    ("generic", "postgres", "SELECT t.a, u.b FROM t JOIN u ON t.id = u.id LEFT JOIN v ON v.id = t.id",
     "SELECT t.a, u.b FROM t JOIN u ON t.id = u.id LEFT JOIN v ON v.id = t.id"),
    ("generic", "snowflake", "SELECT 1.5, -2, 'x' FROM t", "SELECT 1.5, -2, 'x' FROM t"),
]


@needs_parser
@pytest.mark.parametrize("source, target, sql, expected", TRANSLATIONS)
def test_translations(source, target, sql, expected):
    r = q.transpile(sql, source, target)
    assert r.get("error") is None, r
    assert r["transpiled_sql"] == [expected]
    assert r["success"] is True


REBUILDS = [
    # (source, target, sql, expected): constructs the target lacks, rebuilt in the top query.
    ("snowflake", "postgres", "SELECT a FROM t QUALIFY a > 1", "SELECT a FROM (SELECT a, a > 1 AS _w FROM t) AS _t WHERE _w"),
    ("generic", "mysql", "SELECT a FROM t FULL JOIN u ON t.x = u.x",
     "SELECT a FROM t LEFT JOIN u ON t.x = u.x UNION ALL SELECT a FROM t RIGHT JOIN u ON t.x = u.x "
     "WHERE NOT EXISTS(SELECT 1 FROM t WHERE t.x = u.x)"),
    ("spark", "postgres", "SELECT a FROM t LEFT SEMI JOIN u ON t.x = u.x",
     "SELECT a FROM t WHERE EXISTS(SELECT 1 FROM u WHERE t.x = u.x)"),
    ("postgres", "tsql", "SELECT a FROM t WHERE true AND b", "SELECT a FROM t WHERE (1 = 1) AND b <> 0"),
]


@needs_parser
@pytest.mark.parametrize("source, target, sql, expected", REBUILDS)
def test_constructs_the_target_lacks_are_rebuilt(source, target, sql, expected):
    assert q.transpile(sql, source, target)["transpiled_sql"] == [expected]


PENDING_REBUILDS = [
    # (source, target, sql, construct): rebuilds the pipeline does not make fail by name.
    ("snowflake", "postgres", "SELECT a FROM t WHERE a = (SELECT b FROM u QUALIFY b > 1)", "QUALIFY"),
    ("generic", "mysql", "SELECT a FROM t FULL JOIN u USING (x)", "FULL OUTER JOIN"),
    ("spark", "postgres", "SELECT a FROM t LEFT SEMI JOIN u USING (x)", "a SEMI or ANTI join"),
]


@needs_parser
@pytest.mark.parametrize("source, target, sql, construct", PENDING_REBUILDS)
def test_rebuilds_not_made_yet_fail_by_name(source, target, sql, construct):
    r = q.transpile(sql, source, target)
    assert r["success"] is False and r["transpiled_sql"] == []
    assert r["error"] == f"Unsupported: {construct} is not supported in the transpile pipeline yet"


@needs_parser
@pytest.mark.parametrize("source, target, sql, expected", [
    ("snowflake", "duckdb", "SELECT a FROM t QUALIFY a > 1", "SELECT a FROM t QUALIFY a > 1"),
    ("generic", "postgres", "SELECT a FROM t FULL JOIN u ON t.x = u.x", "SELECT a FROM t FULL JOIN u ON t.x = u.x"),
])
def test_targets_that_read_the_construct_keep_it(source, target, sql, expected):
    assert q.transpile(sql, source, target)["transpiled_sql"] == [expected]


FORMATS = [
    # (dialect, sql, expected text)
    ("generic", "select   a ,b\nfrom   t", "SELECT a, b FROM t"),
    ("postgres", 'select "A" from "T"', 'SELECT "A" FROM "T"'),
    ("mysql", "select `a` from t limit 2", "SELECT `a` FROM t LIMIT 2"),
    ("tsql", "select top 2 [a] from t", "SELECT TOP 2 [a] FROM t"),
    ("tsql", "select [a] from t", "SELECT [a] FROM t"),
]


@needs_parser
@pytest.mark.parametrize("dialect, sql, expected", FORMATS)
def test_formats(dialect, sql, expected):
    r = q.format_sql(sql, dialect)
    assert r.get("error") is None, r
    assert r["formatted_sql"] == expected


# ---------------------------------------------------------------- format round trip

ROUND_TRIP = [
    "SELECT 1",
    "SELECT a, b AS c FROM t",
    "SELECT * FROM t WHERE a = 1 AND (b > 2 OR c < 3)",
    "SELECT t.a AS x FROM t AS t JOIN u ON t.id = u.id",
    "SELECT a, COUNT(*) FROM t GROUP BY a HAVING COUNT(*) > 1",
    "SELECT a, b FROM t GROUP BY a, b HAVING b > 1",
    "SELECT a FROM t ORDER BY a DESC, b LIMIT 10 OFFSET 5",
    "SELECT a + b * c - d / 2 FROM t",
    "SELECT 'x''y', 1.25, -3 FROM t",
    "SELECT a FROM t LEFT JOIN u ON t.k = u.k WHERE NOT u.k IS NULL",
    "SELECT a FROM t LEFT JOIN u ON t.k = u.k WHERE NOT u.k = 1",
    "SELECT DISTINCT a FROM t",
]


# Cases whose first output the same dialect does not read back yet: (sql, dialects, reason).
ROUND_TRIP_PENDING = []


def _round_trip_params():
    for sql in ROUND_TRIP:
        for dialect in ALL_DIALECTS:
            text = sql.values[0] if hasattr(sql, "values") else sql
            marks = list(sql.marks) if hasattr(sql, "marks") else []
            for pending_sql, dialects, reason in ROUND_TRIP_PENDING:
                if text == pending_sql and dialect in dialects:
                    marks.append(pytest.mark.xfail(reason=reason, strict=True))
            yield pytest.param(dialect, text, marks=marks, id=f"{dialect}-{text}")


@needs_parser
@pytest.mark.parametrize("dialect, sql", list(_round_trip_params()))
def test_format_round_trip(dialect, sql):
    once = q.format_sql(sql, dialect)
    assert once["success"], once
    twice = q.format_sql(once["formatted_sql"], dialect)
    assert twice["success"], (once["formatted_sql"], twice)
    assert twice["formatted_sql"] == once["formatted_sql"]


@needs_parser
def test_calls_from_several_threads_agree():
    import threading

    cases = [("mysql", "postgres", "SELECT `a` FROM `t` WHERE `b` = 1"), ("tsql", "sqlite", "SELECT TOP 2 [a] FROM [t]"),
             ("generic", "oracle", "SELECT a FROM t LIMIT 3")]
    expected = [q.transpile(sql, s, t) for s, t, sql in cases]
    failures = []

    def work():
        for _ in range(30):
            for (s, t, sql), want in zip(cases, expected):
                got = q.transpile(sql, s, t)
                if got != want:
                    failures.append((s, t, got))

    threads = [threading.Thread(target=work) for _ in range(4)]
    for th in threads:
        th.start()
    for th in threads:
        th.join()
    assert failures == []
    assert all(r["success"] for r in expected), expected


@needs_parser
@pytest.mark.skipif(not hasattr(__import__("os"), "fork"), reason="needs os.fork")
def test_calls_work_in_a_forked_child():
    # A pre-forking server: the parent has made calls (and deep ones) before it forks.
    import os

    sql = "SELECT a, b FROM t WHERE a = 1"
    want = q.transpile(sql, "generic", "postgres")
    assert want["success"], want
    q.transpile("SELECT " + "1 + " * 5000 + "1", "generic", "postgres")
    pid = os.fork()
    if pid == 0:
        code = 1
        try:
            ok = all(q.transpile(sql, "generic", "postgres") == want for _ in range(20))
            ok = ok and q.format_sql("select 1; select 2")["formatted_sql"] == "SELECT 1;\nSELECT 2"
            code = 0 if ok else 1
        finally:
            os._exit(code)
    _, status = os.waitpid(pid, 0)
    assert os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0, status
    assert q.transpile(sql, "generic", "postgres") == want


@needs_parser
def test_a_statement_that_fails_to_generate_ends_the_call():
    # The middle statement is one the generator may not write yet; whatever it makes of it alone
    # decides the whole call, and no text of the other statements is returned.
    middle = "SELECT a FROM t UNION SELECT b FROM u"
    alone = q.transpile(middle, "generic", "postgres")
    whole = q.transpile(f"SELECT 1; {middle}; SELECT 3", "generic", "postgres")
    fmt_alone = q.format_sql(middle)
    fmt_whole = q.format_sql(f"SELECT 1; {middle}; SELECT 3")
    if alone["success"]:
        assert whole["transpiled_sql"] == ["SELECT 1", alone["transpiled_sql"][0], "SELECT 3"]
        assert fmt_whole["formatted_sql"] == "SELECT 1;\n" + fmt_alone["formatted_sql"] + ";\nSELECT 3"
    else:
        assert alone["error"].startswith("Generation error: "), alone
        assert whole["success"] is False and whole["transpiled_sql"] == []
        assert whole["error"] == alone["error"]
        # format_sql puts its own prefix before the rendering of the generation error.
        assert fmt_whole["success"] is False and fmt_whole["formatted_sql"] == ""
        assert fmt_whole["error"] == "Generation error: " + alone["error"]


def test_identity_of_a_table_in_a_schema_named_with_a_double_quote_is_refused_for_duckdb():
    # DuckDB's nextval cannot name a sequence in such a schema; the table's own name is never a problem.
    result = q.transpile('CREATE TABLE "a""b".t (id SERIAL PRIMARY KEY)', "postgres", "duckdb")
    assert not result["success"]
    assert "double quote" in result["error"]


# pg_dump's owner and identity statements: written where the target reads them, refused by name elsewhere.
@pytest.mark.parametrize("sql,target,refused", [
    ("ALTER TABLE ONLY s.t OWNER TO \"o\"\"wn\"", "postgres", None),
    ("ALTER TABLE t OWNER TO bob", "redshift", None),
    ("ALTER TABLE t OWNER TO bob", "generic", None),
    ("ALTER TABLE t OWNER TO bob", "mysql", "ALTER TABLE ... OWNER TO"),
    ("ALTER TABLE t OWNER TO bob", "sqlite", "ALTER TABLE ... OWNER TO"),
    ("ALTER TABLE t OWNER TO bob", "duckdb", "ALTER TABLE ... OWNER TO"),
    ("ALTER TABLE t OWNER TO bob", "snowflake", "ALTER TABLE ... OWNER TO"),
    ("ALTER VIEW v OWNER TO bob", "tsql", "ALTER VIEW ... OWNER TO"),
    # Owners of objects kept as text: the same rule.
    ('ALTER SCHEMA "my s" OWNER TO "o""wn"', "postgres", None),
    ('ALTER SCHEMA "my s" OWNER TO "o""wn"', "duckdb", "ALTER SCHEMA ... OWNER TO"),
    ("alter function public.f(integer, text) owner to bob", "mysql", "ALTER FUNCTION ... OWNER TO"),
    ("ALTER MATERIALIZED VIEW mv OWNER TO bob", "sqlite", "ALTER MATERIALIZED VIEW ... OWNER TO"),
    ("ALTER WIDGET w SET note = 'OWNER TO x'", "duckdb", None),
    ("ALTER TABLE t ALTER COLUMN \"i\"\"d\" ADD GENERATED BY DEFAULT AS IDENTITY(SEQUENCE NAME s.\"q\"\"x\" "
     "START WITH 1 CACHE 1)", "postgres", None),
    ("ALTER TABLE t ALTER COLUMN id ADD GENERATED ALWAYS AS IDENTITY", "mysql",
     "ALTER COLUMN ... ADD GENERATED AS IDENTITY"),
    ("ALTER TABLE t ALTER COLUMN id ADD GENERATED ALWAYS AS IDENTITY", "sqlite",
     "ALTER COLUMN ... ADD GENERATED AS IDENTITY"),
    ("ALTER TABLE t ALTER COLUMN id ADD GENERATED ALWAYS AS IDENTITY", "redshift",
     "ALTER COLUMN ... ADD GENERATED AS IDENTITY"),
])
def test_owner_and_added_identity(sql, target, refused):
    result = q.transpile(sql, "postgres", target)
    if refused is None:
        assert result["success"], result.get("error")
        assert result["transpiled_sql"] == [sql]
    else:
        assert not result["success"]
        assert result["error"].startswith(f"Unsupported: {refused} is not supported in "), result["error"]


@pytest.mark.parametrize("sql,expected", [
    # The dump's sequence keeps its name, start and step; the other options are the target's defaults, but a
    # descending one that starts above DuckDB's default bound (-1) takes its start as its bound.
    ("ALTER TABLE public.t ALTER COLUMN id ADD GENERATED ALWAYS AS IDENTITY (SEQUENCE NAME public.t_id_seq "
     "START WITH 3 INCREMENT BY -1 NO MINVALUE NO MAXVALUE CACHE 1)",
     ["CREATE SEQUENCE public.t_id_seq START WITH 3 INCREMENT BY -1 MAXVALUE 3",
      "ALTER TABLE public.t ALTER COLUMN id SET DEFAULT NEXTVAL('public.t_id_seq')"]),
    ("ALTER TABLE t ALTER COLUMN id ADD GENERATED BY DEFAULT AS IDENTITY",
     ["CREATE SEQUENCE t_id_seq", "ALTER TABLE t ALTER COLUMN id SET DEFAULT NEXTVAL('t_id_seq')"]),
    # DuckDB adds no column with a constraint: NOT NULL follows once the column is there.
    ("ALTER TABLE t ADD COLUMN id BIGSERIAL",
     ["CREATE SEQUENCE t_id_seq", "ALTER TABLE t ADD COLUMN id BIGINT DEFAULT NEXTVAL('t_id_seq')",
      "ALTER TABLE t ALTER COLUMN id SET NOT NULL"]),
    ("ALTER TABLE t ADD COLUMN id SERIAL NOT NULL",
     ["CREATE SEQUENCE t_id_seq", "ALTER TABLE t ADD COLUMN id INT DEFAULT NEXTVAL('t_id_seq')",
      "ALTER TABLE t ALTER COLUMN id SET NOT NULL"]),
    ("ALTER TABLE t ADD COLUMN n INT", ["ALTER TABLE t ADD COLUMN n INT"]),
])
def test_numbering_added_by_alter_reaches_duckdb_as_a_sequence(sql, expected):
    result = q.transpile(sql, "postgres", "duckdb")
    assert result["success"], result.get("error")
    assert result["transpiled_sql"] == expected


def test_added_identity_naming_a_sequence_with_a_double_quote_is_refused_for_duckdb():
    result = q.transpile('ALTER TABLE t ALTER COLUMN id ADD GENERATED ALWAYS AS IDENTITY (SEQUENCE NAME "q""x")',
                         "postgres", "duckdb")
    assert not result["success"]
    assert "double quote" in result["error"]


# MySQL's ->> answers a JSON null as the text null. The text extractions of the other targets give
# NULL (or '') for it and cannot tell it from a missing key: refused there rather than run with other
# rows. MySQL and StarRocks keep the arrow; PostgreSQL, DuckDB and SQLite get the null's text by a
# form of their own (the engine corpus runs those).
MYSQL_TEXT_ARROW_WRITTEN = {"generic", "mysql", "starrocks", "postgres", "duckdb", "sqlite"}


@pytest.mark.parametrize("target", ALL_DIALECTS)
def test_mysql_text_arrow_of_a_json_null(target):
    r = q.transpile("SELECT j ->> '$.k' FROM t", "mysql", target)
    if target in MYSQL_TEXT_ARROW_WRITTEN:
        assert r["success"], r.get("error")
    else:
        assert not r["success"], r["transpiled_sql"]
        assert r["error"] == ("Unsupported: MySQL's ->> (a JSON null gives the text null) is not supported in "
                              + target), r["error"]


# MySQL's BLOB(n) is the smallest byte type holding n bytes: past a BLOB's 65,535 a MEDIUMBLOB, past 16 MiB a
# LONGBLOB; written back as a plain BLOB it would cut what the source takes.
@pytest.mark.parametrize("n, written", [(100, "BLOB"), (65535, "BLOB"), (70000, "MEDIUMBLOB"),
                                        (16777215, "MEDIUMBLOB"), (20000000, "LONGBLOB")])
def test_mysql_blob_of_a_length_keeps_its_size(n, written):
    out = q.transpile(f"CREATE TABLE t (b BLOB({n}))", "mysql", "mysql")
    assert out["success"], out
    assert out["transpiled_sql"] == [f"CREATE TABLE t (b {written})"]


# A two-way choice called as a function (T-SQL and SQLite IIF, MySQL, Spark and BigQuery IF, Snowflake IFF) into
# every dialect: where the target calls no such function it is the searched CASE it means. None of those targets
# runs here; the reference is the CASE each documents, written by hand.
IF_CALLS = [("tsql", "IIF"), ("sqlite", "IIF"), ("mysql", "IF"), ("spark", "IF"), ("bigquery", "IF"),
            ("snowflake", "IFF")]
IF_AS_CASE = {"postgres", "cockroachdb", "datafusion", "dremio", "druid", "materialize", "oracle", "redshift",
              "risingwave", "solr", "tableau", "teradata"}
IF_SHAPES = [
    ("SELECT {f}(a > b, 1, 2) AS x FROM t", "SELECT CASE WHEN a > b THEN 1 ELSE 2 END AS x FROM t"),
    ("SELECT a FROM t WHERE {f}(a > b, 1, 0) = 1", "SELECT a FROM t WHERE CASE WHEN a > b THEN 1 ELSE 0 END = 1"),
    ("SELECT {f}(a > 1, {f}(b > 1, 1, 2), 3) AS x FROM t",
     "SELECT CASE WHEN a > 1 THEN CASE WHEN b > 1 THEN 1 ELSE 2 END ELSE 3 END AS x FROM t"),
]


@pytest.mark.parametrize("source, call", IF_CALLS, ids=[s for s, _ in IF_CALLS])
@pytest.mark.parametrize("target", ALL_DIALECTS)
def test_two_way_choice_calls_reach_every_dialect(source, call, target):
    for sql, case in IF_SHAPES:
        r = q.transpile(sql.format(f=call), source, target)
        assert r["success"], (sql, r.get("error"))
        if target in IF_AS_CASE:
            assert r["transpiled_sql"] == [case], r["transpiled_sql"]
