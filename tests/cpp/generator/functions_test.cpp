// The generic call writer, the target's own spellings of calls by name, and the function
// kinds named by the dispatcher: one row per call and target.
#include <functional>

#include "sql/generator/function_call.hpp"
#include "sql/worker.hpp"
#include "function_cases.hpp"
#include "test_util.hpp"

namespace vernatic::gentest {
namespace {

// Builds a call with fn and passes its Function node to set, which changes it in place before the
// tree is returned. The rows use it for flags and fields beyond name and arguments, such as
// distinct, no_parens, quoted and trailing_comments.
Expression call(std::string_view name, std::vector<Expression> args, std::function<void(Function&)> set) {
  Expression e = fn(name, std::move(args));
  set(e.get<Kind::Function>());
  return e;
}

// Puts amount and unit together in one string literal and leaves the other fields of the interval
// unset, so "1 day" is written as INTERVAL '1 day' and no separate unit follows the string.
Expression interval_of(std::string_view text) {
  Interval i;
  i.this_ = str(text);
  return node<Kind::Interval>(std::move(i));
}

// Makes a typed date literal rather than a string, so the writers can tell it from quoted text:
// Dremio writes it as CAST('2024-01-31' AS DATE), and row_field_type_name gives DATE for it.
Expression date_lit(std::string_view text) { return lit(Literal(Literal::Date{std::string(text)})); }

// A row holds a label, a function that builds the tree, the target ({} for none), the expected
// text and, where given, a flag for lower-case keywords. With no target, a plain name is
// upper-cased, but a dotted or quoted one stays as stored. ClickHouse keeps toStartOfMonth as
// written, and DataFusion lowers COUNT to count.
TEST(GenericCall, NameCaseBracketsDistinctAndSuffixes) {
  // The suffix is part of the stored name, so the writer has to split it off and put it after the
  // arguments: "unnest with ordinality" with arr gives UNNEST(arr) WITH ORDINALITY. If the name is
  // nothing but the suffix, an empty name and its parentheses are left, as in "() WITH
  // ORDINALITY". A grouping name such as rollup gets a blank before its parenthesis, which an
  // ordinary call does not.
  run_call_cases({
      {"distinct", [] { return call("count", exprs(col("x")), [](Function& f) { f.distinct = true; }); }, {},
       "COUNT(DISTINCT x)"},
      {"bare name", [] { return call("current_date", {}, [](Function& f) { f.no_parens = true; }); }, {},
       "CURRENT_DATE"},
      {"no_parens with arguments", [] { return call("f", exprs(num("1")), [](Function& f) { f.no_parens = true; }); },
       {}, "F(1)"},
      {"distinct, no arguments", [] { return call("f", {}, [](Function& f) { f.distinct = true; }); }, {},
       "F(DISTINCT )"},
      {"grouping name", [] { return fn("rollup", exprs(col("a"), col("b"))); }, {}, "ROLLUP (a, b)"},
      {"dotted quoted name", [] { return call("my_schema.my_fn", exprs(num("1")), [](Function& f) { f.quoted = true; }); },
       {}, "`my_schema.my_fn`(1)"},
      {"dotted name as stored", [] { return fn("Sch.myFn", exprs(num("1"))); }, {}, "Sch.myFn(1)"},
      {"with ordinality", [] { return fn("unnest with ordinality", exprs(col("arr"))); }, {},
       "UNNEST(arr) WITH ORDINALITY"},
      {"only the suffix", [] { return fn(" WITH ORDINALITY", {}); }, {}, "() WITH ORDINALITY"},
      {"as written", [] { return fn("toStartOfMonth", exprs(col("d"))); }, D::ClickHouse, "toStartOfMonth(d)"},
      {"lower function names", [] { return call("COUNT", exprs(col("x")), [](Function& f) { f.distinct = true; }); },
       D::DataFusion, "count(DISTINCT x)"},
      {"brackets", [] { return call("arr", exprs(num("1")), [](Function& f) { f.use_bracket_syntax = true; }); }, {},
       "ARR[1]"},
      {"empty brackets", [] { return call("arr", {}, [](Function& f) { f.use_bracket_syntax = true; }); }, {}, "ARR[]"},
      {"trailing comments after the suffix",
       [] {
         // Comments have to come after the split-off suffix, not straight after the closing
         // parenthesis. Two comments become two separate blocks in their stored order.
         return call("unnest with ordinality", exprs(col("a")),
                     [](Function& f) { f.trailing_comments = {"c1", "c2"}; });
       },
       {}, "UNNEST(a) WITH ORDINALITY /* c1 */ /* c2 */"},
      {"trailing comment after a bare name",
       [] {
         return call("current_date", {}, [](Function& f) {
           // no_parens takes effect only for an empty argument list. The row for f with the
           // argument 1 sets it too and still gives F(1), because dropping the parentheses there
           // would lose the argument.
           f.no_parens = true;
           // With no parenthesis to close, the comment follows the bare name directly.
           f.trailing_comments = {"c"};
         });
       },
       {}, "CURRENT_DATE /* c */"},
      {"keywords lower", [] { return call("unnest with ordinality", exprs(col("a")), [](Function& f) { f.distinct = true; }); },
       {}, "UNNEST(distinct a) with ordinality", true},
  });
}

// The flag from the tree does not decide alone here. The same node, with no_parens set, gets its
// empty parentheses back on Snowflake, Hive, Spark and Databricks, while PostgreSQL and the run
// without a target write the bare name.
TEST(GenericCall, SessionNamesTakeParenthesesWhereTheTargetNeedsThem) {
  // One builder serves every row, so a difference in the output can come only from the target.
  auto cu = [] { return call("current_user", {}, [](Function& f) { f.no_parens = true; }); };
  run_call_cases({
      {"snowflake", cu, D::Snowflake, "CURRENT_USER()"},
      {"hive", cu, D::Hive, "CURRENT_USER()"},
      {"spark", cu, D::Spark, "CURRENT_USER()"},
      {"databricks", cu, D::Databricks, "CURRENT_USER()"},
      {"postgres", cu, D::PostgreSQL, "CURRENT_USER"},
      {"none", cu, {}, "CURRENT_USER"},
  });
}

// The 40 and 41 character names sit on both sides of the limit. Two arguments of 40 characters, 80
// together, stay on one line although the whole call is 85 characters long. One character more, 40
// and 41, puts each argument on its own line.
TEST(GenericCall, PrettyLayoutBreaksOnlyPastTheWidth) {
  const std::string a50(50, 'a');
  const std::string b50(50, 'b');
  const std::string a40(40, 'a');
  const std::string b40(40, 'b');
  const std::string b41(41, 'b');
  // The two names are 100 characters together, well past the limit, so the arguments are broken up
  // with two blanks of indent and the closing parenthesis gets its own line.
  EXPECT_EQ(gen(fn("my_udf", exprs(col(a50), col(b50))), std::nullopt, true),
            "MY_UDF(\n  " + a50 + ",\n  " + b50 + "\n)");
  // The last length that still fits. It fails if the limit is moved down by one or if the
  // comparison stops accepting the exact limit.
  EXPECT_EQ(gen(fn("f", exprs(col(a40), col(b40))), std::nullopt, true), "F(" + a40 + ", " + b40 + ")");
  EXPECT_EQ(gen(fn("f", exprs(col(a40), col(b41))), std::nullopt, true), "F(\n  " + a40 + ",\n  " + b41 + "\n)");
  // GROUPING SETS does not depend on the width: even the single argument a goes on a line of its
  // own.
  EXPECT_EQ(gen(fn("grouping sets", exprs(col("a"))), std::nullopt, true), "GROUPING SETS (\n  a\n)");
  // FLATTEN on Snowflake is the opposite exception and stays on one line with the same 100
  // characters that break MY_UDF above.
  EXPECT_EQ(gen(fn("flatten", exprs(col(a50), col(b50))), D::Snowflake, true), "FLATTEN(" + a50 + ", " + b50 + ")");
  // Nested calls indent one level deeper each.
  EXPECT_EQ(gen(fn("f", exprs(fn("g", exprs(col(a50), col(b50))), col("c"))), std::nullopt, true),
            "F(\n  G(\n    " + a50 + ",\n    " + b50 + "\n  ),\n  c\n)");
}

// The callee is an expression of its own here, not a name string, and its spelling is kept: myFunc
// is not upper-cased as a generic name would be. With no arguments the parentheses are still
// written.
TEST(GenericCall, AnonymousCallsKeepTheirCallee) {
  Anonymous a;
  a.this_ = id_node("myFunc");
  EXPECT_EQ(gen(node<Kind::Anonymous>(std::move(a))), "myFunc()");
  // DataFusion lowers the name of a generic call, as COUNT becomes count above, so sumIf coming
  // out unchanged shows that this kind does not go through that name handling.
  CombinedAggFunc c;
  c.this_ = id_node("sumIf");
  c.expressions = exprs(col("x"), col("y"));
  EXPECT_EQ(gen(node<Kind::CombinedAggFunc>(std::move(c)), D::DataFusion), "sumIf(x, y)");
}

// The unwritable argument comes second, after one that writes normally, so a call that has already
// produced part of its text must still report the failure of its child.
TEST(GenericCall, ChildErrorsEndTheCall) {
  // A kind without a writer fails the call, also in the pretty measuring pass.
  auto bad = [] { return fn("f", exprs(col("a"), unwritable())); };
  // The expected text is the child's own error, so the call must pass it on without wrapping it or
  // adding to it.
  EXPECT_EQ(strict_error(bad()), unwritable_error());
  // The third argument turns pretty output on. Arguments are then measured before the layout is
  // chosen, and an error met while measuring must end the call just as one met while writing does.
  auto r = generate_statement(bad(), strict_config(), true);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), unwritable_error());
}

