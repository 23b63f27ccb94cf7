// Operators: texts per dialect, layout, chains, parentheses only from the tree.
#include <cctype>

#include "test_util.hpp"

namespace vernatic::gentest {
namespace {

// One table covers three ways an operator can change with the dialect: another symbol, a word in
// place of the symbol, or a function call. The function forms also show that a chain of
// concatenations is collected into a single argument list.
TEST(BinaryOperators, TextsAndDialectForms) {
  // An empty d means that no dialect is given to gen. The out pointers refer to string literals,
  // which live for the whole program, so the table need not own them.
  struct Case {
    Expression e;
    std::optional<D> d;
    const char* out;
  };
  std::vector<Case> cases;
  // The expression is taken by value and moved into the vector. Elements of a braced initializer
  // list are const and could only be copied, which is why the rows are appended one at a time.
  auto add = [&](Expression e, std::optional<D> d, const char* out) { cases.push_back({std::move(e), d, out}); };
  add(bin<Kind::Add>(col("a"), col("b")), std::nullopt, "a + b");
  add(bin<Kind::Neq>(col("a"), col("b")), D::PostgreSQL, "a <> b");
  add(bin<Kind::Lte>(col("a"), num("1")), D::MySQL, "a <= 1");
  add(bin<Kind::Mod>(col("a"), col("b")), std::nullopt, "a % b");
  // Teradata spells the remainder as a word, so this text also depends on the keyword case, as the
  // next test checks.
  add(bin<Kind::Mod>(col("a"), col("b")), D::Teradata, "a MOD b");
  add(bin<Kind::Glob>(col("a"), str("x*")), D::SQLite, "a GLOB 'x*'");
  // In PostgreSQL ^ is exponentiation and # is the bitwise exclusive or, so printing ^ here would
  // change the result without any error.
  add(bin<Kind::BitwiseXor>(col("a"), col("b")), D::PostgreSQL, "a # b");
  add(bin<Kind::BitwiseXor>(col("a"), col("b")), D::Trino, "BITWISE_XOR(a, b)");
  // DuckDB's ^ is a power.
  add(bin<Kind::BitwiseXor>(col("a"), col("b")), D::DuckDB, "XOR(a, b)");
  add(bin<Kind::BitwiseXor>(col("a"), col("b")), D::MySQL, "a ^ b");
  add(bin<Kind::BitwiseOr>(col("a"), col("b")), D::Presto, "BITWISE_OR(a, b)");
  add(bin<Kind::BitwiseOr>(col("a"), col("b")), std::nullopt, "a | b");
  // Spark and Trino both use a function for the shift but under different names, so knowing that a
  // dialect lacks the operator is not enough to pick the text.
  add(bin<Kind::BitwiseLeftShift>(col("a"), num("2")), D::Spark, "SHIFTLEFT(a, 2)");
  add(bin<Kind::BitwiseLeftShift>(col("a"), num("2")), D::Trino, "BITWISE_ARITHMETIC_SHIFT_LEFT(a, 2)");
  add(bin<Kind::BitwiseRightShift>(col("a"), num("2")), D::PostgreSQL, "a >> 2");
  add(bin<Kind::Concat>(col("a"), col("b")), D::PostgreSQL, "a || b");
  add(bin<Kind::Concat>(col("a"), col("b")), D::Solr, "a OR b");
  // The left-nested pair is flattened: CONCAT(CONCAT(a, b), c) would mean the same, but the writer
  // is expected to gather all three operands into one call.
  add(bin<Kind::Concat>(bin<Kind::Concat>(col("a"), col("b")), col("c")), D::MySQL, "CONCAT(a, b, c)");
  // MySQL's || is OR, also inside a left operand.
  add(bin<Kind::Eq>(bin<Kind::Concat>(col("a"), col("b")), col("c")), D::MySQL, "CONCAT(a, b) = c");
  add(bin<Kind::Add>(bin<Kind::Concat>(col("a"), col("b")), col("c")), D::MySQL, "CONCAT(a, b) + c");
  // T-SQL concatenates with +; a right operand that + would regroup keeps its grouping.
  add(bin<Kind::Concat>(bin<Kind::Concat>(col("a"), col("b")), col("c")), D::TSQL, "a + b + c");
  // Both concatenations become +, and + is read from the left. Without the brackets the text would
  // be read back as (a + b) + c, a different tree.
  add(bin<Kind::Concat>(col("a"), bin<Kind::Concat>(col("b"), col("c"))), D::TSQL, "a + (b + c)");
  // Here the right operand is a true addition. Once the outer operator is also written as +, the
  // two can no longer be told apart by their symbols, so the brackets are what keeps b and c
  // together.
  add(bin<Kind::Concat>(col("a"), bin<Kind::Add>(col("b"), col("c"))), D::Fabric, "a + (b + c)");
  // Multiplication binds tighter than +, so b * c stays together without brackets. This row guards
  // against bracketing every right operand.
  add(bin<Kind::Concat>(col("a"), bin<Kind::Mul>(col("b"), col("c"))), D::TSQL, "a + b * c");
  add(bin<Kind::Adjacent>(col("a"), col("b")), std::nullopt, "a -|- b");
  add(bin<Kind::JSONBContainsAnyTopKeys>(col("a"), col("b")), std::nullopt, "a ?| b");
  // gen returns a std::string, so the comparison with the const char* looks at the characters and
  // not at the pointers.
  for (auto& c : cases) EXPECT_EQ(gen(c.e, c.d), c.out);

  // IntDiv carries a BinaryFunc, with this_ and expression in place of left and right, so the node
  // is filled by hand here. One tree then serves all the dialects below, which fall into three
  // forms: DIV as an operator, // in DuckDB, and a DIV call.
  BinaryFunc f;
  f.this_ = col("a");
  f.expression = col("b");
  Expression div = Expression::make<Kind::IntDiv>(std::move(f));
  EXPECT_EQ(gen(div, D::Hive), "a DIV b");
  EXPECT_EQ(gen(div, D::DuckDB), "a // b");
  EXPECT_EQ(gen(div, D::Snowflake), "DIV(a, b)");
  EXPECT_EQ(gen(div, D::PostgreSQL), "DIV(a, b)");
  // MySQL reads DIV as an operator, and so does the generic dialect.
  EXPECT_EQ(gen(div, D::MySQL), "a DIV b");
  EXPECT_EQ(gen(div, D::TiDB), "a DIV b");
  EXPECT_EQ(gen(div), "a DIV b");
}

// Operators spelled as words are keywords and follow uppercase_keywords. MOD is tested through a
// dialect that uses the word, since without a dialect the remainder is the symbol %.
TEST(BinaryOperators, WordOperatorsFollowKeywordCase) {
  GeneratorConfig td = config_of(D::Teradata);
  td.uppercase_keywords = false;
  EXPECT_EQ(gen_with(bin<Kind::Mod>(col("a"), col("b")), td), "a mod b");
  GeneratorConfig lower;
  lower.uppercase_keywords = false;
  EXPECT_EQ(gen_with(bin<Kind::Glob>(col("a"), col("b")), lower), "a glob b");
  // Three word operators nest here without brackets, because NOT binds tighter than AND, and AND
  // tighter than OR.
  EXPECT_EQ(gen_with(bin<Kind::Or>(un<Kind::Not>(col("a")), bin<Kind::And>(col("b"), col("c"))), lower),
            "not a or b and c");
}

// Two kinds of tree are checked: those that carry explicit Paren nodes, which must come out once
// and not doubled, and bare ones, where the writer works out from the operators whether brackets
// are needed.
TEST(BinaryOperators, TheTreesGroupingIsKept) {
  // (a + b) * c and a + b * c
  Expression grouped = bin<Kind::Mul>(paren(bin<Kind::Add>(col("a"), col("b"))), col("c"));
  EXPECT_EQ(gen(grouped), "(a + b) * c");
  Expression plain = bin<Kind::Add>(col("a"), bin<Kind::Mul>(col("b"), col("c")));
  EXPECT_EQ(gen(plain), "a + b * c");
  // Operators of equal strength are read from the left, so a left-deep tree needs no brackets.
  Expression left_deep = bin<Kind::Sub>(bin<Kind::Add>(col("a"), col("b")), col("c"));
  EXPECT_EQ(gen(left_deep), "a + b - c");
  Expression or_in_and = bin<Kind::And>(paren(bin<Kind::Or>(col("a"), col("b"))), col("c"));
  EXPECT_EQ(gen(or_in_and, D::PostgreSQL), "(a OR b) AND c");
  // A rewrite builds operators around operands without brackets of their own: the writer adds
  // those every dialect needs to read the tree as it stands, and no others.
  Expression bare = bin<Kind::And>(bin<Kind::Or>(col("a"), col("b")), col("c"));
  EXPECT_EQ(gen(bare), "(a OR b) AND c");
  // With a = 5, b = 3 and c = 1 the tree gives 5 - (3 - 1) = 3. Without brackets the text would be
  // read as (5 - 3) - 1 = 1.
  EXPECT_EQ(gen(bin<Kind::Sub>(col("a"), bin<Kind::Sub>(col("b"), col("c")))), "a - (b - c)");
  EXPECT_EQ(gen(bin<Kind::Mul>(bin<Kind::Add>(col("a"), col("b")), col("c"))), "(a + b) * c");
  // PostgreSQL does not let comparisons follow one another, so a > 1 = b would be a syntax error
  // there. The brackets are needed for the text to be accepted at all.
  EXPECT_EQ(gen(bin<Kind::Eq>(bin<Kind::Gt>(col("a"), num("1")), col("b")), D::PostgreSQL), "(a > 1) = b");
  // NOT binds looser than =, so this text already reads as NOT (a = b) and needs no brackets. The
  // next check is the opposite nesting, where leaving them out would produce this same text for a
  // different tree.
  EXPECT_EQ(gen(un<Kind::Not>(bin<Kind::Eq>(col("a"), col("b")))), "NOT a = b");
  EXPECT_EQ(gen(bin<Kind::Eq>(un<Kind::Not>(col("a")), col("b"))), "(NOT a) = b");
  // With a = 2 and b = 3 the tree gives -5, while -a + b would give 1.
  EXPECT_EQ(gen(un<Kind::Neg>(bin<Kind::Add>(col("a"), col("b")))), "-(a + b)");
  // Regrouping a chain of || does not change the joined string, so the right-nested tree is
  // written flat. Contrast this with T-SQL above, where the + form keeps the brackets.
  EXPECT_EQ(gen(bin<Kind::Concat>(col("a"), bin<Kind::Concat>(col("b"), col("c"))), D::PostgreSQL), "a || b || c");
}

TEST(BinaryOperators, Comments) {
  // The three lists mark three places: left_comments follow the left operand, operator_comments
  // follow the operator, and trailing_comments follow the right operand.
  BinaryOp op;
  op.left = col("a");
  op.right = col("b");
  op.left_comments = {"l"};
  op.operator_comments = {"o"};
  op.trailing_comments = {"t"};
  EXPECT_EQ(gen(Expression::make<Kind::Eq>(std::move(op))), "a /* l */ = /* o */ b /* t */");

  // A left column's own comments are written only when the operator has no left comments.
  auto commented_col = [] {
    Column c;
    c.name = ident("a");
    c.set_trailing_comments({"c"});
    return Expression::make<Kind::Column>(std::move(c));
  };
  BinaryOp with_col;
  with_col.left = commented_col();
  with_col.right = col("b");
  EXPECT_EQ(gen(Expression::make<Kind::Eq>(std::move(with_col))), "a /* c */ = b");
  BinaryOp both;
  both.left = commented_col();
  both.right = col("b");
  both.left_comments = {"l"};
  EXPECT_EQ(gen(Expression::make<Kind::Eq>(std::move(both))), "a /* l */ = b");

  // Nested arithmetic keeps its left, operator and trailing comments: a comment is never lost.
  BinaryOp inner;
  inner.left = col("a");
  inner.right = col("b");
  inner.operator_comments = {"o"};
  inner.trailing_comments = {"t"};
  // The commented addition becomes the left operand of a subtraction, so its trailing comment has
  // to come out before the minus sign, and not at the end of the whole expression.
  Expression sum = bin<Kind::Sub>(Expression::make<Kind::Add>(std::move(inner)), col("c"));
  EXPECT_EQ(gen(sum), "a + /* o */ b /* t */ - c");

  // A copy of a comment its right operand already wrote is not written again.
  BinaryOp copied;
  copied.left = col("a");
  copied.right = commented_col();
  copied.trailing_comments = {"c"};
  EXPECT_EQ(gen(Expression::make<Kind::Eq>(std::move(copied))), "a = a /* c */");
}

// The same node is written in both forms. As a Trino function call the text has no place for the
// trailing comment, while the PostgreSQL operator form still shows it, so the loss belongs to the
// form and not to the tree.
TEST(BinaryOperators, FunctionFormDropsComments) {
  BinaryOp op;
  op.left = col("a");
  op.right = col("b");
  op.trailing_comments = {"t"};
  Expression e = Expression::make<Kind::BitwiseAnd>(std::move(op));
  EXPECT_EQ(gen(e, D::Trino), "BITWISE_AND(a, b)");
  EXPECT_EQ(gen(e, D::PostgreSQL), "a & b /* t */");
}

TEST(LogicalChains, FlattenedOnOneLineOrBrokenForSnowflake) {
  // Two levels of left-nested AND hold three comparisons. Pretty layout alone does not break the
  // chain: PostgreSQL stays on one line with it, and Snowflake stays on one line without it.
  Expression chain = bin<Kind::And>(bin<Kind::And>(bin<Kind::Eq>(col("a"), num("1")), bin<Kind::Eq>(col("b"), num("2"))),
                                    bin<Kind::Eq>(col("c"), num("3")));
  EXPECT_EQ(gen(chain, D::PostgreSQL, true), "a = 1 AND b = 2 AND c = 3");
  EXPECT_EQ(gen(chain, D::Snowflake), "a = 1 AND b = 2 AND c = 3");
  EXPECT_EQ(gen(chain, D::Snowflake, true), "a = 1\nAND b = 2\nAND c = 3");

  // The list holds pointers into the tree and owns nothing, so the flattened expression has to
  // outlive it.
  std::vector<const Expression*> ops;
  // Both sides of the top AND are chains themselves. The flattening must therefore go down the
  // right side as well as the left, and return the operands in reading order: a, b, c, d.
  Expression balanced = bin<Kind::And>(bin<Kind::And>(col("a"), col("b")), bin<Kind::And>(col("c"), col("d")));
  ASSERT_TRUE(generator::flatten_and_or_chain(balanced.get<Kind::And>(), Kind::And, ops));
  // A fatal check, because ops[3] on the next line would read past the end of a shorter list.
  ASSERT_EQ(ops.size(), 4u);
  EXPECT_EQ(gen(*ops[3]), "d");
}

// The tree and its expected text are built side by side, so the check works at any depth without a
// stored string. Depth 1 gives a0 AND (z) AND b0. Depth 3, with lower-case keywords, gives a0 and
// (a1 or (a2 and (z) and b2) or b1) and b0.
TEST(LogicalChains, ChainsInsideOperandsOfChains) {
  // Each level is "a_i AND (<next level>) AND b_i", the kind alternating: the operands after the
  // inner chain are written once the inner chains, each with a list of its own, are done.
  struct Case {
    int depth;
    bool upper;
  };
  for (const Case c : {Case{1, true}, Case{3, false}, Case{40, true}, Case{300, true}}) {
    Expression e = col("z");
    std::string text = "z";
    // The loop runs from the innermost level out to level 0. The outermost operator is therefore
    // AND at any depth, and neighbouring levels alternate between AND and OR.
    for (int i = c.depth; i-- > 0;) {
      const bool is_and = i % 2 == 0;
      const std::string a = "a" + std::to_string(i), b = "b" + std::to_string(i);
      // e is moved into the brackets and given a new value in the next statement, so its
      // moved-from state is not read.
      Expression inner = paren(std::move(e));
      // Each level is two nodes of the same kind, so a, the bracketed part and b form one chain of
      // three operands. The Paren is what separates this chain from the one inside it.
      e = is_and ? bin<Kind::And>(bin<Kind::And>(col(a), std::move(inner)), col(b))
                 : bin<Kind::Or>(bin<Kind::Or>(col(a), std::move(inner)), col(b));
      // The expected text needs only its operator words lowered, since the column names are lower
      // case already. The cast to unsigned char is there because std::tolower is undefined for
      // negative values other than EOF.
      std::string word = is_and ? " AND " : " OR ";
      if (!c.upper)
        for (char& ch : word) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      text = a + word + "(" + text + ")" + word + b;
    }
    GeneratorConfig cfg;
    cfg.uppercase_keywords = c.upper;
    // The depth is added to the failure message, because the texts at depth 300 are too long to
    // tell the cases apart.
    EXPECT_EQ(gen_with(e, cfg), text) << "depth " << c.depth;
  }
}

// A flat list of operands has no room for a comment that belongs to an operator node. The
// flattening therefore has to refuse by returning false, and the writer still has to print both
// the operands and the comment.
TEST(LogicalChains, CommentedNodeIsNotFlattened) {
  BinaryOp top;
  top.left = bin<Kind::And>(col("a"), col("b"));
  top.right = col("c");
  top.trailing_comments = {"t"};
  Expression e = Expression::make<Kind::And>(std::move(top));
  std::vector<const Expression*> ops;
  EXPECT_FALSE(generator::flatten_and_or_chain(e.get<Kind::And>(), Kind::And, ops));
  EXPECT_EQ(gen(e), "a AND b AND c /* t */");
}

TEST(UnaryOperators, Forms) {
  EXPECT_EQ(gen(un<Kind::Not>(bin<Kind::Eq>(col("a"), col("b")))), "NOT a = b");
  EXPECT_EQ(gen(un<Kind::Not>(un<Kind::Not>(col("x")))), "NOT NOT x");
  EXPECT_EQ(gen(un<Kind::Neg>(col("x"))), "-x");
  // The space matters: two minus signs in a row start a line comment in SQL, so --x would hide the
  // rest of the line.
  EXPECT_EQ(gen(un<Kind::Neg>(un<Kind::Neg>(col("x")))), "- -x");
  // Different signs are kept apart too. PostgreSQL, for one, reads a run of operator characters as
  // a single operator name.
  EXPECT_EQ(gen(un<Kind::BitwiseNot>(un<Kind::Neg>(col("x")))), "~ -x");
  EXPECT_EQ(gen(un<Kind::BitwiseNot>(col("x")), D::Trino), "BITWISE_NOT(x)");
}

// DPipe keeps its operands in this_ and expression, and here the chain leans to the right. The
// MySQL form must still collect all three operands into one CONCAT, and the operator forms are
// written flat without brackets.
TEST(OtherOperators, DPipeXorOperator) {
  DPipe inner;
  inner.this_ = col("b");
  inner.expression = col("c");
  DPipe outer;
  outer.this_ = col("a");
  outer.expression = Expression::make<Kind::DPipe>(std::move(inner));
  Expression right_nested = Expression::make<Kind::DPipe>(std::move(outer));
  EXPECT_EQ(gen(right_nested, D::MySQL), "CONCAT(a, b, c)");
  EXPECT_EQ(gen(right_nested, D::PostgreSQL), "a || b || c");
  EXPECT_EQ(gen(right_nested, D::Solr), "a OR b OR c");

  Xor x;
  x.this_ = col("a");
  x.expression = col("b");
  // Xor can hold more than two operands: this_ and expression come first, then the extra list in
  // order. With nothing set, as in the check on the empty node, the result is empty text and not a
  // stray XOR.
  x.expressions.push_back(col("c"));
  x.expressions.push_back(col("d"));
  EXPECT_EQ(gen(Expression::make<Kind::Xor>(std::move(x))), "a XOR b XOR c XOR d");
  EXPECT_EQ(gen(Expression::make<Kind::Xor>(Xor{})), "");

  Operator o;
  o.this_ = col("a");
  o.expression = col("b");
  // Only the two operands are set, so nothing is printed between the two spaces that would
  // surround an operator.
  EXPECT_EQ(gen(Expression::make<Kind::Operator>(std::move(o))), "a  b");
}

TEST(SpecialForms, ParenVarAndKeywords) {
  EXPECT_EQ(gen(paren(col("a")), std::nullopt, true), "(\n  a\n)");
  Paren p;
  p.this_ = col("a");
  p.trailing_comments = {"c"};
  EXPECT_EQ(gen(Expression::make<Kind::Paren>(std::move(p))), "(a) /* c */");
  Var v;
  // The text starts like a hexadecimal literal, but Z is not a hexadecimal digit. The MySQL form
  // puts it in backticks, and the PostgreSQL form leaves it bare.
  v.this_ = "0xZZ";
  Expression var = Expression::make<Kind::Var>(std::move(v));
  EXPECT_EQ(gen(var, D::MySQL), "`0xZZ`");
  EXPECT_EQ(gen(var, D::PostgreSQL), "0xZZ");
  // ClickHouse gets the lower-case name although no lower-case setting is given here. Without a
  // dialect the same node follows the keyword setting, as the next two checks show.
  EXPECT_EQ(gen(Expression::make<Kind::RowNumber>(), D::ClickHouse), "row_number()");
  GeneratorConfig lower;
  lower.uppercase_keywords = false;
  EXPECT_EQ(gen_with(Expression::make<Kind::RowNumber>(), lower), "row_number()");
  EXPECT_EQ(gen(Expression::make<Kind::RowNumber>()), "ROW_NUMBER()");
  // CURRENT_DATE is written without brackets, unlike PI() below, although both nodes are built
  // with no arguments.
  EXPECT_EQ(gen(Expression::make<Kind::CurrentDate>()), "CURRENT_DATE");
  EXPECT_EQ(gen(Expression::make<Kind::Pi>()), "PI()");
}

}  // namespace
}  // namespace vernatic::gentest

