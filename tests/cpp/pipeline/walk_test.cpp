// The rewrite walk: the order in which the pass sees nodes, what each kind's walk visits and
// leaves alone, the error policies of the lists, the data-type rewrite, and deep trees.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../generator/test_util.hpp"
#include "sql/ast/for_each_child.hpp"
#include "sql/pipeline/kit/walk.hpp"
#include "sql/pipeline/schedule.hpp"
#include "sql/stack.hpp"
#include "sql/worker.hpp"

namespace vernatic {
namespace {

using namespace gentest;
using Log = std::vector<std::string>;

// A short name for what the pass was handed.
std::string label(const Expression& n) {
  // Kinds with a text of their own are labelled by that text, the rest by their kind name, which
  // is why the expected logs mix entries such as a and 7 with Mul or Select. The "table " prefix
  // keeps a table t apart from a column t.
  switch (n.kind()) {
    case Kind::Column: return n.get<Kind::Column>().name.name;
    case Kind::Identifier: return n.get<Kind::Identifier>().name;
    case Kind::Literal: return display_text(n);
    case Kind::Table: return "table " + n.get<Kind::Table>().name.name;
    case Kind::DataType: return std::string("type ") + n.get<Kind::DataType>().variant_name();
    default: return n.kind_name();
  }
}

// Records every node it is handed, fails on a column named `fail_on`, and renames a column named
// `rename` (to show which parts were rewritten and kept).
struct Recorder {
  Log log;
  // With this default, a tree that holds a column named boom in a visited place fails without
  // further setup.
  std::string fail_on = "boom";
  // Empty means that nothing is renamed.
  std::string rename;
  Result<Expression> operator()(Expression n) {
    // The entry is made before the failure check, so the column that fails is itself in the log: a
    // failing f(a, boom, c) leaves a and boom.
    log.push_back(label(n));
    if (const Column* c = n.get_if<Kind::Column>()) {
      if (c->name.name == fail_on) return unexpected(Error::generate("failed at " + fail_on));
      // The new column is an answer and is not handed to the pass again, so logs show x once and
      // never x2.
      if (!rename.empty() && c->name.name == rename) return col(rename + "2");
    }
    return n;
  }
};

// Gives back just the log. If the walk fails, the test is marked as failed but the log up to that
// point is still returned, so the caller's comparison shows how far the walk came.
Log walk_log(Expression tree) {
  Recorder r;
  // The recorder goes in as an lvalue and its log is read afterwards, so the walk has to call this
  // very object and not a copy of it.
  auto out = rewrite_walk(std::move(tree), r);
  EXPECT_TRUE(out) << out.error().to_string();
  return r.log;
}

Expression parsed(std::string_view sql, DialectType d = DialectType::Generic) {
  auto e = lib::parse_one(sql, d);
  // A statement that does not parse marks the test as failed without stopping it; the caller then
  // goes on with a default-built Expression.
  EXPECT_TRUE(e) << sql << ": " << e.error().to_string();
  return e ? std::move(*e) : Expression();
}

Expression func(std::string_view name, std::vector<Expression> args) {
  return Expression::make<Kind::Function>(make_function(name, std::move(args)));
}
// FORMAT and DEFAULT stay unset, so a walk over the result meets the operand, the type and the
// cast itself.
Expression cast_to(Expression e, DataType t) {
  Cast c;
  c.this_ = std::move(e);
  c.to = std::move(t);
  return Expression::make<Kind::Cast>(std::move(c));
}
Expression upper(Expression e) {
  UnaryFunc f;
  f.this_ = std::move(e);
  return Expression::make<Kind::Upper>(std::move(f));
}
// The walk sees the projection first, then table t and its From, then the condition. A condition
// that fails therefore does so after the projection has already been rewritten.
Expression where_select(Expression projection, Expression condition) {
  return select_node(Select{}.column(std::move(projection)).from_(table("t")).where_(std::move(condition)));
}

// SELECT a, b FROM t JOIN u ON c LATERAL VIEW lv WHERE w GROUP BY g1, g2 HAVING h QUALIFY q
// ORDER BY o WINDOW win AS (ORDER BY wo), WITH cte AS (SELECT x), and the parts left alone.
Expression every_select_part() {
  // Columns whose name ends in _kept sit in slots the walk leaves alone. None of them is in the
  // log that PassSeesNodesInPostOrder expects for this tree, so a walk that began to visit one of
  // these slots would be given away by the column's name.
  Select s = Select{}.column(col("a")).column(col("b")).from_(table("t")).where_(col("w"));
  Join j;
  j.this_ = table("u");
  j.on = col("c");
  j.pivots.push_back(col("pivot_kept"));
  j.match_condition = col("match_kept");
  s.joins.push_back(std::move(j));
  LateralView lv;
  lv.this_ = col("lv");
  s.lateral_views.push_back(std::move(lv));
  GroupBy g;
  g.expressions.push_back(col("g1"));
  g.expressions.push_back(col("g2"));
  s.group_by = std::move(g);
  // The clause has to be given a value before its fields are written through the arrow. The same
  // holds for QUALIFY, LIMIT, OFFSET, the window list and the DISTINCT ON list below.
  s.having = Having{};
  s.having->this_ = col("h");
  s.qualify = Qualify{};
  s.qualify->this_ = col("q");
  OrderBy ob;
  ob.expressions.push_back(ordered(col("o")));
  s.order_by = std::move(ob);
  NamedWindow win;
  win.name = ident("win");
  win.spec.order_by.push_back(ordered(col("wo")));
  // The partition of a named window is left alone, while the same field of a window function is
  // visited: there the column p does appear in the expected log.
  win.spec.partition_by.push_back(col("partition_kept"));
  s.windows = std::vector<NamedWindow>{};
  s.windows->push_back(std::move(win));
  With with;
  Cte cte;
  cte.alias = ident("cte");
  cte.this_ = select_node(Select{}.column(col("x")));
  with.ctes.push_back(std::move(cte));
  // WITH stands first in SQL text, but the walk comes to the CTE body after the lateral views and
  // before ORDER BY, so x and its Select are found late in the log.
  s.with = std::move(with);
  s.limit = Limit{};
  s.limit->this_ = col("limit_kept");
  s.offset = Offset{};
  s.offset->this_ = col("offset_kept");
  s.distinct_on = std::vector<Expression>{};
  s.distinct_on->push_back(col("distinct_on_kept"));
  s.prewhere = col("prewhere_kept");
  return select_node(std::move(s));
}

TEST(RewriteWalk, TakesApartExactlyTheKindsWithoutARewriteRow) {
  // The kinds the walk takes apart itself are listed beside the rewrite rows; the two tables
  // must not drift apart.
  std::ifstream in(std::string(QL_TEST_DATA_DIR) + "/../ast/rewrite_rows.txt");
  ASSERT_TRUE(in.good());
  std::set<std::string> listed;
  for (std::string line; std::getline(in, line);) {
    // Searching backwards from position 0 can match at the start of the line alone, so this is a
    // prefix test. The five characters of "main:" are then cut off and the rest split at blanks,
    // which lets the kind names spread over several such lines.
    if (line.rfind("main:", 0) != 0) continue;
    std::istringstream names(line.substr(5));
    for (std::string k; names >> k;) listed.insert(k);
  }
  std::set<std::string> taken_apart;
  for (std::uint16_t i = 1; i <= kKindCount; ++i) {
    const Kind k = static_cast<Kind>(i);
    // A kind whose step is Matcher has its children reached through its rewrite row. Any other
    // step means that the walk handles the kind itself, and a row for it would describe the same
    // children twice, so the row must be empty.
    if (walk_step(k) == WalkStep::Matcher) continue;
    taken_apart.insert(kind_name(k));
    EXPECT_TRUE(rewrite_row(k).empty()) << kind_name(k);
  }
  // Comparing the sets catches drift in both directions: a kind taken apart by the walk but not
  // listed, and a kind listed but left to the matcher.
  EXPECT_EQ(taken_apart, listed);
  // The count is pinned as well, so adding a kind to both the walk and the list still fails here
  // until this number is raised with them.
  EXPECT_EQ(taken_apart.size(), 67u);
}

TEST(RewriteWalk, PassSeesNodesInPostOrder) {
  // This local type hides the syntax tree's own Case inside the test, so the tree node has to be
  // written as ::vernatic::Case further down. The other tests with a local Case need the same
  // spelling.
  struct Case {
    const char* name;
    Expression tree;
    Log want;
  };
  std::vector<Case> cases;
  // Multiplication binds tighter, so the tree is Add(1, Mul(2, 3)) below a Select. Children before
  // parents then gives 1, 2, 3, Mul, Add, Select.
  cases.push_back({"operands before the operator", parsed("SELECT 1 + 2 * 3"), {"1", "2", "3", "Mul", "Add", "Select"}});
  cases.push_back({"a leaf alone", num("7"), {"7"}});
  // The name rules must reach the calls inside these.
  cases.push_back({"a quantified comparison: operand, then its subquery",
                   parsed("SELECT a = ANY (SELECT b FROM t)"), {"a", "b", "table t", "From", "Select", "Subquery", "Any", "Select"}});
  // MySQL's LOCATE takes the substring first, yet x, the string searched, leads the log: the walk
  // follows the order of the node's operands, not that of the SQL text. The call gives three
  // operands, and the absent one leaves no entry.
  cases.push_back({"a string position: its four operands", parsed("SELECT LOCATE(s, x, p)", DialectType::MySQL),
                   {"x", "s", "p", "StrPosition", "Select"}});
  // The tree is ((a + b = c) AND (NOT d)) OR (e || f). The left side of OR is finished, down to
  // its And, before e is seen.
  cases.push_back({"a chain of the walk's own kinds",
                   parsed("SELECT a + b = c AND NOT d OR e || f"),
                   {"a", "b", "Add", "c", "Eq", "d", "Not", "And", "e", "f", "Concat", "Or", "Select"}});
  // The order is the walk's own and not the order of the clauses in SQL: the join follows QUALIFY,
  // and the named window's ordering comes last. From, Join and Ordered are handed over as nodes,
  // while WHERE, GROUP BY, HAVING and QUALIFY show up just through the expressions inside them.
  cases.push_back({"the parts of a SELECT",
                   every_select_part(),
                   {"a", "b", "table t", "From", "w", "g1", "g2", "h", "q",
                    "table u", "c", "Join", "lv", "x", "Select", "o", "Ordered", "wo", "Ordered", "Select"}});
  {
    Union u;
    u.left = select_node(Select{}.column(col("l")));
    u.right = select_node(Select{}.column(col("r")));
    u.with = With{};
    Cte cte;
    cte.this_ = col("cte_body");
    u.with->ctes.push_back(std::move(cte));
    OrderBy ob;
    ob.expressions.push_back(ordered(col("order_kept")));
    u.order_by = std::move(ob);
    u.limit = col("limit_kept");
    cases.push_back({"a set operation: branches, then its CTEs", Expression::make<Kind::Union>(std::move(u)),
                     {"l", "Select", "r", "Select", "cte_body", "Union"}});
  }
  // The target type is handed to the pass as a node of its own, between the operand and the cast.
  cases.push_back({"a cast: operand, type, cast", cast_to(col("x"), DataType(DataType::Int{})),
                   {"x", "type Int", "Cast"}});
  {
    LikeOp like;
    like.left = col("x");
    like.right = col("y");
    like.escape = col("escape_kept");
    cases.push_back({"LIKE without its ESCAPE", Expression::make<Kind::Like>(std::move(like)), {"x", "y", "Like"}});
    // The target type is not set here, so the expected "type Boolean" is the type a Cast has when
    // it is default-built.
    Cast c;
    c.this_ = col("x");
    c.format = col("format_kept");
    c.default_ = col("default_kept");
    cases.push_back({"a cast without FORMAT and DEFAULT", Expression::make<Kind::TryCast>(std::move(c)),
                     {"x", "type Boolean", "TryCast"}});
    Subquery sq;
    sq.this_ = select_node(Select{}.column(col("inner")));
    sq.limit = Limit{};
    sq.limit->this_ = col("limit_kept");
    cases.push_back({"a subquery without its own LIMIT", Expression::make<Kind::Subquery>(std::move(sq)),
                     {"inner", "Select", "Subquery"}});
  }
  // A call without arguments and a tuple without items give the walk nothing to descend into, but
  // the pass must still be handed both.
  cases.push_back({"empty lists still rebuild their node",
                   select_node(Select{}.column(func("f", {})).column(Expression::make<Kind::Tuple>(Tuple{}))),
                   {"Function", "Tuple", "Select"}});
  {
    // A matcher kind inside the chain: its children re-enter the walk.
    Between b;
    b.this_ = col("x");
    b.low = num("1");
    // The upper bound y + 2 puts one of the walk's own kinds below BETWEEN, which itself sits
    // below an AND. The walk must go into the matcher's children and come back before z, so y, 2
    // and Add stand before Between, and z after it.
    b.high = bin<Kind::Add>(col("y"), num("2"));
    cases.push_back({"BETWEEN inside a chain",
                     bin<Kind::And>(Expression::make<Kind::Between>(std::move(b)), col("z")),
                     {"x", "1", "y", "2", "Add", "Between", "z", "And"}});
  }
  {
    ::vernatic::Case c;
    c.operand = col("op");
    c.whens.emplace_back(col("w1"), col("t1"));
    c.whens.emplace_back(col("w2"), col("t2"));
    c.else_ = col("e");
    cases.push_back({"CASE: operand, each pair, ELSE", Expression::make<Kind::Case>(std::move(c)),
                     {"op", "w1", "t1", "w2", "t2", "e", "Case"}});
  }
  {
    WindowFunction w;
    w.this_ = func("row_number", {});
    w.over.partition_by.push_back(col("p"));
    w.over.order_by.push_back(ordered(col("o")));
    cases.push_back({"a window: call, partition, ordering items", Expression::make<Kind::WindowFunction>(std::move(w)),
                     {"Function", "p", "o", "Ordered", "WindowFunction"}});
    // The call that WITHIN GROUP orders is left alone: within_kept is missing from the log and
    // just the ordering item is visited.
    WithinGroup g;
    g.this_ = col("within_kept");
    g.order_by.push_back(ordered(col("o")));
    cases.push_back({"WITHIN GROUP: its ordering only", Expression::make<Kind::WithinGroup>(std::move(g)),
                     {"o", "Ordered", "WithinGroup"}});
  }
  {
    // The column o inside the item is visited, but no Ordered entry follows it. In a window
    // function the same kind of item is handed to the pass after its column.
    AggFunc sum;
    sum.this_ = col("x");
    sum.order_by.push_back(ordered(col("o")));
    cases.push_back({"an aggregate's ordering items are not handed over",
                     Expression::make<Kind::Sum>(std::move(sum)), {"x", "o", "Sum"}});
    // The joined source and the condition are visited, but no Join entry follows them, in contrast
    // to the joins of a SELECT.
    JoinedTable jt;
    jt.left = table("a");
    Join j;
    j.this_ = table("b");
    j.on = col("c");
    jt.joins.push_back(std::move(j));
    cases.push_back({"the joins of a joined table are not handed over",
                     Expression::make<Kind::JoinedTable>(std::move(jt)), {"table a", "table b", "c", "JoinedTable"}});
  }
  {
    // Having has no row and is not taken apart when it stands alone as a node, so the pass gets it
    // as a leaf and the column hidden is never seen.
    Having h;
    h.this_ = col("hidden");
    cases.push_back({"a kind without a row keeps its children", Expression::make<Kind::Having>(std::move(h)), {"Having"}});
  }
  for (auto& c : cases) EXPECT_EQ(walk_log(std::move(c.tree)), c.want) << c.name;
}

// A pass that names kinds it passes over is never handed their nodes, but their children are
// still rewritten, and an ORDER BY item keeps what was rewritten inside it.
TEST(RewriteWalk, KindsThePassPassesOverAreKeptWithTheirChildrenRewritten) {
  // The question is put about a kind and not about a node, so the answer holds for all nodes of
  // that kind in a walk. The recorder inside logs and renames whatever the walk does hand over.
  struct Skipper {
    Recorder inner;
    std::set<Kind> over;
    Result<Expression> operator()(Expression n) { return inner(std::move(n)); }
    bool passes_over(Kind k) const { return over.count(k) != 0; }
  };
  // In the first case the literal 1, the alias and the ordering item are missing from the log, yet
  // each x becomes x2, also inside the alias and the item. In the second the columns themselves
  // are passed over, so the recorder never meets an x and the text comes back as it went in. In
  // the third x is rewritten although neither the CASE nor the SELECT around it is handed over.
  const struct {
    const char* sql;
    std::set<Kind> over;
    Log want;
    const char* out;
  } kCases[] = {
      {"SELECT x AS a, 1 + x FROM t ORDER BY x", {Kind::Alias, Kind::Ordered, Kind::Literal},
       {"x", "x", "Add", "table t", "From", "x", "Select"}, "SELECT x2 AS a, 1 + x2 FROM t ORDER BY x2"},
      {"SELECT CASE WHEN x THEN y ELSE 2 END FROM t", {Kind::Column, Kind::Literal},
       {"Case", "table t", "From", "Select"}, "SELECT CASE WHEN x THEN y ELSE 2 END FROM t"},
      {"SELECT CASE WHEN x THEN y END FROM t", {Kind::Case, Kind::Select},
       {"x", "y", "table t", "From"}, "SELECT CASE WHEN x2 THEN y END FROM t"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.sql);
    Skipper pass;
    pass.inner.rename = "x";
    pass.over = c.over;
    auto out = rewrite_walk(parsed(c.sql), pass);
    ASSERT_TRUE(out) << out.error().to_string();
    EXPECT_EQ(pass.inner.log, c.want);
    // The log cannot show whether rewritten children were put back into a node the pass never saw;
    // the generated SQL does.
    EXPECT_EQ(gen(*out), c.out);
  }
}

TEST(RewriteWalk, CountingPassSeesWhatEachKindVisits) {
  struct Case {
    const char* name;
    Expression tree;
    int want;
  };
  auto round_of = [](Expression e) {
    RoundFunc r;
    r.this_ = std::move(e);
    return Expression::make<Kind::Round>(std::move(r));
  };
  auto int64 = [] { return DataType(DataType::BigInt{}); };
  // Each tree has four nodes to hand over: the column x, the type, the cast and the call around
  // it. A walk that did not go through the call would count 1.
  std::vector<Case> cases;
  // ROUND's row reaches the cast inside it, as the plain call's arguments are.
  cases.push_back({"ROUND(CAST(x AS INT64))", round_of(cast_to(col("x"), int64())), 4});
  cases.push_back({"round(...) as a plain call", func("ROUND", [&] {
                     std::vector<Expression> a;
                     a.push_back(cast_to(col("x"), int64()));
                     return a;
                   }()),
                   4});
  cases.push_back({"UPPER(CAST(x AS INT64))", upper(cast_to(col("x"), int64())), 4});
  for (auto& c : cases) {
    int seen = 0;
    // A pass that cannot fail may answer a plain Expression. The walk's own answer is a Result all
    // the same and is tested as one.
    auto out = rewrite_walk(std::move(c.tree), [&](Expression n) {
      ++seen;
      return n;
    });
    ASSERT_TRUE(out) << c.name;
    EXPECT_EQ(seen, c.want) << c.name;
  }
}

// A pass that fails on a column named boom, run over trees with that column in one place each.
TEST(RewriteWalk, FailuresEndTheWalkOrAreAbsorbedByTheirList) {
  struct Case {
    const char* name;
    Expression tree;
    // Where this is true the wanted tree is left empty, since the loop compares just the error
    // text for such a case.
    bool fails;
    Expression want;  // the result when the walk succeeds (x renamed x2 wherever it was rewritten)
  };
  // These builders take the expressions that vary as arguments, so that a tree and its expected
  // result come from the same code and differ just in x against x2.
  auto cte_query = [](Expression body, Expression outer) {
    Select s = Select{}.column(std::move(outer));
    With with;
    Cte cte;
    cte.alias = ident("c");
    cte.this_ = std::move(body);
    with.ctes.push_back(std::move(cte));
    s.with = std::move(with);
    return select_node(std::move(s));
  };
  auto two_cols = [](const char* a, const char* b) { return select_node(Select{}.column(col(a)).column(col(b))); };
  auto join_on = [](Expression on) {
    Select s = select_a_from_t();
    Join j;
    j.this_ = table("u");
    j.on = std::move(on);
    s.joins.push_back(std::move(j));
    return select_node(std::move(s));
  };
  auto order_by = [](Expression item, Expression projection) {
    Select s = Select{}.column(std::move(projection));
    OrderBy ob;
    ob.expressions.push_back(ordered(std::move(item)));
    s.order_by = std::move(ob);
    return select_node(std::move(s));
  };
  auto case_of = [](Expression w, Expression t) {
    ::vernatic::Case c;
    c.whens.emplace_back(std::move(w), std::move(t));
    return Expression::make<Kind::Case>(std::move(c));
  };
  auto window_order = [](Expression item) {
    WindowFunction w;
    w.this_ = func("rank", {});
    w.over.order_by.push_back(ordered(std::move(item)));
    return Expression::make<Kind::WindowFunction>(std::move(w));
  };
  // The second pair has the fixed value "v", so a column boom given as k2 fails in a key after the
  // first pair has been walked.
  auto json_object = [](Expression k1, Expression v1, Expression k2) {
    JsonObjectFunc f;
    f.pairs.emplace_back(std::move(k1), std::move(v1));
    f.pairs.emplace_back(std::move(k2), str("v"));
    return Expression::make<Kind::JsonObject>(std::move(f));
  };
  auto update_set = [](Expression value, Expression where) {
    Update u;
    u.set.emplace_back(ident("a"), std::move(value));
    u.where_clause = Where{};
    u.where_clause->this_ = std::move(where);
    return Expression::make<Kind::Update>(std::move(u));
  };
  std::vector<Case> cases;
  // The outer projection is rewritten first, to x2. In the body x is rewritten too before boom
  // fails, and then the whole body is put back, so its x must not come out as x2.
  cases.push_back({"inside a CTE body: the body is kept as it was", cte_query(two_cols("x", "boom"), col("x")), false,
                   cte_query(two_cols("x", "boom"), col("x2"))});
  // A join is no tolerant slot: a failure in its condition ends the walk for the whole query.
  cases.push_back({"inside a join condition", join_on(col("boom")), true, {}});
  cases.push_back({"inside a joined source", [&] {
                     Select s = select_a_from_t();
                     Join j;
                     j.this_ = where_select(col("x"), col("boom"));
                     s.joins.push_back(std::move(j));
                     return select_node(std::move(s));
                   }(),
                   true, {}});
  // The ORDER BY list of a query absorbs the failure for that one item. The projection, rewritten
  // earlier, keeps its x2.
  cases.push_back({"inside an ORDER BY item: the item is kept", order_by(col("boom"), col("x")), false,
                   order_by(col("boom"), col("x2"))});
  // The same kind of item is strict inside a window function, so the policy belongs to the list
  // that holds the item and not to the item's kind.
  cases.push_back({"inside a window's ORDER BY item", window_order(col("boom")), true, {}});
  // The condition and the result of a branch are separate slots. The failure in the condition puts
  // back the condition alone, and the walk goes on to the result.
  cases.push_back({"in a CASE condition: the condition is kept, its result rewritten", case_of(col("boom"), col("x")),
                   false, case_of(col("boom"), col("x2"))});
  cases.push_back({"in a JSON_OBJECT key", json_object(col("x"), col("x"), col("boom")), true, {}});
  // An assignment's value is tolerant while the WHERE of the same statement is strict. With boom
  // as the value the statement succeeds and its WHERE is still rewritten to x2.
  cases.push_back({"in an UPDATE assignment: the value is kept", update_set(col("boom"), col("x")), false,
                   update_set(col("boom"), col("x2"))});
  cases.push_back({"in an UPDATE WHERE", update_set(col("x"), col("boom")), true, {}});
  cases.push_back({"in a WHERE", where_select(col("x"), col("boom")), true, {}});
  cases.push_back({"in a LIMIT, which is not visited", [] {
                     Select s = Select{}.column(col("x"));
                     s.limit = Limit{};
                     s.limit->this_ = col("boom");
                     return select_node(std::move(s));
                   }(),
                   false, [] {
                     // The expected tree still has boom in its LIMIT: the walk does not look
                     // there, so the pass is never given the chance to fail.
                     Select s = Select{}.column(col("x2"));
                     s.limit = Limit{};
                     s.limit->this_ = col("boom");
                     return select_node(std::move(s));
                   }()});
  for (auto& c : cases) {
    Recorder r;
    r.rename = "x";
    auto out = rewrite_walk(std::move(c.tree), r);
    // The assertion ends the test when success and failure are mixed up, so the branches below can
    // read the error or the tree without a further check.
    ASSERT_EQ(!out, c.fails) << c.name << (out ? "" : ": " + out.error().to_string());
    if (!out)
      EXPECT_EQ(out.error().to_string(), "Generation error: failed at boom") << c.name;
    else
      EXPECT_EQ(debug_string(*out), debug_string(c.want)) << c.name;
  }
}

// A pass that tells the walk which nodes it keeps is never handed them. A tolerant slot is put
// back as it came when its walk fails, whether the failure comes after kept nodes, after a change
// in the slot, or after a nested tolerant slot that the pass only kept.
TEST(RewriteWalk, KeptNodesAreNotHandedOverAndFailedSlotsComeBackAsTheyWere) {
  struct Keeper {
    Recorder inner;
    Result<Expression> operator()(Expression n) { return inner(std::move(n)); }
    // Columns named k...
    bool keeps(const Expression& n) const {
      // Unlike passes_over, this is asked about a node and can look inside it: k1 and k2 are kept,
      // while x, a column as well, is handed to the pass.
      const Column* c = n.get_if<Kind::Column>();
      return c && c->name.name.starts_with("k");
    }
  };
  // In the first case the outer x is seen first and becomes x2; in the CTE body x is rewritten and
  // then boom fails, so the body comes back with x, and its table t is never reached. The fourth
  // case differs because boom stands in a CASE condition, a tolerant slot of its own: the failure
  // ends there, the body goes on and keeps its x2. In the last case k2 is kept, but the ordering
  // item around it is still handed over.
  const struct {
    const char* sql;
    Log want;
    const char* out;
  } kCases[] = {
      {"WITH c AS (SELECT k1, x, boom FROM t) SELECT x, k2 FROM c", {"x", "table c", "From", "x", "boom", "Select"},
       "WITH c AS (SELECT k1, x, boom FROM t) SELECT x2, k2 FROM c"},
      {"WITH c AS (SELECT k1, boom FROM t) SELECT k2 FROM c", {"table c", "From", "boom", "Select"},
       "WITH c AS (SELECT k1, boom FROM t) SELECT k2 FROM c"},
      {"WITH c AS (SELECT CASE WHEN k1 THEN k2 END AS v, x, boom FROM t) SELECT v FROM c",
       {"v", "table c", "From", "Case", "Alias", "x", "boom", "Select"},
       "WITH c AS (SELECT CASE WHEN k1 THEN k2 END AS v, x, boom FROM t) SELECT v FROM c"},
      {"WITH c AS (SELECT CASE WHEN boom THEN x END AS v, x FROM t) SELECT v FROM c",
       {"v", "table c", "From", "boom", "x", "Case", "Alias", "x", "table t", "From", "Select", "Select"},
       "WITH c AS (SELECT CASE WHEN boom THEN x2 END AS v, x2 FROM t) SELECT v FROM c"},
      {"SELECT k1 FROM t ORDER BY k2, x", {"table t", "From", "Ordered", "x", "Ordered", "Select"},
       "SELECT k1 FROM t ORDER BY k2, x2"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.sql);
    Keeper pass;
    pass.inner.rename = "x";
    auto out = rewrite_walk(parsed(c.sql), pass);
    ASSERT_TRUE(out) << out.error().to_string();
    EXPECT_EQ(pass.inner.log, c.want);
    EXPECT_EQ(gen(*out), c.out);
  }
}

TEST(RewriteWalk, StrictListStopsAtItsFirstError) {
  // f(a, boom, c): the third argument is never handed to the pass, nor the call.
  Recorder r;
  std::vector<Expression> args;
  args.push_back(col("a"));
  args.push_back(col("boom"));
  args.push_back(col("c"));
  auto out = rewrite_walk(func("f", std::move(args)), r);
  ASSERT_FALSE(out);
  EXPECT_EQ(r.log, (Log{"a", "boom"}));

  Recorder in_matcher;
  // The same rule for a list inside a matcher kind: the operand x and the item a are seen, boom
  // ends the walk, and neither c nor the In node is handed over.
  In in;
  in.this_ = col("x");
  in.expressions.push_back(col("a"));
  in.expressions.push_back(col("boom"));
  in.expressions.push_back(col("c"));
  // This operand comes after the list, so its absence from the log shows that the failure ends the
  // whole node and not just the list.
  in.query = col("q");
  ASSERT_FALSE(rewrite_walk(Expression::make<Kind::In>(std::move(in)), in_matcher));
  EXPECT_EQ(in_matcher.log, (Log{"x", "a", "boom"}));
}

TEST(RewriteWalk, AnswersOfAnotherKindWhereAKindIsExpected) {
  // Builds a pass that answers each node of the kind k with a function call and leaves the others
  // as they are. The kind is captured by value because the pass outlives this call.
  auto to_function = [](Kind k) {
    return [k](Expression n) -> Result<Expression> {
      if (n.is(k)) return func("replaced", {});
      return n;
    };
  };
  Select with_join = select_a_from_t();
  Join j;
  j.this_ = table("u");
  with_join.joins.push_back(std::move(j));
  auto from = rewrite_walk(select_node(select_a_from_t()), to_function(Kind::From));
  // The FROM slot of a SELECT can hold nothing but a From, so an answer of another kind is an
  // error here. Joins and the ordering items of a window function are just as strict, each with
  // its own message.
  ASSERT_FALSE(from);
  EXPECT_EQ(from.error().to_string(), "Internal error: expected FROM expression result");
  auto join = rewrite_walk(select_node(std::move(with_join)), to_function(Kind::Join));
  ASSERT_FALSE(join);
  EXPECT_EQ(join.error().to_string(), "Parse error at line 0, column 0: Join transformation returned non-join expression");
  WindowFunction w;
  w.this_ = func("rank", {});
  w.over.order_by.push_back(ordered(col("o")));
  auto window = rewrite_walk(Expression::make<Kind::WindowFunction>(std::move(w)), to_function(Kind::Ordered));
  ASSERT_FALSE(window);
  EXPECT_EQ(window.error().to_string(),
            "Parse error at line 0, column 0: Ordered transformation returned non-Ordered expression");

  // An ORDER BY item of a query keeps its place, with its rewritten expression.
  Select s = Select{}.column(col("a"));
  OrderBy ob;
  // The item is descending, a setting outside its expression that has to survive the rewrite.
  ob.expressions.push_back(ordered(col("x"), true));
  s.order_by = std::move(ob);
  // The walk hands over x first and then the item around it. The function answered for the item is
  // dropped without an error, but the item stays in the list with x2 already inside.
  auto ordered_item = rewrite_walk(select_node(std::move(s)), [](Expression n) -> Result<Expression> {
    if (n.is(Kind::Ordered)) return func("replaced", {});
    if (n.is(Kind::Column) && n.get<Kind::Column>().name.name == "x") return col("x2");
    return n;
  });
  ASSERT_TRUE(ordered_item);
  const Ordered& kept = ordered_item->get<Kind::Select>().order_by->expressions.at(0);
  EXPECT_EQ(label(kept.this_), "x2");
  EXPECT_TRUE(kept.desc);

  // A nested record answered with another kind leaves its slot empty.
  TableRef t = table_ref("t");
  t.when = HistoricalData{};
  t.when->expression = col("ts");
  auto table_out = rewrite_walk(Expression::make<Kind::Table>(std::move(t)), to_function(Kind::HistoricalData));
  ASSERT_TRUE(table_out);
  // The walk succeeds although the slot was emptied: the answer of another kind is neither stored
  // nor reported.
  EXPECT_FALSE(table_out->get<Kind::Table>().when);
}

TEST(RewriteWalk, EveryKindComesBackEqualFromTheIdentityPass) {
  for (std::uint16_t i = 1; i <= kKindCount; ++i) {
    const Kind k = static_cast<Kind>(i);
    // Builds a bare node of the kind, with default contents. The walk consumes its argument, so it
    // is given a clone and this node stays for the comparison.
    const Expression node{k};
    int seen = 0;
    auto out = rewrite_walk(node.clone(), [&](Expression n) {
      ++seen;
      return n;
    });
    ASSERT_TRUE(out) << kind_name(k);
    EXPECT_EQ(*out, node) << kind_name(k);
    // At the least the node itself must be handed over. Some kinds give more, such as a cast,
    // which has a type even when it is default-built.
    EXPECT_GE(seen, 1) << kind_name(k);
  }
  const Expression whole = every_select_part();
  auto out = rewrite_walk(whole.clone(), [](Expression n) { return n; });
  ASSERT_TRUE(out);
  EXPECT_EQ(*out, whole);
}

DataType array_of(DataType t) {
  DataType::Array a;
  *a.element_type = std::move(t);
  // A setting beside the element type, which a rewrite of that type has to carry over.
  a.dimension = 2;
  return DataType(std::move(a));
}
DataType map_of(DataType k, DataType v) {
  DataType::Map m;
  *m.key_type = std::move(k);
  *m.value_type = std::move(v);
  return DataType(std::move(m));
}
DataType struct_of(std::vector<std::pair<const char*, DataType>> fields, bool nested = false) {
  DataType::Struct s;
  // The elements are taken by reference because their types are moved out; fields named a and b
  // get the comments "about a" and "about b".
  for (auto& [name, type] : fields) {
    StructField f;
    f.name = name;
    f.data_type = std::move(type);
    f.comment = std::string("about ") + name;
    s.fields.push_back(std::move(f));
  }
  s.nested = nested;
  return DataType(std::move(s));
}
DataType int_t() { return DataType(DataType::Int{}); }
DataType text_t() { return DataType(DataType::Text{}); }

// Types are handed over from the outside in, the reverse of expression nodes, which follow their
// children. The pass may replace an outer type, and the walk then goes on into the answer, not
// into the type that was replaced.
TEST(DataTypeRewrite, OuterTypesBeforeNestedOnesAndTheAnswersTypesAreTheOnesVisited) {
  struct Case {
    const char* name;
    DataType type;
    Log want;
  };
  std::vector<Case> cases;
  cases.push_back({"a scalar type once", int_t(), {"Int"}});
  cases.push_back({"arrays of arrays", array_of(array_of(int_t())), {"Array", "Array", "Int"}});
  {
    std::vector<std::pair<const char*, DataType>> fields;
    fields.emplace_back("a", int_t());
    fields.emplace_back("b", array_of(text_t()));
    // The walk goes depth first: Array, Map, the key String, then the value Struct with its fields
    // in order, Int for a, and Array followed by Text for b.
    cases.push_back({"a map of a struct, key with all it holds before the value",
                     array_of(map_of(DataType(DataType::String{}), struct_of(std::move(fields)))),
                     {"Array", "Map", "String", "Struct", "Int", "Array", "Text"}});
  }
  cases.push_back({"a struct without fields", struct_of({}, true), {"Struct"}});
  {
    DataType::Nullable n;
    *n.inner = int_t();
    cases.push_back({"the type inside Nullable is visited after it", DataType(std::move(n)), {"Nullable", "Int"}});
    DataType::Union u;
    u.fields.emplace_back("a", int_t());
    cases.push_back({"those inside Union are not", DataType(std::move(u)), {"Union"}});
  }
  for (auto& c : cases) {
    Log seen;
    // The text is taken now because the type is moved into the rewrite on the next line and cannot
    // be compared afterwards.
    const std::string before = debug_string(c.type);
    auto out = rewrite_data_type(std::move(c.type), [&](Expression n) {
      seen.push_back(n.get<Kind::DataType>().variant_name());
      return n;
    });
    ASSERT_TRUE(out) << c.name;
    EXPECT_EQ(seen, c.want) << c.name;
    EXPECT_EQ(debug_string(*out), before) << c.name << ": the identity pass changes nothing";
  }

  // A scalar turned into an array: its new element type is visited next.
  Log seen;
  // Int is answered with an array of Text. The array is an answer and is not handed over again, so
  // the log goes straight from Int to Text. An answer that held another Int would make this pass
  // grow the type without end.
  auto grown = rewrite_data_type(int_t(), [&](Expression n) {
    const DataType& t = n.get<Kind::DataType>();
    seen.push_back(t.variant_name());
    if (t.is<DataType::Int>()) return Expression::make<Kind::DataType>(array_of(text_t()));
    return n;
  });
  ASSERT_TRUE(grown);
  EXPECT_EQ(seen, (Log{"Int", "Text"}));
  EXPECT_TRUE(grown->is<DataType::Array>());

  // An array turned into a scalar: the former element type is not visited.
  seen.clear();
  // The array is replaced by Text, which has nothing inside it, so the log ends after one entry
  // and the Int is never seen.
  auto shrunk = rewrite_data_type(array_of(int_t()), [&](Expression n) {
    seen.push_back(n.get<Kind::DataType>().variant_name());
    return Expression::make<Kind::DataType>(text_t());
  });
  ASSERT_TRUE(shrunk);
  EXPECT_EQ(seen, (Log{"Array"}));
}

TEST(DataTypeRewrite, AnswersThatAreNotTypesAndFailures) {
  auto not_a_type = rewrite_data_type(array_of(int_t()), [](Expression) { return col("c"); });
  ASSERT_TRUE(not_a_type);
  ASSERT_TRUE(not_a_type->is<DataType::Custom>());
  // An answer that is no type does not fail the rewrite: it becomes a custom type of this name.
  // Inside an expression walk the FROM, join and window ordering slots treat such a mismatch as an
  // error.
  EXPECT_EQ(not_a_type->get_if<DataType::Custom>()->name, "UNKNOWN");

  // A failure on a map's key: the value type is never handed over.
  Log seen;
  auto failed = rewrite_data_type(map_of(int_t(), text_t()), [&](Expression n) -> Result<Expression> {
    seen.push_back(n.get<Kind::DataType>().variant_name());
    if (n.get<Kind::DataType>().is<DataType::Int>()) return unexpected(Error::generate("no int"));
    return n;
  });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().to_string(), "Generation error: no int");
  EXPECT_EQ(seen, (Log{"Map", "Int"}));

