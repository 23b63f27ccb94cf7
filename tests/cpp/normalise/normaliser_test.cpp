// The normaliser on single nodes: the frame (what no rule examines, how names are compared, the
// later name table and its re-run through the statement rewrite) and the rules whose input the
// parser does not read yet, each as (source, target, node, the target's text of the answer).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../generator/test_util.hpp"
#include "sql/pipeline/normalise/normaliser.hpp"

namespace vernatic {
namespace {

using namespace gentest;
using T = DialectType;

// Runs one hand-built node through cross_dialect_rewrite for a source and a target and hands back
// the answer, which the tests either compare as a tree or write with gen and compare as text. The
// node is taken by value and used up, so callers build a new tree for each call and another for
// the expected side. A refused rewrite counts as a test failure here; tests that expect a refusal
// call cross_dialect_rewrite directly and read its error.
Expression normalised(Expression node, T source, T target) {
  auto out = dialects::cross_dialect_rewrite(std::move(node), source, target);
  if (!out) {
    // ADD_FAILURE records the error and lets the function go on, which the fatal assertions of
    // gtest cannot do in a function that returns a value. The Null node stands in for the answer,
    // so the empty result is not dereferenced.
    ADD_FAILURE() << out.error().to_string();
    return Expression::make<Kind::Null>(Null{});
  }
  // Dereferencing gives an lvalue, so without the move this return would ask for a copy of the
  // tree.
  return std::move(*out);
}

// The index goes in exactly as given. A BigQuery accessor such as OFFSET(i) is therefore an
// ordinary call in the index place, and the rule has to recognise it there by name and argument
// count.
Expression subscript(Expression arr, Expression index) {
  Subscript s;
  s.this_ = std::move(arr);
  s.index = std::move(index);
  return Expression::make<Kind::Subscript>(std::move(s));
}
// An empty start leaves the field unset, which is the case that becomes a plain STRPOS(h, 'b'). A
// start of 3 leads to the longer form that searches a substring.
Expression position(Expression h, Expression n, std::optional<Expression> start) {
  StrPosition p;
  p.this_ = std::move(h);
  p.substr = std::move(n);
  p.position = std::move(start);
  return Expression::make<Kind::StrPosition>(std::move(p));
}
// Without flags the field stays unset and the written match has two arguments; with str("i") the
// flags follow as a third.
Expression regexp_like(Expression x, Expression pattern, std::optional<Expression> flags = std::nullopt) {
  RegexpFunc r;
  r.this_ = std::move(x);
  r.pattern = std::move(pattern);
  r.flags = std::move(flags);
  return Expression::make<Kind::RegexpLike>(std::move(r));
}
// The relation is always UNNEST(a) with the table alias t; only the column aliases vary. For
// BigQuery a single column alias x takes the place of t, giving UNNEST(a) AS x, and an empty list
// makes t disappear, giving UNNEST(a).
Expression unnest_alias(std::vector<std::string_view> column_aliases) {
  UnnestFunc u;
  u.this_ = col("a");
  Alias a;
  a.this_ = Expression::make<Kind::Unnest>(std::move(u));
  a.alias = ident("t");
  for (auto c : column_aliases) a.column_aliases.push_back(ident(c));
  return Expression::make<Kind::Alias>(std::move(a));
}
// The object may be a bare identifier or a column. The DBMS_RANDOM rows use both shapes, and both
// upper and lower case, so the rule has to accept each of them.
Expression method_call(Expression object, std::string_view method, std::vector<Expression> args = {}) {
  MethodCall m;
  m.this_ = std::move(object);
  m.method = ident(method);
  m.args = std::move(args);
  return Expression::make<Kind::MethodCall>(std::move(m));
}
// The tree holds Both as its position in either case; the flag tells whether the source wrote it
// out. With false, the ClickHouse row still expects BOTH in the text, so the answer cannot depend
// on the word having been written.
Expression trim_chars(bool explicit_position) {
  TrimFunc t;
  t.this_ = col("s");
  t.characters = str("x");
  t.position = TrimPosition::Both;
  t.sql_standard_syntax = true;
  t.position_explicit = explicit_position;
  return Expression::make<Kind::Trim>(std::move(t));
}
// Gives the nested type that the JSON row needs: the target's text turns it into the schema
// literal 'ARRAY<STRING>'.
DataType array_of_string() {
  DataType::Array a;
  a.element_type = Box<DataType>(DataType(DataType::String{}));
  return DataType(std::move(a));
}

// Both kinds carry the same DateTruncFunc, so a test can expect a change of kind with everything
// else equal. Any kind other than DateTrunc builds a TimestampTrunc, and the unit is fixed at an
// hour.
Expression trunc(Kind k, Expression x) {
  DateTruncFunc d;
  d.unit = DateTimeField(DateTimeField::Hour{});
  d.this_ = std::move(x);
  return k == Kind::DateTrunc ? Expression::make<Kind::DateTrunc>(std::move(d))
                              : Expression::make<Kind::TimestampTrunc>(std::move(d));
}

// One row of a table test: the node is built, rewritten from source to target, written for the
// target and compared with out as text. The label in what is printed when the row fails.
struct RuleCase {
  const char* what;
  T source;
  T target;
  // A factory and not a tree, because the rewrite uses up its node. std::function needs a callable
  // that can be copied, so the lambdas build the tree inside their body and capture nothing.
  std::function<Expression()> node;
  const char* out;  // the answer written for the target
};

// Many rows come in sets that mark the edge of a rule: one where it fires and others where a guard
// or the pair of dialects holds it back. OFFSET with two arguments, OFFSET for Oracle and
// REGEXP_LIKE from DuckDB to itself all keep their call. When a rule is widened, the rows that
// expect no change matter as much as the others.
TEST(NormaliserRules, NodesThatTheParserDoesNotReadYet) {
  // Subscripts move between counting from 0 and from 1: OFFSET(i) becomes i + 1 for DuckDB and
  // ORDINAL(i) becomes i - 1 for Spark, while a literal is folded, so SAFE_OFFSET(0) gives 1. A
  // position searched from a start is shifted back to the whole text: for h = 'abcab' and start 3
  // the substring 'cab' has 'b' at 3, and 3 + 3 - 1 = 5. The test for 0 comes first, since a miss
  // would otherwise give 0 + 3 - 1 = 2.
  const RuleCase cases[] = {
      {"OFFSET(i) from 1", T::BigQuery, T::DuckDB, [] { return subscript(col("arr"), call("OFFSET", items(col("i")))); },
       "arr[i + 1]"},
      {"ORDINAL(1) from 1", T::BigQuery, T::DuckDB,
       [] { return subscript(col("arr"), call("ordinal", items(num("1")))); }, "arr[1]"},
      {"ORDINAL(i) from 0", T::BigQuery, T::Spark, [] { return subscript(col("arr"), call("ORDINAL", items(col("i")))); },
       "arr[i - 1]"},
      {"OFFSET(2) from 0", T::BigQuery, T::Spark, [] { return subscript(col("arr"), call("OFFSET", items(num("2")))); },
       "arr[2]"},
      {"SAFE_OFFSET for Trino", T::BigQuery, T::Trino,
       [] { return subscript(col("arr"), call("SAFE_OFFSET", items(num("0")))); }, "ELEMENT_AT(arr, 1)"},
      {"SAFE_OFFSET for DuckDB", T::BigQuery, T::DuckDB,
       [] { return subscript(col("arr"), call("SAFE_OFFSET", items(num("0")))); }, "arr[1]"},
      {"OFFSET of two arguments", T::BigQuery, T::DuckDB,
       [] { return subscript(col("arr"), call("OFFSET", items(num("0"), num("1")))); }, "arr[OFFSET(0, 1)]"},
      {"OFFSET to a target outside the sets", T::BigQuery, T::Oracle,
       [] { return subscript(col("arr"), call("OFFSET", items(num("0")))); }, "arr[OFFSET(0)]"},
      {"BigQuery LENGTH for DuckDB", T::BigQuery, T::DuckDB, [] { return unary_fn<Kind::Length>(col("x")); },
       "CASE TYPEOF(x) WHEN 'BLOB' THEN OCTET_LENGTH(CAST(x AS BLOB)) ELSE LENGTH(CAST(x AS TEXT)) END"},
      {"LENGTH from elsewhere", T::Snowflake, T::DuckDB, [] { return unary_fn<Kind::Length>(col("x")); },
       "CASE TYPEOF(x) WHEN 'BLOB' THEN OCTET_LENGTH(CAST(x AS BLOB)) ELSE LENGTH(CAST(x AS TEXT)) END"},
      {"position from a start, DuckDB", T::Snowflake, T::DuckDB,
       [] { return position(col("h"), str("b"), num("3")); },
       "CASE WHEN STRPOS(SUBSTRING(h, 3), 'b') = 0 THEN 0 ELSE STRPOS(SUBSTRING(h, 3), 'b') + 3 - 1 END"},
      {"position from a start, Trino", T::TSQL, T::Trino, [] { return position(col("h"), str("b"), num("3")); },
       "IF(STRPOS(SUBSTRING(h, 3), 'b') = 0, 0, STRPOS(SUBSTRING(h, 3), 'b') + 3 - 1)"},
      {"position without a start", T::Snowflake, T::DuckDB,
       [] { return position(col("h"), str("b"), std::nullopt); }, "STRPOS(h, 'b')"},
      {"Snowflake match is whole-text", T::Snowflake, T::DuckDB,
       [] { return regexp_like(col("x"), str("a.c"), str("i")); }, "REGEXP_FULL_MATCH(x, 'a.c', 'i')"},
      {"other matches find a part", T::PostgreSQL, T::DuckDB, [] { return regexp_like(col("x"), str("a.c")); },
       "REGEXP_MATCHES(x, 'a.c')"},
      {"DuckDB to itself", T::DuckDB, T::DuckDB, [] { return regexp_like(col("x"), str("a.c")); },
       "REGEXP_LIKE(x, 'a.c')"},
      {"Exasol widens a literal", T::PostgreSQL, T::Exasol, [] { return regexp_like(col("x"), str("abc")); },
       "x REGEXP_LIKE '.*abc.*'"},
      {"Exasol widens a column", T::PostgreSQL, T::Exasol, [] { return regexp_like(col("x"), col("c")); },
       "x REGEXP_LIKE ('.*' || c || '.*')"},
      {"regexp_replace gains g", T::Snowflake, T::PostgreSQL,
       [] { return call("regexp_replace", items(col("s"), str("a+"), str("b"))); },
       "REGEXP_REPLACE(s, 'a+', 'b', 'g')"},
      {"regexp_replace to MySQL", T::Snowflake, T::MySQL,
       [] { return call("REGEXP_REPLACE", items(col("s"), str("a+"), str("b"))); }, "REGEXP_REPLACE(s, 'a+', 'b')"},
      {"UNNEST column alias for BigQuery", T::PostgreSQL, T::BigQuery, [] { return unnest_alias({"x"}); },
       "UNNEST(a) AS x"},
      {"UNNEST table alias for BigQuery", T::PostgreSQL, T::BigQuery, [] { return unnest_alias({}); }, "UNNEST(a)"},
      {"DBMS_RANDOM.VALUE for PostgreSQL", T::Oracle, T::PostgreSQL,
       [] { return method_call(id_node("DBMS_RANDOM"), "VALUE"); }, "RANDOM()"},
      {"DBMS_RANDOM.VALUE for MySQL", T::Oracle, T::MySQL, [] { return method_call(col("dbms_random"), "value"); },
       "RAND()"},
      {"DBMS_RANDOM.VALUE for Oracle", T::Oracle, T::Oracle, [] { return method_call(col("dbms_random"), "value"); },
       "DBMS_RANDOM.VALUE()"},
      {"TRIM position for ClickHouse", T::PostgreSQL, T::ClickHouse, [] { return trim_chars(false); },
       "TRIM(BOTH 'x' FROM s)"},
      {"JSON text to a nested type", T::Spark, T::Databricks,
       [] {
         // The rule needs the two nodes together: a cast to a nested type directly around a JSON
         // parse. They collapse into one FROM_JSON call, whose second argument is the cast's type
         // written as a string.
         Cast c;
         c.this_ = unary_fn<Kind::ParseJson>(col("s"));
         c.to = array_of_string();
         return Expression::make<Kind::Cast>(std::move(c));
       },
       "FROM_JSON(s, 'ARRAY<STRING>')"},
      {"JSON parse dropped for SQLite", T::PostgreSQL, T::SQLite, [] { return unary_fn<Kind::ParseJson>(col("s")); },
       "s"},
      {"ARRAY_CONTAINS within Snowflake", T::Snowflake, T::Snowflake,
       [] { return node<Kind::ArrayContains>(BinaryFunc{col("v"), col("a"), {}, {}}); }, "ARRAY_CONTAINS(v, a)"},
      {"Snowflake ARRAY_CONTAINS finds NULL for DuckDB", T::Snowflake, T::DuckDB,
       [] { return node<Kind::ArrayContains>(BinaryFunc{col("v"), col("a"), {}, {}}); },
       "CASE WHEN v IS NULL THEN NULLIF(ARRAY_LENGTH(a) <> LIST_COUNT(a), FALSE) ELSE ARRAY_CONTAINS(a, v) END"},
      {"ARRAY_CONTAINS for Trino", T::DuckDB, T::Trino,
       [] { return node<Kind::ArrayContains>(BinaryFunc{col("v"), col("a"), {}, {}}); }, "CONTAINS(v, a)"},
      {"ARRAY_CONTAINS for Snowflake", T::DuckDB, T::Snowflake,
       [] { return node<Kind::ArrayContains>(BinaryFunc{col("v"), col("a"), {}, {}}); },
       "ARRAY_CONTAINS(CAST(a AS VARIANT), v)"},
      {"arrayReverse for ClickHouse", T::DuckDB, T::ClickHouse, [] { return unary_fn<Kind::ArrayReverse>(col("a")); },
       "arrayReverse(a)"},
      {"REPEATED_COUNT for Drill", T::DuckDB, T::Drill, [] { return unary_fn<Kind::ArraySize>(col("a")); },
       "REPEATED_COUNT(a)"},
      {"UPPER(LOWER(x)) from BigQuery", T::BigQuery, T::DuckDB,
       [] { return unary_fn<Kind::Upper>(unary_fn<Kind::Lower>(col("x"))); }, "x"},
      {"UPPER(LOWER(HEX(b))) within BigQuery", T::BigQuery, T::BigQuery,
       [] { return unary_fn<Kind::Upper>(unary_fn<Kind::Lower>(call("HEX", items(col("b"))))); }, "UPPER(TO_HEX(b))"},
      {"UPPER(LOWER(x)) from elsewhere", T::DuckDB, T::PostgreSQL,
       [] { return unary_fn<Kind::Upper>(unary_fn<Kind::Lower>(col("x"))); }, "UPPER(LOWER(x))"},
      {"YEAR of a text for PostgreSQL", T::Spark, T::PostgreSQL, [] { return unary_fn<Kind::Year>(str("2024-05-01")); },
       "YEAR(CAST('2024-05-01' AS DATE))"},
      {"DAY of a text for Trino", T::Spark, T::Trino, [] { return unary_fn<Kind::Day>(str("2024-05-01")); },
       "DAY(CAST('2024-05-01' AS DATE))"},
      {"MONTH of a text for MySQL", T::Spark, T::MySQL, [] { return unary_fn<Kind::Month>(str("2024-05-01")); },
       "MONTH('2024-05-01')"},
      {"YEAR of a column", T::Spark, T::PostgreSQL, [] { return unary_fn<Kind::Year>(col("d")); },
       "YEAR(d)"},
      {"EPOCH for BigQuery", T::PostgreSQL, T::BigQuery, [] { return unary_fn<Kind::Epoch>(col("ts")); },
       "TIME_TO_UNIX(ts)"},
      {"EPOCH for Spark", T::PostgreSQL, T::Spark, [] { return unary_fn<Kind::Epoch>(col("ts")); },
       "UNIX_TIMESTAMP(ts)"},
      {"EPOCH for Presto", T::PostgreSQL, T::Presto, [] { return unary_fn<Kind::Epoch>(col("ts")); },
       "TO_UNIXTIME(ts)"},
      {"EPOCH for Athena", T::PostgreSQL, T::Athena, [] { return unary_fn<Kind::Epoch>(col("ts")); },
       "EPOCH(ts)"},
  };
  // The target is used twice, for the rewrite and for the writer, so a row can fail through
  // either. EXPECT_EQ lets the remaining rows run after a failure.
  for (const RuleCase& c : cases)
    EXPECT_EQ(gen(normalised(c.node(), c.source, c.target), c.target), c.out) << c.what;
}

// Truncation nodes are not written yet: their answers compare as trees.
TEST(NormaliserRules, SnowflakeTruncationForDuckdb) {
  // The cast is what tells the rule that the value is a time of day; a bare column shows no type.
  auto time_cast = [] { return cast(col("t"), DataType(DataType::Time{})); };
  // The time is added to a fixed date before it is truncated, and the outer cast takes the date
  // off again. For 10:45 the sum is 1970-01-01 10:45, the hour truncation gives 1970-01-01 10:00,
  // and the cast to TIME leaves 10:00.
  EXPECT_EQ(normalised(trunc(Kind::DateTrunc, time_cast()), T::Snowflake, T::DuckDB),
            cast(trunc(Kind::DateTrunc, bin<Kind::Add>(cast(str("1970-01-01"), DataType(DataType::Date{})), time_cast())),
                 DataType(DataType::Time{})));
  // A value cast to DATE goes back to DATE after the truncation, so the result has the type of the
  // input. The node also changes from TimestampTrunc to DateTrunc.
  auto date_cast = [] { return cast(col("t"), DataType(DataType::Date{})); };
  EXPECT_EQ(normalised(trunc(Kind::TimestampTrunc, date_cast()), T::Snowflake, T::DuckDB),
            cast(trunc(Kind::DateTrunc, date_cast()), DataType(DataType::Date{})));
  // With no cast to show a type, just the kind of the node changes and no outer cast is added.
  EXPECT_EQ(normalised(trunc(Kind::TimestampTrunc, col("t")), T::Snowflake, T::DuckDB), trunc(Kind::DateTrunc, col("t")));
  // The same node from PostgreSQL keeps its kind: the change depends on Snowflake being the
  // source, not on DuckDB being the target.
  EXPECT_EQ(normalised(trunc(Kind::TimestampTrunc, col("t")), T::PostgreSQL, T::DuckDB),
            trunc(Kind::TimestampTrunc, col("t")));
}

// A node that no rule examines comes back equal for every pair, the source equal to the target
// included.
TEST(NormaliserFrame, UnexaminedNodesComeBackEqualForEveryPair) {
  // The full product of dialects is walked because a rule with too wide a guard may show up under
  // a single pair. The answers compare as trees, so no writer takes part.
  for (T source : kAllDialects)
    for (T target : kAllDialects) {
      EXPECT_EQ(normalised(boolean(true), source, target), boolean(true));
      EXPECT_EQ(normalised(col("a"), source, target), col("a"));
    }
}

// Names compare after an ASCII upper-casing only; a rule whose guard fails leaves the call as it
// came; a name of the later table that no row takes comes back unchanged.
TEST(NormaliserFrame, FunctionNamesAndTheLaterTable) {
  // All three spellings give the same NEWID call, so the spelling of the source does not survive a
  // rename. In the dotted-I case below, the literal is split before the D because D is a
  // hexadecimal digit and would otherwise be read as part of the escape.
  for (const char* name : {"uuid", "Uuid", "UUID"})
    EXPECT_EQ(normalised(call(name), T::PostgreSQL, T::TSQL), call("NEWID")) << name;
  // "UUİD": the dotted capital I is no ASCII letter.
  EXPECT_EQ(normalised(call("UU\xC4\xB0" "D"), T::PostgreSQL, T::TSQL), call("UU\xC4\xB0" "D"));
  // An argument fails the guard of the rename, and the call keeps its lower-case name too: a name
  // is not upper-cased merely because it was looked up.
  EXPECT_EQ(normalised(call("uuid", items(num("1"))), T::PostgreSQL, T::TSQL), call("uuid", items(num("1"))));
  // Fabric gets the same answer as T-SQL.
  EXPECT_EQ(normalised(call("uuid"), T::PostgreSQL, T::Fabric), call("NEWID"));
  // DuckDB has no row for this name, so the call comes back with its own spelling.
  EXPECT_EQ(normalised(call("uuid"), T::PostgreSQL, T::DuckDB), call("uuid"));
  // BigQuery calls never reach the later table.
  EXPECT_EQ(normalised(call("uuid"), T::BigQuery, T::TSQL), call("uuid"));
}

// The third argument asks for rounding. For Oracle the call loses it and ends as the two-argument
// form under an upper-case name; Spark and Databricks accept it, so there the call keeps all three
// arguments and its lower-case name.
TEST(NormaliserFrame, MonthsBetweenWithRoundingIsNormalisedAgain) {
  auto three = [] { return call("months_between", items(col("a"), col("b"), boolean(true))); };
  EXPECT_EQ(normalised(three(), T::Snowflake, T::Oracle), call("MONTHS_BETWEEN", items(col("a"), col("b"))));
  EXPECT_EQ(normalised(three(), T::Snowflake, T::Spark), three());
  EXPECT_EQ(normalised(three(), T::Snowflake, T::Databricks), three());
  // This is already the form to which the three-argument call is reduced, so rewriting it for
  // Oracle has to change nothing.
  auto two = [] { return call("MONTHS_BETWEEN", items(col("a"), col("b"))); };
  EXPECT_EQ(normalised(two(), T::Snowflake, T::Oracle), two());
}

// Between T-SQL and Fabric no leading variable or hint rule applies; T-SQL to PostgreSQL drops
// the hints of a table.
TEST(NormaliserFrame, TableHintsLeaveTsql) {
  // Builds a new hinted table for each use, since one tree goes into the rewrite and another is
  // needed as the expected answer.
  auto hinted = [] {
    TableRef t = table_ref("t");
    t.hints.push_back(id_node("NOLOCK"));
    return Expression::make<Kind::Table>(std::move(t));
  };
  // Checked in both directions, as the pair has to be recognised whichever of the two is the
  // source.
  EXPECT_EQ(normalised(hinted(), T::TSQL, T::Fabric), hinted());
  EXPECT_EQ(normalised(hinted(), T::Fabric, T::TSQL), hinted());
  EXPECT_EQ(normalised(hinted(), T::TSQL, T::PostgreSQL), table("t"));
}

}  // namespace
}  // namespace vernatic

