// The rows of the later name table, one table of (source, target, call, the target's text of the
// answer) per family of names. Each call is built as a plain Function node over arguments read as
// generic SQL, so that a row tests the name rule alone, whatever the parser makes of the name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../generator/test_util.hpp"
#include "sql/pipeline/normalise/normaliser.hpp"
#include "sql/pipeline/schedule.hpp"

namespace vernatic {
namespace {

using namespace gentest;
using T = DialectType;

Expression read_operand(const std::string& text) {
  auto stmts = parse(EngineDialect::build(T::Generic), "SELECT " + text);
  if (!stmts || stmts->size() != 1) {
    ADD_FAILURE() << "cannot read " << text;
    return Expression::make<Kind::Null>(Null{});
  }
  Select& s = (*stmts)[0].get<Kind::Select>();
  return std::move(s.expressions[0]);
}

struct NameCase {
  T source;
  T target;
  const char* name;
  std::vector<std::string> args;  // generic SQL, one operand each
  const char* out;                // the answer written for the target
};

std::string normalised_text(const NameCase& c) {
  std::vector<Expression> args;
  for (const std::string& a : c.args) args.push_back(read_operand(a));
  auto out = dialects::cross_dialect_rewrite(Expression::make<Kind::Function>(make_function(c.name, std::move(args))),
                                             c.source, c.target);
  if (!out) return "error: " + out.error().to_string();
  return gen(*out, c.target);
}

void run(const std::vector<NameCase>& cases) {
  for (const NameCase& c : cases) {
    std::string call = std::string(c.name) + "(";
    for (std::size_t i = 0; i < c.args.size(); ++i) call += (i ? ", " : "") + c.args[i];
    EXPECT_EQ(normalised_text(c), c.out) << dialect_name(c.source) << " -> " << dialect_name(c.target) << ": " << call
                                         << ")";
  }
}

TEST(LaterNames, ArraysListsAndMaps) {
  run({
      {T::Spark, T::DuckDB, "aggregate", {"a", "0", "(s, x) -> s + x"}, "REDUCE(a, 0, (s, x) -> s + x)"},
      {T::Spark, T::Snowflake, "aggregate", {"a", "0", "(s, x) -> s + x"}, "AGGREGATE(a, 0, (s, x) -> s + x)"},
      {T::DuckDB, T::Spark, "array_concat", {"a", "b"}, "CONCAT(a, b)"},
      {T::DuckDB, T::PostgreSQL, "list_concat", {"a", "b"}, "ARRAY_CAT(a, b)"},
      {T::PostgreSQL, T::DuckDB, "ARRAY_CONCAT", {"a", "b"}, "LIST_CONCAT(a, b)"},
      {T::PostgreSQL, T::Redshift, "LIST_CONCAT", {"a", "b"}, "ARRAY_CONCAT(a, b)"},
      {T::PostgreSQL, T::MySQL, "LIST_CONCAT", {"a", "b"}, "LIST_CONCAT(a, b)"},
      {T::PostgreSQL, T::DuckDB, "ARRAY_CONCAT", {"a", "b", "c"}, "ARRAY_CONCAT(a, b, c)"},
      {T::Snowflake, T::DuckDB, "ARRAY_CONSTRUCT", {}, "[]"},
      {T::Snowflake, T::PostgreSQL, "ARRAY_CONSTRUCT", {"1", "2"}, "ARRAY[1, 2]"},
      {T::Snowflake, T::Snowflake, "ARRAY_CONSTRUCT", {"1"}, "ARRAY_CONSTRUCT(1)"},
      {T::Snowflake, T::DuckDB, "ARRAY_INTERSECTION", {"a", "b"},
       "CASE WHEN a IS NULL OR b IS NULL THEN NULL ELSE LIST_TRANSFORM(LIST_FILTER(LIST_ZIP(a, GENERATE_SERIES(1, "
       "LENGTH(a))), pair -> (LENGTH(LIST_FILTER(a[1:pair[2]], e -> e IS NOT DISTINCT FROM pair[1])) <= "
       "LENGTH(LIST_FILTER(b, e -> e IS NOT DISTINCT FROM pair[1])))), pair -> pair[1]) END"},
      {T::PostgreSQL, T::DuckDB, "ARRAY_INTERSECTION", {"a", "b"}, "ARRAY_INTERSECTION(a, b)"},
      {T::Snowflake, T::Spark, "array_length", {}, "ARRAY_LENGTH()"},
      {T::PostgreSQL, T::Spark, "ARRAY_LENGTH", {"a", "1"}, "SIZE(a)"},
      {T::PostgreSQL, T::Trino, "SIZE", {"a"}, "CARDINALITY(a)"},
      {T::PostgreSQL, T::ClickHouse, "SIZE", {"a"}, "LENGTH(a)"},
      {T::Spark, T::DuckDB, "SIZE", {"a", "1"}, "ARRAY_LENGTH(a, 1)"},
      {T::Spark, T::Snowflake, "SIZE", {"a", "1"}, "ARRAY_LENGTH(a)"},
      {T::Spark, T::TSQL, "array_min", {"x"}, "ARRAY_MIN(x)"},
      {T::Spark, T::DuckDB, "array_min", {"x"}, "LIST_MIN(x)"},
      {T::Spark, T::ClickHouse, "array_min", {"x"}, "arrayMin(x)"},
      {T::Snowflake, T::DuckDB, "ARRAY_PREPEND", {"l", "e"}, "LIST_PREPEND(e, l)"},
      {T::Snowflake, T::DuckDB, "ARRAY_PREPEND", {"l", "e", "f"}, "ARRAY_PREPEND(l, e, f)"},
      {T::Snowflake, T::BigQuery, "ARRAY_REMOVE", {"a", "1"}, "ARRAY(SELECT _u FROM UNNEST(a) AS _u WHERE _u <> 1)"},
      {T::Snowflake, T::DuckDB, "ARRAY_REMOVE", {"a", "1"}, "LIST_FILTER(a, _u -> _u <> 1)"},
      {T::Snowflake, T::ClickHouse, "ARRAY_REMOVE", {"a", "1"}, "arrayFilter(_u -> _u <> 1, a)"},
      {T::Snowflake, T::Hive, "ARRAY_REVERSE_SORT", {"x"}, "SORT_ARRAY(x, FALSE)"},
      {T::DuckDB, T::Trino, "ARRAY_REVERSE_SORT", {"x"},
       "ARRAY_SORT(x, (a, b) -> CASE WHEN a < b THEN 1 WHEN a > b THEN -1 ELSE 0 END)"},
      {T::DuckDB, T::Trino, "LIST_REVERSE_SORT", {"x", "y"},
       "ARRAY_SORT(x, (a, b) -> CASE WHEN a < b THEN 1 WHEN a > b THEN -1 ELSE 0 END)"},
      {T::Spark, T::DuckDB, "list_reverse_sort", {"x"}, "ARRAY_REVERSE_SORT(x)"},
      {T::Spark, T::PostgreSQL, "list_reverse_sort", {"x"}, "LIST_REVERSE_SORT(x)"},
      {T::Snowflake, T::DuckDB, "ARRAYS_OVERLAP", {"a", "b"},
       "(a && b) OR (ARRAY_LENGTH(a) <> LIST_COUNT(a) AND ARRAY_LENGTH(b) <> LIST_COUNT(b))"},
      {T::Spark, T::DuckDB, "ARRAYS_OVERLAP", {"a", "b"}, "ARRAYS_OVERLAP(a, b)"},
      {T::DuckDB, T::DuckDB, "cardinality", {"x"}, "CARDINALITY(x)"},
      {T::Trino, T::Spark, "cardinality", {"x"}, "SIZE(x)"},
      {T::Trino, T::Spark, "cardinality", {}, "CARDINALITY()"},
      {T::ClickHouse, T::Spark, "has", {"a", "1"}, "ARRAY_CONTAINS(a, 1)"},
      {T::ClickHouse, T::Presto, "has", {"a", "1"}, "CONTAINS(a, 1)"},
      {T::ClickHouse, T::DuckDB, "has", {"a", "1"}, "HAS(a, 1)"},
      {T::DuckDB, T::Spark, "LIST_FILTER", {"a", "x -> x > 1"}, "FILTER(a, x -> x > 1)"},
      {T::DuckDB, T::Spark, "list_transform", {"a", "x -> x + 1"}, "TRANSFORM(a, x -> x + 1)"},
      {T::Spark, T::Trino, "MAP", {}, "MAP(ARRAY[], ARRAY[])"},
      {T::Hive, T::Trino, "MAP", {"ka", "va", "kb", "vb"}, "MAP(ARRAY[ka, kb], ARRAY[va, vb])"},
      {T::Hive, T::Athena, "MAP", {"ka", "va", "kb", "vb"}, "MAP(ka, va, kb, vb)"},
      {T::Hive, T::Snowflake, "MAP", {"k", "v"}, "OBJECT_CONSTRUCT(k, v)"},
      {T::Hive, T::Trino, "MAP", {"ka", "va", "kb"}, "MAP(ka, va, kb)"},
      {T::Trino, T::Spark, "MAP", {"ks", "vs"}, "MAP_FROM_ARRAYS(ks, vs)"},
      {T::Trino, T::DuckDB, "map", {"ks", "vs"}, "MAP(ks, vs)"},
      {T::Hive, T::ClickHouse, "map", {"k", "v"}, "map(k, v)"},
      {T::Spark, T::Snowflake, "MAP_FROM_ARRAYS", {"ks", "vs"}, "OBJECT_CONSTRUCT(ks, vs)"},
      {T::Spark, T::DuckDB, "MAP_FROM_ARRAYS", {"ks", "vs"}, "MAP(ks, vs)"},
      {T::Trino, T::Spark, "reduce", {"a", "0", "(s, x) -> s + x"}, "AGGREGATE(a, 0, (s, x) -> s + x)"},
  });
}

}  // namespace
}  // namespace vernatic
