// Constructors, data types, literals and the display text of nodes.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "sql/ast/ast.hpp"

namespace vernatic {
namespace {

// Gives a marker text instead of failing on a wrong node, so a mismatch shows up as a readable
// comparison in the caller.
std::string number_text(const Expression& e) {
  const Literal* lit = e.get_if<Kind::Literal>();
  if (!lit) return "<not a literal>";
  const auto* n = lit->get_if<Literal::Number>();
  return n ? n->_0 : "<not a number>";
}

TEST(Constructors, IntegerLiteral) {
  struct Case {
    std::int64_t value;
    const char* text;
  };
  // The sign is part of the literal's text. The smallest value matters because its magnitude does
  // not fit in an int64, so a conversion that negates first would overflow.
  const Case cases[] = {
      {0, "0"},
      {-1, "-1"},
      {42, "42"},
      {std::numeric_limits<std::int64_t>::max(), "9223372036854775807"},
      {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
  };
  for (const auto& c : cases) EXPECT_EQ(number_text(Expression::integer_literal(c.value)), c.text) << c.text;
}

TEST(Constructors, StringLiterals) {
  for (const std::string& text : {std::string(""), std::string("it's"), std::string("a\"b")}) {
    // The three factories must build the same literal. The text is kept as given: the quote in
    // it's is neither doubled nor escaped.
    for (const Expression& e : {Expression::string_literal(text), Expression::string_literal_cloned(text),
                                Expression::string_literal_owned(std::string(text))}) {
      const Literal* lit = e.get_if<Kind::Literal>();
      // Fatal, because the next lines dereference the pointer.
      ASSERT_NE(lit, nullptr);
      ASSERT_TRUE(lit->is<Literal::String>());
      EXPECT_EQ(lit->get_if<Literal::String>()->_0, text);
    }
  }
  // An empty string is not NULL.
  EXPECT_FALSE(Expression::string_literal("") == Expression::make<Kind::Null>());
}

TEST(Constructors, IdentifiersAndColumns) {
  Identifier id = make_identifier("a");
  EXPECT_EQ(id.name, "a");
  EXPECT_FALSE(id.quoted);
  EXPECT_TRUE(id.trailing_comments().empty());
  EXPECT_FALSE(id.span().has_value());
  EXPECT_TRUE(make_quoted_identifier("a").quoted);
  // Quoting takes part in equality, so a and "a" are different identifiers even though their names
  // match.
  EXPECT_FALSE(make_quoted_identifier("a") == id);

  Expression col = Expression::column("c");
  const Column& c = col.get<Kind::Column>();
  EXPECT_EQ(c.name.name, "c");
  EXPECT_FALSE(c.table().has_value());
  EXPECT_FALSE(c.join_mark());
  EXPECT_FALSE(c.inferred_type().has_value());
  // The column factories differ in how they take the name, not in the node they build.
  EXPECT_TRUE(Expression::column_owned("c") == col);
  EXPECT_TRUE(Expression::column_from_string(std::string("c")) == col);

  // The table comes first and the column second. Both are strings, so swapped arguments would
  // still compile; the reversed call below gives c.t and shows that the order is kept.
  Expression q = Expression::qualified_column("t", "c");
  const Column& qc = q.get<Kind::Column>();
  ASSERT_TRUE(qc.table().has_value());
  EXPECT_EQ(qc.table()->name, "t");
  EXPECT_EQ(qc.name.name, "c");
  EXPECT_EQ(display_text(q), "t.c");
  EXPECT_EQ(display_text(Expression::qualified_column("c", "t")), "c.t");
  EXPECT_TRUE(Expression::identifier("x").get<Kind::Identifier>() == make_identifier("x"));
}

TEST(Constructors, FunctionCall) {
  std::vector<Expression> args;
  args.push_back(Expression::column("a"));
  Function f = make_function("COALESCE", std::move(args));
  EXPECT_EQ(f.name, "COALESCE");
  ASSERT_EQ(f.args.size(), 1u);
  // One check for four flags: it fails if any of them is set by default.
  EXPECT_FALSE(f.distinct || f.use_bracket_syntax || f.no_parens || f.quoted);
  EXPECT_FALSE(f.span.has_value());
  EXPECT_FALSE(f.inferred_type.has_value());
}

TEST(Constructors, SelectBuilders) {
  // Each step returns the select for the next one. column() appends in call order, while from_()
  // and where_() set their clause.
  Select s = Select{}
                 .column(Expression::column("a"))
                 .column(Expression::column("b"))
                 .from_(Expression::identifier("t1"))
                 .where_(Expression::make<Kind::Boolean>(BooleanLiteral{true}));
  ASSERT_EQ(s.expressions.size(), 2u);
  EXPECT_EQ(s.expressions[1].get<Kind::Column>().name.name, "b");
  ASSERT_TRUE(s.from.has_value());
  ASSERT_EQ(s.from->expressions.size(), 1u);
  ASSERT_TRUE(s.where_clause.has_value());
  EXPECT_TRUE(s.where_clause->this_.is(Kind::Boolean));

  // FROM with two items is replaced by exactly one; WHERE is replaced.
  s.from->expressions.push_back(Expression::identifier("t2"));
  // The builder steps are called on the moved select, so the result has to be assigned back to s
  // before it is read again.
  s = std::move(s).from_(Expression::identifier("t3")).where_(Expression::make<Kind::Null>());
  ASSERT_EQ(s.from->expressions.size(), 1u);
  EXPECT_EQ(s.from->expressions[0].get<Kind::Identifier>().name, "t3");
  EXPECT_TRUE(s.where_clause->this_.is(Kind::Null));
}

TEST(Constructors, PseudocolumnNames) {
  struct Case {
    const char* name;
    std::optional<PseudocolumnKind> kind;
  };
  // The match ignores ASCII case but needs the whole name: a lacking or extra underscore, a
  // trailing space or a non-ASCII letter gives no kind.
  const Case cases[] = {
      {"ROWNUM", PseudocolumnKind::Rownum},
      {"rownum", PseudocolumnKind::Rownum},
      {"RowNum", PseudocolumnKind::Rownum},
      {"ROWID", PseudocolumnKind::Rowid},
      {"level", PseudocolumnKind::Level},
      {"SysDate", PseudocolumnKind::Sysdate},
      {"object_id", PseudocolumnKind::ObjectId},
      {"OBJECT_VALUE", PseudocolumnKind::ObjectValue},
      {"ROW_NUM", std::nullopt},
      {"OBJECTID", std::nullopt},
      {"", std::nullopt},
      {"ROWNUM ", std::nullopt},
      {"rown\xC3\xBCm", std::nullopt},
  };
  // The helper must return an empty optional for unknown names. Comparing optionals covers both
  // outcomes with one check.
  for (const auto& c : cases) EXPECT_EQ(pseudocolumn_kind_from_name(c.name), c.kind) << c.name;
}

TEST(DataTypes, DebugText) {
  struct Case {
    DataType type;
    const char* text;
  };
  // A type without fields renders as its bare name and one with fields as a record. An unset
  // optional stays visible as None, so DataType::Int{std::nullopt, true} still shows its length.
  Case cases[] = {
      {DataType{DataType::Boolean{}}, "Boolean"},
      {DataType{DataType::VarChar{10u, false}}, "VarChar { length: Some(10), parenthesized_length: false }"},
      {DataType{DataType::TextWithLength{0}}, "TextWithLength { length: 0 }"},
      {DataType{DataType::Text{}}, "Text"},
      {DataType{DataType::Int{std::nullopt, true}}, "Int { length: None, integer_spelling: true }"},
      {DataType{DataType::Enum{{"a", "b"}, {std::nullopt, std::nullopt}}},
       "Enum { values: [\"a\", \"b\"], assignments: [None, None] }"},
      {DataType{DataType::Custom{"GEOGRAPHY(POINT)"}}, "Custom { name: \"GEOGRAPHY(POINT)\" }"},
      {DataType{DataType::Unknown{}}, "Unknown"},
  };
  for (const auto& c : cases) EXPECT_EQ(debug_string(c.type), c.text);

  DataType::Object obj;
  // A field here is a tuple of name, type and flag, so it renders in parentheses and without field
  // names, unlike the StructField below.
  obj.fields.emplace_back("f", DataType{DataType::Date{}}, true);
  EXPECT_EQ(debug_string(DataType{std::move(obj)}),
            "Object { fields: [(\"f\", Date, true)], modifier: None }");
  // Key and value types are boxed because a type can contain further types. The box leaves no
  // trace in the text: the value reads Nullable { inner: Json }.
  DataType::Map map{Box<DataType>(DataType{DataType::String{}}),
                    Box<DataType>(DataType{DataType::Nullable{Box<DataType>(DataType{DataType::Json{}})}})};
  EXPECT_EQ(debug_string(DataType{std::move(map)}),
            "Map { key_type: String { length: None }, value_type: Nullable { inner: Json } }");
  DataType::Struct st;
  st.fields.push_back(StructField{"x", DataType{DataType::Uuid{}}, {}, std::string("c")});
  EXPECT_EQ(
      debug_string(DataType{std::move(st)}),
      "Struct { fields: [StructField { name: \"x\", data_type: Uuid, options: [], comment: Some(\"c\") }], "
      "nested: false }");
  // 40 variants, 0 being Boolean and 39 Unknown.
  EXPECT_EQ(std::variant_size_v<DataType::Variant>, 40u);
  // Pins the position in the variant. Inserting or moving an alternative shifts the index even
  // where the names stay the same.
  EXPECT_EQ(DataType{DataType::Unknown{}}.index(), 39u);
  // The display test below has at least one row for each of these 15 alternatives. A new one
  // changes this number and needs a row there.
  EXPECT_EQ(std::variant_size_v<Literal::Variant>, 15u);
  // A std::string on one side makes this compare characters, not pointers.
  EXPECT_EQ(DataType{DataType::Unknown{}}.variant_name(), std::string("Unknown"));

  // TRY_CAST shares the Cast payload; the node's kind tells the two apart.
  Cast cast;
  cast.this_ = Expression::column("a");
  cast.to = DataType{DataType::Decimal{10u, 2u}};
  Expression node = Expression::make<Kind::TryCast>(std::move(cast));
  // Searches for the type alone, which checks that it renders the same way when nested inside a
  // node.
  EXPECT_NE(debug_string(node).find("to: Decimal { precision: Some(10), scale: Some(2) }"),
            std::string::npos);
}

TEST(Literals, DisplayText) {
  struct Case {
    Literal lit;
    const char* text;
  };
  // Display text puts a literal's marks around its stored text and changes nothing inside: it's
  // becomes 'it's' with no doubled quote, and 1.50 keeps its zero. A triple-quoted string repeats
  // its own stored quote character three times on either side.
  Case cases[] = {
      {Literal{Literal::String{"it's"}}, "'it's'"},
      {Literal{Literal::Number{"1.50"}}, "1.50"},
      {Literal{Literal::HexString{"FF"}}, "X'FF'"},
      {Literal{Literal::HexNumber{"1F"}}, "0x1F"},
      {Literal{Literal::BitString{"101"}}, "B'101'"},
      {Literal{Literal::ByteString{"ab"}}, "b'ab'"},
      {Literal{Literal::NationalString{"n"}}, "N'n'"},
      {Literal{Literal::Date{"2024-01-01"}}, "DATE '2024-01-01'"},
      {Literal{Literal::Time{"10:00"}}, "TIME '10:00'"},
      {Literal{Literal::Timestamp{"t"}}, "TIMESTAMP 't'"},
      {Literal{Literal::Datetime{"d"}}, "DATETIME 'd'"},
      {Literal{Literal::TripleQuotedString{"ab", U'"'}}, "\"\"\"ab\"\"\""},
      {Literal{Literal::TripleQuotedString{"ab", U'\''}}, "'''ab'''"},
      {Literal{Literal::EscapeString{"a\\n"}}, "E'a\\n'"},
      {Literal{Literal::DollarString{"body"}}, "$$body$$"},
      {Literal{Literal::RawString{"r"}}, "r'r'"},
  };
  for (const auto& c : cases) EXPECT_EQ(display_text(c.lit), c.text);
}

TEST(Nodes, DisplayText) {
  Column qc;
  qc.name = make_identifier("c");
  qc.set_table(make_quoted_identifier("t"));
  Star star;
  // emplace() creates the list before the push, as the optional starts out empty. The exclusion
  // does not show: the expected text is a plain *.
  star.except.emplace().push_back(make_identifier("x"));
  // Built outside the table because it is needed again after the loop. The table row therefore
  // takes a clone.
  Expression fn = Expression::make<Kind::Function>(make_function("f", {}));
  struct Case {
    Expression node;
    std::string text;
  };
  // Simple nodes have a short form and a select is cut to "SELECT ...". Function and table nodes
  // fall back to their debug text, so those rows compute what they expect. A quote inside a quoted
  // identifier is not doubled.
  Case cases[] = {
      {Expression::string_literal("a'b"), "'a'b'"},
      {Expression::integer_literal(-7), "-7"},
      {Expression::make<Kind::Boolean>(BooleanLiteral{true}), "TRUE"},
      {Expression::make<Kind::Boolean>(BooleanLiteral{false}), "FALSE"},
      {Expression::make<Kind::Null>(), "NULL"},
      {Expression::identifier("plain"), "plain"},
      {Expression::make<Kind::Identifier>(make_quoted_identifier("we\"ird")), "\"we\"ird\""},
      {Expression::column("c"), "c"},
      {Expression::make<Kind::Column>(std::move(qc)), "\"t\".c"},
      {Expression::make<Kind::Star>(std::move(star)), "*"},
      {Expression::make<Kind::Select>(Select{}.column(Expression::column("a"))), "SELECT ..."},
      {fn.clone(), debug_string(fn)},
      {Expression::make<Kind::Table>(TableRef{}), debug_string(Expression::make<Kind::Table>(TableRef{}))},
  };
  for (const auto& c : cases) EXPECT_EQ(display_text(c.node), c.text);
  // rfind from position 0 yields 0 only if the text starts with this prefix. It pins the
  // fallback's actual wording, which the table row, comparing two computed texts, cannot do.
  EXPECT_EQ(display_text(fn).rfind("Function(Function { name: \"f\"", 0), 0u);
}

}  // namespace
}  // namespace vernatic