namespace vernatic {
namespace {

// One flag quotes both the schema and the table name. An empty schema leaves the field unset,
// which the rename rule tells apart from a schema that is named.
TableRef qualified(std::optional<std::string_view> schema, std::string_view name, bool quoted = false) {
  TableRef t = table_ref(name);
  t.name.quoted = quoted;
  if (schema) t.schema = ident(*schema, quoted);
  return t;
}
// Builds an ALTER TABLE with a single rename action. The new name is a full table reference with a
// schema of its own, so the tests can ask for a move to another schema.
Expression rename(TableRef from, TableRef to) {
  AlterTable a;
  a.name = std::move(from);
  a.actions.push_back(AlterTableAction(AlterTableAction::RenameTable{std::move(to)}));
  return Expression::make<Kind::AlterTable>(std::move(a));
}
// The T-SQL rename is expected as finished text and not as a tree, so each blank and quote in it
// counts in the comparison.
Expression raw(std::string_view text) {
  Raw r;
  r.sql = std::string(text);
  return Expression::make<Kind::Raw>(std::move(r));
}

// Statements the parser does not read yet, compared as trees.
TEST(NormaliserStatements, RenameTable) {
  // The old name is written with its schema, the new one without: sp_rename takes the new name as
  // a bare name.
  EXPECT_EQ(normalised(rename(qualified("dbo", "t"), qualified(std::nullopt, "u")), T::PostgreSQL, T::TSQL),
            raw("EXEC sp_rename 'dbo.t', 'u'"));
  // Quoted parts of the old name are put in brackets, since that argument is read as a qualified
  // name. The parts are bracketed one by one, giving [dbo].[t] and not [dbo.t].
  EXPECT_EQ(normalised(rename(qualified("dbo", "t", true), qualified(std::nullopt, "u")), T::PostgreSQL, T::Fabric),
            raw("EXEC sp_rename '[dbo].[t]', 'u'"));
  // The new name stays without brackets even when it was quoted, because sp_rename would make them
  // part of the name.
  EXPECT_EQ(normalised(rename(qualified(std::nullopt, "t", true), qualified(std::nullopt, "u", true)), T::PostgreSQL, T::TSQL),
            raw("EXEC sp_rename '[t]', 'u'"));
  // Unquoted s and S count as the same schema, so this is a rename in place and not a move. The
  // quoted pair of the same letters is refused further down.
  EXPECT_EQ(normalised(rename(qualified("s", "t"), qualified("S", "u")), T::PostgreSQL, T::TSQL),
            raw("EXEC sp_rename 's.t', 'u'"));
  // A quote or closing bracket in a name cannot end the literal or the bracketed part.
  EXPECT_EQ(normalised(rename(qualified("a]b", "t'; --", true), qualified(std::nullopt, "u'; DROP TABLE x; --", true)),
                       T::PostgreSQL, T::TSQL),
            raw("EXEC sp_rename '[a]]b].[t''; --]', 'u''; DROP TABLE x; --'"));
  // sp_rename cannot move a table to another schema, nor to one when the table's is not written.
  struct Move {
    // The schema of the table and the schema of the new name; an empty one was not written. The
    // quoted flag holds for both names.
    std::optional<std::string_view> from, to;
    bool quoted;
  };
  // Three ways to fail the schema check: the new name has a schema and the table has none, the two
  // differ, and the two differ in case while quoted, where case is kept.
  for (const Move& m : {Move{std::nullopt, "s", false}, Move{"s", "r", false}, Move{"s", "S", true}}) {
    // Called directly because normalised would report the expected refusal as a test failure.
    auto out = dialects::cross_dialect_rewrite(rename(qualified(m.from, "t", m.quoted), qualified(m.to, "u", m.quoted)),
                                               T::PostgreSQL, T::TSQL);
    // Ends the test if the rewrite succeeds, so that error() is read only from a refused result.
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().to_string(), "Unsupported: RENAME TO a table in another schema is not supported in tsql");
  }
  // In PostgreSQL RENAME TO takes a bare name, so a schema equal to the table's own is dropped
  // even when source and target are the same.
  EXPECT_EQ(normalised(rename(qualified("s", "t"), qualified("s", "u")), T::PostgreSQL, T::PostgreSQL),
            rename(qualified("s", "t"), qualified(std::nullopt, "u")));
  // MySQL accepts a qualified name here, so the schema stays on the new name.
  EXPECT_EQ(normalised(rename(qualified("s", "t"), qualified("s", "u")), T::PostgreSQL, T::MySQL),
            rename(qualified("s", "t"), qualified("s", "u")));
}

TEST(NormaliserStatements, CreateAndDropTable) {
  // Every table copies the layout of s through LIKE. The flag adds a column of the table's own,
  // which separates a table made of nothing but LIKE from one that mixes the two.
  auto like = [](std::string_view name, bool with_column) {
    CreateTable c;
    c.name = table_ref(name);
    if (with_column) {
      // This local hides the col() helper until the end of the block, so a column expression
      // cannot be built by that name here.
      ColumnDef col;
      col.name = ident("a");
      col.data_type = DataType(DataType::Int{});
      c.columns.push_back(std::move(col));
    }
    c.constraints.push_back(TableConstraint(TableConstraint::Like{table_ref("s"), {}}));
    return Expression::make<Kind::CreateTable>(std::move(c));
  };
  // With LIKE as its whole content, the table becomes a CREATE TABLE from a query for SQLite.
  // SELECT * takes over the columns of s and LIMIT 0 keeps its rows out.
  Expression as_query = normalised(like("t", false), T::PostgreSQL, T::SQLite);
  // A reference into as_query, which is why the answer is held in a variable: it has to outlive
  // the checks below.
  const CreateTable& c = as_query.get<Kind::CreateTable>();
  EXPECT_TRUE(c.constraints.empty());
  // Fatal, as the next check dereferences the query.
  ASSERT_TRUE(c.as_select.has_value());
  EXPECT_EQ(gen(*c.as_select, T::SQLite), "SELECT * FROM s LIMIT 0");
  // A column next to the LIKE leaves the statement as it came; a plain SELECT * would have no
  // place for it.
  EXPECT_EQ(normalised(like("t", true), T::PostgreSQL, T::DuckDB), like("t", true));
  EXPECT_EQ(normalised(like("t", false), T::PostgreSQL, T::PostgreSQL), like("t", false));

  // Both marks leave the name and the temporary flag takes over their meaning. Dropping the marks
  // without setting the flag would create a permanent table. The added column keeps the LIKE
  // rewrite out of this case.
  Expression temp = normalised(like("##t", true), T::TSQL, T::DuckDB);
  EXPECT_EQ(temp.get<Kind::CreateTable>().name.name.name, "t");
  EXPECT_TRUE(temp.get<Kind::CreateTable>().temporary);
  // Between T-SQL and Fabric the marks are part of the name and stay.
  EXPECT_EQ(normalised(like("##t", true), T::TSQL, T::Fabric), like("##t", true));

  // Takes several names, so that one statement can mix temporary and ordinary tables.
  auto drop = [](std::vector<std::string_view> names) {
    DropTable d;
    for (auto n : names) d.names.push_back(table_ref(n));
    return Expression::make<Kind::DropTable>(std::move(d));
  };
  // Each name is handled by itself: #a loses its mark while b, which has none, stays as it is.
  EXPECT_EQ(normalised(drop({"#a", "b"}), T::TSQL, T::PostgreSQL), drop({"a", "b"}));
  EXPECT_EQ(normalised(drop({"a", "b"}), T::TSQL, T::PostgreSQL), drop({"a", "b"}));
}

// From Snowflake an item without a kind gains VARIABLE. The name "VARIABLE y" has the word taken
// out of the name and put in the kind, so it is not written twice, and an item that already says
// SESSION keeps its kind.
TEST(NormaliserStatements, SetVariableForDuckdb) {
  // Each pair is a name and an optional kind. The value is 1 throughout, so a difference between
  // two statements can come from the name or the kind alone.
  auto set = [](std::vector<std::pair<std::string_view, std::optional<std::string>>> items) {
    SetStatement s;
    for (auto& [name, kind] : items) {
      SetItem item;
      item.name = id_node(name);
      item.value = num("1");
      item.kind = kind;
      s.items.push_back(std::move(item));
    }
    return Expression::make<Kind::SetStatement>(std::move(s));
  };
  // Snowflake's SET names a variable of the session, as DuckDB's SET VARIABLE does.
  EXPECT_EQ(normalised(set({{"x", std::nullopt}, {"VARIABLE y", std::nullopt}, {"z", "SESSION"}}), T::Snowflake, T::DuckDB),
            set({{"x", "VARIABLE"}, {"y", "VARIABLE"}, {"z", "SESSION"}}));
  // The same item from T-SQL gets no kind, so the addition depends on the source and not just on
  // DuckDB being the target.
  EXPECT_EQ(normalised(set({{"x", std::nullopt}}), T::TSQL, T::DuckDB), set({{"x", std::nullopt}}));
  // MySQL's bare name is a server setting: as a DuckDB variable it would leave the setting as it was.
  for (auto kind : {std::optional<std::string>(), std::optional<std::string>("SESSION")}) {
    // Both a bare name and an explicit SESSION are refused, and the message names the setting. The
    // call is direct, as a refusal inside normalised would count as a failure.
    auto out = dialects::cross_dialect_rewrite(set({{"time_zone", kind}}), T::MySQL, T::DuckDB);
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().to_string(), "Unsupported: SET time_zone is not supported in duckdb");
  }
}

