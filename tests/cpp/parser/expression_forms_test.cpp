// The expression forms that stand as one operand or follow one: casts, intervals, CASE, IF,
// lambdas, member access, brackets, JSON access and the literal forms. Each case gives the debug
// text of the projection items (joined by " | "), with the default fields of names, columns and
// calls left out, or the exact error.
#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "sql/parser/parser.hpp"

namespace vernatic {
namespace {

using D = DialectType;

// One statement with the text expected for it, filled by position like the rows in each test. The
// expected text is in the short form that compact produces, so a row cannot be taken straight from
// debug_string; it has to go through items.
struct Case {
  // Decides both which entry point of the parser is used and how the text is read. The same words
  // often stand in two rows with different dialects, to show where the result changes, such as
  // rownum in Oracle and in PostgreSQL.
  std::optional<D> dialect;
  // Whole statements, so the columns in the expected errors count from the S of SELECT, and the
  // first item starts at column 8. As a rule of these rows, an error is placed just past the token
  // that caused it, or just past the last character when the input ended too soon.
  const char* sql;
  // For errors this is the exact message. Its near part is built from tokens: in these rows it
  // runs from up to three tokens before the failing one to up to three after it, and string
  // literals appear there without their quotes, as fmt does in the TRY_CAST row. For trees, a
  // field that compact drops must not be written here, or the row can never match.
  const char* want;
};

// Identifiers, columns and calls with no more than their name set are shortened.
std::string compact(std::string s) {
  // Matches an identifier whose other fields all hold their defaults, and captures the name with
  // its quotes. The alternation inside steps over backslash pairs, so an escaped quote in the name
  // does not end the match early. A quoted identifier has quoted: true, does not match, and stays
  // in its long form, which keeps the quoting visible in the rows.
  static const std::regex name(R"re(Identifier \{ name: ("(?:[^"\\]|\\.)*"), quoted: false, trailing_comments: \[\], span: None \})re");
  // Expects the name already in its short I("...") form, so it can match only after the identifier
  // pass. A column with a table, a join mark or comments does not match and is written out, as in
  // Column(Column { name: I("b"), table: Some(I("a")), join_mark: false }).
  static const std::regex column(
      R"re(Column\(Column \{ name: (I\("(?:[^"\\]|\\.)*"\)), table: None, join_mark: false, trailing_comments: \[\], span: None, inferred_type: None \}\))re");
  // Drops these flags when they are false, so a flag that is present in a row is true. The field
  // must follow a comma and a space directly: in a collation, quoted: false goes away, but
  // double_quoted: false stays, because there the word quoted has no comma before it.
  static const std::regex flags(R"(, (?:distinct|use_bracket_syntax|no_parens|quoted|column_first): false)");
  static const std::regex lists(R"(, (?:trailing_comments|left_comments|operator_comments): \[\])");
  // Covers the source position and the inferred type. Fields that carry meaning when absent, such
  // as format: None or else_: None, are kept, so that a row states them.
  static const std::regex nones(R"(, (?:span|inferred_type): None)");
  // The order of the passes matters from here on. An identifier named x goes from Identifier {
  // name: "x", quoted: false, trailing_comments: [], span: None } to I("x"). This has to happen
  // before the passes that drop default fields, because the pattern spells those fields out and
  // would find nothing once they are gone.
  s = std::regex_replace(s, name, "I($1)");
  // Turns a plain column around that identifier into C(I("x")). It has to run after the identifier
  // pass, whose output it matches, and before the three passes below, which would remove the span
  // and comment fields its pattern looks for.
  s = std::regex_replace(s, column, "C($1)");
  // From here on what is left is the longer nodes, such as calls, casts and quoted identifiers.
  // The last three passes touch separate fields, so their order among themselves does not matter.
  s = std::regex_replace(s, flags, "");
  s = std::regex_replace(s, lists, "");
  return std::regex_replace(s, nones, "");
}

// Turns one statement into the text that a row expects: the shortened items of a SELECT, the
// shortened whole of another statement, or the error. Every path returns a string, so run needs a
// single comparison for all kinds of rows.
std::string items(std::string_view sql, std::optional<D> dialect) {
  // The result owns the tree, and the select pointer below points into it, so it must live until
  // the text is complete.
  auto r = dialect ? Parser::parse_with_dialect(sql, Dialect::get(*dialect)) : Parser::parse(sql);
  // The error is returned as it is, without compact, so the message in a row is exactly what the
  // parser reports.
  if (!r) return "ERROR: " + r.error().to_string();
  // Looks at the first statement. The pointer is null if that statement is something else than a
  // SELECT.
  const auto* select = (*r)[0].get_if<Kind::Select>();
  // A statement that turns out to be no SELECT is printed whole. A row then fails with the node
  // that was built, and not with a missing select list.
  if (!select) return compact(debug_string((*r)[0]));
  std::string out;
  // The separator is written before each item but the first, so a single item has none. Because
  // each item is shortened on its own, a pattern cannot match across two of them. Placing several
  // expressions in one SELECT lets a row set close variants side by side, and also checks that
  // each one ends at its comma.
  for (std::size_t i = 0; i < select->expressions.size(); ++i)
    out += (i ? " | " : "") + compact(debug_string(select->expressions[i]));
  return out;
}

// Each test below is one call of this function with its table. Adding a case means adding a row;
// no other code has to change.
void run(const std::vector<Case>& cases) {
  // A mismatch does not stop the loop, so the remaining rows are still checked. Failures from all
  // the tests are reported at this one source line, so the SQL text and the dialect in the message
  // are what identifies the row.
  for (const auto& c : cases)
    EXPECT_EQ(items(c.sql, c.dialect), c.want) << c.sql << " in " << (c.dialect ? dialect_name(*c.dialect) : "no dialect");
}