namespace vernatic::gentest {
namespace {

TEST(BinaryOperators, EveryOperatorKindWithoutDialect) {
  // These are the texts used when no dialect is given. A new row needs a kind whose node holds a
  // BinaryOp, because the loop below fills that type.
  const std::pair<Kind, const char*> rows[] = {
      {Kind::Add, "+"},         {Kind::Sub, "-"},          {Kind::Mul, "*"},
      {Kind::Div, "/"},         {Kind::Mod, "%"},          {Kind::Eq, "="},
      {Kind::Neq, "<>"},        {Kind::Lt, "<"},           {Kind::Lte, "<="},
      {Kind::Gt, ">"},          {Kind::Gte, ">="},         {Kind::Match, "MATCH"},
      {Kind::Glob, "GLOB"},     {Kind::Concat, "||"},      {Kind::Adjacent, "-|-"},
      {Kind::TsMatch, "@@"},    {Kind::PropertyEQ, ":="},  {Kind::ArrayContainsAll, "@>"},
      {Kind::ArrayContainedBy, "<@"}, {Kind::ArrayOverlaps, "&&"}, {Kind::JSONBContainsAllTopKeys, "?&"},
      {Kind::JSONBContainsAnyTopKeys, "?|"}, {Kind::JSONBDeleteAtPath, "#-"}, {Kind::ExtendsLeft, "&<"},
      {Kind::ExtendsRight, "&>"}, {Kind::BitwiseAnd, "&"}, {Kind::BitwiseOr, "|"},
      {Kind::BitwiseXor, "^"},  {Kind::BitwiseLeftShift, "<<"}, {Kind::BitwiseRightShift, ">>"},
  };
  for (const auto& [kind, text] : rows) {
    // The kind is known only at run time here, so the bin helper, which takes it as a template
    // argument, cannot be used. The node is created from the kind and its operands are then filled
    // in place through the pointer.
    Expression e(kind);
    BinaryOp* op = e.get_as<BinaryOp>();
    // A fatal check, because op is dereferenced on the next lines. A kind with another payload
    // stops the test here instead of crashing it.
    ASSERT_NE(op, nullptr);
    op->left = col("a");
    op->right = col("b");
    // The left part is made a std::string first, since two const char* values cannot be joined
    // with +.
    EXPECT_EQ(gen(e), std::string("a ") + text + " b");
  }
}

}  // namespace
}  // namespace vernatic::gentest