TEST(NormaliserStatements, JsonValidForTrino) {
  // The expected test sets nothing but its operand. All other fields keep their defaults, so the
  // rewrite must not set the negation or any further option.
  IsJson test;
  test.this_ = col("j");
  EXPECT_EQ(normalised(call("json_valid", items(col("j"))), T::DuckDB, T::Athena),
            Expression::make<Kind::IsJson>(std::move(test)));
  // PostgreSQL is not among the targets of the rule, so the call stays a call.
  EXPECT_EQ(normalised(call("json_valid", items(col("j"))), T::DuckDB, T::PostgreSQL), call("json_valid", items(col("j"))));
  // A second argument has no place in the IS JSON form, and the call is left whole rather than
  // losing it.
  EXPECT_EQ(normalised(call("json_valid", items(col("j"), col("k"))), T::DuckDB, T::Trino),
            call("json_valid", items(col("j"), col("k"))));
}

}  // namespace
}  // namespace vernatic

namespace vernatic {
namespace {

// The window has no partition, since the rules tested here look at the function, the order and the
// frame. An empty frame means that none was written, which is not the same as one that spans the
// partition.
Expression window(Expression f, std::vector<Ordered> order, std::optional<WindowFrame> frame = std::nullopt) {
  WindowFunction w;
  w.this_ = std::move(f);
  w.over.order_by = std::move(order);
  w.over.frame = std::move(frame);
  return Expression::make<Kind::WindowFunction>(std::move(w));
}
// Wraps one item by moving it in. A braced list would have to copy it, because the elements of an
// initializer list are constant.
std::vector<Ordered> by(Ordered o) {
  std::vector<Ordered> v;
  v.push_back(std::move(o));
  return v;
}
// ROWS BETWEEN UNBOUNDED PRECEDING AND UNBOUNDED FOLLOWING. It differs from leaving the frame out:
// with an ORDER BY, the standard default ends at the current row.
WindowFrame whole_partition() {
  WindowFrame f;
  f.kind = WindowFrameKind::Rows;
  f.start = WindowFrameBound(WindowFrameBound::UnboundedPreceding{});
  f.end = WindowFrameBound(WindowFrameBound::UnboundedFollowing{});
  return f;
}
// The option has three states: empty when nothing was written, true for IGNORE NULLS and false for
// RESPECT NULLS. The tests below depend on false and empty being different trees.
Expression first_value(std::optional<bool> ignore_nulls = std::nullopt) {
  ValueFunc v;
  v.this_ = col("x");
  v.ignore_nulls = ignore_nulls;
  return Expression::make<Kind::FirstValue>(std::move(v));
}

// The order rules look at the window function as well as the dialects, so SUM and ROW_NUMBER get
// different answers for the same order. The frame and NULLS rules for value functions depend on
// the source too.
TEST(NormaliserWindows, NullOrderingAndFrames) {
  auto sum = [] { return call("SUM", items(col("x"))); };
  auto row_number = [] { return Expression::make<Kind::RowNumber>(RowNumber{}); };
  // BigQuery: the NULLS option goes, except under ROW_NUMBER.
  EXPECT_EQ(normalised(window(sum(), by(ordered(col("y"), false, false))), T::PostgreSQL, T::BigQuery),
            window(sum(), by(ordered(col("y")))));
  // The same order as above, this time kept with its NULLS option because the function is
  // ROW_NUMBER.
  EXPECT_EQ(normalised(window(row_number(), by(ordered(col("y"), false, false))), T::PostgreSQL, T::BigQuery),
            window(row_number(), by(ordered(col("y"), false, false))));
  // DuckDB to MySQL: NULL sorts last through a key in front of each ascending item.
  Expression keyed = normalised(window(row_number(), by(ordered(col("y")))), T::DuckDB, T::MySQL);
  {
    // Builds the expected key, CASE WHEN y IS NULL THEN 1 ELSE 0 END. MySQL sorts NULL first in
    // ascending order; with the key, a row with y = 5 gets 0 and one with NULL gets 1, so the NULL
    // row comes last. The key has to stand before y, since behind it the NULL rows would already
    // have been placed.
    IsNull test;
    test.this_ = col("y");
    std::vector<Ordered> order;
    Case c;
    c.whens.emplace_back(Expression::make<Kind::IsNull>(std::move(test)), num("1"));
    c.else_ = num("0");
    order.push_back(ordered(Expression::make<Kind::Case>(std::move(c))));
    order.push_back(ordered(col("y")));
    EXPECT_EQ(keyed, window(row_number(), std::move(order)));
  }
  // In descending order MySQL puts NULL last by itself, so no key is added.
  EXPECT_EQ(normalised(window(row_number(), by(ordered(col("y"), true))), T::DuckDB, T::MySQL),
            window(row_number(), by(ordered(col("y"), true))));
  // Snowflake's value functions: the whole partition written out elsewhere, dropped within.
  EXPECT_EQ(normalised(window(first_value(), by(ordered(col("y")))), T::Snowflake, T::DuckDB),
            window(first_value(), by(ordered(col("y"))), whole_partition()));
  // Within Snowflake the written frame equals the default of this function, so it is removed and
  // the shorter form comes back.
  EXPECT_EQ(normalised(window(first_value(), by(ordered(col("y"))), whole_partition()), T::Snowflake, T::Snowflake),
            window(first_value(), by(ordered(col("y")))));
  // For SQLite the RESPECT NULLS option goes while the frame stays: the two are decided
  // separately.
  EXPECT_EQ(normalised(window(first_value(false), by(ordered(col("y"))), whole_partition()), T::Snowflake, T::SQLite),
            window(first_value(), by(ordered(col("y"))), whole_partition()));
  // RESPECT NULLS kept from Snowflake for PostgreSQL (the Snowflake rows decide), dropped from elsewhere.
  EXPECT_EQ(normalised(window(first_value(false), by(ordered(col("y"))), whole_partition()), T::Snowflake,
                       T::PostgreSQL),
            window(first_value(false), by(ordered(col("y"))), whole_partition()));
  // RESPECT NULLS is the default behaviour, so dropping it does not change the result. No frame is
  // added either, as the source is not Snowflake.
  EXPECT_EQ(normalised(window(first_value(false), by(ordered(col("y")))), T::DuckDB, T::PostgreSQL),
            window(first_value(), by(ordered(col("y")))));
  // IGNORE NULLS does change the result, so it is kept where RESPECT NULLS was dropped.
  EXPECT_EQ(normalised(window(first_value(true), by(ordered(col("y")))), T::DuckDB, T::PostgreSQL),
            window(first_value(true), by(ordered(col("y")))));
}

}  // namespace
}  // namespace vernatic