// CAST, TRY_CAST and SAFE_CAST with formats, defaults and the ClickHouse and Teradata forms.
TEST(ExpressionForms, CastRules) {
  // A string after a comma gives CAST the same tree as FORMAT, while TRY_CAST(x AS INT, 'fmt')
  // fails at the comma. DEFAULT needs ON CONVERSION ERROR after it; without that the error stands
  // at column 32, just past the closing parenthesis. In ClickHouse the operand may have an alias,
  // so in CAST(x AS y AS UInt8) the last AS leads to the type, and a string after a comma makes a
  // CastToStrType. Its ternary may lack the false value, which becomes Null, but not the true one.
  // Teradata's form without a type leaves to as Unknown.
  run({
      {D::Generic, "SELECT CAST(x AS INT)",
       "Cast(Cast { this: C(I(\"x\")), to: Int { length: None, integer_spelling: false }, double_colon_syntax: false, format: None, default: None })"},
      {D::Generic, "SELECT CAST(x AS DATE FORMAT 'YYYY-MM-DD'), CAST(x AS DATE, 'YYYY-MM-DD')",
       "Cast(Cast { this: C(I(\"x\")), to: Date, double_colon_syntax: false, format: Some(Literal(String(\"YYYY-MM-DD\"))), default: None }) | Cast(Cast { this: C(I(\"x\")), to: Date, double_colon_syntax: false, format: Some(Literal(String(\"YYYY-MM-DD\"))), default: None })"},
      {D::Generic, "SELECT CAST(x AS TIMESTAMP FORMAT 'fmt' AT TIME ZONE 'UTC')",
       "Cast(Cast { this: C(I(\"x\")), to: Timestamp { precision: None, timezone: false }, double_colon_syntax: false, format: Some(AtTimeZone(AtTimeZone { this: Literal(String(\"fmt\")), zone: Literal(String(\"UTC\")) })), default: None })"},
      {D::Generic, "SELECT CAST(x AS TIMESTAMP FORMAT ('fmt'))",
       "Cast(Cast { this: C(I(\"x\")), to: Timestamp { precision: None, timezone: false }, double_colon_syntax: false, format: Some(Literal(String(\"fmt\"))), default: None })"},
      {D::Generic, "SELECT CAST(x AS INT DEFAULT 0 ON CONVERSION ERROR)",
       "Cast(Cast { this: C(I(\"x\")), to: Int { length: None, integer_spelling: false }, double_colon_syntax: false, format: None, default: Some(Literal(Number(\"0\"))) })"},
      {D::Generic, "SELECT CAST(x AS INT DEFAULT 0)",
       "ERROR: Parse error at line 1, column 32: Expected ON CONVERSION ERROR"},
      {D::Generic, "SELECT CAST(x AS INT) /* after */",
       "Cast(Cast { this: C(I(\"x\")), to: Int { length: None, integer_spelling: false }, trailing_comments: [\"/* after */\"], double_colon_syntax: false, format: None, default: None })"},
      {D::Generic, "SELECT CAST(x AS INT)::TEXT",
       "Cast(Cast { this: Cast(Cast { this: C(I(\"x\")), to: Int { length: None, integer_spelling: false }, double_colon_syntax: false, format: None, default: None }), to: Text, double_colon_syntax: true, format: None, default: None })"},
      {D::ClickHouse, "SELECT CAST(x, 'UInt8')",
       "CastToStrType(CastToStrType { this: C(I(\"x\")), to: Some(Literal(String(\"UInt8\"))) })"},
      {D::ClickHouse, "SELECT CAST(c ? 1 : 0 AS UInt8)",
       "Cast(Cast { this: IfFunc(IfFunc { condition: C(I(\"c\")), true_value: Literal(Number(\"1\")), false_value: Some(Literal(Number(\"0\"))), original_name: None }), to: Custom { name: \"UINT8\" }, double_colon_syntax: false, format: None, default: None })"},
      {D::ClickHouse, "SELECT CAST(c ? 1 AS UInt8)",
       "Cast(Cast { this: IfFunc(IfFunc { condition: C(I(\"c\")), true_value: Literal(Number(\"1\")), false_value: Some(Null(Null)), original_name: None }), to: Custom { name: \"UINT8\" }, double_colon_syntax: false, format: None, default: None })"},
      {D::ClickHouse, "SELECT CAST(c ? : 0 AS UInt8)",
       "ERROR: Parse error at line 1, column 18: Expected true expression after ? in ClickHouse ternary"},
      {D::ClickHouse, "SELECT CAST(x y AS UInt8)",
       "Cast(Cast { this: Alias(Alias { this: C(I(\"x\")), alias: I(\"y\"), column_aliases: [], pre_alias_comments: [] }), to: Custom { name: \"UINT8\" }, double_colon_syntax: false, format: None, default: None })"},
      {D::ClickHouse, "SELECT CAST(x AS y AS UInt8)",
       "Cast(Cast { this: Alias(Alias { this: C(I(\"x\")), alias: I(\"y\"), column_aliases: [], pre_alias_comments: [] }), to: Custom { name: \"UINT8\" }, double_colon_syntax: false, format: None, default: None })"},
      {D::ClickHouse, "SELECT CAST(x AS y, 'UInt8')",
       "CastToStrType(CastToStrType { this: Alias(Alias { this: C(I(\"x\")), alias: I(\"y\"), column_aliases: [], pre_alias_comments: [] }), to: Some(Literal(String(\"UInt8\"))) })"},
      {D::Teradata, "SELECT CAST(x AS FORMAT 'YYYY-MM-DD')",
       "Cast(Cast { this: C(I(\"x\")), to: Unknown, double_colon_syntax: false, format: Some(Literal(String(\"YYYY-MM-DD\"))), default: None })"},
      {D::Generic, "SELECT TRY_CAST(x AS INT)",
       "TryCast(Cast { this: C(I(\"x\")), to: Int { length: None, integer_spelling: false }, double_colon_syntax: false, format: None, default: None })"},
      {D::Generic, "SELECT SAFE_CAST(x AS DATE FORMAT 'fmt')",
       "SafeCast(Cast { this: C(I(\"x\")), to: Date, double_colon_syntax: false, format: Some(Literal(String(\"fmt\"))), default: None })"},
      {D::Generic, "SELECT TRY_CAST(x AS INT, 'fmt')",
       "ERROR: Parse error at line 1, column 26: Expected RParen, got Comma (',') near [x AS INT, fmt)]"},
      {D::Generic, "SELECT CAST(x INT)",
       "ERROR: Parse error at line 1, column 18: Expected As, got Var ('INT') near [CAST(x INT)]"},
      {D::Generic, "SELECT CAST(x AS INT",
       "ERROR: Parse error at line 1, column 21: Expected RParen, got end of input ('') near [x AS INT]"},
  });
}

// The cast operators after an operand, .: casts, SingleStore JSON keys and COLLATE.
TEST(ExpressionForms, CastAndJsonOperators) {
  // Casts chain to the left, so in x::INT::TEXT the outer node is the cast to TEXT, and they bind
  // tighter than a minus sign: -x::int negates the cast. After an operand ?:: is a TryCast, but
  // where an operand is expected the ? is a placeholder and :: follows it. double_colon_syntax is
  // true for :: and ?:: and false for :> and !:>, so the tree keeps the spelling. Quoted text
  // after .: is read as a type itself. In SingleStore a backtick name after :: is a JSON key, not
  // a type.
  run({
      {D::Generic, "SELECT x::INT::TEXT",
       "Cast(Cast { this: Cast(Cast { this: C(I(\"x\")), to: Int { length: None, integer_spelling: false }, double_colon_syntax: true, format: None, default: None }), to: Text, double_colon_syntax: true, format: None, default: None })"},
      {D::Generic, "SELECT x ?:: INT, x :> INT, x !:> INT",
       "TryCast(Cast { this: C(I(\"x\")), to: Int { length: None, integer_spelling: false }, double_colon_syntax: true, format: None, default: None }) | Cast(Cast { this: C(I(\"x\")), to: Int { length: None, integer_spelling: false }, double_colon_syntax: false, format: None, default: None }) | TryCast(Cast { this: C(I(\"x\")), to: Int { length: None, integer_spelling: false }, double_colon_syntax: false, format: None, default: None })"},
      {D::Generic, "SELECT NULL::INT",
       "Cast(Cast { this: Null(Null), to: Int { length: None, integer_spelling: false }, double_colon_syntax: true, format: None, default: None })"},
      {D::Generic, "SELECT ?::INT",
       "Cast(Cast { this: Placeholder(Placeholder { index: None }), to: Int { length: None, integer_spelling: false }, double_colon_syntax: true, format: None, default: None })"},
      {D::Generic, "SELECT -x::int",
       "Neg(UnaryOp { this: Cast(Cast { this: C(I(\"x\")), to: Int { length: None, integer_spelling: false }, double_colon_syntax: true, format: None, default: None }) })"},
      {D::Generic, "SELECT j::$y",
       "Cast(Cast { this: C(I(\"j\")), to: Custom { name: \"Y\" }, double_colon_syntax: true, format: None, default: None })"},
      {D::Generic, "SELECT x.:INT",
       "JSONCast(JSONCast { this: C(I(\"x\")), to: Int { length: None, integer_spelling: false } })"},
      {D::ClickHouse, "SELECT x.:\"Array(Int64)\"",
       "JSONCast(JSONCast { this: C(I(\"x\")), to: Array { element_type: Custom { name: \"Int64\" }, dimension: None } })"},
      {D::ClickHouse, "SELECT x.:\"\"",
       "JSONCast(JSONCast { this: C(I(\"x\")), to: Custom { name: \"\" } })"},
      {D::SingleStore, "SELECT j::`a b`",
       "Function(Function { name: \"JSON_EXTRACT_JSON\", args: [C(I(\"j\")), Literal(String(\"a b\"))] })"},
      {D::SingleStore, "SELECT j::$`a`",
       "ERROR: Parse error at line 1, column 15: Expected identifier or number after ::$ in JSON path"},
      {D::Generic, "SELECT a COLLATE 'de_DE', a COLLATE \"C\", a COLLATE utf8_bin",
       "Collation(CollationExpr { this: C(I(\"a\")), collation: \"de_DE\", quoted: true, double_quoted: false }) | Collation(CollationExpr { this: C(I(\"a\")), collation: \"C\", double_quoted: true }) | Collation(CollationExpr { this: C(I(\"a\")), collation: \"utf8_bin\", double_quoted: false })"},
  });
}

