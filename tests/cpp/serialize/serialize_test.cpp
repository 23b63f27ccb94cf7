// The structured-value form: written kind names, record and enum rules, omissions.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sql/ast/ast.hpp"
#include "sql/serialize/serialize.hpp"

namespace vernatic {
namespace {

using nlohmann::json;

// Sets just the name, so the expected texts below show quoted false, an empty comment list and no
// span for such an identifier.
Identifier ident(std::string name) {
  Identifier i;
  i.name = std::move(name);
  return i;
}

// Objects compare by key, so an expected text may list its keys in any order. Malformed text
// throws, which fails the test.
json parse(const char* text) { return json::parse(text); }

TEST(Serialize, WrittenKindNames) {
  struct Case {
    Kind kind;
    const char* name;
  };
  // A capital after the first letter is lowercased with an underscore before it; digits get none.
  // SHA2Digest thus gives s_h_a2_digest, and a run of capitals such as JSON falls apart into
  // j_s_o_n. NullIf and Nullif differ in one capital and so keep separate names.
  const std::vector<Case> cases = {
      {Kind::Literal, "literal"},
      {Kind::BracedWildcard, "braced_wildcard"},
      {Kind::ILike, "i_like"},
      {Kind::LTrim, "l_trim"},
      {Kind::PropertyEQ, "property_e_q"},
      {Kind::CurrentTimestampLTZ, "current_timestamp_l_t_z"},
      {Kind::JSONBContainsAnyTopKeys, "j_s_o_n_b_contains_any_top_keys"},
      {Kind::JSON, "j_s_o_n"},
      {Kind::SHA, "s_h_a"},
      {Kind::SHA2Digest, "s_h_a2_digest"},
      {Kind::MD5NumberLower64, "m_d5_number_lower64"},
      {Kind::Atan2, "atan2"},
      {Kind::RegrR2, "regr_r2"},
      {Kind::AIAgg, "a_i_agg"},
      {Kind::ReadCSV, "read_c_s_v"},
      {Kind::XMLKeyValueOption, "x_m_l_key_value_option"},
      {Kind::SHA2, "s_h_a2"},
      {Kind::Nvl2, "nvl2"},
      {Kind::Int64, "int64"},
      {Kind::NullIf, "null_if"},
      {Kind::Nullif, "nullif"},
      {Kind::NTile, "n_tile"},
      {Kind::Ntile, "ntile"},
  };
  for (const auto& c : cases) EXPECT_STREQ(written_kind_name(c.kind), c.name) << kind_name(c.kind);
}

TEST(Serialize, WrittenNamesAreDistinctAndNeverType) {
  std::vector<std::string> names;
  // Kinds are numbered from 1 up to and including kKindCount, so 0 is skipped.
  for (std::uint16_t i = 1; i <= kKindCount; ++i) names.push_back(written_kind_name(static_cast<Kind>(i)));
  // Sorting puts equal names side by side for adjacent_find, and binary_search needs the order
  // too.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
  // An interval unit given as an expression writes the node's kind name as a key beside "type"
  // (see IntervalUnits), so a kind of that name would collide with the tag.
  EXPECT_FALSE(std::binary_search(names.begin(), names.end(), "type"));
}

// The tree is a + 1. Each node is an object with its kind name as the single key and the payload
// below it. The column's name is an Identifier held directly, not a node, so it is written without
// a kind key.
TEST(Serialize, WorkedExampleSum) {
  BinaryOp op;
  op.left = Expression::column("a");
  op.right = Expression::integer_literal(1);
  Expression e = Expression::make<Kind::Add>(std::move(op));
  json want = parse(R"({"add": {"left": {"column": {"join_mark": false, "name": {"name": "a", "quoted": false,
      "trailing_comments": []}, "table": null, "trailing_comments": []}}, "left_comments": [],
      "operator_comments": [], "right": {"literal": {"literal_type": "number", "value": "1"}},
      "trailing_comments": []}})");
  json got = serialize(e);
  EXPECT_EQ(got, want);
  // keys come out sorted, and the text is the library's own
  EXPECT_EQ(json_text(got), got.dump());
  std::vector<std::string> keys;
  for (auto& [k, v] : got["add"].items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"left", "left_comments", "operator_comments", "right",
                                            "trailing_comments"}));
  // writing twice gives the same value and leaves the tree alone
  Expression copy = e.clone();
  EXPECT_EQ(serialize(e), got);
  EXPECT_TRUE(copy == e);
}