namespace vernatic {
namespace {

// Copies a sample so that one expected value can serve several comparisons, as table_sample and
// sampled_table use up what they are given. The copy has two steps: clone_val fills out and leaves
// further work in the list, and drain_clone has to finish that list before out is returned.
Sample deep_copy_of(const Sample& s) {
  Sample out;
  CloneWork work;
  clone_val(s, out, work);
  drain_clone(work);
  return out;
}
// A sample of 10 percent by Bernoulli. The method is set in both cases; the flag says whether the
// source wrote it, and that flag decides whether the rules may replace it.
Sample sample(bool explicit_method) {
  Sample s;
  s.method = SampleMethod::Bernoulli;
  s.size = num("10");
  s.explicit_method = explicit_method;
  s.is_percent = true;
  s.unit_after_size = true;
  return s;
}
// An empty argument leaves the node without a sample, so the rewrite has to cope with a node that
// gives it nothing to change.
Expression table_sample(std::optional<Sample> s) {
  TableSample t;
  if (s) t.sample = std::move(*s);
  return Expression::make<Kind::TableSample>(std::move(t));
}
// The same sample held by a table reference instead of a node of its own. The rule has to reach
// both places.
Expression sampled_table(std::optional<Sample> s) {
  TableRef t = table_ref("t");
  if (s) t.table_sample = std::move(*s);
  return Expression::make<Kind::Table>(std::move(t));
}

TEST(NormaliserSamples, MethodlessSamplesForSnowflakeAndDuckdb) {
  // The expected form for Snowflake: the method is no longer written, and the percent mark and the
  // unit behind the size are cleared, leaving the bare size 10.
  Sample quiet = sample(false);
  quiet.suppress_method_output = true;
  quiet.is_percent = false;
  quiet.unit_after_size = false;
  // The expected form for DuckDB: Reservoir replaces the unwritten Bernoulli and is marked as
  // explicit, so it will be written out. Size, percent and unit stay as they were.
  Sample reservoir = sample(false);
  reservoir.method = SampleMethod::Reservoir;
  reservoir.explicit_method = true;

  EXPECT_EQ(normalised(table_sample(sample(false)), T::PostgreSQL, T::Snowflake), table_sample(deep_copy_of(quiet)));
  // From Snowflake to itself nothing is rewritten, not even the flags that control the output.
  EXPECT_EQ(normalised(table_sample(sample(false)), T::Snowflake, T::Snowflake), table_sample(sample(false)));
  EXPECT_EQ(normalised(table_sample(sample(false)), T::PostgreSQL, T::DuckDB), table_sample(deep_copy_of(reservoir)));
  // A method that the source wrote is respected: Bernoulli stays and no Reservoir is put in.
  EXPECT_EQ(normalised(table_sample(sample(true)), T::PostgreSQL, T::DuckDB), table_sample(sample(true)));
  EXPECT_EQ(normalised(table_sample(std::nullopt), T::PostgreSQL, T::DuckDB), table_sample(std::nullopt));
  // Repeats the checks for a sample inside a table: rewritten when no method was written, kept
  // when one was, and unchanged when there is no sample.
  EXPECT_EQ(normalised(sampled_table(sample(false)), T::DuckDB, T::Snowflake), sampled_table(deep_copy_of(quiet)));
  EXPECT_EQ(normalised(sampled_table(sample(true)), T::DuckDB, T::Snowflake), sampled_table(sample(true)));
  EXPECT_EQ(normalised(sampled_table(std::nullopt), T::DuckDB, T::Snowflake), sampled_table(std::nullopt));
}

}  // namespace
}  // namespace vernatic

