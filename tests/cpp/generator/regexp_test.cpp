// The regular-expression writers: the match predicates per target and the fixed calls.
#include <functional>

#include "function_cases.hpp"
#include "test_util.hpp"

namespace vernatic::gentest {
namespace {

// Builds the match of column s against 'a'. Whether flags is empty decides the spelling in the
// tables below: for PostgreSQL, like({}) must give the infix s ~ 'a', while like(str("i")) must
// give REGEXP_LIKE(s, 'a', 'i'), since the infix form has no place for a third operand.
Expression like(std::optional<Expression> flags) {
  RegexpFunc r;
  r.this_ = col("s");
  r.pattern = str("a");
  r.flags = std::move(flags);
  return node<Kind::RegexpLike>(std::move(r));
}

// Case-insensitive counterpart of like. This node keeps its pattern in expression and its option
// in a singular flag, so the two builders can't share their field assignments. With no flag, the
// call forms supply 'i' themselves; a given flag takes its place, as 'c' does for Snowflake and
// DuckDB.
Expression ilike(std::optional<Expression> flag) {
  RegexpILike r;
  r.this_ = col("s");
  r.expression = str("a");
  r.flag = std::move(flag);
  return node<Kind::RegexpILike>(std::move(r));
}

TEST(RegexpFunctions, MatchPredicatesPerTarget) {
  // Each row holds a label, a builder, a dialect, the expected text and an optional last true.
  // Rows ending in true expect function names and word operators in lower case, with s and 'a'
  // untouched; a symbol such as ~ reads the same either way. An empty {} in the dialect position
  // means that no dialect is chosen.
  run_call_cases({
      {"regexp like", [] { return like({}); }, D::PostgreSQL, "s ~ 'a'"},
      {"regexp like", [] { return like({}); }, D::Exasol, "s REGEXP_LIKE 'a'"},
      {"regexp like", [] { return like({}); }, D::Spark, "s RLIKE 'a'"},
      {"regexp like", [] { return like({}); }, D::SingleStore, "s RLIKE 'a'"},
      {"regexp like", [] { return like({}); }, D::StarRocks, "REGEXP(s, 'a')"},
      // RLIKE is the one spelling both MySQL and MariaDB read.
      {"regexp like", [] { return like({}); }, D::MySQL, "s RLIKE 'a'"},
      {"regexp like", [] { return like({}); }, D::DuckDB, "REGEXP_LIKE(s, 'a')"},
      {"regexp like", [] { return like({}); }, D::Redshift, "REGEXP_LIKE(s, 'a')"},
      {"regexp like", [] { return like({}); }, {}, "REGEXP_LIKE(s, 'a')"},
      {"regexp like", [] { return like(str("i")); }, D::PostgreSQL, "REGEXP_LIKE(s, 'a', 'i')"},
      {"regexp like", [] { return like(str("i")); }, D::Exasol, "REGEXP_LIKE(s, 'a', 'i')"},
      {"regexp like", [] { return like(str("i")); }, D::Spark, "REGEXP_LIKE(s, 'a', 'i')"},
      {"regexp like", [] { return like(str("i")); }, D::StarRocks, "REGEXP(s, 'a', 'i')"},
      {"regexp like", [] { return like({}); }, D::Spark, "s rlike 'a'", true},
      {"regexp like", [] { return like({}); }, D::Exasol, "s regexp_like 'a'", true},
      {"regexp like", [] { return like({}); }, D::PostgreSQL, "s ~ 'a'", true},
      {"regexp ilike", [] { return ilike({}); }, D::PostgreSQL, "s ~* 'a'"},
      {"regexp ilike", [] { return ilike({}); }, D::Redshift, "s ~* 'a'"},
      {"regexp ilike", [] { return ilike({}); }, D::Snowflake, "REGEXP_LIKE(s, 'a', 'i')"},
      {"regexp ilike", [] { return ilike({}); }, D::Snowflake, "regexp_like(s, 'a', 'i')", true},
      // DuckDB reads no infix REGEXP_ILIKE; its match call takes the flag.
      {"regexp ilike", [] { return ilike({}); }, D::DuckDB, "REGEXP_MATCHES(s, 'a', 'i')"},
      {"regexp ilike", [] { return ilike(str("c")); }, D::Snowflake, "REGEXP_LIKE(s, 'a', 'c')"},
      {"regexp ilike", [] { return ilike(str("c")); }, D::PostgreSQL, "s REGEXP_ILIKE 'a', 'c'"},
      {"regexp ilike", [] { return ilike(str("c")); }, D::DuckDB, "REGEXP_MATCHES(s, 'a', 'c')"},
  });
}

TEST(RegexpFunctions, CallsKeepTheArgumentsThatArePresent) {
  // Arguments are positional and an unset one leaves no placeholder. In the first row position and
  // occurrence are unset, so group 1 follows the pattern directly; the second row sets all three
  // and gets 3, 2, 1 in that order, whatever the order of assignment.
  run_call_cases({
      {"RegexpInstr",
       [] {
         return node_of<Kind::RegexpInstr>([](RegexpInstr& x) {
           x.this_ = col("s");
           x.expression = str("a");
           x.group = num("1");
         });
       },
       {},
       "REGEXP_INSTR(s, 'a', 1)"},
      {"RegexpInstr",
       [] {
         return node_of<Kind::RegexpInstr>([](RegexpInstr& x) {
           x.this_ = col("s");
           x.expression = str("a");
           x.position = num("3");
           x.occurrence = num("2");
           x.group = num("1");
         });
       },
       D::Snowflake, "REGEXP_INSTR(s, 'a', 3, 2, 1)"},
      {"RegexpCount",
       [] {
         return node_of<Kind::RegexpCount>([](RegexpCount& x) {
           x.this_ = col("s");
           x.expression = str("a");
           x.parameters = str("i");
         });
       },
       {},
       "REGEXP_COUNT(s, 'a', 'i')"},
      {"RegexpExtractAll",
       [] {
         return node_of<Kind::RegexpExtractAll>([](RegexpExtractAll& x) {
           x.this_ = col("s");
           x.expression = str("a");
           x.group = num("1");
           // The position is set, yet the expected call ends after group 1, so this row pins that
           // the value 3 isn't written.
           x.position = num("3");
         });
       },
       {},
       "REGEXP_EXTRACT_ALL(s, 'a', 1)"},
      {"RegexpFullMatch",
       [] {
         return node_of<Kind::RegexpFullMatch>([](RegexpFullMatch& x) {
           x.this_ = col("s");
           x.expression = str("a");
           // As with the position above, options is filled but the expected call has only two
           // arguments.
           x.options = exprs(str("x"));
         });
       },
       {},
       "REGEXP_FULL_MATCH(s, 'a')"},
      {"RegexpReplace",
       [] {
         // The kind is RegexpReplace but its payload type is RegexpReplaceFunc, with pattern and
         // replacement fields instead of expression.
         return node_of<Kind::RegexpReplace>([](RegexpReplaceFunc& x) {
           x.this_ = col("s");
           x.pattern = str("a");
           x.replacement = str("b");
         });
       },
       D::PostgreSQL, "regexp_replace(s, 'a', 'b')", true},
  });
}

}  // namespace
}  // namespace vernatic::gentest