json ser(Expression e) { return serialize(e); }

TEST(Serialize, SmallForms) {
  struct Case {
    const char* name;
    json got;
    const char* want;
  };
  std::vector<Case> cases;
  // A payload with no fields writes null. Rank below does have fields; unset ones are left out,
  // and its object stays as {}.
  cases.push_back({"empty payload is null", ser(Expression::make<Kind::Null>()), R"({"null": null})"});
  cases.push_back({"pi", ser(Expression::make<Kind::Pi>()), R"({"pi": null})"});
  cases.push_back({"identifier without span", ser(Expression::make<Kind::Identifier>(ident("x"))),
                   R"({"identifier": {"name": "x", "quoted": false, "trailing_comments": []}})"});
  {
    Identifier i = ident("x");
    // The four numbers land in start, end, line and column, in that order. Without a span the key
    // is missing, as in the case above.
    i.set_span(Span{1, 2, 3, 4});
    cases.push_back({"identifier with span", ser(Expression::make<Kind::Identifier>(std::move(i))),
                     R"({"identifier": {"name": "x", "quoted": false, "trailing_comments": [],
                         "span": {"start": 1, "end": 2, "line": 3, "column": 4}}})"});
  }
  cases.push_back({"rank without fields written", ser(Expression::make<Kind::Rank>()), R"({"rank": {}})"});
  cases.push_back({"dense rank", ser(Expression::make<Kind::DenseRank>()), R"({"dense_rank": {}})"});
  {
    Rank r;
    // emplace() makes the list present but empty, which writes []. The absent list of the plain
    // rank case writes no key.
    r.order_by.emplace();
    cases.push_back({"rank with an empty present order", ser(Expression::make<Kind::Rank>(std::move(r))),
                     R"({"rank": {"order_by": []}})"});
  }
  {
    Select s;
    Limit l;
    l.this_ = Expression::integer_literal(5);
    s.limit = std::move(l);
    json j = ser(Expression::make<Kind::Select>(std::move(s)));
    cases.push_back({"limit keeps only this", j["select"]["limit"],
                     R"({"this": {"literal": {"literal_type": "number", "value": "5"}}})"});
    // the conditioned keys of Select are gone, the others stay with their empty values
    EXPECT_EQ(j["select"].size(), 26u);
    EXPECT_FALSE(j["select"].contains("prewhere"));
    EXPECT_FALSE(j["select"].contains("qualify_after_window"));
    EXPECT_TRUE(j["select"]["where_clause"].is_null());
    EXPECT_EQ(j["select"]["distinct"], false);
  }
  // An alternative without data writes as its bare name. One with data, as in the next case,
  // writes an object whose single key is that name.
  cases.push_back({"column position first", ser(Expression::make<Kind::ColumnPosition>(ColumnPosition{ColumnPosition::First{}})),
                   R"({"column_position": "First"})"});
  cases.push_back({"column position after",
                   ser(Expression::make<Kind::ColumnPosition>(ColumnPosition{ColumnPosition::After{ident("b")}})),
                   R"({"column_position": {"After": {"name": "b", "quoted": false, "trailing_comments": []}}})"});
  cases.push_back({"constraint without content", ser(Expression::make<Kind::ColumnConstraint>(
                                                     ColumnConstraint{ColumnConstraint::NotNull{}})),
                   R"({"column_constraint": "NotNull"})"});
  cases.push_back({"constraint with a node",
                   ser(Expression::make<Kind::ColumnConstraint>(
                       ColumnConstraint{ColumnConstraint::Default{Expression::integer_literal(0)}})),
                   R"({"column_constraint": {"Default": {"literal": {"literal_type": "number", "value": "0"}}}})"});
  {
    // The text and the quote character become a two-element array, and the char32_t quote is
    // written as a one-character string.
    Literal lit{Literal::TripleQuotedString{"ab", U'\''}};
    cases.push_back({"triple quoted literal", ser(Expression::make<Kind::Literal>(std::move(lit))),
                     R"({"literal": {"literal_type": "triple_quoted_string", "value": ["ab", "'"]}})"});
  }
  for (auto& c : cases) EXPECT_EQ(c.got, parse(c.want)) << c.name << ": " << c.got.dump();
}

// A column's seldom-set fields live in a block of their own: with or without it, the node
// writes, copies and compares as the record with every field in place did.
TEST(Serialize, ColumnSideFields) {
  struct Case {
    const char* name;
    std::function<void(Column&)> set;
    const char* want;
    // The expected state of side_ once set has run, which the written text cannot show.
    bool has_block;
  };
  const std::vector<Case> cases = {
      {"plain", [](Column&) {}, R"({"name": {"name": "c", "quoted": false, "trailing_comments": []},
        "table": null, "join_mark": false, "trailing_comments": []})", false},
      {"defaults written through the setters", [](Column& c) {
         // Handing a setter the default value must not create a block: after all four calls side_
         // is still empty.
         c.set_table(std::nullopt);
         c.set_join_mark(false);
         c.set_trailing_comments({});
         c.set_span(std::nullopt);
       }, R"({"name": {"name": "c", "quoted": false, "trailing_comments": []},
        "table": null, "join_mark": false, "trailing_comments": []})", false},
      {"a block set back to defaults", [](Column& c) {
         // The first call makes the block. The later ones bring its fields back to their defaults
         // but do not drop it, so has_block is true although the text is that of the plain column.
         c.set_join_mark(true);
         c.set_join_mark(false);
         c.set_table(ident("t"));
         c.set_table(std::nullopt);
       }, R"({"name": {"name": "c", "quoted": false, "trailing_comments": []},
        "table": null, "join_mark": false, "trailing_comments": []})", true},
      {"qualified", [](Column& c) { c.set_table(ident("t")); },
       R"({"name": {"name": "c", "quoted": false, "trailing_comments": []},
        "table": {"name": "t", "quoted": false, "trailing_comments": []}, "join_mark": false, "trailing_comments": []})",
       true},
      {"every field", [](Column& c) {
         c.set_table(ident("t"));
         c.set_join_mark(true);
         c.set_trailing_comments(std::vector<std::string>{"x"});
         c.set_span(Span{1, 2, 3, 4});
         c.set_inferred_type(DataType{DataType::Boolean{}});
         // This list belongs to the name's identifier, not to the column, so "n" and "x" must come
         // out at different levels.
         c.name.set_trailing_comments(std::vector<std::string>{"n"});
       }, R"({"name": {"name": "c", "quoted": false, "trailing_comments": ["n"]},
        "table": {"name": "t", "quoted": false, "trailing_comments": []}, "join_mark": true, "trailing_comments": ["x"],
        "span": {"start": 1, "end": 2, "line": 3, "column": 4}, "inferred_type": {"data_type": "boolean"}})", true},
  };
  const Expression plain = Expression::column("c");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Column col;
    col.name = ident("c");
    c.set(col);
    // Checked here because col is moved into the node next.
    EXPECT_EQ(static_cast<bool>(col.side_), c.has_block);
    const Expression e = Expression::make<Kind::Column>(std::move(col));
    EXPECT_EQ(serialize(e), json::parse(std::string(R"({"column": )") + c.want + "}")) << serialize(e).dump();
    const Expression copy = e.clone();
    EXPECT_TRUE(copy == e);
    EXPECT_EQ(serialize(copy), serialize(e));
    EXPECT_EQ(debug_string(copy), debug_string(e));
    // an all-default block is no difference; a field that is set is one
    const bool defaults = serialize(e) == serialize(plain);
    EXPECT_EQ(e == plain, defaults);
    EXPECT_EQ(debug_string(e) == debug_string(plain), defaults);
  }
  // the side fields of a copyable record copy with it
  Identifier a = ident("x");
  a.set_span(Span{1, 2, 3, 4});
  // The copy owns its span: setting b's end to 9 must leave a's end at 2, after which the two
  // compare unequal.
  Identifier b = a;
  b.span_mut()->end = 9;
  EXPECT_EQ(a.span()->end, 2u);
  EXPECT_FALSE(a == b);
}