namespace vernatic {
namespace {

// A flat list: the operand, then pairs of search value and result, then perhaps a default. The
// count decides: six items leave five after the operand, so two pairs and an ELSE, while three
// items leave a single pair and no ELSE.
Expression decode_list(std::vector<Expression> e) {
  DecodeCase d;
  d.expressions = std::move(e);
  return Expression::make<Kind::DecodeCase>(std::move(d));
}
// Builds the dedicated node and not a call by name, so the rules for the node kind apply and the
// later name table does not. The first argument is the later date, which is why the answers give
// the two in reverse, as in DATEDIFF(MONTH, b, a).
Expression months_between_node(Expression a, Expression b) {
  return Expression::make<Kind::MonthsBetween>(BinaryFunc{std::move(a), std::move(b), {}, {}});
}
// The collection goes into the subquery field whether it is an array or a real subquery. The rule
// has to look at the expression itself to tell them apart.
Expression any_of(Expression x, Expression collection, QuantifiedOp op) {
  QuantifiedExpr q;
  q.this_ = std::move(x);
  q.subquery = std::move(collection);
  q.op = op;
  return Expression::make<Kind::Any>(std::move(q));
}

TEST(NormaliserRules, ConditionalNumericAndDateNodes) {
  // For DuckDB the months are the difference in calendar months plus a part for the days. From
  // 2024-02-10 to 2024-03-15 that is 1 + (15 - 10) / 31.0, about 1.16. From 2024-02-29 to
  // 2024-03-31 both days end their month, so the CASE adds 0 and the answer is 1, not 1 + 2 /
  // 31.0. In the ANY rows the comparison moves into a lambda and keeps its operand on the left, so
  // >= is not turned round.
  const RuleCase cases[] = {
      {"flat DECODE with an ELSE", T::Oracle, T::PostgreSQL,
       [] { return decode_list(items(col("x"), num("1"), str("a"), num("2"), str("b"), str("z"))); },
       "CASE WHEN x = 1 THEN 'a' WHEN x = 2 THEN 'b' ELSE 'z' END"},
      {"flat DECODE without an ELSE", T::Oracle, T::DuckDB,
       [] { return decode_list(items(col("x"), num("1"), str("a"))); }, "CASE WHEN x = 1 THEN 'a' END"},
      {"TO_NUMBER without a format", T::Oracle, T::DuckDB,
       [] { return node<Kind::ToNumber>(ToNumber{col("s"), {}, {}, {}, {}, {}}); }, "CAST(s AS DOUBLE)"},
      {"MONTHS_BETWEEN for Snowflake", T::Oracle, T::Snowflake, [] { return months_between_node(col("a"), col("b")); },
       "DATEDIFF(MONTH, b, a)"},
      {"MONTHS_BETWEEN for Trino", T::Oracle, T::Trino, [] { return months_between_node(col("a"), col("b")); },
       "DATE_DIFF('MONTH', b, a)"},
      {"MONTHS_BETWEEN for DuckDB", T::Oracle, T::DuckDB, [] { return months_between_node(col("a"), col("b")); },
       "DATE_DIFF('MONTH', b, a) + CASE WHEN DAY(a) = DAY(LAST_DAY(a)) AND DAY(b) = DAY(LAST_DAY(b)) THEN 0 ELSE "
       "(DAY(a) - DAY(b)) / 31.0 END"},
      {"x = ANY(array) for Spark", T::PostgreSQL, T::Spark,
       [] { return any_of(col("a"), col("arr"), QuantifiedOp::Eq); }, "EXISTS(arr, x -> a = x)"},
      {"x >= ANY(array) for Hive", T::PostgreSQL, T::Hive,
       [] { return any_of(col("a"), col("arr"), QuantifiedOp::Gte); }, "EXISTS(arr, x -> a >= x)"},
      {"CURRENT_USER for Spark", T::PostgreSQL, T::Spark, [] { return node<Kind::CurrentUser>(CurrentUser{}); },
       "CURRENT_USER()"},
  };
  for (const RuleCase& c : cases)
    EXPECT_EQ(gen(normalised(c.node(), c.source, c.target), c.target), c.out) << c.what;

  // Kept as they are.
  EXPECT_EQ(normalised(decode_list(items(col("x"), num("1"))), T::Oracle, T::PostgreSQL),
            decode_list(items(col("x"), num("1"))));
  // Snowflake has DECODE itself, so a list that would become a CASE elsewhere is kept.
  EXPECT_EQ(normalised(decode_list(items(col("x"), num("1"), str("a"))), T::Oracle, T::Snowflake),
            decode_list(items(col("x"), num("1"), str("a"))));
  // SQLite has no row in the rule, so the node stays.
  EXPECT_EQ(normalised(months_between_node(col("a"), col("b")), T::Oracle, T::SQLite),
            months_between_node(col("a"), col("b")));
  // A subquery is no array to pass to EXISTS with a lambda, so ANY over it stays even for Spark.
  EXPECT_EQ(normalised(any_of(col("a"), select_col_from("b", "t"), QuantifiedOp::Eq), T::PostgreSQL, T::Spark),
            any_of(col("a"), select_col_from("b", "t"), QuantifiedOp::Eq));
  // A format decides how the text is read, and a plain cast would lose it. TO_NUMBER therefore
  // becomes a cast only without one.
  auto formatted = [] { return node<Kind::ToNumber>(ToNumber{col("s"), str("999"), {}, {}, {}, {}}); };
  EXPECT_EQ(normalised(formatted(), T::Oracle, T::DuckDB), formatted());

  // The source's spelling is cleared; IFNULL only in upper case, and not within BigQuery.
  auto coalesce = [](std::optional<std::string> name) {
    // The second field holds the name that the source used. While it is set the node still differs
    // from one without it, even though the arguments are the same.
    return node<Kind::Coalesce>(VarArgFunc{items(col("a"), col("b")), std::move(name), {}});
  };
  EXPECT_EQ(normalised(coalesce("IFNULL"), T::MySQL, T::PostgreSQL), coalesce(std::nullopt));
  EXPECT_EQ(normalised(coalesce("ifnull"), T::MySQL, T::PostgreSQL), coalesce("ifnull"));
  EXPECT_EQ(normalised(coalesce("IFNULL"), T::BigQuery, T::BigQuery), coalesce("IFNULL"));
  auto nvl = [](std::optional<std::string> name) {
    return node<Kind::Nvl>(BinaryFunc{col("a"), col("b"), std::move(name), {}});
  };
  // The recorded name is cleared even from Oracle to itself, unlike IFNULL within BigQuery.
  EXPECT_EQ(normalised(nvl("NVL"), T::Oracle, T::Oracle), nvl(std::nullopt));
}

}  // namespace
}  // namespace vernatic

