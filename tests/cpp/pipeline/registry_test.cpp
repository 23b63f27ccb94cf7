// The pass registry: names, the steps and pass lists that refer to it, the runner, and the
// selection of the print hooks.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "sql/ast/rewrite_children.hpp"
#include "sql/pipeline/closures.hpp"
#include "sql/pipeline/dialect_ops.hpp"
#include "sql/pipeline/kit/passes.hpp"
#include "sql/pipeline/kit/print_hooks.hpp"
#include "sql/pipeline/kit/tree_search.hpp"
#include "sql/pipeline/normalise/normaliser.hpp"
#include "sql/pipeline/restructure/restructure.hpp"
#include "sql/pipeline/schedule.hpp"
#include "sql/pipeline/transforms/mysql.hpp"
#include "sql/pipeline/transforms/spark.hpp"
#include "sql/pipeline/transforms/sqlite.hpp"

namespace vernatic {
namespace {

using T = DialectType;
using Names = std::vector<std::string_view>;

// Accepts lower-case letters, digits and single inner hyphens. An empty name, a hyphen at either
// end, two hyphens in a row, a capital or an underscore all fail, so "a-b2" passes while "a--b"
// and "A-b" do not.
bool is_kebab(std::string_view s) {
  if (s.empty() || s.front() == '-' || s.back() == '-') return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    // Reading s[i - 1] cannot run off the front: a hyphen at index 0 was refused above, so i is at
    // least 1 whenever the first half of the condition holds.
    if (c == '-' && s[i - 1] == '-') return false;
    if (!(c == '-' || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

TEST(PassRegistry, NamesAreUniqueKebabCaseAndFindTheirPass) {
  std::set<std::string_view> seen;
  // The loop variable must stay a reference, because one check below compares its address with
  // what pass_info returns: the lookup has to give the registry's own row, not an equal one. Name
  // and id are checked in both directions, so a row filed under the wrong id shows up here.
  for (const PassInfo& info : pass_registry()) {
    EXPECT_TRUE(is_kebab(info.name)) << info.name;
    EXPECT_TRUE(seen.insert(info.name).second) << "twice: " << info.name;
    EXPECT_EQ(pass_from_name(info.name), info.id) << info.name;
    EXPECT_EQ(&pass_info(info.id), &info);
    EXPECT_NE(info.fn, nullptr);
    // The stack guard is the runner's business, not part of a name.
    EXPECT_EQ(info.name.find("maybe-grow"), std::string_view::npos) << info.name;
  }
  // An unknown or empty name gives an empty result rather than some default pass, so callers can
  // tell a misspelt name from a real one.
  EXPECT_FALSE(pass_from_name("no-such-pass"));
  EXPECT_FALSE(pass_from_name(""));
}

TEST(PassRegistry, StepNamesAndPassNamesDoNotClashUnlessTheStepIsThatPass) {
  std::set<std::string_view> steps;
  for (const ScheduleStep& step : transpile_schedule()) {
    EXPECT_TRUE(is_kebab(step.name)) << step.name;
    EXPECT_TRUE(steps.insert(step.name).second) << "twice: " << step.name;
    // A step that runs exactly one pass must share that pass's name. A step of several passes, or
    // one whose action is something else, must have a name that finds no pass; otherwise a single
    // name could mean two different things.
    const bool one_pass = step.action == StepAction::Passes && step.passes.count == 1;
    if (one_pass)
      EXPECT_EQ(step.name, pass_name(step.passes.ids[0]));
    else
      EXPECT_FALSE(pass_from_name(step.name)) << step.name;
    // Ties the action to the list in both directions: a Passes step with nothing to run fails, and
    // so does a step of another action that carries passes.
    EXPECT_EQ(step.action == StepAction::Passes, step.passes.count > 0) << step.name;
  }
  // The generate step's name is kept apart from the schedule's steps and from the registry, so
  // neither lookup may know it.
  EXPECT_FALSE(steps.count(kGenerateStep));
  EXPECT_FALSE(pass_from_name(kGenerateStep));
}

TEST(PassRegistry, PassListsByName) {
  struct Case {
    T d;
    Names want;
  };
  // The expected names are compared as whole vectors, so the order and the length count as well as
  // the members. Adding, dropping or moving a pass in one of these dialects' lists means changing
  // its row here. Athena's row pins down that its list is empty.
  const Case cases[] = {
      {T::PostgreSQL, {"eliminate-qualify", "semi-anti-join-to-exists", "postgres-select", "name-derived-tables"}},
      {T::SQLite, {"eliminate-qualify", "semi-anti-join-to-exists", "expand-generate-date-array", "derived-column-lists"}},
      {T::TSQL,
       {"eliminate-qualify", "semi-anti-join-to-exists", "tsql-boolean-conditions", "expand-generate-date-array",
        "rewrite-with-clause", "rewrite-derived-tables"}},
      {T::BigQuery, {"semi-anti-join-to-exists", "cte-columns-to-aliases", "explode-to-unnest"}},
      {T::StarRocks,
       {"eliminate-qualify", "rewrite-delete-condition", "eliminate-distinct-on", "expand-generate-date-array"}},
      {T::ClickHouse, {"wrap-union-order-limit"}},
      {T::Athena, {}},
  };
  for (const Case& c : cases) {
    Names got;
    for (PassId id : pass_list(c.d)) got.push_back(pass_name(id));
    EXPECT_EQ(got, c.want) << dialect_name(c.d);
  }
}

TEST(PassRegistry, SnowflakeToDuckDbRunsTheThreeGeneratorWalksInOrder) {
  for (const ScheduleStep& step : transpile_schedule()) {
    // Steps are searched by name, so the step may move within the schedule without breaking this
    // test. The return after the check matters: reaching the end of the loop means the step was
    // not found, and that is reported as a failure.
    if (step.name != "snowflake-generators-for-duckdb") continue;
    Names got;
    for (PassId id : step.passes.span()) got.push_back(pass_name(id));
    EXPECT_EQ(got, (Names{"snowflake-repeat", "snowflake-random", "snowflake-generators"}));
    return;
  }
  FAIL() << "no snowflake-generators-for-duckdb step";
}

// Builds SELECT a FROM t by hand, so the tests that use it do not depend on the parser.
Expression select_a_from_t() {
  Select s;
  s.expressions.push_back(Expression::column("a"));
  From from;
  TableRef t;
  t.name.name = "t";
  from.expressions.push_back(Expression::make<Kind::Table>(std::move(t)));
  s.from = std::move(from);
  return Expression::make<Kind::Select>(std::move(s));
}

// Every pass of the registry is built: none stands in for one still to come.
TEST(PassRegistry, NoPassIsPending) {
  for (const PassInfo& info : pass_registry()) EXPECT_FALSE(info.pending) << info.name;
  EXPECT_FALSE(pass_info(PassId::EliminateQualify).pending);
  EXPECT_FALSE(pass_info(PassId::CrossDialectNormalise).pending);
}

// Gives SELECT DISTINCT ON (a) a FROM t. Each call builds a new tree, so a test can move one into
// a pass and compare the result with another.
Expression select_distinct_on() {
  Expression stmt = select_a_from_t();
  std::vector<Expression> on;
  on.push_back(Expression::column("a"));
  stmt.get<Kind::Select>().distinct_on = std::move(on);
  return stmt;
}

// SELECT a FROM (SELECT a AS a, ROW_NUMBER() OVER (...) AS _row_number FROM t) AS _t WHERE ...
bool numbered_derived_table(const Expression& e) {
  // Each optional part is tested before it is looked into, so a tree of any other shape gives
  // false instead of a bad access. DISTINCT ON has to be gone from the outer query and from the
  // inner one. The window and the condition's content are not examined here; the SQL text at the
  // end of the DISTINCT ON test covers them.
  const Select* s = e.get_if<Kind::Select>();
  if (!s || s->distinct_on || !s->from || s->from->expressions.size() != 1 || !s->where_clause) return false;
  const Subquery* q = s->from->expressions[0].get_if<Kind::Subquery>();
  return q && q->alias && q->alias->name == "_t" && q->this_.is(Kind::Select) &&
         !q->this_.get<Kind::Select>().distinct_on;
}

TEST(PassRegistry, DistinctOnTakesTheTargetFromItsArguments) {
  // The target decides whether DISTINCT ON stays; the source does not.
  auto kept = run_pass(PassId::EliminateDistinctOn, select_distinct_on(), {T::MySQL, T::PostgreSQL});
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, select_distinct_on());
  // The same two dialects with their places swapped, source first and target second. With
  // PostgreSQL as the target above the statement came back equal; with MySQL as the target it is
  // rebuilt round a derived table.
  auto rebuilt = run_pass(PassId::EliminateDistinctOn, select_distinct_on(), {T::PostgreSQL, T::MySQL});
  ASSERT_TRUE(rebuilt) << rebuilt.error().to_string();
  EXPECT_TRUE(numbered_derived_table(*rebuilt)) << debug_string(*rebuilt);
  // StarRocks's own list runs it for StarRocks whatever the pair of the schedule is.
  auto starrocks = transform(EngineDialect::build(T::StarRocks), select_distinct_on());
  ASSERT_TRUE(starrocks) << starrocks.error().to_string();
  EXPECT_TRUE(numbered_derived_table(*starrocks)) << debug_string(*starrocks);
  // Through the schedule the numbering window reaches the generator, its key placing NULLs
  // where StarRocks sorts them.
  auto scheduled = lib::transpile("SELECT DISTINCT ON (a) a FROM t", T::StarRocks, T::PostgreSQL);
  ASSERT_TRUE(scheduled) << scheduled.error().to_string();
  ASSERT_EQ(scheduled->size(), 1u);
  EXPECT_EQ(scheduled->front(),
            "SELECT a FROM (SELECT a AS a, ROW_NUMBER() OVER (PARTITION BY a ORDER BY a NULLS FIRST) AS _row_number "
            "FROM t) AS _t WHERE _row_number = 1");
}

// A pass's needs name kinds that stand as nodes of the tree: a record the walk wraps as a node
// for the pass is never in the tree, so a statement would look as if it lacked the kind.
TEST(PassNeeds, NameOnlyKindsThatStandInTheTree) {
  // Starts from four kinds named by hand and adds every kind that a rewrite row says it wraps. A
  // slot that begins to wrap a new kind is therefore covered without a change to this test.
  std::set<Kind> wrapped = {Kind::Join, Kind::Ordered, Kind::From, Kind::DataType};
  // Kinds are counted from 1 and the bound is inclusive; the usual start at 0 with a strict bound
  // would leave out the last kind.
  for (std::size_t i = 1; i <= kKindCount; ++i)
    for (const RewriteSlot& slot : rewrite_row(static_cast<Kind>(i)))
      if (slot.how == ChildRewrite::Wrap) wrapped.insert(slot.wrap);
  // Counts the passes that were really examined. If pass_needs came to return empty lists for all
  // of them, the loop would check nothing, and the final expectation turns that into a failure.
  std::size_t with_needs = 0;
  for (const PassInfo& info : pass_registry()) {
    if (pass_needs(info.id).empty()) continue;
    ++with_needs;
    for (Kind k : pass_needs(info.id)) EXPECT_FALSE(wrapped.count(k)) << info.name << ": " << kind_name(k);
  }
  EXPECT_GT(with_needs, 0u);
}

// Statements of many shapes; each pass with needs is tried on those without its kinds.
constexpr const char* kStatementShapes[] = {
    "SELECT a, b + 1 AS c FROM t WHERE a > 1 AND b IN (1, 2) ORDER BY a DESC NULLS FIRST LIMIT 3",
    "WITH w AS (SELECT a FROM t) SELECT w.a FROM w JOIN u ON w.a = u.a LEFT JOIN v USING (a)",
    "SELECT CASE WHEN a = 1 THEN 'x' ELSE CAST(b AS VARCHAR(10)) END FROM t GROUP BY a, b HAVING SUM(b) > 2",
    "SELECT CASE WHEN a = 1 THEN 'x' ELSE b || 'y' END, -a * 2 FROM t GROUP BY a, b HAVING SUM(b) > 2",
    "SELECT a / 2, CAST(b AS DATE), CAST(c AS INT), COUNT(*) FROM t GROUP BY a",
    "SELECT ROW_NUMBER() OVER (PARTITION BY a ORDER BY b) FROM t WHERE EXISTS (SELECT 1 FROM u WHERE u.a = t.a)",
    "SELECT a FROM t UNION ALL SELECT b FROM u ORDER BY 1",
    "SELECT * FROM (SELECT a, MAX(b) AS m FROM t GROUP BY a) AS s WHERE s.m BETWEEN 1 AND 5",
    "SELECT UNNEST(ARRAY[1, 2]), x FROM t CROSS JOIN UNNEST(ARRAY[3]) AS u(x)",
    "INSERT INTO t (a, b) SELECT a, COALESCE(b, 0) FROM u",
    "UPDATE t SET a = a + 1 WHERE b LIKE 'x%'",
    "CREATE TABLE t (a INT, b TEXT)",
    "DELETE FROM t WHERE a NOT IN (SELECT a FROM u)",
    "INSERT INTO t (a, b) VALUES (1, 'x')",
    "DROP TABLE t",
    // Statements that name no column, for the passes that need one.
    "SELECT 1 + 2 AS a, 'x' || 'y' AS b, CAST('2024-01-01' AS DATE) AS c",
    "SELECT COALESCE(NULL, 3), CASE WHEN 1 > 0 THEN 'p' END, -4 * 2",
};

// Without a node of the kinds it needs, a pass with needs leaves the statement as it is: the
// runner may skip it.
TEST(PassNeeds, APassLeavesAStatementWithoutItsKindsAsItIs) {
  for (const PassInfo& info : pass_registry()) {
    if (pass_needs(info.id).empty()) continue;
    std::size_t tried = 0;
    for (const char* sql : kStatementShapes) {
      auto parsed = lib::parse_one(sql, T::Generic);
      ASSERT_TRUE(parsed) << sql << ": " << parsed.error().to_string();
      // A statement that does hold one of the kinds may rightly be changed, so it says nothing
      // about this rule and is left out.
      if (has_any_kind(*parsed, pass_needs(info.id))) continue;
      ++tried;
      // Four sources against four targets give sixteen pairs for each statement, because a pass
      // may look at either dialect before it decides to act.
      for (T source : {T::Generic, T::PostgreSQL, T::DuckDB, T::Snowflake})
        for (T target : {T::PostgreSQL, T::SQLite, T::Presto, T::TSQL}) {
          const PassArgs args{source, target};
          PassNote note;
          // Calls the pass's function directly, so the runner has no chance to skip it. This is
          // the half that proves skipping is allowed; the run_pass call below then shows that the
          // runner's answer is the same tree.
          auto walked = info.fn(parsed->clone(), args, note);
          ASSERT_TRUE(walked) << info.name << " / " << sql << ": " << walked.error().to_string();
          EXPECT_EQ(*walked, *parsed) << info.name << " / " << sql;
          auto run = run_pass(info.id, parsed->clone(), args);
          ASSERT_TRUE(run) << info.name << " / " << sql;
          EXPECT_EQ(*run, *parsed) << info.name << " / " << sql;
        }
    }
    // Asks for at least three statements without the pass's kinds, so that a pass whose kinds
    // stand in nearly every shape is not passed on too little evidence. A pass with very common
    // kinds may need new shapes added to the table.
    EXPECT_GT(tried, 2u) << info.name;
  }
}

// The kind test looks through every payload: nested queries, CTE bodies, CASE branches, join
// conditions, ORDER BY items, window specs, casts and DML.
TEST(PassNeeds, TheKindTestFindsANodeWhereverItSits) {
  struct Case {
    const char* sql;
    Kind kind;
    bool found;
  };
  // The first row is the plain negative. The others put COUNT at the top, in an IN subquery, a
  // CTE, a CASE branch, a join condition, a sort key, a window partition, a cast, a UNION arm and
  // an UPDATE. The last row holds an UNNEST over an array literal, which must not be taken for a
  // series.
  const Case cases[] = {
      {"SELECT a FROM t", Kind::Count, false},
      {"SELECT COUNT(*) FROM t", Kind::Count, true},
      {"SELECT a FROM t WHERE a IN (SELECT COUNT(b) FROM u)", Kind::Count, true},
      {"WITH w AS (SELECT COUNT(a) AS n FROM t) SELECT n FROM w", Kind::Count, true},
      {"SELECT CASE WHEN a = 1 THEN 0 ELSE (SELECT COUNT(*) FROM u) END FROM t", Kind::Count, true},
      {"SELECT a FROM t JOIN u ON t.a = (SELECT COUNT(*) FROM v)", Kind::Count, true},
      {"SELECT a FROM t ORDER BY (SELECT COUNT(*) FROM u)", Kind::Count, true},
      {"SELECT SUM(a) OVER (PARTITION BY (SELECT COUNT(*) FROM u)) FROM t", Kind::Count, true},
      {"SELECT CAST((SELECT COUNT(*) FROM u) AS TEXT) FROM t", Kind::Count, true},
      {"SELECT a FROM t UNION SELECT COUNT(*) FROM u", Kind::Count, true},
      {"UPDATE t SET a = (SELECT COUNT(*) FROM u)", Kind::Count, true},
      {"SELECT * FROM UNNEST(ARRAY[1, 2])", Kind::GenerateSeries, false},
  };
  for (const Case& c : cases) {
    auto parsed = lib::parse_one(c.sql, T::Generic);
    ASSERT_TRUE(parsed) << c.sql << ": " << parsed.error().to_string();
    // has_any_kind takes a list of kinds, so the single kind is put into an array of one.
    const Kind kinds[] = {c.kind};
    EXPECT_EQ(has_any_kind(*parsed, kinds), c.found) << c.sql;
  }
  // A series node is the normaliser's work, from a call of the source.
  auto series = lib::parse_one("SELECT d FROM UNNEST(GENERATE_DATE_ARRAY('2020-01-01', '2020-01-05')) AS d", T::BigQuery);
  // The two checks belong together: the parsed tree has no GenerateSeries node, and the tree after
  // the normaliser has one. A scan made before that pass would therefore give the wrong answer for
  // the passes after it if it were not renewed or updated.
  ASSERT_TRUE(series);
  const Kind kinds[] = {Kind::GenerateSeries};
  EXPECT_FALSE(has_any_kind(*series, kinds));
  auto normalised = run_pass(PassId::CrossDialectNormalise, std::move(*series), {T::BigQuery, T::PostgreSQL});
  ASSERT_TRUE(normalised);
  EXPECT_TRUE(has_any_kind(*normalised, kinds));
}

// The shared scan of a run of passes with needs skips only passes that would have left the
// statement as it is: the run gives what the pass functions give one after another, trees and
// errors alike, whether the construct sits in the top query, deeper down, or nowhere.
TEST(PassNeeds, ARunOfPassesGivesWhatItsFunctionsGiveInTurn) {
  constexpr const char* kStatements[] = {
      "SELECT a FROM t",
      "SELECT a FROM t QUALIFY ROW_NUMBER() OVER (ORDER BY a) = 1",
      "SELECT * FROM (SELECT a FROM t QUALIFY ROW_NUMBER() OVER (ORDER BY a) = 1) AS s",
      "SELECT a FROM t SEMI JOIN u ON t.a = u.a",
      "SELECT a FROM t LEFT ANTI JOIN u ON t.a = u.a QUALIFY ROW_NUMBER() OVER (ORDER BY a) = 1",
      "SELECT a FROM t WHERE a IN (SELECT b FROM u ANTI JOIN v ON u.b = v.b)",
      "SELECT * FROM (SELECT a FROM t), (SELECT b FROM u) JOIN (SELECT c FROM v) ON TRUE",
      "SELECT x FROM generate_series(1, 3) AS g(x) JOIN (SELECT 1 AS y) ON TRUE",
      "SELECT COUNT(*), a / 2, CAST(b AS DATE) FROM t GROUP BY a, b",
      "WITH w AS (SELECT a FROM t SEMI JOIN u ON t.a = u.a) SELECT * FROM (SELECT a FROM w)",
      "SELECT * FROM (SELECT a FROM t) AS s JOIN (SELECT 1 AS y) ON TRUE",
      "SELECT a FROM t WHERE a IN (SELECT b FROM u JOIN (SELECT c FROM v) ON TRUE)",
      "SELECT a, (SELECT MAX(x) FROM (SELECT b AS x FROM u)) FROM (SELECT a FROM t) AS s",
      "SELECT DISTINCT ON (a) a, b FROM t ORDER BY a, b",
      "SELECT * FROM (SELECT DISTINCT ON (a) a FROM t) AS s",
      "SELECT t.a, u.b FROM t FULL OUTER JOIN u ON t.a = u.a",
      "SELECT a FROM t WHERE a IN (SELECT t.a FROM t FULL JOIN u ON t.a = u.a)",
      "SELECT t.a, s.m FROM t, LATERAL (SELECT MAX(b) AS m FROM u WHERE u.a = t.a) AS s",
      "SELECT a, SUM(b) FROM t GROUP BY ROLLUP (a) ORDER BY a",
      "SELECT * FROM (SELECT a, b, COUNT(*) FROM t GROUP BY CUBE (a, b)) AS s",
      "SELECT s.x FROM (SELECT a FROM t) AS s (x)",
      "SELECT SUM(a) OVER w, MAX(a) OVER w FROM t WINDOW w AS (PARTITION BY b) ORDER BY COUNT(*) OVER w",
      "SELECT * FROM (SELECT SUM(a) OVER w FROM t WINDOW w AS (ORDER BY b)) AS s",
      "SELECT a FROM t WHERE a IN (SELECT b FROM u WINDOW v AS (ORDER BY b))",
  };
  // The first five lists are the dialects' own, copied into vectors so that they can stand beside
  // the hand-made ones. The last three mix passes so that one can build or remove what a later one
  // looks for.
  const std::vector<std::vector<PassId>> lists = {
      {pass_list(T::PostgreSQL).begin(), pass_list(T::PostgreSQL).end()},
      {pass_list(T::MySQL).begin(), pass_list(T::MySQL).end()},
      {pass_list(T::DuckDB).begin(), pass_list(T::DuckDB).end()},
      {pass_list(T::Snowflake).begin(), pass_list(T::Snowflake).end()},
      {pass_list(T::Presto).begin(), pass_list(T::Presto).end()},
      // A pass that acts between passes with needs: what it builds is seen by the next ones.
      {PassId::EliminateQualify, PassId::NameDerivedTables, PassId::SemiAntiJoinToExists, PassId::NameDerivedTables},
      {PassId::CountToCountBig, PassId::SqliteRealDivision, PassId::SqliteDateCasts, PassId::PrestoRealDivision},
      {PassId::EliminateDistinctOn, PassId::EmulateFullOuterJoin, PassId::LateralRowsAsScalarsWherePossible,
       PassId::RollupOrderOutside, PassId::RollupAsUnion, PassId::DerivedColumnLists, PassId::LateralRowsAsScalars},
  };
  for (const char* sql : kStatements) {
    auto parsed = lib::parse_one(sql, T::DuckDB);
    ASSERT_TRUE(parsed) << sql << ": " << parsed.error().to_string();
    for (const std::vector<PassId>& list : lists)
      for (const PassArgs args : {PassArgs{T::DuckDB, T::PostgreSQL}, PassArgs{T::Snowflake, T::TSQL}}) {
        // Starts as a clone held in a Result, so an error from any pass can be kept in the same
        // variable and compared with the runner's error at the end.
        Result<Expression> expected = parsed->clone();
        for (PassId id : list) {
          // A pass that says it changed nothing gave back what it was given.
          const Expression before = expected->clone();
          // A new note for each pass, so a change reported by an earlier one is not taken for this
          // one's.
          PassNote note;
          expected = pass_info(id).fn(std::move(*expected), args, note);
          // Stops at the first error, as later passes have no tree to work on. The runner is then
          // expected to end with the same error text.
          if (!expected) break;
          if (!note.changed) {
            EXPECT_EQ(*expected, before) << pass_name(id) << " / " << sql;
          }
        }
        // The whole list in one call, with no scan handed in by the caller.
        auto run = run_passes(list, parsed->clone(), args);
        // The schedule's form: one scan kept across runs, here the list's two halves.
        StatementKinds seen;
        const std::span<const PassId> all(list);
        // Splits the list at half its size, rounded down: seven passes become three and four. The
        // same `seen` goes into both calls, so whatever the first half changed must be reflected
        // in it before the second half asks which passes can be skipped.
        auto halves = run_passes(all.first(list.size() / 2), parsed->clone(), args, &seen);
        // Runs only if the first half succeeded; otherwise `halves` keeps its error, which is
        // compared with the expected one below.
        if (halves) halves = run_passes(all.subspan(list.size() / 2), std::move(*halves), args, &seen);
        for (const Result<Expression>* got : {&run, &halves}) {
          // Fatal, because the branch below dereferences both results or reads the error of both,
          // and that works only when they agree on having a value.
          ASSERT_EQ(got->has_value(), expected.has_value()) << sql;
          if (*got)
            EXPECT_EQ(**got, *expected) << sql << "\n" << debug_string(**got) << "\n" << debug_string(*expected);
          else
            EXPECT_EQ(got->error().to_string(), expected.error().to_string()) << sql;
        }
      }
  }
}

// A watched node test answered by the shared scan says what the pass's own search of the tree
// would say, for a node of each kind the test accepts, at the top or nested; and a pass whose
// test finds nothing leaves the statement as it is.
TEST(PassNeeds, TheScanAnswersANodeTestAsThePassesOwnSearch) {
  // A pass, the node test it is meant to be watched by, and a pair of dialects to run it for. The
  // test is a plain function pointer, so the same function can be handed to an independent search
  // of the tree.
  struct Row {
    PassId pass;
    bool (*test)(const Expression&);
    PassArgs args;
  };
  const Row rows[] = {
      {PassId::SqliteArraysFromZero, &sqlite::may_change_arrays, {T::Spark, T::SQLite}},
      {PassId::SqliteArraysFromOne, &sqlite::may_change_arrays, {T::DuckDB, T::SQLite}},
      {PassId::SqliteOtherDialectForms, &sqlite::may_take_other_dialect_form, {T::Snowflake, T::SQLite}},
      {PassId::SqliteOrderByOutputNames, &sqlite::renames_an_order_key, {T::PostgreSQL, T::SQLite}},
      {PassId::SqliteRealDivision, &sqlite::needs_real_division, {T::PostgreSQL, T::SQLite}},
      {PassId::SqliteDateCasts, &sqlite::rewrites_date_cast, {T::PostgreSQL, T::SQLite}},
      {PassId::HexNumbersForMysql, &mysql::is_hex_number, {T::BigQuery, T::MySQL}},
      {PassId::CleanLikeAllMarkers, &transforms::may_clean_like_all_markers, {T::DuckDB, T::DuckDB}},
      {PassId::NullOrdering, &dialects::states_null_placement_in, {T::Generic, T::MySQL}},
      {PassId::TsqlBooleanConditions, &transforms::tsql_conditions_change, {T::TSQL, T::TSQL}},
      {PassId::DerivedColumnLists, &transforms::moves_derived_column_list, {T::MySQL, T::MySQL}},
      {PassId::FlattenAsPosexplode, &spark::calls_flatten, {T::Snowflake, T::Spark}},
      {PassId::RewriteWithClause, &transforms::holds_with_clause, {T::TSQL, T::TSQL}},
  };
  struct Case {
    const char* sql;
    T read_as;
  };
  const Case cases[] = {
      {"SELECT a, b + 1 FROM t WHERE c IN (SELECT c FROM u) ORDER BY a", T::Generic},
      {"SELECT ARRAY[1, 2], a FROM t", T::DuckDB},
      {"SELECT a FROM t WHERE b IN (SELECT MAP {'k': 1} FROM u)", T::DuckDB},
      // One kind a statement, so that a kind missing from a test's list shows.
      {"SELECT a[1] FROM t", T::PostgreSQL},
      {"SELECT CARDINALITY(b) FROM t", T::PostgreSQL},
      {"SELECT ARRAY_LENGTH(c, 1) FROM t", T::PostgreSQL},
      {"SELECT ARRAY_SIZE(a) FROM t", T::Snowflake},
      {"SELECT ARRAY_CONTAINS(1, a) FROM t", T::Snowflake},
      {"SELECT ARRAY_POSITION(a, 1) FROM t", T::DuckDB},
      {"SELECT ELEMENT_AT(a, 1) FROM t", T::Spark},
      {"SELECT x FROM t CROSS JOIN UNNEST(t.a) AS u(x)", T::PostgreSQL},
      {"SELECT x FROM t LATERAL VIEW EXPLODE(a) v AS x", T::Spark},
      {"SELECT SIZE(a) FROM t", T::Spark},
      {"SELECT SEQUENCE(1, 3) FROM t", T::Spark},
      {"SELECT * FROM (SELECT GENERATE_SERIES(1, 3) AS g) AS s", T::PostgreSQL},
      {"SELECT LPAD(a, 3, '0') FROM t", T::Snowflake},
      {"SELECT STRTOK(b, ',', 1) FROM t", T::Snowflake},
      {"SELECT FLOOR(a, 2) FROM t", T::Snowflake},
      {"SELECT CEIL(b, 1) FROM t", T::Snowflake},
      {"SELECT a AT TIME ZONE 'UTC' FROM t", T::PostgreSQL},
      {"SELECT GET_PATH(v, 'a.b') FROM t", T::Snowflake},
      {"SELECT * FROM t WHERE a IN ((SELECT a FROM u ORDER BY a LIMIT 1))", T::PostgreSQL},
      {"SELECT t.a, u.b FROM t JOIN u ON t.a = u.a ORDER BY a, b", T::PostgreSQL},
      {"SELECT * FROM (SELECT t.a AS x, u.b + 1 AS y FROM t, u ORDER BY y) AS s", T::PostgreSQL},
      {"SELECT a FROM t ORDER BY a", T::PostgreSQL},
      {"SELECT 0xFF FROM t", T::BigQuery},
      {"SELECT a FROM t WHERE b IN (SELECT 0x1F FROM u)", T::BigQuery},
      {"SELECT a FROM t WHERE a LIKE ANY ('x%', 'y%')", T::Snowflake},
      {"SELECT a FROM t WHERE a ILIKE ALL ('x%', 'y%')", T::Snowflake},
      {"SELECT a FROM t WHERE a = 1 AND (b = 2 OR c = 3)", T::PostgreSQL},
      // NULL placement on each list the null ordering reads, nested.
      {"SELECT * FROM (SELECT a FROM t ORDER BY a NULLS FIRST) AS s", T::PostgreSQL},
      {"SELECT a, ROW_NUMBER() OVER (ORDER BY b DESC NULLS LAST) FROM t", T::PostgreSQL},
      {"SELECT a FROM t WHERE a IN (SELECT a FROM u UNION SELECT b FROM v ORDER BY 1 NULLS FIRST)", T::PostgreSQL},
      {"SELECT a FROM t WINDOW w AS (ORDER BY a NULLS FIRST)", T::PostgreSQL},
      // Conditions that are no predicates yet, at the top and nested.
      {"SELECT a FROM t WHERE b", T::PostgreSQL},
      {"SELECT a FROM t WHERE a = 1 AND (b OR c > 2)", T::PostgreSQL},
      {"SELECT a FROM t WHERE NOT TRUE", T::PostgreSQL},
      {"SELECT a FROM t JOIN u ON t.flag GROUP BY a HAVING a = 1", T::PostgreSQL},
      {"SELECT a FROM t GROUP BY a HAVING MAX(b)", T::PostgreSQL},
      {"SELECT SUM(CASE WHEN b THEN 1 ELSE 0 END) FROM t", T::PostgreSQL},
      {"SELECT CASE b WHEN 1 THEN 2 END FROM t", T::PostgreSQL},
      {"DELETE FROM t WHERE b", T::PostgreSQL},
      {"UPDATE t SET a = 1 WHERE b AND c = 2", T::PostgreSQL},
      // Column lists of derived tables, at the top and nested; a LATERAL one keeps its list.
      {"SELECT x FROM (SELECT a FROM t) AS s(x)", T::PostgreSQL},
      {"SELECT a FROM t WHERE a IN (SELECT y FROM (SELECT b FROM u) AS v(y))", T::PostgreSQL},
      {"SELECT a FROM t, LATERAL (SELECT t.a + 1) AS l(b)", T::PostgreSQL},
      // Divisions and casts: integers and reals, casts to text, dates and timestamps, nested.
      {"SELECT a / b FROM t", T::PostgreSQL},
      {"SELECT a / 2.0, CAST(a AS FLOAT) / b, a / CAST(b AS REAL) FROM t", T::PostgreSQL},
      {"SELECT a FROM t WHERE b IN (SELECT c / 2 FROM u)", T::PostgreSQL},
      {"SELECT CAST(a AS STRING) FROM t", T::Spark},
      {"SELECT CAST(a AS INT), CAST(b AS TEXT) FROM t", T::PostgreSQL},
      {"SELECT a FROM t WHERE d >= CAST(e AS DATE)", T::PostgreSQL},
      {"SELECT CAST('2020-01-01 10:00:00' AS TIMESTAMP), CAST(a AS TIMESTAMP) FROM t", T::PostgreSQL},
      {"SELECT a FROM t WHERE b IN (SELECT CAST(c AS DATE) FROM u)", T::PostgreSQL},
      // FLATTEN calls in any case, joined and nested; a column of that name is none.
      {"SELECT f.value FROM t, LATERAL FLATTEN(input => t.a) AS f", T::Snowflake},
      {"SELECT a FROM t WHERE b IN (SELECT v.value FROM u, TABLE(flatten(u.c)) AS v)", T::Snowflake},
      {"SELECT flatten FROM t", T::Snowflake},
      // WITH clauses at the top, in a derived table, a CTE body and a scalar subquery.
      {"WITH c AS (SELECT 1 AS x) SELECT x FROM c", T::PostgreSQL},
      {"SELECT a FROM (WITH c AS (SELECT 1 AS a) SELECT a FROM c) AS s", T::PostgreSQL},
      {"WITH c AS (WITH d AS (SELECT 1 AS x) SELECT x FROM d) SELECT x FROM c", T::PostgreSQL},
      {"SELECT (WITH c AS (SELECT 1 AS x) SELECT x FROM c) FROM t", T::PostgreSQL},
  };
  // One counter for each row, all starting at zero: how many statements hold a node its test
  // accepts. They are read after the loops.
  std::vector<std::size_t> found_in(std::size(rows));
  for (const Case& c : cases) {
    auto parsed = lib::parse_one(c.sql, c.read_as);
    ASSERT_TRUE(parsed) << c.sql << ": " << parsed.error().to_string();
    for (std::size_t r = 0; r < std::size(rows); ++r) {
      const Row& row = rows[r];
      // Zero would mean that the pass has no node test registered, and then watching it below
      // would prove nothing.
      ASSERT_NE(pass_node_test(row.pass), 0u) << pass_name(row.pass);
      // The reference answer: a full search of the tree with the row's own test, made without the
      // scan. Everything the scan says about this pass and statement is measured against it.
      const bool found = xform::any_node_where(*parsed, row.test);
      found_in[r] += found;
      StatementKinds seen;
      // The test has to be watched before the first question is put to the object, since that
      // question is what makes it scan the tree. Each row starts with a new object, so no other
      // row's test can influence the answer.
      seen.watch(pass_node_test(row.pass));
      EXPECT_EQ(seen.lacks_needs(row.pass, *parsed), !found) << pass_name(row.pass) << " / " << c.sql;
      // Unwatched, the test is left to the pass: only the kinds of its row, if any, still answer.
      const std::span<const Kind> kinds = pass_needs(row.pass);
      // Expects a pass with an empty list of kinds to be never reported as lacking its needs here,
      // and a pass with kinds to be reported so only when none of them stands in the tree. In
      // other words, an unwatched test must lead to running the pass, not to skipping it.
      StatementKinds unwatched;
      EXPECT_EQ(unwatched.lacks_needs(row.pass, *parsed), !kinds.empty() && !has_any_kind(*parsed, kinds))
          << pass_name(row.pass) << " / " << c.sql;
      // From here on only statements without a matching node are left. On those the pass's
      // function, called directly, must give back an equal tree, which is what makes it right to
      // skip the pass.
      if (found) continue;
      PassNote note;
      auto walked = pass_info(row.pass).fn(parsed->clone(), row.args, note);
      ASSERT_TRUE(walked) << pass_name(row.pass) << " / " << c.sql;
      EXPECT_EQ(*walked, *parsed) << pass_name(row.pass) << " / " << c.sql;
    }
  }
  for (std::size_t r = 0; r < std::size(rows); ++r) {
    // Each test must accept at least two statements and refuse at least two. A test that always
    // gave the same answer would agree with the scan on every case and still show nothing.
    EXPECT_GE(found_in[r], 2u) << pass_name(rows[r].pass);
    EXPECT_LE(found_in[r], std::size(cases) - 2) << pass_name(rows[r].pass);
  }
}

// A pass that runs another itself has the scans watch that one's test only for the pairs it runs
// it for; its own gate stays its own.
TEST(PassNeeds, ThePassesAPassRunsAreWatchedForItsPairsOnly) {
  const NodeTests null_ordering = pass_node_test(PassId::NullOrdering);
  // Checked first because the loop below masks with this value: if it were zero, the masked result
  // would be zero for every pair.
  ASSERT_NE(null_ordering, 0u);
  EXPECT_EQ(pass_node_test(PassId::CrossDialectRewrite), 0u);
  // Both pairs with MySQL as the target and a Generic or PostgreSQL source are watched. Generic to
  // PostgreSQL is not, and neither is MySQL to SQLite, so the answer depends on the pair and not
  // on MySQL merely taking part.
  for (const auto& [args, watched] : {std::pair{PassArgs{T::Generic, T::MySQL}, true},
                                      std::pair{PassArgs{T::PostgreSQL, T::MySQL}, true},
                                      std::pair{PassArgs{T::Generic, T::PostgreSQL}, false},
                                      std::pair{PassArgs{T::MySQL, T::SQLite}, false}}) {
    EXPECT_EQ(dialects::rewrite_orders_nulls(args), watched);
    // The inner parentheses are needed, since in C++ != binds more tightly than &. Only the bit of
    // the null ordering is looked at, so other tests watched for the same pair do not disturb the
    // check.
    EXPECT_EQ((pass_watched_tests(PassId::CrossDialectRewrite, args) & null_ordering) != 0, watched);
  }
}

// The statement itself taken for a condition is the walk's too, whatever its nodes hold.
TEST(PassNeeds, AConditionAtTheTopNeedsItsPassWithoutANodeForTheTest) {
  auto parsed = lib::parse_one("SELECT a FROM t WHERE a = 1 AND b = 2", T::TSQL);
  ASSERT_TRUE(parsed);
  // Cloned out of the statement, so it can be edited and used as a tree of its own with the AND as
  // its root.
  Expression condition = parsed->get<Kind::Select>().where_clause->this_.clone();
  ASSERT_TRUE(condition.is(Kind::And));
  // Turns a = 1 AND b = 2 into TRUE AND b = 2. The left side is now a bare boolean, while the
  // right side stays a comparison.
  condition.get<Kind::And>().left = Expression::make<Kind::Boolean>(BooleanLiteral{true});
  // The comparison b = 2 on its own leaves the pass nothing to do, so it lacks the needs. The AND
  // with the bare TRUE must not be reported as lacking them, although there is no SELECT or WHERE
  // round it.
  for (const auto& [statement, lacks] : {std::pair{condition.get<Kind::And>().right.clone(), true},
                                         std::pair{condition.clone(), false}}) {
    StatementKinds seen;
    seen.watch(pass_node_test(PassId::TsqlBooleanConditions));
    EXPECT_EQ(seen.lacks_needs(PassId::TsqlBooleanConditions, statement), lacks);
  }
}

// What PostgreSQL's gate is expected to say of a statement. Either makes no claim, and the value
// is read only when the dialect under test is PostgreSQL.
enum class Pg { Either, Idle, Busy };
// The last member defaults to Either, so a row that names only its text and dialect still takes
// part in the comparisons but pins down no answer for PostgreSQL.
struct GateCase {
  const char* sql;
  T read_as;
  Pg postgres = Pg::Either;
};
// Statements for the scans' walk gates: each gate is idle on some and busy on others.
const GateCase kGateCases[] = {
    {"SELECT a, b + 1 FROM t WHERE c IN (SELECT c FROM u) ORDER BY a", T::Generic},
    {"SELECT l_returnflag, SUM(l_quantity) FROM lineitem WHERE l_shipdate <= DATE '1998-12-01' - INTERVAL '90' DAY "
     "GROUP BY l_returnflag",
     T::Generic, Pg::Idle},
    {"SELECT CAST(a AS INT), CAST(b AS DATE) FROM t", T::Generic},
    {"SELECT CAST(a AS BLOB) FROM t", T::Generic},
    {"SELECT CAST(a AS INT[]) FROM t", T::PostgreSQL},
    {"SELECT CAST(a AS BYTEA[]) FROM t", T::PostgreSQL},
    {"SELECT CAST(a AS MAP(VARCHAR, BLOB)) FROM t", T::DuckDB},
    {"SELECT CAST(a AS STRUCT(x INT, y BLOB)) FROM t", T::DuckDB},
    {"SELECT TRY_CAST(a AS FLOAT) FROM t", T::DuckDB},
    {"SELECT a FROM t WHERE d > CURRENT_DATE - INTERVAL '-1' DAY", T::PostgreSQL},
    {"SELECT a FROM t WHERE d > CURRENT_DATE - INTERVAL (b) DAY", T::DuckDB},
    {"SELECT INTERVAL '3 days' FROM t", T::PostgreSQL},
    {"SELECT 0xFF, X'AB' FROM t", T::MySQL},
    {"SELECT a FROM t USE INDEX (i) WHERE a = 1", T::MySQL},
    {"SELECT DAYOFMONTH(d), LPAD(a, 3, '0') FROM t", T::MySQL},
    {"SELECT STRFTIME('%Y', d) FROM t", T::SQLite},
    {"SELECT a || b FROM t WHERE a LIKE 'x%'", T::SQLite},
    {"SELECT DATE_TRUNC('month', d) FROM t", T::PostgreSQL},
    {"SELECT a FROM t ORDER BY a NULLS FIRST", T::PostgreSQL},
    {"SELECT SUBSTRING(a, 1, 2), EXTRACT(YEAR FROM d), COUNT(*), MAX(b), AVG(c), UPPER(a), "
     "CASE WHEN a LIKE 'x%' THEN 1 ELSE 0 END FROM t LEFT JOIN u ON t.k = u.k GROUP BY 1",
     T::Generic, Pg::Idle},
    {"SELECT x.b FROM t CROSS APPLY (SELECT b FROM u WHERE u.k = t.k) AS x", T::TSQL, Pg::Busy},
    {"SELECT x.b FROM t OUTER APPLY (SELECT b FROM u WHERE u.k = t.k) AS x", T::TSQL, Pg::Busy},
    {"SELECT a FROM t JOIN (SELECT k FROM u CROSS APPLY (SELECT 1 AS one) AS o) AS v ON t.k = v.k", T::TSQL,
     Pg::Busy},
    {"SELECT a FROM t WHERE a LIKE ANY ('x%', 'y%')", T::Snowflake, Pg::Busy},
    {"SELECT GET_PATH(v, 'a.b'), STRTOK(a, ',', 1) FROM t", T::Snowflake, Pg::Busy},
    {"SELECT nvl(a, b) FROM t", T::Generic, Pg::Busy},
    {"SELECT STDEV(a) FILTER (WHERE b > 0) FROM t", T::PostgreSQL, Pg::Busy},
    {"SELECT MY_AGG(a) FILTER (WHERE b > 0), MY_CALL(b) FROM t", T::PostgreSQL, Pg::Idle},
    {"SELECT CAST(a AS FLOAT8) FROM t", T::PostgreSQL, Pg::Busy},
    {"SELECT CAST(a AS TINYINT) FROM t", T::MySQL, Pg::Busy},
    {"SELECT CAST(a AS SMALLINT), CAST(b AS DOUBLE PRECISION) FROM t", T::PostgreSQL, Pg::Idle},
    // T-SQL's transform is handed every query and call.
    {"SELECT @x = a FROM t", T::TSQL},
    {"SELECT a FROM t JOIN LATERAL (SELECT b FROM u WHERE u.k = t.k) AS x ON TRUE", T::PostgreSQL},
    {"SELECT DATEADD(DAY, 1, d), LEN(a), COUNT(*) FROM t WHERE b IN (SELECT b FROM u)", T::TSQL},
    {"SELECT DATE_ADD(d, INTERVAL 1 DAY), NOW() FROM t", T::MySQL},
    {"SELECT STRING_AGG(a, ',') FROM t", T::PostgreSQL},
    // JSON arrows as operands, which the scans judge by the statement's kinds.
    {"SELECT a FROM t WHERE j ->> 'k' = 'v' AND NOT j -> 'b' IN (1)", T::PostgreSQL, Pg::Busy},
    {"SELECT j ->> 'k' || 'x', j -> 'n' + 1 FROM t WHERE NOT j -> 'b'", T::DuckDB},
    {"SELECT j ->> 'k' FROM t WHERE a = 1", T::PostgreSQL},
};

// A node the scans judge by the statement's kinds alone (a gate's `kept` kinds) is kept by the
// transform in every statement that holds none of the gate's `unless` kinds; where one stands,
// some such node is not.
TEST(PassNeeds, ANodeJudgedByKindAloneIsKeptWhereTheStatementHoldsNoTrigger) {
  std::size_t gates = 0;
  for (T d : kAllDialects) {
    const NodeWalkGate gate = node_walk_gate(EngineDialect::build(d));
    // Passes over dialects without a gate, and those whose gate judges no kind by itself. The
    // order matters, as the second half looks into the gate.
    if (!gate || !gate.kept) continue;
    // The search below dereferences this table for every node, so a gate with `kept` kinds and no
    // `unless` kinds has to stop the test here.
    ASSERT_NE(gate.unless, nullptr) << static_cast<int>(d);
    ++gates;
    std::size_t judged = 0;
    std::size_t refused = 0;
    for (const GateCase& c : kGateCases) {
      auto parsed = lib::parse_one(c.sql, c.read_as);
      ASSERT_TRUE(parsed) << c.sql << ": " << parsed.error().to_string();
      // True when at least one node's kind is marked in the `unless` table, which is indexed by
      // the kind's number. It is worked out for the whole statement first, because a trigger
      // anywhere in the tree affects how every judged node is treated below.
      const bool triggered = xform::any_node_where(
          *parsed, [&](const Expression& e) { return (*gate.unless)[static_cast<std::size_t>(e.kind())]; });
      // Used as a plain visitor: the callback returns false on every path, so the search never
      // stops early and reaches every node. The result of the call is of no use and is dropped.
      xform::any_node_where(*parsed, [&](const Expression& e) {
        if (!(*gate.kept)[static_cast<std::size_t>(e.kind())]) return false;
        const bool kept = gate.keeps_node(e);
        // Without a trigger the transform must keep every such node, and each one is counted. With
        // a trigger a refusal is allowed, and it is only counted, to show that the trigger kinds
        // make a difference.
        if (!triggered) {
          ++judged;
          EXPECT_TRUE(kept) << static_cast<int>(d) << " / " << e.kind_name() << " / " << c.sql;
        } else if (!kept) {
          ++refused;
        }
        return false;
      });
    }
    // More than ten judged nodes and at least one refused one are asked of each gate, so that
    // neither half of the rule goes untested for a dialect.
    EXPECT_GT(judged, 10u) << static_cast<int>(d);
    EXPECT_GT(refused, 0u) << static_cast<int>(d);
  }
  // Exactly three dialects are expected to have a gate with `kept` kinds. When one gains or loses
  // such a gate, this number has to change with it.
  EXPECT_EQ(gates, 3u);
}

// A dialect's node walk that the scan judges idle would have given the statement back as it is:
// the transform with the scan gives what it gives without one, for every statement of the table,
// and the gate is idle on some statements and busy on others, casts' types and the types nested
// in them included. PostgreSQL's gate must also open on the statements it has nothing to change
// for, joins and the calls it keeps among them, and stay shut on each thing it rewrites.
TEST(PassNeeds, TheScanSparesANodeWalkOnlyWhereItWouldChangeNothing) {
  const T dialects[] = {T::DuckDB, T::SQLite, T::MySQL, T::PostgreSQL, T::TSQL};
  for (T d : dialects) {
    const EngineDialect dialect = EngineDialect::build(d);
    const NodeWalkGate gate = node_walk_gate(dialect);
    std::size_t idle = 0;
    std::size_t busy = 0;
    for (const GateCase& c : kGateCases) {
      auto parsed = lib::parse_one(c.sql, c.read_as);
      ASSERT_TRUE(parsed) << c.sql << ": " << parsed.error().to_string();
      // The transform without any scan gives the reference result for this dialect and statement.
      auto plain = transform(dialect, parsed->clone());
      StatementKinds seen;
      // The same gate is watched twice on purpose, without a break between the calls: a repeated
      // watch must leave the result the same.
      seen.watch(gate);
      seen.watch(gate);
      auto gated = transform(dialect, parsed->clone(), &seen);
      // The transform may fail for a statement read in another dialect. That is accepted as long
      // as it fails with the scan and without it, and the trees are compared only when there are
      // some.
      ASSERT_EQ(plain.has_value(), gated.has_value()) << c.sql;
      if (plain) {
        EXPECT_EQ(*plain, *gated) << static_cast<int>(d) << " / " << c.sql;
      }
      // A new object is used to ask about idleness, as `seen` has been through the transform and
      // may by then describe another tree. This one scans the statement as parsed.
      StatementKinds fresh;
      fresh.watch(gate);
      const bool idles = fresh.node_walk_idle(gate, *parsed);
      (idles ? idle : busy) += 1;
      // Only the rows marked Idle or Busy pin down PostgreSQL's answer. For example, a CROSS APPLY
      // must open its gate, while a LEFT JOIN with EXTRACT and AVG must leave the walk idle.
      if (d == T::PostgreSQL && c.postgres != Pg::Either) {
        EXPECT_EQ(idles, c.postgres == Pg::Idle) << c.sql;
      }
      // A gate not watched is never idle.
      StatementKinds unwatched;
      // The cautious default: when the object was never told to watch the gate, it cannot vouch
      // for it, so the walk has to run.
      EXPECT_FALSE(unwatched.node_walk_idle(gate, *parsed)) << c.sql;
    }
    EXPECT_TRUE(gate) << static_cast<int>(d);
    // At least two idle and two busy statements for each dialect, since a gate with one fixed
    // answer would make the comparison above prove little.
    EXPECT_GE(idle, 2u) << static_cast<int>(d);
    EXPECT_GE(busy, 2u) << static_cast<int>(d);
  }
}

// The normaliser's walk, judged by the same scans: the rewrite with a scan that watches its gate
// gives what it gives without one, and where the gate is idle the walk itself changes nothing.
TEST(PassNeeds, TheScanSparesTheNormalisersWalkOnlyWhereItWouldChangeNothing) {
  const T targets[] = {T::PostgreSQL, T::DuckDB, T::MySQL, T::SQLite, T::TSQL, T::Snowflake, T::BigQuery, T::Spark};
  std::size_t idle = 0;
  std::size_t busy = 0;
  for (T target : targets)
    for (const GateCase& c : kGateCases) {
      // The dialect a statement was written in serves as the source, so the table also yields
      // pairs with the same dialect on both sides, such as Snowflake to Snowflake. A gate is
      // expected for those as well.
      const T source = c.read_as;
      const NodeWalkGate gate = dialects::normaliser_gate(source, target);
      ASSERT_TRUE(gate) << static_cast<int>(source) << " -> " << static_cast<int>(target);
      auto parsed = lib::parse_one(c.sql, source);
      ASSERT_TRUE(parsed) << c.sql << ": " << parsed.error().to_string();
      // The rewrite is run on a clone, and again below with the scan, so both start from the same
      // tree and `parsed` stays unchanged for the later comparisons.
      auto plain = dialects::cross_dialect_rewrite_statement(parsed->clone(), source, target);
      StatementKinds seen;
      seen.watch(gate);
      EXPECT_TRUE(seen.watches(gate));
      auto gated = dialects::cross_dialect_rewrite_statement(parsed->clone(), source, target, nullptr, &seen);
      ASSERT_EQ(plain.has_value(), gated.has_value()) << c.sql;
      if (plain) {
        EXPECT_EQ(*plain, *gated) << static_cast<int>(target) << " / " << c.sql;
      }
      StatementKinds fresh;
      fresh.watch(gate);
      // A busy gate makes no promise about the walk, so such a statement is only counted. The
      // direct call of the walk below is for idle ones.
      if (!fresh.node_walk_idle(gate, *parsed)) {
        ++busy;
        continue;
      }
      ++idle;
      // Starts as true so that the walk itself has to set it to false; a walk that never wrote to
      // it would fail the check.
      bool changed = true;
      // Calls the walk alone, past the gate that would have spared it. An idle answer is right
      // only if the walk reports no change and also gives back an equal tree.
      auto walked = dialects::walk_cross_dialect_rewrite(parsed->clone(), source, target, changed);
      ASSERT_TRUE(walked) << c.sql;
      EXPECT_FALSE(changed) << static_cast<int>(target) << " / " << c.sql;
      EXPECT_EQ(*walked, *parsed) << static_cast<int>(target) << " / " << c.sql;
    }
  EXPECT_GE(idle, 8u);
  EXPECT_GE(busy, 8u);
}

TEST(PrintPoints, Selection) {
  struct Case {
    const char* spec;
    bool empty;
    Names yes, no;
  };
  // Entries are split at commas and trimmed, and blank ones are dropped, so " , ," selects
  // nothing. Names must match as a whole: "eliminate" is not selected by "eliminate-qualify". The
  // word "all" selects any name, even one that belongs to no step, and does so beside other
  // entries too.
  const Case cases[] = {
      {"", true, {}, {"eliminate-qualify", "all"}},
      {" , ,", true, {}, {"eliminate-qualify"}},
      {"all", false, {"eliminate-qualify", "generate", "anything"}, {}},
      {"eliminate-qualify", false, {"eliminate-qualify"}, {"eliminate", "eliminate-qualify-x", "generate"}},
      {" parse , generate ,", false, {"parse", "generate"}, {"cross-dialect-rewrite", " parse"}},
      {"cross-dialect-rewrite,all", false, {"duckdb-range"}, {}},
  };
  for (const Case& c : cases) {
    const auto points = pipeline::PrintPoints::parse(c.spec);
    EXPECT_EQ(points.empty(), c.empty) << c.spec;
    for (std::string_view n : c.yes) EXPECT_TRUE(points.wants(n)) << c.spec << " / " << n;
    for (std::string_view n : c.no) EXPECT_FALSE(points.wants(n)) << c.spec << " / " << n;
  }
}

TEST(PrintPoints, KnownNames) {
  // Names of steps and of single passes are both accepted, as "snowflake-generators-for-duckdb"
  // and its pass "snowflake-random" show, and so is "parse".
  for (const char* name : {"parse", "generate", "source-transform", "target-transform", "cross-dialect-rewrite",
                           "null-ordering", "snowflake-generators-for-duckdb", "snowflake-random"})
    EXPECT_TRUE(pipeline::is_print_point(name)) << name;
  // "all" is understood in a selection but is not itself the name of a print point, and capitals
  // are not folded.
  for (const char* name : {"", "all", "Source-Transform"})
    EXPECT_FALSE(pipeline::is_print_point(name)) << name;
}

TEST(PassRunner, TheStatementsKindsOutliveAPassThatChangedNothing) {
  // What becomes of the scan: kept as the pass changed nothing, followed across a walk that
  // changed the statement, or dropped.
  enum Scan : int { Dropped = 0, Kept = 1, Followed = 2 };
  // The last member is an int, so a row may give a Scan value or a plain bool: true converts to 1,
  // which is Kept, and false to 0, which is Dropped. Followed has to be written by name.
  struct Case {
    const char* name;
    const char* sql;
    T read_as;
    PassId pass;
    PassArgs args;
    int kept;
  };
  // Most passes come with a statement that gives them nothing to do and one that does. The
  // subscript row shows that the promise is one-sided: c[1] alone is enough to have the scan
  // dropped, although no array function stands in the statement. Integer division is the one row
  // whose scan is followed across a change.
  const Case cases[] = {
      {"no date series to expand", "SELECT d FROM t JOIN u ON t.a = u.a", T::BigQuery, PassId::ExpandGenerateDateArray,
       {T::MySQL, T::MySQL}, true},
      {"a date series read as a source",
       "SELECT d FROM UNNEST(GENERATE_DATE_ARRAY(DATE '2020-01-01', DATE '2020-01-03')) AS d", T::BigQuery,
       PassId::ExpandGenerateDateArray, {T::MySQL, T::MySQL}, false},
      {"sort keys that do not say where NULLs go", "SELECT a FROM t ORDER BY a", T::Generic,
       PassId::NullOrdering, {T::Generic, T::MySQL}, true},
      {"a sort key that says where NULLs go", "SELECT a FROM t ORDER BY a NULLS FIRST", T::Generic,
       PassId::NullOrdering, {T::Generic, T::MySQL}, false},
      {"nothing for the normaliser", "SELECT a FROM t WHERE b = 1", T::Generic, PassId::CrossDialectRewrite,
       {T::Generic, T::PostgreSQL}, true},
      {"a FORMAT cast the normaliser keeps for BigQuery", "SELECT CAST(d AS STRING FORMAT 'YYYY') FROM t", T::BigQuery,
       PassId::CrossDialectRewrite, {T::BigQuery, T::BigQuery}, true},
      {"MONTHS_BETWEEN the normaliser keeps for Oracle", "SELECT MONTHS_BETWEEN(a, b) FROM t", T::Oracle,
       PassId::CrossDialectRewrite, {T::Oracle, T::Oracle}, true},
      {"an OFFSET ... ROWS for the normaliser's statement step", "SELECT a FROM t OFFSET 2 ROWS", T::PostgreSQL,
       PassId::CrossDialectRewrite, {T::PostgreSQL, T::MySQL}, false},
      {"a derived table without a column list", "SELECT s.a FROM (SELECT a FROM t) AS s", T::Generic,
       PassId::DerivedColumnLists, {T::MySQL, T::MySQL}, true},
      {"a derived table's column list", "SELECT s.x FROM (SELECT a FROM t) AS s (x)", T::Generic,
       PassId::DerivedColumnLists, {T::MySQL, T::MySQL}, false},
      {"a UNION without modifiers", "SELECT a FROM t UNION SELECT b FROM u", T::Generic, PassId::WrapUnionOrderLimit,
       {T::Generic, T::TSQL}, true},
      {"a UNION's ORDER BY", "SELECT a FROM t UNION SELECT b FROM u ORDER BY 1", T::Generic,
       PassId::WrapUnionOrderLimit, {T::Generic, T::TSQL}, false},
      {"no POSEXPLODE", "SELECT a FROM t", T::Spark, PassId::ExplodeToUnnestDuckdb, {T::DuckDB, T::DuckDB}, true},
      {"a POSEXPLODE in the projection", "SELECT POSEXPLODE(x) FROM t", T::Spark, PassId::ExplodeToUnnestDuckdb,
       {T::DuckDB, T::DuckDB}, false},
      {"parentheses and a plain LIKE", "SELECT a FROM t WHERE (a = 1 OR b LIKE 'x%') AND c = 2", T::Generic,
       PassId::CleanLikeAllMarkers, {T::DuckDB, T::DuckDB}, true},
      {"LIKE ANY", "SELECT a FROM t WHERE a LIKE ANY ('x%', 'y%')", T::Snowflake, PassId::CleanLikeAllMarkers,
       {T::DuckDB, T::DuckDB}, false},
      {"no UNNEST source", "SELECT a FROM t JOIN u ON t.a = u.a", T::Generic, PassId::UnnestToExplode,
       {T::Generic, T::Spark}, true},
      {"an UNNEST joined", "SELECT x FROM t CROSS JOIN UNNEST(t.arr) AS u(x)", T::PostgreSQL, PassId::UnnestToExplode,
       {T::PostgreSQL, T::Spark}, false},
      {"no date array", "SELECT ARRAY_SIZE(a) FROM t JOIN u ON t.a = u.a", T::Generic,
       PassId::DateFunctionsForSnowflake, {T::BigQuery, T::Snowflake}, true},
      {"a date array as a source",
       "SELECT d FROM UNNEST(GENERATE_DATE_ARRAY(DATE '2020-01-01', DATE '2020-01-03', INTERVAL 1 DAY)) AS d",
       T::BigQuery, PassId::DateFunctionsForSnowflake, {T::BigQuery, T::Snowflake}, false},
      {"no array form", "SELECT a, LENGTH(b), c[1] IS NULL FROM t", T::Generic, PassId::SqliteArraysFromOne,
       {T::Generic, T::SQLite}, false},
      {"no array form nor subscript", "SELECT a, LENGTH(b) FROM t WHERE a > 1", T::Generic,
       PassId::SqliteArraysFromOne, {T::Generic, T::SQLite}, true},
      {"a division already real", "SELECT a / 2.0 FROM t", T::Generic, PassId::SqliteRealDivision,
       {T::Generic, T::SQLite}, true},
      {"an integer division", "SELECT a / 2 FROM t", T::Generic, PassId::SqliteRealDivision, {T::Generic, T::SQLite},
       Followed},
      {"a cast to text", "SELECT CAST(a AS TEXT) FROM t", T::Generic, PassId::SqliteDateCasts, {T::Generic, T::SQLite},
       true},
      {"a cast to DATE", "SELECT CAST(a AS DATE) FROM t", T::Generic, PassId::SqliteDateCasts, {T::Generic, T::SQLite},
       false},
      {"a WITH at the top only", "WITH w AS (SELECT a FROM t) SELECT * FROM (SELECT a FROM w) AS s", T::Generic,
       PassId::RewriteWithClause, {T::TSQL, T::TSQL}, true},
      {"a WITH in a derived table", "SELECT * FROM (WITH w AS (SELECT a FROM t) SELECT a FROM w) AS s", T::Generic,
       PassId::RewriteWithClause, {T::TSQL, T::TSQL}, false},
      {"a derived table whose columns have names", "SELECT s.x FROM (SELECT a AS x, 1 AS y FROM t) AS s", T::Generic,
       PassId::RewriteDerivedTables, {T::TSQL, T::TSQL}, true},
      {"a derived table with a plain column", "SELECT s.a FROM (SELECT t.a, 1 AS y FROM t) AS s", T::Generic,
       PassId::RewriteDerivedTables, {T::TSQL, T::TSQL}, false},
      {"a derived table in a derived table with a plain column",
       "SELECT s.a FROM (SELECT r.a AS a FROM (SELECT a FROM t) AS r) AS s", T::Generic, PassId::RewriteDerivedTables,
       {T::TSQL, T::TSQL}, false},
      {"a CTE without a column list", "WITH w AS (SELECT a FROM t) SELECT a FROM w", T::Generic,
       PassId::CteColumnsToAliases, {T::BigQuery, T::BigQuery}, true},
      {"a CTE's column list", "WITH w (x) AS (SELECT a FROM t) SELECT x FROM w", T::Generic,
       PassId::CteColumnsToAliases, {T::BigQuery, T::BigQuery}, false},
      {"no EXPLODE to align", "SELECT a, SUM(b) FROM t GROUP BY a", T::Generic, PassId::ExplodeToUnnest,
       {T::BigQuery, T::BigQuery}, true},
      {"an EXPLODE to align", "SELECT EXPLODE(x) FROM t", T::Spark, PassId::ExplodeToUnnest, {T::BigQuery, T::BigQuery},
       false},
      {"FROM items with names", "SELECT a FROM t AS x, (SELECT 1 AS b) AS y", T::Generic, PassId::NameAnonymousAliases,
       {T::Spark, T::Spark}, true},
      {"no parenthesised VALUES", "SELECT a FROM t, (SELECT 1 AS b) AS y", T::Generic,
       PassId::RewriteParenthesizedValues, {T::Spark, T::Spark}, true},
      {"a parenthesised VALUES list", "SELECT * FROM ((VALUES (1), (2)) AS v(a))", T::Generic,
       PassId::RewriteParenthesizedValues, {T::Spark, T::Spark}, false},
      {"no range(...) source", "SELECT a FROM t", T::Generic, PassId::DuckdbRange, {T::Generic, T::DuckDB}, true},
      {"a range(...) source", "SELECT range FROM range(3)", T::DuckDB, PassId::DuckdbRange, {T::DuckDB, T::DuckDB},
       false},
  };
  for (const Case& c : cases) {
    auto statement = lib::parse_one(c.sql, c.read_as);
    ASSERT_TRUE(statement) << c.name << ": " << statement.error().to_string();
    // Copied now because the statement itself is moved into the runner below.
    const Expression before = statement->clone();
    // The question about derived column lists is asked only to make the object scan the statement,
    // and its answer is thrown away. Without a scan made beforehand there would be nothing for the
    // pass to keep or drop.
    StatementKinds seen;
    (void)seen.lacks_needs(PassId::DerivedColumnLists, *statement);
    ASSERT_TRUE(seen.known());
    // run_passes takes a list, so the one pass under test goes in as an array of one.
    const PassId ids[] = {c.pass};
    auto out = run_passes(ids, std::move(*statement), c.args, &seen);
    ASSERT_TRUE(out) << c.name << ": " << out.error().to_string();
    // Kept and Followed both leave a known scan behind; only Dropped leaves none. The two are told
    // apart by the tree checks below.
    EXPECT_EQ(seen.known(), c.kept != Dropped) << c.name;
    // A kept scan is only sound while the statement is what was scanned; a followed one while it
    // lacks nothing a fresh scan of what the pass gave finds.
    if (c.kept == Kept) {
      // Guards the dangerous direction: a scan kept over a changed tree could make the runner skip
      // a pass that now has work to do.
      EXPECT_EQ(*out, before) << c.name;
    }
    if (c.kept == Followed) {
      // Makes sure the row really covers a change; with an equal tree it would be no more than a
      // Kept case.
      EXPECT_NE(*out, before) << c.name;
      for (const PassInfo& info : pass_registry()) {
        StatementKinds fresh;
        // The check goes one way only. If the followed scan says a pass lacks its needs, a new
        // scan must say so too, or a needed pass would be skipped. The other way round it may be
        // less exact, because that costs no more than running a pass that finds nothing to do.
        if (seen.lacks_needs(info.id, *out)) {
          EXPECT_TRUE(fresh.lacks_needs(info.id, *out)) << c.name << ": " << info.name;
        }
      }
    }
  }
}

// A pass that says it changed nothing gave back exactly what it was given, whatever the pass,
// the statement and the pair: the runner keeps its scan of the statement on that word.
TEST(PassRunner, APassThatSaysUnchangedGaveBackItsInput) {
  struct Shape {
    const char* sql;
    T read_as;
  };
  // Starts with the shared shapes, read as Generic, and adds statements with constructs that
  // particular passes act on, each read in the dialect that suits its syntax.
  std::vector<Shape> shapes;
  for (const char* sql : kStatementShapes) shapes.push_back({sql, T::Generic});
  const Shape more[] = {
      {"SELECT s.x FROM (SELECT a FROM t) AS s (x) WHERE s.x / 2 > 1", T::Generic},
      {"SELECT a FROM t UNION SELECT b FROM u ORDER BY 1 LIMIT 2", T::Generic},
      {"SELECT POSEXPLODE(x), a FROM t", T::Spark},
      {"SELECT a FROM t WHERE a LIKE ANY ('x%', 'y%') OR (b = 1 OR c = 2)", T::Snowflake},
      {"SELECT x FROM t CROSS JOIN UNNEST(t.arr) AS u(x)", T::PostgreSQL},
      {"SELECT ARRAY_SIZE(GENERATE_DATE_ARRAY(DATE '2020-01-01', DATE '2020-01-03', INTERVAL 1 DAY))", T::BigQuery},
      {"SELECT d FROM UNNEST(GENERATE_DATE_ARRAY(DATE '2020-01-01', DATE '2020-01-03', INTERVAL 1 DAY)) AS d",
       T::BigQuery},
      {"SELECT ARRAY[1, 2][1], CAST(a AS STRING), CAST('2020-01-01' AS TIMESTAMP) FROM t", T::DuckDB},
      {"SELECT a FROM t ORDER BY a NULLS FIRST, b DESC NULLS LAST", T::PostgreSQL},
      {"WITH v AS (VALUES (1, 2)) SELECT * FROM v OFFSET 1 ROWS", T::PostgreSQL},
      {"SELECT * FROM (WITH w AS (SELECT a FROM t) SELECT a FROM w) AS s", T::Generic},
      {"WITH w (x) AS (SELECT a FROM t) SELECT s.a FROM (SELECT t.a FROM w AS t) AS s", T::Generic},
      {"SELECT EXPLODE(x), a FROM t", T::Spark},
      {"SELECT a FROM t, ((VALUES (2)) AS v(b))", T::Spark},
      {"SELECT range FROM range(3)", T::DuckDB},
      // Rules that edit a node in place: its FILTER moved into the argument, text operands cast.
      {"SELECT BOOLAND(x) FILTER (WHERE y) FROM t", T::Generic},
      {"SELECT AGGREGATE(x) FILTER (WHERE y), JSON_GROUP_ARRAY(x) FILTER (WHERE y) FROM t", T::Generic},
      {"SELECT a || b - 1 FROM t", T::SQLite},
  };
  shapes.insert(shapes.end(), std::begin(more), std::end(more));
  // Each pass is run for every pair, including pairs for which its own dialect is neither source
  // nor target. The promise about an unchanged statement has to hold there as well.
  const PassArgs pairs[] = {{T::Generic, T::MySQL}, {T::Generic, T::SQLite}, {T::PostgreSQL, T::DuckDB},
                            {T::BigQuery, T::Snowflake}, {T::Spark, T::TSQL}, {T::DuckDB, T::Spark},
                            {T::Snowflake, T::Oracle}, {T::SQLite, T::PostgreSQL}};
  std::size_t unchanged = 0, changed = 0;
  for (const Shape& shape : shapes) {
    auto parsed = lib::parse_one(shape.sql, shape.read_as);
    ASSERT_TRUE(parsed) << shape.sql << ": " << parsed.error().to_string();
    for (const PassInfo& info : pass_registry())
      for (const PassArgs& args : pairs) {
        PassNote note;
        // The function is called directly with a note of its own, so what is tested is the pass's
        // own word, with no skipping by the runner in between.
        auto out = info.fn(parsed->clone(), args, note);
        // A pass that failed has no tree to compare, so it is counted with the changed ones. A
        // pass that reports a change is not checked further, even if the tree came back equal:
        // claiming too much only costs a scan, while claiming too little would leave a stale one
        // in use.
        if (!out || note.changed) {
          ++changed;
          continue;
        }
        ++unchanged;
        EXPECT_EQ(*out, *parsed) << info.name << " / " << shape.sql;
      }
  }
  // Both answers are given: the check is not empty.
  EXPECT_GT(unchanged, 0u);
  // This count includes failed runs as well as reported changes.
  EXPECT_GT(changed, 0u);
}

}  // namespace
}  // namespace vernatic