TEST(Serialize, DataTypeForms) {
  struct Case {
    const char* name;
    DataType type;
    const char* want;
  };
  std::vector<Case> cases;
  cases.push_back({"boolean", DataType{DataType::Boolean{}}, R"({"data_type": "boolean"})"});
  // A missing length stays as null, while integer_spelling is left out when false; the next case
  // shows it when true.
  cases.push_back({"int", DataType{DataType::Int{}}, R"({"data_type": "int", "length": null})"});
  cases.push_back({"integer spelling", DataType{DataType::Int{std::nullopt, true}},
                   R"({"data_type": "int", "length": null, "integer_spelling": true})"});
  // Zero is a length like any other and must not be taken for a missing one.
  cases.push_back({"text of length 0", DataType{DataType::TextWithLength{0}},
                   R"({"data_type": "text_with_length", "length": 0})"});
  {
    // Array leaves out a missing dimension, whereas Vector below writes it as null, so the two
    // cannot share one rule.
    DataType::Array a;
    a.element_type = Box<DataType>(DataType{DataType::Int{}});
    cases.push_back({"array without dimension", DataType{std::move(a)},
                     R"({"data_type": "array", "element_type": {"data_type": "int", "length": null}})"});
  }
  cases.push_back({"vector without dimension", DataType{DataType::Vector{}},
                   R"({"data_type": "vector", "element_type": null, "dimension": null})"});
  cases.push_back({"interval without to", DataType{DataType::Interval{std::string("DAY"), std::nullopt}},
                   R"({"data_type": "interval", "unit": "DAY"})"});
  // An empty assignments list drops the key. Once one assignment is given, as in the next case, a
  // gap is written as null so that entries still line up with the values: "a" has "1" and "b" has
  // none.
  cases.push_back({"enum without assignments", DataType{DataType::Enum{{"a"}, {}}},
                   R"({"data_type": "enum", "values": ["a"]})"});
  cases.push_back({"enum with a missing assignment", DataType{DataType::Enum{{"a", "b"}, {std::string("1"), std::nullopt}}},
                   R"({"data_type": "enum", "values": ["a", "b"], "assignments": ["1", null]})"});
  for (auto& c : cases) {
    json got = serialize(Expression::make<Kind::DataType>(std::move(c.type)));
    // A list holding one pair led by a string becomes an object. The key data_type occurs twice,
    // outside as the node's kind and inside as the tag of the type.
    EXPECT_EQ(got, json({{"data_type", parse(c.want)}})) << c.name << ": " << got.dump();
  }
}

