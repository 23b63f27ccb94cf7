// CASE on one line and in its measured multi-line form, IF per dialect, NVL, NVL2 and NULLIF.
#include "test_util.hpp"

namespace vernatic::gentest {
namespace {

// flat_whens lists conditions and results in turn, so {1, 'x', 2, 'y'} makes the two branches WHEN
// 1 THEN 'x' and WHEN 2 THEN 'y'. An empty operand gives the searched form, CASE WHEN.
Expression case_of(std::optional<Expression> operand, std::vector<Expression> flat_whens,
                   std::optional<Expression> otherwise, std::vector<std::string> comments = {}) {
  Case c;
  c.operand = std::move(operand);
  // Testing i + 1 against the size keeps both reads in range: an empty list makes no branch, and
  // an odd element at the end is left out. Subtracting from the unsigned size would wrap around on
  // an empty list.
  for (std::size_t i = 0; i + 1 < flat_whens.size(); i += 2)
    c.whens.emplace_back(std::move(flat_whens[i]), std::move(flat_whens[i + 1]));
  c.else_ = std::move(otherwise);
  c.comments = std::move(comments);
  return Expression::make<Kind::Case>(std::move(c));
}

TEST(CaseExpressions, OneLine) {
  EXPECT_EQ(gen(case_of(std::nullopt, nodes(bin<Kind::Eq>(col("a"), num("1")), str("x")), str("y"))),
            "CASE WHEN a = 1 THEN 'x' ELSE 'y' END");
  EXPECT_EQ(gen(case_of(col("a"), nodes(num("1"), str("x"), num("2"), str("y")), std::nullopt)),
            "CASE a WHEN 1 THEN 'x' WHEN 2 THEN 'y' END");
  EXPECT_EQ(gen(case_of(std::nullopt, {}, std::nullopt)), "CASE END");
  EXPECT_EQ(gen(case_of(col("a"), {}, std::nullopt)), "CASE a END");
  // The comment is written after END, as a block comment.
  EXPECT_EQ(gen(case_of(std::nullopt, nodes(col("c"), num("1")), std::nullopt, {"note"})),
            "CASE WHEN c THEN 1 END /* note */");
  EXPECT_EQ(gen_with(case_of(std::nullopt, nodes(col("c"), num("1")), num("0")), lower_keywords()),
            "case when c then 1 else 0 end");
}

// A name of n bytes, for parts of an exact length.
Expression name_of(std::size_t n) { return col(std::string(n, 'c')); }

TEST(CaseExpressions, PrettyBreaksOnlyPastTheWidth) {
  // Parts: "CASE" (4), "WHEN " + 30, "THEN " + 33, "END" (3): 80 in all.
  EXPECT_EQ(gen(case_of(std::nullopt, nodes(name_of(30), name_of(33)), std::nullopt), std::nullopt, true),
            "CASE WHEN " + std::string(30, 'c') + " THEN " + std::string(33, 'c') + " END");
  EXPECT_EQ(gen(case_of(std::nullopt, nodes(name_of(30), name_of(34)), std::nullopt), std::nullopt, true),
            "CASE\n  WHEN " + std::string(30, 'c') + "\n  THEN " + std::string(34, 'c') + "\nEND");
  // The parts add up to 4 + 45 + 6 + 45 + 3 = 103. Once the width is passed, every part gets its
  // own line, even the short THEN 1.
  EXPECT_EQ(gen(case_of(std::nullopt, nodes(name_of(40), num("1")), name_of(40)), std::nullopt, true),
            "CASE\n  WHEN " + std::string(40, 'c') + "\n  THEN 1\n  ELSE " + std::string(40, 'c') + "\nEND");
  // A long operand alone: the operand stays on the CASE line.
  EXPECT_EQ(gen(case_of(name_of(80), {}, std::nullopt), std::nullopt, true), "CASE " + std::string(80, 'c') + "\nEND");
  GeneratorConfig narrow;
  narrow.pretty = true;
  narrow.max_text_width = 20;
  // The inner CASE is measured on its own and indents one level below its parent's THEN.
  Expression inner = case_of(std::nullopt, nodes(name_of(10), name_of(10)), std::nullopt);
  // The inner CASE measures 4 + 15 + 15 + 3 = 37 against a width of 20, so it breaks, and the
  // outer one, which contains it, breaks as well.
  EXPECT_EQ(gen_with(case_of(std::nullopt, nodes(col("c"), std::move(inner)), std::nullopt), narrow),
            "CASE\n  WHEN c\n  THEN CASE\n    WHEN cccccccccc\n    THEN cccccccccc\n  END\nEND");
}

TEST(IfFunctions, PerDialect) {
  auto if_func = [](bool with_else) {
    IfFunc f;
    f.condition = col("c");
    f.true_value = num("1");
    if (with_else) f.false_value = num("0");
    return Expression::make<Kind::IfFunc>(std::move(f));
  };
  // full is the text with an else value and short_form the text without one. A missing value drops
  // the third argument, or the ELSE in the forms that use words; no NULL is filled in.
  const struct {
    std::optional<D> d;
    const char* full;
    const char* short_form;
  } cases[] = {
      {std::nullopt, "CASE WHEN c THEN 1 ELSE 0 END", "CASE WHEN c THEN 1 END"},
      {D::PostgreSQL, "CASE WHEN c THEN 1 ELSE 0 END", "CASE WHEN c THEN 1 END"},
      {D::SQLite, "IIF(c, 1, 0)", "IIF(c, 1)"},
      {D::TSQL, "IIF(c, 1, 0)", "IIF(c, 1)"},
      {D::Snowflake, "IFF(c, 1, 0)", "IFF(c, 1)"},
      {D::Drill, "`IF`(c, 1, 0)", "`IF`(c, 1)"},
      {D::Exasol, "IF c THEN 1 ELSE 0 ENDIF", "IF c THEN 1 ENDIF"},
      {D::MySQL, "IF(c, 1, 0)", "IF(c, 1)"},
      {D::Fabric, "IIF(c, 1, 0)", "IIF(c, 1)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(gen(if_func(true), c.d), c.full);
    EXPECT_EQ(gen(if_func(false), c.d), c.short_form);
  }
  // The words of the Exasol form are keywords and follow the lower-case setting, while IIF and IFF
  // keep their capitals under it.
  EXPECT_EQ(gen_with(if_func(true), lower_keywords(D::Exasol)), "if c then 1 else 0 endif");
  EXPECT_EQ(gen_with(if_func(true), lower_keywords(D::TSQL)), "IIF(c, 1, 0)");
  EXPECT_EQ(gen_with(if_func(true), lower_keywords(D::Snowflake)), "IFF(c, 1, 0)");
}

TEST(NullFunctions, NvlNvl2Nullif) {
  // A stored original name wins over the dialect's choice, so IFNULL stays IFNULL for Oracle.
  // Without one the dialect decides: NVL for Oracle, IFNULL for MySQL, COALESCE for DuckDB and
  // PostgreSQL.
  auto nvl = [](std::optional<std::string> original) {
    BinaryFunc f;
    f.this_ = col("a");
    f.expression = num("0");
    f.original_name = std::move(original);
    return Expression::make<Kind::Nvl>(std::move(f));
  };
  EXPECT_EQ(gen(nvl(std::nullopt), D::Oracle), "NVL(a, 0)");
  EXPECT_EQ(gen(nvl(std::nullopt), D::MySQL), "IFNULL(a, 0)");
  EXPECT_EQ(gen(nvl(std::nullopt), D::DuckDB), "COALESCE(a, 0)");
  EXPECT_EQ(gen(nvl(std::nullopt)), "NVL(a, 0)");
  EXPECT_EQ(gen(nvl("IFNULL"), D::Oracle), "IFNULL(a, 0)");
  EXPECT_EQ(gen_with(nvl(std::nullopt), lower_keywords(D::PostgreSQL)), "coalesce(a, 0)");

  Nvl2Func n;
  n.this_ = col("a");
  n.true_value = num("1");
  n.false_value = num("2");
  EXPECT_EQ(gen(Expression::make<Kind::Nvl2>(std::move(n)), D::Snowflake), "NVL2(a, 1, 2)");
  EXPECT_EQ(gen_with(Expression::make<Kind::Nullif>(Nullif{col("a"), num("0")}), lower_keywords()), "nullif(a, 0)");
}

TEST(CaseExpressions, MeasuringFailureWritesNothing) {
  // A TOP ... PERCENT the target refuses outright, so measuring the branch fails too.
  GeneratorConfig cfg = config_of(D::PostgreSQL);
  // Branches are measured against the width only in pretty mode, so the test depends on this flag.
  cfg.pretty = true;
  Generator g = Generator::with_config(std::make_shared<const GeneratorConfig>(cfg));
  Select refused = Select{}.column(col("a"));
  refused.top = Top{num("10"), true, false, false};
  Subquery branch;
  branch.this_ = select_node(std::move(refused));
  auto r = g.generate(case_of(std::nullopt, nodes(col("c"), Expression::make<Kind::Subquery>(std::move(branch))), std::nullopt));
  // The result must hold an error before error() is read, so a success ends the test here.
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), Error::Kind::Unsupported);
  // Measuring comes before any writing, so the failure leaves the output empty, without a stray
  // CASE WHEN.
  EXPECT_EQ(g.output_text(), "");
}

}  // namespace
}  // namespace vernatic::gentest
