// The parser-core helpers other rules build on, called directly on a parser over a token run:
// names and strings, dotted paths, item lists, SQL text from tokens, VALUES, ROW FORMAT, XMLTABLE,
// JSON table columns, identifier and USING lists, ON CLUSTER, the accessors after a value, the
// ClickHouse join words and the small value rules.
#include <gtest/gtest.h>

#include <string>

#include "sql/tokens/tokenizer.hpp"
#include "tree_text.hpp"

namespace vernatic {
namespace {

using D = DialectType;
using tree_text::compact;

// Runs single parser rules on short token runs and compares the outcome as text. parser_for
// tokenizes the SQL and hands back a parser at the first token; a test calls a rule on it and
// turns the result into a string: the tree, "nothing" for an empty optional, or the error message.
// Many expectations end in "@" and a number, the index of the next unread token, so they also pin
// how far a rule reads and whether it steps back. A parser keeps its position between calls, so
// within a block the order of the calls matters.
Parser parser_for(std::string_view sql, std::optional<D> d = std::nullopt) {
  // A dialect brings its own tokenizer settings, so tokens and rules belong to the same dialect;
  // without one, the default settings go with an empty dialect.
  const TokenizerConfig config = d ? Dialect::get(*d).tokenizer_config : TokenizerConfig::default_config();
  auto p = Parser::from_sql(sql, config, d);
  // GoogleTest's ASSERT_ macros return without a value, so a function that returns a Parser can
  // only use the EXPECT_ form.
  EXPECT_TRUE(p) << sql;
  return std::move(*p);
}

// Shows the error, or only the position when the rule succeeded. The parser comes in by reference
// and is asked for its position in the body, which runs after the rule call in the first argument,
// so the number is the one the rule left behind.
template <typename T>
std::string text_of(const Result<T>& r, const Parser& p) {
  if (!r) return r.error().to_string();
  return "@" + std::to_string(p.position());
}

// Overload for rules that return a bare optional and so have no error to show.
std::string opt_text(const std::optional<Expression>& e) { return e ? compact(*e) : std::string("nothing"); }

// Keeps three outcomes apart: a failed rule gives its message, a rule that found nothing gives
// "nothing", and a found value gives its text. The first dereference opens the Result, the second
// the optional.
template <typename T>
std::string opt_text(const Result<std::optional<T>>& r) {
  if (!r) return r.error().to_string();
  if (!*r) return "nothing";
  // An Expression prints in the compact form, where a string literal is just 'k'. Another node
  // type prints in full, which is why the expectations for SerdeProperties and OnCluster spell out
  // Literal(String("a")) and empty comment lists.
  if constexpr (std::is_same_v<T, Expression>) return compact(**r);
  else return debug_string(**r);
}

TEST(CoreHelpers, NamesAndStrings) {
  {
    // A single-quoted string serves as a name, while the keyword SELECT does not. The failed
    // second try consumes nothing, so the position stays at 1, just past 'x'.
    Parser p = parser_for("'x' SELECT");
    auto id = p.try_parse_identifier();
    EXPECT_EQ(opt_text(id), "Identifier(\"x\")");
    EXPECT_EQ(opt_text(p.try_parse_identifier()), "nothing");
    EXPECT_EQ(p.position(), 1u);
  }
  {
    // An error column is the one after the end of the token: the 1 stands in column 1 and is
    // reported as column 2. Once skip has passed the last token, the errors keep that same column
    // and say "end of input".
    Parser p = parser_for("1");
    EXPECT_EQ(text_of(p.expect_string(), p), "Parse error at line 1, column 2: Expected string, got Number");
    p.skip();
    EXPECT_EQ(text_of(p.expect_string(), p), "Parse error at line 1, column 2: Expected string, got end of input");
    EXPECT_EQ(text_of(p.expect_identifier(), p), "Parse error at line 1, column 2: Expected identifier, got end of input");
  }
  {
    // In ClickHouse a query parameter in braces can stand for a name. It comes back as one text,
    // with a space after the colon that the input does not have.
    Parser p = parser_for("{db:Identifier}", D::ClickHouse);
    auto name = p.expect_identifier();
    ASSERT_TRUE(name) << name.error().to_string();
    EXPECT_EQ(*name, "{db: Identifier}");
  }
  // A string's one pair of outer quotes left in its text goes; a lone quote stays.
  for (const auto& [sql, want] : std::vector<std::pair<const char*, const char*>>{
           {"'\"a\"'", "a"}, {"''''", "'"}, {"'\"a'''", "\"a'"}}) {
    // The doubled quotes of SQL are resolved before the outer pair is looked for. '"a"' holds "a"
    // and loses both ends; '''' holds a single quote, which cannot be a pair; '"a''' holds "a',
    // whose two ends differ, so it stays as it is.
    Parser p = parser_for(sql);
    auto id = p.try_parse_string_as_identifier();
    ASSERT_TRUE(id) << sql;
    EXPECT_EQ(id->name, want) << sql;
    // The name counts as quoted even when its quotes were removed, because it was written as a
    // string.
    EXPECT_TRUE(id->quoted);
  }
  Parser hint = parser_for("SELECT /*+ */ 1");
  hint.skip();
  // A hint without content still becomes a token of its own, so the rule has to give an empty
  // result for it.
  ASSERT_TRUE(hint.check(TokenType::Hint));
  EXPECT_TRUE(hint.parse_hint_token().empty());
}

TEST(CoreHelpers, DottedPaths) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"a.b.c.d", "catalog: Some(b), schema: Some(c), name: d, next: end"},
      {"s.t", "catalog: None, schema: Some(s), name: t, next: end"},
      {"db.*", "catalog: None, schema: None, name: db, next: Star"},
      {"$1.t", "catalog: None, schema: Some($1), name: t, next: end"},
      {"table.x", "catalog: None, schema: Some(table), name: x, next: end"},
      {"(", "nothing"},
  };
  for (const auto& [sql, want] : cases) {
    Parser p = parser_for(sql);
    auto t = p.parse_dotted_path();
    std::string got = "nothing";
    if (t) {
      const auto& r = t->get<Kind::Table>();
      // The type of the next token shows where the rule stopped; at_end is asked first, so peek is
      // used only while a token is left.
      got = std::string("catalog: ") + (r.catalog ? "Some(" + r.catalog->name + ")" : "None") +
            ", schema: " + (r.schema ? "Some(" + r.schema->name + ")" : "None") + ", name: " + r.name.name +
            ", next: " + (p.at_end() ? std::string("end") : std::string(token_type_name(p.peek().token_type)));
    }
    EXPECT_EQ(got, want) << sql;
  }
}

