// The regular-expression writers: the match predicates per target and the fixed calls.
#include <functional>

#include "test_util.hpp"

namespace vernatic::gentest {
namespace {

Expression like(std::optional<Expression> flags) {
  RegexpFunc r;
  r.this_ = col("s");
  r.pattern = str("a");
  r.flags = std::move(flags);
  return node<Kind::RegexpLike>(std::move(r));
}

Expression ilike(std::optional<Expression> flag) {
  RegexpILike r;
  r.this_ = col("s");
  r.expression = str("a");
  r.flag = std::move(flag);
  return node<Kind::RegexpILike>(std::move(r));
}

TEST(RegexpFunctions, MatchPredicatesPerTarget) {
  struct Row {
    std::function<Expression()> make;
    std::optional<D> dialect;
    const char* expected;
    bool lower = false;
  };
  const Row rows[] = {
      {[] { return like({}); }, D::PostgreSQL, "s ~ 'a'"},
      {[] { return like({}); }, D::Exasol, "s REGEXP_LIKE 'a'"},
      {[] { return like({}); }, D::Spark, "s RLIKE 'a'"},
      {[] { return like({}); }, D::SingleStore, "s RLIKE 'a'"},
      {[] { return like({}); }, D::StarRocks, "REGEXP(s, 'a')"},
      {[] { return like({}); }, D::MySQL, "REGEXP_LIKE(s, 'a')"},
      {[] { return like({}); }, D::DuckDB, "REGEXP_LIKE(s, 'a')"},
      {[] { return like({}); }, D::Redshift, "REGEXP_LIKE(s, 'a')"},
      {[] { return like({}); }, {}, "REGEXP_LIKE(s, 'a')"},
      {[] { return like(str("i")); }, D::PostgreSQL, "REGEXP_LIKE(s, 'a', 'i')"},
      {[] { return like(str("i")); }, D::Exasol, "REGEXP_LIKE(s, 'a', 'i')"},
      {[] { return like(str("i")); }, D::Spark, "REGEXP_LIKE(s, 'a', 'i')"},
      {[] { return like(str("i")); }, D::StarRocks, "REGEXP(s, 'a', 'i')"},
      {[] { return like({}); }, D::Spark, "s rlike 'a'", true},
      {[] { return like({}); }, D::Exasol, "s regexp_like 'a'", true},
      {[] { return like({}); }, D::PostgreSQL, "s ~ 'a'", true},
      {[] { return ilike({}); }, D::PostgreSQL, "s ~* 'a'"},
      {[] { return ilike({}); }, D::Redshift, "s ~* 'a'"},
      {[] { return ilike({}); }, D::Snowflake, "REGEXP_LIKE(s, 'a', 'i')"},
      {[] { return ilike({}); }, D::Snowflake, "regexp_like(s, 'a', 'i')", true},
      {[] { return ilike({}); }, D::DuckDB, "s REGEXP_ILIKE 'a'"},
      {[] { return ilike(str("c")); }, D::Snowflake, "REGEXP_LIKE(s, 'a', 'c')"},
      {[] { return ilike(str("c")); }, D::PostgreSQL, "s REGEXP_ILIKE 'a', 'c'"},
      {[] { return ilike(str("c")); }, D::DuckDB, "s REGEXP_ILIKE 'a', 'c'"},
  };
  for (const Row& r : rows) {
    const Expression e = r.make();
    EXPECT_EQ(r.lower ? gen_with(e, lower_keywords(r.dialect)) : gen(e, r.dialect), r.expected)
        << (r.dialect ? dialect_name(*r.dialect) : "no dialect");
  }
}

TEST(RegexpFunctions, CallsKeepTheArgumentsThatArePresent) {
  RegexpInstr i;
  i.this_ = col("s");
  i.expression = str("a");
  i.group = num("1");
  EXPECT_EQ(gen(node<Kind::RegexpInstr>(std::move(i))), "REGEXP_INSTR(s, 'a', 1)");
  RegexpInstr i2;
  i2.this_ = col("s");
  i2.expression = str("a");
  i2.position = num("3");
  i2.occurrence = num("2");
  i2.group = num("1");
  EXPECT_EQ(gen(node<Kind::RegexpInstr>(std::move(i2)), D::Snowflake), "REGEXP_INSTR(s, 'a', 3, 2, 1)");
  RegexpCount c;
  c.this_ = col("s");
  c.expression = str("a");
  c.parameters = str("i");
  EXPECT_EQ(gen(node<Kind::RegexpCount>(std::move(c))), "REGEXP_COUNT(s, 'a', 'i')");
  RegexpExtractAll x;
  x.this_ = col("s");
  x.expression = str("a");
  x.group = num("1");
  x.position = num("3");
  EXPECT_EQ(gen(node<Kind::RegexpExtractAll>(std::move(x))), "REGEXP_EXTRACT_ALL(s, 'a', 1)");
  RegexpFullMatch f;
  f.this_ = col("s");
  f.expression = str("a");
  f.options = exprs(str("x"));
  EXPECT_EQ(gen(node<Kind::RegexpFullMatch>(std::move(f))), "REGEXP_FULL_MATCH(s, 'a')");
  RegexpReplaceFunc r;
  r.this_ = col("s");
  r.pattern = str("a");
  r.replacement = str("b");
  EXPECT_EQ(gen_with(node<Kind::RegexpReplace>(std::move(r)), lower_keywords(D::PostgreSQL)),
            "regexp_replace(s, 'a', 'b')");
}

}  // namespace
}  // namespace vernatic::gentest