// Mixes generic calls with a named kind so that the recursion passes through both writers. If
// either one recursed without growing the stack, this depth could exhaust it.
TEST(GenericCall, DeeplyNestedCallsGrowTheStack) {
  // Calls inside calls, and named kinds inside them, as deep as trees come.
  constexpr int kDepth = 50000;
  // The innermost operand. Its one character is the 1 in the size checked below.
  Expression e = col("x");
  // Even steps wrap the tree in ABS and odd steps in F. The last step, 49999, is odd, so the
  // outermost call is F and the text starts with F(ABS(.
  for (int i = 0; i < kDepth; ++i) e = i % 2 ? fn("f", exprs(std::move(e))) : unary_fn<Kind::Abs>(std::move(e));
  // Two results are nested here: the outer one tells whether the worker ran, the inner one whether
  // generation succeeded. Both are checked before the text is read. The size 32 << 20 is 33554432.
  auto r = run_on_worker(std::size_t{32} << 20, [&] { return generate_with_defaults(e); }, "gen-test");
  ASSERT_TRUE(r);
  ASSERT_TRUE(*r);
  // F() adds 3 characters and ABS() adds 5, and there are 25000 of each: 75000 + 125000 is 4 *
  // 50000, and the innermost x makes 200001.
  EXPECT_EQ((*r)->size(), 1 + 4u * kDepth);  // "F()" and "ABS()" by turns
  EXPECT_EQ((*r)->substr(0, 12), "F(ABS(F(ABS(");
  // Pretty output measures every level again; at the parser's nesting limit that stays small.
  Expression p = col("y");
  // The second argument z gives each level a list to lay out, not just a single child to wrap. The
  // depth is far below kDepth because the repeated measuring makes the work grow faster than the
  // depth.
  for (int i = 0; i < 256; ++i) p = fn("g", exprs(std::move(p), col("z")));
  auto pr = run_on_worker(std::size_t{32} << 20, [&] { return generate_pretty_statement(p); }, "gen-test");
  ASSERT_TRUE(pr);
  ASSERT_TRUE(*pr);
  // Only the start is compared: the test is about getting through the nesting, and the layout
  // itself is covered by the width test above.
  EXPECT_EQ((*pr)->substr(0, 2), "G(");
}