// The assignment := groups to the right, so a := b := c holds b := c as its right side. A
// ClickHouse ternary may leave out its false part, which then becomes Null, but not its true part:
// "(c ? : 2)" fails at the colon. A comma before the closing parenthesis adds no item.
TEST(CoreHelpers, ParenthesisedItemsAndAssignments) {
  const std::vector<std::tuple<const char*, std::optional<D>, std::string>> cases = {
      {"()", std::nullopt, "[]"},
      {"(a)", std::nullopt, "[a]"},
      {"(a, b,)", std::nullopt, "[a, b]"},
      {"(x := 1)", std::nullopt, "[PropertyEQ(BinaryOp { left: x, right: 1 })]"},
      {"(a := b := c)", std::nullopt,
       "[PropertyEQ(BinaryOp { left: a, right: PropertyEQ(BinaryOp { left: b, right: c }) })]"},
      {"(c ? 1 : 2, c ? 1)", D::ClickHouse,
       "[IfFunc(IfFunc { condition: c, true_value: 1, false_value: Some(2), original_name: None }), "
       "IfFunc(IfFunc { condition: c, true_value: 1, false_value: Some(Null(Null)), original_name: None })]"},
      {"(c ? : 2)", D::ClickHouse, "Parse error at line 1, column 7: Expected true expression after ? in ClickHouse ternary"},
      // An item that does not read leaves the closing parenthesis to report.
      {"(a, )", std::nullopt, "[a]"},
      {"(a b)", std::nullopt, "Parse error at line 1, column 5: Expected RParen, got Var ('b') near [(a b)]"},
  };
  for (const auto& [sql, d, want] : cases) {
    Parser p = parser_for(sql, d);
    auto r = p.parse_optional_paren_list();
    std::string got;
    if (!r) {
      got = r.error().to_string();
    } else {
      got = "[";
      for (std::size_t i = 0; i < r->size(); ++i) got += (i ? ", " : "") + compact((*r)[i]);
      got += "]";
    }
    EXPECT_EQ(got, want) << sql;
  }
  // Without an opening parenthesis the rule succeeds with an empty list, the same value as for
  // "()"; position 0 shows that nothing was read.
  Parser none = parser_for("a");
  auto empty = none.parse_optional_paren_list();
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  EXPECT_EQ(none.position(), 0u);
}