TEST(Serialize, IntervalUnits) {
  struct Case {
    const char* name;
    IntervalUnitSpec unit;
    const char* want;
  };
  std::vector<Case> cases;
  cases.push_back({"span", IntervalUnitSpec{IntervalUnitSpec::Span{IntervalSpan{IntervalUnit::Day, IntervalUnit::Second}}},
                   R"({"type": "span", "this": "Day", "expression": "Second"})"});
  cases.push_back({"simple plural", IntervalUnitSpec{IntervalUnitSpec::Simple{IntervalUnit::Day, true}},
                   R"({"type": "simple", "unit": "Day", "use_plural": true})"});
  // The node gets no key of its own to sit under: its kind key, here column, stands right beside
  // the type tag.
  cases.push_back({"expression", IntervalUnitSpec{IntervalUnitSpec::Expr{Expression::column("c")}},
                   R"({"type": "expr", "column": {"join_mark": false, "name": {"name": "c", "quoted": false,
                       "trailing_comments": []}, "table": null, "trailing_comments": []}})"});
  for (auto& c : cases) {
    Interval iv;
    iv.unit = std::move(c.unit);
    json got = serialize(Expression::make<Kind::Interval>(std::move(iv)));
    EXPECT_EQ(got["interval"]["unit"], parse(c.want)) << c.name << ": " << got.dump();
    EXPECT_TRUE(got["interval"]["this"].is_null());
  }
}

