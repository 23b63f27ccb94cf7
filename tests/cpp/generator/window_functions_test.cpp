// Window function writers: OVER and KEEP around a call, LEAD and LAG, NTH_VALUE, NTILE, FIRST and
// LAST, FIRST_VALUE and LAST_VALUE, APPLY and GAP_FILL.
#include "function_cases.hpp"

namespace vernatic::gentest {
namespace {

Expression lead_lag(Kind k, std::optional<std::string> offset, std::optional<std::string> dflt,
                    std::optional<bool> ignore) {
  LeadLagFunc f;
  f.this_ = col("x");
  if (offset) f.offset = num(*offset);
  if (dflt) f.default_ = num(*dflt);
  f.ignore_nulls = ignore;
  return k == Kind::Lead ? Expression::make<Kind::Lead>(std::move(f)) : Expression::make<Kind::Lag>(std::move(f));
}

TEST(OffsetFunctions, LeadAndLag) {
  auto lead_all = [] { return lead_lag(Kind::Lead, "2", "0", true); };
  auto lag_respect = [] { return lead_lag(Kind::Lag, "2", std::nullopt, false); };
  check_cases({
      {"lag alone", [] { return lead_lag(Kind::Lag, {}, {}, {}); }, std::nullopt, "LAG(x)"},
      {"lag alone", [] { return lead_lag(Kind::Lag, {}, {}, {}); }, D::BigQuery, "LAG(x)"},
      {"lead, after", lead_all, D::PostgreSQL, "LEAD(x, 2, 0) IGNORE NULLS"},
      {"lead, after", lead_all, D::Snowflake, "LEAD(x, 2, 0) IGNORE NULLS"},
      {"lead, after", lead_all, std::nullopt, "LEAD(x, 2, 0) IGNORE NULLS"},
      {"lead, inside", lead_all, D::BigQuery, "LEAD(x, 2, 0 IGNORE NULLS)"},
      {"lead, inside", lead_all, D::DuckDB, "LEAD(x, 2, 0 IGNORE NULLS)"},
      {"default without offset", [] { return lead_lag(Kind::Lead, {}, "0", {}); }, std::nullopt, "LEAD(x)"},
      {"respect nulls", lag_respect, D::PostgreSQL, "LAG(x, 2) RESPECT NULLS"},
      {"respect nulls inside", lag_respect, D::DuckDB, "LAG(x, 2 RESPECT NULLS)"},
      {"lower keywords", [] { return lead_lag(Kind::Lag, {}, {}, true); }, std::nullopt, "lag(x) ignore nulls",
       lower_kw},
      {"name case not consulted", [] { return lead_lag(Kind::Lag, "1", {}, {}); }, D::DataFusion, "LAG(x, 1)"},
  });
}

Expression nth_value(std::optional<bool> ignore, std::optional<bool> from_first) {
  NthValueFunc f;
  f.this_ = col("x");
  f.offset = num("2");
  f.ignore_nulls = ignore;
  f.from_first = from_first;
  return Expression::make<Kind::NthValue>(std::move(f));
}

TEST(ValueFunctions, NthValueAndNtile) {
  auto last_ignoring = [] { return nth_value(true, false); };
  auto first = [] { return nth_value(std::nullopt, true); };
  auto ntile = [](bool buckets, bool order) {
    return [=] {
      NTileFunc f;
      if (buckets) f.num_buckets = num("4");
      if (order) f.order_by = std::vector<Ordered>{};
      if (order) f.order_by->push_back(ordered(col("y"), buckets));
      return Expression::make<Kind::NTile>(std::move(f));
    };
  };
  check_cases({
      {"from last, then null treatment", last_ignoring, D::Snowflake, "NTH_VALUE(x, 2) FROM LAST IGNORE NULLS"},
      // FROM LAST picks another row: where the target cannot say it, the call carries the note.
      {"FROM LAST not written", last_ignoring, D::PostgreSQL,
       "NTH_VALUE(x, 2) /* NTH_VALUE ... FROM LAST is not supported in this dialect */ IGNORE NULLS"},
      {"inside", last_ignoring, D::BigQuery,
       "NTH_VALUE(x, 2 IGNORE NULLS) /* NTH_VALUE ... FROM LAST is not supported in this dialect */"},
      {"from last for oracle", last_ignoring, D::Oracle, "NTH_VALUE(x, 2) FROM LAST IGNORE NULLS"},
      {"from first", first, D::Snowflake, "NTH_VALUE(x, 2) FROM FIRST"},
      {"from first dropped", first, D::DuckDB, "NTH_VALUE(x, 2)"},
      {"lower keywords", last_ignoring, D::Snowflake, "nth_value(x, 2) from last ignore nulls", lower_kw},
      {"ntile", ntile(true, false), D::PostgreSQL, "NTILE(4)"},
      {"ntile ordered", ntile(true, true), D::PostgreSQL, "NTILE(4 ORDER BY y DESC)"},
      {"ntile empty", ntile(false, false), std::nullopt, "NTILE()"},
      {"ntile order only", ntile(false, true), std::nullopt, "NTILE( ORDER BY y)"},
  });
}

Expression window(Expression call, std::function<void(Over&)> over, std::optional<bool> keep_first = std::nullopt) {
  WindowFunction w;
  w.this_ = std::move(call);
  over(w.over);
  if (keep_first) {
    Keep k;
    k.first = *keep_first;
    k.order_by.push_back(ordered(col("d")));
    w.keep = std::move(k);
  }
  return Expression::make<Kind::WindowFunction>(std::move(w));
}

Expression sum_x() {
  AggFunc f;
  f.this_ = col("x");
  return Expression::make<Kind::Sum>(std::move(f));
}

TEST(WindowFunction, OverShapes) {
  check_cases({
      {"empty window", [] { return window(sum_x(), [](Over&) {}); }, std::nullopt, "SUM(x) OVER ()"},
      {"row number", [] { return window(Expression::make<Kind::RowNumber>(RowNumber{}), [](Over& o) {
         o.order_by.push_back(ordered(col("y")));
       }); },
       D::PostgreSQL, "ROW_NUMBER() OVER (ORDER BY y)"},
      {"partition and order", [] { return window(sum_x(), [](Over& o) {
         o.partition_by = items(col("a"));
         o.order_by.push_back(ordered(col("y"), true));
       }); },
       D::MySQL, "SUM(x) OVER (PARTITION BY a ORDER BY y DESC)"},
      {"keep without window", [] { return window(sum_x(), [](Over&) {}, false); }, D::Oracle,
       "SUM(x) KEEP (DENSE_RANK LAST ORDER BY d)"},
      {"keep with partition", [] { return window(sum_x(), [](Over& o) { o.partition_by = items(col("a")); }, true); },
       D::Oracle, "SUM(x) KEEP (DENSE_RANK FIRST ORDER BY d) OVER (PARTITION BY a)"},
      {"keep lower", [] { return window(sum_x(), [](Over&) {}, true); }, D::Oracle,
       "SUM(x) keep (dense_rank first order by d)", lower_kw},
      {"named window", [] { return window(sum_x(), [](Over& o) { o.window_name = ident("w"); }); }, std::nullopt,
       "SUM(x) OVER w"},
      {"named window quoted as declared", [] {
         return window(sum_x(), [](Over& o) { o.window_name = ident("my w", true); });
       },
       D::PostgreSQL, "SUM(x) OVER \"my w\""},
      {"named window with order", [] { return window(sum_x(), [](Over& o) {
         o.window_name = ident("w");
         o.order_by.push_back(ordered(col("y")));
       }); },
       std::nullopt, "SUM(x) OVER (w ORDER BY y)"},
      {"frame only", [] { return window(sum_x(), [](Over& o) {
         WindowFrame f;
         f.kind = WindowFrameKind::Rows;
         f.start = WindowFrameBound::UnboundedPreceding{};
         f.end = WindowFrameBound::CurrentRow{};
         o.frame = std::move(f);
       }); },
       std::nullopt, "SUM(x) OVER (ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW)"},
      {"over lower", [] { return window(sum_x(), [](Over&) {}); }, std::nullopt, "SUM(x) over ()", lower_kw},
  });
}

Expression first_last(Kind k, std::function<void(AggFunc&)> fill) {
  AggFunc f;
  f.this_ = col("x");
  fill(f);
  return k == Kind::First ? Expression::make<Kind::First>(std::move(f)) : Expression::make<Kind::Last>(std::move(f));
}

Expression value_fn(Kind k, std::optional<bool> ignore, bool ordered_by_y = false) {
  ValueFunc f;
  f.this_ = col("x");
  f.ignore_nulls = ignore;
  if (ordered_by_y) f.order_by.push_back(ordered(col("y")));
  return k == Kind::FirstValue ? Expression::make<Kind::FirstValue>(std::move(f))
                               : Expression::make<Kind::LastValue>(std::move(f));
}

TEST(FirstAndLast, AggregatesAndValueFunctions) {
  auto first_ignoring = [] { return first_last(Kind::First, [](AggFunc& f) { f.ignore_nulls = true; }); };
  auto first_value_ignoring = [] { return value_fn(Kind::FirstValue, true); };
  check_cases({
      {"first", [] { return first_last(Kind::First, [](AggFunc&) {}); }, D::Spark, "FIRST(x)"},
      {"first ignoring nulls", first_ignoring, D::Hive, "FIRST(x, TRUE)"},
      {"first ignoring nulls", first_ignoring, D::Spark, "FIRST(x) IGNORE NULLS"},
      {"first ignoring nulls", first_ignoring, D::Databricks, "FIRST(x) IGNORE NULLS"},
      {"first ignoring nulls", first_ignoring, D::DuckDB, "FIRST(x)"},
      {"first distinct", [] { return first_last(Kind::First, [](AggFunc& f) {
         f.ignore_nulls = true;
         f.distinct = true;
         f.filter = col("z");
         f.order_by.push_back(ordered(col("y")));
       }); },
       D::Hive, "FIRST(DISTINCT x, TRUE)"},
      {"first of NULL", [] { return first_last(Kind::First, [](AggFunc& f) {
         f.this_ = null_node();
         f.ignore_nulls = true;
       }); },
       D::Hive, "FIRST(NULL, TRUE)"},
      {"last respecting nulls", [] { return first_last(Kind::Last, [](AggFunc& f) { f.ignore_nulls = false; }); },
       D::Hive, "LAST(x) RESPECT NULLS"},
      {"last as written", [] { return first_last(Kind::Last, [](AggFunc& f) {
         f.ignore_nulls = true;
         f.name = "Last";
       }); },
       D::Hive, "Last(x, TRUE)", names_as_written},
      {"first_value after", first_value_ignoring, D::PostgreSQL, "FIRST_VALUE(x) IGNORE NULLS"},
      {"first_value after", first_value_ignoring, D::Snowflake, "FIRST_VALUE(x) IGNORE NULLS"},
      {"first_value inside", first_value_ignoring, D::BigQuery, "FIRST_VALUE(x IGNORE NULLS)"},
      {"first_value inside", first_value_ignoring, D::DuckDB, "FIRST_VALUE(x IGNORE NULLS)"},
      {"first_value argument", first_value_ignoring, D::Hive, "FIRST_VALUE(x, TRUE)"},
      {"first_value respect", [] { return value_fn(Kind::FirstValue, false); }, D::Hive,
       "FIRST_VALUE(x) RESPECT NULLS"},
      {"last_value ordered", [] { return value_fn(Kind::LastValue, std::nullopt, true); }, D::MySQL,
       "LAST_VALUE(x ORDER BY y)"},
      {"last_value ordered inside", [] { return value_fn(Kind::LastValue, true, true); }, D::BigQuery,
       "LAST_VALUE(x ORDER BY y IGNORE NULLS)"},
      {"last_value ordered after", [] { return value_fn(Kind::LastValue, true, true); }, D::PostgreSQL,
       "LAST_VALUE(x ORDER BY y) IGNORE NULLS"},
      {"names from different settings", first_ignoring, D::Hive, "FIRST(x, true)", lower_kw},
      {"names from different settings", first_value_ignoring, D::Hive, "first_value(x, true)", lower_kw},
  });
}

TEST(ApplyAndGapFill, PositionalForms) {
  auto gap_fill = [](std::function<void(GapFill&)> fill) {
    return [fill] { return node_of<Kind::GapFill>([&](GapFill& g) {
      g.this_ = col("t");
      fill(g);
    }); };
  };
  check_cases({
      {"apply", [] { return node_of<Kind::Apply>([](Apply& a) {
         a.this_ = col("a");
         a.expression = id_node("f");
       }); },
       std::nullopt, "a APPLY(f)"},
      {"apply lower", [] { return node_of<Kind::Apply>([](Apply& a) {
         a.this_ = col("a");
         a.expression = id_node("f");
       }); },
       D::ClickHouse, "a apply(f)", lower_kw},
      {"all arguments", gap_fill([](GapFill& g) {
         g.ts_column = col("ts");
         g.bucket_width = num("60");
         g.partitioning_columns = col("a");
         g.value_columns = col("b");
       }),
       D::BigQuery, "GAP_FILL(t, ts, 60, a, b)"},
      {"width moves up", gap_fill([](GapFill& g) { g.bucket_width = num("60"); }), std::nullopt, "GAP_FILL(t, 60)"},
      {"origin and null handling unwritten", gap_fill([](GapFill& g) {
         g.origin = col("o");
         g.ignore_nulls = boolean(true);
       }),
       std::nullopt, "GAP_FILL(t)"},
      {"lower", gap_fill([](GapFill& g) { g.ts_column = col("ts"); }), std::nullopt, "gap_fill(t, ts)", lower_kw},
  });
}

TEST(WindowWriters, ChildErrorsAreReturnedUnchanged) {
  std::vector<std::function<Expression()>> failing = {
      [] { return window(failing_child(), [](Over&) {}); },
      [] { return window(sum_x(), [](Over& o) { o.partition_by = items(failing_child()); }); },
      [] {
        LeadLagFunc f;
        f.this_ = col("x");
        f.offset = failing_child();
        return Expression::make<Kind::Lead>(std::move(f));
      },
      [] { return first_last(Kind::First, [](AggFunc& f) {
             f.this_ = failing_child();
             f.ignore_nulls = true;
           }); },
      [] { return node_of<Kind::GapFill>([](GapFill& g) {
             g.this_ = col("t");
             g.value_columns = failing_child();
           }); },
  };
  for (std::size_t i = 0; i < failing.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(strict_error(failing[i](), D::Hive), kFailingChildError);
  }
}

}  // namespace
}  // namespace vernatic::gentest
