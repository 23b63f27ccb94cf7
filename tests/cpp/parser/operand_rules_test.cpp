// The operand rules other rules call directly (simple values, numbers, stars, bracket literals,
// interval units, the parametric aggregate suffix), and deep input for every recursive form.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sql/parser/parser.hpp"
#include "sql/tokens/tokenizer.hpp"
#include "sql/worker.hpp"

namespace vernatic {
namespace {

using D = DialectType;

// A dialect picks both the tokenizer configuration and the parser's own dialect, while
// std::nullopt falls back to the default configuration and hands the parser no dialect. The text
// is copied into a std::string, so a caller may pass a temporary view.
Parser parser_over(std::string_view sql, std::optional<D> dialect = D::Generic) {
  const TokenizerConfig config = dialect ? Dialect::get(*dialect).tokenizer_config : TokenizerConfig::default_config();
  auto tokens = Tokenizer::tokenize(config, sql);
  EXPECT_TRUE(tokens) << sql;
  return Parser(std::move(*tokens), std::string(sql), dialect);
}

// What a rule gives at the start of the text, and how many tokens it leaves.
struct RuleCase {
  const char* sql;
  std::string want;  // debug text, "none" or "ERROR: " and the error
  // Counts tokens, not characters: X'1F' x is two tokens, and a rule that takes only the literal
  // leaves 1.
  std::size_t left;
};

// Rule is any callable that takes a Parser& and returns text, which lets rules with different
// result types share one loop. Each case gets a fresh parser, so what one case consumes cannot
// shift the next.
template <typename Rule>
void run_rule(const std::vector<RuleCase>& cases, Rule rule) {
  for (const auto& c : cases) {
    Parser p = parser_over(c.sql);
    const std::string got = rule(p);
    EXPECT_EQ(got, c.want) << c.sql;
    // The token list has no end marker that would add to this count: a rule that reads the single
    // token of 42 gives 1 - 1 = 0. The check also runs after an error, so it pins how far a
    // failing rule moved.
    EXPECT_EQ(p.tokens().size() - p.position(), c.left) << c.sql;
  }
}

// Folds the three outcomes of a rule into one string: failure, success with no expression, and an
// expression. "none" therefore means the rule declined without an error. The error test has to
// come first, because *r may be read only on success.
std::string shown(const Result<std::optional<Expression>>& r) {
  if (!r) return "ERROR: " + r.error().to_string();
  return *r ? debug_string(**r) : "none";
}

TEST(OperandRules, SimpleValues) {
  // The star rows fix how far a list is read. In * REPLACE x the word REPLACE is consumed although
  // no parenthesis follows, so the list stays None and only x is left. In * RENAME (a AS b)
  // EXCLUDE (c) the exclusion comes too late in the order, so its 4 tokens EXCLUDE ( c ) remain.
  run_rule(
      {
          {"'abc'", "Literal(String(\"abc\"))", 0},
          {"X'1F' x", "Literal(HexString(\"1F\"))", 1},
          {"B'101'", "Literal(BitString(\"101\"))", 0},
          {"N'x'", "Literal(NationalString(\"x\"))", 0},
          {"42", "Literal(Number(\"42\"))", 0},
          {"NULL", "Null(Null)", 0},
          {"TRUE", "Boolean(BooleanLiteral { value: true })", 0},
          {"\"q\"", "Identifier(Identifier { name: \"q\", quoted: true, trailing_comments: [], span: None })", 0},
          {"plain", "Var(Var { this: \"plain\" })", 0},
          {"* EXCEPT a",
           "Star(Star { table: None, path: [], except: Some([Identifier { name: \"a\", quoted: false, trailing_comments: [], span: "
           "None }]), replace: None, rename: None, trailing_comments: [], span: None })",
           0},
          {"* REPLACE x", "Star(Star { table: None, path: [], except: None, replace: None, rename: None, trailing_comments: [], span: None })",
           1},
          {"* RENAME (a AS b) EXCLUDE (c)",
           "Star(Star { table: None, path: [], except: None, replace: None, rename: Some([(Identifier { name: \"a\", quoted: false, "
           "trailing_comments: [], span: None }, Identifier { name: \"b\", quoted: false, trailing_comments: [], span: "
           "None })]), trailing_comments: [], span: None })",
           4},
          {")", "none", 1},
      },
      [](Parser& p) { return shown(p.parse_simple_value()); });
  // All three lists, in their order.
  Parser all = parser_over("* EXCLUDE (a, b) REPLACE (x + 1 AS x) RENAME (c AS d)");
  auto star = all.parse_simple_value();
  // Both layers are asserted, the result and the optional inside it, because the next line
  // dereferences both. The same holds for the three lists below.
  ASSERT_TRUE(star && *star);
  const auto& s = (**star).get<Kind::Star>();
  ASSERT_TRUE(s.except && s.replace && s.rename);
  EXPECT_EQ(s.except->size(), 2u);
  EXPECT_EQ(s.replace->size(), 1u);
  // For x + 1 AS x the name after AS is the alias; the expression is kept apart from it.
  EXPECT_EQ((*s.replace)[0].alias.name, "x");
  EXPECT_EQ(s.rename->size(), 1u);
  EXPECT_TRUE(all.at_end());
  // A dollar-quoted string is no plain string literal.
  Parser dollar = parser_over("$$x$$", D::PostgreSQL);
  // Besides giving nothing, the rule must leave the token in place, so that a caller can still try
  // another rule on it.
  EXPECT_FALSE(dollar.parse_string_literal());
  EXPECT_EQ(dollar.position(), 0u);
}

TEST(OperandRules, NumbersOfParameters) {
  // The rule returns an integer instead of an expression, so shown() does not fit and the value is
  // converted here, with the same "ERROR: " prefix.
  auto number = [](Parser& p) -> std::string {
    auto r = p.parse_signed_number();
    return r ? std::to_string(*r) : "ERROR: " + r.error().to_string();
  };
  // The minus is a token of its own, so "- 12" with a space still gives -12. The largest accepted
  // magnitude is that of a signed 64-bit integer, and one more is an error instead of wrapping
  // round. A number that cannot be converted is consumed before the error (1.5 leaves only the
  // parenthesis), but a token that is no number stays: 'a' leaves 1.
  run_rule(
      {
          {"- 12", "-12", 0},
          {"12 x", "12", 1},
          {"9223372036854775807", "9223372036854775807", 0},
          {"- 9223372036854775807", "-9223372036854775807", 0},
          // The error stands after the number, at the last token when nothing follows.
          {"9223372036854775808", "ERROR: Parse error at line 1, column 20: Invalid number: 9223372036854775808", 0},
          {"1.5 )", "ERROR: Parse error at line 1, column 6: Invalid number: 1.5", 1},
          {"'a'", "ERROR: Parse error at line 1, column 4: Expected number", 1},
      },
      number);
  // A number written with a type (one token, as the Hive family reads 1L) is a TRY_CAST where a
  // simple value is read; the type word counts in capitals only.
  Parser hive = parser_over("1L", D::Hive);
  EXPECT_EQ(shown(hive.parse_number_literal()),
            "TryCast(Cast { this: Literal(Number(\"1\")), to: BigInt { length: None }, trailing_comments: [], "
            "double_colon_syntax: false, format: None, default: None, inferred_type: None })");
  // The token is built by hand so that number, colons and type stand in one token with a
  // lower-case type word. The span matches the 9 characters of the text. The result is a Custom
  // type named bigint, where the Hive case above gives BigInt.
  std::vector<Token> lower;
  lower.emplace_back(TokenType::Number, "1::bigint", Span{0, 9, 1, 10});
  Parser glued(std::move(lower), "1::bigint", D::Generic);
  EXPECT_EQ(shown(glued.parse_number_literal()),
            "TryCast(Cast { this: Literal(Number(\"1\")), to: Custom { name: \"bigint\" }, trailing_comments: [], "
            "double_colon_syntax: false, format: None, default: None, inferred_type: None })");
}

TEST(OperandRules, MarkersAfterNames) {
  Parser indexed = parser_over("NOT INDEXED x");
  indexed.skip_table_suffix_markers();
  EXPECT_EQ(indexed.position(), 2u);
  Parser not_null = parser_over("NOT NULL");
  not_null.skip_table_suffix_markers();
  // NOT alone does not make a marker: without INDEXED after it the position must be back at 0, or
  // a following NOT NULL would lose its first word.
  EXPECT_EQ(not_null.position(), 0u);
  Parser zone = parser_over("WITH LOCAL TIME ZONE");
  // The words are consumed although nothing is returned, so a caller cannot tell from an empty
  // result that the position is unchanged.
  EXPECT_FALSE(zone.skip_type_suffix_words());
  EXPECT_TRUE(zone.at_end());
  Parser lib = parser_over("SYSUDTLIB.t");
  // Here the prefix and its dot are consumed (2 tokens), t is left, and the result is an
  // identifier with an empty name, which differs from the empty result above.
  auto empty = lib.skip_type_suffix_words();
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->get<Kind::Identifier>().name, "");
  EXPECT_EQ(lib.position(), 2u);
}

TEST(OperandRules, BracketAndBraceLiterals) {
  // Shared by four rows: a string key and a bare word give the same unquoted identifier, and the
  // separator is DArrow whether the text has a colon or an arrow.
  const std::string named_a =
      "NamedArgument(NamedArgument { name: Identifier { name: \"a\", quoted: false, trailing_comments: [], span: None }, "
      "value: Literal(Number(\"1\")), separator: DArrow })";
  // Some rows are easy to misread. In [:-:2] the minus has no operand and becomes the negation of
  // 1. In [v FOR k, v IN m] the first loop name goes to expression and the second to position. A
  // trailing comma is an error, with the closing bracket or brace left unconsumed (1 left). In [x
  // FOR x xs] the missing IN is noticed at xs, so xs and the bracket remain.
  run_rule(
      {
          {"[]", "Array(Array { expressions: [] })", 0},
          {"[1, 2]", "Array(Array { expressions: [Literal(Number(\"1\")), Literal(Number(\"2\"))] })", 0},
          {"[:3]", "Array(Array { expressions: [Slice(Slice { this: None, expression: Some(Literal(Number(\"3\"))), step: None })] })", 0},
          {"[:3:2]",
           "Array(Array { expressions: [Slice(Slice { this: None, expression: Some(Literal(Number(\"3\"))), step: "
           "Some(Literal(Number(\"2\"))) })] })",
           0},
          {"[:-:2]",
           "Array(Array { expressions: [Slice(Slice { this: None, expression: Some(Neg(UnaryOp { this: "
           "Literal(Number(\"1\")), inferred_type: None })), step: Some(Literal(Number(\"2\"))) })] })",
           0},
          // A number is no key: [1:3] is a slice.
          {"[1:3]",
           "Array(Array { expressions: [Slice(Slice { this: Some(Literal(Number(\"1\"))), expression: "
           "Some(Literal(Number(\"3\"))), step: None })] })",
           0},
          {"['a': 1]", "Array(Array { expressions: [" + named_a + "] })", 0},
          {"['a' => 1]", "Array(Array { expressions: [" + named_a + "] })", 0},
          {"{'a': 1}", "Struct(Struct { fields: [(None, " + named_a + ")] })", 0},
          {"{a: 1}", "Struct(Struct { fields: [(None, " + named_a + ")] })", 0},
          {"{}", "Struct(Struct { fields: [] })", 0},
          {"[v FOR k, v IN m]",
           "Comprehension(Comprehension { this: Column(Column { name: Identifier { name: \"v\", quoted: false, "
           "trailing_comments: [], span: None }, table: None, join_mark: false, trailing_comments: [], span: None, "
           "inferred_type: None }), expression: Column(Column { name: Identifier { name: \"k\", quoted: false, "
           "trailing_comments: [], span: None }, table: None, join_mark: false, trailing_comments: [], span: None, "
           "inferred_type: None }), position: Some(Column(Column { name: Identifier { name: \"v\", quoted: false, "
           "trailing_comments: [], span: None }, table: None, join_mark: false, trailing_comments: [], span: None, "
           "inferred_type: None })), iterator: Some(Column(Column { name: Identifier { name: \"m\", quoted: false, "
           "trailing_comments: [], span: None }, table: None, join_mark: false, trailing_comments: [], span: None, "
           "inferred_type: None })), condition: None })",
           0},
          {"[x FOR x xs]", "ERROR: Parse error at line 1, column 12: Expected IN in comprehension", 2},
          {"[1, 2,]", "ERROR: Parse error at line 1, column 8: Unexpected token: RBracket", 1},
          {"{'a': 1,}", "ERROR: Parse error at line 1, column 10: Unexpected token: RBrace", 1},
          {"x", "none", 1},
      },
      [](Parser& p) { return shown(p.parse_bracket_subscript()); });
  // The comprehension keeps its condition.
  Parser c = parser_over("[x * 2 FOR x IN xs IF x > 0]");
  auto comp = c.parse_bracket_subscript();
  ASSERT_TRUE(comp && *comp);
  EXPECT_TRUE((**comp).get<Kind::Comprehension>().condition.has_value());
}

TEST(OperandRules, IntervalUnitWords) {
  Parser p = parser_over("days TO x");
  // The check only looks ahead: the parse after it still finds the same word and gives Day.
  EXPECT_TRUE(p.check_interval_unit_word());
  auto unit = p.parse_interval_unit();
  ASSERT_TRUE(unit);
  EXPECT_EQ(unit->first, IntervalUnit::Day);
  EXPECT_TRUE(unit->second);
  // The next token is TO, which is no unit, so the rule gives nothing and the position stays at 1,
  // just after days.
  EXPECT_FALSE(p.parse_interval_unit());
  EXPECT_EQ(p.position(), 1u);
  // The lookup takes the plural as well as the singular, but neither every time unit nor a
  // one-letter short form.
  EXPECT_EQ(parser::interval_unit_from_word("MONTHS"), std::optional<IntervalUnit>(IntervalUnit::Month));
  EXPECT_EQ(parser::interval_unit_from_word("NANOSECOND"), std::nullopt);
  EXPECT_EQ(parser::interval_unit_from_word("S"), std::nullopt);
  // TO without a unit after it is left where it stands.
  Parser to = parser_over("INTERVAL '1' DAY TO x");
  auto iv = to.parse_interval(true);
  ASSERT_TRUE(iv && *iv);
  EXPECT_EQ(to.peek().text, "TO");
  // INTERVAL before = is a name: nothing is consumed.
  Parser name = parser_over("INTERVAL = 1");
  auto none = name.parse_interval(true);
  // Success with an empty optional is expected here, not an error, hence the separate checks of
  // the two layers.
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  EXPECT_EQ(name.position(), 0u);
}

TEST(OperandRules, ParametricAggregateSuffix) {
  // Builds the call quantile(0.5) as it stands once its first parentheses are read; the parsers
  // below start at the second pair. It is a lambda because the rule takes the expression by
  // handing it over, so each use needs a new one.
  auto call = [] {
    Function f;
    f.name = "quantile";
    f.args.push_back(Expression::make<Kind::Literal>(Literal(Literal::Number{"0.5"})));
    return Expression::make<Kind::Function>(std::move(f));
  };
  for (const char* sql : {"(x)", "(DISTINCT x)"}) {
    Parser p = parser_over(sql, D::ClickHouse);
    auto r = p.parse_parameterized_aggregate_suffix(call());
    ASSERT_TRUE(r) << r.error().to_string();
    ASSERT_TRUE(r->is(Kind::CombinedParameterizedAgg)) << sql;
    const auto& agg = r->get<Kind::CombinedParameterizedAgg>();
    // The argument of the original call, 0.5, becomes the single parameter, and x the single
    // expression. DISTINCT does not add an expression, so the counts are equal for both texts.
    EXPECT_EQ(agg.params.size(), 1u);
    EXPECT_EQ(agg.expressions.size(), 1u);
    EXPECT_EQ(agg.this_.get<Kind::Identifier>().name, "quantile");
    EXPECT_TRUE(p.at_end());
  }
  // Elsewhere the parenthesis is left to the caller.
  Parser other = parser_over("(x)", D::PostgreSQL);
  auto r = other.parse_parameterized_aggregate_suffix(call());
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->is(Kind::Function));
  EXPECT_EQ(other.position(), 0u);
}