namespace vernatic {
namespace {

TEST(NormaliserRules, StructsAndMapsFromArrays) {
  // The first row has one name for two values, so the second field is unnamed and is written as a
  // bare 2. An empty struct still needs its parentheses in Trino. A struct from BigQuery is not
  // rewritten at all, so its text stays STRUCT even for Trino.
  const RuleCase cases[] = {
      {"a struct with an unnamed field", T::DuckDB, T::BigQuery,
       [] { return struct_of({"a"}, items(num("1"), num("2"))); }, "STRUCT(1 AS a, 2)"},
      {"an empty struct for Trino", T::DuckDB, T::Trino, [] { return struct_of({}, {}); }, "ROW()"},
      {"a struct from BigQuery is left", T::BigQuery, T::Trino, [] { return struct_of({"a"}, items(num("1"))); },
       "STRUCT(1 AS a)"},
      {"MAP_FROM_ARRAYS for Snowflake", T::DuckDB, T::Snowflake,
       [] { return node<Kind::MapFromArrays>(BinaryFunc{col("k"), col("v"), {}, {}}); }, "OBJECT_CONSTRUCT(k, v)"},
      {"MAP_FROM_ARRAYS for DuckDB", T::Spark, T::DuckDB,
       [] { return node<Kind::MapFromArrays>(BinaryFunc{col("k"), col("v"), {}, {}}); }, "MAP(k, v)"},
  };
  for (const RuleCase& c : cases)
    EXPECT_EQ(gen(normalised(c.node(), c.source, c.target), c.target), c.out) << c.what;
  // Databricks keeps the node; it is compared as a tree to show that the kind did not change.
  auto from_arrays = [] { return node<Kind::MapFromArrays>(BinaryFunc{col("k"), col("v"), {}, {}}); };
  EXPECT_EQ(normalised(from_arrays(), T::DuckDB, T::Databricks), from_arrays());
  // A named argument names its field.
  Struct st;
  // The field itself has no name; the name n sits inside its value, a named argument. The rewrite
  // has to lift it to the field, so that the answer reads 1 AS n.
  st.fields.emplace_back(std::nullopt, node<Kind::NamedArgument>(NamedArgument{ident("n"), num("1"), {}}));
  Expression named = normalised(Expression::make<Kind::Struct>(std::move(st)), T::DuckDB, T::BigQuery);
  EXPECT_EQ(gen(named, T::BigQuery), "STRUCT(1 AS n)");
}

}  // namespace
}  // namespace vernatic

