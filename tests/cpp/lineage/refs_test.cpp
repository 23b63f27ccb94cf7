// Column references as written: per expression in each mode, per query and per clause, and
// the expression tests built on them.
#include <gtest/gtest.h>

#include "engine/lineage/refs.hpp"
#include "engine/lineage/tree.hpp"
#include "support.hpp"

namespace {

using namespace lineage_test;
using lin::RefMode;

// Joins the references in the order the walk produced them, so the strings expected below pin
// order and repeats as well as names. A reference x with qualifier o prints as "o.x", one without
// prints as "x", and an empty list prints as "".
std::string refs_text(const lin::ColumnRefs& refs) {
  std::string out;
  for (const auto& r : refs) out += (out.empty() ? "" : " ") + (r.qualifier ? *r.qualifier + "." : "") + r.name;
  return out;
}

// Each expression is parsed once and walked in the three modes. A row whose three strings agree
// states that the modes make no difference for that syntax.
TEST(LineageRefs, ExpressionsInEachMode) {
  struct Case {
    const char* expr;
    const char* all;        // mode 0
    const char* no_window;  // mode 1
    const char* values;     // mode 2
  };
  // Rows with near twins mark the edges. A known date part such as day is no column, but dayz is.
  // Picking field f2 of a STRUCT keeps only b, while the absent field zz keeps every argument. A
  // lambda parameter is dropped whatever its case, yet x.y stays because it carries a qualifier.
  // Subqueries are not entered: x IN (SELECT y FROM t) gives x alone.
  const Case cases[] = {
      {"t.c", "t.c", "t.c", "t.c"},
      {"db.s.t.c", "db.s.t.c", "db.s.t.c", "db.s.t.c"},
      {"DATEADD(day, 1, order_date)", "order_date", "order_date", "order_date"},
      {"DATEADD(dayz, 1, order_date)", "dayz order_date", "dayz order_date", "dayz order_date"},
      {"DATE_TRUNC('month', ts)", "ts", "ts", "ts"},
      {"DATE_TRUNC(col, ts)", "col ts", "col ts", "col ts"},
      {"EXTRACT(YEAR FROM d)", "d", "d", "d"},
      {"CASE WHEN a > 0 THEN b ELSE c END", "a b c", "a b c", "b c"},
      {"CASE k WHEN 1 THEN b END", "k b", "k b", "b"},
      {"DECODE(k, 1, x, y)", "k x y", "k x y", "x y"},
      {"IFF(k > 0, x, y)", "k x y", "k x y", "x y"},
      {"SUM(x) OVER (PARTITION BY p ORDER BY o)", "x p o", "x", "x"},
      {"COUNT(*) OVER w", "", "", ""},
      {"ARRAY_AGG(x ORDER BY y)", "x y", "x y", "x y"},
      {"PERCENTILE_CONT(0.5) WITHIN GROUP (ORDER BY v)", "v", "v", "v"},
      {"COUNT(x) FILTER (WHERE f > 0)", "x f", "x f", "x"},
      {"STRUCT(a AS f1, b AS f2).f2", "b", "b", "b"},
      {"STRUCT(a, b).zz", "a b", "a b", "a b"},
      {"(col).f1", "col", "col", "col"},
      {"x IN (SELECT y FROM t)", "x", "x", "x"},
      {"x IN (a, b)", "x a b", "x a b", "x a b"},
      {"EXISTS (SELECT y FROM t)", "", "", ""},
      {"(SELECT y FROM t)", "", "", ""},
      {"TRANSFORM(arr, x -> x + k)", "arr k", "arr k", "arr k"},
      {"TRANSFORM(arr, x -> X + x.y)", "arr x.y", "arr x.y", "arr x.y"},
      {"CAST(a AS INT) || b::TEXT", "a b", "a b", "a b"},
      {"a BETWEEN lo AND hi", "a lo hi", "a lo hi", "a lo hi"},
      {"SUBSTRING(s FROM f FOR n)", "s f n", "s f n", "s f n"},
      {"TRIM(BOTH w FROM s)", "s w", "s w", "s w"},
      {"a LIKE p ESCAPE e", "a p", "a p", "a p"},
      {"ts AT TIME ZONE tz", "ts tz", "ts tz", "ts tz"},
      {"CONVERT(INT, a)", "", "", ""},
      {"1 + 'x'", "", "", ""},
  };
  for (const Case& c : cases) {
    const gsp::Expr e = expr(c.expr);
    EXPECT_EQ(refs_text(lin::column_refs(e, RefMode::All)), c.all) << c.expr;
    // This mode drops what stands inside OVER, so "x p o" becomes "x". The ORDER BY inside
    // ARRAY_AGG and the FILTER condition are not part of a window and stay.
    EXPECT_EQ(refs_text(lin::column_refs(e, RefMode::NoWindow)), c.no_window) << c.expr;
    // This mode also drops whatever merely chooses a value: CASE conditions and operand, the first
    // argument of DECODE and IFF, and FILTER. DECODE(k, 1, x, y) therefore goes from "k x y" to "x
    // y".
    EXPECT_EQ(refs_text(lin::column_refs(e, RefMode::ValuesOnly)), c.values) << c.expr;
  }
}

// A chain of 19,999 plus signs can nest as deep as it is long, so a walk that recursed once per
// operator could exhaust the stack.
TEST(LineageRefs, ALongChainOfOperatorsIsWalkedInOrder) {
  std::string text = "c0";
  for (int i = 1; i < 20000; ++i) text += " + c" + std::to_string(i);
  const auto refs = lin::column_refs(expr(text), RefMode::All);
  // Has to be an ASSERT: front() and back() below are undefined on an empty list.
  ASSERT_EQ(refs.size(), 20000u);
  EXPECT_EQ(refs.front().name, "c0");
  EXPECT_EQ(refs.back().name, "c19999");
}

TEST(LineageRefs, WholeQueries) {
  struct Case {
    const char* sql;
    const char* refs;
  };
  // The order is CTE bodies, projection, FROM, then the later clauses, with the final ORDER BY
  // last. A USING column appears once, and a wildcard or GROUP BY ALL adds nothing. For the
  // parenthesized join only the outer ON is collected, so t3.k is missing from the result.
  const Case cases[] = {
      {"WITH c AS (SELECT a FROM t WHERE b > 0) SELECT x FROM c ORDER BY y", "a b x y"},
      {"SELECT a FROM t1 JOIN t2 USING (k)", "a k"},
      {"SELECT a FROM t1 CROSS JOIN t2", "a"},
      {"SELECT * FROM t WHERE p = 1", "p"},
      {"SELECT a FROM (SELECT b FROM t WHERE c = 1) s", "a b c"},
      {"SELECT a FROM t1 JOIN (t2 JOIN t3 ON t2.k = t3.k) ON t1.k = t2.k", "a t1.k t2.k"},
      {"SELECT a FROM t GROUP BY ALL HAVING h > 1 QUALIFY q = 1", "a h q"},
      {"VALUES (1, 2) ORDER BY x", "x"},
      {"SELECT a FROM t UNION SELECT b FROM u", "a b"},
  };
  for (const Case& c : cases) {
    const auto statements = parse(c.sql);
    // Fresh for each row, so the text compared holds only what this query added.
    lin::ColumnRefs refs;
    lin::collect_query_column_refs(query_of(statements), refs);
    EXPECT_EQ(refs_text(refs), c.refs) << c.sql;
  }
}

// The first block fixes which clauses of one SELECT are read and in what order. The table after it
// compares that collector with the one that reads projections only.
TEST(LineageRefs, ClausesAndProjections) {
  {
    const auto s = parse(
        "SELECT a FROM t JOIN u ON t.k = u.k LEFT JOIN v USING (z) CROSS JOIN w WHERE b > 0 GROUP BY 1, c "
        "HAVING SUM(d) > 0 QUALIFY e = 1");
    lin::ColumnRefs refs;
    lin::collect_select_clause_refs(query_of(s).body, refs);
    // The order is projection, WHERE, HAVING, GROUP BY, then the ON conditions. The position 1 in
    // GROUP BY is no reference, and neither z from USING nor e from QUALIFY is collected.
    EXPECT_EQ(refs_text(refs), "a b d c t.k u.k");
  }
  // Both collectors visit the branches of a UNION in turn, giving "a c" and then "b x" for the
  // clauses. Neither enters the derived table, so its b is absent from the first row.
  for (auto [sql, clause, projection] :
       {std::tuple{"SELECT a FROM (SELECT b FROM t) s WHERE c > 0", "a c", "a"},
        std::tuple{"SELECT a FROM t WHERE c > 0 UNION SELECT b + x FROM u", "a c b x", "a b x"}}) {
    const auto s = parse(sql);
    lin::ColumnRefs clauses, items;
    lin::collect_select_clause_refs(query_of(s).body, clauses);
    lin::collect_projection_refs(query_of(s).body, items);
    EXPECT_EQ(refs_text(clauses), clause) << sql;
    EXPECT_EQ(refs_text(items), projection) << sql;
  }
}

TEST(LineageRefs, WindowPartitions) {
  struct Case {
    const char* expr;
    const char* refs;
  };
  // The window call is found at the top or beneath COALESCE and CAST, but not beneath an operator:
  // adding 1 to the SUM gives nothing. Only PARTITION BY keys count, so o is left out, and a named
  // window yields none.
  const Case cases[] = {
      {"ROW_NUMBER() OVER (PARTITION BY p ORDER BY o)", "p"},
      {"COALESCE(SUM(x) OVER (PARTITION BY p), 0)", "p"},
      {"CAST(SUM(x) OVER (PARTITION BY p, q) AS INT)", "p q"},
      {"SUM(x) OVER (PARTITION BY p) + 1", ""},
      {"SUM(x) OVER w", ""},
  };
  for (const Case& c : cases) {
    lin::ColumnRefs refs;
    lin::collect_window_partition_refs(expr(c.expr), refs);
    EXPECT_EQ(refs_text(refs), c.refs) << c.expr;
  }
}

TEST(LineageRefs, ExpressionTests) {
  struct Case {
    const char* expr;
    bool aggregate;
    bool whole_row;
  };
  // An unknown function such as my_udf counts as aggregate-like, and so does a window call.
  // Arguments of UPPER and operands of * are searched, but the bounds of BETWEEN are not. For
  // whole_row the star must be unqualified; it is found through CAST and COALESCE, but not under
  // +.
  const Case cases[] = {
      {"sum(amount)", true, false},
      {"UPPER(name)", false, false},
      {"UPPER(MAX(name))", true, false},
      {"my_udf(x)", true, false},
      {"COALESCE(x, 0)", false, false},
      {"price * qty", false, false},
      {"price * SUM(qty)", true, false},
      {"CAST(COUNT(*) AS DOUBLE)", true, false},
      {"CASE WHEN COUNT(*) > 1 THEN 'many' END", true, false},
      {"schema_name.SUM(x)", true, false},
      {"x BETWEEN MIN(y) AND 10", false, false},
      {"ROW_NUMBER() OVER (ORDER BY a)", true, false},
      {"HASH(*)", false, true},
      {"to_json(*)", true, true},
      {"HASH(t.*)", false, false},
      {"HASH(a, b)", false, false},
      {"CAST(OBJECT_CONSTRUCT(*) AS VARIANT)", true, true},
      {"COALESCE(HASH(*), 0)", false, true},
      {"HASH(*) + 1", false, false},
  };
  for (const Case& c : cases) {
    const gsp::Expr e = expr(c.expr);
    EXPECT_EQ(lin::is_aggregate_like(e), c.aggregate) << c.expr;
    EXPECT_EQ(lin::uses_star_function(e), c.whole_row) << c.expr;
  }
}

TEST(LineageRefs, LambdaParametersAndComputedAliases) {
  std::set<std::string> params;
  lin::collect_lambda_params(expr("TRANSFORM(arr, x -> x + y)"), params);
  lin::collect_lambda_params(expr("ZIP_WITH(a, b, (\"P\", `q`) -> p + q)"), params);
  // Both calls add to the same set. The quoted "P" and backquoted q are stored without their
  // quotes and in lower case, which is how "P" becomes p.
  EXPECT_EQ(params, (std::set<std::string>{"p", "q", "x"}));
  std::set<std::string> none;
  // A lambda that sits inside a CASE branch is not reached, so z is not collected.
  lin::collect_lambda_params(expr("CASE WHEN c THEN TRANSFORM(arr, z -> z) END"), none);
  EXPECT_TRUE(none.empty());

  const auto s = parse("SELECT a AS total, a + b AS TOTAL2, c AS c FROM t");
  const auto& items = lin::first_select(query_of(s).body)->projection;
  // Renaming a bare column does not make an alias computed, so total and c are refused. TOTAL2 is
  // an expression, and it is matched here by its lower-case spelling.
  EXPECT_FALSE(lin::projection_has_computed_alias(items, "total"));
  EXPECT_TRUE(lin::projection_has_computed_alias(items, "total2"));
  EXPECT_FALSE(lin::projection_has_computed_alias(items, "c"));
}

TEST(LineageRefs, LateralCallArguments) {
  // Only calls with both LATERAL and an alias are recorded: g lacks an alias and h lacks LATERAL.
  // The second UNION branch and the derived table inside it are searched too, which is where i
  // comes from.
  const auto s = parse(
      "SELECT 1 FROM t, LATERAL my_func(t.a, b + c) AS f, LATERAL g(a) , h(a) AS k, LATERAL my_func(z) AS F2 "
      "UNION SELECT 1 FROM (SELECT 1 FROM u, LATERAL inner_f(u.x) AS i) d");
  std::map<std::string, lin::ColumnRefs> args;
  lin::collect_table_function_args(query_of(s).body, args);
  // The count must be checked before the lookups, because operator[] inserts an empty entry for a
  // missing name and would change the size.
  ASSERT_EQ(args.size(), 3u);
  EXPECT_EQ(refs_text(args["f"]), "t.a b c");
  EXPECT_EQ(refs_text(args["F2"]), "z");
  EXPECT_EQ(refs_text(args["i"]), "u.x");
}

}  // namespace