// A marker is an internal name for an operator and is matched whatever its case, as the two
// spellings of the xor marker show. For the JSON marker, a string key that reads as a plain name,
// key_1, is written bare. One with other characters is quoted with its quotes doubled, so it's x
// becomes 'it''s x'. A column key gives its name.
TEST(CallForms, MarkersNeverReachTheOutput) {
  run_call_cases({
      {"xor marker", [] { return fn("__PG_BITWISE_XOR__", exprs(col("a"), col("b"))); }, D::MySQL, "a # b"},
      {"xor marker", [] { return fn("__pg_bitwise_xor__", exprs(col("a"), col("b"))); }, {}, "a # b"},
      {"json key marker", [] { return fn("__SS_JSON_PATH_QMARK__", exprs(col("a"), str("key_1"))); },
       D::SingleStore, "a::?key_1"},
      {"json key marker, quoted key", [] { return fn("__SS_JSON_PATH_QMARK__", exprs(col("a"), str("it's x"))); },
       D::SingleStore, "a::?'it''s x'"},
      {"json key marker, column key", [] { return fn("__SS_JSON_PATH_QMARK__", exprs(col("a"), col("k"))); }, {},
       "a::?k"},
  });
}

// Names are matched without regard to case, and a rewrite belongs to its target: elsewhere the
// generic writer takes over, as for ARRAY_CONSTRUCT_COMPACT on Snowflake. On Redshift CONCAT
// becomes a chain of ||, which needs two operands, so a single argument keeps the call. CONCAT_WS
// puts the separator between values: '-' with a, b and c gives a || '-' || b || '-' || c, and with
// one value there is nothing to separate, so a is left alone.
TEST(CallForms, TargetSpellingsByName) {
  // A Redshift unit may be a string or a bare column name: m gives MINUTE, Weeks gives WEEK, and
  // the unknown dd is just upper-cased. The qualified t.day and the literal 'da y' are not plain
  // words and stay as expressions. PostgreSQL's DATE_PART likewise turns into EXTRACT only for a
  // plain part. DATETYPE folds integer parts into a padded date, 2024, 1, 5 to '2024-01-05',
  // without a range check, and builds a CONCAT when a part is a column or 5.0.
  run_call_cases({
      {"compact array", [] { return fn("ARRAY_CONSTRUCT_COMPACT", exprs(num("1"), Expression(Kind::Null))); },
       D::DuckDB, "LIST_FILTER([1, NULL], _u -> NOT _u IS NULL)"},
      {"compact array, empty", [] { return fn("array_construct_compact"); }, D::DuckDB,
       "LIST_FILTER([], _u -> NOT _u IS NULL)"},
      {"compact array elsewhere", [] { return fn("array_construct_compact", exprs(num("1"))); }, D::Snowflake,
       "ARRAY_CONSTRUCT_COMPACT(1)"},
      {"to_variant of an array",
       [] {
         // The array is a node of its own inside the call, so it must be written by the target's
         // array rules: on Snowflake it becomes ARRAY_CONSTRUCT(1, 2) within TO_VARIANT.
         Array arr;
         arr.expressions = exprs(num("1"), num("2"));
         return fn("to_variant", exprs(node<Kind::Array>(std::move(arr))));
       },
       D::Snowflake, "TO_VARIANT(ARRAY_CONSTRUCT(1, 2))"},
      {"to_variant of a column", [] { return fn("to_variant", exprs(col("a"))); }, D::Snowflake, "TO_VARIANT(a)"},
      {"generator", [] { return fn("GENERATOR", exprs(num("10"), num("5"))); }, D::Snowflake,
       "GENERATOR(ROWCOUNT => 10, TIMELIMIT => 5)"},
      {"generator, lower", [] { return fn("GENERATOR", exprs(num("10"))); }, D::Snowflake,
       "generator(rowcount => 10)", true},
      {"concat", [] { return fn("concat", exprs(col("a"), col("b"), str("c"))); }, D::Redshift, "a || b || 'c'"},
      {"concat of one", [] { return fn("CONCAT", exprs(col("a"))); }, D::Redshift, "CONCAT(a)"},
      {"concat_ws", [] { return fn("concat_ws", exprs(str("-"), col("a"), col("b"), col("c"))); }, D::Redshift,
       "a || '-' || b || '-' || c"},
      {"concat_ws of two", [] { return fn("concat_ws", exprs(str("-"), col("a"))); }, D::Redshift, "a"},
      {"concat_ws elsewhere", [] { return fn("concat_ws", exprs(str("-"), col("a"))); }, D::PostgreSQL,
       "CONCAT_WS('-', a)"},
      {"datediff unit", [] { return fn("DATEDIFF", exprs(str("day"), col("a"), col("b"))); }, D::Redshift,
       "DATEDIFF(DAY, a, b)"},
      {"datediff unknown unit", [] { return fn("DATE_DIFF", exprs(col("dd"), col("a"), col("b"))); }, D::Redshift,
       "DATEDIFF(DD, a, b)"},
      {"dateadd short unit", [] { return fn("DATEADD", exprs(col("m"), num("5"), col("a"))); }, D::Redshift,
       "DATEADD(MINUTE, 5, a)"},
      {"datediff, lower", [] { return fn("DATEDIFF", exprs(col("Weeks"), col("a"), col("b"))); }, D::Redshift,
       "datediff(week, a, b)", true},
      {"datediff qualified unit", [] { return fn("DATEDIFF", exprs(col("t", "day"), col("a"), col("b"))); },
       D::Redshift, "DATEDIFF(t.day, a, b)"},
      {"datediff odd literal unit", [] { return fn("DATEDIFF", exprs(str("da y"), col("a"), col("b"))); },
       D::Redshift, "DATEDIFF('da y', a, b)"},
      {"date_trunc", [] { return fn("DATE_TRUNC", exprs(str("month"), col("a"))); }, D::Redshift,
       "DATE_TRUNC('MONTH', a)"},
      {"date_trunc, lower", [] { return fn("DATE_TRUNC", exprs(col("qtr"), col("a"))); }, D::Redshift,
       "date_trunc('QTR', a)", true},
      {"date_part", [] { return fn("DATE_PART", exprs(str("YEAR"), col("d"))); }, D::PostgreSQL,
       "EXTRACT(YEAR FROM d)"},
      {"date_part odd part", [] { return fn("DATE_PART", exprs(str("ye;ar"), col("d"))); }, D::PostgreSQL,
       "DATE_PART('ye;ar', d)"},
      {"datepart", [] { return fn("datepart", exprs(col("year"), col("d"))); }, D::TSQL, "DATEPART(year, d)"},
      {"date_part with a date", [] { return fn("DATE_PART", exprs(col("year"), date_lit("2024-01-31"))); },
       D::Dremio, "EXTRACT(YEAR FROM CAST('2024-01-31' AS DATE))"},
      {"date_part with a date, lower", [] { return fn("DATE_PART", exprs(col("year"), date_lit("2024-01-31"))); },
       D::Dremio, "extract(year from CAST('2024-01-31' AS DATE))", true},
      {"date_add without an interval", [] { return fn("DATE_ADD", exprs(col("d"), num("1"))); }, D::PostgreSQL,
       "DATE_ADD(d, 1)"},
      {"current_date_utc", [] { return fn("CURRENT_DATE_UTC"); }, D::Dremio, "CURRENT_DATE_UTC"},
      {"current_date_utc, lower", [] { return fn("CURRENT_DATE_UTC"); }, D::Dremio, "current_date_utc", true},
      {"datetype", [] { return fn("DATETYPE", exprs(num("2024"), num("1"), num("5"))); }, D::Dremio,
       "DATE('2024-01-05')"},
      {"datetype unchecked", [] { return fn("DATETYPE", exprs(num("2024"), num("13"), num("-4"))); }, D::Dremio,
       "DATE('2024-13--4')"},
      {"datetype of a column", [] { return fn("DATETYPE", exprs(col("y"), num("1"), num("5.0"))); }, D::Dremio,
       "CAST(CONCAT(y, '-', 1, '-', 5.0) AS DATE)"},
      {"date_add integer amount",
       [] { return fn("DATE_ADD", exprs(str("day"), bin<Kind::Add>(num("1"), num("2")), col("d"))); }, D::Trino,
       "DATE_ADD('day', 1 + 2, d)"},
      {"date_add column amount", [] { return fn("DATE_ADD", exprs(str("day"), col("n"), col("d"))); }, D::Presto,
       "DATE_ADD('day', CAST(n AS BIGINT), d)"},
      {"uuid", [] { return fn("UUID_STRING", exprs(col("x"))); }, D::MySQL, "UUID()"},
      {"uuid", [] { return fn("uuid_string"); }, D::PostgreSQL, "GEN_RANDOM_UUID()"},
      {"uuid", [] { return fn("uuid_string"); }, D::BigQuery, "GENERATE_UUID()"},
      {"uuid kept", [] { return fn("uuid_string", exprs(col("x"))); }, D::Snowflake, "UUID_STRING(x)"},
      {"uuid kept", [] { return fn("uuid_string"); }, {}, "UUID_STRING()"},
      {"try", [] { return fn("TRY", exprs(col("x"))); }, D::Spark, "x"},
      {"try kept", [] { return fn("TRY", exprs(col("x"))); }, D::Trino, "TRY(x)"},
      {"start of day", [] { return fn("TOSTARTOFDAY", exprs(col("d"))); }, D::ClickHouse, "dateTrunc('DAY', d)"},
  });
}

