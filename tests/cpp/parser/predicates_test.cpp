// The comparison level's predicates: pattern matches, IS, IN, BETWEEN, the operator symbols,
// OPERATOR, MEMBER OF and OVERLAPS, and the one-predicate heads of FOR loops.
#include <gtest/gtest.h>

#include "tree_text.hpp"

namespace vernatic {
namespace {

using D = DialectType;
using tree_text::Case;
using tree_text::items;

// Rows are compared as text, and a wanted parse error is written in the same column as a wanted
// tree: items gives back the error text when the parse fails, as the row for x NOT IN y + 1 relies
// on. A query with several select items gives their trees joined by " | ".
void run(const std::vector<Case>& cases) {
  // EXPECT_EQ lets the loop go on after a mismatch, so one run reports every bad row, and the
  // streamed SQL tells which row it was.
  for (const auto& c : cases) EXPECT_EQ(items(c.sql, c.dialect), c.want) << c.sql;
}

// Operators of equal rank must nest to the left: a = b = c is (a = b) = c, with the first Eq as
// the left operand of the second. Mixing = with LIKE gives the same shape.
TEST(Predicates, Comparisons) {
  run({
      {"SELECT a = b = c", "Eq(BinaryOp { left: Eq(BinaryOp { left: a, right: b }), right: c })"},
      // Every operator of the level shares one left-associative loop.
      {"SELECT a = b LIKE c", "Like(LikeOp { left: Eq(BinaryOp { left: a, right: b }), right: c, escape: None, quantifier: None })"},
      {"SELECT a <=> b", "NullSafeEq(BinaryOp { left: a, right: b })", D::MySQL},
  });
  // No quantifier after <=>: ANY starts the right operand, a call that takes no query.
  EXPECT_EQ(items("SELECT a <=> ANY (SELECT 1)"), "Parse error at line 1, column 25: Unexpected token: Select");
  // After = the word ALL is taken as a quantifier and must be followed by a parenthesis, unlike
  // LIKE, which accepts a bare operand after SOME. The column in these errors is the one just past
  // the token: y stands in column 16 and 17 is reported.
  EXPECT_EQ(items("SELECT x = ALL y"), "Parse error at line 1, column 17: Expected LParen, got Var ('y') near [x = ALL y]");
  // With no token left to read, the error names the last one taken, the = in column 10, and so
  // reports column 11.
  EXPECT_EQ(items("SELECT a ="), "Parse error at line 1, column 11: Unexpected token: Eq");
}

// Symbols and words for the same match must give the same tree, so !~~ equals NOT LIKE and ~
// equals RLIKE. The node types differ by family: LikeOp holds an escape and a quantifier, the
// regular expression nodes hold flags, and SIMILAR TO carries its negation in a field of its own
// instead of a surrounding Not.
TEST(Predicates, PatternMatches) {
  // Without a quantifier in the negated forms, ANY in a NOT LIKE ANY is read as an ordinary name
  // and becomes the right operand. The same word after a plain LIKE would be a candidate for the
  // quantifier field.
  run({
      {"SELECT name LIKE 'a%' ESCAPE '!'", "Like(LikeOp { left: name, right: 'a%', escape: Some('!'), quantifier: None })"},
      {"SELECT name ILIKE ALL ('a%', '%b')",
       "ILike(LikeOp { left: name, right: Tuple(Tuple { expressions: ['a%', '%b'], trailing_comma: false }), escape: None, quantifier: Some(\"ALL\") })"},
      {"SELECT name like some 'x'", "Like(LikeOp { left: name, right: 'x', escape: None, quantifier: Some(\"SOME\") })"},
      // The negated forms take no quantifier and come back inside Not.
      {"SELECT name NOT LIKE 'a%', name !~~ 'a%'",
       "Not(UnaryOp { this: Like(LikeOp { left: name, right: 'a%', escape: None, quantifier: None }) }) | "
       "Not(UnaryOp { this: Like(LikeOp { left: name, right: 'a%', escape: None, quantifier: None }) })"},
      {"SELECT a NOT LIKE ANY", "Not(UnaryOp { this: Like(LikeOp { left: a, right: ANY, escape: None, quantifier: None }) })"},
      {"SELECT a !~~* 'x'", "Not(UnaryOp { this: ILike(LikeOp { left: a, right: 'x', escape: None, quantifier: None }) })"},
      {"SELECT a RLIKE 'x', a ~ 'x'",
       "RegexpLike(RegexpFunc { this: a, pattern: 'x', flags: None }) | RegexpLike(RegexpFunc { this: a, pattern: 'x', flags: None })"},
      {"SELECT a ~* 'x', a !~* 'x'",
       "RegexpILike(RegexpILike { this: a, expression: 'x', flag: None }) | "
       "Not(UnaryOp { this: RegexpILike(RegexpILike { this: a, expression: 'x', flag: None }) })"},
      {"SELECT a NOT RLIKE 'x', a !~ 'x'",
       "Not(UnaryOp { this: RegexpLike(RegexpFunc { this: a, pattern: 'x', flags: None }) }) | "
       "Not(UnaryOp { this: RegexpLike(RegexpFunc { this: a, pattern: 'x', flags: None }) })"},
      {"SELECT a GLOB 'x', a MATCH b", "Glob(BinaryOp { left: a, right: 'x' }) | Match(BinaryOp { left: a, right: b })"},
      {"SELECT a SIMILAR TO 'x%' ESCAPE '#', a NOT SIMILAR TO 'x'",
       "SimilarTo(SimilarToExpr { this: a, pattern: 'x%', escape: Some('#'), not: false }) | "
       "SimilarTo(SimilarToExpr { this: a, pattern: 'x', escape: None, not: true })"},
      {"SELECT a LIKE b LIKE c",
       "Like(LikeOp { left: Like(LikeOp { left: a, right: b, escape: None, quantifier: None }), right: c, escape: None, quantifier: None })"},
      {"SELECT a REGEXP_LIKE 'x'", "RegexpLike(RegexpFunc { this: a, pattern: 'x', flags: None })", D::Exasol},
  });
  // SOUNDS LIKE has no node of its own. It is rewritten to an equality of two SOUNDEX calls, so
  // the expected text is put together from one call for each operand.
  const std::string soundex_a =
      "Function(Function { name: \"SOUNDEX\", args: [a], distinct: false, trailing_comments: [], use_bracket_syntax: false, "
      "no_parens: false, quoted: false, column_first: false, span: None })";
  const std::string soundex_b =
      "Function(Function { name: \"SOUNDEX\", args: [b], distinct: false, trailing_comments: [], use_bracket_syntax: false, "
      "no_parens: false, quoted: false, column_first: false, span: None })";
  // For a SOUNDS LIKE b this is the tree of SOUNDEX(a) = SOUNDEX(b).
  const std::string eq = "Eq(BinaryOp { left: " + soundex_a + ", right: " + soundex_b + " })";
  // The negated form wraps the very same Eq in Not; it does not turn into an inequality node.
  EXPECT_EQ(items("SELECT a SOUNDS LIKE b, a NOT SOUNDS LIKE b"), eq + " | Not(UnaryOp { this: " + eq + " })");
  // A word that begins no predicate ends the level, left in place.
  EXPECT_EQ(items("SELECT a sounds"), "Alias(Alias { this: a, alias: sounds, column_aliases: [], pre_alias_comments: [], trailing_comments: [] })");
  // REGEXP_LIKE is an infix operator in the Exasol row above, but not here without a dialect. The
  // word is then taken as the alias of a, and the string is what is left over: 'x' ends in column
  // 24, so 25 is reported, where an error on the word itself would give 21.
  EXPECT_EQ(items("SELECT a REGEXP_LIKE 'x'"), "Parse error at line 1, column 25: Invalid expression / Unexpected token");
  // ESCAPE commits the parser to reading an operand, so a missing one is an error and ESCAPE does
  // not fall back to being an alias.
  EXPECT_EQ(items("SELECT a LIKE 'x' ESCAPE"), "Parse error at line 1, column 25: Unexpected token: Escape");
}

// IS leads to several node types depending on the words after it. IS NOT DISTINCT FROM gives
// NullSafeEq, the node that <=> gives in MySQL, while a plain operand after IS falls through to
// the general Is node, with Not around it when negated.
TEST(Predicates, IsForms) {
  // IS UNKNOWN gives the same tree as IS NULL, so the two cannot be told apart afterwards. ISNULL
  // and NOTNULL differ from the spelled-out forms by postfix_form, and unique_keys records whether
  // WITH was written (With) or left out (Shorthand).
  run({
      {"SELECT x IS NULL, x IS NOT NULL, x IS UNKNOWN",
       "IsNull(IsNull { this: x, not: false, postfix_form: false }) | IsNull(IsNull { this: x, not: true, postfix_form: false }) | "
       "IsNull(IsNull { this: x, not: false, postfix_form: false })"},
      {"SELECT x ISNULL, x NOTNULL",
       "IsNull(IsNull { this: x, not: false, postfix_form: true }) | IsNull(IsNull { this: x, not: true, postfix_form: true })"},
      // NOT NULL after an operand is its own tree.
      {"SELECT x NOT NULL", "Not(UnaryOp { this: Is(BinaryOp { left: x, right: Null(Null) }) })"},
      {"SELECT x IS NOT TRUE, x IS FALSE",
       "IsTrue(IsTrueFalse { this: x, not: true }) | IsFalse(IsTrueFalse { this: x, not: false })"},
      {"SELECT x IS NOT DISTINCT FROM y, x IS DISTINCT FROM y",
       "NullSafeEq(BinaryOp { left: x, right: y }) | NullSafeNeq(BinaryOp { left: x, right: y })"},
      {"SELECT x IS JSON OBJECT WITH UNIQUE KEYS, x IS NOT JSON, x IS JSON ARRAY UNIQUE KEYS",
       "IsJson(IsJson { this: x, json_type: Some(\"OBJECT\"), unique_keys: Some(With), negated: false }) | "
       "IsJson(IsJson { this: x, json_type: None, unique_keys: None, negated: true }) | "
       "IsJson(IsJson { this: x, json_type: Some(\"ARRAY\"), unique_keys: Some(Shorthand), negated: false })"},
      {"SELECT x IS y, x IS NOT y", "Is(BinaryOp { left: x, right: y }) | Not(UnaryOp { this: Is(BinaryOp { left: x, right: y }) })"},
  });
  // Once DISTINCT has been read after IS, FROM is required; there is no way back to reading
  // DISTINCT as an operand.
  EXPECT_EQ(items("SELECT x IS DISTINCT y"), "Parse error at line 1, column 23: Expected From, got Var ('y') near [x IS DISTINCT y]");
  // IS before a clause word declines, and the IS is left for the enclosing rule.
  EXPECT_EQ(items("SELECT 1 FROM t WHERE (a IS)"), "Parse error at line 1, column 28: Expected RParen, got Is ('IS') near [WHERE (a IS)]");
  // IS ends in column 26, so the reported 27 shows that IS itself is the unread token. Had IS been
  // consumed, the error would fall on FROM, at column 32.
  EXPECT_EQ(items("SELECT 1 FROM t WHERE a IS FROM"), "Parse error at line 1, column 27: Invalid expression / Unexpected token");
  // The cast of IS NULL waits for the cast-type rule.
  EXPECT_EQ(items("SELECT x IS NULL::Int32", D::ClickHouse), "Cast(Cast { this: IsNull(IsNull { this: x, not: false, postfix_form: false }), to: Custom { name: \"INT32\" }, trailing_comments: [], double_colon_syntax: true, format: None, default: None })");
}

// An In node holds its right side in one of several places: a list in expressions, a subquery in
// query, or an array in unnest. is_field marks a bare operand without parentheses, which also
// lands in expressions, so x IN y and x IN (y) stay distinct.
TEST(Predicates, InAndBetween) {
  // The symmetric field has three states: Some(true) for SYMMETRIC, Some(false) for a written
  // ASYMMETRIC, and None when neither word appears. In x BETWEEN 1 AND 2 AND c, the first AND is
  // used up by BETWEEN, 2 becomes the high bound, and the second AND builds the outer And.
  run({
      {"SELECT x IN (), x IN (1, 2)",
       "In(In { this: x, expressions: [], query: None, not: false, global: false, unnest: None, is_field: false }) | "
       "In(In { this: x, expressions: [1, 2], query: None, not: false, global: false, unnest: None, is_field: false })"},
      // Negation is a flag of the node, with no Not around it.
      {"SELECT x NOT IN (1)", "In(In { this: x, expressions: [1], query: None, not: true, global: false, unnest: None, is_field: false })"},
      {"SELECT x IN y + 1", "In(In { this: x, expressions: [Add(BinaryOp { left: y, right: 1 })], query: None, not: false, global: false, "
                            "unnest: None, is_field: true })"},
      // After NOT IN the field is one operand only, so what follows it is left over.
      {"SELECT x NOT IN y + 1", "Parse error at line 1, column 20: Invalid expression / Unexpected token"},
      {"SELECT x IN UNNEST(arr)", "In(In { this: x, expressions: [], query: None, not: false, global: false, unnest: Some(arr), is_field: false })"},
      {"SELECT x GLOBAL IN (1), x GLOBAL NOT IN (1)",
       "In(In { this: x, expressions: [1], query: None, not: false, global: true, unnest: None, is_field: false }) | "
       "In(In { this: x, expressions: [1], query: None, not: true, global: true, unnest: None, is_field: false })",
       D::ClickHouse},
      {"SELECT x BETWEEN SYMMETRIC 1 AND 10, x BETWEEN ASYMMETRIC 1 AND 10, x NOT BETWEEN 1 AND 10",
       "Between(Between { this: x, low: 1, high: 10, not: false, symmetric: Some(true) }) | "
       "Between(Between { this: x, low: 1, high: 10, not: false, symmetric: Some(false) }) | "
       "Between(Between { this: x, low: 1, high: 10, not: true, symmetric: None })"},
      // The bounds are read at the bitwise-OR level, so a later AND belongs to the enclosing level.
      {"SELECT x BETWEEN 1 AND 2 AND c",
       "And(BinaryOp { left: Between(Between { this: x, low: 1, high: 2, not: false, symmetric: None }), right: c })"},
  });
  // The two subqueries are checked through the tree's fields instead of its text, so these checks
  // depend on query and expressions alone.
  auto r = tree_text::parse_in("SELECT x IN (SELECT a FROM t), x IN (SELECT a FROM t UNION SELECT b FROM u)", std::nullopt);
  // This has to be an ASSERT: the next lines dereference r, which holds no tree after a failed
  // parse.
  ASSERT_TRUE(r) << r.error().to_string();
  // The reference points into the tree owned by r, so r must stay alive while first is in use.
  const auto& first = (*r)[0].get<Kind::Select>().expressions[0].get<Kind::In>();
  ASSERT_TRUE(first.query);
  // The query is stored as read, without a Subquery around it.
  EXPECT_TRUE(first.query->is(Kind::Select));
  // A subquery leaves the value list empty, the reverse of x IN (1, 2), where the list is filled
  // and query is None.
  EXPECT_TRUE(first.expressions.empty());
  // The set operation is read up to the closing parenthesis, so the stored query is the whole
  // Union and not just its first SELECT.
  EXPECT_TRUE((*r)[0].get<Kind::Select>().expressions[1].get<Kind::In>().query->is(Kind::Union));
  // The low bound stops at 1 because OR binds more loosely than the level at which bounds are
  // read. The parser then demands AND and finds OR in its place.
  EXPECT_EQ(items("SELECT x BETWEEN 1 OR 2"), "Parse error at line 1, column 22: Expected And, got Or ('OR') near [x BETWEEN 1 OR 2]");
  // A comma with nothing after it is an error at the comma, column 15, reported as 16.
  EXPECT_EQ(items("SELECT x IN (1,"), "Parse error at line 1, column 16: Unexpected token: Comma");
  // In other dialects GLOBAL is a name: here the alias of x.
  EXPECT_EQ(items("SELECT x GLOBAL"), "Alias(Alias { this: x, alias: GLOBAL, column_aliases: [], pre_alias_comments: [], trailing_comments: [] })");
}

// Most symbols map to a plain BinaryOp under their own kind and chain to the left like the
// comparisons. The ? and ^@ nodes also keep the symbol in original_name.
TEST(Predicates, OperatorSymbols) {
  // A name inside OPERATOR(...) is kept whole, schema included, as the single identifier
  // pg_catalog.+. The parentheses of MEMBER OF (arr) leave no trace in the tree. OVERLAPS between
  // two pairs fills this and expression and leaves the four start and end fields as None.
  run({
      {"SELECT tags @> b, a <@ b, a && b, doc @@ q, a -|- b",
       "ArrayContainsAll(BinaryOp { left: tags, right: b }) | ArrayContainedBy(BinaryOp { left: a, right: b }) | "
       "ArrayOverlaps(BinaryOp { left: a, right: b }) | TsMatch(BinaryOp { left: doc, right: q }) | Adjacent(BinaryOp { left: a, right: b })"},
      {"SELECT a ?| b, a ?& b, a &< b, a &> b, a #- b",
       "JSONBContainsAnyTopKeys(BinaryOp { left: a, right: b }) | JSONBContainsAllTopKeys(BinaryOp { left: a, right: b }) | "
       "ExtendsLeft(BinaryOp { left: a, right: b }) | ExtendsRight(BinaryOp { left: a, right: b }) | "
       "JSONBDeleteAtPath(BinaryOp { left: a, right: b })"},
      {"SELECT a ? 'k', s ^@ 'ab', v <-> w",
       "JSONBContains(BinaryFunc { this: a, expression: 'k', original_name: Some(\"?\") }) | "
       "StartsWith(BinaryFunc { this: s, expression: 'ab', original_name: Some(\"^@\") }) | "
       "EuclideanDistance(EuclideanDistance { this: v, expression: w })",
       D::PostgreSQL},
      {"SELECT a @> b @> c", "ArrayContainsAll(BinaryOp { left: ArrayContainsAll(BinaryOp { left: a, right: b }), right: c })"},
      {"SELECT a OPERATOR(pg_catalog.+) b",
       "Operator(Operator { this: a, operator: Some(Identifier(pg_catalog.+)), expression: b, comments: [] })"},
      {"SELECT x MEMBER OF (arr)", "MemberOf(BinaryOp { left: x, right: arr })"},
      {"SELECT (a, b) OVERLAPS (c, d)",
       "Overlaps(OverlapsExpr { this: Some(Tuple(Tuple { expressions: [a, b], trailing_comma: false })), expression: Some(Tuple(Tuple { expressions: [c, d], trailing_comma: false })), "
       "left_start: None, left_end: None, right_start: None, right_end: None })"},
      // Before a clause word OVERLAPS declines: here it is the alias of a.
      {"SELECT a OVERLAPS FROM t", "Alias(Alias { this: a, alias: OVERLAPS, column_aliases: [], pre_alias_comments: [], trailing_comments: [] })"},
      // Where ? is the ternary operator it is no predicate.
      {"SELECT c ? 1 : 2", "IfFunc(IfFunc { condition: c, true_value: 1, false_value: Some(2), original_name: None })", D::ClickHouse},
  });
  // The comment stands between the closing parenthesis and the right operand. It must end up on
  // the Operator node, with its delimiters kept.
  auto r = tree_text::parse_in("SELECT a OPERATOR(+) /* c */ b", D::PostgreSQL);
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ((*r)[0].get<Kind::Select>().expressions[0].get<Kind::Operator>().comments, std::vector<std::string>{"/* c */"});
  // MEMBER commits at once and requires OF, in any letter case, whereas OVERLAPS and GLOBAL can
  // fall back to being an alias.
  EXPECT_EQ(items("SELECT x member y"), "Parse error at line 1, column 18: Expected Of, got Var ('y') near [SELECT x member y]");
  // The error is the end of input and not b, which shows that everything after the opening
  // parenthesis is gathered as the operator's name until a closing one appears.
  EXPECT_EQ(items("SELECT a OPERATOR(+ b"),
            "Parse error at line 1, column 22: Expected RParen, got end of input ('') near [(+ b]");
}

// A NOT that begins no predicate is never dropped: the enclosing rule reports it.
TEST(Predicates, StrayNotIsReported) {
  // NOT ends in column 27, so column 28 puts the error on NOT itself; an error on b would give 30.
  EXPECT_EQ(items("SELECT 1 FROM t WHERE a NOT b"), "Parse error at line 1, column 28: Invalid expression / Unexpected token");
  // GLOB has no negated form, unlike LIKE, RLIKE and SIMILAR TO, so NOT is left unread here too.
  EXPECT_EQ(items("SELECT 1 FROM t WHERE a NOT GLOB 'x'"), "Parse error at line 1, column 28: Invalid expression / Unexpected token");
}

// The head of a FOR loop is read by rules of its own, and the same words can give other trees than
// in a SELECT, so the forms are tested again here.
TEST(Predicates, LoopHeads) {
  using tree_text::statements;
  // The whole statement is compared once to pin both halves: the predicate goes to this and the
  // body to expression. The operand y must end before SELECT, although no DO separates them.
  EXPECT_EQ(statements("FOR x IN y SELECT 1"),
            "ForIn(ForIn { this: In(In { this: x, expressions: [y], query: None, not: false, global: false, unnest: None, is_field: true }), "
            "expression: Select(Select { expressions: [1], from: None, joins: [], lateral_views: [], prewhere: None, where_clause: None, "
            "group_by: None, having: None, qualify: None, order_by: None, distribute_by: None, cluster_by: None, sort_by: None, "
            "limit: None, offset: None, limit_by: None, fetch: None, distinct: false, distinct_on: None, top: None, with: None, "
            "sample: None, settings: None, format: None, windows: None, hint: None, connect: None, into: None, locks: [], "
            "for_xml: [], for_json: [], leading_comments: [], post_select_comments: [], kind: None, operation_modifiers: [], "
            "qualify_after_window: false, option: None, exclude: None }) })");
  // Gives the loop's predicate as compact text, or the error text when the parse fails, so one
  // table can hold both kinds of result. The first statement must be a ForIn.
  auto head = [](std::string_view sql) -> std::string {
    auto r = tree_text::parse_in(sql, std::nullopt);
    // Returning here keeps the next line from dereferencing a result without a tree.
    if (!r) return r.error().to_string();
    return tree_text::compact((*r)[0].get<Kind::ForIn>().this_);
  };
  // DO is optional; the loop's own forms put NOT around IN and IS.
  EXPECT_EQ(head("FOR r IN (SELECT a FROM t) DO SELECT 1"), head("FOR r IN (SELECT a FROM t) SELECT 1"));
  // Several rows differ on purpose from the expression forms: x NOT IN puts Not around an In whose
  // own flag stays false, IS TRUE is an Is with a Boolean operand, and both IN () and IS UNKNOWN
  // are errors. NOT BETWEEN and IS NOT JSON still carry their negation as a flag.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"FOR x NOT IN (1, 2) SELECT 1",
       "Not(UnaryOp { this: In(In { this: x, expressions: [1, 2], query: None, not: false, global: false, unnest: None, is_field: false }) })"},
      {"FOR x IN UNNEST(a) SELECT 1", "In(In { this: x, expressions: [], query: None, not: false, global: false, unnest: Some(a), is_field: false })"},
      {"FOR x IS NOT NULL SELECT 1", "Not(UnaryOp { this: Is(BinaryOp { left: x, right: Null(Null) }) })"},
      {"FOR x NOT NULL SELECT 1", "Not(UnaryOp { this: Is(BinaryOp { left: x, right: Null(Null) }) })"},
      {"FOR x IS TRUE SELECT 1", "Is(BinaryOp { left: x, right: Boolean(BooleanLiteral { value: true }) })"},
      {"FOR x IS NOT JSON object with unique keys SELECT 1",
       "IsJson(IsJson { this: x, json_type: Some(\"OBJECT\"), unique_keys: Some(With), negated: true })"},
      {"FOR x IS DISTINCT FROM y SELECT 1", "NullSafeNeq(BinaryOp { left: x, right: y })"},
      {"FOR x NOT BETWEEN SYMMETRIC 1 AND 2 SELECT 1", "Between(Between { this: x, low: 1, high: 2, not: true, symmetric: Some(true) })"},
      {"FOR x LIKE 'a!%' ESCAPE '!' SELECT 1", "Like(LikeOp { left: x, right: 'a!%', escape: Some('!'), quantifier: None })"},
      {"FOR x NOT LIKE 'a' ESCAPE NULL SELECT 1",
       "Not(UnaryOp { this: Like(LikeOp { left: x, right: 'a', escape: Some(Null(Null)), quantifier: None }) })"},
      // No predicate: the head is the name alone, and y starts the next statement.
      {"FOR x y", "x"},
      {"FOR x IN", "Parse error at line 1, column 9: Expected expression or parenthesized list after IN"},
      {"FOR x IN () SELECT 1", "Parse error at line 1, column 12: Unexpected token: RParen"},
      {"FOR x IS UNKNOWN SELECT 1", "Parse error at line 1, column 17: Expected NULL, TRUE, FALSE, JSON, or DISTINCT FROM after IS"},
      {"FOR x IS", "Parse error at line 1, column 9: Expected NULL, TRUE, FALSE, JSON, or DISTINCT FROM after IS"},
      {"FOR x IS DISTINCT FROM )", "Parse error at line 1, column 25: Expected expression after IS DISTINCT FROM"},
      {"FOR x LIKE )", "Parse error at line 1, column 13: Expected expression after LIKE"},
      {"FOR x ILIKE", "Parse error at line 1, column 12: Expected expression after ILIKE"},
      {"FOR x BETWEEN ) AND 2", "Parse error at line 1, column 16: Expected low expression after BETWEEN"},
      {"FOR x BETWEEN 1 OR 2", "Parse error at line 1, column 19: Expected AND in BETWEEN expression"},
      {"FOR x BETWEEN 1 AND", "Parse error at line 1, column 20: Expected high expression after AND in BETWEEN"},
      {"FOR ) SELECT 1", "Parse error at line 1, column 6: Expected expression after FOR"},
  };
  // head returns a std::string, so the comparison with the const char* in want is by content; two
  // bare pointers would be compared by address.
  for (const auto& [sql, want] : cases) EXPECT_EQ(head(sql), want) << sql;
}

}  // namespace
}  // namespace vernatic
