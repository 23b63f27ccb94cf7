// The child rows of the rewrite walk: the rows cover exactly the kinds and children of the
// walk's tables (rewrite_rows.txt), and the matcher hands each child over in row order.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "rewrite_row_text.hpp"
#include "sql/ast/ast.hpp"
#include "sql/ast/kind_info.hpp"
#include "sql/ast/rewrite_children.hpp"

namespace vernatic {
namespace {

using rewrite_text::how_name;
using rewrite_text::row_text;

// What rewrite_rows.txt says about the kinds. The tests compare it with the library's tables in
// both directions, so a stale entry fails as well as a lacking one.
struct Fixture {
  std::map<std::string, std::string> rows;  // kind -> slots
  std::set<std::string> main;
  std::set<std::string> names;  // kinds whose nodes are never operands
  // Kinds that hold operands no row reaches yet. An entry must be removed once its kind gets a
  // row.
  std::set<std::string> waiting;
};

Fixture read_fixture() {
  Fixture f;
  std::ifstream in(std::string(QL_TEST_DATA_DIR) + "/rewrite_rows.txt");
  // A non-fatal check, because the fatal ASSERT forms need a function returning void. Without the
  // file the fixture stays empty and the counts in the tests fail too.
  EXPECT_TRUE(in.good()) << "rewrite_rows.txt not found";
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const auto colon = line.find(':');
    EXPECT_NE(colon, std::string::npos) << line;
    // Several kinds may stand before the colon and share one slot list: "A B: this" gives both A
    // and B the row "this".
    std::istringstream kinds(line.substr(0, colon));
    std::string slots = line.substr(colon + 1);
    // When nothing but spaces follows the colon, the search gives npos and erase empties the
    // string, so the line adds no row.
    slots.erase(0, slots.find_first_not_of(' '));
    std::string k;
    // The labelled lines list kinds after the colon instead of slots. The rfind from position 0 is
    // a prefix test, and lines with the same label add up.
    for (auto [label, names] : {std::pair{"main:", &f.main}, std::pair{"names:", &f.names}, std::pair{"waiting:", &f.waiting}}) {
      if (line.rfind(label, 0) != 0) continue;
      std::istringstream listed(slots);
      while (listed >> k) EXPECT_TRUE(names->insert(k).second) << k;
      // Marks the line as used up. Otherwise the check below would let the label itself be stored
      // as a kind with a row.
      slots.clear();
    }
    if (slots.empty()) continue;
    while (kinds >> k) EXPECT_TRUE(f.rows.emplace(k, slots).second) << k << " listed twice";
  }
  return f;
}

// Sorts each kind into one of three groups: listed with a row, taken apart by the walk itself, or
// neither. The counts 531, 67 and 326 add up to 924, so a new kind changes at least one of them,
// and the fixture or the number here has to follow.
TEST(RewriteRows, CoverTheKindsOfTheWalksTables) {
  const Fixture f = read_fixture();
  EXPECT_EQ(f.rows.size(), 531u);
  EXPECT_EQ(f.main.size(), 67u);
  std::size_t pass_only = 0;
  // Kind numbers start at 1 and kKindCount is itself a valid number, hence the inclusive bound.
  for (std::uint16_t i = 1; i <= kKindCount; ++i) {
    const Kind k = static_cast<Kind>(i);
    const std::string name = kind_name(k);
    const auto it = f.rows.find(name);
    if (it != f.rows.end()) {
      EXPECT_EQ(row_text(k), it->second) << name;
      continue;
    }
    // Reached by the main kinds as well as the unlisted ones: neither may have a row.
    EXPECT_TRUE(rewrite_row(k).empty()) << name << " has a row the tables do not list: " << row_text(k);
    if (!f.main.count(name)) ++pass_only;
  }
  // The loop above looks up existing kinds and so would never notice a misspelled name in the
  // file. This direction does.
  for (const auto& [name, slots] : f.rows) EXPECT_TRUE(kind_from_name(name).has_value()) << name;
  for (const auto& name : f.main) {
    EXPECT_TRUE(kind_from_name(name).has_value()) << name;
    EXPECT_FALSE(f.rows.count(name)) << name << " is taken apart by the walk and has a row";
  }
  EXPECT_EQ(pass_only, 326u);
}

// An expression kind whose payload holds operands has them rewritten, by its row or by the walk
// itself: a kind added without a row fails here, unless its nodes are only names or path steps.
TEST(RewriteRows, EveryExpressionKindWithOperandsIsReached) {
  const Fixture f = read_fixture();
  // Kinds outside these groups are not checked by this test.
  static constexpr KindGroup kExpressionGroups[] = {
      KindGroup::LiteralsAndReferences, KindGroup::AliasCastCase, KindGroup::BinaryOperators,
      KindGroup::UnaryOperators,        KindGroup::Predicates,    KindGroup::FunctionCalls,
      KindGroup::Constructors,          KindGroup::Functions,     KindGroup::FurtherExpressions,
      KindGroup::MoreFunctions,         KindGroup::LiteralForms};
  std::set<std::string> unreached;
  for (std::uint16_t i = 1; i <= kKindCount; ++i) {
    const Kind k = static_cast<Kind>(i);
    if (std::ranges::find(kExpressionGroups, kind_range(k).group) == std::end(kExpressionGroups)) continue;
    const std::string name = kind_name(k);
    // Unreached means that the payload can hold operands, the row is empty, and the walk does not
    // handle the kind itself.
    if (holds_operands(k) && rewrite_row(k).empty() && !f.main.count(name)) unreached.insert(name);
  }
  for (const auto& name : unreached)
    EXPECT_TRUE(f.names.count(name) || f.waiting.count(name)) << name << " holds operands that no rewrite row reaches";
  // The reverse check keeps both exception lists exact: a listed kind that gains a row drops out
  // of unreached and fails here until its entry is taken off the list.
  for (const auto& name : f.names) EXPECT_TRUE(unreached.count(name)) << name << " has a row: its nodes are operands";
  for (const auto& name : f.waiting) EXPECT_TRUE(unreached.count(name)) << name << " is reached now: it waits no longer";
  // A literal holds no operand; a regex match holds its text and its pattern.
  EXPECT_FALSE(holds_operands(Kind::Literal));
  EXPECT_TRUE(holds_operands(Kind::RegexpLike));
}

Expression col(const std::string& name) { return Expression::column(name); }

// Columns show their name and other nodes their kind, so a log entry such as "this=Null" stands
// for a Null node in the slot.
std::string label(const Expression& n) {
  if (n.is(Kind::Column)) return n.get<Kind::Column>().name.name;
  return n.kind_name();
}

// Records what the matcher hands over; answers false on call number stop_at, and renames
// the columns it is handed when rename is set.
struct Recorder {
  std::vector<std::string> log;
  // Call numbers count from 0. The default -1 never matches, because an entry is logged before
  // next() is asked.
  int stop_at = -1;
  bool rename = false;