  // Cast targets go through it inside the walk; other DataType nodes are leaves for the matcher.
  auto in_cast = rewrite_walk(cast_to(col("x"), array_of(DataType(DataType::VarChar{}))), [](Expression n) {
    // The VarChar sits inside an array, so the cast's target comes out as an array of Text just
    // when the type rewrite reaches nested types. Handing over the outer type alone would leave it
    // as it was.
    if (const DataType* t = n.get_if<Kind::DataType>(); t && t->is<DataType::VarChar>())
      return Expression::make<Kind::DataType>(text_t());
    return n;
  });
  ASSERT_TRUE(in_cast);
  EXPECT_EQ(debug_string(in_cast->get<Kind::Cast>().to), debug_string(array_of(text_t())));
}

// Deep enough that a walk with one native frame for each level would need about 10 MB of stack at
// only 100 bytes a frame, more than many threads have. The expected node counts are worked out
// from this number.
constexpr int kDepth = 100000;

// Trees as deep as the walk's tests need: 100,000 levels of each shape.
Expression deep_and_chain() {
  // The first literal is made before the loop, which then adds one AND and one literal in each of
  // its kDepth - 1 rounds: 100,000 literals and 99,999 ANDs, 199,999 nodes in all. There is no
  // column in this tree.
  Expression e = Expression::make<Kind::Boolean>(BooleanLiteral{true});
  for (int i = 1; i < kDepth; ++i) e = bin<Kind::And>(std::move(e), Expression::make<Kind::Boolean>(BooleanLiteral{i % 2 == 0}));
  return e;
}
Expression deep_matcher_nesting() {
  // CASE ... ELSE (CASE ... ELSE ...): every level goes through the child matcher and a tuple.
  Expression e = col("leaf");
  // Each round wraps the tree in a tuple and a CASE that has nothing but an ELSE. Together with
  // the leaf that makes 200,001 nodes.
  for (int i = 0; i < kDepth; ++i) {
    Tuple t;
    t.expressions.push_back(std::move(e));
    ::vernatic::Case c;
    c.else_ = Expression::make<Kind::Tuple>(std::move(t));
    e = Expression::make<Kind::Case>(std::move(c));
  }
  return e;
}
Expression deep_unary_calls() {
  Expression e = col("leaf");
  // One node for each round and the leaf: 100,001 nodes.
  for (int i = 0; i < kDepth; ++i) e = upper(std::move(e));
  return e;
}

TEST(RewriteWalk, HundredThousandLevelsAreRewrittenAndDropped) {
  struct Case {
    const char* name;
    // A function and not a finished tree, since each walk consumes its tree and every shape is
    // walked twice. The pointer also serves below to tell the AND chain from the other shapes.
    Expression (*build)();
    int nodes;
  };
  const Case cases[] = {
      {"a left-deep AND chain", deep_and_chain, 2 * kDepth - 1},
      {"CASE and tuple nesting", deep_matcher_nesting, 2 * kDepth + 1},
      {"nested one-argument calls", deep_unary_calls, kDepth + 1},
  };
  for (const Case& c : cases) {
    int seen = 0;
    // The finished tree is dropped at the end of the loop body, so its destruction has to cope
    // with the full depth as well as the walk.
    auto out = rewrite_walk(c.build(), [&](Expression n) {
      ++seen;
      return n;
    });
    ASSERT_TRUE(out) << c.name;
    EXPECT_EQ(seen, c.nodes) << c.name;
    // The deepest leaf fails: the error comes back unchanged and the rest of the tree is dropped.
    auto failed = rewrite_walk(c.build(), [](Expression n) -> Result<Expression> {
      if (n.is(Kind::Column)) return unexpected(Error::generate("deep"));
      return n;
    });
    // The AND chain holds just booleans, so the pass that fails on a column never fails there and
    // its walk has no error to look at.
    if (c.build != deep_and_chain) {
      ASSERT_FALSE(failed) << c.name;
      EXPECT_EQ(failed.error().to_string(), "Generation error: deep") << c.name;
    }
  }
}

TEST(RewriteWalk, ListFormsNestDeeplyThroughTheStackGuard) {
  // JSON_OBJECT('k', JSON_OBJECT('k', ...)): each level re-enters the walk from a list form, so
  // the walk runs on as many stack segments as it needs.
  constexpr int kLevels = 20000;
  auto build = [] {
    Expression e = col("leaf");
    // Each round adds a literal key and an object around the pair, so with the leaf there are 2 *
    // 20,000 + 1 = 40,001 nodes to hand over.
    for (int i = 0; i < kLevels; ++i) {
      JsonObjectFunc f;
      f.pairs.emplace_back(str("k"), std::move(e));
      e = Expression::make<Kind::JsonObject>(std::move(f));
    }
    return e;
  };
  int seen = 0;
  auto out = rewrite_walk(build(), [&](Expression n) {
    ++seen;
    return n;
  });
  ASSERT_TRUE(out);
  EXPECT_EQ(seen, 2 * kLevels + 1);
  // The leaf is the value of the innermost pair, so its error has to travel out through all 20,000
  // nested lists. None of them may absorb it or change its text.
  auto failed = rewrite_walk(build(), [](Expression n) -> Result<Expression> {
    if (n.is(Kind::Column)) return unexpected(Error::generate("deep"));
    return n;
  });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().to_string(), "Generation error: deep");
}

