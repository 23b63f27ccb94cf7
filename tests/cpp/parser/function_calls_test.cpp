// Function calls: every family read through the registry, the call suffixes, windows and frames,
// the argument, ordering and value lists, the date-part word tables, and deep nesting. Trees are
// compared as their debug text with the fields at their defaults left out.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "sql/parser/parser.hpp"
#include "sql/tokens/tokenizer.hpp"
#include "sql/worker.hpp"

namespace vernatic {
namespace {

using D = DialectType;

// The debug text without the fields that hold their defaults, with columns and number and
// string literals written short (a, t.a, 1, 'x').
std::string brief(std::string s) {
  // Matches a field at its default that has another field after it, together with the comma that
  // joins them. The value must follow the colon directly, so "ignore_nulls: Some(false)" is kept:
  // there false is a set value and not the absent one. In { a: 1, b: None, c: false } this takes
  // out "b: None, " and leaves c for the next pattern.
  static const std::regex leading(R"(\b\w+: (None|\[\]|false), )");
  // Matches a default in last place, after at least one other field, and takes the comma in front
  // of it. The closing brace is only looked at and not consumed, so { a: 1, c: false } becomes {
  // a: 1 } with its space and brace intact.
  static const std::regex trailing(R"(, \w+: (None|\[\]|false)(?= \}))");
  // Matches a struct whose one remaining field is a default. This has a visible effect on the
  // expected trees: the literal FALSE prints as Boolean(BooleanLiteral {}), because its value
  // field is false and is dropped, while TRUE keeps "value: true".
  static const std::regex alone(R"(\{ \w+: (None|\[\]|false) \})");
  // Matches a column that has nothing left but a plain name. A quoted identifier still carries
  // "quoted: true" and a commented column still carries its trailing_comments, so neither matches
  // and both stay in the long form, where the difference can be seen.
  static const std::regex column(R"re(Column\(Column \{ name: Identifier \{ name: "([^"]*)" \} \}\))re");
  // The same for a column with a table and nothing more. The debug text prints the name before the
  // table, so group 1 is the column and group 2 the table, and the replacement has to swap them to
  // give t.a.
  static const std::regex qualified(
      R"re(Column\(Column \{ name: Identifier \{ name: "([^"]*)" \}, table: Some\(Identifier \{ name: "([^"]*)" \}\) \}\))re");
  // Number literals lose their wrapper and quotes, string literals keep single quotes, so 1 and
  // '1' stay apart in a tree. Var nodes are not shortened at all, which lets a row tell a
  // date-part word, Var { this: "dd" }, from a column that is merely called dd.
  static const std::regex number(R"re(Literal\(Number\("([^"]*)"\)\))re");
  static const std::regex string(R"re(Literal\(String\("([^"]*)"\)\))re");
  std::string before;
  // Runs the three patterns until a pass changes nothing. The order inside a pass matters: { a:
  // None, b: false } first becomes { b: false } through the leading pattern, and only then can the
  // single-field pattern turn it into {}. Each replacement makes the text shorter, so the loop
  // must end.
  while (before != s) {
    before = s;
    s = std::regex_replace(s, leading, "");
    s = std::regex_replace(s, trailing, "");
    s = std::regex_replace(s, alone, "{}");
  }
  // The short forms come after the loop, because the column patterns have no room for other
  // fields: they match only when the defaults are already gone. Moved in front of it, they would
  // miss a column that still prints a default field, and the expected trees would not match.
  s = std::regex_replace(s, column, "$1");
  s = std::regex_replace(s, qualified, "$2.$1");
  s = std::regex_replace(s, number, "$1");
  return std::regex_replace(s, string, "'$1'");
}

// Takes the tree through its debug text, so two trees count as equal here when their printed
// fields are equal. A field missing from an expected tree therefore means "at its default", and a
// field that newly gets a non-default value makes the rows that show it fail.
std::string brief(const Expression& e) { return brief(debug_string(e)); }

// Works for any element type that debug_string accepts, which is why the same helper serves lists
// of expressions and lists of ordering keys. An empty list gives an empty text, and that is what
// the list cases expect for input that holds no items.
template <typename T>
std::string brief_list(const std::vector<T>& items) {
  std::string out;
  // The separator goes in front of each item after the first, so "a, b" reads as "a; b" with
  // nothing at the end. A semicolon is used because the debug text of one item can itself contain
  // commas.
  for (const auto& i : items) out += (out.empty() ? "" : "; ") + brief(debug_string(i));
  return out;
}

// An empty optional goes through Parser::parse, which takes no dialect, and a set one through
// parse_with_dialect. The rows with std::nullopt and those with D::Generic thus enter by different
// calls, so a change to one entry point is not necessarily covered by rows for the other.
Result<std::vector<Expression>> parse_in(std::optional<D> d, const std::string& sql) {
  return d ? Parser::parse_with_dialect(sql, Dialect::get(*d)) : Parser::parse(sql);
}

// The first projection item of SELECT <sql>, or the error.
std::string first_item(std::optional<D> d, const std::string& sql) {
  auto r = parse_in(d, "SELECT " + sql);
  // A failed parse comes back as text and not as a test failure here, so the caller's comparison
  // reports the row and shows the parser's message in place of the tree. The prefix keeps it from
  // being equal to any expected tree.
  if (!r) return "ERROR: " + r.error().to_string();
  // Both checks come before get<Kind::Select>(): the list of statements could be empty, and the
  // typed access is meant for a node of that kind. The test is on the first statement, so later
  // statements would be ignored.
  if (r->empty() || !(*r)[0].is(Kind::Select)) return "no SELECT";
  // Only the first projection item is compared, so what a row's text leaves behind as a second
  // item would not show up. A select without items makes at(0) throw, which googletest reports as
  // a failure of the running test.
  return brief((*r)[0].get<Kind::Select>().expressions.at(0));
}

// One expected tree. The two texts are pointers to string literals, which live as long as the
// program, so the rows can be copied into the tables without any ownership to manage.
struct TreeCase {
  // The dialect is part of the input, since the same text may mean different things: LOG(2, 8) has
  // base 2 and argument 8 for PostgreSQL, but argument 2 and base 8 for BigQuery, and LOG(8) is a
  // Log for PostgreSQL and an Ln for MySQL.
  std::optional<D> dialect;
  // The call without the word SELECT, which first_item puts in front. Suffixes such as FILTER,
  // KEEP or OVER belong to this text too, as they change the node that wraps or replaces the call.
  const char* sql;
  // The tree in the short form of brief. For example, len(x) is written Length(UnaryFunc { this: x
  // }), with the column wrapper and every None, [] and false left out. A row that spells out a
  // default field can never match.
  const char* tree;
};

// A group of rows with a common label. Many rows come in pairs that mark the edge between a typed
// node and the plain one: len(x) becomes Length, while LEN(a, b) has an argument too many for it
// and falls back to Function with the name LEN.
struct Family {
  // Used in the failure message only; it has no influence on how the rows are parsed.
  const char* name;
  std::vector<TreeCase> cases;
};

// One row per form: the dialect, what follows SELECT, and the tree of that first item.
const std::vector<Family>& families() {
  // Built once, on the first call, and shared after that. The raw strings use the delimiters s and
  // x because a plain raw string ends at the first closing parenthesis followed by a quote, and
  // the trees contain that pair: the row with name: "NVARCHAR(20)" would be cut off after the 20.
  // New rows need the same delimiters.
  static const std::vector<Family> f = {
  {"dispatch", {
      {D::Generic, R"s(current_account())s", R"x(Function(Function { name: "current_account" }))x"},
      {D::Generic, R"s(GREATEST())s", R"x(Function(Function { name: "GREATEST" }))x"},
      {D::Generic, R"s(ARRAY_CONSTRUCT(1, 2) FILTER (WHERE x > 0))s", R"x(AggregateFunction(AggregateFunction { name: "ARRAY_CONSTRUCT", args: [1, 2], filter: Some(Gt(BinaryOp { left: x, right: 0 })) }))x"},
      {D::Generic, R"s(ARRAY_CONSTRUCT(1, 2))s", R"x(Function(Function { name: "ARRAY_CONSTRUCT", args: [1, 2] }))x"},
      {D::Generic, R"s(BOOLAND_AGG(x))s", R"x(AggregateFunction(AggregateFunction { name: "BOOLAND_AGG", args: [x] }))x"},
      {D::Generic, R"s(BOOLAND(x))s", R"x(Function(Function { name: "BOOLAND", args: [x] }))x"},
      {D::Generic, R"s(BOOLAND(x) FILTER (x))s", R"x(AggregateFunction(AggregateFunction { name: "BOOLAND", args: [x], filter: Some(x) }))x"},
      {D::Generic, R"s(HASH_AGG(a, b))s", R"x(AggregateFunction(AggregateFunction { name: "HASH_AGG", args: [a, b] }))x"},
      {D::Generic, R"s(MD5(a))s", R"x(Function(Function { name: "MD5", args: [a] }))x"},
      {D::Generic, R"s(HLL(*))s", R"x(AggregateFunction(AggregateFunction { name: "HLL", args: [Star(Star {})] }))x"},
      {D::Generic, R"s(HLL(DISTINCT x))s", R"x(AggregateFunction(AggregateFunction { name: "HLL", args: [x], distinct: true }))x"},
      {D::Generic, R"s(HLL())s", R"x(AggregateFunction(AggregateFunction { name: "HLL" }))x"},
      {D::Generic, R"s(PERCENTILE(ALL x))s", R"x(AggregateFunction(AggregateFunction { name: "PERCENTILE", args: [x] }))x"},
      {D::Generic, R"s(PERCENTILE(DISTINCT x))s", R"x(AggregateFunction(AggregateFunction { name: "PERCENTILE", args: [x], distinct: true }))x"},
      {D::Generic, R"s(SKEW(x))s", R"x(AggregateFunction(AggregateFunction { name: "SKEW", args: [x] }))x"},
      {D::Generic, R"s(SEARCH(t, 'x', analyzer => 'a'))s", R"x(Function(Function { name: "SEARCH", args: [t, 'x', NamedArgument(NamedArgument { name: Identifier { name: "analyzer" }, value: 'a', separator: DArrow })] }))x"},
      {D::Teradata, R"s(TRANSLATE(a USING b))s", R"x(TranslateCharacters(TranslateCharacters { this: a, expression: b }))x"},
      {D::Generic, R"s(TRANSLATE(a, b, c))s", R"x(Function(Function { name: "TRANSLATE", args: [a, b, c] }))x"},
      {D::ClickHouse, R"s(bitAnd(a, bitOr(b, c)))s", R"x(Function(Function { name: "bitAnd", args: [a, Function(Function { name: "bitOr", args: [b, c] })] }))x"},
      {D::Generic, R"s(BITAND(a, b))s", R"x(Function(Function { name: "BITAND", args: [a, b] }))x"},
      {D::Generic, R"s(time_to_time_str(x))s", R"x(Cast(Cast { this: x, to: Text }))x"},
      {D::Generic, R"s(my_udf(1, 2))s", R"x(Function(Function { name: "my_udf", args: [1, 2] }))x"},
  }},
  {"generic", {
      {D::Generic, R"s(my_udf())s", R"x(Function(Function { name: "my_udf" }))x"},
      {D::Generic, R"s(my_udf() /* c */)s", R"x(Function(Function { name: "my_udf", trailing_comments: ["/* c */"] }))x"},
      {D::Generic, R"s(my_udf(DISTINCT x))s", R"x(Function(Function { name: "my_udf", args: [x], distinct: true }))x"},
      {D::Generic, R"s(my_udf(*))s", R"x(Function(Function { name: "my_udf", args: [Star(Star {})] }))x"},
      {D::Generic, R"s("Quoted"(1))s", R"x(Function(Function { name: "Quoted", args: [1], quoted: true }))x"},
      {D::Generic, R"s(COLLECT_LIST(ALL x))s", R"x(AggregateFunction(AggregateFunction { name: "COLLECT_LIST", args: [x] }))x"},
      {D::Generic, R"s(JSON_AGG(x ORDER BY y LIMIT 3))s", R"x(AggregateFunction(AggregateFunction { name: "JSON_AGG", args: [x], order_by: [Ordered { this: y }], limit: Some(3) }))x"},
      {D::Generic, R"s(COLLECT_LIST(x IGNORE NULLS))s", R"x(AggregateFunction(AggregateFunction { name: "COLLECT_LIST", args: [x], ignore_nulls: Some(true) }))x"},
      {D::Generic, R"s(my_udf(x) RESPECT NULLS)s", R"x(AggregateFunction(AggregateFunction { name: "my_udf", args: [x], ignore_nulls: Some(false) }))x"},
      {D::Generic, R"s(my_udf(x) FILTER (WHERE y))s", R"x(AggregateFunction(AggregateFunction { name: "my_udf", args: [x], filter: Some(y) }))x"},
      {D::Generic, R"s(PERCENTILE_CONT(0.5) WITHIN GROUP (ORDER BY y))s", R"x(WithinGroup(WithinGroup { this: AggregateFunction(AggregateFunction { name: "PERCENTILE_CONT", args: [0.5] }), order_by: [Ordered { this: y }] }))x"},
      {D::Generic, R"s(PERCENTILE_CONT(0.5) "within" "group" (ORDER BY y))s", R"x(WithinGroup(WithinGroup { this: AggregateFunction(AggregateFunction { name: "PERCENTILE_CONT", args: [0.5] }), order_by: [Ordered { this: y }] }))x"},
      {D::Generic, R"s(PERCENTILE_CONT(0.5) "within" "group" (ORDER BY y) FILTER (WHERE z))s", R"x(AggregateFunction(AggregateFunction { name: "__WITHIN_GROUP_PERCENTILE_CONT", args: [WithinGroup(WithinGroup { this: AggregateFunction(AggregateFunction { name: "PERCENTILE_CONT", args: [0.5] }), order_by: [Ordered { this: y }] }), z] }))x"},
      {D::ClickHouse, R"s(f(x SETTINGS a = 1, b = 'x'))s", R"x(Function(Function { name: "f", args: [x] }))x"},
      {D::BigQuery, R"s(DATE_DIFF(a, b, isoweek))s", R"x(Function(Function { name: "DATE_DIFF", args: [a, b, Var(Var { this: "isoweek" })] }))x"},
      {D::BigQuery, R"s(DATE_DIFF(a, b))s", R"x(Function(Function { name: "DATE_DIFF", args: [a, b] }))x"},
      {D::BigQuery, R"s(DATE_TRUNC(d, WEEK(MONDAY)))s", R"x(Function(Function { name: "DATE_TRUNC", args: [d, Function(Function { name: "WEEK", args: [Var(Var { this: "MONDAY" })] })] }))x"},
      {D::TSQL, R"s(DATEADD(dd, 1, d))s", R"x(Function(Function { name: "DATEADD", args: [Var(Var { this: "dd" }), 1, d] }))x"},
      {D::TSQL, R"s(DATEADD(t.dd, 1, d))s", R"x(Function(Function { name: "DATEADD", args: [t.dd, 1, d] }))x"},
      {D::Redshift, R"s(DATE_TRUNC(month, d))s", R"x(Function(Function { name: "DATE_TRUNC", args: [Var(Var { this: "month" }), d] }))x"},
      {D::Generic, R"s(DATE_TRUNC(month, d))s", R"x(Function(Function { name: "DATE_TRUNC", args: [month, d] }))x"},
      {D::ClickHouse, R"s(quantile(0.5)(x))s", R"x(CombinedParameterizedAgg(CombinedParameterizedAgg { this: Identifier(Identifier { name: "quantile" }), expressions: [x], params: [0.5] }))x"},
      {D::ClickHouse, R"s(quantile(0.5)(DISTINCT x))s", R"x(CombinedParameterizedAgg(CombinedParameterizedAgg { this: Identifier(Identifier { name: "quantile" }), expressions: [x], params: [0.5] }))x"},
  }},
  {"suffixes", {
      {D::Oracle, R"s((d2 - d1) DAY(3) TO SECOND(2))s", R"x(Interval(Interval { this: Some(Paren(Paren { this: Sub(BinaryOp { left: d2, right: d1 }) })), unit: Some(ExprSpan(IntervalSpanExpr { this: Anonymous(Anonymous { this: Identifier(Identifier { name: "DAY" }), expressions: [3] }), expression: Anonymous(Anonymous { this: Identifier(Identifier { name: "SECOND" }), expressions: [2] }) })) }))x"},
      {D::Oracle, R"s(f(x) day to second)s", R"x(Interval(Interval { this: Some(Function(Function { name: "f", args: [x] })), unit: Some(ExprSpan(IntervalSpanExpr { this: Var(Var { this: "DAY" }), expression: Var(Var { this: "SECOND" }) })) }))x"},
      {D::Oracle, R"s(f(x) year)s", R"x(Alias(Alias { this: Function(Function { name: "f", args: [x] }), alias: Identifier { name: "year" } }))x"},
      {D::Generic, R"s(PERCENTILE_CONT(0.5) WITHIN GROUP (ORDER BY x) FILTER (WHERE y > 0))s", R"x(Filter(Filter { this: WithinGroup(WithinGroup { this: AggregateFunction(AggregateFunction { name: "PERCENTILE_CONT", args: [0.5] }), order_by: [Ordered { this: x }] }), expression: Gt(BinaryOp { left: y, right: 0 }) }))x"},
      {D::Generic, R"s(f(x) FILTER (WHERE y) OVER (PARTITION BY z))s", R"x(WindowFunction(WindowFunction { this: AggregateFunction(AggregateFunction { name: "f", args: [x], filter: Some(y) }), over: Over { partition_by: [z] } }))x"},
      {D::ClickHouse, R"s(f(x) RESPECT NULLS)s", R"x(AggregateFunction(AggregateFunction { name: "f", args: [x], ignore_nulls: Some(false) }))x"},
      {D::ClickHouse, R"s((a) IGNORE NULLS)s", R"x(Paren(Paren { this: a }))x"},
      {D::Oracle, R"s(MAX(sal) KEEP (DENSE_RANK LAST ORDER BY hired))s", R"x(WindowFunction(WindowFunction { this: Max(AggFunc { this: sal, name: Some("MAX") }), over: Over {}, keep: Some(Keep { order_by: [Ordered { this: hired }] }) }))x"},
      {D::Oracle, R"s(MAX(sal) KEEP (DENSE_RANK FIRST ORDER BY hired) OVER (PARTITION BY dept))s", R"x(WindowFunction(WindowFunction { this: Max(AggFunc { this: sal, name: Some("MAX") }), over: Over { partition_by: [dept] }, keep: Some(Keep { first: true, order_by: [Ordered { this: hired }] }) }))x"},
      {D::Generic, R"s(f(x) OVER w)s", R"x(WindowFunction(WindowFunction { this: Function(Function { name: "f", args: [x] }), over: Over { window_name: Some(Identifier { name: "w" }) } }))x"},
  }},
  {"windows", {
      {D::Generic, R"s(f(x) OVER ())s", R"x(WindowFunction(WindowFunction { this: Function(Function { name: "f", args: [x] }), over: Over {} }))x"},
      {D::Generic, R"s(f(x) OVER (w))s", R"x(WindowFunction(WindowFunction { this: Function(Function { name: "f", args: [x] }), over: Over { window_name: Some(Identifier { name: "w" }) } }))x"},
      {D::Generic, R"s(f(x) OVER (w ORDER BY x))s", R"x(WindowFunction(WindowFunction { this: Function(Function { name: "f", args: [x] }), over: Over { window_name: Some(Identifier { name: "w" }), order_by: [Ordered { this: x }] } }))x"},
      {D::Generic, R"s(f(x) OVER (DISTRIBUTE BY a SORT BY b))s", R"x(WindowFunction(WindowFunction { this: Function(Function { name: "f", args: [x] }), over: Over { partition_by: [a], order_by: [Ordered { this: b }] } }))x"},
      {D::Generic, R"s(f(x) OVER (ORDER BY x ASC, y DESC NULLS LAST, z))s", R"x(WindowFunction(WindowFunction { this: Function(Function { name: "f", args: [x] }), over: Over { order_by: [Ordered { this: x, explicit_asc: true }, Ordered { this: y, desc: true, nulls_first: Some(false) }, Ordered { this: z }] } }))x"},
      {D::Generic, R"s(f(x) OVER (ORDER BY x COLLATE 'de_DE'))s", R"x(WindowFunction(WindowFunction { this: Function(Function { name: "f", args: [x] }), over: Over { order_by: [Ordered { this: Collation(CollationExpr { this: x, collation: "de_DE", quoted: true }) }] } }))x"},
      {D::ClickHouse, R"s(f(x) OVER (ORDER BY d WITH FILL FROM 1 TO 10 STEP 1 INTERPOLATE (a, b)))s", R"x(WindowFunction(WindowFunction { this: Function(Function { name: "f", args: [x] }), over: Over { order_by: [Ordered { this: d, with_fill: Some(WithFill { from_: Some(1), to: Some(10), step: Some(1), interpolate: Some(Tuple(Tuple { expressions: [a, b] })) }) }] } }))x"},
      {D::ClickHouse, R"s(f(x) OVER (ORDER BY d WITH FILL INTERPOLATE (a)))s", R"x(WindowFunction(WindowFunction { this: Function(Function { name: "f", args: [x] }), over: Over { order_by: [Ordered { this: d, with_fill: Some(WithFill { interpolate: Some(a) }) }] } }))x"},
      {D::Generic, R"s(f(x) OVER (rows UNBOUNDED preceding))s", R"x(WindowFunction(WindowFunction { this: Function(Function { name: "f", args: [x] }), over: Over { frame: Some(WindowFrame { kind: Rows, start: UnboundedPreceding, kind_text: Some("rows"), start_side_text: Some("preceding") }) } }))x"},
      {D::Generic, R"s(f(x) OVER (RANGE BETWEEN 1 PRECEDING AND CURRENT ROW EXCLUDE TIES))s", R"x(WindowFunction(WindowFunction { this: Function(Function { name: "f", args: [x] }), over: Over { frame: Some(WindowFrame { kind: Range, start: Preceding(1), end: Some(CurrentRow), exclude: Some(Ties), kind_text: Some("RANGE"), start_side_text: Some("PRECEDING") }) } }))x"},
      {D::Generic, R"s(f(x) OVER (GROUPS BETWEEN CURRENT ROW AND 2 FOLLOWING EXCLUDE NO OTHERS))s", R"x(WindowFunction(WindowFunction { this: Function(Function { name: "f", args: [x] }), over: Over { frame: Some(WindowFrame { kind: Groups, start: CurrentRow, end: Some(Following(2)), exclude: Some(NoOthers), kind_text: Some("GROUPS"), end_side_text: Some("FOLLOWING") }) } }))x"},
      {D::Generic, R"s(f(x) OVER (ROWS BETWEEN UNBOUNDED PRECEDING AND UNBOUNDED FOLLOWING EXCLUDE CURRENT ROW))s", R"x(WindowFunction(WindowFunction { this: Function(Function { name: "f", args: [x] }), over: Over { frame: Some(WindowFrame { kind: Rows, start: UnboundedPreceding, end: Some(UnboundedFollowing), exclude: Some(CurrentRow), kind_text: Some("ROWS"), start_side_text: Some("PRECEDING"), end_side_text: Some("FOLLOWING") }) } }))x"},
      {D::Generic, R"s(f(x) OVER (ROWS PRECEDING))s", R"x(WindowFunction(WindowFunction { this: Function(Function { name: "f", args: [x] }), over: Over { frame: Some(WindowFrame { kind: Rows, start: BarePreceding, kind_text: Some("ROWS"), start_side_text: Some("PRECEDING") }) } }))x"},
      {D::Generic, R"s(f(x) OVER (ROWS BETWEEN a + 1 PRECEDING AND FOLLOWING 3 EXCLUDE GROUP))s", R"x(WindowFunction(WindowFunction { this: Function(Function { name: "f", args: [x] }), over: Over { frame: Some(WindowFrame { kind: Rows, start: Preceding(Add(BinaryOp { left: a, right: 1 })), end: Some(Following(3)), exclude: Some(Group), kind_text: Some("ROWS"), start_side_text: Some("PRECEDING"), end_side_text: Some("FOLLOWING") }) } }))x"},
      {D::Generic, R"s(f(x) OVER (ROWS 5))s", R"x(WindowFunction(WindowFunction { this: Function(Function { name: "f", args: [x] }), over: Over { frame: Some(WindowFrame { kind: Rows, start: Value(5), kind_text: Some("ROWS") }) } }))x"},
  }},
  {"typed", {
      {D::Generic, R"s(len(x))s", R"x(Length(UnaryFunc { this: x }))x"},
      {D::Generic, R"s(LCASE(x))s", R"x(Lower(UnaryFunc { this: x }))x"},
      {D::Generic, R"s(day_of_week(x))s", R"x(DayOfWeek(UnaryFunc { this: x }))x"},
      {D::Generic, R"s(startswith(a, b))s", R"x(StartsWith(BinaryFunc { this: a, expression: b }))x"},
      {D::Generic, R"s(TryCast(x AS VARCHAR(10)))s", R"x(TryCast(Cast { this: x, to: VarChar { length: Some(10) } }))x"},
      {D::Generic, R"s(LEN(a, b))s", R"x(Function(Function { name: "LEN", args: [a, b] }))x"},
      {D::Generic, R"s(array_size(a, b))s", R"x(Function(Function { name: "array_size", args: [a, b] }))x"},
      {D::Generic, R"s(ATAN(y, x))s", R"x(Atan2(BinaryFunc { this: y, expression: x, original_name: Some("ATAN") }))x"},
      {D::Generic, R"s(ATAN2(y, x))s", R"x(Atan2(BinaryFunc { this: y, expression: x }))x"},
      {D::Generic, R"s(MONTHS_BETWEEN(a, b, c))s", R"x(Function(Function { name: "MONTHS_BETWEEN", args: [a, b, c] }))x"},
      {D::Generic, R"s(TYPEOF(a, b, c))s", R"x(Function(Function { name: "TYPEOF", args: [a, b, c] }))x"},
      {D::ClickHouse, R"s(lower(x AS y))s", R"x(Lower(UnaryFunc { this: Alias(Alias { this: x, alias: Identifier { name: "y" } }) }))x"},
      {D::Generic, R"s(MYFUNC(x))s", R"x(Function(Function { name: "MYFUNC", args: [x] }))x"},
      {D::Generic, R"s(IF(a > 0, 'x', 'y'))s", R"x(IfFunc(IfFunc { condition: Gt(BinaryOp { left: a, right: 0 }), true_value: 'x', false_value: Some('y'), original_name: Some("IF") }))x"},
      {D::Generic, R"s(iif(c, a, b))s", R"x(IfFunc(IfFunc { condition: c, true_value: a, false_value: Some(b), original_name: Some("IIF") }))x"},
      {D::Generic, R"s(Iff(c, a))s", R"x(IfFunc(IfFunc { condition: c, true_value: a, original_name: Some("IFF") }))x"},
      {D::Generic, R"s(IF())s", R"x(Function(Function { name: "IF" }))x"},
      {D::Generic, R"s(COUNT_IF(x > 0))s", R"x(CountIf(AggFunc { this: Gt(BinaryOp { left: x, right: 0 }), name: Some("COUNT_IF") }))x"},
      {D::Generic, R"s(countif(DISTINCT x > 0) FILTER (y))s", R"x(CountIf(AggFunc { this: Gt(BinaryOp { left: x, right: 0 }), distinct: true, filter: Some(y), name: Some("countif") }))x"},
      {D::ClickHouse, R"s(countIf(x AS "c"))s", R"x(CountIf(AggFunc { this: Alias(Alias { this: x, alias: Identifier { name: "c" } }), name: Some("countIf") }))x"},
      {D::ClickHouse, R"s(countIf(a, b > 1, c))s", R"x(CombinedAggFunc(CombinedAggFunc { this: Identifier(Identifier { name: "countIf" }), expressions: [a, Gt(BinaryOp { left: b, right: 1 }), c] }))x"},
      {D::Generic, R"s(ROW_NUMBER())s", R"x(RowNumber(RowNumber))x"},
      {D::Generic, R"s(row_number(a))s", R"x(Function(Function { name: "row_number", args: [a] }))x"},
      {D::Generic, R"s(RANK())s", R"x(Rank(Rank {}))x"},
      {D::Generic, R"s(RANK(ORDER BY x DESC))s", R"x(Rank(Rank { order_by: Some([Ordered { this: x, desc: true }]) }))x"},
      {D::Generic, R"s(RANK(a, b))s", R"x(Rank(Rank { args: [a, b] }))x"},
      {D::Generic, R"s(DENSE_RANK())s", R"x(DenseRank(DenseRank {}))x"},
      {D::Generic, R"s(CUME_DIST(ORDER BY x))s", R"x(CumeDist(CumeDist { order_by: Some([Ordered { this: x }]) }))x"},
      {D::Generic, R"s(NTILE(4 ORDER BY x))s", R"x(NTile(NTileFunc { num_buckets: Some(4), order_by: Some([Ordered { this: x }]) }))x"},
      {D::ClickHouse, R"s(ntile(4, 5))s", R"x(NTile(NTileFunc { num_buckets: Some(4) }))x"},
      {D::Generic, R"s(LAG(x, 1, 0) IGNORE NULLS)s", R"x(Lag(LeadLagFunc { this: x, offset: Some(1), default: Some(0), ignore_nulls: Some(true) }))x"},
      {D::Generic, R"s(LAG(x, 1, 0 IGNORE NULLS))s", R"x(Lag(LeadLagFunc { this: x, offset: Some(1), default: Some(0), ignore_nulls: Some(true) }))x"},
      {D::Generic, R"s(FIRST_VALUE(x, TRUE))s", R"x(FirstValue(ValueFunc { this: x, ignore_nulls: Some(true) }))x"},
      {D::Generic, R"s(FIRST_VALUE(x, FALSE))s", R"x(FirstValue(ValueFunc { this: x }))x"},
      {D::Generic, R"s(LAST_VALUE(x ORDER BY y IGNORE NULLS))s", R"x(LastValue(ValueFunc { this: x, ignore_nulls: Some(true), order_by: [Ordered { this: y }] }))x"},
      {D::Generic, R"s(NTH_VALUE(x, 2) FROM LAST RESPECT NULLS)s", R"x(NthValue(NthValueFunc { this: x, offset: 2, ignore_nulls: Some(false), from_first: Some(false) }))x"},
      {D::Teradata, R"s(TRANSLATE(name USING LATIN_TO_UNICODE with error))s", R"x(TranslateCharacters(TranslateCharacters { this: name, expression: LATIN_TO_UNICODE, with_error: Some(Boolean(BooleanLiteral { value: true })) }))x"},
      {D::Teradata, R"s(TRANSLATE(s, 'abc', 'xyz'))s", R"x(Function(Function { name: "TRANSLATE", args: [s, 'abc', 'xyz'] }))x"},
  }},
  {"special", {
      {D::PostgreSQL, R"s(LOG(8))s", R"x(Log(LogFunc { this: 8 }))x"},
      {D::MySQL, R"s(LOG(8))s", R"x(Ln(UnaryFunc { this: 8 }))x"},
      {D::PostgreSQL, R"s(LOG(2, 8))s", R"x(Log(LogFunc { this: 8, base: Some(2) }))x"},
      {D::BigQuery, R"s(LOG(2, 8))s", R"x(Log(LogFunc { this: 2, base: Some(8) }))x"},
      {D::Generic, R"s(substr(s, 2))s", R"x(Substring(SubstringFunc { this: s, start: 2 }))x"},
      {D::Snowflake, R"s(dateadd(day, 1, d))s", R"x(Function(Function { name: "dateadd", args: [Var(Var { this: "day" }), 1, d] }))x"},
      {D::Snowflake, R"s(DATEADD("day", 1, d))s", R"x(Function(Function { name: "DATEADD", args: [Var(Var { this: "day" }), 1, d] }))x"},
      {D::Snowflake, R"s(DATEADD(Days, 1, d))s", R"x(Function(Function { name: "DATEADD", args: [Var(Var { this: "Days" }), 1, d] }))x"},
      {D::Snowflake, R"s(DATEADD(t.day, 1, d))s", R"x(Function(Function { name: "DATEADD", args: [t.day, 1, d] }))x"},
      {D::Snowflake, R"s(DATEADD('day', 1, d))s", R"x(Function(Function { name: "DATEADD", args: ['day', 1, d] }))x"},
      {D::Snowflake, R"s(DATEADD(fortnight, 1, d))s", R"x(Function(Function { name: "DATEADD", args: [fortnight, 1, d] }))x"},
      {D::Generic, R"s(DATEADD(d, 1))s", R"x(Function(Function { name: "DATEADD", args: [d, 1] }))x"},
      {D::Snowflake, R"s(DATEDIFF(day, a, b))s", R"x(DateDiff(DateDiffFunc { this: b, expression: a, unit: Some(Day) }))x"},
      {D::Snowflake, R"s(DATEDIFF('days', a, b))s", R"x(DateDiff(DateDiffFunc { this: b, expression: a, unit: Some(Day) }))x"},
      {D::Snowflake, R"s(DATEDIFF(x, a, b))s", R"x(Function(Function { name: "DATEDIFF", args: [x, a, b] }))x"},
      {D::Generic, R"s(DATEDIFF(a, b, c, d))s", R"x(Function(Function { name: "DATEDIFF", args: [a, b, c, d] }))x"},
      {D::Generic, R"s(DATE_PART(year FROM d))s", R"x(Function(Function { name: "DATE_PART", args: [year, d] }))x"},
      {D::Generic, R"s(date_part('year', d))s", R"x(Function(Function { name: "DATE_PART", args: ['year', d] }))x"},
      {D::TSQL, R"s(DATEPART(yy, d))s", R"x(Function(Function { name: "DATE_PART", args: [Var(Var { this: "YEAR" }), d] }))x"},
      {D::Snowflake, R"s(DATE_PART(anything, d))s", R"x(Function(Function { name: "DATE_PART", args: [Var(Var { this: "anything" }), d] }))x"},
      {D::Generic, R"s(EXTRACT(YEAR FROM d))s", R"x(Extract(ExtractFunc { this: d, field: Year }))x"},
      {D::Generic, R"s(EXTRACT(YEAR, d))s", R"x(Extract(ExtractFunc { this: d, field: Year }))x"},
      {D::ClickHouse, R"s(extract(s, '[0-9]+'))s", R"x(Function(Function { name: "extract", args: [s, '[0-9]+'] }))x"},
      {D::ClickHouse, R"s(EXTRACT(YEAR FROM d))s", R"x(Extract(ExtractFunc { this: d, field: Year }))x"},
      {D::Generic, R"s(EXTRACT(WEEK(MONDAY) FROM d))s", R"x(Extract(ExtractFunc { this: d, field: WeekWithModifier("MONDAY") }))x"},
      {D::Generic, R"s(EXTRACT(dow FROM d))s", R"x(Extract(ExtractFunc { this: d, field: DayOfWeek }))x"},
      {D::Generic, R"s(EXTRACT(foo FROM d))s", R"x(Extract(ExtractFunc { this: d, field: Custom("foo") }))x"},
      {D::Generic, R"s(EXTRACT('x', d))s", R"x(Function(Function { name: "EXTRACT", args: ['x', d] }))x"},
      {D::Generic, R"s(LAST_DAY(d))s", R"x(LastDay(LastDayFunc { this: d }))x"},
      {D::Generic, R"s(LAST_DAY(d, MONTH))s", R"x(LastDay(LastDayFunc { this: d, unit: Some(Month) }))x"},
      {D::Generic, R"s(DATEFROMPARTS(2020, 1, 1))s", R"x(Function(Function { name: "DATEFROMPARTS", args: [2020, 1, 1] }))x"},
      {D::Generic, R"s(PI())s", R"x(Pi(Pi))x"},
  }},
  {"strings", {
      {D::Generic, R"s(TRIM(' x '))s", R"x(Trim(TrimFunc { this: ' x ', position: Both }))x"},
      {D::Generic, R"s(TRIM(BOTH 'x' FROM s))s", R"x(Trim(TrimFunc { this: s, characters: Some('x'), position: Both, sql_standard_syntax: true, position_explicit: true }))x"},
      {D::Generic, R"s(TRIM(FROM s))s", R"x(Trim(TrimFunc { this: s, position: Both, sql_standard_syntax: true }))x"},
      {D::Generic, R"s(TRIM(LEADING s))s", R"x(Trim(TrimFunc { this: s, position: Leading, sql_standard_syntax: true, position_explicit: true }))x"},
      {D::Generic, R"s(TRIM(TRAILING 'x' FROM s))s", R"x(Trim(TrimFunc { this: s, characters: Some('x'), position: Trailing, sql_standard_syntax: true, position_explicit: true }))x"},
      {D::Generic, R"s(TRIM('x' FROM s))s", R"x(Trim(TrimFunc { this: s, characters: Some('x'), position: Both, sql_standard_syntax: true }))x"},
      {D::Generic, R"s(TRIM(s, 'x'))s", R"x(Trim(TrimFunc { this: s, characters: Some('x'), position: Both }))x"},
      {D::Spark, R"s(TRIM(s, 'x'))s", R"x(Trim(TrimFunc { this: 'x', characters: Some(s), position: Both }))x"},
      {D::Generic, R"s(SUBSTRING(s FOR 3))s", R"x(Substring(SubstringFunc { this: s, start: 1, length: Some(3), from_for_syntax: true }))x"},
      {D::Generic, R"s(SUBSTRING(s FROM 2))s", R"x(Substring(SubstringFunc { this: s, start: 2, from_for_syntax: true }))x"},
      {D::Generic, R"s(SUBSTRING(s FROM 2 FOR 3))s", R"x(Substring(SubstringFunc { this: s, start: 2, length: Some(3), from_for_syntax: true }))x"},
      {D::Generic, R"s(SUBSTRING(s, 2, 3))s", R"x(Substring(SubstringFunc { this: s, start: 2, length: Some(3) }))x"},
      {D::Generic, R"s(SUBSTRING(s))s", R"x(Function(Function { name: "SUBSTRING", args: [s] }))x"},
      {D::Generic, R"s(OVERLAY(s PLACING 'ab' FROM 2 FOR 3))s", R"x(Overlay(OverlayFunc { this: s, replacement: 'ab', from: 2, length: Some(3) }))x"},
      {D::Generic, R"s(OVERLAY(s, 'ab', 2, 3))s", R"x(Overlay(OverlayFunc { this: s, replacement: 'ab', from: 2, length: Some(3) }))x"},
      {D::Generic, R"s(OVERLAY(s, 'ab'))s", R"x(Function(Function { name: "OVERLAY", args: [s, 'ab'] }))x"},
      {D::ClickHouse, R"s(overlay(s, 'ab', 2))s", R"x(Function(Function { name: "overlay", args: [s, 'ab', 2] }))x"},
      {D::Generic, R"s(LOCATE('b', 'abc', 2))s", R"x(StrPosition(StrPosition { this: 'abc', substr: Some('b'), position: Some(2) }))x"},
      {D::Generic, R"s(LOCATE('b'))s", R"x(Function(Function { name: "LOCATE", args: ['b'] }))x"},
      {D::Generic, R"s(STRPOS('abc', 'b', 2))s", R"x(StrPosition(StrPosition { this: 'abc', substr: Some('b'), occurrence: Some(2) }))x"},
      {D::Generic, R"s(INSTR('abc', 'b', 2))s", R"x(StrPosition(StrPosition { this: 'abc', substr: Some('b'), position: Some(2) }))x"},
      {D::Generic, R"s(CHAR(65 USING utf8mb4))s", R"x(CharFunc(CharFunc { args: [65], charset: Some("utf8mb4") }))x"},
      {D::Generic, R"s(CHR(65))s", R"x(Function(Function { name: "CHR", args: [65] }))x"},
      {D::Generic, R"s(initcap('a-b', '-'))s", R"x(Function(Function { name: "INITCAP", args: ['a-b', '-'] }))x"},
      {D::Generic, R"s(initcap('a'))s", R"x(Initcap(UnaryFunc { this: 'a' }))x"},
      {D::Generic, R"s(NORMALIZE(s, NFC))s", R"x(Normalize(Normalize { this: s, form: Some(NFC) }))x"},
      {D::Generic, R"s(POSITION('b' IN 'abc'))s", R"x(StrPosition(StrPosition { this: 'abc', substr: Some('b') }))x"},
      {D::ClickHouse, R"s(POSITION('b' IN 'abc'))s", R"x(StrPosition(StrPosition { this: 'abc', substr: Some('b') }))x"},
      {D::Generic, R"s(POSITION('b', 'abc'))s", R"x(StrPosition(StrPosition { this: 'abc', substr: Some('b') }))x"},
      {D::ClickHouse, R"s(position('abc', 'b'))s", R"x(StrPosition(StrPosition { this: 'abc', substr: Some('b') }))x"},
      {D::Generic, R"s(POSITION('b', 'abc', 3, 4))s", R"x(StrPosition(StrPosition { this: 'abc', substr: Some('b'), position: Some(3) }))x"},
      {D::Generic, R"s(POSITION(x))s", R"x(StrPosition(StrPosition { this: '', substr: Some(x) }))x"},
      {D::ClickHouse, R"s(POSITION(x))s", R"x(StrPosition(StrPosition { this: x }))x"},
      {D::Generic, R"s(POSITION(a, ))s", R"x(StrPosition(StrPosition { this: '', substr: Some(a) }))x"},
  }},
  {"forms", {
      {D::TSQL, R"s(CONVERT(NVARCHAR(20), x, 120))s", R"x(Function(Function { name: "CONVERT", args: [DataType(Custom { name: "NVARCHAR(20)" }), x, 120] }))x"},
      {D::TSQL, R"s(try_convert(INT, x))s", R"x(Function(Function { name: "TRY_CONVERT", args: [DataType(Int {}), x] }))x"},
      {D::TSQL, R"s(CONVERT(1 + 2))s", R"x(Function(Function { name: "CONVERT", args: [Add(BinaryOp { left: 1, right: 2 })] }))x"},
      {D::MySQL, R"s(CONVERT(s USING utf8mb4))s", R"x(Cast(Cast { this: s, to: CharacterSet { name: "utf8mb4" } }))x"},
      {D::Generic, R"s(CONVERT(x, 'utf8'))s", R"x(Function(Function { name: "CONVERT", args: [x, 'utf8'] }))x"},
      {D::Generic, R"s(TO_NUMBER('12.3', '99.9', 10, 2))s", R"x(ToNumber(ToNumber { this: '12.3', format: Some('99.9'), precision: Some(10), scale: Some(2) }))x"},
      {D::Generic, R"s(TRY_TO_DECIMAL('1'))s", R"x(ToNumber(ToNumber { this: '1', safe: Some(Boolean(BooleanLiteral { value: true })) }))x"},
      {D::Generic, R"s(TO_NUMBER())s", R"x(ToNumber(ToNumber { this: Null(Null) }))x"},
      {D::Generic, R"s(NVL(a, b))s", R"x(Nvl(BinaryFunc { this: a, expression: b, original_name: Some("NVL") }))x"},
      {D::Generic, R"s(NVL(a, b, c))s", R"x(Function(Function { name: "COALESCE", args: [a, b, c] }))x"},
      {D::Generic, R"s(NVL(a))s", R"x(Function(Function { name: "NVL", args: [a] }))x"},
      {D::Generic, R"s(IFNULL(a, b, c))s", R"x(Coalesce(VarArgFunc { expressions: [a, b, c], original_name: Some("IFNULL") }))x"},
      {D::Generic, R"s(COALESCE())s", R"x(Coalesce(VarArgFunc {}))x"},
      {D::Generic, R"s(NVL2(a, b, c, d))s", R"x(Nvl2(Nvl2Func { this: a, true_value: b, false_value: c }))x"},
      {D::Generic, R"s(RANDOM())s", R"x(Random(Random))x"},
      {D::Generic, R"s(RANDOM(7))s", R"x(Rand(Rand { seed: Some(7) }))x"},
      {D::Generic, R"s(RANDOM(1, 10))s", R"x(Rand(Rand { lower: Some(1), upper: Some(10) }))x"},
      {D::Generic, R"s(RAND())s", R"x(Rand(Rand {}))x"},
      {D::Generic, R"s(CEIL(x TO DAY))s", R"x(Ceil(CeilFunc { this: x, to: Some(Var(Var { this: "DAY" })) }))x"},
      {D::Generic, R"s(CEILING(x, 2))s", R"x(Ceil(CeilFunc { this: x, decimals: Some(2) }))x"},
      {D::Generic, R"s(FLOOR(x))s", R"x(Floor(FloorFunc { this: x }))x"},
      {D::Generic, R"s(FLOOR(x, 2, 3))s", R"x(Function(Function { name: "FLOOR", args: [x, 2, 3] }))x"},
      {D::Teradata, R"s(RANGE_N(d BETWEEN 1 AND 10, 11 AND 20 EACH 2))s", R"x(RangeN(RangeN { this: d, expressions: [And(BinaryOp { left: 1, right: 10 }), And(BinaryOp { left: 11, right: 20 })], each: Some(2) }))x"},
      {D::Generic, R"s(ARRAY_INTERSECT(a, b))s", R"x(ArrayIntersect(VarArgFunc { expressions: [a, b], original_name: Some("ARRAY_INTERSECT") }))x"},
      {D::Generic, R"s(CURRENT_SCHEMAS(TRUE))s", R"x(CurrentSchemas(CurrentSchemas { this: Some(Boolean(BooleanLiteral { value: true })) }))x"},
      {D::BigQuery, R"s(STRUCT(1 AS a, 'x' AS b))s", R"x(Function(Function { name: "STRUCT", args: [Alias(Alias { this: 1, alias: Identifier { name: "a" } }), Alias(Alias { this: 'x', alias: Identifier { name: "b" } })] }))x"},
      {D::MySQL, R"s(MATCH(title, body) AGAINST ('x' IN BOOLEAN MODE))s", R"x(MatchAgainst(MatchAgainst { this: 'x', expressions: [title, body], modifier: Some(Var(Var { this: "IN BOOLEAN MODE" })) }))x"},
      {D::MySQL, R"s(MATCH(title, body) against ('x' in natural language mode with query expansion))s", R"x(MatchAgainst(MatchAgainst { this: 'x', expressions: [title, body], modifier: Some(Var(Var { this: "IN NATURAL LANGUAGE MODE WITH QUERY EXPANSION" })) }))x"},
      {D::MySQL, R"s(MATCH(a, b))s", R"x(Function(Function { name: "MATCH", args: [a, b] }))x"},
      {D::MySQL, R"s(MATCH(TABLE t) AGAINST ('x'))s", R"x(MatchAgainst(MatchAgainst { this: 'x', expressions: [Var(Var { this: "TABLE t" })] }))x"},
      {D::Generic, R"s(XMLATTRIBUTES(a AS x, b))s", R"x(Function(Function { name: "XMLATTRIBUTES", args: [Alias(Alias { this: a, alias: Identifier { name: "x" } }), b] }))x"},
      {D::Generic, R"s(xmlcomment())s", R"x(Function(Function { name: "XMLCOMMENT" }))x"},
      {D::Generic, R"s(XMLELEMENT(NAME foo, XMLATTRIBUTES(1 AS a), 'x'))s", R"x(XMLElement(XMLElement { this: Identifier(Identifier { name: "foo" }), expressions: [Function(Function { name: "XMLATTRIBUTES", args: [Alias(Alias { this: 1, alias: Identifier { name: "a" } })] }), 'x'] }))x"},
      {D::Generic, R"s(XMLELEMENT(foo))s", R"x(XMLElement(XMLElement { this: Identifier(Identifier { name: "foo" }) }))x"},
      {D::Generic, R"s(XMLELEMENT(EVALNAME 'e' || x, y))s", R"x(XMLElement(XMLElement { this: Concat(BinaryOp { left: 'e', right: x }), expressions: [y], evalname: Some(Boolean(BooleanLiteral { value: true })) }))x"},
      {D::Generic, R"s(XMLELEMENT())s", R"x(Function(Function { name: "XMLELEMENT" }))x"},
      {D::Generic, R"s(XMLELEMENT(NAME, a))s", R"x(Function(Function { name: "XMLELEMENT" }))x"},
      {D::Hive, R"s(TRANSFORM(a, b) USING 'cat')s", R"x(QueryTransform(QueryTransform { expressions: [a, b], command_script: Some('cat') }))x"},
      {D::Hive, R"s(TRANSFORM(arr, x -> x + 1))s", R"x(Function(Function { name: "TRANSFORM", args: [arr, Lambda(LambdaExpr { parameters: [Identifier { name: "x" }], body: Add(BinaryOp { left: x, right: 1 }) })] }))x"},
      {D::Generic, R"s(TRANSFORM(arr, x INT -> x + 1))s", R"x(Function(Function { name: "TRANSFORM", args: [arr, Lambda(LambdaExpr { parameters: [Identifier { name: "x" }], body: Add(BinaryOp { left: x, right: 1 }), parameter_types: [Some(Int {})] })] }))x"},
      {D::Generic, R"s(TRANSFORM(arr, x))s", R"x(Function(Function { name: "TRANSFORM", args: [arr, x] }))x"},
      {D::Generic, R"s(TRANSFORM(arr, "q" -> q))s", R"x(Function(Function { name: "TRANSFORM", args: [arr, Lambda(LambdaExpr { parameters: [Identifier { name: "q" }], body: q })] }))x"},
      {D::Snowflake, R"s(FLATTEN(input => x, outer => TRUE))s", R"x(Function(Function { name: "FLATTEN", args: [NamedArgument(NamedArgument { name: Identifier { name: "input" }, value: x, separator: DArrow }), NamedArgument(NamedArgument { name: Identifier { name: "outer" }, value: Boolean(BooleanLiteral { value: true }), separator: DArrow })] }))x"},
  }},
  {"json", {
      {D::Generic, R"s(PARSE_JSON('[1, 2]'))s", R"x(ParseJson(UnaryFunc { this: '[1, 2]' }))x"},
      {D::Generic, R"s(to_json(x, y))s", R"x(Function(Function { name: "to_json", args: [x, y] }))x"},
      {D::ClickHouse, R"s(JSON_TYPE(x AS t))s", R"x(JsonType(UnaryFunc { this: Alias(Alias { this: x, alias: Identifier { name: "t" } }) }))x"},
      {D::Generic, R"s(JSON_VALUE(doc))s", R"x(JsonValue(JsonExtractFunc { this: doc, path: '$' }))x"},
      {D::Generic, R"s(JSON_QUERY(doc, '$.a' WITH CONDITIONAL ARRAY WRAPPER OMIT QUOTES ON SCALAR STRING ERROR ON ERROR))s", R"x(JsonQuery(JsonExtractFunc { this: doc, path: '$.a', wrapper_option: Some("WITH CONDITIONAL ARRAY WRAPPER"), quotes_option: Some("OMIT QUOTES"), on_scalar_string: true, on_error: Some("ERROR ON ERROR") }))x"},
      {D::Generic, R"s(JSON_QUERY(doc, '$.a' with array wrapper keep quotes))s", R"x(JsonQuery(JsonExtractFunc { this: doc, path: '$.a', wrapper_option: Some("WITH ARRAY WRAPPER"), quotes_option: Some("KEEP QUOTES") }))x"},
      {D::Generic, R"s(JSON_QUERY(d, p WITH WRAPPER WITHOUT WRAPPER))s", R"x(JsonQuery(JsonExtractFunc { this: d, path: p, wrapper_option: Some("WITHOUT WRAPPER") }))x"},
      {D::Generic, R"s(JSON_VALUE(d, p RETURNING INT RETURNING TEXT))s", R"x(JsonValue(JsonExtractFunc { this: d, path: p, returning: Some(Text) }))x"},
      {D::Generic, R"s(JSON_VALUE(d RETURNING INT))s", R"x(JsonValue(JsonExtractFunc { this: d, path: '$', returning: Some(Int {}) }))x"},
      {D::Generic, R"s(JSON_EXTRACT(d, p, q))s", R"x(Function(Function { name: "JSON_EXTRACT", args: [d, p, q] }))x"},
      {D::Generic, R"s(JSON_EXTRACT_SCALAR(d, '$.a' NULL ON ERROR))s", R"x(JsonExtractScalar(JsonExtractFunc { this: d, path: '$.a', on_error: Some("NULL ON ERROR") }))x"},
      {D::Exasol, R"s(JSON_VALUE(d, p, q) EMITS)s", R"x(Function(Function { name: "JSON_VALUE", args: [d, p, q] }))x"},
      {D::Generic, R"s(JSON_OBJECT())s", R"x(JsonObject(JsonObjectFunc {}))x"},
      {D::Generic, R"s(JSON_OBJECT(*))s", R"x(JsonObject(JsonObjectFunc { star: true }))x"},
      {D::Generic, R"s(JSON_OBJECT('a' VALUE 1, KEY 'b' IS 2, 'c' : 3, 'd', 4))s", R"x(JsonObject(JsonObjectFunc { pairs: [('a', 1), ('b', 2), ('c', 3), ('d', 4)] }))x"},
      {D::Generic, R"s(JSON_OBJECT('a' : '{}' FORMAT JSON))s", R"x(JsonObject(JsonObjectFunc { pairs: [('a', JSONFormat(JSONFormat { this: Some('{}') }))] }))x"},
      {D::Generic, R"s(JSON_OBJECT('a' : 1 ABSENT))s", R"x(JsonObject(JsonObjectFunc { pairs: [('a', 1)], null_handling: Some(AbsentOnNull) }))x"},
      {D::Generic, R"s(JSON_OBJECT('a' : 1 NULL ON NULL WITH UNIQUE KEYS RETURNING JSON FORMAT JSON ENCODING UTF8))s", R"x(JsonObject(JsonObjectFunc { pairs: [('a', 1)], null_handling: Some(NullOnNull), with_unique_keys: true, returning_type: Some(Json), format_json: true, encoding: Some("UTF8") }))x"},
      {D::Generic, R"s(JSON_OBJECTAGG(k VALUE v))s", R"x(JSONObjectAgg(JSONObjectAgg { expressions: [JSONKeyValue(JSONKeyValue { this: k, expression: v })] }))x"},
      {D::Generic, R"s(JSON_OBJECTAGG(KEY k, v))s", R"x(JSONObjectAgg(JSONObjectAgg { expressions: [JSONKeyValue(JSONKeyValue { this: k, expression: v })] }))x"},
      {D::Generic, R"s(JSON_OBJECTAGG(k : v))s", R"x(JSONObjectAgg(JSONObjectAgg { expressions: [JSONKeyValue(JSONKeyValue { this: k, expression: v })] }))x"},
      {D::Generic, R"s(JSON_OBJECTAGG(k v ABSENT ON NULL WITH UNIQUE KEYS RETURNING JSON))s", R"x(JSONObjectAgg(JSONObjectAgg { expressions: [JSONKeyValue(JSONKeyValue { this: k, expression: v })], null_handling: Some(Var(Var { this: "ABSENT ON NULL" })), unique_keys: Some(Boolean(BooleanLiteral { value: true })), return_type: Some(DataType(Json)) }))x"},
      {D::Generic, R"s(JSON_OBJECTAGG(k, v WITHOUT UNIQUE KEYS))s", R"x(JSONObjectAgg(JSONObjectAgg { expressions: [JSONKeyValue(JSONKeyValue { this: k, expression: v })], unique_keys: Some(Boolean(BooleanLiteral {})) }))x"},
      {D::Generic, R"s(JSON_ARRAY())s", R"x(JSONArray(JSONArray {}))x"},
      {D::Generic, R"s(JSON_ARRAY(1, 'x' FORMAT JSON, NULL ABSENT ON NULL RETURNING JSON STRICT))s", R"x(JSONArray(JSONArray { expressions: [1, JSONFormat(JSONFormat { this: Some('x') }), Null(Null)], null_handling: Some(Var(Var { this: "ABSENT ON NULL" })), return_type: Some(DataType(Json)), strict: Some(Boolean(BooleanLiteral { value: true })) }))x"},
      {D::Generic, R"s(JSON_ARRAYAGG(x ORDER BY a DESC, b))s", R"x(JSONArrayAgg(JSONArrayAgg { this: x, order: Some(OrderBy(OrderBy { expressions: [Ordered { this: a, desc: true }, Ordered { this: b }] })) }))x"},
      {D::Generic, R"s(JSON_ARRAYAGG(x ORDER a))s", R"x(JSONArrayAgg(JSONArrayAgg { this: x, order: Some(OrderBy(OrderBy { expressions: [Ordered { this: a }] })) }))x"},
      {D::Generic, R"s(JSON_ARRAYAGG(x null on null))s", R"x(JSONArrayAgg(JSONArrayAgg { this: x, null_handling: Some(Var(Var { this: "NULL ON NULL" })) }))x"},
      {D::Generic, R"s(JSON_TABLE(doc, '$' NULL ON ERROR ERROR ON EMPTY))s", R"x(JSONTable(JSONTable { this: doc, path: Some('$'), error_handling: Some(Var(Var { this: "NULL ON ERROR" })), empty_handling: Some(Var(Var { this: "ERROR ON EMPTY" })) }))x"},
      {D::Generic, R"s(JSON_TABLE(doc, '$' ERROR ON EMPTY))s", R"x(JSONTable(JSONTable { this: doc, path: Some('$'), empty_handling: Some(Var(Var { this: "ERROR ON EMPTY" })) }))x"},
  }},
  {"aggregates", {
      {D::Generic, R"s(sum(x))s", R"x(Sum(AggFunc { this: x, name: Some("sum") }))x"},
      {D::Generic, R"s(AVG(DISTINCT x) FILTER (WHERE y > 0))s", R"x(Avg(AggFunc { this: x, distinct: true, filter: Some(Gt(BinaryOp { left: y, right: 0 })), name: Some("AVG") }))x"},
      {D::Generic, R"s(ARRAY_AGG(x IGNORE NULLS ORDER BY y DESC LIMIT 10))s", R"x(ArrayAgg(AggFunc { this: x, order_by: [Ordered { this: y, desc: true }], name: Some("ARRAY_AGG"), ignore_nulls: Some(true), limit: Some(10) }))x"},
      {D::Generic, R"s(ARRAY_AGG(x) RESPECT NULLS)s", R"x(ArrayAgg(AggFunc { this: x, name: Some("ARRAY_AGG"), ignore_nulls: Some(false) }))x"},
      {D::Generic, R"s(ARRAY_AGG(x LIMIT 1, 2))s", R"x(ArrayAgg(AggFunc { this: x, name: Some("ARRAY_AGG"), limit: Some(Tuple(Tuple { expressions: [1, 2] })) }))x"},
      {D::Generic, R"s(ANY_VALUE(x HAVING MAX y))s", R"x(AnyValue(AggFunc { this: x, name: Some("ANY_VALUE"), having_max: Some((y, true)) }))x"},
      {D::Generic, R"s(ANY_VALUE(x HAVING min y))s", R"x(AnyValue(AggFunc { this: x, name: Some("ANY_VALUE"), having_max: Some((y, false)) }))x"},
      {D::Generic, R"s(FIRST(x, TRUE))s", R"x(First(AggFunc { this: x, name: Some("FIRST"), ignore_nulls: Some(true) }))x"},
      {D::Generic, R"s(FIRST(x, FALSE))s", R"x(Function(Function { name: "FIRST", args: [x, Boolean(BooleanLiteral {})] }))x"},
      {D::Generic, R"s(SUM(DISTINCT a, b))s", R"x(Function(Function { name: "SUM", args: [a, b] }))x"},
      {D::Generic, R"s(MODE())s", R"x(Mode(AggFunc { this: Null(Null), name: Some("MODE"), no_argument: true }))x"},
      {D::ClickHouse, R"s(SUM())s", R"x(Function(Function { name: "SUM" }))x"},
      {D::Generic, R"s(COUNT(*))s", R"x(Count(CountFunc { star: true, original_name: Some("COUNT") }))x"},
      {D::Generic, R"s(COUNT())s", R"x(Count(CountFunc { original_name: Some("COUNT") }))x"},
      {D::Generic, R"s(count(ALL x))s", R"x(Count(CountFunc { this: Some(x), original_name: Some("count") }))x"},
      {D::Generic, R"s(COUNT(DISTINCT a, b))s", R"x(Count(CountFunc { this: Some(Tuple(Tuple { expressions: [a, b] })), distinct: true, original_name: Some("COUNT") }))x"},
      {D::Generic, R"s(COUNT(a, b))s", R"x(Function(Function { name: "COUNT", args: [a, b] }))x"},
      {D::ClickHouse, R"s(COUNT(x AS y))s", R"x(Count(CountFunc { this: Some(Alias(Alias { this: x, alias: Identifier { name: "y" } })), original_name: Some("COUNT") }))x"},
      {D::Generic, R"s(COUNT(x) IGNORE NULLS)s", R"x(Count(CountFunc { this: Some(x), ignore_nulls: Some(true), original_name: Some("COUNT") }))x"},
      {D::Generic, R"s(STRING_AGG(name, ', ' ORDER BY name LIMIT 3) FILTER (WHERE x))s", R"x(StringAgg(StringAggFunc { this: name, separator: Some(', '), order_by: Some([Ordered { this: name }]), filter: Some(x), limit: Some(3) }))x"},
      {D::Generic, R"s(STRING_AGG(name))s", R"x(StringAgg(StringAggFunc { this: name }))x"},
      {D::MySQL, R"s(GROUP_CONCAT(DISTINCT a ORDER BY a DESC SEPARATOR '|'))s", R"x(GroupConcat(GroupConcatFunc { this: a, separator: Some('|'), order_by: Some([Ordered { this: a, desc: true }]), distinct: true }))x"},
      {D::MySQL, R"s(GROUP_CONCAT(a, b))s", R"x(GroupConcat(GroupConcatFunc { this: Function(Function { name: "CONCAT", args: [a, b] }) }))x"},
      {D::MySQL, R"s(GROUP_CONCAT(a, SEPARATOR ';'))s", R"x(GroupConcat(GroupConcatFunc { this: a, separator: Some(';') }))x"},
      {D::Oracle, R"s(LISTAGG(x, ',' ON OVERFLOW TRUNCATE '...' WITHOUT COUNT))s", R"x(ListAgg(ListAggFunc { this: x, separator: Some(','), on_overflow: Some(Truncate { filler: Some('...') }) }))x"},
      {D::Oracle, R"s(LISTAGG(x, ',' ON OVERFLOW TRUNCATE))s", R"x(ListAgg(ListAggFunc { this: x, separator: Some(','), on_overflow: Some(Truncate { with_count: true }) }))x"},
      {D::Oracle, R"s(LISTAGG(DISTINCT x, ',' ON OVERFLOW ERROR))s", R"x(ListAgg(ListAggFunc { this: x, separator: Some(','), on_overflow: Some(Error), distinct: true }))x"},
      {D::Oracle, R"s(LISTAGG(x) WITHIN GROUP (ORDER BY x))s", R"x(WithinGroup(WithinGroup { this: ListAgg(ListAggFunc { this: x }), order_by: [Ordered { this: x }] }))x"},
      {D::DuckDB, R"s(LIST(x))s", R"x(Function(Function { name: "LIST", args: [x] }))x"},
      {D::DuckDB, R"s(LIST(DISTINCT x ORDER BY x LIMIT 5))s", R"x(AggregateFunction(AggregateFunction { name: "LIST", args: [x], distinct: true, order_by: [Ordered { this: x }], limit: Some(5) }))x"},
      {D::DuckDB, R"s(LIST(x) FILTER (WHERE y))s", R"x(AggregateFunction(AggregateFunction { name: "LIST", args: [x], filter: Some(y) }))x"},
      {D::Materialize, R"s(LIST(SELECT a FROM t))s", R"x(List(List { expressions: [Select(Select { expressions: [a], from: Some(From { expressions: [Table(TableRef { name: Identifier { name: "t" } })] }) })] }))x"},
      {D::Materialize, R"s(MAP(SELECT k, v FROM t))s", R"x(ToMap(ToMap { this: Select(Select { expressions: [k, v], from: Some(From { expressions: [Table(TableRef { name: Identifier { name: "t" } })] }) }) }))x"},
      {D::DuckDB, R"s(MAP())s", R"x(Function(Function { name: "MAP" }))x"},
      {D::Generic, R"s(ARRAY(SELECT x FROM t))s", R"x(Function(Function { name: "ARRAY", args: [Select(Select { expressions: [x], from: Some(From { expressions: [Table(TableRef { name: Identifier { name: "t" } })] }) })] }))x"},
      {D::Generic, R"s(ARRAY((SELECT x FROM t) LIMIT 10 OFFSET 5 ROWS))s", R"x(Function(Function { name: "ARRAY", args: [Subquery(Subquery { this: Select(Select { expressions: [x], from: Some(From { expressions: [Table(TableRef { name: Identifier { name: "t" } })] }) }), limit: Some(Limit { this: 10 }), offset: Some(Offset { this: 5, rows: Some(true) }) })] }))x"},
      {D::Generic, R"s(ARRAY((1), (2)))s", R"x(Function(Function { name: "ARRAY", args: [Paren(Paren { this: 1 }), Paren(Paren { this: 2 })] }))x"},
  }},
  };
  // Returns a reference to the static table, so the loops over families and rows can hold
  // references into it without copying, and those references stay valid after the call.
  return f;
}

// Compares with EXPECT and not ASSERT, so one wrong tree does not hide the others: a single run
// lists each row that differs, labelled with its family, its text and its dialect. That is useful
// when a change to a shared rule moves several families at once.
TEST(FunctionCalls, TreesByFamily) {
  // Each row is parsed on its own and shares no state with the next, so rows can be added or moved
  // freely. Neighbouring rows often show one step: my_udf(x) is a Function, but with FILTER (WHERE
  // y) behind it the same call is an AggregateFunction with filter: Some(y), and with RESPECT
  // NULLS one with ignore_nulls: Some(false).
  for (const Family& family : families())
    for (const TreeCase& c : family.cases)
      EXPECT_EQ(first_item(c.dialect, c.sql), c.tree)
          << family.name << ": " << c.sql << " in " << (c.dialect ? dialect_name(*c.dialect) : "no dialect");
}

// Exact messages and positions of the errors of the forms.
TEST(FunctionCalls, Errors) {
  // An input that must be rejected, with the whole message. Several rows are the counterpart of a
  // tree above: ntile(4, 5) is an error in the generic dialect and parses in ClickHouse, and
  // RAND(1, 2) is an error where RANDOM(1, 10) gives a lower and an upper bound.
  struct ErrorCase {
    std::optional<D> dialect;
    // A whole statement, unlike the rows of the tree table, because the column in the message
    // counts from the start of the text. Leaving out "SELECT " would move each expected column by
    // 7.
    const char* sql;
    // The column is the one just after the offending token. In SELECT SKEW(a, b) the comma is
    // character 14 and the message says 15. At the end of the input it is the place after the last
    // token: SELECT SUM(x has 12 characters and reports 13. The text after "near" shows up to
    // three tokens on each side of the token, with string literals printed without their quotes.
    const char* error;
  };
  // The rows also fix which rule gives up first. JSON_TABLE takes its ON ERROR clause before ON
  // EMPTY, so the reversed order fails at the second clause, on NULL. JSON_OBJECT takes IS between
  // key and value only after the word KEY, so 'a' IS 1 fails at IS, while KEY 'b' IS 2 is among
  // the accepted trees.
  const std::vector<ErrorCase> cases = {
      {D::Generic, R"s(SELECT current_account(1))s", R"x(Parse error at line 1, column 25: Expected RParen, got Number ('1') near [SELECT current_account(1)])x"},
      {D::Generic, R"s(SELECT BOOLAND())s", R"x(Parse error at line 1, column 17: Unexpected token: RParen)x"},
      {D::Generic, R"s(SELECT SKEW(a, b))s", R"x(Parse error at line 1, column 15: Expected RParen, got Comma (',') near [SKEW(a, b)])x"},
      {D::Generic, R"s(SELECT my_udf(ALL x))s", R"x(Parse error at line 1, column 20: Expected RParen, got Var ('x') near [my_udf(ALL x)])x"},
      {D::Generic, R"s(SELECT my_udf(x ORDER BY y))s", R"x(Parse error at line 1, column 22: Expected RParen, got Order ('ORDER') near [my_udf(x ORDER BY y)])x"},
      {D::Generic, R"s(SELECT COLLECT_LIST(x IGNORE))s", R"x(Parse error at line 1, column 29: Expected RParen, got Ignore ('IGNORE') near [COLLECT_LIST(x IGNORE)])x"},
      {D::Generic, R"s(SELECT f(x) WITHIN GROUP (x))s", R"x(Parse error at line 1, column 28: Expected Order, got Var ('x') near [WITHIN GROUP (x)])x"},
      {D::Generic, R"s(SELECT f(x) WITHIN GROUP ORDER BY x)s", R"x(Parse error at line 1, column 31: Expected LParen, got Order ('ORDER') near [) WITHIN GROUP ORDER BY x])x"},
      {D::Oracle, R"s(SELECT f(x) DAY(3 TO SECOND FROM t)s", R"x(Parse error at line 1, column 21: Expected RParen, got To ('TO') near [DAY(3 TO SECOND FROM t])x"},
      {D::Oracle, R"s(SELECT MAX(sal) KEEP (RANK FIRST ORDER BY x) FROM t)s", R"x(Parse error at line 1, column 27: Expected DENSE_RANK in KEEP clause)x"},
      {D::Oracle, R"s(SELECT MAX(sal) KEEP (DENSE_RANK ORDER BY x) FROM t)s", R"x(Parse error at line 1, column 39: Expected FIRST or LAST in KEEP clause)x"},
      {D::Generic, R"s(SELECT f(x) OVER (x + 1) FROM t)s", R"x(Parse error at line 1, column 20: Expected RParen, got Var ('x') near [) OVER (x + 1)])x"},
      {D::Generic, R"s(SELECT f(x) OVER (ORDER BY x NULLS) FROM t)s", R"x(Parse error at line 1, column 36: Expected FIRST or LAST after NULLS)x"},
      {D::Generic, R"s(SELECT f(x) OVER (ORDER BY x NULLS)s", R"x(Parse error at line 1, column 35: Expected FIRST or LAST after NULLS)x"},
      {D::Generic, R"s(SELECT f(x) OVER (GROUPS BETWEEN CURRENT ROW AND 2 FOLLOWING EXCLUDE OTHERS) FROM t)s", R"x(Parse error at line 1, column 76: Expected CURRENT ROW, GROUP, TIES, or NO OTHERS after EXCLUDE)x"},
      {D::Generic, R"s(SELECT f(x) OVER (ROWS UNBOUNDED ROW) FROM t)s", R"x(Parse error at line 1, column 37: Expected PRECEDING or FOLLOWING after UNBOUNDED)x"},
      {D::Generic, R"s(SELECT f(x) OVER (ROWS BETWEEN 1 PRECEDING 2 FOLLOWING) FROM t)s", R"x(Parse error at line 1, column 45: Expected And, got Number ('2') near [BETWEEN 1 PRECEDING 2 FOLLOWING) FROM])x"},
      {D::Generic, R"s(SELECT f(x) OVER (ORDER BY x PARTITION BY y) FROM t)s", R"x(Parse error at line 1, column 39: Expected RParen, got Partition ('PARTITION') near [ORDER BY x PARTITION BY y)])x"},
      {D::Generic, R"s(SELECT f(x) OVER 5 FROM t)s", R"x(Parse error at line 1, column 19: Expected identifier, got Number)x"},
      {D::Generic, R"s(SELECT ATAN2(y))s", R"x(Parse error at line 1, column 16: Expected Comma, got RParen (')') near [ATAN2(y)])x"},
      {D::Generic, R"s(SELECT SQRT(a, b))s", R"x(Parse error at line 1, column 15: Expected RParen, got Comma (',') near [SQRT(a, b)])x"},
      {D::Generic, R"s(SELECT months_between(a, b, c, d))s", R"x(Parse error at line 1, column 31: Expected RParen, got Comma (',') near [b, c, d)])x"},
      {D::Generic, R"s(SELECT lower(x AS y))s", R"x(Parse error at line 1, column 18: Expected RParen, got As ('AS') near [lower(x AS y)])x"},
      {D::Generic, R"s(SELECT IF(a) FROM t)s", R"x(Parse error at line 1, column 18: IF function requires 2 or 3 arguments)x"},
      {D::Generic, R"s(SELECT IF(a, b, c, d))s", R"x(Parse error at line 1, column 22: IF function requires 2 or 3 arguments)x"},
      {D::Generic, R"s(SELECT IF(a, b)s", R"x(Parse error at line 1, column 15: Expected RParen, got end of input ('') near [a, b])x"},
      {D::ClickHouse, R"s(SELECT countIf(x AS c + 1))s", R"x(Parse error at line 1, column 20: Expected RParen, got As ('AS') near [countIf(x AS c + 1])x"},
      {D::PostgreSQL, R"s(SELECT COUNT_IF(a, b))s", R"x(Parse error at line 1, column 19: Expected RParen, got Comma (',') near [COUNT_IF(a, b)])x"},
      {D::Generic, R"s(SELECT RANK(ORDER x))s", R"x(Parse error at line 1, column 20: Expected By, got Var ('x') near [RANK(ORDER x)])x"},
      {D::Generic, R"s(SELECT ntile(4, 5))s", R"x(Parse error at line 1, column 16: Expected RParen, got Comma (',') near [ntile(4, 5)])x"},
      {D::Generic, R"s(SELECT LEAD(x IGNORE))s", R"x(Parse error at line 1, column 21: Expected RParen, got Ignore ('IGNORE') near [LEAD(x IGNORE)])x"},
      {D::Generic, R"s(SELECT LAG(x RESPECT NULLS) IGNORE NULLS)s", R"x(Parse error at line 1, column 41: Invalid expression / Unexpected token)x"},
      {D::Generic, R"s(SELECT NTH_VALUE(x))s", R"x(Parse error at line 1, column 20: Expected Comma, got RParen (')') near [NTH_VALUE(x)])x"},
      {D::Teradata, R"s(SELECT TRANSLATE(s USING x WITH))s", R"x(Parse error at line 1, column 32: Expected RParen, got With ('WITH') near [s USING x WITH)])x"},
      {D::Generic, R"s(SELECT TRANSLATE(s USING x))s", R"x(Parse error at line 1, column 25: Expected RParen, got Using ('USING') near [TRANSLATE(s USING x)])x"},
      {D::Generic, R"s(SELECT LOG(8, 2, 1))s", R"x(Parse error at line 1, column 17: Expected RParen, got Comma (',') near [8, 2, 1)])x"},
      {D::Generic, R"s(SELECT TRIM(1 2))s", R"x(Parse error at line 1, column 16: Expected RParen, got Number ('2') near [TRIM(1 2)])x"},
      {D::Generic, R"s(SELECT DATE_PART(year d))s", R"x(Parse error at line 1, column 24: Expected FROM or comma in DATE_PART)x"},
      {D::Generic, R"s(SELECT DATE_PART(year)s", R"x(Parse error at line 1, column 22: Expected FROM or comma in DATE_PART)x"},
      {D::Generic, R"s(SELECT EXTRACT(YEAR d))s", R"x(Parse error at line 1, column 22: Expected FROM or comma after EXTRACT field)x"},
      {D::Generic, R"s(SELECT EXTRACT(WEEK( FROM d))s", R"x(Parse error at line 1, column 28: Expected RParen, got Var ('d') near [WEEK( FROM d)])x"},
      {D::Generic, R"s(SELECT DATEADD(a))s", R"x(Parse error at line 1, column 18: Expected Comma, got RParen (')') near [DATEADD(a)])x"},
      {D::Generic, R"s(SELECT INSTR('abc'))s", R"x(Parse error at line 1, column 20: Expected Comma, got RParen (')') near [INSTR(abc)])x"},
      {D::Generic, R"s(SELECT OVERLAY(s PLACING 'a' 2))s", R"x(Parse error at line 1, column 31: Expected From, got Number ('2') near [s PLACING a 2)])x"},
      {D::Generic, R"s(SELECT POSITION('b' IN ))s", R"x(Parse error at line 1, column 25: Expected expression after IN in POSITION)x"},
      {D::Generic, R"s(SELECT POSITION())s", R"x(Parse error at line 1, column 18: Expected expression in POSITION)x"},
      {D::Generic, R"s(SELECT POSITION(a = b IN c))s", R"x(Parse error at line 1, column 20: Expected RParen, got Eq ('=') near [POSITION(a = b IN c])x"},
      {D::Generic, R"s(SELECT CONVERT(x USING))s", R"x(Parse error at line 1, column 24: Expected identifier, got RParen)x"},
      {D::Generic, R"s(SELECT RAND(1, 2))s", R"x(Parse error at line 1, column 15: Expected RParen, got Comma (',') near [RAND(1, 2)])x"},
      {D::Generic, R"s(SELECT CEIL(x, 2, 3))s", R"x(Parse error at line 1, column 18: Expected RParen, got Comma (',') near [x, 2, 3)])x"},
      {D::Teradata, R"s(SELECT RANGE_N(d))s", R"x(Parse error at line 1, column 18: Expected Between, got RParen (')') near [RANGE_N(d)])x"},
      {D::Generic, R"s(SELECT ARRAY_INTERSECT())s", R"x(Parse error at line 1, column 25: Unexpected token: RParen)x"},
      {D::Generic, R"s(SELECT CURRENT_SCHEMAS(a, b))s", R"x(Parse error at line 1, column 26: Expected RParen, got Comma (',') near [CURRENT_SCHEMAS(a, b)])x"},
      {D::Generic, R"s(SELECT MATCH(a) AGAINST 'x')s", R"x(Parse error at line 1, column 28: Expected LParen, got String ('x') near [a) AGAINST x])x"},
      {D::Generic, R"s(SELECT MATCH(TABLE) AGAINST ('x'))s", R"x(Parse error at line 1, column 20: Expected identifier, got RParen)x"},
      {D::Generic, R"s(SELECT XMLTABLE())s", R"x(Parse error at line 1, column 18: Failed to parse XMLTABLE)x"},
      {D::Generic, R"s(SELECT TRANSFORM(arr, x DATE))s", R"x(Parse error at line 1, column 29: Expected RParen, got Date ('DATE') near [arr, x DATE)])x"},
      {D::Generic, R"s(SELECT TRANSFORM(arr, x -> ))s", R"x(Parse error at line 1, column 29: Unexpected token: RParen)x"},
      {D::Generic, R"s(SELECT JSON_KEYS())s", R"x(Parse error at line 1, column 19: Unexpected token: RParen)x"},
      {D::Generic, R"s(SELECT JSON_EXTRACT(d, p, q NULL ON ERROR))s", R"x(Parse error at line 1, column 33: Expected RParen, got Null ('NULL') near [p, q NULL ON ERROR)])x"},
      {D::Generic, R"s(SELECT JSON_VALUE(d, p NULL ON EMPTY))s", R"x(Parse error at line 1, column 28: Expected RParen, got Null ('NULL') near [d, p NULL ON EMPTY)])x"},
      {D::Generic, R"s(SELECT JSON_OBJECT('a' IS 1))s", R"x(Parse error at line 1, column 26: Expected value expression in JSON_OBJECT)x"},
      {D::Generic, R"s(SELECT JSON_OBJECT('a' VALUE))s", R"x(Parse error at line 1, column 30: Expected value expression in JSON_OBJECT)x"},
      {D::Generic, R"s(SELECT JSON_OBJECT('a' 1))s", R"x(Parse error at line 1, column 25: Expected value expression in JSON_OBJECT)x"},
      {D::Generic, R"s(SELECT JSON_OBJECT('a', '{}' FORMAT JSON))s", R"x(Parse error at line 1, column 36: Expected RParen, got Format ('FORMAT') near [a, {} FORMAT JSON)])x"},
      {D::Generic, R"s(SELECT JSON_ARRAY(NULL ON NULL))s", R"x(Parse error at line 1, column 26: Expected RParen, got On ('ON') near [JSON_ARRAY(NULL ON NULL)])x"},
      {D::Generic, R"s(SELECT JSON_TABLE(doc, '$' ERROR ON EMPTY NULL ON ERROR))s", R"x(Parse error at line 1, column 47: Expected RParen, got Null ('NULL') near [ERROR ON EMPTY NULL ON ERROR)])x"},
      {D::Generic, R"s(SELECT JSON_TABLE(doc, 5))s", R"x(Parse error at line 1, column 25: Expected RParen, got Number ('5') near [(doc, 5)])x"},
      {D::Generic, R"s(SELECT JSON_TABLE(doc, '$[*]' COLUMNS (a INT PATH '$.a')))s", R"x(Parse error at line 1, column 45: A JSON table column type is not supported yet)x"},
      {D::Generic, R"s(SELECT ANY_VALUE(x HAVING y))s", R"x(Parse error at line 1, column 28: Expected MAX or MIN after HAVING in aggregate)x"},
      {D::Generic, R"s(SELECT SUM())s", R"x(Parse error at line 1, column 13: SUM cannot have zero arguments)x"},
      {D::Generic, R"s(SELECT SUM(x)s", R"x(Parse error at line 1, column 13: Expected RParen, got end of input ('') near [SUM(x])x"},
      {D::Generic, R"s(SELECT COUNT(x y))s", R"x(Parse error at line 1, column 17: Expected RParen, got Var ('y') near [COUNT(x y)])x"},
      {D::MySQL, R"s(SELECT GROUP_CONCAT(a SEPARATOR ';' ORDER BY a))s", R"x(Parse error at line 1, column 42: Expected RParen, got Order ('ORDER') near [a SEPARATOR ; ORDER BY a)])x"},
      {D::DuckDB, R"s(SELECT LIST(x ORDER x))s", R"x(Parse error at line 1, column 22: Expected By, got Var ('x') near [(x ORDER x)])x"},
      {D::PostgreSQL, R"s(SELECT quantile(0.5)(x))s", R"x(Parse error at line 1, column 22: Invalid expression / Unexpected token)x"},
      {D::Generic, R"s(SELECT f(a,))s", R"x(Parse error at line 1, column 13: Unexpected token: RParen)x"},
      {D::ClickHouse, R"s(SELECT f(a,))s", R"x(Parse error at line 1, column 13: Unexpected token: RParen)x"},
  };
  for (const ErrorCase& c : cases) {
    auto r = parse_in(c.dialect, c.sql);
    // Stops the whole test at the first input that parses, because the next line asks the result
    // for its error, and there is one only if the parse failed. The statement goes into the
    // message, since the loop gives no other hint about the row.
    ASSERT_FALSE(r) << c.sql << " parsed";
    // Compares the complete text, so a changed wording, column or context fails the row, and the
    // loop still goes on to the remaining ones.
    EXPECT_EQ(r.error().to_string(), c.error) << c.sql;
  }
}

// A name keeps its spelling; every registry lookup goes through the upper-cased canonical name.
TEST(FunctionCalls, NamesKeepTheirSpelling) {
  // The lookup finds the sum rule for a mixed-case name, and the node records the name as written.
  // If the upper-cased lookup key were stored instead, this would read "SUM".
  EXPECT_EQ(first_item(D::Generic, "Sum(x)"), R"x(Sum(AggFunc { this: x, name: Some("Sum") }))x");
  // The count node keeps its spelling in another field, original_name, which is filled separately
  // from the name field of the other aggregates and so needs its own check.
  EXPECT_EQ(first_item(D::Generic, "cOuNt(x)"), R"x(Count(CountFunc { this: Some(x), original_name: Some("cOuNt") }))x");
  // An alias in mixed case reaches the same node as len(x). The Length node shows no name at all,
  // so the spelling that was used cannot be read back from this tree.
  EXPECT_EQ(first_item(D::Generic, "Character_Length(x)"), R"x(Length(UnaryFunc { this: x }))x");
  // Keyword-named calls go the same way as names.
  EXPECT_EQ(first_item(D::Generic, "left(s, 2)"), R"x(Function(Function { name: "left", args: [s, 2] }))x");
  // No typed node is made here: the call stays a Function with its lower-case name, although the
  // word is also the name of a type.
  EXPECT_EQ(first_item(D::Generic, "date(x)"), R"x(Function(Function { name: "date", args: [x] }))x");
  // The exception to the rule of this test: the conditional call stores its name in upper case,
  // "IF" for if, just as the typed rows have "IIF" for iif and "IFF" for Iff. With two arguments
  // false_value is absent and drops out of the text. This row also goes through the entry point
  // without a dialect.
  EXPECT_EQ(first_item(std::nullopt, "if(a, b)"), R"x(IfFunc(IfFunc { condition: a, true_value: b, original_name: Some("IF") }))x");
}

// ------------------------------------------------------------------ the list rules on their own

Parser parser_over(const std::string& sql, std::optional<D> d = std::nullopt) {
  // The tokenizer settings must come from the same dialect as the parser. Tokens cut by one
  // dialect's rules and read by another's would test a combination that parse_in never produces.
  const TokenizerConfig config = d ? Dialect::get(*d).tokenizer_config : TokenizerConfig::default_config();
  // Only splits the text into tokens and sets up the parser; nothing is parsed yet. The cursor
  // stands on the first token, at position 0, so a test can call a single grammar rule directly on
  // a fragment that is no complete statement.
  auto p = Parser::from_sql(sql, config, d);
  // EXPECT is the only choice here: the ASSERT macros leave the function with a plain return,
  // which does not compile in a function that returns a value.
  EXPECT_TRUE(p) << sql;
  // The parser sits inside the result object, so it would not be moved out by itself on return;
  // the explicit move avoids copying it with its tokens.
  return std::move(*p);
}

// Shows where a rule stopped. The end is tested before peek, and it is written "<end>" so that a
// case can expect it by name. The token's text comes without quotes: for a parser standing on "f"
// in double quotes this gives f.
std::string rest_of(const Parser& p) { return p.at_end() ? "<end>" : std::string(p.peek().text); }

// A list rule's cases: the items it reads (each in brief, "; " between them) and the token it
// stops at.
struct ListCase {
  // An empty value means the default tokenizer settings and a parser without a dialect, which is
  // what most of the list cases use.
  std::optional<D> dialect;
  const char* sql;
  // The items joined by brief_list, so the number of items and their order are both part of the
  // comparison.
  const char* items;
  // Most fragments end in ")" because these rules leave the closing parenthesis to their caller.
  // Expecting ")" here fixes that division of work: a rule that consumed it would break each
  // caller that expects it next.
  const char* rest;
};

// The read callback runs one list rule on a fresh parser. Items turns the rule's result into the
// vector to print: the default std::identity fits rules that return the vector itself, and a rule
// that returns a struct around its list passes a function that picks the member. It returns a
// reference into the result, which lives until the end of the loop body.
template <typename Read, typename Items = std::identity>
void check_list_rule(const std::vector<ListCase>& cases, Read read, Items items_of = {}) {
  for (const ListCase& c : cases) {
    Parser p = parser_over(c.sql, c.dialect);
    auto items = read(p);
    // A rule that fails has no items to print, so the remaining cases are skipped. The return
    // leaves only this helper and not the test that called it, so checks written after the call
    // still run.
    ASSERT_TRUE(items) << c.sql << ": " << items.error().to_string();
    EXPECT_EQ(brief_list(items_of(*items)), c.items) << c.sql;
    // The items alone are not enough: a rule could read the right items and still swallow a token
    // too many, or stop too early, and only the next token shows it.
    EXPECT_EQ(rest_of(p), c.rest) << c.sql;
  }
}

TEST(FunctionCallLists, ValueRows) {
  // The word DEFAULT becomes a Var in upper case whichever way it is written, so it cannot be
  // mistaken for a column. In the first row the comment belongs to the literal and the alias goes
  // around both, giving Alias over Annotated over 'x'. A comma before ")" adds no item.
  const std::vector<ListCase> cases = {
      {std::nullopt, "1, DEFAULT, 'x' /* note */ AS c)",
       R"x(1; Var(Var { this: "DEFAULT" }); Alias(Alias { this: Annotated(Annotated { this: 'x', trailing_comments: ["/* note */"] }), alias: Identifier { name: "c" } }))x",
       ")"},
      {std::nullopt, "default)", R"x(Var(Var { this: "DEFAULT" }))x", ")"},
      {std::nullopt, "a,)", "a", ")"},
  };
  // This rule is one of the lenient ones: "a,)" succeeds even without a dialect, while a plain
  // call such as f(a,) is an error in the table of messages above.
  check_list_rule(cases, [](Parser& p) { return p.parse_value_row_items(); });
}

TEST(FunctionCallLists, AliasedArguments) {
  // The first row is the empty list: the rule succeeds with no items and leaves the parenthesis
  // where it is, so a caller can use it for a call without arguments. In the second row TABLE t is
  // read as a table argument and the alias is put around it, not inside it.
  const std::vector<ListCase> cases = {
      {std::nullopt, ")", "", ")"},
      {std::nullopt, "TABLE t AS x, y)",
       R"x(Alias(Alias { this: TableArgument(TableArgument { prefix: "TABLE", this: Table(TableRef { name: Identifier { name: "t" } }) }), alias: Identifier { name: "x" } }); y)x",
       ")"},
      {std::nullopt, "a,)", "a", ")"},
      // The list ends quietly where no expression starts.
      {std::nullopt, "a, )", "a", ")"},
  };
  check_list_rule(cases, [](Parser& p) { return p.parse_aliased_argument_list(); });
}

TEST(FunctionCallLists, NamedExpressionLists) {
  // The two ways to name an argument give the same node and differ in the separator alone: DArrow
  // for => and ColonEq for :=. The dialect decides how an alias binds. For ClickHouse it is part
  // of an operand, so x AS y + 1 adds 1 to the aliased x. Comments are kept in two ways: a literal
  // is wrapped in Annotated, a column holds them itself.
  const std::vector<ListCase> cases = {
      {std::nullopt, "a => 1, b := 2",
       R"x(NamedArgument(NamedArgument { name: Identifier { name: "a" }, value: 1, separator: DArrow }); NamedArgument(NamedArgument { name: Identifier { name: "b" }, value: 2, separator: ColonEq }))x",
       "<end>"},
      {std::nullopt, "a => 1 AS x",
       R"x(Alias(Alias { this: NamedArgument(NamedArgument { name: Identifier { name: "a" }, value: 1, separator: DArrow }), alias: Identifier { name: "x" } }))x",
       "<end>"},
      // AS before something that is no name is left for the caller.
      {std::nullopt, "x AS +", "x", "AS"},
      {D::ClickHouse, "a, b,)", "a; b", ")"},
      {D::ClickHouse, "x AS y + 1",
       R"x(Add(BinaryOp { left: Alias(Alias { this: x, alias: Identifier { name: "y" } }), right: 1 }))x", "<end>"},
      {std::nullopt, "1 /* one */, col /* c */",
       R"x(Annotated(Annotated { this: 1, trailing_comments: ["/* one */"] }); Column(Column { name: Identifier { name: "col" }, trailing_comments: ["/* c */"] }))x",
       "<end>"},
  };
  check_list_rule(cases, [](Parser& p) { return p.parse_named_expression_list(); });
  // The counterpart of the ClickHouse row with the same text. A comma before ")" ends the list
  // there and is an error for PostgreSQL, so this rule's tolerance depends on the dialect. The
  // table helper expects success, which is why the failing case stands outside it.
  Parser trailing = parser_over("a, b,)", D::PostgreSQL);
  EXPECT_FALSE(trailing.parse_named_expression_list());
}

TEST(FunctionCallLists, CallArguments) {
  // An empty place between two commas is skipped, so "a,,b" gives two items. "x INT" is read as a
  // typed lambda parameter only if an arrow follows; without one the rule goes back and stops at
  // INT. The ClickHouse rows do the same for an alias: x AS y is taken before ")", but with
  // another word behind it the rule returns to AS. SETTINGS ends the list and is consumed with its
  // values.
  const std::vector<ListCase> cases = {
      {std::nullopt, "a,,b)", "a; b", ")"},
      {std::nullopt, R"s("Key" => 1))s",
       R"x(NamedArgument(NamedArgument { name: Identifier { name: "Key" }, value: 1, separator: DArrow }))x", ")"},
      {std::nullopt, "model m)",
       R"x(TableArgument(TableArgument { prefix: "MODEL", this: Table(TableRef { name: Identifier { name: "m" } }) }))x",
       ")"},
      {std::nullopt, "x INT -> x * 2)",
       R"x(Lambda(LambdaExpr { parameters: [Identifier { name: "x" }], body: Mul(BinaryOp { left: x, right: 2 }), parameter_types: [Some(Int {})] }))x",
       ")"},
      {std::nullopt, "x INT)", "x", "INT"},
      {D::ClickHouse, "SELECT 1)", "Select(Select { expressions: [1] })", ")"},
      {D::ClickHouse, "x, SETTINGS max_threads = 1)", "x", ")"},
      {D::ClickHouse, "x AS y)", R"x(Alias(Alias { this: x, alias: Identifier { name: "y" } }))x", ")"},
      {D::ClickHouse, "x AS y z)", "x", "AS"},
      {D::ClickHouse, "x y)", R"x(Alias(Alias { this: x, alias: Identifier { name: "y" } }))x", ")"},
  };
  // These are the arguments as a call sees them, after the opening parenthesis. A query may stand
  // there without parentheses of its own in the ClickHouse row, where SELECT 1 becomes the single
  // item.
  check_list_rule(cases, [](Parser& p) { return p.parse_call_argument_list(); });
}

TEST(FunctionCallLists, OrderingLists) {
  // ASC is recorded as explicit_asc, so a written ASC differs from none. The parts of WITH FILL
  // have a fixed order, FROM, TO, STEP: after STEP 1 the word TO is left unread. INTERPOLATE with
  // one entry gives that entry itself, and with none or several a Tuple. Its entries name the
  // column first, so x AS x + 1 has the alias x and the value x + 1.
  const std::vector<ListCase> cases = {
      {std::nullopt, "a, b DESC NULLS FIRST",
       "Ordered { this: a }; Ordered { this: b, desc: true, nulls_first: Some(true) }", "<end>"},
      {std::nullopt, "a ASC NULLS LAST", "Ordered { this: a, nulls_first: Some(false), explicit_asc: true }", "<end>"},
      {std::nullopt, "d WITH FILL FROM 1 TO 10 STEP 1",
       "Ordered { this: d, with_fill: Some(WithFill { from_: Some(1), to: Some(10), step: Some(1) }) }", "<end>"},
      {std::nullopt, "d WITH FILL STEP 1 TO 10", "Ordered { this: d, with_fill: Some(WithFill { step: Some(1) }) }",
       "TO"},
      {std::nullopt, "d WITH FILL INTERPOLATE (x AS x + 1)",
       R"x(Ordered { this: d, with_fill: Some(WithFill { interpolate: Some(Alias(Alias { this: Add(BinaryOp { left: x, right: 1 }), alias: Identifier { name: "x" } })) }) })x",
       "<end>"},
      {std::nullopt, "d WITH FILL INTERPOLATE (x, \"y\")",
       R"x(Ordered { this: d, with_fill: Some(WithFill { interpolate: Some(Tuple(Tuple { expressions: [Identifier(Identifier { name: "x" }), Identifier(Identifier { name: "y", quoted: true })] })) }) })x",
       "<end>"},
      {std::nullopt, "d WITH FILL INTERPOLATE ()",
       "Ordered { this: d, with_fill: Some(WithFill { interpolate: Some(Tuple(Tuple {})) }) }", "<end>"},
      {D::ClickHouse, "x AS y DESC",
       R"x(Ordered { this: Alias(Alias { this: x, alias: Identifier { name: "y" } }), desc: true })x", "<end>"},
      {D::ClickHouse, "x AS SELECT", "Ordered { this: x }", "AS"},
      {std::nullopt, "a, ;", "Ordered { this: a }", ";"},
  };
  // This rule returns a struct with an expressions member, hence the second function. It must
  // return a reference, as its declared type says; the struct belongs to the helper's loop and
  // outlives the comparison.
  check_list_rule(
      cases, [](Parser& p) { return p.parse_ordering_list(false); },
      [](const auto& ob) -> const auto& { return ob.expressions; });
  // Most unfinished forms above end the list without a message. NULLS is different: once the word
  // has been read, FIRST or LAST has to follow, and the rule fails instead of leaving NULLS to the
  // caller. The word ends at character 7, so the message gives column 8 even though the input ends
  // there.
  Parser nulls = parser_over("a NULLS");
  auto bad = nulls.parse_ordering_list(false);
  // The assertion guards the next line, which reads the error of the result.
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().to_string(), "Parse error at line 1, column 8: Expected FIRST or LAST after NULLS");
}

// Covers the rule for calls that stay plain, with an optional {fn ...} around them, and then two
// small list rules. Here count(DISTINCT a) and UCASE(x) are ordinary Function nodes: this rule
// does not make the typed nodes that the same kind of text gets when it is parsed as part of a
// SELECT.
TEST(FunctionCallLists, PlainCallsAndSortLists) {
  struct Case {
    std::optional<D> dialect;
    const char* sql;
    // The expected call, or the word "absent" when the rule succeeds without finding one. The two
    // are different outcomes from an error, which ends the test.
    const char* call;
    const char* rest;
  };
  // With {fn UCASE(x)} both braces are consumed and leave no trace in the tree. A call without
  // parentheses is accepted for certain words only, and then marked no_parens, so CURRENT_DATE can
  // be told from a call written with them. The same kind of word is refused under ClickHouse, and
  // so is a quoted name.
  const std::vector<Case> cases = {
      {std::nullopt, "{fn UCASE(x)}", R"x(Function(Function { name: "UCASE", args: [x] }))x", "<end>"},
      {std::nullopt, "{FN ucase(x)} + 1", R"x(Function(Function { name: "ucase", args: [x] }))x", "+"},
      {std::nullopt, "UCASE(x)", R"x(Function(Function { name: "UCASE", args: [x] }))x", "<end>"},
      {std::nullopt, "count(DISTINCT a)", R"x(Function(Function { name: "count", args: [a], distinct: true }))x", "<end>"},
      {std::nullopt, "replace(s, 'a', 'b')", R"x(Function(Function { name: "replace", args: [s, 'a', 'b'] }))x", "<end>"},
      {std::nullopt, "CURRENT_DATE", R"x(Function(Function { name: "CURRENT_DATE", no_parens: true }))x", "<end>"},
      // Bare, NOW is a column on every engine: only its parentheses make it the call.
      {std::nullopt, "NOW", "absent", "NOW"},
      {std::nullopt, "NOW()", R"x(Function(Function { name: "NOW" }))x", "<end>"},
      // A missing ")" is not reported by this rule.
      {std::nullopt, "f(a", R"x(Function(Function { name: "f", args: [a] }))x", "<end>"},
      {std::nullopt, "f(x) OVER (w PARTITION BY y)",
       R"x(WindowFunction(WindowFunction { this: Function(Function { name: "f", args: [x] }), over: Over { window_name: Some(Identifier { name: "w" }), partition_by: [y] } }))x",
       "<end>"},
      {std::nullopt, "\"f\"(x)", "absent", "f"},
      {D::ClickHouse, "CURRENT_TIMESTAMP", "absent", "CURRENT_TIMESTAMP"},
  };
  for (const Case& c : cases) {
    Parser p = parser_over(c.sql, c.dialect);
    auto call = p.parse_call_with_odbc_escape();
    // Checks the outer layer alone, whether the rule failed. Whether it found a call is a separate
    // question, answered by the value inside.
    ASSERT_TRUE(call) << c.sql << ": " << call.error().to_string();
    // There are two layers to open: the first star gives the optional call out of the result, the
    // second the call itself. The inner one is tested before it is opened, since "no call here" is
    // a normal answer of this rule.
    EXPECT_EQ(*call ? brief(**call) : std::string("absent"), c.call) << c.sql;
    // For the absent cases this is the more important check: NOW is still the next token, so
    // nothing was consumed and the caller can go on to try another rule on it.
    EXPECT_EQ(rest_of(p), c.rest) << c.sql;
  }
  // This list rule takes an alias on each argument and goes on after the comma: x gets the alias
  // y, and z follows as a plain second item.
  Parser aliased = parser_over("x AS y, z");
  auto items = aliased.parse_argument_with_alias();
  ASSERT_TRUE(items);
  EXPECT_EQ(brief_list(*items), R"x(Alias(Alias { this: x, alias: Identifier { name: "y" } }); z)x");
  // The sort list yields the same Ordered items as the ordering list above. For b ASC the flag
  // explicit_asc is set while desc stays false and drops out of the text.
  Parser sorted = parser_over("a DESC NULLS FIRST, b ASC");
  auto keys = sorted.parse_sort_expressions();
  ASSERT_TRUE(keys);
  EXPECT_EQ(brief_list(*keys), "Ordered { this: a, desc: true, nulls_first: Some(true) }; Ordered { this: b, explicit_asc: true }");
}

// Calls the window rules directly on the text that stands inside the parentheses of OVER, so the
// specification, a single frame bound and a missing frame can each be checked without a function
// call around them.
TEST(FunctionCallLists, WindowSpecsAndBounds) {
  struct Case {
    const char* sql;
    // Used for both tables below: the text of a WindowSpec in the first, and in the second the
    // bound followed by the word that gives its direction.
    const char* spec;
  };
  // DISTRIBUTE BY and SORT BY fill the same fields as PARTITION BY and ORDER BY. A leading window
  // name, quoted or not, is read but does not appear in the WindowSpec, whereas the Over node of a
  // full call has window_name for it. ORDER without BY is accepted by this rule. An empty
  // specification is valid and gives a node with all fields at their defaults.
  const std::vector<Case> specs = {
      {"PARTITION BY a, b ORDER BY c DESC ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW)",
       R"x(WindowSpec(WindowSpec { partition_by: [a, b], order_by: [Ordered { this: c, desc: true }], frame: Some(WindowFrame { kind: Rows, start: UnboundedPreceding, end: Some(CurrentRow), kind_text: Some("ROWS"), start_side_text: Some("PRECEDING") }) }))x"},
      {"DISTRIBUTE BY a SORT BY b)", "WindowSpec(WindowSpec { partition_by: [a], order_by: [Ordered { this: b }] })"},
      {"w ORDER c)", "WindowSpec(WindowSpec { order_by: [Ordered { this: c }] })"},
      {"\"w\" ORDER c)", "WindowSpec(WindowSpec { order_by: [Ordered { this: c }] })"},
      {")", "WindowSpec(WindowSpec {})"},
  };
  for (const Case& c : specs) {
    Parser p = parser_over(c.sql);
    auto spec = p.parse_window_spec();
    ASSERT_TRUE(spec) << c.sql << ": " << spec.error().to_string();
    EXPECT_EQ(brief(*spec), c.spec) << c.sql;
    // The closing parenthesis is the caller's in each case, also for the empty specification,
    // where the rule succeeds without consuming anything.
    EXPECT_EQ(rest_of(p), ")") << c.sql;
  }
  // The direction may stand on either side of the value: "5 FOLLOWING" and "FOLLOWING 2" both give
  // Following. A number alone is a Value, and a direction alone is BarePreceding. The word itself
  // is kept as written, so "unbounded preceding" yields the side text in lower case; a bound
  // without such a word is written with "-".
  const std::vector<Case> bounds = {
      {"unbounded preceding", "UnboundedPreceding preceding"},
      {"5 FOLLOWING", "Following(5) FOLLOWING"},
      {"5", "Value(5) -"},
      {"PRECEDING)", "BarePreceding PRECEDING"},
      {"FOLLOWING 2", "Following(2) FOLLOWING"},
      {"CURRENT ROW", "CurrentRow -"},
  };
  for (const Case& c : bounds) {
    Parser p = parser_over(c.sql);
    auto b = p.parse_window_frame_bound();
    ASSERT_TRUE(b) << c.sql << ": " << b.error().to_string();
    // Joins the two halves of the result into one text: for "5 FOLLOWING" the bound prints as
    // Following(5) and the side text as FOLLOWING. The minus sign stands for a side text that was
    // never set, which is the case for CURRENT ROW and a bare number.
    EXPECT_EQ(brief(debug_string(b->bound)) + " " + b->side_text.value_or("-"), c.spec) << c.sql;
  }
  // UNBOUNDED needs a direction, so any other word after it is an error and not a bound of its
  // own. ROW covers characters 11 to 13, which puts the reported column at 14.
  Parser bad = parser_over("UNBOUNDED ROW");
  auto r = bad.parse_window_frame_bound();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), "Parse error at line 1, column 14: Expected PRECEDING or FOLLOWING after UNBOUNDED");
  // A window need not have a frame. At a token that starts none, the frame rule has to succeed
  // with an empty value, because an error here would reject each window that has only PARTITION BY
  // or ORDER BY.
  Parser none = parser_over("PARTITION BY a");
  auto frame = none.parse_window_frame();
  ASSERT_TRUE(frame);
  EXPECT_FALSE(frame->has_value());
  // The position must still be 0, as the token that was looked at belongs to the next part of the
  // grammar.
  EXPECT_EQ(none.position(), 0u);
}