// INTERVAL values, units, the one-string form and sums of intervals; INTERVAL as a name.
TEST(ExpressionForms, Intervals) {
  // A string is split into value and unit if it is a number, a space and a known unit with nothing
  // more: '2 days' gives "2" and a plural Day, while '2days' and '2 days ago' stay whole.
  // PostgreSQL keeps '2 days' whole too. With a unit the number 5 becomes a string, without one it
  // stays a number. INTERVAL x has no unit, so INTERVAL is a name with the alias x; DAY after it
  // makes an interval. Intervals written side by side are added with the right pair innermost, as
  // 1 + (2 + 3).
  run({
      {D::Generic, "SELECT INTERVAL '5' DAY",
       "Interval(Interval { this: Some(Literal(String(\"5\"))), unit: Some(Simple { unit: Day, use_plural: false }) })"},
      {D::Generic, "SELECT INTERVAL 5 DAYS",
       "Interval(Interval { this: Some(Literal(String(\"5\"))), unit: Some(Simple { unit: Day, use_plural: true }) })"},
      {D::Generic, "SELECT INTERVAL '1' DAY TO SECOND",
       "Interval(Interval { this: Some(Literal(String(\"1\"))), unit: Some(Span(IntervalSpan { this: Day, expression: Second })) })"},
      {D::Generic, "SELECT INTERVAL '2 days', INTERVAL '-1.5 hour'",
       "Interval(Interval { this: Some(Literal(String(\"2\"))), unit: Some(Simple { unit: Day, use_plural: true }) }) | Interval(Interval { this: Some(Literal(String(\"-1.5\"))), unit: Some(Simple { unit: Hour, use_plural: false }) })"},
      {D::Generic, "SELECT INTERVAL '2days', INTERVAL '2 days ago', INTERVAL '2 fortnights', INTERVAL '5 nanoseconds'",
       "Interval(Interval { this: Some(Literal(String(\"2days\"))), unit: None }) | Interval(Interval { this: Some(Literal(String(\"2 days ago\"))), unit: None }) | Interval(Interval { this: Some(Literal(String(\"2 fortnights\"))), unit: None }) | Interval(Interval { this: Some(Literal(String(\"5 nanoseconds\"))), unit: None })"},
      {D::PostgreSQL, "SELECT INTERVAL '2 days'",
       "Interval(Interval { this: Some(Literal(String(\"2 days\"))), unit: None })"},
      {D::Generic, "SELECT INTERVAL 5",
       "Interval(Interval { this: Some(Literal(Number(\"5\"))), unit: None })"},
      {D::Generic, "SELECT interval FROM t",
       "Identifier(I(\"interval\"))"},
      {D::Generic, "SELECT INTERVAL x",
       "Alias(Alias { this: Identifier(I(\"INTERVAL\")), alias: I(\"x\"), column_aliases: [], pre_alias_comments: [] })"},
      {D::Generic, "SELECT INTERVAL x DAY",
       "Interval(Interval { this: Some(C(I(\"x\"))), unit: Some(Simple { unit: Day, use_plural: false }) })"},
      {D::Generic, "SELECT INTERVAL '1' CURRENT_DATE",
       "Interval(Interval { this: Some(Literal(String(\"1\"))), unit: Some(Expr(Function(Function { name: \"CURRENT_DATE\", args: [], no_parens: true }))) })"},
      {D::Generic, "SELECT INTERVAL '1' DAY + '2' HOUR",
       "Add(BinaryOp { left: Interval(Interval { this: Some(Literal(String(\"1\"))), unit: Some(Simple { unit: Day, use_plural: false }) }), right: Interval(Interval { this: Some(Literal(String(\"2\"))), unit: Some(Simple { unit: Hour, use_plural: false }) }) })"},
      {D::Generic, "SELECT INTERVAL '1' DAY '2' HOUR '3' MINUTE",
       "Add(BinaryOp { left: Interval(Interval { this: Some(Literal(String(\"1\"))), unit: Some(Simple { unit: Day, use_plural: false }) }), right: Add(BinaryOp { left: Interval(Interval { this: Some(Literal(String(\"2\"))), unit: Some(Simple { unit: Hour, use_plural: false }) }), right: Interval(Interval { this: Some(Literal(String(\"3\"))), unit: Some(Simple { unit: Minute, use_plural: false }) }) }) })"},
      {D::Generic, "SELECT INTERVAL '1' DAY + x",
       "Add(BinaryOp { left: Interval(Interval { this: Some(Literal(String(\"1\"))), unit: Some(Simple { unit: Day, use_plural: false }) }), right: C(I(\"x\")) })"},
  });
}

