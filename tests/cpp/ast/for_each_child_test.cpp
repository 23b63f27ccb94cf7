// The complete child traversal: every node of every payload is reached, once, in field
// order, through every shape of field that can hold one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sql/ast/ast.hpp"
#include "sql/ast/for_each_child.hpp"

namespace vernatic {
namespace {

// The name given here is what label() returns later, so the short strings passed to col() are the
// same ones the wanted lists spell out.
Expression col(const char* name) { return Expression::column(name); }

// Only a Column is told apart by its own name. Any other node shows its kind name, so two integer
// literals both read "Literal".
std::string label(const Expression& n) {
  if (n.is(Kind::Column)) return n.get<Kind::Column>().name.name;
  return n.kind_name();
}

// Gathers the direct children in the order the traversal hands them over. Comparing the whole
// vector therefore catches a missed child, a repeated one and a wrong order alike.
std::vector<std::string> labels(const Expression& e) {
  std::vector<std::string> out;
  for_each_child(e, [&](const Expression& c) { out.push_back(label(c)); });
  return out;
}

// The search resumes one character past each hit, so overlapping matches count: "aa" is found
// twice in "aaa". An empty what would match at each position and give text.size() + 1.
std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A default payload holds a Null node in each of its required node places and nothing in its
// optionals and lists. Each Null node shows in the debug text as "Null(Null)", so replacing
// every child the traversal reaches must leave none behind.
TEST(ForEachChild, EveryKindReachesEachNodeOfItsDefaultPayload) {
  int kinds_with_children = 0;
  // Kinds are numbered from 1, so the loop starts there and includes kKindCount itself.
  for (std::uint16_t i = 1; i <= kKindCount; ++i) {
    const Kind k = static_cast<Kind>(i);
    if (k == Kind::Null) continue;  // its own text is "Null(Null)"
    Expression e(k);
    // Must be taken before the mutable walk below, which overwrites these nodes. It is the number
    // of visits that walk has to make.
    const std::size_t nulls = count_of(debug_string(e), "Null(Null)");
    std::vector<const Expression*> seen_const;
    // The cast selects the const form of the traversal. Its addresses are kept to compare with the
    // mutable walk: assigning to a child changes what the node holds, not where it sits, so both
    // lists must match in content and order.
    for_each_child(static_cast<const Expression&>(e), [&](const Expression& c) { seen_const.push_back(&c); });
    std::vector<const Expression*> seen;
    int n = 0;
    for_each_child(e, [&](Expression& c) {
      seen.push_back(&c);
      // Also catches a second visit, since by then the node is a Column and no longer Null.
      EXPECT_TRUE(c.is(Kind::Null)) << kind_name(k);
      c = Expression::column("child" + std::to_string(n++));
    });
    // Fewer visits than Null nodes means a field was skipped; more means a node was reached twice.
    EXPECT_EQ(seen.size(), nulls) << kind_name(k);
    EXPECT_EQ(seen, seen_const) << kind_name(k);
    const std::string after = debug_string(e);
    EXPECT_EQ(count_of(after, "Null(Null)"), 0u) << kind_name(k) << ": " << after;
    // The quotes are part of the searched text, so "child1" does not match inside "child10". A
    // count of 0 would mean the replacement did not land in the payload, or was itself replaced
    // later.
    for (int j = 0; j < n; ++j)
      EXPECT_EQ(count_of(after, "\"child" + std::to_string(j) + "\""), 1u) << kind_name(k);
    if (n > 0) ++kinds_with_children;
  }
  // Most kinds carry a required child; a traversal that reached nothing would pass above.
  EXPECT_GT(kinds_with_children, 500);
}

// Inside this unnamed namespace the name hides the AST record Case, which is why the CASE payload
// below has to be written ::vernatic::Case.
struct Case {
  const char* name;
  Expression tree;
  std::vector<std::string> want;
};

// Each block fills one payload and adds a row whose wanted labels follow the order of the fields,
// not the order of the assignments. A new shape of field needs a new block here.
TEST(ForEachChild, EveryFieldShape) {
  std::vector<Case> cases;
  {
    UnaryOp u;
    u.this_ = col("x");
    cases.push_back({"a required node", Expression::make<Kind::Not>(std::move(u)), {"x"}});
  }
  {
    In in;
    in.this_ = col("a");
    in.expressions.push_back(col("b"));
    in.expressions.push_back(col("c"));
    // Cloned while query is still unset and before in is moved away, so the two rows differ in
    // nothing but the optional node.
    In without = clone(in);
    in.query = col("q");
    cases.push_back({"a list and a present optional", Expression::make<Kind::In>(std::move(in)), {"a", "b", "c", "q"}});
    cases.push_back({"an absent optional", Expression::make<Kind::In>(std::move(without)), {"a", "b", "c"}});
  }
  {
    ::vernatic::Case c;
    c.operand = col("o");
    // A pair is walked to its end before the next one starts: w1, t1, w2, t2, not w1, w2, t1, t2.
    c.whens.emplace_back(col("w1"), col("t1"));
    c.whens.emplace_back(col("w2"), col("t2"));
    c.else_ = col("e");
    cases.push_back(
        {"pairs in a list", Expression::make<Kind::Case>(std::move(c)), {"o", "w1", "t1", "w2", "t2", "e"}});
  }
  {
    Struct s;
    // The text half of the pair is no node and gives no label. Present or absent, it must not keep
    // the node beside it from being reached.
    s.fields.emplace_back(std::string("n"), col("a"));
    s.fields.emplace_back(std::nullopt, col("b"));
    cases.push_back({"pairs of an optional text and a node", Expression::make<Kind::Struct>(std::move(s)), {"a", "b"}});
  }
  {
    AggFunc f;
    f.this_ = col("x");
    f.filter = col("f");
    // Ordered is a record, not a node. The traversal goes through it, so "o" counts as a direct
    // child of the Sum and the record itself leaves no label.
    Ordered o;
    o.this_ = col("o");
    f.order_by.push_back(std::move(o));
    // Of this pair only the node is visited; the bool is passed over.
    f.having_max = std::pair<Expression, bool>(col("h"), true);
    f.limit = col("l");
    cases.push_back({"an optional pair and records in a list", Expression::make<Kind::Sum>(std::move(f)),
                     {"x", "f", "o", "h", "l"}});
  }
  {
    // From, Join, Where and Limit are records as well, so their nodes appear as children of the
    // Select. The join gives two in a row, its relation "u" and then its condition "c".
    Select s;
    s.expressions.push_back(col("a"));
    From from;
    from.expressions.push_back(col("t"));
    s.from = std::move(from);
    Join j;
    j.this_ = col("u");
    j.on = col("c");
    s.joins.push_back(std::move(j));
    Where w;
    w.this_ = col("w");
    s.where_clause = std::move(w);
    Limit l;
    l.this_ = col("l");
    s.limit = std::move(l);
    cases.push_back({"optional records and a list of records", Expression::make<Kind::Select>(std::move(s)),
                     {"a", "t", "u", "c", "w", "l"}});
  }
  {
    TableRef t;
    // The table name is an identifier and not a node, which is why "t" is missing from the wanted
    // labels.
    t.name.name = "t";
    HistoricalData h;
    h.this_ = col("h1");
    h.expression = col("h2");
    t.when = std::move(h);
    t.hints.push_back(col("x"));
    Changes ch;
    ch.information = col("i");
    t.changes = std::move(ch);
    cases.push_back({"boxed optional records", Expression::make<Kind::Table>(std::move(t)), {"h1", "h2", "x", "i"}});
  }
  {
    Insert ins;
    ins.table.hints.push_back(col("h"));
    // Two rows of unequal length, {v1, v2} and {v3}, must come out flattened, row by row. The
    // empty list is pushed first and then filled through back().
    ins.values.push_back({});
    ins.values.back().push_back(col("v1"));
    ins.values.back().push_back(col("v2"));
    ins.values.push_back({});
    ins.values.back().push_back(col("v3"));
    ins.query = col("q");
    ins.partition.emplace_back(make_identifier("p"), col("p1"));
    // The same key without a value. It adds no label, so the partition list yields p1 alone.
    ins.partition.emplace_back(make_identifier("p"), std::nullopt);
    ins.returning.push_back(col("r"));
    With w;
    Cte cte;
    cte.this_ = col("c");
    w.ctes.push_back(std::move(cte));
    ins.with = std::move(w);
    ins.settings.push_back(col("s"));
    cases.push_back({"a record field, lists of lists, pairs with an optional node",
                     Expression::make<Kind::Insert>(std::move(ins)),
                     {"h", "v1", "v2", "v3", "q", "p1", "r", "c", "s"}});
  }
  {
    // The body is a variant, and the traversal has to look at which alternative is held: one node
    // here, a list of nodes in Statements, plain text in Block.
    CreateFunction f;
    f.body = FunctionBody{FunctionBody::Expression{col("b")}};
    f.options.push_back(col("o"));
    cases.push_back(
        {"an enum variant holding a node", Expression::make<Kind::CreateFunction>(std::move(f)), {"b", "o"}});
    CreateFunction g;
    FunctionBody::Statements st;
    st._0.push_back(col("s1"));
    st._0.push_back(col("s2"));
    g.body = FunctionBody{std::move(st)};
    cases.push_back({"an enum variant holding a list", Expression::make<Kind::CreateFunction>(std::move(g)),
                     {"s1", "s2"}});
    CreateFunction b;
    b.body = FunctionBody{FunctionBody::Block{"begin end"}};
    cases.push_back({"an enum variant holding no node", Expression::make<Kind::CreateFunction>(std::move(b)), {}});
  }
  {
    CreateTable t;
    ColumnDef c;
    c.default_ = col("d");
    c.on_update = col("u");
    // Two levels of optional. Here both are set and "e" is reached; in the column named empty the
    // outer one is set and the inner one is not, so nothing may be visited.
    c.ephemeral.emplace(col("e"));
    ColumnDef empty;
    empty.ephemeral.emplace(std::nullopt);
    t.columns.push_back(std::move(c));
    t.columns.push_back(std::move(empty));
    cases.push_back({"an optional optional node", Expression::make<Kind::CreateTable>(std::move(t)), {"d", "u", "e"}});
  }
  {
    // CAST(x AS STRUCT<a ARRAY<STRUCT<b ... o2>> ... o1>): nodes inside boxed data types.
    StructField inner;
    inner.name = "b";
    // "o2" is wanted before "o1" because the outer field's data type, which contains this inner
    // struct, is walked before the outer field's own options.
    inner.options.push_back(col("o2"));
    DataType::Struct inner_struct;
    inner_struct.fields.push_back(std::move(inner));
    StructField outer;
    outer.name = "a";
    outer.data_type = DataType{DataType::Array{Box<DataType>(DataType{std::move(inner_struct)}), std::nullopt}};
    outer.options.push_back(col("o1"));
    DataType::Struct outer_struct;
    outer_struct.fields.push_back(std::move(outer));
    Cast c;
    c.this_ = col("x");
    c.to = DataType{std::move(outer_struct)};
    cases.push_back({"nodes inside data types", Expression::make<Kind::Cast>(std::move(c)), {"x", "o2", "o1"}});
  }
  // The payload of this kind is itself an Expression, so the payload is the one child.
  cases.push_back({"a node payload", Expression::make<Kind::BracedWildcard>(col("inner")), {"inner"}});
  cases.push_back({"an empty payload", Expression::make<Kind::Null>(), {}});
  cases.push_back({"a payload without nodes", Expression::string_literal("s"), {}});
  // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the row's name
  // tells which shape broke.
  for (auto& c : cases) EXPECT_EQ(labels(c.tree), c.want) << c.name;
}

TEST(ForEachChild, ChildrenCanBeReplacedInPlace) {
  BinaryOp op;
  op.left = col("a");
  op.right = col("b");
  Expression e = Expression::make<Kind::Add>(std::move(op));
  // First an edit inside the child, then below an assignment over the whole child. Both act
  // through the reference, so the parent must show the change without being rebuilt.
  for_each_child(e, [](Expression& c) {
    if (c.is(Kind::Column)) c.get<Kind::Column>().name.name += "2";
  });
  // The extra parentheses keep the preprocessor from taking the comma in the braces as a separator
  // between macro arguments.
  EXPECT_EQ(labels(e), (std::vector<std::string>{"a2", "b2"}));
  for_each_child(e, [](Expression& c) { c = Expression::integer_literal(1); });
  EXPECT_EQ(labels(e), (std::vector<std::string>{"Literal", "Literal"}));
  // One level only: the grandchildren of a child are not reached.
  UnaryOp outer;
  outer.this_ = std::move(e);
  EXPECT_EQ(labels(Expression::make<Kind::Not>(std::move(outer))), std::vector<std::string>{"Add"});
}

}  // namespace
}  // namespace vernatic
