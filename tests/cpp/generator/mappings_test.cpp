// The list mappings other subsystems call, the projection self-aliasing rewrite, the
// integer-shape test and the generation entry that turns failures into empty text.
#include "sql/generator/mappings.hpp"
#include "sql/pipeline/dialect_ops.hpp"
#include "test_util.hpp"

namespace vernatic::gentest {
namespace {

using namespace generator;

// Tests the list helpers declared in the mappings header, followed by projection aliasing, the
// integer-shape check and the generate call that gives empty text on failure. Most tests build a
// small list of expressions, pass it to one helper and compare a flattened text, in which a bar
// separates the items. Where the text would hide the result, the tests look at node kinds and
// argument counts instead. The inputs are built anew for the calls that consume them, so the tests
// share no state.
std::string texts(const std::vector<Expression>& items, std::optional<D> d = std::nullopt) {
  std::string out;
  for (const Expression& e : items) out += (out.empty() ? "" : " | ") + gen(e, d);
  return out;
}

// Joins name and value with an equals sign, so an entry without a name is still visible, as in =5.
std::string fields(const std::vector<StructFieldValue>& items) {
  std::string out;
  for (const auto& [name, value] : items) out += (out.empty() ? "" : " | ") + name + "=" + gen(value);
  return out;
}

TEST(ElementMappings, EmptyListsGiveEmptyLists) {
  EXPECT_TRUE(convert_array_calls({}).empty());
  EXPECT_TRUE(alias_columns_to_themselves({}).empty());
  EXPECT_TRUE(apply_output_names({}, {}).empty());
  EXPECT_TRUE(collect_mapped_nodes({}, {}).empty());
  EXPECT_TRUE(make_zip_fields({}, col("e1"), col("e2")).empty());
  // Rendering can fail, so the result is checked for success before the list inside is read; an
  // empty list is a success.
  auto hints = render_hints(Generator::create(), {});
  ASSERT_TRUE(hints);
  EXPECT_TRUE(hints->empty());
}

TEST(ElementMappings, ArrayCalls) {
  // A lambda, so that both conversions start from their own fresh copy of the same four calls.
  auto args = [] {
    return nodes(call("Array", nodes(num("1"), num("2"))), call("ARRAY", nodes(num("1"))), call("array", {}),
                 call("arrays", nodes(num("1"))));
  };
  auto all = convert_array_calls(args());
  ASSERT_EQ(all.size(), 4u);
  // The name matches in any case, but the call needs at least one argument: the empty array call
  // and the differently named arrays stay plain functions.
  EXPECT_TRUE(all[0].is(Kind::ArrayFunc));
  EXPECT_TRUE(all[0].get<Kind::ArrayFunc>().bracket_notation);
  EXPECT_FALSE(all[0].get<Kind::ArrayFunc>().use_list_keyword);
  EXPECT_EQ(all[0].get<Kind::ArrayFunc>().expressions.size(), 2u);
  EXPECT_TRUE(all[1].is(Kind::ArrayFunc));
  EXPECT_TRUE(all[2].is(Kind::Function));
  EXPECT_TRUE(all[3].is(Kind::Function));
  // This variant converts calls with exactly one argument. The first call has two and stays a
  // function here, though it was converted above.
  auto single = convert_single_array_calls(args());
  EXPECT_TRUE(single[0].is(Kind::Function));
  EXPECT_TRUE(single[1].is(Kind::ArrayFunc));
}

TEST(ElementMappings, ProjectionsAndNames) {
  // The alias is the bare column name without its table, and an item that is not a column passes
  // through.
  EXPECT_EQ(texts(alias_columns_to_themselves(nodes(col("t", "a"), num("1"))), D::PostgreSQL), "t.a AS a | 1");
  // The aliased expression is replaced by a reference to its alias, keeping the alias's quotes;
  // the sum itself is gone.
  EXPECT_EQ(texts(reference_alias_names(nodes(alias(bin<Kind::Add>(col("a"), num("1")), "total", true), col("b")))),
            "\"total\" | b");
  std::vector<Identifier> names;
  names.push_back(ident("x"));
  names.push_back(ident("new"));
  // Names are applied by position and replace an existing alias. With two names for three items,
  // the last item stays as it was.
  EXPECT_EQ(texts(apply_output_names(nodes(col("a"), alias(col("b"), "old"), col("c")), std::move(names))),
            "a AS x | b AS new | c");
  std::vector<Identifier> with_empty;
  with_empty.push_back(ident(""));
  with_empty.push_back(ident("y"));
  // An empty name gives no alias but still uses up its position, so y goes to the second item and
  // not the first.
  EXPECT_EQ(texts(apply_output_names(nodes(col("a"), col("b")), std::move(with_empty))), "a | b AS y");
  EXPECT_EQ(texts(name_struct_arguments(nodes(num("1"), num("2")), {std::string("a"), std::nullopt})), "1 AS a | 2");
  // Unlike the output names above, the items beyond the end of the name list are not carried over:
  // three arguments and one name give one item.
  EXPECT_EQ(texts(name_struct_arguments(nodes(num("1"), num("2"), num("3")), {std::nullopt})), "1");
}

TEST(ElementMappings, PartitionAndPlainColumns) {
  auto def = [](std::string name, bool quoted) {
    ColumnDef c;
    c.name = ident(name, quoted);
    return c;
  };
  std::vector<ColumnDef> defs;
  defs.push_back(def("id", true));
  defs.push_back(def("Day", false));
  defs.push_back(def("DAY", true));
  // Matching ignores case. The spelling comes from the requested name and the quoting from the
  // definitions, so ID keeps its capitals and gains quotes. The name day matches both an unquoted
  // and a quoted definition and comes out quoted; other matches none and stays bare.
  EXPECT_EQ(texts(make_partition_columns({"ID", "day", "other"}, defs)), "\"ID\" | \"day\" | other");
  // The names carry no quotes of their own. The ones around select appear when the text is
  // generated, because it is a reserved word.
  EXPECT_EQ(texts(make_plain_columns({"a", "select"}), D::PostgreSQL), "a | \"select\"");
}

TEST(ElementMappings, StructFieldsAndRows) {
  std::vector<std::pair<std::optional<std::string>, Expression>> entries;
  entries.emplace_back(std::nullopt,
                       Expression::make<Kind::NamedArgument>(NamedArgument{ident("a"), num("1"), NamedArgSeparator::DArrow}));
  entries.emplace_back(std::string("x"),
                       Expression::make<Kind::NamedArgument>(NamedArgument{ident("b"), num("2"), NamedArgSeparator::DArrow}));
  entries.emplace_back(std::nullopt, num("5"));
  // An entry without a name takes it from its named argument, leaving the plain value. An entry
  // that already has a name keeps it, and the whole named argument becomes the value, as in x=b =>
  // 2.
  EXPECT_EQ(fields(collect_struct_fields(entries)), "a=1 | x=b => 2 | =5");
  // Keys may be strings or identifiers. The number 1 is neither, so its entry is kept with an
  // empty name and the values stay lined up.
  EXPECT_EQ(fields(collect_mapped_nodes(nodes(str("a"), id_node("b"), num("1")), nodes(col("x"), col("y"), col("z")))),
            "a=x | b=y | =z");
  auto rows = structs_to_row_calls(nodes(struct_of({"a", ""}, nodes(num("1"), num("2"))), col("c")));
  ASSERT_EQ(rows.size(), 2u);
  // The struct's field names are dropped and its two values become the arguments of ROW; the
  // column beside it is untouched.
  EXPECT_EQ(rows[0].get<Kind::Function>().name, "ROW");
  EXPECT_EQ(rows[0].get<Kind::Function>().args.size(), 2u);
  EXPECT_TRUE(rows[1].is(Kind::Column));
  auto zip = make_zip_fields(nodes(col("a"), col("b"), col("c")), array({}), bin<Kind::Add>(col("__i"), num("1")));
  ASSERT_EQ(zip.size(), 3u);
  // Field names count from 1, so the third array gives $3.
  EXPECT_EQ(zip[0].first, "$1");
  EXPECT_EQ(zip[2].first, "$3");
  // Each field reads one array at the shared index. The array is wrapped in a COALESCE whose
  // second argument is the fallback passed in, here an empty array.
  const Subscript& s = zip[1].second.get<Kind::Subscript>();
  EXPECT_TRUE(s.this_.is(Kind::Coalesce));
  EXPECT_EQ(s.this_.get<Kind::Coalesce>().expressions.size(), 2u);
  EXPECT_EQ(gen(s.index), "__i + 1");
}

TEST(ElementMappings, WrappersAndTexts) {
  EXPECT_EQ(texts(wrap_each_in_is_null(nodes(col("a"), col("b"))), D::PostgreSQL), "a IS NULL | b IS NULL");
  EXPECT_EQ(texts(cast_each_to_varchar(nodes(col("a"), num("1")))), "CAST(a AS VARCHAR) | CAST(1 AS VARCHAR)");
  auto calls = wrap_each_in_call(nodes(col("a")), "ARRAY_LENGTH");
  EXPECT_EQ(calls[0].get<Kind::Function>().name, "ARRAY_LENGTH");
  EXPECT_EQ(calls[0].get<Kind::Function>().args.size(), 1u);

  std::vector<StructField> sf(2);
  sf[0].name = "a";
  sf[0].data_type = DataType(DataType::Int{});
  sf[1].data_type = DataType(DataType::Text{});
  auto type_text = [](const DataType& t) { return t.is<DataType::Int>() ? std::string("INT") : std::string("TEXT"); };
  // A field without a name shows how the two formats differ: the colon form leaves out name and
  // separator, while the blank form below keeps its separator and starts with a space.
  EXPECT_EQ(format_struct_fields_colon(sf, type_text), (std::vector<std::string>{"a: INT", "TEXT"}));
  EXPECT_EQ(format_struct_fields_blank(sf, type_text), (std::vector<std::string>{"a INT", " TEXT"}));
}

TEST(ElementMappings, CteQueriesAndHints) {
  std::vector<Cte> ctes(2);
  ctes[0].alias = ident("a");
  ctes[0].this_ = num("1");
  ctes[1].alias = ident("b");
  ctes[1].this_ = num("2");
  ctes[1].columns.push_back(ident("x"));
  // The callback ignores its argument and returns 9, so any query it was applied to is easy to
  // spot. The second CTE has a column list and keeps its own query.
  auto out = rewrite_cte_queries(std::move(ctes), [](Expression) { return num("9"); });
  EXPECT_EQ(gen(out[0].this_), "9");
  EXPECT_EQ(gen(out[1].this_), "2");

  GeneratorConfig level2 = config_of(D::MySQL);
  // At this level an unsupported node is written as a comment instead of ending the rendering at
  // once.
  level2.unsupported_level = UnsupportedLevel::FailAtEnd;
  Generator g = Generator::with_config(std::make_shared<const GeneratorConfig>(level2));
  auto hints = render_hints(g, nodes(id_node("select"), Expression(Kind::Hint)));
  ASSERT_TRUE(hints);
  EXPECT_EQ(*hints, (std::vector<std::string>{"`select`", "/* unsupported expression */"}));
  // The message about the unsupported hint is not left behind on the caller's generator.
  EXPECT_TRUE(g.unsupported_messages().empty());
  Generator strict = Generator::with_config(std::make_shared<const GeneratorConfig>(strict_config()));
  // One hint that cannot be written fails the whole list, although the column before it is fine.
  auto failing = render_hints(strict, nodes(col("a"), unwritable()));
  ASSERT_FALSE(failing);
  EXPECT_EQ(failing.error().to_string(), unwritable_error());
}

TEST(ProjectionSelfAliasing, BareNamesAliasedDerivedTablesToo) {
  Select inner = Select{}.column(col("x")).from_(table("u"));
  Column quoted;
  quoted.name = ident("Q", true);
  Select outer = Select{}
                     .column(col("t", "a"))
                     .column(Expression::make<Kind::Column>(std::move(quoted)))
                     .column(alias(col("b"), "kept"))
                     .column(star())
                     .column(num("1"));
  // The FROM clause is optional and must be created before its expressions are set.
  outer.from.emplace();
  outer.from->expressions = nodes(subquery(select_node(std::move(inner))), table("v"));
  Expression rewritten = alias_select_projections(select_node(std::move(outer)));
  // The rewrite also enters the derived table, where x becomes x AS x. Quotes are repeated in the
  // alias, and the existing alias, the star and the number are left alone.
  EXPECT_EQ(gen(rewritten, D::PostgreSQL),
            "SELECT t.a AS a, \"Q\" AS \"Q\", b AS kept, *, 1 FROM (SELECT x AS x FROM u), v");
  // Parentheses do not stop the rewrite, whereas the bare column further down is no query and
  // comes back unchanged.
  EXPECT_EQ(gen(alias_select_projections(paren(select_node(Select{}.column(col("c")))))), "(SELECT c AS c)");
  EXPECT_EQ(gen(alias_projection_by_name(id_node("n"))), "n AS n");
  EXPECT_EQ(gen(alias_select_projections(col("c"))), "c");
}

TEST(IntegerExpressions, ShapesThatCertainlyYieldIntegers) {
  auto round = [](Expression x, std::optional<Expression> decimals) {
    return Expression::make<Kind::Round>(RoundFunc{std::move(x), std::move(decimals)});
  };
  // Integer operands are not enough: division is refused, and so is ROUND with an explicit 0,
  // while ROUND without decimals is accepted. A remainder is accepted even with a column operand,
  // although a column alone is not, and a cast is judged by its target type.
  const std::pair<Expression, bool> cases[] = {
      {bin<Kind::Add>(num("1"), bin<Kind::Mul>(num("2"), num("3"))), true},
      {bin<Kind::Div>(num("1"), num("2")), false},
      {bin<Kind::Add>(num("1.0"), num("1")), false},
      {bin<Kind::Mod>(num("7"), col("x")), true},
      {round(num("2"), std::nullopt), true},
      {round(num("2"), num("0")), false},
      {cast(col("a"), DataType(DataType::BigInt{})), true},
      {cast(num("1"), DataType(DataType::Decimal{})), false},
      {col("a"), false},
      {un<Kind::Neg>(paren(num("3"))), true},
      {str("1"), false},
      {Expression::make<Kind::Abs>(UnaryFunc{num("1"), std::nullopt, {}}), true},
      {Expression::make<Kind::Floor>(FloorFunc{num("4"), num("2"), std::nullopt}), true},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(is_integer_expression(cases[i].first), cases[i].second) << "case " << i;
  Expression deep = num("1");
  // Nests 100000 additions on the left side. A check that made one nested call per level could run
  // out of stack here.
  for (int i = 0; i < 100000; ++i) deep = bin<Kind::Add>(std::move(deep), num("1"));
  EXPECT_TRUE(is_integer_expression(deep));
}

TEST(GenerateOrEmpty, TextOrNothing) {
  EXPECT_EQ(generate_or_empty(id_node("select"), D::MySQL), "`select`");
  EXPECT_EQ(generate_or_empty(str("it's"), D::BigQuery), "'it\\'s'");
  // A TOP ... PERCENT the target refuses outright.
  Select refused = Select{}.column(col("a"));
  refused.top = Top{num("10"), true, false, false};
  // A refusal comes back as empty text with no error, so a caller sees just that nothing was
  // produced.
  EXPECT_EQ(generate_or_empty(select_node(std::move(refused)), D::PostgreSQL), "");
  EXPECT_EQ(generate_or_empty(col("a"), D::Athena), "a");
}

}  // namespace
}  // namespace vernatic::gentest