// CASE, the LAMBDA keyword, the IF forms in operand position and NEXT VALUE FOR.
TEST(ExpressionForms, CaseLambdaIfAndSequences) {
  // CASE needs its END but may have no WHEN, and case.x is a column of a table named case. LAMBDA
  // allows a trailing comma but not an empty parameter list. IF may stop after the THEN value,
  // which leaves false_value as None. In the T-SQL rows an OBJECT_ID test before DROP TABLE is
  // folded into the drop: if_exists is set and the arguments are kept as raw text, with or without
  // BEGIN and END. A sequence name of one or two parts is a Column, one of three parts a chain of
  // Dot nodes, and OVER () leaves no order.
  run({
      {D::Generic, "SELECT CASE WHEN a THEN 1 WHEN b THEN 2 ELSE 3 END",
       "Case(Case { operand: None, whens: [(C(I(\"a\")), Literal(Number(\"1\"))), (C(I(\"b\")), Literal(Number(\"2\")))], else_: Some(Literal(Number(\"3\"))), comments: [] })"},
      {D::Generic, "SELECT CASE x WHEN 1 THEN 'one' END",
       "Case(Case { operand: Some(C(I(\"x\"))), whens: [(Literal(Number(\"1\")), Literal(String(\"one\")))], else_: None, comments: [] })"},
      {D::Generic, "SELECT CASE x ELSE y END",
       "Case(Case { operand: Some(C(I(\"x\"))), whens: [], else_: Some(C(I(\"y\"))), comments: [] })"},
      {D::Generic, "SELECT CASE /* c */ WHEN a THEN 1 END",
       "Case(Case { operand: None, whens: [(C(I(\"a\")), Literal(Number(\"1\")))], else_: None, comments: [\"/* c */\"] })"},
      {D::Generic, "SELECT CASE WHEN a THEN 1",
       "ERROR: Parse error at line 1, column 26: Expected End, got end of input ('') near [a THEN 1]"},
      {D::Generic, "SELECT CASE WHEN a 1 END",
       "ERROR: Parse error at line 1, column 21: Expected Then, got Number ('1') near [CASE WHEN a 1 END]"},
      {D::ClickHouse, "SELECT CASE WHEN a THEN 1 AS one END",
       "Case(Case { operand: None, whens: [(C(I(\"a\")), Alias(Alias { this: Literal(Number(\"1\")), alias: I(\"one\"), column_aliases: [], pre_alias_comments: [] }))], else_: None, comments: [] })"},
      {D::Generic, "SELECT case.x FROM t",
       "Column(Column { name: I(\"x\"), table: Some(I(\"case\")), join_mark: false })"},
      {D::Generic, "SELECT LAMBDA x : x + 1",
       "Lambda(LambdaExpr { parameters: [I(\"x\")], body: Add(BinaryOp { left: C(I(\"x\")), right: Literal(Number(\"1\")) }), colon: true, parameter_types: [] })"},
      {D::Generic, "SELECT LAMBDA a, \"b\" : a || b",
       "Lambda(LambdaExpr { parameters: [I(\"a\"), Identifier { name: \"b\", quoted: true }], body: Concat(BinaryOp { left: C(I(\"a\")), right: C(I(\"b\")) }), colon: true, parameter_types: [] })"},
      {D::Generic, "SELECT LAMBDA x, : x",
       "Lambda(LambdaExpr { parameters: [I(\"x\")], body: C(I(\"x\")), colon: true, parameter_types: [] })"},
      {D::Generic, "SELECT LAMBDA : 1",
       "ERROR: Parse error at line 1, column 16: LAMBDA requires at least one parameter"},
      {D::Generic, "SELECT LAMBDA x 1",
       "ERROR: Parse error at line 1, column 18: Expected ':' after LAMBDA parameters"},
      {D::Generic, "SELECT IF a > 1 THEN 'x' ELSE 'y' END",
       "IfFunc(IfFunc { condition: Gt(BinaryOp { left: C(I(\"a\")), right: Literal(Number(\"1\")) }), true_value: Literal(String(\"x\")), false_value: Some(Literal(String(\"y\"))), original_name: None })"},
      {D::Generic, "SELECT IF a > 1 THEN 'x'",
       "IfFunc(IfFunc { condition: Gt(BinaryOp { left: C(I(\"a\")), right: Literal(Number(\"1\")) }), true_value: Literal(String(\"x\")), false_value: None, original_name: None })"},
      // Without THEN there is no IF form, and the IF is not dropped.
      {D::Generic, "SELECT IF a > 1", "ERROR: Parse error at line 1, column 14: Invalid expression / Unexpected token"},
      {D::Generic, "SELECT IF x",
       "Alias(Alias { this: C(I(\"IF\")), alias: I(\"x\"), column_aliases: [], pre_alias_comments: [] })"},
      {D::Generic, "SELECT IF a THEN )",
       "ERROR: Parse error at line 1, column 19: Expected expression after THEN"},
      {D::Generic, "SELECT IF a THEN 1 ELSE )",
       "ERROR: Parse error at line 1, column 26: Expected expression after ELSE"},
      // In an expression IF( is a call, whose three arguments the list lacks.
      {D::TSQL, "SELECT IF (x > (1)) SELECT 1;",
       "ERROR: Parse error at line 1, column 27: IF function requires 2 or 3 arguments"},
      {D::TSQL, "SELECT IF OBJECT_ID('t') IS NOT NULL DROP TABLE t",
       "DropTable(DropTable { names: [TableRef { name: I(\"t\"), schema: None, catalog: None, alias: None, alias_explicit_as: false, column_aliases: [], leading_comments: [], when: None, only: false, final_: false, table_sample: None, hints: [], system_time: None, partitions: [], identifier_func: None, changes: None, version: None }], if_exists: true, cascade: false, cascade_constraints: false, purge: false, leading_comments: [], object_id_args: Some(\"'t'\"), sync: false, iceberg: false, restrict: false })"},
      {D::TSQL, "SELECT IF OBJECT_ID('t', 'U') IS NOT NULL BEGIN DROP TABLE t, u; END",
       "DropTable(DropTable { names: [TableRef { name: I(\"t\"), schema: None, catalog: None, alias: None, alias_explicit_as: false, column_aliases: [], leading_comments: [], when: None, only: false, final_: false, table_sample: None, hints: [], system_time: None, partitions: [], identifier_func: None, changes: None, version: None }, TableRef { name: I(\"u\"), schema: None, catalog: None, alias: None, alias_explicit_as: false, column_aliases: [], leading_comments: [], when: None, only: false, final_: false, table_sample: None, hints: [], system_time: None, partitions: [], identifier_func: None, changes: None, version: None }], if_exists: true, cascade: false, cascade_constraints: false, purge: false, leading_comments: [], object_id_args: Some(\"'t', 'U'\"), sync: false, iceberg: false, restrict: false })"},
      {D::TSQL, "SELECT IF (x > 1)", "ERROR: Parse error at line 1, column 18: IF function requires 2 or 3 arguments"},
      {D::Generic, "SELECT NEXT VALUE FOR seq",
       "NextValueFor(NextValueFor { this: C(I(\"seq\")), order: None })"},
      {D::Generic, "SELECT NEXT VALUE FOR s.seq",
       "NextValueFor(NextValueFor { this: Column(Column { name: I(\"seq\"), table: Some(I(\"s\")), join_mark: false }), order: None })"},
      {D::Generic, "SELECT NEXT VALUE FOR db.s.seq",
       "NextValueFor(NextValueFor { this: Dot(DotAccess { this: Dot(DotAccess { this: Identifier(I(\"db\")), field: I(\"s\") }), field: I(\"seq\") }), order: None })"},
      {D::Generic, "SELECT NEXT VALUE FOR seq OVER (ORDER BY id)",
       "NextValueFor(NextValueFor { this: C(I(\"seq\")), order: Some(OrderBy(OrderBy { expressions: [Ordered { this: C(I(\"id\")), desc: false, nulls_first: None, explicit_asc: false, with_fill: None }], siblings: false, comments: [] })) })"},
      {D::Generic, "SELECT NEXT VALUE FOR seq OVER ()",
       "NextValueFor(NextValueFor { this: C(I(\"seq\")), order: None })"},
      {D::Generic, "SELECT NEXT VALUE FOR 1",
       "ERROR: Parse error at line 1, column 24: Expected sequence name after NEXT VALUE FOR"},
  });
}

