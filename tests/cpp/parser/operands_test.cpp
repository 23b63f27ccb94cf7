// Operands: parameters and variables, array, map and brace literals, the keyword operands, the
// arithmetic continuation after @name, and deep input.
#include <gtest/gtest.h>

#include <string>

#include "tree_text.hpp"

namespace vernatic {
namespace {

using D = DialectType;
using tree_text::Case;
using tree_text::items;

// Feeds each row's SQL through items and compares the text that comes back with the wanted text. A
// refused statement comes back as text too, so trees and "Parse error at ..." messages share one
// column of the table, and a SELECT list with several items reads as their texts joined by " | ".
void run(const std::vector<Case>& cases) {
  // EXPECT rather than ASSERT lets the rows after a failing one still run, and the SQL in the
  // message tells which row it was.
  for (const auto& c : cases) EXPECT_EQ(items(c.sql, c.dialect), c.want) << c.sql;
}

// Builds the debug text of a Parameter node, so a row states only what differs. A null name, index
// or expression becomes None. param("x", nullptr, "DollarBrace", false, false, "y") gives name:
// Some("x"), index: None, style: DollarBrace, both quote flags false and expression: Some("y").
std::string param(const char* name, const char* index, const char* style, bool quoted = false, bool string_quoted = false,
                  const char* expression = nullptr) {
  // With text set the value is wrapped in double quotes, as the debug text does for strings;
  // without it the value stands bare, as for a number: Some("name") but Some(1). Nothing inside
  // the value is escaped.
  auto opt = [](const char* v, bool text) {
    return v ? std::string("Some(") + (text ? "\"" : "") + v + (text ? "\"" : "") + ")" : std::string("None");
  };
  return std::string("Parameter(Parameter { name: ") + opt(name, true) + ", index: " + opt(index, false) + ", style: " + style +
         ", quoted: " + (quoted ? "true" : "false") + ", string_quoted: " + (string_quoted ? "true" : "false") +
         ", expression: " + opt(expression, true) + " })";
}

// Both arguments are pasted in as finished debug text, so the caller writes "None", "Some(t)" or
// "Some([a, b])" itself. The replace and rename slots are fixed at None, which is why rows with
// REPLACE or RENAME spell out the whole star.
std::string star_of(const char* except, const char* table = "None") {
  return std::string("Star(Star { table: ") + table + ", path: [], except: " + except +
         ", replace: None, rename: None, trailing_comments: [], span: None })";
}

// Digits after the sign fill index and a word fills name. 4294967296 is 2 to the 32nd, one more
// than an unsigned 32-bit number holds, and is refused instead of wrapping round to 0. @@ takes a
// single dotted part into the name, so in @@a.b.c the second dot is left over. Error columns here
// point just past a token: in "SELECT :)" the ) stands in column 9 and the message says 10.
TEST(Operands, Parameters) {
  run({
      {"SELECT :1, :name", param(nullptr, "1", "Colon") + " | " + param("name", nullptr, "Colon")},
      {"SELECT $1, $name", param(nullptr, "1", "Dollar") + " | " + param("name", nullptr, "Dollar")},
      {"SELECT ${x}, ${x:y}", param("x", nullptr, "DollarBrace") + " | " + param("x", nullptr, "DollarBrace", false, false, "y")},
      {"SELECT @'a b', @\"a\"", param("a b", nullptr, "At", false, true) + " | " + param("a", nullptr, "At", true)},
      {"SELECT @@session.x", param("session.x", nullptr, "DoubleAt")},
      {"SELECT %(name)s, %(name), %s",
       param("name", nullptr, "Percent") + " | " + param("name", nullptr, "Percent") + " | " + param(nullptr, nullptr, "Percent")},
      {"SELECT ?", "Placeholder(Placeholder { index: None })"},
      {"SELECT :4294967296", "Parse error at line 1, column 19: Invalid colon parameter: :4294967296"},
      {"SELECT :)", "Parse error at line 1, column 10: Expected parameter name after :"},
      {"SELECT @@a.b.c", "Parse error at line 1, column 14: Invalid expression / Unexpected token"},
      {"SELECT %S", "Parse error at line 1, column 9: Expected 's' or '(' after % for parameter"},
      {"SELECT ${)", "Parse error at line 1, column 11: Expected identifier after ${"},
      {"SELECT $)", "Parse error at line 1, column 10: Expected number or identifier after $"},
      // A name after a blank is not the parameter's: it would be written glued to the $.
      {"SELECT $ name", "Parse error at line 1, column 14: Expected number or identifier after $"},
      {"SELECT $ R$$", "Parse error at line 1, column 13: Expected number or identifier after $", D::PostgreSQL},
  });
}

// The type after the colon is kept as text in expression, and brackets inside it must balance: in
// {x:a)} the stray ) ends the type where a } is wanted, which gives the error just past it, in
// column 13. An empty type is refused in the same way, and so is input that stops before the }.
TEST(Operands, QueryParameters) {
  run({
      {"SELECT {id:UInt32}", param("id", nullptr, "Brace", false, false, "UInt32"), D::ClickHouse},
      {"SELECT {ids:Array(UInt64)}", param("ids", nullptr, "Brace", false, false, "Array(UInt64)"), D::ClickHouse},
      // Tokens that touch stay together; a gap on the line becomes one blank.
      {"SELECT {m:Map(String,   Array(UInt8))}", param("m", nullptr, "Brace", false, false, "Map(String, Array(UInt8))"),
       D::ClickHouse},
      {"SELECT {t:Tuple(a String, b UInt8)}", param("t", nullptr, "Brace", false, false, "Tuple(a String, b UInt8)"), D::ClickHouse},
      {"SELECT {x:}", "Parse error at line 1, column 12: Expected } in ClickHouse query parameter", D::ClickHouse},
      {"SELECT {x:UInt8", "Parse error at line 1, column 16: Expected } in ClickHouse query parameter", D::ClickHouse},
      {"SELECT {x:a)}", "Parse error at line 1, column 13: Expected } in ClickHouse query parameter", D::ClickHouse},
      {"SELECT {x:a]}", "Parse error at line 1, column 13: Expected } in ClickHouse query parameter", D::ClickHouse},
      // Without a colon after the name the braces are a map literal's.
      {"SELECT {'a': 1}",
       "MapFunc(MapConstructor { keys: ['a'], values: [1], curly_brace_syntax: true, with_map_keyword: false })", D::ClickHouse},
  });
}

// A comprehension stands in place of the array, so [x FOR x IN xs] has no ArrayFunc around it,
// while doubled brackets give an array with one comprehension in it. FOR is taken only after the
// first element; after [1, x it is an error. A trailing comma adds no element. An alias inside the
// brackets reads under ClickHouse and fails at AS without a dialect.
TEST(Operands, Arrays) {
  const std::string empty = "ArrayFunc(ArrayConstructor { expressions: [], bracket_notation: true, use_list_keyword: false })";
  // The inner text is pasted between the brackets, so calls nest the way arrays do:
  // array(array("1, 2") + ", " + array("3")) is the tree of [[1, 2], [3]].
  auto array = [](const std::string& inner) {
    return "ArrayFunc(ArrayConstructor { expressions: [" + inner + "], bracket_notation: true, use_list_keyword: false })";
  };
  run({
      {"SELECT []", empty},
      {"SELECT [[1, 2], [3]]", array(array("1, 2") + ", " + array("3"))},
      {"SELECT [1, 2,]", array("1, 2")},
      {"SELECT [x FOR x IN xs]", "Comprehension(Comprehension { this: x, expression: x, position: None, iterator: Some(xs), condition: None })"},
      {"SELECT [x FOR x, i IN xs IF i > 0]",
       "Comprehension(Comprehension { this: x, expression: x, position: Some(i), iterator: Some(xs), "
       "condition: Some(Gt(BinaryOp { left: i, right: 0 })) })"},
      {"SELECT [[x FOR x IN xs]]",
       array("Comprehension(Comprehension { this: x, expression: x, position: None, iterator: Some(xs), condition: None })")},
      {"SELECT [1, x FOR x IN xs]", "Parse error at line 1, column 17: Expected RBracket, got For ('FOR') near [1, x FOR x IN xs]"},
      {"SELECT [x FOR x xs]", "Parse error at line 1, column 19: Expected IN in comprehension"},
      {"SELECT [1 AS a, 2 AS b]",
       array("Alias(Alias { this: 1, alias: a, column_aliases: [], pre_alias_comments: [], trailing_comments: [] }), "
             "Alias(Alias { this: 2, alias: b, column_aliases: [], pre_alias_comments: [], trailing_comments: [] })"),
       D::ClickHouse},
      {"SELECT [x AS]", "Parse error at line 1, column 13: Expected RBracket, got As ('AS') near [SELECT [x AS]]", D::ClickHouse},
      {"SELECT [1 AS a]", "Parse error at line 1, column 13: Expected RBracket, got As ('AS') near [SELECT [1 AS a]]"},
  });
}

// The two spellings {} and MAP {} differ in with_map_keyword alone. What follows the opening brace
// picks the node: a star, with or without a table, gives a BracedWildcard that keeps its ILIKE or
// EXCEPT inside, the word fn gives the plain function call with no trace of the braces, and other
// content must be key, colon, value.
TEST(Operands, MapsAndBraces) {
  run({
      {"SELECT {}, MAP {}",
       "MapFunc(MapConstructor { keys: [], values: [], curly_brace_syntax: true, with_map_keyword: false }) | "
       "MapFunc(MapConstructor { keys: [], values: [], curly_brace_syntax: true, with_map_keyword: true })"},
      {"SELECT {'a': 1, }, MAP {'a': 1 + 2}",
       "MapFunc(MapConstructor { keys: ['a'], values: [1], curly_brace_syntax: true, with_map_keyword: false }) | "
       "MapFunc(MapConstructor { keys: ['a'], values: [Add(BinaryOp { left: 1, right: 2 })], curly_brace_syntax: true, "
       "with_map_keyword: true })"},
      {"SELECT {*}, {t.*}",
       "BracedWildcard(" + star_of("None") + ") | BracedWildcard(" + star_of("None", "Some(t)") + ")"},
      {"SELECT {* ILIKE 'a%'}",
       "BracedWildcard(ILike(LikeOp { left: " + star_of("None") + ", right: 'a%', escape: None, quantifier: None }))"},
      {"SELECT {* EXCEPT (a)}", "BracedWildcard(" + star_of("Some([a])") + ")"},
      {"SELECT {'a' 1}", "Parse error at line 1, column 14: Expected Colon, got Number ('1') near [SELECT {a 1}]"},
      {"SELECT {fn NOW()}", "Function(Function { name: \"NOW\", args: [], distinct: false, trailing_comments: [], use_bracket_syntax: false, no_parens: false, quoted: false, column_first: false, span: None })"},
  });
}

// STRICT is accepted in either case and leaves no mark in the tree, and a quoted 'a' counts as the
// name a. The unparenthesised forms are uneven: EXCEPT and RENAME take one name without a dialect,
// while REPLACE then insists on its parenthesis and fails just past x, in column 19. Under
// ClickHouse the list runs on over commas, so EXCEPT a, b drops two columns there and elsewhere
// drops one and selects b.
TEST(Operands, StarModifiers) {
  run({
      {"SELECT * EXCEPT (a, b), * EXCLUDE (a, b)", star_of("Some([a, b])") + " | " + star_of("Some([a, b])")},
      {"SELECT * EXCEPT STRICT (a), * EXCLUDE strict (a)", star_of("Some([a])") + " | " + star_of("Some([a])")},
      {"SELECT * EXCEPT (t.a), * EXCEPT ('a'), * EXCEPT a", star_of("Some([t.a])") + " | " + star_of("Some([a])") + " | " + star_of("Some([a])")},
      {"SELECT * EXCEPT a, b FROM t", star_of("Some([a, b])"), D::ClickHouse},
      {"SELECT t.* EXCEPT (a)", star_of("Some([a])", "Some(t)")},
      {"SELECT * REPLACE (x + 1 AS x)",
       "Star(Star { table: None, path: [], except: None, replace: Some([Alias { this: Add(BinaryOp { left: x, right: 1 }), alias: x, "
       "column_aliases: [], pre_alias_comments: [], trailing_comments: [] }]), rename: None, trailing_comments: [], span: None })"},
      {"SELECT * REPLACE x AS y FROM t",
       "Star(Star { table: None, path: [], except: None, replace: Some([Alias { this: x, alias: y, column_aliases: [], pre_alias_comments: [], "
       "trailing_comments: [] }]), rename: None, trailing_comments: [], span: None })",
       D::ClickHouse},
      {"SELECT * RENAME (a AS b, c AS d), * RENAME a AS b",
       "Star(Star { table: None, path: [], except: None, replace: None, rename: Some([(a, b), (c, d)]), trailing_comments: [], span: None }) | "
       "Star(Star { table: None, path: [], except: None, replace: None, rename: Some([(a, b)]), trailing_comments: [], span: None })"},
      {"SELECT * EXCEPT (a) REPLACE (1 AS b) RENAME (c AS d)",
       "Star(Star { table: None, path: [], except: Some([a]), replace: Some([Alias { this: 1, alias: b, column_aliases: [], "
       "pre_alias_comments: [], trailing_comments: [] }]), rename: Some([(c, d)]), trailing_comments: [], span: None })"},
      {"SELECT * REPLACE x + 1 AS x", "Parse error at line 1, column 19: Expected LParen after REPLACE"},
      // Outside ClickHouse the comma after one unparenthesised name ends the star.
      {"SELECT * EXCEPT a, b FROM t", star_of("Some([a])") + " | b"},
      {"SELECT * EXCEPT (a", "Parse error at line 1, column 19: Expected RParen, got end of input ('') near [EXCEPT (a]"},
  });
}

// The same word is an operator, a function or a name depending on what follows it. A dot makes
// left, case and top table names, a parenthesis makes ROW and RLIKE ordinary calls, and EXISTS
// with plain arguments is a call as well. CONNECT_BY_ROOT drops the parentheses around its
// operand, so no Paren node appears there.
TEST(Operands, KeywordOperands) {
  run({
      {"SELECT CONNECT_BY_ROOT (a + b), CONNECT_BY_ROOT t.a",
       "ConnectByRoot(ConnectByRoot { this: Add(BinaryOp { left: a, right: b }) }) | ConnectByRoot(ConnectByRoot { this: t.a })"},
      {"SELECT CONNECT_BY_ROOT)", "Parse error at line 1, column 24: Expected expression or column after CONNECT_BY_ROOT"},
      {"SELECT VARIADIC arr", "Variadic(Variadic { this: arr })", D::PostgreSQL},
      {"SELECT EXISTS(arr, x)",
       "Function(Function { name: \"EXISTS\", args: [arr, x], distinct: false, trailing_comments: [], use_bracket_syntax: false, "
       "no_parens: false, quoted: false, column_first: false, span: None })"},
      {"SELECT exists FROM t", "Identifier(exists)", D::ClickHouse},
      {"SELECT (*COLUMNS(*)), (*COLUMNS('a.*'))",
       "Paren(Paren { this: Columns(Columns { this: " + star_of("None") +
           ", unpack: Some(Boolean(BooleanLiteral { value: true })) }), trailing_comments: [] }) | "
           "Paren(Paren { this: Columns(Columns { this: 'a.*', unpack: Some(Boolean(BooleanLiteral { value: true })) }), "
           "trailing_comments: [] })",
       D::DuckDB},
      {"SELECT ROW(1, 2)",
       "Function(Function { name: \"ROW\", args: [1, 2], distinct: false, trailing_comments: [], use_bracket_syntax: false, "
       "no_parens: false, quoted: false, column_first: false, span: None })"},
      {"SELECT RLIKE(a, 'x')",
       "Function(Function { name: \"RLIKE\", args: [a, 'x'], distinct: false, trailing_comments: [], use_bracket_syntax: false, "
       "no_parens: false, quoted: false, column_first: false, span: None })"},
      {"SELECT left.x, case.x, top.x", "left.x | case.x | top.x"},
      {"SELECT except, from.x FROM t", "except | from.x", D::ClickHouse},
      // A column named approximate stays a name; APPROXIMATE before COUNT makes the count approximate.
      {"SELECT approximate FROM t", "approximate"},
      {"SELECT APPROXIMATE COUNT(DISTINCT x)",
       "ApproxDistinct(AggFunc { this: x, distinct: false, filter: None, order_by: [], name: Some(\"APPROX_DISTINCT\"), ignore_nulls: None, having_max: None, limit: None, no_argument: false })"},
      // Punctuation stays an error where keywords may be column names.
      {"SELECT 1 + )", "Parse error at line 1, column 13: Unexpected token: RParen", D::ClickHouse},
  });
  // With a query inside, EXISTS is the predicate and not the call tested above. The second item's
  // extra parentheses are kept as a Subquery node around the Select.
  auto r = tree_text::parse_in("SELECT EXISTS (SELECT 1), EXISTS ((SELECT 1))", std::nullopt);
  // The assertion has to come before the dereference below, since a failed result holds an error
  // and no statements.
  ASSERT_TRUE(r) << r.error().to_string();
  const auto& e = (*r)[0].get<Kind::Select>().expressions;
  EXPECT_TRUE(e[0].get<Kind::Exists>().this_.is(Kind::Select));
  EXPECT_TRUE(e[1].get<Kind::Exists>().this_.is(Kind::Subquery));
  EXPECT_FALSE(e[1].get<Kind::Exists>().not_);
}

// @name is the absolute value of the column and of the multiplicative and additive arithmetic
// that follows it; |, || and the other operators of the engine's lower level stay outside.
TEST(Operands, AbsoluteValueOfAColumn) {
  auto abs = [](const std::string& inner) { return "Abs(UnaryFunc { this: " + inner + ", original_name: None })"; };
  // With x = -7, @x + 1 is 6, the absolute value of -6, and not 7 + 1 = 8: the addition belongs
  // inside the Abs node. In the first row the product and the sum go inside and the | 4 stays out.
  run({
      {"SELECT @x * 2 + 3 | 4",
       "BitwiseOr(BinaryOp { left: " + abs("Add(BinaryOp { left: Mul(BinaryOp { left: x, right: 2 }), right: 3 })") +
           ", right: 4 })",
       D::DuckDB},
      {"SELECT @x - 5", abs("Sub(BinaryOp { left: x, right: 5 })"), D::DuckDB},
      {"SELECT @x + 1", abs("Add(BinaryOp { left: x, right: 1 })"), D::DuckDB},
      {"SELECT @x & 1", "BitwiseAnd(BinaryOp { left: " + abs("x") + ", right: 1 })", D::DuckDB},
      {"SELECT @x DIV 2, @x div 2",
       abs("IntDiv(BinaryFunc { this: x, expression: 2, original_name: None })") + " | " +
           abs("IntDiv(BinaryFunc { this: x, expression: 2, original_name: None })"),
       D::DuckDB},
      {"SELECT @x || 'a'", "Concat(BinaryOp { left: " + abs("x") + ", right: 'a' })", D::DuckDB},
      // A column named div before FROM is the alias.
      {"SELECT @x div FROM t",
       "Alias(Alias { this: " + abs("x") + ", alias: div, column_aliases: [], pre_alias_comments: [], trailing_comments: [] })",
       D::DuckDB},
  });
  // A comment after a right operand is copied into both additions around it.
  auto r = tree_text::parse_in("SELECT @x + 1 /* c */ + 2", D::DuckDB);
  ASSERT_TRUE(r) << r.error().to_string();
  // The whole sum lies under Abs as Add(Add(x, 1), 2): outer is the addition of 2 and its left
  // side is the addition of 1.
  const auto& outer = (*r)[0].get<Kind::Select>().expressions[0].get<Kind::Abs>().this_.get<Kind::Add>();
  EXPECT_EQ(outer.left_comments, std::vector<std::string>{"/* c */"});
  EXPECT_EQ(outer.left.get<Kind::Add>().trailing_comments, std::vector<std::string>{"/* c */"});
}

// Very deep input ends in the nesting error, never in a crash; long flat chains still read.
TEST(Operands, DeepInput) {
  // Only this part of the message is searched for, because the position in front of it differs
  // from input to input.
  const std::string limit = "Maximum expression nesting depth (1004) exceeded";
  // Writes as many closings as openings, so the brackets balance and a missing one cannot be the
  // reason for the refusal. At 100000 levels the input goes about a hundred times past the limit
  // of 1004.
  auto nest = [](const std::string& open, const std::string& inner, const std::string& close) {
    std::string sql = "SELECT ";
    for (int i = 0; i < 100000; ++i) sql += open;
    sql += inner;
    for (int i = 0; i < 100000; ++i) sql += close;
    return sql;
  };
  // Each row goes down through a different construct. A new form that can contain itself needs a
  // row here, since one that recursed without counting its depth could exhaust the stack.
  const std::vector<std::pair<std::string, std::optional<D>>> deep = {
      {nest("[", "1", "]"), std::nullopt},
      {nest("{'a': ", "1", "}"), std::nullopt},
      {nest("MAP {1: ", "1", "}"), std::nullopt},
      {nest("x IN (", "1", ")"), std::nullopt},
      {nest("x IN (SELECT ", "1", ")"), std::nullopt},
      {nest("x IN UNNEST(", "1", ")"), std::nullopt},
      {nest("x = ANY (SELECT ", "1", ")"), std::nullopt},
      {nest("x MEMBER OF (", "1", ")"), std::nullopt},
      {nest("EXISTS (SELECT ", "1", ")"), std::nullopt},
      {nest("x LIKE (", "1", ")"), std::nullopt},
      {nest("[x FOR x IN ", "y", "]"), std::nullopt},
      {nest("x APPLY(", "1", ")"), D::ClickHouse},
  };
  // The inputs run to hundreds of thousands of characters, so failure messages show just the first
  // 40, enough to recognise the form.
  for (const auto& [sql, d] : deep) {
    auto r = tree_text::parse_in(sql, d);
    ASSERT_FALSE(r) << sql.substr(0, 40);
    EXPECT_NE(r.error().to_string().find(limit), std::string::npos) << sql.substr(0, 40) << ": " << r.error().to_string();
  }
  // These loop heads nest without any closing token, so the depth has to be counted on the way in;
  // the SELECT is reached only after 100000 of them.
  std::string loops;
  for (int i = 0; i < 100000; ++i) loops += "FOR x IN y ";
  auto r = tree_text::parse_in(loops + "SELECT 1", std::nullopt);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().to_string().find(limit), std::string::npos) << r.error().to_string();
  // The operators stand side by side here with no brackets, so 100000 of them must not use up the
  // nesting limit. The result is a temporary, so this also covers freeing the tree of a long
  // chain.
  std::string chain = "SELECT a";
  for (int i = 0; i < 100000; ++i) chain += " LIKE b";
  EXPECT_TRUE(tree_text::parse_in(chain, std::nullopt));
}

}  // namespace
}  // namespace vernatic
