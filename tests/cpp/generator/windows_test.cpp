// Window specifications (OVER and named windows), window nodes, frames and WITHIN GROUP.
#include "test_util.hpp"

namespace vernatic::gentest {
namespace {

// A writer-level run of the OVER specification, which has no node of its own.
std::string spec_text(const Over& o, std::optional<D> d = std::nullopt) {
  Select s = select_a_from_t();
  NamedWindow w;
  w.name = ident("w");
  CloneWork work;
  clone_val(o, w.spec, work);
  drain_clone(work);
  s.windows.emplace().push_back(std::move(w));
  const std::string text = gen(select_node(std::move(s)), d);
  const std::string head = "SELECT a FROM t WINDOW w AS (";
  if (text.rfind(head, 0) != 0 || text.back() != ')') return "unexpected: " + text;
  return text.substr(head.size(), text.size() - head.size() - 1);
}

WindowFrame frame(WindowFrameKind kind, WindowFrameBound start, std::optional<WindowFrameBound> end = std::nullopt) {
  WindowFrame f;
  f.kind = kind;
  f.start = std::move(start);
  f.end = std::move(end);
  return f;
}

TEST(WindowSpec, PartsInOrderWithSingleBlanks) {
  Over o;
  o.partition_by = items(col("a"), col("b"));
  o.order_by.push_back(ordered(col("c"), true));
  EXPECT_EQ(spec_text(o), "PARTITION BY a, b ORDER BY c DESC");

  Over named;
  named.window_name = ident("base");
  EXPECT_EQ(spec_text(named), "base");
  named.partition_by = items(col("a"));
  named.alias = ident("never written");
  EXPECT_EQ(spec_text(named), "base PARTITION BY a");

  Over only_frame;
  only_frame.frame = frame(WindowFrameKind::Rows, WindowFrameBound::CurrentRow{});
  EXPECT_EQ(spec_text(only_frame), "ROWS CURRENT ROW");
  EXPECT_EQ(spec_text(Over{}), "");
}

TEST(WindowSpec, BaseWindowNamesAreWrittenAsNames) {
  // A base window is referred to by the spelling it was declared with.
  Over o;
  o.window_name = ident("My Window", true);
  o.order_by.push_back(ordered(col("x")));
  EXPECT_EQ(spec_text(o, D::PostgreSQL), "\"My Window\" ORDER BY x");
  EXPECT_EQ(spec_text(o, D::MySQL), "`My Window` ORDER BY x");
}

TEST(WindowSpec, SortItemsFollowTheDialectsNullRules) {
  Over o;
  o.order_by.push_back(ordered(col("x"), true, true));
  EXPECT_EQ(spec_text(o, D::PostgreSQL), "ORDER BY x DESC");
  EXPECT_EQ(spec_text(o, D::Spark), "ORDER BY x DESC NULLS FIRST");
}

TEST(WindowSpec, NamedWindowsInTheSelectAndTheirPlaceAroundQualify) {
  auto query = [](bool qualify_after_window) {
    Select s = select_a_from_t();
    s.windows.emplace();
    for (const char* n : {"w1", "w2"}) {
      NamedWindow w;
      w.name = ident(n);
      w.spec.partition_by = items(col("p"));
      s.windows->push_back(std::move(w));
    }
    s.qualify.emplace().this_ = bin<Kind::Gt>(col("a"), num("1"));
    s.qualify_after_window = qualify_after_window;
    return select_node(std::move(s));
  };
  EXPECT_EQ(gen(query(false), D::Snowflake),
            "SELECT a FROM t QUALIFY a > 1 WINDOW w1 AS (PARTITION BY p), w2 AS (PARTITION BY p)");
  EXPECT_EQ(gen(query(true), D::Snowflake),
            "SELECT a FROM t WINDOW w1 AS (PARTITION BY p), w2 AS (PARTITION BY p) QUALIFY a > 1");
  EXPECT_EQ(gen(query(true), D::Snowflake, true),
            "SELECT\n  a\nFROM t\nWINDOW\n  w1 AS (PARTITION BY p),\n  w2 AS (PARTITION BY p)\nQUALIFY\n  a > 1");
}

struct FrameCase {
  const char* name;
  std::optional<D> d;
  WindowFrame f;
  const char* out;
};

TEST(WindowFrames, BoundsKindWordsAndDialectSettings) {
  std::vector<FrameCase> cases;
  cases.push_back({"single bound", D::MySQL, frame(WindowFrameKind::Rows, WindowFrameBound::UnboundedPreceding{}),
                   "ROWS UNBOUNDED PRECEDING"});
  cases.push_back({"single bound as BETWEEN", D::PostgreSQL,
                   frame(WindowFrameKind::Rows, WindowFrameBound::UnboundedPreceding{}),
                   "ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW"});
  cases.push_back({"current row stays alone", D::PostgreSQL,
                   frame(WindowFrameKind::Rows, WindowFrameBound::CurrentRow{}), "ROWS CURRENT ROW"});
  WindowFrame ties = frame(WindowFrameKind::Range, WindowFrameBound::Preceding{num("1")},
                           WindowFrameBound(WindowFrameBound::Following{num("1")}));
  ties.exclude = WindowFrameExclude::Ties;
  cases.push_back(
      {"offsets and EXCLUDE", std::nullopt, std::move(ties), "RANGE BETWEEN 1 PRECEDING AND 1 FOLLOWING EXCLUDE TIES"});
  cases.push_back({"Exasol lower-cases the kind and side words", D::Exasol,
                   frame(WindowFrameKind::Rows, WindowFrameBound::UnboundedPreceding{},
                         WindowFrameBound(WindowFrameBound::CurrentRow{})),
                   "rows BETWEEN UNBOUNDED preceding AND CURRENT ROW"});
  WindowFrame spelled = frame(WindowFrameKind::Rows, WindowFrameBound::Preceding{num("2")},
                              WindowFrameBound(WindowFrameBound::CurrentRow{}));
  spelled.kind_text = "rows";
  spelled.start_side_text = "Preceding";
  cases.push_back(
      {"source spellings kept", std::nullopt, std::move(spelled), "rows BETWEEN 2 Preceding AND CURRENT ROW"});
  cases.push_back({"values and bare sides", std::nullopt,
                   frame(WindowFrameKind::Rows, WindowFrameBound::Value{num("5")},
                         WindowFrameBound(WindowFrameBound::BareFollowing{})),
                   "ROWS BETWEEN 5 AND FOLLOWING"});
  for (auto& c : cases) {
    Over o;
    o.frame = std::move(c.f);
    EXPECT_EQ(spec_text(o, c.d), c.out) << c.name;
  }
  WindowSpec w;
  w.frame = frame(WindowFrameKind::Groups, WindowFrameBound::UnboundedPreceding{},
                  WindowFrameBound(WindowFrameBound::UnboundedFollowing{}));
  w.frame->exclude = WindowFrameExclude::NoOthers;
  EXPECT_EQ(gen_with(Expression::make<Kind::WindowSpec>(std::move(w)), lower_case(std::nullopt)),
            "groups between unbounded preceding and unbounded following exclude no others");
}

TEST(WindowNodes, WriteTheirSortItemsAsTheTreeHoldsThem) {
  auto node = [](Kind k) {
    WindowSpec w;
    w.partition_by = items(col("a"));
    w.order_by.push_back(ordered(col("b"), true, false));
    Ordered asc = ordered(col("c"));
    asc.explicit_asc = true;
    w.order_by.push_back(std::move(asc));
    return k == Kind::Window ? Expression::make<Kind::Window>(std::move(w))
                             : Expression::make<Kind::WindowSpec>(std::move(w));
  };
  for (Kind k : {Kind::Window, Kind::WindowSpec}) {
    EXPECT_EQ(gen(node(k), D::PostgreSQL), "PARTITION BY a ORDER BY b DESC NULLS LAST, c ASC");
    EXPECT_EQ(gen(node(k), D::DuckDB), "PARTITION BY a ORDER BY b DESC NULLS LAST, c ASC");
  }
  WindowSpec f;
  f.frame = frame(WindowFrameKind::Rows, WindowFrameBound::CurrentRow{});
  EXPECT_EQ(gen(Expression::make<Kind::Window>(std::move(f))), "ROWS CURRENT ROW");
  EXPECT_EQ(gen(Expression::make<Kind::Window>(WindowSpec{})), "");
}

TEST(WithinGroup, OrderedSetSuffixUnderTheSortItemRules) {
  auto node = [] {
    WithinGroup w;
    w.this_ = col("agg");
    w.order_by.push_back(ordered(col("x"), true, true));
    return Expression::make<Kind::WithinGroup>(std::move(w));
  };
  EXPECT_EQ(gen(node()), "agg WITHIN GROUP (ORDER BY x DESC NULLS FIRST)");
  EXPECT_EQ(gen(node(), D::PostgreSQL), "agg WITHIN GROUP (ORDER BY x DESC)");
  EXPECT_EQ(gen_with(node(), lower_case(D::Oracle)), "agg within group (order by x desc)");
}

}  // namespace
}  // namespace vernatic::gentest