TEST(RewriteWalk, AndChainKeepsItsOrderWithoutNativeRecursion) {
  // The literals and the ANDs in post-order: the innermost AND right after its two operands.
  std::vector<int> order;
  // Literals are numbered in the order in which they are handed over, and an AND is marked with
  // -1. The chain starts as (b0 AND b1) AND b2, which gives 0, 1, -1, 2, -1.
  int literals = 0;
  auto out = rewrite_walk(deep_and_chain(), [&](Expression n) {
    if (n.is(Kind::Boolean))
      order.push_back(literals++);
    else
      order.push_back(-1);
    return n;
  });
  ASSERT_TRUE(out);
  // This has to be an assertion that ends the test, because the lines below index into the vector.
  ASSERT_EQ(order.size(), static_cast<std::size_t>(2 * kDepth - 1));
  EXPECT_EQ(order[0], 0);
  EXPECT_EQ(order[1], 1);
  EXPECT_EQ(order[2], -1);
  EXPECT_EQ(order[3], 2);
  EXPECT_EQ(order[4], -1);
  EXPECT_EQ(order.back(), -1);
}

TEST(RewriteWalk, SameResultWhicheverStackPathRan) {
  // On a thread whose stack limit is unknown every guarded subtree starts on a new segment.
  auto both = [](auto build, auto pass) {
    auto here = rewrite_walk(build(), pass);
    auto there = run_on_worker(kStackSegmentSize, [&] {
      // Set inside the worker, just before the walk it is meant for, so that the first run has
      // already been made under the ordinary stack settings.
      detail::tl_stack = {detail::kNoStackLimit, true};
      return rewrite_walk(build(), pass);
    });
    // The worker's answer has two layers: whether the worker gave back anything at all, and inside
    // that the walk's own tree or error. That is why the tree is reached with two stars further
    // down.
    EXPECT_TRUE(there.has_value());
    if (!there) return;
    ASSERT_EQ(bool(here), bool(*there));
    if (here)
      EXPECT_EQ(**there, *here);
    else
      EXPECT_EQ(there->error().to_string(), here.error().to_string());
  };
  auto rename = [](Expression n) -> Result<Expression> {
    if (n.is(Kind::Column)) return col(label(n) + "_renamed");
    return n;
  };
  auto fail_deep = [](Expression n) -> Result<Expression> {
    if (n.is(Kind::Column)) return unexpected(Error::generate("deep"));
    return n;
  };
  // A tree with many kinds of slots, a deep tree that succeeds and a deep tree that fails are
  // compared, so both the rewritten nodes and an error are carried across the stack segments.
  both(every_select_part, rename);
  both([] {
    Expression e = col("leaf");
    for (int i = 0; i < 2000; ++i) e = upper(std::move(e));
    return e;
  }, rename);
  both([] {
    Expression e = col("leaf");
    for (int i = 0; i < 2000; ++i) e = upper(std::move(e));
    return e;
  }, fail_deep);
}