TEST(CoreHelpers, TextFromTokens) {
  using Pairs = std::vector<std::pair<std::string, TokenType>>;
  using T = TokenType;
  // The function works on pairs of text and token type and chooses the spaces from them: none
  // between a name and its parenthesis, one after a comma, none around the double colon.
  EXPECT_EQ(parser::tokens_to_sql(Pairs{{"f", T::Var}, {"(", T::LParen}, {"x", T::Var}, {",", T::Comma}, {"y", T::Var}, {")", T::RParen}}),
            "f(x, y)");
  EXPECT_EQ(parser::tokens_to_sql(Pairs{{"a", T::Var}, {"::", T::DColon}, {"int", T::Var}}), "a::int");
  EXPECT_EQ(parser::tokens_to_sql(Pairs{{"SET", T::Identifier}, {"k", T::Var}, {"=", T::Eq}, {"1", T::Number}, {"j", T::Var},
                                        {"=", T::Eq}, {"FALSE", T::False}}),
            "SET k=1 j=FALSE");
  // The equals sign is spaced when it follows the first token of the run and tight later on: k = 1
  // opens the run, k2=2 comes after a comma. The run that starts with SET has both of its pairs
  // tight for the same reason.
  EXPECT_EQ(parser::tokens_to_sql(Pairs{{"k", T::Var}, {"=", T::Eq}, {"1", T::Number}, {",", T::Comma}, {"k2", T::Var},
                                        {"=", T::Eq}, {"2", T::Number}}),
            "k = 1, k2=2");
  EXPECT_EQ(parser::tokens_to_sql(Pairs{{"@k", T::Var}, {"=", T::Eq}, {"1", T::Number}}), "@k = 1");
  EXPECT_EQ(parser::tokens_to_sql(Pairs{{"a", T::Identifier}, {"=", T::Eq}, {"1", T::Number}}), "a = 1");
  EXPECT_EQ(parser::tokens_to_sql(Pairs{{"a", T::Var}, {"=", T::Eq}, {"1", T::Number}, {"x", T::Identifier}}), "a = 1 x");
  EXPECT_EQ(parser::tokens_to_sql(Pairs{{"a", T::Identifier}, {":", T::Colon}, {"b", T::Identifier}, {"/", T::Slash}, {"c", T::Identifier}}),
            "a:b/c");
  // An at sign takes a space before it and none after it.
  EXPECT_EQ(parser::tokens_to_sql(Pairs{{"a", T::Var}, {"@", T::DAt}, {"b", T::Var}}), "a @b");
  EXPECT_EQ(parser::tokens_to_sql({}), "");

  // This variant takes the parser's own tokens and a range, here from 0 up to the token count,
  // which is the whole input.
  auto spaced = [](std::string_view sql) {
    Parser q = parser_for(sql);
    return parser::tokens_to_sql_spaced(q.tokens(), 0, q.tokens().size());
  };
  // Keywords come out in upper case and runs of blanks shrink to one space, while names keep their
  // spelling. IN and VALUES keep a space before the parenthesis, count does not, and clustered,
  // which stays in lower case, has one too.
  EXPECT_EQ(spaced("select  a.b ,c from t"), "SELECT a.b, c FROM t");
  EXPECT_EQ(spaced("count(*)"), "count(*)");
  EXPECT_EQ(spaced("in (1,2)"), "IN (1, 2)");
  EXPECT_EQ(spaced("values (a)"), "VALUES (a)");
  EXPECT_EQ(spaced("PRIMARY KEY clustered (id)"), "PRIMARY KEY clustered (id)");
  // The token holds the text with its quote resolved, so writing it back has to add the outer
  // quotes and double the inner one again.
  EXPECT_EQ(spaced("'it''s'"), "'it''s'");
  EXPECT_EQ(spaced("a, , b"), "a, , b");
}