  // With stop_at = 1 the first call leaves one entry, 0 != 1, and goes on. The second leaves two,
  // 1 == 1, and refuses, so the refused call is still in the log.
  bool next() { return static_cast<int>(log.size()) - 1 != stop_at; }
  bool child(const char* slot, Expression& e) {
    // Logged before the renaming, so the log shows the label as it was handed over.
    log.push_back(std::string(slot) + "=" + label(e));
    // Assigns through the reference, which replaces the node in the parent's slot.
    if (rename && e.is(Kind::Column)) e = col(label(e) + "'");
    return next();
  }
  // A list slot arrives as one call for the whole vector, so the log has its treatment and size,
  // as in "expressions[expressions 2]", and not its elements.
  template <typename T>
  bool list(ChildRewrite how, const char* slot, std::vector<T>& items) {
    log.push_back(std::string(slot) + "[" + how_name(how) + " " + std::to_string(items.size()) + "]");
    return next();
  }
  template <Kind K, typename Slot>
  bool wrapped(const char* slot, Slot& record) {
    // Fails the build if a row names a wrapping kind whose payload type differs from the record in
    // the slot.
    static_assert(std::is_same_v<std::decay_t<decltype(*record)>, PayloadOf<K>>);
    log.push_back(std::string(slot) + "<" + kind_name(K) + ">");
    return next();
  }
};

// Takes the tree by value and gives back the log alone. A test that needs the rewritten tree has
// to call rewrite_children itself.
std::vector<std::string> visit(Expression e, int stop_at = -1, bool* finished = nullptr) {
  Recorder r;
  r.stop_at = stop_at;
  const bool done = rewrite_children(e, r);
  if (finished) *finished = done;
  return r.log;
}

AggFunc full_agg() {
  AggFunc f;
  f.this_ = col("x");
  f.filter = col("f");
  for (const char* o : {"o1", "o2"}) {
    Ordered item;
    item.this_ = col(o);
    f.order_by.push_back(std::move(item));
  }
  // The pair's flag is no child; the matcher hands over its expression.
  f.having_max = std::pair<Expression, bool>(col("h"), false);
  f.limit = col("l");
  return f;
}

TEST(RewriteRows, MatcherHandsChildrenOverInRowOrder) {
  // Hides the AST's own Case inside this test, which is why the CASE payload below is written
  // ::vernatic::Case.
  struct Case {
    const char* name;
    Expression tree;
    std::vector<std::string> want;
  };
  std::vector<Case> cases;
  cases.push_back({"every part of an aggregate", Expression::make<Kind::Sum>(full_agg()),
                   {"this=x", "filter=f", "order_by=o1", "order_by=o2", "having_max=h", "limit=l"}});
  cases.push_back({"ARRAY_AGG: every part but HAVING MAX", Expression::make<Kind::ArrayAgg>(full_agg()),
                   {"this=x", "filter=f", "order_by=o1", "order_by=o2", "limit=l"}});
  // this_ is not optional: a default payload holds a Null node there and it is handed over, while
  // the unset parts make no call.
  cases.push_back({"an aggregate without its optional parts", Expression::make<Kind::Avg>(AggFunc{}), {"this=Null"}});
  {
    ::vernatic::Case c;
    c.whens.emplace_back(col("w"), col("t"));
    cases.push_back({"CASE without operand and ELSE", Expression::make<Kind::Case>(std::move(c)),
                     {"whens[condition_results 1]"}});
  }
  {
    TableRef t;
    t.when = HistoricalData{};
    t.changes = Changes{};
    cases.push_back({"nested records walked as nodes", Expression::make<Kind::Table>(std::move(t)),
                     {"when<HistoricalData>", "changes<Changes>"}});
    cases.push_back({"absent nested records", Expression::make<Kind::Table>(TableRef{}), {}});
  }
  {
    JoinedTable t;
    t.left = col("a");
    Join j1;
    j1.this_ = col("u");
    j1.on = col("c");
    // Pivots are not among the children handed over, so "kept" must not appear in the log. The
    // same label marks such operands in the cases below.
    j1.pivots.push_back(col("kept"));
    Join j2;
    j2.this_ = col("v");
    // The joins are flattened: the parts of the first come before those of the second, and the
    // second, having no ON, adds just its join_this.
    t.joins.push_back(std::move(j1));
    t.joins.push_back(std::move(j2));
    t.lateral_views.emplace_back();
    cases.push_back({"each join, then the lateral views", Expression::make<Kind::JoinedTable>(std::move(t)),
                     {"left=a", "join_this=u", "join_on=c", "join_this=v", "lateral_views[lateral_views 1]"}});
  }
  {
    Insert ins;
    // Starts an empty row that the next lines fill through back(). Rows of two and one values
    // check that the nested lists are walked value by value.
    ins.values.push_back({});
    ins.values.back().push_back(col("v1"));
    ins.values.back().push_back(col("v2"));
    ins.values.push_back({});
    ins.values.back().push_back(col("v3"));
    ins.query = col("q");
    ins.returning.push_back(col("r"));
    ins.replace_where = col("kept");
    cases.push_back({"values row by row", Expression::make<Kind::Insert>(std::move(ins)),
                     {"value=v1", "value=v2", "value=v3", "query=q", "returning=r"}});
  }
  {
    CreateFunction f;
    f.body = FunctionBody{FunctionBody::Return{col("b")}};
    cases.push_back({"a RETURN body", Expression::make<Kind::CreateFunction>(std::move(f)), {"body=b"}});
    CreateProcedure p;
    FunctionBody::Statements st;
    // Statements arrive as one list call, unlike the RETURN body above, which is a single child.
    st._0.push_back(col("s1"));
    st._0.push_back(col("s2"));
    p.body = FunctionBody{std::move(st)};
    cases.push_back({"a body of statements", Expression::make<Kind::CreateProcedure>(std::move(p)),
                     {"body[expressions 2]"}});
    CreateFunction b;
    b.body = FunctionBody{FunctionBody::DollarQuoted{"select 1", std::nullopt}};
    cases.push_back({"a body kept as text", Expression::make<Kind::CreateFunction>(std::move(b)), {}});
  }
  {
    Update u;
    u.set.emplace_back(make_identifier("a"), col("v"));
    Where w;
    w.this_ = col("w");
    u.where_clause = std::move(w);
    u.limit = col("kept");
    cases.push_back({"assignments, then WHERE", Expression::make<Kind::Update>(std::move(u)),
                     {"set[assignments 1]", "where=w"}});
  }
  {
    WindowFunction w;
    w.this_ = col("f");
    w.over.partition_by.push_back(col("p"));
    // A default entry is enough, since the recorder logs the list's size and not its items.
    w.over.order_by.emplace_back();
    cases.push_back({"window partition and order", Expression::make<Kind::WindowFunction>(std::move(w)),
                     {"this=f", "partition_by[expressions 1]", "order_by[order_strict 1]"}});
    cases.push_back({"an empty list is still handed over", Expression::make<Kind::WithinGroup>(WithinGroup{}),
                     {"order_by[order_lenient 0]"}});
  }
  {
    CreateTable t;
    ColumnDef c1;
    c1.default_ = col("d");
    c1.on_update = col("u");
    // Has no default, so its part of the log starts at column_on_update. Columns are finished one
    // after the other rather than all defaults first.
    ColumnDef c2;
    c2.on_update = col("u2");
    t.columns.push_back(std::move(c1));
    t.columns.push_back(std::move(c2));
    t.as_select = col("q");
    cases.push_back({"column defaults, then AS SELECT", Expression::make<Kind::CreateTable>(std::move(t)),
                     {"column_default=d", "column_on_update=u", "column_on_update=u2", "as_select=q"}});
  }
  {
    Anonymous a;
    a.this_ = col("name");
    a.expressions.push_back(col("a1"));
    a.expressions.push_back(col("a2"));
    cases.push_back({"a call's arguments, not its name", Expression::make<Kind::Anonymous>(std::move(a)),
                     {"expressions[expressions 2]"}});
    DecodeFunc d;
    d.this_ = col("x");
    d.search_results.emplace_back(col("s"), col("r"));
    d.default_ = col("e");
    cases.push_back({"DECODE: its value, the pairs, the default", Expression::make<Kind::Decode>(std::move(d)),
                     {"this=x", "search_results[key_values 1]", "default=e"}});
    StructConstructor s;
    // Struct fields come as single children, whereas DECODE's pairs above arrive as one list. A
    // field's value is handed over with or without a name.
    s.fields.emplace_back(std::nullopt, col("f1"));
    s.fields.emplace_back(make_identifier("k"), col("f2"));
    cases.push_back({"a struct's values, not its field names", Expression::make<Kind::StructFunc>(std::move(s)),
                     {"fields=f1", "fields=f2"}});
  }
  {
    // No row means no calls, and the matcher still reports that it finished.
    Having h;
    h.this_ = col("hidden");
    cases.push_back({"a kind without a row", Expression::make<Kind::Having>(std::move(h)), {}});
    // The same record is taken apart when it sits inside a JoinedTable. As a node of its own it
    // has no row.
    Join j;
    j.this_ = col("hidden");
    cases.push_back({"a join alone", Expression::make<Kind::Join>(std::move(j)), {}});
  }
  for (auto& c : cases) {
    // Starts as the opposite of the expected answer, so a visit that never sets it fails.
    bool finished = false;
    EXPECT_EQ(visit(std::move(c.tree), -1, &finished), c.want) << c.name;
    EXPECT_TRUE(finished) << c.name;
  }
}

TEST(RewriteRows, MatcherStopsAtTheFirstRefusal) {
  bool finished = true;
  EXPECT_EQ(visit(Expression::make<Kind::Max>(full_agg()), 1, &finished),
            (std::vector<std::string>{"this=x", "filter=f"}));
  EXPECT_FALSE(finished);
  finished = true;
  ::vernatic::Case c;
  c.operand = col("o");
  c.else_ = col("e");
  // The empty WHEN list is call number 1 and is refused, so the ELSE operand is never handed over
  // although it is set.
  EXPECT_EQ(visit(Expression::make<Kind::Case>(std::move(c)), 1, &finished),
            (std::vector<std::string>{"operand=o", "whens[condition_results 0]"}));
  EXPECT_FALSE(finished);
}

TEST(RewriteRows, MatcherWritesBackIntoTheSlots) {
  Between b;
  b.this_ = col("x");
  b.low = col("lo");
  b.high = col("hi");
  Expression e = Expression::make<Kind::Between>(std::move(b));
  // Goes to the matcher directly, because visit would drop the tree that has to be inspected
  // afterwards.
  Recorder r;
  r.rename = true;
  ASSERT_TRUE(rewrite_children(e, r));
  const Between& got = e.get<Kind::Between>();
  EXPECT_EQ(label(got.this_), "x'");
  EXPECT_EQ(label(got.low), "lo'");
  EXPECT_EQ(label(got.high), "hi'");
}

}  // namespace
}  // namespace vernatic