// What may follow a dot: fields, method calls, numbers, stars and the ClickHouse forms.
TEST(ExpressionForms, MemberAccess) {
  // Two names make a Column with a table, and a third wraps it in a Dot. Parentheses after the
  // last name make a MethodCall, even when they are empty or the name is quoted, but (+) is the
  // join mark and must not be taken for arguments. A star after plain names is a Star, with the
  // path listed once there is more than one name; after a call or a parenthesis it is a Dot whose
  // field is "*". Each APPLY wraps the one before, so max is outside sum. A missing name gives
  // different messages after (a). and after a.
  run({
      {D::Generic, "SELECT a.b(1, 2), a.b(), a.\"b\"",
       "MethodCall(MethodCall { this: C(I(\"a\")), method: I(\"b\"), args: [Literal(Number(\"1\")), Literal(Number(\"2\"))] }) | MethodCall(MethodCall { this: C(I(\"a\")), method: I(\"b\"), args: [] }) | Column(Column { name: Identifier { name: \"b\", quoted: true }, table: Some(I(\"a\")), join_mark: false })"},
      {D::Generic, "SELECT a.\"b\"(1)",
       "MethodCall(MethodCall { this: C(I(\"a\")), method: Identifier { name: \"b\", quoted: true }, args: [Literal(Number(\"1\"))] })"},
      {D::Generic, "SELECT t.1, t.c(+), a.b.c, a.b.c(1)",
       "Dot(DotAccess { this: C(I(\"t\")), field: I(\"1\") }) | Column(Column { name: I(\"c\"), table: Some(I(\"t\")), join_mark: true }) | Dot(DotAccess { this: Column(Column { name: I(\"b\"), table: Some(I(\"a\")), join_mark: false }), field: I(\"c\") }) | MethodCall(MethodCall { this: Column(Column { name: I(\"b\"), table: Some(I(\"a\")), join_mark: false }), method: I(\"c\"), args: [Literal(Number(\"1\"))] })"},
      {D::ClickHouse, "SELECT t.-1, j.^a, j.^",
       "Dot(DotAccess { this: C(I(\"t\")), field: I(\"-1\") }) | Dot(DotAccess { this: C(I(\"j\")), field: I(\"^a\") }) | Dot(DotAccess { this: C(I(\"j\")), field: I(\"^\") })"},
      {D::Generic, "SELECT f(x).a.*, (t.c).*",
       "Dot(DotAccess { this: Dot(DotAccess { this: Function(Function { name: \"f\", args: [C(I(\"x\"))] }), field: I(\"a\") }), field: I(\"*\") }) | Dot(DotAccess { this: Paren(Paren { this: Column(Column { name: I(\"c\"), table: Some(I(\"t\")), join_mark: false }) }), field: I(\"*\") })"},
      {D::Generic, "SELECT f.x.*, t.*, s.t.*",
       "Star(Star { table: Some(I(\"f.x\")), path: [I(\"f\"), I(\"x\")], except: None, replace: None, rename: None }) | Star(Star { table: Some(I(\"t\")), path: [], except: None, replace: None, rename: None }) | Star(Star { table: Some(I(\"s.t\")), path: [I(\"s\"), I(\"t\")], except: None, replace: None, rename: None })"},
      {D::Generic, "SELECT (a).",
       "ERROR: Parse error at line 1, column 12: Expected field name after dot"},
      {D::Generic, "SELECT (a).+",
       "ERROR: Parse error at line 1, column 13: Expected field name after dot"},
      {D::Generic, "SELECT (a).*",
       "Dot(DotAccess { this: Paren(Paren { this: C(I(\"a\")) }), field: I(\"*\") })"},
      {D::Generic, "SELECT a.",
       "ERROR: Parse error at line 1, column 10: Expected identifier, got end of input"},
      {D::ClickHouse, "SELECT t.* APPLY(sum) APPLY(max) FROM t",
       "Apply(Apply { this: Apply(Apply { this: Star(Star { table: Some(I(\"t\")), path: [], except: None, replace: None, rename: None }), expression: C(I(\"sum\")) }), expression: C(I(\"max\")) })"},
  });
}

// Subscripts, slices and the ARRAY, LIST and map constructors after a name.
TEST(ExpressionForms, BracketsAfterAnOperand) {
  // One colon gives an ArraySlice, with None for a bound left out. A step turns the result into a
  // Subscript that holds a Slice, but x[1:2:] has no step after its second colon and stays an
  // ArraySlice. A lone dash as a bound, in x[1:-:2], is read as minus 1, and x[] has Null as its
  // index. ARRAY before a bracket is a constructor in either case of letters, while t.ARRAY[1] is
  // a subscript of a column. Materialize wraps the pairs of MAP in a Struct inside a ToMap; in
  // ClickHouse map[1] is an ordinary subscript.
  run({
      // Names as slice bounds: the colon is no JSON path there, but is again inside parentheses.
      {D::PostgreSQL, "SELECT x[a:b], x[(v:a)]",
       "ArraySlice(ArraySlice { this: C(I(\"x\")), start: Some(C(I(\"a\"))), end: Some(C(I(\"b\"))) }) | Subscript(Subscript { this: C(I(\"x\")), index: Paren(Paren { this: JSONExtract(JSONExtract { this: C(I(\"v\")), expression: Literal(String(\"a\")), only_json_types: None, expressions: [], variant_extract: Some(Boolean(BooleanLiteral { value: true })), json_query: None, option: None, quote: None, on_condition: None, requires_json: None }) }) })"},
      {D::Generic, "SELECT x[1], x[], x[1:2], x[:2], x[1:], x[:], x[1:2:]",
       "Subscript(Subscript { this: C(I(\"x\")), index: Literal(Number(\"1\")) }) | Subscript(Subscript { this: C(I(\"x\")), index: Null(Null) }) | ArraySlice(ArraySlice { this: C(I(\"x\")), start: Some(Literal(Number(\"1\"))), end: Some(Literal(Number(\"2\"))) }) | ArraySlice(ArraySlice { this: C(I(\"x\")), start: None, end: Some(Literal(Number(\"2\"))) }) | ArraySlice(ArraySlice { this: C(I(\"x\")), start: Some(Literal(Number(\"1\"))), end: None }) | ArraySlice(ArraySlice { this: C(I(\"x\")), start: None, end: None }) | ArraySlice(ArraySlice { this: C(I(\"x\")), start: Some(Literal(Number(\"1\"))), end: Some(Literal(Number(\"2\"))) })"},
      {D::Generic, "SELECT x[1:5:2], x[::2], x[1:-:2]",
       "Subscript(Subscript { this: C(I(\"x\")), index: Slice(Slice { this: Some(Literal(Number(\"1\"))), expression: Some(Literal(Number(\"5\"))), step: Some(Literal(Number(\"2\"))) }) }) | Subscript(Subscript { this: C(I(\"x\")), index: Slice(Slice { this: None, expression: None, step: Some(Literal(Number(\"2\"))) }) }) | Subscript(Subscript { this: C(I(\"x\")), index: Slice(Slice { this: Some(Literal(Number(\"1\"))), expression: Some(Neg(UnaryOp { this: Literal(Number(\"1\")) })), step: Some(Literal(Number(\"2\"))) }) })"},
      {D::Generic, "SELECT ARRAY[1, 2], array[1, 2], LIST[], t.ARRAY[1]",
       "ArrayFunc(ArrayConstructor { expressions: [Literal(Number(\"1\")), Literal(Number(\"2\"))], bracket_notation: false, use_list_keyword: false }) | ArrayFunc(ArrayConstructor { expressions: [Literal(Number(\"1\")), Literal(Number(\"2\"))], bracket_notation: false, use_list_keyword: false }) | ArrayFunc(ArrayConstructor { expressions: [], bracket_notation: false, use_list_keyword: true }) | Subscript(Subscript { this: Column(Column { name: I(\"ARRAY\"), table: Some(I(\"t\")), join_mark: false }), index: Literal(Number(\"1\")) })"},
      {D::Materialize, "SELECT MAP['a' => 1, 'b' => 2], MAP[]",
       "ToMap(ToMap { this: Struct(Struct { fields: [(None, PropertyEQ(BinaryOp { left: Literal(String(\"a\")), right: Literal(Number(\"1\")) })), (None, PropertyEQ(BinaryOp { left: Literal(String(\"b\")), right: Literal(Number(\"2\")) }))] }) }) | ToMap(ToMap { this: Struct(Struct { fields: [] }) })"},
      {D::PostgreSQL, "SELECT map[k, v], t.map[k, v]",
       "Function(Function { name: \"MAP\", args: [C(I(\"k\")), C(I(\"v\"))], use_bracket_syntax: true }) | Function(Function { name: \"MAP\", args: [C(I(\"k\")), C(I(\"v\"))], use_bracket_syntax: true })"},
      {D::ClickHouse, "SELECT LIST[1], map[1]",
       "ArrayFunc(ArrayConstructor { expressions: [Literal(Number(\"1\"))], bracket_notation: false, use_list_keyword: true }) | Subscript(Subscript { this: C(I(\"map\")), index: Literal(Number(\"1\")) })"},
      {D::Generic, "SELECT x[1",
       "ERROR: Parse error at line 1, column 11: Expected RBracket, got end of input ('') near [x[1]"},
      {D::Generic, "SELECT x[)]",
       "ERROR: Parse error at line 1, column 11: Expected RBracket, got RParen (')') near [SELECT x[)]]"},
  });
}

