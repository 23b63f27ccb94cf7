// Array literals, STRUCT values, tuples, the struct field-name propagation and the element
// access, method call, lambda and named-argument forms.
#include "test_util.hpp"

namespace vernatic::gentest {
namespace {

// There are three forms: bare brackets for DuckDB, Snowflake and ClickHouse, ARRAY with brackets
// for PostgreSQL and BigQuery, and ARRAY with parentheses when no dialect is given. An empty array
// keeps its delimiters, and the word ARRAY follows the keyword case in both forms that have it.
TEST(ArrayLiterals, BracketsPerDialect) {
  EXPECT_EQ(gen(array({}), D::PostgreSQL), "ARRAY[]");
  EXPECT_EQ(gen(array({}), D::DuckDB), "[]");
  EXPECT_EQ(gen(array({})), "ARRAY()");
  EXPECT_EQ(gen(array(nodes(num("1"), num("2"))), D::Snowflake), "[1, 2]");
  EXPECT_EQ(gen(array(nodes(num("1"), num("2"))), D::ClickHouse), "[1, 2]");
  EXPECT_EQ(gen(array(nodes(num("1"))), D::BigQuery), "ARRAY[1]");
  EXPECT_EQ(gen_with(array(nodes(num("1"))), lower_keywords(D::PostgreSQL)), "array[1]");
  EXPECT_EQ(gen_with(array(nodes(num("1"))), lower_keywords()), "array(1)");
  Expression compact = Expression::make<Kind::ArrayConstructCompact>(ArrayConstructCompact{nodes(num("1"), col("a"))});
  EXPECT_EQ(gen(compact, D::Snowflake), "ARRAY_CONSTRUCT_COMPACT(1, a)");
}

TEST(ArrayLiterals, LaterStructsTakeTheFirstOnesFieldNames) {
  // The second struct has no names of its own. DuckDB and Spark give it the names of the first by
  // position, so 3 becomes a and 4 becomes b, while PostgreSQL and BigQuery leave it as it was
  // built.
  auto structs = [] {
    return array(nodes(struct_of({"a", "b"}, nodes(num("1"), num("2"))), struct_of({}, nodes(num("3"), num("4")))));
  };
  EXPECT_EQ(gen(structs(), D::DuckDB), "[{'a': 1, 'b': 2}, {'a': 3, 'b': 4}]");
  EXPECT_EQ(gen(structs(), D::Spark), "ARRAY(STRUCT(1 AS a, 2 AS b), STRUCT(3 AS a, 4 AS b))");
  EXPECT_EQ(gen(structs(), D::PostgreSQL), "ARRAY[STRUCT(1 AS a, 2 AS b), STRUCT(3, 4)]");
  EXPECT_EQ(gen(structs(), D::BigQuery), "ARRAY[STRUCT(1 AS a, 2 AS b), STRUCT(3, 4)]");
}

TEST(StructFieldNames, Propagation) {
  // Joins the field names into one string, with a question mark for a field without a name, so a
  // single unnamed field reads "?,". It applies only to Struct elements; the others are checked by
  // their kind.
  auto names = [](const Expression& e) {
    std::string out;
    for (const auto& f : e.get<Kind::Struct>().fields) out += (f.first ? *f.first : std::string("?")) + ",";
    return out;
  };
  {
    // The first element supplies a and b. In the second, x stays and the empty name is filled by
    // position with b. The third has one field against two names and is left unnamed. NULL and the
    // column pass through in their places.
    auto out = generator::propagate_struct_field_names(
        nodes(struct_of({"a", "b"}, nodes(num("1"), num("2"))), struct_of({"x", ""}, nodes(num("3"), num("4"))),
              struct_of({}, nodes(num("5"))), Expression::make<Kind::Null>(), col("c")));
    // An assertion and not an expectation, because the checks below index the result up to 4.
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(names(out[0]), "a,b,");
    EXPECT_EQ(names(out[1]), "x,b,");
    EXPECT_EQ(names(out[2]), "?,");
    EXPECT_TRUE(out[3].is(Kind::Null));
    EXPECT_TRUE(out[4].is(Kind::Column));
  }
  {
    // An unnamed first element, or an empty one, names nothing.
    auto out = generator::propagate_struct_field_names(
        nodes(struct_of({}, nodes(num("1"))), struct_of({}, nodes(num("2")))));
    EXPECT_EQ(names(out[1]), "?,");
    // Structs without any fields also keep their number in the result; none is dropped.
    auto empty = generator::propagate_struct_field_names(nodes(struct_of({}, {}), struct_of({}, {})));
    EXPECT_EQ(empty.size(), 2u);
    EXPECT_TRUE(generator::propagate_struct_field_names({}).empty());
  }
  {
    // STRUCT(...) calls: later calls get their bare arguments aliased.
    auto first = call("struct", nodes(alias(num("1"), "a"), alias(num("2"), "b")));
    // The extra members are set to check that the call survives the rewriting of its arguments:
    // its name, the distinct flag and the trailing comments must all come out as they went in.
    Function later;
    later.name = "STRUCT";
    later.args = nodes(num("3"), alias(num("4"), "y"));
    later.distinct = true;
    later.trailing_comments = {"kept"};
    auto out = generator::propagate_struct_field_names(
        nodes(std::move(first), Expression::make<Kind::Function>(std::move(later))));
    const Function& f = out[1].get<Kind::Function>();
    EXPECT_EQ(f.name, "STRUCT");
    EXPECT_TRUE(f.distinct);
    EXPECT_EQ(f.trailing_comments, std::vector<std::string>{"kept"});
    ASSERT_EQ(f.args.size(), 2u);
    // By position the bare 3 gets the first name, a, as an unquoted alias. The second argument
    // already has the alias y and keeps it in place of b.
    EXPECT_EQ(f.args[0].get<Kind::Alias>().alias.name, "a");
    EXPECT_FALSE(f.args[0].get<Kind::Alias>().alias.quoted);
    EXPECT_EQ(f.args[1].get<Kind::Alias>().alias.name, "y");
  }
}

TEST(StructValues, FormsPerDialect) {
  // An empty name means an unnamed field. Snowflake and DuckDB need a key for each value, so the
  // field's zero-based position supplies one and the first field becomes _0. BigQuery can leave a
  // field unnamed and writes just the value.
  auto mixed = [] { return struct_of({"", "x"}, nodes(num("1"), num("2"))); };
  EXPECT_EQ(gen(mixed(), D::Snowflake), "OBJECT_CONSTRUCT('_0', 1, 'x', 2)");
  EXPECT_EQ(gen(mixed(), D::DuckDB), "{'_0': 1, 'x': 2}");
  EXPECT_EQ(gen(mixed(), D::BigQuery), "STRUCT(1, 2 AS x)");
  EXPECT_EQ(gen(struct_of({"first-name", "a b"}, nodes(num("1"), num("2"))), D::Spark),
            "STRUCT(1 AS `first-name`, 2 AS `a b`)");
  // Every target quotes a field name that would not read back as itself.
  EXPECT_EQ(gen(struct_of({"first-name"}, nodes(num("1"))), D::BigQuery), "STRUCT(1 AS `first-name`)");
  EXPECT_EQ(gen(struct_of({"first-name", "plain"}, nodes(num("1"), num("2")))), "STRUCT(1 AS \"first-name\", 2 AS plain)");
  EXPECT_EQ(gen(struct_of({}, {})), "STRUCT()");
  EXPECT_EQ(gen(struct_of({}, {}), D::Snowflake), "OBJECT_CONSTRUCT()");
  EXPECT_EQ(gen(struct_of({}, {}), D::DuckDB), "{}");
  EXPECT_EQ(gen_with(mixed(), lower_keywords(D::Snowflake)), "object_construct('_0', 1, 'x', 2)");
  // A key is a string literal: a quote in a field name cannot end it.
  EXPECT_EQ(gen(struct_of({"it's"}, nodes(num("1"))), D::DuckDB), "{'it''s': 1}");
}

TEST(Tuples, OneLineAndMeasured) {
  EXPECT_EQ(gen(tuple(nodes(num("1"), num("2")))), "(1, 2)");
  EXPECT_EQ(gen(tuple({})), "()");
  // A single item of 100 bytes stays on one line even in pretty mode.
  EXPECT_EQ(gen(tuple(nodes(col(std::string(100, 'c')))), std::nullopt, true), "(" + std::string(100, 'c') + ")");
  // The width counts the items alone: 40 + 40 = 80 still fits, although the whole line with its
  // parentheses and separator is 84 long. The next case has 40 + 41 = 81 and breaks.
  EXPECT_EQ(gen(tuple(nodes(col(std::string(40, 'a')), col(std::string(40, 'b')))), std::nullopt, true),
            "(" + std::string(40, 'a') + ", " + std::string(40, 'b') + ")");
  EXPECT_EQ(gen(tuple(nodes(col(std::string(40, 'a')), col(std::string(41, 'b')))), std::nullopt, true),
            "(\n  " + std::string(40, 'a') + ",\n  " + std::string(41, 'b') + "\n)");
}

TEST(ElementAccess, SubscriptsAndSlices) {
  auto subscript = [](Expression receiver, Expression index) {
    return Expression::make<Kind::Subscript>(Subscript{std::move(receiver), std::move(index)});
  };
  // An absent bound writes nothing, but its colon stays. The second colon appears only with a
  // step, so a step of 2 alone gives [::2] and a slice with nothing set gives [:].
  auto slice = [](std::optional<Expression> a, std::optional<Expression> b, std::optional<Expression> step) {
    return Expression::make<Kind::Slice>(Slice{std::move(a), std::move(b), std::move(step)});
  };
  EXPECT_EQ(gen(subscript(col("a"), num("1")), D::DuckDB), "a[1]");
  EXPECT_EQ(gen(subscript(col("a"), slice(num("1"), num("2"), std::nullopt))), "a[1:2]");
  EXPECT_EQ(gen(subscript(col("a"), slice(std::nullopt, std::nullopt, num("2")))), "a[::2]");
  EXPECT_EQ(gen(subscript(col("a"), slice(std::nullopt, std::nullopt, std::nullopt))), "a[:]");
  // This node holds the receiver and the bounds together, and gives the same text as a Subscript
  // over an empty Slice.
  ArraySlice s;
  s.this_ = col("a");
  EXPECT_EQ(gen(Expression::make<Kind::ArraySlice>(std::move(s))), "a[:]");
  ArraySlice bounded;
  bounded.this_ = col("a");
  bounded.start = num("2");
  EXPECT_EQ(gen(Expression::make<Kind::ArraySlice>(std::move(bounded))), "a[2:]");
  EXPECT_EQ(gen(Expression::make<Kind::AtIndex>(AtIndex{col("a"), num("1")})), "a AT 1");
  EXPECT_EQ(gen_with(Expression::make<Kind::AtIndex>(AtIndex{col("a"), num("1")}), lower_keywords()), "a at 1");
}

TEST(ElementAccess, ArrowExtractionReceiversAreParenthesised) {
  // The extraction's own text comes from the JSON function writers; what is tested here is only
  // whether the access opens a parenthesis before it, so the text may stop after that.
  auto text_of = [](Expression e) {
    // The generator has to outlive the call, as its output_text() is read when generate fails.
    Generator g = Generator::create();
    auto r = g.generate(e);
    return r ? *r : g.output_text();
  };
  auto extraction = [](Kind k, bool arrow) {
    JsonExtractFunc j;
    j.this_ = col("doc");
    j.path = str("$.a");
    j.arrow_syntax = arrow;
    // Both kinds share one payload type, but the kind is a template argument, so a value known
    // only at run time has to be turned into two separate calls.
    return k == Kind::JsonExtract ? Expression::make<Kind::JsonExtract>(std::move(j))
                                  : Expression::make<Kind::JsonExtractScalar>(std::move(j));
  };
  auto subscript = [&](Kind k, bool arrow) {
    return Expression::make<Kind::Subscript>(Subscript{extraction(k, arrow), num("0")});
  };
  auto array_slice = [&](Kind k, bool arrow) {
    ArraySlice s;
    s.this_ = extraction(k, arrow);
    return Expression::make<Kind::ArraySlice>(std::move(s));
  };
  // substr(0, 1) also works on an empty string, where it returns an empty one. Subscript opens a
  // parenthesis for JsonExtract in arrow form, and ArraySlice does so for both extraction kinds.
  EXPECT_EQ(text_of(subscript(Kind::JsonExtract, true)).substr(0, 1), "(");
  EXPECT_NE(text_of(subscript(Kind::JsonExtract, false)).substr(0, 1), "(");
  EXPECT_NE(text_of(subscript(Kind::JsonExtractScalar, true)).substr(0, 1), "(");
  EXPECT_EQ(text_of(array_slice(Kind::JsonExtract, true)).substr(0, 1), "(");
  EXPECT_EQ(text_of(array_slice(Kind::JsonExtractScalar, true)).substr(0, 1), "(");
  EXPECT_NE(text_of(array_slice(Kind::JsonExtractScalar, false)).substr(0, 1), "(");
}

TEST(CallSyntax, MethodsLambdasNamedArguments) {
  // The quoted flag alone decides whether the method name is quoted: the unquoted Do It is written
  // as it stands. When quoted, it takes the marks of the target, which are brackets for T-SQL,
  // backticks for MySQL and double quotes without a dialect.
  auto method = [](bool quoted, std::vector<Expression> args) {
    MethodCall m;
    m.this_ = col("obj");
    m.method = ident("Do It", quoted);
    m.args = std::move(args);
    return Expression::make<Kind::MethodCall>(std::move(m));
  };
  EXPECT_EQ(gen(method(false, {})), "obj.Do It()");
  EXPECT_EQ(gen(method(true, nodes(num("1"), num("2"))), D::TSQL), "obj.[Do It](1, 2)");
  EXPECT_EQ(gen(method(true, {}), D::MySQL), "obj.`Do It`()");
  EXPECT_EQ(gen(method(true, {})), "obj.\"Do It\"()");

  // In arrow form one parameter stands bare, while none or several are put in parentheses. The
  // colon form writes LAMBDA and a list without parentheses, so an empty list leaves two spaces
  // before the colon.
  auto lambda = [](std::vector<Identifier> params, bool colon) {
    LambdaExpr l;
    l.parameters = std::move(params);
    l.body = bin<Kind::Add>(col("x"), num("1"));
    l.colon = colon;
    return Expression::make<Kind::Lambda>(std::move(l));
  };
  EXPECT_EQ(gen(lambda({ident("x")}, false)), "x -> x + 1");
  EXPECT_EQ(gen(lambda({ident("x"), ident("y")}, false)), "(x, y) -> x + 1");
  EXPECT_EQ(gen(lambda({}, false)), "() -> x + 1");
  EXPECT_EQ(gen(lambda({ident("x"), ident("y")}, true)), "LAMBDA x, y : x + 1");
  EXPECT_EQ(gen(lambda({}, true)), "LAMBDA  : x + 1");
  EXPECT_EQ(gen_with(lambda({ident("x")}, true), lower_keywords()), "lambda x : x + 1");
  // A parameter name that is a reserved word is quoted like any other identifier.
  EXPECT_EQ(gen(lambda({ident("select")}, false), D::DuckDB), "\"select\" -> x + 1");
  // A lambda is refused with an error for PostgreSQL, so no rewritten or partial expression is
  // returned.
  EXPECT_EQ(gen_error(lambda({ident("x")}, false), D::PostgreSQL),
            "Unsupported: a lambda expression (x -> ...) is not supported in postgresql");

  // The separator is stored in the node, and each of the three is written as it was chosen, with
  // no dialect involved.
  const std::pair<NamedArgSeparator, const char*> separators[] = {
      {NamedArgSeparator::DArrow, "a => 1"}, {NamedArgSeparator::ColonEq, "a := 1"}, {NamedArgSeparator::Eq, "a = 1"}};
  for (const auto& [sep, out] : separators)
    EXPECT_EQ(gen(Expression::make<Kind::NamedArgument>(NamedArgument{ident("a"), num("1"), sep})), out);

  // The second member is the ordering for OVER; when it is absent the whole OVER part is left out.
  EXPECT_EQ(gen(Expression::make<Kind::NextValueFor>(NextValueFor{col("seq"), std::nullopt})), "NEXT VALUE FOR seq");
  EXPECT_EQ(gen_with(Expression::make<Kind::NextValueFor>(NextValueFor{col("seq"), col("id")}), lower_keywords()),
            "next value for seq over (id)");
  EXPECT_EQ(gen(Expression::make<Kind::TableArgument>(TableArgument{"TABLE", table("t")})), "TABLE t");
  // The leading word is free text, yet it is treated as a keyword: Model becomes model under the
  // lower-case setting.
  EXPECT_EQ(gen_with(Expression::make<Kind::TableArgument>(TableArgument{"Model", table("t")}), lower_keywords()),
            "model t");
}

}  // namespace
}  // namespace vernatic::gentest
