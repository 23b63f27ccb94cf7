// Aggregate writers: the aggregate call and the per-target names of its kinds, COUNT, LISTAGG,
// GROUP_CONCAT and STRING_AGG, aggregates held by name, the named, conditional and statistical
// aggregates, the percentiles and the approximate aggregates.
#include "function_cases.hpp"

namespace vernatic::gentest {
namespace {

// Builds a node of kind K around an AggFunc payload. The argument goes in first and fill runs
// afterwards, so a case can set any clause, or even replace the argument, before the payload is
// moved into the node. K must be a kind whose payload is AggFunc; COUNT, LISTAGG, GROUP_CONCAT and
// STRING_AGG carry payloads of their own and are built by other helpers.
template <Kind K>
Expression agg(Expression arg, std::function<void(AggFunc&)> fill = {}) {
  AggFunc f;
  f.this_ = std::move(arg);
  // The default fill is an empty std::function, and calling one throws std::bad_function_call, so
  // the test is needed for every case that passes only an argument.
  if (fill) fill(f);
  return Expression::make<K>(std::move(f));
}

// Makes an ordering of exactly one key. The vector is filled with push_back because a braced list
// would copy the element instead of moving it. With desc left false the expected text carries no
// direction at all, as in ORDER BY y; true gives ORDER BY y DESC.
std::vector<Ordered> order_by(Expression e, bool desc = false) {
  std::vector<Ordered> v;
  v.push_back(ordered(std::move(e), desc));
  return v;
}

// Appears in the expected texts as a comparison, so gt0("y") inside a filter reads FILTER(WHERE y
// > 0).
Expression gt0(std::string_view c) { return bin<Kind::Gt>(col(c), num("0")); }

// The same node is repeated with different targets to pin down where the name changes.
// ApproxDistinct, for instance, is APPROX_DISTINCT on Trino, APPROX_COUNT_DISTINCT on Spark, and
// APPROXIMATE COUNT(DISTINCT x) on Redshift, where it is no longer a plain function name. BOOL_AND
// falls back to MIN and BOOL_OR to MAX on targets such as MySQL.
TEST(AggregateCall, NamesPerTarget) {
  // A row holds a label, a callable that builds the expression, the target or std::nullopt for
  // none, the exact expected text and, optionally, a function that changes the generator
  // configuration. Labels may repeat, so the target is what tells such rows apart. The two MODE
  // rows both hold a null node as argument: only no_argument separates MODE() from MODE(NULL).
  check_cases({
      {"SUM", [] { return agg<Kind::Sum>(col("x")); }, std::nullopt, "SUM(x)"},
      {"AVG", [] { return agg<Kind::Avg>(col("x")); }, D::PostgreSQL, "AVG(x)"},
      {"MIN", [] { return agg<Kind::Min>(col("x")); }, D::MySQL, "MIN(x)"},
      {"MAX", [] { return agg<Kind::Max>(col("x")); }, D::SQLite, "MAX(x)"},
      {"COUNT_IF", [] { return agg<Kind::CountIf>(col("x")); }, D::Snowflake, "COUNT_IF(x)"},
      {"STDDEV", [] { return agg<Kind::Stddev>(col("x")); }, D::DuckDB, "STDDEV(x)"},
      {"STDDEV_POP", [] { return agg<Kind::StddevPop>(col("x")); }, D::PostgreSQL, "STDDEV_POP(x)"},
      {"STDDEV_SAMP", [] { return agg<Kind::StddevSamp>(col("x")); }, D::PostgreSQL, "STDDEV_SAMP(x)"},
      {"STDDEV_SAMP", [] { return agg<Kind::StddevSamp>(col("x")); }, D::Snowflake, "STDDEV(x)"},
      {"STDDEV_SAMP", [] { return agg<Kind::StddevSamp>(col("x")); }, D::DataFusion, "stddev_samp(x)"},
      {"STDDEV_SAMP", [] { return agg<Kind::StddevSamp>(col("x"), [](AggFunc& f) { f.distinct = true; }); },
       D::PostgreSQL, "STDDEV_SAMP(DISTINCT x)"},
      {"VARIANCE", [] { return agg<Kind::Variance>(col("x")); }, D::MySQL, "VARIANCE(x)"},
      {"VAR_POP", [] { return agg<Kind::VarPop>(col("x")); }, D::PostgreSQL, "VAR_POP(x)"},
      {"VAR_POP", [] { return agg<Kind::VarPop>(col("x")); }, D::Snowflake, "VARIANCE_POP(x)"},
      {"VAR_SAMP", [] { return agg<Kind::VarSamp>(col("x")); }, D::DuckDB, "VAR_SAMP(x)"},
      {"MEDIAN", [] { return agg<Kind::Median>(col("x")); }, D::DuckDB, "MEDIAN(x)"},
      {"MODE without argument", [] { return agg<Kind::Mode>(null_node(), [](AggFunc& f) { f.no_argument = true; }); },
       std::nullopt, "MODE()"},
      // A NULL argument is an argument like any other.
      {"MAX of NULL", [] { return agg<Kind::Max>(null_node()); }, D::PostgreSQL, "MAX(NULL)"},
      {"MODE of NULL", [] { return agg<Kind::Mode>(null_node()); }, D::DuckDB, "MODE(NULL)"},
      {"ANY_VALUE", [] { return agg<Kind::AnyValue>(col("x")); }, D::BigQuery, "any_value(x)"},
      {"APPROX_DISTINCT", [] { return agg<Kind::ApproxDistinct>(col("x")); }, D::Trino, "APPROX_DISTINCT(x)"},
      {"APPROX_DISTINCT", [] { return agg<Kind::ApproxDistinct>(col("x")); }, D::Spark, "APPROX_COUNT_DISTINCT(x)"},
      {"APPROX_DISTINCT", [] { return agg<Kind::ApproxDistinct>(col("x")); }, D::BigQuery,
       "approx_count_distinct(x)"},
      {"APPROX_DISTINCT", [] { return agg<Kind::ApproxDistinct>(col("x")); }, D::Redshift,
       "APPROXIMATE COUNT(DISTINCT x)"},
      {"APPROX_DISTINCT distinct", [] { return agg<Kind::ApproxDistinct>(col("x"), [](AggFunc& f) {
         // The Redshift form already contains DISTINCT, so setting the flag must not write it
         // twice. The filter is set as well, and the expected text has no FILTER clause for this
         // form.
         f.distinct = true;
         f.filter = gt0("y");
       }); },
       D::Redshift, "APPROXIMATE COUNT(DISTINCT x)"},
      {"APPROX_COUNT_DISTINCT", [] { return agg<Kind::ApproxCountDistinct>(col("x")); }, D::Snowflake,
       "APPROX_COUNT_DISTINCT(x)"},
      {"BOOL_AND", [] { return agg<Kind::LogicalAnd>(col("b")); }, D::PostgreSQL, "BOOL_AND(b)"},
      {"BOOL_AND", [] { return agg<Kind::LogicalAnd>(col("b")); }, D::MySQL, "MIN(b)"},
      {"BOOL_AND", [] { return agg<Kind::LogicalAnd>(col("b")); }, D::SQLite, "MIN(b)"},
      {"BOOL_AND", [] { return agg<Kind::LogicalAnd>(col("b")); }, D::Oracle, "MIN(b)"},
      {"BOOL_AND", [] { return agg<Kind::LogicalAnd>(col("b")); }, D::Snowflake, "BOOLAND_AGG(b)"},
      {"BOOL_OR", [] { return agg<Kind::LogicalOr>(col("b")); }, D::DuckDB, "BOOL_OR(b)"},
      {"BOOL_OR", [] { return agg<Kind::LogicalOr>(col("b")); }, D::MySQL, "MAX(b)"},
      {"BOOL_OR", [] { return agg<Kind::LogicalOr>(col("b")); }, D::Snowflake, "BOOLOR_AGG(b)"},
      {"SKEWNESS", [] { return agg<Kind::Skewness>(col("x")); }, D::DuckDB, "SKEWNESS(x)"},
      {"SKEWNESS", [] { return agg<Kind::Skewness>(col("x")); }, D::Snowflake, "SKEW(x)"},
      {"ARRAY_CONCAT_AGG", [] { return agg<Kind::ArrayConcatAgg>(col("a")); }, D::BigQuery, "array_concat_agg(a)"},
      {"BIT_AND", [] { return agg<Kind::BitwiseAndAgg>(col("x")); }, D::PostgreSQL, "BIT_AND(x)"},
      {"BIT_OR", [] { return agg<Kind::BitwiseOrAgg>(col("x")); }, D::MySQL, "BIT_OR(x)"},
      {"BIT_XOR", [] { return agg<Kind::BitwiseXorAgg>(col("x")); }, D::DuckDB, "BIT_XOR(x)"},
  });
}

// The written name depends on the case setting and on whether the node carries a source name.
// "Sum" becomes SUM by default, sum under names_lower, and stays Sum under names_as_written. With
// no source name, the as-written setting falls back to the lower-case sum. BigQuery behaves like
// the as-written setting without any configuration.
TEST(AggregateCall, FunctionNameCase) {
  auto named_sum = [](std::optional<std::string> name) {
    // The outer lambda copies name because it runs after named_sum has returned and its parameter
    // is gone. The inner one may capture by reference, since agg calls fill before it returns.
    return [name] { return agg<Kind::Sum>(col("x"), [&](AggFunc& f) { f.name = name; }); };
  };
  // An ArrayAgg node that carries another function's name. The stored name wins over ARRAY_AGG,
  // and the target's case rule is then applied to it: COLLECT_LIST with no target, collect_list on
  // ClickHouse and DataFusion.
  auto collect_list = [] { return agg<Kind::ArrayAgg>(col("x"), [](AggFunc& f) { f.name = "collect_list"; }); };
  // The last row shows that lower_kw reaches keywords but not the name of an AggFunc aggregate:
  // the result is AVG(distinct x). The writers for LISTAGG, GROUP_CONCAT, the percentiles and the
  // two-argument statistics differ, as their names follow the keyword case.
  check_cases({
      {"upper", named_sum("Sum"), std::nullopt, "SUM(x)"},
      {"lower", named_sum("Sum"), std::nullopt, "sum(x)", names_lower},
      {"as written", named_sum("Sum"), std::nullopt, "Sum(x)", names_as_written},
      {"as written, no name", named_sum(std::nullopt), std::nullopt, "sum(x)", names_as_written},
      {"bigquery, no name", named_sum(std::nullopt), D::BigQuery, "sum(x)"},
      {"bigquery, named", named_sum("SUM"), D::BigQuery, "SUM(x)"},
      {"array_agg under its source name", collect_list, std::nullopt, "COLLECT_LIST(x)"},
      {"array_agg under its source name", collect_list, D::ClickHouse, "collect_list(x)"},
      {"array_agg under its source name", collect_list, D::DataFusion, "collect_list(x)"},
      {"array_agg without a name", [] { return agg<Kind::ArrayAgg>(col("x")); }, D::Drill, "array_agg(x)"},
      {"keywords lower, name upper", [] { return agg<Kind::Avg>(col("x"), [](AggFunc& f) { f.distinct = true; }); },
       std::nullopt, "AVG(distinct x)", lower_kw},
  });
}

TEST(AggregateCall, ClausesInsideAndAfterTheCall) {
  // One node with every clause whose place varies. BigQuery wants IGNORE NULLS inside the
  // parentheses and ahead of ORDER BY, PostgreSQL gets it after the closing parenthesis, and for
  // DuckDB it is left out while the ordering and limit stay.
  auto array_agg = [] {
    return agg<Kind::ArrayAgg>(col("x"), [](AggFunc& f) {
      f.name = "ARRAY_AGG";
      // The setting has three states: true writes IGNORE NULLS, false writes RESPECT NULLS, and
      // leaving it unset writes neither. Code that treats false like unset would break the
      // "respect nulls" row.
      f.ignore_nulls = true;
      f.order_by = order_by(col("y"));
      f.limit = num("10");
    });
  };
  check_cases({
      {"inside", array_agg, D::BigQuery, "ARRAY_AGG(x IGNORE NULLS ORDER BY y LIMIT 10)"},
      {"after", array_agg, D::PostgreSQL, "ARRAY_AGG(x ORDER BY y LIMIT 10) IGNORE NULLS"},
      {"dropped", array_agg, D::DuckDB, "ARRAY_AGG(x ORDER BY y LIMIT 10)"},
      {"respect nulls", [] { return agg<Kind::Max>(col("x"), [](AggFunc& f) { f.ignore_nulls = false; }); },
       D::Snowflake, "MAX(x) RESPECT NULLS"},
      {"limit pair",
       [] { return agg<Kind::ArrayAgg>(col("x"), [](AggFunc& f) { f.limit = tuple(items(num("5"), num("10"))); }); },
       std::nullopt, "ARRAY_AGG(x LIMIT 5, 10)"},
      {"limit triple", [] {
         // Only a tuple of two loses its parentheses in a limit: (5, 10) is written LIMIT 5, 10,
         // while three items are written as an ordinary tuple, LIMIT (1, 2, 3).
         return agg<Kind::ArrayAgg>(col("x"), [](AggFunc& f) { f.limit = tuple(items(num("1"), num("2"), num("3"))); });
       },
       std::nullopt, "ARRAY_AGG(x LIMIT (1, 2, 3))"},
      {"having max", [] {
         // The second member of the pair picks the keyword: true gives HAVING MAX and false, in
         // the next case, HAVING MIN. The first member is the expression it applies to.
         return agg<Kind::AnyValue>(col("x"), [](AggFunc& f) { f.having_max = std::make_pair(col("y"), true); });
       },
       std::nullopt, "ANY_VALUE(x HAVING MAX y)"},
      {"having min", [] {
         return agg<Kind::AnyValue>(col("x"), [](AggFunc& f) { f.having_max = std::make_pair(col("y"), false); });
       },
       std::nullopt, "ANY_VALUE(x HAVING MIN y)"},
      {"filter", [] { return agg<Kind::CountIf>(col("x"), [](AggFunc& f) { f.filter = gt0("y"); }); }, D::MySQL,
       "COUNT_IF(x) FILTER(WHERE y > 0)"},
      {"all, lower keywords", [] {
         // Fixes the order of the clauses when several are present: DISTINCT, the argument and the
         // ordering go inside the call, then the null treatment, then the filter. The name stays
         // upper case while every keyword is lowered.
         return agg<Kind::Sum>(col("x"), [](AggFunc& f) {
           f.distinct = true;
           f.ignore_nulls = true;
           f.order_by = order_by(col("y"), true);
           f.filter = col("z");
         });
       },
       std::nullopt, "SUM(distinct x order by y desc) ignore nulls filter(where z)", lower_kw},
  });
}

// Has no default for fill, unlike agg, so a case that wants the bare COUNT() passes a lambda that
// does nothing.
Expression count(std::function<void(CountFunc&)> fill) { return node_of<Kind::Count>(std::move(fill)); }

TEST(Count, Forms) {
  // Holds both columns as one tuple, which is how a COUNT over several values is stored in this
  // payload. The named form further down keeps them as separate arguments instead, and both must
  // give the same text.
  auto distinct_ab = [] {
    return count([](CountFunc& c) {
      c.this_ = tuple(items(col("a"), col("b")));
      c.distinct = true;
    });
  };
  // The rewrite for targets that take a single value in COUNT(DISTINCT ...). COUNT skips NULL, so
  // any row with a NULL column is mapped to NULL: (1, NULL) is not counted, while (1, 2) reaches
  // ELSE and is counted once as a pair. That matches the multi-column form, which also skips rows
  // holding a NULL. Without the WHEN branches the pair (1, NULL) could be counted as a value.
  const std::string case_form = "COUNT(DISTINCT CASE WHEN a IS NULL THEN NULL WHEN b IS NULL THEN NULL ELSE (a, b) END)";
  check_cases({
      {"star", [] { return count([](CountFunc& c) { c.star = true; }); }, std::nullopt, "COUNT(*)"},
      {"distinct star, argument ignored", [] { return count([](CountFunc& c) {
         // The star takes precedence: x is set but never shows up, while DISTINCT is still written
         // in front of the star.
         c.star = true;
         c.distinct = true;
         c.this_ = col("x");
       }); },
       std::nullopt, "COUNT(DISTINCT *)"},
      {"no argument", [] { return count([](CountFunc&) {}); }, std::nullopt, "COUNT()"},
      {"one value", [] { return count([](CountFunc& c) { c.this_ = col("x"); }); }, D::PostgreSQL, "COUNT(x)"},
      {"multi distinct kept", distinct_ab, D::MySQL, "COUNT(DISTINCT a, b)"},
      {"multi distinct kept", distinct_ab, D::Snowflake, "COUNT(DISTINCT a, b)"},
      {"multi distinct kept", distinct_ab, std::nullopt, "COUNT(DISTINCT a, b)"},
      {"multi distinct as CASE", distinct_ab, D::PostgreSQL, case_form},
      {"multi distinct as CASE", distinct_ab, D::DuckDB, case_form},
      {"multi distinct as CASE", distinct_ab, D::TSQL, case_form},
      {"multi distinct as CASE", distinct_ab, D::Dremio, case_form},
      {"multi distinct as CASE, lower name", distinct_ab, D::DataFusion,
       "count(DISTINCT CASE WHEN a IS NULL THEN NULL WHEN b IS NULL THEN NULL ELSE (a, b) END)"},
      {"multi distinct as CASE, lower keywords", distinct_ab, D::PostgreSQL,
       "COUNT(distinct case when a is null then null when b is null then null else (a, b) end)", lower_kw},
      {"tuple without distinct", [] { return count([](CountFunc& c) { c.this_ = tuple(items(col("a"), col("b"))); }); },
       D::PostgreSQL, "COUNT(a, b)"},
      {"one-item tuple", [] { return count([](CountFunc& c) {
         // A tuple of one is unwrapped to its item and needs no CASE, even on PostgreSQL, which
         // rewrites two columns. The rewrite needs both DISTINCT and more than one item; the row
         // above, with two items but no DISTINCT, gives the plain COUNT(a, b).
         c.this_ = tuple(items(col("a")));
         c.distinct = true;
       }); },
       D::PostgreSQL, "COUNT(DISTINCT a)"},
      {"empty tuple", [] { return count([](CountFunc& c) { c.this_ = tuple({}); }); }, std::nullopt, "COUNT()"},
      {"as written", [] { return count([](CountFunc& c) {
         c.this_ = col("x");
         // On BigQuery the original name is kept letter for letter. When it is missing the result
         // is COUNT in upper case, not the lower-case fallback that the AggFunc aggregates use
         // there.
         c.original_name = "Count";
       }); },
       D::BigQuery, "Count(x)"},
      {"as written, no name", [] { return count([](CountFunc& c) { c.this_ = col("x"); }); }, D::BigQuery, "COUNT(x)"},
      {"respect nulls inside, also duckdb", [] { return count([](CountFunc& c) {
         c.this_ = col("x");
         // The null treatment of COUNT stays inside the parentheses whatever the target. This
         // differs from the AggFunc aggregates, where DuckDB drops IGNORE NULLS and PostgreSQL
         // writes it after the call, so the two paths can't share one placement rule.
         c.ignore_nulls = false;
       }); },
       D::DuckDB, "COUNT(x RESPECT NULLS)"},
      {"ignore nulls inside", [] { return count([](CountFunc& c) {
         c.this_ = col("x");
         c.ignore_nulls = true;
       }); },
       D::PostgreSQL, "COUNT(x IGNORE NULLS)"},
      {"filter", [] { return count([](CountFunc& c) {
         c.star = true;
         c.filter = gt0("y");
       }); },
       D::SQLite, "COUNT(*) FILTER(WHERE y > 0)"},
  });
}

Expression listagg(std::function<void(ListAggFunc&)> fill) {
  return node_of<Kind::ListAgg>([&](ListAggFunc& l) {
    // Sets the argument before fill runs, so each case states only the clause it is about and can
    // still replace x.
    l.this_ = col("x");
    fill(l);
  });
}

// A missing separator is left out for PostgreSQL but filled in as ',' for Trino and Presto. The
// ordering is written after the call in WITHIN GROUP, and a filter follows the call too. Under
// lower_kw the function name is lowered together with the keywords.
TEST(ListAgg, SeparatorOverflowAndOrdering) {
  check_cases({
      {"no separator", [] { return listagg([](ListAggFunc&) {}); }, D::PostgreSQL, "LISTAGG(x)"},
      {"default separator", [] { return listagg([](ListAggFunc&) {}); }, D::Trino, "LISTAGG(x, ',')"},
      {"default separator", [] { return listagg([](ListAggFunc&) {}); }, D::Presto, "LISTAGG(x, ',')"},
      {"separator and order", [] { return listagg([](ListAggFunc& l) {
         l.separator = str("; ");
         l.order_by = order_by(col("y"), true);
       }); },
       D::Snowflake, "LISTAGG(x, '; ') WITHIN GROUP (ORDER BY y DESC)"},
      {"overflow error", [] { return listagg([](ListAggFunc& l) {
         l.separator = str(",");
         // The overflow clause belongs inside the call, directly after the separator and without a
         // comma between them.
         l.on_overflow = ListAggOverflow(ListAggOverflow::Error{});
       }); },
       D::Oracle, "LISTAGG(x, ',' ON OVERFLOW ERROR)"},
      {"truncate with filler", [] { return listagg([](ListAggFunc& l) {
         l.separator = str(",");
         // Truncation has two independent parts: the optional filler text, and a flag that chooses
         // WITH COUNT or WITHOUT COUNT. The flag produces text in both states, so with no filler
         // and false the clause reads ON OVERFLOW TRUNCATE WITHOUT COUNT.
         l.on_overflow = ListAggOverflow(ListAggOverflow::Truncate{str("..."), true});
       }); },
       D::Oracle, "LISTAGG(x, ',' ON OVERFLOW TRUNCATE '...' WITH COUNT)"},
      {"truncate without filler", [] { return listagg([](ListAggFunc& l) {
         l.separator = str(",");
         l.on_overflow = ListAggOverflow(ListAggOverflow::Truncate{std::nullopt, false});
       }); },
       D::Oracle, "LISTAGG(x, ',' ON OVERFLOW TRUNCATE WITHOUT COUNT)"},
      {"empty ordering", [] { return listagg([](ListAggFunc& l) { l.order_by = std::vector<Ordered>{}; }); },
       std::nullopt, "LISTAGG(x) WITHIN GROUP (ORDER BY )"},
      {"filter", [] { return listagg([](ListAggFunc& l) { l.filter = col("z"); }); }, std::nullopt,
       "LISTAGG(x) FILTER(WHERE z)"},
      {"lower keywords", [] { return listagg([](ListAggFunc& l) {
         l.distinct = true;
         l.separator = str(",");
         l.order_by = order_by(col("y"));
       }); },
       std::nullopt, "listagg(distinct x, ',') within group (order by y)", lower_kw},
  });
}

TEST(StringAggregation, GroupConcatAndStringAgg) {
  auto group_concat = [](bool distinct, bool separator) {
    // Copies both flags, because the returned builder runs after group_concat's parameters have
    // gone out of scope. The lambda inside it can use references, as it is run while the node is
    // being built.
    return [=] {
      return node_of<Kind::GroupConcat>([&](GroupConcatFunc& g) {
        g.this_ = col("x");
        g.distinct = distinct;
        g.order_by = order_by(col("y"));
        if (separator) g.separator = str("-");
      });
    };
  };
  // The ordering is stored the same way for every target, and the target decides its place: inside
  // the call for PostgreSQL and Fabric, in WITHIN GROUP for TSQL.
  auto string_agg = [] {
    return node_of<Kind::StringAgg>([](StringAggFunc& s) {
      s.this_ = col("x");
      s.separator = str(",");
      s.order_by = order_by(col("y"));
    });
  };
  // The separator of GROUP_CONCAT also moves with the target. MySQL has it last, after the
  // ordering, behind the word SEPARATOR; DuckDB has it as a second argument, ahead of the
  // ordering. If no separator is set, none is added.
  check_cases({
      {"separator clause", group_concat(true, true), D::MySQL, "GROUP_CONCAT(DISTINCT x ORDER BY y SEPARATOR '-')"},
      {"comma separator", group_concat(false, true), D::DuckDB, "GROUP_CONCAT(x, '-' ORDER BY y)"},
      {"no separator", group_concat(false, false), D::MySQL, "GROUP_CONCAT(x ORDER BY y)"},
      {"limit and filter", [] { return node_of<Kind::GroupConcat>([](GroupConcatFunc& g) {
         g.this_ = col("x");
         g.limit = num("3");
         g.filter = col("z");
       }); },
       std::nullopt, "GROUP_CONCAT(x LIMIT 3) FILTER(WHERE z)"},
      {"lower keywords", [] { return node_of<Kind::GroupConcat>([](GroupConcatFunc& g) {
         g.this_ = col("x");
         g.distinct = true;
         g.separator = str("-");
       }); },
       D::MySQL, "group_concat(distinct x separator '-')", lower_kw},
      {"ordering inside", string_agg, D::PostgreSQL, "STRING_AGG(x, ',' ORDER BY y)"},
      {"no ordering read", [] { return node_of<Kind::Sum>([](AggFunc& f) {
         // SQLite reads no ordering inside an aggregate. A sum is the same in any order, so here
         // the ordering is dropped without an error, in contrast to the two refusals checked after
         // the table.
         f.this_ = col("x");
         f.order_by = order_by(col("y"));
       }); },
       D::SQLite, "SUM(x)"},
      {"ordering inside", string_agg, D::Fabric, "STRING_AGG(x, ',' ORDER BY y)"},
      {"within group", string_agg, D::TSQL, "STRING_AGG(x, ',') WITHIN GROUP (ORDER BY y)"},
      {"distinct, limit, filter", [] { return node_of<Kind::StringAgg>([](StringAggFunc& s) {
         s.this_ = col("x");
         s.distinct = true;
         s.limit = num("2");
         s.filter = col("z");
       }); },
       D::DuckDB, "STRING_AGG(DISTINCT x LIMIT 2) FILTER(WHERE z)"},
  });
  // Where the target reads no ordering inside an aggregate, one whose value depends on it is refused.
  EXPECT_EQ(gen_error(group_concat(false, true)(), D::SQLite),
            "Unsupported: GROUP_CONCAT with ORDER BY is not supported in sqlite");
  // The message names the function first and the target in lower case, and is compared whole. Here
  // string_agg is itself the builder and is called once, whereas group_concat above needs a second
  // call because its first one only returns a builder.
  EXPECT_EQ(gen_error(string_agg(), D::SQLite), "Unsupported: STRING_AGG with ORDER BY is not supported in sqlite");
}

// Builds an aggregate known only by its name and argument list, with no Kind for the specific
// function. The writer therefore has to recognise names such as COUNT or MIN_BY from the string.
Expression named(std::string_view name, std::vector<Expression> args, std::function<void(AggregateFunction&)> fill = {}) {
  AggregateFunction a;
  a.name = std::string(name);
  a.args = std::move(args);
  if (fill) fill(a);
  return Expression::make<Kind::AggregateFunction>(std::move(a));
}

TEST(AggregateFunction, ByName) {
  // Distinct over two separate arguments must get the same treatment as the Count node with a
  // tuple: kept for MySQL, Snowflake and no target, turned into the CASE form for the others
  // listed. With one argument, or without DISTINCT, the call stays as it is.
  auto count_ab = [] { return named("COUNT", items(col("a"), col("b")), [](AggregateFunction& a) { a.distinct = true; }); };
  const std::string case_form = "COUNT(DISTINCT CASE WHEN a IS NULL THEN NULL WHEN b IS NULL THEN NULL ELSE (a, b) END)";
  // The name is matched without regard to case: min_by, MAX_BY and Max_By are all recognised.
  // ClickHouse gets argMin and argMax in exactly that spelling, DuckDB gets ARG_MIN and ARG_MAX,
  // and BigQuery keeps min_by as it was given.
  auto min_by = [] { return named("min_by", items(col("x"), col("y"))); };
  // Covers both states of the null treatment: true for IGNORE NULLS, false for RESPECT NULLS.
  // BigQuery places it inside the call, Snowflake, PostgreSQL and the default after it, and DuckDB
  // drops IGNORE NULLS, which matches the AggFunc rules.
  auto ignoring = [](bool ignore) {
    return [ignore] { return named("ANY_VALUE", items(col("x")), [&](AggregateFunction& a) { a.ignore_nulls = ignore; }); };
  };
  check_cases({
      {"count distinct kept", count_ab, D::MySQL, "COUNT(DISTINCT a, b)"},
      {"count distinct kept", count_ab, D::Snowflake, "COUNT(DISTINCT a, b)"},
      {"count distinct kept", count_ab, std::nullopt, "COUNT(DISTINCT a, b)"},
      {"count distinct as CASE", count_ab, D::PostgreSQL, case_form},
      {"count distinct as CASE", count_ab, D::DuckDB, case_form},
      {"count distinct as CASE", count_ab, D::TSQL, case_form},
      {"count distinct as CASE", count_ab, D::Dremio, case_form},
      {"count distinct as CASE", count_ab, D::DataFusion,
       "count(DISTINCT CASE WHEN a IS NULL THEN NULL WHEN b IS NULL THEN NULL ELSE (a, b) END)"},
      {"one argument", [] { return named("count", items(col("a")), [](AggregateFunction& a) { a.distinct = true; }); },
       D::PostgreSQL, "COUNT(DISTINCT a)"},
      {"no distinct", [] { return named("count", items(col("a"), col("b"))); }, D::PostgreSQL, "COUNT(a, b)"},
      {"min_by", min_by, D::ClickHouse, "argMin(x, y)"},
      {"min_by", min_by, D::DuckDB, "ARG_MIN(x, y)"},
      {"min_by", min_by, D::Trino, "MIN_BY(x, y)"},
      {"min_by", min_by, D::BigQuery, "min_by(x, y)"},
      {"max_by", [] { return named("MAX_BY", items(col("x"), col("y"))); }, D::ClickHouse, "argMax(x, y)"},
      {"max_by", [] { return named("Max_By", items(col("x"), col("y"))); }, D::DuckDB, "ARG_MAX(x, y)"},
      {"ignore nulls inside", ignoring(true), D::BigQuery, "ANY_VALUE(x IGNORE NULLS)"},
      {"ignore nulls after", ignoring(true), D::Snowflake, "ANY_VALUE(x) IGNORE NULLS"},
      {"ignore nulls after", ignoring(true), std::nullopt, "ANY_VALUE(x) IGNORE NULLS"},
      {"ignore nulls dropped", ignoring(true), D::DuckDB, "ANY_VALUE(x)"},
      {"respect nulls inside", ignoring(false), D::BigQuery, "ANY_VALUE(x RESPECT NULLS)"},
      {"respect nulls after", ignoring(false), D::PostgreSQL, "ANY_VALUE(x) RESPECT NULLS"},
      {"order and limit pair", [] { return named("ARRAY_AGG", items(col("x")), [](AggregateFunction& a) {
         a.order_by = order_by(col("y"));
         // A limit given as a pair loses its parentheses here as well, so (10, 20) becomes LIMIT
         // 10, 20 after the ordering.
         a.limit = tuple(items(num("10"), num("20")));
       }); },
       std::nullopt, "ARRAY_AGG(x ORDER BY y LIMIT 10, 20)"},
      {"filter", [] { return named("MEDIAN", items(col("x")), [](AggregateFunction& a) { a.filter = col("c"); }); },
       std::nullopt, "MEDIAN(x) FILTER(WHERE c)"},
      {"distinct without arguments", [] { return named("f", {}, [](AggregateFunction& a) { a.distinct = true; }); },
       std::nullopt, "F(DISTINCT )"},
      {"name case only", [] { return named("group_concat", items(col("x")), [](AggregateFunction& a) {
         // Held by name, GROUP_CONCAT stays upper case under lower_kw and only DISTINCT is
         // lowered. The GroupConcat node under the same setting gives group_concat, so the result
         // depends on which node holds the call.
         a.distinct = true;
       }); },
       std::nullopt, "GROUP_CONCAT(distinct x)", lower_kw},
  });
}

TEST(AggregateFunction, ParametricCallsAndGroupingId) {
  check_cases({
      {"combined", [] { return node_of<Kind::CombinedParameterizedAgg>([](CombinedParameterizedAgg& c) {
         c.this_ = id_node("quantiles");
         // The parameters fill the first pair of parentheses and the arguments the second, giving
         // quantiles(0.5, 0.9)(x). The name is written as the identifier spells it.
         c.params = items(num("0.5"), num("0.9"));
         c.expressions = items(col("x"));
       }); },
       D::ClickHouse, "quantiles(0.5, 0.9)(x)"},
      {"parameterized", [] { return node_of<Kind::ParameterizedAgg>([](ParameterizedAgg& p) {
         p.this_ = id_node("f");
         p.params = items(num("1"));
         p.expressions = items(col("a"), col("b"));
       }); },
       D::ClickHouse, "f(1)(a, b)"},
      {"empty lists", [] { return node_of<Kind::CombinedParameterizedAgg>([](CombinedParameterizedAgg& c) {
         // Neither list is set, and both pairs of parentheses are still written, so the call keeps
         // its two-part shape.
         c.this_ = id_node("f");
       }); },
       std::nullopt, "f()()"},
      {"grouping id", [] { return node_of<Kind::GroupingId>([](GroupingId& g) { g.expressions = items(col("a"), col("b")); }); },
       D::BigQuery, "GROUPING_ID(a, b)"},
      {"grouping id empty", [] { return node_of<Kind::GroupingId>([](GroupingId&) {}); }, std::nullopt, "GROUPING_ID()"},
  });
}

TEST(NamedAggregates, FixedNames) {
  check_cases({
      {"sum_if", [] { return node_of<Kind::SumIf>([](SumIfFunc& s) {
         s.this_ = col("x");
         s.condition = gt0("y");
       }); },
       std::nullopt, "SUM_IF(x, y > 0)"},
      {"sum_if filter", [] { return node_of<Kind::SumIf>([](SumIfFunc& s) {
         s.this_ = col("x");
         s.condition = gt0("y");
         // The filter is not merged into the condition: the condition stays the second argument
         // and the filter becomes a clause after the call.
         s.filter = col("z");
       }); },
       D::Databricks, "SUM_IF(x, y > 0) FILTER(WHERE z)"},
      {"grouping", [] { return node_of<Kind::Grouping>([](Grouping& g) { g.expressions = items(col("a"), col("b")); }); },
       D::PostgreSQL, "GROUPING(a, b)"},
      {"grouping lower", [] { return node_of<Kind::Grouping>([](Grouping& g) { g.expressions = items(col("a"), col("b")); }); },
       std::nullopt, "grouping(a, b)", lower_kw},
      {"grouping empty", [] { return node_of<Kind::Grouping>([](Grouping&) {}); }, std::nullopt, "GROUPING()"},
      {"hash_agg", [] { return node_of<Kind::HashAgg>([](HashAgg& h) {
         h.this_ = col("a");
         // The first argument is held apart from the rest. The writer joins them into one list,
         // and with no further expressions the text is HASH_AGG(a), with no trailing comma.
         h.expressions = items(col("b"), col("c"));
       }); },
       D::Snowflake, "HASH_AGG(a, b, c)"},
      {"hash_agg alone", [] { return node_of<Kind::HashAgg>([](HashAgg& h) { h.this_ = col("a"); }); }, D::Snowflake,
       "HASH_AGG(a)"},
      {"hll", [] { return node_of<Kind::Hll>([](Hll& h) { h.this_ = col("x"); }); }, std::nullopt, "HLL(x)"},
      {"minhash", [] { return node_of<Kind::Minhash>([](Minhash& m) {
         m.this_ = num("5");
         m.expressions = items(col("x"));
       }); },
       D::Snowflake, "MINHASH(5, x)"},
      {"quantile", [] { return node_of<Kind::Quantile>([](Quantile& q) {
         q.this_ = col("x");
         q.quantile = num("0.5");
       }); },
       std::nullopt, "QUANTILE(x, 0.5)"},
      {"quantile alone", [] { return node_of<Kind::Quantile>([](Quantile& q) { q.this_ = col("x"); }); }, std::nullopt,
       "QUANTILE(x)"},
      {"arg_max", [] { return node_of<Kind::ArgMax>([](ArgMax& a) {
         a.this_ = col("a");
         a.expression = col("b");
       }); },
       D::DuckDB, "ARG_MAX(a, b)"},
      {"arg_min count", [] { return node_of<Kind::ArgMin>([](ArgMin& a) {
         a.this_ = col("a");
         a.expression = col("b");
         // The count is optional and is written as a third argument only when set; the case above
         // without it gives two arguments.
         a.count = num("3");
       }); },
       D::DuckDB, "ARG_MIN(a, b, 3)"},
      {"boolor", [] { return node_of<Kind::Boolor>([](Boolor& b) {
         // Written as an operator, not as a call. Each operand and the whole result get their own
         // parentheses, so neither an operand's operators nor the surrounding expression can
         // change the grouping.
         b.this_ = col("a");
         b.expression = col("b");
       }); },
       D::Snowflake, "((a) OR (b))"},
      {"boolor lower", [] { return node_of<Kind::Boolor>([](Boolor& b) {
         b.this_ = col("a");
         b.expression = col("b");
       }); },
       D::Snowflake, "((a) or (b))", lower_kw},
      {"booland nested", [] { return node_of<Kind::Booland>([](Booland& b) {
         // Shows how the parentheses add up. The inner node gives ((a) AND (b)); as an operand it
         // is wrapped once more, and the outer node adds its own pair, hence ((((a) AND (b))) AND
         // (c)).
         b.this_ = node_of<Kind::Booland>([](Booland& i) {
           i.this_ = col("a");
           i.expression = col("b");
         });
         b.expression = col("c");
       }); },
       std::nullopt, "((((a) AND (b))) AND (c))"},
  });
}

// Builds a node for payloads that hold two operands in this_ and expression. R and K are given
// separately and nothing here derives one from the other, so the caller must name a matching pair,
// such as Corr with Kind::Corr.
template <typename R, Kind K>
Expression pair_node(Expression a, Expression b) {
  R r{};
  r.this_ = std::move(a);
  r.expression = std::move(b);
  return Expression::make<K>(std::move(r));
}

// The operands are written in stored order, this_ first and expression second. Most REGR cases
// pass y before x on purpose: a writer that swapped or sorted them would fail.
TEST(StatisticalAggregates, TwoArgumentsInTheirOrder) {
  auto corr = [] { return pair_node<Corr, Kind::Corr>(col("x"), col("y")); };
  check_cases({
      {"corr", corr, D::PostgreSQL, "CORR(x, y)"},
      {"corr", corr, D::Snowflake, "CORR(x, y)"},
      {"corr", corr, D::BigQuery, "CORR(x, y)"},
      {"corr", corr, D::TSQL, "CORR(x, y)"},
      {"corr", corr, std::nullopt, "CORR(x, y)"},
      {"corr null on zero variance", [] { return node_of<Kind::Corr>([](Corr& c) {
         c.this_ = col("x");
         c.expression = col("y");
         // This setting has no place in the call's text, so the output is the same CORR(x, y) as
         // without it.
         c.null_on_zero_variance = boolean(true);
       }); },
       D::PostgreSQL, "CORR(x, y)"},
      {"covar_pop lower", [] { return pair_node<CovarPop, Kind::CovarPop>(col("x"), col("y")); }, std::nullopt,
       "covar_pop(x, y)", lower_kw},
      {"covar_samp", [] { return pair_node<CovarSamp, Kind::CovarSamp>(col("a"), col("b")); }, D::MySQL,
       "COVAR_SAMP(a, b)"},
      {"covar_samp lower, names upper", [] { return pair_node<CovarSamp, Kind::CovarSamp>(col("a"), col("b")); },
       D::DataFusion, "covar_samp(a, b)", [](GeneratorConfig& c) {
         // Both settings are applied to show which one governs this name. It remains covar_samp,
         // so the name follows the keyword case and names_upper does not raise it.
         lower_kw(c);
         names_upper(c);
       }},
      {"regr_r2 lower", [] { return pair_node<RegrR2, Kind::RegrR2>(col("x"), col("y")); }, std::nullopt,
       "regr_r2(x, y)", lower_kw},
      {"regr_sxx", [] { return pair_node<RegrSxx, Kind::RegrSxx>(col("y"), col("x")); }, D::PostgreSQL,
       "REGR_SXX(y, x)"},
      {"regr_sxy nested", [] {
         return pair_node<RegrSxy, Kind::RegrSxy>(col("x"), pair_node<CovarPop, Kind::CovarPop>(col("x"), col("y")));
       },
       D::PostgreSQL, "REGR_SXY(x, COVAR_POP(x, y))"},
      {"regr_syy", [] { return pair_node<RegrSyy, Kind::RegrSyy>(col("y"), col("x")); }, D::Oracle, "REGR_SYY(y, x)"},
      {"regr_avgx", [] { return pair_node<RegrAvgx, Kind::RegrAvgx>(col("y"), col("x")); }, D::DuckDB,
       "REGR_AVGX(y, x)"},
      {"regr_avgy", [] { return pair_node<RegrAvgy, Kind::RegrAvgy>(col("y"), col("x")); }, D::DuckDB,
       "REGR_AVGY(y, x)"},
      {"regr_valx", [] { return pair_node<RegrValx, Kind::RegrValx>(col("y"), col("x")); }, D::Snowflake,
       "REGR_VALX(y, x)"},
      {"regr_valy", [] { return pair_node<RegrValy, Kind::RegrValy>(col("y"), col("x")); }, D::Snowflake,
       "REGR_VALY(y, x)"},
      {"regr_count", [] { return pair_node<RegrCount, Kind::RegrCount>(col("y"), col("x")); }, D::PostgreSQL,
       "REGR_COUNT(y, x)"},
      {"regr_slope", [] { return pair_node<RegrSlope, Kind::RegrSlope>(col("y"), col("x")); }, D::PostgreSQL,
       "REGR_SLOPE(y, x)"},
      {"regr_intercept", [] { return pair_node<RegrIntercept, Kind::RegrIntercept>(col("y"), col("x")); },
       D::Snowflake, "REGR_INTERCEPT(y, x)"},
      {"object_agg", [] { return pair_node<ObjectAgg, Kind::ObjectAgg>(col("k"), col("v")); }, D::MySQL,
       "OBJECT_AGG(k, v)"},
  });
}

// The optional desc has three states: unset leaves the ordering out, false sorts ascending, true
// descending. The fraction is fixed at 0.5.
Expression percentile(std::optional<bool> desc, bool filter = false) {
  PercentileFunc p;
  p.this_ = col("x");
  p.percentile = num("0.5");
  // The ordering supplies only the direction. The column inside WITHIN GROUP comes from this_,
  // which is why the key is called "ignored" and the expected text says ORDER BY x. Without an
  // ordering the column is not written, leaving PERCENTILE_CONT(0.5).
  if (desc) p.order_by = order_by(col("ignored"), *desc);
  if (filter) p.filter = gt0("y");
  return Expression::make<Kind::PercentileCont>(std::move(p));
}

TEST(Percentiles, OrderedColumnAndApproximations) {
  check_cases({
      {"descending", [] { return percentile(true); }, D::PostgreSQL,
       "PERCENTILE_CONT(0.5) WITHIN GROUP (ORDER BY x DESC)"},
      {"ascending", [] { return percentile(false); }, D::Snowflake, "PERCENTILE_CONT(0.5) WITHIN GROUP (ORDER BY x)"},
      {"no ordering", [] { return percentile(std::nullopt); }, std::nullopt, "PERCENTILE_CONT(0.5)"},
      {"filter", [] { return percentile(false, true); }, D::PostgreSQL,
       "PERCENTILE_CONT(0.5) WITHIN GROUP (ORDER BY x) FILTER(WHERE y > 0)"},
      {"lower keywords", [] { return percentile(false); }, std::nullopt,
       "percentile_cont(0.5) within group (order by x)", lower_kw},
      {"disc", [] {
         PercentileFunc p;
         p.this_ = col("x");
         p.percentile = num("0.25");
         p.order_by = order_by(col("x"));
         return Expression::make<Kind::PercentileDisc>(std::move(p));
       },
       D::DuckDB, "PERCENTILE_DISC(0.25) WITHIN GROUP (ORDER BY x)"},
      {"percentile", [] {
         PercentileFunc p;
         p.this_ = col("x");
         p.percentile = num("0.25");
         return Expression::make<Kind::Percentile>(std::move(p));
       },
       D::Hive, "PERCENTILE(0.25)"},
      {"approx_percentile", [] { return node_of<Kind::ApproxPercentile>([](ApproxPercentileFunc& a) {
         a.this_ = col("x");
         a.percentile = num("0.9");
         // The accuracy follows the percentile as a third argument, and the filter comes after the
         // call. Left unset, as in the next case, it leaves no trace.
         a.accuracy = num("100");
         a.filter = gt0("y");
       }); },
       D::Trino, "APPROX_PERCENTILE(x, 0.9, 100) FILTER(WHERE y > 0)"},
      {"approx_percentile plain", [] { return node_of<Kind::ApproxPercentile>([](ApproxPercentileFunc& a) {
         a.this_ = col("x");
         a.percentile = num("0.9");
       }); },
       D::Trino, "APPROX_PERCENTILE(x, 0.9)"},
      {"approx_quantile accuracy moves up", [] { return node_of<Kind::ApproxQuantile>([](ApproxQuantile& a) {
         a.this_ = col("x");
         // Optional arguments that are unset leave no gap. With no quantile, the accuracy is
         // written straight after x, giving APPROX_QUANTILE(x, a).
         a.accuracy = col("a");
       }); },
       std::nullopt, "APPROX_QUANTILE(x, a)"},
      {"approx_quantile all", [] { return node_of<Kind::ApproxQuantile>([](ApproxQuantile& a) {
         a.this_ = col("x");
         a.quantile = col("q");
         a.accuracy = col("a");
         a.weight = col("w");
         // The error tolerance is set but has no position in the output: four arguments are
         // written, and in the next case, where it is the only extra, just x remains.
         a.error_tolerance = col("e");
       }); },
       std::nullopt, "APPROX_QUANTILE(x, q, a, w)"},
      {"approx_quantile tolerance only", [] { return node_of<Kind::ApproxQuantile>([](ApproxQuantile& a) {
         a.this_ = col("x");
         a.error_tolerance = col("e");
       }); },
       std::nullopt, "APPROX_QUANTILE(x)"},
      {"approx_top_k counters only", [] { return node_of<Kind::ApproxTopK>([](ApproxTopK& a) {
         a.this_ = col("x");
         // The same closing-up applies here: without the middle argument, the counters come
         // directly after x.
         a.counters = col("k");
       }); },
       D::Snowflake, "APPROX_TOP_K(x, k)"},
      {"approx_top_sum", [] { return node_of<Kind::ApproxTopSum>([](ApproxTopSum& a) {
         a.this_ = col("x");
         a.expression = col("e");
       }); },
       D::BigQuery, "APPROX_TOP_SUM(x, e)"},
      {"approx_top_sum count", [] { return node_of<Kind::ApproxTopSum>([](ApproxTopSum& a) {
         a.this_ = col("x");
         a.expression = col("e");
         a.count = num("3");
       }); },
       D::BigQuery, "APPROX_TOP_SUM(x, e, 3)"},
      {"approx_quantiles", [] { return node_of<Kind::ApproxQuantiles>([](ApproxQuantiles& a) {
         a.this_ = col("x");
         a.expression = num("4");
       }); },
       D::BigQuery, "APPROX_QUANTILES(x, 4)"},
      {"approx_percentile_estimate", [] { return node_of<Kind::ApproxPercentileEstimate>([](ApproxPercentileEstimate& a) {
         a.this_ = col("s");
         a.percentile = num("0.5");
       }); },
       D::Snowflake, "APPROX_PERCENTILE_ESTIMATE(s, 0.5)"},
      {"approx_top_k_combine", [] { return node_of<Kind::ApproxTopKCombine>([](ApproxTopKCombine& a) {
         a.this_ = col("s");
       }); },
       D::Snowflake, "APPROX_TOP_K_COMBINE(s)"},
      {"approx_top_k_estimate", [] { return node_of<Kind::ApproxTopKEstimate>([](ApproxTopKEstimate& a) {
         a.this_ = col("s");
       }); },
       D::Snowflake, "APPROX_TOP_K_ESTIMATE(s)"},
      {"approx_top_k_accumulate lower", [] { return node_of<Kind::ApproxTopKAccumulate>([](ApproxTopKAccumulate& a) {
         a.this_ = col("s");
         a.expression = num("10");
       }); },
       D::Snowflake, "approx_top_k_accumulate(s, 10)", lower_kw},
  });
}

// A child's error ends the writer unchanged, at every place a child is written.
TEST(AggregateWriters, ChildErrorsAreReturnedUnchanged) {
  // Each entry puts the failing child in a different place: the argument, the filter, the
  // ordering, HAVING, a COUNT tuple, a separator, an argument of a call held by name and the
  // second operand of a pair. A writer that gains a new child position needs an entry here, or an
  // error lost at that place goes unnoticed.
  std::vector<std::function<Expression()>> failing = {
      [] { return agg<Kind::Sum>(failing_child()); },
      [] { return agg<Kind::Sum>(col("x"), [](AggFunc& f) { f.filter = failing_child(); }); },
      [] { return agg<Kind::Sum>(col("x"), [](AggFunc& f) { f.order_by = order_by(failing_child()); }); },
      [] { return agg<Kind::Sum>(col("x"), [](AggFunc& f) { f.having_max = std::make_pair(failing_child(), true); }); },
      [] { return count([](CountFunc& c) {
             c.distinct = true;
             // With DISTINCT and two items PostgreSQL takes the CASE rewrite, so this entry covers
             // that path. The failing item is second, after a has been handled without error.
             c.this_ = tuple(items(col("a"), failing_child()));
           }); },
      [] { return listagg([](ListAggFunc& l) { l.separator = failing_child(); }); },
      [] { return named("COUNT", items(col("a"), failing_child())); },
      [] { return pair_node<Corr, Kind::Corr>(col("x"), failing_child()); },
  };
  for (std::size_t i = 0; i < failing.size(); ++i) {
    // Adds the index to any failure message, which is the only way to tell the entries apart,
    // since they have no labels. EXPECT_EQ lets the loop go on, so one run reports every entry
    // that fails.
    SCOPED_TRACE(i);
    // Compares the full error text, so a writer that adds its own prefix or replaces the child's
    // message fails as surely as one that loses the error.
    EXPECT_EQ(strict_error(failing[i](), D::PostgreSQL), kFailingChildError);
  }
}

}  // namespace
}  // namespace vernatic::gentest