// The rewrite hangs on the second argument being an interval node. By contrast, the DATE_ADD row
// above passes a plain 1 on the same target and keeps its call form.
TEST(CallForms, DateSubOfAnIntervalIsAnOperator) {
  EXPECT_EQ(gen(fn("DATE_SUB", exprs(col("d"), interval_of("1 day"))), D::PostgreSQL), "d - INTERVAL '1 day'");
}

// A named field is an alias around its value. DuckDB and Snowflake need a key for every field,
// Trino and PostgreSQL write a plain ROW and lose the name k, and BigQuery keeps the alias as it
// is.
TEST(CallForms, StructByTarget) {
  // The field without a name gets its key from its position counted from zero: 2 is the second
  // field, so its key is _1.
  auto named_and_not = [] { return fn("STRUCT", exprs(alias(num("1"), "k"), num("2"))); };
  // With a name on every field, Presto can keep the names by casting the row to a typed one. The
  // types come from the values: 1 gives INTEGER, 'x' VARCHAR, 2.5 DOUBLE and NOW() TIMESTAMP. The
  // name select is reserved there, so it has to be quoted inside the type.
  auto all_named = [] {
    return fn("struct", exprs(alias(num("1"), "a"), alias(str("x"), "b"), alias(num("2.5"), "c"),
                              alias(fn("now"), "select")));
  };
  // The empty struct keeps the form of its target, with nothing between the brackets. A DuckDB key
  // is a string literal, so a quote inside it is doubled.
  run_call_cases({
      {"struct", named_and_not, D::DuckDB, "{'k': 1, '_1': 2}"},
      {"struct", named_and_not, D::Snowflake, "OBJECT_CONSTRUCT('k', 1, '_1', 2)"},
      {"struct", named_and_not, D::Trino, "ROW(1, 2)"},
      {"struct", named_and_not, D::PostgreSQL, "ROW(1, 2)"},
      {"struct", named_and_not, D::BigQuery, "STRUCT(1 AS k, 2)"},
      {"struct", named_and_not, {}, "STRUCT(1 AS k, 2)"},
      {"struct", all_named, D::Presto,
       "CAST(ROW(1, 'x', 2.5, NOW()) AS ROW(a INTEGER, b VARCHAR, c DOUBLE, \"select\" TIMESTAMP))"},
      {"empty struct", [] { return fn("STRUCT"); }, D::Snowflake, "OBJECT_CONSTRUCT()"},
      {"empty struct", [] { return fn("STRUCT"); }, D::DuckDB, "{}"},
      {"empty struct", [] { return fn("STRUCT"); }, D::Trino, "ROW()"},
      {"quoted key", [] { return fn("STRUCT", exprs(alias(num("1"), "it's"))); }, D::DuckDB, "{'it''s': 1}"},
      {"lower", named_and_not, D::Snowflake, "object_construct('k', 1, '_1', 2)", true},
  });
}