// Renames the column x to x2 and says so; every other node comes back unchanged.
RuleAnswer rename_x(Expression n) {
  if (const Column* c = n.get_if<Kind::Column>(); c && c->name.name == "x") return rewritten(col("x2"));
  return unchanged(std::move(n));
}

TEST(RewriteWalk, ChangedOnlyWhenARuleAnsweredOtherThanUnchanged) {
  auto case_of = [](Expression w, Expression t) {
    ::vernatic::Case c;
    c.whens.emplace_back(std::move(w), std::move(t));
    return Expression::make<Kind::Case>(std::move(c));
  };
  auto in_cte = [](Expression body) {
    Select s = Select{}.column(col("a"));
    With with;
    Cte cte;
    cte.alias = ident("c");
    cte.this_ = std::move(body);
    with.ctes.push_back(std::move(cte));
    s.with = std::move(with);
    return select_node(std::move(s));
  };
  auto order_by = [](Expression item) {
    Select s = Select{}.column(col("a"));
    OrderBy ob;
    ob.expressions.push_back(ordered(std::move(item)));
    s.order_by = std::move(ob);
    return select_node(std::move(s));
  };
  struct Case {
    const char* name;
    Expression tree;
    bool changed;
    Expression want;
  };
  std::vector<Case> cases;
  // Both trees are built afresh from the same calls. There is a CTE and an ORDER BY item here, so
  // merely walking through a tolerant slot must not count as a change.
  cases.push_back({"no x anywhere", in_cte(order_by(upper(col("a")))), false, in_cte(order_by(upper(col("a"))))});
  cases.push_back({"x in a WHERE", where_select(col("a"), col("x")), true, where_select(col("a"), col("x2"))});
  // The change lies inside a tolerant slot and must still be reported for the tree as a whole.
  cases.push_back({"x in a CTE body", in_cte(where_select(col("x"), col("b"))), true,
                   in_cte(where_select(col("x2"), col("b")))});
  cases.push_back({"x in an ORDER BY item", order_by(col("x")), true, order_by(col("x2"))});
  cases.push_back({"x in both parts of a CASE branch", case_of(col("x"), upper(col("x"))), true,
                   case_of(col("x2"), upper(col("x2")))});
  cases.push_back({"a CASE without x", case_of(col("a"), upper(col("b"))), false, case_of(col("a"), upper(col("b")))});
  for (auto& c : cases) {
    // The flag starts as the opposite of what is expected, so the walk has to write it in both
    // directions. A walk that left it untouched would fail each of these cases.
    bool changed = !c.changed;
    auto out = rewrite_walk(std::move(c.tree), rename_x, changed);
    ASSERT_TRUE(out) << c.name;
    EXPECT_EQ(changed, c.changed) << c.name;
    EXPECT_EQ(debug_string(*out), debug_string(c.want)) << c.name;
  }

  // A rule that answers a plain Expression may have edited the node in place: any node it is
  // handed counts as a change, and none when it passes over every kind the tree holds.
  bool changed = false;
  auto same = rewrite_walk(every_select_part(), [](Expression n) { return n; }, changed);
  ASSERT_TRUE(same);
  EXPECT_TRUE(changed);
  changed = true;
  // The tree holds no Pivot node: the join's pivot slot was filled with a plain column. The rule
  // is therefore handed nothing, and the flag, set to true before the call, has to come back
  // false.
  same = rewrite_walk(every_select_part(), acting_on({Kind::Pivot}, [](Expression n) { return n; }), changed);
  ASSERT_TRUE(same);
  EXPECT_FALSE(changed);
  EXPECT_EQ(*same, every_select_part());

  // A failing rule that answered unchanged before the failure: the walk's error is the answer.
  changed = false;
  // A rule may report a change and be able to fail at once by answering a Result around its
  // RuleAnswer. The flag is not looked at after the failure; the error is what counts.
  auto failed = rewrite_walk(where_select(col("a"), col("boom")), [](Expression n) -> Result<RuleAnswer> {
    if (const Column* c = n.get_if<Kind::Column>(); c && c->name.name == "boom")
      return unexpected(Error::generate("failed at boom"));
    return unchanged(std::move(n));
  }, changed);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().to_string(), "Generation error: failed at boom");
}