TEST(CoreHelpers, ValuesLists) {
  // The number after "@" counts consumed tokens: "VALUES (1, 2), (3, 4)" has one keyword, two rows
  // of five tokens and one comma, so 12.
  auto values = [](std::string_view sql, std::optional<D> d = std::nullopt) {
    Parser p = parser_for(sql, d);
    auto r = p.parse_values();
    if (!r) return r.error().to_string();
    return compact(*r) + " @" + std::to_string(p.position());
  };
  EXPECT_EQ(values("VALUES (1, 2), (3, 4)"),
            "Values(Values { expressions: [Tuple { expressions: [1, 2], trailing_comma: false }, Tuple { expressions: [3, 4], trailing_comma: false }], alias: None, "
            "column_aliases: [] }) @12");
  // Without parentheses each item is a row of its own: "VALUES 1, 2" gives two tuples of one
  // value, not one tuple of two.
  EXPECT_EQ(values("VALUES 1, 2"),
            "Values(Values { expressions: [Tuple { expressions: [1], trailing_comma: false }, Tuple { expressions: [2], trailing_comma: false }], alias: None, column_aliases: [] }) @4");
  EXPECT_EQ(values("VALUES (1), (DEFAULT)"),
            "Values(Values { expressions: [Tuple { expressions: [1], trailing_comma: false }, Tuple { expressions: [Var(Var { this: \"DEFAULT\" })], trailing_comma: false }], "
            "alias: None, column_aliases: [] }) @8");
  EXPECT_EQ(values("VALUES (1) AS t(a)"),
            "Values(Values { expressions: [Tuple { expressions: [1], trailing_comma: false }], alias: Some(t), column_aliases: [a] }) @9");
  EXPECT_EQ(values("VALUES (1) t"), "Values(Values { expressions: [Tuple { expressions: [1], trailing_comma: false }], alias: Some(t), column_aliases: [] }) @5");
  EXPECT_EQ(values("VALUES (1) AS \"T\""), "Values(Values { expressions: [Tuple { expressions: [1], trailing_comma: false }], alias: Some(T), column_aliases: [] }) @6");
  // After a row in parentheses the next one needs them too. ClickHouse ends the list there
  // instead: the comma is consumed and position 5 is the unread 2.
  EXPECT_EQ(values("VALUES (1), 2"), "Parse error at line 1, column 14: Expected LParen, got Number ('2') near [1), 2]");
  EXPECT_EQ(values("VALUES (1), 2", D::ClickHouse),
            "Values(Values { expressions: [Tuple { expressions: [1], trailing_comma: false }], alias: None, column_aliases: [] }) @5");
  // A set operation after the rows is read by the same rule, and the VALUES node becomes the left
  // side of the Union.
  Parser u = parser_for("VALUES (1) UNION SELECT 2");
  auto set = u.parse_values();
  ASSERT_TRUE(set) << set.error().to_string();
  ASSERT_TRUE(set->is(Kind::Union));
  EXPECT_TRUE(set->get<Kind::Union>().left.is(Kind::Values));
}

TEST(CoreHelpers, RowFormat) {
  auto row_format = [](std::string_view sql) {
    Parser p = parser_for(sql);
    auto r = p.parse_row_format();
    if (!r) return r.error().to_string();
    return compact(*r) + " @" + std::to_string(p.position());
  };
  // The clauses are optional but read in a fixed order; DELIMITED itself may be missing, as the
  // next case shows.
  EXPECT_EQ(row_format("DELIMITED FIELDS TERMINATED BY ',' ESCAPED BY '|' LINES TERMINATED BY ';'"),
            "RowFormatDelimitedProperty(RowFormatDelimitedProperty { fields: Some(','), escaped: Some('|'), collection_items: None, "
            "map_keys: None, lines: Some(';'), null: None, serde: None }) @12");
  // Clauses out of their order are left for the caller.
  EXPECT_EQ(row_format("LINES TERMINATED BY ';' FIELDS TERMINATED BY ','"),
            "RowFormatDelimitedProperty(RowFormatDelimitedProperty { fields: None, escaped: None, collection_items: None, "
            "map_keys: None, lines: Some(';'), null: None, serde: None }) @4");
  // A clause that breaks off is undone as a whole: FIELDS and TERMINATED are given back, the field
  // stays None and the position is 0.
  EXPECT_EQ(row_format("FIELDS TERMINATED x"),
            "RowFormatDelimitedProperty(RowFormatDelimitedProperty { fields: None, escaped: None, collection_items: None, "
            "map_keys: None, lines: None, null: None, serde: None }) @0");
  EXPECT_EQ(row_format("SERDE 'my.Serde' WITH SERDEPROPERTIES ('k' = 'v')"),
            "RowFormatSerdeProperty(RowFormatSerdeProperty { this: 'my.Serde', serde_properties: "
            "Some(SerdeProperties(SerdeProperties { expressions: [Eq(BinaryOp { left: 'k', right: 'v' })], "
            "with_: Some(Boolean(BooleanLiteral { value: true })) })) }) @9");
  // Only a string is taken as the class name. The 5 stays unread at position 1 and the name
  // becomes Null.
  EXPECT_EQ(row_format("SERDE 5"), "RowFormatSerdeProperty(RowFormatSerdeProperty { this: Null(Null), serde_properties: None }) @1");

  auto serde = [](std::string_view sql) {
    Parser p = parser_for(sql);
    // The rule runs in a statement of its own, because C++ does not fix which operand of + is
    // evaluated first; in one expression the position could be read before the rule has moved it.
    // The lambdas of later tests keep the same order.
    const std::string got = opt_text(p.parse_serde_properties(false));
    return got + " @" + std::to_string(p.position());
  };
  // A key without a value stays a plain literal, and a comma before the closing parenthesis is
  // accepted.
  EXPECT_EQ(serde("SERDEPROPERTIES ('a' = '1', 'b', )"),
            "SerdeProperties { expressions: [Eq(BinaryOp { left: Literal(String(\"a\")), right: Literal(String(\"1\")), "
            "left_comments: [], operator_comments: [], trailing_comments: [], inferred_type: None }), Literal(String(\"b\"))], "
            "with_: None } @9");
  // WITH alone is not enough: without SERDEPROPERTIES after it the rule steps back to 0, so the
  // caller can try WITH for something else. SERDEPROPERTIES without a list gives an empty one.
  EXPECT_EQ(serde("WITH x"), "nothing @0");
  EXPECT_EQ(serde("SERDEPROPERTIES x"), "SerdeProperties { expressions: [], with_: None } @1");
}

