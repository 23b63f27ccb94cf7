// Shared pieces of the restructuring pass tests: inputs read with the parser where it reads
// them, and the text of a rewritten tree for a dialect, window functions included.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "../generator/test_util.hpp"
#include "sql/ast/for_each_child.hpp"
#include "sql/pipeline/closures.hpp"
#include "sql/pipeline/restructure/restructure.hpp"
#include "sql/pipeline/schedule.hpp"

namespace vernatic::restructure_test {

using namespace gentest;
using T = DialectType;

// The one statement of `sql` read in `dialect`; a failure fails the test and gives NULL.
inline Expression read(std::string_view sql, T dialect = T::Generic) {
  auto e = lib::parse_one(sql, dialect);
  if (!e) {
    // ASSERT macros return without a value and so cannot be used in a function that returns an
    // Expression. ADD_FAILURE records the failure and lets the test go on with the NULL below.
    ADD_FAILURE() << "cannot read " << sql << ": " << e.error().to_string();
    return Expression::make<Kind::Null>();
  }
  return std::move(*e);
}

// The text of `e` for `d`, as the generator writes it.
inline std::string sql_of(const Expression& e, std::optional<T> d = std::nullopt) { return gen(e, d); }

// Builds the vector by pushing each argument in turn, left to right. A braced initializer list
// would have to copy, because its elements are const; here temporaries are moved in.
template <typename... E>
std::vector<Expression> list(E&&... e) {
  std::vector<Expression> out;
  (out.push_back(std::forward<E>(e)), ...);
  return out;
}

// Partition and order go straight into the OVER clause, and no frame is set. Without a name,
// window_name stays empty.
inline Expression over(Expression fn, std::vector<Expression> partition, std::vector<Ordered> order = {},
                       std::optional<std::string_view> name = std::nullopt) {
  WindowFunction w;
  w.this_ = std::move(fn);
  w.over.partition_by = std::move(partition);
  w.over.order_by = std::move(order);
  if (name) w.over.window_name = make_identifier(*name);
  return Expression::make<Kind::WindowFunction>(std::move(w));
}
inline Expression row_number() { return Expression::make<Kind::RowNumber>(); }
inline std::vector<Ordered> orders(Ordered a) {
  std::vector<Ordered> v;
  v.push_back(std::move(a));
  return v;
}
inline std::vector<Ordered> orders(Ordered a, Ordered b) {
  std::vector<Ordered> v = orders(std::move(a));
  v.push_back(std::move(b));
  return v;
}

// Builds a single WHEN branch. If otherwise is left out there is no ELSE, and in SQL a row that
// fails the condition then gives NULL.
inline Expression case_when(Expression condition, Expression result, std::optional<Expression> otherwise = std::nullopt) {
  Case c;
  c.whens.emplace_back(std::move(condition), std::move(result));
  c.else_ = std::move(otherwise);
  return Expression::make<Kind::Case>(std::move(c));
}
inline Expression between(Expression x, Expression lo, Expression hi, bool negated = false) {
  Between b;
  b.this_ = std::move(x);
  b.low = std::move(lo);
  b.high = std::move(hi);
  b.not_ = negated;
  return Expression::make<Kind::Between>(std::move(b));
}
inline Expression is_null(Expression x) {
  IsNull n;
  n.this_ = std::move(x);
  return Expression::make<Kind::IsNull>(std::move(n));
}
// The query is stored as given, with no Subquery node put around it.
inline Expression exists(Expression query) {
  Exists e;
  e.this_ = std::move(query);
  return Expression::make<Kind::Exists>(std::move(e));
}
// An empty columns list leaves the CTE without column names of its own.
inline Cte cte(std::string_view name, Expression body, std::vector<std::string_view> columns = {}) {
  Cte c;
  c.alias = make_identifier(name);
  c.this_ = std::move(body);
  for (std::string_view col : columns) c.columns.push_back(make_identifier(col));
  return c;
}
// Replaces any WITH the select already has. The recursive flag defaults to false, so a test can
// tell when a pass has turned it on.
inline Expression with(Select s, std::vector<Cte> ctes, bool recursive = false) {
  With w;
  w.ctes = std::move(ctes);
  w.recursive = recursive;
  s.with = std::move(w);
  return select_node(std::move(s));
}
inline std::vector<Cte> ctes(Cte a) {
  std::vector<Cte> v;
  v.push_back(std::move(a));
  return v;
}
inline std::vector<Cte> ctes(Cte a, Cte b) {
  std::vector<Cte> v = ctes(std::move(a));
  v.push_back(std::move(b));
  return v;
}
// Starts the FROM list with one item; a test that needs a comma list can push more onto
// expressions.
inline From restructure_from(Expression item) {
  From f;
  f.expressions.push_back(std::move(item));
  return f;
}
// SELECT items FROM source
inline Select select_from(std::vector<Expression> items, Expression source) {
  Select s;
  s.expressions = std::move(items);
  s.from = restructure_from(std::move(source));
  return s;
}
// Column names are kept in the order given, since they match the item's columns by position.
inline Expression aliased_with_columns(Expression e, std::string_view name, std::vector<std::string_view> columns) {
  Alias a;
  a.this_ = std::move(e);
  a.alias = make_identifier(name);
  for (std::string_view c : columns) a.column_aliases.push_back(make_identifier(c));
  return Expression::make<Kind::Alias>(std::move(a));
}

// A rewrite case: the pass's input, what it gives written for a dialect.
struct TextCase {
  const char* name;
  Expression input;
  std::string want;
};

// Takes the cases by non-const reference because each input is moved into the pass, whose return
// value must convert to Result<Expression>. A failed Result ends this function through
// ASSERT_TRUE, so later cases are not run, though the calling test carries on. A text that differs
// is only recorded, and the loop continues.
template <typename Pass>
void expect_texts(std::vector<TextCase>& cases, Pass pass, std::optional<T> d = std::nullopt) {
  for (TextCase& c : cases) {
    Result<Expression> out = pass(std::move(c.input));
    ASSERT_TRUE(out) << c.name << ": " << out.error().to_string();
    EXPECT_EQ(sql_of(*out, d), c.want) << c.name;
  }
}

}  // namespace vernatic::restructure_test