// What a watched walk tells its watch: every changed answer, and every node above one once the
// walk is done with it, whether the pass was handed that node or passed over its kind, and
// nothing else. The nodes above are found afresh in the tree the walk gave back.
// Nodes are told apart by their payloads, which stay put when the walk hands the root back.
struct RecordingWatch final : WalkWatch {
  // Setting all the bits asks to be told of nodes of every kind; the other constructor sets the
  // bit of a single kind. The bits decide which nodes reach above, while built is still called for
  // changed answers.
  RecordingWatch() { judged_.set(); }
  explicit RecordingWatch(Kind only) { judged_.set(static_cast<std::size_t>(only)); }
  void built(const Expression& answer) override { answers.push_back(label(answer)); }
  void above(const Expression& node) override {
    aboves.push_back(node.payload_ptr());
    above_kinds.push_back(node.kind());
  }
  Log answers;
  // Payload addresses, compared and never followed. They mean something just while the tree given
  // back by the walk is alive, so the test keeps that tree until the sets have been compared.
  std::vector<const void*> aboves;
  std::vector<Kind> above_kinds;
};

// The payloads of the nodes of `root` that hold a column named `name` somewhere below them.
void nodes_above_column(const Expression& root, const std::string& name, std::set<const void*>& out,
                        bool& below) {
  // Reports to the caller whether the column lies strictly below root, so a root that is itself
  // the column counts as false. The parent makes up for that by testing each child for being the
  // column. For UPPER(x2) the Upper node is inserted and x2 is not. It recurses natively, which
  // suits the small statements used here.
  below = false;
  for_each_child(root, [&](const Expression& child) {
    bool child_below = false;
    nodes_above_column(child, name, out, child_below);
    const Column* c = child.get_if<Kind::Column>();
    below = below || child_below || (c && c->name.name == name);
  });
  if (below) out.insert(root.payload_ptr());
}