TEST(CoreHelpers, XmlTable) {
  // The input starts after the opening parenthesis of XMLTABLE, and the closing one is left
  // unread: "'/rows/row' PASSING x)" stops at 3, on the parenthesis.
  auto xml = [](std::string_view sql) {
    Parser p = parser_for(sql);
    const std::string got = opt_text(p.parse_xmltable());
    return got + " @" + std::to_string(p.position());
  };
  EXPECT_EQ(xml("'/rows/row' PASSING x)"),
            "XMLTable(XMLTable { this: '/rows/row', namespaces: None, passing: Some(Tuple(Tuple { expressions: [x], trailing_comma: false })), columns: [], "
            "by_ref: None }) @3");
  // DEFAULT 'u' enters the namespace list as the bare string, and BY VALUE is read without a trace
  // in the tree. by_ref comes from RETURNING SEQUENCE BY REF.
  EXPECT_EQ(xml("XMLNAMESPACES('u1' AS n, DEFAULT 'u'), '/r' PASSING BY VALUE x RETURNING SEQUENCE BY REF)"),
            "XMLTable(XMLTable { this: '/r', namespaces: Some(Tuple(Tuple { expressions: [Alias(Alias { this: 'u1', alias: n, "
            "column_aliases: [], pre_alias_comments: [], trailing_comments: [] }), 'u'], trailing_comma: false })), passing: Some(Tuple(Tuple { "
            "expressions: [x], trailing_comma: false })), columns: [], by_ref: Some(Boolean(BooleanLiteral { value: true })) }) @19");
  // Without a comma after the namespace list the rule gives nothing, and the position is not put
  // back: it stays on the closing parenthesis of that list.
  EXPECT_EQ(xml("XMLNAMESPACES('u') '/r')"), "nothing @3");
  EXPECT_EQ(xml("'/r' COLUMNS , )"), "XMLTable(XMLTable { this: '/r', namespaces: None, passing: None, columns: [], by_ref: None }) @3");
  EXPECT_EQ(xml("'/r' COLUMNS a INT)"),
            R"~(XMLTable(XMLTable { this: '/r', namespaces: None, passing: None, columns: [ColumnDef(ColumnDef { name: a, data_type: Int { length: None, integer_spelling: false }, nullable: None, default: None, primary_key: false, primary_key_order: None, unique: false, unique_nulls_not_distinct: false, auto_increment: false, comment: None, constraints: [], constraint_order: [], format: None, title: None, inline_length: None, compress: None, character_set: None, uppercase: false, casespecific: None, auto_increment_start: None, auto_increment_increment: None, auto_increment_order: None, unsigned: false, zerofill: false, on_update: None, visible: None, unique_constraint_name: None, not_null_constraint_name: None, primary_key_constraint_name: None, check_constraint_name: None, primary_key_clustering: None, options: [], no_type: false, encoding: None, codec: None, ephemeral: None, materialized_expr: None, alias_expr: None, ttl_expr: None, not_for_replication: false, declared_type: None })], by_ref: None }) @4)~");
}

