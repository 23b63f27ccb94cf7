// The kinds list of the schema (kinds.inc): its rows agree with the kinds, their payloads
// and families, and the named groups keep the numbering the kinds have always had.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "sql/ast/ast.hpp"
#include "sql/ast/kind_info.hpp"

namespace vernatic {
namespace {

// One row of kinds.inc, with its columns kept as text. payload_id comes from the payload type
// instead of its spelling, so name and type can be checked separately.
struct Row {
  Kind kind;
  const char* name;
  const char* payload;
  const char* family;
  std::uint16_t payload_id;
};

// Including the list with QL_KIND defined turns each row into one initializer. The vector is a
// function-local static, so it is built on the first call and shared by the tests that follow.
const std::vector<Row>& rows() {
  static const std::vector<Row> r = {
#define QL_KIND(Name, Payload, Family) {Kind::Name, #Name, #Payload, #Family, PayloadId<Payload>::value},
#include "sql/ast/kinds.inc"
  };
  return r;
}

TEST(KindList, OneRowPerKindInDeclaredOrder) {
  // Fatal on purpose: the loop uses i + 1 as an index into the payload tables, which a list of the
  // wrong length could overrun.
  ASSERT_EQ(rows().size(), kKindCount);
  for (std::size_t i = 0; i < rows().size(); ++i) {
    const Row& r = rows()[i];
    // Row 0 must be kind 1, row 1 kind 2 and so on, so the order of the rows is the numbering.
    EXPECT_EQ(static_cast<std::size_t>(r.kind), i + 1) << r.name;
    EXPECT_STREQ(kind_name(r.kind), r.name);
    // The payload column names the type the kind really carries.
    EXPECT_EQ(ast_detail::kPayloadIds[i + 1], r.payload_id) << r.name << " " << r.payload;
    // An empty name in the table stands for a payload that is a plain Expression, while the row
    // spells that type out.
    const std::string declared = ast_detail::kPayloadNames[i + 1];
    EXPECT_EQ(declared.empty() ? std::string("Expression") : declared, r.payload) << r.name;
  }
}

TEST(KindList, FamiliesAreTheKindsOfTheirRecord) {
  std::map<std::string, std::string> family_payload;
// Here the family rows are expanded instead of the kind rows, each becoming one statement that
// fills the map.
#define QL_KIND_FAMILY(Family, Payload) family_payload[#Family] = #Payload;
#include "sql/ast/kinds.inc"
  EXPECT_EQ(family_payload, (std::map<std::string, std::string>{{"BinaryOperator", "BinaryOp"},
                                                                 {"UnaryOperator", "UnaryOp"},
                                                                 {"UnaryFunction", "UnaryFunc"},
                                                                 {"BinaryFunction", "BinaryFunc"},
                                                                 {"Aggregate", "AggFunc"},
                                                                 {"VariadicFunction", "VarArgFunc"}}));
  std::map<std::string, int> sizes;
  for (const Row& r : rows()) {
    const std::string family = r.family;
    EXPECT_STREQ(kind_family_name(kind_family(r.kind)), r.family) << r.name;
    if (family == "None") {
      // The reverse check: a kind outside the families may not carry a family's record. The
      // continue also keeps operator[] below from adding an empty entry for "None", which later
      // passes of this loop would then compare against.
      for (const auto& [f, p] : family_payload) EXPECT_NE(p, r.payload) << r.name << " carries a family's record";
      continue;
    }
    EXPECT_EQ(family_payload[family], r.payload) << r.name;
    ++sizes[family];
  }
  // Exact sizes, so a kind that joins or leaves a family needs its number changed here, and also
  // in the counts by payload type in kinds_test.cpp.
  EXPECT_EQ(sizes, (std::map<std::string, int>{{"BinaryOperator", 36},
                                               {"UnaryOperator", 3},
                                               {"UnaryFunction", 89},
                                               {"BinaryFunction", 29},
                                               {"Aggregate", 28},
                                               {"VariadicFunction", 8}}));
  struct Case {
    Kind kind;
    KindFamily family;
  };
  // Spot checks of kind_family against the enum values themselves, where the loop above compared
  // names. Three kinds without a family are included.
  for (const Case& c : {Case{Kind::Add, KindFamily::BinaryOperator}, Case{Kind::Is, KindFamily::BinaryOperator},
                        Case{Kind::Not, KindFamily::UnaryOperator}, Case{Kind::Upper, KindFamily::UnaryFunction},
                        Case{Kind::Power, KindFamily::BinaryFunction}, Case{Kind::Sum, KindFamily::Aggregate},
                        Case{Kind::Coalesce, KindFamily::VariadicFunction}, Case{Kind::Like, KindFamily::None},
                        Case{Kind::Select, KindFamily::None}, Case{Kind::Null, KindFamily::None}})
    EXPECT_EQ(kind_family(c.kind), c.family) << kind_name(c.kind);
}

// The groups replace numbered comments of the schema; these numbers are those comments', so
// a kind inserted in the wrong place, or a group moved, shows here.
TEST(KindList, GroupsKeepTheirNumbers) {
  struct Case {
    const char* group;
    int first;
    int last;
  };
  // Both ends are inclusive: Queries runs from 9 to 28 and holds 20 kinds. Inserting a kind shifts
  // the end of its group and both ends of each later one.
  const std::vector<Case> want = {
      {"LiteralsAndReferences", 1, 8}, {"Queries", 9, 28},          {"AliasCastCase", 29, 32},
      {"BinaryOperators", 33, 63},     {"UnaryOperators", 64, 66},  {"Predicates", 67, 75},
      {"FunctionCalls", 76, 78},       {"QueryClauses", 79, 104},   {"Constructors", 105, 109},
      {"Functions", 110, 351},         {"FurtherExpressions", 352, 373}, {"Statements", 374, 438},
      {"LiteralForms", 439, 442},      {"ColumnsAndConstraints", 443, 476}, {"ClauseElements", 477, 508},
      {"PropertiesAndRelated", 509, 608}, {"FurtherElements", 609, 655}, {"MoreFunctions", 656, 917},
      {"MergeAndLast", 918, 924},
  };
  // Stops the test before the loop would index kKindRanges past its end.
  ASSERT_EQ(std::size(kKindRanges), want.size());
  // The number the next group has to start with. After LiteralsAndReferences ends at 8 it becomes
  // 9, so a gap or an overlap between groups fails at the group where it occurs.
  int next = 1;
  for (std::size_t i = 0; i < want.size(); ++i) {
    const KindRange& r = kKindRanges[i];
    EXPECT_STREQ(r.name, want[i].group);
    // The value of a KindGroup is also its position in kKindRanges, so the enum and the table must
    // keep the same order.
    EXPECT_EQ(static_cast<int>(r.group), static_cast<int>(i));
    EXPECT_EQ(static_cast<int>(r.first), want[i].first) << r.name;
    EXPECT_EQ(static_cast<int>(r.last), want[i].last) << r.name;
    EXPECT_EQ(static_cast<int>(r.first), next) << r.name << " does not follow the group before it";
    next = static_cast<int>(r.last) + 1;
  }
  // The last group ends at the last kind, so the groups together cover the whole numbering.
  EXPECT_EQ(next, kKindCount + 1);

  // Lookups from a kind back to its group. Literal, number 1, opens the first range, and Typeof,
  // number 351, closes Functions, so both ends of a range are tried.
  EXPECT_EQ(kind_range(Kind::Literal).group, KindGroup::LiteralsAndReferences);
  EXPECT_EQ(kind_range(Kind::ExtendsRight).group, KindGroup::BinaryOperators);
  EXPECT_EQ(kind_range(Kind::Not).group, KindGroup::UnaryOperators);
  EXPECT_EQ(kind_range(Kind::Typeof).group, KindGroup::Functions);
  EXPECT_EQ(kind_range(Kind::ReturnStmt).group, KindGroup::MergeAndLast);
}

// A switch built from the rows covers every kind; a missing row would leave its kind out.
TEST(KindList, RowsBuildASwitch) {
  // The switch gets one case per row. A kind listed twice would not compile, as case values must
  // be distinct.
  auto group_of = [](Kind k) -> std::string {
    switch (k) {
#define QL_KIND(Name, Payload, Family) \
  case Kind::Name:                     \
    return kind_range(Kind::Name).name;
#include "sql/ast/kinds.inc"
    }
    // Reached only by a kind that has no row. The empty string would then enter the set below as a
    // 20th member beside the 19 group names, and the size check would fail.
    return "";
  };
  std::set<std::string> groups;
  for (std::uint16_t i = 1; i <= kKindCount; ++i) groups.insert(group_of(static_cast<Kind>(i)));
  EXPECT_EQ(groups.size(), std::size(kKindRanges));
  EXPECT_EQ(group_of(Kind::Merge), "MergeAndLast");
}

}  // namespace
}  // namespace vernatic