namespace vernatic {
namespace {

TEST(NormaliserRules, ElementAccessAndJsonText) {
  // One factory serves the three ELEMENT_AT rows, so they differ in nothing but the target.
  auto element_at = [] { return node<Kind::ElementAt>(BinaryFunc{col("a"), col("i"), {}, {}}); };
  // A negative index counts from the end, which PostgreSQL and BigQuery subscripts do not do, so
  // it is converted: for an array of 3 and i = -1, 3 + 1 - 1 = 3, the last element. SAFE_ORDINAL
  // also gives NULL past the end, where a plain ORDINAL would raise an error.
  const RuleCase cases[] = {
      {"ELEMENT_AT for PostgreSQL", T::Trino, T::PostgreSQL, element_at, "(a)[CASE WHEN i < 0 THEN CARDINALITY(a) + 1 + i ELSE i END]"},
      {"ELEMENT_AT for BigQuery", T::Trino, T::BigQuery, element_at,
       "a[SAFE_ORDINAL(CASE WHEN i < 0 THEN ARRAY_LENGTH(a) + 1 + i ELSE i END)]"},
      {"ELEMENT_AT for DuckDB, whose subscript counts from the end alike", T::Trino, T::DuckDB, element_at, "a[i]"},
      {"JSON keys for Snowflake", T::DuckDB, T::Snowflake, [] { return unary_fn<Kind::JsonKeys>(col("j")); },
       "OBJECT_KEYS(j)"},
      {"JSON keys for Spark", T::DuckDB, T::Spark, [] { return unary_fn<Kind::JsonKeys>(col("j")); },
       "JSON_OBJECT_KEYS(j)"},
      {"JSON text for BigQuery", T::DuckDB, T::BigQuery, [] { return unary_fn<Kind::ToJson>(col("x")); },
       "TO_JSON_STRING(x)"},
      {"JSON text for Trino", T::DuckDB, T::Trino, [] { return unary_fn<Kind::ToJson>(col("x")); },
       "JSON_FORMAT(CAST(x AS JSON))"},
  };
  for (const RuleCase& c : cases)
    EXPECT_EQ(gen(normalised(c.node(), c.source, c.target), c.target), c.out) << c.what;
  // The expected inner node sets just its operand. The name to_json given to the input must
  // therefore be gone from the answer, and the cast to TEXT makes the result text where DuckDB's
  // function returns JSON.
  UnaryFunc inner;
  inner.this_ = col("x");
  EXPECT_EQ(normalised(unary_fn<Kind::ToJson>(col("x"), "to_json"), T::PostgreSQL, T::DuckDB),
            cast(Expression::make<Kind::ToJson>(std::move(inner)), DataType(DataType::Text{})));
}

}  // namespace
}  // namespace vernatic