TEST(CoreHelpers, JsonTableColumns) {
  auto columns = [](std::string_view sql) {
    Parser p = parser_for(sql);
    const std::string got = opt_text(p.parse_json_table_columns());
    return got + " @" + std::to_string(p.position());
  };
  // A column FOR ORDINALITY sets only the ordinality flag; its kind and path stay None.
  EXPECT_EQ(columns("COLUMNS (rn FOR ORDINALITY, a PATH '$.a')"),
            "JSONSchema(JSONSchema { expressions: [JSONColumnDef(JSONColumnDef { this: Some(Identifier(rn)), kind: None, path: None, "
            "nested_schema: None, ordinality: Some(Boolean(BooleanLiteral { value: true })) }), JSONColumnDef(JSONColumnDef { "
            "this: Some(Identifier(a)), kind: None, path: Some('$.a'), nested_schema: None, ordinality: None })] }) @10");
  EXPECT_EQ(columns("COLUMNS ()"), "JSONSchema(JSONSchema { expressions: [] }) @3");
  // Shared by the two cases below: the word PATH after NESTED is optional and leaves no trace, so
  // the trees are equal and only the positions differ, 12 against 11.
  const std::string nested =
      "JSONSchema(JSONSchema { expressions: [JSONColumnDef(JSONColumnDef { this: None, kind: None, path: Some('$.i[*]'), "
      "nested_schema: Some(JSONSchema(JSONSchema { expressions: [JSONColumnDef(JSONColumnDef { this: Some(Identifier(x)), kind: None, "
      "path: Some('$.x'), nested_schema: None, ordinality: None })] })), ordinality: None })] })";
  EXPECT_EQ(columns("COLUMNS (NESTED PATH '$.i[*]' COLUMNS (x PATH '$.x'))"), nested + " @12");
  EXPECT_EQ(columns("COLUMNS (NESTED '$.i[*]' COLUMNS (x PATH '$.x'))"), nested + " @11");
  // Without parentheses one definition is read and no closing parenthesis.
  EXPECT_EQ(columns("COLUMNS x PATH '$.x')"),
            "JSONSchema(JSONSchema { expressions: [JSONColumnDef(JSONColumnDef { this: Some(Identifier(x)), kind: None, "
            "path: Some('$.x'), nested_schema: None, ordinality: None })] }) @4");
  EXPECT_EQ(columns("x"), "nothing @0");
  // A typed column is an error at the type: INT ends in column 14, so the message says 15, and the
  // type itself, token 3, is not consumed.
  EXPECT_EQ(columns("COLUMNS (a INT)"), "Parse error at line 1, column 15: A JSON table column type is not supported yet @3");
}

TEST(CoreHelpers, IdentifierAndUsingLists) {
  auto list = [](std::string_view sql, std::optional<D> d, bool using_list) {
    Parser p = parser_for(sql, d);
    auto r = using_list ? p.parse_using_column_list() : p.parse_identifier_list();
    if (!r) return r.error().to_string();
    std::string out;
    // Puts the quotes back around names marked as quoted, so the expectations show the flag as
    // well as the name.
    for (const auto& id : *r) out += (out.empty() ? "" : ", ") + std::string(id.quoted ? "\"" : "") + id.name + (id.quoted ? "\"" : "");
    return out + " @" + std::to_string(p.position());
  };
  EXPECT_EQ(list("a, \"B\", c)", std::nullopt, false), "a, \"B\", c @5");
  EXPECT_EQ(list(")", std::nullopt, false), "Parse error at line 1, column 2: Expected identifier, got RParen");
  // ClickHouse joins a dotted name into one identifier, "n.a", while PostgreSQL stops at the dot
  // after n. ClickHouse also allows a comma before the closing parenthesis, where the default
  // grammar wants another name.
  EXPECT_EQ(list("n.a, n.b)", D::ClickHouse, false), "n.a, n.b @7");
  EXPECT_EQ(list("n.a, n.b)", D::PostgreSQL, false), "n @1");
  EXPECT_EQ(list("a, b,)", D::ClickHouse, false), "a, b @4");
  EXPECT_EQ(list("a, b,)", std::nullopt, false), "Parse error at line 1, column 7: Expected identifier, got RParen");
  // In a USING list the table qualifier is dropped, so t.id gives id. ClickHouse also takes a star
  // there, and of "a AS b" only the alias b is kept.
  EXPECT_EQ(list("t.id)", std::nullopt, true), "id @3");
  EXPECT_EQ(list("*)", D::ClickHouse, true), "* @1");
  EXPECT_EQ(list("a AS b, c)", D::ClickHouse, true), "b, c @5");
  Parser c = parser_for("a /* c */, b", std::nullopt);
  auto commented = c.parse_identifier_list();
  ASSERT_TRUE(commented);
  // The identifier carries the comment and the token still has it too, so reading the name copies
  // the comments instead of taking them away.
  EXPECT_EQ((*commented)[0].trailing_comments(), std::vector<std::string>{"/* c */"});
  EXPECT_EQ(c.tokens()[0].trailing_comments, std::vector<std::string>{"/* c */"});
}

TEST(CoreHelpers, OnCluster) {
  auto cluster = [](std::string_view sql, std::optional<D> d = D::ClickHouse) {
    Parser p = parser_for(sql, d);
    const std::string got = opt_text(p.parse_on_cluster());
    return got + " @" + std::to_string(p.position());
  };
  // A quoted cluster name becomes a string literal and a bare one an identifier. Once both words
  // are read, a missing name is an error; ON followed by another word is given back whole, since
  // it may start a different clause.
  EXPECT_EQ(cluster("ON CLUSTER 'main'"), "OnCluster { this: Literal(String(\"main\")) } @3");
  EXPECT_EQ(cluster("ON CLUSTER main"),
            "OnCluster { this: Identifier(Identifier { name: \"main\", quoted: false, trailing_comments: [], span: None }) } @3");
  EXPECT_EQ(cluster("ON CLUSTER ,"), "Parse error at line 1, column 13: Expected cluster name after ON CLUSTER @2");
  EXPECT_EQ(cluster("ON x"), "nothing @0");
  EXPECT_EQ(cluster("ON CLUSTER main", D::PostgreSQL), "nothing @0");
}