// The JSON arrows and their right operand, and colon paths written after an operand.
TEST(ExpressionForms, JsonArrowsAndColonPaths) {
  // The arrow takes a single operand, so t.j -> 1::FLOAT casts the extracted value and not the 1.
  // A dash is accepted there before a number, not before a name. After a bare name the right side
  // decides: col -> '$.a' is JSON access, x -> x + 1 a lambda. In Snowflake paths a second colon
  // acts as a dot, literal subscripts stay in the path text, and a key such as b c is written as
  // a["b c"] with inner quotes escaped. A computed index ends the path in a Subscript, and .c
  // after it starts a new JSONExtract. In DuckDB v:a is an alias.
  run({
      {D::Generic, "SELECT t.j -> 'a', t.j -> 0, t.j -> -1, t.j ->> 'b', t.j #> '{a,b}', t.j #>> '{a}'",
       "JsonExtract(JsonExtractFunc { this: Column(Column { name: I(\"j\"), table: Some(I(\"t\")), join_mark: false }), path: Literal(String(\"a\")), returning: None, arrow_syntax: true, hash_arrow_syntax: false, wrapper_option: None, quotes_option: None, on_scalar_string: false, on_error: None }) | JsonExtract(JsonExtractFunc { this: Column(Column { name: I(\"j\"), table: Some(I(\"t\")), join_mark: false }), path: Literal(Number(\"0\")), returning: None, arrow_syntax: true, hash_arrow_syntax: false, wrapper_option: None, quotes_option: None, on_scalar_string: false, on_error: None }) | JsonExtract(JsonExtractFunc { this: Column(Column { name: I(\"j\"), table: Some(I(\"t\")), join_mark: false }), path: Neg(UnaryOp { this: Literal(Number(\"1\")) }), returning: None, arrow_syntax: true, hash_arrow_syntax: false, wrapper_option: None, quotes_option: None, on_scalar_string: false, on_error: None }) | JsonExtractScalar(JsonExtractFunc { this: Column(Column { name: I(\"j\"), table: Some(I(\"t\")), join_mark: false }), path: Literal(String(\"b\")), returning: None, arrow_syntax: true, hash_arrow_syntax: false, wrapper_option: None, quotes_option: None, on_scalar_string: false, on_error: None }) | JsonExtractPath(JsonPathFunc { this: Column(Column { name: I(\"j\"), table: Some(I(\"t\")), join_mark: false }), paths: [Literal(String(\"{a,b}\"))] }) | JsonExtractScalar(JsonExtractFunc { this: Column(Column { name: I(\"j\"), table: Some(I(\"t\")), join_mark: false }), path: Literal(String(\"{a}\")), returning: None, arrow_syntax: false, hash_arrow_syntax: true, wrapper_option: None, quotes_option: None, on_scalar_string: false, on_error: None })"},
      {D::Generic, "SELECT t.j -> - x",
       "ERROR: Parse error at line 1, column 16: Unexpected token in JSON path: Dash"},
      {D::Generic, "SELECT t.j -> ['a', 0], t.j -> ['a', 0,], t.j -> []",
       "JsonExtract(JsonExtractFunc { this: Column(Column { name: I(\"j\"), table: Some(I(\"t\")), join_mark: false }), path: ArrayFunc(ArrayConstructor { expressions: [Literal(String(\"a\")), Literal(Number(\"0\"))], bracket_notation: true, use_list_keyword: false }), returning: None, arrow_syntax: true, hash_arrow_syntax: false, wrapper_option: None, quotes_option: None, on_scalar_string: false, on_error: None }) | JsonExtract(JsonExtractFunc { this: Column(Column { name: I(\"j\"), table: Some(I(\"t\")), join_mark: false }), path: ArrayFunc(ArrayConstructor { expressions: [Literal(String(\"a\")), Literal(Number(\"0\"))], bracket_notation: true, use_list_keyword: false }), returning: None, arrow_syntax: true, hash_arrow_syntax: false, wrapper_option: None, quotes_option: None, on_scalar_string: false, on_error: None }) | JsonExtract(JsonExtractFunc { this: Column(Column { name: I(\"j\"), table: Some(I(\"t\")), join_mark: false }), path: ArrayFunc(ArrayConstructor { expressions: [], bracket_notation: true, use_list_keyword: false }), returning: None, arrow_syntax: true, hash_arrow_syntax: false, wrapper_option: None, quotes_option: None, on_scalar_string: false, on_error: None })"},
      {D::Generic, "SELECT t.j -> (k || 'x'), t.j -> col, t.j -> s.col, t.j -> 1::FLOAT, t.j -> 1::float",
       "JsonExtract(JsonExtractFunc { this: Column(Column { name: I(\"j\"), table: Some(I(\"t\")), join_mark: false }), path: Paren(Paren { this: Concat(BinaryOp { left: C(I(\"k\")), right: Literal(String(\"x\")) }) }), returning: None, arrow_syntax: true, hash_arrow_syntax: false, wrapper_option: None, quotes_option: None, on_scalar_string: false, on_error: None }) | JsonExtract(JsonExtractFunc { this: Column(Column { name: I(\"j\"), table: Some(I(\"t\")), join_mark: false }), path: C(I(\"col\")), returning: None, arrow_syntax: true, hash_arrow_syntax: false, wrapper_option: None, quotes_option: None, on_scalar_string: false, on_error: None }) | JsonExtract(JsonExtractFunc { this: Column(Column { name: I(\"j\"), table: Some(I(\"t\")), join_mark: false }), path: Column(Column { name: I(\"col\"), table: Some(I(\"s\")), join_mark: false }), returning: None, arrow_syntax: true, hash_arrow_syntax: false, wrapper_option: None, quotes_option: None, on_scalar_string: false, on_error: None }) | Cast(Cast { this: JsonExtract(JsonExtractFunc { this: Column(Column { name: I(\"j\"), table: Some(I(\"t\")), join_mark: false }), path: Literal(Number(\"1\")), returning: None, arrow_syntax: true, hash_arrow_syntax: false, wrapper_option: None, quotes_option: None, on_scalar_string: false, on_error: None }), to: Float { precision: None, scale: None, real_spelling: false }, double_colon_syntax: true, format: None, default: None }) | Cast(Cast { this: JsonExtract(JsonExtractFunc { this: Column(Column { name: I(\"j\"), table: Some(I(\"t\")), join_mark: false }), path: Literal(Number(\"1\")), returning: None, arrow_syntax: true, hash_arrow_syntax: false, wrapper_option: None, quotes_option: None, on_scalar_string: false, on_error: None }), to: Float { precision: None, scale: None, real_spelling: false }, double_colon_syntax: true, format: None, default: None })"},
      {D::Generic, "SELECT t.j -> ,",
       "ERROR: Parse error at line 1, column 16: Unexpected token in JSON path: Comma"},
      {D::Generic, "SELECT col -> '$.a', x -> x + 1",
       "JsonExtract(JsonExtractFunc { this: C(I(\"col\")), path: Literal(String(\"$.a\")), returning: None, arrow_syntax: true, hash_arrow_syntax: false, wrapper_option: None, quotes_option: None, on_scalar_string: false, on_error: None }) | Lambda(LambdaExpr { parameters: [I(\"x\")], body: Add(BinaryOp { left: C(I(\"x\")), right: Literal(Number(\"1\")) }), colon: false, parameter_types: [] })"},
      {D::Snowflake, "SELECT v:a.b, v:a:b, v:a[0].b, v:a[*]",
       "JSONExtract(JSONExtract { this: C(I(\"v\")), expression: Literal(String(\"a.b\")), only_json_types: None, expressions: [], variant_extract: Some(Boolean(BooleanLiteral { value: true })), json_query: None, option: None, quote: None, on_condition: None, requires_json: None }) | JSONExtract(JSONExtract { this: C(I(\"v\")), expression: Literal(String(\"a.b\")), only_json_types: None, expressions: [], variant_extract: Some(Boolean(BooleanLiteral { value: true })), json_query: None, option: None, quote: None, on_condition: None, requires_json: None }) | JSONExtract(JSONExtract { this: C(I(\"v\")), expression: Literal(String(\"a[0].b\")), only_json_types: None, expressions: [], variant_extract: Some(Boolean(BooleanLiteral { value: true })), json_query: None, option: None, quote: None, on_condition: None, requires_json: None }) | JSONExtract(JSONExtract { this: C(I(\"v\")), expression: Literal(String(\"a[*]\")), only_json_types: None, expressions: [], variant_extract: Some(Boolean(BooleanLiteral { value: true })), json_query: None, option: None, quote: None, on_condition: None, requires_json: None })"},
      {D::Snowflake, "SELECT v:a['b'], v:a['b c'], v:a['b\"c']",
       "JSONExtract(JSONExtract { this: C(I(\"v\")), expression: Literal(String(\"a.b\")), only_json_types: None, expressions: [], variant_extract: Some(Boolean(BooleanLiteral { value: true })), json_query: None, option: None, quote: None, on_condition: None, requires_json: None }) | JSONExtract(JSONExtract { this: C(I(\"v\")), expression: Literal(String(\"a[\\\"b c\\\"]\")), only_json_types: None, expressions: [], variant_extract: Some(Boolean(BooleanLiteral { value: true })), json_query: None, option: None, quote: None, on_condition: None, requires_json: None }) | JSONExtract(JSONExtract { this: C(I(\"v\")), expression: Literal(String(\"a[\\\"b\\\\\\\"c\\\"]\")), only_json_types: None, expressions: [], variant_extract: Some(Boolean(BooleanLiteral { value: true })), json_query: None, option: None, quote: None, on_condition: None, requires_json: None })"},
      {D::Snowflake, "SELECT v:\"b c\", v:\"b\"",
       "JSONExtract(JSONExtract { this: C(I(\"v\")), expression: Literal(String(\"[\\\"b c\\\"]\")), only_json_types: None, expressions: [], variant_extract: Some(Boolean(BooleanLiteral { value: true })), json_query: None, option: None, quote: None, on_condition: None, requires_json: None }) | JSONExtract(JSONExtract { this: C(I(\"v\")), expression: Literal(String(\"b\")), only_json_types: None, expressions: [], variant_extract: Some(Boolean(BooleanLiteral { value: true })), json_query: None, option: None, quote: None, on_condition: None, requires_json: None })"},
      {D::Databricks, "SELECT v:`b`",
       "JSONExtract(JSONExtract { this: C(I(\"v\")), expression: Literal(String(\"[\\\"b\\\"]\")), only_json_types: None, expressions: [], variant_extract: Some(Boolean(BooleanLiteral { value: true })), json_query: None, option: None, quote: None, on_condition: None, requires_json: None })"},
      {D::Snowflake, "SELECT v:a[i], v:a[t.i].c",
       "Subscript(Subscript { this: JSONExtract(JSONExtract { this: C(I(\"v\")), expression: Literal(String(\"a\")), only_json_types: None, expressions: [], variant_extract: Some(Boolean(BooleanLiteral { value: true })), json_query: None, option: None, quote: None, on_condition: None, requires_json: None }), index: C(I(\"i\")) }) | JSONExtract(JSONExtract { this: Subscript(Subscript { this: JSONExtract(JSONExtract { this: C(I(\"v\")), expression: Literal(String(\"a\")), only_json_types: None, expressions: [], variant_extract: Some(Boolean(BooleanLiteral { value: true })), json_query: None, option: None, quote: None, on_condition: None, requires_json: None }), index: Column(Column { name: I(\"i\"), table: Some(I(\"t\")), join_mark: false }) }), expression: Literal(String(\"c\")), only_json_types: None, expressions: [], variant_extract: Some(Boolean(BooleanLiteral { value: true })), json_query: None, option: None, quote: None, on_condition: None, requires_json: None })"},
      {D::Snowflake, "SELECT v:a[i + 1]",
       "Subscript(Subscript { this: JSONExtract(JSONExtract { this: C(I(\"v\")), expression: Literal(String(\"a\")), only_json_types: None, expressions: [], variant_extract: Some(Boolean(BooleanLiteral { value: true })), json_query: None, option: None, quote: None, on_condition: None, requires_json: None }), index: Add(BinaryOp { left: C(I(\"i\")), right: Literal(Number(\"1\")) }) })"},
      {D::Snowflake, "SELECT v:select, v:a.from",
       "JSONExtract(JSONExtract { this: C(I(\"v\")), expression: Literal(String(\"select\")), only_json_types: None, expressions: [], variant_extract: Some(Boolean(BooleanLiteral { value: true })), json_query: None, option: None, quote: None, on_condition: None, requires_json: None }) | JSONExtract(JSONExtract { this: C(I(\"v\")), expression: Literal(String(\"a.from\")), only_json_types: None, expressions: [], variant_extract: Some(Boolean(BooleanLiteral { value: true })), json_query: None, option: None, quote: None, on_condition: None, requires_json: None })"},
      {D::Snowflake, "SELECT v:a.",
       "ERROR: Parse error at line 1, column 12: Expected identifier after . in JSON path"},
      {D::DuckDB, "SELECT v:a",
       "Alias(Alias { this: C(I(\"a\")), alias: I(\"v\"), column_aliases: [], pre_alias_comments: [] })"},
  });
}