TEST(RewriteWalk, AWatchHearsEachChangedAnswerAndEveryNodeAboveIt) {
  const auto rename = [](Expression n) -> RuleAnswer {
    const Column* c = n.get_if<Kind::Column>();
    // Just the name is compared, so u.x in the join condition counts as x and is answered with a
    // bare x2. That is the second of the two answers expected for the CASE statement.
    if (c && c->name.name == "x") return rewritten(col("x2"));
    return unchanged(std::move(n));
  };
  struct Case {
    const char* sql;
    // How many columns named x the walk meets in the statement, each of them giving one changed
    // answer; 0 also means that the flag must stay false and no node may be told.
    std::size_t answers;
  };
  const Case cases[] = {
      {"SELECT a + x, b FROM t WHERE c = 1", 1},
      {"SELECT a FROM t WHERE b = 1", 0},
      {"SELECT a FROM t ORDER BY x, b", 1},
      {"WITH c AS (SELECT x FROM u) SELECT a FROM c", 1},
      {"SELECT CAST(x AS INT), UPPER(COALESCE(b, x)) FROM t", 2},
      {"SELECT a FROM t WHERE a IN (SELECT MAX(x) FROM u GROUP BY y) AND b = 2", 1},
      {"SELECT CASE WHEN a > 0 THEN x ELSE b END FROM t JOIN u ON t.k = u.x", 2},
      {"SELECT a FROM t UNION SELECT x FROM u", 1},
      {"SELECT SUM(a) OVER (PARTITION BY x ORDER BY b) FROM t", 1},
  };
  for (const Case& c : cases) {
    // With columns only, the pass never sees the nodes above a change, yet the watch must be told
    // of the same nodes. This shows that telling the watch does not depend on handing a node to
    // the pass.
    for (bool handed_every_kind : {true, false}) {
      SCOPED_TRACE(std::string(c.sql) + (handed_every_kind ? " / every kind" : " / columns only"));
      RecordingWatch watch;
      bool changed = false;
      auto out = handed_every_kind ? rewrite_walk(parsed(c.sql), rename, changed, &watch)
                                   : rewrite_walk(parsed(c.sql), acting_on({Kind::Column}, rename), changed, &watch);
      ASSERT_TRUE(out);
      EXPECT_EQ(changed, c.answers > 0);
      // The round brackets make a list of that many copies: two answers give x2, x2, and none
      // gives an empty log.
      EXPECT_EQ(watch.answers, Log(c.answers, "x2"));
      std::set<const void*> want;
      bool below = false;
      // The expected nodes are looked up in the tree that came back, not in the parsed one,
      // because the watch is compared by the payloads that tree holds.
      nodes_above_column(*out, "x2", want, below);
      const std::set<const void*> heard(watch.aboves.begin(), watch.aboves.end());
      EXPECT_EQ(heard, want);
      // A node is told once, however many changes were below it.
      EXPECT_EQ(heard.size(), watch.aboves.size());
    }
  }
  // Only the kinds the watch judges are told; an unwatched walk of the same shape changes alike.
  RecordingWatch selects(Kind::Select);
  bool changed = false;
  auto out = rewrite_walk(parsed("SELECT UPPER(x) FROM t WHERE a IN (SELECT b + x FROM u)"),
                          acting_on({Kind::Column}, rename), changed, &selects);
  ASSERT_TRUE(out);
  // The inner Select lies above b + x, and the outer one above both UPPER(x) and the inner query.
  // That gives two entries, one for each Select, while the Upper, the Add and the other nodes
  // between are not told.
  EXPECT_EQ(selects.above_kinds, std::vector<Kind>({Kind::Select, Kind::Select}));
  // Here there is no watch, no change flag and no limit on kinds, and the resulting tree must
  // still be equal: watching has no effect on what is rewritten.
  auto plain = rewrite_walk(parsed("SELECT UPPER(x) FROM t WHERE a IN (SELECT b + x FROM u)"), rename);
  ASSERT_TRUE(plain);
  EXPECT_EQ(*plain, *out);
}

}  // namespace
}  // namespace vernatic