// ------------------------------------------------------------------ date-part words

TEST(FunctionCallWords, DatePartTables) {
  // Makes "converted" and "left alone" visible in one text. A Var gives its bare word, anything
  // else is printed in brief with "kept " in front, so YEAR and "kept year" cannot be confused
  // although both name the same part.
  auto var_text = [](const Expression& e) { return e.is(Kind::Var) ? e.get<Kind::Var>().this_ : "kept " + brief(e); };
  struct Case {
    // A function that builds the input and not the input itself: each check gets an expression of
    // its own, so a rule that takes its argument apart cannot affect the next check. The lambdas
    // in the table capture nothing, which is what allows them to become plain function pointers.
    Expression (*make)();
    // The word after the date-part table has been applied, or "kept ..." when the expression comes
    // back as it was.
    const char* canonical;
    // The unit read from an expression. This rule accepts a string literal as well as a bare name:
    // 'yy' and 'Days' give Year and Day.
    std::optional<IntervalUnit> unit_of_expression;
    // The unit read from a date part. Here a string literal gives nothing, and that is the
    // difference from the field above; for the bare names in the table both rules agree.
    std::optional<IntervalUnit> unit_from_date_part;
  };
  // Short forms are mapped to the canonical word, yy to YEAR and ns to NANOSECOND, while year,
  // weeks and nanosecond come back unchanged. The two tables are separate: ns has a canonical word
  // but no interval unit, and weeks has a unit but no canonical replacement. A column with a
  // table, such as t.yy, is left alone by all three rules, because it names data and not a date
  // part.
  const std::vector<Case> cases = {
      {[] { return Expression::column("yy"); }, "YEAR", IntervalUnit::Year, IntervalUnit::Year},
      {[] { return Expression::make<Kind::Identifier>(make_quoted_identifier("dw")); }, "DAYOFWEEK", std::nullopt, std::nullopt},
      {[] { return Expression::qualified_column("t", "yy"); }, "kept t.yy", std::nullopt, std::nullopt},
      {[] { return Expression::column("year"); }, "kept year", IntervalUnit::Year, IntervalUnit::Year},
      {[] { return Expression::column("tzoffset"); }, "TIMEZONE_MINUTE", std::nullopt, std::nullopt},
      {[] { return Expression::string_literal("yy"); }, "kept 'yy'", IntervalUnit::Year, std::nullopt},
      {[] { return Expression::string_literal("Days"); }, "kept 'Days'", IntervalUnit::Day, std::nullopt},
      // Y is a day of the year as a date part and a year as an interval unit.
      {[] { return Expression::column("y"); }, "DAYOFYEAR", IntervalUnit::Year, IntervalUnit::Year},
      {[] { return Expression::column("M"); }, "MONTH", IntervalUnit::Month, IntervalUnit::Month},
      {[] { return Expression::column("n"); }, "MINUTE", IntervalUnit::Minute, IntervalUnit::Minute},
      {[] { return Expression::column("MilliSecon"); }, "MILLISECOND", IntervalUnit::Millisecond, IntervalUnit::Millisecond},
      {[] { return Expression::column("weeks"); }, "kept weeks", IntervalUnit::Week, IntervalUnit::Week},
      {[] { return Expression::column("ns"); }, "NANOSECOND", std::nullopt, std::nullopt},
      {[] { return Expression::column("nanosecond"); }, "kept nanosecond", std::nullopt, std::nullopt},
      {[] { return Expression::qualified_column("t", "day"); }, "kept t.day", std::nullopt, std::nullopt},
      {[] { return Expression::integer_literal(3); }, "kept 3", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // Describes the input in failure messages; it costs one more call of make, as the three checks
    // below each use up their own expression.
    const std::string what = brief(c.make());
    // Case is ignored on the way in and the result is in upper case: M becomes MONTH, and the
    // quoted dw becomes DAYOFWEEK although neither unit rule accepts a quoted identifier.
    EXPECT_EQ(var_text(parser::canonical_date_part_var(c.make())), c.canonical) << what;
    EXPECT_EQ(parser::interval_unit_of_expression(c.make()), c.unit_of_expression) << what;
    EXPECT_EQ(parser::interval_unit_from_date_part(c.make()), c.unit_from_date_part) << what;
  }
  // Any bare name is a field; the word need not be known.
  auto field = parser::date_time_field_from_expression(Expression::column("fortnight"));
  // The assertion protects the line below, which opens the optional.
  ASSERT_TRUE(field);
  // An unknown word becomes a Custom field in upper case. EXTRACT behaves differently, where foo
  // is kept as Custom("foo"), so the two ways to a field cannot be exchanged without changing the
  // text.
  EXPECT_EQ(debug_string(*field), R"(Custom("FORTNIGHT"))");
  // A string literal is not a field even if its text is a known part: the result is empty, and the
  // caller has to treat the value as an ordinary argument.
  EXPECT_FALSE(parser::date_time_field_from_expression(Expression::string_literal("day")));
  // This conversion changes the kind of node alone. The word stays day, with no look at the table
  // of canonical names, and a qualified column is again returned as it was.
  EXPECT_EQ(var_text(parser::identifier_to_var(Expression::column("day"))), "day");
  EXPECT_EQ(var_text(parser::identifier_to_var(Expression::qualified_column("t", "day"))), "kept t.day");
}

// ------------------------------------------------------------------ deep input

// Each form nested 100,000 deep ends in the engine's nesting error, never in a crash.
TEST(FunctionCallDepth, HundredThousandLevels) {
  // One repeated form. The statement is SELECT, then open 100,000 times, inner once and close
  // 100,000 times; for "f(" that makes 7 + 200,000 + 1 + 100,000 = 300,008 characters.
  struct Case {
    std::optional<D> dialect;
    // The text up to the place where the next level starts, which decides the path through the
    // parser: an ordinary argument, a partition key of a window, a JSON value, a FILTER condition
    // or the characters of TRIM. Each path has to count its levels towards the same limit.
    const char* open;
    const char* inner;
    // Must close exactly what open started, as in " FROM s)" for TRIM, so that the depth is the
    // only thing wrong with the input.
    const char* close;
  };
  // The forms that are tolerant at shallow depth matter most. ROW_NUMBER(a) and POSITION(x) have a
  // fallback when the first reading does not fit; if it also caught the nesting error, the parser
  // would try again at each level instead of stopping.
  const std::vector<Case> cases = {
      {std::nullopt, "f(", "1", ")"},
      {std::nullopt, "COUNT(", "1", ")"},
      {std::nullopt, "SUM(x) OVER (PARTITION BY ", "1", ")"},
      {std::nullopt, "JSON_OBJECT('k' VALUE ", "1", ")"},
      {std::nullopt, "TRIM(BOTH ", "1", " FROM s)"},
      {std::nullopt, "COALESCE(a, ", "1", ")"},
      {std::nullopt, "f(x) FILTER (WHERE ", "1", ")"},
      // Lenient operands and the optional-expression lists pass the limit on, not a fallback.
      {std::nullopt, "JSON_ARRAY(", "1", ")"},
      {std::nullopt, "POSITION(", "1", ")"},
      {std::nullopt, "ROW_NUMBER(", "1", ")"},
      {std::nullopt, "XMLELEMENT(EVALNAME ", "1", ")"},
      {D::ClickHouse, "f(SELECT ", "1", ")"},
      {D::ClickHouse, "bitAnd(1, ", "1", ")"},
  };
  for (const Case& c : cases) {
    // Built up anew for each form, so the texts do not add up from one case to the next.
    std::string sql = "SELECT ";
    for (int i = 0; i < 100000; ++i) sql += c.open;
    sql += c.inner;
    for (int i = 0; i < 100000; ++i) sql += c.close;
    // The parse runs through run_on_worker with a size of 32 << 20, which is 33,554,432 bytes or
    // 32 MiB; writing the 32 as std::size_t does the shift in that type. The lambda refers to the
    // local sql and c, so both have to stay alive until the call has returned its result, which
    // they do here.
    auto r = run_on_worker(std::size_t{32} << 20, [&] { return parse_in(c.dialect, sql); }, "parser-test");
    // The result has two layers. This one says whether the worker delivered anything at all; the
    // parser's own answer is inside.
    ASSERT_TRUE(r) << c.open;
    // The inner result must be a failure. A parse that succeeded here would mean that the form
    // gets past the depth limit, and there would be no error for the next line to read.
    ASSERT_FALSE(r.value()) << c.open;
    // Searches for the message and does not compare the whole text, because the position in front
    // of it depends on the form. The limit of 1004 is reached after about one hundredth of the
    // levels, so the rest of the input must never be descended into. A change of the limit has to
    // be repeated here.
    EXPECT_NE(r.value().error().to_string().find("Maximum expression nesting depth (1004) exceeded"), std::string::npos)
        << c.open << ": " << r.value().error().to_string();
  }
}

}  // namespace
}  // namespace vernatic
