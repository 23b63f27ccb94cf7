// The data-changing, transaction and session statements: INSERT, UPDATE, DELETE, MERGE, TRUNCATE,
// their clauses, the optimizer hint comment, BEGIN / COMMIT / ROLLBACK, SET, SHOW, GRANT, REVOKE,
// USE, PRAGMA, COMMENT ON and DESCRIBE, per target and under lower-case keywords.
#include "sql/parser/parser.hpp"
#include "test_util.hpp"

namespace vernatic::gentest {
namespace {

// Wraps a payload struct in an Expression of kind K. The payload type is looked up through
// KindPayload, so K cannot be deduced from the argument and has to be spelled at the call, as in
// node<Kind::Insert>(...). The payload is taken by value and moved on, so callers hand over their
// local with std::move and must not use it afterwards.
template <Kind K>
Expression node(typename KindPayload<K>::type p) {
  return Expression::make<K>(std::move(p));
}

// The one statement `sql` reads as in `from`.
Expression read(std::string_view sql, D from) {
  // The parser returns either an error or a list of statements, so text that parses into zero
  // statements or into two has to be caught as well as a parse error. The size is read only once
  // the result is known to hold a value.
  auto r = Parser::parse_with_dialect(sql, Dialect::get(from));
  if (!r || r->size() != 1) {
    // A non-void helper cannot use a fatal ASSERT, so the failure is recorded and an empty
    // Expression goes back. The caller carries on with it, and the remaining rows of its table
    // still run. The error text is added only when there is an error, not when the count is wrong.
    ADD_FAILURE() << "does not read as one statement: " << sql << (r ? "" : " " + r.error().to_string());
    return Expression();
  }
  return std::move(r->front());
}

// A statement read in one dialect and written for a target (nothing: no dialect).
struct Case {
  // The dialect the text is parsed in. It is separate from the target, so one row can check a
  // round trip (both the same) or a translation (the two differ).
  D from;
  const char* sql;
  // An empty optional is a case of its own, the writer running with no dialect, and is not the
  // same as D::Generic, which some rows use as the reading dialect.
  std::optional<D> to;
  const char* out;
};

// Reads, writes and compares row by row. EXPECT rather than ASSERT lets later rows run after a
// mismatch, and the source SQL is streamed so the failing row can be found. The pretty flag holds
// for the whole table, so one-line and laid-out expectations need separate calls.
void check_cases(const std::vector<Case>& cases, bool pretty = false) {
  for (const Case& c : cases) EXPECT_EQ(gen(read(c.sql, c.from), c.to, pretty), c.out) << c.sql;
}

// Same loop as check_cases, but the target goes in through a lower-case keyword configuration.
// Only the keywords change case: names and string literals in the expected text must stay as the
// source has them.
void check_lower(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(gen_with(read(c.sql, c.from), lower_keywords(c.to)), c.out) << c.sql;
}

// ---------------------------------------------------------------- INSERT

TEST(InsertWriter, HeadsSourcesAndTargets) {
  // The expected text carries the writer's spacing, not the reader's. PARTITION (ds = ...) comes
  // back as PARTITION(ds = ...), and a column list after an alias closes up to AS x(a, b), while
  // one straight after the table name keeps its space, as in t (a, b).
  check_cases({
      {D::MySQL, "INSERT IGNORE INTO t (a, b) VALUES (1, 2), (3, 4)", D::MySQL,
       "INSERT IGNORE INTO t (a, b) VALUES (1, 2), (3, 4)"},
      {D::SQLite, "INSERT OR REPLACE INTO t (a) VALUES (1)", D::SQLite, "INSERT OR REPLACE INTO t (a) VALUES (1)"},
      {D::SQLite, "REPLACE INTO t (a) VALUES (1)", D::MySQL, "REPLACE INTO t (a) VALUES (1)"},
      {D::SQLite, "INSERT INTO t DEFAULT VALUES", std::nullopt, "INSERT INTO t DEFAULT VALUES"},
      {D::Hive, "INSERT OVERWRITE TABLE t PARTITION (ds = '2024-01-01', region) SELECT * FROM s", D::Hive,
       "INSERT OVERWRITE TABLE t PARTITION(ds = '2024-01-01', region) SELECT * FROM s"},
      // The overwrite words are the target's own.
      {D::Hive, "INSERT OVERWRITE TABLE t SELECT * FROM s", D::Snowflake, "INSERT OVERWRITE INTO t SELECT * FROM s"},
      {D::Hive, "INSERT OVERWRITE TABLE t SELECT * FROM s", D::StarRocks, "INSERT OVERWRITE t SELECT * FROM s"},
      {D::PostgreSQL, "INSERT INTO s.t AS x (a, b) VALUES (1, DEFAULT) RETURNING a, b", D::PostgreSQL,
       "INSERT INTO s.t AS x(a, b) VALUES (1, DEFAULT) RETURNING a, b"},
      {D::TSQL, "INSERT INTO t (a) OUTPUT inserted.id INTO audit VALUES (1)", D::TSQL,
       "INSERT INTO t (a) OUTPUT inserted.id INTO audit VALUES (1)"},
      {D::DuckDB, "INSERT INTO t BY NAME SELECT 1 AS a", D::DuckDB, "INSERT INTO t BY NAME SELECT 1 AS a"},
  });
}

TEST(InsertWriter, WithOfTheSourceQueryMovesInFrontWhereTheTargetWantsIt) {
  // One source text for three targets, so the rows differ only in where the WITH lands. Spark and
  // T-SQL get it ahead of INSERT, PostgreSQL keeps it next to the SELECT it belongs to, and the
  // SELECT itself is the same in the three outputs.
  const char* sql = "INSERT INTO t WITH c AS (SELECT 1 AS a) SELECT a FROM c";
  check_cases({
      {D::PostgreSQL, sql, D::Spark, "WITH c AS (SELECT 1 AS a) INSERT INTO t SELECT a FROM c"},
      {D::PostgreSQL, sql, D::TSQL, "WITH c AS (SELECT 1 AS a) INSERT INTO t SELECT a FROM c"},
      {D::PostgreSQL, sql, D::PostgreSQL, "INSERT INTO t WITH c AS (SELECT 1 AS a) SELECT a FROM c"},
  });
}

TEST(InsertWriter, ConflictClauses) {
  // The clause is written as ON CONFLICT(a, b), without the space the source has. In the
  // translation to SQLite the assignment t.b = 3 becomes b = 3, because an upsert's SET there
  // takes bare column names, whereas TiDB keeps the qualifier.
  check_cases({
      {D::PostgreSQL, "INSERT INTO t (a) VALUES (1) ON CONFLICT (a, b) DO NOTHING", D::PostgreSQL,
       "INSERT INTO t (a) VALUES (1) ON CONFLICT(a, b) DO NOTHING"},
      {D::PostgreSQL, "INSERT INTO t (a) VALUES (1) ON CONFLICT ON CONSTRAINT pk DO NOTHING", D::SQLite,
       "INSERT INTO t (a) VALUES (1) ON CONFLICT ON CONSTRAINT pk DO NOTHING"},
      {D::PostgreSQL,
       "INSERT INTO t (a) VALUES (1) ON CONFLICT (a) WHERE a > 0 DO UPDATE SET b = excluded.b WHERE t.b < excluded.b",
       D::PostgreSQL,
       "INSERT INTO t (a) VALUES (1) ON CONFLICT(a) WHERE a > 0 DO UPDATE SET b = excluded.b WHERE t.b < excluded.b"},
      // A target with no form of its own keeps the upsert as read; SQLite's has no conflict target.
      {D::MySQL, "INSERT INTO t (a) VALUES (1) ON DUPLICATE KEY UPDATE a = 2, t.b = 3", D::TiDB,
       "INSERT INTO t (a) VALUES (1) ON DUPLICATE KEY UPDATE a = 2, t.b = 3"},
      {D::MySQL, "INSERT INTO t (a) VALUES (1) ON DUPLICATE KEY UPDATE a = 2, t.b = 3", D::SQLite,
       "INSERT INTO t (a) VALUES (1) ON CONFLICT DO UPDATE SET a = 2, b = 3"},
  });
  // Materialize has no upsert: without the clause the row would be inserted, so nothing is written.
  auto refused = generate_statement(read("INSERT INTO t (a) VALUES (1) ON CONFLICT (a) DO NOTHING RETURNING a",
                                         D::PostgreSQL),
                                    config_of(D::Materialize), false);
  // Fatal on purpose: the next line reads the error, which exists only if generation failed.
  ASSERT_FALSE(refused);
  // Looks for the name of the refused feature inside the message instead of comparing the full
  // text, so the surrounding wording can change without breaking the test.
  EXPECT_NE(refused.error().to_string().find("INSERT ... ON CONFLICT"), std::string::npos);
}

// The forms written for a target that says a statement otherwise take the keyword case too.
TEST(InsertWriter, ConvertedUpsertsInLowerCase) {
  // These rows change the shape of the statement, not just its words. For SQLite the UNION is
  // wrapped in a subquery so that WHERE TRUE covers the whole of it, and that WHERE keeps SQLite
  // from reading the following ON as a join condition. MySQL has no DO NOTHING, so the conflict is
  // absorbed by assigning a column to itself, t.a = t.a. A join condition moves into WHERE for
  // PostgreSQL, and USING becomes an EXISTS subquery for SQLite.
  check_lower({
      {D::MySQL, "INSERT IGNORE INTO t (a) SELECT a FROM u UNION SELECT 1", D::SQLite,
       "insert into t (a) select * from (select a from u union select 1) where true on conflict do nothing"},
      {D::MySQL, "INSERT INTO t (a) VALUES (1) ON DUPLICATE KEY UPDATE a = VALUES(a)", D::DuckDB,
       "insert into t (a) values (1) on conflict do update set a = excluded.a"},
      {D::PostgreSQL, "INSERT INTO t (a) SELECT a FROM u ON CONFLICT DO NOTHING", D::MySQL,
       "insert into t (a) select a from u on duplicate key update t.a = t.a"},
      {D::MySQL, "UPDATE t JOIN s ON t.id = s.id SET t.a = s.a", D::PostgreSQL,
       "update t set a = s.a from s where t.id = s.id"},
      {D::PostgreSQL, "DELETE FROM t USING s WHERE t.id = s.id", D::SQLite,
       "delete from t where exists(select 1 from s where t.id = s.id)"},
  });
}

TEST(InsertWriter, FlagPrecedenceAndLowerCase) {
  // The payloads here are built by hand because they combine flags that contradict each other,
  // which pins the order in which the writer looks at them. With replace, overwrite and ignore all
  // set, replace wins and the other two leave no trace.
  Insert both;
  both.table = table_ref("t");
  both.is_replace = true;
  both.overwrite = true;
  both.ignore = true;
  EXPECT_EQ(gen(node<Kind::Insert>(std::move(both))), "REPLACE INTO t");
  Insert over;
  over.table = table_ref("t");
  over.overwrite = true;
  // Overwrite also beats ignore: the expected text has no IGNORE word at all.
  over.ignore = true;
  // The overwrite words stay upper case whatever the keyword case.
  EXPECT_EQ(gen_with(node<Kind::Insert>(std::move(over)), lower_keywords()), "insert OVERWRITE TABLE t");
  Insert action;
  action.table = table_ref("t");
  // The action is stored in upper case but comes out as "or replace", so its text follows the
  // keyword case, unlike the overwrite words above. It also suppresses the ignore flag.
  action.conflict_action = "REPLACE";
  action.ignore = true;
  EXPECT_EQ(gen_with(node<Kind::Insert>(std::move(action)), lower_keywords()), "insert or replace into t");
  // DEFAULT VALUES wins over a query, a query over VALUES.
  Insert rows;
  // Three row sources are set at once, and only the first in order of precedence may appear. The
  // second payload below drops default_values to show the next step, where the query hides the
  // VALUES row.
  rows.table = table_ref("t");
  rows.default_values = true;
  rows.query = select_col_from("a", "u");
  rows.values.push_back(items(num("1")));
  EXPECT_EQ(gen(node<Kind::Insert>(std::move(rows))), "INSERT INTO t DEFAULT VALUES");
  Insert query;
  query.table = table_ref("t");
  query.query = select_col_from("a", "u");
  query.values.push_back(items(num("1")));
  EXPECT_EQ(gen(node<Kind::Insert>(std::move(query))), "INSERT INTO t SELECT a FROM u");
}

TEST(InsertWriter, DirectoryForm) {
  // The table, the ignore flag and the column list are filled in only to show that a directory
  // target overrides them: none of the three reaches the expected text, which starts with INSERT
  // OVERWRITE LOCAL DIRECTORY.
  Insert d;
  d.table = table_ref("ignored");
  d.ignore = true;
  d.columns.push_back(ident("a"));
  DirectoryInsert& dir = d.directory.emplace();
  dir.local = true;
  // The quote inside the path checks escaping. For Hive it is written with a backslash, as o\'ut,
  // not by doubling the quote.
  dir.path = "/tmp/o'ut";
  RowFormat& rf = dir.row_format.emplace();
  rf.delimited = true;
  rf.fields_terminated_by = ",";
  // This C++ literal is two characters, a backslash and N. The writer doubles the backslash inside
  // the SQL string, giving '\\N', which the expected C++ literal has to spell with four
  // backslashes.
  rf.null_defined_as = "\\N";
  dir.stored_as = "TEXTFILE";
  d.query = select_node(Select{}.column(star()).from_(table("t")));
  EXPECT_EQ(gen(node<Kind::Insert>(std::move(d)), D::Hive),
            "INSERT OVERWRITE LOCAL DIRECTORY '/tmp/o\\'ut' ROW FORMAT DELIMITED FIELDS TERMINATED BY ',' "
            "NULL DEFINED AS '\\\\N' STORED AS TEXTFILE SELECT * FROM t");
}

TEST(InsertWriter, PrettyRows) {
  // In pretty mode VALUES stands on its own line with one indented row per line, and a source
  // query starts on a fresh line in its own pretty layout. The INSERT head stays on one line in
  // both rows.
  check_cases({{D::PostgreSQL, "INSERT INTO t (a) VALUES (1), (2)", std::nullopt,
                "INSERT INTO t (a)\nVALUES\n  (1),\n  (2)"},
               {D::PostgreSQL, "INSERT INTO t (a) SELECT b FROM u", std::nullopt, "INSERT INTO t (a)\nSELECT\n  b\nFROM u"}},
              true);
}

// ---------------------------------------------------------------- optimizer hints

Expression hinted_select(std::vector<HintExpression> hints) {
  // The hint is created even when the list is empty, so passing {} tests a hint that is present
  // but holds nothing, not a SELECT without a hint.
  Select s = select_a_from_t();
  s.hint.emplace().expressions = std::move(hints);
  return select_node(std::move(s));
}

TEST(HintWriter, TargetsSeparatorsAndRawText) {
  // Builds a fresh list on every call, since hinted_select takes the vector by value and moves it
  // into the tree. It mixes a bare name, a function with one argument and one with two, which
  // shows the two separators apart: the comma or space between hints depends on the target, while
  // the arguments of INDEX(t idx) are parted by a space in each output here.
  auto hints = [] {
    std::vector<HintExpression> h;
    h.emplace_back(HintExpression::Identifier{"NO_MERGE"});
    h.emplace_back(HintExpression::Function{"BKA", items(col("t1"))});
    h.emplace_back(HintExpression::Function{"INDEX", items(col("t"), col("idx"))});
    return h;
  };
  EXPECT_EQ(gen(hinted_select(hints()), D::MySQL), "SELECT /*+ NO_MERGE BKA(t1) INDEX(t idx) */ a FROM t");
  EXPECT_EQ(gen(hinted_select(hints()), D::Spark), "SELECT /*+ NO_MERGE, BKA(t1), INDEX(t idx) */ a FROM t");
  EXPECT_EQ(gen(hinted_select(hints())), "SELECT /*+ NO_MERGE BKA(t1) INDEX(t idx) */ a FROM t");
  // Targets that read no hints lose them without a word.
  for (D d : {D::BigQuery, D::Snowflake, D::TSQL, D::DuckDB})
    EXPECT_EQ(gen(hinted_select(hints()), d), "SELECT a FROM t") << dialect_name(d);
  // An empty hint list must not leave an empty comment behind; the output is that of the plain
  // SELECT.
  EXPECT_EQ(gen(hinted_select({}), D::MySQL), "SELECT a FROM t");

  struct RawCase {
    const char* raw;
    const char* out;
  };
  // Raw text is tidied only between hints. "A(x) , B(y)" is split at the top-level comma and
  // rejoined as "A(x), B(y)", but the double space inside INDEX(t  idx) is left alone. Text of
  // blanks alone still yields a comment: its content shrinks to nothing and only the two spaces of
  // the frame remain.
  const RawCase raws[] = {
      {"BROADCAST(a), MERGE(b)", "SELECT /*+ BROADCAST(a), MERGE(b) */ a FROM t"},
      {"A(x) , B(y)", "SELECT /*+ A(x), B(y) */ a FROM t"},
      {"INDEX(t  idx)", "SELECT /*+ INDEX(t  idx) */ a FROM t"},
      {"   ", "SELECT /*+  */ a FROM t"},
      {"NO_MERGE", "SELECT /*+ NO_MERGE */ a FROM t"},
      // A stray word after the hints that is no hint name keeps the whole text.
      {"A(x) b c", "SELECT /*+ A(x) b c */ a FROM t"},
  };
  for (const RawCase& r : raws) {
    std::vector<HintExpression> h;
    h.emplace_back(HintExpression::Raw{r.raw});
    EXPECT_EQ(gen(hinted_select(std::move(h)), D::Spark), r.out) << r.raw;
  }
}

TEST(HintWriter, PrettyLayout) {
  // Two hints are the smallest case that breaks over lines. The second goes on an indented line of
  // its own and no comma is written, although Spark's one-line form above has commas. A single
  // hint, tested next, stays on the SELECT line.
  std::vector<HintExpression> two;
  two.emplace_back(HintExpression::Identifier{"A"});
  two.emplace_back(HintExpression::Identifier{"B"});
  EXPECT_EQ(gen(hinted_select(std::move(two)), D::Spark, true), "SELECT /*+ A\n  B */\n  a\nFROM t");
  std::vector<HintExpression> one;
  one.emplace_back(HintExpression::Identifier{"NO_MERGE"});
  EXPECT_EQ(gen(hinted_select(std::move(one)), D::Spark, true), "SELECT /*+ NO_MERGE */\n  a\nFROM t");
  // Arguments longer than the line spread one per line, in pretty mode only.
  const std::string long_name(50, 'x');
  // Two 50-character names and the space between them come to 101 characters, enough to trigger
  // the spread layout. The same call without pretty mode, further down, keeps them on one line, so
  // length alone does not cause the break.
  auto wide = [&] {
    std::vector<HintExpression> h;
    h.emplace_back(HintExpression::Function{"LEADING", items(col(long_name), col(long_name))});
    return h;
  };
  EXPECT_EQ(gen(hinted_select(wide()), D::Oracle, true),
            "SELECT /*+ LEADING(\n    " + long_name + "\n    " + long_name + "\n  ) */\n  a\nFROM t");
  EXPECT_EQ(gen(hinted_select(wide()), D::Oracle), "SELECT /*+ LEADING(" + long_name + " " + long_name + ") */ a FROM t");
  // A failing argument leaves no hint text behind.
  std::vector<HintExpression> bad;
  // The hint is written while the SELECT is still being put together, so an argument that cannot
  // be written has to fail the whole statement. Comparing with unwritable_error() also shows that
  // the child's message arrives without added text.
  bad.emplace_back(HintExpression::Function{"F", items(unwritable())});
  EXPECT_EQ(strict_error(hinted_select(std::move(bad)), D::MySQL), unwritable_error());
}

// ---------------------------------------------------------------- UPDATE

TEST(UpdateWriter, FromClauseByTarget) {
  // MySQL has no FROM in UPDATE, so the table becomes a join before SET. The real condition stays
  // in WHERE, which is why the join gets ON TRUE. With a second table in scope a bare column could
  // be ambiguous, so SET a turns into SET t.a, or x.a when the target has an alias; x.b is already
  // qualified and stays as it is. The UPDATE with no FROM keeps its bare column.
  const char* from = "UPDATE t SET a = s.b FROM s WHERE t.id = s.id";
  check_cases({
      {D::PostgreSQL, from, D::PostgreSQL, "UPDATE t SET a = s.b FROM s WHERE t.id = s.id"},
      {D::PostgreSQL, from, D::MySQL, "UPDATE t JOIN s ON TRUE SET t.a = s.b WHERE t.id = s.id"},
      {D::PostgreSQL, from, D::Teradata, "UPDATE t FROM s SET a = s.b WHERE t.id = s.id"},
      {D::PostgreSQL, "UPDATE t AS x SET a = 1, x.b = 2 FROM s, u WHERE x.id = s.id", D::SingleStore,
       "UPDATE t AS x JOIN s ON TRUE JOIN u ON TRUE SET x.a = 1, x.b = 2 WHERE x.id = s.id"},
      {D::PostgreSQL, "UPDATE t SET a = 1 WHERE b = 2", D::MySQL, "UPDATE t SET a = 1 WHERE b = 2"},
      // The target named again in T-SQL's FROM is the target itself, not a second copy to join.
      {D::TSQL, "UPDATE t SET a = u.b FROM t JOIN u ON t.id = u.id", D::MySQL,
       "UPDATE t JOIN u ON t.id = u.id SET t.a = u.b"},
      {D::TSQL, "UPDATE t SET a = 1 FROM t AS x, u", D::MySQL, "UPDATE t JOIN t AS x ON TRUE JOIN u ON TRUE SET t.a = 1"},
      {D::MySQL, "UPDATE t1 INNER JOIN t2 ON t1.id = t2.id SET t1.a = 1 ORDER BY t1.id LIMIT 5", D::MySQL,
       "UPDATE t1 INNER JOIN t2 ON t1.id = t2.id SET t1.a = 1 ORDER BY t1.id LIMIT 5"},
      {D::PostgreSQL, "UPDATE t SET a = 1 WHERE b = 2 RETURNING a, b", D::DuckDB,
       "UPDATE t SET a = 1 WHERE b = 2 RETURNING a, b"},
      {D::TSQL, "UPDATE t SET a = 1 OUTPUT inserted.a FROM t JOIN u ON t.id = u.id", D::TSQL,
       "UPDATE t SET a = 1 OUTPUT inserted.a FROM t JOIN u ON t.id = u.id"},
  });
  check_lower({{D::PostgreSQL, "UPDATE t SET a = 1 WHERE b = 2", D::PostgreSQL, "update t set a = 1 where b = 2"}});
}

TEST(UpdateWriter, FoldedFromJoinsKeepTheirConditions) {
  Update u;
  u.table = table_ref("t");
  u.set.emplace_back(ident("a"), num("1"));
  // The FROM clause's own table is folded in first and the joins follow in their order, giving s,
  // u, v. Moving them about would change the expected join chain.
  u.from_clause.emplace().expressions.push_back(table("s"));
  Join with_using;
  with_using.this_ = table("u");
  // A join that brings its own USING list must keep it. Only joins with no condition, like v below
  // and the plain FROM table s, are given ON TRUE.
  with_using.using_.push_back(ident("k"));
  u.from_joins.push_back(std::move(with_using));
  Join bare;
  bare.this_ = table("v");
  u.from_joins.push_back(std::move(bare));
  EXPECT_EQ(gen(node<Kind::Update>(std::move(u)), D::MySQL),
            "UPDATE t JOIN s ON TRUE JOIN u USING (k) JOIN v ON TRUE SET t.a = 1");
  // FROM joins without a FROM clause follow SET, without FROM.
  Update j;
  j.table = table_ref("t");
  j.set.emplace_back(ident("a"), num("1"));
  Join v;
  v.this_ = table("v");
  v.on = bin<Kind::Eq>(col("v", "id"), col("t", "id"));
  j.from_joins.push_back(std::move(v));
  EXPECT_EQ(gen(node<Kind::Update>(std::move(j)), D::PostgreSQL), "UPDATE t SET a = 1 JOIN v ON v.id = t.id");
}

// ---------------------------------------------------------------- DELETE

TEST(DeleteWriter, FormsAndClauseOrder) {
  // Two details of the source survive only where the target allows them. A DELETE without FROM is
  // written back that way for BigQuery but gains FROM for PostgreSQL. An alias given without AS
  // stays bare for PostgreSQL and gets AS for BigQuery.
  check_cases({
      {D::PostgreSQL, "DELETE FROM t AS x USING u, w WHERE x.id = u.id RETURNING x.id", D::PostgreSQL,
       "DELETE FROM t AS x USING u, w WHERE x.id = u.id RETURNING x.id"},
      {D::MySQL, "DELETE t1, t2 FROM t1 JOIN t2 ON t1.id = t2.id WHERE t1.a = 1", D::MySQL,
       "DELETE t1, t2 FROM t1 JOIN t2 ON t1.id = t2.id WHERE t1.a = 1"},
      {D::MySQL, "DELETE FROM t1, t2 USING t1 JOIN t2 ON t1.id = t2.id", D::MySQL,
       "DELETE FROM t1, t2 USING t1 JOIN t2 ON t1.id = t2.id"},
      {D::MySQL, "DELETE FROM t WHERE c = 1 ORDER BY k LIMIT 10", D::MySQL,
       "DELETE FROM t WHERE c = 1 ORDER BY k LIMIT 10"},
      {D::BigQuery, "DELETE t WHERE TRUE", D::BigQuery, "DELETE t WHERE TRUE"},
      {D::BigQuery, "DELETE t WHERE TRUE", D::PostgreSQL, "DELETE FROM t WHERE TRUE"},
      {D::PostgreSQL, "DELETE FROM t x WHERE x.a = 1", D::BigQuery, "DELETE FROM t AS x WHERE x.a = 1"},
      {D::PostgreSQL, "DELETE FROM t x WHERE x.a = 1", D::PostgreSQL, "DELETE FROM t x WHERE x.a = 1"},
      {D::TSQL, "DELETE FROM t OUTPUT deleted.a WHERE a = 1", D::TSQL, "DELETE FROM t OUTPUT deleted.a WHERE a = 1"},
  });
  check_lower({{D::PostgreSQL, "DELETE FROM t USING u WHERE t.a = u.a RETURNING t.a", D::PostgreSQL,
                "delete from t using u where t.a = u.a returning t.a"}});
}

TEST(DeleteWriter, TargetListPutsOutputBeforeFrom) {
  Delete d;
  d.table = table_ref("t1");
  // A non-empty target list switches to the multi-table form, DELETE t1 ... FROM t1, in which
  // OUTPUT comes between the list and FROM. In the single-table T-SQL row above, OUTPUT comes
  // after FROM t.
  d.tables.push_back(table_ref("t1"));
  d.output.emplace().columns.push_back(col("deleted", "a"));
  // Set before the cluster clause but written after it: the clause order belongs to the writer and
  // does not depend on how the payload was filled.
  d.force_index = "idx";
  OnCluster& c = d.on_cluster.emplace();
  c.this_ = id_node("c");
  EXPECT_EQ(gen(node<Kind::Delete>(std::move(d))), "DELETE t1 OUTPUT deleted.a FROM t1 ON CLUSTER c FORCE INDEX (idx)");
}

// ---------------------------------------------------------------- MERGE

TEST(MergeWriter, WhenClausesAndTargets) {
  // The target is t with alias x, and the statement names its columns through x. and through an
  // upper-case T. so that one text covers both names and the case-insensitive match. For DuckDB
  // the qualifier goes from SET targets and INSERT columns only; x.id in the ON condition and the
  // s. values keep theirs, since dropping those would change what they refer to.
  const char* sql =
      "MERGE INTO t AS x USING s ON x.id = s.id WHEN MATCHED AND s.a > 0 THEN UPDATE SET x.a = s.a, T.b = 1 "
      "WHEN NOT MATCHED THEN INSERT (x.id, a) VALUES (s.id, s.a) WHEN NOT MATCHED BY SOURCE THEN DELETE";
  check_cases({
      {D::Generic, sql, std::nullopt,
       "MERGE INTO t AS x USING s ON x.id = s.id WHEN MATCHED AND s.a > 0 THEN UPDATE SET x.a = s.a, T.b = 1 "
       "WHEN NOT MATCHED THEN INSERT (x.id, a) VALUES (s.id, s.a) WHEN NOT MATCHED BY SOURCE THEN DELETE"},
      // The target's qualifier goes from the columns it names, by name or alias, in any case.
      {D::Generic, sql, D::DuckDB,
       "MERGE INTO t AS x USING s ON x.id = s.id WHEN MATCHED AND s.a > 0 THEN UPDATE SET a = s.a, b = 1 "
       "WHEN NOT MATCHED THEN INSERT (id, a) VALUES (s.id, s.a) WHEN NOT MATCHED BY SOURCE THEN DELETE"},
      {D::Generic, "MERGE INTO t AS x USING s ON x.id = s.id WHEN MATCHED THEN DELETE", D::Oracle,
       "MERGE INTO t x USING s ON x.id = s.id WHEN MATCHED THEN DELETE"},
      {D::Databricks, "MERGE INTO t USING s ON t.id = s.id WHEN MATCHED THEN UPDATE SET * WHEN NOT MATCHED THEN INSERT *",
       D::Databricks,
       "MERGE INTO t USING s ON t.id = s.id WHEN MATCHED THEN UPDATE SET * WHEN NOT MATCHED THEN INSERT *"},
  });
  check_lower({{D::Generic, "MERGE INTO t USING s ON t.id = s.id WHEN NOT MATCHED THEN INSERT (id) VALUES (s.id)",
                std::nullopt, "merge into t using s on t.id = s.id when not matched then insert (id) values (s.id)"}});
}

TEST(MergeWriter, ActionShapes) {
  // Leaves the matched flag at its default, which is written as WHEN NOT MATCHED. That is why even
  // the UPDATE and DELETE shapes below start with those words; these checks are about the action
  // after THEN.
  auto when_then = [](Expression then) {
    When w;
    w.then = std::move(then);
    return node<Kind::When>(std::move(w));
  };
  // The action word is an ordinary Var at the front of the tuple. What follows it is told apart by
  // kind and position: a star, a word such as ROW, one or two tuples, or a Where node.
  auto var = [](std::string_view text) { return node<Kind::Var>(Var{std::string(text)}); };
  auto where = [](Expression e) {
    Where w;
    w.this_ = std::move(e);
    return node<Kind::Where>(std::move(w));
  };
  EXPECT_EQ(gen(when_then(tuple(items(var("UPDATE"), star())))), "WHEN NOT MATCHED THEN UPDATE SET *");
  EXPECT_EQ(gen(when_then(tuple(items(var("INSERT"), var("ROW"))))), "WHEN NOT MATCHED THEN INSERT ROW");
  // One tuple after INSERT is the list of values. With two, as in the next check, the first
  // becomes the column list and the second the values, so the same tuple changes meaning with the
  // number that follow.
  EXPECT_EQ(gen(when_then(tuple(items(var("INSERT"), tuple(items(num("1"), num("2"))))))),
            "WHEN NOT MATCHED THEN INSERT VALUES (1, 2)");
  EXPECT_EQ(gen(when_then(tuple(items(var("INSERT"), tuple(items(col("a"))), tuple(items(num("1"))),
                                      where(col("c")))))),
            "WHEN NOT MATCHED THEN INSERT (a) VALUES (1) WHERE c");
  EXPECT_EQ(gen(when_then(tuple(items(var("DELETE"), where(col("c")))))), "WHEN NOT MATCHED THEN DELETE WHERE c");
  // An action may also be a bare Var outside a tuple. Its text is treated as keywords and takes
  // the lower case.
  EXPECT_EQ(gen_with(when_then(var("DO NOTHING")), lower_keywords()), "when not matched then do nothing");
  When by_source;
  // A source flag that is present but false must not produce BY SOURCE; having a value is not
  // enough.
  by_source.source = boolean(false);
  by_source.then = var("DELETE");
  EXPECT_EQ(gen(node<Kind::When>(std::move(by_source))), "WHEN NOT MATCHED THEN DELETE");

  Merge m;
  m.this_ = table("t");
  m.using_ = table("s");
  // A column given through using_cond is written as USING (c) and not as an ON condition, which
  // leaves two USING words in the statement: one for the source table and one for the join column.
  m.using_cond = col("c");
  Whens ws;
  // The qualified t.a loses its qualifier for PostgreSQL, and pretty mode puts the assignments on
  // separate indented lines below SET.
  ws.expressions.push_back(when_then(tuple(items(var("UPDATE"), tuple(items(bin<Kind::Eq>(col("t", "a"), num("1")),
                                                                            bin<Kind::Eq>(col("b"), num("2"))))))));
  m.whens = node<Kind::Whens>(std::move(ws));
  EXPECT_EQ(gen(node<Kind::Merge>(std::move(m)), D::PostgreSQL, true),
            "MERGE INTO t\nUSING s USING (c)\nWHEN NOT MATCHED THEN UPDATE SET\n  a = 1,\n  b = 2");
}

TEST(MergeWriter, QualifierRemoval) {
  // The list holds the names the target can be called by. A column loses its qualifier if that
  // matches one of them in any letter case, so TGT.c becomes c, while src.c is kept and a column
  // with no qualifier passes through.
  const std::vector<std::string> names = {"target", "tgt"};
  EXPECT_EQ(gen(Generator::strip_merge_target_qualifier(names, col("tgt", "c"))), "c");
  EXPECT_EQ(gen(Generator::strip_merge_target_qualifier(names, col("TGT", "c"))), "c");
  EXPECT_EQ(gen(Generator::strip_merge_target_qualifier(names, col("src", "c"))), "src.c");
  EXPECT_EQ(gen(Generator::strip_merge_target_qualifier(names, col("c"))), "c");
  // A qualified name may also arrive as a Dot node instead of a column. It is then replaced by its
  // field alone, and the quoting of that field has to survive: Target."c" becomes "c".
  DotAccess dot;
  dot.this_ = id_node("Target");
  dot.field = ident("c", true);
  EXPECT_EQ(gen(Generator::strip_merge_target_qualifier(names, node<Kind::Dot>(std::move(dot)))), "\"c\"");
}

// ---------------------------------------------------------------- TRUNCATE

TEST(TruncateWriter, StarsIdentityAndOptions) {
  // In PostgreSQL the star asks for descendant tables to be included, which is already the default
  // there, so dropping it keeps the meaning. The DuckDB output keeps the stars, joined to the
  // names.
  const char* sql = "TRUNCATE t1 *, t2 * RESTART IDENTITY CASCADE";
  check_cases({
      {D::PostgreSQL, sql, D::PostgreSQL, "TRUNCATE TABLE t1, t2 RESTART IDENTITY CASCADE"},
      {D::PostgreSQL, sql, D::DuckDB, "TRUNCATE TABLE t1*, t2* RESTART IDENTITY CASCADE"},
      {D::PostgreSQL, "TRUNCATE TABLE t CONTINUE IDENTITY RESTRICT", D::PostgreSQL,
       "TRUNCATE TABLE t CONTINUE IDENTITY RESTRICT"},
      {D::ClickHouse, "TRUNCATE TABLE IF EXISTS db.t ON CLUSTER c", D::ClickHouse,
       "TRUNCATE TABLE IF EXISTS db.t ON CLUSTER c"},
      {D::MySQL, "TRUNCATE t", D::MySQL, "TRUNCATE TABLE t"},
  });
  // Another mention of the main table is no star marker: it is written again.
  Truncate again;
  again.table = table_ref("t");
  TruncateTableEntry e;
  e.table = table_ref("t");
  again.extra_tables.push_back(std::move(e));
  again.cascade = true;
  // Cascade and restrict are both set, and the TRUNCATE writer emits both. This differs from
  // REVOKE, tested further down, where cascade suppresses restrict.
  again.restrict = true;
  again.target = TruncateTarget::Database;
  EXPECT_EQ(gen(node<Kind::Truncate>(std::move(again))), "TRUNCATE DATABASE t, t CASCADE RESTRICT");
}

// ---------------------------------------------------------------- transactions

TEST(TransactionWriters, BeginCommitRollbackByTarget) {
  // The same statement needs different words per target. The optional TRANSACTION is dropped from
  // BEGIN for PostgreSQL but added to a bare COMMIT for T-SQL and to ROLLBACK for Fabric, and
  // BEGIN turns into START TRANSACTION for Trino. A transaction name is kept even when the target
  // is PostgreSQL.
  check_cases({
      {D::TSQL, "BEGIN TRANSACTION t1 WITH MARK 'nightly load'", D::TSQL,
       "BEGIN TRANSACTION t1 WITH MARK 'nightly load'"},
      {D::SQLite, "BEGIN IMMEDIATE TRANSACTION", D::SQLite, "BEGIN IMMEDIATE TRANSACTION"},
      {D::PostgreSQL, "BEGIN TRANSACTION", D::PostgreSQL, "BEGIN"},
      {D::MySQL, "START TRANSACTION", D::MySQL, "START TRANSACTION"},
      {D::MySQL, "START TRANSACTION", D::SQLite, "BEGIN TRANSACTION"},
      {D::MySQL, "START TRANSACTION", D::TSQL, "BEGIN TRANSACTION"},
      {D::PostgreSQL, "BEGIN", D::Trino, "START TRANSACTION"},
      {D::PostgreSQL, "COMMIT", D::TSQL, "COMMIT TRANSACTION"},
      {D::PostgreSQL, "COMMIT", D::PostgreSQL, "COMMIT"},
      {D::PostgreSQL, "COMMIT AND NO CHAIN", D::PostgreSQL, "COMMIT AND NO CHAIN"},
      {D::TSQL, "COMMIT TRANSACTION t1", D::PostgreSQL, "COMMIT TRANSACTION t1"},
      {D::PostgreSQL, "ROLLBACK", D::Fabric, "ROLLBACK TRANSACTION"},
      {D::PostgreSQL, "ROLLBACK TO sp", D::PostgreSQL, "ROLLBACK TO sp"},
  });
  Commit c;
  // The word TRANSACTION in the name slot is a marker for the keyword, not a transaction name. It
  // is written once, in keyword case, and is not followed by a name.
  c.this_ = id_node("TRANSACTION");
  c.durability = boolean(true);
  c.chain = boolean(true);
  EXPECT_EQ(gen_with(node<Kind::Commit>(std::move(c)), lower_keywords(D::TSQL)),
            "commit transaction with (delayed_durability = on) and chain");
  Transaction lock;
  // A lock mode is recognised in any letter case and written with the case it was given. It takes
  // the place of a name, so no TRANSACTION is put in front of it.
  lock.this_ = id_node("Deferred");
  EXPECT_EQ(gen(node<Kind::Transaction>(std::move(lock)), D::SQLite), "BEGIN Deferred");
  Transaction named;
  // Only the whole word counts as a lock mode. The extra letter makes this an ordinary name, which
  // goes after TRANSACTION; the mark set below is again just the keyword marker and produces no
  // WITH MARK.
  named.this_ = id_node("deferredx");
  named.mark = id_node("TRANSACTION");
  EXPECT_EQ(gen(node<Kind::Transaction>(std::move(named))), "BEGIN TRANSACTION deferredx");
  Transaction empty_mark;
  empty_mark.mark = str("");
  EXPECT_EQ(gen(node<Kind::Transaction>(std::move(empty_mark)), D::TSQL), "BEGIN TRANSACTION WITH MARK");
  Transaction pg_mark;
  // PostgreSQL's BEGIN is written without TRANSACTION, but a mark that holds text is still written
  // and not dropped.
  pg_mark.mark = str("m");
  EXPECT_EQ(gen(node<Kind::Transaction>(std::move(pg_mark)), D::PostgreSQL), "BEGIN WITH MARK 'm'");
}

// ---------------------------------------------------------------- SET, USE, PRAGMA

TEST(SessionWriters, SetStatementsAndParameters) {
  // Most rows are round trips; the translations show what is adapted. VARIABLE is a DuckDB word
  // and disappears for PostgreSQL, and USE db becomes DATABASE db for Teradata.
  check_cases({
      {D::MySQL, "SET @@SESSION.sql_mode = 'x'", D::MySQL, "SET @@SESSION.sql_mode = 'x'"},
      {D::MySQL, "SET GLOBAL max_connections = 10, NAMES utf8", D::MySQL, "SET GLOBAL max_connections = 10, NAMES utf8"},
      {D::TSQL, "SET NOCOUNT ON", D::TSQL, "SET NOCOUNT ON"},
      {D::DuckDB, "SET VARIABLE x = 1", D::DuckDB, "SET VARIABLE x = 1"},
      {D::DuckDB, "SET VARIABLE x = 1", D::PostgreSQL, "SET x = 1"},
      {D::MySQL, "SET TRANSACTION ISOLATION LEVEL READ COMMITTED", D::MySQL,
       "SET TRANSACTION ISOLATION LEVEL READ COMMITTED"},
      {D::Snowflake, "USE WAREHOUSE w", D::Snowflake, "USE WAREHOUSE w"},
      {D::Snowflake, "USE SECONDARY ROLES ALL", D::Snowflake, "USE SECONDARY ROLES ALL"},
      {D::MySQL, "USE db", D::Teradata, "DATABASE db"},
      // The reader keeps the value as the word it read.
      {D::SQLite, "PRAGMA foreign_keys = ON", D::SQLite, "PRAGMA foreign_keys = on"},
      {D::SQLite, "PRAGMA main.table_info(t)", D::SQLite, "PRAGMA main.table_info(t)"},
  });
  SetItem no_equals;
  no_equals.name = id_node("NOCOUNT");
  no_equals.value = id_node("ON");
  // The flag asks for the T-SQL form SET NOCOUNT ON, but the target here is PostgreSQL, so the
  // equals sign is written anyway. The value ON follows the keyword case, while the name NOCOUNT
  // keeps its own.
  no_equals.no_equals = true;
  SetStatement s;
  s.items.push_back(std::move(no_equals));
  EXPECT_EQ(gen_with(node<Kind::SetStatement>(std::move(s)), lower_keywords(D::PostgreSQL)), "set NOCOUNT = on");
  // A statement with no items is written as the bare keyword, with no trailing space and no error.
  EXPECT_EQ(gen(node<Kind::SetStatement>(SetStatement{})), "SET");
  Set tags;
  tags.unset = boolean(true);
  tags.tag = boolean(true);
  tags.expressions.push_back(col("cost_center"));
  EXPECT_EQ(gen(node<Kind::Set>(std::move(tags))), "UNSET TAG cost_center");
  QueryBand band;
  band.this_ = str("app=etl;");
  band.update = boolean(true);
  band.scope = id_node("SESSION");
  EXPECT_EQ(gen(node<Kind::QueryBand>(std::move(band)), D::Teradata), "SET QUERY_BAND = 'app=etl;' UPDATE FOR SESSION");
  // UNSET takes a list of bare names separated by commas. Without the flag, as in the second
  // payload, the same list holds assignments and is written after SET.
  AlterSession unset;
  unset.unset = boolean(true);
  unset.expressions = items(col("a"), col("b"));
  EXPECT_EQ(gen(node<Kind::AlterSession>(std::move(unset)), D::Snowflake), "ALTER SESSION UNSET a, b");
  AlterSession set;
  set.expressions.push_back(bin<Kind::Eq>(col("query_tag"), str("etl")));
  EXPECT_EQ(gen_with(node<Kind::AlterSession>(std::move(set)), lower_keywords(D::Snowflake)),
            "alter session set query_tag = 'etl'");
}

// ---------------------------------------------------------------- SHOW, GRANT, REVOKE, COMMENT, DESCRIBE

TEST(UtilityWriters, ShowGrantCommentDescribe) {
  // SHOW keeps its clauses in the order of the reading dialect: for Snowflake LIKE comes before
  // IN, then STARTS WITH and LIMIT. In the last row Snowflake's DESCRIBE needs the object kind, so
  // TABLE is added to a source that has none.
  check_cases({
      {D::MySQL, "SHOW TABLES FROM db LIKE 'a%'", D::MySQL, "SHOW TABLES FROM db LIKE 'a%'"},
      {D::MySQL, "SHOW COLUMNS FROM t FROM db LIKE 'a%'", D::MySQL, "SHOW COLUMNS FROM t FROM db LIKE 'a%'"},
      {D::Snowflake, "SHOW TERSE TABLES LIKE 'a%' IN SCHEMA s STARTS WITH 'x' LIMIT 10", D::Snowflake,
       "SHOW TERSE TABLES LIKE 'a%' IN SCHEMA s STARTS WITH 'x' LIMIT 10"},
      {D::PostgreSQL, "GRANT SELECT, INSERT ON TABLE t TO u", D::PostgreSQL, "GRANT SELECT, INSERT ON TABLE t TO u"},
      {D::Snowflake, "GRANT SELECT ON TABLE t TO ROLE analyst WITH GRANT OPTION", D::Snowflake,
       "GRANT SELECT ON TABLE t TO ROLE analyst WITH GRANT OPTION"},
      {D::PostgreSQL, "REVOKE GRANT OPTION FOR SELECT ON TABLE t FROM u CASCADE", D::PostgreSQL,
       "REVOKE GRANT OPTION FOR SELECT ON TABLE t FROM u CASCADE"},
      {D::PostgreSQL, "COMMENT ON TABLE t IS 'Sales data'", D::PostgreSQL, "COMMENT ON TABLE t IS 'Sales data'"},
      {D::Databricks, "DESCRIBE EXTENDED t", D::Databricks, "DESCRIBE EXTENDED t"},
      {D::PostgreSQL, "DESCRIBE t", D::Snowflake, "DESCRIBE TABLE t"},
  });
  Grant g;
  g.privileges.push_back(Privilege{"EXECUTE", {}});
  g.kind = "FUNCTION";
  g.securable = ident("my_fn", true);
  g.function_params = {"INT"};
  g.principals.push_back(GrantPrincipal{ident("u"), false, false, false});
  EXPECT_EQ(gen(node<Kind::Grant>(std::move(g)), D::PostgreSQL), "GRANT EXECUTE ON FUNCTION \"MY_FN\"(INT) TO u");
  Revoke r;
  // The second member lists the columns the privilege is limited to, written straight after its
  // name as select(a, b). The EXECUTE privilege above has an empty list and so gets no
  // parentheses.
  r.privileges.push_back(Privilege{"SELECT", {"a", "b"}});
  r.kind = "function";
  r.securable = ident("my_fn");
  r.principals.push_back(GrantPrincipal{ident("r"), true, true, false});
  // Cascade and restrict exclude each other in REVOKE. With both set, only cascade is written.
  r.cascade = true;
  r.restrict = true;
  EXPECT_EQ(gen_with(node<Kind::Revoke>(std::move(r)), lower_keywords(D::PostgreSQL)),
            "revoke select(a, b) on function my_fn from role r cascade");
  Describe d;
  d.target = table("t");
  // The kind is set but absent from the Spark output, which goes straight from DESCRIBE to the
  // target. The parameters attach to the target's name, and AS JSON comes ahead of the properties.
  d.kind = "TABLE";
  d.params = {"INT"};
  d.properties.emplace_back("k", "v");
  d.as_json = true;
  EXPECT_EQ(gen(node<Kind::Describe>(std::move(d)), D::Spark), "DESCRIBE t(INT) AS JSON k=v");
}

// ---------------------------------------------------------------- bulk loads, DECLARE, ANALYZE, CACHE

TEST(BulkAndUtilityWriters, CopyPutLoadExportDeclareAnalyzeCache) {
  // Several rows are not literal round trips. HEADER true becomes TRUE, spaces around = go inside
  // Snowflake's FILE_FORMAT and BigQuery's OPTIONS, INT is written as INTEGER for T-SQL, and
  // Spark's 'key' 'value' pair gains an equals sign.
  check_cases({
      {D::PostgreSQL, "COPY t (a, b) FROM STDIN WITH (FORMAT csv, HEADER true)", D::PostgreSQL,
       "COPY t (a, b) FROM STDIN WITH (FORMAT csv, HEADER TRUE)"},
      {D::Snowflake, "COPY INTO t FROM @s/data/ FILE_FORMAT = (TYPE = CSV SKIP_HEADER = 1) PATTERN = '.*csv' ON_ERROR = CONTINUE",
       D::Snowflake,
       "COPY INTO t FROM @s/data/ FILE_FORMAT = (TYPE=CSV SKIP_HEADER=1) PATTERN = '.*csv' ON_ERROR = CONTINUE"},
      {D::Snowflake, "PUT file:///tmp/a.csv @%orders AUTO_COMPRESS = TRUE", D::Snowflake,
       "PUT file:///tmp/a.csv @%orders AUTO_COMPRESS=TRUE"},
      {D::Hive, "LOAD DATA LOCAL INPATH '/tmp/f.csv' OVERWRITE INTO TABLE db.t PARTITION (ds = '1')", D::Hive,
       "LOAD DATA LOCAL INPATH '/tmp/f.csv' OVERWRITE INTO TABLE db.t PARTITION(ds = '1')"},
      {D::BigQuery,
       "EXPORT DATA WITH CONNECTION proj.us.conn OPTIONS (uri = 'gs://b/*.csv', format = 'CSV') AS SELECT a FROM t",
       D::BigQuery, "EXPORT DATA WITH CONNECTION proj.us.conn OPTIONS (uri='gs://b/*.csv', format='CSV') AS SELECT a FROM t"},
      {D::TSQL, "DECLARE @a INT = 1, @t TABLE (id INT)", D::TSQL, "DECLARE @a INTEGER = 1, @t TABLE (id INTEGER)"},
      {D::BigQuery, "DECLARE x, y INT64 DEFAULT 0", D::BigQuery, "DECLARE x, y INT64 DEFAULT 0"},
      {D::Spark, "CACHE LAZY TABLE t OPTIONS ('storageLevel' 'DISK_ONLY') AS SELECT * FROM s", D::Spark,
       "CACHE LAZY TABLE t OPTIONS('storageLevel' = 'DISK_ONLY') AS SELECT * FROM s"},
      {D::Spark, "UNCACHE TABLE IF EXISTS t", D::Spark, "UNCACHE TABLE IF EXISTS t"},
      {D::Spark, "ANALYZE TABLE t COMPUTE STATISTICS FOR COLUMNS a, b", D::Spark,
       "ANALYZE TABLE t COMPUTE STATISTICS FOR COLUMNS a, b"},
      {D::DuckDB, "FORCE INSTALL spatial FROM core", D::DuckDB, "FORCE INSTALL spatial FROM core"},
      {D::DuckDB, "SUMMARIZE TABLE t", D::DuckDB, "SUMMARIZE TABLE t"},
  });
  // Credentials and options come back as they stood, in the plain form's order.
  CopyStmt c;
  // A stage held in a string literal is written without quotes, as @stage. The direction flag is
  // left at its default, which gives TO; the Redshift statement below sets it to get FROM.
  c.this_ = str("@stage");
  c.is_into = true;
  c.files.push_back(id_node("my file", true));
  Credentials& cr = c.credentials.emplace();
  cr.storage = "si";
  // The quote in the value checks escaping, which gives k\'1 for Snowflake. The credential names
  // are data, so they stay in upper case even though the keywords around them are lowered.
  cr.credentials.emplace_back("AWS_KEY_ID", "k'1");
  cr.credentials.emplace_back("AWS_SECRET_KEY", "s");
  // Kept as finished text, parentheses and inner quotes included. The writer adds only the
  // "encryption =" in front, so nothing inside it is escaped or changed in case.
  cr.encryption = "(TYPE = 'AWS_SSE_S3')";
  CopyParameter quoted;
  quoted.name = "Format_Name";
  quoted.eq = true;
  quoted.value = id_node("fmt", true);
  c.params.push_back(std::move(quoted));
  EXPECT_EQ(gen_with(node<Kind::Copy>(std::move(c)), lower_keywords(D::Snowflake)),
            "copy into @stage to `my file` storage_integration = si credentials = (AWS_KEY_ID='k\\'1' "
            "AWS_SECRET_KEY='s') encryption = (TYPE = 'AWS_SSE_S3') Format_Name = \"fmt\"");
  CopyStmt load;
  load.this_ = table("t");
  load.kind = true;
  load.credentials.emplace().credentials.emplace_back("", "aws_iam_role=arn");
  EXPECT_EQ(gen(node<Kind::Copy>(std::move(load)), D::Redshift, true), "COPY t\nFROM \nCREDENTIALS 'aws_iam_role=arn'");
  StageReference st;
  // Name and path are joined without a separator, and since the reference is quoted, one pair of
  // quotes surrounds the result: '@s/dir/'. The options follow outside the quotes, using =>
  // instead of =.
  st.name = "@s";
  st.path = "/dir/";
  st.quoted = true;
  st.file_format = id_node("fmt");
  st.pattern = ".*[.]csv";
  EXPECT_EQ(gen(node<Kind::StageReference>(std::move(st)), D::Snowflake),
            "'@s/dir/' (FILE_FORMAT => fmt, PATTERN => '.*[.]csv')");
}

// A procedure's WITH option list: its options in order, through their own writers; a failing
// option ends the list.
TEST(UtilityWriters, ProcedureWithOptions) {
  // The failing variant adds its bad option after two good ones, so the error appears when part of
  // the list has already been written.
  auto options = [](bool failing) {
    WithProcedureOptions w;
    Var owner;
    owner.this_ = "EXECUTE AS OWNER";
    w.expressions.push_back(node<Kind::Var>(std::move(owner)));
    w.expressions.push_back(bin<Kind::Eq>(col("recompile"), str("on")));
    if (failing) w.expressions.push_back(unwritable());
    return node<Kind::WithProcedureOptions>(std::move(w));
  };
  EXPECT_EQ(gen(options(false), D::TSQL), "WITH EXECUTE AS OWNER, recompile = 'on'");
  // The option text in the Var keeps its upper case while WITH is lowered: the writer treats it as
  // given text and not as keywords.
  EXPECT_EQ(gen_with(options(false), lower_keywords()), "with EXECUTE AS OWNER, recompile = 'on'");
  EXPECT_EQ(strict_error(options(true)), unwritable_error());
}

TEST(UtilityWriters, CreateTaskKeepsItsOptionsText) {
  // One flag switches OR REPLACE and IF NOT EXISTS together, and the options go in as a single
  // string that the writer does not parse.
  auto task = [](std::string properties, bool flags) {
    CreateTask t;
    t.name = "db.s.t";
    t.properties = std::move(properties);
    t.or_replace = flags;
    t.if_not_exists = flags;
    t.body = select_col_from("a", "u");
    return node<Kind::CreateTask>(std::move(t));
  };
  EXPECT_EQ(gen(task("WAREHOUSE = wh", false), D::Snowflake), "CREATE TASK db.s.t WAREHOUSE = wh AS SELECT a FROM u");
  EXPECT_EQ(gen_with(task("", true), lower_keywords(D::Snowflake)),
            "create or replace task if not exists db.s.t as select a from u");
  // Options text that starts with a line break is attached directly to the name. A space is put in
  // only when the text has no leading whitespace, as with WAREHOUSE = wh above.
  EXPECT_EQ(gen(task("\n  SCHEDULE = '5 MINUTE'", false), D::Snowflake),
            "CREATE TASK db.s.t\n  SCHEDULE = '5 MINUTE' AS SELECT a FROM u");
}

// ---------------------------------------------------------------- failures and depth

TEST(StatementWriters, ChildFailuresComeBackUnchanged) {
  // The unwritable node is placed in a different slot of each statement: a VALUES row, a SET
  // value, a WHERE condition and the name of a COMMIT. In each place the error must equal the
  // child's own, so a writer may neither reword it nor go on and return partial text.
  Insert i;
  i.table = table_ref("t");
  i.values.push_back(items(unwritable()));
  EXPECT_EQ(strict_error(node<Kind::Insert>(std::move(i))), unwritable_error());
  Update u;
  u.table = table_ref("t");
  u.set.emplace_back(ident("a"), unwritable());
  EXPECT_EQ(strict_error(node<Kind::Update>(std::move(u)), D::MySQL), unwritable_error());
  Delete d;
  d.table = table_ref("t");
  d.where_clause.emplace().this_ = unwritable();
  EXPECT_EQ(strict_error(node<Kind::Delete>(std::move(d))), unwritable_error());
  Commit c;
  c.this_ = unwritable();
  EXPECT_EQ(strict_error(node<Kind::Commit>(std::move(c))), unwritable_error());
}

TEST(StatementWriters, DeeplyNestedValuesAreWritten) {
  Expression e = num("1");
  // Nests the value 100000 parentheses deep, moving the tree into its new parent on each pass so
  // nothing is copied. A writer that recursed once per level could exhaust the call stack at this
  // depth, and the same holds for destroying the tree.
  for (int i = 0; i < 100000; ++i) e = paren(std::move(e));
  Insert ins;
  ins.table = table_ref("t");
  ins.values.push_back(items(std::move(e)));
  const std::string out = gen(node<Kind::Insert>(std::move(ins)));
  // Checks the length only, since a mismatch would otherwise print some 200000 characters. The
  // frame "INSERT INTO t VALUES ()" is 23 characters, the digit adds 1 and the 100000 pairs of
  // parentheses add 200000, so 200024 are expected.
  EXPECT_EQ(out.size(), std::string("INSERT INTO t VALUES ()").size() + 1 + 200000);
}

}  // namespace
}  // namespace vernatic::gentest
