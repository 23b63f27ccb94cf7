// The syntax tree diff: node tables, similarity, pairing, moves and the edit script.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "sql/analysis/diff.hpp"
#include "trees.hpp"

namespace vernatic::diff {
namespace {

using namespace difftest;

const char* edit_word(DiffEditKind k) {
  switch (k) {
    case DiffEditKind::Insert:
      return "insert";
    case DiffEditKind::Remove:
      return "remove";
    case DiffEditKind::Move:
      return "move";
    case DiffEditKind::Update:
      return "update";
    case DiffEditKind::Unchanged:
      return "keep";
  }
  return "?";
}

// One line per entry: the word, the node's kind and its SQL; a pair shows both sides.
std::vector<std::string> dump(const std::vector<DiffEdit>& script) {
  std::vector<std::string> out;
  for (const DiffEdit& e : script) {
    std::string line = edit_word(e.kind);
    const Expression& n = e.first ? *e.first : *e.second;
    line += std::string(" ") + n.kind_name() + ": " + render_node_sql(n, kNoDialect);
    if (e.first && e.second) line += " -> " + render_node_sql(*e.second, kNoDialect);
    out.push_back(line);
  }
  return out;
}

using Lines = std::vector<std::string>;

struct ScriptCase {
  const char* name;
  const char* first;
  const char* second;
  Lines expected;  // with unchanged pairs left out
};

TEST(TreeDiff, ScriptsOfQueryPairs) {
  const ScriptCase cases[] = {
      {"identical", "SELECT a, b + 1 AS c FROM t JOIN u ON t.x = u.x WHERE a > 1 ORDER BY b DESC LIMIT 3",
       "SELECT a, b + 1 AS c FROM t JOIN u ON t.x = u.x WHERE a > 1 ORDER BY b DESC LIMIT 3", {}},
      // The common subsequence keeps the partners of b and t; a is the one that moved.
      {"swapped columns", "SELECT a, b FROM t", "SELECT b, a FROM t", {"move Column: a -> a"}},
      // One-byte labels pair only when identical, and a query whose only leaf is unpaired
      // shares no leaves with the other.
      {"literals of one byte", "SELECT 1", "SELECT 2",
       {"remove Select: SELECT 1", "remove Literal: 1", "insert Select: SELECT 2", "insert Literal: 2"}},
      {"a removed column", "SELECT a, a FROM t", "SELECT a FROM t", {"remove Column: a"}},
      // Joins of different kinds never pair; what they hold still does. (A join alone is not
      // a form the generator writes.)
      {"join kinds", "SELECT a FROM t JOIN u ON t.x = u.x", "SELECT a FROM t LEFT JOIN u ON t.x = u.x",
       {"remove Join: /* unsupported expression */", "insert Join: /* unsupported expression */"}},
      // A change and a move of the same pair report the change only.
      {"changed and moved", "SELECT 'abcdef', b FROM t", "SELECT b, 'abcdeg' FROM t",
       {"update Literal: 'abcdef' -> 'abcdeg'"}},
      // Every node of a removed subtree is reported, each with its own subtree.
      {"removed subtree", "SELECT a FROM t WHERE x = 1 + 2", "SELECT a FROM t",
       {"remove Eq: x = 1 + 2", "remove Column: x", "remove Add: 1 + 2", "remove Literal: 1", "remove Literal: 2"}},
      {"added subtree", "SELECT a FROM t", "SELECT a FROM t WHERE x = 1 + 2",
       {"insert Eq: x = 1 + 2", "insert Column: x", "insert Add: 1 + 2", "insert Literal: 1", "insert Literal: 2"}},
      {"distinct", "SELECT DISTINCT a FROM t", "SELECT a FROM t",
       {"update Select: SELECT DISTINCT a FROM t -> SELECT a FROM t"}},
      {"union all", "SELECT a FROM t UNION SELECT a FROM u", "SELECT a FROM t UNION ALL SELECT a FROM u",
       {"update Union: SELECT a FROM t UNION SELECT a FROM u -> SELECT a FROM t UNION ALL SELECT a FROM u"}},
      {"sort direction", "SELECT a FROM t ORDER BY a", "SELECT a FROM t ORDER BY a DESC",
       {"update Ordered: a -> a DESC"}},
      {"null order", "SELECT a FROM t ORDER BY a NULLS FIRST", "SELECT a FROM t ORDER BY a NULLS LAST",
       {"update Ordered: a NULLS FIRST -> a NULLS LAST"}},
      {"renamed column", "SELECT customer_id FROM t", "SELECT customer_ids FROM t",
       {"update Column: customer_id -> customer_ids"}},
      // The alias name is not a node of its own: the Alias itself reads differently.
      {"renamed alias", "SELECT a AS x FROM t", "SELECT a AS y FROM t", {"update Alias: a AS x -> a AS y"}},
      {"renamed table", "SELECT a FROM orders", "SELECT a FROM orderz", {"update Table: orders -> orderz"}},
  };
  for (const ScriptCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Expression a = parsed(c.first);
    const Expression b = parsed(c.second);
    EXPECT_EQ(dump(diff_trees(a, b, true, DiffConfig{})), c.expected);
  }
}

// Expression forms: what the node tables visit, and the fields that make a pair an update.
TEST(TreeDiff, ScriptsOfExpressionPairs) {
  const ScriptCase cases[] = {
      {"cast target", "SELECT CAST(a AS INT) FROM t", "SELECT CAST(a AS TEXT) FROM t",
       {"update Cast: CAST(a AS INT) -> CAST(a AS TEXT)"}},
      // The cast reads differently but is no kind whose text decides: only its operand changed.
      {"cast operand", "SELECT CAST(amount AS INT) FROM t", "SELECT CAST(amounts AS INT) FROM t",
       {"update Column: amount -> amounts"}},
      {"is not null", "SELECT a FROM t WHERE a IS NULL", "SELECT a FROM t WHERE a IS NOT NULL",
       {"update IsNull: a IS NULL -> NOT a IS NULL"}},
      {"not between", "SELECT a FROM t WHERE a BETWEEN 1 AND 9", "SELECT a FROM t WHERE a NOT BETWEEN 1 AND 9",
       {"update Between: a BETWEEN 1 AND 9 -> NOT a BETWEEN 1 AND 9"}},
      {"between bound", "SELECT a FROM t WHERE a BETWEEN 1 AND 9", "SELECT a FROM t WHERE a BETWEEN 1 AND 8",
       {"remove Literal: 9", "insert Literal: 8"}},
      {"not in", "SELECT a FROM t WHERE a IN (1, 2)", "SELECT a FROM t WHERE a NOT IN (1, 2)",
       {"update In: a IN (1, 2) -> NOT a IN (1, 2)"}},
      {"in list element", "SELECT a FROM t WHERE a IN (1, 2, 3)", "SELECT a FROM t WHERE a IN (1, 3)", {"remove Literal: 2"}},
      {"in subquery", "SELECT a FROM t WHERE a IN (SELECT b FROM u)", "SELECT a FROM t WHERE a IN (SELECT b FROM v)",
       {"remove Table: u", "insert Table: v"}},
      // The EXISTS keeps its partner, now under a NOT: the partner is no child of the WHERE's
      // owner any more, so the pair moved.
      {"not exists", "SELECT a FROM t WHERE EXISTS (SELECT 1 FROM u)", "SELECT a FROM t WHERE NOT EXISTS (SELECT 1 FROM u)",
       {"insert Not: NOT EXISTS(SELECT 1 FROM u)", "move Exists: EXISTS(SELECT 1 FROM u) -> EXISTS(SELECT 1 FROM u)"}},
      {"case result", "SELECT CASE WHEN a > 1 THEN 'big' ELSE 'small' END FROM t",
       "SELECT CASE WHEN a > 1 THEN 'large' ELSE 'small' END FROM t",
       {"remove Literal: 'big'", "insert Literal: 'large'"}},
      {"case operand", "SELECT CASE a WHEN 1 THEN x END FROM t", "SELECT CASE b WHEN 1 THEN x END FROM t",
       {"remove Column: a", "insert Column: b"}},
      {"lambda parameters", "SELECT x -> x + 1", "SELECT y -> x + 1", {"update Lambda: x -> x + 1 -> y -> x + 1"}},
      {"except all", "SELECT a FROM t EXCEPT SELECT a FROM u", "SELECT a FROM t EXCEPT ALL SELECT a FROM u",
       {"update Except: SELECT a FROM t EXCEPT SELECT a FROM u -> SELECT a FROM t EXCEPT ALL SELECT a FROM u"}},
      {"not similar", "SELECT a FROM t WHERE a SIMILAR TO 'x%'", "SELECT a FROM t WHERE a NOT SIMILAR TO 'x%'",
       {"update SimilarTo: a SIMILAR TO 'x%' -> a NOT SIMILAR TO 'x%'"}},
      {"operator swap", "SELECT a || b FROM t", "SELECT a & b FROM t", {"remove Concat: a || b", "insert BitwiseAnd: a & b"}},
      {"array element", "SELECT ARRAY[1, 2]", "SELECT ARRAY[1, 3]", {"remove Literal: 2", "insert Literal: 3"}},
      {"booleans", "SELECT TRUE, NULL", "SELECT FALSE, NULL", {"remove Boolean: TRUE", "insert Boolean: FALSE"}},
  };
  for (const ScriptCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Expression a = parsed(c.first);
    const Expression b = parsed(c.second);
    EXPECT_EQ(dump(diff_trees(a, b, true, DiffConfig{})), c.expected);
  }
}

TEST(TreeDiff, IdenticalTreesPairEveryNodeWithItsTwin) {
  const Expression a = parsed("SELECT a, a, b + 1 AS c FROM t JOIN u ON t.x = u.x WHERE (a > 1) ORDER BY b, a");
  DiffMatcher m;
  const auto script = match_and_script(m, a, a, false);
  ASSERT_EQ(script.size(), m.first.nodes.size());
  ASSERT_EQ(m.mapping.size(), m.first.nodes.size());
  for (const auto& [x, y] : m.mapping) EXPECT_EQ(x, y);
  for (const DiffEdit& e : script) EXPECT_EQ(e.kind, DiffEditKind::Unchanged);
  EXPECT_TRUE(diff_trees(a, a, true, DiffConfig{}).empty());
}

TEST(TreeDiff, OfTwoEqualLeavesTheLaterOneIsPaired) {
  DiffMatcher m;
  const auto script = match_and_script(m, parsed("SELECT a, a FROM t"), parsed("SELECT a FROM t"), true);
  ASSERT_EQ(script.size(), 1u);
  EXPECT_EQ(script[0].kind, DiffEditKind::Remove);
  // Positions: the query 0, the columns 1 and 2, the table 3.
  EXPECT_EQ(script[0].first.get(), m.first.nodes[1].get());
  EXPECT_EQ(m.mapping.at(2), 1u);
}

TEST(TreeDiff, AnIdentifierTreeHasNoNodes) {
  const Expression id = Expression::identifier("x");
  const Expression q = parsed("SELECT a FROM t");
  EXPECT_EQ(dump(diff_trees(id, q, true, DiffConfig{})),
            (Lines{"insert Select: SELECT a FROM t", "insert Column: a", "insert Table: t"}));
  EXPECT_EQ(dump(diff_trees(q, id, true, DiffConfig{})),
            (Lines{"remove Select: SELECT a FROM t", "remove Column: a", "remove Table: t"}));
  EXPECT_TRUE(diff_trees(id, id, false, DiffConfig{}).empty());
}

TEST(TreeDiff, NodeTablesFollowTheVisitingOrder) {
  DiffTree t;
  collect_nodes(t, parsed("SELECT a AS x, b FROM t JOIN u ON t.k = u.k WHERE c > 1 ORDER BY a DESC LIMIT 5"),
                std::nullopt);
  std::vector<std::string> kinds;
  for (const SharedNode& n : t.nodes) kinds.push_back(n->kind_name());
  // Projections, FROM, each join wrapped, WHERE, each sort item wrapped, LIMIT; the alias
  // name, an Identifier, takes no position.
  EXPECT_EQ(kinds, (Lines{"Select", "Alias", "Column", "Column", "Table", "Join", "Table", "Eq", "Column", "Column",
                          "Gt", "Column", "Literal", "Ordered", "Column", "Literal"}));
  EXPECT_EQ(t.children[0], (std::vector<std::size_t>{1, 3, 4, 5, 10, 13, 15}));
  EXPECT_EQ(t.children[5], (std::vector<std::size_t>{6, 7}));
  EXPECT_EQ(t.parents[0], std::nullopt);
  EXPECT_EQ(t.parents[9], std::optional<std::size_t>(7));
  // Each position holds its own subtree.
  EXPECT_EQ(sql_of(*t.nodes[7]), "t.k = u.k");
  std::vector<std::size_t> leaves = subtree_leaves(t.children, 5);
  std::sort(leaves.begin(), leaves.end());
  EXPECT_EQ(leaves, (std::vector<std::size_t>{6, 8, 9}));
  EXPECT_EQ(subtree_leaves(t.children, 2), (std::vector<std::size_t>{2}));
}

TEST(TreeDiff, NodeTablesOfDeepTreesNeedNoCallStack) {
  // NOT and minus in turn: a run of one kind would be one node.
  Expression e = col("x");
  for (int i = 0; i < 100000; ++i) {
    UnaryOp op;
    op.this_ = std::move(e);
    e = i % 2 ? Expression::make<Kind::Not>(std::move(op)) : Expression::make<Kind::Neg>(std::move(op));
  }
  DiffTree t;
  collect_nodes(t, e, std::nullopt);
  ASSERT_EQ(t.nodes.size(), 100001u);
  EXPECT_EQ(t.parents.back(), std::optional<std::size_t>(99999));
  EXPECT_TRUE(t.children.back().empty());
}

TEST(TreeDiff, DeepChainsAreDiffed) {
  auto chain = [](int depth, const char* leaf) {
    Expression e = col(leaf);
    for (int i = 0; i < depth; ++i) e = bin<Kind::Add>(std::move(e), num(std::to_string(i)));
    return e;
  };
  const Expression a = chain(600, "x");
  EXPECT_TRUE(diff_trees(a, a, true, DiffConfig{}).empty());
  // The sums are one node with their 601 operands: only the first operand changes.
  DiffMatcher m;
  const auto script = match_and_script(m, a, chain(600, "column_x"), true);
  ASSERT_EQ(script.size(), 2u);
  EXPECT_EQ(dump(script), (Lines{"remove Column: x", "insert Column: column_x"}));
  EXPECT_EQ(m.first.nodes.size(), 602u);
  EXPECT_EQ(m.mapping.size(), m.first.nodes.size() - 1);
}

// A run of one unary kind is one node; its length is a field of it, so a longer run is a change.
TEST(TreeDiff, UnaryRunsAreOneNode) {
  auto run = [](Kind kind, int length, const char* leaf) {
    Expression e = col(leaf);
    for (int i = 0; i < length; ++i) {
      UnaryOp op;
      op.this_ = std::move(e);
      e = kind == Kind::Not ? Expression::make<Kind::Not>(std::move(op)) : Expression::make<Kind::Neg>(std::move(op));
    }
    return e;
  };
  EXPECT_TRUE(diff_trees(run(Kind::Not, 3000, "x"), run(Kind::Not, 3000, "x"), true, DiffConfig{}).empty());
  EXPECT_EQ(dump(diff_trees(run(Kind::Not, 3, "x"), run(Kind::Not, 2, "x"), true, DiffConfig{})),
            (Lines{"update Not: NOT NOT NOT x -> NOT NOT x"}));
  EXPECT_EQ(dump(diff_trees(run(Kind::Neg, 2, "x"), run(Kind::Not, 2, "x"), true, DiffConfig{})),
            (Lines{"remove Neg: - -x", "insert Not: NOT NOT x"}));
}

struct DiceCase {
  const char* a;
  const char* b;
  double expected;
};

TEST(TreeDiff, DiceSimilarity) {
  const DiceCase cases[] = {
      {"", "", 1.0},
      {"a", "a", 1.0},
      {"1", "2", 0.0},
      {"a", "ab", 0.0},
      // One two-byte character has no bigram: any two such texts are alike.
      {"\xc3\xa9", "\xc3\xbc", 1.0},
      {"ab", "ab", 1.0},
      {"ab", "ba", 0.0},
      {"night", "nacht", 0.25},
      // Repetitions count: {aa: 1} against {aa: 2}.
      {"aa", "aaa", 2.0 / 3.0},
      // Characters, not bytes: "é1" has the one bigram (é, 1).
      {"\xc3\xa9" "1", "\xc3\xa9" "1", 1.0},
      {"\xc3\xa9" "1", "e1", 0.0},
      // No case folding, no trimming.
      {"AB", "ab", 0.0},
      {" ab", "ab", 2.0 / 3.0},
  };
  for (const DiceCase& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_DOUBLE_EQ(dice_similarity(c.a, c.b), c.expected);
    EXPECT_DOUBLE_EQ(dice_similarity(c.b, c.a), c.expected);
  }
  const BigramCounts counts = bigram_counts("abab");
  EXPECT_EQ(counts.size(), 2u);
  EXPECT_EQ(counts[0].second + counts[1].second, 3u);
}

TEST(TreeDiff, KindTest) {
  auto anonymous = [](const char* name) {
    Anonymous a;
    a.this_ = Expression::identifier(name);
    a.expressions = list(col("a"));
    return Expression::make<Kind::Anonymous>(std::move(a));
  };
  EXPECT_TRUE(same_node_kind(col("a"), col("b")));
  EXPECT_FALSE(same_node_kind(col("a"), num("1")));
  EXPECT_TRUE(same_node_kind(anonymous("foo"), anonymous("foo")));
  EXPECT_FALSE(same_node_kind(anonymous("foo"), anonymous("FOO")));
  auto join_node = [](JoinKind k) { return Expression::make<Kind::Join>(join(table("u"), std::nullopt, k)); };
  EXPECT_TRUE(same_node_kind(join_node(JoinKind::Left), join_node(JoinKind::Left)));
  EXPECT_FALSE(same_node_kind(join_node(JoinKind::Left), join_node(JoinKind::Inner)));
  // Calls of different names stay apart in the script as well.
  const auto script = diff_trees(anonymous("foo"), anonymous("bar"), true, DiffConfig{});
  ASSERT_EQ(script.size(), 2u);
  EXPECT_EQ(script[0].kind, DiffEditKind::Remove);
  EXPECT_EQ(script[0].first->kind(), Kind::Anonymous);
  EXPECT_EQ(script[1].kind, DiffEditKind::Insert);
  EXPECT_EQ(script[1].second->kind(), Kind::Anonymous);
  EXPECT_TRUE(diff_trees(anonymous("foo"), anonymous("foo"), true, DiffConfig{}).empty());
}

TEST(TreeDiff, InnerNodeFilter) {
  const std::vector<std::vector<std::size_t>> children{{1, 2}, {}, {3}, {}};
  DiffMapping matched;
  EXPECT_FALSE(is_unmatched_inner_node(children, matched, 1));
  EXPECT_TRUE(is_unmatched_inner_node(children, matched, 0));
  EXPECT_TRUE(is_unmatched_inner_node(children, matched, 2));
  matched.emplace(1, 0);
  EXPECT_TRUE(is_unmatched_inner_node(children, matched, 0));
  matched.emplace(0, 0);
  EXPECT_FALSE(is_unmatched_inner_node(children, matched, 0));
  EXPECT_TRUE(is_unmatched_inner_node(children, matched, 2));
  EXPECT_FALSE(is_unmatched_inner_node(children, matched, 3));
}

// Whether the tuples of the two projections were paired, under the given thresholds.
struct InnerCase {
  const char* name;
  const char* first;
  const char* second;
  double text_threshold;
  double leaf_threshold;
  bool paired;
};

TEST(TreeDiff, InnerNodesPairByCommonLeavesThenByText) {
  const InnerCase cases[] = {
      // Two of four leaves in common: below 5 leaves a ratio of 0.4 and the text test do.
      {"small, text passes", "SELECT (a, b, c, d)", "SELECT (a, b, x, y)", 0.0, 0.6, true},
      {"small, text fails", "SELECT (a, b, c, d)", "SELECT (a, b, x, y)", 1.01, 0.6, false},
      // Three of six: with 5 or more leaves on both sides the ratio must reach the leaf threshold.
      {"large, ratio below", "SELECT (a, b, c, d, e, f)", "SELECT (a, b, c, x, y, z)", 0.0, 0.6, false},
      {"large, ratio reaches", "SELECT (a, b, c, d, e, f)", "SELECT (a, b, c, x, y, z)", 0.0, 0.5, true},
      // Four of five reach 0.8: no text test.
      {"ratio 0.8", "SELECT (a, b, c, d, e)", "SELECT (a, b, c, d, x)", 1.01, 0.6, true},
      {"ratio 0.75", "SELECT (a, b, c, d)", "SELECT (a, b, c, x)", 1.01, 0.6, false},
  };
  for (const InnerCase& c : cases) {
    SCOPED_TRACE(c.name);
    DiffConfig config;
    config.text_threshold = c.text_threshold;
    config.leaf_threshold = c.leaf_threshold;
    DiffMatcher m;
    m.config = config;
    match_and_script(m, parsed(c.first), parsed(c.second), true);
    ASSERT_EQ(m.first.nodes[1]->kind(), Kind::Tuple);
    ASSERT_EQ(m.second.nodes[1]->kind(), Kind::Tuple);
    auto it = m.mapping.find(1);
    EXPECT_EQ(it != m.mapping.end() && it->second == 1, c.paired);
  }
}

TEST(TreeDiff, DistinguishingFieldsOfUnparsedForms) {
  auto cast_to = [](DataType t) {
    Cast c;
    c.this_ = col("a");
    c.to = std::move(t);
    return Expression::make<Kind::Cast>(std::move(c));
  };
  EXPECT_EQ(dump(diff_trees(cast_to(DataType(DataType::Int{})), cast_to(DataType(DataType::Text{})), true, {})),
            (Lines{"update Cast: CAST(a AS INT) -> CAST(a AS TEXT)"}));
  auto is_null = [](bool negated) {
    IsNull n;
    n.this_ = col("a");
    n.not_ = negated;
    return Expression::make<Kind::IsNull>(std::move(n));
  };
  EXPECT_EQ(dump(diff_trees(is_null(false), is_null(true), true, {})),
            (Lines{"update IsNull: a IS NULL -> NOT a IS NULL"}));
  auto count = [](bool distinct) {
    CountFunc c;
    c.this_ = col("a");
    c.distinct = distinct;
    return Expression::make<Kind::Count>(std::move(c));
  };
  const auto counted = diff_trees(count(false), count(true), true, {});
  ASSERT_EQ(counted.size(), 1u);
  EXPECT_EQ(counted[0].kind, DiffEditKind::Update);
  EXPECT_EQ(counted[0].first->kind(), Kind::Count);
}

// The script comes in a fixed order: removals, then insertions, then pairs, each by position.
TEST(TreeDiff, ScriptOrderIsByPosition) {
  DiffMatcher m;
  const auto script = match_and_script(m, parsed("SELECT a, b, q FROM t WHERE c = 1 ORDER BY a"),
                                       parsed("SELECT b, a, z, 'new' FROM t WHERE c = 2"), false);
  auto position = [](const DiffTree& t, const SharedNode& n) {
    for (std::size_t i = 0; i < t.nodes.size(); ++i)
      if (t.nodes[i].get() == n.get()) return i;
    ADD_FAILURE() << "node not in the table";
    return std::size_t{0};
  };
  int phase = 0;
  std::size_t last = 0;
  bool first_of_phase = true;
  for (const DiffEdit& e : script) {
    const int p = e.kind == DiffEditKind::Remove ? 0 : e.kind == DiffEditKind::Insert ? 1 : 2;
    ASSERT_GE(p, phase);
    if (p != phase) {
      phase = p;
      first_of_phase = true;
    }
    const std::size_t pos = p == 1 ? position(m.second, e.second) : position(m.first, e.first);
    if (!first_of_phase) {
      EXPECT_GT(pos, last);
    }
    last = pos;
    first_of_phase = false;
  }
  EXPECT_EQ(phase, 2);
  // And the same on every run.
  for (int run = 0; run < 3; ++run)
    EXPECT_EQ(dump(diff_trees(parsed("SELECT a, b, q FROM t WHERE c = 1 ORDER BY a"),
                              parsed("SELECT b, a, z, 'new' FROM t WHERE c = 2"), false, {})),
              dump(script));
}

// The common subsequence the diff keeps, against the table and walk it stands for: the
// table of lengths, walked back from the far corner, stepping along the second sequence on
// ties.
std::vector<std::size_t> lcs_by_table(const std::vector<std::size_t>& s1, const std::vector<std::size_t>& s2) {
  const std::size_t n = s1.size(), k = s2.size();
  std::vector<std::vector<std::size_t>> l(n + 1, std::vector<std::size_t>(k + 1, 0));
  for (std::size_t i = 1; i <= n; ++i)
    for (std::size_t j = 1; j <= k; ++j)
      l[i][j] = s1[i - 1] == s2[j - 1] ? l[i - 1][j - 1] + 1 : std::max(l[i - 1][j], l[i][j - 1]);
  std::vector<std::size_t> kept;
  std::size_t i = n, j = k;
  while (i > 0 && j > 0) {
    if (s1[i - 1] == s2[j - 1]) {
      kept.push_back(s1[i - 1]);
      --i;
      --j;
    } else if (l[i - 1][j] > l[i][j - 1]) {
      --i;
    } else {
      --j;
    }
  }
  return kept;
}

TEST(TreeDiff, KeptSubsequenceIsTheTableWalks) {
  std::mt19937 rng(20240611);
  for (int round = 0; round < 3000; ++round) {
    const std::size_t universe = 1 + rng() % 12;
    std::vector<std::size_t> pool(universe);
    for (std::size_t i = 0; i < universe; ++i) pool[i] = i * 3 + 1;
    std::shuffle(pool.begin(), pool.end(), rng);
    std::vector<std::size_t> s1(pool.begin(), pool.begin() + static_cast<std::ptrdiff_t>(rng() % (universe + 1)));
    std::shuffle(pool.begin(), pool.end(), rng);
    std::vector<std::size_t> s2(pool.begin(), pool.begin() + static_cast<std::ptrdiff_t>(rng() % (universe + 1)));
    auto expected = lcs_by_table(s1, s2);
    auto got = lcs_kept(s1, s2);
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    ASSERT_EQ(got, expected) << "round " << round;
  }
}

// Many alike leaves pair exactly as with every candidate held at once.
TEST(TreeDiff, LongListsOfAlikeLeaves) {
  auto in_list = [](int n, const char* prefix, int shift) {
    Tuple t;
    for (int i = 0; i < n; ++i) t.expressions.push_back(Expression::string_literal(prefix + std::to_string(i + shift)));
    return Expression::make<Kind::Tuple>(std::move(t));
  };
  // Similar strings: each pairs with its twin, the best score.
  const Expression a = in_list(400, "value_", 1000);
  EXPECT_TRUE(diff_trees(a, a, true, {}).empty());
  // The same text many times: the later copies pair, the first ones are left over.
  Tuple many, few;
  for (int i = 0; i < 300; ++i) many.expressions.push_back(Expression::make<Kind::Null>());
  for (int i = 0; i < 200; ++i) few.expressions.push_back(Expression::make<Kind::Null>());
  DiffMatcher m;
  const auto script = match_and_script(m, Expression::make<Kind::Tuple>(std::move(many)),
                                       Expression::make<Kind::Tuple>(std::move(few)), true);
  ASSERT_EQ(script.size(), 100u);
  for (std::size_t i = 0; i < 100; ++i) EXPECT_EQ(script[i].first.get(), m.first.nodes[i + 1].get());
  for (std::size_t i = 0; i < 200; ++i) EXPECT_EQ(m.mapping.at(101 + i), 1 + i);
}

}  // namespace
}  // namespace vernatic::diff
