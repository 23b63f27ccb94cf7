// EXPLODE and POSEXPLODE in the projection as aligned UNNEST joins: the SQL text the pass writes
// for each form, and the refusal of a text that does not read back.
#include "restructure_util.hpp"

namespace vernatic {
namespace {

using namespace restructure_test;

// These tests pin how EXPLODE and POSEXPLODE items in a SELECT list become cross joins over
// UNNEST, lined up by position. The first compares the exact SQL that aligned_unnest_text writes,
// the second checks that explode_to_aligned_unnest hands some expressions back with unchanged SQL,
// and the third checks that it fails on an alias that breaks the text. The explode helper builds
// the generator node that most of the cases put in their projection.
Expression explode(Expression array) {
  UnaryFunc f;
  f.this_ = std::move(array);
  return Expression::make<Kind::Explode>(std::move(f));
}

TEST(ExplodeToAlignedUnnest, TextOfEachForm) {
  struct Row {
    const char* name;
    T dialect;
    Select select;
    std::string want;
  };
  std::vector<Row> rows;
  // Positions count from 0 here, so an x of 3 elements gives the series 0 to 2 and the last
  // position is ARRAY_LENGTH(x) - 1. The series takes the plain name pos, which is why the
  // ordinality column becomes pos_2.
  rows.push_back({"one call, array-range form", T::BigQuery, Select{}.column(explode(col("x"))).from_(table("t")),
                  "SELECT IF(pos = pos_2, col, NULL) AS col FROM t CROSS JOIN UNNEST(GENERATE_ARRAY(0, "
                  "GREATEST(ARRAY_LENGTH(x)) - 1)) AS pos CROSS JOIN UNNEST(x) WITH ORDINALITY AS _u_2(col, pos_2) "
                  "WHERE pos = pos_2 OR (pos > (ARRAY_LENGTH(x) - 1) AND pos_2 = (ARRAY_LENGTH(x) - 1))"});
  // The second half of each WHERE group matters once lengths differ. With 3 elements in x and 1 in
  // y the series is 0 to 2; at pos 2, y's only row (pos_3 = 0) still passes because 2 > 0, and the
  // IF turns its value into NULL. Without that half, the longer array would lose its last two
  // rows.
  rows.push_back({"two calls share the series and each gets its names", T::BigQuery,
                  Select{}.column(explode(col("x"))).column(explode(col("y"))).from_(table("t")),
                  "SELECT IF(pos = pos_2, col, NULL) AS col, IF(pos = pos_3, col_2, NULL) AS col_2 FROM t CROSS JOIN "
                  "UNNEST(GENERATE_ARRAY(0, GREATEST(ARRAY_LENGTH(x), ARRAY_LENGTH(y)) - 1)) AS pos CROSS JOIN "
                  "UNNEST(x) WITH ORDINALITY AS _u_2(col, pos_2) CROSS JOIN UNNEST(y) WITH ORDINALITY AS _u_3(col_2, "
                  "pos_3) WHERE (pos = pos_2 OR (pos > (ARRAY_LENGTH(x) - 1) AND pos_2 = (ARRAY_LENGTH(x) - 1))) AND "
                  "(pos = pos_3 OR (pos > (ARRAY_LENGTH(y) - 1) AND pos_3 = (ARRAY_LENGTH(y) - 1)))"});
  // SEQUENCE starts at 1, so the last position is CARDINALITY(x) itself, with no minus 1. The
  // alias v names both the unnested column and the output column.
  rows.push_back({"an ordinary item and an alias, positional-sequence form", T::Trino,
                  Select{}.column(col("a")).column(alias(explode(col("x")), "v")).from_(table("t")),
                  "SELECT a, IF(_u.pos = _u_2.pos_2, _u_2.v) AS v FROM t CROSS JOIN UNNEST(SEQUENCE(1, "
                  "GREATEST(CARDINALITY(x)))) AS _u(pos) CROSS JOIN UNNEST(x) WITH ORDINALITY AS _u_2(v, pos_2) WHERE "
                  "_u.pos = _u_2.pos_2 OR (_u.pos > CARDINALITY(x) AND _u_2.pos_2 = CARDINALITY(x))"});
  // One call yields two output columns, and the position gets the same IF guard as the value, so
  // both are NULL on a padded row.
  rows.push_back({"a position column after the value", T::BigQuery,
                  Select{}.column(call("POSEXPLODE", list(col("x")))).from_(table("t")),
                  "SELECT IF(pos = pos_2, col, NULL) AS col, IF(pos = pos_2, pos_2, NULL) AS pos_2 FROM t CROSS JOIN "
                  "UNNEST(GENERATE_ARRAY(0, GREATEST(ARRAY_LENGTH(x)) - 1)) AS pos CROSS JOIN UNNEST(x) WITH "
                  "ORDINALITY AS _u_2(col, pos_2) WHERE pos = pos_2 OR (pos > (ARRAY_LENGTH(x) - 1) AND pos_2 = "
                  "(ARRAY_LENGTH(x) - 1))"});
  for (const Row& r : rows) {
    auto text = transforms::aligned_unnest_text(r.select, r.dialect);
    // The result has two layers: the outer one fails with an error, the inner one may hold no
    // text. Both must be checked before the double dereference.
    ASSERT_TRUE(text) << r.name << ": " << text.error().to_string();
    ASSERT_TRUE(*text) << r.name;
    EXPECT_EQ(**text, r.want) << r.name;
  }
}

TEST(ExplodeToAlignedUnnest, QueriesLeftAsTheyAre) {
  struct Row {
    const char* name;
    T dialect;
    Expression in;
  };
  std::vector<Row> rows;
  rows.push_back({"no generator item", T::BigQuery, select_col_from("a", "t")});
  // The projection item is the addition, with the generator only as its operand.
  rows.push_back({"a generator inside a larger expression", T::BigQuery,
                  select_node(Select{}.column(bin<Kind::Add>(explode(col("x")), num("1"))).from_(table("t")))});
  rows.push_back({"a dialect of neither form", T::PostgreSQL,
                  select_node(Select{}.column(explode(col("x"))).from_(table("t")))});
  rows.push_back({"not a query", T::BigQuery, col("x")});
  for (Row& r : rows) {
    // The SQL has to be taken first, since the next call moves the expression out of the row.
    const std::string before = sql_of(r.in);
    auto out = transforms::explode_to_aligned_unnest(std::move(r.in), r.dialect);
    ASSERT_TRUE(out) << r.name << ": " << out.error().to_string();
    EXPECT_EQ(sql_of(*out), before) << r.name;
  }
}

TEST(ExplodeToAlignedUnnest, TextThatDoesNotReadBackIsRefused) {
  // The alias is written unquoted, so its space breaks the text; left alone, the EXPLODE would
  // reach a target that has none.
  Expression in = select_node(Select{}.column(alias(explode(col("x")), "my value")).from_(table("t")));
  auto out = transforms::explode_to_aligned_unnest(std::move(in), T::Trino);
  ASSERT_FALSE(out);
  // The caller gets the general EXPLODE message, not a parse error about the generated text.
  EXPECT_EQ(out.error().to_string(), "Unsupported: EXPLODE is not supported in the transpile pipeline yet");
}

}  // namespace
}  // namespace vernatic