namespace vernatic {
namespace {

TEST(NormaliserStatements, TsqlSetVariablesForSpark) {
  // Takes the name as an expression and not as text, because a T-SQL variable can arrive either as
  // an identifier or as a parameter node.
  auto set = [](Expression name) {
    SetStatement s;
    SetItem item;
    item.name = std::move(name);
    item.value = num("1");
    s.items.push_back(std::move(item));
    return Expression::make<Kind::SetStatement>(std::move(s));
  };
  // The parameter form of @y: the name is stored without its mark, which is held in the style. The
  // rule has to turn the node into an identifier rather than strip characters.
  auto at_param = [] {
    Parameter p;
    p.name = "y";
    p.style = PlaceholderStyle::At;
    return Expression::make<Kind::Parameter>(std::move(p));
  };
  // Both marks are removed, not just the first one.
  EXPECT_EQ(normalised(set(id_node("@@x")), T::TSQL, T::Spark), set(id_node("x")));
  EXPECT_EQ(normalised(set(at_param()), T::Fabric, T::Databricks), set(id_node("y")));
  // Hive is not a target of this rule, so the mark stays, although Spark and Databricks lose it.
  EXPECT_EQ(normalised(set(id_node("@x")), T::TSQL, T::Hive), set(id_node("@x")));
  // A name without a mark has nothing to strip and comes back equal.
  EXPECT_EQ(normalised(set(id_node("x")), T::TSQL, T::Spark), set(id_node("x")));
}

}  // namespace
}  // namespace vernatic