TEST(CoreHelpers, AccessorsAfterAValue) {
  auto access = [](std::string_view sql, std::optional<D> d = std::nullopt, bool with_operand = true) {
    Parser p = parser_for(sql, d);
    std::optional<Expression> operand;
    // The first token becomes the operand and is consumed before the rule starts, so the positions
    // below include it: "x[1]" ends at 4.
    if (with_operand) operand = Expression::column_owned(p.take_text());
    const std::string got = opt_text(p.parse_postfix_accessors(std::move(operand)));
    return got + " @" + std::to_string(p.position());
  };
  EXPECT_EQ(access("x[1]"), "Subscript(Subscript { this: x, index: 1 }) @4");
  // A missing closing bracket is accepted and the subscript is still built. When no index can be
  // read, as in "x[)", the operand comes back unchanged with the bracket consumed.
  EXPECT_EQ(access("x[1"), "Subscript(Subscript { this: x, index: 1 }) @3");
  EXPECT_EQ(access("x[)"), "x @2");
  EXPECT_EQ(access("x.a.b"), "Dot(DotAccess { this: Dot(DotAccess { this: x, field: a }), field: b }) @5");
  EXPECT_EQ(access("x.\"A b\""), "Dot(DotAccess { this: x, field: \"A b\" }) @3");
  // A star after a single name fills only table. After a dotted name, table holds the joined text
  // x.y and path lists its parts, x and y.
  EXPECT_EQ(access("t.*"), "Star(Star { table: Some(t), path: [], except: None, replace: None, rename: None, trailing_comments: [], span: None }) @3");
  EXPECT_EQ(access("x.y.*"),
            "Star(Star { table: Some(x.y), path: [x, y], except: None, replace: None, rename: None, trailing_comments: [], span: None }) @5");
  // A number after the dot is a field only in ClickHouse; elsewhere the rule returns x alone and
  // stops at the 1.
  EXPECT_EQ(access("x.1", D::ClickHouse), "Dot(DotAccess { this: x, field: 1 }) @3");
  EXPECT_EQ(access("x.1"), "x @2");
  EXPECT_EQ(access("m!a"), "ModelAttribute(ModelAttribute { this: m, expression: a }) @3");
  EXPECT_EQ(access("x (FORMAT 'X(5)')", D::Teradata), "FormatPhrase(FormatPhrase { this: x, format: \"X(5)\" }) @5");
  EXPECT_EQ(access("x (FORMAT 5)", D::Teradata), "Parse error at line 1, column 12: Expected string, got Number @3");
  EXPECT_EQ(access(".a!b", std::nullopt, false), "nothing @1");
  // A literal is not a chain of names, so its path is empty.
  EXPECT_TRUE(parser::name_path(Expression::make<Kind::Literal>(Literal(Literal::Number{"1"}))).empty());
}

TEST(CoreHelpers, ClickHouseJoinWords) {
  auto words = [](std::string_view sql) {
    // The words are read up to JOIN and no further: "GLOBAL ANY LEFT JOIN" ends at 3, with JOIN
    // still to come.
    Parser p = parser_for(sql, D::ClickHouse);
    auto j = p.parse_clickhouse_join_prefix();
    if (!j) return std::string("nothing");
    return std::string(debug_string(j->kind)) + (j->use_outer_keyword ? " outer" : "") + (j->use_inner_keyword ? " inner" : "") +
           (j->join_hint ? " hint=" + *j->join_hint : "") + " @" + std::to_string(p.position());
  };
  EXPECT_EQ(words("GLOBAL ANY LEFT JOIN"), "Left hint=GLOBAL ANY @3");
  EXPECT_EQ(words("LEFT SEMI JOIN"), "Left hint=SEMI @2");
  EXPECT_EQ(words("ALL INNER JOIN"), "Inner inner hint=ALL @2");
  // ANY and ALL exclude each other, so the whole prefix is refused.
  EXPECT_EQ(words("ANY ALL JOIN"), "nothing");
  EXPECT_EQ(words("LEFT ANY OUTER JOIN"), "nothing");
  // An array join keeps only the difference between LEFT and the rest: GLOBAL leaves no hint, and
  // RIGHT gives the same kind as no side at all.
  EXPECT_EQ(words("GLOBAL ARRAY JOIN"), "Array @2");
  EXPECT_EQ(words("LEFT ARRAY JOIN"), "LeftArray @2");
  EXPECT_EQ(words("RIGHT ARRAY JOIN"), "Array @2");
  EXPECT_EQ(words("PASTE JOIN"), "Paste @1");
  EXPECT_EQ(words("GLOBAL CROSS JOIN"), "nothing");
  // Through the join chain: the words fall back to the general form when the ClickHouse form fails.
  auto r = tree_text::parse_in("SELECT a FROM t AS x GLOBAL ANY LEFT JOIN u ON a = b LEFT ANY OUTER JOIN v ON c = d", D::ClickHouse);
  // The first statement contains LEFT ANY OUTER JOIN, a form refused above, and fails as a whole.
  // The second stops before that join and reads, which ties the failure to it.
  EXPECT_FALSE(r);
  auto ok = tree_text::parse_in("SELECT a FROM t AS x GLOBAL ANY LEFT JOIN u ON a = b", D::ClickHouse);
  ASSERT_TRUE(ok) << ok.error().to_string();
  EXPECT_EQ((*ok)[0].get<Kind::Select>().joins[0].join_hint, std::optional<std::string>("GLOBAL ANY"));
}

