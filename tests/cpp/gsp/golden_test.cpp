// Exact printed texts that other engines search, compare or show to users.
#include <gtest/gtest.h>

#include <string>

#include "engine/gsp/parser.hpp"
#include "engine/gsp/printer.hpp"
#include "engine/gsp/walk.hpp"

namespace g = quorlane::gsp;

namespace {

// Compares printed SQL with exact strings, so a changed blank or capital fails even where the text
// would still parse. A table covers whole statements; the other tests take a parsed tree apart and
// print its pieces, or edit it in place, by a mutable walk or by moving nodes, and print the
// result. The helper here expects a single statement; otherwise it records a failure without
// stopping and returns the first statement or an empty one, so callers still get a value.
g::Statement one(const std::string& sql, g::Dialect d = g::Dialect::Generic) {
  auto r = g::parse_statements(sql, d);
  EXPECT_TRUE(r) << sql << ": " << (r ? "" : r.error().message);
  EXPECT_EQ(r ? r->size() : 0u, 1u);
  return r && !r->empty() ? std::move((*r)[0]) : g::Statement{};
}

// Gives a shared empty Select when s is no query or its body is no Select, so a caller's size
// check fails instead of a null being followed. Otherwise the reference points into s, which must
// outlive it.
const g::Select& select_of(const g::Statement& s) {
  static const g::Select empty;
  const auto* q = s.as<g::Query>();
  const auto* sel = q ? q->body.as<g::Select>() : nullptr;
  return sel ? *sel : empty;
}

struct Golden {
  g::Dialect dialect;
  const char* sql;
  // Null means the text is already in printed form and must come back unchanged; PrintExactly then
  // compares with sql itself.
  const char* printed;
};

// Texts other engines search for ("select *", "select distinct", "UNION", "count(", "> 0"),
// print back whole, or show in messages.
const Golden kStatements[] = {
    {g::Dialect::Generic, "select * from orders", "SELECT * FROM orders"},
    {g::Dialect::Generic, "select   distinct  a from t group by a", "SELECT DISTINCT a FROM t GROUP BY a"},
    {g::Dialect::Generic, "select a from t where x=1 union select a from t where x=2",
     "SELECT a FROM t WHERE x = 1 UNION SELECT a FROM t WHERE x = 2"},
    {g::Dialect::Generic, "SELECT * FROM c WHERE (SELECT COUNT(*) FROM o WHERE o.cid = c.id)>0",
     "SELECT * FROM c WHERE (SELECT COUNT(*) FROM o WHERE o.cid = c.id) > 0"},
    {g::Dialect::Generic,
     "SELECT a, y FROM (SELECT a, b AS y, ROW_NUMBER() OVER (ORDER BY a) = 1 AS __quorlane_qualify_8f3a__ FROM t "
     "WINDOW w AS (ORDER BY a)) AS __quorlane_qsub_8f3a__ WHERE __quorlane_qsub_8f3a__.__quorlane_qualify_8f3a__",
     nullptr},
    {g::Dialect::Generic,
     "SELECT DISTINCT * EXCEPT (__quorlane_qualify_8f3a__) FROM (SELECT *, x > 0 AS __quorlane_qualify_8f3a__ FROM t) AS "
     "__quorlane_qsub_8f3a__ WHERE __quorlane_qsub_8f3a__.__quorlane_qualify_8f3a__",
     nullptr},
    {g::Dialect::Generic, "select a from t where a > 5 and b = 'x' and c <= -5 and d <> 0 and e >= 1 and f < 2",
     "SELECT a FROM t WHERE a > 5 AND b = 'x' AND c <= -5 AND d <> 0 AND e >= 1 AND f < 2"},
    {g::Dialect::Generic, "select\n1;\nselect 2;", "SELECT 1; SELECT 2"},
    {g::Dialect::BigQuery, "SELECT arr[OFFSET(0)].f FROM t", nullptr},
    {g::Dialect::PostgreSql, "SELECT x FROM t WHERE ts > now() - INTERVAL '1 day'", nullptr},
};

class GoldenStatements : public ::testing::TestWithParam<Golden> {};

TEST_P(GoldenStatements, PrintExactly) {
  const Golden& c = GetParam();
  auto r = g::parse_statements(c.sql, c.dialect);
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(g::to_sql(*r), c.printed ? c.printed : c.sql);
}

INSTANTIATE_TEST_SUITE_P(Texts, GoldenStatements, ::testing::ValuesIn(kStatements));

// Function names keep the case they were typed in, count beside COUNT. The argument list prints
// with its parentheses and DISTINCT, but the filter prints as the bare condition, without FILTER
// or WHERE.
TEST(GoldenPieces, CallsArgumentsAndFiltersPrintAsWritten) {
  auto s = one("SELECT count(ssn), COUNT(*), sum(DISTINCT o.amount) FILTER (WHERE o.amount > 0), name() FROM users");
  const auto& items = select_of(s).projection;
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(g::to_sql(items[0]), "count(ssn)");
  EXPECT_EQ(g::to_sql(items[1]), "COUNT(*)");
  const auto* sum = items[2].expr.as<g::FunctionCall>();
  ASSERT_TRUE(sum);
  EXPECT_EQ(g::to_sql(sum->args), "(DISTINCT o.amount)");
  EXPECT_EQ(g::to_sql(*sum->filter), "o.amount > 0");
  EXPECT_EQ(g::to_sql(items[2]), "sum(DISTINCT o.amount) FILTER (WHERE o.amount > 0)");
  EXPECT_EQ(g::to_sql(items[3]), "name()");
}

TEST(GoldenPieces, TypesPrintWithoutBlankInsidePrecision) {
  // The first pair is spelled out because it fixes the element type of the list; the braced pairs
  // after it can't do so alone.
  for (auto [text, printed] : {std::pair{"varchar(50)", "VARCHAR(50)"}, {"decimal(10, 2)", "DECIMAL(10,2)"},
                               {"nvarchar(50)", "NVARCHAR(50)"}, {"timestamp with time zone", "TIMESTAMP WITH TIME ZONE"},
                               {"double precision", "DOUBLE PRECISION"}, {"character varying(3)", "CHARACTER VARYING(3)"},
                               {"varchar(max)", "VARCHAR(MAX)"}}) {
    auto t = g::parse_data_type(text, g::Dialect::Generic);
    ASSERT_TRUE(t) << text;
    EXPECT_EQ(g::to_sql(*t), printed);
  }
}

TEST(GoldenPieces, IntervalsAndTheirUnitNames) {
  auto e = g::parse_expression("INTERVAL '1-2' YEAR TO MONTH", g::Dialect::Generic);
  ASSERT_TRUE(e);
  EXPECT_EQ(g::to_sql(*e), "INTERVAL '1-2' YEAR TO MONTH");
  const auto* iv = e->as<g::Interval>();
  ASSERT_TRUE(iv && iv->leading_field && iv->last_field);
  EXPECT_EQ(g::unit_name(iv->leading_field->unit), "Year");
  EXPECT_EQ(g::unit_name(iv->last_field->unit), "Month");
  // Here the value is a name rather than a literal and there is no TO part, so last_field must be
  // empty.
  auto n = g::parse_expression("interval n day", g::Dialect::Generic);
  ASSERT_TRUE(n);
  const auto* dyn = n->as<g::Interval>();
  ASSERT_TRUE(dyn && dyn->leading_field && !dyn->last_field);
  EXPECT_EQ(g::unit_name(dyn->leading_field->unit), "Day");
  EXPECT_EQ(g::to_sql(*dyn->value), "n");
}

TEST(GoldenPieces, StatementsGiveTheirLeadingWords) {
  // First words and the first three words are read off the printed statements.
  const std::pair<const char*, const char*> cases[] = {
      {"show tables", "SHOW tables"},
      {"create index i on t (a)", "CREATE INDEX i ON t (a)"},
      {"grant select on t to u", "GRANT select on t to u"},
      {"drop view v", "DROP VIEW v"},
      {"update t set a = 1", "UPDATE t SET a = 1"},
  };
  // SHOW and GRANT get only their first word in capitals and keep the rest as typed, while the
  // other three have their later keywords put in capitals too.
  for (auto [sql, printed] : cases) EXPECT_EQ(g::to_sql(one(sql)), printed);
}

// Removing every FILTER with the mutable walk and printing the statements back.
TEST(GoldenEdits, FilterRemovalPrintsTheStatementsJoined) {
  auto r = g::parse_statements("SELECT count(*) FILTER (WHERE x > 0) FROM t; SELECT 1; SELECT sum(a) FILTER (WHERE b) FROM t",
                               g::Dialect::Generic);
  ASSERT_TRUE(r);
  struct DropFilter : g::MutVisitor {
    g::WalkControl expression(g::Expr& e) override {
      // Assigning an empty value removes the filter and leaves the arguments alone. Continue lets
      // the walk go on into the children, so nested calls would be reached as well.
      if (auto* f = e.as<g::FunctionCall>()) f->filter = {};
      return g::WalkControl::Continue;
    }
  } v;
  for (auto& s : *r) g::walk(s, v);
  EXPECT_EQ(g::to_sql(*r), "SELECT count(*) FROM t; SELECT 1; SELECT sum(a) FROM t");
}

// A join appended to a FROM item and a condition removed from WHERE, printed back.
TEST(GoldenEdits, AppendedJoinPrintsAsInnerJoin) {
  auto outer = one("SELECT a FROM t WHERE b IN (SELECT id FROM u WHERE u.x = 1)");
  auto& q = *outer.as<g::Query>();
  auto& sel = *q.body.as<g::Select>();
  // take() moves the condition out and leaves the selection empty, which is why no WHERE is
  // printed. in_sub refers into this local, so it has to live until both the subquery and the left
  // operand have been moved from it.
  auto in = sel.selection.take();
  auto& in_sub = *in.as<g::InSubquery>();
  g::Join j;
  j.op = g::JoinOperator::Inner;
  g::DerivedTable dt;
  dt.subquery = std::move(in_sub.subquery);
  dt.alias = g::TableAlias{g::Ident{"_quorlane_subq", 0, {}}, {}, true};
  j.relation = g::TableFactor(std::move(dt));
  g::BinaryOp on;
  on.left = std::move(in_sub.expr);
  on.op = g::BinaryOperator::Eq;
  // Together the operands make b = _quorlane_subq.id: the left one is moved from the IN test, the
  // right one is new and names the subquery's column through the alias set above.
  on.right = g::Own<g::Expr>(g::Expr(g::CompoundIdentifier{{g::Ident{"_quorlane_subq", 0, {}}, g::Ident{"id", 0, {}}}}));
  j.constraint.kind = g::JoinConstraint::Kind::On;
  j.constraint.on = g::Expr(std::move(on));
  // sel refers into outer, so adding the join here changes the statement printed next.
  sel.from[0].joins.push_back(std::move(j));
  EXPECT_EQ(g::to_sql(outer),
            "SELECT a FROM t INNER JOIN (SELECT id FROM u WHERE u.x = 1) AS _quorlane_subq ON b = _quorlane_subq.id");
}

TEST(GoldenEdits, QualifierPlaceholdersReplaceNameParts) {
  // Qualifiers swapped for @1 through the mutable walk; the last part keeps its quotes.
  auto e = g::parse_expression(R"(t.x + 1 + "T"."X")", g::Dialect::Generic);
  ASSERT_TRUE(e);
  struct Placeholder : g::MutVisitor {
    g::WalkControl expression(g::Expr& x) override {
      // Only names of exactly two parts change. t.x becomes @1.x, and "T"."X" becomes @1."X"
      // because the whole first part is replaced, quotes included.
      if (auto* c = x.as<g::CompoundIdentifier>(); c && c->parts.size() == 2) c->parts[0] = g::Ident{"@1", 0, {}};
      return g::WalkControl::Continue;
    }
  } v;
  g::walk(*e, v);
  EXPECT_EQ(g::to_sql(*e), R"(@1.x + 1 + @1."X")");
}

}  // namespace