// These helpers are called directly so that limits and fallbacks can be checked without a whole
// call around them.
TEST(CallHelpers, UnitKeywordsAndNumbers) {
  EXPECT_EQ(generator::interval_unit_keyword("mi"), "MINUTE");
  // One letter m means minute in either case, while mm means month. Mixing up the two would change
  // a query's result without any error.
  EXPECT_EQ(generator::interval_unit_keyword("M"), "MINUTE");
  EXPECT_EQ(generator::interval_unit_keyword("mm"), "MONTH");
  EXPECT_EQ(generator::interval_unit_keyword("YYYY"), "YEAR");
  EXPECT_EQ(generator::interval_unit_keyword("us"), "MICROSECOND");
  EXPECT_EQ(generator::interval_unit_keyword("decade"), "DECADE");
  // An empty unit stays empty rather than turning into some default unit.
  EXPECT_EQ(generator::interval_unit_keyword(""), "");
  // The smallest value needs care: its digits without the sign are one more than INT64_MAX, so
  // reading them first and negating afterwards would overflow.
  EXPECT_EQ(generator::number_literal_to_i64(num("-9223372036854775808")), INT64_MIN);
  EXPECT_EQ(generator::number_literal_to_i64(num("+42")), 42);
  // One past the largest value gives no result instead of wrapping round to a negative number.
  EXPECT_EQ(generator::number_literal_to_i64(num("9223372036854775808")), std::nullopt);
  // A sign alone has no digits, so it is not read as zero.
  EXPECT_EQ(generator::number_literal_to_i64(num("-")), std::nullopt);
  // A decimal point rules the literal out even when its value is whole, which is also why 5.0
  // keeps DATETYPE from folding.
  EXPECT_EQ(generator::number_literal_to_i64(num("1.0")), std::nullopt);
  // The literal must be a number by kind; a string made of digits does not count.
  EXPECT_EQ(generator::number_literal_to_i64(str("1")), std::nullopt);
  // An empty array has no element to take a type from, so its element type falls back to VARCHAR.
  Array arr;
  EXPECT_EQ(generator::row_field_type_name(node<Kind::Array>(std::move(arr))), "ARRAY(VARCHAR)");
  EXPECT_EQ(generator::row_field_type_name(date_lit("2024-01-01")), "DATE");
  // A call is typed by its name, in the same way as now in the struct rows.
  EXPECT_EQ(generator::row_field_type_name(fn("current_date")), "DATE");
  // The tree holds no type for a column, so VARCHAR is the fallback.
  EXPECT_EQ(generator::row_field_type_name(col("a")), "VARCHAR");
}

