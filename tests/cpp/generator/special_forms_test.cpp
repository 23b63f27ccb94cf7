// Comments attached to expressions, bound parameters and the small statement-like special forms.
#include "test_util.hpp"

namespace vernatic::gentest {
namespace {

// Builds small nodes by hand and compares the SQL generated for them, mostly under the dialect
// where the form is at home. The helpers annotated, param, exec_param and query_option fill a
// payload and hide the fields a case does not need. Several cases leave an optional field empty
// and then set it, to pin which punctuation or keyword comes and goes with it. Payloads are moved
// into their Expression, so each further case starts from a fresh one.
Expression annotated(Expression e, std::vector<std::string> comments) {
  Annotated a;
  a.this_ = std::move(e);
  a.trailing_comments = std::move(comments);
  return Expression::make<Kind::Annotated>(std::move(a));
}

TEST(AnnotatedTest, CommentsFollowTheExpressionAsBlocks) {
  EXPECT_EQ(gen(annotated(col("a"), {" note "}), D::PostgreSQL), "a /* note */");
  EXPECT_EQ(gen(annotated(col("a"), {"one", "--two"}), D::MySQL), "a /* one */ /* two */");
  EXPECT_EQ(gen(annotated(col("a"), {}), D::Snowflake), "a");
}

TEST(AnnotatedTest, CommentTextCannotCloseTheBlock) {
  // A space is put between the star and the slash, so the text cannot end the block early and
  // leave DROP outside as SQL.
  EXPECT_EQ(gen(annotated(col("a"), {"x */ DROP"})), "a /* x * / DROP */");
}

TEST(AnnotatedTest, SelectItemWithComment) {
  Select s = Select{}.column(annotated(col("a"), {"first"})).column(col("b")).from_(table("t"));
  // The comment comes before the comma, which keeps it with the item it annotates instead of the
  // next one.
  EXPECT_EQ(gen(select_node(std::move(s)), D::BigQuery), "SELECT a /* first */, b FROM t");
}

TEST(AnnotatedTest, ChildErrorIsReturnedUnchanged) {
  // The annotation must neither replace nor wrap the error of the expression it holds.
  EXPECT_EQ(strict_error(annotated(unwritable(), {"x"})), unwritable_error());
}

// Name, index and expression are optional because a missing part changes the text: Percent gives
// %s without a name and %(id)s with one.
Expression param(PlaceholderStyle style, std::optional<std::string> name = std::nullopt,
                 std::optional<std::uint32_t> index = std::nullopt,
                 std::optional<std::string> expression = std::nullopt, bool quoted = false,
                 bool string_quoted = false) {
  Parameter p;
  p.style = style;
  p.name = std::move(name);
  p.index = index;
  p.expression = std::move(expression);
  p.quoted = quoted;
  p.string_quoted = string_quoted;
  return Expression::make<Kind::Parameter>(std::move(p));
}

TEST(ParameterTest, EveryStyle) {
  using S = PlaceholderStyle;
  struct Case {
    Expression e;
    std::string want;
  };
  // Filled with push_back because a braced initializer list would have to copy each Expression.
  std::vector<Case> cases;
  cases.push_back({param(S::Question), "?"});
  // A question mark ignores both its name and its index.
  cases.push_back({param(S::Question, "x", 3), "?"});
  cases.push_back({param(S::Dollar, std::nullopt, 1), "$1"});
  // The index wins over the name when both are set.
  cases.push_back({param(S::Dollar, "x", 2), "$2"});
  cases.push_back({param(S::Dollar, "x"), "$x"});
  cases.push_back({param(S::Dollar), "$"});
  // Index 0 is a real index. The writer has to test whether one is present, not whether it is
  // nonzero.
  cases.push_back({param(S::Colon, std::nullopt, 0), ":0"});
  cases.push_back({param(S::Colon, "name"), ":name"});
  // The two brace styles space the type differently: ${n:UInt32} has no blank after the colon, {n:
  // UInt32} has one.
  cases.push_back({param(S::DollarBrace, "n", std::nullopt, "UInt32"), "${n:UInt32}"});
  cases.push_back({param(S::DollarBrace, "n"), "${n}"});
  cases.push_back({param(S::Brace, "n", std::nullopt, "UInt32"), "{n: UInt32}"});
  cases.push_back({param(S::Brace, "n"), "{n}"});
  cases.push_back({param(S::At, "v"), "@v"});
  cases.push_back({param(S::At), "@"});
  cases.push_back({param(S::At, "my var", std::nullopt, std::nullopt, true), "@\"my var\""});
  // A quote inside a quoted name is doubled, so a"b becomes "a""b".
  cases.push_back({param(S::At, "a\"b", std::nullopt, std::nullopt, true), "@\"a\"\"b\""});
  // string_quoted decides the quote character when quoted is set as well: single quotes, with the
  // inner one doubled.
  cases.push_back({param(S::At, "it's", std::nullopt, std::nullopt, true, true), "@'it''s'"});
  cases.push_back({param(S::DoubleAt, "version"), "@@version"});
  cases.push_back({param(S::DoubleDollar, "x"), "$$x"});
  cases.push_back({param(S::Percent), "%s"});
  cases.push_back({param(S::Percent, "id"), "%(id)s"});
  for (const Case& c : cases) {
    EXPECT_EQ(gen(c.e), c.want);
    // No dialect looks at the style.
    EXPECT_EQ(gen(c.e, D::PostgreSQL), c.want);
    EXPECT_EQ(gen(c.e, D::TSQL), c.want);
  }
  // But a quoted name takes backquotes where names do: there @"x" is a string.
  EXPECT_EQ(gen(param(S::At, "a`b", std::nullopt, std::nullopt, true), D::MySQL), "@`a``b`");
  // String quoting does not follow the dialect's identifier quotes, so MySQL still gets single
  // quotes here.
  EXPECT_EQ(gen(param(S::At, "it's", std::nullopt, std::nullopt, true, true), D::MySQL), "@'it''s'");
}

TEST(ParameterTest, InsideAComparison) {
  EXPECT_EQ(gen(bin<Kind::Eq>(col("a"), param(PlaceholderStyle::Dollar, std::nullopt, 1)), D::PostgreSQL),
            "a = $1");
}


// A positional parameter carries its text in name, and value is then not written. Otherwise the
// text is name = value, with OUTPUT after it when output is set.
ExecuteParameter exec_param(std::string name, Expression value, bool positional = false, bool output = false) {
  ExecuteParameter p;
  p.name = std::move(name);
  p.value = std::move(value);
  p.positional = positional;
  p.output = output;
  return p;
}

TEST(SpecialFormsTest, Execute) {
  ExecuteStatement x;
  x.this_ = col("run_job");
  x.parameters.push_back(exec_param("@a", num("1")));
  x.parameters.push_back(exec_param("@b", col("v"), false, true));
  // The suffix goes after the last parameter with no comma before it.
  x.suffix = "WITH RECOMPILE";
  EXPECT_EQ(gen(Expression::make<Kind::Execute>(std::move(x)), D::TSQL),
            "EXECUTE run_job @a = 1, @b = v OUTPUT WITH RECOMPILE");
  ExecuteStatement y;
  y.this_ = col("run_job");
  // The value is a marker: if the writer used it for a positional parameter, the word ignored
  // would show up in the text.
  y.parameters.push_back(exec_param("42", num("ignored"), true));
  EXPECT_EQ(gen(Expression::make<Kind::Execute>(std::move(y)), D::TSQL), "EXECUTE run_job 42");
  ExecuteStatement z;
  z.this_ = col("proc");
  // PROC is a T-SQL keyword.
  EXPECT_EQ(gen(Expression::make<Kind::Execute>(std::move(z)), D::TSQL), "EXECUTE [proc]");
}

TEST(SpecialFormsTest, KillCommandSynonymDefault) {
  auto kill = [](std::optional<std::string> kind) {
    Kill k;
    k.this_ = num("12");
    k.kind = std::move(kind);
    return Expression::make<Kind::Kill>(std::move(k));
  };
  EXPECT_EQ(gen(kill(std::nullopt), D::MySQL), "KILL 12");
  EXPECT_EQ(gen(kill("QUERY"), D::MySQL), "KILL QUERY 12");

  Command c;
  // The mixed case and the double space are deliberate. A command is raw text, so neither keyword
  // casing nor spacing may touch it, even with lowercase keywords configured.
  c.this_ = "analyze Verbose  t";
  GeneratorConfig lower = config_of(D::PostgreSQL);
  lower.uppercase_keywords = false;
  EXPECT_EQ(gen_with(Expression::make<Kind::Command>(std::move(c)), lower), "analyze Verbose  t");

  CreateSynonym syn;
  syn.name = table_ref("s");
  syn.target = table_ref("t");
  EXPECT_EQ(gen(Expression::make<Kind::CreateSynonym>(std::move(syn)), D::Oracle), "CREATE SYNONYM s FOR t");

  // The FOR part depends on whether for_column is set, so both forms are built from the same
  // default value.
  auto dflt = [](bool for_column) {
    DefaultColumnConstraint dc;
    dc.this_ = num("0");
    if (for_column) dc.for_column = ident("c");
    return Expression::make<Kind::DefaultColumnConstraint>(std::move(dc));
  };
  EXPECT_EQ(gen(dflt(false), D::TSQL), "DEFAULT 0");
  EXPECT_EQ(gen(dflt(true), D::TSQL), "DEFAULT 0 FOR c");
}

TEST(SpecialFormsTest, RankingFunctions) {
  EXPECT_EQ(gen(Expression::make<Kind::Rank>(Rank{}), D::PostgreSQL), "RANK()");
  {
    Rank r;
    std::vector<Ordered> items;
    items.push_back(ordered(col("a")));
    items.push_back(ordered(col("b"), true));
    r.order_by = std::move(items);
    // With no arguments the ordering moves inside the parentheses, and the blank after the opening
    // one is part of the expected text.
    EXPECT_EQ(gen(Expression::make<Kind::Rank>(std::move(r)), D::PostgreSQL), "RANK( ORDER BY a, b DESC)");
  }
  {
    Rank r;
    r.args.push_back(col("x"));
    r.args.push_back(num("2"));
    std::vector<Ordered> items;
    items.push_back(ordered(col("a")));
    r.order_by = std::move(items);
    // Arguments take precedence: once there are any, the ordering is left out, although order_by
    // is set.
    EXPECT_EQ(gen(Expression::make<Kind::Rank>(std::move(r)), D::PostgreSQL), "RANK(x, 2)");
  }
  {
    PercentRank p;
    std::vector<Ordered> items;
    items.push_back(ordered(col("a")));
    p.order_by = std::move(items);
    EXPECT_EQ(gen(Expression::make<Kind::PercentRank>(std::move(p)), D::Snowflake), "PERCENT_RANK( ORDER BY a)");
  }
  // Function names follow the keyword case setting too, so cume_dist comes out in lowercase.
  GeneratorConfig lower = config_of(D::DuckDB);
  lower.uppercase_keywords = false;
  EXPECT_EQ(gen_with(Expression::make<Kind::CumeDist>(CumeDist{}), lower), "cume_dist()");
  EXPECT_EQ(gen(Expression::make<Kind::DenseRank>(DenseRank{})), "DENSE_RANK()");
  DenseRank d;
  d.args.push_back(col("x"));
  EXPECT_EQ(gen(Expression::make<Kind::DenseRank>(std::move(d))), "DENSE_RANK(x)");
}

TEST(SpecialFormsTest, PriorScopeFloat64Opclass) {
  Prior p;
  p.this_ = col("id");
  // PRIOR applies to the left operand alone, so it is written before id and needs no parentheses
  // around the comparison.
  EXPECT_EQ(gen(bin<Kind::Eq>(Expression::make<Kind::Prior>(std::move(p)), col("parent")), D::Oracle),
            "PRIOR id = parent");

  // Without a left side the :: must go as well, leaving a bare f.
  auto scope = [](bool with_this) {
    ScopeResolution sr;
    sr.expression = col("f");
    if (with_this) sr.this_ = col("geography");
    return Expression::make<Kind::ScopeResolution>(std::move(sr));
  };
  EXPECT_EQ(gen(scope(false), D::TSQL), "f");
  EXPECT_EQ(gen(scope(true), D::TSQL), "geography::f");

  // The second argument brings its own comma, so the form with one argument must not leave a
  // trailing one.
  auto float64 = [](bool second) {
    Float64 f;
    f.this_ = num("1");
    if (second) f.expression = str("round");
    return Expression::make<Kind::Float64>(std::move(f));
  };
  EXPECT_EQ(gen(float64(false), D::BigQuery), "FLOAT64(1)");
  EXPECT_EQ(gen(float64(true), D::BigQuery), "FLOAT64(1, 'round')");

  Opclass o;
  o.this_ = col("c");
  o.expression = col("text_pattern_ops");
  EXPECT_EQ(gen(Expression::make<Kind::Opclass>(std::move(o)), D::PostgreSQL), "c text_pattern_ops");
}

// These nodes add no keyword or punctuation of their own. Each gets the same column, so any extra
// text would show up next to x.
TEST(SpecialFormsTest, WrappersWriteWhatTheyWrap) {
  SqlReadWriteProperty a;
  a.this_ = col("x");
  EXPECT_EQ(gen(Expression::make<Kind::SqlReadWriteProperty>(std::move(a)), D::MySQL), "x");
  StabilityProperty b;
  b.this_ = col("x");
  EXPECT_EQ(gen(Expression::make<Kind::StabilityProperty>(std::move(b))), "x");
  ViewAttributeProperty c;
  c.this_ = col("x");
  EXPECT_EQ(gen(Expression::make<Kind::ViewAttributeProperty>(std::move(c))), "x");
  PseudoType d;
  d.this_ = col("x");
  EXPECT_EQ(gen(Expression::make<Kind::PseudoType>(std::move(d)), D::PostgreSQL), "x");
  ObjectIdentifier e;
  e.this_ = col("x");
  EXPECT_EQ(gen(Expression::make<Kind::ObjectIdentifier>(std::move(e)), D::PostgreSQL), "x");
  JSONPathSelector f;
  f.this_ = col("x");
  EXPECT_EQ(gen(Expression::make<Kind::JSONPathSelector>(std::move(f))), "x");
}

// The option name is a Var, so it is written as a bare word, not as a quoted string.
Expression query_option(std::string_view var, std::optional<Expression> arg) {
  QueryOption o;
  Var v;
  v.this_ = std::string(var);
  o.this_ = Expression::make<Kind::Var>(std::move(v));
  o.expression = std::move(arg);
  return Expression::make<Kind::QueryOption>(std::move(o));
}

TEST(SpecialFormsTest, ForXmlOptionsRoundTrip) {
  Select s = select_a_from_t();
  s.for_xml.push_back(query_option("PATH", str("r")));
  s.for_xml.push_back(query_option("ROOT", str("x")));
  s.for_xml.push_back(query_option("TYPE", std::nullopt));
  // FOR XML is written once, before the whole list. An option with an argument puts it in
  // parentheses, and one without, such as TYPE, gets none.
  EXPECT_EQ(gen(select_node(std::move(s)), D::TSQL), "SELECT a FROM t FOR XML PATH('r'), ROOT('x'), TYPE");
}

}  // namespace
}  // namespace vernatic::gentest