// Names that are calls without parentheses, bitwise call chains, pseudocolumns, lambdas and parentheses.
TEST(ExpressionForms, NameLedAndParenthesisedPrimaries) {
  // Nested bit calls in ClickHouse have a path of their own: after a first argument that is itself
  // such a call, a comma or the closing parenthesis must follow, so the plus in bitOr(bitAnd(a, b)
  // + 1, c) is refused, while 1 + bitAnd(a, b) is read as a normal expression. ROWNUM is a
  // pseudocolumn in Oracle when unquoted; quoted, or in PostgreSQL, it is a column. trailing_comma
  // marks the one-element tuple (1,), which would otherwise look like a parenthesis, and stays
  // false for (1, 2,). Empty parentheses are a tuple unless an arrow follows, which makes them a
  // lambda without parameters.
  run({
      {D::Generic, "SELECT SYSDATE",
       "Function(Function { name: \"SYSDATE\", args: [], no_parens: true })"},
      // Bare, NOW is the column every engine reads.
      {D::Generic, "SELECT NOW", "C(I(\"NOW\"))"},
      {D::ClickHouse, "SELECT CURRENT_TIMESTAMP, bitOr(bitAnd(a, b), c), bitOr(), bitOr(a,)",
       "C(I(\"CURRENT_TIMESTAMP\")) | Function(Function { name: \"bitOr\", args: [Function(Function { name: \"bitAnd\", args: [C(I(\"a\")), C(I(\"b\"))] }), C(I(\"c\"))] }) | Function(Function { name: \"bitOr\", args: [] }) | Function(Function { name: \"bitOr\", args: [C(I(\"a\"))] })"},
      {D::ClickHouse, "SELECT bitOr(bitAnd(a, b) + 1, c)",
       "ERROR: Parse error at line 1, column 28: Expected RParen, got Plus ('+') near [, b) + 1, c]"},
      {D::ClickHouse, "SELECT bitOr(1 + bitAnd(a, b), c)",
       "Function(Function { name: \"bitOr\", args: [Add(BinaryOp { left: Literal(Number(\"1\")), right: Function(Function { name: \"bitAnd\", args: [C(I(\"a\")), C(I(\"b\"))] }) }), C(I(\"c\"))] })"},
      {D::Oracle, "SELECT SYSDATE, ROWNUM, \"ROWNUM\"",
       "Function(Function { name: \"SYSDATE\", args: [], no_parens: true }) | Pseudocolumn(Pseudocolumn { kind: Rownum }) | Column(Column { name: Identifier { name: \"ROWNUM\", quoted: true }, table: None, join_mark: false })"},
      {D::PostgreSQL, "SELECT rownum",
       "C(I(\"rownum\"))"},
      {D::Generic, "SELECT (), () -> 1, (1,), (1, 2,)",
       "Tuple(Tuple { expressions: [], trailing_comma: false }) | Lambda(LambdaExpr { parameters: [], body: Literal(Number(\"1\")), colon: false, parameter_types: [] }) | Tuple(Tuple { expressions: [Literal(Number(\"1\"))], trailing_comma: true }) | Tuple(Tuple { expressions: [Literal(Number(\"1\")), Literal(Number(\"2\"))], trailing_comma: false })"},
      {D::Generic, "SELECT (a, b) -> a + b, (t.a, 1) -> 0, (x) -> x + 1, (x -> x + 1)",
       "Lambda(LambdaExpr { parameters: [I(\"a\"), I(\"b\")], body: Add(BinaryOp { left: C(I(\"a\")), right: C(I(\"b\")) }), colon: false, parameter_types: [] }) | Lambda(LambdaExpr { parameters: [I(\"a\")], body: Literal(Number(\"0\")), colon: false, parameter_types: [] }) | Lambda(LambdaExpr { parameters: [I(\"x\")], body: Add(BinaryOp { left: C(I(\"x\")), right: Literal(Number(\"1\")) }), colon: false, parameter_types: [] }) | Paren(Paren { this: Lambda(LambdaExpr { parameters: [I(\"x\")], body: Add(BinaryOp { left: C(I(\"x\")), right: Literal(Number(\"1\")) }), colon: false, parameter_types: [] }) })"},
      // After a parenthesised operand that is no name, -> is the JSON arrow.
      {D::Generic, "SELECT (1) -> 2",
       "JsonExtract(JsonExtractFunc { this: Paren(Paren { this: Literal(Number(\"1\")) }), path: Literal(Number(\"2\")), returning: None, arrow_syntax: true, hash_arrow_syntax: false, wrapper_option: None, quotes_option: None, on_scalar_string: false, on_error: None })"},
      {D::Generic, "SELECT ((SELECT 1)) UNION SELECT 2",
       "Subquery(Subquery { this: Union(Union { left: Select(Select { expressions: [Literal(Number(\"1\"))], from: None, joins: [], lateral_views: [], prewhere: None, where_clause: None, group_by: None, having: None, qualify: None, order_by: None, distribute_by: None, cluster_by: None, sort_by: None, limit: None, offset: None, limit_by: None, fetch: None, distinct_on: None, top: None, with: None, sample: None, settings: None, format: None, windows: None, hint: None, connect: None, into: None, locks: [], for_xml: [], for_json: [], leading_comments: [], post_select_comments: [], kind: None, operation_modifiers: [], qualify_after_window: false, option: None, exclude: None }), right: Select(Select { expressions: [Literal(Number(\"2\"))], from: None, joins: [], lateral_views: [], prewhere: None, where_clause: None, group_by: None, having: None, qualify: None, order_by: None, distribute_by: None, cluster_by: None, sort_by: None, limit: None, offset: None, limit_by: None, fetch: None, distinct_on: None, top: None, with: None, sample: None, settings: None, format: None, windows: None, hint: None, connect: None, into: None, locks: [], for_xml: [], for_json: [], leading_comments: [], post_select_comments: [], kind: None, operation_modifiers: [], qualify_after_window: false, option: None, exclude: None }), all: false, with: None, order_by: None, limit: None, offset: None, distribute_by: None, sort_by: None, cluster_by: None, by_name: false, side: None, kind: None, corresponding: false, strict: false, on_columns: [] }), alias: None, column_aliases: [], order_by: None, limit: None, offset: None, distribute_by: None, sort_by: None, cluster_by: None, lateral: false, modifiers_inside: false })"},
      {D::Generic, "SELECT (a, b) AS t, ((a)) AS u",
       "Alias(Alias { this: Tuple(Tuple { expressions: [C(I(\"a\")), C(I(\"b\"))], trailing_comma: false }), alias: I(\"t\"), column_aliases: [], pre_alias_comments: [] }) | Alias(Alias { this: Paren(Paren { this: Paren(Paren { this: C(I(\"a\")) }) }), alias: I(\"u\"), column_aliases: [], pre_alias_comments: [] })"},
      {D::Generic, "SELECT CAST((a, b) AS STRUCT<x INT>)",
       "Cast(Cast { this: Tuple(Tuple { expressions: [C(I(\"a\")), C(I(\"b\"))], trailing_comma: false }), to: Struct { fields: [StructField { name: \"x\", data_type: Int { length: None, integer_spelling: false }, options: [], comment: None }], nested: false }, double_colon_syntax: false, format: None, default: None })"},
  });
}

