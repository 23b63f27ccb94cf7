// Predicates: where NOT goes, the one-element IN forms, LIKE quantifiers, the IS family,
// null-safe comparison, quantified comparison, EXISTS, OVERLAPS and MEMBER OF.
#include <functional>

#include "test_util.hpp"

namespace vernatic::gentest {
namespace {

// The subject is a column named x in all cases. The flags default to a plain IN, so a case names
// just what it changes: negated moves or adds NOT, global adds GLOBAL, and is_field writes a
// single item without brackets.
Expression in_list(std::vector<Expression> items, bool negated = false, bool global = false, bool is_field = false) {
  In x;
  x.this_ = col("x");
  x.expressions = std::move(items);
  x.not_ = negated;
  x.global = global;
  x.is_field = is_field;
  return Expression::make<Kind::In>(std::move(x));
}

// The query goes into a field of its own and not into the item list. The two are bracketed by
// different rules, as the cases with a table or a subquery show.
Expression in_query(Expression query) {
  In x;
  x.this_ = col("x");
  x.query = std::move(query);
  return Expression::make<Kind::In>(std::move(x));
}

Expression select_1() { return select_node(Select{}.column(num("1"))); }

// The hard part is a list of one item. DuckDB drops the brackets for a column but keeps them for a
// number, ClickHouse drops them for a number and writes an array as a plain list, and PostgreSQL
// keeps them unless is_field is set.
TEST(Predicates, InForms) {
  // The rows hold functions and not trees, so the table can be written as a braced list without
  // copying nodes, and each check works on a tree of its own.
  const struct {
    std::function<Expression()> make;
    std::optional<D> d;
    const char* out;
  } cases[] = {
      {[] { return in_list(nodes(num("1"), num("2"))); }, D::MySQL, "x IN (1, 2)"},
      {[] { return in_list(nodes(num("1"), num("2")), true); }, std::nullopt, "NOT x IN (1, 2)"},
      {[] { return in_list(nodes(num("1"), num("2")), true); }, D::Generic, "NOT x IN (1, 2)"},
      {[] { return in_list(nodes(num("1"), num("2")), true); }, D::PostgreSQL, "x NOT IN (1, 2)"},
      {[] { return in_list(nodes(num("1"), num("2")), true, true); }, D::ClickHouse, "x GLOBAL NOT IN (1, 2)"},
      {[] { return in_list(nodes(col("arr"))); }, D::DuckDB, "x IN arr"},
      {[] { return in_list(nodes(col("arr"))); }, D::PostgreSQL, "x IN (arr)"},
      {[] { return in_list(nodes(col("arr")), false, false, true); }, D::PostgreSQL, "x IN arr"},
      {[] { return in_list(nodes(num("1")), false, false, true); }, std::nullopt, "x IN 1"},
      {[] { return in_list(nodes(num("1"))); }, D::DuckDB, "x IN (1)"},
      {[] { return in_list(nodes(array(nodes(num("1"), num("2"))))); }, D::ClickHouse, "x IN (1, 2)"},
      {[] { return in_list(nodes(num("1"))); }, D::ClickHouse, "x IN 1"},
      {[] { return in_list(nodes(num("1"), num("2"))); }, D::ClickHouse, "x IN (1, 2)"},
      {[] { return in_list({}); }, std::nullopt, "x IN ()"},
      {[] {
         // unnest replaces the item list and the query. Its value is written inside UNNEST(...)
         // with no further brackets around it.
         In x;
         x.this_ = col("x");
         x.unnest = col("arr");
         return Expression::make<Kind::In>(std::move(x));
       },
       D::BigQuery, "x IN UNNEST(arr)"},
      {[] { return in_query(select_1()); }, std::nullopt, "x IN (SELECT 1)"},
      {[] { return in_query(subquery(select_1())); }, std::nullopt, "x IN ((SELECT 1))"},
      {[] { return in_query(table("t")); }, D::ClickHouse, "x IN t"},
  };
  // The dialect name identifies the failing row. The test on c.d comes first because reading an
  // empty optional is undefined.
  for (const auto& c : cases) EXPECT_EQ(gen(c.make(), c.d), c.out) << (c.d ? dialect_name(*c.d) : "no dialect");

  GeneratorConfig postfix;
  // Without a dialect NOT is written in front of the whole predicate. This setting alone moves it
  // next to IN, so the position does not depend on the dialect alone.
  postfix.postfix_not = true;
  EXPECT_EQ(gen_with(in_list(nodes(num("1")), true), postfix), "x NOT IN (1)");
  EXPECT_EQ(gen_with(in_list(nodes(num("1")), true), lower_keywords()), "not x in (1)");
}

TEST(Predicates, InWithAQueryInPrettyMode) {
  // The query is indented one level inside the brackets, and FROM lines up with SELECT. A lost
  // level would show up at the start of both lines.
  EXPECT_EQ(gen(in_query(select_node(select_a_from_t())), std::nullopt, true),
            "x IN (\n  SELECT\n    a\n  FROM t\n)");
}

TEST(Predicates, Between) {
  // symmetric has three states. An empty value writes nothing, while false writes ASYMMETRIC out
  // in full, so an explicit choice in the tree is not mistaken for the default.
  auto between = [](bool negated, std::optional<bool> symmetric) {
    Between b;
    b.this_ = col("x");
    b.low = num("1");
    b.high = num("2");
    b.not_ = negated;
    b.symmetric = symmetric;
    return Expression::make<Kind::Between>(std::move(b));
  };
  EXPECT_EQ(gen(between(false, std::nullopt), D::PostgreSQL), "x BETWEEN 1 AND 2");
  EXPECT_EQ(gen(between(true, std::nullopt), D::PostgreSQL), "x NOT BETWEEN 1 AND 2");
  EXPECT_EQ(gen(between(true, std::nullopt)), "NOT x BETWEEN 1 AND 2");
  EXPECT_EQ(gen(between(false, false), D::PostgreSQL), "x BETWEEN ASYMMETRIC 1 AND 2");
  // The lower-case setting reaches BETWEEN and AND, but SYMMETRIC is expected to stay in upper
  // case.
  EXPECT_EQ(gen_with(between(false, true), lower_keywords()), "x between SYMMETRIC 1 and 2");
}

TEST(Predicates, LikeAndSimilarTo) {
  // Like and ILike share the LikeOp payload, and just the kind differs. Quantifier and escape are
  // optional, so most cases leave them out.
  auto like = [](Kind k, Expression right, std::optional<std::string> quantifier = std::nullopt,
                 std::optional<Expression> escape = std::nullopt) {
    LikeOp l;
    l.left = col("a");
    l.right = std::move(right);
    l.quantifier = std::move(quantifier);
    l.escape = std::move(escape);
    return k == Kind::Like ? Expression::make<Kind::Like>(std::move(l)) : Expression::make<Kind::ILike>(std::move(l));
  };
  EXPECT_EQ(gen(like(Kind::Like, str("x%"), std::nullopt, str("!"))), "a LIKE 'x%' ESCAPE '!'");
  EXPECT_EQ(gen(like(Kind::ILike, col("b")), D::PostgreSQL), "a ILIKE b");
  EXPECT_EQ(gen(like(Kind::ILike, col("b")), D::MySQL), "a ILIKE b");
  // In the Drill text the word ILIKE stands in backticks. The next line shows that plain LIKE
  // stays bare in that dialect.
  EXPECT_EQ(gen(like(Kind::ILike, col("b")), D::Drill), "a `ILIKE` b");
  EXPECT_EQ(gen(like(Kind::Like, col("b")), D::Drill), "a LIKE b");
  // The bracketed operand follows ANY and some directly, but ALL is followed by a space. An
  // operand without brackets needs the space in any case, as in ANY arr.
  EXPECT_EQ(gen(like(Kind::Like, paren(str("x")), "ANY")), "a LIKE ANY('x')");
  // The quantifier is kept as text and printed as it was given: "some" stays lower case although
  // keywords are upper case here. With lower-case keywords ANY is lowered too.
  EXPECT_EQ(gen(like(Kind::Like, paren(str("x")), "some")), "a LIKE some('x')");
  EXPECT_EQ(gen(like(Kind::Like, paren(str("x")), "ALL")), "a LIKE ALL ('x')");
  EXPECT_EQ(gen(like(Kind::Like, col("arr"), "ANY")), "a LIKE ANY arr");
  EXPECT_EQ(gen_with(like(Kind::Like, col("b"), "ANY"), lower_keywords()), "a like any b");
  // NOT binds looser than LIKE, so no brackets are needed to negate the whole comparison.
  EXPECT_EQ(gen(un<Kind::Not>(like(Kind::Like, col("b")))), "NOT a LIKE b");

  SimilarToExpr s;
  s.this_ = col("a");
  s.pattern = str("%x");
  s.not_ = true;
  s.escape = str("#");
  EXPECT_EQ(gen(Expression::make<Kind::SimilarTo>(std::move(s)), D::PostgreSQL), "a NOT SIMILAR TO '%x' ESCAPE '#'");
}

TEST(Predicates, IsFamily) {
  // The position of NOT depends on two things. PostgreSQL puts it inside, as x IS NOT NULL, unless
  // postfix_form is set; then it goes in front again. Without a dialect it stands in front.
  auto is_null = [](bool negated, bool postfix) {
    IsNull n;
    n.this_ = col("x");
    n.not_ = negated;
    n.postfix_form = postfix;
    return Expression::make<Kind::IsNull>(std::move(n));
  };
  EXPECT_EQ(gen(is_null(false, false), D::PostgreSQL), "x IS NULL");
  EXPECT_EQ(gen(is_null(true, false), D::PostgreSQL), "x IS NOT NULL");
  EXPECT_EQ(gen(is_null(true, false)), "NOT x IS NULL");
  EXPECT_EQ(gen(is_null(true, true), D::PostgreSQL), "NOT x IS NULL");
  EXPECT_EQ(gen_with(is_null(true, false), lower_keywords(D::MySQL)), "x is not null");

  auto true_false = [](Kind k, bool negated) {
    // The two members are filled by position, subject first and negation second.
    IsTrueFalse t{col("x"), negated};
    return k == Kind::IsTrue ? Expression::make<Kind::IsTrue>(std::move(t))
                             : Expression::make<Kind::IsFalse>(std::move(t));
  };
  EXPECT_EQ(gen(true_false(Kind::IsTrue, false)), "x IS TRUE");
  EXPECT_EQ(gen(true_false(Kind::IsFalse, true), D::PostgreSQL), "x IS NOT FALSE");
  // Unlike IsNull, this predicate keeps NOT inside even without a dialect.
  EXPECT_EQ(gen(true_false(Kind::IsTrue, true)), "x IS NOT TRUE");
  EXPECT_EQ(gen(bin<Kind::Is>(col("x"), Expression::make<Kind::Null>())), "x IS NULL");

  // The type is free text and keeps its case while keywords are upper case, so "array" stays
  // lower. An empty unique_keys writes nothing, and Shorthand writes UNIQUE KEYS without WITH.
  auto is_json = [](bool negated, std::optional<std::string> type, std::optional<JsonUniqueKeys> keys) {
    IsJson j;
    j.this_ = col("x");
    j.negated = negated;
    j.json_type = std::move(type);
    j.unique_keys = keys;
    return Expression::make<Kind::IsJson>(std::move(j));
  };
  EXPECT_EQ(gen(is_json(false, std::nullopt, std::nullopt)), "x IS JSON");
  EXPECT_EQ(gen(is_json(true, "OBJECT", JsonUniqueKeys::With)), "x IS NOT JSON OBJECT WITH UNIQUE KEYS");
  EXPECT_EQ(gen(is_json(false, "array", JsonUniqueKeys::Without)), "x IS JSON array WITHOUT UNIQUE KEYS");
  EXPECT_EQ(gen_with(is_json(false, "SCALAR", JsonUniqueKeys::Shorthand), lower_keywords()),
            "x is json scalar unique keys");
}

TEST(Predicates, NullSafeComparison) {
  EXPECT_EQ(gen(bin<Kind::NullSafeEq>(col("a"), col("b")), D::MySQL), "a <=> b");
  EXPECT_EQ(gen(bin<Kind::NullSafeEq>(col("a"), col("b")), D::PostgreSQL), "a IS NOT DISTINCT FROM b");
  // MySQL has a symbol for null-safe equality but none for its negation, so the negated form is
  // spelled out in words even there.
  EXPECT_EQ(gen(bin<Kind::NullSafeNeq>(col("a"), col("b")), D::MySQL), "a IS DISTINCT FROM b");
  EXPECT_EQ(gen_with(bin<Kind::NullSafeEq>(col("a"), col("b")), lower_keywords(D::MySQL)), "a <=> b");
  EXPECT_EQ(gen_with(bin<Kind::NullSafeNeq>(col("a"), col("b")), lower_keywords()), "a is distinct from b");
}

TEST(Predicates, QuantifiedAndExists) {
  // An empty op leaves out the comparison sign, giving x ANY(arr). The sign itself is a symbol and
  // does not change with the keyword case.
  auto quantified = [](Kind k, Expression subject, std::optional<QuantifiedOp> op) {
    QuantifiedExpr q;
    q.this_ = col("x");
    q.subquery = std::move(subject);
    q.op = op;
    return k == Kind::Any ? Expression::make<Kind::Any>(std::move(q)) : Expression::make<Kind::All>(std::move(q));
  };
  EXPECT_EQ(gen(quantified(Kind::Any, col("arr"), QuantifiedOp::Eq)), "x = ANY(arr)");
  EXPECT_EQ(gen(quantified(Kind::All, col("arr"), QuantifiedOp::Gte)), "x >= ALL(arr)");
  EXPECT_EQ(gen(quantified(Kind::Any, col("arr"), std::nullopt)), "x ANY(arr)");
  // A Subquery node brings its own brackets, so a space is written and no second pair is added.
  // The bare SELECT in the next check has none, and the writer must supply them.
  EXPECT_EQ(gen(quantified(Kind::Any, subquery(select_1()), QuantifiedOp::Neq)), "x <> ANY (SELECT 1)");
  EXPECT_EQ(gen(quantified(Kind::All, select_1(), QuantifiedOp::Lt)), "x < ALL(SELECT 1)");
  EXPECT_EQ(gen(quantified(Kind::All, select_1(), QuantifiedOp::Lt), std::nullopt, true), "x < ALL(\n  SELECT\n    1\n)");
  EXPECT_EQ(gen_with(quantified(Kind::Any, col("arr"), QuantifiedOp::Eq), lower_keywords()), "x = any(arr)");

  // The negation goes in front of EXISTS without a dialect, with no brackets around the predicate.
  auto exists = [](Expression q, bool negated) {
    return Expression::make<Kind::Exists>(Exists{std::move(q), negated});
  };
  EXPECT_EQ(gen(exists(select_1(), false)), "EXISTS(SELECT 1)");
  EXPECT_EQ(gen(exists(select_1(), true)), "NOT EXISTS(SELECT 1)");
  // EXISTS writes its brackets whatever it contains, so a Subquery ends up with two pairs. This
  // differs from ANY above, which reuses the pair that the Subquery brings.
  EXPECT_EQ(gen(exists(subquery(select_1()), false)), "EXISTS((SELECT 1))");
  EXPECT_EQ(gen(exists(col("c"), false)), "EXISTS(c)");
  EXPECT_EQ(gen(exists(select_1(), false), std::nullopt, true), "EXISTS(\n  SELECT\n    1\n)");
}

TEST(Predicates, OverlapsAndMemberOf) {
  OverlapsExpr pair;
  pair.this_ = col("a");
  pair.expression = col("b");
  EXPECT_EQ(gen(Expression::make<Kind::Overlaps>(std::move(pair))), "a OVERLAPS b");
  OverlapsExpr bounds;
  // When all four bounds are set they win over this_, whose column does not appear in the output.
  bounds.this_ = col("ignored");
  bounds.left_start = col("s1");
  bounds.left_end = col("e1");
  bounds.right_start = col("s2");
  bounds.right_end = col("e2");
  EXPECT_EQ(gen(Expression::make<Kind::Overlaps>(std::move(bounds))), "(s1, e1) OVERLAPS (s2, e2)");
  OverlapsExpr partial;
  // Only one side of the pair is set, so neither form is complete. The expected result is empty
  // text, not half a predicate.
  partial.this_ = col("a");
  EXPECT_EQ(gen(Expression::make<Kind::Overlaps>(std::move(partial))), "");
  EXPECT_EQ(gen(bin<Kind::MemberOf>(col("a"), col("b")), D::MySQL), "a MEMBER OF(b)");
}

// The predicates are nested in the subject position, so the depth lies on the left side of the
// tree. A writer that used several call frames per level could run out of stack at 20000 levels.
TEST(Predicates, DeeplyNestedNotInDoesNotOverflow) {
  Expression e = col("x");
  for (int i = 0; i < 20000; ++i) {
    In x;
    // Moving e makes the tree built so far the subject of the next IN. Copying it at each step
    // would take time that grows with the square of the depth.
    x.this_ = std::move(e);
    x.expressions = nodes(num("1"));
    e = Expression::make<Kind::In>(std::move(x));
  }
  // Each IN but the innermost stands bracketed as the operand of the next.
  EXPECT_EQ(gen(e, D::PostgreSQL).size(), 1 + 20000 * std::string(" IN (1)").size() + 2 * 19999);
}

}  // namespace
}  // namespace vernatic::gentest
