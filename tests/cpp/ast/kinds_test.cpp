// The node kinds: their order and payloads, and the generic operations on every kind.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "sql/ast/ast.hpp"

namespace vernatic {
namespace {

TEST(Kinds, DeclaredOrder) {
  // A literal number, so adding or removing a kind has to be acknowledged here and in the name
  // count of the next test.
  EXPECT_EQ(kKindCount, 924);
  struct Case {
    int number;
    const char* name;
  };
  // Samples spread over the whole range. A kind inserted in the middle shifts the later numbers,
  // so the first failing row narrows down where it went in.
  const Case cases[] = {
      {1, "Literal"},
      {2, "Boolean"},
      {3, "Null"},
      {8, "BracedWildcard"},
      {33, "And"},
      {66, "BitwiseNot"},
      {105, "DataType"},
      {110, "ConcatWs"},
      {351, "Typeof"},
      {374, "CreateTable"},
      {442, "ColumnPosition"},
      {452, "ColumnConstraint"},
      {609, "Reference"},
      {656, "CosineDistance"},
      {814, "JSONPathRoot"},
      {917, "Zipf"},
      {918, "Merge"},
      {922, "ReturnStmt"},
      {923, "TargetForm"},
      {924, "RowAssignment"},
  };
  // Each pair is checked both ways, number to name and name to number. The ASSERT protects the
  // dereference of k.
  for (const auto& c : cases) {
    EXPECT_STREQ(kind_name(static_cast<Kind>(c.number)), c.name) << c.number;
    auto k = kind_from_name(c.name);
    ASSERT_TRUE(k.has_value()) << c.name;
    EXPECT_EQ(static_cast<int>(*k), c.number);
  }
  // An unknown name and an empty one both give no kind rather than some default.
  EXPECT_FALSE(kind_from_name("NoSuchKind").has_value());
  EXPECT_FALSE(kind_from_name("").has_value());
}

// Every kind: a default payload clones to an equal node with the same debug text, and a
// node equals itself but no node of another kind.
TEST(Kinds, EveryKindClonesComparesAndRenders) {
  // Keyed by name, so two kinds sharing a name would collapse into one entry and leave fewer than
  // 924.
  std::map<std::string, int> names;
  for (std::uint16_t i = 1; i <= kKindCount; ++i) {
    Kind k = static_cast<Kind>(i);
    Expression e(k);
    ASSERT_EQ(e.kind(), k);
    ++names[e.kind_name()];
    Expression c = e.clone();
    EXPECT_EQ(c.kind(), k);
    EXPECT_TRUE(c == e) << e.kind_name();
    std::string text = debug_string(e);
    EXPECT_EQ(debug_string(c), text) << e.kind_name();
    // rfind with position 0 can match only at the start, which makes this a prefix test: the text
    // of an Upper node has to begin with "Upper(".
    EXPECT_EQ(text.rfind(std::string(e.kind_name()) + "(", 0), 0u) << text;
    EXPECT_EQ(text.back(), ')') << text;
    EXPECT_EQ(debug_string(c, true), debug_string(e, true)) << e.kind_name();
    // Compares with the kind just before, except that kind 1 has none and takes kind 2.
    Expression other(static_cast<Kind>(i == 1 ? 2 : i - 1));
    EXPECT_FALSE(e == other) << e.kind_name();
  }
  EXPECT_EQ(names.size(), 924u);
}

TEST(Kinds, SharedRecordsAreCarriedByTheirKinds) {
  // The pointer argument serves only to name the type T and is never read, so null will do. The
  // lambda builds a default node of each kind and counts those whose payload is a T.
  auto counter = []<typename T>(T*) {
    int n = 0;
    for (std::uint16_t i = 1; i <= kKindCount; ++i)
      if (Expression(static_cast<Kind>(i)).get_as<T>()) ++n;
    return n;
  };
  // The counts for the operator and function records equal the family sizes in kind_list_test.cpp,
  // here found from the payloads the nodes really hold.
  EXPECT_EQ(counter(static_cast<UnaryFunc*>(nullptr)), 89);
  EXPECT_EQ(counter(static_cast<BinaryOp*>(nullptr)), 36);
  EXPECT_EQ(counter(static_cast<BinaryFunc*>(nullptr)), 29);
  EXPECT_EQ(counter(static_cast<AggFunc*>(nullptr)), 28);
  EXPECT_EQ(counter(static_cast<VarArgFunc*>(nullptr)), 8);
  EXPECT_EQ(counter(static_cast<Cast*>(nullptr)), 3);
  EXPECT_EQ(counter(static_cast<UnaryOp*>(nullptr)), 3);
  EXPECT_EQ(counter(static_cast<WindowSpec*>(nullptr)), 2);
  EXPECT_EQ(counter(static_cast<QuantifiedExpr*>(nullptr)), 2);
  EXPECT_EQ(counter(static_cast<TableRef*>(nullptr)), 1);

  // The node is a temporary, so the pointer is good only within this statement. It is compared
  // with null and not kept.
  EXPECT_NE(Expression(Kind::Table).get_as<TableRef>(), nullptr);
  EXPECT_NE(Expression(Kind::Window).get_as<WindowSpec>(), nullptr);
  EXPECT_NE(Expression(Kind::WindowSpec).get_as<WindowSpec>(), nullptr);
  for (Kind k : {Kind::Cast, Kind::TryCast, Kind::SafeCast}) EXPECT_NE(Expression(k).get_as<Cast>(), nullptr);
  EXPECT_EQ(Expression(Kind::Upper).get_as<BinaryOp>(), nullptr);
}

TEST(Kinds, KindTellsSharedRecordsApart) {
  // The kind is a run-time value here, so the node is made with its default payload, which is then
  // overwritten through get_as. That works only for kinds that carry a UnaryFunc.
  auto make = [](Kind k) {
    UnaryFunc f;
    f.this_ = Expression::column("x");
    Expression e(k);
    *e.get_as<UnaryFunc>() = std::move(f);
    return e;
  };
  EXPECT_FALSE(make(Kind::Upper) == make(Kind::Lower));
  EXPECT_TRUE(make(Kind::Upper) == make(Kind::Upper));
  // The payload text is the same under both kinds.
  std::string upper = debug_string(make(Kind::Upper));
  std::string lower = debug_string(make(Kind::Lower));
  // Both kind names are five letters long, so dropping five characters leaves just the payload
  // part of each text.
  EXPECT_EQ(upper.substr(5), lower.substr(5));
  EXPECT_EQ(upper.substr(0, 5), "Upper");
}

TEST(Kinds, EqualityLooksAtEveryField) {
  Expression a = Expression::column("x");
  Expression b = Expression::column("x");
  EXPECT_TRUE(a == b);
  b.get<Kind::Column>().name.quoted = true;
  EXPECT_FALSE(a == b);  // differ only in quoting
  Expression c = Expression::column("x");
  c.get<Kind::Column>().set_table(make_identifier("t"));
  EXPECT_FALSE(a == c);
  Expression d = Expression::column("x");
  // A span holding default values is still a span, and must not compare equal to a column that has
  // none.
  d.get<Kind::Column>().set_span(Span{});
  EXPECT_FALSE(a == d);

  MatchRecognize absent, empty;
  // The emplace makes the list present but empty. Equality and the debug text both have to keep
  // that apart from an absent list.
  empty.partition_by.emplace();
  EXPECT_FALSE(absent == empty);
  EXPECT_NE(debug_string(absent), debug_string(empty));
  Star star_absent, star_empty;
  star_empty.except.emplace();
  EXPECT_FALSE(star_absent == star_empty);
}

TEST(Kinds, EmptyRecordKindsHoldNoPayload) {
  for (Kind k : {Kind::Null, Kind::RowNumber, Kind::Random, Kind::Pi, Kind::SessionUser,
                 Kind::AutoIncrementColumnConstraint, Kind::CommentColumnConstraint, Kind::JSONPathRoot}) {
    Expression e(k);
    // These records have no fields, so the node carries a null payload pointer. Code that follows
    // payload_ptr() has to allow for that, and the text still shows the name twice, as in
    // "Pi(Pi)".
    EXPECT_EQ(e.payload_ptr(), nullptr) << kind_name(k);
    EXPECT_EQ(debug_string(e), std::string(kind_name(k)) + "(" + kind_name(k) + ")");
  }
  EXPECT_EQ(debug_string(Expression()), "Null(Null)");
}

TEST(Kinds, EnumPayloads) {
  // Shows which alternative a default payload starts with: First for ColumnPosition and an empty
  // String for Literal.
  EXPECT_EQ(debug_string(Expression(Kind::ColumnPosition)), "ColumnPosition(First)");
  Expression after =
      Expression::make<Kind::ColumnPosition>(ColumnPosition{ColumnPosition::After{make_identifier("a")}});
  EXPECT_EQ(
      debug_string(after),
      "ColumnPosition(After(Identifier { name: \"a\", quoted: false, trailing_comments: [], span: None }))");
  EXPECT_EQ(debug_string(Expression::make<Kind::DataType>(DataType{DataType::Json{}})), "DataType(Json)");
  EXPECT_EQ(debug_string(Expression(Kind::Literal)), "Literal(String(\"\"))");
}

// The source of the assignment lives inside the payload that the assignment discards. The child
// has to be taken out before the old payload is released, or it would be read after its memory is
// gone.
TEST(Kinds, MovingANodeOutOfItsOwnSubtree) {
  UnaryOp op;
  op.this_ = Expression::column("inner");
  Expression e = Expression::make<Kind::Not>(std::move(op));
  // Assigning a child to its own ancestor must keep the child alive.
  e = std::move(e.get<Kind::Not>().this_);
  ASSERT_TRUE(e.is(Kind::Column));
  EXPECT_EQ(e.get<Kind::Column>().name.name, "inner");
}

TEST(Kinds, RecordsCloneDeeply) {
  Select s = Select{}.column(Expression::column("a")).from_(Expression::make<Kind::Table>(TableRef{}));
  Select c = clone(s);
  EXPECT_TRUE(c == s);
  // Changes the copy only. The two checks after it show that the copy now differs and that the
  // original still says "a", so no node is shared between them.
  c.expressions[0].get<Kind::Column>().name.name = "b";
  EXPECT_FALSE(c == s);
  EXPECT_EQ(s.expressions[0].get<Kind::Column>().name.name, "a");

  // An array of INT with dimension 3, whose element type sits behind a Box. The clone has to copy
  // what the Box holds, not just the outer type.
  DataType nested{DataType::Array{Box<DataType>(DataType{DataType::Int{std::nullopt, true}}), 3u}};
  DataType copy = clone(nested);
  EXPECT_TRUE(copy == nested);
  EXPECT_EQ(debug_string(copy),
            "Array { element_type: Int { length: None, integer_spelling: true }, dimension: Some(3) }");
  // Neither get_if can give null here, as the alternatives were fixed when nested was built. The
  // change lies two levels down, so the last check also proves that equality looks through the
  // Box.
  copy.get_if<DataType::Array>()->element_type->get_if<DataType::Int>()->integer_spelling = false;
  EXPECT_FALSE(copy == nested);
}

}  // namespace
}  // namespace vernatic