// Character-set introducers, the BINARY cast and the ODBC escapes.
TEST(ExpressionForms, IntroducersBinaryAndOdbcEscapes) {
  // In MySQL a name with a leading underscore takes the string, hex or bit literal after it as its
  // operand; PostgreSQL has no such form, so there the literal is an unexpected token at column
  // 19. BINARY binds tighter than the plus sign: in BINARY x + 1 the cast covers x alone. The ODBC
  // braces leave no node behind: fn gives the call inside it, and d, t and ts give the Date, Time
  // and Timestamp nodes. After fn the name must have parentheses, and each escape has to be closed
  // by its brace.
  run({
      {D::MySQL, "SELECT _utf8mb4'abc', _latin1 x'AB', _latin1 b'1'",
       "Introducer(Introducer { this: C(I(\"_utf8mb4\")), expression: Literal(String(\"abc\")) }) | Introducer(Introducer { this: C(I(\"_latin1\")), expression: Literal(HexString(\"AB\")) }) | Introducer(Introducer { this: C(I(\"_latin1\")), expression: Literal(BitString(\"1\")) })"},
      {D::PostgreSQL, "SELECT _latin1 'x'",
       "ERROR: Parse error at line 1, column 19: Invalid expression / Unexpected token"},
      {D::MySQL, "SELECT BINARY 'a', BINARY x + 1",
       "Cast(Cast { this: Literal(String(\"a\")), to: Binary { length: None }, double_colon_syntax: false, format: None, default: None }) | Add(BinaryOp { left: Cast(Cast { this: C(I(\"x\")), to: Binary { length: None }, double_colon_syntax: false, format: None, default: None }), right: Literal(Number(\"1\")) })"},
      {D::Generic, "SELECT {fn UCASE('a')}, {fn NOW()}, {d '2020-01-01'}, {t '10:00'}, {ts '2020-01-01 00:00:00'}",
       "Function(Function { name: \"UCASE\", args: [Literal(String(\"a\"))] }) | Function(Function { name: \"NOW\", args: [] }) | Date(UnaryFunc { this: Literal(String(\"2020-01-01\")), original_name: None }) | Time(UnaryFunc { this: Literal(String(\"10:00\")), original_name: None }) | Timestamp(TimestampFunc { this: Some(Literal(String(\"2020-01-01 00:00:00\"))), zone: None, with_tz: Some(false), safe: Some(false) })"},
      {D::Generic, "SELECT {fn x}",
       "ERROR: Parse error at line 1, column 14: Expected LParen, got RBrace ('}') near [{fn x}]"},
      {D::Generic, "SELECT {d '2020-01-01'",
       "ERROR: Parse error at line 1, column 23: Expected RBrace, got end of input ('') near [{d 2020-01-01]"},
  });
}

}  // namespace
}  // namespace vernatic