// These nodes carry their function as a kind, so the name written comes from kind and target. Some
// kinds also take a stored name, the last argument of the helpers: Coalesce and Upper use it,
// while Greatest and LTrim ignore it. Coalesce upper-cases nvl to NVL without a target and keeps
// Nvl on BigQuery; Upper writes ucase exactly as stored.
TEST(NamedFunctions, NamesPerKindAndTarget) {
  auto dow = [] { return unary_fn<Kind::DayOfWeek>(col("d")); };
  auto woy = [] { return unary_fn<Kind::WeekOfYear>(col("d")); };
  auto ends = [] { return binary_fn<Kind::EndsWith>(col("a"), str("x")); };
  // Snowflake gets COALESCE for this kind, while MySQL keeps IFNULL.
  auto ifnull = [] { return binary_fn<Kind::IfNull>(col("a"), num("0")); };
  // The same node takes a different shape per target, not just another name: the bare string on
  // MySQL, a cast on PostgreSQL, and a call to JSON, JSON_PARSE or PARSE_JSON on DuckDB, Trino and
  // Snowflake.
  auto parse = [] { return unary_fn<Kind::ParseJson>(str("{}")); };
  run_call_cases({
      {"dayofweek", dow, D::DuckDB, "DAYOFWEEK(d)"},
      {"dayofweek", dow, D::Athena, "DAY_OF_WEEK(d)"},
      {"dayofweek", dow, D::PostgreSQL, "DAYOFWEEK(d)"},
      {"weekofyear", woy, D::MySQL, "WEEKOFYEAR(d)"},
      {"weekofyear", woy, D::Snowflake, "WEEK_OF_YEAR(d)"},
      {"weekofyear", woy, {}, "WEEK_OF_YEAR(d)"},
      {"endswith", ends, D::ClickHouse, "endsWith(a, 'x')"},
      {"endswith", ends, D::ClickHouse, "endswith(a, 'x')", true},
      {"endswith", ends, D::Snowflake, "ENDSWITH(a, 'x')"},
      {"endswith", ends, D::TSQL, "ENDS_WITH(a, 'x')"},
      {"startswith", [] { return binary_fn<Kind::StartsWith>(col("a"), str("x")); }, D::Spark, "STARTSWITH(a, 'x')"},
      {"ifnull", ifnull, D::Snowflake, "COALESCE(a, 0)"},
      {"ifnull", ifnull, D::MySQL, "IFNULL(a, 0)"},
      {"coalesce stored", [] { return vararg_fn<Kind::Coalesce>(exprs(col("a"), col("b")), "nvl"); }, {}, "NVL(a, b)"},
      {"coalesce stored", [] { return vararg_fn<Kind::Coalesce>(exprs(col("a")), "Nvl"); }, D::BigQuery, "Nvl(a)"},
      {"coalesce", [] { return vararg_fn<Kind::Coalesce>(exprs(col("a"))); }, D::DataFusion, "coalesce(a)"},
      {"greatest ignores the stored name", [] { return vararg_fn<Kind::Greatest>(exprs(col("a")), "max"); }, {},
       "GREATEST(a)"},
      {"upper stored", [] { return unary_fn<Kind::Upper>(col("a"), "ucase"); }, {}, "ucase(a)"},
      {"ltrim ignores the stored name", [] { return unary_fn<Kind::LTrim>(col("a"), "trim_left"); }, {}, "LTRIM(a)"},
      {"atan2 stored", [] { return binary_fn<Kind::Atan2>(col("a"), col("b")); }, {}, "ATAN2(a, b)"},
      {"arrays_zip", [] { return vararg_fn<Kind::ArrayZip>(exprs(col("a"), col("b"))); }, {}, "ARRAYS_ZIP(a, b)"},
      {"flatten", [] { return unary_fn<Kind::ArrayFlatten>(col("a")); }, {}, "FLATTEN(a)"},
      {"lower keyword case", [] { return unary_fn<Kind::Abs>(col("a")); }, {}, "abs(a)", true},
      {"parse_json", parse, D::MySQL, "'{}'"},
      {"parse_json", parse, D::PostgreSQL, "CAST('{}' AS JSON)"},
      {"parse_json", parse, D::DuckDB, "JSON('{}')"},
      {"parse_json", parse, D::Trino, "JSON_PARSE('{}')"},
      {"parse_json", parse, D::Snowflake, "PARSE_JSON('{}')"},
      {"initcap", [] { return unary_fn<Kind::Initcap>(col("a")); }, D::Presto,
       "REGEXP_REPLACE(a, '(\\w)(\\w*)', x -> UPPER(x[1]) || LOWER(x[2]))"},
      {"initcap", [] { return unary_fn<Kind::Initcap>(col("a")); }, D::Snowflake, "INITCAP(a)"},
      {"array_compact", [] { return unary_fn<Kind::ArrayCompact>(col("a")); }, D::DuckDB,
       "LIST_FILTER(a, _u -> NOT _u IS NULL)"},
      {"array_compact", [] { return unary_fn<Kind::ArrayCompact>(col("a")); }, D::Snowflake, "ARRAY_COMPACT(a)"},
  });
}

