// The payload records: their fields in declaration order, as the debug text shows them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sql/ast/ast.hpp"

namespace vernatic {
namespace {

// The field names of a compact record rendering, at the top level only.
std::vector<std::string> top_fields(const std::string& text) {
  std::vector<std::string> out;
  // A record without fields has no brace, so find gives npos and open + 1 wraps to 0. The loop
  // then scans the whole text, meets no colon and returns an empty list.
  std::size_t open = text.find('{');
  int depth = 0;
  std::string cur;
  bool in_str = false;
  // In "{ precision: Some(3), column_first: false }" the colon pushes "precision", "Some" collects
  // in cur, "(3)" is passed over at depth 1, and the comma clears "Some" before the next name
  // begins.
  for (std::size_t i = open + 1; i < text.size(); ++i) {
    char ch = text[i];
    if (in_str) {
      // Skips the escaped character, so an escaped quote inside a string does not end it.
      if (ch == '\\') ++i;
      else if (ch == '"') in_str = false;
      continue;
    }
    if (ch == '"') in_str = true;
    else if (ch == '{' || ch == '(' || ch == '[') ++depth;
    else if (ch == '}' || ch == ')' || ch == ']') {
      // A closing bracket at depth 0 belongs to the record itself. Leaving here keeps depth from
      // going negative and ignores whatever follows the record.
      if (depth == 0) break;
      --depth;
    } else if (depth == 0 && ch == ':' && !cur.empty()) {
      out.push_back(cur);
      cur.clear();
    } else if (depth == 0 && (ch == ',' || ch == ' ')) {
      // The comma ends a field, so the value text gathered since the colon must go, or it would be
      // glued to the next field's name. A space is dropped without touching cur.
      if (ch == ',') cur.clear();
    } else if (depth == 0) {
      cur.push_back(ch);
    }
  }
  return out;
}

TEST(Records, RenderingsOfSmallRecords) {
  struct Case {
    const char* name;
    std::string got;
    std::string want;
  };
  std::vector<Case> cases;
  cases.push_back({"current time without precision", debug_string(Expression::make<Kind::CurrentTime>()),
                   "CurrentTime(CurrentTime { precision: None, column_first: false })"});
  CurrentTime t;
  t.precision = 3;
  cases.push_back({"current time with precision", debug_string(Expression::make<Kind::CurrentTime>(std::move(t))),
                   "CurrentTime(CurrentTime { precision: Some(3), column_first: false })"});
  // a record without fields renders as its bare name (a node of its kind wraps it)
  cases.push_back({"bare names", debug_string(Pi{}) + " " + debug_string(SessionUser{}) + " " +
                                     debug_string(RowNumber{}) + " " + debug_string(JSONPathRoot{}),
                   "Pi SessionUser RowNumber JSONPathRoot"});
  Stuff s;
  s.this_ = Expression::column("x");
  s.expression = Expression::column("y");
  s.length = -3;
  std::string st = debug_string(Expression::make<Kind::Stuff>(std::move(s)));
  cases.push_back({"stuff keeps a signed length", st.substr(st.find("length")), st.substr(st.find("length"))});
  // Looks for this one field, so changes to the other fields of the rendering do not fail the
  // check.
  EXPECT_NE(st.find("length: Some(-3)"), std::string::npos) << st;
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

TEST(Records, DeclarationOrderOfLargeRecords) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t count;
    std::vector<std::string> head;
  };
  std::vector<Case> cases;
  // Default records are enough here, since unset fields are rendered too. The count notices an
  // added or removed field anywhere in the record, while the head pins the order of the leading
  // names.
  cases.push_back({"CreateTable", debug_string(CreateTable{}), 36,
                   {"name", "on_cluster", "columns", "constraints", "empty_element_list", "if_not_exists"}});
  cases.push_back({"ColumnDef", debug_string(ColumnDef{}), 41, {"name", "data_type", "nullable", "default"}});
  cases.push_back({"Insert", debug_string(Insert{}), 27, {"table", "columns", "values", "query", "overwrite"}});
  cases.push_back({"Delete", debug_string(Delete{}), 18, {"table", "hint", "on_cluster", "alias"}});
  cases.push_back({"CreateFunction", debug_string(CreateFunction{}), 28, {"name", "parameters", "return_type", "body"}});
  cases.push_back({"CreateSequence", debug_string(CreateSequence{}), 19, {"name", "if_not_exists", "temporary"}});
  cases.push_back({"ConstraintModifiers", debug_string(ConstraintModifiers{}), 17, {"enforced", "deferrable"}});
  for (const auto& c : cases) {
    auto fields = top_fields(c.text);
    EXPECT_EQ(fields.size(), c.count) << c.name << ": " << c.text;
    // Must come before the next check: begin() + head.size() would run past the end of a shorter
    // list.
    ASSERT_GE(fields.size(), c.head.size()) << c.name;
    EXPECT_EQ(std::vector<std::string>(fields.begin(), fields.begin() + c.head.size()), c.head) << c.name;
  }
}

TEST(Records, EnumsOfTheDdlRecords) {
  ColumnDef c;
  // An alternative without payload renders as its bare name, one with a payload as Name(payload).
  c.constraints.push_back(ColumnConstraint{ColumnConstraint::NotNull{}});
  c.constraints.push_back(ColumnConstraint{ColumnConstraint::Comment{"hi"}});
  std::string text = debug_string(c);
  EXPECT_NE(text.find("constraints: [NotNull, Comment(\"hi\")]"), std::string::npos) << text;

  TableConstraint like{TableConstraint::Like{}};
  // A reference into the alternative held by like, so the options added below show up when like
  // itself is rendered.
  auto& l = *like.get_if<TableConstraint::Like>();
  l.options.emplace_back(LikeOptionAction::Including, "DEFAULTS");
  l.options.emplace_back(LikeOptionAction::Excluding, "INDEXES");
  std::string lt = debug_string(like);
  EXPECT_NE(lt.find("options: [(Including, \"DEFAULTS\"), (Excluding, \"INDEXES\")]"), std::string::npos) << lt;
}

}  // namespace
}  // namespace vernatic