TEST(Serialize, StatementRecords) {
  {
    AlterIndex a;
    a.name = ident("i");
    // emplace_back returns the new action and emplace the chosen alternative, so _0 sets that
    // alternative's value in one statement.
    a.actions.emplace_back().v.emplace<AlterIndexAction::Rename>()._0 = ident("j");
    a.actions.emplace_back().v.emplace<AlterIndexAction::Visible>()._0 = false;
    json got = serialize(Expression::make<Kind::AlterIndex>(std::move(a)));
    EXPECT_EQ(got["alter_index"]["actions"],
              parse(R"([{"Rename": {"name": "j", "quoted": false, "trailing_comments": []}}, {"Visible": false}])"));
  }
  {
    CreateSequence s;
    // An explicit None bound writes the string "None"; a field left unset, such as cache below,
    // writes null.
    s.minvalue = SequenceBound{SequenceBound::None{}};
    s.maxvalue = SequenceBound{SequenceBound::Value{-10}};
    s.start = 5;
    json got = serialize(Expression::make<Kind::CreateSequence>(std::move(s)))["create_sequence"];
    EXPECT_EQ(got["minvalue"], "None");
    EXPECT_EQ(got["maxvalue"], parse(R"({"Value": -10})"));
    // The library's == compares numbers by value across its signed, unsigned and floating kinds,
    // so the kind needs checks of its own: -10 must be an integer, and 5 an unsigned one.
    EXPECT_TRUE(got["maxvalue"]["Value"].is_number_integer());
    EXPECT_TRUE(got["start"].is_number_unsigned());
    EXPECT_TRUE(got["cache"].is_null());
  }
  {
    CreateProcedure p;
    p.security = SqlSecurityKind::None;
    json without = serialize(Expression::make<Kind::CreateProcedure>(clone(p)))["create_procedure"];
    // Here false is written and true is left out, so a missing has_parens key stands for true.
    EXPECT_EQ(without["has_parens"], false);
    EXPECT_EQ(without["security"], "None");
    p.has_parens = true;
    json with = serialize(Expression::make<Kind::CreateProcedure>(std::move(p)))["create_procedure"];
    EXPECT_FALSE(with.contains("has_parens"));
  }
  {
    // ephemeral: no key, null, or a node
    ColumnDef c;
    c.name = ident("c");
    EXPECT_FALSE(serialize(Expression::make<Kind::ColumnDef>(clone(c)))["column_def"].contains("ephemeral"));
    // The field is an optional inside an optional. emplace() fills the outer one and leaves the
    // inner one empty, which gives null; an empty outer one gives no key at all.
    c.ephemeral.emplace();
    EXPECT_TRUE(serialize(Expression::make<Kind::ColumnDef>(clone(c)))["column_def"]["ephemeral"].is_null());
    c.ephemeral = std::optional<Expression>(Expression::integer_literal(1));
    json j = serialize(Expression::make<Kind::ColumnDef>(clone(c)))["column_def"];
    EXPECT_EQ(j["ephemeral"], parse(R"({"literal": {"literal_type": "number", "value": "1"}})"));
    // Unset fields of one record can differ: nullable stays as null, while visible has no key.
    EXPECT_TRUE(j["nullable"].is_null());
    EXPECT_FALSE(j.contains("visible"));
  }
  {
    FunctionSetOption o;
    o.name = "search_path";
    o.value = FunctionSetValue{FunctionSetValue::FromCurrent{}};
    CreateFunction f;
    f.set_options.push_back(std::move(o));
    json j = serialize(Expression::make<Kind::CreateFunction>(std::move(f)))["create_function"];
    EXPECT_EQ(j["set_options"], parse(R"([{"name": "search_path", "value": "FromCurrent"}])"));
  }
  {
    Insert ins;
    // Two rows of two values each: the list of lists must keep both levels.
    ins.values.resize(2);
    for (auto& row : ins.values) {
      row.push_back(Expression::integer_literal(1));
      row.push_back(Expression::integer_literal(2));
    }
    json j = serialize(Expression::make<Kind::Insert>(std::move(ins)))["insert"];
    ASSERT_EQ(j["values"].size(), 2u);
    EXPECT_EQ(j["values"][1].size(), 2u);
    EXPECT_FALSE(j.contains("settings"));
    EXPECT_FALSE(j.contains("hint"));
  }
}