// These kinds hold their arguments in named fields, so the writer fixes the order. An optional
// field left unset is skipped together with its comma: without fill, LPAD has two arguments, and
// with it RPAD has three.
TEST(NamedFunctions, FixedShapes) {
  run_call_cases({
      {"lpad", [] { PadFunc p; p.this_ = col("a"); p.length = num("3"); return node<Kind::Lpad>(std::move(p)); }, {},
       "LPAD(a, 3)"},
      {"rpad", [] { PadFunc p; p.this_ = col("a"); p.length = num("3"); p.fill = str("x"); return node<Kind::Rpad>(std::move(p)); },
       {}, "rpad(a, 3, 'x')", true},
      {"sequence", [] { SequenceFunc s; s.start = num("1"); s.stop = num("5"); return node<Kind::Generate>(std::move(s)); },
       {}, "GENERATE_SERIES(1, 5)"},
      {"array_to_string",
       [] { ArrayJoinFunc a; a.this_ = col("a"); a.separator = str(","); a.null_replacement = str("-"); return node<Kind::ArrayToString>(std::move(a)); },
       {}, "ARRAY_TO_STRING(a, ',', '-')"},
      {"left", [] { LeftRightFunc l; l.this_ = col("a"); l.length = num("2"); return node<Kind::Left>(std::move(l)); },
       {}, "LEFT(a, 2)"},
  });
}

TEST(NamedFunctions, KindsOfOtherWritersAreRefused) {
  // Date belongs to the date-time writers, which write it themselves rather than through the
  // named-function table.
  EXPECT_EQ(gen(unary_fn<Kind::Date>(col("a"))), "DATE(a)");
  // Nvl is a kind of its own, apart from a Coalesce node with the stored name nvl, though both
  // give NVL(a, b) without a target.
  EXPECT_EQ(gen(binary_fn<Kind::Nvl>(col("a"), col("b"))), "NVL(a, b)");
}

}  // namespace
}  // namespace vernatic::gentest