TEST(OperandRules, SequenceNameStopsAtAKeyword) {
  // The dot after s has no name behind it. The dot is consumed, the name stays the plain column s,
  // and the parser stops at the parenthesis, which is left for the caller.
  Parser p = parser_over("VALUE FOR s.) x");
  auto r = p.parse_next_value_for();
  ASSERT_TRUE(r && *r) << (r ? "" : r.error().to_string());
  EXPECT_EQ((**r).get<Kind::NextValueFor>().this_.get<Kind::Column>().name.name, "s");
  EXPECT_EQ(p.peek().token_type, TokenType::RParen);
}

// Every recursive form nested 100,000 deep ends in the nesting error, and a parser that met it
// is balanced again; chains that build deep trees without nesting still parse.
TEST(OperandRules, DeepInputGivesTheNestingError) {
  // Far above the limit of 1004 that the error text names, so each nested form has to meet the
  // limit long before its input ends.
  const int n = 100000;
  auto repeat = [](std::string_view s, int times) {
    std::string out;
    out.reserve(s.size() * static_cast<std::size_t>(times));
    for (int i = 0; i < times; ++i) out += s;
    return out;
  };
  struct Deep {
    const char* what;
    std::string sql;
    std::optional<D> dialect;
  };
  // Each entry reaches the limit through a different rule. Some have no closing part: IF and
  // LAMBDA are simply repeated, which does no harm because the nesting error comes before the end
  // of the text. Intervals and empty brackets do not look nested, yet they count as depth too.
  const std::vector<Deep> nested = {
      {"CASE", "SELECT " + repeat("CASE WHEN ", n) + "1" + repeat(" THEN 1 END", n), std::nullopt},
      {"CAST", "SELECT " + repeat("CAST(", n) + "x" + repeat(" AS INT)", n), std::nullopt},
      {"TRY_CAST", "SELECT " + repeat("TRY_CAST(", n) + "x" + repeat(" AS INT)", n), std::nullopt},
      {"subscripts", "SELECT " + repeat("x[", n) + "1" + repeat("]", n), std::nullopt},
      {"arrays", "SELECT " + repeat("ARRAY[", n) + "1" + repeat("]", n), std::nullopt},
      {"slices", "SELECT " + repeat("x[1:", n) + "1" + repeat("]", n), std::nullopt},
      {"intervals", "SELECT INTERVAL '1' DAY" + repeat(" '1' DAY", n), std::nullopt},
      {"IF", "SELECT " + repeat("IF ", n) + "a", std::nullopt},
      {"LAMBDA", "SELECT " + repeat("LAMBDA x : ", n) + "1", std::nullopt},
      {"member calls", "SELECT " + repeat("a.b(", n) + "1" + repeat(")", n), std::nullopt},
      {"JSON paths", "SELECT " + repeat("t.j -> (", n) + "1" + repeat(")", n), std::nullopt},
      {"bitwise calls", "SELECT " + repeat("bitAnd(", n) + "1" + repeat(")", n), D::ClickHouse},
      {"JSON array casts", "SELECT x" + repeat("[]", n), D::ClickHouse},
      {"cast types", "SELECT x::" + repeat("array(", n) + "int" + repeat(")", n), std::nullopt},
  };
  for (const Deep& d : nested) {
    // The work returns plain text, so the parser and its results are destroyed inside the
    // callable, and only a string comes back. Capturing d by reference is fine since the result is
    // used right here, within the same loop turn.
    auto r = run_on_worker(
        std::size_t{32} << 20,
        [&d] {
          auto p = Parser::from_sql(d.sql + "; SELECT 2",
                                    d.dialect ? Dialect::get(*d.dialect).tokenizer_config : TokenizerConfig::default_config(),
                                    d.dialect);
          // Both returns have to be std::string, as the lambda's return type is deduced from them.
          if (!p) return std::string("tokenizer: ") + p.error().to_string();
          auto first = p->parse_statement();
          std::string out = first ? "no error" : first.error().to_string();
          // A rule that raised the depth and left on the error path without lowering it would show
          // up here. The note is added to the message, so one returned string carries both facts,
          // and the last check of the loop searches for it.
          if (p->depth() != 0) out += " (depth left at " + std::to_string(p->depth()) + ")";
          return out;
        },
        "parser-test");
    ASSERT_TRUE(r) << d.what;
    // Only part of the message is compared, because the line and column differ from form to form.
    EXPECT_NE(r.value().find("Maximum expression nesting depth (1004) exceeded"), std::string::npos)
        << d.what << ": " << r.value();
    EXPECT_EQ(r.value().find("depth left"), std::string::npos) << d.what << ": " << r.value();
  }
  // Each suffix applies to everything before it, so x::INT::INT is a cast of a cast and 100,000
  // suffixes give a tree about that deep. These must not count against the nesting limit.
  const std::vector<Deep> chains = {
      {"casts", "SELECT x" + repeat("::INT", n), std::nullopt},
      {"subscripts", "SELECT x" + repeat("[1]", n), std::nullopt},
      {"fields", "SELECT x" + repeat(".a", n), std::nullopt},
      {"JSON arrows", "SELECT t.j" + repeat(" -> 'a'", n), std::nullopt},
  };
  for (const Deep& d : chains) {
    // Only has_value() leaves the callable, so the deep tree is also destroyed on the worker, not
    // on the test's own thread.
    auto r = run_on_worker(std::size_t{32} << 20, [&d] { return Parser::parse(d.sql).has_value(); }, "parser-test");
    ASSERT_TRUE(r) << d.what;
    EXPECT_TRUE(r.value()) << d.what;
  }
}

}  // namespace
}  // namespace vernatic