TEST(Serialize, TextWithBytesThatAreNotUtf8) {
  // Byte 0xFF cannot occur in UTF-8, and the library's dump() throws on it by default. json_text
  // writes the replacement character U+FFFD, bytes EF BF BD, in its place.
  json j = serialize(Expression::column("a\xff"));
  EXPECT_EQ(j["column"]["name"]["name"], "a\xff");  // the value keeps the bytes
  std::string text = json_text(j);
  EXPECT_NE(text.find("a\xEF\xBF\xBD"), std::string::npos);
}

// Nodes held in lists of records and in nested lists land in their own slots.
TEST(Serialize, NodesInsideListsOfRecords) {
  AlterTable a;
  a.name.name.name = "t";
  AlterTableAction drop;
  auto& dp = drop.v.emplace<AlterTableAction::DropPartition>();
  // The first partition gets one pair and the second gets two. The values 1, 2 and c all differ,
  // so one that lands in another's slot shows up.
  dp.partitions.resize(2);
  dp.partitions[0].emplace_back(ident("p"), Expression::integer_literal(1));
  dp.partitions[1].emplace_back(ident("q"), Expression::integer_literal(2));
  dp.partitions[1].emplace_back(ident("r"), Expression::column("c"));
  a.actions.push_back(std::move(drop));
  json j = serialize(Expression::make<Kind::AlterTable>(std::move(a)))["alter_table"];
  const json& parts = j["actions"][0]["DropPartition"]["partitions"];
  ASSERT_EQ(parts.size(), 2u);
  // The indexes read partition, pair, then side: 0 for the name, 1 for the value. The value is a
  // full node with its kind key, the name a bare identifier record.
  EXPECT_EQ(parts[0][0][1], parse(R"({"literal": {"literal_type": "number", "value": "1"}})"));
  EXPECT_EQ(parts[1][0][0]["name"], "q");
  EXPECT_EQ(parts[1][1][1]["column"]["name"]["name"], "c");
  EXPECT_EQ(j["actions"][0]["DropPartition"]["if_exists"], false);
  EXPECT_FALSE(j.contains("algorithm"));
}

// A chain of 100,000 NOT operators: writing, printing and releasing must not recurse.
TEST(Serialize, DeepChain) {
  constexpr int kDepth = 100000;
  Expression e = Expression::column("x");
  // Builds from the inside out: each round moves the tree so far into a new NOT, so nothing is
  // copied and column x ends up at the bottom.
  for (int i = 0; i < kDepth; ++i) {
    UnaryOp u;
    u.this_ = std::move(e);
    e = Expression::make<Kind::Not>(std::move(u));
  }
  json j = serialize(e);
  // Keep to json_text here: the library's dump() recurses once per nested value, and so does its
  // ==. The checks below therefore look at the first three levels and the innermost name instead
  // of comparing whole values.
  std::string text = json_text(j);
  std::string head;
  for (int i = 0; i < 3; ++i) head += R"({"not":{"this":)";
  EXPECT_EQ(text.compare(0, head.size(), head), 0);
  EXPECT_NE(text.find(R"("name":"x")"), std::string::npos);
  { json again = serialize(e); }  // the library's own destructor on a deep value
  // j must be null afterwards, so its own destructor has nothing deep left to walk.
  release_json(std::move(j));
  EXPECT_TRUE(j.is_null());
}

}  // namespace
}  // namespace vernatic
