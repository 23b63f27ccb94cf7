// The one-pointer comment list and optional position of the payload records: they must
// behave as the std::vector and std::optional that the code reading them was written for.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sql/ast/ast.hpp"

namespace vernatic {
namespace {

using Texts = std::vector<std::string>;

// One row of the comparison. on_list and on_vector have to make the same change, each to its own
// container filled from start. Rows end after on_vector unless they need to switch off the last
// member, whose default initializer then applies.
struct ListCase {
  const char* name;
  Texts start;
  std::function<void(Comments&)> on_list;
  std::function<void(Texts&)> on_vector;
  // Controls the check that data() is null once the list is empty. The row that erases the whole
  // range sets it to false, so that list may keep its storage.
  bool null_when_empty = true;
};

// Each case runs the same steps on a Comments and on a std::vector and compares the outcome.
TEST(CompactComments, BehaveAsAVector) {
  const std::vector<ListCase> cases = {
      {"push onto empty", {}, [](Comments& c) { c.push_back("a"); }, [](Texts& v) { v.push_back("a"); }},
      {"insert at the front of empty", {},
       [](Comments& c) { c.insert(c.begin(), std::string("a")); },
       [](Texts& v) { v.insert(v.begin(), "a"); }},
      {"insert at the front", {"b", "c"},
       [](Comments& c) { c.insert(c.begin(), std::string("a")); },
       [](Texts& v) { v.insert(v.begin(), "a"); }},
      {"append a range to empty", {},
       [](Comments& c) {
         const Texts more = {"x", "y"};
         c.insert(c.end(), more.begin(), more.end());
       },
       [](Texts& v) {
         const Texts more = {"x", "y"};
         v.insert(v.end(), more.begin(), more.end());
       }},
      {"append an empty range to empty", {},
       [](Comments& c) {
         // Besides staying empty, the list must not allocate here: the row keeps the null data()
         // check.
         const Texts none;
         c.insert(c.end(), none.begin(), none.end());
       },
       [](Texts&) {}},
      {"erase the middle", {"a", "b", "c"}, [](Comments& c) { c.erase(c.begin() + 1); },
       [](Texts& v) { v.erase(v.begin() + 1); }},
      {"erase everything", {"a", "b"}, [](Comments& c) { c.erase(c.begin(), c.end()); },
       [](Texts& v) { v.clear(); }, false},
      {"assign a vector", {"a"}, [](Comments& c) { c = Texts{"p", "q"}; }, [](Texts& v) { v = {"p", "q"}; }},
      {"assign an empty vector", {"a"}, [](Comments& c) { c = Texts{}; }, [](Texts& v) { v.clear(); }},
      {"assign a range", {}, [](Comments& c) {
         const Texts more = {"r"};
         c.assign(more.begin(), more.end());
       },
       [](Texts& v) { v = {"r"}; }},
      {"hand over", {"a", "b"},
       [](Comments& c) {
         // Converting from an rvalue hands the texts to the vector and leaves c empty, which the
         // loop then compares with a cleared vector.
         Texts out = std::move(c);
         EXPECT_EQ(out, (Texts{"a", "b"}));
       },
       [](Texts& v) { v.clear(); }},
      {"copy, then change the copy", {"a"},
       [](Comments& c) {
         // After the push the loop still expects c to hold just "a", so the copy needs texts of
         // its own.
         Comments d = c;
         d.push_back("b");
         EXPECT_EQ(d, (Texts{"a", "b"}));
       },
       [](Texts&) {}},
      {"move assign", {"a"},
       [](Comments& c) {
         Comments d{"z"};
         c = std::move(d);
         // An assignment that merely swapped the two would leave "a" in d and fail here.
         EXPECT_TRUE(d.empty());
       },
       [](Texts& v) { v = {"z"}; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Comments list = c.start;
    Texts vec = c.start;
    c.on_list(list);
    c.on_vector(vec);
    EXPECT_EQ(list.to_vector(), vec);
    EXPECT_EQ(list.size(), vec.size());
    EXPECT_EQ(list.empty(), vec.empty());
    // A list emptied by assignment or hand-over holds no allocation.
    if (vec.empty() && c.null_when_empty) {
      EXPECT_EQ(list.data(), nullptr);
    }
  }
}

TEST(CompactComments, DebugTextAndEqualityAreThoseOfAList) {
  Identifier a = make_identifier("x");
  Identifier b = make_identifier("x");
  a.trailing_comments_mut().push_back("c");
  // The names match, but comments take part in equality.
  EXPECT_FALSE(a == b);
  b.set_trailing_comments(Texts{"c"});
  EXPECT_TRUE(a == b);
  // The position takes part as well: a now has a span and b has none.
  a.set_span(Span{0, 1, 1, 2});
  EXPECT_FALSE(a == b);
  EXPECT_EQ(debug_string(a),
            "Identifier { name: \"x\", quoted: false, trailing_comments: [\"c\"], span: Some(Span { "
            "start: 0, end: 1, line: 1, column: 2 }) }");
}

TEST(CompactSpan, BehavesAsAnOptional) {
  const Span s{1, 4, 1, 5};
  OptSpan none;
  EXPECT_FALSE(none);
  EXPECT_TRUE(none == std::nullopt);
  EXPECT_EQ(static_cast<std::optional<Span>>(none), std::nullopt);

  OptSpan one = s;
  ASSERT_TRUE(one);
  // Span lists start, end, line and column, so the second number, 4, is the end.
  EXPECT_EQ(one->end, 4u);
  EXPECT_TRUE(one == std::optional<Span>(s));
  EXPECT_FALSE(one == none);

  OptSpan copy = one;
  copy->end = 9;
  EXPECT_EQ(one->end, 4u) << "a copy must not share the position";
  // An empty std::optional clears the value, and the next assignment fills the same object again.
  one = std::optional<Span>();
  EXPECT_FALSE(one.has_value());
  one = copy;
  EXPECT_TRUE(one == copy);
  OptSpan moved = std::move(copy);
  // This differs from std::optional, where a moved-from object still holds a value.
  EXPECT_FALSE(copy.has_value());
  EXPECT_EQ(moved.value().end, 9u);
}

}  // namespace
}  // namespace vernatic