TEST(CoreHelpers, SmallValueRules) {
  {
    // One parser serves five calls: four values, each read in turn, then the end of input, which
    // gives "nothing".
    Parser p = parser_for("x \"Q\" 1 'a'");
    EXPECT_EQ(opt_text(p.parse_simple_value_as_column()), "x");
    EXPECT_EQ(opt_text(p.parse_simple_value_as_column()), "\"Q\"");
    EXPECT_EQ(opt_text(p.parse_simple_value_as_column()), "1");
    EXPECT_EQ(opt_text(p.parse_simple_value_as_column()), "'a'");
    EXPECT_EQ(opt_text(p.parse_simple_value_as_column()), "nothing");
  }
  using parser::interval_unit_from_word;
  EXPECT_EQ(interval_unit_from_word("DAYS"), IntervalUnit::Day);
  EXPECT_EQ(interval_unit_from_word("DAY"), IntervalUnit::Day);
  EXPECT_EQ(interval_unit_from_word("QUARTERS"), IntervalUnit::Quarter);
  EXPECT_EQ(interval_unit_from_word("MICROSECONDS"), IntervalUnit::Microsecond);
  // The match needs upper case and a whole unit word, with at most one plural S: "days", "DAYSS"
  // and a lone "S" all give no unit.
  for (std::string_view none : {"days", "S", "DAYSS", "NANOSECOND", ""}) EXPECT_FALSE(interval_unit_from_word(none)) << none;
  {
    Parser p = parser_for("x");
    // A value that is already there is returned as it is, and the x stays unread.
    EXPECT_EQ(opt_text(p.or_try_primary_or_variable(Expression::make<Kind::Null>())), "Null(Null)");
    EXPECT_EQ(p.position(), 0u);
  }
  {
    Parser p = parser_for(")");
    EXPECT_EQ(opt_text(p.or_try_primary_or_variable(std::nullopt)), "nothing");
    EXPECT_EQ(p.position(), 0u);
    // A failed try must also give back the nesting it counted, or later rules on the same parser
    // would start closer to the limit.
    EXPECT_EQ(p.depth(), 0u);
  }
  {
    // Here the rule gets past the parenthesis and the 1 before it fails, and it still returns to
    // 0.
    Parser p = parser_for("(1");
    EXPECT_EQ(opt_text(p.or_try_primary_or_variable(std::nullopt)), "nothing");
    EXPECT_EQ(p.position(), 0u);
  }
  {
    Parser p = parser_for("a + ");
    // The missing right operand turns into "nothing", not into an error.
    EXPECT_EQ(opt_text(p.parse_optional_or()), "nothing");
  }
  auto pair = [](std::string_view sql) {
    auto r = Parser::parse(std::string("SELECT ") + std::string(sql));
    EXPECT_TRUE(r);
    auto p = parser::copy_parameter_pair((*r)[0].get<Kind::Select>().expressions[0]);
    return p ? p->first + "=" + p->second : std::string("nothing");
  };
  // The left side must be a name. A string on the right gives the value; a number gives an empty
  // value, but the pair still counts as found.
  EXPECT_EQ(pair("a = 'x'"), "a=x");
  EXPECT_EQ(pair("a = 1"), "a=");
  EXPECT_EQ(pair("1 = 'x'"), "nothing");
  EXPECT_EQ(parser::partition_id_placeholder(), "ID ?");
}

}  // namespace
}  // namespace vernatic
